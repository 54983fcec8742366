// The control operations the pages share: check boxes, lists of option rows
// and their owner-drawn items, the focus move to the sheet's tabs, and the
// text-fit diagnostic over a table of controls.
#include "sheet/page_items.h"

#include <win/commctrl.h>
#include <win/prsht.h>

#include "clip_test.h"
#include "dialog_helpers.h"
#include "dproc.h"
#include "hints.h"
#include "page_context.h"
#include "sheet_state.h"
#include "ui_tables.h"

// Both out-pointers are written in every case, null included, and the focus moves to control 1032
// before either fetch. The caller has to test the result before it uses either record.
BOOL Page_BeginDefault(HWND hPage, PageContext *pPage, OEMDEV **ppRec, const OEMDEV **ppDef) {
  Ui_FocusControl(hPage, 1032);
  *ppRec = Ui_GetOemDev(pPage);
  *ppDef = Ui_LoadDefaultOemDev(pPage);
  return *ppRec && *ppDef;
}

BOOL Page_IsChecked(HWND hPage, int nId) { return IsDlgButtonChecked(hPage, nId) == BST_CHECKED; }

void Page_CheckItem(HWND hPage, int nId, BOOL bOn) {
  CheckDlgButton(hPage, nId, bOn ? BST_CHECKED : BST_UNCHECKED);
}

namespace {

// The class name is compared without regard to case. A missing control, or any class other than
// "ListBox" (a longer name is cut to 15 characters and so never matches), counts as not a list
// box, and the callers then send CB_ messages.
BOOL IsListBox(HWND hPage, int nId) {
  WCHAR szClass[16] = {};
  HWND hList = GetDlgItem(hPage, nId);
  return hList && GetClassNameW(hList, szClass, 16) && lstrcmpiW(szClass, u"ListBox") == 0;
}

}  // namespace

// The class is looked up again on every call, so these four wrappers keep no state and serve
// either kind of control. The LB_ and CB_ messages used here take the same arguments and give the
// same kind of result.
LRESULT Page_ListCount(HWND hPage, int nId) {
  return Page_ItemMessage(hPage, nId, IsListBox(hPage, nId) ? LB_GETCOUNT : CB_GETCOUNT);
}

LRESULT Page_ListSelection(HWND hPage, int nId) {
  return Page_ItemMessage(hPage, nId, IsListBox(hPage, nId) ? LB_GETCURSEL : CB_GETCURSEL);
}

LRESULT Page_ListData(HWND hPage, int nId, LRESULT nItem) {
  return Page_ItemMessage(hPage, nId, IsListBox(hPage, nId) ? LB_GETITEMDATA : CB_GETITEMDATA, WPARAM(nItem));
}

void Page_ListSelect(HWND hPage, int nId, LRESULT nItem) {
  Page_ItemMessage(hPage, nId, IsListBox(hPage, nId) ? LB_SETCURSEL : CB_SETCURSEL, WPARAM(nItem));
}

// FALSE both when nothing is selected (-1) and when the data read back equals the shared error
// value, so an item whose data is -1 reads as a failure.
BOOL Page_SelectedData(HWND hPage, int nId, LRESULT *pData) {
  const LRESULT nSel = Page_ListSelection(hPage, nId);
  if (nSel < 0) return FALSE;
  *pData = Page_ListData(hPage, nId, nSel);
  return *pData != CB_ERR;  // LB_ERR is the same value
}

BOOL Page_SelectData(HWND hPage, int nId, LRESULT data) {
  return Page_SelectWhere(hPage, nId, [&](LRESULT item) { return item == data; });
}

// Item data 0 also gives null, so items that carry no row read as no selection.
const OptionValueRow *Page_SelectedRow(HWND hPage, int nId) {
  LRESULT data = 0;
  return Page_SelectedData(hPage, nId, &data) && data ? reinterpret_cast<const OptionValueRow *>(data) : nullptr;
}

// Items whose data is 0 or the error value are skipped before the data is read as a row, so such
// items can share a list with row items. Example: rows with values 2 and 5; nValue 5 selects the
// second, and 7 clears the selection and returns FALSE.
BOOL Page_SelectRowValue(HWND hPage, int nId, int nValue) {
  return Page_SelectWhere(hPage, nId, [&](LRESULT data) {
    return data && data != CB_ERR && reinterpret_cast<const OptionValueRow *>(data)->nValue == nValue;
  });
}

// Uses CB_ messages only, so this serves combo boxes. Text that would not fit the buffer with its
// terminator is not copied, and the result is then empty rather than cut short.
std::u16string Page_ItemText(HWND hPage, const DRAWITEMSTRUCT *pDis) {
  WCHAR szText[DISP_STRING_CCH] = {};
  const int nId = int(pDis->CtlID);
  if (SendDlgItemMessageW(hPage, nId, CB_GETLBTEXTLEN, pDis->itemID, 0) < LRESULT(DISP_STRING_CCH))
    SendDlgItemMessageW(hPage, nId, CB_GETLBTEXT, pDis->itemID, reinterpret_cast<LPARAM>(szText));
  return szText;
}

// ODA_FOCUS always draws. Otherwise the rectangle is drawn only for an item flagged ODS_FOCUS
// whose control really holds the keyboard focus, so a control that has lost the focus gets none.
void Page_DrawItemFocus(HWND hPage, const DRAWITEMSTRUCT *pDis) {
  if (pDis->itemAction == ODA_FOCUS ||
      ((pDis->itemState & ODS_FOCUS) && GetFocus() == GetDlgItem(hPage, int(pDis->CtlID))))
    Ui_DrawItemFocus(pDis, 0);
}

void Page_DrawListItem(HWND hPage, const DRAWITEMSTRUCT *pDis) {
  // itemID -1 means no item (an empty list or no selection): only the focus step runs. A
  // focus-only action skips the background and the text.
  if (int(pDis->itemID) != -1 && (pDis->itemAction == ODA_DRAWENTIRE || pDis->itemAction == ODA_SELECT)) {
    Ui_FillItemBackground(pDis, 0);
    const auto *pRow = reinterpret_cast<const OptionValueRow *>(pDis->itemData);
    // The row's own nIcon is used only while the row is marked; icon number 0 is passed otherwise,
    // and also for an item with no row.
    const int nIcon = pRow && pRow->bDisabled ? pRow->nIcon : 0;
    Ui_DrawIconTextItem(pDis, nIcon, Page_ItemText(hPage, pDis).c_str());
  }
  Page_DrawItemFocus(hPage, pDis);
}

// The page's own texts are applied after the common ones, the stop-icon tooltips are recreated
// before the tooltip window is made, and the icon places are stored after it, all before the
// hints.
HWND Page_InitTextsAndTips(HWND hWnd, PageContext *pPage, const DispStringRow *pTexts, int nTemplate) {
  ReplaceDlgDispStringCmnItem(hWnd, g_DispStr_Property_0, 0, nullptr);
  ReplaceDlgDispString(hWnd, pTexts);
  Hint_RecreateStopIconTooltips(hWnd);
  HWND hTooltip = Hint_CreateTooltipWindow(hWnd);
  Hint_StoreStopIconRects(hWnd, g_StopIconTable);
  DispHintControl(hWnd, pPage, nTemplate);
  return hTooltip;
}

// GetWindowRect gives screen coordinates, so the place's top-left corner is turned into page
// client coordinates, the ones SetWindowPos uses for a child. SWP_NOSIZE makes it ignore the zero
// width and height. Nothing moves when either control is missing.
void Page_MoveOnto(HWND hPage, int nId, int nPlace) {
  HWND hControl = GetDlgItem(hPage, nId), hPlace = GetDlgItem(hPage, nPlace);
  if (!hControl || !hPlace) return;
  RECT rc = {};
  GetWindowRect(hPlace, &rc);
  POINT pt = {rc.left, rc.top};
  ScreenToClient(hPage, &pt);
  SetWindowPos(hControl, nullptr, pt.x, pt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The page's parent is the property sheet, and PSM_GETTABCONTROL returns its tab control.
// WM_NEXTDLGCTL with lParam TRUE takes wParam as the window to focus; posting it lets the message
// being handled finish first.
void Page_FocusSheetTabs(HWND hPage) {
  HWND hSheet = GetParent(hPage);
  if (!hSheet) return;
  HWND hTabs = reinterpret_cast<HWND>(SendMessageW(hSheet, PSM_GETTABCONTROL, 0, 0));
  if (hTabs) PostMessageW(hSheet, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hTabs), TRUE);
}

BOOL Page_RunClipTest(HWND hPage, LPCWSTR pszName, const ClipTestStep *pSteps) {
  // The nonzero value is the mode that each control check is given.
  const int nMode = Ui_IsClipTestActive(nullptr, Ui_GetPrinterHandle(Ui_GetPageContext(hPage)));
  if (!nMode) return FALSE;
  // The low word is the horizontal base unit with its lowest bit cleared: 7 becomes 6, and 8 stays
  // 8.
  const int nBase = LOWORD(GetDialogBaseUnits()) & ~1;
  Ui_ClipTestBanner(pszName, TRUE);
  // Stops at the first step with control 0. A null table reports no control, yet both banners are
  // still shown and TRUE is returned.
  for (const ClipTestStep *p = pSteps; p && p->nControl; ++p) {
    if (p->nKind == CLIP_KIND_COMBO_ITEM) {
      // With the flag set, the low 16 bits are added to the base: margin 0x10004 with base 8 gives
      // 12. Without the flag, the margin is used as it is.
      const int nAdded = (p->nAddedMargin & CLIP_ADD_BASE_UNIT) ? nBase + (p->nAddedMargin & 0xFFFF) : p->nAddedMargin;
      Ui_ClipTestComboItems(hPage, p->nControl, p->pszName, nAdded, nMode);
    } else {
      Ui_ClipTestControlText(hPage, p->nControl, p->nKind, 0, nMode);
    }
  }
  Ui_ClipTestBanner(pszName, FALSE);
  return TRUE;
}
