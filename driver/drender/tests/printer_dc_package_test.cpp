// A printer device context on a printer of the shipped model, its driver
// files being the deliverables: what GDI reports of the page is what the
// rendering library computed for A4 at 600 dpi.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "escape_codes.h"
#include "oemdev.h"
#include "printer_setup.h"
#include "standin/control.h"
#include "testing/standin_fixture.h"
#include "testing/xl_decoder.h"
#include "win/windows.h"
#include "win/wingdi.h"
#include "win/winspool.h"

namespace {

constexpr short kPaperA4 = 9;  // dmPaperSize of A4
constexpr short kPaperLetter = 1;
constexpr short kPaperA5 = 11;

class PackagePrinterDcTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    std::u16string dir = TestBinDirWin();
    if (!dir.empty() && dir.back() == u'\\') dir.pop_back();
    std::string error;
    PrinterSetup setup;
    setup.name = kPrinter;
    ASSERT_TRUE(Setup_AddPrinter(setup, dir, error, &setupSteps_)) << error;
  }

  DWORD setupSteps_ = SETUP_STEP_UNKNOWN;  // the set-up steps that failed

  // The printer's stored DEVMODEs, for a failure's message: the one GetPrinterW
  // level 2 answers (the printer interface substitutes it), the global one
  // (level 8) and the user's (level 9), each by its paper and private size;
  // and the set-up steps that failed.
  std::string StoredDevmodes() {
    std::string text = "set-up steps failed: " + std::to_string(setupSteps_) + ";";
    HANDLE h = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, nullptr))
      return text + " the printer does not open (error " + std::to_string(GetLastError()) + ")";
    for (DWORD level : {2u, 8u, 9u}) {
      text += " level " + std::to_string(level) + ": ";
      DWORD needed = 0;
      GetPrinterW(h, level, nullptr, 0, &needed);
      std::vector<BYTE> buf(needed ? needed : 1);
      if (!GetPrinterW(h, level, buf.data(), needed, &needed)) {
        text += "error " + std::to_string(GetLastError()) + ";";
        continue;
      }
      const DEVMODEW *dm = level == 2   ? reinterpret_cast<PRINTER_INFO_2W *>(buf.data())->pDevMode
                           : level == 8 ? reinterpret_cast<PRINTER_INFO_8W *>(buf.data())->pDevMode
                                        : reinterpret_cast<PRINTER_INFO_9W *>(buf.data())->pDevMode;
      if (!dm) text += "none;";
      else
        text += "paper " + std::to_string(dm->dmPaperSize) + ", " + std::to_string(dm->dmDriverExtra) + " private bytes;";
    }
    ClosePrinter(h);
    return text;
  }

  static constexpr const char16_t *kPrinter = u"ZT7210 Office";
  // The driver's DEVMODE with the application's public fields merged in, as
  // an application gets it from DocumentPropertiesW: the printer interface
  // replaces a DEVMODE that is not the driver's own by the printer's.
  std::vector<BYTE> AppDevmode(const DEVMODEW &pub) {
    HANDLE h = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, nullptr)) return {};
    const LONG cb = DocumentPropertiesW(nullptr, h, const_cast<LPWSTR>(kPrinter), nullptr, nullptr, 0);
    std::vector<BYTE> out(cb > 0 ? cb : 0);
    if (cb <= 0 || DocumentPropertiesW(nullptr, h, const_cast<LPWSTR>(kPrinter), reinterpret_cast<DEVMODEW *>(out.data()),
                                       const_cast<DEVMODEW *>(&pub), DM_IN_BUFFER | DM_OUT_BUFFER) != IDOK)
      out.clear();
    ClosePrinter(h);
    return out;
  }
};

TEST_F(PackagePrinterDcTest, A4At600DpiReachesGetDeviceCaps) {
  DEVMODEW dm = {};
  dm.dmSize = sizeof(dm);
  dm.dmSpecVersion = 0x401;
  dm.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
  dm.dmPaperSize = kPaperA4;
  dm.dmOrientation = DMORIENT_PORTRAIT;
  const std::vector<BYTE> app = AppDevmode(dm);
  ASSERT_FALSE(app.empty());
  HDC hdc = CreateDCW(nullptr, kPrinter, nullptr, reinterpret_cast<const DEVMODEW *>(app.data()));
  ASSERT_NE(nullptr, hdc) << GetLastError();
  struct Case {
    int index;
    int expected;
  };
  // 210 x 297 mm at 600 dpi, less the model's 99-pixel margins on each side.
  const Case cases[] = {
      {TECHNOLOGY, DT_RASPRINTER}, {LOGPIXELSX, 600},      {LOGPIXELSY, 600},     {PHYSICALWIDTH, 4960},
      {PHYSICALHEIGHT, 7015},      {PHYSICALOFFSETX, 99},  {PHYSICALOFFSETY, 99}, {HORZRES, 4762},
      {VERTRES, 6817},             {BITSPIXEL, 24},        {PLANES, 1},           {TEXTCAPS, 0x419},
  };
  for (const Case &c : cases) EXPECT_EQ(c.expected, GetDeviceCaps(hdc, c.index)) << "index " << c.index;
  EXPECT_TRUE(DeleteDC(hdc));
}

// A page's size at a resolution, as the library converts tenths of a
// millimetre to pixels.
int Pixels(int tenthsMm, int dpi) { return ((tenthsMm * 1000 + 127) / 254) * dpi / 1000; }

// Paper, orientation and resolution of the application's DEVMODE reach the
// page GDI reports: the full sheet, turned for landscape, with the printable
// area inside it.
TEST_F(PackagePrinterDcTest, PageOfTheApplicationsDevmode) {
  struct Case {
    short paper;
    int width, length;  // tenths of a millimetre
    short orientation;
    short dpi;
  };
  const Case cases[] = {
      {kPaperA4, 2100, 2970, DMORIENT_PORTRAIT, 600},   {kPaperA4, 2100, 2970, DMORIENT_LANDSCAPE, 600},
      {kPaperA4, 2100, 2970, DMORIENT_PORTRAIT, 1200},  {kPaperA4, 2100, 2970, DMORIENT_LANDSCAPE, 1200},
      {kPaperLetter, 2159, 2794, DMORIENT_PORTRAIT, 600}, {kPaperLetter, 2159, 2794, DMORIENT_LANDSCAPE, 1200},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "paper " << c.paper << " orientation " << c.orientation << " dpi " << c.dpi);
    DEVMODEW dm = {};
    dm.dmSize = sizeof(dm);
    dm.dmSpecVersion = 0x401;
    dm.dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_PRINTQUALITY | DM_YRESOLUTION;
    dm.dmPaperSize = c.paper;
    dm.dmOrientation = c.orientation;
    dm.dmPrintQuality = c.dpi;
    dm.dmYResolution = c.dpi;
    const std::vector<BYTE> app = AppDevmode(dm);
    ASSERT_FALSE(app.empty());
    HDC hdc = CreateDCW(nullptr, kPrinter, nullptr, reinterpret_cast<const DEVMODEW *>(app.data()));
    ASSERT_NE(nullptr, hdc) << GetLastError();
    const bool landscape = c.orientation == DMORIENT_LANDSCAPE;
    const int shortSide = Pixels(c.width, c.dpi), longSide = Pixels(c.length, c.dpi);
    EXPECT_EQ(c.dpi, GetDeviceCaps(hdc, LOGPIXELSX));
    EXPECT_EQ(c.dpi, GetDeviceCaps(hdc, LOGPIXELSY));
    EXPECT_EQ(landscape ? longSide : shortSide, GetDeviceCaps(hdc, PHYSICALWIDTH));
    EXPECT_EQ(landscape ? shortSide : longSide, GetDeviceCaps(hdc, PHYSICALHEIGHT));
    const int horz = GetDeviceCaps(hdc, HORZRES), vert = GetDeviceCaps(hdc, VERTRES);
    const int offX = GetDeviceCaps(hdc, PHYSICALOFFSETX), offY = GetDeviceCaps(hdc, PHYSICALOFFSETY);
    EXPECT_GT(offX, 0);
    EXPECT_GT(offY, 0);
    EXPECT_LE(offX + horz, GetDeviceCaps(hdc, PHYSICALWIDTH));
    EXPECT_LE(offY + vert, GetDeviceCaps(hdc, PHYSICALHEIGHT));
    EXPECT_GT(horz, GetDeviceCaps(hdc, PHYSICALWIDTH) * 9 / 10);
    EXPECT_NEAR(horz * 254 / (10 * c.dpi), GetDeviceCaps(hdc, HORZSIZE), 1);
    EXPECT_TRUE(DeleteDC(hdc));
  }
}

// The rendering library's escapes reach it through ExtEscape on the
// context: the query, the record image, the job id, a settings record that
// must be whole and valid, and the suppression of the job's output.
TEST_F(PackagePrinterDcTest, PrivateEscapesThroughExtEscape) {
  HDC hdc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(nullptr, hdc) << GetLastError();
  auto query = [&](DWORD code) { return ExtEscape(hdc, QUERYESCSUPPORT, 4, reinterpret_cast<LPCSTR>(&code), 0, nullptr); };
  EXPECT_EQ(1, query(SETCOPYCOUNT));
  EXPECT_EQ(0, query(ESC_SETWATERMARKMODE));  // read as its low 16 bits: 1

  const char id[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  EXPECT_EQ(1, ExtEscape(hdc, ESC_SETJOBID, sizeof id, id, 0, nullptr));
  std::vector<char> image(PDEV_SIZE);
  ASSERT_EQ(1, ExtEscape(hdc, ESC_GETPDEV, 0, nullptr, PDEV_SIZE, image.data()));
  EXPECT_EQ(0x40, static_cast<unsigned char>(image[0]));
  EXPECT_EQ(0x89, static_cast<unsigned char>(image[1]));

  // The job's OEMDEV as the image holds it, once with a byte changed behind
  // its checksum's back.
  constexpr int kOemDevSize = ESC_OEMDEV_INPUT_SIZE;
  std::vector<char> record(image.begin() + PDEV_OEMDEV_OFFSET, image.begin() + PDEV_OEMDEV_OFFSET + kOemDevSize);
  std::vector<char> tampered = record;
  tampered[200] ^= 0x01;
  EXPECT_EQ(0, ExtEscape(hdc, ESC_SETOEMDEV, kOemDevSize, tampered.data(), 0, nullptr));
  std::vector<char> after(PDEV_SIZE);
  ASSERT_EQ(1, ExtEscape(hdc, ESC_GETPDEV, 0, nullptr, PDEV_SIZE, after.data()));
  EXPECT_EQ(0, memcmp(after.data() + PDEV_OEMDEV_OFFSET, record.data(), kOemDevSize));
  EXPECT_EQ(1, ExtEscape(hdc, ESC_SETOEMDEV, kOemDevSize, record.data(), 0, nullptr));

  DWORD suppressed = 7;
  EXPECT_EQ(1, ExtEscape(hdc, ESC_QUERYSUPPRESSOUTPUT, 0, nullptr, 4, reinterpret_cast<LPSTR>(&suppressed)));
  EXPECT_EQ(0u, suppressed);
  EXPECT_EQ(1, ExtEscape(hdc, ESC_SUPPRESSOUTPUT, 0, nullptr, 0, nullptr));
  EXPECT_EQ(1, ExtEscape(hdc, ESC_QUERYSUPPRESSOUTPUT, 0, nullptr, 4, reinterpret_cast<LPSTR>(&suppressed)));
  EXPECT_EQ(1u, suppressed);
  EXPECT_TRUE(DeleteDC(hdc));
}

// A one-page document; the size of its spool file, -1 when there is none.
long long PrintOnePage(HDC hdc) {
  DOCINFOW doc = {};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = u"escapes";
  const int jobId = StartDocW(hdc, &doc);
  EXPECT_GT(jobId, 0) << GetLastError();
  EXPECT_GT(StartPage(hdc), 0);
  EXPECT_GT(EndPage(hdc), 0);
  EXPECT_GT(EndDoc(hdc), 0);
  char path[4096];
  if (jobId <= 0 || !Standin_GetJobSpoolFile(static_cast<DWORD>(jobId), path, sizeof path)) return -1;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? -1 : static_cast<long long>(size);
}

// Once the output is suppressed, the printer interface cancels the next
// document's job as soon as it starts: it never reaches the spooler.
TEST_F(PackagePrinterDcTest, SuppressedOutputLeavesTheSpoolFileEmpty) {
  HDC hdc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(nullptr, hdc) << GetLastError();
  EXPECT_GT(PrintOnePage(hdc), 0);
  EXPECT_EQ(1, ExtEscape(hdc, ESC_SUPPRESSOUTPUT, 0, nullptr, 0, nullptr));
  EXPECT_EQ(PrintOnePage(hdc), -1);
  EXPECT_TRUE(DeleteDC(hdc));
}

// What the rendering library's record says of the running job, read
// through ESC_GETPDEV.
struct JobImage {
  int32_t jobId = 0, sides = 0, copySides = 0;
  uint16_t copies = 0;
  uint8_t binding = 0;
};

JobImage ReadJobImage(HDC hdc) {
  std::vector<char> image(PDEV_SIZE);
  EXPECT_EQ(1, ExtEscape(hdc, ESC_GETPDEV, 0, nullptr, PDEV_SIZE, image.data()));
  JobImage j;
  memcpy(&j.jobId, image.data() + PDEV_JOBID_OFFSET, 4);
  memcpy(&j.sides, image.data() + PDEV_SIDE_COUNTER_OFFSET, 4);
  memcpy(&j.copySides, image.data() + PDEV_SIDE_COUNTER_OFFSET + 4, 4);
  memcpy(&j.copies, image.data() + PDEV_OEMDEV_OFFSET + offsetof(OEMDEV, nCopies), 2);
  memcpy(&j.binding, image.data() + PDEV_OEMDEV_OFFSET + offsetof(OEMDEV, nBinding), 1);
  return j;
}

// Writes the binding position into the settings record of a DEVMODE of the
// driver (the positions 0 to 7 of four-edge devices are taken as they come).
void SetBinding(std::vector<BYTE> &devmode, int position) {
  OEMDEV *record = Odm_FindInDriverExtra(devmode.data() + sizeof(DEVMODEW), devmode.size() - sizeof(DEVMODEW));
  ASSERT_NE(nullptr, record);
  const uint8_t binding = static_cast<uint8_t>(position);
  memcpy(reinterpret_cast<BYTE *>(record) + offsetof(OEMDEV, nBinding), &binding, 1);
  Odm_StoreChecksum(record);
}

// A4 portrait on two-sided sheets bound on the long edge.
DEVMODEW TwoSidedA4(short copies, short collate) {
  DEVMODEW dm = {};
  dm.dmSize = sizeof(dm);
  dm.dmSpecVersion = 0x401;
  dm.dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_DUPLEX | DM_COPIES | DM_COLLATE;
  dm.dmPaperSize = kPaperA4;
  dm.dmOrientation = DMORIENT_PORTRAIT;
  dm.dmDuplex = DMDUP_VERTICAL;
  dm.dmCopies = copies;
  dm.dmCollate = collate;
  return dm;
}

size_t Occurrences(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// ResetDC in the middle of a duplex job with two copies: a new paper or
// binding edge leaves the back of a half-printed sheet empty (one side and
// two copy sides more), after an even page count nothing is added; a
// binding on the same edge, or another copy count, is no change, and the
// copy count of the running job stays. The job stays one job.
TEST_F(PackagePrinterDcTest, ResetInADuplexJobStartsANewSheetOnlyForAPageChange) {
  DEVMODEW start = TwoSidedA4(2, DMCOLLATE_FALSE);
  struct Case {
    const char *name;
    int pagesBefore;
    short paper;
    short copies;
    int binding;  // -1: as the job has it
    int addedSides;
  };
  const Case cases[] = {
      {"paper after an odd page", 1, kPaperLetter, 2, -1, 1},
      {"paper after an even page", 2, kPaperLetter, 2, -1, 0},
      {"binding 0 to 2", 1, kPaperA4, 2, 2, 0},
      {"binding 0 to 1", 1, kPaperA4, 2, 1, 1},
      {"copies only", 1, kPaperA4, 5, -1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> app = AppDevmode(start);
    ASSERT_FALSE(app.empty());
    SetBinding(app, 0);
    HDC hdc = CreateDCW(nullptr, kPrinter, nullptr, reinterpret_cast<const DEVMODEW *>(app.data()));
    ASSERT_NE(nullptr, hdc) << GetLastError();
    DOCINFOW doc = {};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = u"reset";
    const int jobId = StartDocW(hdc, &doc);
    ASSERT_GT(jobId, 0) << GetLastError();
    for (int i = 0; i < c.pagesBefore; ++i) {
      ASSERT_GT(StartPage(hdc), 0);
      ASSERT_GT(EndPage(hdc), 0);
    }
    const JobImage before = ReadJobImage(hdc);
    ASSERT_EQ(c.pagesBefore, before.sides);  // duplex: one side per page
    ASSERT_EQ(0, before.binding);

    DEVMODEW change = start;
    change.dmPaperSize = c.paper;
    change.dmCopies = c.copies;
    std::vector<BYTE> next = AppDevmode(change);
    ASSERT_FALSE(next.empty());
    SetBinding(next, c.binding >= 0 ? c.binding : 0);
    ASSERT_EQ(hdc, ResetDCW(hdc, reinterpret_cast<const DEVMODEW *>(next.data()))) << GetLastError();
    const JobImage after = ReadJobImage(hdc);
    EXPECT_EQ(jobId, after.jobId);
    EXPECT_EQ(before.sides + c.addedSides, after.sides);
    EXPECT_EQ(before.copySides + 2 * c.addedSides, after.copySides);
    EXPECT_EQ(2, after.copies);
    EXPECT_EQ(c.binding >= 0 ? c.binding : 0, after.binding);

    ASSERT_GT(StartPage(hdc), 0);
    ASSERT_GT(EndPage(hdc), 0);
    ASSERT_GT(EndDoc(hdc), 0);
    EXPECT_TRUE(DeleteDC(hdc));
    char path[4096];
    ASSERT_TRUE(Standin_GetJobSpoolFile(static_cast<DWORD>(jobId), path, sizeof path));
    std::ifstream in(path, std::ios::binary);
    const std::string spool((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(1u, Occurrences(spool, ") HP-PCL XL;"));
    EXPECT_EQ(1u, Occurrences(spool, "\x1B%-12345X@PJL JOB"));
    EXPECT_EQ(1u, Occurrences(spool, "@PJL EOJ"));
  }
}

// Page n's mark: a black box whose left edge is at 100 n pixels.
constexpr int kMarkTop = 600;

void DrawMark(HDC hdc, int n) {
  const RECT box = {100 * n, kMarkTop, 100 * n + 50, 1200};
  EXPECT_NE(0, FillRect(hdc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
}

// Every sheet side of a job's spool file, in order, by the marks drawn on it
// ("2", "TAB" for the tab stream, "-" for none) and its PageCopies; the
// stream is decoded and validated as a printer reads it.
std::vector<std::string> SpoolSides(int jobId) {
  char path[4096];
  if (!Standin_GetJobSpoolFile(static_cast<DWORD>(jobId), path, sizeof path)) {
    ADD_FAILURE() << "no spool file";
    return {};
  }
  std::ifstream in(path, std::ios::binary);
  const std::string spool((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t start = spool.find(") HP-PCL XL;"), end = spool.rfind("\x1B%-12345X@PJL EOJ");
  if (start == std::string::npos || end == std::string::npos || end < start) {
    ADD_FAILURE() << "no PCL XL stream in the spool file";
    return {};
  }
  std::vector<XlDecOp> ops;
  std::string error;
  EXPECT_TRUE(XlDecodeStream(std::vector<uint8_t>(spool.begin() + start, spool.begin() + end), &ops, &error))
      << error;
  std::vector<std::string> sides;
  std::string marks;
  for (const XlDecOp &op : ops) {
    const std::string name = op.Name();
    const XlDecAttr *a = nullptr;
    if (name == "BeginPage") {
      marks.clear();
    } else if (name == "Rectangle" && (a = op.Find("BoundingBox")) && a->value.values.size() == 4 &&
               a->value.values[1] == kMarkTop) {
      marks += (marks.empty() ? "" : "+") + std::to_string(a->value.values[0] / 100);
    } else if (name == "ExecStream" && (a = op.Find("StreamName")) && a->value.Text() == "TABPROC") {
      marks += (marks.empty() ? "" : "+") + std::string("TAB");
    } else if (name == "EndPage") {
      a = op.Find("PageCopies");
      sides.push_back((marks.empty() ? "-" : marks) + " x" + (a ? std::to_string(a->value.values.at(0)) : "?"));
    }
  }
  return sides;
}

// The sides of nCopies uncollated copies made sheet by sheet from one
// collated copy's two-sided sheets: each sheet, front and back, nCopies
// times in a row.
std::vector<std::string> EachSheetPerCopy(const std::vector<std::string> &oneCopy, int nCopies) {
  std::vector<std::string> out;
  for (size_t s = 0; s < oneCopy.size(); s += 2)
    for (int c = 0; c < nCopies; ++c) {
      out.push_back(oneCopy[s]);
      out.push_back(s + 1 < oneCopy.size() ? oneCopy[s + 1] : "- x1");
    }
  return out;
}

// An application's tab content, captured through the tab stream's escapes
// on page 1 and printed as a page of its own after it, in a job the driver
// plays at its end (blank pages skipped): the tab page takes the back of
// page 1's sheet, and uncollated copies on two-sided sheets repeat each
// sheet of one collated copy, P1|TAB, P2|P3, P4|-.
TEST_F(PackagePrinterDcTest, TabPageTakesItsSideOfEachCopysSheet) {
  std::map<int, std::vector<std::string>> collatedCopy;  // by copies
  for (const short collate : {DMCOLLATE_TRUE, DMCOLLATE_FALSE}) {
    for (const short copies : {1, 2, 3}) {
      SCOPED_TRACE(std::string(collate ? "collated, " : "uncollated, ") + std::to_string(copies) + " copies");
      std::vector<BYTE> app = AppDevmode(TwoSidedA4(copies, collate));
      ASSERT_FALSE(app.empty());
      OEMDEV *record = Odm_FindInDriverExtra(app.data() + sizeof(DEVMODEW), app.size() - sizeof(DEVMODEW));
      ASSERT_NE(nullptr, record);
      record->bStopBlankPaper = 1;
      Odm_StoreChecksum(record);
      HDC hdc = CreateDCW(nullptr, kPrinter, nullptr, reinterpret_cast<const DEVMODEW *>(app.data()));
      ASSERT_NE(nullptr, hdc) << GetLastError();
      DOCINFOW doc = {};
      doc.cbSize = sizeof doc;
      doc.lpszDocName = u"tab";
      const int jobId = StartDocW(hdc, &doc);
      ASSERT_GT(jobId, 0) << GetLastError();
      for (int n = 1; n <= 4; ++n) {
        ASSERT_GT(StartPage(hdc), 0);
        if (n == 1) {  // the tab content first: its escapes start the page's drawing state afresh
          EXPECT_EQ(1, ExtEscape(hdc, ESC_BEGINTABPROC, 0, nullptr, 0, nullptr));
          const RECT tab = {3000, 300, 3400, 500};
          EXPECT_NE(0, FillRect(hdc, &tab, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
          EXPECT_EQ(1, ExtEscape(hdc, ESC_ENDTABPROC, 0, nullptr, 0, nullptr));
        }
        DrawMark(hdc, n);
        ASSERT_GT(EndPage(hdc), 0);
        if (n == 1) {
          const BYTE asPageOfItsOwn[5] = {0, 0, 0, 0, 0};  // stored page 0, tab flag 0
          EXPECT_EQ(1, ExtEscape(hdc, ESC_SETPAGEENTRYFLAG, sizeof asPageOfItsOwn,
                                 reinterpret_cast<LPCSTR>(asPageOfItsOwn), 0, nullptr));
        }
      }
      ASSERT_GT(EndDoc(hdc), 0);
      EXPECT_TRUE(DeleteDC(hdc));
      std::vector<std::string> sides = SpoolSides(jobId);
      if (collate) {
        // One copy, the printer making the others: the tab page on the back
        // of page 1, the last sheet's back empty (written or not).
        if (sides.size() % 2 == 0 && !sides.empty() && sides.back() == "- x1") sides.pop_back();
        EXPECT_EQ(sides, (std::vector<std::string>{"1 x1", "TAB x1", "2 x1", "3 x1", "4 x1"}));
        collatedCopy[copies] = sides;
      } else {
        EXPECT_EQ(sides, EachSheetPerCopy(collatedCopy[copies], copies));
      }
    }
  }
}

// The printer interface replaces a DEVMODE that is not the driver's own at
// ResetDC as at CreateDC: a bare public DEVMODE asking for A5 gives the
// printer's current page, the driver's own DEVMODE for A5 gives A5.
TEST_F(PackagePrinterDcTest, ForeignDevmodeAtResetIsReplacedByThePrinters) {
  HDC plain = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(nullptr, plain);
  const int printerWidth = GetDeviceCaps(plain, PHYSICALWIDTH);
  EXPECT_TRUE(DeleteDC(plain));
  DEVMODEW a5 = {};
  a5.dmSize = sizeof(a5);
  a5.dmSpecVersion = 0x401;
  a5.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
  a5.dmPaperSize = kPaperA5;
  a5.dmOrientation = DMORIENT_PORTRAIT;
  // For a failure's message: what the printer holds, and the page a context
  // created with the bare DEVMODE gets (the printer's as well).
  HDC created = CreateDCW(nullptr, kPrinter, nullptr, &a5);
  SCOPED_TRACE(StoredDevmodes() + " the bare DEVMODE at CreateDC gives width " +
               std::to_string(created ? GetDeviceCaps(created, PHYSICALWIDTH) : -1) + ", the printer interface " +
               (GetModuleHandleW(u"TAVLIN_C.DLL") ? "is" : "is not") + " loaded");
  if (created) DeleteDC(created);
  const std::vector<BYTE> own = AppDevmode(a5);
  ASSERT_FALSE(own.empty());
  const int a5Width = Pixels(1480, 600);
  ASSERT_NE(printerWidth, a5Width);
  struct Case {
    const char *name;
    const DEVMODEW *dm;
    int width;
  } cases[] = {
      {"foreign", &a5, printerWidth},
      {"own", reinterpret_cast<const DEVMODEW *>(own.data()), a5Width},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DEVMODEW letter = a5;
    letter.dmPaperSize = kPaperLetter;
    const std::vector<BYTE> app = AppDevmode(letter);
    ASSERT_FALSE(app.empty());
    HDC hdc = CreateDCW(nullptr, kPrinter, nullptr, reinterpret_cast<const DEVMODEW *>(app.data()));
    ASSERT_NE(nullptr, hdc) << GetLastError();
    ASSERT_EQ(Pixels(2159, 600), GetDeviceCaps(hdc, PHYSICALWIDTH));
    ASSERT_EQ(hdc, ResetDCW(hdc, c.dm)) << GetLastError();
    EXPECT_EQ(c.width, GetDeviceCaps(hdc, PHYSICALWIDTH));
    EXPECT_TRUE(DeleteDC(hdc));
  }
}

}  // namespace
