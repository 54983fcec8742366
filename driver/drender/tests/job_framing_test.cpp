// The framing of a job and its pages on an enabled device record whose output
// reaches a real spooler job, and BeginPage's media selection against small
// template tables.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "hooks.h"
#include "job/job_framing.h"
#include "job/page_begin.h"
#include "output/page_store.h"
#include "job/reset_pdev.h"
#include "testing/xl_decoder.h"

namespace {

std::vector<uint8_t> ReadFile(const char *path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string Text(const std::vector<uint8_t> &bytes) { return std::string(bytes.begin(), bytes.end()); }

// A device record enabled with the printer's settings (and optionally changes
// to its DEVMODE) whose output goes to a RAW spooler job.
class JobFramingTest : public DeviceRecordTest {
 protected:
  void TearDown() override {
    if (surface_) EngUnlockSurface(surface_);
    if (dhpdev_) {
      DrvDisableSurface(dhpdev_);
      DrvDisablePDEV(dhpdev_);
    }
    DeviceRecordTest::TearDown();
  }

  // devmode: null for the printer's own settings.
  PDEV *Enable(DEVMODEW *devmode = nullptr) {
    DOC_INFO_1W doc = {const_cast<LPWSTR>(u"framing"), nullptr, const_cast<LPWSTR>(u"RAW")};
    jobId_ = StartDocPrinterW(printer_, 1, reinterpret_cast<BYTE *>(&doc));
    EXPECT_NE(jobId_, 0u);
    GDIINFO gi = {};
    DEVINFO di = {};
    dhpdev_ = DrvEnablePDEV(devmode, nullptr, 0, nullptr, sizeof(gi), reinterpret_cast<ULONG *>(&gi), sizeof(di), &di,
                            nullptr, nullptr, printer_);
    EXPECT_NE(dhpdev_, nullptr);
    if (!dhpdev_) return nullptr;
    DrvCompletePDEV(dhpdev_, hdev_);
    Standin_EngSetDevicePdev(hdev_, dhpdev_);
    HSURF hsurf = DrvEnableSurface(dhpdev_);
    EXPECT_NE(hsurf, nullptr);
    surface_ = EngLockSurface(hsurf);
    return reinterpret_cast<PDEV *>(dhpdev_);
  }

  // The bytes the job has in its spool file so far.
  std::vector<uint8_t> Spooled() {
    char path[1024];
    EXPECT_TRUE(Standin_GetJobSpoolFile(jobId_, path, sizeof(path)));
    return ReadFile(path);
  }

  std::vector<uint8_t> PrintPages(int nPages, FLONG flEnd = 0) {
    EXPECT_TRUE(DrvStartDoc(surface_, const_cast<LPWSTR>(u"Report"), jobId_));
    for (int i = 0; i < nPages; ++i) {
      EXPECT_TRUE(DrvStartPage(surface_));
      EXPECT_TRUE(DrvSendPage(surface_));
    }
    EXPECT_TRUE(DrvEndDoc(surface_, flEnd));
    EngUnlockSurface(surface_);
    surface_ = nullptr;
    EndDocPrinter(printer_);
    return Spooled();
  }

  // The operators of the PCL XL part of a spool file.
  static std::vector<XlDecOp> Decode(const std::vector<uint8_t> &spool, size_t *pStart = nullptr) {
    const std::string text = Text(spool);
    const size_t start = text.find(") HP-PCL XL;");
    EXPECT_NE(start, std::string::npos);
    const size_t end = text.find("\x1B%-12345X", start);
    std::vector<uint8_t> body(spool.begin() + start, end == std::string::npos ? spool.end() : spool.begin() + end);
    std::vector<XlDecOp> ops;
    std::string error;
    EXPECT_TRUE(XlDecodeStream(body, &ops, &error)) << error;
    if (pStart) *pStart = start;
    return ops;
  }

  static std::vector<std::string> Names(const std::vector<XlDecOp> &ops) {
    std::vector<std::string> names;
    for (const XlDecOp &op : ops) names.push_back(op.Name());
    return names;
  }

  static int64_t Attr(const XlDecOp &op, const char *name) {
    const XlDecAttr *a = op.Find(name);
    return a ? a->value.values.at(0) : -1;
  }

  DWORD jobId_ = 0;
  DHPDEV dhpdev_ = nullptr;
  SURFOBJ *surface_ = nullptr;
};

DEVMODEW PublicDevmode(DWORD fields) {
  DEVMODEW dm = {};
  dm.dmSize = sizeof(dm);
  dm.dmSpecVersion = 0x401;
  dm.dmFields = fields;
  return dm;
}

TEST_F(JobFramingTest, TwoPageJobIsFramedOnceWithAPagePairEach) {
  DEVMODEW dm = PublicDevmode(DM_PAPERSIZE | DM_ORIENTATION | DM_DEFAULTSOURCE);
  dm.dmPaperSize = kA4;
  dm.dmOrientation = DMORIENT_PORTRAIT;
  dm.dmDefaultSource = 258;  // the second tray
  ASSERT_NE(Enable(&dm), nullptr);

  // Nothing is written at the start of the document: the header waits for
  // the first page.
  ASSERT_TRUE(DrvStartDoc(surface_, const_cast<LPWSTR>(u"Report"), jobId_));
  EXPECT_TRUE(Spooled().empty());

  const std::vector<uint8_t> spool = PrintPages(2);
  const std::string text = Text(spool);
  EXPECT_EQ(text.rfind("\x1B%-12345X@PJL JOB\r\n", 0), 0u);
  EXPECT_NE(text.find("@PJL ENTER LANGUAGE=PCLXL\r\n) HP-PCL XL;2;1;\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 19), "@PJL EOJ\r\n\x1B%-12345X");

  const std::vector<XlDecOp> ops = Decode(spool);
  std::vector<std::string> frame;
  for (const std::string &name : Names(ops))
    if (name == "BeginSession" || name == "OpenDataSource" || name == "BeginPage" || name == "EndPage" ||
        name == "CloseDataSource" || name == "EndSession")
      frame.push_back(name);
  EXPECT_EQ(frame, (std::vector<std::string>{"BeginSession", "OpenDataSource", "BeginPage", "EndPage", "BeginPage",
                                             "EndPage", "CloseDataSource", "EndSession"}));
  EXPECT_EQ(Names(ops).back(), "EndSession");

  std::vector<const XlDecOp *> begins, ends;
  for (const XlDecOp &op : ops) {
    if (op.Name() == "BeginPage") begins.push_back(&op);
    if (op.Name() == "EndPage") ends.push_back(&op);
  }
  ASSERT_EQ(begins.size(), 2u);
  // The tray is selected once; orientation and size on every page.
  EXPECT_EQ(Attr(*begins[0], "MediaSource"), 5);
  EXPECT_EQ(begins[1]->Find("MediaSource"), nullptr);
  for (const XlDecOp *b : begins) {
    EXPECT_EQ(Attr(*b, "Orientation"), 0);
    EXPECT_EQ(Attr(*b, "MediaSize"), 2);
  }
  EXPECT_EQ(begins[0]->Find("MediaType")->value.Text(), "Plain");
  for (const XlDecOp *e : ends) EXPECT_EQ(Attr(*e, "PageCopies"), 1);
}

TEST_F(JobFramingTest, PageCopiesFollowCollation) {
  struct Case {
    uint8_t collate;
    int64_t pageCopies;
  } cases[] = {{1, 1}, {0, 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(int(c.collate));
    PDEV *p = Enable();
    ASSERT_NE(p, nullptr);
    p->Settings.DriverDM.OemDev.nCopies = 3;
    p->Settings.DriverDM.OemDev.bCollate = c.collate;
    for (const XlDecOp &op : Decode(PrintPages(1))) {
      // Where the printer collates, the job header sets the copies every page carries.
      const int64_t expected = p->nPageCopiesOverride ? p->nPageCopiesOverride : c.pageCopies;
      if (op.Name() == "EndPage") {
        EXPECT_EQ(Attr(op, "PageCopies"), expected);
      }
    }
    DrvDisableSurface(dhpdev_);
    DrvDisablePDEV(dhpdev_);
    dhpdev_ = nullptr;
  }
}

TEST_F(JobFramingTest, AbortedDocumentDropsEverythingAfterTheAbort) {
  ASSERT_NE(Enable(), nullptr);
  ASSERT_TRUE(DrvStartDoc(surface_, nullptr, jobId_));
  ASSERT_TRUE(DrvStartPage(surface_));
  ASSERT_TRUE(DrvSendPage(surface_));
  const std::vector<uint8_t> afterPage = Spooled();
  ASSERT_TRUE(DrvEndDoc(surface_, ED_ABORTDOC));
  EngUnlockSurface(surface_);
  surface_ = nullptr;
  EndDocPrinter(printer_);
  const std::vector<uint8_t> spool = Spooled();
  EXPECT_EQ(spool, afterPage);  // no CloseDataSource, EndSession or trailer
  EXPECT_EQ(Text(spool).find("@PJL EOJ"), std::string::npos);
  // The next document starts afresh.
  PDEV *p = reinterpret_cast<PDEV *>(dhpdev_);
  EXPECT_EQ(p->dwJobState, 0u);
  EXPECT_EQ(p->bJobHeaderWritten, 0);
}

// A spooler write that fails (a full disk) fails the document: DrvEndDoc
// answers FALSE with the spooler's error, once; an aborted document ends as
// asked.
TEST_F(JobFramingTest, AFailedSpoolerWriteFailsTheDocumentWithItsError) {
  for (const FLONG fl : {FLONG(0), FLONG(ED_ABORTDOC)}) {
    SCOPED_TRACE(fl);
    TearDown();
    SetUp();
    ASSERT_NE(Enable(), nullptr);
    ASSERT_TRUE(DrvStartDoc(surface_, nullptr, jobId_));
    ASSERT_TRUE(DrvStartPage(surface_));
    const std::vector<uint8_t> beforeFailure = Spooled();
    Standin_FailPrinterWrites(1, FALSE, ERROR_DISK_FULL);
    ASSERT_TRUE(DrvSendPage(surface_));
    Standin_FailPrinterWrites(0, FALSE, 0);
    ASSERT_TRUE(DrvStartPage(surface_));
    ASSERT_TRUE(DrvSendPage(surface_));
    SetLastError(ERROR_SUCCESS);
    const BOOL ended = DrvEndDoc(surface_, fl);
    if (fl == ED_ABORTDOC) {
      EXPECT_TRUE(ended);
    } else {
      EXPECT_FALSE(ended);
      EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
    }
    EXPECT_EQ(Spooled(), beforeFailure) << "nothing after the failed write";
    // The next document starts afresh.
    ASSERT_TRUE(DrvStartDoc(surface_, nullptr, jobId_));
    EXPECT_TRUE(DrvEndDoc(surface_, 0));
  }
}

TEST_F(JobFramingTest, DocumentNameIsCutTo259Characters) {
  PDEV *p = Enable();
  ASSERT_NE(p, nullptr);
  std::u16string name(300, u'n');
  name[258] = u'x';
  ASSERT_TRUE(DrvStartDoc(surface_, name.data(), 0));
  EXPECT_EQ(std::u16string(p->szDocName), name.substr(0, 259));
  EXPECT_EQ(p->nJobId, 0);
  ASSERT_TRUE(DrvStartDoc(surface_, nullptr, 42));
  EXPECT_EQ(p->nJobId, 42);
  EXPECT_EQ(p->nJobIdCopy, 42);
}

TEST_F(JobFramingTest, HooksRefuseAnInvalidRecord) {
  SURFOBJ bogus = {};
  SetLastError(0);
  EXPECT_FALSE(DrvStartDoc(&bogus, nullptr, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(DrvStartPage(&bogus));
  EXPECT_FALSE(DrvSendPage(&bogus));
  EXPECT_FALSE(DrvEndDoc(&bogus, 0));
}

// ---- BeginPage against template tables -------------------------------------------------

// A template table built in memory: entries of {row name, text} pairs.
class BeginPageTest : public JobFramingTest {
 protected:
  using Rows = std::vector<std::pair<const char *, const char *>>;

  void SetUp() override {
    JobFramingTest::SetUp();
    pdev_ = Enable();
    ASSERT_NE(pdev_, nullptr);
    saved_ = pdev_->pBeginPageTemplates;
    store_ = Out_CreateStore(1, STORE_KIND_MEMORY);
    pdev_->bCaptureMode = 1;  // the writers' bytes go to a memory store
    pdev_->pCaptureStore = store_;
  }
  void TearDown() override {
    if (pdev_) {
      pdev_->pBeginPageTemplates = saved_;
      pdev_->bCaptureMode = 0;
      pdev_->pCaptureStore = nullptr;
    }
    Out_DestroyStore(store_);
    JobFramingTest::TearDown();
  }

  // Replaces the device's BeginPage entries.
  void SetEntries(const std::vector<std::pair<const char *, Rows>> &entries) {
    rows_.clear();
    table_.assign(entries.size() + 1, CommandTemplateEntry{});
    rows_.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      strcpy(table_[i].szName, entries[i].first);
      std::vector<CommandValueRow> rows(entries[i].second.size() + 1, CommandValueRow{});
      for (size_t r = 0; r < entries[i].second.size(); ++r) {
        strcpy(rows[r].szName, entries[i].second[r].first);
        strcpy(rows[r].szText, entries[i].second[r].second);
      }
      rows_.push_back(std::move(rows));
      table_[i].pRows = rows_.back().data();
    }
    pdev_->pBeginPageTemplates = table_.data();
  }

  std::vector<uint8_t> Take() {
    std::vector<uint8_t> bytes(store_->dwHighWater);
    uint32_t got = 0;
    if (!bytes.empty()) Out_ReadStore(store_, 0, bytes.data(), static_cast<uint32_t>(bytes.size()), &got);
    Out_ResetStore(store_, TRUE);
    return bytes;
  }

  // formatOnly: the writer called several times in a row, which is no
  // sequence a printer takes, read for the format alone.
  std::vector<XlDecOp> TakeOps(bool formatOnly = false) {
    std::vector<XlDecOp> ops;
    std::string error;
    XlDecodeOptions options;
    options.validate = !formatOnly;
    EXPECT_TRUE(XlDecode(Take(), &ops, &error, options)) << error;
    return ops;
  }

  PDEV *pdev_ = nullptr;
  PageStore *store_ = nullptr;
  CommandTemplateEntry *saved_ = nullptr;
  std::vector<CommandTemplateEntry> table_;
  std::vector<std::vector<CommandValueRow>> rows_;
};

TEST_F(BeginPageTest, TrayTextsAndTrayChanges) {
  struct Case {
    const char *text;
    int64_t source;
  } cases[] = {{"5", 5}, {"eLowerCassette", 5}, {"eNoSuchTray", 1}, {"", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    SetEntries({{"BP_InTray", {{"InTray2", c.text}}}});
    pdev_->nLastMediaSource = 0;
    PageSettingsSnapshot s;
    Imp_SnapshotPageSettings(pdev_, &s);
    s.nDefaultSource = 258;
    Xl_WriteBeginPage(pdev_, &s);
    Xl_WriteBeginPage(pdev_, &s);  // the same tray again
    std::vector<XlDecOp> ops = TakeOps(true);
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(Attr(ops[0], "MediaSource"), c.source);
    EXPECT_EQ(ops[1].Find("MediaSource"), nullptr);
  }
}

TEST_F(BeginPageTest, VendorUniqueTextPrecedesThePageAndForcesTheCustomSize) {
  SetEntries({{"BP_OutPaperSize", {{"A4", "VDU/200_XYZ/"}}}});
  PageSettingsSnapshot s;
  Imp_SnapshotPageSettings(pdev_, &s);
  s.nPaperSize = kA4;
  s.nPaperWidth = 2100;
  s.nPaperLength = 2970;
  s.nOutPaperSize = 358;  // the document paper
  Xl_WriteBeginPage(pdev_, &s);
  const std::vector<uint8_t> bytes = Take();
  const std::vector<uint8_t> vdu = {0xC8, 0xC1, 0x03, 0x00, 'X', 'Y', 'Z', 0x46};
  ASSERT_GE(bytes.size(), vdu.size());
  EXPECT_TRUE(std::equal(vdu.begin(), vdu.end(), bytes.begin()));
  std::vector<XlDecOp> ops;
  std::string error;
  ASSERT_TRUE(XlDecode(std::vector<uint8_t>(bytes.begin() + vdu.size(), bytes.end()), &ops, &error)) << error;
  ASSERT_EQ(ops.back().Name(), "BeginPage");
  EXPECT_EQ(Attr(ops.back(), "CustomMediaSizeUnits"), 2);
  const XlDecAttr *size = ops.back().Find("CustomMediaSize");
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->value.values, (std::vector<int64_t>{2100, 2970}));
  EXPECT_EQ(ops.back().Find("MediaSize"), nullptr);
}

TEST_F(BeginPageTest, SizeOrientationAndUserDefinedPaper) {
  SetEntries({{"BP_OutPaperSize", {{"A4", "eA4Paper"}, {"A3", "5"}, {"UserPaper", "eA4Paper"}}}});
  struct Case {
    int16_t paper;
    uint8_t orientation, rotate;
    int64_t mediaSize, orientationValue;  // mediaSize -1: the custom size
  } cases[] = {
      {kA4, 1, 0, 2, 0}, {kA3, 1, 1, 5, 2}, {kA4, 2, 0, 2, 1}, {kA4, 2, 1, 2, 3}, {kUserPaper, 1, 0, -1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.paper << "/" << int(c.orientation) << "/" << int(c.rotate));
    PageSettingsSnapshot s;
    Imp_SnapshotPageSettings(pdev_, &s);
    s.nPaperSize = c.paper;
    s.nPaperWidth = 1000;
    s.nPaperLength = 1500;
    s.nOutPaperSize = 358;
    s.nOrientation = c.orientation;
    s.bRotate180 = c.rotate;
    Xl_WriteBeginPage(pdev_, &s);
    std::vector<XlDecOp> ops = TakeOps();
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(Attr(ops.back(), "Orientation"), c.orientationValue);
    EXPECT_EQ(Attr(ops.back(), "MediaSize"), c.mediaSize);
    EXPECT_EQ(ops.back().Find("CustomMediaSize") != nullptr, c.mediaSize == -1);
  }
}

TEST_F(BeginPageTest, EndPageCountsSidesAndHonoursTheCopiesOverride) {
  SetEntries({});
  pdev_->nLastPageDuplex = 1;  // simplex pages take whole sheets
  pdev_->nSideCounter = 0;
  Xl_WriteEndPage(pdev_, 2);
  EXPECT_EQ(pdev_->nSideCounter, 2);
  EXPECT_EQ(pdev_->nCopySideCounter, 4);
  pdev_->nSideCounter = 1;  // a half-used sheet is finished first
  Xl_WriteEndPage(pdev_, 1);
  EXPECT_EQ(pdev_->nSideCounter, 4);
  pdev_->nPageCopiesOverride = 7;
  Xl_WriteEndPage(pdev_, 2);
  std::vector<XlDecOp> ops = TakeOps(true);
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(Attr(ops[0], "PageCopies"), 2);
  EXPECT_EQ(Attr(ops[2], "PageCopies"), 7);
  EXPECT_EQ(pdev_->nLastPageCopies, 2);
}

TEST(DecimalText, LowFourBitsByPlace) {
  struct Case {
    const char *text;
    uint32_t value;
  } cases[] = {{"123", 123}, {"0042", 42}, {"", 0}, {nullptr, 0}, {"A", 1}, {"1A", 11}};
  for (const Case &c : cases) EXPECT_EQ(Xl_DecimalTextToUInt(c.text), c.value) << (c.text ? c.text : "null");
  EXPECT_TRUE(Xl_IsVendorUniqueText("VDU/"));
  EXPECT_FALSE(Xl_IsVendorUniqueText("VDU"));
  EXPECT_FALSE(Xl_IsVendorUniqueText("vdu/1_2/"));
}

TEST_F(BeginPageTest, VendorUniqueFieldTypes) {
  Xl_WriteVendorUnique(pdev_, "VDU/194_1/248_2/999_7/");
  EXPECT_EQ(Take(), (std::vector<uint8_t>{0xC2, 0x01, 0x00, 0x00, 0x00, 0xF8, 0x02, 0x46}));
  // A field without its closing '/' ends the fields.
  Xl_WriteVendorUnique(pdev_, "VDU/194_5");
  EXPECT_EQ(Take(), (std::vector<uint8_t>{0x46}));
}

}  // namespace

// ---- a device reset in the middle of a job ----------------------------------------------

namespace {

class ResetTest : public JobFramingTest {
 protected:
  void TearDown() override {
    if (second_) {
      DrvDisableSurface(second_);
      DrvDisablePDEV(second_);
    }
    if (hdev2_) Standin_EngDeleteDevice(hdev2_);
    JobFramingTest::TearDown();
  }
  // A second record for the same printer, as GDI enables one for ResetDC.
  PDEV *EnableSecond(DEVMODEW *devmode = nullptr) {
    GDIINFO gi = {};
    DEVINFO di = {};
    second_ = DrvEnablePDEV(devmode, nullptr, 0, nullptr, sizeof(gi), reinterpret_cast<ULONG *>(&gi), sizeof(di), &di,
                            nullptr, nullptr, printer_);
    EXPECT_NE(second_, nullptr);
    if (!second_) return nullptr;
    if (!hdev2_) {
      std::vector<DRVFN> rows(32);
      memcpy(rows.data(), DrvHookTable, sizeof(DrvHookTable));
      hdev2_ = Standin_EngCreateDevice(rows.data(), 32);
    }
    DrvCompletePDEV(second_, hdev2_);
    Standin_EngSetDevicePdev(hdev2_, second_);
    EXPECT_NE(DrvEnableSurface(second_), nullptr);
    return reinterpret_cast<PDEV *>(second_);
  }
  DHPDEV second_ = nullptr;
  HDEV hdev2_ = nullptr;
};

TEST_F(ResetTest, BeforeTheFirstPageNothingOfAJobIsCarried) {
  PDEV *p = Enable();
  ASSERT_NE(p, nullptr);
  PDEV *q = EnableSecond();
  ASSERT_NE(q, nullptr);
  p->nEnabledPages = 4;
  q->Settings.DriverDM.OemDev.nCopies = 9;
  ASSERT_TRUE(DrvResetPDEV(dhpdev_, second_));
  EXPECT_EQ(q->nEnabledPages, 4);
  EXPECT_EQ(q->bJobHeaderWritten, 0);
  EXPECT_EQ(q->Settings.DriverDM.OemDev.nCopies, 9);  // no job: the new settings stand

  SetLastError(0);
  EXPECT_FALSE(DrvResetPDEV(dhpdev_, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(ResetTest, APaperChangeAfterAnOddPageStartsANewSheetAndCopiesStay) {
  for (int pages : {1, 2}) {
    SCOPED_TRACE(pages);
    PDEV *p = Enable();
    ASSERT_NE(p, nullptr);
    OEMDEV &r = p->Settings.DriverDM.OemDev;
    r.nCopies = 2;
    ASSERT_TRUE(DrvStartDoc(surface_, const_cast<LPWSTR>(u"Doc"), jobId_));
    for (int i = 0; i < pages; ++i) {
      ASSERT_TRUE(DrvStartPage(surface_));
      ASSERT_TRUE(DrvSendPage(surface_));
    }
    p->nSideCounter = pages;  // duplex sheets: one side a page
    p->nCopySideCounter = 2 * pages;
    PDEV *q = EnableSecond();
    ASSERT_NE(q, nullptr);
    OEMDEV &n = q->Settings.DriverDM.OemDev;
    n.nPaperSize = r.nPaperSize == kA3 ? kA4 : kA3;
    n.nCopies = 7;  // a job-level setting: the running job keeps its own
    ASSERT_TRUE(DrvResetPDEV(dhpdev_, second_));
    EXPECT_EQ(q->bJobHeaderWritten, 1);
    EXPECT_EQ(q->nJobId, static_cast<int32_t>(jobId_));
    EXPECT_EQ(q->Settings.DriverDM.OemDev.nCopies, 2);
    EXPECT_EQ(q->Settings.DriverDM.OemDev.nPaperSize, n.nPaperSize);
    // After one side the sheet's back is left empty (one side and two copy
    // sides more); after two the next sheet is new anyway.
    EXPECT_EQ(q->nSideCounter, 2);
    EXPECT_EQ(q->nCopySideCounter, 4);
    EXPECT_EQ(q->bSettingsChanged, 0);
    // The job ends on the new record.
    EngUnlockSurface(surface_);
    surface_ = EngLockSurface(reinterpret_cast<PDEV *>(second_)->hsurf);
    ASSERT_TRUE(DrvEndDoc(surface_, 0));
    EngUnlockSurface(surface_);
    surface_ = nullptr;
    EndDocPrinter(printer_);
    DrvDisableSurface(second_);
    DrvDisablePDEV(second_);
    second_ = nullptr;
    DrvDisableSurface(dhpdev_);
    DrvDisablePDEV(dhpdev_);
    dhpdev_ = nullptr;
  }
}

TEST_F(ResetTest, WhatCountsAsAPageSettingsChange) {
  PDEV *p = Enable();
  ASSERT_NE(p, nullptr);
  PDEV *q = EnableSecond();
  ASSERT_NE(q, nullptr);
  struct Case {
    uint8_t oldBinding, newBinding;
    int differ;
  } cases[] = {{0, 2, 0}, {0, 1, 1}, {1, 3, 0}, {5, 7, 0}, {4, 5, 1}, {9, 9, 0}, {9, 8, 1}};
  for (const Case &c : cases) {
    p->Settings.DriverDM.OemDev.nBinding = c.oldBinding;
    q->Settings.DriverDM.OemDev.nBinding = c.newBinding;
    EXPECT_EQ(Pdev_PageSettingsDiffer(p, q), c.differ) << int(c.oldBinding) << "->" << int(c.newBinding);
  }
  q->Settings.DriverDM.OemDev.nBinding = p->Settings.DriverDM.OemDev.nBinding;
  q->Settings.DriverDM.OemDev.nMediaType = 256;  // no media type asked for
  EXPECT_EQ(Pdev_PageSettingsDiffer(p, q), 0);
  q->Settings.DriverDM.OemDev.nDefaultSource = static_cast<int16_t>(p->Settings.DriverDM.OemDev.nDefaultSource + 1);
  EXPECT_EQ(Pdev_PageSettingsDiffer(p, q), 1);
}

TEST_F(ResetTest, CredentialsFollowOnlyWhenAskedForAtPrintTime) {
  for (int16_t popup : {0, 1}) {
    PDEV *p = Enable();
    ASSERT_NE(p, nullptr);
    PDEV *q = EnableSecond();
    ASSERT_NE(q, nullptr);
    p->Settings.DevDM.Option.bAttestationPopup = popup;
    p->Settings.DriverDM.OemDev.nDepartmentPasswordLen = 5;
    q->Settings.DriverDM.OemDev.nDepartmentPasswordLen = 0;
    Pdev_CarryCredentials(p, q);
    EXPECT_EQ(q->Settings.DriverDM.OemDev.nDepartmentPasswordLen, popup ? 5 : 0);
    EngUnlockSurface(surface_);
    surface_ = nullptr;
    EndDocPrinter(printer_);
    DrvDisableSurface(second_);
    DrvDisablePDEV(second_);
    second_ = nullptr;
    DrvDisableSurface(dhpdev_);
    DrvDisablePDEV(dhpdev_);
    dhpdev_ = nullptr;
  }
}

}  // namespace
