// The hint area, the stop icons and their tables: the compiled-in rows, the
// text helpers, and a fixture dialog of HINTFIX.DLL driven through the
// stand-in's window manager.
#include <gtest/gtest.h>
#include <standin/gdi_log.h>
#include <standin/ui_script.h>
#include <standin/ui_snapshot.h>
#include <win/commctrl.h>
#include <win/wingdi.h>
#include <win/wingdi_draw.h>
#include <win/winuser_gdi.h>

#include <climits>
#include <cstring>
#include <map>
#include <string>

#include "dproc.h"
#include "hints.h"
#include "testing/standin_fixture.h"

namespace {

constexpr int kDialog = 900;

// Every row back to its compiled-in contents.
void ResetStopIconRows() {
  for (StopIconEntry *pRow = g_StopIconTable; pRow->nControlId; ++pRow) {
    if (pRow->hTooltip) DestroyWindow(pRow->hTooltip);
    pRow->rcIcon = RECT{};
    pRow->bShown = 0;
    pRow->dwTextFlags = 0;
    pRow->hTooltip = nullptr;
    pRow->szText[0] = 0;
  }
}

StopIconEntry *FirstRow(int nControlId) {
  for (StopIconEntry *pRow = g_StopIconTable; pRow->nControlId; ++pRow)
    if (pRow->nControlId == nControlId) return pRow;
  return nullptr;
}

void FlagRows(int nControlId, BOOL bShown) {
  for (StopIconEntry *pRow = g_StopIconTable; pRow->nControlId; ++pRow)
    if (pRow->nControlId == nControlId) pRow->bShown = bShown;
}

// The fixture page: stop icons painted at WM_DRAWITEM, as the pages do.
INT_PTR CALLBACK PageProc(HWND hDlg, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_DRAWITEM) {
    auto *pDis = reinterpret_cast<const DRAWITEMSTRUCT *>(lParam);
    Hint_DrawStopIcons(hDlg, static_cast<int>(pDis->CtlID), pDis, g_StopIconTable);
    return TRUE;
  }
  return msg == WM_INITDIALOG;
}

class HintTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    Standin_UiReset();
    fixture_ = LoadLibraryW(TestWinPath(HINTFIX_DLL).c_str());
    ASSERT_NE(fixture_, nullptr);
    savedImages_ = g_UiModule.hImgRes;
    g_UiModule.hImgRes = fixture_;
    ResetStopIconRows();
  }
  void TearDown() override {
    ResetStopIconRows();
    Standin_UiReset();
    g_UiModule.hImgRes = savedImages_;
    if (fixture_) FreeLibrary(fixture_);
    StandinTest::TearDown();
  }

  HWND OpenPage() {
    HWND hDlg = CreateDialogParamW(fixture_, MAKEINTRESOURCEW(kDialog), nullptr, PageProc, 0);
    EXPECT_NE(hDlg, nullptr);
    return hDlg;
  }

  HMODULE fixture_ = nullptr;
  HMODULE savedImages_ = nullptr;
};

// A memory context of a grey 8 x 4 picture with its drawing log.
struct Canvas {
  HDC hdc = nullptr;
  HBITMAP hBitmap = nullptr;
  HGDIOBJ hOld = nullptr;
  Canvas() {
    hdc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = 8;
    bi.bmiHeader.biHeight = -4;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void *pBits = nullptr;
    hBitmap = CreateDIBSection(hdc, &bi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    hOld = SelectObject(hdc, hBitmap);
    RECT rc = {0, 0, 8, 4};
    HBRUSH hGrey = CreateSolidBrush(RGB(128, 128, 128));
    FillRect(hdc, &rc, hGrey);
    DeleteObject(hGrey);
    Standin_GdiClearDrawLog(hdc);
  }
  ~Canvas() {
    SelectObject(hdc, hOld);
    DeleteObject(hBitmap);
    DeleteDC(hdc);
  }
  COLORREF At(int x, int y) const { return GetPixel(hdc, x, y) & 0xFFFFFF; }
  int Blits() const {
    char log[4096] = {};
    Standin_GdiDrawLog(hdc, log, sizeof(log));
    int n = 0;
    for (const char *p = strstr(log, "BitBlt"); p; p = strstr(p + 1, "BitBlt")) ++n;
    return n;
  }
  DRAWITEMSTRUCT Item(HWND hDlg, int nControlId) const {
    DRAWITEMSTRUCT dis = {};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = static_cast<UINT>(nControlId);
    dis.hwndItem = GetDlgItem(hDlg, nControlId);
    dis.hDC = hdc;
    dis.rcItem = RECT{0, 0, 8, 4};
    return dis;
  }
};

}  // namespace

TEST(HintTables, RowsAsCompiledIn) {
  // The stop icons: 134 rows and the end row, by bitmap pair.
  std::map<std::pair<int, int>, int> pairs;
  int rows = 0, rows1120 = 0;
  for (const StopIconEntry *pRow = g_StopIconTable; pRow->nControlId; ++pRow, ++rows) {
    ++pairs[{pRow->wImage, pRow->wMask}];
    rows1120 += pRow->nControlId == 1120;
  }
  EXPECT_EQ(rows, STOP_ICON_ROWS);
  EXPECT_EQ(g_StopIconTable[STOP_ICON_ROWS].nControlId, 0);
  EXPECT_EQ(pairs, (std::map<std::pair<int, int>, int>{{{198, 199}, 92}, {{202, 203}, 37}, {{403, 404}, 1},
                                                        {{405, 406}, 4}}));
  EXPECT_EQ(rows1120, 2);
  EXPECT_EQ(g_StopIconTable[0].nControlId, 1115);
  EXPECT_EQ(g_StopIconTable[91].nControlId, 2522);
  EXPECT_EQ(g_StopIconTable[92].nControlId, 2279);
  EXPECT_EQ(FirstRow(1929)->wImage, 403);
  EXPECT_EQ(g_StopIconTable[STOP_ICON_ROWS - 1].nControlId, 2233);

  const int dialogs[HINT_LIST_ROWS] = {100, 101, 110, 112, 104, 105, 161, 102, 107, 131,
                                       2171, 163, 127, 158, 160, 159, 115, 168, 187};
  for (int i = 0; i < HINT_LIST_ROWS; ++i) EXPECT_EQ(g_HintListTable[i].nDialogId, dialogs[i]) << i;
  EXPECT_EQ(g_HintListTable[HINT_LIST_ROWS].nDialogId, 0);

  EXPECT_STREQ(g_TabTipTable[2].szTitleSection, "Property_12");
  EXPECT_STREQ(g_TabTipTable[2].szTitleKey, "Prop_Finisher");
  EXPECT_STREQ(g_TabTipTable[2].szTipSection, "Tab_Prop_FinishingPage");
  EXPECT_STREQ(g_TabTipTable[TAB_TIP_ROWS - 1].szTitleKey, "Prop_Initialize");
  EXPECT_EQ(g_TabTipTable[TAB_TIP_ROWS].szTitleSection[0], 0);
}

TEST(HintText, AppendLine) {
  struct Case {
    const char16_t *before;
    DWORD capacity;
    const char16_t *text;
    const char16_t *after;
  } cases[] = {
      {u"", 16, u"one", u"one"},
      {u"one", 16, u"two", u"one\r\ntwo"},
      {u"one", 16, u"", u"one\r\n"},          // an empty entry is an empty line
      {u"one", 16, nullptr, u"one\r\n"},
      {u"one", 9, u"twelve", u"one\r\ntwe"},  // 8 characters at capacity 9
      {u"one", 5, u"two", u"one\r"},
      {u"one", 4, u"two", u"one"},
      {u"", 1, u"two", u""},
      {u"abcdef", 4, u"x", u"abc"},           // the last element becomes a terminator first
  };
  for (const Case &c : cases) {
    WCHAR buffer[16];
    for (WCHAR &ch : buffer) ch = u'#';
    std::u16string before(c.before);
    memcpy(buffer, before.c_str(), (before.size() + 1) * sizeof(WCHAR));
    if (c.capacity < before.size() + 1) buffer[before.size()] = u'#';  // unterminated within the capacity
    Hint_AppendLine(buffer, c.capacity, c.text);
    EXPECT_EQ(std::u16string(buffer), std::u16string(c.after))
        << std::string(before.begin(), before.end()) << " capacity " << c.capacity;
  }
  Hint_AppendLine(nullptr, 8, u"x");  // nothing to write into
  WCHAR untouched[2] = {u'a', u'b'};
  Hint_AppendLine(untouched, 0, u"x");
  EXPECT_EQ(untouched[0], u'a');
  EXPECT_EQ(untouched[1], u'b');
}

TEST(HintText, ParseDecimalValue) {
  struct Case {
    const char *text;
    int32_t value;
  } cases[] = {
      {"12.3", 15},  {"-12.3", -15}, {"12.", 12},   {"12", 12},    {"-12", -12},   {"0.9", 9},
      {"", 0},       {"abc", 0},     {"12.x", 12},  {"1-2", 2},    {"300", 300},   {"12.34", 15},
      {"99999999999", INT_MAX},      {"-99999999999", INT_MIN},    {"99999999999.5", INT_MAX},
      {"2147483647.9", INT_MAX},
  };
  for (const Case &c : cases) EXPECT_EQ(Cst_ParseDecimalValue(c.text), c.value) << c.text;
  EXPECT_EQ(Cst_ParseDecimalValue(nullptr), 0);
}

TEST_F(HintTest, StoredRectanglesAreClientCoordinates) {
  HWND hDlg = OpenPage();
  SetWindowPos(hDlg, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Hint_StoreStopIconRects(hDlg, g_StopIconTable);
  RECT rcWindow;
  GetWindowRect(GetDlgItem(hDlg, 1115), &rcWindow);
  POINT pt = {rcWindow.left, rcWindow.top};
  ScreenToClient(hDlg, &pt);
  const RECT rc = FirstRow(1115)->rcIcon;
  EXPECT_EQ(rc.left, pt.x);
  EXPECT_EQ(rc.top, pt.y);
  EXPECT_EQ(rc.right - rc.left, rcWindow.right - rcWindow.left);
  EXPECT_GT(rc.right - rc.left, 0);
  // Rows whose controls the dialog lacks keep their zero rectangle.
  EXPECT_EQ(FirstRow(2522)->rcIcon.right, 0);
  // Both rows of 1120 hold its rectangle.
  int stored1120 = 0;
  for (const StopIconEntry *pRow = g_StopIconTable; pRow->nControlId; ++pRow)
    stored1120 += pRow->nControlId == 1120 && pRow->rcIcon.right > 0;
  EXPECT_EQ(stored1120, 2);
}

TEST_F(HintTest, RaisedIconMovesIntoPlaceAndPaintsMasked) {
  HWND hDlg = OpenPage();
  Hint_StoreStopIconRects(hDlg, g_StopIconTable);
  HWND hIcon = GetDlgItem(hDlg, 1115);
  RECT rcStored = FirstRow(1115)->rcIcon;

  // Clear: moved to nothing and disabled.
  Hint_DrawStopIcons(hDlg, 1115, nullptr, g_StopIconTable);
  RECT rc;
  Hint_GetControlClientRect(hDlg, 1115, &rc);
  EXPECT_EQ(rc.right - rc.left, 0);
  EXPECT_EQ(rc.left, 0);
  EXPECT_FALSE(IsWindowEnabled(hIcon));

  // Raised: back at its stored rectangle, enabled, and painted masked.
  FlagRows(1115, TRUE);
  Canvas canvas;
  DRAWITEMSTRUCT dis = canvas.Item(hDlg, 1115);
  Hint_DrawStopIcons(hDlg, 1115, &dis, g_StopIconTable);
  Hint_GetControlClientRect(hDlg, 1115, &rc);
  EXPECT_TRUE(EqualRect(&rc, &rcStored));
  EXPECT_TRUE(IsWindowEnabled(hIcon));
  EXPECT_EQ(canvas.At(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(canvas.At(1, 1), RGB(255, 0, 0));
  EXPECT_EQ(canvas.At(2, 0), RGB(128, 128, 128));  // white mask, black image: what was there
  EXPECT_EQ(canvas.At(3, 1), RGB(128, 128, 128));
  EXPECT_EQ(canvas.At(5, 2), RGB(128, 128, 128));  // past the bitmap
  EXPECT_EQ(canvas.Blits(), 2);
  EXPECT_EQ(Hint_IsStopIconClear(hDlg, 1115), 0);
  EXPECT_EQ(Hint_IsStopIconClear(hDlg, 1110), 1);
  EXPECT_EQ(Hint_IsStopIconClear(hDlg, 4242), 1);  // no row
}

TEST_F(HintTest, HiddenIconControlStaysHidden) {
  HWND hDlg = OpenPage();
  Hint_StoreStopIconRects(hDlg, g_StopIconTable);
  HWND hIcon = GetDlgItem(hDlg, 1110);
  ASSERT_FALSE(IsWindowVisible(hIcon));
  FlagRows(1110, TRUE);
  Hint_DrawStopIcons(hDlg, 1110, nullptr, g_StopIconTable);
  RECT rc;
  Hint_GetControlClientRect(hDlg, 1110, &rc);
  EXPECT_TRUE(EqualRect(&rc, &FirstRow(1110)->rcIcon));  // moved into place
  EXPECT_FALSE(IsWindowVisible(hIcon));
  EXPECT_FALSE(IsWindowEnabled(hIcon));
}

TEST_F(HintTest, ControlWithTwoRowsIsPaintedForEachFlaggedRow) {
  HWND hDlg = OpenPage();
  Hint_StoreStopIconRects(hDlg, g_StopIconTable);
  FlagRows(1120, TRUE);
  Canvas canvas;
  DRAWITEMSTRUCT dis = canvas.Item(hDlg, 1120);
  Hint_DrawStopIcons(hDlg, 1120, &dis, g_StopIconTable);
  EXPECT_EQ(canvas.Blits(), 4);  // mask and image, once per row
  EXPECT_EQ(canvas.At(0, 0), RGB(255, 0, 0));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hDlg, 1120)));
}

TEST_F(HintTest, MissingBitmapsPaintNothing) {
  HWND hDlg = OpenPage();
  Hint_StoreStopIconRects(hDlg, g_StopIconTable);
  FlagRows(1120, TRUE);
  g_UiModule.hImgRes = nullptr;
  Canvas canvas;
  DRAWITEMSTRUCT dis = canvas.Item(hDlg, 1120);
  Hint_DrawStopIcons(hDlg, 1120, &dis, g_StopIconTable);
  EXPECT_EQ(canvas.Blits(), 0);
  EXPECT_EQ(canvas.At(0, 0), RGB(128, 128, 128));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hDlg, 1120)));  // still placed and enabled
}

TEST_F(HintTest, WarningIconWithoutRow) {
  HWND hDlg = OpenPage();
  RECT rcAt = {20, 30, 41, 52};
  Canvas canvas;
  DRAWITEMSTRUCT dis = canvas.Item(hDlg, 1553);
  Hint_ShowWarningIcon(hDlg, 1553, &dis, &rcAt, TRUE);
  RECT rc;
  Hint_GetControlClientRect(hDlg, 1553, &rc);
  EXPECT_TRUE(EqualRect(&rc, &rcAt));
  EXPECT_EQ(canvas.At(0, 0), RGB(255, 0, 0));
  Hint_ShowWarningIcon(hDlg, 1553, nullptr, &rcAt, FALSE);
  Hint_GetControlClientRect(hDlg, 1553, &rc);
  EXPECT_EQ(rc.right - rc.left, 0);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, 1553)));
}

TEST_F(HintTest, StopIconTooltipsBelongToTheirControls) {
  HWND hDlg = OpenPage();
  Hint_RecreateStopIconTooltips(hDlg);
  HWND hTip = FirstRow(1115)->hTooltip;
  ASSERT_NE(hTip, nullptr);
  EXPECT_EQ(GetWindow(hTip, GW_OWNER), hDlg);  // a child's popup belongs to its top-level window
  EXPECT_EQ(FirstRow(2522)->hTooltip, nullptr);  // not in the dialog
  EXPECT_TRUE(GetWindowLongW(hTip, GWL_STYLE) & TTS_ALWAYSTIP);

  // One control's tooltip again: the old window goes.
  HWND hAgain = Hint_RecreateStopIconTooltip(hDlg, 1115);
  EXPECT_NE(hAgain, nullptr);
  EXPECT_FALSE(IsWindow(hTip));
  EXPECT_EQ(Hint_RecreateStopIconTooltip(hDlg, 2522), nullptr);
  EXPECT_EQ(Hint_RecreateStopIconTooltip(hDlg, 4242), nullptr);

  // A registered text: line breaks as a space and a line feed, the tip's
  // width and delays set.
  ASSERT_TRUE(Hint_RegisterTooltip(hAgain, GetDlgItem(hDlg, 1115), 0, nullptr, u"First\\nSecond"));
  WCHAR text[64] = {};
  TOOLINFOW ti = {};
  ti.cbSize = sizeof(ti);
  ti.hwnd = GetDlgItem(hDlg, 1115);
  ti.lpszText = text;
  SendMessageW(hAgain, TTM_GETTEXTW, 64, reinterpret_cast<LPARAM>(&ti));
  EXPECT_EQ(std::u16string(text), u"First \nSecond");
  EXPECT_EQ(SendMessageW(hAgain, TTM_GETMAXTIPWIDTH, 0, 0), 1024);
  EXPECT_EQ(SendMessageW(hAgain, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 0);
  EXPECT_EQ(SendMessageW(hAgain, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 30000);
  EXPECT_FALSE(Hint_RegisterTooltip(nullptr, GetDlgItem(hDlg, 1115), 0, nullptr, u"x"));

  Hint_DestroyStopIconTooltips();
  EXPECT_FALSE(IsWindow(hAgain));
  EXPECT_EQ(FirstRow(1115)->hTooltip, nullptr);
}
