// Fuzz target: the names a job's PJL header carries from outside the driver
// (document, custom job name, user, recipient user, department, host),
// written by the shipped command templates. The header must keep the lines
// of the same job with plain names: only a name's own value may differ, and
// it stays within its field, without quotes, control characters or malformed
// UTF-8. The input: a flags byte (bit 0: the custom job name), six 16-bit
// little-endian lengths, then the names' bytes one after the other: UTF-16LE
// units for all but the department, whose bytes are its ANSI text.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <standin/control.h>

#include "capture_device.h"
#include "drender.h"
#include "fuzz_support.h"
#include "job/command_templates.h"
#include "job/pjl_header.h"
#include "output/page_store.h"
#include "pdev.h"
#include "testing/pjl_header_check.h"

namespace {

enum { kDocument, kJobName, kUser, kRecipient, kDepartment, kHost, kFields };

const std::vector<PjlTextField> kTextFields = {
    {"@PJL SET JOBNAME=\"", 80, false},       {"@PJL SET USERNAME=\"", 80, false},
    {"@PJL SET JOBATTR=\"@USER=", 64, false}, {"@PJL SET JOBATTR=\"@DEPT=", 8, false},
    {"@PJL SET JOBATTR=\"@HOST=", 64, true},
};

void PutWide(void *pField, size_t cch, const std::u16string &text) {
  std::vector<char16_t> units(cch, 0);
  for (size_t i = 0; i < cch && i < text.size(); ++i) units[i] = text[i];
  memcpy(pField, units.data(), cch * sizeof(char16_t));
}

std::string Header(CaptureDevice &device, bool bCustom, const std::u16string (&wide)[kFields], const std::string &dept) {
  PDEV *p = device.Dev();
  OEMDEV &o = p->Settings.DriverDM.OemDev;
  o.nCopies = 1;
  o.nDuplex = 1;
  o.nRecipientUserType = 1;
  o.nJobName = bCustom ? 1 : 0;
  PutWide(p->szDocName, 260, wide[kDocument]);
  PutWide(o.szJobName, 65, wide[kJobName]);
  PutWide(reinterpret_cast<BYTE *>(&o) + offsetof(OEMDEV, szRecipientUserName), 81, wide[kRecipient]);
  PutWide(reinterpret_cast<BYTE *>(&p->Settings.DevDM) + offsetof(DevDMode, szHostName), 17, wide[kHost]);
  memset(o.szDepartmentName, 0, sizeof o.szDepartmentName);
  memcpy(o.szDepartmentName, dept.data(), std::min(dept.size(), sizeof o.szDepartmentName));
  Standin_SetCurrentUser(wide[kUser].c_str(), nullptr, nullptr);
  device.Drain();
  Job_WritePjlHeader(p);
  PageStore *store = p->pCaptureStore;
  std::string bytes(store->dwHighWater, '\0');
  uint32_t got = 0;
  if (!bytes.empty()) Out_ReadStore(store, 0, bytes.data(), store->dwHighWater, &got);
  device.Drain();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Fuzz_Home();
  static const std::u16string templates = Fuzz_BinDir() + u"TAVLIN_M.XDT";
  static DeviceModel model{};
  if (size < 1 + 2 * kFields) return 0;
  const bool bCustom = data[0] & 1;
  std::u16string wide[kFields];
  std::string dept;
  size_t at = 1 + 2 * kFields;
  for (int f = 0; f < kFields; ++f) {
    size_t cb = data[1 + 2 * f] | static_cast<size_t>(data[2 + 2 * f]) << 8;
    cb = std::min(cb, size - at);
    if (f == kDepartment) {
      dept.assign(reinterpret_cast<const char *>(data + at), cb);
    } else {
      for (size_t i = 0; i + 1 < cb; i += 2) wide[f].push_back(static_cast<char16_t>(data[at + i] | data[at + i + 1] << 8));
    }
    at += cb;
  }

  CaptureDevice device;
  g_Drender.pModel = &model;
  g_Drender.pDeviceOptions = nullptr;
  Job_LoadCommandTemplatesFrom(device.Dev(), templates.c_str());
  if (device.Dev()->pStartCommandTemplates == nullptr) {
    fprintf(stderr, "pjl_names: the command templates cannot be loaded\n");
    abort();
  }
  const std::u16string plain[kFields] = {u"Report", u"Report", u"Report", u"Report", u"", u"Report"};
  const std::string clean = Header(device, bCustom, plain, "1234");
  const std::string hostile = Header(device, bCustom, wide, dept);
  Standin_SetCurrentUser(nullptr, nullptr, nullptr);
  Job_FreeCommandTemplates(device.Dev());
  g_Drender.pModel = nullptr;
  const std::string fault = PjlHeader_CheckAgainstClean(clean, hostile, kTextFields);
  if (!fault.empty()) {
    fprintf(stderr, "pjl_names: %s\n", fault.c_str());
    abort();
  }
  return 0;
}
