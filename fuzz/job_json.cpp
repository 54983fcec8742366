// Fuzz target: a job file, as tavlin print reads it: the streaming reader
// with its limits, then each page's calls played on a memory page (images
// are looked for beside the job, where there are none).
#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "job_file.h"
#include "memory_page.h"
#include "print_job.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::u16string winPath = Fuzz_WriteFile("job.json", data, size);
  (void)winPath;
  const std::string path = Fuzz_Home() + "/job.json";
  MemoryPage page;
  if (!page.Dc()) return 0;
  nlohmann::json header;
  bool pagesArray = false;
  std::string error;
  ReadJobFile(path, JobReadOptions{}, &header, &pagesArray,
              [&](size_t, nlohmann::json &p, std::string &pageError) {
                if (p.is_object() && p.contains("calls")) PlayPageCalls(page.Dc(), p["calls"], Fuzz_Home(), pageError);
                return true;
              },
              error);
  return 0;
}
