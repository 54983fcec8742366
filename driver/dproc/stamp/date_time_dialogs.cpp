// The Date/Time format dialog (template 2083), which edits the format record
// of the copy-protect pattern or of the date stamp, and the Date/Time/Page
// Edit dialog (template 2055, or 191 without colours, positions and format)
// of the date stamp and the page numbers.
#include <win/commctrl.h>
#include <win/winhelp.h>

#include <cstdlib>
#include <cstring>

#include "constraints/feature_table.h"
#include "dialog_helpers.h"
#include "dialogs/detail_front.h"
#include "dproc.h"
#include "hints.h"
#include "number_text.h"
#include "queries.h"
#include "sheet/page_items.h"
#include "sheet_state.h"
#include "stamp/stamp_dialogs.h"
#include "ui_queries.h"
#include "ui_tables.h"

namespace {

// Both dialogs use this identifier for their Default button, and each help table maps it to
// context 9510.
constexpr int kDefaultButton = 1032;

// ---- Date/Time format ---------------------------------------------------------------

constexpr int kDate = 2084, kDateList = 2085, kTimeCheck = 2086, kTimeList = 2087, kPreviewLabel = 2088,
              kPreview = 2089;
// Pairs of control identifier and help context, ended by a zero pair; each list shares the context
// of the control it goes with.
const DWORD kFormatHelp[] = {kDate,         5910, kDateList, 5910, kTimeCheck,     5920, kTimeList, 5920,
                             kPreviewLabel, 5930, kPreview,  5930, kDefaultButton, 9510, 0,         0};
// Passed to Dlg_DisableWithoutRights at the end of every preview refresh, so these controls are
// locked again after each change.
const int kFormatLocked[] = {kDate, kDateList, kTimeCheck, kTimeList, kPreviewLabel, kPreview, kDefaultButton};

// Its own Cancel copy: the dialog opens from other dialogs that keep the
// sheet's backup for themselves.
OEMDEV g_DateTimeCancel;
// Created in FormatInit and handed to each constraint check of this dialog, which shows its hints
// through it.
HWND g_hDateTimeTooltip;

// Only moves the controls to the record's values; it runs no constraint check and draws no
// preview, so callers follow it with ShowFormatPreview.
void SelectFormat(HWND hDlg, const DateTimeFormatInfo *pFmt) {
  Page_SelectRowValue(hDlg, kDateList, pFmt->wDateFormat);
  Page_SelectRowValue(hDlg, kTimeList, pFmt->wTimeFormat);
  Page_CheckItem(hDlg, kTimeCheck, pFmt->bTimeFormat != 0);
}

// The preview text comes from the selected rows' text and the checkbox, while the time list's
// enabling follows the edited record's own time flag, so handlers write the record before calling
// this.
void ShowFormatPreview(HWND hDlg, const PageContext *pPage) {
  const OptionValueRow *pDate = Page_SelectedRow(hDlg, kDateList);
  const OptionValueRow *pTime = Page_SelectedRow(hDlg, kTimeList);
  WCHAR szPreview[STAMP_PREVIEW_CCH] = {};
  const BOOL bTimeOn = Page_IsChecked(hDlg, kTimeCheck);
  // A preview is composed only with a date row and either a time row or the time box cleared; for
  // example a selected date row, no time row and a cleared box compose with empty time text. In
  // any other case the preview is cleared.
  if (pDate && (pTime || !bTimeOn))
    Stamp_ComposeDateTimePreview(pDate->szText, pTime ? pTime->szText : u"", bTimeOn, szPreview, STAMP_PREVIEW_CCH);
  SetDlgItemTextW(hDlg, kPreview, szPreview);
  // With no edited record the time list is disabled, as when its flag is off.
  const DateTimeFormatInfo *pFmt = Stamp_GetEditedDateTimeFormat(pPage);
  const BOOL bTime = pFmt && pFmt->bTimeFormat != 0;
  if (bTime) Ui_EnableIfVisible(GetDlgItem(hDlg, kTimeList), TRUE);
  else EnableWindow(GetDlgItem(hDlg, kTimeList), FALSE);
  Dlg_DisableWithoutRights(hDlg, pPage, kFormatLocked);
}

// The record is copied before any control can change it, and both lists are filled before
// SelectFormat picks rows in them.
INT_PTR FormatInit(HWND hDlg, PageContext *pPage) {
  ReplaceDlgDispStringCmnItem(hDlg, g_DispStr_Property_0, 0, nullptr);
  ReplaceDlgDispString(hDlg, g_DispStr_Dlg_DateTimeFormat);
  Hint_RecreateStopIconTooltips(hDlg);
  g_hDateTimeTooltip = Hint_CreateTooltipWindow(hDlg);
  // IDCANCEL copies this snapshot back over the whole OEMDEV record, so every change made since
  // this point is undone, not only the format members.
  if (const OEMDEV *pRec = Ui_GetOemDev(pPage)) g_DateTimeCancel = *pRec;
  Stamp_FillOptionList(hDlg, kDateList, g_Opt_DateFormat);
  Stamp_FillOptionList(hDlg, kTimeList, g_Opt_TimeFormat);
  if (const DateTimeFormatInfo *pFmt = Stamp_GetEditedDateTimeFormat(pPage)) SelectFormat(hDlg, pFmt);
  ShowFormatPreview(hDlg, pPage);
  return TRUE;
}

// With no edited record the dialog just closes with IDOK. Otherwise the members are written one at
// a time, so if the time list has no selection the date member is already stored while
// Stamp_KeepOpen keeps the dialog open.
INT_PTR FormatOk(HWND hDlg, PageContext *pPage) {
  DateTimeFormatInfo *pFmt = Stamp_GetEditedDateTimeFormat(pPage);
  if (!pFmt) return EndDialog(hDlg, IDOK), TRUE;
  const OptionValueRow *pDate = Page_SelectedRow(hDlg, kDateList);
  if (!pDate) return Stamp_KeepOpen(hDlg, kDateList), TRUE;
  // The row value is cut to 16 bits to fit the member.
  pFmt->wDateFormat = uint16_t(pDate->nValue);
  const OptionValueRow *pTime = Page_SelectedRow(hDlg, kTimeList);
  if (!pTime) return Stamp_KeepOpen(hDlg, kTimeList), TRUE;
  pFmt->wTimeFormat = uint16_t(pTime->nValue);
  pFmt->bTimeFormat = Page_IsChecked(hDlg, kTimeCheck) ? 1 : 0;
  EndDialog(hDlg, IDOK);
  return TRUE;
}

// The default format is chosen by the work area's target: with STAMP_TARGET_COPY_PROTECT the
// defaults' CP_DateTime is taken, with any other target or no work area DPE_DateTime. The lists
// are refilled before the selection, then all constraints are checked, with 0 naming no single
// control, before the preview is redrawn.
INT_PTR FormatDefault(HWND hDlg, PageContext *pPage) {
  Ui_FocusControl(hDlg, kDefaultButton);
  DateTimeFormatInfo *pFmt = Stamp_GetEditedDateTimeFormat(pPage);
  const OEMDEV *pDef = Ui_LoadDefaultOemDev(pPage);
  const PageWorkArea *pWork = Ui_GetPageWorkArea(pPage);
  if (!pFmt || !pDef) return TRUE;
  *pFmt = pWork && pWork->byDateTimeTarget == STAMP_TARGET_COPY_PROTECT ? pDef->CP_DateTime : pDef->DPE_DateTime;
  Stamp_FillOptionList(hDlg, kDateList, g_Opt_DateFormat);
  Stamp_FillOptionList(hDlg, kTimeList, g_Opt_TimeFormat);
  SelectFormat(hDlg, pFmt);
  Dlg_CheckConstraints(hDlg, g_hDateTimeTooltip, 0);
  ShowFormatPreview(hDlg, pPage);
  return TRUE;
}

// The record takes the new flag before the constraint check runs; if the check refuses it, both
// the record member and the checkbox go back to the old flag.
INT_PTR FormatTimeCheck(HWND hDlg, PageContext *pPage) {
  DateTimeFormatInfo *pFmt = Stamp_GetEditedDateTimeFormat(pPage);
  if (!pFmt) return TRUE;
  const int32_t bOld = pFmt->bTimeFormat;
  pFmt->bTimeFormat = Page_IsChecked(hDlg, kTimeCheck) ? 1 : 0;
  if (Dlg_IsRefused(Dlg_CheckConstraints(hDlg, g_hDateTimeTooltip, kTimeCheck))) {
    pFmt->bTimeFormat = bOld;
    Page_CheckItem(hDlg, kTimeCheck, bOld != 0);
  }
  ShowFormatPreview(hDlg, pPage);
  return TRUE;
}

// Serves both lists: nList decides which member is written, and a refused change puts back both
// the member and the list's selection.
INT_PTR FormatList(HWND hDlg, PageContext *pPage, int nList) {
  DateTimeFormatInfo *pFmt = Stamp_GetEditedDateTimeFormat(pPage);
  const OptionValueRow *pRow = Page_SelectedRow(hDlg, nList);
  if (!pFmt || !pRow) return TRUE;
  const bool bDate = nList == kDateList;
  // The conditional on two members of the same type yields an lvalue, so the following lines write
  // straight into the chosen member.
  const uint16_t wOld = bDate ? pFmt->wDateFormat : pFmt->wTimeFormat;
  (bDate ? pFmt->wDateFormat : pFmt->wTimeFormat) = uint16_t(pRow->nValue);
  if (Dlg_IsRefused(Dlg_CheckConstraints(hDlg, g_hDateTimeTooltip, nList))) {
    (bDate ? pFmt->wDateFormat : pFmt->wTimeFormat) = wOld;
    Page_SelectRowValue(hDlg, nList, wOld);
  }
  ShowFormatPreview(hDlg, pPage);
  return TRUE;
}

// ---- Date/Time/Page Edit ----------------------------------------------------------

constexpr int kDateCheck = 2237, kDatePages = 2238, kDateColor = 2064, kDatePosition = 2066;
// The format preview and the button that opens the format dialog; both exist only in the extended
// template.
constexpr int kFormatPreview = 2059, kDateEdit = 2060;
constexpr int kPageCheck = 2239, kStartPage = 2240, kStartNum = 2241, kStartPageSpin = 1376, kStartNumSpin = 1378;
constexpr int kCoverCheck = 2077, kCover = 1051, kPageColor = 2080, kPagePosition = 2082;
// PageCheck passes these to the constraint check in place of the checkboxes' own identifiers.
constexpr int kFeatureDate = 2113, kFeaturePage = 2114;
// The range of the start page and start number: it bounds the spins and ReadNumber's accepted
// values, and its five digits set the edits' text limit.
constexpr int kNumberMin = 1, kNumberMax = 99999;
// Control and help-context pairs, ended by a zero pair; labels, edits and spins of one setting
// share its context.
const DWORD kPageHelp[] = {2237, 4410, 2058, 4420, 2060, 4430, 1041, 4440, 2238, 4440, 2063, 4450, 2064, 4450,
                           2065, 4460, 2066, 4460, 2239, 4500, 1604, 4510, 2240, 4510, 1376, 4510, 1390, 4510,
                           1606, 4520, 2241, 4520, 1378, 4520, 1392, 4520, 2077, 4530, 1051, 4530, 2079, 4540,
                           2080, 4540, 2081, 4550, 2082, 4550, 1032, 9510, 0,    0};
// Passed to Dlg_DisableWithoutRights as the last step of UpdatePage.
const int kPageLocked[] = {1703, 2237, 2058, 2059, 1041, 2238, 2063, 2064, 2065, 2066, 1704, 2239, 1604, 2240,
                           1376, 1390, 1606, 2241, 1378, 1392, 2077, 1051, 2079, 2080, 2081, 2082, 1032};

// Created in PageInit and passed to every constraint check of this dialog.
HWND g_hDateTimePageTooltip;

// The template in use: the dialog's own identifier, else the model's.
int TemplateOf(HWND hDlg) {
  // A dialog whose own identifier is neither page template takes the template named by
  // Stamp_DateTimePageTemplate.
  const int nId = int(GetWindowLongPtrW(hDlg, GWLP_ID));
  return nId == STAMP_DLG_DATETIME_PAGE || nId == STAMP_DLG_DATETIME_PAGE_BASIC ? nId : Stamp_DateTimePageTemplate();
}
// Only the extended template has the colour and position lists and the format preview; the code
// reads or enables them only when this holds.
bool IsExtended(HWND hDlg) { return TemplateOf(hDlg) == STAMP_DLG_DATETIME_PAGE; }

// A list's row value goes into its member through the low byte.
int16_t WithLowByte(int16_t nMember, int nValue) { return int16_t((nMember & 0xFF00) | (nValue & 0xFF)); }

// Keeps the edit and its spin at the same value. The buffer holds any 32-bit value in decimal, and
// setting the edit text sends EN_CHANGE, so PageNumberChange runs for it.
void ShowNumber(HWND hDlg, int nEdit, int nSpin, int32_t nValue) {
  WCHAR szText[16];
  wsprintfW(szText, u"%d", nValue);
  SetDlgItemTextW(hDlg, nEdit, szText);
  SendDlgItemMessageW(hDlg, nSpin, UDM_SETPOS32, 0, LPARAM(nValue));
}

// The number of an edit (its leading digits); FALSE outside 1 to 99999.
BOOL ReadNumber(HWND hDlg, int nEdit, int32_t *pnValue) {
  WCHAR szText[65] = {};
  GetDlgItemTextW(hDlg, nEdit, szText, 65);
  int64_t n = 0;
  int nDigits = 0;
  // At most ten digits are read, so n cannot overflow; for example "12a" gives 12, while "", "0",
  // " 5" and "100000" give FALSE.
  for (const WCHAR *p = szText; *p >= u'0' && *p <= u'9' && nDigits < 10; ++p, ++nDigits) n = n * 10 + (*p - u'0');
  if (nDigits == 0 || n < kNumberMin || n > kNumberMax) return FALSE;
  *pnValue = int32_t(n);
  return TRUE;
}

// Cst_EnableControlByFeature decides the control's state from bEnable and the feature rows; each
// label then follows its result, being enabled only if visible.
void EnableByFeature(HWND hDlg, int nTemplate, int nControl, BOOL bEnable, std::initializer_list<int> labels) {
  const int bOn = Cst_EnableControlByFeature(hDlg, nTemplate, nControl, g_pFeatureRows, bEnable);
  for (int nLabel : labels) {
    if (bOn) Ui_EnableIfVisible(GetDlgItem(hDlg, nLabel), TRUE);
    else EnableWindow(GetDlgItem(hDlg, nLabel), FALSE);
  }
}

// The enabling follows the record's date and page flags, not the checkboxes, so every handler
// stores the record before calling this; the cover list is the exception and follows its checkbox.
void UpdatePage(HWND hDlg, const PageContext *pPage) {
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return;
  const int nTemplate = TemplateOf(hDlg);
  const bool bExtended = nTemplate == STAMP_DLG_DATETIME_PAGE;
  const DateTimePageNoInfo dt = pRec->DateTimePageNo;
  // The preview shows the record's DPE_DateTime, so it reflects what the format dialog stored.
  if (bExtended) {
    WCHAR szPreview[STAMP_PREVIEW_CCH] = {};
    const DateTimeFormatInfo fmt = pRec->DPE_DateTime;
    Stamp_FormatDateTimePreview(fmt.wDateFormat, fmt.wTimeFormat, fmt.bTimeFormat != 0, szPreview, STAMP_PREVIEW_CCH);
    SetDlgItemTextW(hDlg, kFormatPreview, szPreview);
  }
  const BOOL bDate = dt.bDateTime != 0, bPage = dt.bPageNo != 0;
  if (bExtended) {
    EnableByFeature(hDlg, nTemplate, kFormatPreview, bDate, {2058});
    EnableByFeature(hDlg, nTemplate, kDateEdit, bDate, {});
    EnableByFeature(hDlg, nTemplate, kDatePages, bDate, {1041});
    EnableByFeature(hDlg, nTemplate, kDateColor, bDate, {2063});
    EnableByFeature(hDlg, nTemplate, kDatePosition, bDate, {2065});
  } else {
    EnableByFeature(hDlg, nTemplate, kDatePages, bDate, {1041});
  }
  EnableByFeature(hDlg, nTemplate, kStartPage, bPage, {1604, 1376, 1390});
  EnableByFeature(hDlg, nTemplate, kStartNum, bPage, {1606, 1378, 1392});
  // The cover list is enabled only when its checkbox is both enabled by feature and checked; a
  // checked box that the feature rows disable leaves the list disabled.
  const int bCover = Cst_EnableControlByFeature(hDlg, nTemplate, kCoverCheck, g_pFeatureRows, bPage);
  if (bCover && Page_IsChecked(hDlg, kCoverCheck)) Ui_EnableIfVisible(GetDlgItem(hDlg, kCover), TRUE);
  else EnableWindow(GetDlgItem(hDlg, kCover), FALSE);
  if (bExtended) {
    EnableByFeature(hDlg, nTemplate, kPageColor, bPage, {2079});
    EnableByFeature(hDlg, nTemplate, kPagePosition, bPage, {2081});
  }
  // Runs after all feature enabling, so the controls it disables stay disabled whatever the flags
  // say.
  Dlg_DisableWithoutRights(hDlg, pPage, kPageLocked);
}

// Only sets values; enabling is left to UpdatePage, which every caller runs next.
void ShowAll(HWND hDlg, const OEMDEV *pRec) {
  const DateTimePageNoInfo dt = pRec->DateTimePageNo;
  Page_CheckItem(hDlg, kDateCheck, dt.bDateTime != 0);
  Page_SelectRowValue(hDlg, kDatePages, dt.nDT_PagetoPrint);
  Page_SelectRowValue(hDlg, kDateColor, dt.nDT_Color);
  Page_SelectRowValue(hDlg, kDatePosition, dt.nDT_Position);
  Page_CheckItem(hDlg, kPageCheck, dt.bPageNo != 0);
  ShowNumber(hDlg, kStartPage, kStartPageSpin, dt.nPN_StartPage);
  ShowNumber(hDlg, kStartNum, kStartNumSpin, dt.nPN_StartNum);
  Page_CheckItem(hDlg, kCoverCheck, dt.bPN_PrintCoverCK != 0);
  Page_SelectRowValue(hDlg, kCover, dt.nPN_PrintCover);
  Page_SelectRowValue(hDlg, kPageColor, dt.nPN_PrintNumColor);
  Page_SelectRowValue(hDlg, kPagePosition, dt.nPN_PrintNumPos);
}

// The order matters: constraints are checked and hints shown before the cancel backup is taken,
// the lists are filled before ShowAll selects rows in them, and ShowAll sets the cover checkbox
// before UpdatePage reads it.
INT_PTR PageInit(HWND hDlg, PageContext *pPage) {
  const int nTemplate = TemplateOf(hDlg);
  ReplaceDlgDispStringCmnItem(hDlg, g_DispStr_Property_0, 0, nullptr);
  ReplaceDlgDispString(hDlg, g_DispStr_Dlg_DateTimePageEdit);
  Hint_RecreateStopIconTooltips(hDlg);
  g_hDateTimePageTooltip = Hint_CreateTooltipWindow(hDlg);
  Hint_StoreStopIconRects(hDlg, g_StopIconTable);
  Dlg_CheckConstraints(hDlg, g_hDateTimePageTooltip, 0);
  Dlg_ShowHints(hDlg, pPage, nTemplate);
  Dlg_TakeCancelBackup(pPage);
  // Five characters are enough for kNumberMax, so longer numbers cannot be typed.
  for (const int *p : {&kStartPage, &kStartNum}) SendDlgItemMessageW(hDlg, *p, EM_LIMITTEXT, 5, 0);
  // Each spin is tied to its edit, counts in decimal and covers the same range that ReadNumber
  // accepts.
  for (int nSpin : {kStartPageSpin, kStartNumSpin}) {
    SendDlgItemMessageW(hDlg, nSpin, UDM_SETBUDDY, WPARAM(GetDlgItem(hDlg, nSpin == kStartPageSpin ? kStartPage : kStartNum)), 0);
    SendDlgItemMessageW(hDlg, nSpin, UDM_SETBASE, 10, 0);
    SendDlgItemMessageW(hDlg, nSpin, UDM_SETRANGE32, kNumberMin, kNumberMax);
  }
  Stamp_FillOptionList(hDlg, kDatePages, g_Opt_DPE_DateTimePagetoPrint);
  Stamp_FillOptionList(hDlg, kDateColor, g_Opt_DPE_DateTimeColor);
  Stamp_FillOptionList(hDlg, kDatePosition, g_Opt_DPE_DateTimePosition);
  Stamp_FillOptionList(hDlg, kCover, g_Opt_DPE_PageNumPrintCover);
  Stamp_FillOptionList(hDlg, kPageColor, g_Opt_DPE_PageNumColor);
  Stamp_FillOptionList(hDlg, kPagePosition, g_Opt_DPE_PageNumPosition);
  if (const OEMDEV *pRec = Ui_GetOemDev(pPage)) ShowAll(hDlg, pRec);
  UpdatePage(hDlg, pPage);
  return TRUE;
}

// Everything is gathered into the copy dt. When a list has no selection or a number is out of
// range, what was gathered so far is stored, the dialog stays open and the rest of the record
// keeps its old values. The basic template skips the colours and positions, which keep the
// record's values.
INT_PTR PageOk(HWND hDlg, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return EndDialog(hDlg, IDOK), TRUE;
  const bool bExtended = IsExtended(hDlg);
  DateTimePageNoInfo dt = pRec->DateTimePageNo;
  // Writes the gathered copy back over the record's whole date/time/page block.
  auto store = [&]() { pRec->DateTimePageNo = dt; };
  auto take = [&](int nList, int16_t *pMember) -> BOOL {
    const OptionValueRow *pRow = Page_SelectedRow(hDlg, nList);
    // Stores, keeps the dialog open on this list and reports failure; each caller then returns
    // TRUE without ending the dialog.
    if (!pRow) return store(), Stamp_KeepOpen(hDlg, nList), FALSE;
    *pMember = WithLowByte(*pMember, pRow->nValue);
    return TRUE;
  };
  dt.bDateTime = Page_IsChecked(hDlg, kDateCheck) ? 1 : 0;
  int16_t n = dt.nDT_PagetoPrint;
  if (!take(kDatePages, &n)) return TRUE;
  dt.nDT_PagetoPrint = n;
  if (bExtended) {
    n = dt.nDT_Color;
    if (!take(kDateColor, &n)) return TRUE;
    dt.nDT_Color = n;
    n = dt.nDT_Position;
    if (!take(kDatePosition, &n)) return TRUE;
    dt.nDT_Position = n;
  }
  dt.bPageNo = Page_IsChecked(hDlg, kPageCheck) ? 1 : 0;
  int32_t nNumber = 0;
  // An empty, non-numeric or out-of-range start page or number keeps the dialog open on that edit,
  // with the members read before it already stored.
  if (!ReadNumber(hDlg, kStartPage, &nNumber)) return store(), Stamp_KeepOpen(hDlg, kStartPage), TRUE;
  dt.nPN_StartPage = nNumber;
  if (!ReadNumber(hDlg, kStartNum, &nNumber)) return store(), Stamp_KeepOpen(hDlg, kStartNum), TRUE;
  dt.nPN_StartNum = nNumber;
  dt.bPN_PrintCoverCK = Page_IsChecked(hDlg, kCoverCheck) ? 1 : 0;
  n = dt.nPN_PrintCover;
  if (!take(kCover, &n)) return TRUE;
  dt.nPN_PrintCover = n;
  if (bExtended) {
    n = dt.nPN_PrintNumColor;
    if (!take(kPageColor, &n)) return TRUE;
    dt.nPN_PrintNumColor = n;
    n = dt.nPN_PrintNumPos;
    if (!take(kPagePosition, &n)) return TRUE;
    dt.nPN_PrintNumPos = n;
  }
  store();
  EndDialog(hDlg, IDOK);
  return TRUE;
}

// Only the date/time/page block takes the defaults; no constraint check runs, and the controls and
// enabling are redrawn from the record.
INT_PTR PageDefault(HWND hDlg, PageContext *pPage) {
  Ui_FocusControl(hDlg, kDefaultButton);
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const OEMDEV *pDef = Ui_LoadDefaultOemDev(pPage);
  if (!pRec || !pDef) return TRUE;
  pRec->DateTimePageNo = pDef->DateTimePageNo;  // the date format stays as chosen
  ShowAll(hDlg, pRec);
  UpdatePage(hDlg, pPage);
  return TRUE;
}

// The target tells the format dialog's Default button to take DPE_DateTime. On IDOK the preview is
// redrawn from the stored format; on cancel the format dialog has already restored the record from
// its own snapshot.
INT_PTR PageDateEdit(HWND hDlg, PageContext *pPage) {
  if (PageWorkArea *pWork = Ui_GetPageWorkArea(pPage)) pWork->byDateTimeTarget = STAMP_TARGET_DATE_STAMP;
  if (MyDialogBox(g_UiModule.hDlgRes, hDlg, STAMP_DLG_DATETIME_FORMAT, Stamp_DateTimeFormatDlgProc,
                  reinterpret_cast<LPARAM>(pPage)) == IDOK)
    UpdatePage(hDlg, pPage);
  return TRUE;
}

// Serves both checkboxes: the new flag is stored before the constraint check, and a refusal puts
// back the old flag in both the record and the checkbox.
INT_PTR PageCheck(HWND hDlg, PageContext *pPage, int nCheck) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return TRUE;
  DateTimePageNoInfo dt = pRec->DateTimePageNo;
  const bool bDate = nCheck == kDateCheck;
  const uint8_t bOld = bDate ? dt.bDateTime : dt.bPageNo;
  const uint8_t bNew = Page_IsChecked(hDlg, nCheck) ? 1 : 0;
  (bDate ? dt.bDateTime : dt.bPageNo) = bNew;
  pRec->DateTimePageNo = dt;
  if (Dlg_IsRefused(Dlg_CheckConstraints(hDlg, g_hDateTimePageTooltip, bDate ? kFeatureDate : kFeaturePage))) {
    // The record is read again rather than reusing dt, so only the one flag is put back and the
    // rest of the record stays as it is at this point.
    dt = pRec->DateTimePageNo;
    (bDate ? dt.bDateTime : dt.bPageNo) = bOld;
    pRec->DateTimePageNo = dt;
    Page_CheckItem(hDlg, nCheck, bOld);
  }
  UpdatePage(hDlg, pPage);
  return TRUE;
}

// Serves both colour lists in the same way as PageCheck: store, check, and on refusal put back the
// old value and its selection.
INT_PTR PageColor(HWND hDlg, PageContext *pPage, int nList) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const OptionValueRow *pRow = Page_SelectedRow(hDlg, nList);
  if (!pRec || !pRow) return TRUE;
  DateTimePageNoInfo dt = pRec->DateTimePageNo;
  const bool bDate = nList == kDateColor;
  // Only the low byte takes the row value; for example an old value of 0x0203 and a row value of 5
  // give 0x0205.
  const int16_t nOld = bDate ? dt.nDT_Color : dt.nPN_PrintNumColor;
  (bDate ? dt.nDT_Color : dt.nPN_PrintNumColor) = WithLowByte(nOld, pRow->nValue);
  pRec->DateTimePageNo = dt;
  if (Dlg_IsRefused(Dlg_CheckConstraints(hDlg, g_hDateTimePageTooltip, nList))) {
    dt = pRec->DateTimePageNo;
    (bDate ? dt.nDT_Color : dt.nPN_PrintNumColor) = nOld;
    pRec->DateTimePageNo = dt;
    Page_SelectRowValue(hDlg, nList, nOld);
  }
  UpdatePage(hDlg, pPage);
  return TRUE;
}

// The text is first passed through Ui_FilterNumericEdit, and it is stored only when ReadNumber
// accepts it; otherwise the record keeps its old number while the constraint check still runs.
INT_PTR PageNumberChange(HWND hDlg, PageContext *pPage, int nEdit) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return TRUE;
  WCHAR szText[65] = {};
  GetDlgItemTextW(hDlg, nEdit, szText, 65);
  Ui_FilterNumericEdit(hDlg, nEdit, szText, FALSE, FALSE);
  DateTimePageNoInfo dt = pRec->DateTimePageNo;
  const bool bStartPage = nEdit == kStartPage;
  const int32_t nOld = bStartPage ? dt.nPN_StartPage : dt.nPN_StartNum;
  int32_t nValue = 0;
  if (ReadNumber(hDlg, nEdit, &nValue)) {
    (bStartPage ? dt.nPN_StartPage : dt.nPN_StartNum) = nValue;
    pRec->DateTimePageNo = dt;
  }
  PageWorkArea *pWork = Ui_GetPageWorkArea(pPage);
  // The WORKAREA_ENGINE_REWROTE flag is cleared here, so it lets exactly one notification end
  // without a constraint check or UpdatePage.
  if (pWork && (pWork->dwFlags & WORKAREA_ENGINE_REWROTE)) {
    pWork->dwFlags &= ~DWORD(WORKAREA_ENGINE_REWROTE);
    return TRUE;
  }
  if (Dlg_IsRefused(Dlg_CheckConstraints(hDlg, g_hDateTimePageTooltip, nEdit))) {
    dt = pRec->DateTimePageNo;
    (bStartPage ? dt.nPN_StartPage : dt.nPN_StartNum) = nOld;
    pRec->DateTimePageNo = dt;
    // Rewriting the edit sends EN_CHANGE again, so this handler runs once more with the restored
    // number.
    ShowNumber(hDlg, nEdit, bStartPage ? kStartPageSpin : kStartNumSpin, nOld);
  }
  UpdatePage(hDlg, pPage);
  return TRUE;
}

// Owner-draws the colour lists, the position lists and the stop icons; any other control returns
// FALSE and gets no drawing from here.
BOOL PageDrawItem(HWND hDlg, const DRAWITEMSTRUCT *pDis) {
  switch (pDis->CtlID) {
    case kDateColor:
    case kPageColor:
      Stamp_DrawColorSwatchItem(hDlg, pDis, TRUE);
      return TRUE;
    case kDatePosition:
    case kPagePosition: {
      // An itemID of -1 marks an empty list, so only the focus is drawn; otherwise the row's image
      // is drawn on a cleared background.
      if (int(pDis->itemID) != -1 && (pDis->itemAction == ODA_DRAWENTIRE || pDis->itemAction == ODA_SELECT)) {
        Ui_FillItemBackground(pDis, 0);
        const auto *pRow = reinterpret_cast<const OptionValueRow *>(pDis->itemData);
        const int nValue = pRow ? pRow->nValue : 1;
        // The image index is 2 * value - 2, so value 1 takes image 0 and value 3 takes image 4; a
        // row without data counts as value 1.
        Ui_DrawStripImageItem(pDis, 1064, 1065, 2 * nValue - 2, Page_ItemText(hDlg, pDis).c_str(), 32, 32);
      }
      Page_DrawItemFocus(hDlg, pDis);
      return TRUE;
    }
    case 2195:
    case 2196:
    case 2236:
      // Uses the rectangles PageInit stored in g_StopIconTable.
      Hint_DrawStopIcons(hDlg, int(pDis->CtlID), pDis, g_StopIconTable);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// Dlg_RunDetailFront sees every message first, and its result is returned when it handles one.
// Button commands are matched on the whole wParam, while list selections are matched with
// CBN_SELENDOK in the high word. Cancel restores the whole record from the snapshot taken at
// WM_INITDIALOG.
INT_PTR CALLBACK Stamp_DateTimeFormatDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Ui_EnsureUiLoaded();
  INT_PTR result = FALSE;
  if (Dlg_RunDetailFront(STAMP_DLG_DATETIME_FORMAT, kFormatHelp, hDlg, uMsg, wParam, lParam, &result)) return result;
  PageContext *pPage = Dlg_DetailContext(hDlg, uMsg, lParam);
  switch (uMsg) {
    case WM_INITDIALOG:
      return FormatInit(hDlg, pPage);
    case WM_COMMAND:
      if (!pPage) return FALSE;
      switch (wParam) {
        case IDOK: return FormatOk(hDlg, pPage);
        case IDCANCEL:
          if (OEMDEV *pRec = Ui_GetOemDev(pPage)) *pRec = g_DateTimeCancel;
          EndDialog(hDlg, IDCANCEL);
          return TRUE;
        case 9: Ui_ShowHelp(hDlg, HELP_CONTEXT, 5900); return TRUE;
        case kDefaultButton: return FormatDefault(hDlg, pPage);
        case kTimeCheck: return FormatTimeCheck(hDlg, pPage);
        case MAKEWPARAM(kDateList, CBN_SELENDOK): return FormatList(hDlg, pPage, kDateList);
        case MAKEWPARAM(kTimeList, CBN_SELENDOK): return FormatList(hDlg, pPage, kTimeList);
        default: return FALSE;
      }
    default:
      return FALSE;
  }
}

// The template is worked out again for each message, so the detail front and the handlers agree
// with TemplateOf. Selections in the pages, position and cover lists reach the default case and
// are read only at OK, or for the cover list also when its checkbox is clicked.
INT_PTR CALLBACK Stamp_DateTimePageDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Ui_EnsureUiLoaded();
  INT_PTR result = FALSE;
  if (Dlg_RunDetailFront(TemplateOf(hDlg), kPageHelp, hDlg, uMsg, wParam, lParam, &result)) return result;
  PageContext *pPage = Dlg_DetailContext(hDlg, uMsg, lParam);
  switch (uMsg) {
    case WM_INITDIALOG:
      return PageInit(hDlg, pPage);
    case WM_MEASUREITEM: {
      auto *pMis = reinterpret_cast<MEASUREITEMSTRUCT *>(lParam);
      if (!pMis) return FALSE;
      // Colour rows are 20 pixels high, and position rows are 32 to fit the 32 by 32 images
      // PageDrawItem draws.
      if (pMis->CtlID == UINT(kDateColor) || pMis->CtlID == UINT(kPageColor)) pMis->itemHeight = 20;
      else if (pMis->CtlID == UINT(kDatePosition) || pMis->CtlID == UINT(kPagePosition)) pMis->itemHeight = 32;
      else return FALSE;
      return TRUE;
    }
    case WM_DRAWITEM:
      return lParam ? PageDrawItem(hDlg, reinterpret_cast<const DRAWITEMSTRUCT *>(lParam)) : FALSE;
    case WM_COMMAND:
      if (!pPage) return FALSE;
      switch (wParam) {
        case IDOK: return PageOk(hDlg, pPage);
        // Dlg_CancelDetail works with the backup PageInit took through Dlg_TakeCancelBackup.
        case IDCANCEL: Dlg_CancelDetail(hDlg, pPage); return TRUE;
        case 9: Ui_ShowHelp(hDlg, HELP_CONTEXT, 4400); return TRUE;
        case kDefaultButton: return PageDefault(hDlg, pPage);
        case kDateEdit: return PageDateEdit(hDlg, pPage);
        // The checkbox itself is not stored in the record; the cover list's current row is, and
        // UpdatePage then enables the list according to the checkbox.
        case kCoverCheck: {
          if (OEMDEV *pRec = Ui_GetOemDev(pPage)) {
            if (const OptionValueRow *pRow = Page_SelectedRow(hDlg, kCover)) {
              DateTimePageNoInfo dt = pRec->DateTimePageNo;
              dt.nPN_PrintCover = WithLowByte(dt.nPN_PrintCover, pRow->nValue);
              pRec->DateTimePageNo = dt;
            }
          }
          UpdatePage(hDlg, pPage);
          return TRUE;
        }
        case kDateCheck:
        case kPageCheck: return PageCheck(hDlg, pPage, int(wParam));
        case MAKEWPARAM(kDateColor, CBN_SELENDOK): return PageColor(hDlg, pPage, kDateColor);
        case MAKEWPARAM(kPageColor, CBN_SELENDOK): return PageColor(hDlg, pPage, kPageColor);
        case MAKEWPARAM(kStartPage, EN_CHANGE): return PageNumberChange(hDlg, pPage, kStartPage);
        case MAKEWPARAM(kStartNum, EN_CHANGE): return PageNumberChange(hDlg, pPage, kStartNum);
        default: return FALSE;
      }
    default:
      return FALSE;
  }
}
