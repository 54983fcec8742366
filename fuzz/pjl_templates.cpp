// Fuzz target: the command-template file (TAVLIN_M.XDT): the BeginPage, job
// start and job end tables are built from it, and every line of them is
// expanded into the job's output as the job header and trailer expand them.
#include "capture_device.h"
#include "fuzz_support.h"
#include "job/command_templates.h"
#include "job/template_expand.h"
#include "pdev.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::u16string path = Fuzz_WriteFile("TAVLIN_M.XDT", data, size);
  CaptureDevice device;
  PDEV *p = device.Dev();
  Job_LoadCommandTemplatesFrom(p, path.c_str());
  for (const CommandTemplateEntry *pTable : {p->pBeginPageTemplates, p->pStartCommandTemplates,
                                              p->pEndCommandTemplates}) {
    for (const CommandTemplateEntry *e = pTable; e && e->szName[0]; ++e)
      for (const CommandValueRow *row = e->pRows; row && row->szName[0]; ++row) {
        Job_WriteTemplateLine(p, row->szText);
        device.Drain();
      }
  }
  Job_FreeCommandTemplates(p);
  return 0;
}
