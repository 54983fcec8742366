// The Distribution number dialog (template 183), which edits the start
// number and digit setting of the copy-protect pattern or of the
// header/footer, and the Numbering dialog (template 193) of the page
// numbering stamp.
#include <win/commctrl.h>
#include <win/winhelp.h>

#include <cstring>

#include "constraints/engine.h"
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

constexpr int kDefaultButton = 1032;

// The leading digits of an edit's text (at most 64 characters read) as an
// unsigned number; FALSE without a digit. Values beyond 32 bits stop there.
BOOL LeadingNumber(HWND hDlg, int nEdit, uint32_t *pnValue) {
  // 65 characters: up to 64 of text plus the terminator.
  WCHAR szText[65] = {};
  GetDlgItemTextW(hDlg, nEdit, szText, 65);
  uint64_t n = 0;
  const WCHAR *p = szText;
  // Digits are accumulated in 64 bits and clamped at 0xFFFFFFFF. From the clamp, times 10 plus 9
  // still fits in 64 bits, so the clamp holds. "123x" gives 123, and "99999999999" gives
  // 4294967295.
  for (; *p >= u'0' && *p <= u'9'; ++p)
    if ((n = n * 10 + uint64_t(*p - u'0')) > 0xFFFFFFFFull) n = 0xFFFFFFFFull;
  *pnValue = uint32_t(n);
  // TRUE only when at least one leading digit was read; "x" gives 0 and FALSE.
  return p != szText;
}

// Cuts an edit's text at its first character that is not a digit.
void FilterDigits(HWND hDlg, int nEdit) {
  WCHAR szText[65] = {};
  GetDlgItemTextW(hDlg, nEdit, szText, 65);
  Ui_FilterNumericEdit(hDlg, nEdit, szText, FALSE, FALSE);
}

// ---- Distribution number ----------------------------------------------------------

constexpr int kStartEdit = 2109, kStartSpin = 2110, kEightDigits = 2167, kNeededDigits = 2168, kPreview = 2169;
// Eight digits at most, which matches the edit's EM_LIMITTEXT of 8.
constexpr int32_t kStartMin = 1, kStartMax = 99999999;
const DWORD kDistributionHelp[] = {2165, 5950, 2109, 5950, 2110, 5950, 2166, 5950, 2167, 5960, 2168, 5970,
                                   2088, 5980, 2169, 5980, 1032, 9510, 0,    0};
const int kDistributionLocked[] = {2165, 2109, 2110, 2166, 2167, 2168, 2088, 2169, 1032};

// A copy of the whole record taken at init and written back on Cancel, so every field reverts, not
// only the start number and digit. Being global, it serves one open dialog at a time.
OEMDEV g_DistributionCancel;
HWND g_hDistributionTooltip;

// The target is set by whoever opens the dialog. With no work area, the header/footer fields are
// used.
bool IsCopyProtect(const PageContext *pPage) {
  const PageWorkArea *pWork = Ui_GetPageWorkArea(pPage);
  return pWork && pWork->byDistNumberTarget == STAMP_TARGET_COPY_PROTECT;
}
// StartOf, DigitOf, SetStart and SetDigit pick the copy-protect or header/footer field by the
// target, so the handlers share one code path.
int32_t StartOf(const OEMDEV *pRec, bool bCopyProtect) {
  return bCopyProtect ? pRec->dwStartNumber : pRec->dwHFE_StartNumber;
}
int32_t DigitOf(const OEMDEV *pRec, bool bCopyProtect) { return bCopyProtect ? pRec->bDigit : pRec->bHFE_Digit; }
void SetStart(OEMDEV *pRec, bool bCopyProtect, int32_t n) {
  if (bCopyProtect) pRec->dwStartNumber = n;
  else pRec->dwHFE_StartNumber = n;
}
void SetDigit(OEMDEV *pRec, bool bCopyProtect, int32_t n) {
  if (bCopyProtect) pRec->bDigit = n;
  else pRec->bHFE_Digit = uint8_t(n);
}

// A digit value of 0 pads to eight digits, so 42 shows as "00000042"; any other value shows "42".
// The rights lock is applied even when there is no record.
void ShowDistributionPreview(HWND hDlg, const PageContext *pPage) {
  if (const OEMDEV *pRec = Ui_GetOemDev(pPage)) {
    const bool bCp = IsCopyProtect(pPage);
    WCHAR szText[24];
    wsprintfW(szText, DigitOf(pRec, bCp) == 0 ? u"%08ld" : u"%ld", long(StartOf(pRec, bCp)));
    SetDlgItemTextW(hDlg, kPreview, szText);
  }
  Dlg_DisableWithoutRights(hDlg, pPage, kDistributionLocked);
}

void ShowDistribution(HWND hDlg, const PageContext *pPage) {
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return;
  const bool bCp = IsCopyProtect(pPage);
  ShowDistributionPreview(hDlg, pPage);
  SendDlgItemMessageW(hDlg, kStartSpin, UDM_SETPOS32, 0, LPARAM(StartOf(pRec, bCp)));
  // The two check boxes act as a pair: eight digits when the digit value is 0, needed digits
  // otherwise.
  Page_CheckItem(hDlg, kEightDigits, DigitOf(pRec, bCp) == 0);
  Page_CheckItem(hDlg, kNeededDigits, DigitOf(pRec, bCp) != 0);
  ShowDistributionPreview(hDlg, pPage);
}

// The cancel copy is taken before any control can change the record. The spin is bound to the
// edit, counts in base 10 and is limited to 1 to 99999999.
INT_PTR DistributionInit(HWND hDlg, PageContext *pPage) {
  ReplaceDlgDispStringCmnItem(hDlg, g_DispStr_Property_0, 0, nullptr);
  ReplaceDlgDispString(hDlg, g_DispStr_Dlg_DistributionNumEdit);
  Hint_RecreateStopIconTooltips(hDlg);
  g_hDistributionTooltip = Hint_CreateTooltipWindow(hDlg);
  if (const OEMDEV *pRec = Ui_GetOemDev(pPage)) g_DistributionCancel = *pRec;
  SendDlgItemMessageW(hDlg, kStartEdit, EM_LIMITTEXT, 8, 0);
  SendDlgItemMessageW(hDlg, kStartSpin, UDM_SETBUDDY, WPARAM(GetDlgItem(hDlg, kStartEdit)), 0);
  SendDlgItemMessageW(hDlg, kStartSpin, UDM_SETBASE, 10, 0);
  SendDlgItemMessageW(hDlg, kStartSpin, UDM_SETRANGE32, kStartMin, kStartMax);
  ShowDistribution(hDlg, pPage);
  return TRUE;
}

INT_PTR DistributionOk(HWND hDlg, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return EndDialog(hDlg, IDOK), TRUE;
  uint32_t n = 0;
  // An empty entry, 0, or a value above the maximum keeps the dialog open. Trailing non-digits are
  // ignored, and "00000042" is accepted as 42.
  if (!LeadingNumber(hDlg, kStartEdit, &n) || n < uint32_t(kStartMin) || n > uint32_t(kStartMax))
    return Stamp_KeepOpen(hDlg, kStartEdit), TRUE;
  const bool bCp = IsCopyProtect(pPage);
  SetStart(pRec, bCp, int32_t(n));
  // Stores 0 when eight digits is checked, otherwise 1.
  SetDigit(pRec, bCp, Page_IsChecked(hDlg, kEightDigits) ? 0 : 1);
  EndDialog(hDlg, IDOK);
  return TRUE;
}

// Resets only the target's start number and digit from the defaults.
INT_PTR DistributionDefault(HWND hDlg, PageContext *pPage) {
  Ui_FocusControl(hDlg, kDefaultButton);
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const OEMDEV *pDef = Ui_LoadDefaultOemDev(pPage);
  if (!pRec || !pDef) return TRUE;
  const bool bCp = IsCopyProtect(pPage);
  SetStart(pRec, bCp, StartOf(pDef, bCp));
  SetDigit(pRec, bCp, DigitOf(pDef, bCp));
  ShowDistribution(hDlg, pPage);
  return TRUE;
}

// Runs on every edit change. The start number is stored as you type so the preview follows it, but
// text out of range, such as "0", leaves the stored value unchanged.
INT_PTR DistributionChange(HWND hDlg, PageContext *pPage) {
  FilterDigits(hDlg, kStartEdit);
  uint32_t n = 0;
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (pRec && LeadingNumber(hDlg, kStartEdit, &n) && n >= uint32_t(kStartMin) && n <= uint32_t(kStartMax))
    SetStart(pRec, IsCopyProtect(pPage), int32_t(n));
  ShowDistributionPreview(hDlg, pPage);
  return TRUE;
}

// ---- Numbering ------------------------------------------------------------------------

constexpr int kType = 1706, kMode = 1708, kColor = 1039, kDensity = 2342;
constexpr int kNumberEdit = 1714, kNumberSpin = 1715, kRangeText = 1716;
const DWORD kNumberingHelp[] = {1705, 5440, 1706, 5440, 1710, 5420, 1708, 5420, 1717, 5450, 1039, 5450,
                                1712, 5430, 1714, 5430, 1715, 5430, 1716, 5430, 1032, 9510, 0,    0};
const int kNumberingLocked[] = {1705, 1706, 1710, 1708, 1717, 1039, 2341, 2342, 1712, 1714, 1715, 1716, 1579, 1032};

HWND g_hNumberingTooltip;

// Uses the device model's bounds, or 1 to 9999 when there is no model.
void NumberingRange(int *pnMin, int *pnMax) {
  *pnMin = g_pDeviceModel ? g_pDeviceModel->NmeStartNumberMin : 1;
  *pnMax = g_pDeviceModel ? g_pDeviceModel->NmeStartNumberMax : 9999;
}

// The display text of the row that lists the control in the dialog's table.
LPCWSTR TextOfControl(const DispStringRow *pTable, int nControl) {
  // Walks rows until one has neither a first control id nor a key. Each row lists up to
  // DISP_STRING_IDS ids, ending at a zero. The first row listing the control gives the text, and
  // "" is returned when none does.
  for (const DispStringRow *p = pTable; p->nControlIds[0] != 0 || p->szKey[0]; ++p)
    for (int i = 0; i < DISP_STRING_IDS && p->nControlIds[i]; ++i)
      if (p->nControlIds[i] == nControl) return p->szText;
  return u"";
}

// Enables each visible control first, then hides what the model lacks, and applies the rights lock
// last so it overrides that enabling. Controls 2341 and 2342 are always hidden.
void UpdateNumbering(HWND hDlg, const PageContext *pPage) {
  for (int nId : {1705, 1706, 1710, 1708, 1717, 1039, 1712, 1714, 1715, 1716})
    Ui_EnableIfVisible(GetDlgItem(hDlg, nId), TRUE);
  if (!g_pDeviceModel || !g_pDeviceModel->NumberDlg_Type) Ui_ShowControl(hDlg, 1705, FALSE), Ui_ShowControl(hDlg, 1706, FALSE);
  const BOOL bColor = g_pDeviceModel && g_pDeviceModel->NumberDlg_Color;
  Ui_ShowControl(hDlg, 1717, bColor);
  Ui_ShowControl(hDlg, 1039, bColor);
  Ui_ShowControl(hDlg, 2341, FALSE);
  Ui_ShowControl(hDlg, 2342, FALSE);
  Dlg_DisableWithoutRights(hDlg, pPage, kNumberingLocked);
}

void SelectNumbering(HWND hDlg, const OEMDEV *pRec) {
  Page_SelectRowValue(hDlg, kType, pRec->nNumberingType);
  Page_SelectRowValue(hDlg, kMode, pRec->nNumberingMode);
  Page_SelectRowValue(hDlg, kColor, pRec->nNumberingColor);
  SendDlgItemMessageW(hDlg, kNumberSpin, UDM_SETPOS32, 0, LPARAM(pRec->nNumberingStartNum));
}

// The backup for Cancel is taken before anything changes. The edit's length comes from
// Ui_MaxDigitCount of the bounds, and the spin takes the same range.
INT_PTR NumberingInit(HWND hDlg, PageContext *pPage) {
  ReplaceDlgDispStringCmnItem(hDlg, g_DispStr_Property_0, 0, nullptr);
  ReplaceDlgDispString(hDlg, g_DispStr_Dlg_NumberingEdit);
  Hint_RecreateStopIconTooltips(hDlg);
  g_hNumberingTooltip = Hint_CreateTooltipWindow(hDlg);
  Dlg_TakeCancelBackup(pPage);
  int nMin = 0, nMax = 0;
  NumberingRange(&nMin, &nMax);
  SendDlgItemMessageW(hDlg, kNumberEdit, EM_LIMITTEXT, WPARAM(Ui_MaxDigitCount(nMin, nMax)), 0);
  SendDlgItemMessageW(hDlg, kNumberSpin, UDM_SETBUDDY, WPARAM(GetDlgItem(hDlg, kNumberEdit)), 0);
  SendDlgItemMessageW(hDlg, kNumberSpin, UDM_SETBASE, 10, 0);
  SendDlgItemMessageW(hDlg, kNumberSpin, UDM_SETRANGE32, WPARAM(nMin), LPARAM(nMax));
  // The range text: the display string as a format of the two bounds, through
  // the checked formatter (a text with other conversions stays as it is).
  WCHAR szRange[48] = {};
  Ui_FormatMessageInts(szRange, 48, TextOfControl(g_DispStr_Dlg_NumberingEdit, kRangeText), nMin, nMax);
  SetDlgItemTextW(hDlg, kRangeText, szRange);
  // The lists are filled before SelectNumbering so the value lookups find their rows.
  Stamp_FillOptionList(hDlg, kType, g_Opt_NME_Type);
  Stamp_FillOptionList(hDlg, kMode, g_Opt_NME_PagetoPrint);
  Stamp_FillOptionList(hDlg, kColor, g_Opt_NME_Color);
  Dlg_CheckConstraints(hDlg, g_hNumberingTooltip, 0);
  Dlg_ShowHints(hDlg, pPage, STAMP_DLG_NUMBERING);
  if (const OEMDEV *pRec = Ui_GetOemDev(pPage)) SelectNumbering(hDlg, pRec);
  UpdateNumbering(hDlg, pPage);
  return TRUE;
}

// Fields are read in the order type, colour, mode, then start number. A missing selection keeps
// the dialog open, and fields stored before it stay stored.
INT_PTR NumberingOk(HWND hDlg, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return EndDialog(hDlg, IDOK), TRUE;
  const OptionValueRow *pType = Page_SelectedRow(hDlg, kType);
  if (!pType) return Stamp_KeepOpen(hDlg, kType), TRUE;
  pRec->nNumberingType = uint8_t(pType->nValue);
  const OptionValueRow *pColor = Page_SelectedRow(hDlg, kColor);
  if (!pColor) return Stamp_KeepOpen(hDlg, kColor), TRUE;
  pRec->nNumberingColor = uint8_t(pColor->nValue);
  const OptionValueRow *pMode = Page_SelectedRow(hDlg, kMode);
  if (!pMode) return Stamp_KeepOpen(hDlg, kMode), TRUE;
  pRec->nNumberingMode = uint8_t(pMode->nValue);
  int nMin = 0, nMax = 0;
  NumberingRange(&nMin, &nMax);
  uint32_t n = 0;
  LeadingNumber(hDlg, kNumberEdit, &n);
  // Negative bounds count as 0. An edit with no digit leaves n at 0, so with a range of 1 to 9999
  // an empty edit or "12345" is refused and "12" is stored.
  if (n < uint32_t(nMin < 0 ? 0 : nMin) || n > uint32_t(nMax < 0 ? 0 : nMax)) return Stamp_KeepOpen(hDlg, kNumberEdit), TRUE;
  pRec->nNumberingStartNum = int16_t(n);
  EndDialog(hDlg, IDOK);
  return TRUE;
}

INT_PTR NumberingDefault(HWND hDlg, PageContext *pPage) {
  Ui_FocusControl(hDlg, kDefaultButton);
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const OEMDEV *pDef = Ui_LoadDefaultOemDev(pPage);
  if (!pRec || !pDef) return TRUE;
  // Computed before the fields are overwritten, so constraints and hints run again only when a
  // value really changed.
  const bool bChanged = pRec->nNumberingType != pDef->nNumberingType ||
                        pRec->nNumberingColor != pDef->nNumberingColor ||
                        pRec->nNumberingMode != pDef->nNumberingMode ||
                        pRec->nNumberingStartNum != pDef->nNumberingStartNum;
  pRec->nNumberingType = pDef->nNumberingType;
  pRec->nNumberingColor = pDef->nNumberingColor;
  pRec->nNumberingMode = pDef->nNumberingMode;
  pRec->nNumberingStartNum = pDef->nNumberingStartNum;
  SelectNumbering(hDlg, pRec);
  if (bChanged) {
    Dlg_CheckConstraints(hDlg, g_hNumberingTooltip, 0);
    Dlg_ShowHints(hDlg, pPage, STAMP_DLG_NUMBERING);
  }
  UpdateNumbering(hDlg, pPage);
  return TRUE;
}

// Stores the chosen row's value, cut to 8 bits, into the matching field. Unlike the header/footer
// dialog, no constraint check or revert runs here.
INT_PTR NumberingList(HWND hDlg, PageContext *pPage, int nList) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const OptionValueRow *pRow = Page_SelectedRow(hDlg, nList);
  if (pRec && pRow) {
    const uint8_t v = uint8_t(pRow->nValue);
    switch (nList) {
      case kType: pRec->nNumberingType = v; break;
      case kMode: pRec->nNumberingMode = v; break;
      case kColor: pRec->nNumberingColor = v; break;
      case kDensity: pRec->nNumberingDensity = v; break;
    }
  }
  UpdateNumbering(hDlg, pPage);
  return TRUE;
}

// The edit's constraint is checked when focus leaves. On refusal Stamp_KeepOpen is called and the
// hints are not refreshed.
INT_PTR NumberingKillFocus(HWND hDlg, PageContext *pPage) {
  if (Dlg_CheckConstraints(hDlg, g_hNumberingTooltip, kNumberEdit) == CST_RESULT_REFUSED) {
    Stamp_KeepOpen(hDlg, kNumberEdit);
    return TRUE;
  }
  Dlg_ShowHints(hDlg, pPage, STAMP_DLG_NUMBERING);
  return TRUE;
}

}  // namespace

INT_PTR CALLBACK Stamp_DistributionNumberDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Ui_EnsureUiLoaded();
  INT_PTR result = FALSE;
  if (Dlg_RunDetailFront(STAMP_DLG_DISTRIBUTION_NUMBER, kDistributionHelp, hDlg, uMsg, wParam, lParam, &result))
    return result;
  PageContext *pPage = Dlg_DetailContext(hDlg, uMsg, lParam);
  switch (uMsg) {
    case WM_INITDIALOG:
      return DistributionInit(hDlg, pPage);
    case WM_COMMAND:
      if (!pPage) return FALSE;
      switch (wParam) {
        case IDOK: return DistributionOk(hDlg, pPage);
        case IDCANCEL:
          // Writes the whole record back from the copy taken at init, in place of
          // Dlg_CancelDetail.
          if (OEMDEV *pRec = Ui_GetOemDev(pPage)) *pRec = g_DistributionCancel;
          EndDialog(hDlg, IDCANCEL);
          return TRUE;
        case 9: Ui_ShowHelp(hDlg, HELP_CONTEXT, 5940); return TRUE;
        case kDefaultButton: return DistributionDefault(hDlg, pPage);
        case kEightDigits:
        case kNeededDigits:
          // Both check boxes land here. The digit value follows the eight-digits box, and FALSE
          // leaves the message to default processing.
          if (OEMDEV *pRec = Ui_GetOemDev(pPage)) SetDigit(pRec, IsCopyProtect(pPage), Page_IsChecked(hDlg, kEightDigits) ? 0 : 1);
          ShowDistributionPreview(hDlg, pPage);
          return FALSE;
        case MAKEWPARAM(kStartEdit, EN_CHANGE): return DistributionChange(hDlg, pPage);
        default: return FALSE;
      }
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK Stamp_NumberingDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Ui_EnsureUiLoaded();
  INT_PTR result = FALSE;
  if (Dlg_RunDetailFront(STAMP_DLG_NUMBERING, kNumberingHelp, hDlg, uMsg, wParam, lParam, &result)) return result;
  PageContext *pPage = Dlg_DetailContext(hDlg, uMsg, lParam);
  switch (uMsg) {
    case WM_INITDIALOG:
      return NumberingInit(hDlg, pPage);
    case WM_MEASUREITEM: {
      auto *pMis = reinterpret_cast<MEASUREITEMSTRUCT *>(lParam);
      // The four owner-drawn combos get 16-pixel items and are drawn by Page_DrawListItem.
      if (!pMis || (pMis->CtlID != UINT(kType) && pMis->CtlID != UINT(kMode) && pMis->CtlID != UINT(kColor) &&
                    pMis->CtlID != UINT(kDensity)))
        return FALSE;
      pMis->itemHeight = 16;
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto *pDis = reinterpret_cast<const DRAWITEMSTRUCT *>(lParam);
      if (!pDis || (pDis->CtlID != UINT(kType) && pDis->CtlID != UINT(kMode) && pDis->CtlID != UINT(kColor) &&
                    pDis->CtlID != UINT(kDensity)))
        return FALSE;
      Page_DrawListItem(hDlg, pDis);
      return TRUE;
    }
    case WM_COMMAND:
      if (!pPage) return FALSE;
      switch (wParam) {
        case IDOK: return NumberingOk(hDlg, pPage);
        case IDCANCEL: Dlg_CancelDetail(hDlg, pPage); return TRUE;
        case 9: Ui_ShowHelp(hDlg, HELP_CONTEXT, 5441); return TRUE;
        case kDefaultButton: return NumberingDefault(hDlg, pPage);
        case MAKEWPARAM(kType, CBN_SELENDOK): return NumberingList(hDlg, pPage, kType);
        case MAKEWPARAM(kMode, CBN_SELENDOK): return NumberingList(hDlg, pPage, kMode);
        case MAKEWPARAM(kColor, CBN_SELENDOK): return NumberingList(hDlg, pPage, kColor);
        case MAKEWPARAM(kDensity, CBN_SELENDOK): return NumberingList(hDlg, pPage, kDensity);
        case MAKEWPARAM(kNumberEdit, EN_KILLFOCUS): return NumberingKillFocus(hDlg, pPage);
        // Typing only filters the text and refreshes the controls. The start number reaches the
        // record only through NumberingOk.
        case MAKEWPARAM(kNumberEdit, EN_CHANGE):
          FilterDigits(hDlg, kNumberEdit);
          UpdateNumbering(hDlg, pPage);
          return TRUE;
        default: return FALSE;
      }
    default:
      return FALSE;
  }
}
