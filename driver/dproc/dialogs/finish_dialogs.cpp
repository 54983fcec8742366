// The Perfect Binding Setting and TAB Image Shift dialogs of the Finish
// page: one length each, shown in millimetres or inches and kept in both
// forms in the settings record, checked against a range from the device
// description; the Perfect Binding dialog also sets the cover.
#include "dialogs/finish_dialogs.h"

#include <win/commctrl.h>
#include <win/prsht.h>
#include <win/winhelp.h>

#include <cstring>

#include "constraints/engine.h"
#include "core/unit_fields.h"
#include "dialog_helpers.h"
#include "dproc.h"
#include "hints.h"
#include "queries.h"
#include "sheet/page_items.h"
#include "sheet/page_skeleton.h"
#include "sheet_state.h"
#include "ui_tables.h"

namespace {

// Template numbers. The shared handlers compare d.nTemplate with kPerfectBinding to add the cover
// controls, so any other template behaves as TAB Image Shift.
constexpr int kPerfectBinding = 2308, kTabImageShift = 2322;
// The two unit radio buttons. Command sends both to OnUnit, and ShowUnit checks one of them from
// the record's unit byte.
constexpr int kUnitMm = 1240, kUnitInch = 1241;

// What tells the two dialogs apart.
struct LengthDialog {
  int nTemplate;
  // The length edit, the up-down that is buddied to it in InitDialog, and the static that
  // ShowRange fills with the bounds text.
  int nEdit, nSpin, nRangeText;
  size_t offUnit, offMm, offInch;  // uint8 unit, int16 0.1 mm, int16 0.001 inch
  // Member pointer into g_UiRanges that picks this dialog's millimetre range; RangeOf derives the
  // inch range from it.
  UiValueRange UiValueRanges::*pRange;
  // Message numbers for the out-of-range warning in OnOk, chosen by the shown unit.
  int nMessageMm, nMessageInch;
  DWORD dwHelp;
  DispStringRow *pTexts;
  // Controls that UpdateEnabling disables without the right to change settings. The TAB list fills
  // 7 of the 14 slots, so its tail is zero, and those zero entries are skipped.
  int DisableList[14];
};

// Entry 0 is Perfect Binding and entry 1 is TAB Image Shift; the two exported procedures index
// this array directly, so the order matters.
const LengthDialog kDialogs[] = {
    {kPerfectBinding, 2319, 2320, 2321, offsetof(OEMDEV, byPerfectBindingUnit), offsetof(OEMDEV, nPBSpinWidth),
     offsetof(OEMDEV, nPBSpinWidth_Inch), &UiValueRanges::PbSpinWidth, 57, 58, 22300, g_DispStr_Dlg_PerfectBinding,
     {2309, 2310, 2311, 2312, 2313, 2314, 2315, 2317, 2319, 2320, 1409, 1240, 1241, 1032}},
    {kTabImageShift, 2325, 2326, 2327, offsetof(OEMDEV, byTABImageShiftUnit), offsetof(OEMDEV, nTABImageShift),
     offsetof(OEMDEV, nTABImageShift_Inch), &UiValueRanges::TabImageShift, 55, 56, 22400, g_DispStr_Dlg_TABImageShift,
     {2323, 2325, 2326, 1409, 1240, 1241, 1032}},
};

// The dialog's tooltip window for the constraint engine, the last opened one's.
HWND g_hDialogTooltip;
// Set while the dialog writes its own edit.
BOOL g_bShowing;

// The page context that InitDialog stores from lParam; every other helper reads it through here.
PageContext *Context(HWND hDlg) { return reinterpret_cast<PageContext *>(GetWindowLongPtrW(hDlg, DWLP_USER)); }
// May be null, so each caller checks it before touching the record.
OEMDEV *Record(HWND hDlg) { return Ui_GetOemDev(Context(hDlg)); }

// Any non-zero unit byte counts as inch (1); zero is millimetres.
uint8_t Unit(const LengthDialog &d, const OEMDEV *pRec) {
  return *(reinterpret_cast<const uint8_t *>(pRec) + d.offUnit) ? 1 : 0;
}
// Members are reached by byte offset, so memcpy reads them at any alignment.
int16_t Get16(const OEMDEV *pRec, size_t off) {
  int16_t v = 0;
  memcpy(&v, reinterpret_cast<const BYTE *>(pRec) + off, sizeof v);
  return v;
}
// Only the low 16 bits of nValue are kept in the member.
void Set16(OEMDEV *pRec, size_t off, int nValue) {
  const int16_t v = int16_t(nValue);
  memcpy(reinterpret_cast<BYTE *>(pRec) + off, &v, sizeof v);
}
// Millimetres are kept in tenths and inches in thousandths, so 12.5 mm is 125 and 0.492 inch is
// 492; parsing and formatting follow the shown unit.
int Form(uint8_t nUnit) { return nUnit ? UNIT_TEXT_THOUSANDTHS : UNIT_TEXT_TENTHS; }

// The range of the shown unit.
UiValueRange RangeOf(const LengthDialog &d, uint8_t nUnit) {
  // Read from the global table on each call, so the millimetre bounds are never cached here.
  const UiValueRange mm = g_UiRanges.*d.pRange;
  if (!nUnit) return mm;
  UiValueRange inch = {};
  // The inch bounds are converted from the millimetre bounds, in thousandths.
  Ui_FinishInchRange(mm.nMin, mm.nMax, &inch.nMin, &inch.nMax);
  return inch;
}

// Stores a value of the shown unit in both members.
void Store(const LengthDialog &d, OEMDEV *pRec, int nValue) {
  // The shown unit's member gets the value as given, and the other member gets its conversion, so
  // the two stay paired whichever unit was edited.
  if (Unit(d, pRec)) {
    Set16(pRec, d.offInch, nValue);
    Set16(pRec, d.offMm, Ui_PaperInchToTenthMm(nValue, 1000));
  } else {
    Set16(pRec, d.offMm, nValue);
    Set16(pRec, d.offInch, Ui_PaperTenthMmToInch(nValue, 1000));
  }
}

// Reads the edit in the shown unit: the text up to the first character that
// is not a digit, a point or a minus sign. A value in range is stored; with
// bClamp one outside is stored at the nearer bound. FALSE when nothing was
// stored (an empty text, or a value outside without bClamp).
BOOL ReadEdit(HWND hDlg, const LengthDialog &d, BOOL bClamp, int *pnValue = nullptr) {
  OEMDEV *pRec = Record(hDlg);
  if (!pRec) return FALSE;
  // At most 31 characters of the edit are read.
  WCHAR szText[32] = {};
  GetDlgItemTextW(hDlg, d.nEdit, szText, 32);
  int n = 0;
  while (szText[n] && ((szText[n] >= u'0' && szText[n] <= u'9') || szText[n] == u'.' || szText[n] == u'-')) ++n;
  szText[n] = 0;
  // Empty or non-numeric text stores nothing and the record keeps its old value.
  if (!n) return FALSE;
  const uint8_t nUnit = Unit(d, pRec);
  // Parsed into tenths for mm or thousandths for inch, the same raw units as the range.
  int nValue = Ui_ParseUnitValue(szText, Form(nUnit));
  const UiValueRange range = RangeOf(d, nUnit);
  // Example: with a range of 0..300 tenths, a typed 35.0 gives 350. Without bClamp the call
  // returns FALSE and the record is untouched; with bClamp it stores 300.
  if (nValue < range.nMin || nValue > range.nMax) {
    if (!bClamp) return FALSE;
    nValue = nValue < range.nMin ? range.nMin : range.nMax;
  }
  Store(d, pRec, nValue);
  // pnValue is written only when a value was stored.
  if (pnValue) *pnValue = nValue;
  return TRUE;
}

// The stored value of the shown unit in the edit and the up-down.
void ShowValue(HWND hDlg, const LengthDialog &d) {
  const OEMDEV *pRec = Record(hDlg);
  if (!pRec) return;
  const uint8_t nUnit = Unit(d, pRec);
  // The member of the shown unit is displayed as it is, with no reconversion.
  const int nValue = Get16(pRec, nUnit ? d.offInch : d.offMm);
  WCHAR szText[32] = {};
  Ui_FormatUnitValue(nValue, Form(nUnit), szText, 32);
  // SetDlgItemTextW sends EN_CHANGE at once. The flag makes OnEditChange ignore that notification,
  // so the redisplay is not parsed and stored again.
  g_bShowing = TRUE;
  SetDlgItemTextW(hDlg, d.nEdit, szText);
  g_bShowing = FALSE;
  // The up-down holds the same raw integer as the record, because ShowRange sets its range in
  // those units.
  SendDlgItemMessageW(hDlg, d.nSpin, UDM_SETPOS32, 0, LPARAM(nValue));
}

// The range text, the edit's limit and the up-down's range of the shown unit.
void ShowRange(HWND hDlg, const LengthDialog &d) {
  const OEMDEV *pRec = Record(hDlg);
  if (!pRec) return;
  const uint8_t nUnit = Unit(d, pRec);
  const UiValueRange range = RangeOf(d, nUnit);
  WCHAR szRange[64] = {}, szBounds[64] = {};
  // When both bounds are zero the range label stays empty.
  if (range.nMin || range.nMax) {
    Ui_FormatUnitRangeLabel(u"", range.nMin, range.nMax, Form(nUnit), szBounds, 64);
    // The unit name followed by the formatted bounds, with one leading space dropped if the label
    // starts with it.
    wsprintfW(szRange, u"%s%s", nUnit ? u"inch" : u"mm", szBounds[0] == u' ' ? szBounds + 1 : szBounds);
  }
  SetDlgItemTextW(hDlg, d.nRangeText, szRange);
  // The edit's character limit follows the widest text the bounds can produce in this unit.
  SendDlgItemMessageW(hDlg, d.nEdit, EM_LIMITTEXT, WPARAM(Ui_UnitTextLimit(range.nMin, range.nMax, Form(nUnit))), 0);
  // The range is set in raw units so that UDM_SETPOS32 and OnSpin work in the same scale as the
  // record.
  SendDlgItemMessageW(hDlg, d.nSpin, UDM_SETRANGE32, WPARAM(range.nMin), LPARAM(range.nMax));
}

void ShowUnit(HWND hDlg, const LengthDialog &d) {
  const OEMDEV *pRec = Record(hDlg);
  if (!pRec) return;
  // The mm button is checked when the unit byte is zero, and the inch button otherwise.
  Page_CheckItem(hDlg, kUnitMm, !Unit(d, pRec));
  Page_CheckItem(hDlg, kUnitInch, Unit(d, pRec));
}

// The spine width and the unit only for printed covers that show the spine;
// nothing without the right to change the settings.
void UpdateEnabling(HWND hDlg, const LengthDialog &d) {
  const OEMDEV *pRec = Record(hDlg);
  if (d.nTemplate == kPerfectBinding && pRec) {
    // Cover modes above 2 enable the spine width, its unit and its range; at 0 to 2 they are
    // disabled.
    const BOOL bSpine = pRec->nPBCoverMode > 2;
    for (int nId : {2317, 2318, 2319, 2320, 2321, 1409, kUnitMm, kUnitInch}) EnableWindow(GetDlgItem(hDlg, nId), bSpine);
  }
  // Runs after the spine step, so a missing right disables controls even when the cover mode would
  // enable them.
  if (!Ui_CanChangeDocSettings(Context(hDlg)))
    for (int nId : d.DisableList)
      if (nId) EnableWindow(GetDlgItem(hDlg, nId), FALSE);
}

// wControl names the control that changed; the tooltip is the one InitDialog stored.
int Check(HWND hDlg, WORD wControl) { return DoConstraints(0, hDlg, g_hDialogTooltip, wControl, -1, 0); }
// Both results make the caller undo its tentative change.
BOOL Refused(int nResult) { return nResult == CST_RESULT_REFUSED || nResult == CST_RESULT_CONFLICT; }
void Hints(HWND hDlg, const LengthDialog &d) { DispHintControl(hDlg, Context(hDlg), d.nTemplate); }

// The dialog's parent is the page and the page's parent is the sheet. PSM_CHANGED marks the page
// as changed on the sheet.
void TellOwner(HWND hDlg) {
  HWND hPage = GetParent(hDlg);
  if (HWND hSheet = hPage ? GetParent(hPage) : nullptr)
    SendMessageW(hSheet, PSM_CHANGED, reinterpret_cast<WPARAM>(hPage), 0);
}

// Each item's data is a pointer to its row, and the list ends at the first row with an empty key.
// The selection is then made by value.
void FillCombo(HWND hDlg, int nId, const OptionValueRow *pRows, int nValue) {
  SendDlgItemMessageW(hDlg, nId, CB_RESETCONTENT, 0, 0);
  for (const OptionValueRow *p = pRows; p->szKey[0]; ++p) {
    const LRESULT n = SendDlgItemMessageW(hDlg, nId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p->szText));
    SendDlgItemMessageW(hDlg, nId, CB_SETITEMDATA, WPARAM(n), reinterpret_cast<LPARAM>(p));
  }
  Page_SelectRowValue(hDlg, nId, nValue);
}

// The range and edit limit are set before the value, so UDM_SETPOS32 is checked against the
// current unit's range rather than the previous one.
void ShowAll(HWND hDlg, const LengthDialog &d) {
  const OEMDEV *pRec = Record(hDlg);
  if (!pRec) return;
  if (d.nTemplate == kPerfectBinding) {
    FillCombo(hDlg, 2311, g_Opt_PBCoverMode, pRec->nPBCoverMode);
    FillCombo(hDlg, 2313, g_Opt_PBCoverTray, pRec->nPBCoverTray);
    Page_CheckItem(hDlg, 2314, pRec->bPBCoverDuplex);
    Page_CheckItem(hDlg, 2315, pRec->bPBCoverTriming);
  }
  ShowRange(hDlg, d);
  ShowUnit(hDlg, d);
  ShowValue(hDlg, d);
}

// ---- the dialog's steps

INT_PTR InitDialog(HWND hDlg, const LengthDialog &d, LPARAM lParam) {
  // lParam is the page context; it is stored first because every helper reads it from DWLP_USER.
  SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
  PageContext *pPage = Context(hDlg);
  // The tooltip is kept in the file-wide global that Check passes to the constraint engine.
  g_hDialogTooltip = Page_InitTextsAndTips(hDlg, pPage, d.pTexts, d.nTemplate);
  // Constraints run before ShowAll, so the controls show values after the engine's pass.
  Check(hDlg, 0);
  SendDlgItemMessageW(hDlg, d.nSpin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(hDlg, d.nEdit)), 0);
  // Base 10: the up-down counts decimal raw units.
  SendDlgItemMessageW(hDlg, d.nSpin, UDM_SETBASE, 10, 0);
  ShowAll(hDlg, d);
  // Cancel brings every member back, also those Default changed.
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  // Comparing the pointers keeps a record from being copied onto itself.
  if (OEMDEV *pBackup = Ui_GetCancelBackup(pPage); pRec && pBackup && pBackup != pRec) *pBackup = *pRec;
  Hints(hDlg, d);
  UpdateEnabling(hDlg, d);
  return TRUE;
}

// A cover mode or tray chosen: taken unless the constraints refuse it.
void OnCoverCombo(HWND hDlg, const LengthDialog &d, int nId) {
  OEMDEV *pRec = Record(hDlg);
  // The row pointer that FillCombo stored as item data.
  const OptionValueRow *pRow = Page_SelectedRow(hDlg, nId);
  if (!pRec || !pRow) return;
  // Control 2311 is the cover mode; the other caller passes 2313, the tray.
  uint8_t &member = nId == 2311 ? pRec->nPBCoverMode : pRec->nPBCoverTray;
  const uint8_t nOld = member;
  // The value is written before Check so the constraint engine judges the new choice. On refusal
  // both the record and the combo go back.
  member = uint8_t(pRow->nValue);
  if (Refused(Check(hDlg, WORD(nId)))) {
    member = nOld;
    Page_SelectRowValue(hDlg, nId, nOld);
  }
  Hints(hDlg, d);
  // A new cover mode can cross the spine threshold, so enabling is worked out again.
  UpdateEnabling(hDlg, d);
}

void OnCoverCheck(HWND hDlg, const LengthDialog &d, int nId) {
  OEMDEV *pRec = Record(hDlg);
  if (!pRec) return;
  uint8_t &member = nId == 2314 ? pRec->bPBCoverDuplex : pRec->bPBCoverTriming;
  const uint8_t nOld = member;
  // The check state becomes 0 or 1.
  member = uint8_t(Page_IsChecked(hDlg, nId) ? 1 : 0);
  if (Refused(Check(hDlg, WORD(nId)))) {
    member = nOld;
    Page_CheckItem(hDlg, nId, nOld);
  }
  Hints(hDlg, d);
  // The sheet is told only when the change survived the constraints.
  if (member != nOld) TellOwner(hDlg);
}

void OnUnit(HWND hDlg, const LengthDialog &d, WORD wButton) {
  OEMDEV *pRec = Record(hDlg);
  if (!pRec) return;
  // A reference into the record by offset, so assignments below change the stored unit directly.
  uint8_t &nUnit = *(reinterpret_cast<uint8_t *>(pRec) + d.offUnit);
  const uint8_t nOld = nUnit;
  // Stores the typed text, clamped, in the old unit and so in both members. The switch then shows
  // the current text converted rather than an older stored value.
  ReadEdit(hDlg, d, TRUE);
  // The new unit is read from the mm button: checked gives 0, otherwise 1.
  nUnit = Page_IsChecked(hDlg, kUnitMm) ? 0 : 1;
  if (Refused(Check(hDlg, wButton))) {
    nUnit = nOld;
    // On refusal the radio buttons are reset from the restored byte.
    ShowUnit(hDlg, d);
  }
  Hints(hDlg, d);
  // Shown again in the new unit from its member. The clamped read then pulls a converted value
  // that falls outside the new unit's range to the nearer bound, stores both members again, and
  // shows the result.
  ShowRange(hDlg, d);
  ShowValue(hDlg, d);
  ReadEdit(hDlg, d, TRUE);
  ShowValue(hDlg, d);
  UpdateEnabling(hDlg, d);
}

void OnEditChange(HWND hDlg, const LengthDialog &d) {
  // Ignores the notification that ShowValue's own write causes.
  if (g_bShowing) return;
  PageWorkArea *pArea = Ui_GetPageWorkArea(Context(hDlg));
  // OnSpin sets this flag just before it writes the edit. Clearing it here makes it cover only
  // that one notification.
  const BOOL bFromSpin = pArea && (pArea->dwFlags & WORKAREA_SPIN_ECHO);
  if (pArea) pArea->dwFlags &= ~DWORD(WORKAREA_SPIN_ECHO);
  int nValue = 0;
  // A typed value in range also moves the up-down. An echo of the up-down leaves it alone, because
  // the up-down sets its own position after OnSpin returns. Empty or out-of-range text stores
  // nothing until OK.
  if (ReadEdit(hDlg, d, FALSE, &nValue) && !bFromSpin) SendDlgItemMessageW(hDlg, d.nSpin, UDM_SETPOS32, 0, LPARAM(nValue));
}

// The up-down writes its next position into the edit in the shown unit.
INT_PTR OnSpin(HWND hDlg, const LengthDialog &d, const NMUPDOWN *pUpDown) {
  const OEMDEV *pRec = Record(hDlg);
  if (!pRec) return 0;
  int nLow = 0, nHigh = 0;
  SendDlgItemMessageW(hDlg, d.nSpin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&nLow), reinterpret_cast<LPARAM>(&nHigh));
  // Summed in long long so iPos plus iDelta cannot overflow before the clamp. With a range of
  // 0..300, position 300 and delta 1 give 300.
  long long next = (long long)pUpDown->iPos + pUpDown->iDelta;
  if (next > nHigh) next = nHigh;
  if (next < nLow) next = nLow;
  WCHAR szText[32] = {};
  Ui_FormatUnitValue(int(next), Form(Unit(d, pRec)), szText, 32);
  // Set before SetDlgItemTextW, because the EN_CHANGE it causes is handled inside that call.
  if (PageWorkArea *pArea = Ui_GetPageWorkArea(Context(hDlg))) pArea->dwFlags |= WORKAREA_SPIN_ECHO;
  SetDlgItemTextW(hDlg, d.nEdit, szText);
  // Zero lets the up-down accept the change.
  return 0;
}

void OnDefault(HWND hDlg, const LengthDialog &d) {
  OEMDEV *pRec = Record(hDlg);
  const OEMDEV *pDef = Ui_LoadDefaultOemDev(Context(hDlg));
  if (!pRec || !pDef) return;
  if (d.nTemplate == kPerfectBinding) {
    pRec->nPBCoverMode = pDef->nPBCoverMode;
    pRec->nPBCoverTray = pDef->nPBCoverTray;
    pRec->bPBCoverDuplex = pDef->bPBCoverDuplex;
    pRec->bPBCoverTriming = pDef->bPBCoverTriming;
  }
  *(reinterpret_cast<uint8_t *>(pRec) + d.offUnit) = Unit(d, pDef);
  // Only the default's millimetre member is used; the inch member is recomputed from it, so the
  // pair stays consistent.
  const int nMm = Get16(pDef, d.offMm);
  Set16(pRec, d.offMm, nMm);
  Set16(pRec, d.offInch, Ui_PaperTenthMmToInch(nMm, 1000));
  ShowAll(hDlg, d);
  // The constraint pass runs after the controls show the defaults, and the hints and enabling then
  // follow its outcome.
  Check(hDlg, 0);
  Hints(hDlg, d);
  UpdateEnabling(hDlg, d);
}

void OnOk(HWND hDlg, const LengthDialog &d) {
  // OK closes only on a value in range; nothing is clamped here.
  if (ReadEdit(hDlg, d, FALSE)) {
    EndDialog(hDlg, 1);
    return;
  }
  // The warning names the range of the shown unit.
  const OEMDEV *pRec = Record(hDlg);
  // Without a record the warning uses millimetres.
  const uint8_t nUnit = pRec ? Unit(d, pRec) : 0;
  const UiValueRange range = RangeOf(d, nUnit);
  WCHAR szMin[32] = {}, szMax[32] = {};
  if (nUnit) {
    Ui_FormatUnitValue(range.nMin, UNIT_TEXT_THOUSANDTHS, szMin, 32);
    Ui_FormatUnitValue(range.nMax, UNIT_TEXT_THOUSANDTHS, szMax, 32);
  } else {
    // Millimetre bounds are printed as whole millimetres by integer division of tenths, so 25
    // shows as 2.
    wsprintfW(szMin, u"%d", range.nMin / 10);
    wsprintfW(szMax, u"%d", range.nMax / 10);
  }
  Ui_ShowRangeMessageTexts(hDlg, nUnit ? d.nMessageInch : d.nMessageMm, szMin, szMax);
  // Focus returns to the edit and the dialog stays open.
  Ui_FocusControl(hDlg, d.nEdit);
}

void OnCancel(HWND hDlg) {
  PageContext *pPage = Context(hDlg);
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const OEMDEV *pBackup = Ui_GetCancelBackup(pPage);
  // Restores the whole record from InitDialog's copy. This also undoes cover choices and Default.
  if (pRec && pBackup && pBackup != pRec) *pRec = *pBackup;
  EndDialog(hDlg, 2);
}

INT_PTR Command(HWND hDlg, const LengthDialog &d, WPARAM wParam) {
  // The whole wParam is compared, so these cases match only when the notification code is 0,
  // BN_CLICKED.
  switch (wParam) {
    case IDOK:
      OnOk(hDlg, d);
      return TRUE;
    case IDCANCEL:
      OnCancel(hDlg);
      return TRUE;
    case IDHELP:
      Ui_ShowHelp(hDlg, HELP_CONTEXT, d.dwHelp);
      return TRUE;
    case 1032:
      OnDefault(hDlg, d);
      return TRUE;
    case kUnitMm:
    case kUnitInch:
      OnUnit(hDlg, d, WORD(wParam));
      return TRUE;
    default:
      break;
  }
  // An edit change arrives with EN_CHANGE in the high word.
  if (wParam == MAKEWPARAM(d.nEdit, EN_CHANGE)) {
    OnEditChange(hDlg, d);
    return TRUE;
  }
  // The cover controls exist only on the Perfect Binding template.
  if (d.nTemplate != kPerfectBinding) return FALSE;
  // CBN_SELENDOK comes when a choice is confirmed, not while the list is browsed.
  if (wParam == MAKEWPARAM(2311, CBN_SELENDOK) || wParam == MAKEWPARAM(2313, CBN_SELENDOK)) {
    OnCoverCombo(hDlg, d, LOWORD(wParam));
    return TRUE;
  }
  // A bare control ID means BN_CLICKED, whose code is 0.
  if (wParam == 2314 || wParam == 2315) {
    OnCoverCheck(hDlg, d, int(wParam));
    return TRUE;
  }
  return FALSE;
}

INT_PTR RunDialog(const LengthDialog &d, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  INT_PTR result = 0;
  // When the device hook handles a message, its result is returned and this file's handling is
  // skipped.
  if (Page_RunDeviceHook(d.nTemplate, hDlg, uMsg, wParam, lParam, &result)) return result;
  switch (uMsg) {
    case WM_INITDIALOG:
      return InitDialog(hDlg, d, lParam);
    case WM_COMMAND:
      return Command(hDlg, d, wParam);
    case WM_NOTIFY: {
      const auto *pHdr = reinterpret_cast<const NMHDR *>(lParam);
      // Only the dialog's own up-down is handled; other notifications fall through.
      if (pHdr && pHdr->code == UDN_DELTAPOS && pHdr->idFrom == UINT_PTR(d.nSpin))
        return OnSpin(hDlg, d, reinterpret_cast<const NMUPDOWN *>(lParam));
      return FALSE;
    }
    case WM_MEASUREITEM: {
      auto *pMis = reinterpret_cast<MEASUREITEMSTRUCT *>(lParam);
      if (!pMis || pMis->CtlType != ODT_COMBOBOX) return FALSE;
      // Each owner-drawn combo item is 16 pixels high.
      pMis->itemHeight = 16;
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto *pDis = reinterpret_cast<DRAWITEMSTRUCT *>(lParam);
      if (!pDis) return FALSE;
      if (pDis->CtlType == ODT_COMBOBOX) {
        Page_DrawListItem(hDlg, pDis);
        return TRUE;
      }
      // Control 2316 draws the hint stop icons.
      if (pDis->CtlID == 2316) {
        Hint_DrawStopIcons(hDlg, 2316, pDis, g_StopIconTable);
        return TRUE;
      }
      return FALSE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
      // F1 and the context menu both open the dialog's single help topic.
      Ui_ShowHelp(hDlg, HELP_CONTEXT, d.dwHelp);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// The UI is made ready before every message, then the call goes to the Perfect Binding entry.
INT_PTR Dlg_PerfectBindingDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Ui_EnsureUiLoaded();
  return RunDialog(kDialogs[0], hDlg, uMsg, wParam, lParam);
}

// The same as above, with the TAB Image Shift entry.
INT_PTR Dlg_TabImageShiftDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Ui_EnsureUiLoaded();
  return RunDialog(kDialogs[1], hDlg, uMsg, wParam, lParam);
}
