// The Binding Margin Setting dialog: how far the image moves away from the
// binding edge on the front and the back side, in whole millimetres or in
// hundredths of an inch, and whether the image is shifted or stretched.
#include <win/commctrl.h>
#include <initializer_list>

#include <win/winhelp.h>
#include <win/wcrt.h>

#include "clip_test.h"
#include "dialog_helpers.h"
#include "dialogs/detail_front.h"
#include "dialogs/layout_dialogs.h"
#include "dialogs/unit_edit.h"
#include "dproc.h"
#include "hints.h"
#include "number_text.h"
#include "page_rules.h"
#include "queries.h"
#include "sheet/page_items.h"
#include "sheet_state.h"
#include "ui_queries.h"
#include "ui_tables.h"
#include "unit_fields.h"

namespace {

// Control and template ids this dialog uses; kTemplate also goes to Dlg_RunDetailFront and
// Dlg_ShowHints, and kDefaultButton receives focus when defaults are restored.
constexpr int kTemplate = 117;
constexpr int kPicture = 1591;
constexpr int kParallel = 1242, kStretch = 1243;
constexpr int kSame = 1423;
constexpr int kMm = 1240, kInch = 1241;
constexpr int kDefaultButton = 1032;

// The dialog's tooltip window, the last opened instance's.
HWND g_hBindingTooltip;

// Pairs of control id and help context id, closed by a zero pair, handed to Dlg_RunDetailFront
// together with kTemplate.
const DWORD kHelpMap[] = {1410, 2340, 1591, 2340, 1242, 2340, 1243, 2340, 1343, 2300, 1362, 2300, 1364, 2300,
                          1347, 2300, 1345, 2310, 1399, 2310, 1365, 2310, 1367, 2310, 1348, 2310, 1423, 2320,
                          1409, 2330, 1240, 2330, 1241, 2330, 1,    2290, 2,    2290, 9,    2290, 1032, 9510,
                          0,    0};

// One side's controls, members and limits.
struct Side {
  // Ids of the side's edit, its spin and the label that shows the allowed range.
  int nEdit, nSpin, nLabel;
  // The record members that hold this side's margin in millimetres and in hundredths of an inch;
  // StoreSide writes both, so they describe the same margin.
  int16_t OEMDEV::*pMm;
  int16_t OEMDEV::*pInch;
  // Which range of g_UiRanges bounds the side; Limits uses its numbers unchanged in millimetre
  // mode and converts them in inch mode.
  UiValueRange UiValueRanges::*pRange;
};
// The front side uses the nBindingUp members and the back side the nBindingDown members, so the
// helpers below serve both sides through one code path.
constexpr Side kFront = {1362, 1364, 1347, &OEMDEV::nBindingUp, &OEMDEV::nBindingUp_Inch,
                         &UiValueRanges::BindShiftFront};
constexpr Side kBack = {1365, 1367, 1348, &OEMDEV::nBindingDown, &OEMDEV::nBindingDown_Inch,
                        &UiValueRanges::BindShiftBack};

// Any byBindingUnit other than 1 counts as millimetres.
BOOL IsInch(const OEMDEV *pRec) { return pRec->byBindingUnit == 1; }
// Inch values are shown with two decimals, millimetre values as whole numbers.
int FormOf(const OEMDEV *pRec) { return IsInch(pRec) ? UNIT_TEXT_HUNDREDTHS : UNIT_TEXT_WHOLE; }

// The side's limits in the record's unit.
void Limits(const OEMDEV *pRec, const Side &side, int *pnMin, int *pnMax) {
  // pRange is a pointer to member, so the same line picks BindShiftFront or BindShiftBack from the
  // global table.
  const UiValueRange &range = g_UiRanges.*side.pRange;
  *pnMin = IsInch(pRec) ? Ui_BindingInchMinimum(range.nMin) : range.nMin;
  *pnMax = IsInch(pRec) ? Ui_BindingInchMaximum(range.nMax) : range.nMax;
}

// Copies both unit members, so the back side stays consistent whichever unit is shown later.
void CopyFrontToBack(OEMDEV *pRec) {
  pRec->nBindingDown = pRec->nBindingUp;
  pRec->nBindingDown_Inch = pRec->nBindingUp_Inch;
}

// Must run again whenever the unit changes, because both the spin limits and the label text depend
// on it.
void SetUpRanges(HWND hDlg, const OEMDEV *pRec) {
  for (const Side *pSide : {&kFront, &kBack}) {
    int nMin = 0, nMax = 0;
    Limits(pRec, *pSide, &nMin, &nMax);
    Dlg_SetUnitRange(hDlg, pSide->nEdit, pSide->nSpin, nMin, nMax, FormOf(pRec));
    WCHAR szLabel[64];
    Ui_FormatUnitRangeLabel(IsInch(pRec) ? u"inch" : u"mm", nMin, nMax, FormOf(pRec), szLabel, 64);
    SetDlgItemTextW(hDlg, pSide->nLabel, szLabel);
  }
}

// Only the member for the current unit is shown; the other member is not read.
void ShowSide(HWND hDlg, const OEMDEV *pRec, const Side &side) {
  Dlg_ShowUnitValue(hDlg, side.nEdit, side.nSpin, IsInch(pRec) ? pRec->*side.pInch : pRec->*side.pMm, FormOf(pRec));
}

// Reads a side's edit into both of its members; FALSE for an empty text or,
// without bLimit, a value outside the limits (then nothing is written).
BOOL StoreSide(HWND hDlg, OEMDEV *pRec, const Side &side, BOOL bLimit) {
  WCHAR szText[UNIT_EDIT_TEXT_CCH] = {};
  GetDlgItemTextW(hDlg, side.nEdit, szText, UNIT_EDIT_TEXT_CCH);
  // An empty edit fails before any limit is read, so the record keeps its value.
  if (!szText[0]) return FALSE;
  int nMin = 0, nMax = 0;
  Limits(pRec, side, &nMin, &nMax);
  int v = 0;
  // Inch text is parsed as a fixed two-decimal number, millimetre text as a signed integer.
  if (IsInch(pRec)) {
    v = Ui_ParseFixed2(szText);
  } else {
    BOOL bRead = FALSE;
    v = int(GetDlgItemInt(hDlg, side.nEdit, &bRead, TRUE));
  }
  // With bLimit the value is clamped instead. For example, with limits 0..30, text 45 stores 30
  // and text -5 stores 0.
  if (v < nMin || v > nMax) {
    if (!bLimit) return FALSE;
    v = v < nMin ? nMin : nMax;
  }
  // The member for the current unit takes v as read, and the other is derived by conversion, so a
  // later unit switch shows an equivalent margin.
  if (IsInch(pRec)) {
    pRec->*side.pInch = int16_t(v);
    pRec->*side.pMm = int16_t(Ui_BindingInchToMm(v));
  } else {
    pRec->*side.pMm = int16_t(v);
    pRec->*side.pInch = int16_t(Ui_BindingMmToInch(v));
  }
  return TRUE;
}

void ShowUnit(HWND hDlg, const OEMDEV *pRec) {
  Page_CheckItem(hDlg, kMm, !IsInch(pRec));
  Page_CheckItem(hDlg, kInch, IsInch(pRec));
}
// nBindingMode 1 checks stretch; any other value checks parallel.
void ShowMode(HWND hDlg, const OEMDEV *pRec) {
  Page_CheckItem(hDlg, kParallel, pRec->nBindingMode != 1);
  Page_CheckItem(hDlg, kStretch, pRec->nBindingMode == 1);
}

// nDuplex 1 is treated as one-sided, which disables the Same box and the back side's controls.
// When two-sided, the back controls are enabled only while Same is off.
void EnableState(HWND hDlg, const OEMDEV *pRec) {
  const BOOL bTwoSided = pRec->nDuplex != 1;
  if (bTwoSided) Ui_EnableIfVisible(GetDlgItem(hDlg, kSame), TRUE);
  else EnableWindow(GetDlgItem(hDlg, kSame), FALSE);
  for (int nId : {1345, 1365, 1367, 1348}) {
    if (bTwoSided) Ui_EnableIfVisible(GetDlgItem(hDlg, nId), !pRec->bBindingSame);
    else EnableWindow(GetDlgItem(hDlg, nId), FALSE);
  }
}

// The limits are formatted in the current unit, and the message text id is also chosen by the
// unit.
void ShowRangeMessage(HWND hDlg, const OEMDEV *pRec, const Side &side) {
  int nMin = 0, nMax = 0;
  Limits(pRec, side, &nMin, &nMax);
  WCHAR szMin[32], szMax[32];
  Ui_FormatUnitValue(nMin, FormOf(pRec), szMin, 32);
  Ui_FormatUnitValue(nMax, FormOf(pRec), szMax, 32);
  Ui_ShowRangeMessageTexts(hDlg, IsInch(pRec) ? 41 : 40, szMin, szMax);
}

// The tooltip window is created and stored before the first Dlg_CheckConstraints uses it. The
// cancel backup is taken before the record is changed below.
INT_PTR InitDialog(HWND hDlg, PageContext *pPage) {
  ReplaceDlgDispStringCmnItem(hDlg, g_DispStr_Property_0, 0, nullptr);
  ReplaceDlgDispString(hDlg, g_DispStr_Dlg_SetBindShift);
  Hint_RecreateStopIconTooltips(hDlg);
  g_hBindingTooltip = Hint_CreateTooltipWindow(hDlg);
  Hint_StoreStopIconRects(hDlg, g_StopIconTable);
  Dlg_CheckConstraints(hDlg, g_hBindingTooltip, 0);
  Dlg_ShowHints(hDlg, pPage, kTemplate);
  Dlg_TakeCancelBackup(pPage);
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  // Without a record the dialog stays open with its controls unfilled.
  if (!pRec) return TRUE;
  // One-sided printing forces Same on and copies front to back, so both sides hold one margin.
  if (pRec->nDuplex == 1) {
    pRec->bBindingSame = 1;
    CopyFrontToBack(pRec);
  }
  // Clears WORKAREA_SPIN_ECHO in the page's work area, when there is one, before the spins are
  // attached.
  if (PageWorkArea *pArea = Ui_GetPageWorkArea(pPage)) pArea->dwFlags &= ~DWORD(WORKAREA_SPIN_ECHO);
  // The spins are attached before SetUpRanges sets their limits and ShowSide sets their values.
  Dlg_AttachUnitSpin(hDlg, kFront.nEdit, kFront.nSpin);
  Dlg_AttachUnitSpin(hDlg, kBack.nEdit, kBack.nSpin);
  SetUpRanges(hDlg, pRec);
  ShowSide(hDlg, pRec, kFront);
  ShowSide(hDlg, pRec, kBack);
  ShowUnit(hDlg, pRec);
  Page_CheckItem(hDlg, kSame, pRec->bBindingSame);
  ShowMode(hDlg, pRec);
  EnableState(hDlg, pRec);
  // Controls passed to Dlg_DisableWithoutRights, which runs after EnableState.
  static const int kLocked[] = {1410, 1242, 1243, 1343, 1362, 1364, 1347, 1345,
                                1365, 1367, 1348, 1423, 1409, 1240, 1241, 1032};
  Dlg_DisableWithoutRights(hDlg, pPage, kLocked);
  return TRUE;
}

// Handles EN_CHANGE. It stores without clamping, so text that is empty or outside the limits
// leaves the record unchanged until OK reports it.
BOOL OnEditChange(HWND hDlg, PageContext *pPage, const Side &side) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return TRUE;
  WCHAR szText[UNIT_EDIT_TEXT_CCH] = {};
  // When Dlg_OnUnitEditChange returns FALSE, nothing is stored.
  if (!Dlg_OnUnitEditChange(hDlg, pPage, side.nEdit, side.nSpin, FormOf(pRec), FALSE, IsInch(pRec), szText))
    return TRUE;
  StoreSide(hDlg, pRec, side, FALSE);
  // With Same checked, the back edit mirrors the front text. Setting an edit's text raises
  // EN_CHANGE, so this runs OnEditChange for kBack, which stores the back members.
  if (&side == &kFront && pRec->bBindingSame) SetDlgItemTextW(hDlg, kBack.nEdit, szText);
  return TRUE;
}

BOOL OnSame(HWND hDlg, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return TRUE;
  const uint8_t bOld = pRec->bBindingSame;
  pRec->bBindingSame = uint8_t(Page_IsChecked(hDlg, kSame));
  // A refused change restores both the flag and the check mark.
  if (Dlg_IsRefused(Dlg_CheckConstraints(hDlg, g_hBindingTooltip, kSame))) {
    pRec->bBindingSame = bOld;
    Page_CheckItem(hDlg, kSame, bOld);
  }
  Dlg_ShowHints(hDlg, pPage, kTemplate);
  // Turning Same on copies the stored front values to the back and shows them; turning it off
  // leaves the back as it was.
  if (pRec->bBindingSame) {
    CopyFrontToBack(pRec);
    ShowSide(hDlg, pRec, kBack);
  }
  EnableState(hDlg, pRec);
  return TRUE;
}

BOOL OnUnit(HWND hDlg, PageContext *pPage, int nRadio) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return TRUE;
  // Both sides are saved, clamped, in the old unit before byBindingUnit changes, because StoreSide
  // parses by the unit in the record.
  StoreSide(hDlg, pRec, kFront, TRUE);
  StoreSide(hDlg, pRec, kBack, TRUE);
  const uint8_t nOld = pRec->byBindingUnit;
  // The new unit comes from the mm radio; a refusal restores the old unit and its radios.
  pRec->byBindingUnit = Page_IsChecked(hDlg, kMm) ? 0 : 1;
  if (Dlg_IsRefused(Dlg_CheckConstraints(hDlg, g_hBindingTooltip, nRadio))) {
    pRec->byBindingUnit = nOld;
    ShowUnit(hDlg, pRec);
  }
  Dlg_ShowHints(hDlg, pPage, kTemplate);
  SetUpRanges(hDlg, pRec);
  // There are two passes. The first shows the values in the new unit, then reads them back clamped
  // to that unit's limits, rewriting both members; the second shows the result. For example, a
  // converted value above the new maximum is stored as the maximum and then shown.
  for (int nPass = 0; nPass < 2; ++nPass) {
    ShowSide(hDlg, pRec, kFront);
    ShowSide(hDlg, pRec, kBack);
    if (nPass == 0) StoreSide(hDlg, pRec, kFront, TRUE), StoreSide(hDlg, pRec, kBack, TRUE);
  }
  EnableState(hDlg, pRec);
  return TRUE;
}

// Mode 0 is parallel and 1 is stretch, read from the radios. The picture is invalidated because
// PictureOf chooses it by mode.
BOOL OnMode(HWND hDlg, PageContext *pPage, int nRadio) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return TRUE;
  const uint8_t nOld = pRec->nBindingMode;
  pRec->nBindingMode = Page_IsChecked(hDlg, kParallel) ? 0 : 1;
  if (Dlg_IsRefused(Dlg_CheckConstraints(hDlg, g_hBindingTooltip, nRadio))) {
    pRec->nBindingMode = nOld;
    ShowMode(hDlg, pRec);
  }
  Dlg_ShowHints(hDlg, pPage, kTemplate);
  EnableState(hDlg, pRec);
  InvalidateRect(GetDlgItem(hDlg, kPicture), nullptr, TRUE);
  return TRUE;
}

BOOL OnDefault(HWND hDlg, PageContext *pPage) {
  SetFocus(GetDlgItem(hDlg, kDefaultButton));
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const OEMDEV *pDef = Ui_LoadDefaultOemDev(pPage);
  if (!pRec || !pDef) return TRUE;
  // Mode, Same, the millimetre values and the unit come from the defaults; the inch members are
  // recomputed from the millimetre ones rather than copied.
  pRec->nBindingMode = pDef->nBindingMode;
  pRec->bBindingSame = pDef->bBindingSame;
  pRec->nBindingUp = pDef->nBindingUp;
  pRec->nBindingDown = pDef->nBindingDown;
  pRec->byBindingUnit = pDef->byBindingUnit;
  pRec->nBindingUp_Inch = int16_t(Ui_BindingMmToInch(pRec->nBindingUp));
  pRec->nBindingDown_Inch = int16_t(Ui_BindingMmToInch(pRec->nBindingDown));
  // Same replaces the default back value with the front one.
  if (pRec->bBindingSame) CopyFrontToBack(pRec);
  ShowUnit(hDlg, pRec);
  SetUpRanges(hDlg, pRec);
  ShowSide(hDlg, pRec, kFront);
  ShowSide(hDlg, pRec, kBack);
  Page_CheckItem(hDlg, kSame, pRec->bBindingSame);
  ShowMode(hDlg, pRec);
  // A whole-dialog check with id 0, as in InitDialog, runs after the controls show the default
  // values.
  Dlg_CheckConstraints(hDlg, g_hBindingTooltip, 0);
  Dlg_ShowHints(hDlg, pPage, kTemplate);
  EnableState(hDlg, pRec);
  InvalidateRect(GetDlgItem(hDlg, kPicture), nullptr, TRUE);
  return TRUE;
}

// Without a record the dialog closes at once. Otherwise the unit and Same are read first, because
// StoreSide parses by the unit and Same decides whether the back edit is read.
BOOL OnOk(HWND hDlg, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) {
    EndDialog(hDlg, IDOK);
    return TRUE;
  }
  pRec->byBindingUnit = Page_IsChecked(hDlg, kMm) ? 0 : 1;
  pRec->bBindingSame = uint8_t(Page_IsChecked(hDlg, kSame));
  // This is a strict store. Empty or out-of-range text shows the limits, focuses the edit and
  // keeps the dialog open, and the mode is not written.
  if (!StoreSide(hDlg, pRec, kFront, FALSE)) {
    ShowRangeMessage(hDlg, pRec, kFront);
    Ui_FocusControl(hDlg, kFront.nEdit);
    return TRUE;
  }
  // With Same, the back edit is not read and the back members take the front's values.
  if (pRec->bBindingSame) {
    CopyFrontToBack(pRec);
  } else if (!StoreSide(hDlg, pRec, kBack, FALSE)) {
    ShowRangeMessage(hDlg, pRec, kBack);
    Ui_FocusControl(hDlg, kBack.nEdit);
    return TRUE;
  }
  pRec->nBindingMode = Page_IsChecked(hDlg, kParallel) ? 0 : 1;
  EndDialog(hDlg, IDOK);
  return TRUE;
}

// Without the clip test this opens the help topic. With it, each control's text is written between
// two banners, grouped by kind, and no help is shown.
BOOL OnHelp(HWND hDlg, PageContext *pPage) {
  const int nMode = Ui_IsClipTestActive(nullptr, Ui_GetPrinterHandle(pPage));
  if (!nMode) {
    Ui_ShowHelp(hDlg, HELP_CONTEXT, 2290);
    return TRUE;
  }
  Ui_ClipTestBanner(u"Binding Margin Settings Dialog", TRUE);
  for (int nId : {1410, 1409}) Ui_ClipTestControlText(hDlg, nId, CLIP_KIND_GROUP, 0, nMode);
  for (int nId : {1242, 1243, 1240, 1241}) Ui_ClipTestControlText(hDlg, nId, CLIP_KIND_RADIO, 0, nMode);
  for (int nId : {1343, 1347, 1345, 1348}) Ui_ClipTestControlText(hDlg, nId, CLIP_KIND_STATIC, 0, nMode);
  Ui_ClipTestControlText(hDlg, kSame, CLIP_KIND_CHECKBOX, 0, nMode);
  for (int nId : {1, 2, 1032, 9}) Ui_ClipTestControlText(hDlg, nId, CLIP_KIND_BUTTON, 0, nMode);
  Ui_ClipTestBanner(u"Binding Margin Settings Dialog", FALSE);
  return TRUE;
}

// The mode picture: by mode, by whether the sheet is portrait after the
// layout, and by the binding position.
struct ModePicture {
  // Image and mask resource ids for Hint_PaintMasked.
  WORD wImage, wMask;
};
// Positions are grouped into rows separately for portrait and landscape, and unlisted positions
// use row 0. For example, stretch, portrait and position 6 give row 2, so kPictures[1][0][2],
// which is {1032, 1044}.
ModePicture PictureOf(const OEMDEV *pRec) {
  const BOOL bStretch = pRec->nBindingMode == 1;
  const BOOL bPortrait = Page_IsPortraitAfterLayout(g_pDeviceModel, pRec, FALSE);
  const int nPos = Page_GetBindingPosition(g_pDeviceModel, pRec->nOrientation, pRec);
  int nRow;  // 0 other, 1..3 the three named positions of the sheet's table
  if (bPortrait)
    nRow = (nPos == 1 || nPos == 16) ? 1 : (nPos == 6 || nPos == 17) ? 2 : nPos == 7 ? 3 : 0;
  else
    nRow = (nPos == 2 || nPos == 17) ? 1 : nPos == 3 ? 3 : (nPos == 5 || nPos == 16) ? 2 : 0;
  // [stretch][landscape][row]: rows other, first pair, second pair, single
  static const ModePicture kPictures[2][2][4] = {
      {{{1024, 1036}, {1025, 1037}, {1026, 1038}, {1074, 1075}},
       {{1027, 1039}, {1029, 1041}, {1028, 1040}, {1076, 1077}}},
      {{{1030, 1042}, {1031, 1043}, {1032, 1044}, {1078, 1079}},
       {{1033, 1045}, {1035, 1047}, {1034, 1046}, {1080, 1081}}},
  };
  return kPictures[bStretch ? 1 : 0][bPortrait ? 0 : 1][nRow];
}

// The picture is painted only when a record exists, but TRUE is returned either way; FALSE is
// returned only for other controls.
BOOL DrawItem(HWND hDlg, PageContext *pPage, const DRAWITEMSTRUCT *pDis) {
  switch (pDis->CtlID) {
    case 1399:
      Hint_DrawStopIcons(hDlg, 1399, pDis, g_StopIconTable);
      return TRUE;
    case kPicture:
      if (const OEMDEV *pRec = Ui_GetOemDev(pPage)) {
        const ModePicture picture = PictureOf(pRec);
        Hint_PaintMasked(pDis->hDC, pDis->rcItem, picture.wImage, picture.wMask);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// Dlg_RunDetailFront sees each message first; when it reports the message handled, its result is
// returned and the switch below is skipped.
INT_PTR CALLBACK Dlg_BindingMarginProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Ui_EnsureUiLoaded();
  INT_PTR result = FALSE;
  if (Dlg_RunDetailFront(kTemplate, kHelpMap, hDlg, uMsg, wParam, lParam, &result)) return result;
  PageContext *pPage = Dlg_DetailContext(hDlg, uMsg, lParam);
  switch (uMsg) {
    case WM_INITDIALOG:
      return InitDialog(hDlg, pPage);
    case WM_DRAWITEM:
      // A null lParam is never dereferenced.
      return lParam ? DrawItem(hDlg, pPage, reinterpret_cast<const DRAWITEMSTRUCT *>(lParam)) : FALSE;
    case WM_NOTIFY: {
      // Spin notifications for both sides are handled in the record's current text form; without a
      // record they fall to default processing.
      static const UnitEditPair kPairs[] = {{kFront.nEdit, kFront.nSpin}, {kBack.nEdit, kBack.nSpin}};
      const OEMDEV *pRec = Ui_GetOemDev(pPage);
      return pRec ? Dlg_OnUnitNotify(hDlg, pPage, lParam, kPairs, 2, FormOf(pRec)) : FALSE;
    }
    case WM_COMMAND:
      if (!pPage) return FALSE;
      // wParam is compared whole. The edits therefore match only when EN_CHANGE is in the high
      // word, and the buttons only on BN_CLICKED, whose code is 0.
      switch (wParam) {
        case MAKEWPARAM(1362, EN_CHANGE): return OnEditChange(hDlg, pPage, kFront);
        case MAKEWPARAM(1365, EN_CHANGE): return OnEditChange(hDlg, pPage, kBack);
        case kSame: return OnSame(hDlg, pPage);
        case kMm:
        case kInch: return OnUnit(hDlg, pPage, int(wParam));
        case kParallel:
        case kStretch: return OnMode(hDlg, pPage, int(wParam));
        case kDefaultButton: return OnDefault(hDlg, pPage);
        case IDOK: return OnOk(hDlg, pPage);
        case IDCANCEL: Dlg_CancelDetail(hDlg, pPage); return TRUE;
        case 9: return OnHelp(hDlg, pPage);
        default: return FALSE;
      }
    default:
      return FALSE;
  }
}
