// The state database: transactions, nesting, and one database per state folder.
#include <gtest/gtest.h>

#include <standin/control.h>

#include "store.h"
#include "testing/standin_fixture.h"

namespace {

struct SchemaOfTheseTests {
  SchemaOfTheseTests() { store::RegisterSchema("CREATE TABLE IF NOT EXISTS store_test(k TEXT PRIMARY KEY, v INTEGER)"); }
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

TEST_F(StoreTest, EachStateFolderHasItsOwnDatabase) {
  ASSERT_TRUE(Put("here", 1));
  std::string other = HomeDir() + "/other";
  Standin_SetHome(other.c_str());
  EXPECT_EQ(Value("here"), -1);
  Standin_SetHome(HomeDir().c_str());
  EXPECT_EQ(Value("here"), 1);
}

}  // namespace
