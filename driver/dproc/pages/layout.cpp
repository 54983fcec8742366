// The Layout page of the document sheet: n-up and posters, the combination
// of two pages, rotation, blank-page skipping and chapter pages, 1-sided,
// 2-sided and booklet printing, adhesive binding, the binding edge, binding
// margin, image shift and print position, run through the page skeleton;
// its buttons open the Style, Booklet, Binding Margin, Image Shift and Print
// Position dialogs.
#include "pages/layout.h"

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

#include <win/commctrl.h>
#include <win/compstui.h>
#include <win/windows.h>
#include <win/winuser_gdi.h>

#include "clip_test.h"
#include "constraints/engine.h"
#include "constraints/feature_controls.h"
#include "dialog_helpers.h"
#include "dialogs/layout_dialogs.h"
#include "dialogs/style.h"
#include "dproc.h"
#include "hints.h"
#include "host_and_port.h"
#include "normalizers.h"
#include "page_ranges.h"
#include "page_rules.h"
#include "paper_metrics.h"
#include "preview.h"
#include "sheet/page_items.h"
#include "sheet/finish_availability.h"
#include "sheet/page_skeleton.h"
#include "sheet_state.h"
#include "ui_queries.h"
#include "ui_tables.h"
#include "xdt_reader.h"

namespace {

// Runs the Layout page through Page_RunSkeleton with kLayoutHandlers. Each activation normalises
// the record, refills the four owner-drawn lists, shows the record in the controls and calls
// Refresh, which enables controls from the record and applies the rights check last. Most check
// boxes and lists change the record through Page_RunChangeProtocol with a PageChange from
// BaseChange, whose reader takes the control into record members. The n-up list, the duplex list
// and the combination check then rebuild the lists that depend on them. LeaveCheck reads every
// control back in a fixed order, stops at the first failure and derives the members the rendering
// core reads.
constexpr int kTemplate = PAGE_TEMPLATE_LAYOUT;
constexpr int kChapterBytes = 160;  // szChapterPage without its terminator
// Height of every item and of the selection field in the four owner-drawn combo boxes; MeasureItem
// reports the same value.
constexpr int kItemHeight = 32;

// Tooltip window created in InitDialog; it is passed to constraint runs and the change protocol,
// and Page_GetLayoutTooltip hands it out.
HWND g_hLayoutTooltip;
// Set while the page writes the chapter edit itself.
BOOL g_bWritingChapter;

// The controls disabled without the right to change the document settings.
constexpr int kDisableList[] = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1779, 1025, 1065, 1286, 1230,
                                1049, 1046, 1288, 1289, 1290, 1291, 1204, 1294, 1035, 1147, 1032};

constexpr DWORD kNone = DWORD(-1);
// Pairs of control id and help value, closed by a zero pair; kNone gives a control no value.
const DWORD kHelpMap[] = {
    1199, kNone, 1235, kNone, 1123, kNone, 1131, 9570, 1132, 9570, 1133, 9580, 1134, 9590, 1069, kNone,
    1112, 2010,  1779, 2025,  1025, 2020,  1296, 2010, 1031, 2010, 1124, 2030, 1125, 2030, 1289, 2040,
    1290, 2050,  2279, 2050,  2211, 2500,  1294, 2500, 1147, 2500, 1035, 2500, 1135, kNone, 1065, 2060,
    1113, 2060,  1286, 2060,  1230, 2555,  1074, kNone, 1128, 2510, 1049, 2520, 1046, 2520, 2223, 2520,
    1288, 2530,  1052, 2532,  2224, 2530,  2212, 2540, 1291, 2540, 1212, 2542, 1204, 2550, 1015, kNone,
    1016, kNone, 1201, 9520,  1130, 11000, 1032, 9510, 0,    0};

// Overlay image and mask drawn over binding items whose row has bDisabled set.
constexpr int kFlagImage = 779, kFlagMask = 780;

// May be null; the helpers below test it before reading model flags.
const DeviceModel *Model() { return g_pDeviceModel; }
// A plugin context is told apart by the resolved context having a primary pointer.
BOOL IsPlugin(const PageContext *pPage) { return Ui_ResolvePageContext(pPage).pPrimary != nullptr; }
BOOL IsNt4() { return Ui_GetOsVersionClass() == 0; }
// The n-up values 7 to 9 are the posters; ReadNup derives byPosterPages as nNup - 5, so 7, 8 and 9
// give 2, 3 and 4 pages.
BOOL IsPoster(int nNup) { return nNup >= 7 && nNup <= 9; }
// nDuplex 3 counts as a booklet only when a model is loaded and supports booklet printing.
BOOL IsBooklet(const OEMDEV *pRec) { return pRec->nDuplex == 3 && Model() && Model()->BookletPrint; }

// Runs after every enabling step, so that without the right to change document settings the listed
// controls end up disabled.
void DisableWithoutRights(HWND hPage, const PageContext *pPage) {
  if (Ui_CanChangeDocSettings(pPage)) return;
  for (int nId : kDisableList) EnableWindow(GetDlgItem(hPage, nId), FALSE);
}

void NotifyChanged(HWND hPage, PageContext *pPage) { Page_NotifyChanged(hPage, pPage, TRUE); }

// The fit scale into nScale with automatic zoom, when there is one.
void TakeFitScale(const PageContext *pPage, OEMDEV *pRec) {
  const DEVMODEW *pDm = Ui_GetPublicDevMode(pPage);
  // Works only with automatic scaling and a public DEVMODE; a fit scale of zero or below leaves
  // nScale as it was.
  if (!pRec->bScaleAuto || !pDm) return;
  const int nFit = Odm_CalcFitScale(pDm, pRec, 0);
  if (nFit > 0) pRec->nScale = int16_t(nFit);
}

// ---- the lists

void AddItem(HWND hPage, int nId, LPCWSTR pszText, LRESULT data) {
  // A negative result (CB_ERR or CB_ERRSPACE) means nothing was added, so no data or height is
  // set.
  const LRESULT n = Page_ItemMessage(hPage, nId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pszText));
  if (n < 0) return;
  Page_ItemMessage(hPage, nId, CB_SETITEMDATA, WPARAM(n), LPARAM(data));
  Page_ItemMessage(hPage, nId, CB_SETITEMHEIGHT, WPARAM(n), kItemHeight);
}
void ResetList(HWND hPage, int nId) {
  Page_ItemMessage(hPage, nId, CB_RESETCONTENT);
  // Index -1 sets the height of the selection field.
  Page_ItemMessage(hPage, nId, CB_SETITEMHEIGHT, WPARAM(-1), kItemHeight);
}

// The combination rows of the model whose keys are the four of the sheet
// orientation after the layout, in the model's order.
void FillCombinationList(HWND hPage, const OEMDEV *pRec) {
  // The list stays empty without a model or when the model has no combination rows.
  ResetList(hPage, 1031);
  if (!Model()) return;
  // The sheet's orientation after the layout picks the key set; the two sets differ only in their
  // last two keys.
  const BOOL bPortrait = Page_IsPortraitAfterLayout(Model(), pRec, FALSE) == 1;
  const char *const kPortrait[] = {"TwoInOne", "TwoRepeat", "TwoRepeatR_U", "TwoRepeatR_D"};
  const char *const kLandscape[] = {"TwoInOne", "TwoRepeat", "TwoRepeatR_L", "TwoRepeatR_R"};
  for (const OptionTextRow *p = Model()->CombinationList; p && p->szKey[0]; ++p) {
    // szKey may fill its field with no terminator, so it is copied into a zeroed buffer one byte
    // longer before strcmp.
    char szKey[sizeof p->szKey + 1] = {};
    memcpy(szKey, p->szKey, sizeof p->szKey);
    for (const char *pszKey : bPortrait ? kPortrait : kLandscape)
      if (strcmp(szKey, pszKey) == 0) AddItem(hPage, 1031, p->szText, p->nValue);
  }
}

void FillDoubleSidesList(HWND hPage, const PageContext *pPage) {
  ResetList(hPage, 1286);
  for (const OptionValueRow *p = g_Opt_DoubleSides; p->szKey[0]; ++p) {
    // Value 3 (booklet) is left out in a plugin on OS class 0, in line with InitDialog hiding the
    // booklet button there.
    if (p->nValue == 3 && IsPlugin(pPage) && IsNt4()) continue;
    AddItem(hPage, 1286, p->szText, p->nValue);
  }
}

// The binding rows without four-edge binding: the four keys, each when the
// model's binding list has it.
struct BindingKey {
  const char *pszKey;
  int nValue;
};
// The order of this table is the order FillBindingList shows the rows for a model without
// BindingEdge; each value is the data its item carries.
constexpr BindingKey kBindingKeys[] = {{"AutoBinding", BINDING_AUTO},
                                       {"LeftBinding", BINDING_LEFT},
                                       {"RightBinding", BINDING_RIGHT},
                                       {"TopBinding", BINDING_TOP}};

// The row that stands for a binding value in the list the page shows; null
// when none does.
const OptionValueRow *BindingRow(const OEMDEV *pRec, int nValue) {
  // With BindingEdge the row comes from the portrait or landscape table for the sheet; an
  // orientation that cannot be told (negative) gives null.
  if (!Model()) return nullptr;
  if (Model()->BindingEdge) {
    const int nLandscape = Page_IsSheetLandscape(pRec);
    if (nLandscape < 0) return nullptr;
    for (const OptionValueRow *p = nLandscape ? g_Opt_BindingEdge_PRN_Landscape : g_Opt_BindingEdge_PRN_Portrait;
         p->szKey[0]; ++p)
      if (p->nValue == nValue) return p;
    return nullptr;
  }
  // Otherwise the value is matched to its key and the model's MFP binding list is searched by
  // name, which returns the model's row; a value outside the four keys gives null.
  for (const BindingKey &key : kBindingKeys) {
    if (key.nValue != nValue) continue;
    for (const OptionValueRow *p = Model()->BindingEdgeMfpList; p && p->szKey[0]; ++p) {
      // Same zero-padded copy as in FillCombinationList, for a key that may have no terminator.
      char szKey[sizeof p->szKey + 1] = {};
      memcpy(szKey, p->szKey, sizeof p->szKey);
      if (Xdt_NameEquals(szKey, key.pszKey)) return p;
    }
  }
  return nullptr;
}

void FillBindingList(HWND hPage, const OEMDEV *pRec) {
  ResetList(hPage, 1046);
  if (!Model()) return;
  if (Model()->BindingEdge) {
    const int nLandscape = Page_IsSheetLandscape(pRec);
    // An orientation that cannot be told leaves the list empty and disabled; Refresh keeps it that
    // way because bBindingItems is false.
    if (nLandscape < 0) {
      EnableWindow(GetDlgItem(hPage, 1046), FALSE);
      return;
    }
    for (const OptionValueRow *p = nLandscape ? g_Opt_BindingEdge_PRN_Landscape : g_Opt_BindingEdge_PRN_Portrait;
         p->szKey[0]; ++p)
      AddItem(hPage, 1046, p->szText, p->nValue);
    return;
  }
  for (const BindingKey &key : kBindingKeys)
    if (const OptionValueRow *p = BindingRow(pRec, key.nValue)) AddItem(hPage, 1046, p->szText, key.nValue);
}

// The item whose value is nBinding; else the selection before (the first
// item without one) stays and nBinding takes its value; nothing in an empty
// list.
void SelectBinding(HWND hPage, OEMDEV *pRec, LRESULT nBefore) {
  if (Page_SelectData(hPage, 1046, pRec->nBinding)) return;
  const LRESULT nCount = Page_ItemMessage(hPage, 1046, CB_GETCOUNT);
  if (nCount <= 0) return;
  // For example, with three items and nBefore 5 (or -1 from ShowMembers), item 0 is selected and
  // nBinding takes its data.
  const LRESULT nSel = nBefore >= 0 && nBefore < nCount ? nBefore : 0;
  Page_ItemMessage(hPage, 1046, CB_SETCURSEL, WPARAM(nSel));
  pRec->nBinding = uint8_t(Page_ItemMessage(hPage, 1046, CB_GETITEMDATA, WPARAM(nSel)));
}

void RebuildBindingList(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return;
  // The index is taken before the refill, so when the old value is gone the same position is kept.
  const LRESULT nBefore = Page_ItemMessage(hPage, 1046, CB_GETCURSEL);
  FillBindingList(hPage, pRec);
  // The record is normalised against the new list before selecting, so SelectBinding sees the
  // corrected nBinding.
  Odm_NormalizeBindingEdge(pPage);
  SelectBinding(hPage, pRec, nBefore);
}

void RebuildCombinationList(HWND hPage, const OEMDEV *pRec) {
  FillCombinationList(hPage, pRec);
  // Each caller remaps nLayoutMode first, so the value selected here is one the new key set can
  // show.
  Page_SelectData(hPage, 1031, pRec->nLayoutMode);
}

// ---- the readers (shared by the handlers and the leave check)

BOOL ReadNup(HWND hPage, const PageContext *pPage, OEMDEV *pRec) {
  LRESULT data = 0;
  // Fails without a selection or with null row data; the caller then keeps the page or refuses the
  // change.
  if (!Page_SelectedData(hPage, 1025, &data) || !data) return FALSE;
  pRec->nNup = uint8_t(Page_NupRowValue(data));
  // Example: nNup 9 gives 4 poster pages, and every non-poster value gives 1.
  pRec->byPosterPages = uint8_t(IsPoster(pRec->nNup) ? pRec->nNup - 5 : 1);
  // The plugin's n-up item follows the row just read.
  Page_SetPluginNupItems(pPage, pRec, data);
  return TRUE;
}

BOOL ReadDoubleSides(HWND hPage, const PageContext *pPage, OEMDEV *pRec) {
  LRESULT data = 0;
  if (!Page_SelectedData(hPage, 1286, &data)) return FALSE;
  pRec->nDuplex = uint8_t(data);
  const PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  // The plugin item and the DEVMODE duplex are left alone when the host is Excel and the work area
  // has ExcelJobCtrl set; the fit scale is still taken.
  if (!(Reg_IsHostExcel() && pArea && pArea->ExcelJobCtrl)) {
    int nString = 9015;
    short nDuplex = 1;
    // 2-sided and booklet set DMDUP_VERTICAL (2) or DMDUP_HORIZONTAL (3) by the duplex direction
    // and pick string 9016 or 9017; any other value is simplex (1) with string 9015.
    if (pRec->nDuplex == 2 || pRec->nDuplex == 3) {
      const BOOL bVertical = Page_IsDuplexVertical(Model(), pRec->nOrientation, pRec);
      nString = bVertical ? 9016 : 9017;
      nDuplex = bVertical ? 2 : 3;
    }
    WCHAR szItem[64] = {};
    // The string is loaded from the image resource module and selected by its text in the plugin's
    // duplex item.
    LoadStringW(g_UiModule.hImgRes, UINT(nString), szItem, 64);
    Ui_PluginSelectItemValue(pPage, DMPUB_DUPLEX, szItem);
    if (DEVMODEW *pDm = Ui_GetPublicDevMode(pPage)) pDm->dmDuplex = nDuplex;
  }
  // nScale may change here, so OnDuplex hands the change protocol nScale as a second, two-byte
  // member.
  TakeFitScale(pPage, pRec);
  return TRUE;
}

// ---- the refresh

void Refresh(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return;
  Ui_EnableIfVisible(GetDlgItem(hPage, 1124), pRec->bNup);
  Ui_EnableIfVisible(GetDlgItem(hPage, 1025), pRec->bNup);
  const BOOL bBooklet = IsBooklet(pRec);
  // On models with binding shift, a booklet and binding shift exclude each other: the record flag
  // and the check box are cleared before the enabling below.
  if (bBooklet && Model()->BindingShift && pRec->bBinding) {
    Page_CheckItem(hPage, 1288, FALSE);
    pRec->bBinding = 0;
  }
  // An empty binding list (a four-edge model whose sheet orientation cannot
  // be told) stays disabled.
  const BOOL bBindingItems = Page_ItemMessage(hPage, 1046, CB_GETCOUNT) > 0;
  // The binding shift check and the binding label give way to the booklet button while a booklet
  // is chosen.
  for (int nId : {1288, 1049}) Ui_EnableIfVisible(GetDlgItem(hPage, nId), !bBooklet);
  Ui_EnableIfVisible(GetDlgItem(hPage, 1046), !bBooklet && bBindingItems);
  Ui_EnableIfVisible(GetDlgItem(hPage, 1128), bBooklet);
  Ui_EnableIfVisible(GetDlgItem(hPage, 1031), pRec->bLayout);
  // The binding margin button needs binding shift on and no booklet.
  Ui_EnableIfVisible(GetDlgItem(hPage, 1052), pRec->bBinding && !bBooklet);
  Ui_EnableIfVisible(GetDlgItem(hPage, 1212), pRec->bImgShift);
  Ui_EnableIfVisible(GetDlgItem(hPage, 1147), pRec->bChapterMode);
  Ui_EnableIfVisible(GetDlgItem(hPage, 1035), pRec->bChapterMode);
  Page_EnableWebButton(hPage, pPage);
  DisableWithoutRights(hPage, pPage);
}

void RefreshAndPaint(HWND hPage, PageContext *pPage) {
  Refresh(hPage, pPage);
  // Invalidating the whole page redraws the owner-drawn preview and lists with the new record.
  InvalidateRect(hPage, nullptr, TRUE);
}

// ---- WM_INITDIALOG

// The columns whose rows close up when the model hides some of them: the
// right one, and the left one under the view buttons.
constexpr int kRightColumn[] = {1779, 1124, 1125, 1025, 1112, 1296, 2210, 1031, 1065, 1128, 1286, 1113,
                                1049, 1230, 2209, 1046, 2223, 1288, 1052, 2224, 1291, 1212, 2212, 1204, 1032};
constexpr int kLeftColumn[] = {1289, 1290, 2279, 1294, 2211, 1035, 1147};

INT_PTR InitDialog(HWND hPage, PageContext *pPage, WPARAM) {
  // The page texts are replaced from the display-string tables before any control is hidden.
  ReplaceDlgDispStringCmnItem(hPage, g_DispStr_Property_0, 0, nullptr);
  ReplaceDlgDispString(hPage, g_DispStr_Property_2);
  const BOOL bPlugin = IsPlugin(pPage);
  // In a plugin, 1290 and its stop icon 2279 are hidden whether or not a model is loaded.
  if (bPlugin) Ui_ShowControl(hPage, 1290, FALSE), Ui_ShowControl(hPage, 2279, FALSE);
  if (const DeviceModel *m = Model()) {
    auto hide = [&](std::initializer_list<int> ids) {
      for (int nId : ids) Ui_ShowControl(hPage, nId, FALSE);
    };
    // Each missing model feature hides its controls along with their stop icons; without a model
    // only the plugin pair is hidden.
    if (!m->Engine2in1) hide({2210, 1296, 1031});
    if (!m->Chapter) hide({1294, 1147, 1035, 2211});
    if (!m->AdhesiveBind) hide({1230, 2209});
    // The booklet button is also hidden in a plugin on OS class 0, where FillDoubleSidesList drops
    // the booklet item.
    if (!m->BookletPrint || (bPlugin && IsNt4())) hide({1128});
    if (!m->BindingShift) hide({1288, 1052, 2224});
    if (!m->ImageShift) hide({1291, 1212, 2212});
    if (!m->PrintPosition) hide({1204});
  }
  // Before the stop icons' places are recorded: they move with their rows.
  Ui_CloseHiddenRows(hPage, kRightColumn, int(std::size(kRightColumn)));
  Ui_CloseHiddenRows(hPage, kLeftColumn, int(std::size(kLeftColumn)));
  // The tooltips and the stored stop icon rectangles follow the closed-up rows; the tooltip window
  // is created on each WM_INITDIALOG.
  Hint_RecreateStopIconTooltips(hPage);
  g_hLayoutTooltip = Hint_CreateTooltipWindow(hPage);
  Hint_StoreStopIconRects(hPage, g_StopIconTable);
  DispHintControl(hPage, pPage, kTemplate);
  DisableWithoutRights(hPage, pPage);
  return 0;
}

// ---- PSN_SETACTIVE

void ShowMembers(HWND hPage, PageContext *pPage, OEMDEV *pRec) {
  // The check boxes and lists are set from the record; the lists must already be filled, which
  // SetActive does first.
  Page_CheckItem(hPage, 1779, pRec->bNup);
  Page_SelectNupItem(hPage, pPage);
  Page_CheckItem(hPage, 1296, pRec->bLayout);
  Page_SelectData(hPage, 1031, pRec->nLayoutMode);
  Page_SelectData(hPage, 1286, pRec->nDuplex);
  Page_CheckItem(hPage, 1230, pRec->bMusenToji);
  // With nBefore -1, a value missing from the list falls back to the first item, and that item's
  // value is written back to nBinding.
  SelectBinding(hPage, pRec, -1);
  Page_CheckItem(hPage, 1288, pRec->bBinding);
  Page_CheckItem(hPage, 1289, pRec->bRotate180);
  Page_CheckItem(hPage, 1290, pRec->bStopBlankPaper);
  Page_CheckItem(hPage, 1291, pRec->bImgShift);
  Page_CheckItem(hPage, 1294, pRec->bChapterMode);
  // szChapterPage is copied into a zeroed buffer with room for a terminator, since the member may
  // use all 160 bytes.
  char szChapter[kChapterBytes + 1] = {};
  memcpy(szChapter, pRec->szChapterPage, kChapterBytes);
  WCHAR szText[kChapterBytes + 1] = {};
  MultiByteToWideChar(CP_ACP, 0, szChapter, -1, szText, kChapterBytes + 1);
  // The flag makes OnChapterText ignore the EN_UPDATE this write raises.
  g_bWritingChapter = TRUE;
  SetDlgItemTextW(hPage, 1147, szText);
  g_bWritingChapter = FALSE;
}

INT_PTR SetActive(HWND hPage, PageContext *pPage) {
  if (HWND hSheet = GetParent(hPage)) {
    // WM_NEXTDLGCTL with lParam TRUE takes wParam as a window handle, so focus moves to the
    // sheet's current page window once the post is processed.
    HWND hCurrent = reinterpret_cast<HWND>(SendMessageW(hSheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    PostMessageW(hSheet, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hCurrent), TRUE);
  }
  // The constraints run with no triggering control before the record is read.
  DoConstraints(0, hPage, g_hLayoutTooltip, 0, -1, 0);
  DispHintControl(hPage, pPage, kTemplate);
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 0;
  // Each normaliser returns nonzero when it changed something, and each such change marks the page
  // changed; the page-level ones run first, then those that work on the record alone.
  int (*const kPageNormalisers[])(const PageContext *) = {Odm_CheckEmfNupLayout, Odm_CheckEmfBooklet,
                                                          Odm_NormalizeBindingEdge};
  for (auto pfn : kPageNormalisers)
    if (pfn(pPage)) NotifyChanged(hPage, pPage);
  int (*const kRecordNormalisers[])(OEMDEV *) = {Odm_RemapPageLayout, Odm_RemapBookletOrder, Odm_RemapLayoutMode};
  for (auto pfn : kRecordNormalisers)
    if (pfn(pRec)) NotifyChanged(hPage, pPage);

  // The lists are refilled on each activation because what they contain depends on record values,
  // such as orientation and duplex, that may have changed since.
  Page_FillNupList(hPage, pPage);
  FillCombinationList(hPage, pRec);
  FillDoubleSidesList(hPage, pPage);
  FillBindingList(hPage, pRec);
  // The limit is 160 characters; OnChapterText and LeaveCheck cut the converted bytes separately.
  Page_ItemMessage(hPage, 1147, EM_LIMITTEXT, kChapterBytes);
  ShowMembers(hPage, pPage, pRec);
  Refresh(hPage, pPage);
  return 0;
}

// ---- the leave check

int KeepPage(HWND hPage, int nFocus) {
  // Returning 1 keeps the page, with focus on the control that failed.
  Ui_FocusControl(hPage, nFocus);
  return 1;
}

// The chapter pages: TRUE when they pass (the edit then shows them
// normalised).
BOOL ChapterCheck(HWND hPage, const OEMDEV *pRec) {
  // With chapter mode off the edit is not checked, though LeaveCheck still stores its text.
  if (!pRec->bChapterMode) return TRUE;
  WCHAR szText[kChapterBytes + 1] = {};
  GetDlgItemTextW(hPage, 1147, szText, kChapterBytes + 1);
  if (!szText[0]) {
    // An empty text is refused with warning entry 120.
    Ui_MessageBoxStrText(hPage, 1, 3, 120, MB_ICONWARNING, nullptr, nullptr);
    return FALSE;
  }
  // The range limits are globals and are set here before each parse.
  g_dwPageRangeMaxPage = 9999;
  g_dwPageRangeMaxTotal = 30;
  LPWSTR pszOut = nullptr;
  const int nCode = Page_NormalizePageRanges(szText, &pszOut);
  int nEntry = 0;
  // Each failure class picks its own warning entry, and the codes from PRANGE_ZERO to
  // PRANGE_SECOND_DASH share 232; a code not listed here passes without a message.
  if (nCode == PRANGE_OVERLAP) nEntry = 230;
  else if (nCode == PRANGE_TOO_HIGH) nEntry = 231;
  else if (nCode >= PRANGE_ZERO && nCode <= PRANGE_SECOND_DASH) nEntry = 232;
  else if (nCode == PRANGE_TOO_MANY) nEntry = 234;
  // The offending ranges formatted by the normaliser appear in the message, or an empty string
  // when there are none.
  if (nEntry) Ui_MessageBoxStrText(hPage, 1, nEntry, 0, MB_ICONWARNING, pszOut ? pszOut : u"", nullptr);
  // The out text is freed with GlobalFree in every case before the result is returned.
  if (pszOut) GlobalFree(pszOut);
  if (nEntry) return FALSE;
  // On success szText holds the normalised ranges, which are written back without triggering
  // OnChapterText.
  g_bWritingChapter = TRUE;
  SetDlgItemTextW(hPage, 1147, szText);
  g_bWritingChapter = FALSE;
  return TRUE;
}

int LeaveCheck(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 0;
  // 1-2
  pRec->bNup = uint8_t(Page_IsChecked(hPage, 1779));
  if (!ReadNup(hPage, pPage, pRec)) return KeepPage(hPage, 1025);
  // 3-4
  pRec->bLayout = uint8_t(Page_IsChecked(hPage, 1296));
  // Taken after bLayout is read, because Odm_CalcFitScale is given the record.
  TakeFitScale(pPage, pRec);
  LRESULT data = 0;
  if (!Page_SelectedData(hPage, 1031, &data)) return KeepPage(hPage, 1031);
  pRec->nLayoutMode = uint8_t(data);
  // 5
  if (!ReadDoubleSides(hPage, pPage, pRec)) return KeepPage(hPage, 1286);
  // 6: a booklet needs no binding; neither does an empty list, which the
  // user could never choose from (nBinding then stays).
  if (Page_SelectedData(hPage, 1046, &data))
    pRec->nBinding = uint8_t(data);
  else if (pRec->nDuplex != 3 && Page_ItemMessage(hPage, 1046, CB_GETCOUNT) > 0)
    return KeepPage(hPage, 1046);
  // 7
  pRec->bBinding = uint8_t(Page_IsChecked(hPage, 1288));
  pRec->bRotate180 = uint8_t(Page_IsChecked(hPage, 1289));
  pRec->bStopBlankPaper = uint8_t(Page_IsChecked(hPage, 1290));
  pRec->bChapterMode = uint8_t(Page_IsChecked(hPage, 1294));
  pRec->bImgShift = uint8_t(Page_IsChecked(hPage, 1291));
  // 8-9
  if (!ChapterCheck(hPage, pRec)) return KeepPage(hPage, 1147);
  // The edit is read again because ChapterCheck may have rewritten it in normalised form.
  WCHAR szText[kChapterBytes + 1] = {};
  GetDlgItemTextW(hPage, 1147, szText, kChapterBytes + 1);
  char szChapter[2 * kChapterBytes + 2] = {};
  const int cb = WideCharToMultiByte(CP_ACP, 0, szText, -1, szChapter, int(sizeof szChapter), nullptr, nullptr);
  // cb counts the terminator, so cb - 1 bytes of text go to Page_CutAnsiLength, which keeps at
  // most kChapterBytes.
  const int cbKept = Page_CutAnsiLength(szChapter, cb > 0 ? cb - 1 : 0, kChapterBytes, CP_ACP);
  // The member is zeroed first so that a shorter text leaves no old bytes behind.
  memset(pRec->szChapterPage, 0, sizeof pRec->szChapterPage);
  memcpy(pRec->szChapterPage, szChapter, size_t(cbKept));
  // 10: the members the rendering core reads.
  pRec->bNupBorder = 0;
  pRec->byNupPages = 1;
  pRec->byBookletOrder = 1;
  pRec->bPosterBorder = 0;
  // The n-up border is set only for n-up values 1 to 5 with the user's bNupBorder_ui on.
  if (pRec->bNup && pRec->nNup >= 1 && pRec->nNup <= 5 && pRec->bNupBorder_ui) pRec->bNupBorder = 1;
  const int nOs = Ui_GetOsVersionClass();
  if (nOs == 0 || nOs == -1) return 0;
  // A booklet sets byNupPages to 0 and takes its order and border from the booklet members.
  if (IsBooklet(pRec)) {
    pRec->byNupPages = 0;
    pRec->byBookletOrder = pRec->nBookletOrder;
    pRec->bNupBorder = pRec->bBookletBorder ? 1 : 0;
  }
  // A poster with n-up on comes last, so its bNupBorder (2 with a margin line, else 0) replaces
  // any value the booklet step set.
  if (pRec->bNup && IsPoster(pRec->nNup)) {
    pRec->bPosterBorder = pRec->nPosterMarginLine ? 1 : 0;
    pRec->bNupBorder = pRec->nPosterMarginLine ? 2 : 0;
  }
  return 0;
}

// ---- command handlers

PageChange BaseChange(HWND hPage, PageContext *pPage, WORD wControl) {
  // The part every protocol run here shares: the page, tooltip, template and control, bMarkPreset
  // TRUE and a refresh callback that runs Refresh again.
  PageChange change = {};
  change.hPage = hPage;
  change.pPage = pPage;
  change.hTooltip = g_hLayoutTooltip;
  change.nTemplateId = kTemplate;
  change.wControl = wControl;
  change.bMarkPreset = TRUE;
  change.pfnRefresh = [](const PageChange *p) { Refresh(p->hPage, p->pPage); };
  return change;
}
PageChangeMember Member(OEMDEV *pRec, size_t offMember, int nSlot = PAGE_NO_OVERRIDE) {
  // A one-byte record member at offMember; nSlot names the member's override slot or
  // PAGE_NO_OVERRIDE.
  return {reinterpret_cast<BYTE *>(pRec) + offMember, 1, nSlot};
}
// An override slot is the member's byte offset inside PreviewOverrides.
constexpr int Slot(size_t off) { return int(off); }

// Both callbacks treat the first member as a one-byte flag tied to wControl's check state.
BOOL ReadCheck(const PageChange *pChange) {
  *static_cast<uint8_t *>(pChange->Members[0].pValue) = uint8_t(Page_IsChecked(pChange->hPage, pChange->wControl));
  return TRUE;
}
void ReselectCheck(const PageChange *pChange) {
  Page_CheckItem(pChange->hPage, pChange->wControl, *static_cast<uint8_t *>(pChange->Members[0].pValue));
}

INT_PTR OnCheck(HWND hPage, PageContext *pPage, WORD wControl, size_t offMember) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 1;
  PageChange change = BaseChange(hPage, pPage, wControl);
  change.nMembers = 1;
  change.Members[0] = Member(pRec, offMember);
  change.pfnRead = ReadCheck;
  change.pfnReselect = ReselectCheck;
  // The caller passes nullptr because it does not need to know whether the member changed.
  Page_RunChangeProtocol(&change, nullptr);
  return 1;
}

INT_PTR OnNupList(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 1;
  PageChange change = BaseChange(hPage, pPage, 1025);
  // nNup and nPageLayout carry override slots; byPosterPages, which ReadNup changes, is listed
  // without one.
  change.nMembers = 3;
  change.Members[0] = Member(pRec, offsetof(OEMDEV, nNup), Slot(offsetof(PreviewOverrides, nNup)));
  change.Members[1] = Member(pRec, offsetof(OEMDEV, nPageLayout), Slot(offsetof(PreviewOverrides, nPageLayout)));
  change.Members[2] = Member(pRec, offsetof(OEMDEV, byPosterPages));
  // The reader fails without a selection, and it remaps nPageLayout at once because that is one of
  // the three members the protocol is given.
  change.pfnRead = [](const PageChange *p) {
    OEMDEV *pRecord = Ui_GetOemDev(p->pPage);
    if (!ReadNup(p->hPage, p->pPage, pRecord)) return FALSE;
    Odm_RemapPageLayout(pRecord);
    return TRUE;
  };
  change.pfnReselect = [](const PageChange *p) { Page_SelectNupItem(p->hPage, p->pPage); };
  // There is no refresh callback: the handler refreshes and repaints itself after the dependent
  // lists are rebuilt.
  change.pfnRefresh = nullptr;
  BOOL bChanged = FALSE;
  Page_RunChangeProtocol(&change, &bChanged);
  // Only a real change normalises the binding edge, remaps the layout members and rebuilds the
  // combination list for the new n-up.
  if (bChanged) {
    Odm_NormalizeBindingEdge(pPage);
    Odm_RemapPageLayout(pRec);
    Odm_RemapLayoutMode(pRec);
    RebuildCombinationList(hPage, pRec);
  }
  // The binding list is rebuilt even when nothing changed.
  RebuildBindingList(hPage, pPage);
  RefreshAndPaint(hPage, pPage);
  return 1;
}

// After bNup or nDuplex changed: the binding list, the page orders and the
// combination list follow.
void FollowLayoutChange(HWND hPage, PageContext *pPage, BOOL bBookletOrder) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  RebuildBindingList(hPage, pPage);
  Odm_RemapPageLayout(pRec);
  // Only a duplex change remaps the booklet order.
  if (bBookletOrder) Odm_RemapBookletOrder(pRec);
  Odm_RemapLayoutMode(pRec);
  // The combination list comes last so it shows nLayoutMode as remapped.
  RebuildCombinationList(hPage, pRec);
}

INT_PTR OnNupCheck(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  if (!pRec) return 1;
  const uint8_t bOld = pRec->bNup;
  // While the n-up check is being decided, Overrides.bNup holds 1 together with the old value; it
  // is cleared near the end of the handler.
  if (pArea) pArea->Overrides.bNup = {1, bOld};
  pRec->bNup = uint8_t(Page_IsChecked(hPage, 1779));
  LRESULT data = 0;
  Page_SetPluginNupItems(pPage, pRec, Page_SelectedData(hPage, 1025, &data) ? data : 0);
  // The plugin n-up item follows the new state before the constraints run; a refused or
  // conflicting result restores bNup and the check box.
  const int nResult = DoConstraints(0, hPage, g_hLayoutTooltip, 1779, -1, 0);
  if (nResult == CST_RESULT_REFUSED || nResult == CST_RESULT_CONFLICT) {
    pRec->bNup = bOld;
    Page_CheckItem(hPage, 1779, bOld);
  }
  const DevOption *pOption = Ui_GetDevOption(pPage);
  // A poster without automatic scaling asks question 74 when the option asks for constraint
  // messages: declining restores bNup, and accepting switches the n-up value to 1.
  if (pRec->bNup && !pRec->bScaleAuto && IsPoster(pRec->nNup) && Model() && Model()->Poster && pOption &&
      pOption->bDisplayConstMsg) {
    if (!Page_AskChangeQuestion(74)) {
      pRec->bNup = bOld;
      Page_CheckItem(hPage, 1779, bOld);
    } else {
      pRec->nNup = 1;
      Page_SelectNupItem(hPage, pPage);
    }
  }
  if (pArea) pArea->Overrides.bNup = {};
  DispHintControl(hPage, pPage, kTemplate);
  // The follow-up work and the change mark happen only when bNup ends up different from its
  // starting value.
  if (pRec->bNup != bOld) {
    Odm_NormalizeBindingEdge(pPage);
    FollowLayoutChange(hPage, pPage, FALSE);
    NotifyChanged(hPage, pPage);
  }
  RefreshAndPaint(hPage, pPage);
  return 1;
}

INT_PTR OnCombinationCheck(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 1;
  PageChange change = BaseChange(hPage, pPage, 1296);
  change.nMembers = 2;
  change.Members[0] = Member(pRec, offsetof(OEMDEV, bLayout), Slot(offsetof(PreviewOverrides, bLayout)));
  // nScale is two bytes and has no override slot; it is part of the run because the reader may
  // take a new fit scale.
  change.Members[1] = {reinterpret_cast<BYTE *>(pRec) + offsetof(OEMDEV, nScale), 2, PAGE_NO_OVERRIDE};
  change.pfnRead = [](const PageChange *p) {
    ReadCheck(p);
    TakeFitScale(p->pPage, Ui_GetOemDev(p->pPage));
    return TRUE;
  };
  change.pfnReselect = ReselectCheck;
  BOOL bChanged = FALSE;
  Page_RunChangeProtocol(&change, &bChanged);
  // Only a change rebuilds the combination list and repaints; otherwise nothing more is done here.
  if (bChanged) {
    Odm_RemapLayoutMode(pRec);
    RebuildCombinationList(hPage, pRec);
    RefreshAndPaint(hPage, pPage);
  }
  return 1;
}

// A list handled by the protocol alone, with its member's override slot.
INT_PTR OnValueList(HWND hPage, PageContext *pPage, WORD wList, size_t offMember, int nSlot, BOOL *pbChanged) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 1;
  PageChange change = BaseChange(hPage, pPage, wList);
  change.nMembers = 1;
  change.Members[0] = Member(pRec, offMember, nSlot);
  // The reader stores the selected item's data as one byte and fails when nothing is selected; the
  // reselector selects by that stored byte.
  change.pfnRead = [](const PageChange *p) {
    LRESULT data = 0;
    if (!Page_SelectedData(p->hPage, p->wControl, &data)) return FALSE;
    *static_cast<uint8_t *>(p->Members[0].pValue) = uint8_t(data);
    return TRUE;
  };
  change.pfnReselect = [](const PageChange *p) {
    Page_SelectData(p->hPage, p->wControl, *static_cast<uint8_t *>(p->Members[0].pValue));
  };
  // pbChanged may be null when the caller does not need the result.
  Page_RunChangeProtocol(&change, pbChanged);
  return 1;
}

INT_PTR OnDuplex(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 1;
  PageChange change = BaseChange(hPage, pPage, 1286);
  change.nMembers = 2;
  change.Members[0] = Member(pRec, offsetof(OEMDEV, nDuplex), Slot(offsetof(PreviewOverrides, nDuplex)));
  change.Members[1] = {reinterpret_cast<BYTE *>(pRec) + offsetof(OEMDEV, nScale), 2, PAGE_NO_OVERRIDE};
  change.pfnRead = [](const PageChange *p) { return ReadDoubleSides(p->hPage, p->pPage, Ui_GetOemDev(p->pPage)); };
  change.pfnReselect = [](const PageChange *p) {
    Page_SelectData(p->hPage, 1286, Ui_GetOemDev(p->pPage)->nDuplex);
  };
  // There is no refresh callback; RefreshAndPaint runs at the end whatever the outcome.
  change.pfnRefresh = nullptr;
  BOOL bChanged = FALSE;
  Page_RunChangeProtocol(&change, &bChanged);
  if (bChanged) {
    Odm_NormalizeBindingEdge(pPage);
    FollowLayoutChange(hPage, pPage, TRUE);
  }
  // A booklet takes its back cover from the front cover's tray.
  const DeviceModel *m = Model();
  // The tray is copied whenever the list is chosen, whether or not the duplex changed.
  if (pRec->nDuplex == 3 && m && m->BookletPrint && m->FCoverPrint && m->BCoverPrint && pRec->bFrontCover)
    pRec->nBackCoverTray = pRec->nFrontCoverTray;
  RefreshAndPaint(hPage, pPage);
  return 1;
}

INT_PTR OnAdhesiveBinding(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 1;
  // Both values are saved here because this check box runs the constraints itself instead of
  // through the protocol; a refusal restores both bMusenToji and nScale.
  const uint8_t bOld = pRec->bMusenToji;
  const int16_t nOldScale = pRec->nScale;
  pRec->bMusenToji = uint8_t(Page_IsChecked(hPage, 1230));
  TakeFitScale(pPage, pRec);
  const int nResult = DoConstraints(0, hPage, g_hLayoutTooltip, 1230, -1, 0);
  // The binding side limits are applied whatever the constraint result.
  Page_ApplyBindingSideLimits(hPage, pPage);
  if (nResult == CST_RESULT_REFUSED || nResult == CST_RESULT_CONFLICT) {
    pRec->bMusenToji = bOld;
    pRec->nScale = nOldScale;
    Page_CheckItem(hPage, 1230, bOld);
  }
  DispHintControl(hPage, pPage, kTemplate);
  if (pRec->bMusenToji != bOld) NotifyChanged(hPage, pPage);
  RefreshAndPaint(hPage, pPage);
  return 1;
}

// Text typed or pasted into the chapter edit: cut to what the member holds.
INT_PTR OnChapterText(HWND hPage, PageContext *pPage) {
  // Writes made by the page itself are ignored.
  if (g_bWritingChapter) return 1;
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  HWND hEdit = GetDlgItem(hPage, 1147);
  const int cch = GetWindowTextLengthW(hEdit);
  // The buffer is sized to the current length plus a terminator and then trimmed to that length.
  std::u16string text(size_t(cch) + 1, u'\0');
  GetWindowTextW(hEdit, text.data(), cch + 1);
  text.resize(size_t(cch));
  // The conversion buffer holds two bytes per character plus two; cb has no terminator because the
  // length is passed explicitly.
  std::string ansi(size_t(cch) * 2 + 2, '\0');
  const int cb = WideCharToMultiByte(CP_ACP, 0, text.c_str(), cch, ansi.data(), int(ansi.size()), nullptr, nullptr);
  ansi.resize(size_t(cb > 0 ? cb : 0));
  // Only text over 160 bytes is cut, for example 100 characters that convert to 200 bytes; the
  // selection is saved and put back after the shorter text is written.
  if (int(ansi.size()) > kChapterBytes) {
    DWORD dwStart = 0, dwEnd = 0;
    SendMessageW(hEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&dwStart), reinterpret_cast<LPARAM>(&dwEnd));
    ansi.resize(size_t(Page_CutAnsiLength(ansi.c_str(), int(ansi.size()), kChapterBytes, CP_ACP)));
    WCHAR szCut[kChapterBytes + 1] = {};
    MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), int(ansi.size()), szCut, kChapterBytes);
    g_bWritingChapter = TRUE;
    SetWindowTextW(hEdit, szCut);
    g_bWritingChapter = FALSE;
    SendMessageW(hEdit, EM_SETSEL, dwStart, dwEnd);
  }
  // The record is not updated here: text that differs from szChapterPage only marks the page
  // changed, and LeaveCheck stores it.
  if (pRec && strncmp(ansi.c_str(), pRec->szChapterPage, kChapterBytes + 1) != 0) NotifyChanged(hPage, pPage);
  return 1;
}

INT_PTR OnDefault(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec;
  const OEMDEV *pDef;
  if (!Page_BeginDefault(hPage, pPage, &pRec, &pDef)) return 1;
  BOOL bChanged = FALSE;
  // Each take copies one default into the record through Page_TakeDefault, which also sets
  // bChanged, and its result decides whether the control is updated.
  auto take = [&](auto &member, const auto &value) { return Page_TakeDefault(member, value, &bChanged); };
  // When bNup changes, nNup and byNupPages follow the defaults directly; otherwise nNup alone may
  // change, and byNupPages comes with it.
  if (take(pRec->bNup, pDef->bNup)) {
    Page_CheckItem(hPage, 1779, pRec->bNup);
    pRec->nNup = pDef->nNup;
    pRec->byNupPages = pDef->byNupPages;
    Page_SelectNupItem(hPage, pPage);
  } else if (take(pRec->nNup, pDef->nNup)) {
    pRec->byNupPages = pDef->byNupPages;
    Page_SelectNupItem(hPage, pPage);
  }
  if (take(pRec->bLayout, pDef->bLayout)) Page_CheckItem(hPage, 1296, pRec->bLayout);
  const uint8_t nOldMode = pRec->nLayoutMode;
  take(pRec->nLayoutMode, pDef->nLayoutMode);
  // The default layout mode is remapped before the comparison, so the list is rebuilt only when
  // the result differs from the value before.
  Odm_RemapLayoutMode(pRec);
  if (pRec->nLayoutMode != nOldMode) RebuildCombinationList(hPage, pRec);
  if (take(pRec->nDuplex, pDef->nDuplex)) Page_SelectData(hPage, 1286, pRec->nDuplex);
  if (take(pRec->bMusenToji, pDef->bMusenToji)) Page_CheckItem(hPage, 1230, pRec->bMusenToji);
  if (take(pRec->bBinding, pDef->bBinding)) Page_CheckItem(hPage, 1288, pRec->bBinding);
  const uint8_t nOldBinding = pRec->nBinding;
  take(pRec->nBinding, pDef->nBinding);
  // Same for the binding edge: it is remapped before the comparison.
  Odm_RemapBindingEdge(pRec);
  if (pRec->nBinding != nOldBinding) RebuildBindingList(hPage, pPage);
  if (take(pRec->bRotate180, pDef->bRotate180)) Page_CheckItem(hPage, 1289, pRec->bRotate180);
  if (take(pRec->bStopBlankPaper, pDef->bStopBlankPaper)) Page_CheckItem(hPage, 1290, pRec->bStopBlankPaper);
  if (take(pRec->bImgShift, pDef->bImgShift)) Page_CheckItem(hPage, 1291, pRec->bImgShift);
  take(pRec->byBindingUnit, pDef->byBindingUnit);
  take(pRec->byImageShiftUnit, pDef->byImageShiftUnit);
  take(pRec->byPerfectBindingUnit, pDef->byPerfectBindingUnit);
  // Copied as a raw byte at a fixed offset in both records.
  constexpr size_t kTabShiftUnit = 1538;  // the tab image shift's unit byte
  BYTE *pTabUnit = reinterpret_cast<BYTE *>(pRec) + kTabShiftUnit;
  const BYTE nTabUnit = reinterpret_cast<const BYTE *>(pDef)[kTabShiftUnit];
  if (*pTabUnit != nTabUnit) *pTabUnit = nTabUnit, bChanged = TRUE;
  if (take(pRec->bChapterMode, pDef->bChapterMode)) Page_CheckItem(hPage, 1294, pRec->bChapterMode);
  WCHAR szShown[kChapterBytes + 1] = {}, szDefault[kChapterBytes + 1] = {};
  GetDlgItemTextW(hPage, 1147, szShown, kChapterBytes + 1);
  char szChapter[kChapterBytes + 1] = {};
  memcpy(szChapter, pDef->szChapterPage, kChapterBytes);
  MultiByteToWideChar(CP_ACP, 0, szChapter, -1, szDefault, kChapterBytes + 1);
  // The chapter text as shown in the edit is compared with the default converted to wide text; on
  // a difference the member, the edit and bChanged all follow.
  if (std::u16string_view(szShown) != std::u16string_view(szDefault)) {
    memcpy(pRec->szChapterPage, pDef->szChapterPage, sizeof pRec->szChapterPage);
    g_bWritingChapter = TRUE;
    SetDlgItemTextW(hPage, 1147, szDefault);
    g_bWritingChapter = FALSE;
    bChanged = TRUE;
  }
  // The rendering-core members are set to defaults only above OS class 0; byBookletOrder and
  // bNupBorder go to fixed values rather than to the defaults record.
  if (Ui_GetOsVersionClass() >= 1) {
    if (take(pRec->byNupPages, pDef->byNupPages)) Page_SelectNupItem(hPage, pPage);
    take(pRec->byBookletOrder, uint8_t(1));
    take(pRec->bNupBorder, uint8_t(0));
    take(pRec->bPosterBorder, pDef->bPosterBorder);
  }
  // Any change remaps the staple and punch positions, runs the constraints and hints again and
  // marks the page changed.
  if (bChanged) {
    Odm_RemapStaplePosition(pPage);
    Odm_RemapPunchPosition(pRec);
    DoConstraints(0, hPage, g_hLayoutTooltip, 0, -1, 0);
    DispHintControl(hPage, pPage, kTemplate);
    NotifyChanged(hPage, pPage);
  }
  RefreshAndPaint(hPage, pPage);
  return 1;
}

struct SubDialog {
  WORD wButton;
  int nTemplate;
  DLGPROC pfnDialog;
};
// Button, dialog template and dialog procedure for each sub-dialog that needs only a change mark
// and a refresh after OK.
const SubDialog kSubDialogs[] = {
    {1052, 117, Dlg_BindingMarginProc},
    {1128, 134, Dlg_BookletProc},
    {1204, 163, Dlg_PrintPositionProc},
    {1212, 135, Dlg_ImageShiftProc},
};

INT_PTR OnSubDialog(HWND hPage, PageContext *pPage, const SubDialog &dialog) {
  // Only result 1 (IDOK) marks the page changed.
  if (Page_RunSubDialog(hPage, pPage, dialog.nTemplate, dialog.pfnDialog) != 1) return 1;
  NotifyChanged(hPage, pPage);
  RefreshAndPaint(hPage, pPage);
  return 1;
}

INT_PTR OnStyle(HWND hPage, PageContext *pPage) {
  const INT_PTR nResult = Page_RunSubDialog(hPage, pPage, 116, Dlg_CombinationProc);
  // The stop icon tooltips are recreated whatever the dialog returned.
  Hint_RecreateStopIconTooltips(hPage);
  // After OK the page is rebuilt as on activation, then the n-up selection goes through OnNupList
  // as if the user had chosen it; after cancel only the n-up selection is restored.
  if (nResult == 1) {
    SetActive(hPage, pPage);
    Page_SelectNupItem(hPage, pPage);
    OnNupList(hPage, pPage);
    RebuildBindingList(hPage, pPage);
    NotifyChanged(hPage, pPage);
    Refresh(hPage, pPage);
  } else {
    Page_SelectNupItem(hPage, pPage);
  }
  InvalidateRect(hPage, nullptr, TRUE);
  return 1;
}

INT_PTR Command(HWND hPage, PageContext *pPage, WPARAM wParam, LPARAM) {
  // The sub-dialog buttons are matched before the switch.
  for (const SubDialog &dialog : kSubDialogs)
    if (wParam == dialog.wButton) return OnSubDialog(hPage, pPage, dialog);
  BOOL bChanged = FALSE;
  switch (wParam) {
    case 1032: return OnDefault(hPage, pPage);
    case 1124: return OnStyle(hPage, pPage);
    case 1230: return OnAdhesiveBinding(hPage, pPage);
    case 1288: return OnCheck(hPage, pPage, 1288, offsetof(OEMDEV, bBinding));
    case 1289: return OnCheck(hPage, pPage, 1289, offsetof(OEMDEV, bRotate180));
    case 1290: return OnCheck(hPage, pPage, 1290, offsetof(OEMDEV, bStopBlankPaper));
    case 1291: return OnCheck(hPage, pPage, 1291, offsetof(OEMDEV, bImgShift));
    case 1294: return OnCheck(hPage, pPage, 1294, offsetof(OEMDEV, bChapterMode));
    case 1296: return OnCombinationCheck(hPage, pPage);
    case 1779: return OnNupCheck(hPage, pPage);
    case MAKEWPARAM(1025, CBN_SELENDOK): return OnNupList(hPage, pPage);
    case MAKEWPARAM(1031, CBN_SELENDOK):
      return OnValueList(hPage, pPage, 1031, offsetof(OEMDEV, nLayoutMode), Slot(offsetof(PreviewOverrides, nLayoutMode)),
                         nullptr);
    case MAKEWPARAM(1046, CBN_SELENDOK):
      OnValueList(hPage, pPage, 1046, offsetof(OEMDEV, nBinding), Slot(offsetof(PreviewOverrides, nBinding)),
                  &bChanged);
      // A changed binding edge remaps the staple and punch positions.
      if (bChanged) Odm_RemapStaplePosition(pPage), Odm_RemapPunchPosition(Ui_GetOemDev(pPage));
      return 1;
    case MAKEWPARAM(1286, CBN_SELENDOK): return OnDuplex(hPage, pPage);
    // EN_UPDATE comes before the edit repaints, so over-long text is cut before it is shown.
    case MAKEWPARAM(1147, EN_UPDATE): return OnChapterText(hPage, pPage);
    default: return 0;
  }
}

// ---- owner drawing

// The picture index of the n-up list's item for an n-up value: the posters'
// second set while a poster row is ruled out and n-up is on.
int NupImageIndex(const OEMDEV *pRec, int nValue) {
  // Example: in orientation 1, n-up value 3 gives index 6; any other orientation gives 7. Poster 8
  // with n-up on and no flag gives 6 + 18 = 24 in orientation 1.
  const int o = pRec->nOrientation != 1 ? 1 : 0;
  const int p = pRec->bNup && !Page_NoPosterLayoutFlagged() ? o + 6 : o;
  switch (nValue) {
    case 0: case 1: case 2: case 3: case 4: case 5: return o + 2 * nValue;
    case 7: return p + 16;
    case 8: return p + 18;
    case 9: return p + 20;
    default: return 0;
  }
}

// The binding picture's index for a binding position (14, automatic,
// already resolved).
int BindingImageIndex(const OEMDEV *pRec, int nPosition, BOOL bPortrait) {
  // Positions 10 and 11 depend on orientation and on whether the n-up index is 1 or 3: orientation
  // 1 with index 3 gives 4 and 6, and with index 0 gives 0 and 2.
  const int nNup = Page_GetNupIndex(pRec);
  const BOOL bOdd = nNup == 1 || nNup == 3;
  switch (nPosition) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 4;
    case 3: return 5;
    case 4: return 6;
    case 5: return 7;
    case 6: return 2;
    case 7: return 3;
    case 10: return pRec->nOrientation == 1 ? (bOdd ? 4 : 0) : (bOdd ? 0 : 4);
    case 11: return pRec->nOrientation == 1 ? (bOdd ? 6 : 2) : (bOdd ? 2 : 6);
    // The named edges pick a portrait or landscape picture from bPortrait.
    case BINDING_LEFT: return bPortrait ? 0 : 6;
    case BINDING_RIGHT: return bPortrait ? 1 : 7;
    case BINDING_TOP: return bPortrait ? 2 : 4;
    default: return 0;
  }
}

void DrawListItem(HWND hPage, const PageContext *pPage, const DRAWITEMSTRUCT *pDis) {
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  const int nId = int(pDis->CtlID);
  WCHAR szText[DISP_STRING_CCH] = {};
  // Text longer than the buffer is not fetched, and the item is drawn without it.
  if (Page_ItemMessage(hPage, nId, CB_GETLBTEXTLEN, pDis->itemID) < LRESULT(DISP_STRING_CCH))
    Page_ItemMessage(hPage, nId, CB_GETLBTEXT, pDis->itemID, reinterpret_cast<LPARAM>(szText));
  // The background is filled before the record check, so an item is still cleared when there is no
  // record.
  Ui_FillItemBackground(pDis, 0);
  if (!pRec) return;
  const int nEffective = Page_GetEffectiveOrientation(Model(), pRec->nOrientation, pRec);
  const BOOL bPortrait = nEffective == 1;
  switch (nId) {
    case 1025:
      Ui_DrawStripImageItem(pDis, 6050, 6051, NupImageIndex(pRec, Page_NupRowValue(LRESULT(pDis->itemData))), szText,
                            32, 32);
      return;
    case 1031: {
      struct Picture {
        int nImage, nMask;
      };
      constexpr Picture kPictures[] = {{963, 964}, {967, 968}, {969, 970}, {971, 972}, {978, 977}, {975, 976}};
      const int nValue = int(pDis->itemData);
      // Values outside 0 to 5 draw a fallback picture pair; values 0 and 1 have their own portrait
      // pictures.
      Picture pic = nValue >= 0 && nValue <= 5 ? kPictures[nValue] : Picture{178, 180};
      if (nValue == 0 && bPortrait) pic = {965, 966};
      if (nValue == 1 && bPortrait) pic = {973, 974};
      Ui_DrawStripImageItem(pDis, pic.nImage, pic.nMask, 0, szText, 32, 32);
      return;
    }
    case 1286: {
      BOOL bLandscape = nEffective == 2;
      const int nNup = Page_GetNupIndex(pRec);
      // For a booklet with n-up index 0, 2, 4 or 5, the orientation used for the picture is
      // flipped.
      if (IsBooklet(pRec) && (nNup == 0 || nNup == 2 || nNup == 4 || nNup == 5)) bLandscape = !bLandscape;
      const int nValue = int(pDis->itemData);
      int nIndex = nValue == 2 ? 1 : 0;
      // Booklet (3) takes picture 2 or 3 depending on whether booklet is selectable; 2-sided takes
      // 1 and every other value 0.
      if (nValue == 3) nIndex = Page_IsBookletSelectable() ? 2 : 3;
      Ui_DrawStripImageItem(pDis, bLandscape ? 449 : 451, bLandscape ? 450 : 452, nIndex, szText, 32, 32);
      return;
    }
    case 1046: {
      const int nValue = int(pDis->itemData);
      int nPosition = nValue;
      // Automatic binding is drawn at the position it resolves to from the effective output paper
      // size and orientation.
      if (nValue == BINDING_AUTO)
        nPosition = Page_GetAutoBindingPosition(
            Model(), Dev_GetEffectiveOutPaperSize(Model(), pRec->nPaperSize, pRec->nOutPaperSize), nEffective, pRec);
      const OptionValueRow *pRow = BindingRow(pRec, nValue);
      const BOOL bFlag = pRow && pRow->bDisabled;
      const BOOL bSimplex = pRec->nDuplex == 1;
      // 1-sided uses its own picture strip, and a disabled row gets the flag overlay.
      Ui_DrawIcon32Item(pDis, bSimplex ? 6069 : 6071, bSimplex ? 6070 : 6072,
                        BindingImageIndex(pRec, nPosition, bPortrait), szText, bFlag ? kFlagImage : 0,
                        bFlag ? kFlagMask : 0);
      return;
    }
    default:
      return;
  }
}

INT_PTR DrawItem(HWND hPage, PageContext *pPage, DRAWITEMSTRUCT *pDis) {
  const int nId = int(pDis->CtlID);
  switch (nId) {
    case 1025: case 1031: case 1046: case 1286:
      // Items are drawn only for a real item (itemID not -1) on a full draw or a selection change;
      // the focus rectangle is handled for every action.
      if (int(pDis->itemID) >= 0 && (pDis->itemAction == ODA_DRAWENTIRE || pDis->itemAction == ODA_SELECT))
        DrawListItem(hPage, pPage, pDis);
      Ui_DrawItemFocusIfFocused(hPage, pDis);
      return 1;
    case 1015:
      Hint_DrawHintIcon(hPage, pDis);
      return 1;
    case 1112: case 1113: case 1125: case 2209: case 2210: case 2211: case 2212: case 2223: case 2224: case 2279:
      Hint_DrawStopIcons(hPage, nId, pDis, g_StopIconTable);
      return 1;
    case 1123:
      Page_DrawSettingsIconPanel(pDis->hDC, &pDis->rcItem, hPage, g_hLayoutTooltip);
      return 1;
    case 1235:
      Page_DrawPreview(kTemplate, hPage, pDis->hDC, &pDis->rcItem, pPage, Ui_IsSubDialogOpen(pPage) ? 0x10000 : 0);
      return 1;
    default:
      return 0;
  }
}

INT_PTR MeasureItem(HWND, MEASUREITEMSTRUCT *pMis) {
  // Only combo boxes are measured; other owner-drawn controls get 0 and keep their size.
  if (pMis->CtlType != ODT_COMBOBOX) return 0;
  switch (pMis->CtlID) {
    case 1025: case 1031: case 1046: case 1286:
      pMis->itemHeight = kItemHeight;
      return 1;
    default:
      return 0;
  }
}

// PSN_HELP while the text-fit diagnostic is switched on: the page's texts
// measured in place of the help topic.
int Help(HWND hPage, PageContext *pPage) {
  const int nMode = Ui_IsClipTestActive(nullptr, Ui_GetPrinterHandle(pPage));
  // A zero mode means the diagnostic is off, and help goes on as normal.
  if (!nMode) return 0;
  const int nBase = LOWORD(GetDialogBaseUnits());
  // Example: a base width of 9 gives a preset width of 8 + 34 = 42 and a list width of 41.
  const int nPresetWidth = (nBase & ~1) + 34, nListWidth = nBase + 32;
  // The names are held in the rows (no pointers to fix up when the library
  // loads).
  struct Measure {
    int nId, nKind;
    // Eighteen characters hold the longest name here, 17 characters, plus its terminator.
    char16_t szCombo[18];  // a combo box measured by its items, by this name
  };
  static constexpr Measure kMeasures[] = {
      {1131, CLIP_KIND_STATIC, {}},    {1132, 0, u"EasySet Combo"},
      {1133, CLIP_KIND_BUTTON, {}},    {1134, CLIP_KIND_BUTTON, {}},
      {1779, CLIP_KIND_CHECKBOX, {}},  {1025, 0, u"Nup Combo"},
      {1124, CLIP_KIND_BUTTON, {}},    {1296, CLIP_KIND_CHECKBOX, {}},
      {1031, 0, u"Combination Combo"}, {1289, CLIP_KIND_CHECKBOX, {}},
      {1290, CLIP_KIND_CHECKBOX, {}},  {1294, CLIP_KIND_CHECKBOX, {}},
      {1035, CLIP_KIND_STATIC, {}},    {1065, CLIP_KIND_STATIC, {}},
      {1286, 0, u"DoubleSides Combo"}, {1128, CLIP_KIND_BUTTON, {}},
      {1049, CLIP_KIND_STATIC, {}},    {1046, 0, u"BindingEdge Combo"},
      {1288, CLIP_KIND_CHECKBOX, {}},  {1052, CLIP_KIND_BUTTON, {}},
      {1291, CLIP_KIND_CHECKBOX, {}},  {1212, CLIP_KIND_BUTTON, {}},
      {1204, CLIP_KIND_BUTTON, {}},    {1032, CLIP_KIND_BUTTON, {}},
      {1130, CLIP_KIND_BUTTON, {}},    {1201, CLIP_KIND_BUTTON, {}},
  };
  Ui_ClipTestBanner(u"Layout Tab", TRUE);
  for (const Measure &m : kMeasures) {
    // Rows with a combo name are measured by their items, the preset list 1132 at the wider width;
    // the other rows are measured by their control text.
    if (m.szCombo[0])
      Ui_ClipTestComboItems(hPage, m.nId, m.szCombo, m.nId == 1132 ? nPresetWidth : nListWidth, nMode);
    else
      Ui_ClipTestControlText(hPage, m.nId, m.nKind, 0, nMode);
  }
  Ui_ClipTestBanner(u"Layout Tab", FALSE);
  return 1;
}

// Every other notification applies the rights check again.
void OtherNotify(HWND hPage, PageContext *pPage, const NMHDR *) { DisableWithoutRights(hPage, pPage); }

// Handler table for Page_RunSkeleton; the null slots have no handler on this page.
const PageHandlers kLayoutHandlers = {kTemplate, 2,       2000,      kHelpMap, InitDialog, Command,
                                      DrawItem,  MeasureItem, nullptr, LeaveCheck, SetActive, nullptr,
                                      Help,      OtherNotify};

}  // namespace

// Gives code outside this page the tooltip window created in InitDialog.
HWND Page_GetLayoutTooltip() { return g_hLayoutTooltip; }

int Page_NupRowValue(LRESULT itemData) {
  // The item data is a pointer to an option row; 0 and CB_ERR give -1, and nValue is copied out
  // with memcpy instead of being read through a typed pointer.
  if (!itemData || itemData == CB_ERR) return -1;
  int32_t nValue = 0;
  memcpy(&nValue, reinterpret_cast<const BYTE *>(itemData) + offsetof(OptionValueRow, nValue), sizeof nValue);
  return nValue;
}

void Page_FillNupList(HWND hWnd, const PageContext *pPage) {
  ResetList(hWnd, 1025);
  // Each item keeps, as its data, a pointer into the table from Ui_GetNupOptionTable, which
  // Page_NupRowValue and Page_SetPluginNupItems read later.
  const NupOptionRow *pRows = Ui_GetNupOptionTable(pPage, nullptr);
  for (const NupOptionRow *p = pRows; p && p->Row.szKey[0]; ++p) {
    const int nValue = Page_NupRowValue(reinterpret_cast<LRESULT>(p));
    // Poster rows appear only when a model with poster support is loaded.
    if (IsPoster(nValue) && !(Model() && Model()->Poster)) continue;
    WCHAR szText[DISP_STRING_CCH] = {};
    memcpy(szText, reinterpret_cast<const BYTE *>(p) + offsetof(OptionValueRow, szText), sizeof szText);
    AddItem(hWnd, 1025, szText, reinterpret_cast<LRESULT>(p));
  }
}

int Page_SelectNupItem(HWND hWnd, const PageContext *pPage) {
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  const int nNup = pRec ? pRec->nNup : -1;
  const LRESULT n = Page_ItemMessage(hWnd, 1025, CB_GETCOUNT);
  // Selects by value, not by index; when nothing matches, the selection is cleared and -1 is
  // returned.
  for (LRESULT i = 0; i < n; ++i)
    if (Page_NupRowValue(Page_ItemMessage(hWnd, 1025, CB_GETITEMDATA, WPARAM(i))) == nNup) {
      Page_ItemMessage(hWnd, 1025, CB_SETCURSEL, WPARAM(i));
      return int(i);
    }
  Page_ItemMessage(hWnd, 1025, CB_SETCURSEL, WPARAM(-1));
  return -1;
}

int Page_NormalizePageRanges(LPWSTR pszText, LPWSTR *ppszOut) {
  // Without an out pointer nothing is parsed; otherwise *ppszOut starts as null and only
  // formatting sets it.
  if (!ppszOut) return PRANGE_NO_ARGUMENT;
  *ppszOut = nullptr;
  PageRangeEntry *pList = nullptr;
  DWORD dwCount = 0;
  int nCode = Ui_ParsePageRangeText(pszText, &pList, &dwCount);
  if (nCode != PRANGE_OK) return nCode;
  // An empty parse counts as no argument.
  if (!pList || !dwCount) {
    if (pList) GlobalFree(pList);
    return PRANGE_NO_ARGUMENT;
  }
  // The ranges are sorted before the check.
  qsort(pList, dwCount, sizeof *pList, Ui_ComparePageRanges);
  PageRangeEntry *pBad = nullptr;
  DWORD dwBad = 0;
  nCode = Ui_SortCheckPageRanges(pList, dwCount, &pBad, &dwBad);
  if (nCode != PRANGE_OK) {
    // On a failed check the offending entries are formatted into *ppszOut for the warning, and
    // both lists are freed.
    if (pBad && dwBad) Ui_FormatPageRangeText(pBad, dwBad, ppszOut);
    if (pBad) GlobalFree(pBad);
    GlobalFree(pList);
    return nCode;
  }
  Ui_MergePageRanges(pList, &dwCount);
  nCode = Ui_FormatPageRangeText(pList, dwCount, ppszOut);
  // After merging, the formatted text replaces pszText, cut to 160 characters, so the caller's
  // buffer must hold 161.
  if (nCode == PRANGE_OK && *ppszOut) {
    const size_t cch = std::min<size_t>(std::char_traits<char16_t>::length(*ppszOut), kChapterBytes);
    memcpy(pszText, *ppszOut, cch * sizeof(WCHAR));
    pszText[cch] = 0;
  }
  // *ppszOut stays allocated, and the caller frees it with GlobalFree.
  GlobalFree(pList);
  return nCode;
}

void Page_SetPluginNupItems(const PageContext *pPage, const OEMDEV *pRec, LRESULT rowData) {
  // The string id used when n-up is off, when a poster is chosen, or when the row has no id of its
  // own.
  WORD wStringId = 64865;
  if (rowData && rowData != CB_ERR && pRec->bNup && !IsPoster(pRec->nNup)) {
    uint16_t wRowId = 0;
    memcpy(&wRowId, reinterpret_cast<const BYTE *>(rowData) + offsetof(NupOptionRow, wStringId), sizeof wRowId);
    if (wRowId) wStringId = wRowId;
  }
  Ui_PluginSelectItemValue(pPage, DMPUB_NUP, MAKEINTRESOURCEW(wStringId));
  // On OS class 0 the plugin n-up selection is set as well: the n-up value for 1 to 5, else 0.
  if (IsNt4())
    Ui_PluginSetNupItemSel(pPage, nullptr,
                           pRec->bNup && pRec->nNup >= 1 && pRec->nNup <= 5 ? LONG(pRec->nNup) : 0);
}

INT_PTR Prc_DocPaper2Proc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // Ui_EnsureUiLoaded runs before each message is passed to the skeleton with the layout handlers.
  Ui_EnsureUiLoaded();
  return Page_RunSkeleton(&kLayoutHandlers, hPage, uMsg, wParam, lParam);
}
