#include "store.h"

#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "../kernel/internal.h"
#include "memory.h"
#include "standin/control.h"
#include "standin/paths.h"
#include "standin/transaction.h"

namespace store {
namespace {

// A statement kept prepared for the next use of the same text: preparing
// (parsing and planning) costs far more than running most statements. At
// most one user at a time; a second one of the same text prepares its own.
struct CachedStatement {
  sqlite3_stmt *stmt = nullptr;
  bool inUse = false;
  TableSet tables = 0;  // the tables it writes
};

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

struct State {
  std::recursive_mutex lock;  // the connection and transactions
  sqlite3 *db = nullptr;
  std::string path;
  pid_t pid = 0;
  int depth = 0;           // nesting of open transactions
  bool readOpen = false;   // a ReadScope's read transaction is open (never with depth > 0)
  // The statement that holds a ReadScope's read transaction open: stepped
  // and not yet reset, it keeps the connection's read (and its state of the
  // database) for the statements run meanwhile; reset, it ends it. What it
  // read of others' commits cannot change before then.
  CachedStatement *readHolder = nullptr;
  long long readCommits = 0;
  bool rollbackOnly = false;
  // Of db, by their text; looked up by the caller's text as it stands.
  std::unordered_map<std::string, CachedStatement, TextHash, std::equal_to<>> statements;
  uint64_t generation = 0;  // counts the times statements was emptied
  // The kept statement of kDataVersion, which every group of reads steps,
  // found without hashing its text while generation stays dataVersionOf.
  CachedStatement *dataVersion = nullptr;
  uint64_t dataVersionOf = 0;
  // This process's writes, for ContentStamp: the write statements stepped,
  // by the tables they write (tableWrites, one count a table bit), and those
  // that write tables that cannot be named and the rollbacks run (allWrites),
  // which count for every table.
  uint64_t tableWrites[64] = {};
  uint64_t allWrites = 0;
  uint64_t anyWrites = 0;  // every write and rollback, whatever it changed
  // The tables the statements prepared since it was last emptied write, as
  // the database names them while it prepares them (Authorize).
  TableSet preparing = 0;
  // The bit of each table named so far, by its name in lower case.
  std::unordered_map<std::string, int> tableBits;
};

State &state() {
  static State *s = new State;  // lives until the process ends
  return *s;
}

// The bit of the table of this name (of any case).
TableSet TableBit(State &s, const char *name) {
  std::string key(name ? name : "");
  for (char &c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  auto it = s.tableBits.find(key);
  if (it == s.tableBits.end()) {
    const int next = static_cast<int>(s.tableBits.size());
    it = s.tableBits.emplace(std::move(key), next < 63 ? next : 63).first;
  }
  return TableSet(1) << it->second;
}

// Counts a write of these tables by this process.
void CountWrite(State &s, TableSet tables) {
  ++s.anyWrites;
  if (tables == kAllTables) {
    ++s.allWrites;
    return;
  }
  for (int bit = 0; tables; ++bit, tables >>= 1)
    if (tables & 1) ++s.tableWrites[bit];
}

// Told by the database of every action of a statement it prepares (the
// statements its triggers and its foreign keys' actions run among them):
// notes the tables it writes. An action that changes anything but a table's
// rows (the schema, a setting) counts as a write to every table.
int Authorize(void *data, int action, const char *first, const char *, const char *, const char *) {
  State &s = *static_cast<State *>(data);
  switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE: s.preparing |= TableBit(s, first); break;
    case SQLITE_READ:
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_RECURSIVE: break;
    default: s.preparing = kAllTables; break;
  }
  return SQLITE_OK;
}

// The connection's kept statement of this text, made empty when there is none.
CachedStatement &KeptSlot(State &s, const char *sql) {
  const std::string_view text(sql);
  auto it = s.statements.find(text);
  if (it == s.statements.end()) it = s.statements.emplace(std::string(text), CachedStatement()).first;
  return it->second;
}

std::vector<std::string> &schemas() {
  static std::vector<std::string> *list = new std::vector<std::string>;
  return *list;
}

std::vector<void (*)()> &openHooks() {
  static std::vector<void (*)()> *list = new std::vector<void (*)()>;
  return *list;
}

thread_local DWORD t_failure = ERROR_CANTWRITE;

// The process's id, kept by the kernel part (and asked again after fork):
// every statement checks it, to leave a parent's connection alone.
pid_t CurrentPid() { return static_cast<pid_t>(GetCurrentProcessId()); }

// Keeps the cause of a failed call on the database.
void NoteFailure(sqlite3 *db, int rc) {
  const int code = db ? sqlite3_extended_errcode(db) : rc;
  const int system = db ? sqlite3_system_errno(db) : 0;
  switch (code & 0xFF) {
    case SQLITE_FULL: t_failure = ERROR_DISK_FULL; break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: t_failure = ERROR_BUSY; break;
    case SQLITE_NOMEM: t_failure = ERROR_NOT_ENOUGH_MEMORY; break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: t_failure = ERROR_BADDB; break;  // the database file is damaged
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_PERM:
      // The file system's own cause, where a system call failed.
      t_failure = system ? kern::errnoToWin(system, ERROR_PATH_NOT_FOUND)
                         : (code & 0xFF) == SQLITE_CANTOPEN ? ERROR_CANTOPEN
                         : (code & 0xFF) == SQLITE_IOERR    ? ERROR_WRITE_FAULT
                                                            : ERROR_ACCESS_DENIED;
      break;
    default: t_failure = ERROR_CANTWRITE; break;
  }
}

bool Exec(sqlite3 *db, const char *sql) {
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) NoteFailure(db, rc);
  return rc == SQLITE_OK;
}

// Puts a new database into WAL mode. A database another process is putting
// into WAL mode at the same moment answers "busy" at once, without waiting
// for the busy timeout: the change is tried again until the timeout.
bool EnterWalMode(sqlite3 *db) {
  const timespec pause = {0, 5 * 1000 * 1000};
  for (int tries = 0; tries < 3000; ++tries) {
    const int rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return true;
    if ((rc & 0xFF) != SQLITE_BUSY && (rc & 0xFF) != SQLITE_LOCKED) {
      NoteFailure(db, rc);
      return false;
    }
    nanosleep(&pause, nullptr);
  }
  NoteFailure(db, SQLITE_BUSY);
  return false;
}

// A stamp of the components' table statements, kept in the database's
// user_version when they have been run on it: never 0 (a new database's).
int SchemaStamp() {
  uint32_t hash = 2166136261u;
  for (const std::string &sql : schemas())
    for (const char c : sql + '\n') hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return static_cast<int>(hash & 0x7FFFFFFFu) | 1;
}

// The database's stamp; 0 when it has none or cannot be read.
int StoredStamp(sqlite3 *db) {
  sqlite3_stmt *stmt = nullptr;
  int stamp = 0;
  if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
    stamp = sqlite3_column_int(stmt, 0);
  sqlite3_finalize(stmt);
  return stamp;
}

// Log pages after which a commit folds the log back into the database.
constexpr int kWalCheckpointPages = 64;

sqlite3 *OpenDb(const std::string &path) {
  // The library keeps no count of its memory: nothing here asks for it, and
  // counting takes a process-wide lock at every allocation. Its small blocks
  // come from free lists by size (memory.h). Set before the library's first
  // use; once it is in use the settings are refused and it keeps its own.
  static std::once_flag memorySet;
  std::call_once(memorySet, [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    if (kDatabaseMemoryInUse) sqlite3_config(SQLITE_CONFIG_MALLOC, DatabaseMemory());
  });
  sqlite3 *db = nullptr;
  // Every use of the connection holds the store's lock (statements, groups
  // of reads, transactions), so the library's own lock of the connection,
  // taken again at every call, is left out.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    NoteFailure(db, rc);
    sqlite3_close_v2(db);
    return nullptr;
  }
  // Owner-only, before the log and the index beside it are made with its
  // mode. A database that already is changes nothing: a change of mode
  // writes the file's inode even when the mode stays.
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || (st.st_mode & 07777) != 0600) chmod(path.c_str(), 0600);
  sqlite3_busy_timeout(db, 15000);
  sqlite3_set_authorizer(db, Authorize, &state());
  if (!EnterWalMode(db) || !Exec(db, "PRAGMA synchronous=NORMAL") ||
      !Exec(db, "PRAGMA foreign_keys=ON")) {
    sqlite3_close_v2(db);
    return nullptr;
  }
  // Processes end without closing the connection, so the log is only folded
  // back into the database by the checkpoints run as it grows; the first
  // connection of every process reads the whole log to rebuild its index. A
  // short log keeps that read small.
  sqlite3_wal_autocheckpoint(db, kWalCheckpointPages);
  // A database already stamped with these tables needs none of them made.
  const int stamp = SchemaStamp();
  if (StoredStamp(db) == stamp) return db;
  // Every component's tables, in one transaction, and the stamp.
  if (!Exec(db, "BEGIN IMMEDIATE")) {
    sqlite3_close_v2(db);
    return nullptr;
  }
  for (const std::string &sql : schemas()) {
    if (!Exec(db, sql.c_str())) {
      Exec(db, "ROLLBACK");
      sqlite3_close_v2(db);
      return nullptr;
    }
  }
  const std::string setStamp = "PRAGMA user_version = " + std::to_string(stamp);
  if (!Exec(db, setStamp.c_str())) {
    Exec(db, "ROLLBACK");
    sqlite3_close_v2(db);
    return nullptr;
  }
  if (!Exec(db, "COMMIT")) {
    sqlite3_close_v2(db);
    return nullptr;
  }
  return db;
}

// Drops the kept statements of the connection that is going; in a child
// process they belong to the parent's connection and are left alone. One in
// use is finalised by its user, who sees the generation changed.
void DropStatements(State &s, bool finalize) {
  if (finalize)
    for (auto &[text, cached] : s.statements)
      if (!cached.inUse) sqlite3_finalize(cached.stmt);
  s.statements.clear();
  ++s.generation;
}

// Runs a statement of fixed text (BEGIN, COMMIT ...) of the process's
// connection, kept prepared for its next run: preparing costs far more than
// running it. A failure is noted as Exec notes it.
bool RunKept(State &s, const char *sql) {
  if (strcmp(sql, "ROLLBACK") == 0) CountWrite(s, kAllTables);  // undoes what this process wrote
  CachedStatement &kept = KeptSlot(s, sql);
  if (kept.inUse) return Exec(s.db, sql);
  if (!kept.stmt) {
    const int rc = sqlite3_prepare_v2(s.db, sql, -1, &kept.stmt, nullptr);
    if (rc != SQLITE_OK) {
      NoteFailure(s.db, rc);
      sqlite3_finalize(kept.stmt);
      kept.stmt = nullptr;
      return false;
    }
  }
  const int rc = sqlite3_step(kept.stmt);
  sqlite3_reset(kept.stmt);
  if (rc != SQLITE_DONE) NoteFailure(s.db, rc);
  return rc == SQLITE_DONE;
}

}  // namespace

void RegisterSchema(const char *sql) {
  std::lock_guard<std::recursive_mutex> guard(state().lock);
  schemas().push_back(sql);
}

void RegisterOpenHook(void (*hook)()) {
  std::lock_guard<std::recursive_mutex> guard(state().lock);
  openHooks().push_back(hook);
}

sqlite3 *Db() {
  State &s = state();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  const pid_t pid = CurrentPid();
  // Never switch under an open transaction or group of reads.
  if (s.db && s.pid == pid && (s.depth > 0 || s.readOpen)) return s.db;
  // The connection open for the state folder of now: the folder is not looked
  // at again (it was made when the connection was opened).
  if (s.db && s.pid == pid) {
    const std::string name = Standin_StateDirName();
    if (!name.empty() && s.path.size() == name.size() + 9 && s.path.compare(0, name.size(), name) == 0 &&
        s.path.compare(name.size(), 9, "/state.db") == 0)
      return s.db;
  }
  std::string dir = Standin_StateDir();
  if (dir.empty()) {
    // The state folder could not be made: mkdir's cause.
    t_failure = errno ? kern::errnoToWin(errno, ERROR_PATH_NOT_FOUND) : ERROR_PATH_NOT_FOUND;
    return nullptr;
  }
  std::string path = dir + "/state.db";
  if (s.db && s.path == path && s.pid == pid) return s.db;
  if ((s.depth > 0 || s.readOpen) && s.pid == pid) return s.db;  // never switch under an open transaction
  // A connection inherited over fork must not be used (nor closed) by the child.
  DropStatements(s, s.db && s.pid == pid);
  if (s.db && s.pid == pid) sqlite3_close_v2(s.db);
  s.db = OpenDb(path);
  s.path = s.db ? path : std::string();
  s.pid = pid;
  s.depth = 0;
  s.readOpen = false;
  s.readHolder = nullptr;
  s.rollbackOnly = false;
  if (s.db)
    for (void (*hook)() : openHooks()) hook();
  return s.db;
}

void Close() {
  State &s = state();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  if (s.readOpen) return;  // inside a group of reads: closed by a later call
  if (s.depth == 0) DropStatements(s, s.db && s.pid == CurrentPid());
  if (s.db && s.pid == CurrentPid() && s.depth == 0) sqlite3_close_v2(s.db);
  if (s.depth == 0) {
    s.db = nullptr;
    s.path.clear();
  }
}

namespace {

constexpr char kDataVersion[] = "PRAGMA data_version";

// Opens the read transaction of a group of reads: the database's data
// version, read by a statement left pending until the group ends, which
// keeps the read open as a BEGIN would, and gives the group's content stamp.
bool BeginRead(State &s) {
  if (!s.dataVersion || s.dataVersionOf != s.generation) {
    s.dataVersion = &KeptSlot(s, kDataVersion);  // the map's elements stay where they are until it is emptied
    s.dataVersionOf = s.generation;
  }
  CachedStatement &kept = *s.dataVersion;
  if (kept.inUse) return false;
  if (!kept.stmt) {
    const int rc = sqlite3_prepare_v2(s.db, kDataVersion, -1, &kept.stmt, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(kept.stmt);
      kept.stmt = nullptr;
      return false;
    }
  }
  if (sqlite3_step(kept.stmt) != SQLITE_ROW) {
    sqlite3_reset(kept.stmt);
    return false;
  }
  kept.inUse = true;
  s.readHolder = &kept;
  s.readCommits = sqlite3_column_int64(kept.stmt, 0);
  return true;
}

// Ends the read transaction of a group of reads; it wrote nothing.
void EndRead(State &s) {
  if (!s.readOpen) return;
  s.readOpen = false;
  if (CachedStatement *holder = s.readHolder) {
    s.readHolder = nullptr;
    sqlite3_reset(holder->stmt);
    holder->inUse = false;
  }
}

}  // namespace

ReadScope::ReadScope() {
  State &s = state();
  s.lock.lock();
  sqlite3 *db = Db();
  if (db && s.depth == 0 && !s.readOpen) {
    // Without the group the reads run each by itself.
    if (BeginRead(s)) s.readOpen = owner_ = true;
  }
}

ReadScope::~ReadScope() {
  State &s = state();
  if (owner_ && s.readOpen && s.pid == CurrentPid()) EndRead(s);
  s.lock.unlock();
}

Transaction::Transaction() {
  State &s = state();
  s.lock.lock();
  sqlite3 *db = Db();
  if (!db) return;
  if (s.depth == 0) {
    EndRead(s);  // a write inside a group of reads starts from the newest state
    if (!RunKept(s, "BEGIN IMMEDIATE")) return;
    outer_ = true;
    s.rollbackOnly = false;
  }
  ++s.depth;
  writesAtBegin_ = s.anyWrites;
  ok_ = true;
}

Transaction::~Transaction() {
  State &s = state();
  if (ok_ && !done_) {
    // Ended without a commit: the whole outermost transaction is undone,
    // unless this nested one wrote nothing.
    if (outer_ || s.anyWrites != writesAtBegin_) s.rollbackOnly = true;
    if (--s.depth == 0) {
      RunKept(s, "ROLLBACK");
      s.rollbackOnly = false;
    }
  }
  s.lock.unlock();
}

bool Transaction::Commit() {
  State &s = state();
  if (!ok_ || done_) return false;
  done_ = true;
  if (--s.depth > 0) return !s.rollbackOnly;
  bool committed = false;
  if (s.rollbackOnly) {
    RunKept(s, "ROLLBACK");
  } else {
    committed = RunKept(s, "COMMIT");
    if (!committed) {
      // The commit's cause stands: the database may have ended the
      // transaction itself, and the rollback then fails for want of one.
      const DWORD failure = t_failure;
      RunKept(s, "ROLLBACK");
      t_failure = failure;
    }
  }
  s.rollbackOnly = false;
  return committed;
}

Statement::Statement(const char *sql) {
  State &s = state();
  s.lock.lock();
  sqlite3 *db = Db();
  CachedStatement *slot = nullptr;
  if (db) {
    CachedStatement &kept = KeptSlot(s, sql);
    if (!kept.inUse) slot = &kept;
  }
  if (slot && slot->stmt) {
    stmt_ = slot->stmt;
    tables_ = slot->tables;
  } else {
    s.preparing = 0;
    const int rc = db ? sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) : SQLITE_CANTOPEN;
    tables_ = s.preparing;
    if (db && rc != SQLITE_OK) NoteFailure(db, rc);
    if (!db || rc != SQLITE_OK) {
      sqlite3_finalize(stmt_);
      stmt_ = nullptr;
      return;
    }
    if (slot) {
      slot->stmt = stmt_;
      slot->tables = tables_;
    }
  }
  // A write inside a group of reads commits by itself, from the newest state.
  if (s.readOpen && !sqlite3_stmt_readonly(stmt_)) EndRead(s);
  if (slot) {
    slot->inUse = true;
    slot_ = slot;
    generation_ = s.generation;
  }
}

Statement::~Statement() {
  State &s = state();
  if (slot_ && generation_ == s.generation) {
    // Ends its read and keeps it, its values unbound, for the next use.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    static_cast<CachedStatement *>(slot_)->inUse = false;
  } else {
    sqlite3_finalize(stmt_);
  }
  s.lock.unlock();
}

Statement &Statement::Bind(int index, long long value) {
  if (stmt_ && sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) failed_ = true;
  return *this;
}

Statement &Statement::Bind(int index, const std::string &text) {
  if (stmt_ && sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
    failed_ = true;
  return *this;
}

Statement &Statement::BindBlob(int index, const void *data, size_t size) {
  // A zero-length blob is stored as an empty blob, not as NULL.
  static const char empty = 0;
  if (stmt_ && sqlite3_bind_blob(stmt_, index, size ? data : &empty, static_cast<int>(size), SQLITE_TRANSIENT) !=
                   SQLITE_OK)
    failed_ = true;
  return *this;
}

Statement &Statement::BindNull(int index) {
  if (stmt_ && sqlite3_bind_null(stmt_, index) != SQLITE_OK) failed_ = true;
  return *this;
}

namespace {

// Writes left before the process kills itself (Standin_KillAfterStoreWrites);
// 0: never.
// Standin_ResetDefaults clears it (reset.cpp).
std::atomic<int> g_killAfter{0};

// Counts one write statement against it: the process kills itself (SIGKILL)
// at the write it names.
void KillPoint() {
  int left = g_killAfter.load();
  while (left > 0 && !g_killAfter.compare_exchange_weak(left, left - 1)) {
  }
  if (left == 1) raise(SIGKILL);
}

}  // namespace

// Counts the step of a write statement as a write of its tables. A statement
// the database prepared again during the step (its schema changed) counts
// the tables it named then as well, and keeps them for its next steps.
void Statement::NoteStep() {
  State &s = state();
  if (s.preparing) {
    tables_ |= s.preparing;
    if (slot_ && generation_ == s.generation) static_cast<CachedStatement *>(slot_)->tables = tables_;
  }
  if (!sqlite3_stmt_readonly(stmt_)) {
    CountWrite(s, tables_ ? tables_ : kAllTables);
    KillPoint();
  }
}

bool Statement::Step() {
  if (!stmt_ || failed_) return false;
  state().preparing = 0;
  const int rc = sqlite3_step(stmt_);
  NoteStep();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    stepFailed_ = true;
    NoteFailure(sqlite3_db_handle(stmt_), rc);
  }
  return rc == SQLITE_ROW;
}

bool Statement::Run() {
  if (!stmt_ || failed_) return false;
  int rc;
  state().preparing = 0;
  while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
  }
  NoteStep();
  if (rc != SQLITE_DONE) {
    stepFailed_ = true;
    NoteFailure(sqlite3_db_handle(stmt_), rc);
  }
  return rc == SQLITE_DONE;
}

// This process's writes of these tables, its undos among them.
uint64_t WritesOf(const State &s, TableSet tables) {
  if (tables == kAllTables) return s.anyWrites;
  uint64_t writes = s.allWrites;
  for (int bit = 0; tables; ++bit, tables >>= 1)
    if (tables & 1) writes += s.tableWrites[bit];
  return writes;
}

TableSet Tables(std::initializer_list<const char *> names) {
  State &s = state();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  TableSet tables = 0;
  for (const char *name : names) tables |= TableBit(s, name);
  return tables;
}

ContentStamp CurrentContentStamp(TableSet tables) {
  State &s = state();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  ContentStamp stamp;
  // Inside a group of reads the database is seen as it was when the group
  // began, whose read gave its data version.
  if (s.readOpen && s.db && s.pid == CurrentPid()) {
    stamp.connection = s.generation;
    stamp.commits = s.readCommits;
    stamp.writes = WritesOf(s, tables);
    return stamp;
  }
  const DWORD failure = t_failure;  // a stamp that cannot be had is no failure of the caller's
  {
    Statement version("PRAGMA data_version");
    if (version.Step()) {
      stamp.connection = s.generation;
      stamp.commits = version.Int(0);
      stamp.writes = WritesOf(s, tables);
    }
  }
  t_failure = failure;
  return stamp;
}

ContentStamp GroupStamp(TableSet tables) {
  State &s = state();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  if (!s.readOpen || s.pid != CurrentPid()) return ContentStamp();
  return CurrentContentStamp(tables);
}

unsigned long FailureError() { return t_failure; }

long long Statement::Int(int column) const { return stmt_ ? sqlite3_column_int64(stmt_, column) : 0; }

std::string Statement::Text(int column) const {
  if (!stmt_) return {};
  const unsigned char *p = sqlite3_column_text(stmt_, column);
  return p ? std::string(reinterpret_cast<const char *>(p), static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
           : std::string();
}

std::string Statement::Blob(int column) const {
  if (!stmt_) return {};
  const void *p = sqlite3_column_blob(stmt_, column);
  int n = sqlite3_column_bytes(stmt_, column);
  return p && n > 0 ? std::string(static_cast<const char *>(p), static_cast<size_t>(n)) : std::string();
}

bool Statement::IsNull(int column) const { return !stmt_ || sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

long long LastInsertId() {
  sqlite3 *db = Db();
  return db ? sqlite3_last_insert_rowid(db) : 0;
}

}  // namespace store

// ---- the callers' transactions (standin/transaction.h) and the kill fault

namespace {

struct CallerTransaction {
  store::Transaction transaction;
};

}  // namespace

WINAPI_EXPORT HANDLE Standin_BeginStoreTransaction(void) {
  auto *p = new (std::nothrow) CallerTransaction;
  if (!p) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (!p->transaction.ok()) {
    const unsigned long error = store::FailureError();
    delete p;
    SetLastError(error);
    return nullptr;
  }
  return static_cast<HANDLE>(p);
}

WINAPI_EXPORT BOOL Standin_CommitStoreTransaction(HANDLE transaction) {
  auto *p = static_cast<CallerTransaction *>(transaction);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const bool committed = p->transaction.Commit();
  const unsigned long error = committed ? 0 : store::FailureError();
  delete p;
  if (!committed) SetLastError(error ? error : ERROR_CANTWRITE);
  return committed ? TRUE : FALSE;
}

WINAPI_EXPORT void Standin_RollbackStoreTransaction(HANDLE transaction) {
  delete static_cast<CallerTransaction *>(transaction);
}

WINAPI_EXPORT void Standin_KillAfterStoreWrites(int count) { store::g_killAfter = count > 0 ? count : 0; }
