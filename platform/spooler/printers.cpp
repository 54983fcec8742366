// Printers: the table, printer handles and access rights, printer
// information levels, adding and deleting printers, the default printer.
#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>

#include "../kernel/internal.h"
#include "../security/security.h"
#include "internal.h"
#include "standin/control.h"
#include "standin/handles.h"

namespace spl {
namespace {

// Keeps the spooler's printers in spl_printers, with per-user DEVMODEs and per-user default
// printers in tables that cascade away with their printer, and implements the Win32 printer handle
// calls over them. OpenPrinterW turns a name into a server, Xcv or printer SplHandle with a
// checked access mask; later calls find it with HandleOf and read its row through HandlePrinter.
// Reads go through LoadPrinter, FindPrinterId, JobCount and UserDevMode, whose results are kept
// against their tables' content stamps. Printer changes run in a store::Transaction that also
// keeps a registry key per printer.
const Schema kPrinterSchema(R"sql(
CREATE TABLE IF NOT EXISTS spl_printers(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  name_key TEXT NOT NULL UNIQUE,
  share_name TEXT NOT NULL DEFAULT '',
  port TEXT NOT NULL,
  driver TEXT NOT NULL,
  comment TEXT NOT NULL DEFAULT '',
  location TEXT NOT NULL DEFAULT '',
  sep_file TEXT NOT NULL DEFAULT '',
  print_processor TEXT NOT NULL DEFAULT 'winprint',
  datatype TEXT NOT NULL DEFAULT 'RAW',
  parameters TEXT NOT NULL DEFAULT '',
  attributes INTEGER NOT NULL DEFAULT 0,
  priority INTEGER NOT NULL DEFAULT 1,
  default_priority INTEGER NOT NULL DEFAULT 0,
  start_time INTEGER NOT NULL DEFAULT 0,
  until_time INTEGER NOT NULL DEFAULT 0,
  status INTEGER NOT NULL DEFAULT 0,
  devmode BLOB,
  object_guid TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS spl_user_devmodes(
  printer_id INTEGER NOT NULL REFERENCES spl_printers(id) ON DELETE CASCADE,
  user_sid TEXT NOT NULL,
  devmode BLOB NOT NULL,
  PRIMARY KEY(printer_id, user_sid));
CREATE TABLE IF NOT EXISTS spl_default_printers(
  user_sid TEXT PRIMARY KEY,
  printer_id INTEGER NOT NULL REFERENCES spl_printers(id) ON DELETE CASCADE);
)sql");

// The order here fixes the column indexes that ReadPrinter uses, 0 to 19; adding a column means
// changing both.
constexpr const char *kPrinterColumns =
    "id, name, share_name, port, driver, comment, location, sep_file, print_processor, datatype, parameters, "
    "attributes, priority, default_priority, start_time, until_time, status, devmode, object_guid, name_key";

void ReadPrinter(const store::Statement &s, PrinterRow &row) {
  row.id = s.Int(0);
  row.name = U16(s.Text(1));
  row.shareName = U16(s.Text(2));
  row.port = U16(s.Text(3));
  row.driver = U16(s.Text(4));
  row.comment = U16(s.Text(5));
  row.location = U16(s.Text(6));
  row.sepFile = U16(s.Text(7));
  row.printProcessor = U16(s.Text(8));
  row.datatype = U16(s.Text(9));
  row.parameters = U16(s.Text(10));
  row.attributes = static_cast<DWORD>(s.Int(11));
  row.priority = static_cast<DWORD>(s.Int(12));
  row.defaultPriority = static_cast<DWORD>(s.Int(13));
  row.startTime = static_cast<DWORD>(s.Int(14));
  row.untilTime = static_cast<DWORD>(s.Int(15));
  row.status = static_cast<DWORD>(s.Int(16));
  // A NULL devmode column becomes an empty string, the form that SetDevModeColumn writes back as
  // NULL.
  row.devmode = s.IsNull(17) ? std::string() : s.Blob(17);
  row.objectGuid = U16(s.Text(18));
  // name_key stays in its stored form because it is the key of the id cache.
  row.nameKey = s.Text(19);
}

// A printer name of the local server: "\\THISCOMPUTER\rest" -> rest, and a
// plain name as it is. False for another server's name.
bool StripLocalServer(std::u16string &name) {
  // A name without a leading double backslash is a plain printer name and passes unchanged.
  if (name.size() < 2 || name[0] != u'\\' || name[1] != u'\\') return true;
  size_t cut = name.find(u'\\', 2);
  // For "\\HOST\Laser" the server part is "HOST"; without a further backslash the whole rest is
  // the server.
  std::u16string server = name.substr(2, cut == std::u16string::npos ? std::u16string::npos : cut - 2);
  if (!SameName(server, ComputerName())) return false;
  // "\\HOST\Laser" leaves "Laser"; a bare "\\HOST" leaves an empty name, which callers read as the
  // server itself.
  name = cut == std::u16string::npos ? std::u16string() : name.substr(cut + 1);
  return true;
}

bool ValidPrinterName(const std::u16string &name) {
  // Non-empty, at most 220 UTF-16 units, and free of backslash and comma, so a printer name can't
  // carry a server prefix or start like a ",XcvPort " or ",XcvMonitor " request.
  return !name.empty() && name.size() <= 220 && name.find_first_of(u"\\,") == std::u16string::npos;
}

// The one datatype accepted, and the one stored.
const std::u16string kDatatypeRaw = u"RAW";
// The one print processor accepted.
const std::u16string kPrintProcessor = u"winprint";

// Monitors the spooler knows, for ",XcvMonitor" handles.
constexpr const char16_t *kMonitors[] = {u"Local Port", u"Standard TCP/IP Port", u"USB Monitor", u"WSD Port"};

// Replaces the four generic bits with the specific rights of a server or a printer and passes all
// other bits through: GENERIC_READ | DELETE on a printer becomes PRINTER_READ | DELETE.
ACCESS_MASK MapGeneric(ACCESS_MASK access, bool server) {
  ACCESS_MASK out = access & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
  if (access & GENERIC_READ) out |= server ? SERVER_READ : PRINTER_READ;
  if (access & GENERIC_WRITE) out |= server ? SERVER_WRITE : PRINTER_WRITE;
  if (access & GENERIC_EXECUTE) out |= server ? SERVER_EXECUTE : PRINTER_EXECUTE;
  if (access & GENERIC_ALL) out |= server ? SERVER_ALL_ACCESS : PRINTER_ALL_ACCESS;
  return out;
}

// The close callback given with each handle: any open document is dropped first, then magic is
// cleared before the object is freed.
void CloseHandleObject(void *object) {
  auto *h = static_cast<SplHandle *>(object);
  DropDocument(h, false);
  h->magic = 0;
  delete h;
}

HANDLE NewHandle(SplHandle *obj) {
  HANDLE h = Standin_CreateHandle(kPrinterHandleKind, obj, CloseHandleObject);
  // NewHandle owns obj from the call on: on failure it frees it and returns null, so the caller
  // must not touch obj again.
  if (!h) delete obj;
  return h;
}

// ---- printer information levels ----------------------------------------------

struct PrinterView {
  PrinterPtr row;
  // Filled for level 2 only.
  DWORD cJobs = 0;
  // Filled for levels 2 and 9 only; null otherwise.
  std::shared_ptr<const std::string> userDevmode;
};

// What a level shows of a printer: its job count and the caller's own
// DEVMODE are read only for the levels that show them (sid: the caller's).
PrinterView ViewOf(PrinterPtr row, const std::string &sid, DWORD level) {
  PrinterView v;
  // The id is read here, before the row is moved out below.
  if (level == 2) v.cJobs = JobCount(row->id);
  if (level == 2 || level == 9) v.userDevmode = UserDevMode(row->id, sid);
  v.row = std::move(row);
  return v;
}

// Must agree with ViewOf's test for the DEVMODE, so callers look up the caller's SID only when a
// level will use it.
bool ShowsCallersDevMode(DWORD level) { return level == 2 || level == 9; }

// Zero marks a level that GetPrinter does not support, such as 0 or 3; callers turn it into
// ERROR_INVALID_LEVEL.
size_t PrinterRecordSize(DWORD level) {
  switch (level) {
    case 1: return sizeof(PRINTER_INFO_1W);
    case 2: return sizeof(PRINTER_INFO_2W);
    case 4: return sizeof(PRINTER_INFO_4W);
    case 5: return sizeof(PRINTER_INFO_5W);
    case 6: return sizeof(PRINTER_INFO_6);
    case 7: return sizeof(PRINTER_INFO_7W);
    case 8: return sizeof(PRINTER_INFO_8W);
    case 9: return sizeof(PRINTER_INFO_9W);
    default: return 0;
  }
}

template <class T>
T *Rec(BYTE *p) {
  return reinterpret_cast<T *>(p);
}

// Fills one record of the given level; strings and DEVMODEs are copied by the Packer into the
// buffer's free space and the record points at the copies.
void FillPrinter(BYTE *rec, DWORD level, const PrinterView &v, Packer &p) {
  const PrinterRow &r = *v.row;
  // A static empty string gives userDevmode something to refer to when the view has no DEVMODE.
  static const std::string kNone;
  const std::string &userDevmode = v.userDevmode ? *v.userDevmode : kNone;
  switch (level) {
    case 1: {
      auto *i = Rec<PRINTER_INFO_1W>(rec);
      i->Flags = PRINTER_ENUM_ICON8;
      // The level 1 description joins name, driver and location with commas.
      std::u16string description = r.name + u"," + r.driver + u"," + r.location;
      i->pDescription = static_cast<LPWSTR>(p.String(description));
      i->pName = static_cast<LPWSTR>(p.String(r.name));
      i->pComment = static_cast<LPWSTR>(p.String(r.comment));
      break;
    }
    case 2: {
      auto *i = Rec<PRINTER_INFO_2W>(rec);
      // The DEVMODE first: it wants the strongest alignment.
      i->pDevMode = static_cast<LPDEVMODEW>(p.DevMode(userDevmode.empty() ? r.devmode : userDevmode));
      i->pServerName = nullptr;
      i->pPrinterName = static_cast<LPWSTR>(p.String(r.name));
      i->pShareName = static_cast<LPWSTR>(p.String(r.shareName));
      i->pPortName = static_cast<LPWSTR>(p.String(r.port));
      i->pDriverName = static_cast<LPWSTR>(p.String(r.driver));
      i->pComment = static_cast<LPWSTR>(p.String(r.comment));
      i->pLocation = static_cast<LPWSTR>(p.String(r.location));
      i->pSepFile = static_cast<LPWSTR>(p.String(r.sepFile));
      i->pPrintProcessor = static_cast<LPWSTR>(p.String(r.printProcessor));
      i->pDatatype = static_cast<LPWSTR>(p.String(r.datatype));
      i->pParameters = static_cast<LPWSTR>(p.String(r.parameters));
      // Level 2 reports no security descriptor.
      i->pSecurityDescriptor = nullptr;
      i->Attributes = r.attributes;
      i->Priority = r.priority;
      i->DefaultPriority = r.defaultPriority;
      i->StartTime = r.startTime;
      i->UntilTime = r.untilTime;
      i->Status = r.status;
      // The job count read by ViewOf for this level.
      i->cJobs = v.cJobs;
      i->AveragePPM = 0;
      break;
    }
    case 4: {
      auto *i = Rec<PRINTER_INFO_4W>(rec);
      i->pPrinterName = static_cast<LPWSTR>(p.String(r.name));
      i->pServerName = nullptr;
      i->Attributes = r.attributes;
      break;
    }
    case 5: {
      auto *i = Rec<PRINTER_INFO_5W>(rec);
      i->pPrinterName = static_cast<LPWSTR>(p.String(r.name));
      i->pPortName = static_cast<LPWSTR>(p.String(r.port));
      i->Attributes = r.attributes;
      // Fixed timeouts, in milliseconds as the fields take them; they are not stored per printer.
      i->DeviceNotSelectedTimeout = 15000;
      i->TransmissionRetryTimeout = 45000;
      break;
    }
    case 6: Rec<PRINTER_INFO_6>(rec)->dwStatus = r.status; break;
    case 7: {
      auto *i = Rec<PRINTER_INFO_7W>(rec);
      // A printer counts as published while it holds an object identifier.
      bool published = !r.objectGuid.empty();
      i->pszObjectGUID = published ? static_cast<LPWSTR>(p.String(r.objectGuid)) : nullptr;
      i->dwAction = published ? DSPRINT_PUBLISH : DSPRINT_UNPUBLISH;
      break;
    }
    // Level 8 shows the printer's own DEVMODE, never the caller's.
    case 8: Rec<PRINTER_INFO_8W>(rec)->pDevMode = static_cast<LPDEVMODEW>(p.DevMode(r.devmode)); break;
    // Level 9 shows the caller's DEVMODE only, empty when the caller set none.
    case 9: Rec<PRINTER_INFO_9W>(rec)->pDevMode = static_cast<LPDEVMODEW>(p.DevMode(userDevmode)); break;
    default: break;
  }
}

BOOL GetPrinterImpl(HANDLE hPrinter, DWORD level, LPBYTE buf, DWORD cbBuf, LPDWORD pcbNeeded, bool ansi) {
  SplHandle *h = HandleOf(hPrinter, kPrinterOnly);
  if (!h) return FALSE;
  // Checked after the handle, so a bad handle wins over a missing size pointer.
  if (!pcbNeeded) {
    SetLastError(RPC_X_NULL_REF_POINTER);
    return FALSE;
  }
  size_t recordSize = PrinterRecordSize(level);
  if (!recordSize) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  PrinterView v;
  {
    // The row, the job count and the user's DEVMODE are read in one scope, which ends before
    // packing.
    store::ReadScope reads;
    PrinterPtr row = HandlePrinter(h);
    if (!row) return FALSE;
    // The caller's SID is looked up only for levels 2 and 9.
    v = ViewOf(std::move(row), ShowsCallersDevMode(level) ? CurrentCallerSid() : std::string(), level);
  }
  // A single record; ansi has PackRecords pack strings for GetPrinterA.
  return PackRecords(buf, cbBuf, pcbNeeded, 1, recordSize, ansi,
                     [&](BYTE *rec, size_t, Packer &p) { FillPrinter(rec, level, v, p); })
             ? TRUE
             : FALSE;
}

bool CheckAdminister(SplHandle *h) {
  // The right is checked on the handle as it was opened, not on the caller as they are now.
  if (h->access & PRINTER_ACCESS_ADMINISTER) return true;
  SetLastError(ERROR_ACCESS_DENIED);
  return false;
}

bool UpdateColumn(long long id, const char *column, const std::string &value) {
  // The column name is pasted into the SQL text, not bound; callers pass fixed column names from
  // this file.
  std::string sql = std::string("UPDATE spl_printers SET ") + column + " = ?1 WHERE id = ?2";
  store::Statement s(sql.c_str());
  return s.Bind(1, value).Bind(2, id).Run();
}

bool UpdateNumber(long long id, const char *column, long long value) {
  std::string sql = std::string("UPDATE spl_printers SET ") + column + " = ?1 WHERE id = ?2";
  store::Statement s(sql.c_str());
  return s.Bind(1, value).Bind(2, id).Run();
}

// ---- the printers' keys ------------------------------------------------------------
//
// Every local printer has a key of its own below kPrintersKey, named as the
// printer; a program tells a local printer from a printer connection by it.
// The spooler keeps the key on its own behalf, for callers who are not
// administrators too, inside the transaction that changes the printer.

constexpr char16_t kPrintersKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\";

// Puts a registry status into the thread's last error and yields false, so callers can return it
// directly.
bool Failed(LSTATUS rc) {
  SetLastError(static_cast<DWORD>(rc));
  return false;
}

bool CreatePrinterKey(const std::u16string &name) {
  // The key is made under the spooler's own identity for the length of this scope, whoever the
  // caller is.
  sec::SystemContext system;
  HKEY key = nullptr;
  // An existing key is opened rather than refused, so creating it twice is harmless.
  LSTATUS rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, (kPrintersKey + name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                               nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return Failed(rc);
  RegCloseKey(key);
  return true;
}

// A key that is not there (a printer of an older state) is no failure.
bool DeletePrinterKey(const std::u16string &name) {
  sec::SystemContext system;
  // Removes the key with all its subkeys and values.
  LSTATUS rc = RegDeleteTreeW(HKEY_LOCAL_MACHINE, (kPrintersKey + name).c_str());
  // Any other status becomes the last error through Failed.
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND || Failed(rc);
}

// Copies the values and subkeys of one open key into another.
LSTATUS CopyKeyTree(HKEY from, HKEY to) {
  DWORD subkeys = 0, maxSubkey = 0, values = 0, maxValueName = 0, maxData = 0;
  // The longest name lengths come in characters without the terminator, hence the extra one below.
  LSTATUS rc = RegQueryInfoKeyW(from, nullptr, nullptr, nullptr, &subkeys, &maxSubkey, nullptr, &values,
                                &maxValueName, &maxData, nullptr, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  std::vector<WCHAR> name(std::max(maxSubkey, maxValueName) + 1);
  // At least one byte, so the buffer has an address even when every value is empty.
  std::vector<BYTE> data(std::max<DWORD>(maxData, 1));
  for (DWORD i = 0; i < values; ++i) {
    // Reset each pass because RegEnumValueW overwrites them with the lengths it found.
    DWORD cchName = static_cast<DWORD>(name.size()), cbData = static_cast<DWORD>(data.size()), type = 0;
    // Values are read by index, so the source key must not change during the copy.
    rc = RegEnumValueW(from, i, name.data(), &cchName, nullptr, &type, data.data(), &cbData);
    if (rc == ERROR_SUCCESS) rc = RegSetValueExW(to, name.data(), 0, type, data.data(), cbData);
    if (rc != ERROR_SUCCESS) return rc;
  }
  for (DWORD i = 0; i < subkeys; ++i) {
    DWORD cchName = static_cast<DWORD>(name.size());
    rc = RegEnumKeyExW(from, i, name.data(), &cchName, nullptr, nullptr, nullptr, nullptr);
    HKEY sub = nullptr, copy = nullptr;
    if (rc == ERROR_SUCCESS) rc = RegOpenKeyExW(from, name.data(), 0, KEY_READ, &sub);
    if (rc == ERROR_SUCCESS)
      rc = RegCreateKeyExW(to, name.data(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &copy, nullptr);
    // Subkeys are copied depth first through the same function.
    if (rc == ERROR_SUCCESS) rc = CopyKeyTree(sub, copy);
    // Both handles are closed before any error is returned.
    if (sub) RegCloseKey(sub);
    if (copy) RegCloseKey(copy);
    if (rc != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}

// A renamed printer's key moves with what it holds.
bool RenamePrinterKey(const std::u16string &from, const std::u16string &to) {
  // Names that SameName treats as equal keep their key as it is, so a change of case only moves
  // nothing.
  if (SameName(from, to)) return true;
  sec::SystemContext system;
  HKEY old = nullptr;
  LSTATUS rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, (kPrintersKey + from).c_str(), 0, KEY_READ, &old);
  // A printer with no key gets a fresh one under its new name.
  if (rc == ERROR_FILE_NOT_FOUND) return CreatePrinterKey(to);
  if (rc != ERROR_SUCCESS) return Failed(rc);
  HKEY copy = nullptr;
  rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, (kPrintersKey + to).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                       &copy, nullptr);
  if (rc == ERROR_SUCCESS) rc = CopyKeyTree(old, copy);
  RegCloseKey(old);
  if (copy) RegCloseKey(copy);
  if (rc != ERROR_SUCCESS) return Failed(rc);
  // The old key goes only after the copy succeeded; a failed copy leaves it in place.
  return DeletePrinterKey(from);
}

bool SetDevModeColumn(long long id, const std::string &devmode) {
  store::Statement s("UPDATE spl_printers SET devmode = ?1 WHERE id = ?2");
  // An empty DEVMODE is stored as NULL, which ReadPrinter reads back as empty.
  if (devmode.empty()) s.BindNull(1);
  else s.BindBlob(1, devmode.data(), devmode.size());
  return s.Bind(2, id).Run();
}

std::string DevModeBytes(const DEVMODEW *dm) {
  size_t size = DevModeSize(dm);
  // DevModeSize yielding 0 gives an empty string, which callers treat as an invalid DEVMODE.
  return size ? std::string(reinterpret_cast<const char *>(dm), size) : std::string();
}

BOOL SetPrinterLevel2(SplHandle *h, const PRINTER_INFO_2W *info) {
  // The four names that a level 2 update requires.
  if (!info->pPrinterName || !info->pPortName || !info->pDriverName || !info->pPrintProcessor) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string name = info->pPrinterName, port = info->pPortName, driver = info->pDriverName;
  // A name of the local server has its prefix removed before the usual name checks.
  if (!StripLocalServer(name) || !ValidPrinterName(name)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  if (!PortExists(port)) {
    SetLastError(ERROR_UNKNOWN_PORT);
    return FALSE;
  }
  const std::shared_ptr<const DriverRow> drv = FindDriver(driver);
  if (!drv) {
    SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    return FALSE;
  }
  if (!SameName(info->pPrintProcessor, kPrintProcessor)) {
    SetLastError(1798 /* ERROR_UNKNOWN_PRINTPROCESSOR */);
    return FALSE;
  }
  // A null or empty datatype passes; the update below stores 'RAW' either way.
  if (info->pDatatype && *info->pDatatype && !SameName(info->pDatatype, kDatatypeRaw)) {
    SetLastError(ERROR_INVALID_DATATYPE);
    return FALSE;
  }
  std::string devmode;
  if (info->pDevMode) {
    devmode = DevModeBytes(info->pDevMode);
    // A DEVMODE was given but not accepted by DevModeSize.
    if (devmode.empty()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  // Every check that needs no database read is done before the transaction opens.
  store::Transaction t;
  if (!t.ok()) return StoreFailed();
  // The row is read again inside the transaction so the update starts from current values.
  const PrinterPtr row = HandlePrinter(h);
  if (!row) return FALSE;
  // Another printer may not hold the name; the printer itself may keep its name or change its
  // case.
  if (const long long other = FindPrinterId(name); other && other != row->id) {
    SetLastError(ERROR_PRINTER_ALREADY_EXISTS);
    return FALSE;
  }
  // Status, devmode and object_guid are left out of this update; the DEVMODE is handled separately
  // below.
  store::Statement s(
      "UPDATE spl_printers SET name = ?1, name_key = ?2, share_name = ?3, port = ?4, driver = ?5, comment = ?6, "
      "location = ?7, sep_file = ?8, print_processor = ?9, datatype = 'RAW', parameters = ?10, attributes = ?11, "
      "priority = ?12, default_priority = ?13, start_time = ?14, until_time = ?15 WHERE id = ?16");
  s.Bind(1, U8(name)).Bind(2, NameKey(name)).Bind(3, U8(Str(info->pShareName))).Bind(4, U8(port));
  s.Bind(5, U8(drv->name)).Bind(6, U8(Str(info->pComment))).Bind(7, U8(Str(info->pLocation)));
  s.Bind(8, U8(Str(info->pSepFile))).Bind(9, U8(kPrintProcessor)).Bind(10, U8(Str(info->pParameters)));
  // A priority outside MIN_PRIORITY to MAX_PRIORITY is clamped into that range rather than
  // refused.
  s.Bind(11, info->Attributes).Bind(12, std::clamp<DWORD>(info->Priority, MIN_PRIORITY, MAX_PRIORITY));
  s.Bind(13, info->DefaultPriority).Bind(14, info->StartTime).Bind(15, info->UntilTime).Bind(16, row->id);
  if (!s.Run()) return StoreFailed();
  // Without a DEVMODE in the request the stored one stays.
  if (!devmode.empty() && !SetDevModeColumn(row->id, devmode)) return StoreFailed();
  // The key is moved before the commit, so a registry failure returns before the row change is
  // committed.
  if (!RenamePrinterKey(row->name, name)) return FALSE;
  return t.Commit() ? TRUE : StoreFailed();
}

BOOL SetPrinterControl(SplHandle *h, LPBYTE pPrinter, DWORD command) {
  // Commands outside PRINTER_CONTROL_PAUSE through PRINTER_CONTROL_SET_STATUS are refused before
  // the access check.
  if (command < PRINTER_CONTROL_PAUSE || command > PRINTER_CONTROL_SET_STATUS) {
    SetLastError(ERROR_INVALID_PRINTER_COMMAND);
    return FALSE;
  }
  if (!CheckAdminister(h)) return FALSE;
  if (command == PRINTER_CONTROL_SET_STATUS && !pPrinter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  store::Transaction t;
  if (!t.ok()) return StoreFailed();
  const PrinterPtr row = HandlePrinter(h);
  if (!row) return FALSE;
  bool ok = true;
  switch (command) {
    // Pause and resume change only the paused bit of the status read inside the transaction.
    case PRINTER_CONTROL_PAUSE: ok = UpdateNumber(row->id, "status", row->status | PRINTER_STATUS_PAUSED); break;
    case PRINTER_CONTROL_RESUME: ok = UpdateNumber(row->id, "status", row->status & ~PRINTER_STATUS_PAUSED); break;
    case PRINTER_CONTROL_PURGE: {
      // The job files are removed before the job rows that name them.
      DeleteJobFiles(row->id);
      store::Statement s("DELETE FROM spl_jobs WHERE printer_id = ?1");
      ok = s.Bind(1, row->id).Run();
      break;
    }
    case PRINTER_CONTROL_SET_STATUS: {
      DWORD status;
      // Copying the DWORD out avoids reading it through a pointer that may be misaligned.
      memcpy(&status, pPrinter, sizeof status);
      ok = UpdateNumber(row->id, "status", status);
      break;
    }
  }
  if (!ok) return StoreFailed();
  return t.Commit() ? TRUE : StoreFailed();
}

}  // namespace

// ---- rows ----------------------------------------------------------------------------

namespace {

// The rows read by id, kept while nothing has been written to their table
// since: a printer handle reads its printer's row at every call on it. The
// caller's job counts and DEVMODEs of the information levels likewise.
KeptValues<long long, PrinterRow> &keptPrinters() {
  static auto *kept = new KeptValues<long long, PrinterRow>;  // lives until the process ends
  return *kept;
}

// The ids of the printers by the keys of their names, as FindPrinterId finds
// them: kept from its own reads and from the rows read by id, so that a
// printer just read (the default printer) is opened by its name without a
// look-up of its own.
store::KeptMap<std::string, long long> &keptPrinterIds() {
  // Never freed, like the other caches here, so it lives as long as the process.
  static auto *kept = new store::KeptMap<std::string, long long>;
  return *kept;
}

// Job counts by printer id, stale once spl_jobs changes.
KeptValues<long long, DWORD> &keptJobCounts() {
  static auto *kept = new KeptValues<long long, DWORD>;
  return *kept;
}

// DEVMODEs by printer id and user SID, stale once spl_user_devmodes changes.
KeptValues<std::pair<long long, std::string>, std::string> &keptUserDevModes() {
  static auto *kept = new KeptValues<std::pair<long long, std::string>, std::string>;
  return *kept;
}

// The stamps of the tables the kept values are read from: this process's
// writes of other tables leave them.
store::ContentStamp PrintersStamp() {
  static const store::TableSet tables = store::Tables({"spl_printers"});
  return store::CurrentContentStamp(tables);
}

store::ContentStamp JobsStamp() {
  static const store::TableSet tables = store::Tables({"spl_jobs"});
  return store::CurrentContentStamp(tables);
}

store::ContentStamp UserDevModesStamp() {
  static const store::TableSet tables = store::Tables({"spl_user_devmodes"});
  return store::CurrentContentStamp(tables);
}

PrinterPtr ReadPrinterRow(const store::Statement &s) {
  auto row = std::make_shared<PrinterRow>();
  ReadPrinter(s, *row);
  return row;
}

}  // namespace

PrinterPtr LoadPrinter(long long id) {
  // One stamp serves both the row cache and the id cache entry below, so the two go stale
  // together.
  const store::ContentStamp stamp = PrintersStamp();
  return keptPrinters().Get(stamp, id, [&stamp](long long key, bool &keep) -> PrinterPtr {
    std::string sql = std::string("SELECT ") + kPrinterColumns + " FROM spl_printers WHERE id = ?1";
    store::Statement s(sql.c_str());
    // A missing printer leaves keep false, so a printer added later is found by the next call.
    if (!s.Bind(1, key).Step()) return nullptr;  // none is not kept
    keep = true;
    PrinterPtr row = ReadPrinterRow(s);
    // The id cache also learns the name of each row read by id.
    keptPrinterIds().Keep(stamp, row->nameKey, row->id);
    return row;
  });
}

// Uncached; reads the whole row by the NameKey of the name and gives null when none matches.
PrinterPtr FindPrinter(std::u16string_view name) {
  std::string sql = std::string("SELECT ") + kPrinterColumns + " FROM spl_printers WHERE name_key = ?1";
  store::Statement s(sql.c_str());
  if (!s.Bind(1, NameKey(name)).Step()) return nullptr;
  return ReadPrinterRow(s);
}

// Returns 0 when no printer has the name; AUTOINCREMENT ids start at 1, so 0 is never a real id.
long long FindPrinterId(std::u16string_view name) {
  store::ReadScope reads;  // the stamp and the look-up see one state
  const store::ContentStamp stamp = PrintersStamp();
  std::string key = NameKey(name);
  long long id = 0;
  if (keptPrinterIds().Find(stamp, key, id)) return id;
  store::Statement s("SELECT id FROM spl_printers WHERE name_key = ?1");
  if (!s.Bind(1, key).Step()) return 0;  // none is not kept
  id = s.Int(0);
  keptPrinterIds().Keep(stamp, std::move(key), id);
  return id;
}

std::vector<PrinterPtr> AllPrinters(bool *pOk) {
  std::vector<PrinterPtr> rows;
  std::string sql = std::string("SELECT ") + kPrinterColumns + " FROM spl_printers ORDER BY id";
  store::Statement s(sql.c_str());
  while (s.Step()) rows.push_back(ReadPrinterRow(s));
  // pOk tells a failed read from an empty table.
  if (pOk) *pOk = s.ok();
  return rows;
}

DWORD JobCount(long long printerId) {
  return *keptJobCounts().Get(JobsStamp(), printerId, [](long long key, bool &keep) {
    // By the statement that gives a job's position: one fewer to prepare.
    DWORD count = 0;
    // The largest position counts all the printer's jobs; a failed count is not kept and yields 0.
    keep = CountJobs(key, std::numeric_limits<long long>::max(), count);
    return std::make_shared<const DWORD>(count);
  });
}

// An empty string stands for a user without a DEVMODE of their own; both outcomes are kept while
// the statement succeeded.
std::shared_ptr<const std::string> UserDevMode(long long printerId, const std::string &sid) {
  auto read = [](const std::pair<long long, std::string> &key, bool &keep) {
    store::Statement s("SELECT devmode FROM spl_user_devmodes WHERE printer_id = ?1 AND user_sid = ?2");
    auto devmode =
        std::make_shared<const std::string>(s.Bind(1, key.first).Bind(2, key.second).Step() ? s.Blob(0) : std::string());
    keep = s.Succeeded();
    return devmode;
  };
  return keptUserDevModes().Get(UserDevModesStamp(), {printerId, sid}, read);
}

}  // namespace spl

using namespace spl;

// ---- open and close ----------------------------------------------------------------

WINAPI_EXPORT BOOL WINAPI OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
  // The output handle is needed before anything else; it is cleared right after.
  if (!phPrinter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *phPrinter = nullptr;
  // A null or empty name, or a bare local server name, opens the server.
  std::u16string name = Str(pPrinterName);
  if (!StripLocalServer(name)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  // Owned here until NewHandle takes it, so each early return frees it.
  auto obj = std::make_unique<SplHandle>();
  // The prefixes end in a space: ",XcvPort LPT1:" names the port "LPT1:".
  static const std::u16string kXcvPort = u",XcvPort ", kXcvMonitor = u",XcvMonitor ";
  if (name.empty()) {
    obj->kind = kServerHandle;
  } else if (name.compare(0, kXcvPort.size(), kXcvPort) == 0) {
    obj->kind = kXcvHandle;
    obj->xcvPort = name.substr(kXcvPort.size());
    if (!PortExists(obj->xcvPort)) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
  } else if (name.compare(0, kXcvMonitor.size(), kXcvMonitor) == 0) {
    obj->kind = kXcvHandle;
    obj->xcvMonitor = name.substr(kXcvMonitor.size());
    bool known = false;
    // The monitor name must match one of kMonitors by SameName.
    for (const char16_t *m : kMonitors) known = known || SameName(obj->xcvMonitor, m);
    if (!known) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
  } else {
    obj->printerId = FindPrinterId(name);
    if (!obj->printerId) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
    // A requested datatype other than RAW is refused; a printer handle accepts no other.
    if (pDefault && pDefault->pDatatype && !SameName(pDefault->pDatatype, kDatatypeRaw)) {
      SetLastError(ERROR_INVALID_DATATYPE);
      return FALSE;
    }
    // The handle keeps its own copy of the DEVMODE given at open; one that DevModeSize rejects is
    // kept as empty.
    if (pDefault && pDefault->pDevMode) obj->devmode = DevModeBytes(pDefault->pDevMode);
  }

  // Access: without a request a printer opens for use and a server (or a port)
  // for enumeration; a caller who is not an administrator gets no more.
  const bool server = obj->kind != kPrinterHandle;
  // Xcv handles are checked with server rights, as server handles are.
  ACCESS_MASK requested = MapGeneric(pDefault ? pDefault->DesiredAccess : 0, server);
  if (requested == 0) requested = server ? SERVER_ACCESS_ENUMERATE : PRINTER_ACCESS_USE;
  const ACCESS_MASK userRights =
      (server ? SERVER_ACCESS_ENUMERATE : PRINTER_ACCESS_USE) | READ_CONTROL | SYNCHRONIZE;
  // A non-administrator may ask only for use or enumeration, READ_CONTROL and SYNCHRONIZE:
  // PRINTER_ACCESS_USE | READ_CONTROL opens, PRINTER_ALL_ACCESS fails.
  if ((requested & ~userRights) && !CurrentCaller().admin) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The handle keeps the access it asked for, and later checks such as CheckAdminister test
  // exactly these bits.
  obj->access = requested;
  HANDLE h = NewHandle(obj.release());
  if (!h) return FALSE;
  *phPrinter = h;
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI OpenPrinterA(LPSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSA pDefault) {
  std::u16string name = StrA(pPrinterName), datatype;
  std::string devmode;
  PRINTER_DEFAULTSW defaults = {};
  if (pDefault) {
    datatype = StrA(pDefault->pDatatype);
    // A null datatype stays null and an empty one stays empty, since OpenPrinterW treats them
    // alike only by testing both.
    defaults.pDatatype = pDefault->pDatatype ? datatype.data() : nullptr;
    if (pDefault->pDevMode) devmode = DevModeAToW(pDefault->pDevMode);
    // A DEVMODE that fails conversion is passed on as null.
    defaults.pDevMode = devmode.empty() ? nullptr : reinterpret_cast<LPDEVMODEW>(devmode.data());
    defaults.DesiredAccess = pDefault->DesiredAccess;
  }
  // The converted strings live until OpenPrinterW returns, which is as long as it reads them.
  return OpenPrinterW(pPrinterName ? name.data() : nullptr, phPrinter, pDefault ? &defaults : nullptr);
}

WINAPI_EXPORT BOOL WINAPI ClosePrinter(HANDLE hPrinter) {
  // Closes a handle of any kind after HandleOf has validated it.
  if (!HandleOf(hPrinter, kAnyHandle)) return FALSE;
  return Standin_CloseHandleOfKind(hPrinter, kPrinterHandleKind);
}

// ---- information ------------------------------------------------------------------------

WINAPI_EXPORT BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf,
                                      LPDWORD pcbNeeded) {
  return GetPrinterImpl(hPrinter, Level, pPrinter, cbBuf, pcbNeeded, false);
}

WINAPI_EXPORT BOOL WINAPI GetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf,
                                      LPDWORD pcbNeeded) {
  return GetPrinterImpl(hPrinter, Level, pPrinter, cbBuf, pcbNeeded, true);
}

namespace spl {
namespace {
// Guards g_publishes, read and written from any thread.
std::mutex g_publishLock;
// One record for each SetPrinterW call at level 7, in call order, successful or not.
std::vector<STANDIN_PUBLISH_RECORD> g_publishes;
}  // namespace

void ResetPublishLog() {
  std::lock_guard<std::mutex> g(g_publishLock);
  g_publishes.clear();
}

int PublishCount() {
  std::lock_guard<std::mutex> g(g_publishLock);
  return static_cast<int>(g_publishes.size());
}

bool GetPublish(int index, STANDIN_PUBLISH_RECORD *record) {
  std::lock_guard<std::mutex> g(g_publishLock);
  // An index outside the log, or a null record, returns false and copies nothing.
  if (!record || index < 0 || index >= static_cast<int>(g_publishes.size())) return false;
  *record = g_publishes[static_cast<size_t>(index)];
  return true;
}

BOOL SetPrinterImpl(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command);
}  // namespace spl

// Runs the change first and then logs level 7 calls; other levels return straight away.
WINAPI_EXPORT BOOL WINAPI SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  BOOL result = SetPrinterImpl(hPrinter, Level, pPrinter, Command);
  if (Level != 7) return result;
  // Saved because the lookups below may set the last error; it is restored before returning.
  DWORD error = GetLastError();
  STANDIN_PUBLISH_RECORD record{};
  // The requested action is logged even when the call failed.
  record.action = pPrinter ? reinterpret_cast<PRINTER_INFO_7W *>(pPrinter)->dwAction : 0;
  record.result = result;
  record.error = result ? 0 : error;
  SplHandle *h = HandleOf(hPrinter, kPrinterOnly);
  if (const PrinterPtr row = h ? HandlePrinter(h) : nullptr) {
    // At most 259 UTF-16 units of the name are copied into the zero-filled record.
    size_t n = std::min<size_t>(row->name.size(), 259);
    std::copy_n(row->name.data(), n, record.printer);
  }
  {
    std::lock_guard<std::mutex> g(g_publishLock);
    g_publishes.push_back(record);
  }
  SetLastError(error);
  return result;
}

BOOL spl::SetPrinterImpl(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  SplHandle *h = HandleOf(hPrinter, kPrinterOnly);
  if (!h) return FALSE;
  // Level 0 carries a control command and checks its own access.
  if (Level == 0) return SetPrinterControl(h, pPrinter, Command);
  // Every other level takes its data from pPrinter and refuses a command.
  if (Command != 0 || !pPrinter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  switch (Level) {
    case 2:
      if (!CheckAdminister(h)) return FALSE;
      return SetPrinterLevel2(h, reinterpret_cast<const PRINTER_INFO_2W *>(pPrinter));
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
      if (!CheckAdminister(h)) return FALSE;
      break;
    // Level 9 needs no admin right because it changes only the caller's own DEVMODE.
    case 9: break;
    default: SetLastError(ERROR_INVALID_LEVEL); return FALSE;
  }
  // For the DEVMODE levels a code from TakeDevModeFault is returned before the transaction opens.
  if (DWORD fault = 0; (Level == 8 || Level == 9) && TakeDevModeFault(&fault)) {
    SetLastError(fault);
    return FALSE;
  }
  store::Transaction t;
  if (!t.ok()) return StoreFailed();
  const PrinterPtr printer = HandlePrinter(h);
  if (!printer) return FALSE;
  const PrinterRow &row = *printer;
  bool ok = true;
  switch (Level) {
    // Level 4 changes attributes only.
    case 4: ok = UpdateNumber(row.id, "attributes", reinterpret_cast<PRINTER_INFO_4W *>(pPrinter)->Attributes); break;
    case 5: {
      auto *info = reinterpret_cast<PRINTER_INFO_5W *>(pPrinter);
      // The port is optional at level 5 and checked only when given; attributes are replaced in
      // any case.
      if (info->pPortName) {
        if (!PortExists(info->pPortName)) {
          SetLastError(ERROR_UNKNOWN_PORT);
          return FALSE;
        }
        ok = UpdateColumn(row.id, "port", U8(info->pPortName));
      }
      ok = ok && UpdateNumber(row.id, "attributes", info->Attributes);
      break;
    }
    case 6: ok = UpdateNumber(row.id, "status", reinterpret_cast<PRINTER_INFO_6 *>(pPrinter)->dwStatus); break;
    case 7: {
      // There is no directory service: publishing only gives the printer an
      // object identifier, updating a printer keeps it as it is.
      DWORD action = reinterpret_cast<PRINTER_INFO_7W *>(pPrinter)->dwAction;
      if (action == DSPRINT_PUBLISH || action == DSPRINT_REPUBLISH) {
        GUID g = {};
        CoCreateGuid(&g);
        WCHAR text[40];
        // The braces, 32 hex digits and 4 dashes make 38 characters, so with the terminator the
        // text fits in 40.
        wsprintfW(text, u"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
        // Republishing also gives the printer a fresh identifier.
        ok = UpdateColumn(row.id, "object_guid", U8(text)) &&
             UpdateNumber(row.id, "attributes", row.attributes | PRINTER_ATTRIBUTE_PUBLISHED);
      } else if (action == DSPRINT_UNPUBLISH) {
        ok = UpdateColumn(row.id, "object_guid", "") &&
             UpdateNumber(row.id, "attributes", row.attributes & ~PRINTER_ATTRIBUTE_PUBLISHED);
      } else if (action != DSPRINT_UPDATE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      break;
    }
    case 8: {
      std::string devmode = DevModeBytes(reinterpret_cast<PRINTER_INFO_8W *>(pPrinter)->pDevMode);
      if (devmode.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      ok = SetDevModeColumn(row.id, devmode);
      break;
    }
    case 9: {
      const DEVMODEW *dm = reinterpret_cast<PRINTER_INFO_9W *>(pPrinter)->pDevMode;
      std::string devmode = DevModeBytes(dm);
      // A null DEVMODE at level 9 removes the caller's own, so they see the printer's again.
      if (dm && devmode.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      std::string sid = CurrentCaller().sid;
      if (devmode.empty()) {
        store::Statement s("DELETE FROM spl_user_devmodes WHERE printer_id = ?1 AND user_sid = ?2");
        ok = s.Bind(1, row.id).Bind(2, sid).Run();
      } else {
        store::Statement s(
            "INSERT INTO spl_user_devmodes(printer_id, user_sid, devmode) VALUES(?1, ?2, ?3) "
            "ON CONFLICT(printer_id, user_sid) DO UPDATE SET devmode = excluded.devmode");
        ok = s.Bind(1, row.id).Bind(2, sid).BindBlob(3, devmode.data(), devmode.size()).Run();
      }
      break;
    }
  }
  return ok && t.Commit() ? TRUE : StoreFailed();
}

WINAPI_EXPORT BOOL WINAPI EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                                        LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (!pcbNeeded || !pcReturned) {
    SetLastError(RPC_X_NULL_REF_POINTER);
    return FALSE;
  }
  *pcReturned = 0;
  // Enumeration supports levels 1, 2, 4 and 5 only.
  size_t recordSize = Level == 1 || Level == 2 || Level == 4 || Level == 5 ? PrinterRecordSize(Level) : 0;
  if (!recordSize) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  std::u16string server = Str(Name);
  // Only the local server, or no server name, can be enumerated.
  if (!StripLocalServer(server) || !server.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  std::vector<PrinterPtr> rows;
  // The scope spans reading and packing, so all records come from one state.
  store::ReadScope reads;
  // Local and name enumeration both list every printer in id order; the default printer is used
  // only when neither flag is set.
  if (Flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_NAME)) {
    // A database that cannot be read is no empty list.
    bool ok = false;
    rows = AllPrinters(&ok);
    if (!ok) return StoreFailed();
  } else if (Flags & PRINTER_ENUM_DEFAULT) {
    // Names accepted by ValidPrinterName are at most 220 units, so 256 leaves room; if there is no
    // default the list stays empty.
    WCHAR def[256];
    DWORD cch = 256;
    if (GetDefaultPrinterW(def, &cch))
      if (PrinterPtr row = FindPrinter(def)) rows.push_back(std::move(row));
  }
  const std::string sid = ShowsCallersDevMode(Level) ? CurrentCallerSid() : std::string();
  std::vector<PrinterView> views;
  // Each view reads the job count and the caller's DEVMODE only if the level shows them.
  for (PrinterPtr &r : rows) views.push_back(ViewOf(std::move(r), sid, Level));
  // If the records do not fit, the count reported stays 0.
  if (!PackRecords(pPrinterEnum, cbBuf, pcbNeeded, views.size(), recordSize, false,
                   [&](BYTE *rec, size_t i, Packer &p) { FillPrinter(rec, Level, views[i], p); }))
    return FALSE;
  *pcReturned = static_cast<DWORD>(views.size());
  return TRUE;
}

// ---- adding and deleting --------------------------------------------------------------

WINAPI_EXPORT HANDLE WINAPI AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter) {
  std::u16string server = Str(pName);
  // A server name, if any, must be the local one.
  if (!StripLocalServer(server) || !server.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  if (Level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return nullptr;
  }
  if (!pPrinter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Only administrators may add printers.
  if (!CurrentCaller().admin) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const auto *info = reinterpret_cast<const PRINTER_INFO_2W *>(pPrinter);
  // The printer name is not stripped of a server prefix; such a name fails the backslash check
  // below.
  std::u16string name = Str(info->pPrinterName);
  if (!ValidPrinterName(name)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return nullptr;
  }
  const std::shared_ptr<const DriverRow> drv = FindDriver(Str(info->pDriverName));
  if (!drv) {
    SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    return nullptr;
  }
  if (!PortExists(Str(info->pPortName))) {
    SetLastError(ERROR_UNKNOWN_PORT);
    return nullptr;
  }
  // Unlike level 2 SetPrinter, a null print processor is rejected here.
  if (!info->pPrintProcessor || !SameName(info->pPrintProcessor, kPrintProcessor)) {
    SetLastError(1798 /* ERROR_UNKNOWN_PRINTPROCESSOR */);
    return nullptr;
  }
  if (info->pDatatype && *info->pDatatype && !SameName(info->pDatatype, kDatatypeRaw)) {
    SetLastError(ERROR_INVALID_DATATYPE);
    return nullptr;
  }
  std::string devmode;
  if (info->pDevMode && (devmode = DevModeBytes(info->pDevMode)).empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  long long id = 0;
  {
    // The name check, insert, registry key and default run in one transaction, so a failure at any
    // step returns before the commit.
    store::Transaction t;
    if (!t.ok()) {
      StoreFailed();
      return nullptr;
    }
    // Checked inside the transaction, so it sees what the insert will see.
    if (FindPrinterId(name)) {
      SetLastError(ERROR_PRINTER_ALREADY_EXISTS);
      return nullptr;
    }
    store::Statement s(
        "INSERT INTO spl_printers(name, name_key, share_name, port, driver, comment, location, sep_file, parameters, "
        "attributes, priority, default_priority, start_time, until_time, devmode) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
    s.Bind(1, U8(name)).Bind(2, NameKey(name)).Bind(3, U8(Str(info->pShareName))).Bind(4, U8(Str(info->pPortName)));
    s.Bind(5, U8(drv->name)).Bind(6, U8(Str(info->pComment))).Bind(7, U8(Str(info->pLocation)));
    s.Bind(8, U8(Str(info->pSepFile))).Bind(9, U8(Str(info->pParameters)));
    // The new printer is marked local and never network: attributes 0 become
    // PRINTER_ATTRIBUTE_LOCAL.
    DWORD attributes = (info->Attributes | PRINTER_ATTRIBUTE_LOCAL) & ~PRINTER_ATTRIBUTE_NETWORK;
    s.Bind(10, attributes).Bind(11, std::clamp<DWORD>(info->Priority, MIN_PRIORITY, MAX_PRIORITY));
    s.Bind(12, info->DefaultPriority).Bind(13, info->StartTime).Bind(14, info->UntilTime);
    if (devmode.empty()) s.BindNull(15);
    else s.BindBlob(15, devmode.data(), devmode.size());
    if (!s.Run()) {
      StoreFailed();
      return nullptr;
    }
    id = store::LastInsertId();
    if (!CreatePrinterKey(name)) return nullptr;
    // The first printer of a user without a default becomes the default.
    store::Statement def("INSERT OR IGNORE INTO spl_default_printers(user_sid, printer_id) VALUES(?1, ?2)");
    if (!def.Bind(1, CurrentCaller().sid).Bind(2, id).Run() || !t.Commit()) {
      StoreFailed();
      return nullptr;
    }
  }
  auto obj = std::make_unique<SplHandle>();
  obj->printerId = id;
  // The handle that AddPrinterW returns carries every printer right.
  obj->access = PRINTER_ALL_ACCESS;
  HANDLE hPrinter = NewHandle(obj.release());
  // The driver sets up its new printer, as on Windows.
  constexpr int kPrinterEventInitialize = 3;
  // The event is sent after the commit, and only when a handle was made.
  if (hPrinter) SendPrinterEvent(hPrinter, kPrinterEventInitialize);
  return hPrinter;
}

WINAPI_EXPORT BOOL WINAPI DeletePrinter(HANDLE hPrinter) {
  SplHandle *h = HandleOf(hPrinter, kPrinterOnly);
  if (!h) return FALSE;
  // Needs the DELETE right on the handle, which PRINTER_ALL_ACCESS includes.
  if (!(h->access & DELETE)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  store::Transaction t;
  if (!t.ok()) return StoreFailed();
  const PrinterPtr row = HandlePrinter(h);
  if (!row) return FALSE;
  // The registry key goes first, so a registry failure stops the deletion before any row changes.
  if (!DeletePrinterKey(row->name)) return FALSE;
  DeleteJobFiles(row->id);
  {
    // Users whose default printer this was get the first remaining printer.
    store::Statement s(
        "UPDATE spl_default_printers SET printer_id = "
        "(SELECT id FROM spl_printers WHERE id <> ?1 ORDER BY id LIMIT 1) WHERE printer_id = ?1 AND "
        "EXISTS (SELECT 1 FROM spl_printers WHERE id <> ?1)");
    if (!s.Bind(1, row->id).Run()) return StoreFailed();
  }
  // The cascade removes the printer's data, its user DEVMODEs and any default still pointing at
  // it.
  store::Statement s("DELETE FROM spl_printers WHERE id = ?1");
  if (!s.Bind(1, row->id).Run()) return StoreFailed();
  return t.Commit() ? TRUE : StoreFailed();
}

// ---- the default printer ------------------------------------------------------------------

WINAPI_EXPORT BOOL WINAPI GetDefaultPrinterW(LPWSTR pszBuffer, LPDWORD pcchBuffer) {
  if (!pcchBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string name;
  {
    // The default's printer is read as its handles read it, kept for the
    // handle usually opened next, by the statement they prepare anyway.
    store::ReadScope reads;
    PrinterPtr row;
    {
      store::Statement s("SELECT printer_id FROM spl_default_printers WHERE user_sid = ?1");
      // LoadPrinter puts the row and its name into the caches, ready for the handle usually opened
      // next.
      if (s.Bind(1, CurrentCaller().sid).Step()) row = LoadPrinter(s.Int(0));
    }
    // A user with no default, or whose default printer is gone, gets ERROR_FILE_NOT_FOUND.
    if (!row) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return FALSE;
    }
    name = row->name;
  }
  // Counted in characters with the terminator: "Laser" needs 6.
  DWORD needed = static_cast<DWORD>(name.size() + 1);
  // On a short or missing buffer the needed size is reported for a retry.
  if (!pszBuffer || *pcchBuffer < needed) {
    *pcchBuffer = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  memcpy(pszBuffer, name.c_str(), needed * sizeof(WCHAR));
  *pcchBuffer = needed;
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI SetDefaultPrinterW(LPCWSTR pszPrinter) {
  std::string sid = CurrentCaller().sid;
  std::u16string name = Str(pszPrinter);
  // A null or empty name sets the first printer by id as default, only for a user without one;
  // with no printers this inserts nothing and still succeeds.
  if (name.empty()) {
    store::Statement s(
        "INSERT OR IGNORE INTO spl_default_printers(user_sid, printer_id) "
        "SELECT ?1, id FROM spl_printers ORDER BY id LIMIT 1");
    return s.Bind(1, sid).Run() ? TRUE : StoreFailed();
  }
  long long id = 0;
  // The name may carry the local server prefix; an unknown printer fails with
  // ERROR_INVALID_PRINTER_NAME.
  if (!StripLocalServer(name) || !(id = FindPrinterId(name))) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  // An existing default is replaced by the named printer.
  store::Statement s(
      "INSERT INTO spl_default_printers(user_sid, printer_id) VALUES(?1, ?2) "
      "ON CONFLICT(user_sid) DO UPDATE SET printer_id = excluded.printer_id");
  return s.Bind(1, sid).Bind(2, id).Run() ? TRUE : StoreFailed();
}
