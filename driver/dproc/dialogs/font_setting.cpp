// The Font Setting dialog of the Quality page: the TrueType download method,
// substitution by printer fonts and, on the printer interface's own sheet,
// the substitution table of installed TrueType families and the printer's
// resident fonts.
#include <cstring>
#include <initializer_list>

#include <win/commctrl.h>
#include <win/compstui.h>
#include <win/windows.h>
#include <win/winhelp.h>

#include "combo_hook.h"
#include "constraints/engine.h"
#include "dialog_helpers.h"
#include "dialogs/quality_dialogs.h"
#include "dproc.h"
#include "module_path.h"
#include "queries.h"
#include "sheet/page_skeleton.h"
#include "sheet_state.h"
#include "ui_tables.h"
#include "watermark/face_list.h"

// Filled by Page_LoadPrinterFontTable. Lookups stop at the first row with an empty name; at most
// PAGE_PRINTER_FONT_ROWS rows are filled, so the extra row stays empty and ends each walk.
PrinterFontRow g_PrinterFontTable[PAGE_PRINTER_FONT_ROWS + 1];

namespace {

// The most substitution pairs that the list allows, the loaders read and RebuildTable writes.
constexpr int kMaxPairs = 27;
constexpr int kDownloadList = 1491, kSubstituteCheck = 1492, kPairList = 1496, kFaceText = 1499,
              kPrinterFontList = 1283;
// Disabled by DisableLockList when document settings may not be changed.
constexpr int kLockList[] = {1490, 1491, 1492, 1493, 1494, 1495, 1497, 1498, 1499, 1500, 1283, 1032};
// Hidden on a hosting core driver's sheet, which offers no table.
constexpr int kTableControls[] = {1493, 1494, 1495, 1496, 1497, 1498, 1500, 1499};

// The help ID that the help map gives the separator, 1069.
constexpr DWORD kNone = DWORD(-1);
// The dialog's controls all lead to its help topic.
const DWORD kHelpMap[] = {1490, 6350, 1491, 6350, 1492, 6350, 1493, 6350, 1494, 6350, 1495, 6350, 1496, 6350,
                          1497, 6350, 1498, 6350, 1499, 6350, 1500, 6350, 1283, 6350, 1032, 9510, 1069, kNone,
                          9,    6350, 0,    0};

// The font library's list.
typedef BOOL (*PFN_InitXLFontData)(int);
// Looked up by name in the font library; Page_LoadPrinterFontTable calls them only when all four
// resolve.
typedef void (*PFN_TermXLFontData)();
typedef int16_t (*PFN_GetXLFontCount)();
typedef BOOL (*PFN_GetXLFontData)(UINT, int16_t *, void *, DWORD, int16_t *);

// The page context that InitDialog stores.
PageContext *StoredContext(HWND hDlg) { return reinterpret_cast<PageContext *>(GetWindowLongPtrW(hDlg, DWLP_USER)); }

// Either resolved form means a core driver hosts the sheet. That sheet hides the table and sends
// the download method and TrueType option to the host's items.
BOOL IsPluginHost(const PageContext *pPage) {
  const SheetStateForms forms = Ui_ResolvePageContext(pPage);
  return forms.pPrimary || forms.pSecondary;
}

LRESULT Send(HWND hDlg, int nId, UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendDlgItemMessageW(hDlg, nId, uMsg, wParam, lParam);
}

// The printer-font row of a name (compared in the ANSI code page as the
// record keeps it); null when the table has none.
const PrinterFontRow *FindPrinterFont(const char *pszAnsiName) {
  // A linear search ending at the first empty name. Each row name is converted the way the record
  // stores names, then compared over at most 32 bytes.
  for (const PrinterFontRow *p = g_PrinterFontTable; p->szName[0]; ++p) {
    char field[32];
    Page_FaceNameToField(p->szName, field);
    if (strncmp(field, pszAnsiName, sizeof field) == 0) return p;
  }
  return nullptr;
}

// ---- the download methods

void FillDownloadList(HWND hDlg, BOOL bPlugin) {
  // Each item's data is a pointer to its row; DownloadRow, SelectDownload and DrawDownloadItem
  // read it.
  Send(hDlg, kDownloadList, CB_RESETCONTENT);
  for (OptionValueRow *p = g_Opt_FontDownload; p->szKey[0]; ++p) {
    // The printer interface's sheet offers the outline and bitmap methods only.
    if (!bPlugin && (p == g_Opt_FontDownload || strncmp(p->szKey, "NativeTTDownload", sizeof p->szKey) == 0))
      continue;
    const LRESULT n = Send(hDlg, kDownloadList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p->szText));
    Send(hDlg, kDownloadList, CB_SETITEMDATA, WPARAM(n), reinterpret_cast<LPARAM>(p));
  }
}
const OptionValueRow *DownloadRow(HWND hDlg, LRESULT nItem) {
  // CB_ERR, for an index out of range, becomes null.
  const LRESULT data = Send(hDlg, kDownloadList, CB_GETITEMDATA, WPARAM(nItem));
  return data == CB_ERR ? nullptr : reinterpret_cast<const OptionValueRow *>(data);
}
void SelectDownload(HWND hDlg, int nValue) {
  // Searches the listed rows by value. When none matches, CB_SETCURSEL gets -1 and the selection
  // is cleared.
  const LRESULT n = Send(hDlg, kDownloadList, CB_GETCOUNT);
  LRESULT nFound = -1;
  for (LRESULT i = 0; i < n && nFound < 0; ++i)
    if (const OptionValueRow *p = DownloadRow(hDlg, i); p && p->nValue == nValue) nFound = i;
  Send(hDlg, kDownloadList, CB_SETCURSEL, WPARAM(nFound));
}
// The chosen method into the record, and into a hosting core driver's item;
// FALSE without a choice.
BOOL StoreDownload(HWND hDlg, PageContext *pPage, OEMDEV *pRec) {
  // The list position, not the row value, is what goes to the host's item.
  const LRESULT nSel = Send(hDlg, kDownloadList, CB_GETCURSEL);
  const OptionValueRow *pRow = nSel < 0 ? nullptr : DownloadRow(hDlg, nSel);
  if (!pRow) return FALSE;
  pRec->nFontDownLoad = uint8_t(pRow->nValue);
  if (IsPluginHost(pPage)) Ui_PluginSetNamedItemSel(pPage, PLUGIN_ITEM_TT_DOWNLOAD, LONG(nSel));
  return TRUE;
}

// ---- the substitution list and its editor

int PairCount(HWND hDlg) {
  // A line counts as a pair when its item data, a printer-font row pointer, is non-null.
  const LRESULT n = Send(hDlg, kPairList, LB_GETCOUNT);
  int nPairs = 0;
  for (LRESULT i = 0; i < n; ++i)
    if (Send(hDlg, kPairList, LB_GETITEMDATA, WPARAM(i)) != 0) ++nPairs;
  return nPairs;
}
const PrinterFontRow *LineFont(HWND hDlg, LRESULT nLine) {
  // LB_ERR becomes null, the same as a line without a pair.
  const LRESULT data = Send(hDlg, kPairList, LB_GETITEMDATA, WPARAM(nLine));
  return data == LB_ERR ? nullptr : reinterpret_cast<const PrinterFontRow *>(data);
}

void DisableLockList(HWND hDlg, const PageContext *pPage) {
  // Returns early when the right exists, so nothing is enabled here; this only disables.
  if (Ui_CanChangeDocSettings(pPage)) return;
  for (int nId : kLockList) EnableWindow(GetDlgItem(hDlg, nId), FALSE);
}

// The printer-font selector may set a pair while fewer than 27 lines have
// one, and change or clear the selected line's pair at any time.
void UpdatePrinterFontList(HWND hDlg, const PageContext *pPage) {
  // Example: with 27 pairs, selecting a line without one disables the selector, while a line with
  // a pair keeps it enabled to change or clear it.
  if (!IsPluginHost(pPage)) {
    const LRESULT nSel = Send(hDlg, kPairList, LB_GETCURSEL);
    const BOOL bHasPair = nSel >= 0 && LineFont(hDlg, nSel);
    Ui_EnableIfVisible(GetDlgItem(hDlg, kPrinterFontList), PairCount(hDlg) < kMaxPairs || bHasPair);
  }
  // Runs last, so a missing right disables the selector even when the count would allow it.
  DisableLockList(hDlg, pPage);
}

// The selected line's face name and printer font.
void ShowSelectedLine(HWND hDlg, const PageContext *pPage) {
  if (IsPluginHost(pPage)) return;
  const LRESULT nSel = Send(hDlg, kPairList, LB_GETCURSEL);
  WCHAR szFace[WM_FACE_NAME_CCH] = {};
  // A name too long for the buffer is not read, and the face box stays empty.
  if (nSel >= 0 && Send(hDlg, kPairList, LB_GETTEXTLEN, WPARAM(nSel)) < WM_FACE_NAME_CCH)
    Send(hDlg, kPairList, LB_GETTEXT, WPARAM(nSel), reinterpret_cast<LPARAM>(szFace));
  SetDlgItemTextW(hDlg, kFaceText, szFace);
  LRESULT nItem = 0;
  // Item 0 is the not-used entry that InitDialog inserts. It is selected when no line is selected,
  // the line has no pair, or its font is not found.
  if (const PrinterFontRow *pFont = nSel >= 0 ? LineFont(hDlg, nSel) : nullptr) {
    nItem = Send(hDlg, kPrinterFontList, CB_FINDSTRINGEXACT, 0, reinterpret_cast<LPARAM>(pFont->szName));
    if (nItem < 0) nItem = 0;
  }
  Send(hDlg, kPrinterFontList, CB_SETCURSEL, WPARAM(nItem));
}

void ShowSettings(HWND hDlg, PageContext *pPage, const OEMDEV *pRec) {
  SelectDownload(hDlg, pRec->nFontDownLoad);
  // The record's flag is inverted: 0 means substitution is on and the box is checked.
  CheckDlgButton(hDlg, kSubstituteCheck, pRec->nTTFont == 0 ? BST_CHECKED : BST_UNCHECKED);
  ShowSelectedLine(hDlg, pPage);
  UpdatePrinterFontList(hDlg, pPage);
}

// ---- WM_INITDIALOG

// Moves the control up by dy pixels without repainting.
void MoveUp(HWND hDlg, int nId, LONG dy) {
  HWND h = GetDlgItem(hDlg, nId);
  if (!h) return;
  RECT rc = {};
  GetWindowRect(h, &rc);
  // The screen rectangle is mapped to the dialog's client coordinates, which SetWindowPos expects
  // for a child.
  MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT *>(&rc), 2);
  SetWindowPos(h, nullptr, rc.left, rc.top - dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

// A hosting core driver's sheet has no table: the buttons move up over it
// and the dialog shrinks.
void ShrinkForPlugin(HWND hDlg) {
  RECT rcSeparator = {}, rcTable = {};
  GetWindowRect(GetDlgItem(hDlg, 1069), &rcSeparator);
  GetWindowRect(GetDlgItem(hDlg, 1493), &rcTable);
  // The gap from the table's top to the separator's top; the separator and the buttons move up by
  // it.
  const LONG dy = rcSeparator.top - rcTable.top;
  if (dy > 0) {
    for (int nId : {1069, IDOK, IDCANCEL, 1032, 9}) MoveUp(hDlg, nId, dy);
    RECT rc = {};
    GetWindowRect(hDlg, &rc);
    // The dialog's height shrinks by the same gap.
    SetWindowPos(hDlg, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top - dy, SWP_NOMOVE | SWP_NOZORDER);
  }
  // The table controls are hidden even when the gap is not positive.
  for (int nId : kTableControls) ShowWindow(GetDlgItem(hDlg, nId), SW_HIDE);
}

INT_PTR InitDialog(HWND hDlg, PageContext *pPage) {
  // lParam is the page context; it is stored first because Command reads it from DWLP_USER.
  SetWindowLongPtrW(hDlg, DWLP_USER, reinterpret_cast<LONG_PTR>(pPage));
  ReplaceDlgDispStringCmnItem(hDlg, g_DispStr_Property_0, 0, nullptr);
  ReplaceDlgDispString(hDlg, g_DispStr_Dlg_FontSetting);
  DoConstraints(0, hDlg, nullptr, 0, -1, 0);
  DispHintControl(hDlg, pPage, DLG_TEMPLATE_FONT_SETTING);
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  // A copy of the whole record, which Cancel copies back.
  if (OEMDEV *pBackup = Ui_GetCancelBackup(pPage); pRec && pBackup) memcpy(pBackup, pRec, sizeof(OEMDEV));
  const BOOL bPlugin = IsPluginHost(pPage);
  // Shrunk before the lists are filled.
  if (bPlugin) ShrinkForPlugin(hDlg);
  // The printer font table is reloaded from the library each time the dialog opens.
  Page_LoadPrinterFontTable(hDlg, pPage);
  FillDownloadList(hDlg, bPlugin);
  Page_FillSubstitutionList(hDlg, pPage);
  if (!bPlugin) {
    Send(hDlg, kPrinterFontList, CB_RESETCONTENT);
    // Each item's data is its row index in g_PrinterFontTable, which Command turns back into a row
    // pointer.
    for (int i = 0; g_PrinterFontTable[i].szName[0]; ++i) {
      const LRESULT n = Send(hDlg, kPrinterFontList, CB_ADDSTRING, 0,
                             reinterpret_cast<LPARAM>(g_PrinterFontTable[i].szName));
      Send(hDlg, kPrinterFontList, CB_SETITEMDATA, WPARAM(n), LPARAM(i));
    }
    // Inserted after the fonts so it sits at item 0. Command treats item 0 as no font without
    // reading its data.
    Send(hDlg, kPrinterFontList, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(g_UiTexts.szPrinterFontNotUse));
  }
  // The first line is selected before ShowSettings, so the face box and selector start from it.
  Send(hDlg, kPairList, LB_SETCURSEL, 0);
  if (pRec) ShowSettings(hDlg, pPage, pRec);
  DisableLockList(hDlg, pPage);
  // FALSE keeps the system from setting the default focus.
  return FALSE;
}

// ---- OK

// The table from the list, in list order, at most 27 pairs: a line counts
// when its printer font is one the selector lists.
void RebuildTable(HWND hDlg, OEMDEV *pRec) {
  // All four arrays are cleared, so pairs beyond the new count do not stay from before.
  memset(pRec->SubTTFontName, 0, sizeof pRec->SubTTFontName);
  memset(pRec->SubPrnFontName, 0, sizeof pRec->SubPrnFontName);
  memset(pRec->bySubPrnFontIndex, 0, sizeof pRec->bySubPrnFontIndex);
  memset(pRec->SubTTFontNameNumber, 0, sizeof pRec->SubTTFontNameNumber);
  const LRESULT nLines = Send(hDlg, kPairList, LB_GETCOUNT);
  int nPairs = 0;
  for (LRESULT i = 0; i < nLines && nPairs < kMaxPairs; ++i) {
    const PrinterFontRow *pFont = LineFont(hDlg, i);
    // Skips lines without a pair and lines whose printer font the selector does not list.
    if (!pFont || Send(hDlg, kPrinterFontList, CB_FINDSTRINGEXACT, 0, reinterpret_cast<LPARAM>(pFont->szName)) < 0)
      continue;
    WCHAR szFace[WM_FACE_NAME_CCH] = {};
    // A face name too long for the buffer is skipped rather than cut.
    if (Send(hDlg, kPairList, LB_GETTEXTLEN, WPARAM(i)) >= WM_FACE_NAME_CCH) continue;
    Send(hDlg, kPairList, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(szFace));
    char face[32], printer[32];
    Page_FaceNameToField(szFace, face);
    Page_FaceNameToField(pFont->szName, printer);
    // The family comes from the table by the converted name, or 0 when the name is not found.
    const PrinterFontRow *pRow = FindPrinterFont(printer);
    // nPairs is the index, so pairs are packed in list order with no gaps for skipped lines.
    Odm_SetFontSubstitute(pRec, UINT(nPairs), face, printer, pRow ? pRow->nFamily : 0);
    ++nPairs;
  }
  pRec->SubFontEntryNum = uint16_t(nPairs);
}

INT_PTR Command(HWND hDlg, WPARAM wParam) {
  PageContext *pPage = StoredContext(hDlg);
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  switch (wParam) {
    // The chosen item's row index becomes the selected line's pointer. Item 0, or an index outside
    // the table, stores null and clears the pair.
    case MAKEWPARAM(kPrinterFontList, CBN_SELENDOK): {
      const LRESULT nLine = Send(hDlg, kPairList, LB_GETCURSEL);
      const LRESULT nItem = Send(hDlg, kPrinterFontList, CB_GETCURSEL);
      if (nLine >= 0 && nItem >= 0) {
        const LRESULT nRow = nItem == 0 ? -1 : Send(hDlg, kPrinterFontList, CB_GETITEMDATA, WPARAM(nItem));
        const PrinterFontRow *pFont =
            nRow >= 0 && nRow < PAGE_PRINTER_FONT_ROWS ? &g_PrinterFontTable[nRow] : nullptr;
        Send(hDlg, kPairList, LB_SETITEMDATA, WPARAM(nLine), reinterpret_cast<LPARAM>(pFont));
        // The list is owner-drawn and shows the printer font from item data, so the line must be
        // repainted.
        InvalidateRect(GetDlgItem(hDlg, kPairList), nullptr, TRUE);
      }
      UpdatePrinterFontList(hDlg, pPage);
      return TRUE;
    }
    case MAKEWPARAM(kDownloadList, CBN_SELENDOK): {
      if (!pRec) return TRUE;
      const uint8_t nOld = pRec->nFontDownLoad;
      // Without a choice the list gets focus and the record keeps its method.
      if (!StoreDownload(hDlg, pPage, pRec)) {
        Ui_FocusControl(hDlg, kDownloadList);
      } else {
        // On refusal the old method goes back into the record and the list.
        const int nResult = DoConstraints(0, hDlg, nullptr, kDownloadList, -1, 0);
        if (nResult == CST_RESULT_REFUSED || nResult == CST_RESULT_CONFLICT) {
          pRec->nFontDownLoad = nOld;
          SelectDownload(hDlg, nOld);
        }
      }
      DispHintControl(hDlg, pPage, DLG_TEMPLATE_FONT_SETTING);
      UpdatePrinterFontList(hDlg, pPage);
      return TRUE;
    }
    case MAKEWPARAM(kSubstituteCheck, BN_CLICKED): {
      if (!pRec) return TRUE;
      const uint8_t nOld = pRec->nTTFont;
      // Checked stores 0, matching the inverted flag in ShowSettings.
      pRec->nTTFont = IsDlgButtonChecked(hDlg, kSubstituteCheck) == BST_CHECKED ? 0 : 1;
      const int nResult = DoConstraints(0, hDlg, nullptr, kSubstituteCheck, -1, 0);
      if (nResult == CST_RESULT_REFUSED || nResult == CST_RESULT_CONFLICT) {
        pRec->nTTFont = nOld;
        CheckDlgButton(hDlg, kSubstituteCheck, nOld == 0 ? BST_CHECKED : BST_UNCHECKED);
      }
      DispHintControl(hDlg, pPage, DLG_TEMPLATE_FONT_SETTING);
      UpdatePrinterFontList(hDlg, pPage);
      return TRUE;
    }
    case MAKEWPARAM(kPairList, LBN_SELCHANGE):
      ShowSelectedLine(hDlg, pPage);
      UpdatePrinterFontList(hDlg, pPage);
      return TRUE;
    case 1032: {
      Ui_FocusControl(hDlg, 1032);
      const OEMDEV *pDef = Ui_LoadDefaultOemDev(pPage);
      if (!pRec || !pDef) return TRUE;
      pRec->nTTFont = pDef->nTTFont;
      pRec->nFontDownLoad = pDef->nFontDownLoad;
      // At most 27 name pairs are copied from the defaults.
      const int nCount = pDef->SubFontEntryNum < kMaxPairs ? pDef->SubFontEntryNum : kMaxPairs;
      memcpy(pRec->SubTTFontName, pDef->SubTTFontName, size_t(nCount) * sizeof pRec->SubTTFontName[0]);
      memcpy(pRec->SubPrnFontName, pDef->SubPrnFontName, size_t(nCount) * sizeof pRec->SubPrnFontName[0]);
      pRec->SubFontEntryNum = pDef->SubFontEntryNum;
      const LRESULT nSel = Send(hDlg, kPairList, LB_GETCURSEL);
      Page_FillSubstitutionList(hDlg, pPage);
      if (Send(hDlg, kPairList, LB_SETCURSEL, WPARAM(nSel)) < 0) Send(hDlg, kPairList, LB_SETCURSEL, 0);
      // The constraint pass runs over the whole dialog before the controls show the result.
      DoConstraints(0, hDlg, nullptr, 0, -1, 0);
      DispHintControl(hDlg, pPage, DLG_TEMPLATE_FONT_SETTING);
      ShowSettings(hDlg, pPage, pRec);
      return TRUE;
    }
    case 9:
      // Button 9 opens the dialog's help topic.
      Ui_ShowHelp(hDlg, HELP_CONTEXT, 6350);
      return TRUE;
    case IDCANCEL:
      // Restores the whole record from InitDialog's copy, which undoes Default and every choice
      // made here.
      if (const OEMDEV *pBackup = Ui_GetCancelBackup(pPage); pRec && pBackup) memcpy(pRec, pBackup, sizeof(OEMDEV));
      EndDialog(hDlg, 2);
      return TRUE;
    case IDOK:
      if (pRec) {
        // OK stores the controls' state without a constraint pass. A host gets the TrueType option
        // item; the own sheet rebuilds the table from the list.
        StoreDownload(hDlg, pPage, pRec);
        pRec->nTTFont = IsDlgButtonChecked(hDlg, kSubstituteCheck) == BST_CHECKED ? 0 : 1;
        if (IsPluginHost(pPage))
          Ui_PluginSetItemSel(pPage, DMPUB_TTOPTION, pRec->nTTFont != 0);
        else
          RebuildTable(hDlg, pRec);
      }
      EndDialog(hDlg, 1);
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- drawing

void DrawPairLine(HWND hDlg, const DRAWITEMSTRUCT *pDis) {
  // A negative item ID means an empty list, so only the focus is drawn.
  if (int(pDis->itemID) < 0) {
    Ui_DrawItemFocusIfFocused(hDlg, pDis);
    return;
  }
  Ui_FillItemBackground(pDis, 0);
  // A selected line uses the highlight colour even when disabled.
  int nColor = COLOR_WINDOWTEXT;
  if (pDis->itemState & ODS_SELECTED)
    nColor = COLOR_HIGHLIGHTTEXT;
  else if (pDis->itemState & ODS_DISABLED)
    nColor = COLOR_GRAYTEXT;
  const COLORREF crOld = SetTextColor(pDis->hDC, GetSysColor(nColor));
  const int nOldMode = SetBkMode(pDis->hDC, TRANSPARENT);
  // A quarter of the dialog base width unit is the left padding of both columns.
  const LONG nQuarter = LOWORD(GetDialogBaseUnits()) / 4;
  WCHAR szFace[WM_FACE_NAME_CCH] = {};
  if (Send(hDlg, kPairList, LB_GETTEXTLEN, pDis->itemID) < WM_FACE_NAME_CCH)
    Send(hDlg, kPairList, LB_GETTEXT, pDis->itemID, reinterpret_cast<LPARAM>(szFace));
  RECT rc = pDis->rcItem;
  rc.left += nQuarter;
  DrawTextW(pDis->hDC, szFace, -1, &rc, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  // The printer font under its column label.
  RECT rcLabel = {};
  // The second column starts at the left edge of column label 1495, mapped into the list's client
  // coordinates, so moving the label moves the column.
  GetWindowRect(GetDlgItem(hDlg, 1495), &rcLabel);
  MapWindowPoints(nullptr, GetDlgItem(hDlg, kPairList), reinterpret_cast<POINT *>(&rcLabel), 2);
  const PrinterFontRow *pFont = reinterpret_cast<const PrinterFontRow *>(pDis->itemData);
  rc = pDis->rcItem;
  rc.left = rcLabel.left + nQuarter;
  // A line without a pair shows the not-used text.
  DrawTextW(pDis->hDC, pFont ? pFont->szName : g_UiTexts.szPrinterFontNotUse, -1, &rc,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  // The text colour and background mode are put back before the focus is drawn.
  SetBkMode(pDis->hDC, nOldMode);
  SetTextColor(pDis->hDC, crOld);
  Ui_DrawItemFocusIfFocused(hDlg, pDis);
}

void DrawDownloadItem(HWND hDlg, const DRAWITEMSTRUCT *pDis) {
  // Only full draws and selection changes repaint; a focus-only action just draws the focus.
  if (int(pDis->itemID) >= 0 && (pDis->itemAction == ODA_DRAWENTIRE || pDis->itemAction == ODA_SELECT)) {
    Ui_FillItemBackground(pDis, 0);
    const auto *pRow = reinterpret_cast<const OptionValueRow *>(pDis->itemData);
    // Item data equal to CB_ERR counts as no row.
    const BOOL bRow = pRow && pDis->itemData != DWORD_PTR(CB_ERR);
    // The row's icon is drawn only for disabled rows.
    Ui_DrawIconTextItem(pDis, bRow && pRow->bDisabled ? pRow->nIcon : 0, bRow ? pRow->szText : nullptr);
  }
  Ui_DrawItemFocusIfFocused(hDlg, pDis);
}

}  // namespace

// Converts to the ANSI code page and stops before a character that would not fit in 31 bytes. The
// field therefore always ends with a zero and no multibyte character is split: 40 single-byte
// characters keep the first 31.
void Page_FaceNameToField(LPCWSTR pszFace, char (&field)[32]) {
  memset(field, 0, sizeof field);
  size_t cb = 0;
  for (size_t i = 0; pszFace && pszFace[i];) {
    // One character: a surrogate pair stays whole.
    const int cch = (pszFace[i] >= 0xD800 && pszFace[i] <= 0xDBFF && pszFace[i + 1]) ? 2 : 1;
    char bytes[8] = {};
    const int n = WideCharToMultiByte(CP_ACP, 0, pszFace + i, cch, bytes, sizeof bytes, nullptr, nullptr);
    // A failed conversion ends the name at that point.
    if (n <= 0 || cb + size_t(n) > sizeof field - 1) break;
    memcpy(field + cb, bytes, size_t(n));
    cb += size_t(n);
    i += size_t(cch);
  }
}

void Page_LoadPrinterFontTable(HWND, PageContext *) {
  // When the library or any function is missing, g_PrinterFontTable keeps its previous contents.
  HMODULE hFonts = Mod_LoadSibling(g_UiModule.hModule, u"TAVLIN_F.DLL");
  if (!hFonts) return;
  auto pfnInit = reinterpret_cast<PFN_InitXLFontData>(GetProcAddress(hFonts, "InitXLFontData"));
  auto pfnTerm = reinterpret_cast<PFN_TermXLFontData>(GetProcAddress(hFonts, "TermXLFontData"));
  auto pfnCount = reinterpret_cast<PFN_GetXLFontCount>(GetProcAddress(hFonts, "GetXLFontCount"));
  auto pfnData = reinterpret_cast<PFN_GetXLFontData>(GetProcAddress(hFonts, "GetXLFontData"));
  if (pfnInit && pfnTerm && pfnCount && pfnData) {
    pfnInit(0);
    // The count is capped at PAGE_PRINTER_FONT_ROWS, so the last row of the table stays zero as
    // the end marker.
    const int nCount = pfnCount() < PAGE_PRINTER_FONT_ROWS ? pfnCount() : PAGE_PRINTER_FONT_ROWS;
    memset(g_PrinterFontTable, 0, sizeof g_PrinterFontTable);
    int nRows = 0;
    for (int i = 0; i < nCount; ++i) {
      int16_t nFamily = 0;
      // The row is indexed by nRows, not i, so a failed or nameless entry is overwritten by the
      // next and the table stays packed.
      PrinterFontRow &row = g_PrinterFontTable[nRows];
      if (!pfnData(UINT(i), &nFamily, row.szName, 64, nullptr)) continue;
      // The name is cut at index 32.
      row.szName[32] = 0;
      // Only the low 8 bits of the family are kept.
      row.nFamily = uint8_t(nFamily);
      if (row.szName[0]) ++nRows;
    }
    // The library's data is released before the library itself.
    pfnTerm();
  }
  FreeLibrary(hFonts);
}

void Page_FillSubstitutionList(HWND hDlg, PageContext *pPage) {
  // A host's sheet has no table, so the list is left as it is.
  if (IsPluginHost(pPage)) return;
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  FaceList faces = {};
  // The TrueType families are gathered from the dialog's device context.
  if (HDC hdc = GetDC(hDlg)) {
    Wm_AddTrueTypeFaces(hdc, &faces);
    ReleaseDC(hDlg, hdc);
  }
  // Redraw is off while the list is refilled, to avoid a repaint per line.
  SendDlgItemMessageW(hDlg, kPairList, WM_SETREDRAW, FALSE, 0);
  Send(hDlg, kPairList, LB_RESETCONTENT);
  // At most 27 record pairs are searched.
  const int nPairs = pRec ? (pRec->SubFontEntryNum < kMaxPairs ? pRec->SubFontEntryNum : kMaxPairs) : 0;
  for (const FaceNode *p = faces.pHead; p; p = p->pNext) {
    // A failed add skips the face. Each added line's data is the printer font of the first record
    // pair whose TrueType name matches the converted face, or null.
    const LRESULT n = Send(hDlg, kPairList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p->lf.lfFaceName));
    if (n < 0) continue;
    char face[32];
    Page_FaceNameToField(p->lf.lfFaceName, face);
    const PrinterFontRow *pFont = nullptr;
    for (int i = 0; i < nPairs; ++i) {
      if (strncmp(pRec->SubTTFontName[i], face, sizeof face) != 0) continue;
      // 33 bytes, so the copied 32-byte field ends with a zero even when full.
      char printer[33] = {};
      memcpy(printer, pRec->SubPrnFontName[i], 32);
      pFont = FindPrinterFont(printer);
      break;
    }
    Send(hDlg, kPairList, LB_SETITEMDATA, WPARAM(n), reinterpret_cast<LPARAM>(pFont));
  }
  // Redraw is turned back on after the last line, then the face list is freed.
  SendDlgItemMessageW(hDlg, kPairList, WM_SETREDRAW, TRUE, 0);
  Wm_FreeFaceList(&faces);
}

INT_PTR CALLBACK Dlg_FontSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  INT_PTR nResult = 0;
  // When the device hook handles a message, its result is returned and this file's handling is
  // skipped.
  if (Page_RunDeviceHook(DLG_TEMPLATE_FONT_SETTING, hDlg, uMsg, wParam, lParam, &nResult)) return nResult;
  // The combo hook sees every message that gets past the device hook; its result is not used.
  Ui_ComboHookProc(hDlg, uMsg, wParam, lParam);
  switch (uMsg) {
    case WM_INITDIALOG:
      return InitDialog(hDlg, reinterpret_cast<PageContext *>(lParam));
    case WM_COMMAND:
      return Command(hDlg, wParam);
    case WM_DRAWITEM: {
      auto *pDis = reinterpret_cast<DRAWITEMSTRUCT *>(lParam);
      // Only the two owner-drawn lists are painted here; other controls return FALSE.
      if (pDis->CtlID == kDownloadList)
        DrawDownloadItem(hDlg, pDis);
      else if (pDis->CtlID == kPairList)
        DrawPairLine(hDlg, pDis);
      else
        return FALSE;
      return TRUE;
    }
    case WM_MEASUREITEM: {
      auto *pMis = reinterpret_cast<MEASUREITEMSTRUCT *>(lParam);
      if (pMis->CtlID != kDownloadList && pMis->CtlID != kPairList) return FALSE;
      // Lines of both owner-drawn lists are 16 pixels high.
      pMis->itemHeight = 16;
      return TRUE;
    }
    case WM_HELP:
      // The control under F1 gets its topic from the map.
      if (lParam)
        Ui_ShowHelp(static_cast<HWND>(reinterpret_cast<const HELPINFO *>(lParam)->hItemHandle), HELP_WM_HELP,
                    reinterpret_cast<ULONG_PTR>(kHelpMap));
      return TRUE;
    case WM_CONTEXTMENU:
      // wParam is the window that was right-clicked.
      Ui_ShowHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(kHelpMap));
      return TRUE;
    default:
      return FALSE;
  }
}
