// resc SOURCE -o OUTPUT [-I DIR]... [--depfile FILE]
//
// Compiles a resource source into the resource container that the build
// links into a module's file.  Errors are one line "file:line: message" on
// stderr and exit code 1; the output is replaced only after a successful
// compile.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "resc.h"

namespace {

const char kUsage[] =
    "usage: resc SOURCE -o OUTPUT [-I DIR]... [--depfile FILE]\n"
    "  Compiles a resource source (.rsrc) into a resource container.\n"
    "  -o OUTPUT        the file to write\n"
    "  -I DIR           also look for named files in DIR (repeatable)\n"
    "  --depfile FILE   write the files read, as a make rule for OUTPUT\n";

int Error(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

// Writes `data` to path through a temporary file renamed into place.
bool WriteFileAtomically(const std::string& path, const void* data, size_t size, std::string* problem) {
  const std::string temp = path + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) {
    *problem = std::strerror(errno);
    return false;
  }
  const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
  const int saved = errno;
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    *problem = std::strerror(written ? errno : saved);
    std::remove(temp.c_str());
    return false;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    *problem = std::strerror(errno);
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

std::string EscapeForMake(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '\\') out.push_back('\\');
    if (c == '$') out.push_back('$');
    out.push_back(c);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string source, output, depfile;
  resc::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&](std::string* into) {
      if (i + 1 >= argc) return false;
      *into = argv[++i];
      return true;
    };
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "-o") {
      if (!next(&output)) return Error("resc: -o needs a file name");
    } else if (arg == "--depfile") {
      if (!next(&depfile)) return Error("resc: --depfile needs a file name");
    } else if (arg == "-I") {
      std::string dir;
      if (!next(&dir)) return Error("resc: -I needs a folder");
      options.include_dirs.push_back(dir);
    } else if (arg.size() > 2 && arg.compare(0, 2, "-I") == 0) {
      options.include_dirs.push_back(arg.substr(2));
    } else if (!arg.empty() && arg[0] == '-') {
      return Error("resc: unknown option '" + arg + "' (see resc --help)");
    } else if (source.empty()) {
      source = arg;
    } else {
      return Error("resc: more than one source file given (see resc --help)");
    }
  }
  if (source.empty() || output.empty()) return Error("resc: a SOURCE and -o OUTPUT are required (see resc --help)");

  std::vector<uint8_t> bytes;
  std::string error;
  std::vector<std::string> deps;
  if (!resc::CompileFile(source, options, &bytes, &error, &deps)) return Error(error);

  std::string problem;
  if (!WriteFileAtomically(output, bytes.data(), bytes.size(), &problem))
    return Error(output + ": cannot write: " + problem);
  if (!depfile.empty()) {
    std::string rule = EscapeForMake(output) + ":";
    for (const std::string& d : deps) rule += " " + EscapeForMake(d);
    rule += "\n";
    if (!WriteFileAtomically(depfile, rule.data(), rule.size(), &problem))
      return Error(depfile + ": cannot write: " + problem);
  }
  return 0;
}
