// The command line shared by the build's source compilers (xdtc, resc):
//   NAME SOURCE -o OUTPUT [-I DIR]... [--depfile FILE]
// Errors are one line on stderr and exit code 1; the output and the depfile
// are replaced only after a successful compile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tool {

// Compiles `source`, searching `include_dirs` for the files it names; fills
// *bytes, or sets *error to one line "file:line: message"; `deps` receives
// every file read.
typedef bool (*CompileFn)(const std::string& source, const std::vector<std::string>& include_dirs,
                          std::vector<uint8_t>* bytes, std::string* error, std::vector<std::string>* deps);

// Parses the command line, compiles and writes the output (and the depfile
// listing what was read). Returns the process's exit code.
int RunCompiler(int argc, char** argv, const char* name, const char* usage, CompileFn compile);

}  // namespace tool
