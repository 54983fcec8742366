// Prints the dmDuplex that the user-interface library's refresh gives a
// long-edge, left-bound portrait document of a printer, in a process named as
// the test chose (the spreadsheet host's rule depends on it).
//   duplex_probe <Windows path of TAVLIN_U.DLL> <printer name>
#include <standin/strings.h>
#include <win/windows.h>

#include <cstdio>
#include <memory>

#include "oemdev.h"
#include "ui_exports.h"

int main(int argc, char **argv) {
  if (argc != 3) return 2;
  std::u16string library = Standin_Utf8ToUtf16(argv[1]);
  std::u16string printer = Standin_Utf8ToUtf16(argv[2]);
  HMODULE hModule = LoadLibraryW(library.c_str());
  if (!hModule) return 3;
  auto pfnReset = reinterpret_cast<PFN_Prc_ResetDocDMode>(GetProcAddress(hModule, "Prc_ResetDocDMode"));
  auto pfnUpdate = reinterpret_cast<PFN_Prc_UpdateCmnDModeArea>(GetProcAddress(hModule, "Prc_UpdateCmnDModeArea"));
  if (!pfnReset || !pfnUpdate) return 4;
  auto settings = std::make_unique<DriverDevMode>();
  pfnReset(&settings->dmPublic, &settings->OemDev, 0, printer.c_str());
  settings->OemDev.nOrientation = 1;
  settings->OemDev.nDuplex = 2;
  settings->OemDev.nBinding = 15;
  pfnUpdate(&settings->dmPublic, &settings->OemDev, nullptr, 0, printer.c_str());
  printf("%d\n", settings->dmPublic.dmDuplex);
  FreeLibrary(hModule);
  return 0;
}
