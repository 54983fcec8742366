// The Media Type Setting dialog over a printer sheet's device options: edits
// to several trays, Cancel putting all ten entries back, OK keeping them, a
// change the rules refuse undone, the rights, and the Configure page's button
// opening the dialog of the model's type with PSM_CHANGED after OK.
#include <gtest/gtest.h>

#include <algorithm>

#include <standin/ui_script.h>
#include <win/commctrl.h>
#include <win/prsht.h>
#include <win/windows.h>
#include <win/winuser.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ddproc.h"
#include "dialogs/media_type.h"
#include "dialog_fixture.h"
#include "testing/ui_sheet.h"

namespace {

// What a callback saw in the open dialog.
struct Seen {
  DevOption *pOption = nullptr;
  TrayMediaEntry entries[DEVOPTION_TRAYS] = {};
  bool listEnabled = false, comboEnabled = false;
  int nItems = 0;
  int nSizeSelection = -2;
};

void Look(HWND hDlg, void *pContext) {
  auto *pSeen = static_cast<Seen *>(pContext);
  if (pSeen->pOption) memcpy(pSeen->entries, pSeen->pOption->TrayMedia, sizeof pSeen->entries);
  pSeen->listEnabled = IsWindowEnabled(GetDlgItem(hDlg, 1844));
  pSeen->comboEnabled = IsWindowEnabled(GetDlgItem(hDlg, 1860));
  pSeen->nItems = int(SendDlgItemMessageW(hDlg, 1844, LVM_GETITEMCOUNT, 0, 0));
  pSeen->nSizeSelection = int(SendDlgItemMessageW(hDlg, 1860, CB_GETCURSEL, 0, 0));
}

// The media a tray entry holds (the dialog writes the trays' keys and ids).
bool SameMedia(const TrayMediaEntry &a, const TrayMediaEntry &b) {
  return a.nSize == b.nSize && a.nOrientation == b.nOrientation && a.nMediaType == b.nMediaType &&
         a.nWeight == b.nWeight && a.nColor == b.nColor && a.nHole == b.nHole;
}

class MediaTypeDialogTest : public DdDialogTest {
 protected:
  // The library's module data from the shipped package; the user-interface
  // library it binds is the one beside `moduleDir`'s TAVLIN_D.DLL.
  void Attach(const std::string &moduleDir) {
    AttachLibrary(moduleDir);
    ASSERT_NE(g_DdModule.pMediaTypeLists, nullptr);
    seen_.pOption = &sheet_.state().WorkSettings.DevDM.Option;
    // Each tray's own media: sizes and types by the row of the tray.
    const MediaTypeListSet *pLists = g_DdModule.pMediaTypeLists;
    for (int k = 0; k < DEVOPTION_TRAYS; ++k) {
      TrayMediaEntry &e = Option().TrayMedia[k];
      e.nSize = int16_t(pLists->SizeList[k % 3].nValue);
      e.nOrientation = 1;
      e.nMediaType = int16_t(pLists->TypeList[0].nValue);
      e.nWeight = 257;
      e.nColor = 257;
    }
    memcpy(before_, Option().TrayMedia, sizeof before_);
  }
  DevOption &Option() { return sheet_.state().WorkSettings.DevDM.Option; }
  INT_PTR Run(const std::vector<UI_ACTION> &actions) {
    EXPECT_TRUE(Standin_UiSetDialogScript(165, actions.data(), UINT(actions.size())));
    return DialogBoxParamW(g_DdModule.hDlgRes, MAKEINTRESOURCEW(165), nullptr, Dd_MediaTypeSettingProc2,
                           reinterpret_cast<LPARAM>(sheet_.page()));
  }
  // Size of tray 0 to the second size, type of tray 1 to the second type,
  // orientation of tray 2 to the second orientation.
  std::vector<UI_ACTION> Edits() {
    return {UiChooseMouse(1844, 0), UiChooseMouse(1860, 1), UiChooseMouse(1844, 1), UiChooseMouse(1003, 1),
            UiChooseMouse(1844, 2), UiChooseMouse(1862, 1), UiCallback(Look, &seen_)};
  }

  UiSheet sheet_{nullptr, SHEET_KIND_PRINTER};
  TrayMediaEntry before_[DEVOPTION_TRAYS] = {};
  Seen seen_;
};

TEST_F(MediaTypeDialogTest, CancelRestoresEveryTrayAndOkKeepsTheEdits) {
  Attach(TestBinDir());
  const MediaTypeListSet *pLists = g_DdModule.pMediaTypeLists;
  for (const bool bOk : {false, true}) {
    SCOPED_TRACE(bOk ? "OK" : "Cancel");
    memcpy(Option().TrayMedia, before_, sizeof before_);
    std::vector<UI_ACTION> actions = Edits();
    actions.push_back(UiClick(bOk ? IDOK : IDCANCEL));
    EXPECT_EQ(Run(actions), bOk ? 1 : 2);
    // While open, the three trays held their edits and nothing else changed.
    EXPECT_EQ(seen_.entries[0].nSize, pLists->SizeList[1].nValue);
    EXPECT_EQ(seen_.entries[1].nMediaType, pLists->TypeList[1].nValue);
    EXPECT_EQ(seen_.entries[2].nOrientation, pLists->OrientList[1].nValue);
    EXPECT_EQ(seen_.entries[1].nSize, before_[1].nSize);
    for (int k = 3; k < DEVOPTION_TRAYS; ++k) EXPECT_TRUE(SameMedia(seen_.entries[k], before_[k])) << k;
    EXPECT_GE(seen_.nItems, 3);
    const TrayMediaEntry *pAfter = Option().TrayMedia;
    if (bOk) {
      EXPECT_EQ(pAfter[0].nSize, pLists->SizeList[1].nValue);
      EXPECT_EQ(pAfter[1].nMediaType, pLists->TypeList[1].nValue);
      EXPECT_EQ(pAfter[2].nOrientation, pLists->OrientList[1].nValue);
    } else {
      for (int k = 0; k < DEVOPTION_TRAYS; ++k) EXPECT_TRUE(SameMedia(pAfter[k], before_[k])) << k;
    }
  }
}

// The variants on models of other features: type 2 with colour and
// pre-punched on shows those columns and combos, the pre-punched column
// taking the rest of the list's width; type 1 with weight off hides the
// weight pair and column; type 3 has tray, size, orientation and type.
struct ColumnsSeen {
  std::vector<std::u16string> headings;
  std::vector<int> widths;
  int nClient = 0;
  int sizeTextWidth = 0;  // the widest text of the size column
  int gapAboveButtons = 0;  // from the lowest attribute row shown to OK
  bool weightShown = false, colorShown = false, holeShown = false;
};

void LookAtColumns(HWND hDlg, void *pContext) {
  auto *p = static_cast<ColumnsSeen *>(pContext);
  HWND hList = GetDlgItem(hDlg, 1844);
  for (int c = 0;; ++c) {
    WCHAR szText[64] = {};
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = szText;
    column.cchTextMax = 64;
    if (!SendMessageW(hList, LVM_GETCOLUMNW, WPARAM(c), reinterpret_cast<LPARAM>(&column))) break;
    p->headings.emplace_back(szText);
    p->widths.push_back(column.cx);
  }
  RECT rc = {};
  GetClientRect(hList, &rc);
  p->nClient = rc.right;
  p->weightShown = IsWindowVisible(GetDlgItem(hDlg, 1086)) && IsWindowVisible(GetDlgItem(hDlg, 1084));
  p->colorShown = IsWindowVisible(GetDlgItem(hDlg, 1091)) && IsWindowVisible(GetDlgItem(hDlg, 1089));
  p->holeShown = IsWindowVisible(GetDlgItem(hDlg, 1094)) && IsWindowVisible(GetDlgItem(hDlg, 1097));
  const int nItems = int(SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < nItems; ++i) {
    WCHAR szText[64] = {};
    LVITEMW item = {};
    item.iSubItem = 1;
    item.pszText = szText;
    item.cchTextMax = 64;
    SendMessageW(hList, LVM_GETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
    p->sizeTextWidth =
        std::max(p->sizeTextWidth, int(SendMessageW(hList, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(szText))));
  }
  LONG nLowest = 0;
  for (int nId : {1860, 1862, 1003, 1086, 1091, 1094}) {
    HWND h = GetDlgItem(hDlg, nId);
    RECT r = {};
    if (!h || !IsWindowVisible(h) || !GetWindowRect(h, &r)) continue;
    nLowest = std::max(nLowest, r.top);
  }
  RECT ok = {};
  GetWindowRect(GetDlgItem(hDlg, IDOK), &ok);
  p->gapAboveButtons = int(ok.top - nLowest);
}

TEST_F(MediaTypeDialogTest, VariantsByModelFeatures) {
  Attach(TestBinDir());
  struct Case {
    const char *name;
    int nType, bWeight, bColor, bHole;
    int nTemplate;
    DLGPROC pfnProc;
    std::vector<std::u16string> headings;
    bool weight, color, hole;
  } cases[] = {
      {"type 2, colour and pre-punched on", 2, 1, 1, 1, 165, Dd_MediaTypeSettingProc2,
       {u"Tray", u"Size", u"Orientation", u"Type", u"Color", u"Hole"}, false, true, true},
      {"type 1, weight off", 1, 0, 1, 0, 155, Dd_MediaTypeSettingProc1,
       {u"Tray", u"Size", u"Orientation", u"Type", u"Color"}, false, true, false},
      {"type 1, colour and pre-punched off", 1, 1, 0, 0, 155, Dd_MediaTypeSettingProc1,
       {u"Tray", u"Size", u"Orientation", u"Type", u"Weight"}, true, false, false},
      {"type 1, all on", 1, 1, 1, 1, 155, Dd_MediaTypeSettingProc1,
       {u"Tray", u"Size", u"Orientation", u"Type", u"Weight", u"Color", u"Hole"}, true, true, true},
      {"type 3", 3, 1, 1, 1, 166, Dd_MediaTypeSettingProc3, {u"Tray", u"Size", u"Orientation", u"Type"}, false, false,
       false},
  };
  DeviceModel *pModel = g_DdModule.pModel;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    pModel->Dlg_MediaType = c.nType;
    pModel->MediaWeight = c.bWeight;
    pModel->MediaColor = c.bColor;
    pModel->MediaPrePunched = c.bHole;
    ColumnsSeen seen;
    const UI_ACTION actions[] = {UiCallback(LookAtColumns, &seen), UiClick(IDCANCEL)};
    ASSERT_TRUE(Standin_UiSetDialogScript(c.nTemplate, actions, 2));
    EXPECT_EQ(DialogBoxParamW(g_DdModule.hDlgRes, MAKEINTRESOURCEW(c.nTemplate), nullptr, c.pfnProc,
                              reinterpret_cast<LPARAM>(sheet_.page())),
              2);
    EXPECT_EQ(seen.headings, c.headings);
    EXPECT_EQ(seen.weightShown, c.weight);
    EXPECT_EQ(seen.colorShown, c.color);
    EXPECT_EQ(seen.holeShown, c.hole);
    int nSum = 0;
    for (int w : seen.widths) nSum += w;
    // The last column takes what the others leave, and the others are as
    // wide as their texts: the size column shows its texts whole.
    EXPECT_EQ(nSum, seen.nClient) << "the last column fills the list";
    EXPECT_GE(seen.widths[1], seen.sizeTextWidth);
    // The rows the model leaves out close up: the buttons follow the last
    // row shown (its field, the separator and a margin).
    EXPECT_GT(seen.gapAboveButtons, 0);
    EXPECT_LT(seen.gapAboveButtons, 60);
  }
}

// A change the rules refuse (100 the user's refusal, 101 a conflict) puts
// the tray's value and the combo's choice back; other changes stay.
TEST_F(MediaTypeDialogTest, ARefusedChangeIsUndone) {
  Attach(DdDoubleDir());  // beside the user-interface library's double
  const MediaTypeListSet *pLists = g_DdModule.pMediaTypeLists;
  for (const char *pszResult : {"100", "101"}) {
    SCOPED_TRACE(pszResult);
    memcpy(Option().TrayMedia, before_, sizeof before_);
    setenv("TAVLIN_TEST_REFUSED_CONTROL", "1860", 1);
    setenv("TAVLIN_TEST_DO_CONSTRAINTS", pszResult, 1);
    EXPECT_EQ(Run({UiChooseMouse(1844, 0), UiChooseMouse(1860, 1), UiChooseMouse(1003, 1), UiCallback(Look, &seen_),
                   UiClick(IDOK)}),
              1);
    EXPECT_EQ(seen_.entries[0].nSize, before_[0].nSize);
    EXPECT_EQ(seen_.nSizeSelection, 0) << "the combo shows the tray's size again";
    EXPECT_EQ(seen_.entries[0].nMediaType, pLists->TypeList[1].nValue);
  }
}

// Without the right to change the settings the list and the combos are
// disabled.
TEST_F(MediaTypeDialogTest, WithoutRightsListAndCombosAreDisabled) {
  Attach(TestBinDir());
  sheet_.state().bCanChange = 0;
  EXPECT_EQ(Run({UiCallback(Look, &seen_), UiClick(IDCANCEL)}), 2);
  EXPECT_FALSE(seen_.listEnabled);
  EXPECT_FALSE(seen_.comboEnabled);
  sheet_.state().bCanChange = 1;
  EXPECT_EQ(Run({UiCallback(Look, &seen_), UiClick(IDCANCEL)}), 2);
  EXPECT_TRUE(seen_.listEnabled);
  EXPECT_TRUE(seen_.comboEnabled);
}

// The page's parent learns of the change after OK, not after Cancel; the
// dialog is the model's type's.
std::vector<UINT> g_ParentMessages;
INT_PTR CALLBACK RecordingProc(HWND, UINT uMsg, WPARAM, LPARAM) {
  if (uMsg == PSM_CHANGED) g_ParentMessages.push_back(uMsg);
  return uMsg == WM_INITDIALOG;
}

TEST_F(MediaTypeDialogTest, TheConfigureButtonOpensTheDialogAndReportsOk) {
  Attach(DdDoubleDir());
  // The sheet (any pop-up template) and the Configure page in it.
  HWND hParent = CreateDialogParamW(g_DdModule.hDlgRes, MAKEINTRESOURCEW(166), nullptr, RecordingProc, 0);
  ASSERT_NE(hParent, nullptr);
  HWND hPage = CreateDialogParamW(g_DdModule.hDlgRes, MAKEINTRESOURCEW(156), hParent, RecordingProc, 0);
  ASSERT_NE(hPage, nullptr);
  HMODULE hUiDouble = LoadLibraryW(TestWinPath(DdDoubleDir() + "/TAVLIN_U.DLL").c_str());
  ASSERT_NE(hUiDouble, nullptr);
  auto pfnLast = reinterpret_cast<int (*)()>(GetProcAddress(hUiDouble, "TestDouble_LastDialogTemplate"));
  ASSERT_NE(pfnLast, nullptr);
  for (const int nResult : {IDCANCEL, IDOK}) {
    g_ParentMessages.clear();
    const UI_ACTION actions[] = {UiClick(nResult)};
    ASSERT_TRUE(Standin_UiSetDialogScript(165, actions, 1));
    SetWindowLongPtrW(hPage, DWLP_USER, reinterpret_cast<LONG_PTR>(sheet_.page()));
    BOOL bHandled = FALSE;
    EXPECT_EQ(DDProc_DlgProc(156, hPage, WM_COMMAND, 1847, 0, &bHandled), 0);
    EXPECT_FALSE(bHandled);
    EXPECT_EQ(g_ParentMessages.size(), nResult == IDOK ? 1u : 0u);
    EXPECT_EQ(pfnLast(), 165) << "the shipped model's media dialog type 2";
  }
  // A media dialog type without a template opens nothing.
  g_DdModule.pModel->Dlg_MediaType = 4;
  g_ParentMessages.clear();
  EXPECT_EQ(DDProc_DlgProc(156, hPage, WM_COMMAND, 1847, 0, nullptr), 0);
  EXPECT_TRUE(g_ParentMessages.empty());
  g_DdModule.pModel->Dlg_MediaType = 2;
  // Another command of the page opens nothing.
  const UI_ACTION none[] = {UiClick(IDOK)};
  ASSERT_TRUE(Standin_UiSetDialogScript(165, none, 1));
  g_ParentMessages.clear();
  EXPECT_EQ(DDProc_DlgProc(156, hPage, WM_COMMAND, MAKEWPARAM(1847, BN_SETFOCUS), 0, nullptr), 0);
  EXPECT_TRUE(g_ParentMessages.empty());
  Standin_UiReset();
  FreeLibrary(hUiDouble);
}

}  // namespace
