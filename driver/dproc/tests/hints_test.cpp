// The hint area, the stop icons and their tables: the compiled-in rows, the
// text helpers, and a fixture dialog of HINTFIX.DLL driven through the
// stand-in's window manager.
#include <gtest/gtest.h>
#include <standin/gdi_log.h>
#include <standin/ui_script.h>
#include <standin/ui_snapshot.h>
#include <win/commctrl.h>
#include <win/prsht.h>
#include <standin/ui_common.h>
#include <win/wingdi.h>
#include <win/wingdi_draw.h>
#include <win/winuser_gdi.h>

#include <climits>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dproc.h"
#include "golden_picture.h"
#include "hints.h"
#include "testing/driver_fixture.h"
#include "testing/resource_module.h"
#include "testing/standin_fixture.h"
#include "ui_state.h"
#include "ui_tables.h"
#include "xdt_sections.h"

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
  // The stop icons: 136 rows and the end row, by bitmap pair; the download
  // tool's two icons last.
  std::map<std::pair<int, int>, int> pairs;
  int rows = 0, rows1120 = 0;
  for (const StopIconEntry *pRow = g_StopIconTable; pRow->nControlId; ++pRow, ++rows) {
    ++pairs[{pRow->wImage, pRow->wMask}];
    rows1120 += pRow->nControlId == 1120;
  }
  EXPECT_EQ(rows, STOP_ICON_ROWS);
  EXPECT_EQ(g_StopIconTable[STOP_ICON_ROWS].nControlId, 0);
  EXPECT_EQ(pairs, (std::map<std::pair<int, int>, int>{{{198, 199}, 94}, {{202, 203}, 37}, {{403, 404}, 1},
                                                        {{405, 406}, 4}}));
  EXPECT_EQ(rows1120, 2);
  EXPECT_EQ(g_StopIconTable[0].nControlId, 1115);
  EXPECT_EQ(g_StopIconTable[91].nControlId, 2522);
  EXPECT_EQ(g_StopIconTable[92].nControlId, 2279);
  EXPECT_EQ(FirstRow(1929)->wImage, 403);
  EXPECT_EQ(g_StopIconTable[STOP_ICON_ROWS - 3].nControlId, 2233);
  EXPECT_EQ(g_StopIconTable[STOP_ICON_ROWS - 2].nControlId, 1192);
  EXPECT_EQ(g_StopIconTable[STOP_ICON_ROWS - 1].nControlId, 1530);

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

namespace {

RECT RectOf(HWND hDlg, int nControlId) {
  RECT rc;
  Hint_GetControlClientRect(hDlg, nControlId, &rc);
  return rc;
}

std::u16string TextOf(HWND hDlg, int nControlId) {
  WCHAR text[HINT_TEXT_CCH] = {};
  GetDlgItemTextW(hDlg, nControlId, text, HINT_TEXT_CCH);
  return text;
}

// "HintStr" entry n as the data file has it.
std::u16string HintEntry(int nEntry) {
  WCHAR text[MESSAGE_ENTRY_CCH];
  Ui_CopyMessageEntry(MSG_HINT, nEntry, text, MESSAGE_ENTRY_CCH);
  return text;
}

// The fixture page with the shipped hint texts, the hint lists' blocks and a
// sheet state of the printer interface's form behind its page context.
class HintAreaTest : public HintTest {
 protected:
  void SetUp() override {
    HintTest::SetUp();
    Ui_AllocMessageTables();
    XdtFile *pFile = OpenShippedXdt();
    ASSERT_NE(pFile, nullptr);
    Ui_LoadMessageSection(pFile, "HintStr", g_MessageStrTable.hBlocks[MSG_HINT]);
    Ui_LoadMessageSection(pFile, "ToolChipStr", g_MessageStrTable.hBlocks[MSG_TOOLTIP]);
    Hint_LoadTabTooltipTexts(pFile);
    Xdt_Close(pFile);
    Hint_AllocHintLists();
    state_ = std::make_unique<UiState>();
    state_->pWorkSettings = &state_->WorkSettings;
    page_.dwSize = sizeof(page_);
    page_.lParam = reinterpret_cast<LPARAM>(state_.get());
    hDlg_ = OpenPage();
    textRect_ = RectOf(hDlg_, IDC_HINT_TEXT);
    iconRect_ = RectOf(hDlg_, IDC_HINT_ICON);
  }
  void TearDown() override {
    Hint_FreeHintLists();
    Hint_LoadTabTooltipTexts(nullptr);
    Ui_FreeMessageTables();
    HintTest::TearDown();
  }

  // The engine's hint list of a dialog.
  void ListHints(int nDialogId, std::initializer_list<int32_t> entries) {
    for (HintListEntry *pRow = g_HintListTable; pRow->nDialogId; ++pRow) {
      if (pRow->nDialogId != nDialogId) continue;
      auto *pList = static_cast<int32_t *>(GlobalLock(pRow->hList));
      int n = 0;
      for (int32_t e : entries) pList[n++] = e;
      GlobalUnlock(pRow->hList);
      pRow->nCount = n;
      pRow->bHasHints = 1;
    }
  }
  BOOL AreaHidden() {
    RECT text = RectOf(hDlg_, IDC_HINT_TEXT), icon = RectOf(hDlg_, IDC_HINT_ICON);
    return IsRectEmpty(&text) && IsRectEmpty(&icon) && text.left == 0 && icon.top == 0;
  }
  PageWorkArea &Work() { return state_->PageWorkArea; }

  std::unique_ptr<UiState> state_;
  PROPSHEETPAGEW page_ = {};
  HWND hDlg_ = nullptr;
  RECT textRect_ = {}, iconRect_ = {};
};

}  // namespace

TEST_F(HintAreaTest, NothingToSayMovesTheAreaToNothing) {
  EXPECT_EQ(DispHintControl(hDlg_, &page_, 100), 0);
  EXPECT_TRUE(AreaHidden());
  // The geometry was measured before the move and brings the area back.
  ListHints(100, {304});
  EXPECT_EQ(DispHintControl(hDlg_, &page_, 100), 1);
  RECT text = RectOf(hDlg_, IDC_HINT_TEXT);
  EXPECT_TRUE(EqualRect(&text, &textRect_));
}

TEST_F(HintAreaTest, ListedHintsAreLinesOfTheArea) {
  // A line break of an entry becomes CR LF; the list ends at a 0.
  {
    auto *pEntries = static_cast<WCHAR *>(GlobalLock(g_MessageStrTable.hBlocks[MSG_HINT]));
    std::u16string two = u"Two\\nlines";
    memcpy(pEntries + 500 * MESSAGE_ENTRY_CCH, two.c_str(), (two.size() + 1) * sizeof(WCHAR));
    GlobalUnlock(g_MessageStrTable.hBlocks[MSG_HINT]);
  }
  ListHints(100, {290, 500, 0, 291});
  EXPECT_EQ(DispHintControl(hDlg_, &page_, 100), 1);
  EXPECT_EQ(TextOf(hDlg_, IDC_HINT_TEXT), HintEntry(290) + u"\r\nTwo\r\nlines");
  EXPECT_FALSE(HintEntry(290).empty());
  // The text keeps its place; the icon is widened about its centre to the
  // hint icon's 64 pixels and keeps its height.
  RECT text = RectOf(hDlg_, IDC_HINT_TEXT), icon = RectOf(hDlg_, IDC_HINT_ICON);
  EXPECT_TRUE(EqualRect(&text, &textRect_));
  EXPECT_EQ(icon.right - icon.left, 64);
  EXPECT_EQ(icon.left, (iconRect_.left + iconRect_.right) / 2 - 32);
  EXPECT_EQ(icon.top, iconRect_.top);
  EXPECT_EQ(icon.bottom, iconRect_.bottom);
}

TEST_F(HintAreaTest, CustomPaperHints) {
  // At its opening (2225): fewer than 10 sizes stored.
  Work().CustomPaper.nCount = 9;
  EXPECT_EQ(DispHintControl(hDlg_, &page_, 2225), 1);
  EXPECT_EQ(TextOf(hDlg_, IDC_HINT_TEXT), HintEntry(290));
  Work().CustomPaper.nCount = 10;
  EXPECT_EQ(DispHintControl(hDlg_, &page_, 2225), 0);
  EXPECT_TRUE(AreaHidden());
  // Later (115): a list that is not empty and an empty name.
  Work().CustomPaper.nCount = 1;
  EXPECT_EQ(DispHintControl(hDlg_, &page_, 115), 1);
  EXPECT_EQ(TextOf(hDlg_, IDC_HINT_TEXT), HintEntry(291));
  RECT text = RectOf(hDlg_, IDC_HINT_TEXT);
  EXPECT_TRUE(EqualRect(&text, &textRect_));
  SetDlgItemTextW(hDlg_, 1553, u"Postcard");
  EXPECT_EQ(DispHintControl(hDlg_, &page_, 115), 0);
  Work().CustomPaper.nCount = 0;
  SetDlgItemTextW(hDlg_, 1553, u"");
  EXPECT_EQ(DispHintControl(hDlg_, &page_, 115), 0);
  EXPECT_TRUE(AreaHidden());
}

TEST_F(HintAreaTest, SpecialHintsOfTheSettings) {
  OEMDEV &record = state_->WorkSettings.DriverDM.OemDev;
  struct Case {
    int nDialogId;
    std::function<void()> set;
    int nEntry;  // 0: no hint
  } cases[] = {
      {101, [&] { record.nDuplex = 3; }, 75},
      {101, [&] { record.nDuplex = 1; }, 0},
      {112, [&] { record.bNup = 1, record.bBackCover = 1; }, 130},
      {112, [&] { record.bNup = 0; }, 0},
      {104, [&] { Work().dwFlags = 0; }, 150},
      {104, [&] { Work().dwFlags = WORKAREA_WATERMARK_SHARED; }, 0},
      {131, [&] { Work().dwFlags = WORKAREA_USER_SETTING_JOB; }, 51},
      {131, [&] { Work().dwFlags = WORKAREA_USER_SETTING_PASS; }, 12},
      {131, [&] { Work().dwFlags = 0; }, 50},
      {102, [] {}, 304},
      {151, [] {}, 0},  // the printer interface's own sheet
      {2287, [&] { Work().Profiles[PROFILES_WORKING_SIMULATION].nCount = 1; }, 262},
      {2287, [&] { Work().Profiles[PROFILES_WORKING_SIMULATION].nCount = 0; }, 261},
      {2286, [] {}, 202},  // the dialog has no name edit: the name is empty
  };
  for (const Case &c : cases) {
    c.set();
    const int shown = DispHintControl(hDlg_, &page_, c.nDialogId);
    EXPECT_EQ(shown, c.nEntry ? 1 : 0) << c.nDialogId << " " << c.nEntry;
    if (c.nEntry) {
      EXPECT_EQ(TextOf(hDlg_, IDC_HINT_TEXT), HintEntry(c.nEntry)) << c.nDialogId;
    }
  }
  // Without a page context, dialog 151 says its settings are the host's.
  EXPECT_EQ(DispHintControl(hDlg_, nullptr, 151), 1);
  EXPECT_EQ(TextOf(hDlg_, IDC_HINT_TEXT), HintEntry(13));
}

// The Color Profile Management dialog's hints (no profile yet, a profile to
// select) speak the interface's US English.
TEST_F(HintAreaTest, ColorProfileHintsSayColor) {
  for (int nEntry : {261, 262}) {
    const std::u16string text = HintEntry(nEntry);
    EXPECT_NE(text.find(u"color profile"), std::u16string::npos) << nEntry;
    EXPECT_EQ(text.find(u"colour"), std::u16string::npos) << nEntry;
  }
}

TEST_F(HintAreaTest, DialogWithoutHintListKeepsItsArea) {
  // 2286 lists its hints under 126, which has no row: the text is set but
  // the area is neither measured nor moved.
  MoveWindow(GetDlgItem(hDlg_, IDC_HINT_ICON), 1, 2, 3, 4, FALSE);
  EXPECT_EQ(DispHintControl(hDlg_, &page_, 2286), 1);
  EXPECT_EQ(TextOf(hDlg_, IDC_HINT_TEXT), HintEntry(202));
  RECT icon = RectOf(hDlg_, IDC_HINT_ICON);
  const RECT moved = {1, 2, 4, 6};
  EXPECT_TRUE(EqualRect(&icon, &moved));
}

TEST_F(HintAreaTest, ToolChipTooltip) {
  HWND hTip = Hint_CreateTooltipWindow(hDlg_);
  HWND hCombo = GetDlgItem(hDlg_, 1006);
  {
    auto *pEntries = static_cast<WCHAR *>(GlobalLock(g_MessageStrTable.hBlocks[MSG_TOOLTIP]));
    std::u16string tip = u"Where the paper\\ncomes from";
    memcpy(pEntries + 7 * MESSAGE_ENTRY_CCH, tip.c_str(), (tip.size() + 1) * sizeof(WCHAR));
    GlobalUnlock(g_MessageStrTable.hBlocks[MSG_TOOLTIP]);
  }
  Hint_AddToolChipTooltip(hCombo, hTip, -1);
  Hint_AddToolChipTooltip(hCombo, nullptr, 7);
  EXPECT_EQ(SendMessageW(hTip, TTM_GETTOOLCOUNT, 0, 0), 0);
  Hint_AddToolChipTooltip(hCombo, hTip, 7);
  ASSERT_EQ(SendMessageW(hTip, TTM_GETTOOLCOUNT, 0, 0), 1);
  WCHAR text[64] = {};
  TOOLINFOW ti = {};
  ti.cbSize = sizeof(ti);
  ti.hwnd = hCombo;
  ti.lpszText = text;
  SendMessageW(hTip, TTM_GETTEXTW, 64, reinterpret_cast<LPARAM>(&ti));
  EXPECT_EQ(std::u16string(text), u"Where the paper \ncomes from");
}

TEST_F(HintAreaTest, TabTitlesAndTipsFromTheDeviceDescription) {
  EXPECT_EQ(std::u16string(g_TabTipTable[0].szTitle), u"Basic");
  EXPECT_EQ(std::u16string(g_TabTipTable[0].szTip), u"Paper size, orientation, paper source and copies.");
  EXPECT_EQ(std::u16string(g_TabTipTable[4].szTitle), u"Stamp/Composition");
}

namespace {

struct TabCheck {
  HWND hTooltip = nullptr;
  int nTools = -1;
  std::u16string firstTip;
  UINT_PTR firstId = 0;
  HWND hPreset = nullptr;  // a tooltip window the tab control had before
  HWND hAfter = nullptr;
  LRESULT autopop = 0, maxWidth = 0;
};

void CheckTabTips(HWND hSheet, void *pContext) {
  auto &check = *static_cast<TabCheck *>(pContext);
  HWND hTab = reinterpret_cast<HWND>(SendMessageW(hSheet, PSM_GETTABCONTROL, 0, 0));
  HWND hPage = reinterpret_cast<HWND>(SendMessageW(hSheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  if (check.hPreset) SendMessageW(hTab, TCM_SETTOOLTIPS, reinterpret_cast<WPARAM>(check.hPreset), 0);
  Hint_CreateTabTooltips(hPage);
  check.hTooltip = reinterpret_cast<HWND>(SendMessageW(hTab, TCM_GETTOOLTIPS, 0, 0));
  check.nTools = static_cast<int>(SendMessageW(check.hTooltip, TTM_GETTOOLCOUNT, 0, 0));
  check.autopop = SendMessageW(check.hTooltip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0);
  check.maxWidth = SendMessageW(check.hTooltip, TTM_GETMAXTIPWIDTH, 0, 0);
  WCHAR text[TAB_TIP_TEXT_CCH] = {};
  TOOLINFOW ti = {};
  ti.cbSize = sizeof(ti);
  if (check.nTools > 0 && SendMessageW(check.hTooltip, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&ti))) {
    check.firstId = ti.uId;
    ti.lpszText = text;
    SendMessageW(check.hTooltip, TTM_GETTEXTW, TAB_TIP_TEXT_CCH, reinterpret_cast<LPARAM>(&ti));
    check.firstTip = text;
  }
  // A second page's call finds the tooltip window in place.
  Hint_CreateTabTooltips(hPage);
  check.hAfter = reinterpret_cast<HWND>(SendMessageW(hTab, TCM_GETTOOLTIPS, 0, 0));
}

INT_PTR CALLBACK EmptyPageProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

}  // namespace

TEST_F(HintAreaTest, TabsGetTheTipsOfTheirTitles) {
  for (bool preset : {false, true}) {
    TabCheck check;
    if (preset) check.hPreset = Hint_CreateTooltipWindow(nullptr);
    // Tabs "Basic" (no exact match: "basic"), "Layout" and "Quality".
    const char16_t *titles[] = {u"basic", u"Layout", u"Quality"};
    HPROPSHEETPAGE pages[3];
    for (int i = 0; i < 3; ++i) {
      PROPSHEETPAGEW psp = {};
      psp.dwSize = sizeof(psp);
      psp.dwFlags = PSP_USETITLE;
      psp.hInstance = fixture_;
      psp.pszTemplate = MAKEINTRESOURCEW(901);
      psp.pszTitle = titles[i];
      psp.pfnDlgProc = EmptyPageProc;
      pages[i] = CreatePropertySheetPageW(&psp);
    }
    UI_ACTION actions[] = {UiCallback(CheckTabTips, &check), UiEnd(IDCANCEL)};
    ASSERT_TRUE(Standin_UiSetDialogScript(UI_PROPERTY_SHEET_TEMPLATE, actions, 2));
    PROPSHEETHEADERW header = {};
    header.dwSize = sizeof(header);
    header.pszCaption = u"Office";
    header.nPages = 3;
    header.phpage = pages;
    PropertySheetW(&header);
    if (preset) {
      // The sheet's own tooltip window is left as it is.
      EXPECT_EQ(check.hTooltip, check.hPreset);
      EXPECT_EQ(check.nTools, 0);
      DestroyWindow(check.hPreset);
      continue;
    }
    ASSERT_NE(check.hTooltip, nullptr);
    EXPECT_EQ(check.nTools, 2);
    EXPECT_EQ(check.firstId, 1u);  // the "Layout" tab
    EXPECT_EQ(check.firstTip, std::u16string(g_TabTipTable[1].szTip));
    EXPECT_EQ(check.hAfter, check.hTooltip);
    EXPECT_EQ(check.autopop, 30000);
    EXPECT_EQ(check.maxWidth, 1024);
  }
}

TEST_F(HintTest, LibraryExportsTheHintServices) {
  HMODULE hLibrary = LoadLibraryW((TestBinDirWin() + u"TAVLIN_U.DLL").c_str());
  ASSERT_NE(hLibrary, nullptr);
  for (const char *name : {"DispHintControl", "StoreStopIconRectExp", "CreateToolWnd", "ReqDrawStopInfoIconExp"})
    EXPECT_NE(GetProcAddress(hLibrary, name), nullptr) << name;
  auto pfnFax = reinterpret_cast<PFN_Popup_FaxSendToDlg>(GetProcAddress(hLibrary, "Popup_FaxSendToDlg"));
  ASSERT_NE(pfnFax, nullptr);
  EXPECT_EQ(pfnFax(), 2);
  // The device library's dialogs: a tooltip window for the dialog, after
  // those of its stop icons.
  auto pfnCreate = reinterpret_cast<PFN_CreateToolWnd>(GetProcAddress(hLibrary, "CreateToolWnd"));
  HWND hDlg = OpenPage();
  HWND hTip = pfnCreate(hDlg);
  EXPECT_EQ(GetWindow(hTip, GW_OWNER), hDlg);
  FreeLibrary(hLibrary);
}

namespace {

// The fixture page painted as a page paints: stop icons and the hint icon
// at WM_DRAWITEM.
INT_PTR CALLBACK PaintedPageProc(HWND hDlg, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_DRAWITEM) {
    auto *pDis = reinterpret_cast<const DRAWITEMSTRUCT *>(lParam);
    if (pDis->CtlID == IDC_HINT_ICON) Hint_DrawHintIcon(hDlg, pDis);
    else Hint_DrawStopIcons(hDlg, static_cast<int>(pDis->CtlID), pDis, g_StopIconTable);
    return TRUE;
  }
  return msg == WM_INITDIALOG;
}

}  // namespace

// A raised stop icon and a hint, with the image library's own pictures.
TEST_F(HintAreaTest, RaisedStopIconPicture) {
  HMODULE hImages = LoadLibraryW((TestBinDirWin() + u"TAVLIN_R.DLL").c_str());
  ASSERT_NE(hImages, nullptr);
  g_UiModule.hImgRes = hImages;
  HWND hDlg = CreateDialogParamW(fixture_, MAKEINTRESOURCEW(kDialog), nullptr, PaintedPageProc, 0);
  ASSERT_NE(hDlg, nullptr);
  // The order of a page's WM_INITDIALOG, then one constraint pass that
  // raises the icon of 1115 and lists a hint.
  Hint_RecreateStopIconTooltips(hDlg);
  Hint_CreateTooltipWindow(hDlg);
  Hint_StoreStopIconRects(hDlg, g_StopIconTable);
  for (int nControlId : {1115, 1120, 1110}) Hint_DrawStopIcons(hDlg, nControlId, nullptr, g_StopIconTable);
  StopIconEntry *pRow = FirstRow(1115);
  pRow->bShown = 1;
  Hint_AppendLine(pRow->szText, STOP_ICON_TEXT_CCH, u"Restricted by the paper type.");
  Hint_DrawStopIcons(hDlg, 1115, nullptr, g_StopIconTable);
  ASSERT_TRUE(Hint_RegisterTooltip(pRow->hTooltip, GetDlgItem(hDlg, 1115), 0, nullptr, pRow->szText));
  ListHints(100, {290});
  ASSERT_EQ(DispHintControl(hDlg, &page_, 100), 1);

  EXPECT_EQ(RectOf(hDlg, 1115).right - RectOf(hDlg, 1115).left, pRow->rcIcon.right - pRow->rcIcon.left);
  EXPECT_EQ(RectOf(hDlg, 1120).right, 0);  // clear icons are out of sight
  WCHAR text[64] = {};
  TOOLINFOW ti = {};
  ti.cbSize = sizeof(ti);
  ti.hwnd = GetDlgItem(hDlg, 1115);
  ti.lpszText = text;
  SendMessageW(pRow->hTooltip, TTM_GETTEXTW, 64, reinterpret_cast<LPARAM>(&ti));
  EXPECT_EQ(std::u16string(text), u"Restricted by the paper type.");
  EXPECT_TRUE(MatchesGoldenPicture(hDlg, HINT_GOLDEN_DIR, "stop_icon_raised", ::testing::TempDir()));
  DestroyWindow(hDlg);
  g_UiModule.hImgRes = fixture_;
  FreeLibrary(hImages);
}

TEST_F(HintAreaTest, IconPanelTooltipsNameTheWatermark) {
  SetWindowLongPtrW(hDlg_, DWLP_USER, reinterpret_cast<LONG_PTR>(&page_));
  const std::u16string title = u"CONFIDENTIAL";
  memcpy(state_->WorkSettings.DriverDM.OemDev.WmkInfo.szWmkTitle, title.c_str(), (title.size() + 1) * sizeof(WCHAR));
  {
    auto *pEntries = static_cast<WCHAR *>(GlobalLock(g_MessageStrTable.hBlocks[MSG_VIEW_TIP]));
    auto put = [&](int n, std::u16string text) {
      memcpy(pEntries + n * MESSAGE_ENTRY_CCH, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    };
    put(20, u"Watermark");
    put(151, u"Printed with \"%s\"");
    put(152, u"%s at %d degrees");  // a placeholder the title cannot fill: shown as it stands
    GlobalUnlock(g_MessageStrTable.hBlocks[MSG_VIEW_TIP]);
  }
  HWND hTip = Hint_CreateTooltipWindow(hDlg_);
  const RECT rcIcon = {2, 3, 18, 19};
  const int first[] = {20, 151};
  const int second[] = {152};
  Hint_AddIconPanelTooltip(hDlg_, hTip, &rcIcon, first, 2);
  Hint_AddIconPanelTooltip(hDlg_, hTip, &rcIcon, second, 1);
  ASSERT_EQ(SendMessageW(hTip, TTM_GETTOOLCOUNT, 0, 0), 2);
  const RECT rcPanel = RectOf(hDlg_, IDC_ICON_PANEL);
  for (UINT_PTR id : {0u, 1u}) {
    WCHAR text[128] = {};
    TOOLINFOW ti = {};
    ti.cbSize = sizeof(ti);
    ti.hwnd = hDlg_;
    ti.uId = id;
    ASSERT_TRUE(SendMessageW(hTip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&ti)));
    EXPECT_EQ(ti.rect.left, rcPanel.left + 2);
    EXPECT_EQ(ti.rect.bottom, rcPanel.top + 19);
    EXPECT_TRUE(ti.uFlags & TTF_SUBCLASS);
    ti.lpszText = text;
    SendMessageW(hTip, TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(std::u16string(text), id == 0 ? u"Watermark\r\nPrinted with \"CONFIDENTIAL\"" : u"%s at %d degrees");
  }
}

namespace {

// The templates of the template library opened as their pages and dialogs
// open (pages inside a host window), painted as the pages paint, with the
// image library's own pictures.
class StopIconTemplateTest : public HintTest {
 protected:
  void SetUp() override {
    HintTest::SetUp();
    templates_ = LoadLibraryW((TestBinDirWin() + u"TAVLIN_S.DLL").c_str());
    ASSERT_NE(templates_, nullptr);
    images_ = LoadLibraryW((TestBinDirWin() + u"TAVLIN_R.DLL").c_str());
    ASSERT_NE(images_, nullptr);
    g_UiModule.hImgRes = images_;
    host_ = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                            nullptr);
    ASSERT_NE(host_, nullptr);
  }
  void TearDown() override {
    if (host_) DestroyWindow(host_);
    g_UiModule.hImgRes = fixture_;
    if (images_) FreeLibrary(images_);
    if (templates_) FreeLibrary(templates_);
    HintTest::TearDown();
  }
  HWND Open(int nTemplate) {
    HRSRC hFound = FindResourceW(templates_, MAKEINTRESOURCEW(nTemplate), RT_DIALOG);
    const void *pBytes = hFound ? LockResource(LoadResource(templates_, hFound)) : nullptr;
    DWORD dwStyle = 0;
    if (pBytes) memcpy(&dwStyle, pBytes, sizeof dwStyle);
    return CreateDialogParamW(templates_, MAKEINTRESOURCEW(nTemplate), (dwStyle & WS_CHILD) ? host_ : nullptr,
                              PaintedPageProc, 0);
  }
  // The sign as the icon control paints it: mask and image over the face.
  std::vector<COLORREF> Sign(WORD wImage, WORD wMask, SIZE *pSize) {
    BITMAP bm = {};
    HBITMAP hProbe = LoadBitmapW(images_, MAKEINTRESOURCEW(wImage));
    GetObjectW(hProbe, sizeof bm, &bm);
    DeleteObject(hProbe);
    *pSize = {bm.bmWidth, bm.bmHeight};
    HDC hScreen = GetDC(nullptr);
    HDC hdc = CreateCompatibleDC(hScreen);
    HBITMAP hCanvas = CreateCompatibleBitmap(hScreen, bm.bmWidth, bm.bmHeight);
    ReleaseDC(nullptr, hScreen);
    HGDIOBJ hOld = SelectObject(hdc, hCanvas);
    RECT rc = {0, 0, bm.bmWidth, bm.bmHeight};
    FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    Hint_PaintMasked(hdc, rc, wImage, wMask);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < bm.bmHeight; ++y)
      for (int x = 0; x < bm.bmWidth; ++x) pixels.push_back(GetPixel(hdc, x, y) & 0xFFFFFF);
    SelectObject(hdc, hOld);
    DeleteObject(hCanvas);
    DeleteDC(hdc);
    return pixels;
  }
  static bool IsStopIcon(int nControlId) { return FirstRow(nControlId) != nullptr; }
  static bool IsOwnerDrawn(HWND hCtl) {
    WCHAR szClass[32] = {};
    GetClassNameW(hCtl, szClass, 32);
    const LONG style = GetWindowLongW(hCtl, GWL_STYLE);
    if (std::u16string(szClass) == u"Button") return (style & BS_TYPEMASK) == BS_OWNERDRAW;
    return std::u16string(szClass) == u"Static" && (style & SS_TYPEMASK) == SS_OWNERDRAW;
  }

  HMODULE templates_ = nullptr, images_ = nullptr;
  HWND host_ = nullptr;
};

RECT WindowRectIn(HWND hDlg, HWND hCtl) {
  RECT rc = {};
  GetWindowRect(hCtl, &rc);
  Ui_ScreenToClientRect(hDlg, &rc);
  return rc;
}

}  // namespace

// In every template, a control that shows a stop icon (the warning sign, the
// no-entry sign, the preset warning, the colour note) is at least its
// picture's size and stands clear of the controls beside it (group frames and
// the other stop icons of the same place aside).
TEST_F(StopIconTemplateTest, StopIconControlsHoldTheWholePicture) {
  std::map<WORD, SIZE> pictures;
  for (const StopIconEntry *pRow = g_StopIconTable; pRow->nControlId; ++pRow) {
    if (pictures.count(pRow->wImage)) continue;
    BITMAP bm = {};
    HBITMAP hPicture = LoadBitmapW(images_, MAKEINTRESOURCEW(pRow->wImage));
    ASSERT_NE(hPicture, nullptr) << pRow->wImage;
    GetObjectW(hPicture, sizeof bm, &bm);
    DeleteObject(hPicture);
    pictures[pRow->wImage] = SIZE{bm.bmWidth, bm.bmHeight};
  }
  // Controls that a page shows in one another's place are no neighbours: the
  // Quality page's two-colour lists, with their stop icon, stand where the
  // colour-mode radio buttons stand on other models.
  const struct {
    int nTemplate, nIcon, nOther;
  } kInPlaceOf[] = {{105, 2280, 1061}};
  std::map<WORD, int> seen;
  for (int nTemplate : ResourceIds(templates_, RT_DIALOG)) {
    HWND hDlg = Open(nTemplate);
    ASSERT_NE(hDlg, nullptr) << nTemplate;
    for (const StopIconEntry *pRow = g_StopIconTable; pRow->nControlId; ++pRow) {
      HWND hIcon = GetDlgItem(hDlg, pRow->nControlId);
      // An icon control is owner-drawn; a plain static of the same id in a
      // file dialog's child template only stands for the system's controls.
      if (!hIcon || !IsOwnerDrawn(hIcon)) continue;
      SCOPED_TRACE(std::to_string(nTemplate) + " " + std::to_string(pRow->nControlId));
      ++seen[pRow->wImage];
      const SIZE picture = pictures[pRow->wImage];
      RECT client = {};
      GetClientRect(hIcon, &client);
      EXPECT_GE(client.right, picture.cx);
      EXPECT_GE(client.bottom, picture.cy);
      const RECT icon = WindowRectIn(hDlg, hIcon);
      for (HWND c = GetWindow(hDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        const LONG style = GetWindowLongW(c, GWL_STYLE);
        WCHAR szClass[32] = {};
        GetClassNameW(c, szClass, 32);
        const bool bFrame = std::u16string(szClass) == u"Button" && (style & BS_TYPEMASK) == BS_GROUPBOX;
        if (c == hIcon || bFrame || IsStopIcon(GetDlgCtrlID(c))) continue;
        bool bInPlaceOf = false;
        for (const auto &e : kInPlaceOf)
          bInPlaceOf |= e.nTemplate == nTemplate && e.nIcon == pRow->nControlId && e.nOther == GetDlgCtrlID(c);
        if (bInPlaceOf) continue;
        const RECT other = WindowRectIn(hDlg, c);
        RECT overlap = {};
        EXPECT_FALSE(IntersectRect(&overlap, &icon, &other)) << "overlaps " << GetDlgCtrlID(c);
      }
    }
    DestroyWindow(hDlg);
  }
  // The templates show the warning sign, the no-entry sign and the preset
  // warning (the colour note's controls live in no template of the library).
  for (WORD wImage : {198, 202, 403}) EXPECT_GT(seen[wImage], 0) << wImage;
}

// A raised stop icon shows whole beside its setting: every pixel of the
// no-entry sign beside each setting the printer enforces or the model
// restricts (its right third too), of the warning sign (its base line's last
// pixel too) and of the preset warning.
TEST_F(StopIconTemplateTest, RaisedStopIconsShowWhole) {
  const struct {
    int nTemplate, nControlId;
    const char *what;
  } cases[] = {
      {104, 1219, "Overlay"},         {104, 2191, "Copy Protect"},    {104, 2192, "Date/Time"},
      {104, 2193, "Page Number"},     {104, 2194, "Header / Footer"}, {187, 2264, "MS-Excel Job Control"},
      {187, 2262, "MS-PowerPoint Job Control"},
      {100, 1110, "Paper Source"},
      {127, 1643, "Form file Management: Location"},
      {195, 1192, "Overlay Information: Pages"},
      {168, 1929, "Edit Easy Set: List of Easy Set"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ResetStopIconRows();
    HWND hPage = Open(c.nTemplate);
    ASSERT_NE(hPage, nullptr);
    // A page update as the constraint engine makes it: this icon raised,
    // every other one lowered.
    Hint_StoreStopIconRects(hPage, g_StopIconTable);
    FlagRows(c.nControlId, TRUE);
    for (const StopIconEntry *pRow = g_StopIconTable; pRow->nControlId; ++pRow)
      if (GetDlgItem(hPage, pRow->nControlId)) Hint_DrawStopIcons(hPage, pRow->nControlId, nullptr, g_StopIconTable);
    const StopIconEntry *pRow = FirstRow(c.nControlId);
    SIZE size = {};
    const std::vector<COLORREF> sign = Sign(pRow->wImage, pRow->wMask, &size);
    ASSERT_GT(size.cx, 0);

    HBITMAP hPicture = Standin_UiDrawWindow(hPage);
    ASSERT_NE(hPicture, nullptr);
    DIBSECTION ds = {};
    ASSERT_EQ(GetObjectW(hPicture, sizeof ds, &ds), int(sizeof ds));
    const auto *pBits = static_cast<const DWORD *>(ds.dsBm.bmBits);
    POINT origin = {0, 0};
    ClientToScreen(GetDlgItem(hPage, c.nControlId), &origin);
    RECT page = {};
    GetWindowRect(hPage, &page);
    int nWrong = 0;
    for (int y = 0; y < size.cy; ++y) {
      for (int x = 0; x < size.cx; ++x) {
        const DWORD v = pBits[(origin.y - page.top + y) * ds.dsBm.bmWidth + origin.x - page.left + x];
        const COLORREF got = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
        nWrong += got != sign[size_t(y * size.cx + x)];
      }
    }
    EXPECT_EQ(nWrong, 0);
    DeleteObject(hPicture);
    DestroyWindow(hPage);
  }
}
