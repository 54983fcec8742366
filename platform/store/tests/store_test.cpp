// The state database: transactions, nesting, and one database per state folder.
#include <gtest/gtest.h>

#include <standin/control.h>
#include <standin/transaction.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "store.h"
#include "testing/standin_fixture.h"

namespace {

struct SchemaOfTheseTests {
  SchemaOfTheseTests() {
    store::RegisterSchema("CREATE TABLE IF NOT EXISTS store_test(k TEXT PRIMARY KEY, v INTEGER)");
    store::RegisterSchema(
        "CREATE TABLE IF NOT EXISTS store_test_parent(id INTEGER PRIMARY KEY);"
        "CREATE TABLE IF NOT EXISTS store_test_child(id INTEGER PRIMARY KEY,"
        " parent INTEGER NOT NULL REFERENCES store_test_parent(id) ON DELETE CASCADE)");
  }
} g_schema;

long long Value(const char *key) {
  store::Statement get("SELECT v FROM store_test WHERE k = ?");
  get.Bind(1, std::string(key));
  return get.Step() ? get.Int(0) : -1;
}

bool Put(const char *key, long long value) {
  store::Statement put("INSERT OR REPLACE INTO store_test(k, v) VALUES(?, ?)");
  return put.Bind(1, std::string(key)).Bind(2, value).Run();
}

class StoreTest : public StandinTest {
 protected:
  void TearDown() override {
    store::Close();
    StandinTest::TearDown();
  }
};

TEST_F(StoreTest, CommittedWritesStayAndOthersRollBack) {
  {
    store::Transaction t;
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(Put("a", 1));
    EXPECT_TRUE(t.Commit());
  }
  {
    store::Transaction t;
    ASSERT_TRUE(Put("a", 2));
    ASSERT_TRUE(Put("b", 2));
  }  // no commit
  EXPECT_EQ(Value("a"), 1);
  EXPECT_EQ(Value("b"), -1);
}

TEST_F(StoreTest, NestedTransactionsJoinTheOutermost) {
  {
    store::Transaction outer;
    ASSERT_TRUE(Put("a", 1));
    {
      store::Transaction inner;
      ASSERT_TRUE(Put("b", 2));
    }  // the inner one failed: nothing of the outer one may stay
    EXPECT_FALSE(outer.Commit());
  }
  EXPECT_EQ(Value("a"), -1);
  {
    store::Transaction outer;
    {
      store::Transaction inner;
      ASSERT_TRUE(Put("c", 3));
      EXPECT_TRUE(inner.Commit());
    }
    EXPECT_EQ(Value("c"), 3);
    EXPECT_TRUE(outer.Commit());
  }
  EXPECT_EQ(Value("c"), 3);
}

// A nested transaction that ends without a commit but wrote nothing (a
// component that found nothing to do) leaves the outer one as it is.
TEST_F(StoreTest, ANestedTransactionThatWroteNothingDoomsNothing) {
  {
    store::Transaction outer;
    ASSERT_TRUE(Put("d", 4));
    { store::Transaction inner; }
    {
      store::Transaction inner;
      EXPECT_EQ(Value("d"), 4);  // a read is no write
    }
    EXPECT_TRUE(outer.Commit());
  }
  EXPECT_EQ(Value("d"), 4);
}

// A caller's transaction: its writes are stored together at its commit, or
// none of them (a rollback, or a process killed half-way).
TEST_F(StoreTest, ACallersTransactionStoresAllOrNothing) {
  HANDLE h = Standin_BeginStoreTransaction();
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(Put("e", 5));
  ASSERT_TRUE(Put("f", 6));
  Standin_RollbackStoreTransaction(h);
  EXPECT_EQ(Value("e"), -1);
  h = Standin_BeginStoreTransaction();
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(Put("e", 5));
  ASSERT_TRUE(Put("f", 6));
  EXPECT_TRUE(Standin_CommitStoreTransaction(h));
  EXPECT_EQ(Value("e"), 5);
  EXPECT_EQ(Value("f"), 6);
  // Killed at its second write: neither new value stays.
  fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    HANDLE t = Standin_BeginStoreTransaction();
    Standin_KillAfterStoreWrites(2);
    Put("e", 50);
    Put("f", 60);
    Standin_CommitStoreTransaction(t);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  EXPECT_EQ(Value("e"), 5);
  EXPECT_EQ(Value("f"), 6);
}

TEST_F(StoreTest, EachStateFolderHasItsOwnDatabase) {
  ASSERT_TRUE(Put("here", 1));
  std::string other = HomeDir() + "/other";
  Standin_SetHome(other.c_str());
  EXPECT_EQ(Value("here"), -1);
  Standin_SetHome(HomeDir().c_str());
  EXPECT_EQ(Value("here"), 1);
}

// The database, and the log and index made beside it, are the owner's only,
// whether the database is new or was left readable by others.
TEST_F(StoreTest, TheDatabaseAndItsLogAreTheOwnersOnly) {
  for (const mode_t before : {mode_t(0), mode_t(0644), mode_t(0600), mode_t(0666)}) {
    SCOPED_TRACE(testing::Message() << std::oct << before);
    const std::string dir = HomeDir() + "/mode" + std::to_string(before);
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    if (before) {  // an empty file: a database with nothing in it yet
      const int fd = open((dir + "/state.db").c_str(), O_CREAT | O_WRONLY, 0600);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(fchmod(fd, before), 0);
      close(fd);
    }
    Standin_SetHome(dir.c_str());
    ASSERT_TRUE(Put("a", 1));
    for (const char *file : {"/state.db", "/state.db-wal", "/state.db-shm"}) {
      struct stat st = {};
      ASSERT_EQ(stat((dir + file).c_str(), &st), 0) << file;
      EXPECT_EQ(st.st_mode & 07777, 0600u) << file;
    }
    store::Close();
  }
  Standin_SetHome(HomeDir().c_str());
}

// Statements stay prepared for their next use: a statement used while
// another of the same text is open prepares its own, both read their own
// rows; a kept statement runs with the values bound anew (none left from
// before) and, after a switch of state folder, on the new folder's database.
TEST_F(StoreTest, KeptStatementsRunAsNewOnes) {
  ASSERT_TRUE(Put("a", 1));
  ASSERT_TRUE(Put("b", 2));
  {
    store::Statement all("SELECT k, v FROM store_test ORDER BY k");
    ASSERT_TRUE(all.Step());
    EXPECT_EQ(all.Text(0), "a");
    EXPECT_EQ(Value("b"), 2);  // the same text as Value's, open beside it
    {
      store::Statement again("SELECT k, v FROM store_test ORDER BY k");
      ASSERT_TRUE(again.Step());
      EXPECT_EQ(again.Text(0), "a");
    }
    ASSERT_TRUE(all.Step());
    EXPECT_EQ(all.Text(0), "b");
    EXPECT_FALSE(all.Step());
  }
  {
    // Nothing bound: the parameter is NULL, not the last value bound.
    store::Statement get("SELECT v FROM store_test WHERE k = ?");
    EXPECT_FALSE(get.Step());
  }
  EXPECT_EQ(Value("a"), 1);
  // A write after reads of kept statements: no read is left open.
  ASSERT_TRUE(Put("a", 3));
  EXPECT_EQ(Value("a"), 3);

  const std::string other = HomeDir() + "/other";
  Standin_SetHome(other.c_str());
  EXPECT_EQ(Value("a"), -1);
  ASSERT_TRUE(Put("a", 4));
  EXPECT_EQ(Value("a"), 4);
  Standin_SetHome(HomeDir().c_str());
  EXPECT_EQ(Value("a"), 3);
}

int UserVersion() {
  store::Statement get("PRAGMA user_version");
  return get.Step() ? static_cast<int>(get.Int(0)) : -1;
}

// A new database gets every component's tables and a stamp of them; one
// whose stamp differs (made by another build) gets the tables made again
// when it is opened.
TEST_F(StoreTest, TablesAreMadeWhenTheStampDiffers) {
  ASSERT_TRUE(Put("a", 1));
  const int stamp = UserVersion();
  EXPECT_NE(stamp, 0);
  store::Close();
  EXPECT_EQ(Value("a"), 1);
  EXPECT_EQ(UserVersion(), stamp);
  {
    store::Statement drop("DROP TABLE store_test");
    ASSERT_TRUE(drop.Run());
  }
  {
    store::Statement restamp("PRAGMA user_version = 7");
    ASSERT_TRUE(restamp.Run());
  }
  store::Close();
  EXPECT_TRUE(Put("b", 2));
  EXPECT_EQ(Value("b"), 2);
  EXPECT_EQ(UserVersion(), stamp);
}

// Another process with a connection of its own: made before the test takes
// the store's lock (a child cannot take a lock its parent held at the fork),
// it runs its function when asked and answers whether it succeeded.
class OtherProcess {
 public:
  explicit OtherProcess(bool (*fn)()) {
    if (pipe(ask_) != 0 || pipe(answer_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ask_[1]);
      close(answer_[0]);
      char c;
      while (read(ask_[0], &c, 1) == 1) {  // until the parent closes its end
        const char ok = fn() ? 'y' : 'n';
        if (write(answer_[1], &ok, 1) != 1) break;
      }
      _exit(0);
    }
    close(ask_[0]);
    close(answer_[1]);
  }
  ~OtherProcess() {
    close(ask_[1]);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    close(answer_[0]);
  }
  bool Run() {
    char c = 'r';
    return pid_ > 0 && write(ask_[1], &c, 1) == 1 && read(answer_[0], &c, 1) == 1 && c == 'y';
  }

 private:
  int ask_[2] = {-1, -1}, answer_[2] = {-1, -1};
  pid_t pid_ = -1;
};

// A group of reads sees the database as it was at its first read, whatever
// another process commits meanwhile; reads after the group see the change.
TEST_F(StoreTest, AGroupOfReadsSeesOneState) {
  ASSERT_TRUE(Put("a", 1));
  OtherProcess writer([] { return Put("a", 2) && Put("b", 2); });
  {
    store::ReadScope reads;
    EXPECT_EQ(Value("a"), 1);
    ASSERT_TRUE(writer.Run());
    EXPECT_EQ(Value("a"), 1);
    EXPECT_EQ(Value("b"), -1);
    {
      store::ReadScope inner;  // joins the outer group
      EXPECT_EQ(Value("a"), 1);
    }
    EXPECT_EQ(Value("b"), -1);
  }
  EXPECT_EQ(Value("a"), 2);
  EXPECT_EQ(Value("b"), 2);
}

// A write inside a group of reads starts from the newest state and commits
// at once (another process sees it before the group ends), in a transaction
// or by itself; one that is not committed is undone, and the group's later
// reads go on working.
TEST_F(StoreTest, AWriteInsideAGroupOfReadsCommitsOnItsOwn) {
  ASSERT_TRUE(Put("a", 1));
  OtherProcess writer([] { return Put("a", 2); });
  OtherProcess reader([] { return Value("a") == 12 && Value("c") == 3; });
  {
    store::ReadScope reads;
    EXPECT_EQ(Value("a"), 1);
    ASSERT_TRUE(writer.Run());
    {
      store::Transaction t;
      ASSERT_TRUE(t.ok());
      EXPECT_EQ(Value("a"), 2);  // not the group's older state
      ASSERT_TRUE(Put("a", Value("a") + 10));
      EXPECT_TRUE(t.Commit());
    }
    {
      store::Transaction t;
      ASSERT_TRUE(Put("b", 5));
    }  // no commit
    EXPECT_EQ(Value("b"), -1);
    EXPECT_EQ(Value("a"), 12);
  }
  store::ReadScope reads;
  EXPECT_EQ(Value("a"), 12);
  EXPECT_TRUE(Put("c", 3));  // a write of its own, outside any transaction
  EXPECT_TRUE(reader.Run());
  EXPECT_EQ(Value("c"), 3);
}

// The content stamp stays while only reads happen and changes with every
// write: this process's own (committed or undone), another process's commit,
// and a connection of another state folder.
TEST_F(StoreTest, TheContentStampChangesWithEveryWrite) {
  ASSERT_TRUE(Put("a", 1));
  const store::ContentStamp start = store::CurrentContentStamp();
  ASSERT_NE(start.connection, 0u);
  EXPECT_EQ(Value("a"), 1);
  {
    store::ReadScope reads;
    EXPECT_EQ(Value("b"), -1);
    EXPECT_EQ(store::CurrentContentStamp(), start);
  }
  EXPECT_EQ(store::CurrentContentStamp(), start);

  ASSERT_TRUE(Put("a", 2));
  const store::ContentStamp afterWrite = store::CurrentContentStamp();
  EXPECT_NE(afterWrite, start);

  store::ContentStamp inside;
  {
    store::Transaction t;
    ASSERT_TRUE(Put("b", 1));
    inside = store::CurrentContentStamp();
    EXPECT_NE(inside, afterWrite);
  }  // no commit: undone
  const store::ContentStamp afterUndo = store::CurrentContentStamp();
  EXPECT_NE(afterUndo, inside);
  EXPECT_NE(afterUndo, afterWrite);

  OtherProcess writer([] { return Put("c", 3); });
  ASSERT_TRUE(writer.Run());
  const store::ContentStamp afterOther = store::CurrentContentStamp();
  EXPECT_NE(afterOther, afterUndo);
  EXPECT_EQ(store::CurrentContentStamp(), afterOther);

  Standin_SetHome((HomeDir() + "/other").c_str());
  const store::ContentStamp otherFolder = store::CurrentContentStamp();
  Standin_SetHome(HomeDir().c_str());
  EXPECT_NE(otherFolder.connection, 0u);
  EXPECT_NE(otherFolder.connection, afterOther.connection);
  EXPECT_NE(store::CurrentContentStamp(), afterOther);
}

// Inside a group of reads the stamp is that of the state the group sees: a
// commit of another process during the group shows neither in its reads nor
// in its stamp, and shows in both after it. A write inside the group ends
// its state: the stamps after it follow every change again.
TEST_F(StoreTest, TheContentStampOfAGroupOfReadsIsThatOfItsState) {
  ASSERT_TRUE(Put("a", 1));
  OtherProcess writer([] {
    static int next = 10;
    return Put("a", ++next);
  });
  store::ContentStamp first;
  {
    store::ReadScope reads;
    first = store::CurrentContentStamp();
    EXPECT_EQ(Value("a"), 1);
    ASSERT_TRUE(writer.Run());
    EXPECT_EQ(Value("a"), 1);
    EXPECT_EQ(store::CurrentContentStamp(), first);
  }
  const store::ContentStamp after = store::CurrentContentStamp();
  EXPECT_NE(after, first);
  EXPECT_EQ(Value("a"), 11);
  {
    store::ReadScope reads;
    EXPECT_EQ(store::CurrentContentStamp(), after);
    ASSERT_TRUE(Put("b", 1));  // ends the group's read
    const store::ContentStamp written = store::CurrentContentStamp();
    EXPECT_NE(written, after);
    ASSERT_TRUE(writer.Run());
    EXPECT_NE(store::CurrentContentStamp(), written) << "another process's commit after the write";
    EXPECT_EQ(Value("a"), 12);
  }
}

// The stamp of a set of tables changes with this process's writes of those
// tables (those its foreign keys' actions make among them), with its undos
// and its writes of the schema, and with every commit of another process;
// its writes of other tables leave it.
bool Write(const char *sql) { return store::Statement(sql).Run(); }

TEST_F(StoreTest, TheContentStampOfTablesChangesWithTheirWritesOnly) {
  ASSERT_TRUE(Write("INSERT INTO store_test_parent(id) VALUES(1)"));
  const store::TableSet values = store::Tables({"store_test"});
  const store::TableSet parents = store::Tables({"Store_Test_Parent"});
  const store::TableSet children = store::Tables({"store_test_child"});
  EXPECT_EQ(store::Tables({"STORE_TEST"}), values);
  EXPECT_EQ(store::Tables({"store_test", "store_test_child"}), values | children);
  OtherProcess writer([] { return Put("o", 1); });
  struct Case {
    const char *what;
    bool (*write)();                 // null: another process writes a value
    bool values, parents, children;  // whose stamps change
  };
  const Case cases[] = {
      {"a value", [] { return Put("a", 1); }, true, false, false},
      {"a parent", [] { return Write("INSERT INTO store_test_parent(id) VALUES(2)"); }, false, true, false},
      {"a child", [] { return Write("INSERT INTO store_test_child(id, parent) VALUES(1, 2)"); }, false, false, true},
      {"a parent with its children", [] { return Write("DELETE FROM store_test_parent WHERE id = 2"); }, false, true,
       true},
      {"a value undone",
       [] {
         store::Transaction t;
         return Put("b", 1);
       },
       true, true, true},
      {"the schema", [] { return Write("CREATE TABLE IF NOT EXISTS store_test_more(x)"); }, true, true, true},
      {"another process's value", nullptr, true, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const store::ContentStamp before[] = {store::CurrentContentStamp(values), store::CurrentContentStamp(parents),
                                          store::CurrentContentStamp(children), store::CurrentContentStamp()};
    ASSERT_TRUE(c.write ? c.write() : writer.Run());
    const store::ContentStamp after[] = {store::CurrentContentStamp(values), store::CurrentContentStamp(parents),
                                         store::CurrentContentStamp(children), store::CurrentContentStamp()};
    EXPECT_EQ(after[0] != before[0], c.values);
    EXPECT_EQ(after[1] != before[1], c.parents);
    EXPECT_EQ(after[2] != before[2], c.children);
    EXPECT_NE(after[3], before[3]) << "the stamp of every table";
    {
      store::ReadScope reads;
      EXPECT_EQ(store::GroupStamp(values), after[0]);
      EXPECT_EQ(store::GroupStamp(parents), after[1]);
    }
  }
  EXPECT_EQ(Value("a"), 1);
  EXPECT_EQ(Value("b"), -1);
  EXPECT_EQ(Value("o"), 1);
}

// Every process reads the database's whole log when it opens its first
// connection: the log is folded back into the database as it grows, so it
// stays short however many commits came before.
TEST_F(StoreTest, TheLogStaysShortOverManyCommits) {
  for (int i = 0; i < 400; ++i) ASSERT_TRUE(Put(("key" + std::to_string(i)).c_str(), i));
  EXPECT_EQ(Value("key0"), 0);
  EXPECT_EQ(Value("key399"), 399);
  struct stat log = {};
  ASSERT_EQ(stat((HomeDir() + "/state.db-wal").c_str(), &log), 0);
  // A log page takes 4,096 bytes and a 24-byte frame header.
  EXPECT_LT(log.st_size, 100 * 4120);
}

// The connection is shared by the process's threads and has no lock of the
// library's own: the store's lock lets one thread use it at a time, in
// groups of reads, write transactions and statements alike.
TEST_F(StoreTest, ThreadsUseTheConnectionOneAtATime) {
  constexpr int kThreads = 4, kRounds = 150;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &wrong] {
      const std::string key = "thread" + std::to_string(t);
      for (int i = 1; i <= kRounds; ++i) {
        {
          store::Transaction write;
          if (!write.ok() || !Put(key.c_str(), i) || !write.Commit()) ++wrong;
        }
        {
          store::ReadScope reads;
          if (Value(key.c_str()) != i) ++wrong;
        }
        if (Value(key.c_str()) != i) ++wrong;
        if (i % 10 == 0 && !Put((key + "/" + std::to_string(i)).c_str(), i)) ++wrong;
      }
    });
  }
  for (std::thread &th : threads) th.join();
  EXPECT_EQ(wrong, 0);
  store::Statement count("SELECT COUNT(*) FROM store_test WHERE k LIKE 'thread%'");
  ASSERT_TRUE(count.Step());
  EXPECT_EQ(count.Int(0), kThreads * (1 + kRounds / 10));
}

}  // namespace
