#include "golden_picture.h"

#include <png.h>

#include <cstdlib>

#include "standin/ui_snapshot.h"

bool ReadPng(const std::string &path, int *width, int *height, std::vector<unsigned char> *rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  rgb->assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  *width = int(image.width);
  *height = int(image.height);
  return true;
}

bool UpdatingGoldenPictures() {
  const char *update = getenv("TAVLIN_UPDATE_GOLDEN");
  return update && *update == '1';
}

::testing::AssertionResult MatchesGoldenPicture(HWND window, const std::string &goldenDir, const std::string &name,
                                                const std::string &workDir) {
  std::string golden = goldenDir + "/" + name + ".png";
  if (UpdatingGoldenPictures()) {
    if (!Standin_UiSnapshotPng(window, golden.c_str()))
      return ::testing::AssertionFailure() << "cannot write " << golden << ": " << GetLastError();
    return ::testing::AssertionSuccess() << "wrote " << golden;
  }
  std::string shot = workDir + "/" + name + ".png";
  if (!Standin_UiSnapshotPng(window, shot.c_str()))
    return ::testing::AssertionFailure() << "no picture of " << name << ": " << GetLastError();
  int w = 0, h = 0, gw = 0, gh = 0;
  std::vector<unsigned char> got, want;
  if (!ReadPng(shot, &w, &h, &got)) return ::testing::AssertionFailure() << "cannot read " << shot;
  if (!ReadPng(golden, &gw, &gh, &want)) return ::testing::AssertionFailure() << "cannot read " << golden;
  if (w != gw || h != gh)
    return ::testing::AssertionFailure() << name << " is " << w << "x" << h << ", the golden picture " << gw << "x" << gh;
  size_t differing = 0, first = 0;
  for (size_t i = 0; i + 2 < got.size(); i += 3)
    if (got[i] != want[i] || got[i + 1] != want[i + 1] || got[i + 2] != want[i + 2]) {
      if (!differing) first = i / 3;
      ++differing;
    }
  if (differing)
    return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ, the first at "
                                         << first % size_t(w) << "," << first / size_t(w) << "; picture in " << shot;
  return ::testing::AssertionSuccess();
}
