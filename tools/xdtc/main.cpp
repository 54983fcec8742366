// xdtc SOURCE -o OUTPUT [-I DIR]... [--depfile FILE]
//
// Compiles a device-description source into a binary .XDT file.  Errors are
// one line "file:line: message" on stderr and exit code 1; the output is
// replaced only after a successful compile.
#include "compiler_main.h"
#include "xdtc.h"

namespace {

const char kUsage[] =
    "usage: xdtc SOURCE -o OUTPUT [-I DIR]... [--depfile FILE]\n"
    "  Compiles a device-description source (.xdts) into a binary .XDT file.\n"
    "  -o OUTPUT        the file to write\n"
    "  -I DIR           also look for include files in DIR (repeatable)\n"
    "  --depfile FILE   write the files read, as a make rule for OUTPUT\n";

bool Compile(const std::string& source, const std::vector<std::string>& include_dirs, std::vector<uint8_t>* bytes,
             std::string* error, std::vector<std::string>* deps) {
  xdtc::Options options;
  options.include_dirs = include_dirs;
  return xdtc::CompileFile(source, options, bytes, error, deps);
}

}  // namespace

int main(int argc, char** argv) { return tool::RunCompiler(argc, argv, "xdtc", kUsage, Compile); }
