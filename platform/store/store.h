// The machine's persistent state: one SQLite database in the state folder
// ("state.db") that the registry, the spooler and the other components of
// the stand-in keep their tables in. Internal to the stand-in library.
//
// Several processes may use the database at once (a printing application and
// a settings dialog): it runs in WAL mode with a busy timeout, and every
// change happens inside a transaction, so a process that dies half-way
// leaves each value either old or new.
#pragma once

#include <sqlite3.h>

#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace store {

// The process's connection, opened (and the schema of every component
// created) on first use; reopened when the state folder changes (tests give
// every case a folder of its own) or in a child process after fork. Null when
// the database cannot be opened.
sqlite3 *Db();

// The components' tables: each registers its schema once, at static
// initialisation, and Db() creates them on every newly opened database.
void RegisterSchema(const char *sql);

// Work a component does on every newly opened database, once its tables
// exist (the spooler's start-up clean-up): registered at static
// initialisation, run in the order registered.
void RegisterOpenHook(void (*hook)());

// A write transaction (BEGIN IMMEDIATE), holding the process's store lock
// until it ends. Nested transactions join the outermost one. Commit() returns
// false when the commit failed; a transaction destroyed without a commit
// rolls back: the outermost one, for a nested transaction that ran a write
// statement (one that wrote nothing, say a component's early return, leaves
// the outer transaction as it is).
class Transaction {
 public:
  Transaction();
  ~Transaction();
  Transaction(const Transaction &) = delete;
  Transaction &operator=(const Transaction &) = delete;
  bool ok() const { return ok_; }  // false when the database is not available
  bool Commit();

 private:
  bool ok_ = false;
  bool outer_ = false;
  bool done_ = false;
  unsigned long long writesAtBegin_ = 0;  // the process's write statements when it began
};

// A group of reads that take the database's locks once and see one state of
// it: the statements run while it lives share one read transaction (opened
// by the outermost group, ended with it). A write Transaction begun inside
// it ends that read first and commits on its own as usual; the group's later
// reads then run each by itself. Holds the process's store lock.
class ReadScope {
 public:
  ReadScope();
  ~ReadScope();
  ReadScope(const ReadScope &) = delete;
  ReadScope &operator=(const ReadScope &) = delete;

 private:
  bool owner_ = false;  // opened the read transaction
};

// A prepared statement with bound parameters, holding the process's store
// lock while it lives. The connection keeps it prepared for the next
// statement of the same text: on destruction it is reset (its read ended)
// and its parameters unbound.
class Statement {
 public:
  Statement(const char *sql);
  ~Statement();
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;
  bool ok() const { return stmt_ != nullptr; }
  Statement &Bind(int index, long long value);
  Statement &Bind(int index, const std::string &text);
  Statement &BindBlob(int index, const void *data, size_t size);
  Statement &BindNull(int index);
  // Steps once: true when a row is available.
  bool Step();
  // Runs a statement that returns no rows: true when it completed.
  bool Run();
  long long Int(int column) const;
  std::string Text(int column) const;
  std::string Blob(int column) const;  // bytes
  bool IsNull(int column) const;
  // Whether it ran as asked so far: it could be prepared and bound, and no
  // step failed. A step that found no row is no failure.
  bool Succeeded() const { return stmt_ && !failed_ && !stepFailed_; }
  sqlite3_stmt *raw() const { return stmt_; }

 private:
  sqlite3_stmt *stmt_ = nullptr;
  bool failed_ = false;
  bool stepFailed_ = false;
  void *slot_ = nullptr;       // the connection's kept statement it uses, or null
  unsigned long long generation_ = 0;
  unsigned long long tables_ = 0;  // the tables it writes (a TableSet)
  void NoteStep();
};

// What this process can know of the database's content: two equal stamps
// (asked for the same tables) mean that nothing was written to those tables
// in between, neither by this process (a write statement, committed, rolled
// back or not) nor by another one, so that a value read from them under a
// stamp may be kept while the stamp stays the same. A
// stamp with connection 0 (the database could not be read) vouches for
// nothing.
//
// This process's own writes are counted by the tables they write, so that a
// stamp may be asked for a set of tables: it then changes with this process's
// writes to those tables only (and with its undos, which change them all),
// while another process's commit still changes every stamp. The tables a
// statement writes are those the database names when it prepares the
// statement: the ones it inserts into, updates or deletes from, with those
// its foreign keys' actions and triggers write. A write statement whose
// tables cannot be named counts as a write to every table.
struct ContentStamp {
  unsigned long long connection = 0;  // the connection's generation; 0: none
  long long commits = 0;              // what the connection saw of others' commits
  unsigned long long writes = 0;      // this process's write statements and undos, of the tables asked for
  bool operator==(const ContentStamp &) const = default;
};

// A set of tables, one bit each (a table past the 63rd shares the last bit
// with the others past it, which only makes their stamps change more often).
using TableSet = unsigned long long;
constexpr TableSet kAllTables = ~0ull;
// The set of the tables of these names.
TableSet Tables(std::initializer_list<const char *> names);

ContentStamp CurrentContentStamp(TableSet tables = kAllTables);

// The stamp of the open group of reads (a ReadScope's), asked once per group;
// none (connection 0) outside a group, where asking for it would cost as much
// as a read of its own.
ContentStamp GroupStamp(TableSet tables = kAllTables);

// A hash of a key of kept values: std::hash of it, or its members' hashes
// combined for a pair or a tuple.
template <class Key>
struct KeyHash : std::hash<Key> {};
template <class... Members>
struct KeyHash<std::tuple<Members...>> {
  size_t operator()(const std::tuple<Members...> &key) const {
    return std::apply(
        [](const auto &...member) {
          size_t h = 0;
          ((h = h * size_t(0x9E3779B97F4A7C15ull) ^ KeyHash<std::decay_t<decltype(member)>>()(member)), ...);
          return h;
        },
        key);
  }
};
template <class First, class Second>
struct KeyHash<std::pair<First, Second>> {
  size_t operator()(const std::pair<First, Second> &key) const {
    return KeyHash<std::tuple<First, Second>>()(std::tuple<const First &, const Second &>(key.first, key.second));
  }
};

// Values read from the database, kept while its content stamp stays the same
// (the stamp of the tables the values are read from, where the caller asks
// for one; the same tables for all the values of a map): a write by this
// process or by another one changes it, and the first
// value kept under a new stamp drops everything kept under the old one. The
// caller takes the stamp before it reads a value it keeps under it, so that a
// value is never kept past a write that happened before or during its read.
// A long run of reads without a write keeps at most kMaxEntries values, then
// starts again from none.
template <class Key, class Value, class Hash = KeyHash<Key>, size_t kMaxEntries = 256>
class KeptMap {
 public:
  // The value kept for key under this stamp, in out; false when there is none.
  bool Find(const ContentStamp &stamp, const Key &key, Value &out) {
    if (!stamp.connection) return false;
    std::lock_guard<std::mutex> guard(lock_);
    if (!(stamp == stamp_)) return false;
    auto it = entries_.find(key);
    if (it == entries_.end()) return false;
    out = it->second;
    return true;
  }
  void Keep(const ContentStamp &stamp, Key key, Value value) {
    if (!stamp.connection) return;  // a stamp that vouches for nothing keeps nothing
    std::lock_guard<std::mutex> guard(lock_);
    if (!(stamp == stamp_) || entries_.size() >= kMaxEntries) {
      entries_.clear();
      stamp_ = stamp;
    }
    entries_.insert_or_assign(std::move(key), std::move(value));
  }

 private:
  std::mutex lock_;
  ContentStamp stamp_;
  std::unordered_map<Key, Value, Hash> entries_;
};

// Kept values shared with their readers, which may outlive their keeping.
template <class Key, class Value>
class KeptValues {
 public:
  // The value kept for key under this stamp; null when there is none.
  std::shared_ptr<const Value> Find(const ContentStamp &stamp, const Key &key) {
    std::shared_ptr<const Value> kept;
    return map_.Find(stamp, key, kept) ? kept : nullptr;
  }
  void Keep(const ContentStamp &stamp, Key key, std::shared_ptr<const Value> value) {
    map_.Keep(stamp, std::move(key), std::move(value));
  }
  // The value kept for key under this stamp, else the one read(key, keep)
  // reads, kept when read sets keep (its statements ran as asked). The
  // caller takes the stamp (an argument here) before the read.
  template <class Read>
  std::shared_ptr<const Value> Get(const ContentStamp &stamp, Key key, Read read) {
    if (std::shared_ptr<const Value> kept = Find(stamp, key)) return kept;
    bool keep = false;
    std::shared_ptr<const Value> value = read(static_cast<const Key &>(key), keep);
    if (keep) Keep(stamp, std::move(key), value);
    return value;
  }

 private:
  KeptMap<Key, std::shared_ptr<const Value>> map_;
};

// Why the store last failed on this thread, as a Win32 error: the file
// system's cause where the database or the state folder could not be
// written or opened (disk full, read-only file system, access denied), else
// the database's (busy, out of memory); ERROR_CANTWRITE when nothing better
// is known. Callers that report a store failure set it as the last error.
unsigned long FailureError();

// The id of the last row inserted on this connection.
long long LastInsertId();

// Closes the connection (tests, before the state folder is removed).
void Close();

}  // namespace store
