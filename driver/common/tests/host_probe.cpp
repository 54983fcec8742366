// Prints what the host-process tests answer for this program's own file name:
// "<Reg_IsHostExplorer> <Reg_IsHostExcel>". Tests run copies of it under
// other names.
#include <cstdio>

#include "host_and_port.h"

int main() {
  printf("%d %d\n", Reg_IsHostExplorer(), Reg_IsHostExcel());
  return 0;
}
