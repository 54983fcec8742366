// Show, enable and focus helpers, the shell's open, the duplicate-name checks
// of the file lists, owner-drawn items, the palette of a DIB and the small
// image list.
#include <gtest/gtest.h>
#include <standin/paths.h>
#include <standin/strings.h>
#include <standin/ui_common.h>
#include <win/commctrl.h>
#include <win/shellapi.h>
#include <win/windows.h>
#include <win/winuser_gdi.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/dialog_helpers.h"
#include "dproc.h"
#include "dialog_builder.h"
#include "testing/standin_fixture.h"

namespace {

std::string U8(const WCHAR *s) { return Standin_Utf16ToUtf8(s); }

class ControlHelpersTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    Standin_UiReset();
    InitCommonControls();
    DialogSpec spec;
    spec.style = WS_POPUP | DS_MODALFRAME;
    const std::vector<BYTE> bytes = BuildTemplate(spec, false);
    dlg_ = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr, nullptr, 0);
    ASSERT_NE(dlg_, nullptr);
  }
  void TearDown() override {
    Standin_UiReset();
    StandinTest::TearDown();
  }
  HWND Child(LPCWSTR cls, int id, DWORD style = WS_VISIBLE) {
    return CreateWindowExW(0, cls, u"", WS_CHILD | style, 0, 0, 100, 20, dlg_, HMENU(ULONG_PTR(id)), nullptr,
                           nullptr);
  }
  HWND dlg_ = nullptr;
};

TEST_F(ControlHelpersTest, ShowEnableAndFocus) {
  HWND shown = Child(u"Button", 10), hidden = Child(u"Button", 11, 0), edit = Child(u"Edit", 12);
  EXPECT_EQ(Ui_ShowControl(dlg_, 10, FALSE), 1);
  EXPECT_FALSE(GetWindowLongW(shown, GWL_STYLE) & WS_VISIBLE);
  EXPECT_FALSE(IsWindowEnabled(shown));
  EXPECT_EQ(Ui_ShowControl(dlg_, 10, TRUE), 1);
  EXPECT_TRUE(GetWindowLongW(shown, GWL_STYLE) & WS_VISIBLE);
  EXPECT_TRUE(IsWindowEnabled(shown));
  EXPECT_EQ(Ui_ShowControl(dlg_, 99, TRUE), 0);

  // Enabling keeps a hidden control hidden, and disabled; the parent being
  // hidden does not count.
  EnableWindow(hidden, TRUE);
  Ui_EnableIfVisible(hidden, TRUE);
  EXPECT_FALSE(GetWindowLongW(hidden, GWL_STYLE) & WS_VISIBLE);
  EXPECT_FALSE(IsWindowEnabled(hidden));
  EnableWindow(shown, FALSE);
  Ui_EnableIfVisible(shown, TRUE);
  EXPECT_TRUE(IsWindowEnabled(shown)) << "visible in a parent not shown yet";
  Ui_EnableIfVisible(shown, FALSE);
  EXPECT_FALSE(IsWindowEnabled(shown));
  EXPECT_TRUE(GetWindowLongW(shown, GWL_STYLE) & WS_VISIBLE);
  Ui_EnableIfVisible(nullptr, TRUE);
  Ui_ShowWindowEnabled(nullptr, TRUE);

  ShowWindow(dlg_, SW_SHOW);
  Ui_FocusControl(dlg_, 12);
  EXPECT_EQ(GetFocus(), edit);
}

TEST_F(ControlHelpersTest, ShellOpenReportsTheShellsResult) {
  EXPECT_TRUE(Ui_ShellOpen(dlg_, u"http://printer.example/"));
  Standin_UiSetShellExecuteResult(SE_ERR_NOASSOC);
  EXPECT_FALSE(Ui_ShellOpen(dlg_, u"C:\\forms\\a.frm"));
  ASSERT_EQ(Standin_UiLaunchCount(), 2);
  UI_LAUNCH_RECORD r;
  ASSERT_TRUE(Standin_UiGetLaunch(0, &r));
  EXPECT_EQ(r.kind, UI_LAUNCH_SHELLEXECUTE);
  EXPECT_EQ(U8(r.operation), "open");
  EXPECT_EQ(U8(r.file), "http://printer.example/");
  EXPECT_EQ(r.command, UINT(SW_SHOW));
  WCHAR cwd[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, cwd);
  EXPECT_EQ(U8(r.directory), U8(cwd));
}

// A report list view with rows {name, -, location}.
void AddRows(HWND list, std::initializer_list<std::pair<const char16_t *, const char16_t *>> rows) {
  for (int c = 0; c < 3; ++c) {
    LVCOLUMNW col = {};
    col.mask = LVCF_WIDTH;
    col.cx = 80;
    SendMessageW(list, LVM_INSERTCOLUMNW, c, LPARAM(&col));
  }
  int i = 0;
  for (const auto &[name, location] : rows) {
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = const_cast<LPWSTR>(name);
    SendMessageW(list, LVM_INSERTITEMW, 0, LPARAM(&item));
    item.iSubItem = 2;
    item.pszText = const_cast<LPWSTR>(location);
    SendMessageW(list, LVM_SETITEMTEXTW, i++, LPARAM(&item));
  }
}

void Select(HWND list, int index) {
  LVITEMW item = {};
  item.stateMask = LVIS_SELECTED;
  item.state = LVIS_SELECTED;
  SendMessageW(list, LVM_SETITEMSTATE, index, LPARAM(&item));
}

TEST_F(ControlHelpersTest, DuplicateNamesAtTheSameLocation) {
  struct Ids {
    int driver, available, edit;
    BOOL (*check)(HWND);
  } forms[] = {{UI_PROFILE_DRIVER_LIST, UI_PROFILE_AVAILABLE_LIST, UI_PROFILE_NAME_EDIT, Ui_IsProfileNameUnique},
               {UI_OVERLAY_DRIVER_LIST, UI_OVERLAY_AVAILABLE_LIST, UI_OVERLAY_NAME_EDIT, Ui_IsOverlayNameUnique}};
  for (const Ids &f : forms) {
    HWND driver = Child(WC_LISTVIEWW, f.driver, WS_VISIBLE | LVS_REPORT);
    HWND available = Child(WC_LISTVIEWW, f.available, WS_VISIBLE | LVS_REPORT);
    Child(u"Edit", f.edit);
    AddRows(driver, {{u"Photo.icc", u"Local"}, {u"Text.icc", u"Local"}, {u"Proof.icc", u"Printer"}});
    AddRows(available, {{u"Draft.icc", u"Local"}});
    EXPECT_TRUE(f.check(dlg_)) << "nothing selected";
    Select(driver, 0);
    struct Case {
      const char16_t *typed;
      BOOL unique;
    } cases[] = {{u"photo.ICC", TRUE},  // the selected entry itself
                 {u"TEXT.icc", FALSE},  // another entry of the driver's list
                 {u"Proof.icc", TRUE},  // the same name elsewhere
                 {u"draft.icc", FALSE}, // an entry of the available list
                 {u"New.icc", TRUE}};
    for (const Case &c : cases) {
      SetDlgItemTextW(dlg_, f.edit, c.typed);
      EXPECT_EQ(f.check(dlg_), c.unique) << f.driver << " " << U8(c.typed);
    }
  }
}

// ---- owner-drawn items

class ItemDrawingTest : public ControlHelpersTest {
 protected:
  void SetUp() override {
    ControlHelpersTest::SetUp();
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, 120, 40);
    ReleaseDC(nullptr, screen);
    old_ = SelectObject(dc_, bitmap_);
    item_.hDC = dc_;
    item_.rcItem = {0, 0, 120, 40};
  }
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    ControlHelpersTest::TearDown();
  }
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  DRAWITEMSTRUCT item_ = {};
};

TEST_F(ItemDrawingTest, BackgroundFollowsTheItemsState) {
  struct Case {
    UINT type, state;
    int color;
  } cases[] = {
      {ODT_COMBOBOX, ODS_SELECTED, COLOR_HIGHLIGHT},
      {ODT_COMBOBOX, ODS_SELECTED | ODS_DISABLED, COLOR_INACTIVECAPTION},
      {ODT_LISTBOX, ODS_SELECTED | ODS_DISABLED, COLOR_HIGHLIGHT},
      {ODT_COMBOBOX, ODS_DISABLED, COLOR_BTNFACE},
      {ODT_LISTBOX, ODS_DISABLED, COLOR_WINDOW},
      {ODT_BUTTON, 0, COLOR_WINDOW},
  };
  for (const Case &c : cases) {
    item_.CtlType = c.type;
    item_.itemState = c.state;
    Ui_FillItemBackground(&item_, 0);
    EXPECT_EQ(GetPixel(dc_, 60, 20), GetSysColor(c.color)) << c.type << " " << c.state;
  }
  item_.itemState = 0;
  EXPECT_TRUE(Ui_TryDrawIconTextItem(&item_, int(ULONG_PTR(IDI_WARNING)), u"Tray 1"));
  EXPECT_TRUE(Ui_TryDrawIconTextItem(&item_, 0, nullptr)) << "nothing to write is success";
}

TEST_F(ItemDrawingTest, StripImageNumberPicksTheSourceRows) {
  std::u16string path;
  ASSERT_TRUE(Standin_PosixPathToWin(DLGFIX_DLL, path));
  HMODULE fixture = LoadLibraryW(path.c_str());
  ASSERT_NE(fixture, nullptr);
  const HMODULE saved = g_UiModule.hImgRes;
  g_UiModule.hImgRes = fixture;
  const int x = LOWORD(GetDialogBaseUnits()) / 2;
  struct Case {
    int index, mask;
    COLORREF color;
  } cases[] = {{0, 501, RGB(255, 0, 0)}, {1, 501, RGB(0, 0, 255)}, {1, 0, RGB(0, 0, 255)}};
  for (const Case &c : cases) {
    FillRect(dc_, &item_.rcItem, HBRUSH(GetStockObject(WHITE_BRUSH)));
    Ui_DrawStripImageItem(&item_, 500, c.mask, c.index, u"Plain", 4, 4);
    EXPECT_EQ(GetPixel(dc_, x + 1, 19), c.color) << c.index << " mask " << c.mask;
    EXPECT_EQ(GetPixel(dc_, x - 1, 19), RGB(255, 255, 255)) << "left of the image";
    EXPECT_EQ(GetPixel(dc_, x + 1, 17), RGB(255, 255, 255)) << "above the image, centred";
  }
  HBITMAP strip = LoadBitmapW(fixture, MAKEINTRESOURCEW(500));
  EXPECT_EQ(Ui_GetBitmapSize(strip), (ULONGLONG(8) << 32) | 4u);
  DeleteObject(strip);
  EXPECT_EQ(Ui_GetBitmapSize(nullptr), 0u);
  g_UiModule.hImgRes = saved;
  FreeLibrary(fixture);
}

TEST_F(ItemDrawingTest, DibPaletteTakesOnlyTheColourTable) {
  struct Case {
    const char *what;
    DWORD headerSize;
    WORD bits;
    DWORD used;
    int entries;  // 0: no palette
  } cases[] = {
      {"1 bit", sizeof(BITMAPINFOHEADER), 1, 0, 2},
      {"4 bits", sizeof(BITMAPINFOHEADER), 4, 0, 16},
      {"8 bits, a table of 3", sizeof(BITMAPINFOHEADER), 8, 3, 256},
      {"4 bits, more used than fit", sizeof(BITMAPINFOHEADER), 4, 300, 16},
      {"a larger header", 108, 8, 0, 256},
      {"16 bits", sizeof(BITMAPINFOHEADER), 16, 0, 0},
      {"24 bits", sizeof(BITMAPINFOHEADER), 24, 0, 0},
      {"a core header", 12, 4, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The header, its table and, past the table, bytes that are no colours.
    std::vector<BYTE> dib(c.headerSize + 256 * sizeof(RGBQUAD), 0xEE);
    BITMAPINFOHEADER header = {};
    header.biSize = c.headerSize;
    header.biWidth = header.biHeight = 1;
    header.biPlanes = 1;
    header.biBitCount = c.bits;
    header.biClrUsed = c.used;
    memcpy(dib.data(), &header, sizeof header);
    const int table = c.used && c.used < 256 ? int(c.used) : 256;
    for (int i = 0; i < table; ++i) {
      const RGBQUAD quad = {BYTE(i * 7), BYTE(255 - i), BYTE(i), 0x55};
      memcpy(dib.data() + c.headerSize + i * sizeof quad, &quad, sizeof quad);
    }
    HPALETTE palette = Ui_CreateDibPalette(reinterpret_cast<const BITMAPINFOHEADER *>(dib.data()));
    if (!c.entries) {
      EXPECT_EQ(palette, nullptr);
      continue;
    }
    ASSERT_NE(palette, nullptr);
    std::vector<PALETTEENTRY> entries(257);
    ASSERT_EQ(GetPaletteEntries(palette, 0, 257, entries.data()), UINT(c.entries));
    for (int i = 0; i < c.entries; ++i) {
      const bool inTable = !c.used || i < int(c.used);
      const PALETTEENTRY want = inTable ? PALETTEENTRY{BYTE(i), BYTE(255 - i), BYTE(i * 7), 0} : PALETTEENTRY{};
      EXPECT_EQ(memcmp(&entries[i], &want, sizeof want), 0) << "entry " << i;
    }
    DeleteObject(palette);
  }
  EXPECT_EQ(Ui_CreateDibPalette(nullptr), nullptr);
}

TEST_F(ItemDrawingTest, SmallIconListHoldsTheImageLibrarysThreeImages) {
  const HMODULE saved = g_UiModule.hImgRes;
  g_UiModule.hImgRes = LoadLibraryW((TestBinDirWin() + u"TAVLIN_R.DLL").c_str());
  ASSERT_NE(g_UiModule.hImgRes, nullptr);
  HIMAGELIST list = Ui_CreateSmallIconList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(list), 3);
  int cx = 0, cy = 0;
  ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
  EXPECT_EQ(cx, 15);
  EXPECT_EQ(cy, 15);
  // A pixel of each picture (a green check, a red cross, a grey dash) on
  // row 6, and a corner that the mask leaves out.
  const struct {
    int x;
    COLORREF color;
  } marks[3] = {{2, RGB(0, 128, 0)}, {6, RGB(255, 0, 0)}, {3, RGB(128, 128, 128)}};
  const COLORREF kUnder = RGB(255, 0, 255);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    RECT all = {0, 0, 15, 15};
    HBRUSH under = CreateSolidBrush(kUnder);
    FillRect(dc_, &all, under);
    DeleteObject(under);
    ASSERT_TRUE(ImageList_Draw(list, i, dc_, 0, 0, ILD_NORMAL));
    EXPECT_EQ(GetPixel(dc_, marks[i].x, 6), marks[i].color);
    EXPECT_EQ(GetPixel(dc_, 0, 0), kUnder);
  }
  ImageList_Destroy(list);
  FreeLibrary(g_UiModule.hImgRes);

  // Without the image library, or with one that lacks the bitmaps, no list.
  std::u16string path;
  ASSERT_TRUE(Standin_PosixPathToWin(DLGFIX_DLL, path));
  g_UiModule.hImgRes = LoadLibraryW(path.c_str());
  ASSERT_NE(g_UiModule.hImgRes, nullptr);
  EXPECT_EQ(Ui_CreateSmallIconList(), nullptr);
  FreeLibrary(g_UiModule.hImgRes);
  g_UiModule.hImgRes = nullptr;
  EXPECT_EQ(Ui_CreateSmallIconList(), nullptr);
  g_UiModule.hImgRes = saved;
}

}  // namespace
