// The Booklet Setting dialog (the opening direction of a booklet and its
// border line, with the Layout page's preview) and the Print Position
// Setting dialog (top edge, centre or back edge, with a picture of the
// choice). Both hand the Layout page's tooltip window to the constraint
// engine.
#include <initializer_list>

#include <win/winhelp.h>
#include <win/winuser_gdi.h>

#include "clip_test.h"
#include "dialog_helpers.h"
#include "dialogs/detail_front.h"
#include "dialogs/layout_dialogs.h"
#include "dproc.h"
#include "hints.h"
#include "normalizers.h"
#include "pages/layout.h"
#include "preview.h"
#include "queries.h"
#include "sheet/page_items.h"
#include "sheet/page_skeleton.h"
#include "sheet_state.h"
#include "ui_tables.h"

namespace {

// Template ids for the two dialogs. kItemHeight is the height of each direction item and of the
// list's selection field, and also the size of each item's strip image.
constexpr int kBookletTemplate = 134;
constexpr int kPositionTemplate = 163;
constexpr int kItemHeight = 32;
constexpr int kDirectionList = 1590;
constexpr int kBorderCheck = 1406;
constexpr int kDefaultButton = 1032;
constexpr int kHelpButton = 9;

// kNone pairs controls with no help context in the maps below; each map is a list of control and
// context pairs ending in a zero pair.
constexpr DWORD kNone = DWORD(-1);
const DWORD kBookletHelp[] = {1235, kNone, 1608, 2810, 1586, 2810, 1590, 2810, 1406, 2820, 1,    2800,
                              2,    2800,  9,    2800, 1032, 9510, 0,    0};
const DWORD kPositionHelp[] = {1891, 9310,  1892, 9310,  1893, 9310,  1894, 9310, 1895, kNone, 1896, kNone,
                               1897, kNone, 1015, kNone, 1016, kNone, 1,    9300, 2,    9300,  9,    9300,
                               1032, 9510,  0,    0};

// Invalidates the whole dialog, so owner-drawn previews and pictures are redrawn.
void Repaint(HWND hDlg) { InvalidateRect(hDlg, nullptr, TRUE); }

// ---- Booklet Setting

const OptionValueRow *DirectionRows(const OEMDEV *pRec) {
  // Orientation 1 picks the portrait table and any other value the landscape table. Both tables
  // end with a row whose szKey is empty.
  return pRec->nOrientation == 1 ? g_Opt_BookletBinding_Port : g_Opt_BookletBinding_Land;
}

// Selects the item whose attached row has the given nValue, passing over items whose data is zero
// or CB_ERR. It returns what Page_SelectWhere reports.
BOOL SelectDirection(HWND hDlg, int nValue) {
  return Page_SelectWhere(hDlg, kDirectionList, [&](LRESULT data) {
    return data && data != CB_ERR && reinterpret_cast<const OptionValueRow *>(data)->nValue == nValue;
  });
}

// Returns nullptr when nothing is selected; otherwise it returns the row pointer that BookletInit
// stored as item data.
const OptionValueRow *SelectedDirection(HWND hDlg) {
  LRESULT data = 0;
  return Page_SelectedData(hDlg, kDirectionList, &data) ? reinterpret_cast<const OptionValueRow *>(data) : nullptr;
}

INT_PTR BookletInit(HWND hDlg, PageContext *pPage) {
  ReplaceDlgDispStringCmnItem(hDlg, g_DispStr_Property_0, 0, nullptr);
  ReplaceDlgDispString(hDlg, g_DispStr_Dlg_SetBookletStyle);
  Hint_StoreStopIconRects(hDlg, g_StopIconTable);
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  Page_ItemMessage(hDlg, kDirectionList, CB_RESETCONTENT);
  // Index -1 sets the height of the selection field; each item gets the same height once it is
  // added.
  Page_ItemMessage(hDlg, kDirectionList, CB_SETITEMHEIGHT, WPARAM(-1), kItemHeight);
  if (pRec) {
    // Each row's pointer becomes its item data, so selection, OK and drawing read the row back
    // without a lookup.
    for (const OptionValueRow *p = DirectionRows(pRec); p->szKey[0]; ++p) {
      const LRESULT n = Page_ItemMessage(hDlg, kDirectionList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p->szText));
      Page_ItemMessage(hDlg, kDirectionList, CB_SETITEMDATA, WPARAM(n), reinterpret_cast<LPARAM>(p));
      Page_ItemMessage(hDlg, kDirectionList, CB_SETITEMHEIGHT, WPARAM(n), kItemHeight);
    }
    // nBookletOrder passes through Odm_RemapBookletOrder before it is matched against the list
    // values.
    Odm_RemapBookletOrder(pRec);
    SelectDirection(hDlg, pRec->nBookletOrder);
    Page_CheckItem(hDlg, kBorderCheck, pRec->bBookletBorder);
  }
  // The backup is taken after the remap, and also when there is no record.
  Dlg_TakeCancelBackup(pPage);
  static const int kLocked[] = {1235, 1586, kDirectionList, kBorderCheck, kDefaultButton};
  Dlg_DisableWithoutRights(hDlg, pPage, kLocked);
  return TRUE;
}

// Stores the chosen row's value, remaps it, then asks the constraint engine through the Layout
// page's tooltip window. A refused change restores the old order and its list selection.
BOOL OnDirection(HWND hDlg, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const OptionValueRow *pRow = SelectedDirection(hDlg);
  if (!pRec || !pRow) return TRUE;
  const uint8_t nOld = pRec->nBookletOrder;
  pRec->nBookletOrder = uint8_t(pRow->nValue);
  Odm_RemapBookletOrder(pRec);
  if (Dlg_IsRefused(Dlg_CheckConstraints(hDlg, Page_GetLayoutTooltip(), kDirectionList))) {
    pRec->nBookletOrder = nOld;
    SelectDirection(hDlg, nOld);
  }
  Dlg_ShowHints(hDlg, pPage, kBookletTemplate);
  // A second remap runs whenever the order changed; after a refusal the order equals nOld, so it
  // is skipped.
  if (pRec->nBookletOrder != nOld) Odm_RemapBookletOrder(pRec);
  // The whole dialog is repainted so the Layout preview shows the new direction.
  Repaint(hDlg);
  return TRUE;
}

// Follows the same check-and-restore pattern as OnDirection, for the border check box and without
// a remap.
BOOL OnBookletBorder(HWND hDlg, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return TRUE;
  const uint8_t bOld = pRec->bBookletBorder;
  pRec->bBookletBorder = uint8_t(Page_IsChecked(hDlg, kBorderCheck));
  if (Dlg_IsRefused(Dlg_CheckConstraints(hDlg, Page_GetLayoutTooltip(), kBorderCheck))) {
    pRec->bBookletBorder = bOld;
    Page_CheckItem(hDlg, kBorderCheck, bOld);
  }
  Dlg_ShowHints(hDlg, pPage, kBookletTemplate);
  Repaint(hDlg);
  return TRUE;
}

// The order is remapped only when the default differs from the current order, and the border flag
// is copied as it is. The list and check box are then resynced and a whole-dialog check with id 0
// runs.
BOOL OnBookletDefault(HWND hDlg, PageContext *pPage) {
  SetFocus(GetDlgItem(hDlg, kDefaultButton));
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const OEMDEV *pDef = Ui_LoadDefaultOemDev(pPage);
  if (!pRec || !pDef) return TRUE;
  if (pRec->nBookletOrder != pDef->nBookletOrder) {
    pRec->nBookletOrder = pDef->nBookletOrder;
    Odm_RemapBookletOrder(pRec);
  }
  pRec->bBookletBorder = pDef->bBookletBorder;
  SelectDirection(hDlg, pRec->nBookletOrder);
  Page_CheckItem(hDlg, kBorderCheck, pRec->bBookletBorder);
  Dlg_CheckConstraints(hDlg, Page_GetLayoutTooltip(), 0);
  Dlg_ShowHints(hDlg, pPage, kBookletTemplate);
  Repaint(hDlg);
  return TRUE;
}

// The selection and check box are read only here. With no selection the dialog stays open; with no
// record it closes without writing. The row's value is stored without a remap.
BOOL OnBookletOk(HWND hDlg, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const OptionValueRow *pRow = SelectedDirection(hDlg);
  if (!pRow) return TRUE;  // no direction chosen: the dialog stays
  if (pRec) {
    pRec->nBookletOrder = uint8_t(pRow->nValue);
    pRec->bBookletBorder = uint8_t(Page_IsChecked(hDlg, kBorderCheck));
  }
  EndDialog(hDlg, IDOK);
  return TRUE;
}

BOOL OnBookletHelp(HWND hDlg, PageContext *pPage) {
  const int nMode = Ui_IsClipTestActive(nullptr, Ui_GetPrinterHandle(pPage));
  if (!nMode) {
    Ui_ShowHelp(hDlg, HELP_CONTEXT, 2800);
    return TRUE;
  }
  // The horizontal dialog base unit plus 32 is passed as the width for checking the combo items.
  const int nWidth = LOWORD(GetDialogBaseUnits()) + 32;
  Ui_ClipTestBanner(u"Combination Details Dialog", TRUE);
  Ui_ClipTestControlText(hDlg, 1586, CLIP_KIND_STATIC, 0, nMode);
  Ui_ClipTestComboItems(hDlg, kDirectionList, u"BookletBinding Combo", nWidth, nMode);
  Ui_ClipTestControlText(hDlg, kBorderCheck, CLIP_KIND_CHECKBOX, 0, nMode);
  for (int nId : {1, 2, 1032, 9}) Ui_ClipTestControlText(hDlg, nId, CLIP_KIND_BUTTON, 0, nMode);
  Ui_ClipTestBanner(u"Combination Details Dialog", FALSE);
  return TRUE;
}

// Control 1235 gets the Layout page's preview and 1608 the stop icons. The direction list leaves
// the switch to be drawn below, and any other control is left to the system.
BOOL BookletDrawItem(HWND hDlg, PageContext *pPage, const DRAWITEMSTRUCT *pDis) {
  switch (pDis->CtlID) {
    case 1235:
      Page_DrawPreview(PAGE_TEMPLATE_LAYOUT, hDlg, pDis->hDC, &pDis->rcItem, pPage, 0);
      return TRUE;
    case 1608:
      Hint_DrawStopIcons(hDlg, 1608, pDis, g_StopIconTable);
      return TRUE;
    case kDirectionList:
      break;
    default:
      return FALSE;
  }
  // An itemID of -1 means the list has no item, so only the focus is drawn. Otherwise a focus
  // action draws only the focus rectangle, and other actions draw the background, the strip image
  // and the text.
  if (pDis->itemID != UINT(-1) && pDis->itemAction != ODA_FOCUS) {
    const auto *pRow = reinterpret_cast<const OptionValueRow *>(pDis->itemData);
    Ui_FillItemBackground(pDis, 0);
    // Item data that is missing or CB_ERR is drawn with empty text.
    Ui_DrawStripImageItem(pDis, 6050, 6051, 0, pRow && LONG_PTR(pRow) != CB_ERR ? pRow->szText : u"", kItemHeight,
                          kItemHeight);
  }
  if (pDis->itemID == UINT(-1) || pDis->itemAction == ODA_FOCUS) Ui_DrawItemFocus(pDis, 0);
  return TRUE;
}

// ---- Print Position Setting

constexpr int kPositionRadios[] = {1892, 1893, 1894};  // values 0, 1, 2

void ShowPosition(HWND hDlg, int nPosition) {
  // A value outside 0..2 changes no radio.
  if (nPosition < 0 || nPosition > 2) return;
  for (int i = 0; i < 3; ++i) Page_CheckItem(hDlg, kPositionRadios[i], i == nPosition);
}

// Returns -1 when no radio is checked.
int CheckedPosition(HWND hDlg) {
  for (int i = 0; i < 3; ++i)
    if (Page_IsChecked(hDlg, kPositionRadios[i])) return i;
  return -1;
}

// The whole-dialog constraint check and the hints run before the backup and before the radios are
// set from the record.
INT_PTR PositionInit(HWND hDlg, PageContext *pPage) {
  ReplaceDlgDispStringCmnItem(hDlg, g_DispStr_Property_0, 0, nullptr);
  ReplaceDlgDispString(hDlg, g_DispStr_Dlg_PrintPosition);
  Hint_StoreStopIconRects(hDlg, g_StopIconTable);
  Dlg_CheckConstraints(hDlg, Page_GetLayoutTooltip(), 0);
  Dlg_ShowHints(hDlg, pPage, kPositionTemplate);
  Dlg_TakeCancelBackup(pPage);
  if (const OEMDEV *pRec = Ui_GetOemDev(pPage)) ShowPosition(hDlg, pRec->nPrintPosition);
  static const int kLocked[] = {1892, 1893, 1894, 1895, kDefaultButton};
  Dlg_DisableWithoutRights(hDlg, pPage, kLocked);
  // The two picture controls are enabled after the rights pass and are not in kLocked.
  Ui_EnableIfVisible(GetDlgItem(hDlg, 1896), TRUE);
  Ui_EnableIfVisible(GetDlgItem(hDlg, 1897), TRUE);
  return TRUE;
}

// If the engine refuses, the old value stays and ShowPosition checks its radio again, which undoes
// the click.
BOOL OnPositionRadio(HWND hDlg, PageContext *pPage, int nRadio) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const int nNew = CheckedPosition(hDlg);
  if (!pRec || nNew < 0) return TRUE;
  const uint8_t nOld = pRec->nPrintPosition;
  pRec->nPrintPosition = uint8_t(nNew);
  if (Dlg_IsRefused(Dlg_CheckConstraints(hDlg, Page_GetLayoutTooltip(), nRadio))) pRec->nPrintPosition = nOld;
  Dlg_ShowHints(hDlg, pPage, kPositionTemplate);
  ShowPosition(hDlg, pRec->nPrintPosition);
  Repaint(hDlg);
  return TRUE;
}

// Unlike the radio handler, this invalidates only the picture control, not the whole dialog.
BOOL OnPositionDefault(HWND hDlg, PageContext *pPage) {
  SetFocus(GetDlgItem(hDlg, kDefaultButton));
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const OEMDEV *pDef = Ui_LoadDefaultOemDev(pPage);
  if (!pRec || !pDef) return TRUE;
  pRec->nPrintPosition = pDef->nPrintPosition;
  Dlg_CheckConstraints(hDlg, Page_GetLayoutTooltip(), 0);
  Dlg_ShowHints(hDlg, pPage, kPositionTemplate);
  ShowPosition(hDlg, pRec->nPrintPosition);
  InvalidateRect(GetDlgItem(hDlg, 1896), nullptr, TRUE);  // the picture follows the radios
  return TRUE;
}

// Without the clip test this opens the help topic; with it, the radios, the static text and the
// buttons are written between two banners.
BOOL OnPositionHelp(HWND hDlg, PageContext *pPage) {
  const int nMode = Ui_IsClipTestActive(nullptr, Ui_GetPrinterHandle(pPage));
  if (!nMode) {
    Ui_ShowHelp(hDlg, HELP_CONTEXT, 9300);
    return TRUE;
  }
  Ui_ClipTestBanner(u"Print Position Settings Dialog", TRUE);
  for (int nId : kPositionRadios) Ui_ClipTestControlText(hDlg, nId, CLIP_KIND_RADIO, 0, nMode);
  Ui_ClipTestControlText(hDlg, 1895, CLIP_KIND_STATIC, 0, nMode);
  for (int nId : {1, 2, 1032, 9}) Ui_ClipTestControlText(hDlg, nId, CLIP_KIND_BUTTON, 0, nMode);
  Ui_ClipTestBanner(u"Print Position Settings Dialog", FALSE);
  return TRUE;
}

// A picture pair in black and white text colours, as monochrome pictures need.
void PaintPicture(const DRAWITEMSTRUCT *pDis, WORD wImage, WORD wMask) {
  // The previous colours are saved here and restored after the paint, so later drawing on the DC
  // keeps them.
  const COLORREF crText = SetTextColor(pDis->hDC, RGB(0, 0, 0));
  const COLORREF crBack = SetBkColor(pDis->hDC, RGB(255, 255, 255));
  Hint_PaintMasked(pDis->hDC, pDis->rcItem, wImage, wMask);
  SetTextColor(pDis->hDC, crText);
  SetBkColor(pDis->hDC, crBack);
}

// Control 1891 gets stop icons and IDC_HINT_ICON the hint icon. Controls 1896 and 1897 get
// pictures, and other controls fall to default drawing.
BOOL PositionDrawItem(HWND hDlg, PageContext *pPage, const DRAWITEMSTRUCT *pDis) {
  switch (pDis->CtlID) {
    case 1891:
      Hint_DrawStopIcons(hDlg, 1891, pDis, g_StopIconTable);
      return TRUE;
    case IDC_HINT_ICON:
      Hint_DrawHintIcon(hDlg, pDis);
      return TRUE;
    case 1896: {
      // One picture pair for each position value 0..2; a value above 2 paints nothing and leaves
      // the control blank.
      static const WORD kPictures[3][2] = {{469, 470}, {1020, 1021}, {1022, 1023}};
      const OEMDEV *pRec = Ui_GetOemDev(pPage);
      if (pRec && pRec->nPrintPosition <= 2)
        PaintPicture(pDis, kPictures[pRec->nPrintPosition][0], kPictures[pRec->nPrintPosition][1]);
      return TRUE;
    }
    case 1897:
      // This picture is fixed and does not depend on the record.
      PaintPicture(pDis, 471, 472);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// Dlg_RunDetailFront handles each message first, using the booklet template and help map.
INT_PTR CALLBACK Dlg_BookletProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Ui_EnsureUiLoaded();
  INT_PTR result = FALSE;
  if (Dlg_RunDetailFront(kBookletTemplate, kBookletHelp, hDlg, uMsg, wParam, lParam, &result)) return result;
  PageContext *pPage = Dlg_DetailContext(hDlg, uMsg, lParam);
  switch (uMsg) {
    case WM_INITDIALOG:
      return BookletInit(hDlg, pPage);
    case WM_MEASUREITEM: {
      auto *pMis = reinterpret_cast<MEASUREITEMSTRUCT *>(lParam);
      // Only the direction list gets the fixed item height; other controls fall to default
      // handling.
      if (!pMis || pMis->CtlID != UINT(kDirectionList)) return FALSE;
      pMis->itemHeight = kItemHeight;
      return TRUE;
    }
    case WM_DRAWITEM:
      return lParam ? BookletDrawItem(hDlg, pPage, reinterpret_cast<const DRAWITEMSTRUCT *>(lParam)) : FALSE;
    case WM_COMMAND:
      if (!pPage) return FALSE;
      switch (wParam) {
        // The direction is applied on CBN_SELENDOK, when a selection is confirmed, not each time
        // the highlight moves.
        case MAKEWPARAM(kDirectionList, CBN_SELENDOK): return OnDirection(hDlg, pPage);
        case kBorderCheck: return OnBookletBorder(hDlg, pPage);
        case kDefaultButton: return OnBookletDefault(hDlg, pPage);
        case IDOK: return OnBookletOk(hDlg, pPage);
        case IDCANCEL: Dlg_CancelDetail(hDlg, pPage); return TRUE;
        case kHelpButton: return OnBookletHelp(hDlg, pPage);
        default: return FALSE;
      }
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK Dlg_PrintPositionProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Ui_EnsureUiLoaded();
  INT_PTR result = FALSE;
  if (Dlg_RunDetailFront(kPositionTemplate, kPositionHelp, hDlg, uMsg, wParam, lParam, &result)) return result;
  PageContext *pPage = Dlg_DetailContext(hDlg, uMsg, lParam);
  switch (uMsg) {
    case WM_INITDIALOG:
      return PositionInit(hDlg, pPage);
    case WM_DRAWITEM:
      return lParam ? PositionDrawItem(hDlg, pPage, reinterpret_cast<const DRAWITEMSTRUCT *>(lParam)) : FALSE;
    case WM_COMMAND:
      if (!pPage) return FALSE;
      switch (wParam) {
        case 1892:
        case 1893:
        case 1894: return OnPositionRadio(hDlg, pPage, int(wParam));
        case kDefaultButton: return OnPositionDefault(hDlg, pPage);
        case IDOK: {
          // OK stores the checked position only when one is checked and a record exists, then
          // closes in every case.
          const int nPosition = CheckedPosition(hDlg);
          OEMDEV *pRec = Ui_GetOemDev(pPage);
          if (pRec && nPosition >= 0) pRec->nPrintPosition = uint8_t(nPosition);
          EndDialog(hDlg, IDOK);
          return TRUE;
        }
        case IDCANCEL: Dlg_CancelDetail(hDlg, pPage); return TRUE;
        case kHelpButton: return OnPositionHelp(hDlg, pPage);
        default: return FALSE;
      }
    default:
      return FALSE;
  }
}
