#include "devdmode.h"

#include <cstring>

DevOption g_DefaultDevOption;

void Dom_InitDefaultDevOption() {
  memset(&g_DefaultDevOption, 0, sizeof(g_DefaultDevOption));
  for (TrayMediaEntry &entry : g_DefaultDevOption.TrayMedia) {
    entry.nSize = 9;
    entry.nOrientation = 1;
    entry.nMediaType = 256;
    entry.nWeight = 257;
    entry.nColor = 257;
  }
}

namespace {
// The block holds its initial values from the library's start.
struct DefaultDevOptionInit {
  DefaultDevOptionInit() { Dom_InitDefaultDevOption(); }
} g_defaultDevOptionInit;
}  // namespace
