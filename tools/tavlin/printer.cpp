// tavlin printer: the machine's printers of the package (add, list, remove,
// and the address a printer's port reports).
#include <cstdio>
#include <string>
#include <vector>

#include <standin/strings.h>

#include "printer_setup.h"
#include "tavlin.h"
#include "user_input.h"

namespace {

constexpr size_t kUsbStatusMax = 65536;  // what the driver reads at most

std::u16string U16(const std::string &s) { return Standin_Utf8ToUtf16(s); }
std::string U8(const std::u16string &s) { return Standin_Utf16ToUtf8(s); }

int Add(const std::vector<std::string> &args) {
  PrinterSetup setup;
  bool haveName = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string &a = args[i];
    if (a == "--usb") {
      setup.usb = true;
    } else if (a == "--default") {
      setup.makeDefault = true;
    } else if (a == "--mono") {
      setup.mono = true;
    } else if (a == "--usb-status") {
      if (i + 1 >= args.size() || args[i + 1].empty()) return Fail(a + " needs a file");
      const std::string &file = args[++i];
      std::string error;
      if (!ReadUserFile(file, "the status reply", kUsbStatusMax, &setup.usbStatus, error))
        return Fail("printer add: " + error);
      if (setup.usbStatus.empty()) return Fail("printer add: the status reply '" + Echo(file, 256) + "' is empty");
    } else if (a == "--port" || a == "--address") {
      if (i + 1 >= args.size() || args[i + 1].empty()) return Fail(a + " needs a value");
      (a == "--port" ? setup.port : setup.address) = U16(args[++i]);
    } else if (a.rfind("--", 0) == 0) {
      return Fail("printer add: unknown option '" + a + "'");
    } else if (!haveName) {
      setup.name = U16(a);
      haveName = true;
    } else {
      return Fail("printer add: one printer name only ('" + a + "' is one too many)");
    }
  }
  if (!haveName || setup.name.empty()) return Fail("printer add: a printer name is needed");
  std::string error;
  DWORD dwSteps = SETUP_STEP_UNKNOWN;
  bool completed = false;
  if (!Setup_AddPrinter(setup, Setup_ProgramDirectory(), error, &dwSteps, &completed)) return Fail(error);
  const std::string name = U8(setup.name);
  const std::string done = completed ? "printer '" + name + "' completed (an add had left it half done)"
                                     : "printer '" + name + "' added";
  if (dwSteps == 0)
    printf("%s; its set-up completed\n", done.c_str());
  else if (dwSteps == SETUP_STEP_UNKNOWN)
    printf("%s; the driver did not report its set-up\n", done.c_str());
  else
    printf("%s; its set-up did not complete (%s) and runs again when its printer sheet opens\n", done.c_str(),
           Setup_DescribeSteps(dwSteps).c_str());
  return 0;
}

int List(const std::vector<std::string> &args) {
  if (args.size() > 1) return Fail("printer list takes no arguments");
  std::vector<PrinterListing> printers;
  std::string error;
  if (!Setup_ListPrinters(printers, error)) return Fail(error);
  for (const PrinterListing &p : printers)
    printf("%s\t%s\t%s\t%s%s\n", U8(p.name).c_str(), U8(p.port).c_str(),
           p.address.empty() ? "-" : U8(p.address).c_str(), U8(p.driver).c_str(), p.isDefault ? "\tdefault" : "");
  return 0;
}

int Remove(const std::vector<std::string> &args) {
  if (args.size() != 2 || args[1].empty()) return Fail("printer remove needs one printer name");
  std::string error;
  return Setup_RemovePrinter(U16(args[1]), error) ? 0 : Fail(error);
}

int SetAddress(const std::vector<std::string> &args) {
  if (args.size() != 3 || args[1].empty()) return Fail("printer set-address needs a printer name and an address");
  std::string error;
  return Setup_SetPrinterAddress(U16(args[1]), U16(args[2]), error) ? 0 : Fail(error);
}

}  // namespace

int Cmd_Printer(const std::vector<std::string> &args) {
  if (args.empty()) return Fail("printer: add, list, remove or set-address (see tavlin printer --help)");
  const std::string &sub = args[0];
  if (sub == "add") return Add(args);
  if (sub == "list") return List(args);
  if (sub == "remove") return Remove(args);
  if (sub == "set-address") return SetAddress(args);
  return Fail("printer: unknown subcommand '" + sub + "' (see tavlin printer --help)");
}
