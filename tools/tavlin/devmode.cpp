// tavlin devmode: the printer's current default DEVMODE as the driver's
// printer interface hands it out (DrvDocumentProperties), public fields by
// name and then the private settings record member by member.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <standin/strings.h>
#include <win/winddiui.h>

#include "oemdev.h"
#include "oemdev_members.h"
#include "printer_interface.h"
#include "spooler_block.h"
#include "tavlin.h"

namespace {

std::string U8(const std::u16string &s) { return Standin_Utf16ToUtf8(s); }

// Turns a Win32 error code into a short phrase for messages; codes not listed print as "error" and
// the number, for example 87 gives "error 87".
std::string Why(DWORD code) {
  switch (code) {
    case ERROR_INVALID_PRINTER_NAME: return "no such printer";
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_MOD_NOT_FOUND: return "file not found";
    case ERROR_PROC_NOT_FOUND: return "export not found";
    default: return "error " + std::to_string(code);
  }
}

// A UTF-16 field of a DEVMODE, up to its terminator or its end.
std::string Text(const WCHAR *field, size_t cch) {
  std::u16string text;
  // Stops at cch, because a name that fills the whole field, such as a 32-character dmDeviceName,
  // has no terminator.
  for (size_t i = 0; i < cch && field[i]; ++i) text += field[i];
  return "\"" + U8(text) + "\"";
}

// The width is a minimum: Hex(0x401, 4) gives "0x0401", and a wider value keeps all its digits. 16
// bytes hold "0x", eight digits and the NUL.
std::string Hex(DWORD value, int digits) {
  char text[16];
  snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// Formats every value first, then prints one "name = value" line per field in table order.
void PrintPublicFields(const DEVMODEW &dm) {
  struct Line {
    const char *name;
    std::string value;
  };
  const Line lines[] = {
      {"dmDeviceName", Text(dm.dmDeviceName, CCHDEVICENAME)},
      {"dmSpecVersion", Hex(dm.dmSpecVersion, 4)},
      {"dmDriverVersion", Hex(dm.dmDriverVersion, 4)},
      {"dmSize", std::to_string(dm.dmSize)},
      {"dmDriverExtra", std::to_string(dm.dmDriverExtra)},
      {"dmFields", Hex(dm.dmFields, 8)},
      {"dmOrientation", std::to_string(dm.dmOrientation)},
      {"dmPaperSize", std::to_string(dm.dmPaperSize)},
      {"dmPaperLength", std::to_string(dm.dmPaperLength)},
      {"dmPaperWidth", std::to_string(dm.dmPaperWidth)},
      {"dmScale", std::to_string(dm.dmScale)},
      {"dmCopies", std::to_string(dm.dmCopies)},
      {"dmDefaultSource", std::to_string(dm.dmDefaultSource)},
      {"dmPrintQuality", std::to_string(dm.dmPrintQuality)},
      {"dmColor", std::to_string(dm.dmColor)},
      {"dmDuplex", std::to_string(dm.dmDuplex)},
      {"dmYResolution", std::to_string(dm.dmYResolution)},
      {"dmTTOption", std::to_string(dm.dmTTOption)},
      {"dmCollate", std::to_string(dm.dmCollate)},
      {"dmFormName", Text(dm.dmFormName, CCHFORMNAME)},
      {"dmLogPixels", std::to_string(dm.dmLogPixels)},
      {"dmBitsPerPel", std::to_string(dm.dmBitsPerPel)},
      {"dmPelsWidth", std::to_string(dm.dmPelsWidth)},
      {"dmPelsHeight", std::to_string(dm.dmPelsHeight)},
      {"dmNup", std::to_string(dm.dmNup)},
      {"dmDisplayFrequency", std::to_string(dm.dmDisplayFrequency)},
      {"dmICMMethod", std::to_string(dm.dmICMMethod)},
      {"dmICMIntent", std::to_string(dm.dmICMIntent)},
      {"dmMediaType", std::to_string(dm.dmMediaType)},
      {"dmDitherType", std::to_string(dm.dmDitherType)},
      {"dmPanningWidth", std::to_string(dm.dmPanningWidth)},
      {"dmPanningHeight", std::to_string(dm.dmPanningHeight)},
  };
  for (const Line &l : lines) printf("%s = %s\n", l.name, l.value.c_str());
}

}  // namespace

// Frees the interface library unless keepLibrary_ is set, then closes the printer; either handle
// may be null after a failed Open.
PrinterInterface::~PrinterInterface() {
  if (hLibrary_ && !keepLibrary_) FreeLibrary(hLibrary_);
  if (hPrinter_) ClosePrinter(hPrinter_);
}

bool PrinterInterface::Open(const std::string &printerName, std::string &error) {
  nameUtf8_ = printerName;
  name_ = Standin_Utf8ToUtf16(printerName);
  // An empty name is refused before OpenPrinterW. The handle is reset to null so the destructor
  // does not close a handle that was never opened.
  if (name_.empty() || !OpenPrinterW(name_.data(), &hPrinter_, nullptr)) {
    hPrinter_ = nullptr;
    error = "cannot open printer '" + Echo(printerName) + "': " + Why(GetLastError());
    return false;
  }
  // The driver's record, read in one call when it fits the first block.
  auto query = [this](BYTE *pBuffer, DWORD cbBuffer, DWORD *pcbNeeded) {
    return GetPrinterDriverW(hPrinter_, nullptr, 2, pBuffer, cbBuffer, pcbNeeded);
  };
  // The block comes back from LocalAlloc-style storage and must be released with LocalFree.
  BYTE *pInfo = Spl_QueryBlock(query, sizeof(DRIVER_INFO_2W), SPL_FIRST_BLOCK_SMALL, nullptr);
  if (!pInfo) {
    error = "printer '" + Echo(printerName) + "': cannot read its driver: " + Why(GetLastError());
    return false;
  }
  const auto *driver = reinterpret_cast<const DRIVER_INFO_2W *>(pInfo);
  // pConfigFile points inside the block, so the path is copied before LocalFree releases it.
  std::u16string library = driver->pConfigFile ? driver->pConfigFile : u"";
  LocalFree(pInfo);
  libraryUtf8_ = U8(library);
  hLibrary_ = library.empty() ? nullptr : LoadLibraryW(library.c_str());
  if (!hLibrary_) {
    error = "printer '" + Echo(printerName) + "': cannot load its printer interface '" + libraryUtf8_ + "': " +
            Why(GetLastError());
    return false;
  }
  return true;
}

// error is written only when the export cannot be found; on success it is left as it was.
FARPROC PrinterInterface::Proc(const char *exportName, std::string &error) const {
  FARPROC proc = hLibrary_ ? GetProcAddress(hLibrary_, exportName) : nullptr;
  if (!proc) error = "printer '" + nameUtf8_ + "': " + libraryUtf8_ + " has no " + exportName;
  return proc;
}

DWORD PrinterInterface::Capability(WORD index, void *output) {
  std::string error;
  auto pfn = reinterpret_cast<PFN_DrvDeviceCapabilities>(Proc("DrvDeviceCapabilities", error));
  // A missing export yields 0xFFFFFFFF, the value DrvDeviceCapabilities itself returns on failure,
  // so callers test for one value.
  return pfn ? pfn(hPrinter_, name(), index, output, nullptr) : 0xFFFFFFFF;
}

bool PrinterInterface::ReadDevmode(const DEVMODEW *pInput, std::vector<BYTE> &buffer, LONG *pcb, std::string &error) {
  auto properties = reinterpret_cast<PFN_DrvDocumentProperties>(Proc("DrvDocumentProperties", error));
  if (!properties) return false;
  // With no output buffer and fMode 0, the driver returns the full DEVMODE size, including its
  // private part.
  const LONG cb = properties(nullptr, hPrinter_, name(), nullptr, nullptr, 0);
  // A negative size or one smaller than the public DEVMODEW is taken as failure.
  if (cb < static_cast<LONG>(sizeof(DEVMODEW))) {
    error = "printer '" + nameUtf8_ + "': the driver gives no DEVMODE size";
    return false;
  }
  // The buffer is never smaller than DriverDevMode, so DriverSettingsRecord can cast it safely. If
  // the driver reports 200 bytes and DriverDevMode is larger, the buffer gets DriverDevMode's size
  // with the tail zeroed, and cb stays 200.
  buffer.assign(static_cast<size_t>(cb) > sizeof(DriverDevMode) ? cb : sizeof(DriverDevMode), 0);
  // With an input DEVMODE the driver merges it into its defaults; without one it returns only its
  // defaults.
  const DWORD fMode = pInput ? DM_IN_BUFFER | DM_OUT_BUFFER : DM_OUT_BUFFER;
  if (properties(nullptr, hPrinter_, name(), reinterpret_cast<PDEVMODEW>(buffer.data()),
                 const_cast<PDEVMODEW>(pInput), fMode) < 0) {
    error = "printer '" + nameUtf8_ + "': the driver gives no DEVMODE: " + Why(GetLastError());
    return false;
  }
  *pcb = cb;
  return true;
}

// Returns a pointer into buffer, not a copy, and only when cb covers DriverDevMode, dmSize and
// dmDriverExtra have the expected values, the signature matches and Odm_IsAcceptedRecord accepts
// the record. The pointer is valid only while buffer is left unchanged.
OEMDEV *DriverSettingsRecord(std::vector<BYTE> &buffer, LONG cb) {
  if (cb < static_cast<LONG>(sizeof(DriverDevMode)) || buffer.size() < sizeof(DriverDevMode)) return nullptr;
  const auto *dm = reinterpret_cast<const DriverDevMode *>(buffer.data());
  const auto *pPublic = reinterpret_cast<const DEVMODEW *>(buffer.data());
  auto *pRecord = reinterpret_cast<OEMDEV *>(buffer.data() + offsetof(DriverDevMode, OemDev));
  const bool own = pPublic->dmSize == sizeof(DEVMODEW) && pPublic->dmDriverExtra == DRIVERDEVMODE_EXTRA &&
                   dm->dwSignature == DRIVERDEVMODE_SIGNATURE && Odm_IsAcceptedRecord(pRecord);
  return own ? pRecord : nullptr;
}

int Cmd_Devmode(const std::vector<std::string> &args) {
  // Exactly one argument is taken, and one that starts with '-' is treated as an option, not a
  // printer name.
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-')
    return Fail("devmode needs one printer name (see tavlin devmode --help)");
  PrinterInterface printer;
  std::string error;
  if (!printer.Open(args[0], error)) return Fail(error);
  std::vector<BYTE> buffer;
  LONG cb = 0;
  // A null input asks for the driver's current defaults unchanged.
  if (!printer.ReadDevmode(nullptr, buffer, &cb, error)) return Fail(error);
  return PrintDriverDevmode(args[0], buffer, cb);
}

// Prints the public fields first, then each member of the private record as g_OemDevLayout
// describes it, and the signature last.
int PrintDriverDevmode(const std::string &printerName, std::vector<BYTE> &buffer, LONG cb) {
  const OEMDEV *pRecord = DriverSettingsRecord(buffer, cb);
  if (!pRecord)
    return Fail("printer '" + Echo(printerName) + "': the driver's DEVMODE holds no valid settings record "
                "(is TAVLIN_U.DLL beside the driver?)");
  const auto *pPublic = reinterpret_cast<const DEVMODEW *>(buffer.data());
  const auto *dm = reinterpret_cast<const DriverDevMode *>(buffer.data());
  PrintPublicFields(*pPublic);
  PrintRecordMembers(g_OemDevLayout, pRecord);
  printf("dwSignature = %s\n", Hex(dm->dwSignature, 8).c_str());
  return 0;
}
