// Fuzz target: an overlay form file, as a job with an overlay reads it: the
// header, the body checked and copied into a page store, and a body the
// check takes sent as the form's stream.
#include <vector>

#include "capture_device.h"
#include "fuzz_support.h"
#include "imposition/form_body.h"
#include "imposition/overlay_form.h"
#include "imposition/page_capture.h"
#include "job/tab_stream.h"
#include "output/page_store.h"
#include "pdev.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::u16string path = Fuzz_WriteFile("form.wfd", data, size);
  BYTE header[FORM_HEADER_SIZE_V2];
  if (!Form_ReadFormFileHeader(path.c_str(), header)) return 0;
  PageStore *pStore = Out_CreateStore(1, STORE_KIND_MEMORY);
  if (!pStore) return 0;
  FormBodyCheck check;
  if (Form_CopyFileToStore(path.c_str(), static_cast<DWORD>(header[6] | header[7] << 8), pStore, &check)) {
    CaptureDevice device;
    PageEntry form;
    Out_InitPageEntry(&form, 0, pStore, nullptr);
    std::vector<BYTE> buffer(IMP_REPLAY_BUFFER_SIZE);
    Imp_DefineStream(device.Dev(), &form, "O0", buffer.data());
  }
  Out_DestroyStore(pStore);
  return 0;
}
