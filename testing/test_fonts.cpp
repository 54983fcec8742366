// Linked into every test program: the program runs with the tests' own font
// configuration (the packaged faces only, see fonts.conf.in), whatever fonts
// the machine has, and so do the programs it starts.
#include <cstdlib>

namespace {

const bool g_fontConfigSet = setenv("FONTCONFIG_FILE", TAVLIN_TEST_FONTCONFIG, 1) == 0;

}  // namespace
