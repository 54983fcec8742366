// Printer drivers and their directory, ports with their transceive answers,
// and DocumentPropertiesW, which forwards to the printer's driver.
#include <memory>

#include "../kernel/internal.h"
#include "../security/security.h"
#include "internal.h"

namespace spl {
namespace {

// The tables are created at static initialisation through Schema. Each name_key column holds
// NameKey of the name, so lookups ignore case as SameName does, while name keeps the text as
// given. The ports are seeded with INSERT OR IGNORE, so a port already present keeps its row at
// every start; 'nul:' is stored with the key 'NUL:'.
const Schema kDriverSchema(R"sql(
CREATE TABLE IF NOT EXISTS spl_settings(
  name TEXT PRIMARY KEY,
  value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS spl_drivers(
  name_key TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  driver_file TEXT NOT NULL,
  data_file TEXT NOT NULL,
  config_file TEXT NOT NULL,
  help_file TEXT NOT NULL DEFAULT '',
  dependent_files TEXT NOT NULL DEFAULT '',
  monitor TEXT NOT NULL DEFAULT '',
  default_datatype TEXT NOT NULL DEFAULT 'RAW');
CREATE TABLE IF NOT EXISTS spl_ports(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  name_key TEXT NOT NULL UNIQUE,
  monitor TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS spl_xcv_answers(
  port_key TEXT NOT NULL,
  data_key TEXT NOT NULL,
  data_name TEXT NOT NULL,
  value BLOB NOT NULL,
  PRIMARY KEY(port_key, data_key));
INSERT OR IGNORE INTO spl_ports(name, name_key, monitor) VALUES
  ('LPT1:', 'LPT1:', 'Local Port'), ('LPT2:', 'LPT2:', 'Local Port'), ('LPT3:', 'LPT3:', 'Local Port'),
  ('COM1:', 'COM1:', 'Local Port'), ('FILE:', 'FILE:', 'Local Port'), ('PORTPROMPT:', 'PORTPROMPT:', 'Local Port'),
  ('nul:', 'NUL:', 'Local Port');
)sql");

// Used by DriverDirectory when spl_settings has no DriverDirectory row.
const std::u16string kDefaultDriverDirectory = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";

// The last component of a path (the whole text when it has no separator).
std::u16string FileNameOf(const std::u16string &path) {
  size_t cut = path.find_last_of(u"\\/");
  return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

// A null or empty environment means the spooler's own (x64) one; any other name must match it
// ignoring case.
bool ValidEnvironment(LPCWSTR env) { return !env || !*env || SameName(env, SPOOLER_ENVIRONMENT_X64); }

// Dependent file names are kept one per line.
std::vector<std::u16string> SplitLines(const std::u16string &text) {
  std::vector<std::u16string> out;
  size_t start = 0;
  // Empty lines are skipped: "a.dll\n\nb.dll\n" gives {"a.dll", "b.dll"}. The trailing newline
  // that AddPrinterDriverW writes after each name adds no empty entry.
  while (start < text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// An empty file name stays empty instead of becoming the bare directory followed by a backslash.
std::u16string DriverPath(const std::u16string &dir, const std::u16string &file) {
  return file.empty() ? std::u16string() : dir + u"\\" + file;
}

// PackRecords calls this twice, first with a measuring Packer on a scratch record and then with
// the writing one. Every branch must therefore make the same String and Bytes calls in the same
// order each time, or the measured size and the written layout differ.
void FillDriver(BYTE *rec, DWORD level, const DriverRow &d, const std::u16string &dir, Packer &p) {
  if (level == 1) {
    reinterpret_cast<DRIVER_INFO_1W *>(rec)->pName = static_cast<LPWSTR>(p.String(d.name));
    return;
  }
  // DRIVER_INFO_2W has the same leading fields as DRIVER_INFO_3W, so level 2 fills only those
  // fields and returns before the level-3 ones.
  auto *i = reinterpret_cast<DRIVER_INFO_3W *>(rec);  // level 2 is its first part
  static const std::u16string env = SPOOLER_ENVIRONMENT_X64;
  i->cVersion = SPOOLER_DRIVER_VERSION;
  i->pName = static_cast<LPWSTR>(p.String(d.name));
  i->pEnvironment = static_cast<LPWSTR>(p.String(env));
  i->pDriverPath = static_cast<LPWSTR>(p.String(DriverPath(dir, d.driverFile)));
  i->pDataFile = static_cast<LPWSTR>(p.String(DriverPath(dir, d.dataFile)));
  i->pConfigFile = static_cast<LPWSTR>(p.String(DriverPath(dir, d.configFile)));
  if (level < 3) return;
  i->pHelpFile = static_cast<LPWSTR>(p.String(DriverPath(dir, d.helpFile)));
  std::u16string multi;
  // Builds a double-NUL list. With directory "D" and files {"a.dll", "b.dll"} it is
  // "D\a.dll\0D\b.dll\0\0"; with no files it is a single NUL.
  for (const std::u16string &f : d.dependentFiles) multi += DriverPath(dir, f) + u'\0';
  multi += u'\0';
  // Placed as raw bytes with WCHAR alignment so that every embedded NUL is counted in the length.
  i->pDependentFiles = static_cast<LPWSTR>(p.Bytes(multi.data(), multi.size() * sizeof(WCHAR), sizeof(WCHAR)));
  i->pMonitorName = static_cast<LPWSTR>(p.String(d.monitor));
  i->pDefaultDataType = static_cast<LPWSTR>(p.String(d.defaultDatatype));
}

}  // namespace

namespace {

// The column order is shared with StoredUnchanged in AddPrinterDriverW, which compares column i
// with values[i]. The SELECT list and that vector must stay in the same order.
constexpr const char *kDriverQuery =
    "SELECT name, driver_file, data_file, config_file, help_file, dependent_files, monitor, default_datatype "
    "FROM spl_drivers WHERE name_key = ?1";

// The drivers read by name and the drivers' directory, kept while nothing has
// been written to their tables since: a printer's driver is asked for at
// many calls of a job.
KeptValues<std::string, DriverRow> &keptDrivers() {
  static auto *kept = new KeptValues<std::string, DriverRow>;  // lives until the process ends
  return *kept;
}

// There is one directory, so the cache always uses key 0.
KeptValues<int, std::u16string> &keptDriverDirectory() {
  static auto *kept = new KeptValues<int, std::u16string>;
  return *kept;
}

}  // namespace

std::shared_ptr<const DriverRow> FindDriver(std::u16string_view name) {
  static const store::TableSet tables = store::Tables({"spl_drivers"});  // the one it is read from
  // The cache is keyed by the current content stamp of spl_drivers, so any write to that table
  // makes the next call read again. The loader sets keep only for a row it found, so a missing
  // driver is queried anew and shows up after AddPrinterDriverW adds it.
  return keptDrivers().Get(store::CurrentContentStamp(tables), NameKey(name), [](const std::string &key, bool &keep) {
    store::Statement s(kDriverQuery);
    std::shared_ptr<DriverRow> row;
    if (!s.Bind(1, key).Step()) return row;  // none is not kept
    row = std::make_shared<DriverRow>();
    row->name = U16(s.Text(0));
    row->driverFile = U16(s.Text(1));
    row->dataFile = U16(s.Text(2));
    row->configFile = U16(s.Text(3));
    row->helpFile = U16(s.Text(4));
    row->dependentFiles = SplitLines(U16(s.Text(5)));
    row->monitor = U16(s.Text(6));
    row->defaultDatatype = U16(s.Text(7));
    keep = true;
    return row;
  });
}

std::u16string DriverDirectory() {
  static const store::TableSet tables = store::Tables({"spl_settings"});
  // A missing setting row yields kDefaultDriverDirectory. Only a statement that succeeded marks
  // the result as kept.
  return *keptDriverDirectory().Get(store::CurrentContentStamp(tables), 0, [](int, bool &keep) {
    store::Statement s("SELECT value FROM spl_settings WHERE name = 'DriverDirectory'");
    auto dir = std::make_shared<const std::u16string>(s.Step() ? U16(s.Text(0)) : kDefaultDriverDirectory);
    keep = s.Succeeded();  // a directory that could not be read is asked for again
    return dir;
  });
}

namespace {

// Whether the row the query finds (bound to keys) already holds these
// values, column by column, in a database this process may write: writing
// them again would change nothing another process could read. The host sets
// its driver up at every start.
bool StoredUnchanged(const char *query, const std::vector<std::string> &keys, const std::vector<std::string> &values) {
  // The statement is held for the whole comparison, so the lock it takes covers the read-only
  // check and the row read.
  store::Statement s(query);  // holds the store's lock: the connection stays
  // A read-only database, or a statement that did not prepare, returns false, so the caller goes
  // on to the write and reports what happens there.
  if (!s.ok() || sqlite3_db_readonly(sqlite3_db_handle(s.raw()), "main") != 0) return false;
  // Keys bind from ?1 upward. SetDriverDirectory passes none because its query has no parameter.
  for (size_t i = 0; i < keys.size(); ++i) s.Bind(int(i) + 1, keys[i]);
  if (!s.Step()) return false;
  for (size_t i = 0; i < values.size(); ++i)
    if (s.IsNull(int(i)) || s.Text(int(i)) != values[i]) return false;
  return true;
}

}  // namespace

bool SetDriverDirectory(std::u16string dir) {
  while (dir.size() > 3 && (dir.back() == u'\\' || dir.back() == u'/')) dir.pop_back();
  std::u16string full;
  if (!kern::fullWinPath(dir, full)) return false;
  const std::string value = U8(full);
  // An identical stored value returns true without writing, which leaves the content stamp and so
  // the kept directory untouched.
  if (StoredUnchanged("SELECT value FROM spl_settings WHERE name = 'DriverDirectory'", {}, {value})) return true;
  store::Statement s(
      "INSERT INTO spl_settings(name, value) VALUES('DriverDirectory', ?1) "
      "ON CONFLICT(name) DO UPDATE SET value = excluded.value");
  // StoreFailed sets the store's error and returns false, so the expression is the Run result.
  return s.Bind(1, value).Run() || StoreFailed();
}

bool PortExists(std::u16string_view name) {
  // An empty name is rejected before the query. NameKey makes the lookup ignore case.
  if (name.empty()) return false;
  store::Statement s("SELECT 1 FROM spl_ports WHERE name_key = ?1");
  return s.Bind(1, NameKey(name)).Step();
}

bool AddPort(const std::u16string &name, const std::u16string &monitor) {
  // A comma or backslash in the name is refused with ERROR_INVALID_PARAMETER, as is an empty name
  // or monitor.
  if (name.empty() || monitor.empty() || name.find_first_of(u",\\") != std::u16string::npos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // INSERT OR IGNORE leaves an existing port with the same key unchanged. Run still succeeds, so a
  // duplicate name returns true.
  store::Statement s("INSERT OR IGNORE INTO spl_ports(name, name_key, monitor) VALUES(?1, ?2, ?3)");
  return s.Bind(1, U8(name)).Bind(2, NameKey(name)).Bind(3, U8(monitor)).Run() || StoreFailed();
}

std::u16string PortMonitor(const std::u16string &port) {
  store::Statement s("SELECT monitor FROM spl_ports WHERE name_key = ?1");
  // An unknown port gives an empty monitor name.
  return s.Bind(1, NameKey(port)).Step() ? U16(s.Text(0)) : std::u16string();
}

// The standard TCP/IP monitor keeps its ports' addresses in the registry too,
// where they are found without asking the monitor.
bool MirrorTcpAddress(const std::u16string &port, const WCHAR *text) {
  sec::SystemContext system;
  const std::u16string path =
      u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports\\" + port;
  HKEY key = nullptr;
  // The key under the Standard TCP/IP Port monitor's Ports subtree is created if absent, while the
  // system context above is held.
  LSTATUS rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (rc == ERROR_SUCCESS) {
    if (text) {
      std::u16string value(text);
      rc = RegSetValueExW(key, u"IPAddress", 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR)));
    } else {
      rc = RegDeleteValueW(key, u"IPAddress");
      // A null text removes IPAddress. A value that is already absent counts as success.
      if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
    }
    RegCloseKey(key);
  }
  // A registry failure becomes the thread's last error with the registry's own code.
  if (rc != ERROR_SUCCESS) SetLastError(static_cast<DWORD>(rc));
  return rc == ERROR_SUCCESS;
}

// The port must exist and the data name must be non-empty. A null text deletes the answer; any
// other text inserts or replaces it.
bool SetXcvAnswer(const std::u16string &port, const std::u16string &dataName, const WCHAR *text) {
  if (!PortExists(port) || dataName.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // The answer write and the registry mirror share this transaction. Commit is called only after
  // both succeed, so a mirror failure returns false without committing.
  store::Transaction t;
  if (!t.ok()) {
    return StoreFailed();
  }
  bool ok;
  if (!text) {
    store::Statement s("DELETE FROM spl_xcv_answers WHERE port_key = ?1 AND data_key = ?2");
    ok = s.Bind(1, NameKey(port)).Bind(2, NameKey(dataName)).Run();
  } else {
    std::u16string value(text);
    store::Statement s(
        "INSERT INTO spl_xcv_answers(port_key, data_key, data_name, value) VALUES(?1, ?2, ?3, ?4) "
        "ON CONFLICT(port_key, data_key) DO UPDATE SET value = excluded.value");
    ok = s.Bind(1, NameKey(port)).Bind(2, NameKey(dataName)).Bind(3, U8(dataName))
             .BindBlob(4, value.c_str(), (value.size() + 1) * sizeof(WCHAR))
             .Run();
  }
  if (!ok) {
    return StoreFailed();
  }
  // The address is mirrored only for the IPAddress data of a port whose monitor is the Standard
  // TCP/IP Port one. The same null text removes it there too.
  if (SameName(dataName, u"IPAddress") && SameName(PortMonitor(port), u"Standard TCP/IP Port") &&
      !MirrorTcpAddress(port, text))
    return false;
  return t.Commit() || StoreFailed();
}

bool GetXcvAnswer(const std::u16string &port, const std::u16string &dataName, std::u16string &text) {
  store::Statement s("SELECT value FROM spl_xcv_answers WHERE port_key = ?1 AND data_key = ?2");
  if (!s.Bind(1, NameKey(port)).Bind(2, NameKey(dataName)).Step()) return false;
  std::string bytes = s.Blob(0);
  text.assign(bytes.size() / sizeof(WCHAR), u'\0');
  memcpy(text.data(), bytes.data(), text.size() * sizeof(WCHAR));
  while (!text.empty() && text.back() == 0) text.pop_back();
  return true;
}

}  // namespace spl

using namespace spl;

WINAPI_EXPORT BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                            DWORD cbBuf, LPDWORD pcbNeeded) {
  // Only printer handles are accepted. A server or xcv handle fails inside HandleOf with
  // ERROR_INVALID_HANDLE.
  SplHandle *h = HandleOf(hPrinter, kPrinterOnly);
  if (!h) return FALSE;
  if (!pcbNeeded) {
    SetLastError(RPC_X_NULL_REF_POINTER);
    return FALSE;
  }
  if (!ValidEnvironment(pEnvironment)) {
    SetLastError(ERROR_INVALID_ENVIRONMENT);
    return FALSE;
  }
  // Only levels 1 to 3 are accepted. Each size is that of one record, and the strings follow it in
  // the caller's buffer.
  size_t size = Level == 1 ? sizeof(DRIVER_INFO_1W) : Level == 2 ? sizeof(DRIVER_INFO_2W)
              : Level == 3 ? sizeof(DRIVER_INFO_3W) : 0;
  if (!size) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  std::shared_ptr<const DriverRow> drv;
  std::u16string dir;
  {
    // The printer, its driver and the directory are read inside one ReadScope. The copies taken
    // out stay usable after the scope ends, while the records are packed.
    store::ReadScope reads;
    const PrinterPtr row = HandlePrinter(h);
    if (!row) return FALSE;
    if (!(drv = FindDriver(row->driver))) {
      SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
      return FALSE;
    }
    dir = DriverDirectory();
  }
  return PackRecords(pDriverInfo, cbBuf, pcbNeeded, 1, size, false,
                     [&](BYTE *rec, size_t, Packer &p) { FillDriver(rec, Level, *drv, dir, p); })
             ? TRUE
             : FALSE;
}

WINAPI_EXPORT BOOL WINAPI GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level,
                                                     LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded) {
  if (!pcbNeeded) {
    SetLastError(RPC_X_NULL_REF_POINTER);
    return FALSE;
  }
  std::u16string server = Str(pName);
  // A leading "\\" is dropped, so "\\HOST" and "HOST" are both compared with ComputerName. An
  // empty name means the local server.
  if (server.size() >= 2 && server[0] == u'\\' && server[1] == u'\\') server.erase(0, 2);
  if (!server.empty() && !SameName(server, ComputerName())) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  if (!ValidEnvironment(pEnvironment)) {
    SetLastError(ERROR_INVALID_ENVIRONMENT);
    return FALSE;
  }
  if (Level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  const std::u16string dir = DriverDirectory();
  // The record size is 0, so the buffer holds only the directory string that the Packer places.
  return PackRecords(pDriverDirectory, cbBuf, pcbNeeded, 1, 0, false,
                     [&](BYTE *, size_t, Packer &p) { p.String(dir); })
             ? TRUE
             : FALSE;
}

WINAPI_EXPORT BOOL WINAPI AddPrinterDriverW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo) {
  std::u16string server = Str(pName);
  if (server.size() >= 2 && server[0] == u'\\' && server[1] == u'\\') server.erase(0, 2);
  if (!server.empty() && !SameName(server, ComputerName())) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  if (Level != 2 && Level != 3) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  if (!pDriverInfo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The administrator check runs after the argument checks, so malformed calls fail with their own
  // error even for a non-administrator.
  if (!CurrentCaller().admin) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Level 2 is read through the DRIVER_INFO_3W layout too. Only fields shared by both layouts are
  // read unless Level is 3.
  const auto *info = reinterpret_cast<const DRIVER_INFO_3W *>(pDriverInfo);
  if (!ValidEnvironment(info->pEnvironment)) {
    SetLastError(ERROR_INVALID_ENVIRONMENT);
    return FALSE;
  }
  std::u16string name = Str(info->pName);
  // The three paths must be present. Only their last components are stored, and DriverDirectory is
  // prefixed when they are read back.
  if (name.empty() || !info->pDriverPath || !info->pDataFile || !info->pConfigFile) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string help, dependents, monitor, datatype = u"RAW";
  if (Level == 3) {
    help = FileNameOf(Str(info->pHelpFile));
    // Dependent files: zero-separated names ending with an empty one.
    for (const WCHAR *p = info->pDependentFiles; p && *p; p += kern::strLen(p) + 1)
      dependents += FileNameOf(p) + u"\n";
    monitor = Str(info->pMonitorName);
    if (info->pDefaultDataType && *info->pDefaultDataType) datatype = info->pDefaultDataType;
  }
  // The order matches the columns of kDriverQuery, which StoredUnchanged compares one by one.
  const std::vector<std::string> values = {U8(name), U8(FileNameOf(info->pDriverPath)), U8(FileNameOf(info->pDataFile)),
                                           U8(FileNameOf(info->pConfigFile)), U8(help), U8(dependents), U8(monitor),
                                           U8(datatype)};
  // Adding the same driver again writes nothing, so the kept driver rows stay valid.
  if (StoredUnchanged(kDriverQuery, {NameKey(name)}, values)) return TRUE;
  store::Statement s(
      "INSERT INTO spl_drivers(name_key, name, driver_file, data_file, config_file, help_file, dependent_files, "
      "monitor, default_datatype) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) ON CONFLICT(name_key) DO UPDATE SET "
      "name = excluded.name, driver_file = excluded.driver_file, data_file = excluded.data_file, "
      "config_file = excluded.config_file, help_file = excluded.help_file, "
      "dependent_files = excluded.dependent_files, monitor = excluded.monitor, "
      "default_datatype = excluded.default_datatype");
  s.Bind(1, NameKey(name));
  // values[i] binds to ?(i+2), after the key in ?1.
  for (size_t i = 0; i < values.size(); ++i) s.Bind(int(i) + 2, values[i]);
  return s.Run() || StoreFailed() ? TRUE : FALSE;
}

WINAPI_EXPORT BOOL WINAPI XcvDataW(HANDLE hXcv, PCWSTR pszDataName, PBYTE, DWORD, PBYTE pOutputData,
                                   DWORD cbOutputData, PDWORD pcbOutputNeeded, PDWORD pdwStatus) {
  // Only xcv handles are accepted. The input data and its size are not used, since answers come
  // from spl_xcv_answers.
  SplHandle *h = HandleOf(hXcv, 1u << kXcvHandle);
  if (!h) return FALSE;
  if (!pszDataName || !pcbOutputNeeded || !pdwStatus) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string answer;
  // A failed lookup is still a successful call: the result goes to *pdwStatus, and the function
  // returns TRUE.
  if (h->xcvPort.empty() || !GetXcvAnswer(h->xcvPort, pszDataName, answer)) {
    // The monitor does not know the data (or has no answer for this port).
    *pcbOutputNeeded = 0;
    *pdwStatus = ERROR_INVALID_PARAMETER;
    return TRUE;
  }
  // The size includes the terminating NUL: an 8-character answer needs 18 bytes. It is reported
  // even when the buffer is too short.
  DWORD needed = static_cast<DWORD>((answer.size() + 1) * sizeof(WCHAR));
  *pcbOutputNeeded = needed;
  if (!pOutputData || cbOutputData < needed) {
    *pdwStatus = ERROR_INSUFFICIENT_BUFFER;
    return TRUE;
  }
  memcpy(pOutputData, answer.c_str(), needed);
  *pdwStatus = ERROR_SUCCESS;
  return TRUE;
}

namespace {

// The configuration library of the printer's driver, loaded for one call,
// and one of its exports. The printer is the caller's handle, or one opened
// here by name.
struct DriverCall {
  HANDLE hOpened = nullptr;
  HANDLE hPrinter = nullptr;
  HMODULE module = nullptr;
  FARPROC proc = nullptr;
  std::u16string printerName;
  // When handle is null, the printer is opened by name and closed in the destructor. On any
  // failure proc stays null, and that is the only signal callers test.
  DriverCall(HANDLE handle, LPCWSTR name, const char *exportName) {
    hPrinter = handle;
    if (!hPrinter) {
      if (!name || !OpenPrinterW(const_cast<LPWSTR>(name), &hOpened, nullptr)) return;
      hPrinter = hOpened;
    }
    SplHandle *h = HandleOf(hPrinter, kPrinterOnly);
    if (!h) return;
    std::u16string configPath;
    {
      store::ReadScope reads;
      const PrinterPtr row = HandlePrinter(h);
      if (!row) return;
      const std::shared_ptr<const DriverRow> drv = FindDriver(row->driver);
      if (!drv) {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return;
      }
      printerName = row->name;
      // The configuration file is loaded from the current driver directory, using the file name
      // stored for the driver.
      configPath = DriverPath(DriverDirectory(), drv->configFile);
    }
    module = LoadLibraryW(configPath.c_str());
    if (!module) return;  // the loader's error stands
    proc = GetProcAddress(module, exportName);
    if (!proc) SetLastError(ERROR_PROC_NOT_FOUND);
  }
  // FreeLibrary and ClosePrinter may change the last error, so the error saved first is put back
  // and the caller sees the failure that stopped the call.
  ~DriverCall() {
    DWORD error = GetLastError();
    if (module) FreeLibrary(module);
    if (hOpened) ClosePrinter(hOpened);
    SetLastError(error);
  }
  // Copying is deleted because a copy would free the module and close the opened printer a second
  // time.
  DriverCall(const DriverCall &) = delete;
  DriverCall &operator=(const DriverCall &) = delete;
};

}  // namespace

void spl::SendPrinterEvent(HANDLE hPrinter, int nEvent) {
  // The caller's last error is kept across the event: any failure inside, including a missing
  // export, is hidden.
  DWORD error = GetLastError();
  {
    DriverCall call(hPrinter, nullptr, "DrvPrinterEvent");
    if (call.proc) {
      typedef BOOL (*DrvPrinterEventProc)(LPWSTR, INT, DWORD, LPARAM);
      // The name is copied into a local buffer because the export takes a non-const LPWSTR.
      std::u16string name = call.printerName;
      reinterpret_cast<DrvPrinterEventProc>(call.proc)(name.data(), nEvent, 0, 0);
    }
  }
  SetLastError(error);
}

WINAPI_EXPORT LONG WINAPI DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName,
                                              PDEVMODEW pDevModeOutput, PDEVMODEW pDevModeInput, DWORD fMode) {
  DriverCall call(hPrinter, pDeviceName, "DrvDocumentProperties");
  // -1 is returned when the printer, its driver, the library or the export cannot be found, with
  // the last error set by DriverCall.
  if (!call.proc) return -1;
  typedef LONG (*DrvDocumentPropertiesProc)(HWND, HANDLE, LPWSTR, PDEVMODEW, PDEVMODEW, DWORD);
  // A device name given by the caller is passed on as is; otherwise the printer's stored name is
  // used.
  std::u16string deviceName = pDeviceName ? std::u16string(pDeviceName) : call.printerName;
  return reinterpret_cast<DrvDocumentPropertiesProc>(call.proc)(hWnd, call.hPrinter, deviceName.data(),
                                                                pDevModeOutput, pDevModeInput, fMode);
}

WINAPI_EXPORT BOOL WINAPI PrinterPropertiesW(HWND hWnd, HANDLE hPrinter) {
  // A null handle is refused here because DriverCall, given no handle and no name, returns without
  // setting any error.
  if (!hPrinter) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DriverCall call(hPrinter, nullptr, "PrinterProperties");
  if (!call.proc) return FALSE;
  typedef BOOL (*PrinterPropertiesProc)(HWND, HANDLE);
  return reinterpret_cast<PrinterPropertiesProc>(call.proc)(hWnd, call.hPrinter);
}
