// resc SOURCE -o OUTPUT [-I DIR]... [--depfile FILE]
//
// Compiles a resource source into the resource container that the build
// links into a module's file.  Errors are one line "file:line: message" on
// stderr and exit code 1; the output is replaced only after a successful
// compile.
#include "compiler_main.h"
#include "resc.h"

namespace {

const char kUsage[] =
    "usage: resc SOURCE -o OUTPUT [-I DIR]... [--depfile FILE]\n"
    "  Compiles a resource source (.rsrc) into a resource container.\n"
    "  -o OUTPUT        the file to write\n"
    "  -I DIR           also look for named files in DIR (repeatable)\n"
    "  --depfile FILE   write the files read, as a make rule for OUTPUT\n";

bool Compile(const std::string& source, const std::vector<std::string>& include_dirs, std::vector<uint8_t>* bytes,
             std::string* error, std::vector<std::string>* deps) {
  resc::Options options;
  options.include_dirs = include_dirs;
  return resc::CompileFile(source, options, bytes, error, deps);
}

}  // namespace

int main(int argc, char** argv) { return tool::RunCompiler(argc, argv, "resc", kUsage, Compile); }
