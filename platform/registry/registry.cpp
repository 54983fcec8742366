// The registry over the state database.
//
// Two tables of the store hold it:
//   reg_key    one row per key: its parent (null for the two roots
//              HKEY_LOCAL_MACHINE and HKEY_USERS), its name as created and
//              upper-cased (names are UTF-16 kept as blobs), class, options
//              and last write time. Deleting a key deletes its subtree and
//              values (foreign keys with ON DELETE CASCADE).
//   reg_value  one row per value: its key, name as created and upper-cased,
//              type and bytes.
// Row ids are never reused (AUTOINCREMENT): they give the creation order the
// enumerations follow, and a handle to a deleted key can never reach a newer
// key.
//
// A key handle is an entry of the shared handle table whose object records
// the key's row id, the rights granted and whether the key lies below
// HKEY_LOCAL_MACHINE. Every change runs in one transaction of the store.
#include <cstring>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "../kernel/internal.h"
#include "../security/security.h"
#include "../store/store.h"
#include "standin/control.h"
#include "standin/handles.h"
#include "win/winreg.h"

namespace reg {
namespace {

struct RegisterSchema {
  RegisterSchema() {
    store::RegisterSchema(
        "CREATE TABLE IF NOT EXISTS reg_key("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " parent INTEGER REFERENCES reg_key(id) ON DELETE CASCADE,"
        " name BLOB NOT NULL,"
        " fold BLOB NOT NULL,"
        " class BLOB,"
        " options INTEGER NOT NULL DEFAULT 0,"
        " written INTEGER NOT NULL DEFAULT 0,"
        " UNIQUE(parent, fold));"
        "CREATE TABLE IF NOT EXISTS reg_value("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " key INTEGER NOT NULL REFERENCES reg_key(id) ON DELETE CASCADE,"
        " name BLOB NOT NULL,"
        " fold BLOB NOT NULL,"
        " type INTEGER NOT NULL,"
        " data BLOB NOT NULL,"
        " UNIQUE(key, fold));");
  }
} g_schema;

constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;
constexpr size_t kMaxDepth = 512;
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

// ---- faults ---------------------------------------------------------------

struct Faults {
  std::mutex lock;
  int skip = 0;   // writes that still succeed first
  int count = 0;  // writes that fail then
  LONG error = ERROR_SUCCESS;
};
Faults &faults() {
  static Faults &f = *new Faults;
  return f;
}

void resetFaults() {
  Faults &f = faults();
  std::lock_guard<std::mutex> g(f.lock);
  f.skip = f.count = 0;
}

struct RegisterReset {
  RegisterReset() { kern::addResetHook(resetFaults); }
} g_registerReset;

// Consumes one injected write fault: its error, or ERROR_SUCCESS.
LONG takeWriteFault() {
  Faults &f = faults();
  std::lock_guard<std::mutex> g(f.lock);
  if (f.count <= 0) return ERROR_SUCCESS;
  if (f.skip > 0) {
    --f.skip;
    return ERROR_SUCCESS;
  }
  --f.count;
  return f.error;
}

// ---- names ----------------------------------------------------------------

std::string bytesOf(std::u16string_view s) { return std::string(reinterpret_cast<const char *>(s.data()), s.size() * 2); }

// Appends a name upper-cased, as its bytes. Names are mostly ASCII: those
// letters are upper-cased here, as kern::toUpper does.
void appendFold(std::string &out, std::u16string_view s) {
  const size_t at = out.size();
  out.resize(at + s.size() * 2);
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    c = c < 0x80 ? (c >= u'a' && c <= u'z' ? char16_t(c - 32) : c) : kern::toUpper(c);
    memcpy(&out[at + i * 2], &c, 2);
  }
}

std::string foldOf(std::u16string_view s) {
  std::string out;
  appendFold(out, s);
  return out;
}

std::u16string textOf(const std::string &blob) {
  std::u16string s(blob.size() / 2, u'\0');
  memcpy(s.data(), blob.data(), s.size() * 2);
  return s;
}

// Splits a key path into names (views into it). Doubled and trailing
// separators are skipped.
LONG splitPath(LPCWSTR path, std::vector<std::u16string_view> &parts) {
  parts.clear();
  if (!path) return ERROR_SUCCESS;
  if (*path == u'\\') return ERROR_BAD_PATHNAME;
  parts.reserve(16);
  std::u16string_view rest(path);
  while (!rest.empty()) {
    size_t cut = rest.find(u'\\');
    std::u16string_view part = rest.substr(0, cut);
    if (!part.empty()) {
      if (part.size() > kMaxKeyName || parts.size() >= kMaxDepth) return ERROR_INVALID_PARAMETER;
      parts.emplace_back(part);
    }
    if (cut == std::u16string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return ERROR_SUCCESS;
}

long long now() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return (long long)(((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime);
}

// ---- rows -----------------------------------------------------------------

// A name below the key of a row id (or below none: the roots), upper-cased.
struct NameKey {
  long long id = 0;
  std::string fold;
  bool operator==(const NameKey &) const = default;
};

struct NameKeyHash {
  size_t operator()(const NameKey &k) const {
    return std::hash<std::string_view>()(k.fold) ^ size_t(k.id) * size_t(0x9E3779B97F4A7C15ull);
  }
};

// What the look-ups of keys and values found, kept while nothing has been
// written to the database since: a program opens the same keys and reads the
// same values again and again. Only reads in a group of reads are kept:
// outside one there is no stamp.

// Whether the key of a row id exists.
using KeptKeys = store::KeptMap<long long, bool, std::hash<long long>, 4096>;
KeptKeys &keptKeys() {
  static auto *kept = new KeptKeys;  // lives until the process ends
  return *kept;
}

// The subkey of a name (0: none).
using KeptChildren = store::KeptMap<NameKey, long long, NameKeyHash, 4096>;
KeptChildren &keptChildren() {
  static auto *kept = new KeptChildren;
  return *kept;
}

// The stamps the kept keys and values are kept under: those of the tables
// they are read from, which this process's writes of other tables leave.
store::ContentStamp KeysStamp() {
  static const store::TableSet tables = store::Tables({"reg_key"});
  return store::GroupStamp(tables);
}

store::ContentStamp ValuesStamp() {
  static const store::TableSet tables = store::Tables({"reg_value"});
  return store::GroupStamp(tables);
}

bool keyExists(long long id) {
  const store::ContentStamp stamp = KeysStamp();
  bool exists = false;
  if (keptKeys().Find(stamp, id, exists)) return exists;
  bool read = false;
  {
    store::Statement q("SELECT 1 FROM reg_key WHERE id = ?");
    exists = q.Bind(1, id).Step();
    read = q.Succeeded();
  }
  if (read) keptKeys().Keep(stamp, id, exists);
  return exists;
}

// The child key of that name; 0 when there is none.
long long findChild(long long parent, std::u16string_view name) {
  const store::ContentStamp stamp = KeysStamp();
  NameKey which{parent, foldOf(name)};
  long long child = 0;
  if (keptChildren().Find(stamp, which, child)) return child;
  bool read = false;
  {
    // One statement for the roots (no parent) and the other keys.
    store::Statement q("SELECT id FROM reg_key WHERE parent IS ? AND fold = ?");
    if (parent) q.Bind(1, parent);
    else q.BindNull(1);
    q.BindBlob(2, which.fold.data(), which.fold.size());
    child = q.Step() ? q.Int(0) : 0;
    read = q.Succeeded();
  }
  if (read) keptChildren().Keep(stamp, std::move(which), child);
  return child;
}

// The keys that paths from a key (or from none: the roots) led to, kept past
// writes: while the key a path led to exists, the path leads to it. A key's
// parent and name never change, a parent never goes before its subkeys
// (deleting a key deletes its subtree), no two subkeys of a key share a name,
// and a row id is never given again; so the key reached, where it is still
// there, stands for the whole walk, and one look-up of it replaces one a level.
// Kept for one connection: another database numbers its keys its own way.
class KeptPaths {
 public:
  bool Find(unsigned long long connection, const NameKey &path, long long &id) {
    std::lock_guard<std::mutex> guard(lock_);
    if (connection != connection_) return false;
    auto it = ids_.find(path);
    if (it == ids_.end()) return false;
    id = it->second;
    return true;
  }
  void Keep(unsigned long long connection, NameKey path, long long id) {
    std::lock_guard<std::mutex> guard(lock_);
    if (connection != connection_ || ids_.size() >= kMaxEntries) {
      ids_.clear();
      connection_ = connection;
    }
    ids_.insert_or_assign(std::move(path), id);
  }
  void Forget(const NameKey &path) {
    std::lock_guard<std::mutex> guard(lock_);
    ids_.erase(path);
  }

 private:
  static constexpr size_t kMaxEntries = 1024;
  std::mutex lock_;
  unsigned long long connection_ = 0;
  std::unordered_map<NameKey, long long, NameKeyHash> ids_;
};

KeptPaths &keptPaths() {
  static auto *kept = new KeptPaths;
  return *kept;
}

long long parentOf(long long id) {
  store::Statement q("SELECT parent FROM reg_key WHERE id = ?");
  return q.Bind(1, id).Step() ? q.Int(0) : 0;
}

bool hasChildren(long long id) {
  store::Statement q("SELECT 1 FROM reg_key WHERE parent = ? LIMIT 1");
  return q.Bind(1, id).Step();
}

bool touch(long long id) {
  store::Statement u("UPDATE reg_key SET written = ? WHERE id = ?");
  return u.Bind(1, now()).Bind(2, id).Run();
}

// Inserts a key (inside a transaction); 0 on failure.
long long insertKey(long long parent, std::u16string_view name, const std::u16string *cls, DWORD options) {
  store::Statement ins("INSERT INTO reg_key(parent, name, fold, class, options, written) VALUES(?, ?, ?, ?, ?, ?)");
  if (parent) ins.Bind(1, parent);
  else ins.BindNull(1);
  std::string bytes = bytesOf(name), fold = foldOf(name);
  ins.BindBlob(2, bytes.data(), bytes.size()).BindBlob(3, fold.data(), fold.size());
  if (cls) {
    std::string c = bytesOf(*cls);
    ins.BindBlob(4, c.data(), c.size());
  } else {
    ins.BindNull(4);
  }
  ins.Bind(5, options).Bind(6, now());
  if (!ins.Run()) return 0;
  long long id = store::LastInsertId();
  if (parent && !touch(parent)) return 0;
  return id;
}

// Walks the names from a key (0: from the roots). On success id is the last
// key; otherwise ERROR_FILE_NOT_FOUND, id is the last key that exists and
// `found` tells how many names do. In a group of reads the walk is kept, and
// made again only when the key it led to is gone.
template <class Names>
LONG walk(long long from, const Names &names, long long &id, size_t *found = nullptr) {
  const size_t count = std::size(names);
  const store::ContentStamp stamp = store::GroupStamp();
  NameKey path{from, {}};
  if (stamp.connection && count) {
    // Each name with its length before it: no two lists of names give the same key.
    size_t size = 0;
    for (const auto &name : names) size += sizeof(uint32_t) + std::u16string_view(name).size() * 2;
    path.fold.reserve(size);
    for (const auto &name : names) {
      const uint32_t length = uint32_t(std::u16string_view(name).size());
      path.fold.append(reinterpret_cast<const char *>(&length), sizeof length);
      appendFold(path.fold, name);
    }
    if (keptPaths().Find(stamp.connection, path, id)) {
      if (keyExists(id)) {
        if (found) *found = count;
        return ERROR_SUCCESS;
      }
      keptPaths().Forget(path);  // gone: the walk is made again
    }
  }
  id = from;
  size_t i = 0;
  for (const auto &name : names) {
    long long next = findChild(id, name);
    if (!next) {
      if (found) *found = i;
      return ERROR_FILE_NOT_FOUND;
    }
    id = next;
    ++i;
  }
  if (found) *found = count;
  if (stamp.connection && count) keptPaths().Keep(stamp.connection, std::move(path), id);
  return ERROR_SUCCESS;
}

// The key at the end of the path from a root, created (inside one
// transaction) when missing; 0 when the database cannot be used.
long long ensurePath(const char16_t *root, std::initializer_list<std::u16string_view> names) {
  std::u16string_view path[4];  // the callers name at most three keys below the root
  size_t count = 0;
  path[count++] = root;
  for (auto n : names) path[count++] = n;
  long long id = 0;
  if (walk(0, std::span<const std::u16string_view>(path, count), id) == ERROR_SUCCESS) return id;
  store::Transaction t;
  if (!t.ok()) return 0;
  id = findChild(0, root);
  if (!id && !(id = insertKey(0, root, nullptr, 0))) return 0;
  for (auto n : names) {
    long long next = findChild(id, n);
    if (!next && !(next = insertKey(id, n, nullptr, 0))) return 0;
    id = next;
  }
  return t.Commit() ? id : 0;
}

constexpr char16_t kMachineRoot[] = u"HKEY_LOCAL_MACHINE";
constexpr char16_t kUsersRoot[] = u"HKEY_USERS";

// ---- key handles ----------------------------------------------------------

struct KeyRef {
  long long id = 0;
  REGSAM access = 0;     // rights granted
  bool machine = false;  // below HKEY_LOCAL_MACHINE
  bool hive = false;     // a predefined key: never deleted
};

void closeKey(void *object) { delete static_cast<KeyRef *>(object); }

bool isPredefined(HKEY h) {
  return h == HKEY_CLASSES_ROOT || h == HKEY_CURRENT_USER || h == HKEY_LOCAL_MACHINE || h == HKEY_USERS;
}

REGSAM machineAccess() { return sec::CallerIsAdministrator() ? KEY_ALL_ACCESS : KEY_READ; }

// The key a handle designates.
LONG resolve(HKEY h, KeyRef &ref) {
  ref = KeyRef{};
  if (isPredefined(h)) {
    ref.hive = true;
    if (h == HKEY_LOCAL_MACHINE || h == HKEY_CLASSES_ROOT) {
      ref.machine = true;
      ref.access = machineAccess();
      ref.id = h == HKEY_LOCAL_MACHINE ? ensurePath(kMachineRoot, {}) : ensurePath(kMachineRoot, {u"Software", u"Classes"});
    } else {
      ref.access = KEY_ALL_ACCESS;
      if (h == HKEY_USERS) {
        ref.id = ensurePath(kUsersRoot, {});
      } else {
        std::u16string sid = sec::ProcessUser().sidText;
        ref.id = ensurePath(kUsersRoot, {sid});
      }
    }
    return ref.id ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
  }
  auto *obj = static_cast<KeyRef *>(Standin_GetHandleObject(h, STANDIN_HANDLE_REGKEY));
  if (!obj) return ERROR_INVALID_HANDLE;
  ref = *obj;
  if (!store::Db()) return ERROR_REGISTRY_IO_FAILED;
  return keyExists(ref.id) ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

LONG resolveFor(HKEY h, REGSAM needed, KeyRef &ref) {
  LONG rc = resolve(h, ref);
  if (rc != ERROR_SUCCESS) return rc;
  return (ref.access & needed) == needed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// The rights a request stands for.
REGSAM mapAccess(REGSAM sam, bool machine) {
  REGSAM out = sam & ~(REGSAM(KEY_WOW64_32KEY | KEY_WOW64_64KEY | GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE |
                              GENERIC_ALL | MAXIMUM_ALLOWED));
  if (sam & GENERIC_READ) out |= KEY_READ;
  if (sam & GENERIC_WRITE) out |= KEY_WRITE;
  if (sam & GENERIC_EXECUTE) out |= KEY_EXECUTE;
  if (sam & GENERIC_ALL) out |= KEY_ALL_ACCESS;
  if (sam & MAXIMUM_ALLOWED) out |= machine && !sec::CallerIsAdministrator() ? KEY_READ : KEY_ALL_ACCESS;
  return out & KEY_ALL_ACCESS;
}

bool refused(bool machine, REGSAM granted) {
  return machine && (granted & kWriteRights) && !sec::CallerIsAdministrator();
}

LONG newHandle(long long id, REGSAM access, bool machine, PHKEY out) {
  auto *obj = new (std::nothrow) KeyRef{id, access, machine, false};
  if (!obj) return ERROR_NOT_ENOUGH_MEMORY;
  HANDLE h = Standin_CreateHandle(STANDIN_HANDLE_REGKEY, obj, closeKey);
  if (!h) {
    delete obj;
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  *out = reinterpret_cast<HKEY>(h);
  return ERROR_SUCCESS;
}

// ---- values ---------------------------------------------------------------

bool isStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

struct Value {
  DWORD type = 0;
  std::string data;
};

// The values read, found or not (nullopt); fewer of them, as they hold their
// data.
using KeptValueReads = store::KeptMap<NameKey, std::optional<Value>, NameKeyHash, 256>;
KeptValueReads &keptValues() {
  static auto *kept = new KeptValueReads;
  return *kept;
}

LONG readValue(long long key, LPCWSTR name, Value &v) {
  const store::ContentStamp stamp = ValuesStamp();
  NameKey which{key, foldOf(name ? std::u16string_view(name) : std::u16string_view())};
  std::optional<Value> outcome;
  if (!keptValues().Find(stamp, which, outcome)) {
    bool read = false;
    {
      store::Statement q("SELECT type, data FROM reg_value WHERE key = ? AND fold = ?");
      if (q.Bind(1, key).BindBlob(2, which.fold.data(), which.fold.size()).Step())
        outcome = Value{DWORD(q.Int(0)), q.Blob(1)};
      read = q.Succeeded();
    }
    if (read) keptValues().Keep(stamp, std::move(which), outcome);
  }
  if (!outcome) return ERROR_FILE_NOT_FOUND;
  v = std::move(*outcome);
  return ERROR_SUCCESS;
}

// Whether string data of that character size ends as its type requires.
bool terminated(DWORD type, const std::string &d, size_t unit) {
  if (d.size() % unit) return false;
  size_t need = type == REG_MULTI_SZ ? 2 * unit : unit;
  if (d.size() < need) return false;
  for (size_t i = d.size() - need; i < d.size(); ++i)
    if (d[i]) return false;
  return true;
}

// Windows' size protocol for value data (see RegQueryValueExW).
LONG copyData(DWORD type, const std::string &data, size_t unit, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (lpType) *lpType = type;
  DWORD size = DWORD(data.size());
  if (!lpcbData) return ERROR_SUCCESS;
  if (!lpData) {
    *lpcbData = size;
    return ERROR_SUCCESS;
  }
  if (*lpcbData < size) {
    *lpcbData = size;
    return ERROR_MORE_DATA;
  }
  if (size) memcpy(lpData, data.data(), size);
  if (isStringType(type) && !terminated(type, data, unit)) {
    // A terminator after the data where the buffer has room for it.
    DWORD room = *lpcbData - size;
    DWORD add = DWORD(type == REG_MULTI_SZ ? 2 * unit : unit) + DWORD(data.size() % unit ? unit - data.size() % unit : 0);
    memset(lpData + size, 0, room < add ? room : add);
  }
  *lpcbData = size;
  return ERROR_SUCCESS;
}

LONG writeValue(HKEY hKey, std::u16string_view name, DWORD type, const std::string &data) {
  // The key is found and written in one transaction: it cannot go in between.
  // Without the database the key's handle is still checked first.
  store::Transaction t;
  KeyRef ref;
  LONG rc = resolveFor(hKey, KEY_SET_VALUE, ref);
  if (rc != ERROR_SUCCESS) return rc;
  if (name.size() > kMaxValueName) return ERROR_INVALID_PARAMETER;
  if ((rc = takeWriteFault()) != ERROR_SUCCESS) return rc;
  if (!t.ok()) return ERROR_REGISTRY_IO_FAILED;
  // A value that exists is changed in place (keeping its name as first
  // written); only a new one is inserted. An insert that turns into an
  // update would still advance the table's id sequence, a write of its own.
  std::string bytes = bytesOf(name), fold = foldOf(name);
  store::Statement change("UPDATE reg_value SET type = ?, data = ? WHERE key = ? AND fold = ?");
  change.Bind(1, type).BindBlob(2, data.data(), data.size());
  change.Bind(3, ref.id).BindBlob(4, fold.data(), fold.size());
  if (!change.Run()) return ERROR_REGISTRY_IO_FAILED;
  if (sqlite3_changes(store::Db()) == 0) {
    store::Statement put("INSERT INTO reg_value(key, name, fold, type, data) VALUES(?, ?, ?, ?, ?)");
    put.Bind(1, ref.id).BindBlob(2, bytes.data(), bytes.size()).BindBlob(3, fold.data(), fold.size());
    put.Bind(4, type).BindBlob(5, data.data(), data.size());
    if (!put.Run()) return ERROR_REGISTRY_IO_FAILED;
  }
  if (!touch(ref.id)) return ERROR_REGISTRY_IO_FAILED;
  return t.Commit() ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

// ---- key creation and deletion ----------------------------------------------

LONG createKey(HKEY hKey, LPCWSTR lpSubKey, const std::u16string *cls, DWORD options, REGSAM sam, PHKEY phkResult,
               LPDWORD disposition) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  KeyRef base;
  std::vector<std::u16string_view> parts;
  REGSAM granted = 0;
  long long id;
  {
    // A key that exists is opened without taking the writer's lock; one that
    // is missing (or a base key gone) is settled in the write transaction.
    store::ReadScope reads;
    LONG rc = resolve(hKey, base);
    if (rc != ERROR_SUCCESS) return rc;
    if ((rc = splitPath(lpSubKey, parts)) != ERROR_SUCCESS) return rc;
    granted = mapAccess(sam, base.machine);
    if (keyExists(base.id) && walk(base.id, parts, id) == ERROR_SUCCESS) {
      if (refused(base.machine, granted)) return ERROR_ACCESS_DENIED;
      if ((rc = newHandle(id, granted, base.machine, phkResult)) != ERROR_SUCCESS) return rc;
      if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
      return ERROR_SUCCESS;
    }
  }
  store::Transaction t;
  if (!t.ok()) return ERROR_REGISTRY_IO_FAILED;
  if (!keyExists(base.id)) return ERROR_KEY_DELETED;
  LONG rc;
  size_t found = 0;
  bool created = walk(base.id, parts, id, &found) != ERROR_SUCCESS;
  if (created) {
    if (!(base.access & KEY_CREATE_SUB_KEY) || (base.machine && !sec::CallerIsAdministrator()))
      return ERROR_ACCESS_DENIED;
    for (size_t i = found; i < parts.size(); ++i) {
      bool last = i + 1 == parts.size();
      if (!(id = insertKey(id, parts[i], last ? cls : nullptr, options))) return ERROR_REGISTRY_IO_FAILED;
    }
  }
  if (refused(base.machine, granted)) return ERROR_ACCESS_DENIED;
  if (!t.Commit()) return ERROR_REGISTRY_IO_FAILED;
  if ((rc = newHandle(id, granted, base.machine, phkResult)) != ERROR_SUCCESS) return rc;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LONG openKey(HKEY hKey, LPCWSTR lpSubKey, REGSAM sam, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  store::ReadScope reads;
  KeyRef base;
  LONG rc = resolve(hKey, base);
  if (rc != ERROR_SUCCESS) return rc;
  std::vector<std::u16string_view> parts;
  if ((rc = splitPath(lpSubKey, parts)) != ERROR_SUCCESS) return rc;
  long long id;
  if ((rc = walk(base.id, parts, id)) != ERROR_SUCCESS) return rc;
  REGSAM granted = mapAccess(sam, base.machine);
  if (refused(base.machine, granted)) return ERROR_ACCESS_DENIED;
  return newHandle(id, granted, base.machine, phkResult);
}

// A key whose parent is the HKEY_USERS root is a user's hive.
bool isUserHive(long long id) {
  long long parent = parentOf(id);
  return parent && parent == findChild(0, kUsersRoot);
}

// Deletes a key's row (its subtree and values go with it).
LONG deleteKeyRow(long long id) {
  long long parent = parentOf(id);
  store::Statement del("DELETE FROM reg_key WHERE id = ?");
  if (!del.Bind(1, id).Run()) return ERROR_REGISTRY_IO_FAILED;
  if (parent && !touch(parent)) return ERROR_REGISTRY_IO_FAILED;
  return ERROR_SUCCESS;
}

// Copies a name with the enumeration protocol: *lpcch in, the buffer's size
// with room for the terminator; out, the length.
LONG copyName(const std::u16string &name, LPWSTR buf, LPDWORD lpcch) {
  if (*lpcch < name.size() + 1) return ERROR_MORE_DATA;
  memcpy(buf, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
  *lpcch = DWORD(name.size());
  return ERROR_SUCCESS;
}

std::u16string wideArg(LPCSTR s) { return kernA2W(s); }

}  // namespace
}  // namespace reg

using namespace reg;

WINAPI_EXPORT LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR lpClass, DWORD dwOptions,
                                             REGSAM samDesired, const SECURITY_ATTRIBUTES *, PHKEY phkResult,
                                             LPDWORD lpdwDisposition) {
  std::u16string cls = lpClass ? std::u16string(lpClass) : std::u16string();
  return createKey(hKey, lpSubKey, lpClass ? &cls : nullptr, dwOptions & REG_OPTION_VOLATILE, samDesired, phkResult,
                   lpdwDisposition);
}

WINAPI_EXPORT LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR lpClass, DWORD dwOptions,
                                             REGSAM samDesired, const SECURITY_ATTRIBUTES *, PHKEY phkResult,
                                             LPDWORD lpdwDisposition) {
  std::u16string sub = wideArg(lpSubKey), cls = wideArg(lpClass);
  return createKey(hKey, lpSubKey ? sub.c_str() : nullptr, lpClass ? &cls : nullptr, dwOptions & REG_OPTION_VOLATILE,
                   samDesired, phkResult, lpdwDisposition);
}

WINAPI_EXPORT LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  return openKey(hKey, lpSubKey, samDesired, phkResult);
}

WINAPI_EXPORT LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  std::u16string sub = wideArg(lpSubKey);
  return openKey(hKey, lpSubKey ? sub.c_str() : nullptr, samDesired, phkResult);
}

WINAPI_EXPORT LSTATUS WINAPI RegOpenCurrentUser(REGSAM samDesired, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  long long id = ensurePath(kUsersRoot, {sec::Caller().sidText});
  if (!id) return ERROR_REGISTRY_IO_FAILED;
  return newHandle(id, mapAccess(samDesired, false), false, phkResult);
}

WINAPI_EXPORT LSTATUS WINAPI RegCloseKey(HKEY hKey) {
  if (isPredefined(hKey)) return ERROR_SUCCESS;
  DWORD saved = GetLastError();
  BOOL ok = Standin_CloseHandleOfKind(hKey, STANDIN_HANDLE_REGKEY);
  SetLastError(saved);
  return ok ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

WINAPI_EXPORT LSTATUS WINAPI RegFlushKey(HKEY hKey) {
  KeyRef ref;
  return resolve(hKey, ref);
}

WINAPI_EXPORT LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                              LPBYTE lpData, LPDWORD lpcbData) {
  if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  store::ReadScope reads;
  KeyRef ref;
  LONG rc = resolveFor(hKey, KEY_QUERY_VALUE, ref);
  if (rc != ERROR_SUCCESS) return rc;
  Value v;
  if ((rc = readValue(ref.id, lpValueName, v)) != ERROR_SUCCESS) return rc;
  return copyData(v.type, v.data, sizeof(WCHAR), lpType, lpData, lpcbData);
}

WINAPI_EXPORT LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                              LPBYTE lpData, LPDWORD lpcbData) {
  if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  store::ReadScope reads;
  KeyRef ref;
  LONG rc = resolveFor(hKey, KEY_QUERY_VALUE, ref);
  if (rc != ERROR_SUCCESS) return rc;
  Value v;
  std::u16string name = wideArg(lpValueName);
  if ((rc = readValue(ref.id, name.c_str(), v)) != ERROR_SUCCESS) return rc;
  if (isStringType(v.type)) v.data = kern::wideToMb(CP_ACP, textOf(v.data));
  return copyData(v.type, v.data, 1, lpType, lpData, lpcbData);
}

WINAPI_EXPORT LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE *lpData,
                                            DWORD cbData) {
  if (!lpData && cbData) return ERROR_NOACCESS;
  std::string data(reinterpret_cast<const char *>(lpData ? lpData : reinterpret_cast<const BYTE *>("")), cbData);
  return writeValue(hKey, lpValueName ? std::u16string_view(lpValueName) : std::u16string_view(), dwType, data);
}

WINAPI_EXPORT LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE *lpData,
                                            DWORD cbData) {
  if (!lpData && cbData) return ERROR_NOACCESS;
  std::string data(reinterpret_cast<const char *>(lpData ? lpData : reinterpret_cast<const BYTE *>("")), cbData);
  if (isStringType(dwType)) data = bytesOf(kern::mbToWide(CP_ACP, data));
  return writeValue(hKey, wideArg(lpValueName), dwType, data);
}

WINAPI_EXPORT LSTATUS WINAPI RegGetValueW(HKEY hkey, LPCWSTR lpSubKey, LPCWSTR lpValue, DWORD dwFlags,
                                          LPDWORD pdwType, PVOID pvData, LPDWORD pcbData) {
  if (!(dwFlags & RRF_RT_ANY) || (pvData && !pcbData) ||
      ((dwFlags & RRF_RT_ANY) == RRF_RT_REG_EXPAND_SZ && !(dwFlags & RRF_NOEXPAND)))
    return ERROR_INVALID_PARAMETER;
  LONG rc;
  Value v;
  {
    store::ReadScope reads;
    HKEY sub = nullptr;
    if (lpSubKey && *lpSubKey && (rc = openKey(hkey, lpSubKey, KEY_QUERY_VALUE, &sub)) != ERROR_SUCCESS) return rc;
    KeyRef ref;
    rc = resolveFor(sub ? sub : hkey, KEY_QUERY_VALUE, ref);
    if (rc == ERROR_SUCCESS) rc = readValue(ref.id, lpValue, v);
    if (sub) RegCloseKey(sub);
  }
  auto fail = [&](LONG code) {
    if ((dwFlags & RRF_ZEROONFAILURE) && pvData && pcbData) memset(pvData, 0, *pcbData);
    return code;
  };
  if (rc != ERROR_SUCCESS) return fail(rc);
  DWORD type = v.type;
  DWORD typeFlag = type == REG_NONE        ? RRF_RT_REG_NONE
                   : type == REG_SZ        ? RRF_RT_REG_SZ
                   : type == REG_EXPAND_SZ ? RRF_RT_REG_EXPAND_SZ
                   : type == REG_BINARY    ? RRF_RT_REG_BINARY
                   : type == REG_DWORD     ? RRF_RT_REG_DWORD
                   : type == REG_MULTI_SZ  ? RRF_RT_REG_MULTI_SZ
                   : type == REG_QWORD     ? RRF_RT_REG_QWORD
                                           : 0;
  if ((dwFlags & RRF_RT_ANY) != RRF_RT_ANY && !(dwFlags & typeFlag)) return fail(ERROR_UNSUPPORTED_TYPE);
  if (isStringType(type)) {
    std::u16string text = textOf(v.data);
    size_t units = type == REG_MULTI_SZ ? 2 : 1;
    while (text.size() < units || text.compare(text.size() - units, units, std::u16string(units, u'\0')) != 0)
      text.push_back(u'\0');
    if (type == REG_EXPAND_SZ && !(dwFlags & RRF_NOEXPAND)) {
      DWORD n = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
      std::u16string expanded(n ? n : 1, u'\0');
      if (n && ExpandEnvironmentStringsW(text.c_str(), expanded.data(), n) == n) text = expanded;
      while (text.empty() || text.back() != u'\0') text.push_back(u'\0');
      type = REG_SZ;
    }
    v.data = bytesOf(text);
  }
  if (pdwType) *pdwType = type;
  if (!pcbData) return ERROR_SUCCESS;
  DWORD size = DWORD(v.data.size());
  if (!pvData) {
    *pcbData = size;
    return ERROR_SUCCESS;
  }
  if (*pcbData < size) {
    LONG code = fail(ERROR_MORE_DATA);
    *pcbData = size;
    return code;
  }
  if (size) memcpy(pvData, v.data.data(), size);
  *pcbData = size;
  return ERROR_SUCCESS;
}

WINAPI_EXPORT LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  KeyRef ref;
  LONG rc = resolveFor(hKey, KEY_SET_VALUE, ref);
  if (rc != ERROR_SUCCESS) return rc;
  std::string fold = foldOf(lpValueName ? std::u16string_view(lpValueName) : std::u16string_view());
  if ((rc = takeWriteFault()) != ERROR_SUCCESS) return rc;
  store::Transaction t;
  if (!t.ok()) return ERROR_REGISTRY_IO_FAILED;
  {
    store::Statement q("SELECT 1 FROM reg_value WHERE key = ? AND fold = ?");
    if (!q.Bind(1, ref.id).BindBlob(2, fold.data(), fold.size()).Step()) return ERROR_FILE_NOT_FOUND;
  }
  store::Statement del("DELETE FROM reg_value WHERE key = ? AND fold = ?");
  if (!del.Bind(1, ref.id).BindBlob(2, fold.data(), fold.size()).Run() || !touch(ref.id))
    return ERROR_REGISTRY_IO_FAILED;
  return t.Commit() ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

WINAPI_EXPORT LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  std::u16string name = wideArg(lpValueName);
  return RegDeleteValueW(hKey, lpValueName ? name.c_str() : nullptr);
}

WINAPI_EXPORT LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  KeyRef base;
  LONG rc = resolve(hKey, base);
  if (rc != ERROR_SUCCESS) return rc;
  std::vector<std::u16string_view> parts;
  if ((rc = splitPath(lpSubKey, parts)) != ERROR_SUCCESS) return rc;
  long long id;
  if ((rc = walk(base.id, parts, id)) != ERROR_SUCCESS) return rc;
  if (parts.empty() && (base.hive || !(base.access & DELETE))) return ERROR_ACCESS_DENIED;
  if (isUserHive(id) || (base.machine && !sec::CallerIsAdministrator()) || hasChildren(id)) return ERROR_ACCESS_DENIED;
  if ((rc = takeWriteFault()) != ERROR_SUCCESS) return rc;
  store::Transaction t;
  if (!t.ok()) return ERROR_REGISTRY_IO_FAILED;
  if (!keyExists(id)) return ERROR_KEY_DELETED;
  if (hasChildren(id)) return ERROR_ACCESS_DENIED;
  if ((rc = deleteKeyRow(id)) != ERROR_SUCCESS) return rc;
  return t.Commit() ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

WINAPI_EXPORT LSTATUS WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  std::u16string sub = wideArg(lpSubKey);
  return RegDeleteKeyW(hKey, lpSubKey ? sub.c_str() : nullptr);
}

WINAPI_EXPORT LSTATUS WINAPI RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) {
  KeyRef base;
  LONG rc = resolveFor(hKey, DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, base);
  if (rc != ERROR_SUCCESS) return rc;
  std::vector<std::u16string_view> parts;
  if ((rc = splitPath(lpSubKey, parts)) != ERROR_SUCCESS) return rc;
  long long id;
  if ((rc = walk(base.id, parts, id)) != ERROR_SUCCESS) return rc;
  if ((!parts.empty() && isUserHive(id)) || (base.machine && !sec::CallerIsAdministrator())) return ERROR_ACCESS_DENIED;
  if ((rc = takeWriteFault()) != ERROR_SUCCESS) return rc;
  store::Transaction t;
  if (!t.ok()) return ERROR_REGISTRY_IO_FAILED;
  if (!keyExists(id)) return ERROR_KEY_DELETED;
  if (!parts.empty()) {
    if ((rc = deleteKeyRow(id)) != ERROR_SUCCESS) return rc;
  } else {
    store::Statement keys("DELETE FROM reg_key WHERE parent = ?");
    store::Statement values("DELETE FROM reg_value WHERE key = ?");
    if (!keys.Bind(1, id).Run() || !values.Bind(1, id).Run() || !touch(id)) return ERROR_REGISTRY_IO_FAILED;
  }
  return t.Commit() ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

WINAPI_EXPORT LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName,
                                           LPDWORD lpReserved, LPWSTR lpClass, LPDWORD lpcchClass,
                                           PFILETIME lpftLastWriteTime) {
  if (!lpName || !lpcchName || lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
  store::ReadScope reads;
  KeyRef ref;
  LONG rc = resolveFor(hKey, KEY_ENUMERATE_SUB_KEYS, ref);
  if (rc != ERROR_SUCCESS) return rc;
  store::Statement q("SELECT name, class, written FROM reg_key WHERE parent = ? ORDER BY id LIMIT 1 OFFSET ?");
  if (!q.Bind(1, ref.id).Bind(2, (long long)dwIndex).Step()) return ERROR_NO_MORE_ITEMS;
  if ((rc = copyName(textOf(q.Blob(0)), lpName, lpcchName)) != ERROR_SUCCESS) return rc;
  if (lpClass && (rc = copyName(textOf(q.Blob(1)), lpClass, lpcchClass)) != ERROR_SUCCESS) return rc;
  if (lpftLastWriteTime) {
    ULONGLONG t = ULONGLONG(q.Int(2));
    lpftLastWriteTime->dwLowDateTime = DWORD(t);
    lpftLastWriteTime->dwHighDateTime = DWORD(t >> 32);
  }
  return ERROR_SUCCESS;
}

WINAPI_EXPORT LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                                           LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  store::ReadScope reads;
  KeyRef ref;
  LONG rc = resolveFor(hKey, KEY_QUERY_VALUE, ref);
  if (rc != ERROR_SUCCESS) return rc;
  store::Statement q("SELECT name, type, data FROM reg_value WHERE key = ? ORDER BY id LIMIT 1 OFFSET ?");
  if (!q.Bind(1, ref.id).Bind(2, (long long)dwIndex).Step()) return ERROR_NO_MORE_ITEMS;
  if ((rc = copyName(textOf(q.Blob(0)), lpValueName, lpcchValueName)) != ERROR_SUCCESS) return rc;
  return copyData(DWORD(q.Int(1)), q.Blob(2), sizeof(WCHAR), lpType, lpData, lpcbData);
}

WINAPI_EXPORT LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                              LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                              LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                              LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
  if (lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
  store::ReadScope reads;
  KeyRef ref;
  LONG rc = resolveFor(hKey, KEY_QUERY_VALUE, ref);
  if (rc != ERROR_SUCCESS) return rc;
  std::u16string cls;
  ULONGLONG written = 0;
  {
    store::Statement k("SELECT class, written FROM reg_key WHERE id = ?");
    if (!k.Bind(1, ref.id).Step()) return ERROR_KEY_DELETED;
    cls = textOf(k.Blob(0));
    written = ULONGLONG(k.Int(1));
  }
  if (lpClass && (rc = copyName(cls, lpClass, lpcchClass)) != ERROR_SUCCESS) {
    *lpcchClass = DWORD(cls.size());
    return rc;
  }
  if (!lpClass && lpcchClass) *lpcchClass = DWORD(cls.size());
  store::Statement keys(
      "SELECT COUNT(*), IFNULL(MAX(length(name)), 0), IFNULL(MAX(length(class)), 0) FROM reg_key WHERE parent = ?");
  store::Statement values(
      "SELECT COUNT(*), IFNULL(MAX(length(name)), 0), IFNULL(MAX(length(data)), 0) FROM reg_value WHERE key = ?");
  if (!keys.Bind(1, ref.id).Step() || !values.Bind(1, ref.id).Step()) return ERROR_REGISTRY_IO_FAILED;
  if (lpcSubKeys) *lpcSubKeys = DWORD(keys.Int(0));
  if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = DWORD(keys.Int(1) / 2);
  if (lpcbMaxClassLen) *lpcbMaxClassLen = DWORD(keys.Int(2) / 2);
  if (lpcValues) *lpcValues = DWORD(values.Int(0));
  if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = DWORD(values.Int(1) / 2);
  if (lpcbMaxValueLen) *lpcbMaxValueLen = DWORD(values.Int(2));
  if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
  if (lpftLastWriteTime) {
    lpftLastWriteTime->dwLowDateTime = DWORD(written);
    lpftLastWriteTime->dwHighDateTime = DWORD(written >> 32);
  }
  return ERROR_SUCCESS;
}

WINAPI_EXPORT void Standin_FailRegistryWritesAfter(int skip, int count, LONG error) {
  Faults &f = faults();
  std::lock_guard<std::mutex> g(f.lock);
  f.skip = skip > 0 ? skip : 0;
  f.count = count > 0 ? count : 0;
  f.error = error;
}

WINAPI_EXPORT void Standin_FailRegistryWrites(int count, LONG error) { Standin_FailRegistryWritesAfter(0, count, error); }
