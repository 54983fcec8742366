// Fuzz target: a PNG image of a job file, as a page's calls use it: drawn
// stretched and made into a pattern brush.
#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "memory_page.h"
#include "print_job.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Fuzz_WriteFile("image.png", data, size);
  // Each use plays on its own, so that one failing does not hide the other.
  static const nlohmann::json uses[] = {
      nlohmann::json::parse(R"([{"call": "StretchDIBits", "image": "image.png", "dest": [0, 0, 40, 30]}])"),
      nlohmann::json::parse(R"([{"call": "CreatePatternBrush", "image": "image.png", "id": "pattern"},
                                {"call": "SelectObject", "object": "pattern"},
                                {"call": "Rectangle", "rect": [2, 2, 20, 20]}])"),
  };
  MemoryPage page;
  if (!page.Dc()) return 0;
  for (const nlohmann::json &calls : uses) {
    std::string error;
    PlayPageCalls(page.Dc(), calls, Fuzz_Home(), error);
  }
  return 0;
}
