// bmpgen --out DIR DESCRIPTION...: draws the bitmaps and icons the
// descriptions give into DIR, with DIR/pictures.rsrc naming them. Errors are
// one line on stderr and exit code 1.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "bmpgen.h"

namespace {

int Error(const std::string& message) {
  std::fprintf(stderr, "bmpgen: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out_dir;
  std::vector<bmpgen::Source> sources;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--out" && i + 1 < argc) {
      out_dir = argv[++i];
      continue;
    }
    if (arg.empty() || arg[0] == '-') return Error("usage: bmpgen --out DIR DESCRIPTION...");
    std::ifstream in(arg, std::ios::binary);
    if (!in) return Error("cannot read " + arg + ": " + std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    sources.push_back({arg, text.str()});
  }
  if (out_dir.empty() || sources.empty()) return Error("usage: bmpgen --out DIR DESCRIPTION...");
  std::vector<bmpgen::OutputFile> files;
  std::string error;
  if (!bmpgen::Generate(sources, &files, &error)) return Error(error);
  for (const bmpgen::OutputFile& f : files) {
    const std::string path = out_dir + "/" + f.name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(f.bytes.data()), std::streamsize(f.bytes.size()));
    out.close();
    if (!out) return Error("cannot write " + path);
  }
  return 0;
}
