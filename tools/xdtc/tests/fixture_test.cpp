// The tests' fixture builder (testing/xdt_fixture.h).
#include "testing/xdt_fixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "xdt_view.h"

namespace {

TEST(XdtFixture, WritesTheCompiledBytes) {
  char pattern[] = "/tmp/xdt-fixture-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string path = std::string(pattern) + "/TAVLIN_D.XDT";
  const char source[] = "section FeatureSetting table\n  Staple = Enable\n";
  ASSERT_TRUE(WriteXdtFixture(path, source));
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, BuildXdtFixture(source));
  XdtView v(written);
  EXPECT_NE(v.FindSection("FeatureSetting"), 0u);
  unlink(path.c_str());
  rmdir(pattern);
}

TEST(XdtFixture, SharedLayoutsAreThereUnlessTurnedOff) {
  const char source[] =
      "section Country records Country\n"
      "  record\n"
      "    LanguageCode = 0x0411\n"
      "  end\n";
  const auto bytes = BuildXdtFixture(source);
  ASSERT_FALSE(bytes.empty());
  XdtView v(bytes);
  EXPECT_EQ(v.I32(v.U32(v.U32(8 + 52 + 8))), 0x0411);
  // Including them again in the source is harmless.
  EXPECT_FALSE(BuildXdtFixture(std::string("include \"layouts.xdts\"\n") + source).empty());

  XdtFixtureOptions bare;
  bare.shared_layouts = false;
  EXPECT_NONFATAL_FAILURE(BuildXdtFixture(source, bare),
                          "XDT fixture does not compile: xdt fixture:1: unknown layout 'Country'");
}

TEST(XdtFixture, ACompileErrorIsATestFailureWithTheLine) {
  std::vector<uint8_t> bytes{1};
  EXPECT_NONFATAL_FAILURE(bytes = BuildXdtFixture("section A table\n  Key = \"open\n"),
                          "xdt fixture:2: unterminated string");
  EXPECT_TRUE(bytes.empty());
  bool written = true;
  EXPECT_NONFATAL_FAILURE(written = WriteXdtFixture("/tmp/never-written.XDT", "bogus\n"), "xdt fixture:1:");
  EXPECT_FALSE(written);
  EXPECT_NE(access("/tmp/never-written.XDT", F_OK), 0);
}

TEST(XdtFixture, AnUnwritablePathIsATestFailure) {
  bool written = true;
  EXPECT_NONFATAL_FAILURE(written = WriteXdtFixture("/nonexistent-dir/TAVLIN_D.XDT", "section S table\n"),
                          "cannot create /nonexistent-dir/TAVLIN_D.XDT");
  EXPECT_FALSE(written);
}

}  // namespace
