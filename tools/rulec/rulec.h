// rulec: compiler of readable constraint-rule sources (.rules) into the
// binary rule file TAVLIN_C.XDT that the user-interface library reads.
//
// The language is described in tools/rulec/README.md. The command-line tool
// and the tests' fixture builder both go through Compile / CompileFile.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rulec {

struct Options {
  // Folders searched, in order, for the file a `device` line names when it
  // is not found beside the source.
  std::vector<std::string> include_dirs;
  // The device description (.XDT bytes) the keywords are checked against; it
  // replaces the file a `device` line names. Without either, only features
  // whose choices need no device description can be used.
  std::vector<uint8_t> device;
  // Name of an in-memory source in messages; also the base for a relative
  // `device` path when it names a real file.
  std::string source_name = "<source>";
};

// Compiles source text. On success fills *out with the file's bytes and
// returns true. On failure returns false, leaves *out empty and sets *error
// to one line "file:line: message".
bool Compile(std::string_view source, const Options& options, std::vector<uint8_t>* out, std::string* error,
             std::vector<std::string>* dependencies = nullptr);

// Reads and compiles the file at `path`. `dependencies`, when not null,
// receives every file read (the source first).
bool CompileFile(const std::string& path, const Options& options, std::vector<uint8_t>* out, std::string* error,
                 std::vector<std::string>* dependencies = nullptr);

}  // namespace rulec
