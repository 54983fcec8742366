#include "xl_output_collector.h"

#include <map>

#include "output/xl_output.h"

namespace {

struct Collected {
  std::vector<uint8_t> bytes;
  int writes = 0;
};

std::map<const PDEV *, Collected> &Buffers() {
  static std::map<const PDEV *, Collected> buffers;
  return buffers;
}

}  // namespace

BOOL WriteOutput(PDEV *pPdev, const void *pData, DWORD cbData) {
  Collected &c = Buffers()[pPdev];
  ++c.writes;
  const uint8_t *p = static_cast<const uint8_t *>(pData);
  if (p && cbData) c.bytes.insert(c.bytes.end(), p, p + cbData);
  return TRUE;
}

std::vector<uint8_t> &CollectedOutput(const PDEV *pPdev) { return Buffers()[pPdev].bytes; }

int CollectedWriteCount(const PDEV *pPdev) { return Buffers()[pPdev].writes; }

void ClearCollectedOutput() { Buffers().clear(); }
