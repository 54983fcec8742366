// The Image Shift Setting dialog: how far the printed image moves
// horizontally and vertically on the front and on the back side, in tenths
// of a millimetre or hundredths of an inch; negative values move it left or
// down.
#include <win/commctrl.h>
#include <win/strsafe.h>
#include <win/wcrt.h>
#include <win/winhelp.h>

#include "dialog_helpers.h"
#include "dialogs/detail_front.h"
#include "dialogs/layout_dialogs.h"
#include "dialogs/unit_edit.h"
#include "dproc.h"
#include "hints.h"
#include "number_text.h"
#include "queries.h"
#include "sheet/page_items.h"
#include "sheet_state.h"
#include "ui_tables.h"
#include "unit_fields.h"

namespace {

// Template ID of this dialog and control IDs of the unit radios, the Default button and the two
// side groups.
constexpr int kTemplate = 135;
constexpr int kMm = 1240, kInch = 1241;
constexpr int kDefaultButton = 1032;
constexpr int kFrontGroup = 1262, kBackGroup = 1263;

// The dialog's tooltip window, the last opened instance's.
HWND g_hShiftTooltip;

// Pairs of control ID and help context, ending with a zero pair.
const DWORD kHelpMap[] = {1262, 2400, 1257, 2410, 1258, 2410, 1259, 2410, 1260, 2410, 1261, 2420, 1269, 2420,
                          1256, 2420, 1270, 2420, 1425, 2430, 1263, 2430, 1264, 2440, 1265, 2440, 1266, 2440,
                          1267, 2440, 1268, 2450, 1363, 2450, 1649, 2450, 1386, 2450, 1409, 2460, 1240, 2460,
                          1241, 2460, 1,    2390, 2,    2390, 9,    2390, 1032, 9510, 0,    0};

// One field: its controls, members and limits.
struct Field {
  // Label, edit, spin and unit-text control IDs, then member pointers to the value in tenths of a
  // millimetre and in hundredths of an inch, the field's range in g_UiRanges, and whether it
  // belongs to the back side.
  int nLabel, nEdit, nSpin, nUnit;
  int16_t OEMDEV::*pMm;
  int16_t OEMDEV::*pInch;
  UiValueRange UiValueRanges::*pRange;
  BOOL bBack;
};
// Front horizontal, front vertical, back horizontal, back vertical: the
// order OK checks them in.
constexpr Field kFields[] = {
    {1257, 1258, 1259, 1260, &OEMDEV::nFrontImgShiftX, &OEMDEV::nFrontImgShiftX_Inch, &UiValueRanges::ImgShiftFrontH,
     FALSE},
    {1261, 1269, 1256, 1270, &OEMDEV::nFrontImgShiftY, &OEMDEV::nFrontImgShiftY_Inch, &UiValueRanges::ImgShiftFrontV,
     FALSE},
    {1264, 1265, 1266, 1267, &OEMDEV::nBackImgShiftX, &OEMDEV::nBackImgShiftX_Inch, &UiValueRanges::ImgShiftBackH,
     TRUE},
    {1268, 1363, 1649, 1386, &OEMDEV::nBackImgShiftY, &OEMDEV::nBackImgShiftY_Inch, &UiValueRanges::ImgShiftBackV,
     TRUE},
};

// A unit of 1 means inches; any other value means millimetres.
BOOL IsInch(const OEMDEV *pRec) { return pRec->byImageShiftUnit == 1; }
BOOL IsOneSided(const OEMDEV *pRec) { return pRec->nDuplex == 1; }
int FormOf(const OEMDEV *pRec) { return IsInch(pRec) ? UNIT_TEXT_HUNDREDTHS : UNIT_TEXT_TENTHS; }

// The field's limits in the record's unit (0.1 mm or 0.01 inch).
void Limits(const OEMDEV *pRec, const Field &field, int *pnMin, int *pnMax) {
  // The range is used as is for millimetres, while for inches Ui_ShiftInchLimits derives the
  // limits from it.
  const UiValueRange &range = g_UiRanges.*field.pRange;
  if (IsInch(pRec)) {
    Ui_ShiftInchLimits(range.nMin, range.nMax, pnMin, pnMax);
  } else {
    *pnMin = range.nMin;
    *pnMax = range.nMax;
  }
}

// "%c%d.%01d...%c%d.%01dmm]" or "%c%d.%02d...%c%d.%02dinch]" of the limits.
void FormatCaptionRange(const OEMDEV *pRec, int nMin, int nMax, LPWSTR pszText, size_t cchText) {
  const int nScale = IsInch(pRec) ? 100 : 10;
  // The magnitudes are taken as unsigned so that negating the most negative int does not overflow.
  const unsigned uMin = nMin < 0 ? 0u - unsigned(nMin) : unsigned(nMin);
  const unsigned uMax = nMax < 0 ? 0u - unsigned(nMax) : unsigned(nMax);
  // With limits -50 and 50 in tenths of a millimetre, the text is "-5.0...+5.0mm]"; in hundredths
  // of an inch, -197 and 197 give "-1.97...+1.97inch]".
  StringCchPrintfW(pszText, cchText, IsInch(pRec) ? u"%c%d.%02d...%c%d.%02dinch]" : u"%c%d.%01d...%c%d.%01dmm]",
                   nMin < 0 ? u'-' : u'+', int(uMin / nScale), int(uMin % nScale), nMax < 0 ? u'-' : u'+',
                   int(uMax / nScale), int(uMax % nScale));
}

// A side's group caption cut after its first "[" and followed by the side's
// horizontal range; a caption without "[" stays.
void SetGroupCaption(HWND hDlg, const OEMDEV *pRec, int nGroup, const Field &horizontal) {
  WCHAR szCaption[128] = {};
  // At most 63 characters are read into a 128-unit buffer, which leaves room to append the range.
  GetDlgItemTextW(hDlg, nGroup, szCaption, 64);
  WCHAR *pBracket = wcschr(szCaption, u'[');
  if (!pBracket) return;
  // The caption is cut just after the bracket, so "Front [" followed by the range replaces any
  // earlier range text.
  pBracket[1] = 0;
  int nMin = 0, nMax = 0;
  Limits(pRec, horizontal, &nMin, &nMax);
  WCHAR szRange[64];
  FormatCaptionRange(pRec, nMin, nMax, szRange, 64);
  StringCchCatW(szCaption, 128, szRange);
  SetDlgItemTextW(hDlg, nGroup, szCaption);
}

void SetUpRanges(HWND hDlg, const OEMDEV *pRec) {
  for (const Field &field : kFields) {
    int nMin = 0, nMax = 0;
    Limits(pRec, field, &nMin, &nMax);
    // Each edit and spin gets the limits and number form of the current unit, and each unit label
    // shows the unit's name.
    Dlg_SetUnitRange(hDlg, field.nEdit, field.nSpin, nMin, nMax, FormOf(pRec));
    SetDlgItemTextW(hDlg, field.nUnit, IsInch(pRec) ? u"inch" : u"mm");
  }
  // Each group caption shows the range of its side's horizontal field only.
  SetGroupCaption(hDlg, pRec, kFrontGroup, kFields[0]);
  SetGroupCaption(hDlg, pRec, kBackGroup, kFields[2]);
}

void ShowField(HWND hDlg, const OEMDEV *pRec, const Field &field) {
  // The member matching the current unit is shown.
  Dlg_ShowUnitValue(hDlg, field.nEdit, field.nSpin, IsInch(pRec) ? pRec->*field.pInch : pRec->*field.pMm,
                    FormOf(pRec));
}
void ShowFields(HWND hDlg, const OEMDEV *pRec, BOOL bBackToo) {
  // With bBackToo FALSE, the back fields are skipped and their edits stay empty.
  for (const Field &field : kFields)
    if (!field.bBack || bBackToo) ShowField(hDlg, pRec, field);
}

// Reads a field's edit into both of its members; FALSE for an empty text or,
// without bLimit, a value outside the limits. A back-side field of one-sided
// printing is not stored and does not fail.
BOOL StoreField(HWND hDlg, OEMDEV *pRec, const Field &field, BOOL bLimit) {
  // The back fields of one-sided printing are never shown, so they are
  // passed over before their (empty) text is looked at.
  if (field.bBack && IsOneSided(pRec)) return TRUE;
  WCHAR szText[UNIT_EDIT_TEXT_CCH] = {};
  GetDlgItemTextW(hDlg, field.nEdit, szText, UNIT_EDIT_TEXT_CCH);
  // An empty text fails whether or not bLimit is set.
  if (!szText[0]) return FALSE;
  int v = Ui_ParseFixed2(szText);
  // For millimetres, the parsed value is divided by 10 to give the record's tenths.
  if (!IsInch(pRec)) v /= 10;
  int nMin = 0, nMax = 0;
  Limits(pRec, field, &nMin, &nMax);
  // With limits -50 to 50 and a value of 63, bLimit clamps it to 50; without bLimit the field
  // fails and nothing is stored.
  if (v < nMin || v > nMax) {
    if (!bLimit) return FALSE;
    v = v < nMin ? nMin : nMax;
  }
  // Both members are always written, with the other unit derived from the value that was entered.
  if (IsInch(pRec)) {
    pRec->*field.pInch = int16_t(v);
    pRec->*field.pMm = int16_t(Ui_ShiftInchToTenthMm(v));
  } else {
    pRec->*field.pMm = int16_t(v);
    pRec->*field.pInch = int16_t(Ui_ShiftTenthMmToInch(v));
  }
  return TRUE;
}
void StoreFields(HWND hDlg, OEMDEV *pRec) {
  // Failures are ignored here because out-of-range values are clamped and empty texts are left
  // unstored.
  for (const Field &field : kFields) StoreField(hDlg, pRec, field, TRUE);
}

void ShowUnit(HWND hDlg, const OEMDEV *pRec) {
  Page_CheckItem(hDlg, kMm, !IsInch(pRec));
  Page_CheckItem(hDlg, kInch, IsInch(pRec));
}

void ShowRangeMessage(HWND hDlg, const OEMDEV *pRec, const Field &field) {
  int nMin = 0, nMax = 0;
  Limits(pRec, field, &nMin, &nMax);
  WCHAR szMin[32], szMax[32];
  if (IsInch(pRec)) {
    Ui_FormatUnitValue(nMin, UNIT_TEXT_HUNDREDTHS, szMin, 32);
    Ui_FormatUnitValue(nMax, UNIT_TEXT_HUNDREDTHS, szMax, 32);
  } else {
    // Millimetre limits are shown as whole millimetres, so -55 tenths reads as -5, because integer
    // division truncates toward zero.
    Ui_FormatUnitValue(nMin / 10, UNIT_TEXT_WHOLE, szMin, 32);
    Ui_FormatUnitValue(nMax / 10, UNIT_TEXT_WHOLE, szMax, 32);
  }
  // Message 86 is used for inches and 84 for millimetres.
  Ui_ShowRangeMessageTexts(hDlg, IsInch(pRec) ? 86 : 84, szMin, szMax);
}

INT_PTR InitDialog(HWND hDlg, PageContext *pPage) {
  ReplaceDlgDispStringCmnItem(hDlg, g_DispStr_Property_0, 0, nullptr);
  ReplaceDlgDispString(hDlg, g_DispStr_Dlg_SetImgShiftPrn);
  Hint_RecreateStopIconTooltips(hDlg);
  g_hShiftTooltip = Hint_CreateTooltipWindow(hDlg);
  Hint_StoreStopIconRects(hDlg, g_StopIconTable);
  Dlg_CheckConstraints(hDlg, g_hShiftTooltip, 0);
  Dlg_ShowHints(hDlg, pPage, kTemplate);
  Dlg_TakeCancelBackup(pPage);
  // The flag is cleared before the spins are attached to their edits.
  if (PageWorkArea *pArea = Ui_GetPageWorkArea(pPage)) pArea->dwFlags &= ~DWORD(WORKAREA_SPIN_ECHO);
  for (const Field &field : kFields) Dlg_AttachUnitSpin(hDlg, field.nEdit, field.nSpin);
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return TRUE;
  // With one-sided printing, the back group and every control in it are disabled.
  if (IsOneSided(pRec))
    for (int nId : {1263, 1264, 1265, 1266, 1267, 1268, 1363, 1649, 1386}) EnableWindow(GetDlgItem(hDlg, nId), FALSE);
  SetUpRanges(hDlg, pRec);
  ShowUnit(hDlg, pRec);
  // Back values are shown only when printing is two-sided.
  ShowFields(hDlg, pRec, !IsOneSided(pRec));
  static const int kLocked[] = {1262, 1257, 1258, 1259, 1260, 1261, 1269, 1256, 1270, 1263, 1264, 1265,
                                1266, 1267, 1268, 1363, 1649, 1386, 1409, 1240, 1241, 1032};
  Dlg_DisableWithoutRights(hDlg, pPage, kLocked);
  return TRUE;
}

BOOL OnEditChange(HWND hDlg, PageContext *pPage, const Field &field) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return TRUE;
  WCHAR szText[UNIT_EDIT_TEXT_CCH] = {};
  // The value is stored only when Dlg_OnUnitEditChange reports success, and without clamping, so
  // an out-of-range entry stays unstored until OK reports it.
  if (Dlg_OnUnitEditChange(hDlg, pPage, field.nEdit, field.nSpin, FormOf(pRec), TRUE, TRUE, szText))
    StoreField(hDlg, pRec, field, FALSE);
  return TRUE;
}

BOOL OnUnit(HWND hDlg, PageContext *pPage, int nRadio) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return TRUE;
  // The typed values are first stored, clamped, in the old unit so that nothing entered is lost by
  // the switch.
  StoreFields(hDlg, pRec);
  const uint8_t nOld = pRec->byImageShiftUnit;
  pRec->byImageShiftUnit = Page_IsChecked(hDlg, kMm) ? 0 : 1;
  // A refused unit change restores the old unit and its radio.
  if (Dlg_IsRefused(Dlg_CheckConstraints(hDlg, g_hShiftTooltip, nRadio))) {
    pRec->byImageShiftUnit = nOld;
    ShowUnit(hDlg, pRec);
  }
  Dlg_ShowHints(hDlg, pPage, kTemplate);
  SetUpRanges(hDlg, pRec);
  // The values are shown in the new unit, stored again so they are clamped to the new unit's
  // limits, then shown once more with the result.
  ShowFields(hDlg, pRec, TRUE);
  StoreFields(hDlg, pRec);
  ShowFields(hDlg, pRec, TRUE);
  return TRUE;
}

BOOL OnDefault(HWND hDlg, PageContext *pPage) {
  // Focus moves to the Default button before any early return.
  SetFocus(GetDlgItem(hDlg, kDefaultButton));
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const OEMDEV *pDef = Ui_LoadDefaultOemDev(pPage);
  if (!pRec || !pDef) return TRUE;
  for (const Field &field : kFields) {
    // Only the millimetre values come from the default; the inch values are derived from them.
    pRec->*field.pMm = pDef->*field.pMm;
    pRec->*field.pInch = int16_t(Ui_ShiftTenthMmToInch(pRec->*field.pMm));
  }
  pRec->byImageShiftUnit = pDef->byImageShiftUnit;
  // Constraints and hints are rechecked with the default unit before the display is updated.
  Dlg_CheckConstraints(hDlg, g_hShiftTooltip, 0);
  Dlg_ShowHints(hDlg, pPage, kTemplate);
  ShowUnit(hDlg, pRec);
  SetUpRanges(hDlg, pRec);
  ShowFields(hDlg, pRec, TRUE);
  return TRUE;
}

BOOL OnOk(HWND hDlg, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (pRec) {
    // The unit is taken from the radios before the fields are checked.
    pRec->byImageShiftUnit = Page_IsChecked(hDlg, kMm) ? 0 : 1;
    // Fields are checked in kFields order; the first failure shows its range message and takes
    // focus, and the fields before it are already stored.
    for (const Field &field : kFields)
      if (!StoreField(hDlg, pRec, field, FALSE)) {
        ShowRangeMessage(hDlg, pRec, field);
        Ui_FocusControl(hDlg, field.nEdit);
        return TRUE;
      }
  }
  EndDialog(hDlg, IDOK);
  return TRUE;
}

}  // namespace

INT_PTR CALLBACK Dlg_ImageShiftProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // Ui_EnsureUiLoaded is called before any message is handled.
  Ui_EnsureUiLoaded();
  INT_PTR result = FALSE;
  if (Dlg_RunDetailFront(kTemplate, kHelpMap, hDlg, uMsg, wParam, lParam, &result)) return result;
  PageContext *pPage = Dlg_DetailContext(hDlg, uMsg, lParam);
  switch (uMsg) {
    case WM_INITDIALOG:
      return InitDialog(hDlg, pPage);
    case WM_DRAWITEM: {
      const auto *pDis = reinterpret_cast<const DRAWITEMSTRUCT *>(lParam);
      // Only control 1425 is drawn here; other owner-drawn items return FALSE.
      if (!pDis || pDis->CtlID != 1425) return FALSE;
      Hint_DrawStopIcons(hDlg, 1425, pDis, g_StopIconTable);
      return TRUE;
    }
    case WM_NOTIFY: {
      // Edit and spin pairs of the four fields, built once from kFields.
      static const UnitEditPair kPairs[] = {{kFields[0].nEdit, kFields[0].nSpin}, {kFields[1].nEdit, kFields[1].nSpin},
                                            {kFields[2].nEdit, kFields[2].nSpin}, {kFields[3].nEdit, kFields[3].nSpin}};
      const OEMDEV *pRec = Ui_GetOemDev(pPage);
      return pRec ? Dlg_OnUnitNotify(hDlg, pPage, lParam, kPairs, 4, FormOf(pRec)) : FALSE;
    }
    case WM_COMMAND:
      if (!pPage) return FALSE;
      // An EN_CHANGE from any edit outside kFields returns FALSE.
      if (HIWORD(wParam) == EN_CHANGE) {
        for (const Field &field : kFields)
          if (LOWORD(wParam) == field.nEdit) return OnEditChange(hDlg, pPage, field);
        return FALSE;
      }
      switch (wParam) {
        case kMm:
        case kInch: return OnUnit(hDlg, pPage, int(wParam));
        case kDefaultButton: return OnDefault(hDlg, pPage);
        case IDOK: return OnOk(hDlg, pPage);
        case IDCANCEL: Dlg_CancelDetail(hDlg, pPage); return TRUE;
        // Command 9 opens help at this dialog's context.
        case 9: Ui_ShowHelp(hDlg, HELP_CONTEXT, 2390); return TRUE;
        default: return FALSE;
      }
    default:
      return FALSE;
  }
}
