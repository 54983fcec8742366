// rulec SOURCE -o OUTPUT [-I DIR]... [--depfile FILE]
//
// Compiles a constraint-rule source into the binary rule file. Errors are one
// line "file:line: message" on stderr and exit code 1; the output is replaced
// only after a successful compile.
#include "compiler_main.h"
#include "rulec.h"

namespace {

const char kUsage[] =
    "usage: rulec SOURCE -o OUTPUT [-I DIR]... [--depfile FILE]\n"
    "  Compiles a constraint-rule source (.rules) into the rule file (TAVLIN_C.XDT).\n"
    "  -o OUTPUT        the file to write\n"
    "  -I DIR           also look for the device description in DIR (repeatable)\n"
    "  --depfile FILE   write the files read, as a make rule for OUTPUT\n";

bool Compile(const std::string& source, const std::vector<std::string>& include_dirs, std::vector<uint8_t>* bytes,
             std::string* error, std::vector<std::string>* deps) {
  rulec::Options options;
  options.include_dirs = include_dirs;
  return rulec::CompileFile(source, options, bytes, error, deps);
}

}  // namespace

int main(int argc, char** argv) { return tool::RunCompiler(argc, argv, "rulec", kUsage, Compile); }
