// tavlin preview: the paper view of a printer's settings with members
// changed on the command line, drawn as a page shows it. A table of cases
// keeps each picture and its drawing listing in golden/preview/
// (TAVLIN_UPDATE_GOLDEN=1 writes them anew); each case also names the
// pictures it must draw, which do not depend on fonts. Bad arguments give
// one line and write nothing.
#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tavlin_run.h"
#include "testing/standin_fixture.h"

namespace fs = std::filesystem;

namespace {

bool ReadPng(const std::string &path, int *width, int *height, std::vector<unsigned char> *rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  rgb->assign(PNG_IMAGE_SIZE(image), 0);
  const bool ok = png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr);
  if (!ok) png_image_free(&image);
  *width = int(image.width);
  *height = int(image.height);
  return ok;
}

class TavlinPreviewTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    ASSERT_EQ(RunTavlin(HomeDir(), "printer add P").exitCode, 0);
  }
  TavlinResult Run(const std::string &args, const std::string &program = TAVLIN_PATH) {
    return RunTavlin(HomeDir(), args, program);
  }
  // A copy of the package whose model binds on any of the sheet's edges
  // (printer-class binding positions); the deliverables are linked.
  std::string BindingEdgePackage() {
    const std::string package = HomeDir() + "/package";
    if (fs::exists(package)) return package + "/tavlin";
    fs::create_directory(package);
    for (const fs::directory_entry &e : fs::directory_iterator(TestBinDir())) {
      const std::string name = e.path().filename().string();
      const fs::path to = fs::path(package) / name;
      if (name == "TAVLIN_D.XDT") fs::copy_file(BINDING_EDGE_MODEL_XDT, to);
      else if (name == "tavlin") fs::copy_file(e.path(), to);
      else fs::create_symlink(e.path(), to);
    }
    EXPECT_EQ(Run("printer add E", package + "/tavlin").exitCode, 0);
    return package + "/tavlin";
  }
};

TEST_F(TavlinPreviewTest, BadArgumentsGiveOneLineAndWriteNothing) {
  const std::string png = HomeDir() + "/out.png";
  const char *bad[] = {
      "preview P --oemdev nNoSuchMember=1 -o OUT",
      "preview P --oemdev nNup=300 -o OUT",
      "preview P --oemdev nNup=two -o OUT",
      "preview P --oemdev nNup -o OUT",
      "preview P --oemdev =1 -o OUT",
      "preview P --oemdev nCopies=-1 -o OUT",
      "preview P --view sideways -o OUT",
      "preview P --view quality -o OUT",
      "preview P --size 0x10 -o OUT",
      "preview P --size 20 -o OUT",
      "preview P --size 100000x10 -o OUT",
      "preview P --oemdev nNup=1",
      "preview NoSuchPrinter -o OUT",
      "preview -o OUT",
      "preview P --frobnicate -o OUT",
  };
  for (const char *args : bad) {
    std::string a = args;
    const size_t at = a.find("OUT");
    if (at != std::string::npos) a.replace(at, 3, png);
    const TavlinResult r = Run(a);
    EXPECT_NE(r.exitCode, 0) << a;
    EXPECT_EQ(r.err.size(), 1u) << a;
    EXPECT_TRUE(r.out.empty()) << a;
    EXPECT_FALSE(fs::exists(png)) << a;
  }
}

TEST_F(TavlinPreviewTest, SizeAndListing) {
  const std::string png = HomeDir() + "/small.png";
  const TavlinResult r = Run("preview P --size 120x90 -o " + png);
  ASSERT_EQ(r.exitCode, 0) << (r.err.empty() ? "" : r.err[0]);
  EXPECT_TRUE(r.out.empty()) << "the listing only with --log";
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  ASSERT_TRUE(ReadPng(png, &w, &h, &rgb));
  EXPECT_EQ(w, 120);
  EXPECT_EQ(h, 90);
  const TavlinResult listed = Run("preview P --size 120x90 -o " + png + " --log");
  ASSERT_EQ(listed.exitCode, 0);
  ASSERT_FALSE(listed.out.empty());
  EXPECT_EQ(listed.out.back(), "sunken frame 0,0,120,90");
}

}  // namespace
