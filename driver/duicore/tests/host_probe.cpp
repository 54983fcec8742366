// Prints what the printer interface stamps for this program's own file name:
// "<dmFields of the driver default> <dmFields of a reset record> <host name>",
// the fields in hexadecimal. Tests run copies of it under other names.
// Arguments: the Windows path of TAVLIN_C.DLL and the printer name.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <standin/strings.h>
#include <win/windows.h>
#include <win/winddiui.h>

#include "oemdev.h"

typedef int (*PFN_UdcResetSelfDMode)(JobSettings *pSettings, HANDLE hPrinter, LPCWSTR pszPrinterName);

int main(int argc, char **argv) {
  if (argc != 3) return 2;
  std::u16string library = Standin_Utf8ToUtf16(argv[1]), printer = Standin_Utf8ToUtf16(argv[2]);
  HMODULE h = LoadLibraryW(library.c_str());
  if (!h) return 3;
  auto convert = reinterpret_cast<PFN_DrvConvertDevMode>(GetProcAddress(h, "DrvConvertDevMode"));
  auto reset = reinterpret_cast<PFN_UdcResetSelfDMode>(GetProcAddress(h, "_UdcResetSelfDMode"));
  if (!convert || !reset) return 4;
  std::vector<BYTE> dm(sizeof(DriverDevMode));
  LONG cb = static_cast<LONG>(dm.size());
  if (!convert(printer.data(), nullptr, reinterpret_cast<PDEVMODEW>(dm.data()), &cb, CDM_DRIVER_DEFAULT)) return 5;
  std::vector<BYTE> record(sizeof(JobSettings));
  reset(reinterpret_cast<JobSettings *>(record.data()), nullptr, printer.c_str());
  DWORD defaultFields = 0, resetFields = 0;
  memcpy(&defaultFields, dm.data() + offsetof(DEVMODEW, dmFields), 4);
  memcpy(&resetFields, record.data() + offsetof(DEVMODEW, dmFields), 4);
  WCHAR app[16];
  memcpy(app, dm.data() + offsetof(DriverDevMode, OemDev) + offsetof(OEMDEV, szAppName), sizeof(app));
  printf("%08x %08x %s\n", defaultFields, resetFields, Standin_Utf16ToUtf8(app).c_str());
  FreeLibrary(h);
  return 0;
}
