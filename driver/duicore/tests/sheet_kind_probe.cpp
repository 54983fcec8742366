// Prints the sheet kind the printer interface gives a document sheet opened
// by this program with its DEVMODE as both input and output and no output
// size, as the printers folder opens printing preferences. Tests run copies
// of it as explorer.exe. Arguments: the Windows path of TAVLIN_C.DLL, the
// printer name, and the Windows version as MAJOR.MINOR.
#include <cstdio>
#include <string>
#include <vector>

#include <standin/control.h>
#include <standin/strings.h>
#include <win/windows.h>
#include <win/winddiui.h>
#include <win/winspool.h>

#include "oemdev.h"
#include "ui_state.h"

typedef UiState *(*PFN_CreateUiState)(const DOCUMENTPROPERTYHEADER *, const DEVICEPROPERTYHEADER *);
typedef void (*PFN_DestroyUiState)(UiState *);

int main(int argc, char **argv) {
  if (argc != 4) return 2;
  unsigned major = 0, minor = 0;
  if (sscanf(argv[3], "%u.%u", &major, &minor) != 2) return 2;
  Standin_SetOsVersion(major, minor, 2600, VER_PLATFORM_WIN32_NT);
  std::u16string library = Standin_Utf8ToUtf16(argv[1]), printer = Standin_Utf8ToUtf16(argv[2]);
  HMODULE h = LoadLibraryW(library.c_str());
  if (!h) return 3;
  auto create = reinterpret_cast<PFN_CreateUiState>(GetProcAddress(h, "Drv_CreateUiState"));
  auto destroy = reinterpret_cast<PFN_DestroyUiState>(GetProcAddress(h, "Drv_DestroyUiState"));
  HANDLE hPrinter = nullptr;
  if (!create || !destroy || !OpenPrinterW(printer.data(), &hPrinter, nullptr)) return 4;
  std::vector<BYTE> dm(sizeof(DriverDevMode));
  reinterpret_cast<DEVMODEW *>(dm.data())->dmSize = sizeof(DEVMODEW);
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof(header);
  header.hPrinter = hPrinter;
  header.pszPrinterName = printer.data();
  header.pdmIn = header.pdmOut = reinterpret_cast<PDEVMODEW>(dm.data());
  header.fMode = DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT;
  UiState *state = create(&header, nullptr);
  if (!state) return 5;
  printf("%d\n", state->nSheetKind);
  destroy(state);
  ClosePrinter(hPrinter);
  FreeLibrary(h);
  return 0;
}
