// The description language's families: loops, conditions, names and
// templates are expanded into plain description lines before the pictures
// are read (README.md, "Families").
#pragma once

#include <string>
#include <vector>

namespace bmpgen {

struct ExpandedLine {
  std::string text;   // comment removed, {expressions} replaced
  std::string where;  // "name:line" of the line it came from
};

// Expands one description. False with *error "name:line: message" on a bad
// loop, condition, template or expression.
bool Expand(const std::string& name, const std::string& text, std::vector<ExpandedLine>* out, std::string* error);

}  // namespace bmpgen
