// tavlin fonts: the family list of the font library and the device fonts the
// rendering library loads, for a printer of the package; errors are one line.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tavlin_run.h"
#include "testing/standin_fixture.h"
#include "xl_font_resources.h"

namespace {

class TavlinFontsTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    // Enabling a device builds its settings through the user-interface library.
    if (!std::filesystem::exists(TestBinDir() + "/TAVLIN_U.DLL"))
      GTEST_SKIP() << "TAVLIN_U.DLL is not built: no device can be enabled";
  }
  TavlinResult Run(const std::string &args) { return RunTavlin(HomeDir(), args); }
};

TEST_F(TavlinFontsTest, FamiliesAndDeviceFontsOfAPrinter) {
  ASSERT_EQ(Run("printer add P").exitCode, 0);
  TavlinResult r = Run("fonts P");
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_TRUE(r.err.empty());
  ASSERT_EQ(r.out.size(), 1u + 32 + 1 + 128);
  EXPECT_EQ(r.out[0], "families = 32");
  for (int f = 0; f < 32; ++f) {
    const XL_FONT_FAMILY &fam = g_XLFontFamilies[f];
    EXPECT_EQ(r.out[1 + f], "  " + std::to_string(f + 1) + " \"" + fam.pszName + "\" charset " +
                                std::to_string(fam.jCharSet));
  }
  EXPECT_EQ(r.out[33], "devicefonts = 128");
  const char *const styles[4] = {"", " Bold", " Italic", " Bold Italic"};
  for (int i = 0; i < 128; ++i) {
    const XL_FONT_FAMILY &fam = g_XLFontFamilies[i / 4];
    const std::string pcl = fam.apszPclName[i % 4];
    const bool bold = (i % 4 == 1 || i % 4 == 3) && pcl.size() >= 18 && pcl[17] == 'B';
    const bool italic = (i % 4 >= 2) && pcl.size() == 19 && pcl[18] == 'I';
    const int symset = i >= 76 && i <= 83     ? 621
                       : i >= 100 && i <= 103 ? 18540
                       : i >= 108 && i <= 111 ? 460
                       : i >= 112             ? 619
                                              : 629;
    char pitch[8];
    snprintf(pitch, sizeof pitch, "0x%02X", fam.jPitchAndFamily);
    const std::string expected = "  " + std::to_string(i + 1) + " \"" + pcl.substr(0, 16) + "\" \"" + fam.pszName +
                                 styles[i % 4] + "\" charset " + std::to_string(fam.jCharSet) + " pitch " + pitch +
                                 " symbolset " + std::to_string(symset) + " simulated " +
                                 (bold && italic ? "BI" : bold ? "B" : italic ? "I" : "-");
    EXPECT_EQ(r.out[34 + i], expected);
  }
}

TEST_F(TavlinFontsTest, ErrorsAreOneLine) {
  TavlinResult r = Run("fonts");
  EXPECT_EQ(r.exitCode, 1);
  ASSERT_EQ(r.err.size(), 1u);
  EXPECT_EQ(r.err[0], "tavlin: fonts needs one printer name (see tavlin fonts --help)");
  r = Run("fonts Nobody");
  EXPECT_EQ(r.exitCode, 1);
  ASSERT_EQ(r.err.size(), 1u);
  EXPECT_EQ(r.err[0].rfind("tavlin: cannot open printer 'Nobody'", 0), 0u) << r.err[0];
  EXPECT_TRUE(r.out.empty());
}

}  // namespace
