// The Style Setting dialog: how many pages share a sheet (or how many sheets
// a poster takes), the order of the pages on the sheet, the border drawn
// around them and, for posters, the paste border. Its left half shows the
// Layout page's paper preview.
#include "dialogs/style.h"

#include <cstring>
#include <initializer_list>

#include <win/winhelp.h>
#include <win/winuser_gdi.h>

#include "clip_test.h"
#include "combo_hook.h"
#include "constraints/engine.h"
#include "dialog_helpers.h"
#include "dproc.h"
#include "hints.h"
#include "normalizers.h"
#include "page_rules.h"
#include "pages/layout.h"
#include "preview.h"
#include "queries.h"
#include "sheet/finish_availability.h"
#include "sheet/page_items.h"
#include "sheet_state.h"
#include "ui_queries.h"
#include "ui_tables.h"

namespace {

// Passed to the device hook, the hint display and the preview so they know which dialog is asking.
constexpr int kTemplate = 116;
// Matches the 32 by 32 images the owner-drawn items paint.
constexpr int kItemHeight = 32;
constexpr DWORD kHelpContext = 2200;

// The dialog's tooltip window, the last opened instance's.
HWND g_hStyleTooltip;

// Marks a control with no help topic.
constexpr DWORD kNone = DWORD(-1);
// Pairs of control ID and help context for HELP_WM_HELP and HELP_CONTEXTMENU, ended by a 0, 0
// pair.
const DWORD kHelpMap[] = {1235, kNone, 1022, 2230, 1025, 2230, 1112, 2230, 1580, 2240, 1404, 2210, 1405, 2210,
                          1837, 2220, 1407, 2220, 1578, 2220, 1,    2200, 2,    2200, 9,    2200, 1032, 9510,
                          0,    0};

const DeviceModel *Model() { return g_pDeviceModel; }
// Poster choices take nNup - 5 sheets, so 7 gives 2 and 9 gives 4.
BOOL IsPoster(int nNup) { return nNup >= 7 && nNup <= 9; }

// The context stored at WM_INITDIALOG, or null for messages that come before it.
PageContext *Context(HWND hDlg) { return reinterpret_cast<PageContext *>(GetWindowLongPtrW(hDlg, DWLP_USER)); }

// A refusal and a conflict from the constraint engine are treated alike: the change is undone.
BOOL Refused(int nResult) { return nResult == CST_RESULT_REFUSED || nResult == CST_RESULT_CONFLICT; }

// A list of option rows, items 32 pixels high with the rows' values as data.
void FillValueList(HWND hDlg, int nId, const OptionValueRow *pRows) {
  Page_ItemMessage(hDlg, nId, CB_RESETCONTENT);
  Page_ItemMessage(hDlg, nId, CB_SETITEMHEIGHT, WPARAM(-1), kItemHeight);
  // The rows end at the first one with an empty key.
  for (const OptionValueRow *p = pRows; p->szKey[0]; ++p) {
    const LRESULT n = Page_ItemMessage(hDlg, nId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p->szText));
    // The item data carries the row's value, which Page_SelectedData reads back and
    // Page_SelectData matches.
    Page_ItemMessage(hDlg, nId, CB_SETITEMDATA, WPARAM(n), LPARAM(p->nValue));
    Page_ItemMessage(hDlg, nId, CB_SETITEMHEIGHT, WPARAM(n), kItemHeight);
  }
}

// The page orders of the record's layout class, the record's selected.
void FillLayoutList(HWND hDlg, const OEMDEV *pRec) {
  // The available orders depend on the record's layout class, so this list is refilled after every
  // change that can alter that class.
  FillValueList(hDlg, 1405, Ui_GetNupStyleTable(Ui_GetNupLayoutClass(pRec)));
  Page_SelectData(hDlg, 1405, pRec->nPageLayout);
}

// The controls that fit the choice: the page order and border for n-up
// sheets, the paste border for posters; the lists refilled and reselected.
void EnableState(HWND hDlg, const PageContext *pPage) {
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return;
  // Only nNup 1 to 5 counts as n-up. Any other value, such as 0 or a poster choice, shows the
  // paste border instead.
  const BOOL bNup = pRec->nNup >= 1 && pRec->nNup <= 5;
  ShowWindow(GetDlgItem(hDlg, 1580), bNup ? SW_HIDE : SW_SHOW);
  for (int nId : {1404, 1405, 1837, 1578}) ShowWindow(GetDlgItem(hDlg, nId), bNup ? SW_SHOW : SW_HIDE);
  // The border-kind list is enabled only while the border check box is set.
  Ui_EnableIfVisible(GetDlgItem(hDlg, 1578), pRec->bNupBorder_ui);
  Page_SelectNupItem(hDlg, pPage);
  FillLayoutList(hDlg, pRec);
  Page_SelectData(hDlg, 1578, pRec->bPageBorder);
  // Runs last and on every call, so no refill above re-enables a control when document settings
  // cannot be changed.
  if (!Ui_CanChangeDocSettings(pPage))
    for (int nId : {1235, 1022, 1025, 1580, 1404, 1405, 1837, 1578, 1032}) EnableWindow(GetDlgItem(hDlg, nId), FALSE);
}

void Repaint(HWND hDlg) { InvalidateRect(hDlg, nullptr, TRUE); }

INT_PTR InitDialog(HWND hDlg, PageContext *pPage) {
  // Stored first, so every later message finds the context through Context.
  SetWindowLongPtrW(hDlg, DWLP_USER, reinterpret_cast<LONG_PTR>(pPage));
  ReplaceDlgDispStringCmnItem(hDlg, g_DispStr_Property_0, 0, nullptr);
  ReplaceDlgDispString(hDlg, g_DispStr_Dlg_SetNupStyle);
  ReplaceDlgDispString(hDlg, g_DispStr_Dlg_SetNupStyle_Layout);
  Hint_RecreateStopIconTooltips(hDlg);
  // Module-wide, so a second open instance replaces the handle.
  g_hStyleTooltip = Hint_CreateTooltipWindow(hDlg);
  Hint_StoreStopIconRects(hDlg, g_StopIconTable);
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  Page_FillNupList(hDlg, pPage);
  FillValueList(hDlg, 1578, g_Opt_BorderLine);
  if (pRec) {
    Odm_RemapPageLayout(pRec);
    Page_CheckItem(hDlg, 1580, pRec->nPosterMarginLine);
    Page_CheckItem(hDlg, 1837, pRec->bNupBorder_ui);
    EnableState(hDlg, pPage);
    // The Cancel backup is taken after the remap, so Cancel restores the remapped record, not the
    // record as it was before the dialog opened.
    if (OEMDEV *pBackup = Ui_GetCancelBackup(pPage)) *pBackup = *pRec;
  }
  Repaint(hDlg);
  return TRUE;
}

BOOL OnPagesPerSheet(HWND hDlg, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  LRESULT data = 0;
  if (!pRec || !Page_SelectedData(hDlg, 1025, &data)) return TRUE;
  const uint8_t nOldNup = pRec->nNup, nOldLayout = pRec->nPageLayout, nOldPoster = pRec->byPosterPages;
  // The old pages-per-sheet and order go into the work area's overrides, each flagged 1, while the
  // constraint engine runs. Both are cleared afterwards, whatever the result.
  if (pArea) pArea->Overrides.nNup = {1, nOldNup}, pArea->Overrides.nPageLayout = {1, nOldLayout};
  pRec->nNup = uint8_t(Page_NupRowValue(data));
  // A non-poster choice always gets 1.
  pRec->byPosterPages = uint8_t(IsPoster(pRec->nNup) ? pRec->nNup - 5 : 1);
  Page_SetPluginNupItems(pPage, pRec, data);
  Odm_RemapPageLayout(pRec);
  // On refusal, the three members revert and both lists are shown again from the old record.
  if (Refused(DoConstraints(0, hDlg, g_hStyleTooltip, 1025, -1, 0))) {
    pRec->nNup = nOldNup;
    pRec->nPageLayout = nOldLayout;
    pRec->byPosterPages = nOldPoster;
    Page_SelectNupItem(hDlg, pPage);
    FillLayoutList(hDlg, pRec);
  }
  if (pArea) pArea->Overrides.nNup = {}, pArea->Overrides.nPageLayout = {};
  DispHintControl(hDlg, pPage, kTemplate);
  // Runs only when pages-per-sheet really changed, so never after a refusal. The binding edge is
  // normalised before both remaps.
  if (pRec->nNup != nOldNup) {
    Odm_NormalizeBindingEdge(pPage);
    Odm_RemapPageLayout(pRec);
    Odm_RemapLayoutMode(pRec);
  }
  EnableState(hDlg, pPage);
  Repaint(hDlg);
  return TRUE;
}

BOOL OnPageLayout(HWND hDlg, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  LRESULT data = 0;
  if (!pRec || !Page_SelectedData(hDlg, 1405, &data)) return TRUE;
  const uint8_t nOld = pRec->nPageLayout;
  if (pArea) pArea->Overrides.nPageLayout = {1, nOld};
  pRec->nPageLayout = uint8_t(data);
  // On refusal the old order returns both to the record and to the list.
  if (Refused(DoConstraints(0, hDlg, g_hStyleTooltip, 1405, -1, 0))) {
    pRec->nPageLayout = nOld;
    Page_SelectData(hDlg, 1405, nOld);
  }
  if (pArea) pArea->Overrides.nPageLayout = {};
  DispHintControl(hDlg, pPage, kTemplate);
  EnableState(hDlg, pPage);
  Repaint(hDlg);
  return TRUE;
}

// The border kind and the two check boxes.
BOOL OnMember(HWND hDlg, PageContext *pPage, int nControl) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return TRUE;
  // 1578 is the border-kind list and 1837 the border check box; any other control, here 1580, sets
  // the paste border.
  uint8_t *pMember = nControl == 1578 ? &pRec->bPageBorder
                     : nControl == 1837 ? &pRec->bNupBorder_ui
                                        : &pRec->nPosterMarginLine;
  const uint8_t nOld = *pMember;
  if (nControl == 1578) {
    LRESULT data = 0;
    if (!Page_SelectedData(hDlg, 1578, &data)) return TRUE;
    *pMember = uint8_t(data);
  } else {
    *pMember = uint8_t(Page_IsChecked(hDlg, nControl));
  }
  // The changed control's ID tells the constraint engine which setting moved.
  if (Refused(DoConstraints(0, hDlg, g_hStyleTooltip, WORD(nControl), -1, 0))) {
    *pMember = nOld;
    // Reverting the control as well keeps the screen in step with the record.
    if (nControl == 1578)
      Page_SelectData(hDlg, 1578, nOld);
    else
      Page_CheckItem(hDlg, nControl, nOld);
  }
  DispHintControl(hDlg, pPage, kTemplate);
  EnableState(hDlg, pPage);
  Repaint(hDlg);
  return TRUE;
}

BOOL OnDefault(HWND hDlg, PageContext *pPage) {
  Ui_FocusControl(hDlg, 1032);
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const OEMDEV *pDef = Ui_LoadDefaultOemDev(pPage);
  // Without either record nothing changes beyond the focus.
  if (!pRec || !pDef) return TRUE;
  pRec->nNup = pDef->nNup;
  // The poster sheet count is derived again from the default nNup.
  pRec->byPosterPages = uint8_t(IsPoster(pRec->nNup) ? pRec->nNup - 5 : 1);
  // Normalised after nNup is set and before the default order is copied and remapped.
  Odm_NormalizeBindingEdge(pPage);
  pRec->nPageLayout = pDef->nPageLayout;
  Odm_RemapPageLayout(pRec);
  pRec->nPosterMarginLine = pDef->nPosterMarginLine;
  pRec->bNupBorder_ui = pDef->bNupBorder_ui;
  pRec->bPageBorder = pDef->bPageBorder;
  Page_SelectNupItem(hDlg, pPage);
  FillLayoutList(hDlg, pRec);
  Page_CheckItem(hDlg, 1580, pRec->nPosterMarginLine);
  Page_CheckItem(hDlg, 1837, pRec->bNupBorder_ui);
  Page_SelectData(hDlg, 1578, pRec->bPageBorder);
  // Checked for the whole dialog (control 0). Its result undoes nothing, so the defaults stay even
  // if refused.
  DoConstraints(0, hDlg, g_hStyleTooltip, 0, -1, 0);
  DispHintControl(hDlg, pPage, kTemplate);
  EnableState(hDlg, pPage);
  Repaint(hDlg);
  return TRUE;
}

// DWLP_MSGRESULT 1 with TRUE keeps the dialog open, with focus on the list that has no selection.
BOOL Stay(HWND hDlg, int nFocus) {
  Ui_FocusControl(hDlg, nFocus);
  SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 1);
  return TRUE;
}

BOOL OnOk(HWND hDlg, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) {
    EndDialog(hDlg, 1);
    return TRUE;
  }
  LRESULT data = 0;
  if (!Page_SelectedData(hDlg, 1025, &data)) return Stay(hDlg, 1025);
  pRec->nNup = uint8_t(Page_NupRowValue(data));
  pRec->byPosterPages = uint8_t(IsPoster(pRec->nNup) ? pRec->nNup - 5 : 1);
  // For nNup 0 and for posters only the paste border is stored, and the order, border kind and
  // border check are left as they were.
  if (pRec->nNup == 0 || IsPoster(pRec->nNup)) {
    pRec->nPosterMarginLine = uint8_t(Page_IsChecked(hDlg, 1580));
    EndDialog(hDlg, 1);
    return TRUE;
  }
  if (!Page_SelectedData(hDlg, 1405, &data)) return Stay(hDlg, 1405);
  pRec->nPageLayout = uint8_t(data);
  if (!Page_SelectedData(hDlg, 1578, &data)) return Stay(hDlg, 1578);
  pRec->bPageBorder = uint8_t(data);
  pRec->bNupBorder_ui = uint8_t(Page_IsChecked(hDlg, 1837));
  EndDialog(hDlg, 1);
  return TRUE;
}

BOOL OnHelp(HWND hDlg, PageContext *pPage) {
  // A nonzero mode sends the dialog's texts through the clip test instead of opening help.
  const int nMode = Ui_IsClipTestActive(nullptr, Ui_GetPrinterHandle(pPage));
  if (!nMode) {
    Ui_ShowHelp(hDlg, HELP_CONTEXT, kHelpContext);
    return TRUE;
  }
  // The dialog's base character width plus the 32 pixels of the item images.
  const int nWidth = LOWORD(GetDialogBaseUnits()) + 32;
  Ui_ClipTestBanner(u"Combination Details Dialog", TRUE);
  for (int nId : {1022, 1404}) Ui_ClipTestControlText(hDlg, nId, CLIP_KIND_STATIC, 0, nMode);
  for (int nId : {1580, 1837}) Ui_ClipTestControlText(hDlg, nId, CLIP_KIND_CHECKBOX, 0, nMode);
  Ui_ClipTestComboItems(hDlg, 1025, u"Nup Combo", nWidth, nMode);
  Ui_ClipTestComboItems(hDlg, 1405, u"NupStyle Combo", nWidth, nMode);
  Ui_ClipTestComboItems(hDlg, 1578, u"BorderLine Combo", nWidth, nMode);
  for (int nId : {1, 2, 1032, 9}) Ui_ClipTestControlText(hDlg, nId, CLIP_KIND_BUTTON, 0, nMode);
  Ui_ClipTestBanner(u"Combination Details Dialog", FALSE);
  return TRUE;
}

// ---- drawing

int NupIndex(const OEMDEV *pRec, int nValue) {
  // l is 1 for any orientation other than 1.
  const int l = pRec->nOrientation != 1 ? 1 : 0;
  // For example, nValue 2 gives 4 in orientation 1 and 5 in any other.
  if (nValue >= 0 && nValue <= 5) return 2 * nValue + l;
  // Poster images start at 16, or at 22 when the flag is clear. For example, 8 in orientation 1
  // with the flag clear gives 16 + 2 + 0 + 6 = 24.
  if (IsPoster(nValue)) return 16 + 2 * (nValue - 7) + l + (Page_NoPosterLayoutFlagged() ? 0 : 6);
  return 0;
}

// -1: nothing drawn.
int LayoutIndex(const OEMDEV *pRec, int nValue) {
  switch (Ui_GetNupLayoutClass(pRec)) {
    // Class 0 maps 0 to 1 and 1 to 3; anything else draws image 0.
    case 0: return nValue == 0 ? 1 : nValue == 1 ? 3 : 0;
    case 1: return nValue == 3 ? 2 : 0;
    case 2: {
      if (nValue < 4 || nValue > 7) return 0;
      // A poster counts as nNup 0 here.
      const int nNup = IsPoster(pRec->nNup) ? 0 : pRec->nNup;
      const BOOL bPortrait = pRec->nOrientation == 1;
      const BOOL bFirst = (bPortrait && (nNup == 2 || nNup == 4 || nNup == 5)) || (!bPortrait && (nNup == 1 || nNup == 3));
      constexpr int kFirst[] = {4, 8, 6, 10};
      // For example, value 5 portrait 4-up gives kFirst[1] = 8; the same in landscape gives 9.
      return kFirst[nValue - 4] + (bFirst ? 0 : 1);
    }
    // For any other class the caller draws no image, only the background and focus.
    default: return -1;
  }
}

BOOL DrawItem(HWND hDlg, PageContext *pPage, const DRAWITEMSTRUCT *pDis) {
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  const int nId = int(pDis->CtlID);
  if (nId == 1235) {
    PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
    // The printer-view flag is cleared while the preview is drawn and then restored, so the stored
    // setting survives.
    const int32_t bView = pArea ? pArea->bPrinterView : 0;
    if (pArea) pArea->bPrinterView = 0;
    Page_DrawPreview(kTemplate, hDlg, pDis->hDC, &pDis->rcItem, pPage, 0);
    if (pArea) pArea->bPrinterView = bView;
    return TRUE;
  }
  if (nId == 1112 || nId == 1407) {
    Hint_DrawStopIcons(hDlg, nId, pDis, g_StopIconTable);
    return TRUE;
  }
  if (nId != 1025 && nId != 1405 && nId != 1578) return FALSE;
  // itemID is negative for an empty list. Content is painted only on a full draw or a selection
  // change, and focus-only changes skip to the focus drawing.
  if (int(pDis->itemID) >= 0 && pRec && (pDis->itemAction == ODA_DRAWENTIRE || pDis->itemAction == ODA_SELECT)) {
    WCHAR szText[DISP_STRING_CCH] = {};
    // The text is fetched only when it fits; otherwise the item shows an empty text.
    if (Page_ItemMessage(hDlg, nId, CB_GETLBTEXTLEN, pDis->itemID) < LRESULT(DISP_STRING_CCH))
      Page_ItemMessage(hDlg, nId, CB_GETLBTEXT, pDis->itemID, reinterpret_cast<LPARAM>(szText));
    Ui_FillItemBackground(pDis, 0);
    if (nId == 1025) {
      // This list's item data is a row, and Page_NupRowValue turns it into the nNup value that
      // picks the image.
      Ui_DrawStripImageItem(pDis, 6050, 6051, NupIndex(pRec, Page_NupRowValue(LRESULT(pDis->itemData))), szText, 32, 32);
    } else if (nId == 1405) {
      const int nIndex = LayoutIndex(pRec, int(pDis->itemData));
      if (nIndex >= 0) Ui_DrawStripImageItem(pDis, 5191, 5190, nIndex, szText, 32, 32);
    } else {
      const BOOL bLandscape = Page_GetEffectiveOrientation(Model(), pRec->nOrientation, pRec) != 1;
      // 0 or 1 by effective orientation, plus 2 when the item's value is not 1; for example,
      // landscape with value 0 gives 3.
      Ui_DrawStripImageItem(pDis, 1008, 1007, (bLandscape ? 1 : 0) + (int(pDis->itemData) != 1 ? 2 : 0), szText, 32,
                            32);
    }
  }
  Ui_DrawItemFocusIfFocused(hDlg, pDis);
  return TRUE;
}

}  // namespace

INT_PTR CALLBACK Dlg_CombinationProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Ui_EnsureUiLoaded();
  auto pfnHook = reinterpret_cast<PFN_DDProc_DlgProc>(Ui_DeviceProcs().Slots[DDPROC_SLOT_DLG_PROC]);
  // The device-dependent library's hook sees each message first. When it sets bHandled, its result
  // is returned and the dialog's own handling is skipped.
  if (pfnHook) {
    BOOL bHandled = FALSE;
    const INT_PTR result = pfnHook(kTemplate, hDlg, uMsg, wParam, lParam, &bHandled);
    if (bHandled) return result;
  }
  // Runs for every message the hook leaves, and its result is ignored.
  Ui_ComboHookProc(hDlg, uMsg, wParam, lParam);
  // At WM_INITDIALOG the context comes in lParam, because it has not been stored yet.
  PageContext *pPage = uMsg == WM_INITDIALOG ? reinterpret_cast<PageContext *>(lParam) : Context(hDlg);
  switch (uMsg) {
    case WM_INITDIALOG:
      return InitDialog(hDlg, pPage);
    case WM_MEASUREITEM: {
      auto *pMis = reinterpret_cast<MEASUREITEMSTRUCT *>(lParam);
      if (!pMis || pMis->CtlType != ODT_COMBOBOX) return FALSE;
      // Only the three owner-drawn lists are given the item height.
      if (pMis->CtlID != 1025 && pMis->CtlID != 1405 && pMis->CtlID != 1578) return FALSE;
      pMis->itemHeight = kItemHeight;
      return TRUE;
    }
    case WM_DRAWITEM:
      return lParam ? DrawItem(hDlg, pPage, reinterpret_cast<const DRAWITEMSTRUCT *>(lParam)) : FALSE;
    case WM_HELP:
      if (lParam)
        Ui_ShowHelp(static_cast<HWND>(reinterpret_cast<const HELPINFO *>(lParam)->hItemHandle), HELP_WM_HELP,
                    reinterpret_cast<ULONG_PTR>(kHelpMap));
      return TRUE;
    case WM_CONTEXTMENU:
      Ui_ShowHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(kHelpMap));
      return TRUE;
    case WM_COMMAND:
      // Commands that arrive before the context is stored are left unhandled.
      if (!pPage) return FALSE;
      // wParam is compared whole: the lists with their notification in the high word, and the
      // buttons and check boxes with 0 there.
      switch (wParam) {
        case MAKEWPARAM(1025, CBN_SELENDOK): return OnPagesPerSheet(hDlg, pPage);
        case MAKEWPARAM(1405, CBN_SELENDOK): return OnPageLayout(hDlg, pPage);
        case MAKEWPARAM(1578, CBN_SELENDOK): return OnMember(hDlg, pPage, 1578);
        case 1580: case 1837: return OnMember(hDlg, pPage, int(wParam));
        case 1032: return OnDefault(hDlg, pPage);
        case IDOK: return OnOk(hDlg, pPage);
        case IDCANCEL:
          // Cancel copies the backup from initialisation back into the record before ending with
          // 2.
          if (OEMDEV *pBackup = Ui_GetCancelBackup(pPage))
            if (OEMDEV *pRec = Ui_GetOemDev(pPage)) *pRec = *pBackup;
          EndDialog(hDlg, 2);
          return TRUE;
        case 9: return OnHelp(hDlg, pPage);
        default: return FALSE;
      }
    default:
      return FALSE;
  }
}
