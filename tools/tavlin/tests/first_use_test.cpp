// The first use of a machine by many `tavlin print` at once: the driver's
// set-up and the default printer are made once, and every print succeeds.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tavlin_run.h"
#include "testing/standin_fixture.h"

namespace {

class TavlinFirstUseTest : public StandinTest {};

// 32 processes on an empty state folder, five rounds, each process bounded
// to a minute.
TEST_F(TavlinFirstUseTest, ConcurrentFirstUsesAllSucceed) {
  constexpr int kProcesses = 32, kRounds = 5;
  const std::string job = std::string(TAVLIN_SOURCE_DIR) + "/examples/blank_two_pages.json";
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round + 1));
    const std::string home = HomeDir() + "/round" + std::to_string(round);
    std::string script;
    for (int i = 0; i < kProcesses; ++i) {
      const std::string base = HomeDir() + "/r" + std::to_string(round) + "." + std::to_string(i);
      script += "(TAVLIN_HOME='" + home + "' timeout 60 '" + TAVLIN_PATH + "' print '" + job + "' -o '" + base +
                ".prn' 2>'" + base + ".err'; echo $? >'" + base + ".rc') & ";
    }
    script += "wait";
    setenv("SCRIPT", script.c_str(), 1);
    ASSERT_EQ(system("sh -c \"$SCRIPT\""), 0);
    unsetenv("SCRIPT");
    for (int i = 0; i < kProcesses; ++i) {
      const std::string base = HomeDir() + "/r" + std::to_string(round) + "." + std::to_string(i);
      const std::vector<std::string> rc = ReadLines(base + ".rc"), err = ReadLines(base + ".err");
      EXPECT_EQ(rc, std::vector<std::string>{"0"}) << "process " << i << ": " << (err.empty() ? "" : err[0]);
    }
    // One printer was made, the default.
    TavlinResult list = RunTavlin(home, "printer list");
    ASSERT_EQ(list.out.size(), 1u);
    EXPECT_EQ(list.out[0].rfind("ZT7210\t", 0), 0u) << list.out[0];
  }
}

}  // namespace
