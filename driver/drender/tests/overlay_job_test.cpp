// An overlay form made by one print job and used by the next, on an enabled
// device record whose output reaches real spooler jobs: the form-creation job
// writes its first page into the handed-over form file and nothing to the
// spooler; the job that uses the form defines its stream once and executes
// it on the chosen pages.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <win/winreg.h>

#include "device_fixture.h"
#include "hooks.h"
#include "imposition/overlay_form.h"
#include "job_status.h"
#include "testing/xl_decoder.h"
#include "user_key.h"

namespace {

std::vector<uint8_t> ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class OverlayJobTest : public DeviceRecordTest {
 protected:
  void TearDown() override {
    if (surface_) EngUnlockSurface(surface_);
    if (dhpdev_) {
      DrvDisableSurface(dhpdev_);
      DrvDisablePDEV(dhpdev_);
    }
    DeviceRecordTest::TearDown();
  }

  PDEV *Enable() {
    GDIINFO gi = {};
    DEVINFO di = {};
    dhpdev_ = DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof(gi), reinterpret_cast<ULONG *>(&gi), sizeof(di), &di,
                            nullptr, nullptr, printer_);
    EXPECT_NE(dhpdev_, nullptr);
    if (!dhpdev_) return nullptr;
    DrvCompletePDEV(dhpdev_, hdev_);
    Standin_EngSetDevicePdev(hdev_, dhpdev_);
    surface_ = EngLockSurface(DrvEnableSurface(dhpdev_));
    return reinterpret_cast<PDEV *>(dhpdev_);
  }

  DWORD StartJob() {
    DOC_INFO_1W doc = {const_cast<LPWSTR>(u"overlay"), nullptr, const_cast<LPWSTR>(u"RAW")};
    return StartDocPrinterW(printer_, 1, reinterpret_cast<BYTE *>(&doc));
  }

  // Prints nPages pages as one document of spooler job dwJob; its spool file.
  std::vector<uint8_t> PrintPages(DWORD dwJob, int nPages, BOOL *pbEnd = nullptr) {
    EXPECT_TRUE(DrvStartDoc(surface_, const_cast<LPWSTR>(u"Doc"), dwJob));
    for (int i = 0; i < nPages; ++i) {
      EXPECT_TRUE(DrvStartPage(surface_));
      EXPECT_TRUE(DrvSendPage(surface_));
    }
    const BOOL bEnd = DrvEndDoc(surface_, 0);
    if (pbEnd) *pbEnd = bEnd;
    EndDocPrinter(printer_);
    char path[1024];
    EXPECT_TRUE(Standin_GetJobSpoolFile(dwJob, path, sizeof(path)));
    return ReadAll(path);
  }

  DHPDEV dhpdev_ = nullptr;
  SURFOBJ *surface_ = nullptr;
};

TEST_F(OverlayJobTest, FormMadeByOneJobIsLaidUnderTheNextJobsPages) {
  PDEV *p = Enable();
  ASSERT_NE(p, nullptr);
  OEMDEV &r = p->Settings.DriverDM.OemDev;

  // The form file with its header, as the printer interface creates it.
  const std::string formPath = HomeDir() + "/letterhead.wfd";
  std::vector<uint8_t> header(224, 0);
  memcpy(header.data(), "WFD1", 4);
  header[4] = 2;
  header[6] = 224;
  std::ofstream(formPath, std::ios::binary).write(reinterpret_cast<const char *>(header.data()), header.size());
  const std::u16string winPath = u"Z:" + [&] {
    std::u16string s;
    for (char c : formPath) s += c == '/' ? u'\\' : static_cast<char16_t>(c);
    return s;
  }();
  HANDLE hForm = CreateFileW(winPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             0, nullptr);
  ASSERT_NE(hForm, INVALID_HANDLE_VALUE);
  ASSERT_NE(SetFilePointer(hForm, 224, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(DrvEscape(surface_, 0x40001, sizeof(hForm), &hForm, 0, nullptr), 1u);

  // The form-creation job of three pages: the first page becomes the body.
  r.bCreateForm = 1;
  const DWORD dwFormJob = StartJob();
  EXPECT_TRUE(PrintPages(dwFormJob, 3).empty());
  EXPECT_EQ(p->hFormFile, INVALID_HANDLE_VALUE);  // written and closed
  const std::vector<uint8_t> form = ReadAll(formPath);
  ASSERT_GT(form.size(), 224u);
  std::vector<XlDecOp> body;
  std::string error;
  EXPECT_TRUE(XlDecode(std::vector<uint8_t>(form.begin() + 224, form.end()), &body, &error)) << error;
  for (const XlDecOp &op : body) {
    EXPECT_NE(op.Name(), "BeginPage");
    EXPECT_NE(op.Name(), "EndPage");
  }

  // The form list of the printer's per-user key names the file as "Form1".
  r.bCreateForm = 0;
  const DWORD dwJob = StartJob();
  p->nJobId = static_cast<int32_t>(dwJob);
  WCHAR szKey[FORM_KEY_PATH_CCH];
  ASSERT_TRUE(Form_GetFormKeyPath(p, szKey));
  HKEY hKey = nullptr;
  ASSERT_EQ(Reg_CreateUserKey(nullptr, nullptr, szKey, &hKey), static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(RegSetValueExW(hKey, u"Form1", 0, REG_SZ, reinterpret_cast<const BYTE *>(winPath.c_str()),
                           static_cast<DWORD>((winPath.size() + 1) * sizeof(char16_t))),
            ERROR_SUCCESS);
  RegCloseKey(hKey);

  // Overlay on even pages, behind the page content.
  r.bOverlay = 1;
  r.nFormListPos = 0;
  r.nOverlay = 4;
  r.nFormLaying = 0;
  BOOL bEnd = FALSE;
  const std::vector<uint8_t> spool = PrintPages(dwJob, 3, &bEnd);
  EXPECT_TRUE(bEnd);
  const std::string text(spool.begin(), spool.end());
  const size_t start = text.find(") HP-PCL XL;");
  const size_t end = text.rfind("\x1B%-12345X@PJL EOJ");
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  std::vector<XlDecOp> ops;
  ASSERT_TRUE(XlDecodeStream(std::vector<uint8_t>(spool.begin() + start, spool.begin() + end), &ops, &error)) << error;
  std::vector<std::string> seen;
  for (const XlDecOp &op : ops) {
    const std::string name = op.Name();
    if (name == "BeginStream" || name == "BeginPage" || name == "EndPage") seen.push_back(name);
    if (name == "ExecStream") seen.push_back("ExecStream " + op.Find("StreamName")->value.Text());
    if (name == "ReadStream") {
      EXPECT_EQ(op.data.size(), form.size() - 224 + 16);
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"BeginStream", "BeginPage", "EndPage", "BeginPage", "ExecStream O0",
                                            "EndPage", "BeginPage", "EndPage"}));
}

// A form-creation job that was handed no form file writes nothing and
// fails; the job's status text says why, unless the printer interface
// already told the user its own reason.
TEST_F(OverlayJobTest, FormCreationWithoutAFileWritesNothingAndFails) {
  PDEV *p = Enable();
  ASSERT_NE(p, nullptr);
  p->Settings.DriverDM.OemDev.bCreateForm = 1;
  const DWORD dwJob = StartJob();
  BOOL bEnd = TRUE;
  EXPECT_TRUE(PrintPages(dwJob, 1, &bEnd).empty());
  EXPECT_FALSE(bEnd);
  WCHAR szText[JOB_STATUS_TEXT_CCH];
  ASSERT_TRUE(Job_GetStatusText(printer_, dwJob, szText, JOB_STATUS_TEXT_CCH));
  EXPECT_EQ(std::u16string(szText), u"no overlay form file was opened for the form's page: nothing was written");

  const DWORD dwTold = StartJob();
  ASSERT_TRUE(Job_SetStatusText(printer_, dwTold, u"no overlay form file was chosen"));
  EXPECT_TRUE(PrintPages(dwTold, 1, &bEnd).empty());
  EXPECT_FALSE(bEnd);
  ASSERT_TRUE(Job_GetStatusText(printer_, dwTold, szText, JOB_STATUS_TEXT_CCH));
  EXPECT_EQ(std::u16string(szText), u"no overlay form file was chosen");
}

// A captured document ended while its only page is open stores that page
// without content; its replay stops before the trailer and the document
// fails instead of reporting success.
TEST_F(OverlayJobTest, ReplayThatStopsBeforeTheTrailerFailsTheDocument) {
  PDEV *p = Enable();
  ASSERT_NE(p, nullptr);
  p->Settings.DriverDM.OemDev.bNup = 1;
  p->Settings.DriverDM.OemDev.nNup = 7;  // a poster: captured
  const DWORD dwJob = StartJob();
  EXPECT_TRUE(DrvStartDoc(surface_, const_cast<LPWSTR>(u"Doc"), dwJob));
  EXPECT_TRUE(DrvStartPage(surface_));
  EXPECT_FALSE(DrvEndDoc(surface_, 0));
  EndDocPrinter(printer_);
  char path[1024];
  ASSERT_TRUE(Standin_GetJobSpoolFile(dwJob, path, sizeof(path)));
  const std::vector<uint8_t> spool = ReadAll(path);
  const std::string text(spool.begin(), spool.end());
  EXPECT_EQ(text.find("@PJL EOJ"), std::string::npos);

  // The next document on the same record prints normally: its page starts
  // from the page state, not from what the open page left cached.
  BOOL bEnd = FALSE;
  const std::vector<uint8_t> next = PrintPages(StartJob(), 1, &bEnd);
  EXPECT_TRUE(bEnd);
  EXPECT_NE(std::string(next.begin(), next.end()).find("@PJL EOJ"), std::string::npos);
}

}  // namespace
