// Every sample job of examples/ prints through `tavlin print` into a stream
// that a printer takes: the decoder's protocol checks find nothing in it.
// The folder is read when the test runs, so new samples are covered too.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "print_decode.h"
#include "testing/standin_fixture.h"

namespace {

class ExamplesPrintTest : public StandinTest {};

TEST_F(ExamplesPrintTest, EverySampleJobPrintsAStreamAPrinterTakes) {
  std::vector<std::string> jobs;
  for (const auto &entry : std::filesystem::directory_iterator(std::string(TAVLIN_SOURCE_DIR) + "/examples"))
    if (entry.is_regular_file() && entry.path().extension() == ".json") {
      // A job that creates an overlay form writes its page into the form
      // file, not to the spooler.
      std::ifstream in(entry.path());
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (text.find("\"bCreateForm\": 1") == std::string::npos) jobs.push_back(entry.path().string());
    }
  std::sort(jobs.begin(), jobs.end());
  ASSERT_FALSE(jobs.empty());
  for (const std::string &job : jobs) {
    SCOPED_TRACE(job);
    // Decoded and checked from the stream header to the PJL trailer.
    const std::vector<XlDecOp> ops = PrintAndDecode(HomeDir(), job);
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.front().Name(), "BeginSession");
    EXPECT_EQ(ops.back().Name(), "EndSession");
  }
}

}  // namespace
