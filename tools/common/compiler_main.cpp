// The command line shared by the build's source compilers.
#include "compiler_main.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tool {
namespace {

// Prints the message as one line on stderr and returns 1, so each caller can return its result
// directly as the exit code.
int Error(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

// Writes `data` to path through a temporary file renamed into place.
bool WriteFileAtomically(const std::string& path, const void* data, size_t size, std::string* problem) {
  // The temporary file sits next to the target, so an earlier output at path is replaced only by a
  // complete new file.
  const std::string temp = path + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) {
    *problem = std::strerror(errno);
    return false;
  }
  // An empty payload skips fwrite, so data may be null when size is 0. errno is saved before
  // fclose can overwrite it, so the message reports the write's error if the write failed, and
  // otherwise the close's.
  const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
  const int saved = errno;
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    *problem = std::strerror(written ? errno : saved);
    std::remove(temp.c_str());
    return false;
  }
  // Only a fully written and closed temporary file is renamed over path; on any failure it is
  // removed.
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

int RunCompiler(int argc, char** argv, const char* name, const char* usage, CompileFn compile) {
  const std::string tool = name;
  std::string source, output, depfile;
  std::vector<std::string> include_dirs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // next moves the following argument into *into and advances i past it; it returns false when
    // the option is the last argument.
    auto next = [&](std::string* into) {
      if (i + 1 >= argc) return false;
      *into = argv[++i];
      return true;
    };
    if (arg == "-h" || arg == "--help") {
      std::fputs(usage, stdout);
      return 0;
    } else if (arg == "-o") {
      if (!next(&output)) return Error(tool + ": -o needs a file name");
    } else if (arg == "--depfile") {
      if (!next(&depfile)) return Error(tool + ": --depfile needs a file name");
    } else if (arg == "-I") {
      std::string dir;
      if (!next(&dir)) return Error(tool + ": -I needs a folder");
      include_dirs.push_back(dir);
    } else if (arg.size() > 2 && arg.compare(0, 2, "-I") == 0) {
      include_dirs.push_back(arg.substr(2));
    } else if (!arg.empty() && arg[0] == '-') {
      return Error(tool + ": unknown option '" + arg + "' (see " + tool + " --help)");
    } else if (source.empty()) {
      source = arg;
    } else {
      return Error(tool + ": more than one source file given (see " + tool + " --help)");
    }
  }
  if (source.empty() || output.empty()) return Error(tool + ": a SOURCE and -o OUTPUT are required (see " + tool + " --help)");

  std::vector<uint8_t> bytes;
  std::string error;
  std::vector<std::string> deps;
  // On failure the compiler's own one-line message is printed and nothing is written, so earlier
  // outputs stay as they were.
  if (!compile(source, include_dirs, &bytes, &error, &deps)) return Error(error);

  std::string problem;
  if (!WriteFileAtomically(output, bytes.data(), bytes.size(), &problem))
    return Error(output + ": cannot write: " + problem);
  // The depfile is written only after the output, as one make rule "OUTPUT: dep1 dep2 ...". With
  // no deps the rule is just "OUTPUT:".
  if (!depfile.empty()) {
    std::string rule = EscapeForMake(output) + ":";
    for (const std::string& d : deps) rule += " " + EscapeForMake(d);
    rule += "\n";
    if (!WriteFileAtomically(depfile, rule.data(), rule.size(), &problem))
      return Error(depfile + ": cannot write: " + problem);
  }
  return 0;
}

}  // namespace tool
