#include "printer_setup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include <standin/control.h>
#include <standin/paths.h>
#include <standin/strings.h>
#include <standin/transaction.h>
#include <win/winddiui.h>
#include <win/winspool.h>

#include "user_input.h"

namespace {

std::string U8(const std::u16string &s) { return Standin_Utf16ToUtf8(s); }

// Acts as the machine's administrator while it lives.
class AdministratorScope {
 public:
  AdministratorScope() : was_(CallerIsAdministrator()) { Standin_SetAdministrator(TRUE); }
  ~AdministratorScope() { Standin_SetAdministrator(was_); }

 private:
  static BOOL CallerIsAdministrator() {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    BOOL member = FALSE;
    if (AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                 &admins)) {
      if (!CheckTokenMembership(nullptr, admins, &member)) member = FALSE;
      FreeSid(admins);
    }
    return member;
  }
  BOOL was_;
};

// Serialises the machine's set-up between processes, so that several first
// uses at once (check, then add) each find the set-up done or do it alone:
// an exclusive lock on a file of the state folder while it lives. Nested
// scopes of one process share the lock.
class SetupLock {
 public:
  SetupLock() {
    if (depth_++ > 0) return;
    const std::string dir = Standin_StateDir();
    const int cause = errno;
    if (dir.empty()) {
      error_ = std::string("cannot make the state folder: ") + strerror(cause);
      return;
    }
    const std::string path = dir + "/setup.lock";
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    int rc = fd_ < 0 ? -1 : 0;
    while (rc == 0 && (rc = flock(fd_, LOCK_EX)) != 0 && errno == EINTR) rc = 0;
    if (rc != 0) error_ = "cannot use the state folder '" + dir + "': " + strerror(errno);
  }
  ~SetupLock() {
    if (--depth_ > 0) return;
    if (fd_ >= 0) close(fd_);  // releases the lock
    fd_ = -1;
    error_.clear();
  }
  SetupLock(const SetupLock &) = delete;
  SetupLock &operator=(const SetupLock &) = delete;
  // false with the cause in error when the lock could not be taken.
  bool ok(std::string &error) const {
    if (error_.empty()) return true;
    error = error_;
    return false;
  }

 private:
  static inline int depth_ = 0;
  static inline int fd_ = -1;
  static inline std::string error_;
};

// A failed call's message: what was done, and why.
std::string Failure(const std::string &what, DWORD code) {
  switch (code) {
    // Whatever was being done, the cause to mend is the database.
    case ERROR_BADDB: return Setup_ErrorText(code);
    case ERROR_PRINTER_ALREADY_EXISTS: return what + ": a printer of that name exists";
    case ERROR_INVALID_PRINTER_NAME: return what + ": no such printer (or the name is not valid)";
    case ERROR_UNKNOWN_PORT: return what + ": unknown port";
    case ERROR_INVALID_PARAMETER: return what + ": invalid name";
    default: return what + ": " + Setup_ErrorText(code);
  }
}

// The driver's libraries, each with what it is to a user: the driver's own
// (the rendering core), its configuration library (the printer interface),
// then the libraries these load when printing and for the printer's sheets,
// recorded as the driver's dependent files.
struct DriverModule {
  const char16_t *file;
  const char *role;
};
constexpr DriverModule kDriverModules[] = {
    {u"TAVLIN_X.DLL", "the rendering core"},          {u"TAVLIN_C.DLL", "the printer interface"},
    {u"TAVLIN_U.DLL", "the user-interface library"},  {u"TAVLIN_D.DLL", "the device-dependent library"},
    {u"TAVLIN_F.DLL", "the device-font library"},     {u"TAVLIN_S.DLL", "the dialog library"},
    {u"TAVLIN_R.DLL", "the picture and text library"}, {u"TAVLIN_J.DLL", "the JPEG encoder"},
};
// The driver's data files beside its device description.
constexpr const char16_t *kDriverDataFiles[] = {u"TAVLIN_C.XDT", u"TAVLIN_M.XDT", u"TAVLIN__.XDT"};

// Every library of the driver, loaded from the driver's folder as printing
// and the printer's sheets load them, while it lives: a library that is
// missing, damaged or cut short, or that refuses to start, fails the load.
class DriverModules {
 public:
  DriverModules() = default;
  DriverModules(const DriverModules &) = delete;
  DriverModules &operator=(const DriverModules &) = delete;
  ~DriverModules() {
    for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it) FreeLibrary(*it);
  }
  // false with the first library that cannot be loaded, and why, in error.
  bool Load(const std::u16string &driverDirectory, std::string &error) {
    for (const DriverModule &m : kDriverModules) {
      std::u16string path = driverDirectory;
      if (path.empty() || path.back() != u'\\') path += u'\\';
      path += m.file;
      HMODULE h = LoadLibraryW(path.c_str());
      if (!h) {
        error = Failure(std::string("cannot load ") + m.role + " '" + U8(path) + "'", GetLastError());
        return false;
      }
      loaded_.push_back(h);
    }
    return true;
  }
  // What the printer interface's last set-up of a printer in this process
  // reported: 0 completed, else the steps that did not (SETUP_STEP_*), or
  // SETUP_STEP_UNKNOWN when it does not say.
  DWORD LastSetupResult() const {
    typedef DWORD (*PFN_LastSetup)(void);
    auto pfn = loaded_.size() > 1 ? reinterpret_cast<PFN_LastSetup>(GetProcAddress(loaded_[1], "Drv_GetLastSetupResult"))
                                  : nullptr;
    return pfn ? pfn() : SETUP_STEP_UNKNOWN;
  }
  // The printer interface's set-up of a printer, as the spooler runs it for
  // a new printer; what it reported.
  DWORD RunSetup(const std::u16string &printerName) const {
    typedef BOOL (*PFN_DrvPrinterEvent)(LPWSTR, INT, DWORD, LPARAM);
    auto pfn = loaded_.size() > 1 ? reinterpret_cast<PFN_DrvPrinterEvent>(GetProcAddress(loaded_[1], "DrvPrinterEvent"))
                                  : nullptr;
    if (!pfn) return SETUP_STEP_UNKNOWN;
    std::u16string name = printerName;
    pfn(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0);
    return LastSetupResult();
  }

 private:
  std::vector<HMODULE> loaded_;  // in the order of kDriverModules
};

// One transaction of the machine's state store while it lives: every write
// of this process joins it, and none is stored unless it is committed.
class StoreTransaction {
 public:
  StoreTransaction() : h_(Standin_BeginStoreTransaction()) {}
  ~StoreTransaction() {
    if (h_) Standin_RollbackStoreTransaction(h_);
  }
  StoreTransaction(const StoreTransaction &) = delete;
  StoreTransaction &operator=(const StoreTransaction &) = delete;
  bool ok() const { return h_ != nullptr; }
  // The transaction, for the caller to end.
  HANDLE Release() {
    HANDLE h = h_;
    h_ = nullptr;
    return h;
  }
  // false with the cause as the last error; nothing is stored then.
  bool Commit() {
    HANDLE h = h_;
    h_ = nullptr;
    return h && Standin_CommitStoreTransaction(h);
  }

 private:
  HANDLE h_;
};

bool PortExists(const std::u16string &port) {
  std::u16string xcv = u",XcvPort " + port;
  HANDLE h = nullptr;
  if (!OpenPrinterW(xcv.data(), &h, nullptr)) return false;
  ClosePrinter(h);
  return true;
}

// The printer's port (PRINTER_INFO_5).
bool PrinterPort(HANDLE h, std::u16string &port) {
  DWORD cb = 0;
  if (GetPrinterW(h, 5, nullptr, 0, &cb) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
  std::vector<BYTE> buf(cb);
  if (!GetPrinterW(h, 5, buf.data(), cb, &cb)) return false;
  const auto *info = reinterpret_cast<const PRINTER_INFO_5W *>(buf.data());
  port = info->pPortName ? info->pPortName : u"";
  return true;
}

// What the port's monitor reports as its address ("IPAddress"); empty when
// nothing.
std::u16string PortAddress(const std::u16string &port) {
  std::u16string xcv = u",XcvPort " + port, address;
  HANDLE h = nullptr;
  if (!OpenPrinterW(xcv.data(), &h, nullptr)) return address;
  DWORD needed = 0, status = 0;
  if (XcvDataW(h, u"IPAddress", nullptr, 0, nullptr, 0, &needed, &status) && needed >= sizeof(WCHAR)) {
    std::u16string text(needed / sizeof(WCHAR), u'\0');
    if (XcvDataW(h, u"IPAddress", nullptr, 0, reinterpret_cast<PBYTE>(text.data()), needed, &needed, &status) &&
        status == ERROR_SUCCESS)
      address.assign(text.c_str());
  }
  ClosePrinter(h);
  return address;
}

// The driver's default DEVMODE as the printer's default: asked of the
// driver's configuration library as the spooler asks it (DrvConvertDevMode,
// CDM_DRIVER_DEFAULT) and stored as the printer's global default. false with
// the step that failed, and why, in error.
bool StoreDriverDefault(HANDLE hPrinter, const std::u16string &name, std::string &error) {
  DWORD cb = 0;
  GetPrinterDriverW(hPrinter, nullptr, 2, nullptr, 0, &cb);
  std::vector<BYTE> info(cb ? cb : 1);
  if (!GetPrinterDriverW(hPrinter, nullptr, 2, info.data(), cb, &cb)) {
    error = Failure("cannot read its driver", GetLastError());
    return false;
  }
  const auto *driver = reinterpret_cast<const DRIVER_INFO_2W *>(info.data());
  if (!driver->pConfigFile || !*driver->pConfigFile) {
    error = "its driver names no printer interface";
    return false;
  }
  HMODULE hLibrary = LoadLibraryW(driver->pConfigFile);
  if (!hLibrary) {
    error = Failure("cannot load the printer interface '" + U8(driver->pConfigFile) + "'", GetLastError());
    return false;
  }
  typedef BOOL (*PFN_DrvConvertDevMode)(LPWSTR, PDEVMODEW, PDEVMODEW, PLONG, DWORD);
  constexpr DWORD kDriverDefault = 0x04;  // CDM_DRIVER_DEFAULT
  auto convert = reinterpret_cast<PFN_DrvConvertDevMode>(GetProcAddress(hLibrary, "DrvConvertDevMode"));
  std::u16string printerName = name;
  LONG needed = 0;
  bool stored = false;
  const std::string noDefault = "the printer interface gives no default settings";
  if (!convert) {
    error = "the printer interface has no DrvConvertDevMode";
  } else if (convert(printerName.data(), nullptr, nullptr, &needed, kDriverDefault) ||
             needed < static_cast<LONG>(sizeof(DEVMODEW))) {
    error = noDefault;
  } else {
    std::vector<BYTE> devmode(static_cast<size_t>(needed));
    LONG cbDevMode = needed;
    const auto *dm = reinterpret_cast<const DEVMODEW *>(devmode.data());
    if (!convert(printerName.data(), nullptr, reinterpret_cast<PDEVMODEW>(devmode.data()), &cbDevMode,
                 kDriverDefault)) {
      error = Failure(noDefault, GetLastError());
    } else if (size_t(dm->dmSize) + dm->dmDriverExtra > devmode.size()) {
      error = noDefault + " that fit the size it asked for";
    } else {
      PRINTER_INFO_8W global = {reinterpret_cast<LPDEVMODEW>(devmode.data())};
      stored = SetPrinterW(hPrinter, 8, reinterpret_cast<LPBYTE>(&global), 0) != FALSE;
      if (!stored) error = Failure("cannot store its default settings", GetLastError());
    }
  }
  FreeLibrary(hLibrary);
  return stored;
}

// Whether printer `name` is one of the package's that an add left half done:
// 1 when it has no default DEVMODE (an add stores it last), 0 when it is
// whole, is another driver's or does not exist, -1 when that cannot be read
// (the cause in error).
int HalfAdded(const std::u16string &name, std::string &error) {
  HANDLE h = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &h, nullptr)) {
    const DWORD code = GetLastError();
    if (code == ERROR_INVALID_PRINTER_NAME) return 0;
    error = Failure("cannot open it", code);
    return -1;
  }
  auto read = [h](DWORD level, std::vector<BYTE> &buf) {
    DWORD cb = 0;
    if (GetPrinterW(h, level, nullptr, 0, &cb) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    buf.assign(cb, 0);
    return GetPrinterW(h, level, buf.data(), cb, &cb) != FALSE;
  };
  std::vector<BYTE> info2, info8;
  int result = -1;
  if (!read(2, info2) || !read(8, info8)) {
    error = Failure("cannot read it", GetLastError());
  } else {
    const auto *p2 = reinterpret_cast<const PRINTER_INFO_2W *>(info2.data());
    const std::u16string driver = p2->pDriverName ? p2->pDriverName : u"";
    const bool ours = driver == TAVLIN_DRIVER_NAME || driver == TAVLIN_MONO_DRIVER_NAME;
    result = ours && !reinterpret_cast<const PRINTER_INFO_8W *>(info8.data())->pDevMode ? 1 : 0;
  }
  ClosePrinter(h);
  return result;
}

// Completes printer `name` when an add left it half done, in a store
// transaction of its own: the driver sets it up again, as for a new
// printer, and its default DEVMODE is stored. 1 completed, 0 nothing to
// complete, -1 failed (error: `what`, then the step that failed). The caller
// holds the driver's libraries.
int CompleteHalfAdded(const std::u16string &name, const DriverModules &modules, DWORD *pSetupSteps,
                      const std::string &what, std::string &error) {
  StoreTransaction transaction;
  if (!transaction.ok()) {
    error = Failure(what, GetLastError());
    return -1;
  }
  const int half = HalfAdded(name, error);
  if (half <= 0) {
    if (half < 0) error = what + ": " + error;
    return half;
  }
  PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &h, &all)) {
    error = Failure(what + ": cannot open it", GetLastError());
    return -1;
  }
  const DWORD dwSteps = modules.RunSetup(name);
  if (pSetupSteps) *pSetupSteps = dwSteps;
  const bool stored = StoreDriverDefault(h, name, error);
  ClosePrinter(h);
  if (!stored) {
    error = what + ": " + error;
    return -1;
  }
  if (!transaction.Commit()) {
    error = Failure(what, GetLastError());
    return -1;
  }
  return 1;
}

}  // namespace

std::string Setup_ErrorText(DWORD code) {
  const char *text = nullptr;
  switch (code) {
    case ERROR_SUCCESS: text = "no cause given"; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: text = "disk full"; break;
    case ERROR_WRITE_PROTECT: text = "read-only file system"; break;
    case ERROR_FILE_TOO_LARGE: text = "file too large"; break;
    case ERROR_ACCESS_DENIED: text = "access denied"; break;
    case ERROR_WRITE_FAULT: text = "write fault"; break;
    case ERROR_READ_FAULT: text = "read fault"; break;
    case ERROR_CANTWRITE: text = "cannot write the state database"; break;
    case ERROR_CANTOPEN: text = "cannot open the state database"; break;
    case ERROR_BADDB: {
      const std::string dir = Standin_StateDir();
      return "the state database '" + (dir.empty() ? std::string("state.db") : dir + "/state.db") +
             "' is damaged (error " + std::to_string(code) + ")";
    }
    case ERROR_BUSY: text = "the state database is busy"; break;
    case ERROR_FILE_NOT_FOUND: text = "file not found"; break;
    case ERROR_PATH_NOT_FOUND: text = "path not found"; break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: text = "not enough memory"; break;
    case ERROR_TOO_MANY_OPEN_FILES: text = "too many open files"; break;
    case ERROR_PRINT_CANCELLED: text = "the job was cancelled"; break;
    case ERROR_NOT_READY: text = "the device is not ready"; break;
    case ERROR_GEN_FAILURE: text = "the device failed"; break;
    case ERROR_MOD_NOT_FOUND: text = "file not found"; break;
    case ERROR_BAD_EXE_FORMAT: text = "not a whole library of this machine (damaged or cut short)"; break;
    case ERROR_PROC_NOT_FOUND: text = "a function it needs is missing"; break;
    case ERROR_DLL_INIT_FAILED: text = "it failed to start"; break;
    default: break;
  }
  const std::string number = "error " + std::to_string(code);
  return text ? std::string(text) + " (" + number + ")" : number;
}

std::u16string Setup_ProgramDirectory() {
  WCHAR path[MAX_PATH + 1] = {};
  DWORD cch = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (cch == 0 || cch >= MAX_PATH) return std::u16string();
  std::u16string dir(path, cch);
  size_t cut = dir.find_last_of(u'\\');
  return cut == std::u16string::npos ? std::u16string() : dir.substr(0, cut);
}

bool Setup_InstallDriver(const std::u16string &driverDirectory, std::string &error, const char16_t *driverName) {
  SetupLock lock;
  if (!lock.ok(error)) return false;
  AdministratorScope admin;
  if (driverDirectory.empty() || !Standin_SetPrinterDriverDirectory(driverDirectory.c_str())) {
    error = Failure("cannot use the driver directory '" + U8(driverDirectory) + "'", GetLastError());
    return false;
  }
  // The driver's files: the rendering core, the device description, the
  // printer interface, and what they load.
  std::u16string dependents;
  for (size_t i = 2; i < std::size(kDriverModules); ++i) dependents += std::u16string(kDriverModules[i].file) + u'\0';
  for (const char16_t *f : kDriverDataFiles) dependents += std::u16string(f) + u'\0';
  dependents += u'\0';
  DRIVER_INFO_3W info = {};
  info.cVersion = SPOOLER_DRIVER_VERSION;
  info.pName = const_cast<LPWSTR>(driverName);
  info.pDriverPath = const_cast<LPWSTR>(kDriverModules[0].file);
  info.pDataFile = const_cast<LPWSTR>(u"TAVLIN_D.XDT");
  info.pConfigFile = const_cast<LPWSTR>(kDriverModules[1].file);
  info.pHelpFile = const_cast<LPWSTR>(u"TAVLIN__.CHM");
  info.pDependentFiles = dependents.data();
  info.pDefaultDataType = const_cast<LPWSTR>(u"RAW");
  if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info))) {
    error = Failure("cannot install the driver", GetLastError());
    return false;
  }
  return true;
}

std::string Setup_DescribeSteps(DWORD dwSteps) {
  static const struct {
    DWORD bit;
    const char *text;
  } kSteps[] = {{SETUP_STEP_PRINTER, "opening the printer with full access"},
                {SETUP_STEP_WATERMARKS, "the default watermarks"},
                {SETUP_STEP_PRESETS, "the first presets"},
                {SETUP_STEP_KEYS, "the key material for stored passwords"},
                {SETUP_STEP_SETTINGS, "the printer-wide settings"}};
  std::string text;
  for (const auto &s : kSteps) {
    if (!(dwSteps & s.bit)) continue;
    if (!text.empty()) text += ", ";
    text += s.text;
  }
  return text;
}

bool Setup_AddPrinter(const PrinterSetup &setup, const std::u16string &driverDirectory, std::string &error,
                      DWORD *pSetupSteps, bool *pCompleted) {
  if (pSetupSteps) *pSetupSteps = SETUP_STEP_UNKNOWN;
  if (pCompleted) *pCompleted = false;
  if (!setup.usb && !setup.usbStatus.empty()) {
    error = "--usb-status is for a USB printer (with --usb)";
    return false;
  }
  if (setup.usb && !setup.address.empty()) {
    error = "a USB printer has no network address (--usb and --address exclude each other)";
    return false;
  }
  SetupLock lock;
  if (!lock.ok(error)) return false;
  const char16_t *driverName = setup.mono ? TAVLIN_MONO_DRIVER_NAME : TAVLIN_DRIVER_NAME;
  if (!Setup_InstallDriver(driverDirectory, error, driverName)) return false;
  AdministratorScope admin;
  const std::string cannotAdd = "cannot add printer '" + Echo(U8(setup.name)) + "'";
  // A printer that could not load every library of its driver would fail
  // every job: the add loads them all first. The printer interface among
  // them stays loaded while the spooler sets the printer up, so that it can
  // then say how the set-up went.
  DriverModules modules;
  if (!modules.Load(driverDirectory, error)) {
    error = cannotAdd + ": " + error;
    return false;
  }
  // The whole add is one transaction of the machine's state: an add that
  // fails, or a process that dies on the way, leaves no part of the printer
  // (nor of its port) behind.
  StoreTransaction transaction;
  if (!transaction.ok()) {
    error = Failure(cannotAdd, GetLastError());
    return false;
  }
  std::u16string port = setup.port;
  if (setup.usb) {
    for (int n = 1; port.empty() && n <= 999; ++n) {
      char16_t name[8] = {u'U', u'S', u'B', char16_t(u'0' + n / 100), char16_t(u'0' + n / 10 % 10),
                          char16_t(u'0' + n % 10)};
      if (!PortExists(name)) port = name;
    }
    if (port.empty() || !Standin_AddUsbPrinterDevice(port.c_str(), TAVLIN_USB_MODEL)) {
      error = Failure("cannot add a USB printer port", GetLastError());
      return false;
    }
    const BYTE *reply = setup.usbStatus.empty() ? nullptr : reinterpret_cast<const BYTE *>(setup.usbStatus.data());
    if (!Standin_SetUsbStatusReply(port.c_str(), reply, static_cast<DWORD>(setup.usbStatus.size()))) {
      error = Failure("cannot give the USB printer its status reply", GetLastError());
      return false;
    }
  } else {
    if (port.empty()) port = setup.address.empty() ? u"LPT1:" : u"IP_" + setup.address;
    const char16_t *monitor = setup.address.empty() ? u"Local Port" : u"Standard TCP/IP Port";
    if (!PortExists(port) && !Standin_AddPort(port.c_str(), monitor)) {
      error = Failure("cannot add the port '" + U8(port) + "'", GetLastError());
      return false;
    }
    if (!setup.address.empty() && !Standin_SetXcvAnswer(port.c_str(), u"IPAddress", setup.address.c_str())) {
      error = Failure("cannot set the address of port '" + U8(port) + "'", GetLastError());
      return false;
    }
  }
  PRINTER_INFO_2W info = {};
  info.pPrinterName = const_cast<LPWSTR>(setup.name.c_str());
  info.pPortName = port.data();
  info.pDriverName = const_cast<LPWSTR>(driverName);
  info.pPrintProcessor = const_cast<LPWSTR>(u"winprint");
  info.pDatatype = const_cast<LPWSTR>(u"RAW");
  info.Priority = DEF_PRIORITY;
  // Bidirectional support: on for the ports whose monitors answer queries.
  info.Attributes = PRINTER_ATTRIBUTE_QUEUED | (setup.usb || !setup.address.empty() ? PRINTER_ATTRIBUTE_ENABLE_BIDI : 0);
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  if (!h) {
    const DWORD code = GetLastError();
    // A printer of that name that an add left half done is completed
    // instead; the port made for it above is not kept.
    int completed = 0;
    if (code == ERROR_PRINTER_ALREADY_EXISTS) {
      Standin_RollbackStoreTransaction(transaction.Release());
      completed = CompleteHalfAdded(setup.name, modules, pSetupSteps, cannotAdd, error);
      if (completed < 0) return false;
    }
    if (completed == 0) {
      error = Failure(cannotAdd, code);
      return false;
    }
    if (pCompleted) *pCompleted = true;
  } else {
    if (pSetupSteps) *pSetupSteps = modules.LastSetupResult();
    std::string step;
    const bool stored = StoreDriverDefault(h, setup.name, step);
    ClosePrinter(h);
    if (!stored) {
      error = cannotAdd + ": " + step;
      return false;
    }
    if (!transaction.Commit()) {
      error = Failure(cannotAdd, GetLastError());
      return false;
    }
  }
  // The printer is whole by now: a default it cannot be made leaves it as it is.
  if (setup.makeDefault && !SetDefaultPrinterW(setup.name.c_str())) {
    error = Failure("cannot make '" + U8(setup.name) + "' the default printer", GetLastError());
    return false;
  }
  return true;
}

bool Setup_CompletePrinter(const std::u16string &name, const std::u16string &driverDirectory, bool *pCompleted,
                           DWORD *pSetupSteps, std::string &error) {
  if (pCompleted) *pCompleted = false;
  if (pSetupSteps) *pSetupSteps = SETUP_STEP_UNKNOWN;
  SetupLock lock;
  if (!lock.ok(error)) return false;
  AdministratorScope admin;
  const std::string cannotComplete = "printer '" + Echo(U8(name)) + "' was left half added and cannot be completed";
  // A printer that cannot be read is left to the caller's use of it to
  // report.
  std::string unread;
  if (HalfAdded(name, unread) <= 0) return true;
  DriverModules modules;
  if (!modules.Load(driverDirectory, error)) {
    error = cannotComplete + ": " + error;
    return false;
  }
  const int completed = CompleteHalfAdded(name, modules, pSetupSteps, cannotComplete, error);
  if (pCompleted) *pCompleted = completed > 0;
  return completed >= 0;
}

bool Setup_RemovePrinter(const std::u16string &name, std::string &error) {
  SetupLock lock;
  if (!lock.ok(error)) return false;
  AdministratorScope admin;
  PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &h, &all)) {
    error = Failure("cannot remove printer '" + Echo(U8(name)) + "'", GetLastError());
    return false;
  }
  BOOL ok = DeletePrinter(h);
  DWORD code = GetLastError();
  ClosePrinter(h);
  if (!ok) error = Failure("cannot remove printer '" + Echo(U8(name)) + "'", code);
  return ok != FALSE;
}

bool Setup_SetPrinterAddress(const std::u16string &name, const std::u16string &address, std::string &error) {
  AdministratorScope admin;
  HANDLE h = nullptr;
  std::u16string port;
  if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &h, nullptr)) {
    error = Failure("cannot set the address of printer '" + Echo(U8(name)) + "'", GetLastError());
    return false;
  }
  bool havePort = PrinterPort(h, port);
  DWORD code = GetLastError();
  ClosePrinter(h);
  if (!havePort || !Standin_SetXcvAnswer(port.c_str(), u"IPAddress", address.empty() ? nullptr : address.c_str())) {
    error = Failure("cannot set the address of printer '" + Echo(U8(name)) + "'", havePort ? GetLastError() : code);
    return false;
  }
  return true;
}

bool Setup_ListPrinters(std::vector<PrinterListing> &printers, std::string &error) {
  printers.clear();
  DWORD needed = 0, count = 0;
  if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count) &&
      GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    error = Failure("cannot list the printers", GetLastError());
    return false;
  }
  std::vector<BYTE> buf(needed ? needed : 1);
  if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buf.data(), needed, &needed, &count)) {
    error = Failure("cannot list the printers", GetLastError());
    return false;
  }
  WCHAR def[256] = {};
  DWORD cch = 256;
  std::u16string defaultName = GetDefaultPrinterW(def, &cch) ? def : u"";
  const auto *info = reinterpret_cast<const PRINTER_INFO_2W *>(buf.data());
  for (DWORD i = 0; i < count; ++i) {
    PrinterListing p;
    p.name = info[i].pPrinterName ? info[i].pPrinterName : u"";
    p.port = info[i].pPortName ? info[i].pPortName : u"";
    p.driver = info[i].pDriverName ? info[i].pDriverName : u"";
    p.address = PortAddress(p.port);
    p.isDefault = p.name == defaultName;
    printers.push_back(p);
  }
  return true;
}

bool Setup_EnsureDefaultPrinter(const std::u16string &driverDirectory, std::u16string *name, std::string &error) {
  SetupLock lock;
  if (!lock.ok(error)) return false;
  WCHAR def[256] = {};
  DWORD cch = 256;
  if (!GetDefaultPrinterW(def, &cch)) {
    SetDefaultPrinterW(nullptr);  // the first printer, when there is one
    cch = 256;
    if (!GetDefaultPrinterW(def, &cch)) {
      PrinterSetup setup;
      setup.name = TAVLIN_DEFAULT_PRINTER_NAME;
      setup.makeDefault = true;
      if (!Setup_AddPrinter(setup, driverDirectory, error)) return false;
      cch = 256;
      if (!GetDefaultPrinterW(def, &cch)) {
        error = Failure("cannot find the default printer", GetLastError());
        return false;
      }
    }
  }
  if (name) *name = def;
  return true;
}
