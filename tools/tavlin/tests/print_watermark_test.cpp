// tavlin print with a watermark: the printer interface draws it at each page
// end as text and frame lines that the rendering library writes in watermark
// mode (the watermark's pattern, absolute path points); with "first page
// only" on the first page alone. The job header carries the identifier and
// the date the printer interface handed over at the start of the document.
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "print_decode.h"
#include "testing/standin_fixture.h"

namespace {

class TavlinWatermarkTest : public StandinTest {
 protected:
  // The example job, with "first page only" as asked.
  std::string Job(bool firstPageOnly) {
    std::string job = ReadAll(std::string(TAVLIN_SOURCE_DIR) + "/examples/watermark.json");
    const std::string field = "\"WmkInfo.bFstPg\": 0";
    const size_t at = job.find(field);
    EXPECT_NE(at, std::string::npos);
    if (firstPageOnly && at != std::string::npos) job.replace(at, field.size(), "\"WmkInfo.bFstPg\": 1");
    const std::string path = HomeDir() + "/job.json";
    std::ofstream(path) << job;
    return path;
  }
};

// Each page's listing lines, BeginPage to EndPage.
std::vector<std::vector<std::string>> Pages(const std::vector<XlDecOp> &ops) {
  std::vector<std::vector<std::string>> pages;
  bool in = false;
  for (const std::string &line : XlListingLines(ops)) {
    if (line.rfind("BeginPage", 0) == 0) {
      pages.emplace_back();
      in = true;
    }
    if (in) pages.back().push_back(line);
    if (line.rfind("EndPage", 0) == 0) in = false;
  }
  return pages;
}

size_t FindFrom(const std::vector<std::string> &page, size_t from, const std::string &prefix) {
  for (size_t i = from; i < page.size(); ++i)
    if (page[i].find(prefix) != std::string::npos) return i;
  return std::string::npos;
}

// Whether the page carries the example's watermark: the grey watermark
// pattern, the text at 45 degrees in it, then the box frame as a path of
// absolute points painted before the page ends.
bool HasWatermark(const std::vector<std::string> &page) {
  const size_t pattern = FindFrom(page, 0, "PaletteData=ubyte_array[6]{128,128,128,255,255,255}");
  const size_t angle = FindFrom(page, pattern == std::string::npos ? 0 : pattern, "SetCharAngle CharAngle=sint16{45}");
  const size_t text = FindFrom(page, angle == std::string::npos ? 0 : angle, "Text TextData=ubyte_array[12]\"CONFIDENTIAL\"");
  const size_t frame = FindFrom(page, text == std::string::npos ? 0 : text, "LinePath NumberOfPoints");
  const size_t paint = FindFrom(page, frame == std::string::npos ? 0 : frame, "PaintPath");
  return pattern != std::string::npos && angle != std::string::npos && text != std::string::npos &&
         frame != std::string::npos && paint != std::string::npos && page.back().rfind("EndPage", 0) == 0 &&
         pattern < angle && angle < text && text < frame && frame < paint;
}

TEST_F(TavlinWatermarkTest, DrawnOnEveryPageOrOnTheFirstOnly) {
  struct Case {
    bool firstPageOnly;
    std::vector<bool> drawn;
  } cases[] = {{false, {true, true}}, {true, {true, false}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.firstPageOnly ? "first page only" : "every page");
    const std::vector<std::vector<std::string>> pages = Pages(PrintAndDecode(HomeDir(), Job(c.firstPageOnly)));
    ASSERT_EQ(pages.size(), c.drawn.size());
    for (size_t i = 0; i < pages.size(); ++i) {
      EXPECT_EQ(HasWatermark(pages[i]), c.drawn[i]) << "page " << i + 1;
      // The application's own shapes stay (relative path points).
      EXPECT_NE(FindFrom(pages[i], 0, i == 0 ? "LineRelPath" : "BezierRelPath"), std::string::npos);
    }
  }
}

TEST_F(TavlinWatermarkTest, HeaderCarriesTheJobIdentifierAndTheDate) {
  auto today = [] {
    char buf[16];
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    strftime(buf, sizeof buf, "%Y%m%d", &local);
    return std::string(buf);
  };
  const std::string before = today();
  PrintAndDecode(HomeDir(), Job(false));
  const std::string after = today();
  const std::string spool = ReadAll(HomeDir() + "/out.prn");
  // The identifier: the machine's adapter address (the stand-in's default)
  // and a time stamp, 26 upper-case hex digits.
  const std::string id = "@PJL SET JOBATTR=\"@DJID=025441564C4E";
  const size_t at = spool.find(id);
  ASSERT_NE(at, std::string::npos);
  const std::string rest = spool.substr(at + id.size(), 16);
  EXPECT_EQ(rest.find_first_not_of("0123456789ABCDEF"), 14u) << rest;
  EXPECT_EQ(rest.substr(14, 2), "\"\r");
  const bool dated = spool.find("@PJL SET JOBATTR=\"@DATE=" + before + "\"\r\n") != std::string::npos ||
                     spool.find("@PJL SET JOBATTR=\"@DATE=" + after + "\"\r\n") != std::string::npos;
  EXPECT_TRUE(dated) << before;
}

}  // namespace
