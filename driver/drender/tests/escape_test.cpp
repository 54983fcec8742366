// DrvEscape on an enabled device record of the shipped model: the standard
// escapes, the private escapes of the printer interface, the records they
// carry and the bridge to the settings-file exports of the user-interface
// library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <standin/control.h>
#include <standin/engine.h>
#include <win/winspool.h>

#include "drender.h"
#include "job/escapes.h"
#include "hooks.h"
#include "job/job_framing.h"
#include "inter_sheet.h"
#include "output/page_store.h"
#include "printer_setup.h"
#include "testing/driver_fixture.h"
#include "testing/standin_fixture.h"
#include "testing/xl_decoder.h"
#include "output/xl_encode.h"

extern "C" DHPDEV DrvEnablePDEV(DEVMODEW *, LPWSTR, ULONG, HSURF *, ULONG, ULONG *, ULONG, DEVINFO *, HDEV, LPWSTR,
                                HANDLE);
extern "C" void DrvCompletePDEV(DHPDEV, HDEV);
extern "C" void DrvDisablePDEV(DHPDEV);
extern "C" HSURF DrvEnableSurface(DHPDEV);
extern "C" void DrvDisableSurface(DHPDEV);

namespace {

using Bytes = std::vector<BYTE>;

Bytes Dword(uint32_t v) { return {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}; }
uint32_t ReadDword(const BYTE *p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// A device record enabled with the printer's settings, with its surface, as
// GDI holds it for a printer device context.
class EscapeTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    self_ = LoadLibraryW((TestBinDirWin() + u"TAVLIN_F.DLL").c_str());
    ASSERT_NE(self_, nullptr);
    g_Drender = {};
    g_Drender.hModule = self_;
    g_Drender.nDefaultPaperId = -1;
    ASSERT_TRUE(Pdev_AcquireDeviceData());

    std::u16string dir = TestBinDirWin();
    dir.pop_back();
    std::string error;
    PrinterSetup setup;
    setup.name = u"ZT7210 Escapes";
    ASSERT_TRUE(Setup_AddPrinter(setup, dir, error)) << error;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"ZT7210 Escapes"), &printer_, nullptr));
    std::vector<DRVFN> rows(32);
    memcpy(rows.data(), DrvHookTable, sizeof(DrvHookTable));
    hdev_ = Standin_EngCreateDevice(rows.data(), 32);
    ASSERT_NE(hdev_, nullptr);

    GDIINFO gi = {};
    DEVINFO di = {};
    HSURF patterns[HS_DDI_MAX];
    dhpdev_ = DrvEnablePDEV(nullptr, nullptr, HS_DDI_MAX, patterns, sizeof gi, reinterpret_cast<ULONG *>(&gi),
                            sizeof di, &di, nullptr, nullptr, printer_);
    ASSERT_NE(dhpdev_, nullptr) << GetLastError();
    DrvCompletePDEV(dhpdev_, hdev_);
    Standin_EngSetDevicePdev(hdev_, dhpdev_);
    hsurf_ = DrvEnableSurface(dhpdev_);
    ASSERT_NE(hsurf_, nullptr);
    pso_ = EngLockSurface(hsurf_);
    ASSERT_NE(pso_, nullptr);
    p_ = reinterpret_cast<PDEV *>(dhpdev_);
  }
  void TearDown() override {
    if (p_ && p_->pCaptureStore == capture_) p_->pCaptureStore = nullptr;
    if (capture_) Out_DestroyStore(capture_);
    if (pso_) EngUnlockSurface(pso_);
    if (hsurf_) DrvDisableSurface(dhpdev_);
    if (dhpdev_) DrvDisablePDEV(dhpdev_);
    if (hdev_) Standin_EngDeleteDevice(hdev_);
    if (printer_) ClosePrinter(printer_);
    g_Drender.hModule = self_;
    while (g_Drender.nRefCount > 0) Pdev_ReleaseDeviceData();
    if (self_) FreeLibrary(self_);
    StandinTest::TearDown();
  }

  ULONG Esc(ULONG code, const Bytes &in, Bytes *out = nullptr) {
    return DrvEscape(pso_, code, static_cast<ULONG>(in.size()), in.empty() ? nullptr : const_cast<BYTE *>(in.data()),
                     out ? static_cast<ULONG>(out->size()) : 0, out && !out->empty() ? out->data() : nullptr);
  }
  ULONG Query(ULONG code) { return Esc(QUERYESCSUPPORT, {BYTE(code), BYTE(code >> 8)}); }

  Bytes Image() {
    Bytes image(PDEV_SIZE);
    EXPECT_EQ(Esc(ESC_GETPDEV, {}, &image), 1u);
    return image;
  }

  // The record's output goes into a memory store that the test reads.
  void CaptureOutput() {
    capture_ = Out_CreateStore(1, STORE_KIND_MEMORY);
    ASSERT_NE(capture_, nullptr);
    p_->bCaptureMode = 1;
    p_->pCaptureStore = capture_;
  }
  Bytes Captured() {
    Bytes bytes(capture_->dwHighWater);
    uint32_t cbRead = 0;
    if (!bytes.empty()) Out_ReadStore(capture_, 0, bytes.data(), static_cast<uint32_t>(bytes.size()), &cbRead);
    Out_ResetStore(capture_, TRUE);
    return bytes;
  }

  // A folder holding a module the library takes as its own, and optionally
  // a user-interface library beside it.
  void UseDriverFolder(const char *pszName, const char *pszUiLibrary) {
    const std::string dir = HomeDir() + "/" + pszName;
    std::filesystem::create_directories(dir);
    if (pszUiLibrary) std::filesystem::copy_file(DoublePath(pszUiLibrary), dir + "/TAVLIN_U.DLL");
    HMODULE h = LoadLibraryCopy(DoublePath("TAVLIN_F.DLL"), dir + "/TAVLIN_F.DLL");
    ASSERT_NE(h, nullptr);
    modules_.push_back(h);
    g_Drender.hModule = h;
    uiPath_ = WinPath(dir + "/TAVLIN_U.DLL");
  }

  HMODULE self_ = nullptr;
  HANDLE printer_ = nullptr;
  HDEV hdev_ = nullptr;
  DHPDEV dhpdev_ = nullptr;
  HSURF hsurf_ = nullptr;
  SURFOBJ *pso_ = nullptr;
  PDEV *p_ = nullptr;
  PageStore *capture_ = nullptr;
  std::vector<HMODULE> modules_;
  std::u16string uiPath_;

 public:
  ~EscapeTest() override {
    for (HMODULE h : modules_) FreeLibrary(h);
  }
};

TEST_F(EscapeTest, AnInvalidRecordIsRefusedWithoutLookingAtTheCode) {
  std::vector<BYTE> junk(sizeof(PDEV), 0);
  SURFOBJ surface = {};
  surface.dhpdev = reinterpret_cast<DHPDEV>(junk.data());
  Bytes out(4, 0xCC);
  SetLastError(0);
  EXPECT_EQ(DrvEscape(&surface, ESC_SUPPRESSOUTPUT, 0, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  EXPECT_EQ(DrvEscape(nullptr, QUERYESCSUPPORT, 0, nullptr, 4, out.data()), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(std::all_of(junk.begin(), junk.end(), [](BYTE b) { return b == 0; }));
}

// Only the uint16 at the start of the input is the queried code.
TEST_F(EscapeTest, QueryEscSupportAnswersForTheStandardCodesOnly) {
  UseDriverFolder("no_ui", nullptr);
  const std::pair<ULONG, ULONG> cases[] = {
      {QUERYESCSUPPORT, 1}, {SETCOPYCOUNT, 1}, {ESC_SETWATERMARKMODE, 0}, {ESC_GETPDEV, 0},
      {PASSTHROUGH, 0},     {20, 0},           {ESC_SPRINST_SETTINGEXPORT, 0},
  };
  for (auto [code, expected] : cases) EXPECT_EQ(Query(code), expected) << "code " << code;
  EXPECT_EQ(Esc(QUERYESCSUPPORT, {8}), 0u);  // shorter than a uint16
  EXPECT_EQ(Esc(QUERYESCSUPPORT, {}), 0u);
  EXPECT_EQ(Esc(QUERYESCSUPPORT, {17, 0, 0xFF, 0xFF}), 1u);
}

TEST_F(EscapeTest, SetCopyCountKeepsTheCountAndReportsIt) {
  const uint32_t enabled = p_->Settings.DriverDM.OemDev.nCopies;
  Bytes out(4, 0xCC);
  EXPECT_EQ(Esc(SETCOPYCOUNT, {}, &out), 1u);  // no input: the count of the enable
  EXPECT_EQ(ReadDword(out.data()), enabled);

  EXPECT_EQ(Esc(SETCOPYCOUNT, Dword(5)), 1u);
  EXPECT_EQ(p_->nCopyCount, 5);
  Bytes shortOut(3, 0xCC);
  EXPECT_EQ(Esc(SETCOPYCOUNT, {7, 0, 0}, &shortOut), 1u);  // a 3-byte input is no count
  EXPECT_EQ(p_->nCopyCount, 5);
  EXPECT_EQ(shortOut, Bytes(3, 0xCC));
  EXPECT_EQ(Esc(SETCOPYCOUNT, {}, &out), 1u);
  EXPECT_EQ(ReadDword(out.data()), 5u);
  EXPECT_EQ(p_->Settings.DriverDM.OemDev.nCopies, enabled);  // the printed copies come from the settings
}

TEST_F(EscapeTest, GetPdevCopiesTheRecordAtItsFixedPositions) {
  Bytes shortOut(PDEV_SIZE - 1, 0xCC);
  EXPECT_EQ(Esc(ESC_GETPDEV, {}, &shortOut), 0u);
  EXPECT_TRUE(std::all_of(shortOut.begin(), shortOut.end(), [](BYTE b) { return b == 0xCC; }));

  p_->nJobId = 0x1234;
  p_->nSideCounter = 3;
  p_->wCellCounter = 2;
  const Bytes image = Image();
  EXPECT_EQ(image[0], 0x40);
  EXPECT_EQ(image[1], 0x89);
  EXPECT_EQ(ReadDword(&image[4]), uint32_t{PDEV_SIZE});
  EXPECT_EQ(0, memcmp(&image[PDEV_OEMDEV_OFFSET], &p_->Settings.DriverDM.OemDev, sizeof(OEMDEV)));
  EXPECT_EQ(0, memcmp(&image[PDEV_DEVOPTION_OFFSET], &p_->Settings.DevDM.Option, sizeof(DevOption)));
  EXPECT_EQ(ReadDword(&image[PDEV_JOBID_OFFSET]), 0x1234u);
  EXPECT_EQ(static_cast<int32_t>(ReadDword(&image[PDEV_PRINTABLE_WIDTH_OFFSET])), p_->Geometry.nPrintableWidth);
  EXPECT_EQ(static_cast<int32_t>(ReadDword(&image[PDEV_PRINTABLE_HEIGHT_OFFSET])), p_->Geometry.nPrintableHeight);
  EXPECT_GT(p_->Geometry.nPrintableWidth, 0);
  EXPECT_EQ(image[PDEV_CELL_COUNTER_OFFSET], 2);
  EXPECT_EQ(ReadDword(&image[PDEV_SIDE_COUNTER_OFFSET]), 3u);
  EXPECT_EQ(Bytes(&image[PDEV_FORM_FILE_OFFSET], &image[PDEV_FORM_FILE_OFFSET + 8]), Bytes(8, 0xFF));
  EXPECT_EQ(image[PDEV_SIGNATURE2_OFFSET], 0x40);
  EXPECT_EQ(image[PDEV_SIGNATURE2_OFFSET + 1], 0x89);
}

// The escapes that set one flag from a uint32: a shorter input changes
// nothing; a longer one is read for its first 4 bytes.
TEST_F(EscapeTest, DwordEscapesNeedFourBytes) {
  const std::pair<ULONG, int32_t PDEV::*> cases[] = {
      {ESC_SETWATERMARKMODE, &PDEV::bWatermarkMode},   {ESC_SETCLIPBYPASS, &PDEV::bClipBypass},
      {ESC_SETJOBFLAG, &PDEV::nJobFlag},               {ESC_SETTABPROCENABLE, &PDEV::bTabProcEnabled},
      {ESC_SETTABPROCACTIVE, &PDEV::bTabProcDefined},
  };
  for (auto [code, field] : cases) {
    SCOPED_TRACE(code);
    p_->*field = 9;
    EXPECT_EQ(Esc(code, {1, 0, 0}), 0u);
    EXPECT_EQ(Esc(code, {}), 0u);
    EXPECT_EQ(p_->*field, 9);
    EXPECT_EQ(Esc(code, {1, 0, 0, 0, 0xEE}), 1u);
    EXPECT_EQ(p_->*field, 1);
    EXPECT_EQ(Esc(code, Dword(0)), 1u);
    EXPECT_EQ(p_->*field, 0);
  }
}

TEST_F(EscapeTest, JobIdAndDateStampAreCutAndTerminated) {
  const std::string id40 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";
  EXPECT_EQ(Esc(ESC_SETJOBID, Bytes(id40.begin(), id40.end())), 1u);
  EXPECT_EQ(std::string(p_->szJobIdText), id40.substr(0, 26));
  EXPECT_EQ(Esc(ESC_SETJOBID, Bytes(26, 'x')), 0u);  // 27 bytes needed
  EXPECT_EQ(std::string(p_->szJobIdText), id40.substr(0, 26));

  const std::string date = "2026121499";
  EXPECT_EQ(Esc(ESC_SETDATESTAMP, Bytes(date.begin(), date.end())), 1u);
  EXPECT_EQ(std::string(p_->szDateStamp), "20261214");
  EXPECT_EQ(Esc(ESC_SETDATESTAMP, Bytes(8, '1')), 0u);
  EXPECT_EQ(std::string(p_->szDateStamp), "20261214");
}

TEST_F(EscapeTest, SuppressionIsReportedAndNeverCleared) {
  Bytes out(4, 0xCC);
  EXPECT_EQ(Esc(ESC_QUERYSUPPRESSOUTPUT, {}, &out), 1u);
  EXPECT_EQ(ReadDword(out.data()), 0u);
  Bytes shortOut(3, 0xCC);
  EXPECT_EQ(Esc(ESC_QUERYSUPPRESSOUTPUT, {}, &shortOut), 0u);
  EXPECT_EQ(shortOut, Bytes(3, 0xCC));

  EXPECT_EQ(Esc(ESC_SUPPRESSOUTPUT, Dword(0)), 1u);  // the input is ignored
  EXPECT_EQ(Esc(ESC_QUERYSUPPRESSOUTPUT, {}, &out), 1u);
  EXPECT_EQ(ReadDword(out.data()), 1u);
  EXPECT_EQ(Esc(ESC_SUPPRESSOUTPUT, {}), 1u);
  EXPECT_EQ(p_->bOutputSuppressed, 1);
}

// Codes without an effect answer 1 and leave the record as it was; unknown
// codes, the standard escapes that are not answered and an overlay form
// handle that is no file of this process answer 0.
TEST_F(EscapeTest, CodesWithoutAnEffectAndUnknownCodes) {
  const Bytes before = Image();
  const std::pair<ULONG, ULONG> cases[] = {
      {0x30008, 1}, {0x30009, 1}, {0x3000A, 1}, {0x3000F, 1}, {0x30010, 1}, {0x2000E, 1},
      {0x20003, 0}, {0x10002, 0}, {0x40005, 0}, {PASSTHROUGH, 0}, {20, 0}, {ESC_SETFORMFILEHANDLE, 0},
  };
  for (auto [code, expected] : cases) {
    Bytes out(8, 0xCC);
    EXPECT_EQ(Esc(code, Bytes(16, 0x5A), &out), expected) << "code " << std::hex << code;
    EXPECT_EQ(out, Bytes(8, 0xCC));
  }
  EXPECT_EQ(Image(), before);
}

TEST_F(EscapeTest, CredentialsReachTheirMembersOnly) {
  JobCredentials c;
  BYTE *raw = reinterpret_cast<BYTE *>(&c);
  for (size_t i = 0; i < sizeof c; ++i) raw[i] = static_cast<BYTE>(i * 7 + 1);
  const OEMDEV before = p_->Settings.DriverDM.OemDev;
  EXPECT_EQ(Esc(ESC_SETUSERCREDENTIALS, Bytes(raw, raw + sizeof c - 1)), 0u);
  EXPECT_EQ(0, memcmp(&before, &p_->Settings.DriverDM.OemDev, sizeof before));

  EXPECT_EQ(Esc(ESC_SETUSERCREDENTIALS, Bytes(raw, raw + sizeof c)), 1u);
  struct Member {
    size_t oemdev, credentials, size;
  };
  const Member members[] = {
      {offsetof(OEMDEV, nRecipientUserType), offsetof(JobCredentials, nRecipientUserType), 1},
      {offsetof(OEMDEV, szRecipientUserName), offsetof(JobCredentials, szRecipientUserName), 162},
      {offsetof(OEMDEV, byRecipientPassword), offsetof(JobCredentials, byRecipientPassword), 81},
      {offsetof(OEMDEV, nRecipientPasswordLen), offsetof(JobCredentials, nRecipientPasswordLen), 2},
      {offsetof(OEMDEV, szDepartmentName), offsetof(JobCredentials, szDepartmentName), 9},
      {offsetof(OEMDEV, byDepartmentPassword), offsetof(JobCredentials, byDepartmentPassword), 73},
      {offsetof(OEMDEV, nDepartmentPasswordLen), offsetof(JobCredentials, nDepartmentPasswordLen), 2},
      {offsetof(OEMDEV, nServerSetting), offsetof(JobCredentials, nServerSetting), 2},
      {offsetof(OEMDEV, bySecPassword), offsetof(JobCredentials, bySecPassword), 73},
      {offsetof(OEMDEV, nSecPasswordLen), offsetof(JobCredentials, nSecPasswordLen), 2},
  };
  // Every member holds its field; every other byte of the record is as it was.
  Bytes expected(reinterpret_cast<const BYTE *>(&before), reinterpret_cast<const BYTE *>(&before) + sizeof before);
  for (const Member &m : members) memcpy(&expected[m.oemdev], raw + m.credentials, m.size);
  const BYTE *now = reinterpret_cast<const BYTE *>(&p_->Settings.DriverDM.OemDev);
  EXPECT_EQ(Bytes(now, now + sizeof(OEMDEV)), expected);
}

// The job's settings are replaced only by a whole record with a valid size,
// header, model and checksum.
TEST_F(EscapeTest, SetOemDevTakesOnlyAValidRecord) {
  OEMDEV valid = p_->Settings.DriverDM.OemDev;
  valid.nCopies = static_cast<uint16_t>(valid.nCopies + 4);
  Odm_StoreChecksum(&valid);
  auto bytesOf = [](const OEMDEV &r) {
    const BYTE *b = reinterpret_cast<const BYTE *>(&r);
    return Bytes(b, b + sizeof r);
  };

  OEMDEV badSum = valid;
  badSum.dwCheckSum += 1;
  OEMDEV badVersion = valid;
  badVersion.dwVersion = 2;
  Odm_StoreChecksum(&badVersion);
  OEMDEV badModel = valid;
  badModel.szModelName[0] = 'Q';
  Odm_StoreChecksum(&badModel);
  OEMDEV badSize = valid;
  badSize.dwPrivateSize = 10000;
  Odm_StoreChecksum(&badSize);
  Bytes shortInput = bytesOf(valid);
  shortInput.pop_back();
  const std::pair<const char *, Bytes> refused[] = {
      {"bad checksum", bytesOf(badSum)}, {"bad header", bytesOf(badVersion)}, {"other model", bytesOf(badModel)},
      {"bad private size", bytesOf(badSize)}, {"10,583 bytes", shortInput}, {"no input", {}},
  };
  const OEMDEV before = p_->Settings.DriverDM.OemDev;
  for (const auto &[name, input] : refused) {
    EXPECT_EQ(Esc(ESC_SETOEMDEV, input), 0u) << name;
    EXPECT_EQ(0, memcmp(&before, &p_->Settings.DriverDM.OemDev, sizeof before)) << name;
  }

  Bytes longer = bytesOf(valid);
  longer.resize(longer.size() + 10, 0xEE);
  EXPECT_EQ(Esc(ESC_SETOEMDEV, longer), 1u);
  EXPECT_EQ(0, memcmp(&valid, &p_->Settings.DriverDM.OemDev, sizeof valid));
  EXPECT_EQ(p_->Settings.DriverDM.OemDev.nCopies, valid.nCopies);
}

TEST_F(EscapeTest, SetDeviceOptionTakesABlockWhoseCountsFit) {
  DevOption valid = p_->Settings.DevDM.Option;
  valid.nOptionCount = 64;
  valid.nEncryptionKeyLen = 73;
  valid.nOptionValue[63] = 2;
  auto bytesOf = [](const DevOption &r) {
    const BYTE *b = reinterpret_cast<const BYTE *>(&r);
    return Bytes(b, b + sizeof r);
  };
  DevOption tooManyOptions = valid, negativeCount = valid, longKey = valid, negativeKey = valid;
  tooManyOptions.nOptionCount = 65;
  negativeCount.nOptionCount = -1;
  longKey.nEncryptionKeyLen = 74;
  negativeKey.nEncryptionKeyLen = -2;
  Bytes shortInput = bytesOf(valid);
  shortInput.pop_back();
  const DevOption before = p_->Settings.DevDM.Option;
  for (const Bytes &input : {bytesOf(tooManyOptions), bytesOf(negativeCount), bytesOf(longKey),
                             bytesOf(negativeKey), shortInput, Bytes{}}) {
    EXPECT_EQ(Esc(ESC_SETDEVICEOPTION, input), 0u);
    EXPECT_EQ(0, memcmp(&before, &p_->Settings.DevDM.Option, sizeof before));
  }
  EXPECT_EQ(Esc(ESC_SETDEVICEOPTION, bytesOf(valid)), 1u);
  EXPECT_EQ(0, memcmp(&valid, &p_->Settings.DevDM.Option, sizeof valid));
}

// The entry count and the entries pointer of a chapter list (copied: the
// header is packed).
std::pair<uint32_t, const BYTE *> ListHeader(const void *pList) {
  const InterSheetListData *header = static_cast<const InterSheetListData *>(pList);
  const uint32_t n = header->nEntryCount;
  const BYTE *entries = reinterpret_cast<const BYTE *>(header->pEntries);
  return {n, entries};
}

// A chapter list block: header with n at 34, then n entries of 574 bytes.
Bytes ChapterBlock(uint32_t n, size_t size) {
  Bytes block(size, 0);
  for (size_t i = 0; i < size; ++i) block[i] = static_cast<BYTE>(i % 251);
  memcpy(&block[CHAPTER_LIST_COUNT_OFFSET], &n, 4);
  return block;
}

TEST_F(EscapeTest, ChapterListIsCopiedWithItsEntriesBehindTheHeader) {
  EXPECT_EQ(Esc(ESC_SETCHAPTERLIST, ChapterBlock(2, 1229)), 0u);
  EXPECT_EQ(Esc(ESC_SETCHAPTERLIST, ChapterBlock(0, 81)), 0u);
  EXPECT_EQ(Esc(ESC_SETCHAPTERLIST, ChapterBlock(0xFFFFFFFF, 4096)), 0u);
  EXPECT_EQ(p_->pChapterList, nullptr);

  const Bytes block = ChapterBlock(2, 1300);
  EXPECT_EQ(Esc(ESC_SETCHAPTERLIST, block), 1u);
  auto list = static_cast<const BYTE *>(p_->pChapterList);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ListHeader(list), std::make_pair(2u, list + 82));
  EXPECT_EQ(0, memcmp(list, block.data(), 38));
  EXPECT_EQ(0, memcmp(list + 46, block.data() + 46, 1230 - 46));

  EXPECT_EQ(Esc(ESC_SETCHAPTERLIST, ChapterBlock(0, 82)), 1u);
  list = static_cast<const BYTE *>(p_->pChapterList);
  EXPECT_EQ(ListHeader(list), std::make_pair(0u, list + 82));
}

// The job header may still read the list it took when a new one arrives:
// that list stays valid until the record is disabled.
TEST_F(EscapeTest, AChapterListInUseOutlivesItsReplacement) {
  ASSERT_EQ(Esc(ESC_SETCHAPTERLIST, ChapterBlock(1, 656)), 1u);
  p_->pChapterListInUse = p_->pChapterList;
  ASSERT_EQ(Esc(ESC_SETCHAPTERLIST, ChapterBlock(3, 82 + 3 * 574)), 1u);
  ASSERT_EQ(Esc(ESC_SETCHAPTERLIST, ChapterBlock(0, 82)), 1u);
  const auto [n, entries] = ListHeader(p_->pChapterListInUse);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(entries[573], BYTE((82 + 573) % 251));

  // A list that cannot be allocated leaves none held; the list in use stays.
  Standin_FailAllocations(1);
  EXPECT_EQ(Esc(ESC_SETCHAPTERLIST, ChapterBlock(0, 82)), 0u);
  Standin_FailAllocations(0);
  EXPECT_EQ(p_->pChapterList, nullptr);
  EXPECT_EQ(ListHeader(p_->pChapterListInUse).first, 1u);
}

TEST_F(EscapeTest, WritingEscapesGoThroughTheOutput) {
  CaptureOutput();
  EXPECT_EQ(Esc(ESC_WRITEPAGEDEFAULTCTM, {}), 1u);
  EXPECT_EQ(Esc(ESC_WRITECLIPTOPAGE, {}), 1u);
  EXPECT_EQ(Captured(), (Bytes{0x74, 0x69}));

  EXPECT_EQ(Esc(ESC_SETPAGEORIGINOFFSET, {100, 0, 0xCE}), 0u);
  EXPECT_TRUE(Captured().empty());
  EXPECT_EQ(Esc(ESC_SETPAGEORIGINOFFSET, {100, 0, 0xCE, 0xFF}), 1u);
  EXPECT_EQ(p_->nPageOriginX, 100);
  EXPECT_EQ(p_->nPageOriginY, -50);
  std::vector<XlDecOp> ops;
  std::string error;
  const Bytes bytes = Captured();
  ASSERT_TRUE(XlDecode(bytes, &ops, &error)) << error;
  EXPECT_EQ(XlListing(ops), "SetPageOrigin PageOrigin=sint16_xy{100,-50}\n");

  p_->dwPageMarks = 1;
  EXPECT_EQ(Esc(ESC_RESETDRAWSTATE, {}), 1u);
  EXPECT_EQ(p_->dwPageMarks, 0u);
}

// The tab content between the begin and the end of the tab stream becomes
// the user stream "TABPROC" in the output that was in use before.
TEST_F(EscapeTest, TabStreamIsCapturedAndDefined) {
  CaptureOutput();
  EXPECT_EQ(Esc(ESC_ENDTABPROC, {}), 1u);  // no tab stream open: nothing happens
  EXPECT_EQ(p_->pCaptureStore, capture_);
  EXPECT_TRUE(Captured().empty());

  EXPECT_EQ(Esc(ESC_BEGINTABPROC, {}), 1u);
  EXPECT_EQ(p_->bTabProcDefined, 1);
  EXPECT_NE(p_->pCaptureStore, capture_);
  EXPECT_EQ(Esc(ESC_WRITECLIPTOPAGE, {}), 1u);
  EXPECT_EQ(Esc(ESC_BEGINTABPROC, {}), 1u);  // a second begin goes on in the same stream
  EXPECT_EQ(Esc(ESC_WRITEPAGEDEFAULTCTM, {}), 1u);
  EXPECT_EQ(Esc(ESC_ENDTABPROC, {}), 1u);
  EXPECT_EQ(p_->pCaptureStore, capture_);
  EXPECT_EQ(p_->bCaptureMode, 1);
  EXPECT_EQ(p_->pSavedCaptureStore, nullptr);

  std::vector<XlDecOp> ops;
  std::string error;
  const Bytes bytes = Captured();
  ASSERT_TRUE(XlDecode(bytes, &ops, &error)) << error;
  EXPECT_EQ(XlListing(ops),
            "PushGS\n"
            "BeginStream StreamName=ubyte_array[7]\"TABPROC\"\n"
            "ReadStream StreamDataLength=uint32{19} dataLength[19]\n"
            "EndStream\n"
            "PopGS\n");
  ASSERT_EQ(ops.size(), 5u);
  const std::vector<uint8_t> &data = ops[2].data;
  ASSERT_EQ(data.size(), 19u);
  EXPECT_EQ(std::string(data.begin(), data.begin() + 16), ") HP-PCL XL;2;1\n");
  std::vector<XlDecOp> inner;
  ASSERT_TRUE(XlDecodeStream(data, &inner, &error)) << error;
  EXPECT_EQ(XlListing(inner), "SetClipToPage\nPushGS\nSetPageDefaultCTM\n");
}

// The tab stream printed as a page of its own does not count as a side.
TEST_F(EscapeTest, TabStreamPageIsAPageOfItsOwn) {
  CaptureOutput();
  p_->nSideCounter = 4;
  p_->bClipBypass = 0;
  EXPECT_EQ(Esc(ESC_EXECTABPROC, {}), 1u);
  EXPECT_EQ(p_->nSideCounter, 4);
  EXPECT_EQ(p_->bClipBypass, 0);
  std::vector<XlDecOp> ops;
  std::string error;
  const Bytes bytes = Captured();
  ASSERT_TRUE(XlDecode(bytes, &ops, &error)) << error;
  std::vector<std::string> names;
  for (const XlDecOp &op : ops) names.push_back(op.Name());
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names.front(), "BeginPage");
  EXPECT_EQ(names.back(), "EndPage");
  ASSERT_EQ(std::count(names.begin(), names.end(), "ExecStream"), 1);
  const XlDecOp &exec = *std::find_if(ops.begin(), ops.end(), [](const XlDecOp &op) { return op.Name() == "ExecStream"; });
  EXPECT_EQ(exec.Listing(), "ExecStream StreamName=ubyte_array[7]\"TABPROC\"");
}

// A tab stream that is never ended is dropped with the record.
TEST_F(EscapeTest, AnOpenTabStreamGoesWithTheRecord) {
  CaptureOutput();
  EXPECT_EQ(Esc(ESC_BEGINTABPROC, {}), 1u);
  EXPECT_EQ(Esc(ESC_WRITECLIPTOPAGE, {}), 1u);
  Pdev_FreeDeviceResources(p_);  // as the disable does
  EXPECT_EQ(p_->pCaptureStore, capture_);
  EXPECT_EQ(p_->bTabCaptureOpen, 0);
  EXPECT_EQ(Captured(), Bytes{0x61});  // PushGS only
}

// A tab stream still open when the job ends is dropped before the job is
// closed: the job is not left on the tab stream's store.
TEST_F(EscapeTest, AnOpenTabStreamIsDroppedAtTheEndOfTheJob) {
  ASSERT_EQ(p_->bCaptureMode, 0);
  EXPECT_EQ(Esc(ESC_BEGINTABPROC, {}), 1u);
  ASSERT_EQ(p_->bTabCaptureOpen, 1);
  Xl_FrameJobEnd(p_);
  EXPECT_EQ(p_->bTabCaptureOpen, 0);
  EXPECT_EQ(p_->bCaptureMode, 0);
  EXPECT_EQ(p_->pCaptureStore, nullptr);
  EXPECT_EQ(p_->pSavedCaptureStore, nullptr);
}

TEST_F(EscapeTest, PageEntryFlagNeedsFiveBytes) {
  EXPECT_EQ(Esc(ESC_SETPAGEENTRYFLAG, {0, 0, 0, 0}), 0u);
  const Bytes before = Image();
  EXPECT_EQ(Esc(ESC_SETPAGEENTRYFLAG, {0, 0, 0, 0, 1}), 1u);  // no page stored: nothing changes
  EXPECT_EQ(Image(), before);
}

// ---- the bridge to the user-interface library ---------------------------------------

Bytes ToolBlock(const std::string &path, const std::string &printer) {
  Bytes block(SPRINST_BLOCK_SIZE, 0);
  memcpy(&block[SPRINST_PATH_OFFSET], path.data(), std::min<size_t>(path.size(), SPRINST_FIELD_SIZE));
  memcpy(&block[SPRINST_PRINTER_OFFSET], printer.data(), std::min<size_t>(printer.size(), SPRINST_FIELD_SIZE));
  return block;
}

TEST_F(EscapeTest, BridgeWithoutTheLibraryOrItsExportAnswersZero) {
  for (const char *ui : {static_cast<const char *>(nullptr), "TAVLIN_F.DLL"}) {
    SCOPED_TRACE(ui ? "library without the exports" : "no library");
    UseDriverFolder(ui ? "no_exports" : "no_library", ui);
    for (ULONG code = ESC_SPRINST_FIRST; code <= ESC_SPRINST_LAST; ++code) {
      EXPECT_EQ(Query(code), 0u);
      Bytes out(4, 0xCC);
      EXPECT_EQ(Esc(code, ToolBlock("C:\\s.set", "P"), &out), 0u);
      EXPECT_EQ(out, Bytes(4, 0xCC));
    }
  }
}

TEST_F(EscapeTest, BridgeCallsTheSettingsExportsWithBoundedStrings) {
  UseDriverFolder("with_ui", "TAVLIN_U.DLL");
  HMODULE ui = LoadLibraryW(uiPath_.c_str());  // keeps the double's record of the last call
  ASSERT_NE(ui, nullptr);
  modules_.push_back(ui);
  auto lastCall = [&] {
    auto fn = reinterpret_cast<LPCSTR (*)()>(GetProcAddress(ui, "TestDouble_LastSprinstCall"));
    return std::string(fn());
  };

  for (ULONG code = ESC_SPRINST_FIRST; code <= ESC_SPRINST_LAST; ++code) EXPECT_EQ(Query(code), 1u) << code;
  const std::pair<ULONG, const char *> calls[] = {
      {ESC_SPRINST_SETTINGEXPORT, "SettingExport"},
      {ESC_SPRINST_SETTINGIMPORT, "SettingImport"},
      {ESC_SPRINST_PERSONALINFOIMPORT, "PersonalInfoImport"},
      {ESC_SPRINST_DEFAULTSETTING, "DefaultSetting"},
  };
  for (auto [code, name] : calls) {
    Bytes out(4, 0xCC);
    EXPECT_EQ(Esc(code, ToolBlock("C:\\presets\\a.set", "ZT7210 Escapes"), &out), 1u);
    EXPECT_EQ(lastCall(), std::string(name) + "|ZT7210 Escapes|C:\\presets\\a.set");
    EXPECT_EQ(ReadDword(out.data()), 16u);  // the double's result code: the path's length
  }

  // Short input or output: refused, output untouched, nothing called.
  Bytes out(4, 0xCC);
  Bytes shortBlock = ToolBlock("C:\\b.set", "Q");
  shortBlock.pop_back();
  EXPECT_EQ(Esc(ESC_SPRINST_SETTINGEXPORT, shortBlock, &out), 0u);
  Bytes shortOut(3, 0xCC);
  EXPECT_EQ(Esc(ESC_SPRINST_SETTINGEXPORT, ToolBlock("C:\\b.set", "Q"), &shortOut), 0u);
  EXPECT_EQ(out, Bytes(4, 0xCC));
  EXPECT_EQ(shortOut, Bytes(3, 0xCC));
  EXPECT_EQ(lastCall(), "DefaultSetting|ZT7210 Escapes|C:\\presets\\a.set");

  // Fields without a terminator end inside their 4,096 bytes.
  EXPECT_EQ(Esc(ESC_SPRINST_SETTINGEXPORT, ToolBlock(std::string(5000, 'p'), std::string(4096, 'n')), &out), 1u);
  EXPECT_EQ(lastCall(), "SettingExport|" + std::string(4095, 'n') + "|" + std::string(4095, 'p'));
  EXPECT_EQ(ReadDword(out.data()), 4095u);
}

TEST_F(EscapeTest, BridgeErrorMessageAlwaysEndsWithATerminator) {
  UseDriverFolder("with_ui", "TAVLIN_U.DLL");
  Bytes one(1, 0xCC);
  EXPECT_EQ(Esc(ESC_SPRINST_GETERRORMSG, Dword(12), &one), 1u);
  EXPECT_EQ(one, Bytes{0});
  Bytes eight(8, 0xCC);
  EXPECT_EQ(Esc(ESC_SPRINST_GETERRORMSG, Dword(12), &eight), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(eight.data())), "message");
  Bytes wide(20, 0xCC);
  EXPECT_EQ(Esc(ESC_SPRINST_GETERRORMSG, Dword(12), &wide), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(wide.data())), "message 12");
  EXPECT_TRUE(std::all_of(wide.begin() + 10, wide.end(), [](BYTE b) { return b == 0; }));

  Bytes none;
  EXPECT_EQ(Esc(ESC_SPRINST_GETERRORMSG, Dword(12), &none), 0u);
  EXPECT_EQ(Esc(ESC_SPRINST_GETERRORMSG, {12, 0, 0}, &wide), 0u);
}

}  // namespace
