// TAVLIN_S's templates opened through the window manager with a default
// dialog procedure: ids, captions, language, the hint area where it belongs,
// a picture of each in the build folder and two golden pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "golden_picture.h"
#include "standin/ui_script.h"
#include "standin/ui_snapshot.h"
#include "testing/resource_module.h"
#include "testing/standin_fixture.h"
#include "win/windows.h"

namespace {

enum Kind { kPage, kDialog, kChild };

struct TemplateRow {
  int id;
  const char16_t *caption;  // null: none
  Kind kind;
  bool hint;  // the hint area, icon 1015 and text 1016
};

// The Basics page's controls: presets, preview and icon panel, view and web
// buttons, papers, orientation, zoom, tray and paper type, copies, collation,
// job offset, job retention, the paper option, the dialog buttons, pictures,
// stop icons and the hint area. Paper option 2 (1194) and full bleed (2500)
// are not part of it.
const std::set<int> kBasicsControls = {
    1000, 1001, 1003, 1005, 1006, 1008, 1011, 1012, 1014, 1015, 1016, 1018, 1020, 1023, 1032, 1033,
    1036, 1040, 1063, 1064, 1067, 1108, 1110, 1111, 1115, 1123, 1126, 1130, 1131, 1132, 1133, 1134,
    1136, 1138, 1140, 1141, 1145, 1178, 1193, 1195, 1199, 1201, 1203, 1206, 1211, 1227, 1228, 1235,
    1285, 1287, 1898, 2170, 2242, 2260, 2504};
const std::set<int> kLayoutControls = {
    1015, 1016, 1025, 1031, 1032, 1035, 1046, 1049, 1052, 1065, 1112, 1113, 1123, 1124, 1125, 1128,
    1130, 1131, 1132, 1133, 1134, 1147, 1199, 1201, 1204, 1212, 1230, 1235, 1286, 1288, 1289, 1290,
    1291, 1294, 1296, 1779, 2209, 2210, 2211, 2212, 2223, 2224, 2279};
const std::set<int> kStyleControls = {1, 2, 9, 1022, 1025, 1032, 1112, 1235, 1404, 1405, 1407, 1578, 1580, 1837};
// The pages of the printer sheet (configuration, settings and fax); every
// other page belongs to the document sheet.
const std::set<int> kPrinterSheetPages = {102, 107, 156, 157, 171, 177, 184};
// The Configure page in its three forms and its two dialogs.
const std::set<int> kConfigureControls = {1015, 1016, 1062, 1078, 1081, 1104, 1120, 1122, 1329, 1840, 1841, 1842,
                                          1858, 2502};
const std::set<int> kConfigureTrayControls = {1015, 1016, 1062, 1078, 1081, 1101, 1103, 1104, 1120, 1122, 1329,
                                              1840, 1841, 1842, 1844, 1845, 1847, 1858, 2187, 2188, 2222, 2502};
const std::set<int> kConfigureNoPictureControls = {1015, 1016, 1062, 1078, 1081, 1101, 1103, 1120, 1122, 1329, 1840,
                                                   1841, 1842, 1844, 1845, 1847, 1858, 2187, 2188, 2222, 2502};
const std::set<int> kConsumablesControls = [] {
  std::set<int> ids = {2, 1782, 1783};
  for (int id = 1784; id <= 1831; ++id) ids.insert(id);
  return ids;
}();
const std::set<int> kAcquisitionControls = {1, 2, 9, 1032, 1851, 1852, 1853, 1855, 1857};
// The templates laid out with their controls, by id.
const std::map<int, const std::set<int> *> kExactControls = {
    {100, &kBasicsControls}, {101, &kLayoutControls}, {116, &kStyleControls}, {102, &kConfigureControls},
    {156, &kConfigureTrayControls}, {177, &kConfigureNoPictureControls}, {152, &kConsumablesControls},
    {154, &kAcquisitionControls}};

// clang-format off
const TemplateRow kTemplates[] = {
    {100, u"Basics", kPage, true},
    {101, u"Layout", kPage, true},
    {102, u"Configure", kPage, true},
    {104, u"Stamp/Composition", kPage, true},
    {105, u"Quality", kPage, true},
    {106, u"Version", kPage, false},
    {107, u"Settings", kPage, true},
    {108, nullptr, kChild, false},
    {109, u"Finish", kPage, true},
    {110, u"Finish", kPage, true},
    {111, u"Watermark Setting", kDialog, false},
    {112, u"Cover Page", kPage, true},
    {113, u"Cover Page", kPage, false},
    {115, u"Custom Paper Setting", kDialog, true},
    {116, u"Style Setting", kDialog, false},
    {117, u"Binding Margin Setting", kDialog, false},
    {119, u"Overlay Information", kDialog, false},
    {121, u"Font Setting", kDialog, false},
    {122, u"Color Setting", kDialog, false},
    {123, u"Color Setting", kDialog, false},
    {124, u"Color Setting", kDialog, false},
    {125, u"Color Setting", kDialog, false},
    {126, u"Color Profile Management", kDialog, false},
    {127, u"Overlay Form file Management", kDialog, true},
    {128, u"Color Setting", kDialog, false},
    {129, u"ICM Setting", kDialog, false},
    {130, u"Paper Setting", kDialog, false},
    {131, u"User Setting", kDialog, true},
    {132, u"User Setting", kDialog, false},
    {134, u"Booklet Setting", kDialog, false},
    {135, u"Image Shift Setting", kDialog, false},
    {136, u"Image Shift Setting", kDialog, false},
    {137, u"Per Page Setting", kDialog, false},
    {138, u"List Name Edit", kDialog, false},
    {139, u"Punch Setting", kDialog, false},
    {140, u"Index Paper Setting", kDialog, false},
    {141, u"Caption Detail", kDialog, false},
    {142, u"Header / Footer Detail", kDialog, false},
    {143, u"Header / Footer Detail", kDialog, false},
    {144, u"Tint block Detail", kDialog, false},
    {145, u"Color Adjustment", kDialog, false},
    {146, u"Color Adjust", kDialog, false},
    {147, nullptr, kChild, false},
    {148, nullptr, kChild, false},
    {149, nullptr, kChild, false},
    {151, u"User Defined Paper", kDialog, false},
    {152, u"Consumables", kDialog, false},
    {153, u"Staple Setting", kDialog, false},
    {154, u"Acquisition Setting", kDialog, false},
    {155, u"Media Type Setting", kDialog, false},
    {156, u"Configure", kPage, false},
    {157, u"Setting", kPage, false},
    {158, u"Attestation Setting", kDialog, false},
    {159, u"Email Setting", kDialog, false},
    {160, u"Department Setting", kDialog, false},
    {161, u"Initialize", kPage, true},
    {162, nullptr, kChild, false},
    {163, u"PrintPositionSetting", kDialog, true},
    {164, u"Paper Settings - auto tray", kDialog, false},
    {165, u"Media Type Setting", kDialog, false},
    {166, u"Media Type Setting", kDialog, false},
    {167, u"Save Easy Set", kDialog, false},
    {168, u"Edit Easy Set", kDialog, true},
    {169, nullptr, kChild, false},
    {170, u"Easy Set Option Setting", kDialog, false},
    {171, u"FAX", kPage, false},
    {172, u"FAX Cover Sheet Setting", kDialog, false},
    {173, nullptr, kChild, false},
    {174, nullptr, kChild, false},
    {175, nullptr, kChild, false},
    {176, nullptr, kChild, false},
    {177, u"Configure", kPage, false},
    {178, u"Save Cover Sheet Setting", kDialog, false},
    {179, u"Edit Cover Sheet Setting", kDialog, false},
    {180, u"Fax popup", kDialog, false},
    {181, u"Fax mode details", kDialog, false},
    {182, u"Image Shift Setting", kDialog, false},
    {183, u"Dlg_ShareNumber", kDialog, false},
    {184, u"Setting", kPage, false},
    {185, u"Header / Footer Detail", kDialog, false},
    {186, u"Version", kDialog, false},
    {187, u"Other", kPage, true},
    {188, u"ﾀﾞｲｱﾛｸﾞ", kDialog, false},
    {189, nullptr, kChild, false},
    {190, u"Stamp/Composition", kPage, true},
    {191, u"Date / Time / Page Edit", kDialog, false},
    {192, nullptr, kChild, false},
    {193, u"Numbering", kDialog, false},
    {194, u"Overlay Form file Management", kDialog, false},
    {195, u"Overlay Information", kDialog, false},
    {196, u"Quality", kPage, false},
    {197, u"Color Adjustment", kDialog, false},
    {198, u"Dlg_CopyProtectEdit", kDialog, false},
    {2055, u"Date / Time / Page Edit", kDialog, false},
    {2083, u"Dlg_DateTime", kDialog, false},
    {2090, u"Dlg_UCopyCAdjust", kDialog, false},
    {2103, u"Dlg_PspCAdjust", kDialog, false},
    {2124, u"Dlg_CopyProtectEdit", kDialog, false},
    {2126, nullptr, kChild, false},
    {2145, nullptr, kChild, false},
    {2171, u"Authentication / Department Setting", kDialog, true},
    {2178, u"Authentication Server Setting", kDialog, false},
    {2297, u"Per Page Setting", kDialog, false},
    {2308, u"Perfect Binding Setting", kDialog, false},
    {2322, u"TABImageShift setting", kDialog, false},
    {2505, u"Color Setting", kDialog, false},
    {2506, u"Color Setting", kDialog, false},
    {2507, u"Color Setting", kDialog, false},
    {2508, u"Color Setting", kDialog, false},
    {2524, u"Color Profile Management", kDialog, false},
    {2529, u"Color Setting", kDialog, false},
    {2530, u"Color Setting", kDialog, false},
    {2531, u"Quality", kPage, false},
};
// clang-format on

INT_PTR CALLBACK DefaultProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? TRUE : FALSE; }

std::u16string Text(HWND hwnd) {
  WCHAR buf[256] = {};
  GetWindowTextW(hwnd, buf, 256);
  return buf;
}

std::u16string ClassOf(HWND hwnd) {
  WCHAR buf[64] = {};
  GetClassNameW(hwnd, buf, 64);
  return buf;
}

// Templates laid out with their pages and dialogs (besides Basics).
const std::set<int> kLaidOut = {104, 105, 106, 107, 109, 110, 111, 112, 115, 117, 121, 129, 130, 131, 134, 135, 151,
                                155, 158, 159, 160, 161, 163, 164, 165, 166, 186, 187, 190, 197, 2171, 2178, 2308, 2322,
                                122, 123, 124, 125, 128, 2505, 2506, 2507, 2508, 2529, 2530, 126, 2524,
                                183, 185, 191, 193, 2055, 2083, 192, 198, 2090, 2103, 2124, 2126, 2145,
                                108, 119, 127, 194, 195, 167, 168, 169, 170};
// Templates whose hint area ends the part shown first: Edit Easy Set's
// settings summary below it opens on demand.
const std::set<int> kHintAboveSummary = {168};

class TemplatesTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    Standin_UiReset();
    module_ = LoadLibraryW((TestBinDirWin() + u"TAVLIN_S.DLL").c_str());
    ASSERT_NE(module_, nullptr) << GetLastError();
    // Child templates are opened inside a plain top-level window.
    host_ = CreateWindowExW(0, u"Static", u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                            nullptr);
    ASSERT_NE(host_, nullptr);
  }
  void TearDown() override {
    Standin_UiReset();
    if (module_) FreeLibrary(module_);
    StandinTest::TearDown();
  }
  HWND Open(const TemplateRow &row) {
    return CreateDialogParamW(module_, MAKEINTRESOURCEW(row.id), row.kind == kDialog ? nullptr : host_, DefaultProc, 0);
  }
  HMODULE module_ = nullptr;
  HWND host_ = nullptr;
};

TEST_F(TemplatesTest, EveryTemplateOpensWithItsCaptionAndControls) {
  const std::filesystem::path pictures = std::filesystem::path(TAVLIN_PICTURE_DIR) / "TAVLIN_S";
  std::filesystem::create_directories(pictures);
  EXPECT_EQ(std::size(kTemplates), 113u);
  size_t untitled = 0, hinted = 0;
  SIZE page{}, printerPage{};
  for (const TemplateRow &row : kTemplates) {
    SCOPED_TRACE(row.id);
    untitled += !row.caption;
    hinted += row.hint;
    EXPECT_EQ(ResourceLanguages(module_, MAKEINTRESOURCEW(5), row.id), std::set<WORD>{1041});

    HWND dlg = Open(row);
    ASSERT_NE(dlg, nullptr) << GetLastError();
    EXPECT_EQ(Text(dlg), row.caption ? row.caption : u"");
    const DWORD style = DWORD(GetWindowLongW(dlg, GWL_STYLE));
    EXPECT_EQ(bool(style & WS_CHILD), row.kind != kDialog);
    if (row.kind == kPage) {  // the pages of one sheet share one size
      RECT rc;
      GetClientRect(dlg, &rc);
      SIZE &size = kPrinterSheetPages.count(row.id) ? printerPage : page;
      if (!size.cx) size = {rc.right, rc.bottom};
      EXPECT_EQ(rc.right, size.cx);
      EXPECT_EQ(rc.bottom, size.cy);
    }
    // The framework's controls only, the hint area where the list has it;
    // the templates of kExactControls have exactly their controls, and the
    // templates whose own tests look at their controls keep the hint area.
    std::set<int> ids;
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ids.insert(GetDlgCtrlID(c));
    if (kExactControls.count(row.id)) {
      EXPECT_EQ(ids, *kExactControls.at(row.id));
    } else if (kLaidOut.count(row.id)) {
      EXPECT_TRUE(!row.hint || (ids.count(1015) && ids.count(1016)));
    } else {
      EXPECT_EQ(ids, (row.hint ? std::set<int>{1015, 1016} : std::set<int>{}));
    }
    if (row.hint) {
      HWND icon = GetDlgItem(dlg, 1015), text = GetDlgItem(dlg, 1016);
      EXPECT_EQ(ClassOf(icon), u"Button");
      EXPECT_EQ(DWORD(GetWindowLongW(icon, GWL_STYLE)) & BS_TYPEMASK, DWORD(BS_OWNERDRAW));
      EXPECT_EQ(ClassOf(text), u"Edit");
      const DWORD textStyle = DWORD(GetWindowLongW(text, GWL_STYLE));
      EXPECT_EQ(textStyle & (ES_MULTILINE | ES_READONLY), DWORD(ES_MULTILINE | ES_READONLY));
      // At the bottom, the text beside the icon.
      RECT client, ri, rt;
      GetClientRect(dlg, &client);
      GetWindowRect(icon, &ri);
      GetWindowRect(text, &rt);
      MapWindowPoints(nullptr, dlg, reinterpret_cast<LPPOINT>(&ri), 2);
      MapWindowPoints(nullptr, dlg, reinterpret_cast<LPPOINT>(&rt), 2);
      EXPECT_LE(ri.right, rt.left);
      EXPECT_LE(rt.bottom, client.bottom);
      // A page's hint area ends it; a dialog's stands right above its buttons.
      if (!kHintAboveSummary.count(row.id) && !GetDlgItem(dlg, IDOK)) {
        EXPECT_GT(rt.top, client.bottom * 3 / 4);
      }
    }
    const std::string png = (pictures / (std::to_string(row.id) + ".png")).string();
    EXPECT_TRUE(Standin_UiSnapshotPng(dlg, png.c_str())) << png;
    DestroyWindow(dlg);
  }
  std::set<int> ids;
  for (const TemplateRow &row : kTemplates) ids.insert(row.id);
  EXPECT_EQ(ResourceIds(module_, MAKEINTRESOURCEW(5)), ids);  // no others
  EXPECT_EQ(untitled, 14u);
  EXPECT_EQ(hinted, 18u);
}

// Every template as a user sees it: within the screen (1024 x 768 pixels
// with its frame), every control inside the window, and a hint area above
// the row of dialog buttons (OK, Cancel, Help, Close), never
// an empty band below it.
TEST_F(TemplatesTest, EveryTemplateFitsTheScreenAndHoldsItsControls) {
  for (const TemplateRow &row : kTemplates) {
    SCOPED_TRACE(row.id);
    HWND dlg = Open(row);
    ASSERT_NE(dlg, nullptr);
    RECT window, client;
    GetWindowRect(dlg, &window);
    GetClientRect(dlg, &client);
    EXPECT_LE(window.right - window.left, 1024);
    EXPECT_LE(window.bottom - window.top, 768);
    bool buttons = false;
    LONG buttonsTop = 0;
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      const int nId = GetDlgCtrlID(c);
      RECT rc;
      GetWindowRect(c, &rc);
      MapWindowPoints(nullptr, dlg, reinterpret_cast<LPPOINT>(&rc), 2);
      if (ClassOf(c) == u"ComboBox") rc.bottom = rc.top + 1;  // the closed field; the list drops over the rest
      EXPECT_GE(rc.left, 0) << nId;
      EXPECT_GE(rc.top, 0) << nId;
      EXPECT_LE(rc.right, client.right) << nId;
      EXPECT_LE(rc.bottom, client.bottom) << nId;
      if (row.kind == kDialog && (nId == IDOK || nId == IDCANCEL || nId == 9 || nId == 2265)) {
        buttonsTop = buttons ? std::min(buttonsTop, rc.top) : rc.top;
        buttons = true;
      }
    }
    if (HWND hint = GetDlgItem(dlg, 1016); hint && buttons) {
      RECT rc;
      GetWindowRect(hint, &rc);
      MapWindowPoints(nullptr, dlg, reinterpret_cast<LPPOINT>(&rc), 2);
      EXPECT_LE(rc.bottom, buttonsTop);
    }
    DestroyWindow(dlg);
  }
}

// The buttons along a dialog's bottom: OK, Cancel and Help share one width
// and the gap of the other dialogs' rows, the row ends where the content above it ends (a column of
// buttons, frames, a separator, the tabs), buttons stacked in a column share
// its left edge and width, and "Restore Defaults" at the row's start is as
// wide as in the other dialogs.
TEST_F(TemplatesTest, ButtonRowsShareWidthsGapsAndEdges) {
  struct Case {
    int id;
    std::vector<int> column;     // buttons stacked in one column
    std::vector<int> rightEdge;  // controls whose right edge the row's end meets
    bool bRestore;               // Restore Defaults (1032) opens the row
  };
  const Case cases[] = {
      {126, {}, {1531}, false},  // Color Profile Management: the tabs
      {2524, {}, {1531}, false},
      {127, {1569, 9}, {1570}, false},  // Overlay Form file Management: New above Help, the Edit frame
      {194, {1569, 1566, 9}, {1570}, false},
      {168, {1908, 1909, 1910, 1911, 1912, 1913}, {1908, 1901}, false},  // Edit Easy Set: its buttons, the name
      {197, {}, {1069}, true},  // Color Adjustment: the separator
      {129, {}, {1381, 1382, 1069}, true},
      {121, {}, {}, true},
      {111, {}, {}, true},
      {191, {}, {1703, 1704}, true},
      {2055, {}, {1703, 1704}, true},
      {122, {}, {1506}, true},
      {123, {}, {1506}, true},
      {124, {}, {1506}, true},
      {125, {}, {1506}, true},
      {2507, {}, {1506}, true},
      {2508, {}, {1506}, true},
      {128, {}, {}, true},
      {2505, {}, {}, true},
      {2506, {}, {}, true},
      {2529, {}, {}, true},
      {2530, {}, {}, true},
  };
  auto rectOf = [](HWND dlg, int id) {
    RECT rc = {};
    GetWindowRect(GetDlgItem(dlg, id), &rc);
    MapWindowPoints(nullptr, dlg, reinterpret_cast<LPPOINT>(&rc), 2);
    return rc;
  };
  // The Image Shift Setting dialog's Restore Defaults, as most dialogs have it.
  HWND reference = CreateDialogParamW(module_, MAKEINTRESOURCEW(135), nullptr, DefaultProc, 0);
  ASSERT_NE(reference, nullptr);
  const RECT restore = rectOf(reference, 1032);
  const LONG gap = rectOf(reference, IDCANCEL).left - rectOf(reference, IDOK).right;
  DestroyWindow(reference);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    HWND dlg = CreateDialogParamW(module_, MAKEINTRESOURCEW(c.id), nullptr, DefaultProc, 0);
    ASSERT_NE(dlg, nullptr);
    const RECT ok = rectOf(dlg, IDOK), cancel = rectOf(dlg, IDCANCEL), help = rectOf(dlg, 9);
    EXPECT_EQ(cancel.top, ok.top);
    EXPECT_EQ(help.top, ok.top);
    EXPECT_EQ(cancel.right - cancel.left, ok.right - ok.left);
    EXPECT_EQ(help.right - help.left, ok.right - ok.left);
    EXPECT_EQ(cancel.left - ok.right, gap);
    EXPECT_EQ(help.left - cancel.right, gap);
    for (int id : c.column) {
      const RECT rc = rectOf(dlg, id), first = rectOf(dlg, c.column.front());
      EXPECT_EQ(rc.left, first.left) << id;
      EXPECT_EQ(rc.right, first.right) << id;
    }
    for (int id : c.rightEdge) EXPECT_EQ(rectOf(dlg, id).right, help.right) << id;
    if (c.bRestore) {
      const RECT rc = rectOf(dlg, 1032);
      EXPECT_EQ(rc.top, ok.top);
      EXPECT_EQ(rc.right - rc.left, restore.right - restore.left);
      EXPECT_LT(rc.right, ok.left);
    }
    DestroyWindow(dlg);
  }
}

// A page's button in the right column beside Restore Defaults stands in its
// row: the same top and height.
TEST_F(TemplatesTest, PageButtonsBesideRestoreDefaultsShareItsRow) {
  const struct {
    int id;
    int button;
  } cases[] = {
      {105, 1301},  // Quality: Font Setting...
      {101, 1204},  // Layout: Print Position...
      {161, 1865},  // Initialize: Driver Version
      {187, 1865},  // Other: Version...
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    HWND page = CreateDialogParamW(module_, MAKEINTRESOURCEW(c.id), host_, DefaultProc, 0);
    ASSERT_NE(page, nullptr);
    RECT button = {}, restore = {};
    GetWindowRect(GetDlgItem(page, c.button), &button);
    GetWindowRect(GetDlgItem(page, 1032), &restore);
    EXPECT_EQ(button.top, restore.top);
    EXPECT_EQ(button.bottom, restore.bottom);
    EXPECT_LT(button.right, restore.left);
    DestroyWindow(page);
  }
}

// The Basics page's controls are of the kinds its procedure works with: the
// lists owner-drawn drop-down lists, the zoom and copies edits with their
// up-downs, radio pairs, check boxes, owner-drawn pictures and stop icons; the
// paper-type list and the automatic paper setting button share a place, the
// button hidden.
TEST_F(TemplatesTest, BasicsPageControlsHaveTheirKinds) {
  HWND page = CreateDialogParamW(module_, MAKEINTRESOURCEW(100), host_, DefaultProc, 0);
  ASSERT_NE(page, nullptr);
  auto style = [&](int id) { return DWORD(GetWindowLongW(GetDlgItem(page, id), GWL_STYLE)); };
  for (int id : {1000, 1003, 1006, 1040, 1138}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(ClassOf(GetDlgItem(page, id)), u"ComboBox");
    EXPECT_EQ(style(id) & 0xF, DWORD(CBS_DROPDOWNLIST));
    EXPECT_TRUE(style(id) & CBS_OWNERDRAWFIXED);
  }
  for (int id : {1206, 1012}) EXPECT_EQ(ClassOf(GetDlgItem(page, id)), u"msctls_updown32") << id;
  for (int id : {1033, 1011}) EXPECT_EQ(ClassOf(GetDlgItem(page, id)), u"Edit") << id;
  for (int id : {1020, 1023, 1227, 1228}) EXPECT_EQ(style(id) & BS_TYPEMASK, DWORD(BS_AUTORADIOBUTTON)) << id;
  for (int id : {1014, 1018, 1193}) EXPECT_EQ(style(id) & BS_TYPEMASK, DWORD(BS_AUTOCHECKBOX)) << id;
  for (int id : {1211, 1141, 1203, 1145}) EXPECT_EQ(style(id) & SS_TYPEMASK, DWORD(SS_OWNERDRAW)) << id;
  for (int id : {1235, 1123, 1108, 1110, 1111, 1115, 1140, 1195, 2242, 2260, 2504})
    EXPECT_EQ(style(id) & BS_TYPEMASK, DWORD(BS_OWNERDRAW)) << id;
  EXPECT_EQ(GetDlgItem(page, 1194), nullptr);
  EXPECT_EQ(GetDlgItem(page, 2500), nullptr);
  EXPECT_FALSE(style(1898) & WS_VISIBLE);
  EXPECT_TRUE(style(1003) & WS_VISIBLE);
  RECT list, button;
  GetWindowRect(GetDlgItem(page, 1003), &list);
  GetWindowRect(GetDlgItem(page, 1898), &button);
  EXPECT_EQ(list.left, button.left);
  EXPECT_EQ(list.top, button.top);
  DestroyWindow(page);
}

// The document pages' preview is as large as the paper and quality views are
// drawn (a 204 x 200 background inside a 2-pixel frame, the sheet below a
// 27-pixel caption band), and the settings icon panel gives each of its 5 x 3
// cells room for a 39 x 34 icon at its own size; nothing in the left column
// overlaps them.
TEST_F(TemplatesTest, PreviewAndIconPanelHaveTheSizeTheyAreDrawnFor) {
  for (int id : {100, 101, 104, 105, 110, 112, 190}) {
    SCOPED_TRACE(id);
    HWND page = CreateDialogParamW(module_, MAKEINTRESOURCEW(id), host_, DefaultProc, 0);
    ASSERT_NE(page, nullptr);
    auto rect = [&](int nId) {
      RECT rc = {};
      GetWindowRect(GetDlgItem(page, nId), &rc);
      MapWindowPoints(nullptr, page, reinterpret_cast<LPPOINT>(&rc), 2);
      return rc;
    };
    const RECT preview = rect(id == 105 ? 1236 : 1235), panel = rect(1123);
    EXPECT_GE(preview.right - preview.left, 208);
    EXPECT_GE(preview.bottom - preview.top, 204);
    EXPECT_GE((panel.right - panel.left - 6) / 5, 39);
    EXPECT_GE((panel.bottom - panel.top - 6) / 3, 34);
    for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      const int nId = GetDlgCtrlID(c);
      if (nId == 1199 || nId == 1235 || nId == 1236 || nId == 1123) continue;
      const RECT rc = rect(nId);
      RECT overlap;
      EXPECT_FALSE(IntersectRect(&overlap, &rc, &preview)) << nId;
      EXPECT_FALSE(IntersectRect(&overlap, &rc, &panel)) << nId;
    }
    DestroyWindow(page);
  }
  // The Booklet Setting dialog shows the Layout page's preview at that size
  // too: a booklet's sheet and the paper caption need it.
  HWND dialog = CreateDialogParamW(module_, MAKEINTRESOURCEW(134), host_, DefaultProc, 0);
  ASSERT_NE(dialog, nullptr);
  RECT preview = {};
  GetWindowRect(GetDlgItem(dialog, 1235), &preview);
  EXPECT_GE(preview.right - preview.left, 208);
  EXPECT_GE(preview.bottom - preview.top, 204);
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    RECT rc = {}, overlap = {};
    GetWindowRect(c, &rc);
    if (GetDlgCtrlID(c) != 1235) {
      EXPECT_FALSE(IntersectRect(&overlap, &rc, &preview)) << GetDlgCtrlID(c);
    }
  }
  DestroyWindow(dialog);
}

// A missing template fails its own page or dialog, and the others still open.
TEST_F(TemplatesTest, MissingTemplateFailsThatDialogOnly) {
  SetLastError(0);
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(99), nullptr, DefaultProc, 0), -1);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(CreateDialogParamW(module_, MAKEINTRESOURCEW(150), host_, DefaultProc, 0), nullptr);
  const UI_ACTION cancel[] = {UiKey(VK_ESCAPE)};
  ASSERT_TRUE(Standin_UiSetDialogScript(2171, cancel, 1));
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(2171), nullptr, DefaultProc, 0), IDCANCEL);
  HWND page = CreateDialogParamW(module_, MAKEINTRESOURCEW(100), host_, DefaultProc, 0);
  EXPECT_NE(page, nullptr);
}

// The library's only export is its entry point, and its resources are found
// without running any of its code: loaded as data, the templates open.
TEST_F(TemplatesTest, TemplatesNeedNoCodeBeyondTheEntryPoint) {
  EXPECT_NE(GetProcAddress(module_, "DllInitialize"), nullptr);
  EXPECT_EQ(GetProcAddress(module_, "DllMain"), nullptr);
  EXPECT_EQ(DynamicExports(TestBinDir() + "/TAVLIN_S.DLL"), std::set<std::string>{"DllInitialize"});

  FreeLibrary(module_);  // a data load of a loaded library would give its handle
  module_ = nullptr;
  HMODULE data = LoadLibraryExW((TestBinDirWin() + u"TAVLIN_S.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr);
  HWND dlg = CreateDialogParamW(data, MAKEINTRESOURCEW(186), nullptr, DefaultProc, 0);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(Text(dlg), u"Version");
  DestroyWindow(dlg);
  FreeLibrary(data);
}

// Two templates as a person sees them: the Basics page and a dialog, both
// with the hint area.
TEST_F(TemplatesTest, PicturesMatchTheirGoldens) {
  for (const TemplateRow &row : kTemplates) {
    if (row.id != 100 && row.id != 2171) continue;
    HWND dlg = Open(row);
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(MatchesGoldenPicture(dlg, TAVLIN_SOURCE_DIR "/testing/golden", "tavlin_s_" + std::to_string(row.id),
                                     HomeDir()));
    DestroyWindow(dlg);
  }
}

}  // namespace
