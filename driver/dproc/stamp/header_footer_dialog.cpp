// The Header / Footer Detail dialog (template 185): which of the printer's
// header/footer definitions is printed, its header and footer switches,
// pages, text colour and distribution start number, with the chosen
// definition's contents in a read-only details list.
#include <win/commctrl.h>
#include <win/winhelp.h>

#include <cstring>
#include <string>

#include "auth/auth_dialogs.h"
#include "dialog_helpers.h"
#include "dialogs/detail_front.h"
#include "dproc.h"
#include "hints.h"
#include "queries.h"
#include "sheet/page_items.h"
#include "sheet_state.h"
#include "stamp/stamp_dialogs.h"
#include "ui_queries.h"
#include "ui_tables.h"

namespace {

constexpr int kDefaultButton = 1032;
constexpr int kDefinition = 2244, kDetails = 2245, kHeader = 2247, kFooter = 2248, kStartNumber = 2250,
              kStartEdit = 2251, kPages = 2253, kColor = 2255;
const DWORD kHelp[] = {2243, 4690, 2244, 4610, 2245, 4610, 2246, 4620, 2247, 4630, 2283, 4630, 2248, 4640,
                       2284, 4640, 2249, 4650, 2250, 4650, 2251, 4660, 2252, 4670, 2253, 4670, 2254, 4680,
                       2255, 4680, 2285, 4680, 1032, 9510, 0,    0};
const int kLocked[] = {2243, 2244, 2245, 2246, 2247, 2248, 2249, 2250, 2252, 2253, 2254, 2255, 1032};

HWND g_hHeaderFooterTooltip;

// The definition rows are 145 bytes: their members are read by bytes.
const BYTE *DefinitionRow(DWORD i) {
  // Returns the address of definition row i by stepping OPTION_ROW145_SIZE bytes from the table
  // start. Nothing checks the bound, so callers keep i below g_OptRows_HFE_SelectDevSetting.
  return reinterpret_cast<const BYTE *>(g_Opt_HFE_SelectDevSetting) + size_t(i) * OPTION_ROW145_SIZE;
}
// Copies the first sizeof(OptionValueRow) bytes of a packed row into an aligned local, so its key,
// text and value can be read wherever the row falls in memory.
OptionValueRow RowOf(const BYTE *pRow) {
  OptionValueRow row;
  memcpy(&row, pRow, sizeof row);
  return row;
}
// The position of the definition row with the value; -1 when none has it.
int DefinitionIndex(int nValue) {
  // Stops at the first row with an empty key or at the table's row count. When two rows share a
  // value, the first one wins.
  for (DWORD i = 0; i < g_OptRows_HFE_SelectDevSetting; ++i) {
    const OptionValueRow row = RowOf(DefinitionRow(i));
    if (!row.szKey[0]) break;
    if (row.nValue == nValue) return int(i);
  }
  return -1;
}

// Rebuilds the definition combo from the option rows. Each item's data is the address of its row,
// which SelectDefinition, SelectedDefinition and the owner-draw code read back through RowOf. Call
// it after the device read, because that read renames these rows.
void FillDefinitions(HWND hDlg) {
  SendDlgItemMessageW(hDlg, kDefinition, CB_RESETCONTENT, 0, 0);
  for (DWORD i = 0; i < g_OptRows_HFE_SelectDevSetting; ++i) {
    const OptionValueRow row = RowOf(DefinitionRow(i));
    if (!row.szKey[0]) break;
    const LRESULT n = SendDlgItemMessageW(hDlg, kDefinition, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.szText));
    // A negative index (CB_ERR or CB_ERRSPACE) means the string was not added, so no row address
    // is attached.
    if (n >= 0) SendDlgItemMessageW(hDlg, kDefinition, CB_SETITEMDATA, WPARAM(n), LPARAM(DefinitionRow(i)));
  }
}
void SelectDefinition(HWND hDlg, int nValue) {
  // Item data of 0 or CB_ERR marks an item without a row, and such an item is never matched.
  Page_SelectWhere(hDlg, kDefinition, [nValue](LRESULT data) {
    return data != CB_ERR && data != 0 && RowOf(reinterpret_cast<const BYTE *>(data)).nValue == nValue;
  });
}
BOOL SelectedDefinition(HWND hDlg, int *pnValue) {
  LRESULT data = 0;
  // FALSE when nothing is selected or the item carries no row. Ok then keeps the dialog open, and
  // DefinitionChosen ignores the notification.
  if (!Page_SelectedData(hDlg, kDefinition, &data) || data == 0 || data == CB_ERR) return FALSE;
  *pnValue = RowOf(reinterpret_cast<const BYTE *>(data)).nValue;
  return TRUE;
}

void ShowStartNumber(HWND hDlg, const OEMDEV *pRec) {
  WCHAR szText[24];
  // A nonzero bHFE_Digit prints the number as it is, and zero pads it to eight digits, so 42 shows
  // as "42" or "00000042".
  wsprintfW(szText, pRec->bHFE_Digit ? u"%d" : u"%08d", pRec->dwHFE_StartNumber);
  SetDlgItemTextW(hDlg, kStartNumber, szText);
}

// Sets the check boxes, start number, pages and colour from the record. The definition combo is
// selected separately through SelectDefinition.
void ShowAll(HWND hDlg, const OEMDEV *pRec) {
  Page_CheckItem(hDlg, kHeader, pRec->bHFE_PrintHeader != 0);
  Page_CheckItem(hDlg, kFooter, pRec->bHFE_PrintFooter != 0);
  ShowStartNumber(hDlg, pRec);
  Page_SelectRowValue(hDlg, kPages, pRec->nHFE_PagetoPrint);
  Page_SelectRowValue(hDlg, kColor, pRec->nHFE_TextColor);
}

// Sets the text of sub-item nColumn in row nRow. Column 0 holds the row labels and is never
// changed here.
void SetCell(HWND hList, int nRow, int nColumn, LPCWSTR pszText) {
  LVITEMW item = {};
  item.iSubItem = nColumn;
  item.pszText = const_cast<LPWSTR>(pszText);
  SendMessageW(hList, LVM_SETITEMTEXTW, WPARAM(nRow), reinterpret_cast<LPARAM>(&item));
}

// Reapplied at the end of each handler so that rights-based disabling always has the last word
// over the controls' states.
void ApplyLock(HWND hDlg, const PageContext *pPage) { Dlg_DisableWithoutRights(hDlg, pPage, kLocked); }

}  // namespace

// Builds the three columns only when bBuildColumns is set, which Init does once. The five rows are
// rebuilt on every call, and columns 1 and 2 are filled from the device record of the chosen
// definition.
void Stamp_FillHeaderFooterDetails(HWND hDlg, const PageContext *pPage, BOOL bBuildColumns) {
  HWND hList = GetDlgItem(hDlg, kDetails);
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  // The list is checked before anything else. pRec may still be null; it is handled where the
  // definition index is looked up.
  if (!hList) return;
  if (bBuildColumns) {
    // Clearing HDS_BUTTONS keeps the column headers from acting as clickable buttons.
    if (HWND hHeader = reinterpret_cast<HWND>(SendMessageW(hList, LVM_GETHEADER, 0, 0)))
      SetWindowLongW(hHeader, GWL_STYLE, GetWindowLongW(hHeader, GWL_STYLE) & ~LONG(HDS_BUTTONS));
    RECT rc = {};
    GetClientRect(hList, &rc);
    static const char *const kColumns[] = {"HFE_Detail_PrintItem", "HFE_Detail_Header", "HFE_Detail_Footer"};
    for (int i = 0; i < 3; ++i) {
      LVCOLUMNW column = {};
      column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
      column.fmt = LVCFMT_LEFT;
      // Each column gets a third of the client width; a 300-pixel list gives three 100-pixel
      // columns.
      column.cx = (rc.right - rc.left) / 3;
      column.pszText = const_cast<LPWSTR>(Stamp_GetHeaderFooterText(kColumns[i]));
      column.iSubItem = i;
      SendMessageW(hList, LVM_INSERTCOLUMNW, WPARAM(i), reinterpret_cast<LPARAM>(&column));
    }
  }
  // Deleting and re-inserting keeps the fixed row order: text, date/time, serial number, job
  // number, user name.
  SendMessageW(hList, LVM_DELETEALLITEMS, 0, 0);
  static const char *const kRows[] = {"HFE_Detail_String", "HFE_Detail_DateTime", "HFE_Detail_SerialNum",
                                      "HFE_Detail_JobNum", "HFE_Detail_UserName"};
  for (int i = 0; i < 5; ++i) {
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = const_cast<LPWSTR>(Stamp_GetHeaderFooterText(kRows[i]));
    SendMessageW(hList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  const DeviceStampData *pData = Stamp_GetDeviceStamps(pPage);
  auto all = [&](LPCWSTR pszText) {
    for (int i = 0; i < 5; ++i) SetCell(hList, i, 1, pszText), SetCell(hList, i, 2, pszText);
  };
  // When the device was never read, every cell shows the "unknown" text. When it reported no
  // definitions, every cell is left blank.
  if (!pData->bFetched) return all(Stamp_GetHeaderFooterText("HFE_Detail_Unknown"));
  if (pData->bNoneDefined) return all(u"");
  // The record is picked by the row position of the chosen value, not by the value itself. A value
  // matching the fourth row reads Records[3]. No match (-1), a missing record, or a position of 20
  // or more falls back to Records[0].
  const int nIndex = pRec ? DefinitionIndex(pRec->nHFE_DevSetting) : -1;
  const DeviceHeaderFooter &d = pData->Records[nIndex < 0 || nIndex >= STAMP_DEVICE_RECORDS ? 0 : nIndex];
  const LPCWSTR pszOn = Stamp_GetHeaderFooterText("HFE_Detail_ON"), pszOff = Stamp_GetHeaderFooterText("HFE_Detail_OFF");
  // A definition the device does not hold shows "OFF" in every cell.
  if (!d.bDefined) return all(pszOff);
  WCHAR szDate[STAMP_PREVIEW_CCH] = {};
  // The time part is included only when nTimeFormat is nonzero.
  Stamp_FormatDateTimePreview(d.nDateFormat, d.nTimeFormat, d.nTimeFormat != 0, szDate, STAMP_PREVIEW_CCH);
  // Both arrays follow the order of rows 1 to 4: date/time, serial, job, user.
  const BYTE header[] = {d.bHeaderDateTime, d.bHeaderSerialNum, d.bHeaderJobNum, d.bHeaderUserName};
  const BYTE footer[] = {d.bFooterDateTime, d.bFooterSerialNum, d.bFooterJobNum, d.bFooterUserName};
  SetCell(hList, 0, 1, d.szHeader);
  SetCell(hList, 0, 2, d.szFooter);
  // The date/time row shows the formatted preview in place of "ON".
  SetCell(hList, 1, 1, header[0] ? szDate : pszOff);
  SetCell(hList, 1, 2, footer[0] ? szDate : pszOff);
  // Here i runs from 1 to 3 and fills rows 2 to 4 with ON or OFF.
  for (int i = 1; i < 4; ++i) {
    SetCell(hList, i + 1, 1, header[i] ? pszOn : pszOff);
    SetCell(hList, i + 1, 2, footer[i] ? pszOn : pszOff);
  }
}

namespace {

// The order matters here. The device definitions are fetched before FillDefinitions so the combo
// shows the renamed rows. The lists are filled before selecting, and the cancel backup is taken
// only after every control shows the record.
INT_PTR Init(HWND hDlg, PageContext *pPage) {
  ReplaceDlgDispStringCmnItem(hDlg, g_DispStr_Property_0, 0, nullptr);
  ReplaceDlgDispString(hDlg, g_DispStr_Dlg_HeaderFooterEdit);
  Hint_StoreStopIconRects(hDlg, g_StopIconTable);
  Stamp_FetchDeviceHeaderFooters(hDlg, pPage);  // a failed read clears the fetched and none-defined flags
  Hint_RecreateStopIconTooltips(hDlg);
  g_hHeaderFooterTooltip = Hint_CreateTooltipWindow(hDlg);
  FillDefinitions(hDlg);
  Stamp_FillOptionList(hDlg, kPages, g_Opt_HFE_PagetoPrint);
  Stamp_FillOptionList(hDlg, kColor, g_Opt_HFE_TextColor);
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (pRec) SelectDefinition(hDlg, pRec->nHFE_DevSetting);
  Stamp_FillHeaderFooterDetails(hDlg, pPage, TRUE);
  if (pRec) ShowAll(hDlg, pRec);
  ApplyLock(hDlg, pPage);
  Dlg_TakeCancelBackup(pPage);
  Dlg_CheckConstraints(hDlg, g_hHeaderFooterTooltip, 0);
  return TRUE;
}

// Copies the selections into the record. A missing selection calls Stamp_KeepOpen and returns
// without ending the dialog, while fields already written stay written. The start number is not
// touched here; the distribution dialog stores it.
INT_PTR Ok(HWND hDlg, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return EndDialog(hDlg, IDOK), TRUE;
  int nValue = 0;
  if (!SelectedDefinition(hDlg, &nValue)) return Stamp_KeepOpen(hDlg, kDefinition), TRUE;
  pRec->nHFE_DevSetting = int16_t(nValue);
  pRec->bHFE_PrintHeader = Page_IsChecked(hDlg, kHeader) ? 1 : 0;
  pRec->bHFE_PrintFooter = Page_IsChecked(hDlg, kFooter) ? 1 : 0;
  const OptionValueRow *pPages = Page_SelectedRow(hDlg, kPages);
  if (!pPages) return Stamp_KeepOpen(hDlg, kPages), TRUE;
  pRec->nHFE_PagetoPrint = uint8_t(pPages->nValue);
  const OptionValueRow *pColor = Page_SelectedRow(hDlg, kColor);
  if (!pColor) return Stamp_KeepOpen(hDlg, kColor), TRUE;
  pRec->nHFE_TextColor = int16_t(pColor->nValue);
  EndDialog(hDlg, IDOK);
  return TRUE;
}

// Resets only the header/footer fields, including start number and digit, from the default record.
// It refills the details without rebuilding the columns.
INT_PTR Default(HWND hDlg, PageContext *pPage) {
  Ui_FocusControl(hDlg, kDefaultButton);
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const OEMDEV *pDef = Ui_LoadDefaultOemDev(pPage);
  if (!pRec || !pDef) return TRUE;
  pRec->nHFE_DevSetting = pDef->nHFE_DevSetting;
  pRec->bHFE_PrintHeader = pDef->bHFE_PrintHeader;
  pRec->bHFE_PrintFooter = pDef->bHFE_PrintFooter;
  pRec->dwHFE_StartNumber = pDef->dwHFE_StartNumber;
  pRec->bHFE_Digit = pDef->bHFE_Digit;
  pRec->nHFE_PagetoPrint = pDef->nHFE_PagetoPrint;
  pRec->nHFE_TextColor = pDef->nHFE_TextColor;
  SelectDefinition(hDlg, pRec->nHFE_DevSetting);
  Stamp_FillHeaderFooterDetails(hDlg, pPage, FALSE);
  ShowAll(hDlg, pRec);
  Dlg_CheckConstraints(hDlg, g_hHeaderFooterTooltip, 0);
  ApplyLock(hDlg, pPage);
  return TRUE;
}

// Stores the new check state first so the constraint check sees it. On refusal both the field and
// the box return to the old state: checking the header sets bHFE_PrintHeader to 1, and a refusal
// puts back 0 and unchecks the box.
INT_PTR Check(HWND hDlg, PageContext *pPage, int nCheck) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return TRUE;
  const bool bHeader = nCheck == kHeader;
  const uint8_t bOld = bHeader ? pRec->bHFE_PrintHeader : pRec->bHFE_PrintFooter;
  const uint8_t bNew = Page_IsChecked(hDlg, nCheck) ? 1 : 0;
  if (bHeader) pRec->bHFE_PrintHeader = bNew;
  else pRec->bHFE_PrintFooter = bNew;
  if (Dlg_IsRefused(Dlg_CheckConstraints(hDlg, g_hHeaderFooterTooltip, nCheck))) {
    if (bHeader) pRec->bHFE_PrintHeader = bOld;
    else pRec->bHFE_PrintFooter = bOld;
    Page_CheckItem(hDlg, nCheck, bOld);
  }
  ApplyLock(hDlg, pPage);
  return TRUE;
}

// Same write, check and revert pattern as Check. The details are refilled either way, so the list
// follows the selection that remains.
INT_PTR DefinitionChosen(HWND hDlg, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  int nValue = 0;
  if (!pRec || !SelectedDefinition(hDlg, &nValue)) return TRUE;
  const int16_t nOld = pRec->nHFE_DevSetting;
  pRec->nHFE_DevSetting = int16_t(nValue);
  if (Dlg_IsRefused(Dlg_CheckConstraints(hDlg, g_hHeaderFooterTooltip, kDefinition))) {
    pRec->nHFE_DevSetting = nOld;
    SelectDefinition(hDlg, nOld);
  }
  Stamp_FillHeaderFooterDetails(hDlg, pPage, FALSE);
  ApplyLock(hDlg, pPage);
  return TRUE;
}

INT_PTR ListChosen(HWND hDlg, PageContext *pPage, int nList) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const OptionValueRow *pRow = Page_SelectedRow(hDlg, nList);
  if (!pRec || !pRow) return TRUE;
  // An int holds both the uint8_t page value and the int16_t colour value for the revert.
  const int nOld = nList == kPages ? pRec->nHFE_PagetoPrint : pRec->nHFE_TextColor;
  if (nList == kPages) pRec->nHFE_PagetoPrint = uint8_t(pRow->nValue);
  else pRec->nHFE_TextColor = int16_t(pRow->nValue);
  if (Dlg_IsRefused(Dlg_CheckConstraints(hDlg, g_hHeaderFooterTooltip, nList))) {
    if (nList == kPages) pRec->nHFE_PagetoPrint = uint8_t(nOld);
    else pRec->nHFE_TextColor = int16_t(nOld);
    Page_SelectRowValue(hDlg, nList, nOld);
  }
  ApplyLock(hDlg, pPage);
  return TRUE;
}

// Sets the work area's target before opening the dialog so the distribution dialog edits the
// header/footer fields. Only an OK redraws the number, because that dialog restores the record
// itself on Cancel.
INT_PTR EditStartNumber(HWND hDlg, PageContext *pPage) {
  if (PageWorkArea *pWork = Ui_GetPageWorkArea(pPage)) pWork->byDistNumberTarget = STAMP_TARGET_HEADER_FOOTER;
  if (MyDialogBox(g_UiModule.hDlgRes, hDlg, STAMP_DLG_DISTRIBUTION_NUMBER, Stamp_DistributionNumberDlgProc,
                  reinterpret_cast<LPARAM>(pPage)) == IDOK)
    if (const OEMDEV *pRec = Ui_GetOemDev(pPage)) ShowStartNumber(hDlg, pRec);
  return TRUE;
}

BOOL DrawItem(HWND hDlg, const DRAWITEMSTRUCT *pDis) {
  switch (pDis->CtlID) {
    case kDefinition:
      Auth_DrawMarkedComboItem(hDlg, pDis);  // "*" before a definition the device holds
      return TRUE;
    case kPages:
      Page_DrawListItem(hDlg, pDis);
      return TRUE;
    case kColor:
      Stamp_DrawColorSwatchItem(hDlg, pDis, FALSE);
      return TRUE;
    case 2283:
    case 2284:
    case 2285:
      // The three stop-icon controls are drawn from g_StopIconTable, whose rectangles Init stored.
      Hint_DrawStopIcons(hDlg, int(pDis->CtlID), pDis, g_StopIconTable);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// Dlg_RunDetailFront sees each message first and, when it handles one, its result is returned at
// once. Dlg_DetailContext gives the page context that the handlers use.
INT_PTR CALLBACK Stamp_HeaderFooterDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Ui_EnsureUiLoaded();
  INT_PTR result = FALSE;
  if (Dlg_RunDetailFront(STAMP_DLG_HEADER_FOOTER, kHelp, hDlg, uMsg, wParam, lParam, &result)) return result;
  PageContext *pPage = Dlg_DetailContext(hDlg, uMsg, lParam);
  switch (uMsg) {
    case WM_INITDIALOG:
      return Init(hDlg, pPage);
    case WM_MEASUREITEM: {
      auto *pMis = reinterpret_cast<MEASUREITEMSTRUCT *>(lParam);
      if (!pMis || (pMis->CtlID != UINT(kDefinition) && pMis->CtlID != UINT(kPages) && pMis->CtlID != UINT(kColor)))
        return FALSE;
      // The three owner-drawn combos get 16-pixel items.
      pMis->itemHeight = 16;
      return TRUE;
    }
    case WM_DRAWITEM:
      return lParam ? DrawItem(hDlg, reinterpret_cast<const DRAWITEMSTRUCT *>(lParam)) : FALSE;
    case WM_COMMAND:
      if (!pPage) return FALSE;
      // The whole wParam is compared. A button click has a notification code of 0, so it equals
      // the bare control id, while combo selections are matched through MAKEWPARAM.
      switch (wParam) {
        case IDOK: return Ok(hDlg, pPage);
        case IDCANCEL: Dlg_CancelDetail(hDlg, pPage); return TRUE;
        case 9: Ui_ShowHelp(hDlg, HELP_CONTEXT, 4600); return TRUE;
        case kDefaultButton: return Default(hDlg, pPage);
        case kHeader:
        case kFooter: return Check(hDlg, pPage, int(wParam));
        case kStartEdit: return EditStartNumber(hDlg, pPage);
        case MAKEWPARAM(kDefinition, CBN_SELENDOK): return DefinitionChosen(hDlg, pPage);
        case MAKEWPARAM(kPages, CBN_SELENDOK): return ListChosen(hDlg, pPage, kPages);
        case MAKEWPARAM(kColor, CBN_SELENDOK): return ListChosen(hDlg, pPage, kColor);
        default: return FALSE;
      }
    default:
      return FALSE;
  }
}
