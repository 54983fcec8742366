// The printer picture and the logos: the options a request reduces to, the
// bitmaps chosen for them, the places of the memory column's symbols, the
// one copy to the target, and the bitmaps the library carries.
#include <gtest/gtest.h>

#include <standin/gdi_log.h>
#include <win/wingdi.h>
#include <win/wingdi_draw.h>
#include <win/winuser.h>
#include <win/winuser_gdi.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ddproc.h"
#include "ddproc_exports.h"
#include "picture/printer_view.h"
#include "testing/standin_fixture.h"

namespace {

// A small option table of our own: rows with their values, the current
// value of each by key.
class OptionFixture {
 public:
  OptionFixture &Add(const char *pszOption, std::vector<const char *> values, const char *pszCurrent) {
    std::vector<OptionValueRow> rows(values.size() + 1);
    int32_t nCurrent = 50;  // a key not among the values: an index outside them
    for (size_t j = 0; j < values.size(); ++j) {
      strncpy(rows[j].szKey, values[j], sizeof rows[j].szKey - 1);
      rows[j].nValue = int32_t(j);
      if (strcmp(values[j], pszCurrent) == 0) nCurrent = int32_t(j);
    }
    values_.push_back(std::move(rows));
    DeviceOptionRow row = {};
    strncpy(row.szKey, pszOption, sizeof row.szKey - 1);
    row.nIndex = int32_t(options_.size());
    options_.push_back(row);
    devOption_.nOptionValue[options_.size() - 1] = nCurrent;
    return *this;
  }
  PrinterViewRequest Request(int bDocument, const char *pszTray = "", int bBin258 = 0, int bBin271 = 0) {
    table_ = options_;
    for (size_t i = 0; i < table_.size(); ++i) table_[i].pValues = values_[i].data();
    table_.push_back(DeviceOptionRow{});
    devOption_.nOptionCount = int32_t(options_.size());
    PrinterViewRequest request = {};
    request.bDocument = uint8_t(bDocument);
    request.pOptionTable = table_.data();
    request.pDevOption = &devOption_;
    strncpy(request.szTrayKey, pszTray, sizeof request.szTrayKey - 1);
    const int32_t flags[2] = {bBin258, bBin271};
    memcpy(reinterpret_cast<BYTE *>(&request) + offsetof(PrinterViewRequest, Flags), flags, sizeof flags);
    return request;
  }

 private:
  std::vector<std::vector<OptionValueRow>> values_;
  std::vector<DeviceOptionRow> options_, table_;
  DevOption devOption_ = {};
};

TEST(PrinterPicture, OptionsReduceByValueKeys) {
  const std::vector<const char *> memory = {"128MB", "192MB", "768MB", "1024MB", "LargeMB", "99999999MB"};
  const struct {
    const char *pszMemory;
    int32_t nRam;
  } memoryCases[] = {
      {"768MB", 768}, {"1024MB", 1024},
      {"192MB", 192},  // every size the printer reports, not only the four listed first
      {"128MB", 128}, {"LargeMB", 0}, {"99999999MB", 0}, {"none", 0},  // an index outside the values
  };
  for (const auto &c : memoryCases) {
    OptionFixture f;
    f.Add("OpMemory", memory, c.pszMemory);
    PrinterViewRequest request = f.Request(1);
    PrinterViewOptions o;
    View_ReduceOptions(&request, &o);
    EXPECT_EQ(o.nRamSize, c.nRam) << c.pszMemory;
  }

  const struct {
    const char *pszCard;
    int32_t nState;
  } cardCases[] = {{"DisOpMemoryCard1", 0}, {"EnaOpMemoryCard1CNG", 1}, {"EnaOpMemoryCard1COK", 2}, {"Other", 0}};
  for (const auto &c : cardCases) {
    OptionFixture f;
    f.Add("OpMemoryCard1", {"DisOpMemoryCard1", "EnaOpMemoryCard1CNG", "EnaOpMemoryCard1COK", "Other"}, c.pszCard);
    PrinterViewRequest request = f.Request(0);
    PrinterViewOptions o;
    View_ReduceOptions(&request, &o);
    EXPECT_EQ(o.bMemoryCard, 1) << c.pszCard;
    EXPECT_EQ(o.nCardState, c.nState) << c.pszCard;
  }

  // Keys in any case; values that are not the installed ones; rows after
  // the first empty key are not read.
  OptionFixture f;
  f.Add("opduplex", {"DisOpDuplex", "ENAOPDUPLEX"}, "ENAOPDUPLEX")
      .Add("OpInTray3", {"EnaOpInTray3", "DisOpInTray3"}, "DisOpInTray3")
      .Add("OpInTray4", {"EnaOpInTray4"}, "EnaOpInTray4")
      .Add("OpHDD", {"EnaOpHDD"}, "EnaOpHDD")
      .Add("OpOutTray1", {"EnaOpOutTray1"}, "EnaOpOutTray1");
  PrinterViewRequest request = f.Request(1);
  PrinterViewOptions o;
  memset(&o, 0x5A, sizeof o);
  View_ReduceOptions(&request, &o);
  EXPECT_EQ(o.bDuplex, 1);
  EXPECT_EQ(o.bInTray3, 0);
  EXPECT_EQ(o.bInTray4, 1);
  EXPECT_EQ(o.bHardDisk, 1);
  EXPECT_EQ(o.bOutTray, 1);
  EXPECT_EQ(o.bMemoryCard, 0);
  EXPECT_EQ(o.nUnused, 0);
  EXPECT_EQ(o.nRamSize, 0);
  View_ReduceOptions(nullptr, &o);
  EXPECT_EQ(o.bDuplex, 0) << "a missing request clears the options";
}

TEST(PrinterPicture, BitmapsByOptions) {
  const struct {
    int bTray3, bTray4, bDuplex, bOut, nBody;
  } bodies[] = {
      {0, 0, 0, 0, 122}, {0, 0, 1, 0, 130}, {0, 0, 0, 1, 514}, {0, 0, 1, 1, 517},
      {1, 0, 0, 0, 123}, {1, 0, 1, 0, 131}, {1, 0, 0, 1, 515}, {1, 0, 1, 1, 518},
      {1, 1, 0, 0, 124}, {1, 1, 1, 0, 132}, {1, 1, 0, 1, 516}, {1, 1, 1, 1, 519},
      {0, 1, 0, 0, 124}, {0, 1, 1, 1, 519},  // tray 4 without tray 3 draws both
  };
  for (const auto &b : bodies) {
    PrinterViewOptions o = {};
    o.bInTray3 = b.bTray3;
    o.bInTray4 = b.bTray4;
    o.bDuplex = b.bDuplex;
    o.bOutTray = b.bOut;
    EXPECT_EQ(View_BodyBitmap(&o), b.nBody) << b.bTray3 << b.bTray4 << b.bDuplex << b.bOut;
  }
  const int memory[][2] = {{192, 107}, {256, 108}, {384, 109}, {512, 110}, {640, 111}, {768, 112},
                           {896, 113}, {1024, 114}, {128, 106}, {0, 106},  {2048, 106}};
  for (const auto &m : memory) EXPECT_EQ(View_MemoryBitmap(m[0]), m[1]) << m[0];
}

// The library as its siblings load it, drawing into a memory context with
// its listing of steps.
class PrinterPictureDrawing : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    hLib_ = LoadLibraryW(TestWinPath(TestBinDir() + "/TAVLIN_D.DLL").c_str());
    ASSERT_NE(hLib_, nullptr);
    pfnDraw_ = reinterpret_cast<PFN_DrawPrinterView>(GetProcAddress(hLib_, "DrawPrinterView"));
    pfnVersion_ = reinterpret_cast<PFN_DrawLogoVersionTab>(GetProcAddress(hLib_, "DrawLogoVersionTab"));
    pfnLogo_ = reinterpret_cast<PFN_DrawLogoImage>(GetProcAddress(hLib_, "DrawLogoImage"));
    pfnTrace_ = reinterpret_cast<PFN_DDProc_SetViewTrace>(GetProcAddress(hLib_, "DDProc_SetViewTrace"));
    ASSERT_TRUE(pfnDraw_ && pfnVersion_ && pfnLogo_ && pfnTrace_);
    hdc_ = CreateCompatibleDC(nullptr);
    hBitmap_ = CreateCompatibleBitmap(hdc_, 300, 220);
    hOld_ = SelectObject(hdc_, hBitmap_);
    pfnTrace_(Collect, &lines_);
  }
  void TearDown() override {
    if (pfnTrace_) pfnTrace_(nullptr, nullptr);
    if (hdc_) {
      SelectObject(hdc_, hOld_);
      DeleteObject(hBitmap_);
      DeleteDC(hdc_);
    }
    if (hLib_) FreeLibrary(hLib_);
    StandinTest::TearDown();
  }
  static void Collect(void *pContext, LPCSTR pszLine) {
    static_cast<std::vector<std::string> *>(pContext)->push_back(pszLine);
  }
  // The lines naming the bitmap, in order.
  std::vector<std::string> Bitmaps() const {
    std::vector<std::string> out;
    for (const std::string &l : lines_)
      if (l.rfind("bitmap ", 0) == 0) out.push_back(l);
    return out;
  }
  // Whether the bitmap's pixels in the rectangle are all white: nothing of
  // the printer drawn there.
  bool BlankWithin(int nBitmap, int left, int top, int right, int bottom) {
    HBITMAP hBitmap = LoadBitmapW(hLib_, MAKEINTRESOURCEW(nBitmap));
    if (!hBitmap) return false;
    HDC hdc = CreateCompatibleDC(nullptr);
    HGDIOBJ hOld = SelectObject(hdc, hBitmap);
    bool bBlank = true;
    for (int y = top; y < bottom && bBlank; ++y)
      for (int x = left; x < right && bBlank; ++x) bBlank = (GetPixel(hdc, x, y) & 0xFFFFFF) == 0xFFFFFF;
    SelectObject(hdc, hOld);
    DeleteDC(hdc);
    DeleteObject(hBitmap);
    return bBlank;
  }
  std::string DrawLog() {
    char log[4096] = {};
    Standin_GdiDrawLog(hdc_, log, sizeof log);
    return log;
  }

  HMODULE hLib_ = nullptr;
  PFN_DrawPrinterView pfnDraw_ = nullptr;
  PFN_DrawLogoVersionTab pfnVersion_ = nullptr;
  PFN_DrawLogoImage pfnLogo_ = nullptr;
  PFN_DDProc_SetViewTrace pfnTrace_ = nullptr;
  HDC hdc_ = nullptr;
  HBITMAP hBitmap_ = nullptr;
  HGDIOBJ hOld_ = nullptr;
  std::vector<std::string> lines_;
};

// The memory column at the right edge: the card between memory and disk
// when the model has a card option, the disk 4 pixels (plus half heights)
// below the memory without one; the picture composed off screen reaches the
// target in one SRCCOPY at the rectangle's place.
TEST_F(PrinterPictureDrawing, MemoryColumnAndOneCopy) {
  const struct {
    const char *name;
    bool bCardRow;
    const char *pszCard;
    std::vector<std::string> bitmaps;
  } cases[] = {
      {"card row, not installed", true, "DisOpMemoryCard1",
       {"bitmap 122 at 17,5 size 170x190 SRCAND", "bitmap 112 at 160,2 size 39x17 SRCAND",
        "bitmap 128 at 160,20 size 39x17 SRCAND", "bitmap 115 at 160,38 size 39x17 SRCAND"}},
      {"card usable", true, "EnaOpMemoryCard1COK",
       {"bitmap 122 at 17,5 size 170x190 SRCAND", "bitmap 112 at 160,2 size 39x17 SRCAND",
        "bitmap 129 at 160,20 size 39x17 SRCAND", "bitmap 115 at 160,38 size 39x17 SRCAND"}},
      {"no card row", false, "",
       {"bitmap 122 at 17,5 size 170x190 SRCAND", "bitmap 112 at 160,2 size 39x17 SRCAND",
        "bitmap 115 at 160,22 size 39x17 SRCAND"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    OptionFixture f;
    f.Add("OpMemory", {"512MB", "768MB"}, "768MB").Add("OpHDD", {"EnaOpHDD", "DisOpHDD"}, "DisOpHDD");
    if (c.bCardRow)
      f.Add("OpMemoryCard1", {"EnaOpMemoryCard1COK", "EnaOpMemoryCard1CNG", "DisOpMemoryCard1"}, c.pszCard);
    const PrinterViewRequest request = f.Request(0);
    lines_.clear();
    Standin_GdiClearDrawLog(hdc_);
    const RECT rc = {12, 10, 216, 210};  // 204 x 200
    pfnDraw_(hdc_, &rc, &request);
    EXPECT_EQ(Bitmaps(), c.bitmaps);
    ASSERT_FALSE(lines_.empty());
    EXPECT_EQ(lines_.front(), "compose off screen 204x200");
    EXPECT_EQ(lines_.back(), "copy to the target at 12,10 size 204x200 SRCCOPY");
    EXPECT_EQ(DrawLog(), "BitBlt\n") << "the target sees one copy and nothing else";
  }
  // The picture itself: white around the body, the body's outline at the
  // centre, the page outside the rectangle untouched.
  EXPECT_EQ(GetPixel(hdc_, 14, 12), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(hdc_, 5, 5), RGB(0, 0, 0));
}

// Tray highlights only on a document page, by the request's tray key in any
// case; "Auto" highlights nothing; the output bins only with the output tray
// unit installed.
TEST_F(PrinterPictureDrawing, HighlightsByTrayAndBin) {
  const struct {
    const char *name;
    int bDocument;
    const char *pszTray;
    const char *pszOutTray;
    int bBin258, bBin271;
    std::vector<std::string> overlays;  // bitmaps after the body, before the column
  } cases[] = {
      {"tray 3", 1, "InTray3", "DisOpOutTray1", 0, 0,
       {"bitmap 136 at 17,5 size 170x190 SRCAND", "bitmap 119 at 17,5 size 170x190 SRCINVERT"}},
      {"bypass in another case", 1, "intraymanual", "DisOpOutTray1", 0, 0,
       {"bitmap 139 at 17,5 size 170x190 SRCAND", "bitmap 121 at 17,5 size 170x190 SRCINVERT"}},
      {"printer sheet", 0, "InTray3", "EnaOpOutTray1", 1, 1, {}},
      {"automatic tray", 1, "Auto", "DisOpOutTray1", 0, 0, {}},
      {"bins without the unit", 1, "", "DisOpOutTray1", 1, 1, {}},
      {"both bins", 1, "InTray1", "EnaOpOutTray1", 1, 1,
       {"bitmap 134 at 17,5 size 170x190 SRCAND", "bitmap 117 at 17,5 size 170x190 SRCINVERT",
        "bitmap 521 at 17,5 size 170x190 SRCAND", "bitmap 520 at 17,5 size 170x190 SRCINVERT",
        "bitmap 523 at 17,5 size 170x190 SRCAND", "bitmap 522 at 17,5 size 170x190 SRCINVERT"}},
      {"bin 271", 1, "", "EnaOpOutTray1", 0, 1,
       {"bitmap 523 at 17,5 size 170x190 SRCAND", "bitmap 522 at 17,5 size 170x190 SRCINVERT"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    OptionFixture f;
    f.Add("OpOutTray1", {"EnaOpOutTray1", "DisOpOutTray1"}, c.pszOutTray)
        .Add("OpMemory", {"512MB"}, "512MB")
        .Add("OpHDD", {"EnaOpHDD"}, "EnaOpHDD");
    const PrinterViewRequest request = f.Request(c.bDocument, c.pszTray, c.bBin258, c.bBin271);
    lines_.clear();
    const RECT rc = {0, 0, 204, 200};
    pfnDraw_(hdc_, &rc, &request);
    std::vector<std::string> bitmaps = Bitmaps();
    ASSERT_GE(bitmaps.size(), 3u);
    EXPECT_EQ(bitmaps.front().substr(0, 11), c.pszOutTray[0] == 'E' ? "bitmap 514 " : "bitmap 122 ");
    EXPECT_EQ(std::vector<std::string>(bitmaps.begin() + 1, bitmaps.end() - 2), c.overlays);
  }
}

// A rectangle without area gets no memory bitmap: the picture goes straight
// to the target (and shows nothing there).
TEST_F(PrinterPictureDrawing, NoMemoryBitmapDrawsOnTheTarget) {
  OptionFixture f;
  f.Add("OpMemory", {"512MB"}, "512MB");
  const PrinterViewRequest request = f.Request(1);
  const RECT rc = {10, 10, 10, 60};
  pfnDraw_(hdc_, &rc, &request);
  ASSERT_FALSE(lines_.empty());
  EXPECT_EQ(lines_.front(), "draw on the target");
  for (const std::string &l : lines_) EXPECT_EQ(l.find("copy to the target"), std::string::npos) << l;
  EXPECT_EQ(pfnDraw_(hdc_, &rc, nullptr), FALSE);
}

// The pages' logo: this model carries neither of its bitmaps, so nothing is
// drawn and no control moves. The version logo 502 is copied centred.
TEST_F(PrinterPictureDrawing, Logos) {
  HWND hPage = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hPage, nullptr);
  HWND hControls[3];
  const int ids[3] = {1301, 1007, 1074};
  for (int i = 0; i < 3; ++i) {
    hControls[i] = CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 10, 40 + 60 * i, 50, 20, hPage,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(ids[i])), nullptr, nullptr);
    ASSERT_NE(hControls[i], nullptr);
  }
  Standin_GdiClearDrawLog(hdc_);
  RECT rcClient = {0, 0, 400, 300};
  EXPECT_EQ(pfnLogo_(hdc_, hPage, &rcClient, 6), FALSE);
  EXPECT_EQ(DrawLog(), "");
  EXPECT_TRUE(lines_.empty());
  RECT rc1301 = {};
  GetWindowRect(hControls[0], &rc1301);
  MapWindowPoints(nullptr, hPage, reinterpret_cast<POINT *>(&rc1301), 2);
  EXPECT_EQ(rc1301.top, 40) << "control 1301 stays where it is";
  DestroyWindow(hPage);

  Standin_GdiClearDrawLog(hdc_);
  EXPECT_NE(pfnVersion_(hdc_, nullptr, 150, 100), FALSE);
  EXPECT_EQ(lines_, std::vector<std::string>{"bitmap 502 at 62,40 size 176x120 SRCCOPY"});
  EXPECT_EQ(DrawLog(), "BitBlt\n");
}

// The printer picture in the control of every template that shows it (the
// printer sheet's 1104, the document pages' preview), at the control's size
// less the 2-pixel frame the pages leave: every bitmap lies inside, and the
// memory column's symbols (memory, card, disk) cover nothing of the printer
// drawn in the body's bitmap, with every option installed.
TEST_F(PrinterPictureDrawing, WholePictureFitsEveryTemplatesControl) {
  HMODULE hTemplates =
      LoadLibraryExW(TestWinPath(TestBinDir() + "/TAVLIN_S.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(hTemplates, nullptr);
  HWND hHost = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 800, 700, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hHost, nullptr);
  OptionFixture f;
  f.Add("OpMemory", {"768MB"}, "768MB")
      .Add("OpHDD", {"EnaOpHDD"}, "EnaOpHDD")
      .Add("OpMemoryCard1", {"EnaOpMemoryCard1COK"}, "EnaOpMemoryCard1COK")
      .Add("OpInTray3", {"EnaOpInTray3"}, "EnaOpInTray3")
      .Add("OpInTray4", {"EnaOpInTray4"}, "EnaOpInTray4")
      .Add("OpDuplex", {"EnaOpDuplex"}, "EnaOpDuplex")
      .Add("OpOutTray1", {"EnaOpOutTray1"}, "EnaOpOutTray1");
  const struct {
    int nTemplate, nControl, bDocument;
  } places[] = {{102, 1104, 0}, {156, 1104, 0}, {107, 1104, 0}, {100, 1235, 1}, {101, 1235, 1},
                {104, 1235, 1}, {105, 1236, 1}, {110, 1235, 1}, {112, 1235, 1}, {190, 1235, 1}};
  for (const auto &place : places) {
    SCOPED_TRACE(place.nTemplate);
    HWND hPage = CreateDialogParamW(hTemplates, MAKEINTRESOURCEW(place.nTemplate), hHost,
                                    [](HWND, UINT uMsg, WPARAM, LPARAM) -> INT_PTR { return uMsg == WM_INITDIALOG; }, 0);
    ASSERT_NE(hPage, nullptr);
    RECT rcControl = {};
    ASSERT_TRUE(GetClientRect(GetDlgItem(hPage, place.nControl), &rcControl));
    DestroyWindow(hPage);
    RECT rc = rcControl;
    InflateRect(&rc, -2, -2);
    const PrinterViewRequest request = f.Request(place.bDocument, "InTray1");
    lines_.clear();
    pfnDraw_(hdc_, &rc, &request);
    RECT body = {}, inside = {0, 0, rc.right - rc.left, rc.bottom - rc.top};
    int nSymbols = 0, nBody = 0;
    for (const std::string &line : Bitmaps()) {
      int nId = 0, x = 0, y = 0, cx = 0, cy = 0;
      ASSERT_EQ(sscanf(line.c_str(), "bitmap %d at %d,%d size %dx%d", &nId, &x, &y, &cx, &cy), 5) << line;
      const RECT bitmap = {x, y, x + cx, y + cy};
      RECT both = {};
      UnionRect(&both, &bitmap, &inside);
      EXPECT_TRUE(EqualRect(&both, &inside)) << line << " in " << inside.right << "x" << inside.bottom;
      if (IsRectEmpty(&body)) {
        body = bitmap;  // the body comes first
        nBody = nId;
      } else if (cx != body.right - body.left || cy != body.bottom - body.top) {
        ++nSymbols;
        RECT overlap = {};
        if (IntersectRect(&overlap, &bitmap, &body)) {
          EXPECT_TRUE(BlankWithin(nBody, overlap.left - body.left, overlap.top - body.top,
                                  overlap.right - body.left, overlap.bottom - body.top))
              << line << " over the printer";
        }
      }
    }
    EXPECT_EQ(body.bottom - body.top, 190);
    EXPECT_EQ(nSymbols, 3);
  }
  DestroyWindow(hHost);
  FreeLibrary(hTemplates);
}

// Every bitmap the library carries, with its size and depth; none of the
// pages' logo pair and no version-logo mask.
TEST(PrinterPictureBitmaps, SizesAndDepths) {
  HMODULE h = LoadLibraryW(TestWinPath(TestBinDir() + "/TAVLIN_D.DLL").c_str());
  ASSERT_NE(h, nullptr);
  struct Kind {
    std::vector<int> ids;
    int width, height, bits;
  } kinds[] = {
      {{122, 123, 124, 130, 131, 132, 514, 515, 516, 517, 518, 519, 117, 118, 119, 120, 121, 134, 135, 136, 137, 139,
        520, 521, 522, 523},
       170, 190, 8},
      {{106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 128, 129}, 39, 17, 4},
      {{502}, 176, 120, 24},
  };
  for (const Kind &k : kinds)
    for (int id : k.ids) {
      SCOPED_TRACE(id);
      HRSRC hRes = FindResourceW(h, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(2));  // RT_BITMAP
      ASSERT_NE(hRes, nullptr);
      const auto *pInfo = static_cast<const BITMAPINFOHEADER *>(LockResource(LoadResource(h, hRes)));
      ASSERT_NE(pInfo, nullptr);
      ASSERT_GE(SizeofResource(h, hRes), sizeof(BITMAPINFOHEADER));
      EXPECT_EQ(pInfo->biWidth, k.width);
      EXPECT_EQ(pInfo->biHeight, k.height);
      EXPECT_EQ(pInfo->biBitCount, k.bits);
    }
  for (int id : {101, 104, 105, 126, 138}) EXPECT_NE(FindResourceW(h, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(2)), nullptr) << id;
  for (int id : {500, 501, 503}) EXPECT_EQ(FindResourceW(h, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(2)), nullptr) << id;
  FreeLibrary(h);
}

}  // namespace
