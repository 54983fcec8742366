// The Finish page of the document sheet: staple, hole punch, centre staple,
// centre erase, fold, trim, division into sets, output tray and order, upper
// load permission, tandem mode and paper arrangement, with the buttons of the
// perfect-binding and tab-image-shift dialogs where a template has them.
#include <cstring>

#include <win/commctrl.h>
#include <win/windows.h>

#include "clip_test.h"
#include "constraints/engine.h"
#include "combo_hook.h"
#include "dialog_helpers.h"
#include "dialogs/finish_dialogs.h"
#include "dproc.h"
#include "hints.h"
#include "normalizers.h"
#include "number_text.h"
#include "sheet/page_items.h"
#include "preview.h"
#include "sheet/finish_availability.h"
#include "sheet/page_skeleton.h"
#include "sheet_state.h"
#include "ui_queries.h"
#include "ui_tables.h"

namespace {

constexpr int kTemplate = PAGE_TEMPLATE_FINISH;
// The fold list, the division count edit and that edit's up-down, named because several handlers
// treat them apart from the bound tables.
constexpr int kFoldCombo = 1053, kCountEdit = 1184, kCountSpin = 1185;

// The page's tooltip window, the last initialised instance's.
HWND g_hFinishTooltip;
// Set while the page writes its own controls.
BOOL g_bShowing;
// Saves the flag's previous value, so a nested scope (SetCount inside ShowMembers inside
// InitDialog) restores TRUE rather than clearing it early. While the flag is set, Command ignores
// the count edit's EN_CHANGE, so the page's own writes are not taken as typing.
struct ShowingScope {
  BOOL bWas = g_bShowing;
  ShowingScope() { g_bShowing = TRUE; }
  ~ShowingScope() { g_bShowing = bWas; }
};

// May return null. Every caller in this page checks the result before dereferencing it.
const DeviceModel *Model() { return g_pDeviceModel; }

// Controls that DisableWithoutRights greys when the user may not change document settings. It runs
// at the end of InitDialog and Refresh, so it overrides any enabling done there.
constexpr int kDisableList[] = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1026, 1047, 1029, 1050,
                                1780, 1781, 1037, 1053, 1044, 1182, 1021, 1184, 1186, 1177, 1179,
                                1142, 1144, 1183, 1055, 2304, 2306, 2117, 2118, 1032};

constexpr DWORD kNone = DWORD(-1);
// Pairs of control id and help context, with kNone for a control without a topic, ended by a 0, 0
// pair. The skeleton gets it through kFinishHandlers.
const DWORD kHelpMap[] = {
    1199, kNone, 1235, kNone, 1123, kNone, 1069, kNone, 1135, kNone, 1074, kNone, 1015, kNone, 1016, kNone,
    1131, 9570,  1132, 9570,  1133, 9580,  1134, 9590,  1026, 12190, 1047, 12190, 1029, 12200, 1050, 12200,
    1780, 12210, 1781, 12215, 1037, 12220, 1053, 12220, 1044, 12240, 1182, 12250, 1021, 12260, 1184, 12260,
    1185, 12260, 1186, 12270, 1177, 12280, 1179, 12280, 1142, 12290, 1144, 12290, 1183, 12300, 1055, 12310,
    2117, 12320, 2118, 12320, 2304, 12330, 2305, 12340, 2306, 12350, 2307, 12360, 1201, 9520,  1130, 11000,
    1032, 9510,  0,    0};

// The controls of each finishing feature, hidden on a model without it.
struct FeatureControls {
  // A pointer to member, so one loop in InitDialog can test each feature flag. A zero flag hides
  // the feature's controls.
  int32_t DeviceModel::*pFeature;
  // Unused trailing entries are zero, and the hiding loop skips them. This allows up to six
  // controls per feature.
  int Controls[6];
};
constexpr FeatureControls kFeatures[] = {
    {&DeviceModel::Staple, {1026, 1047, 2197}},
    {&DeviceModel::HolePunch, {1029, 1050, 2198}},
    {&DeviceModel::CenterStaple, {1780, 2200}},
    {&DeviceModel::CenterErase, {1781, 2201}},
    {&DeviceModel::Folding, {1037, 1053, 2199}},
    {&DeviceModel::Trim, {1044, 2202}},
    {&DeviceModel::DivideOutput, {2203, 1182, 1021, 1184, 1185, 1186}},
    {&DeviceModel::OutputTray, {1177, 1179, 2204}},
    {&DeviceModel::OutputOrder, {1142, 1144, 2205}},
    {&DeviceModel::PileMode, {1183, 2207}},
    {&DeviceModel::Tandem, {1055, 2208}},
    {&DeviceModel::PerfectBinding, {2304, 2305, 2303}},
    {&DeviceModel::TABImageShift, {2306, 2307}},
    {&DeviceModel::PaperArrangement, {2117, 2118, 2206}},
};

// The check boxes: their member, and the preview slot that shows the old
// value while the change is checked.
struct CheckBinding {
  // The check box id. Command matches a click on it to OnCheck.
  int nId;
  // Byte offset in OEMDEV of a one-byte flag. ShowMembers and OnCheck always treat it as one byte.
  size_t offMember;
  // Offset in PreviewOverrides handed to the change protocol, or PAGE_NO_OVERRIDE.
  int nSlot;
};
// Turns a PreviewOverrides member into the int offset kept in nSlot. It is undefined again after
// the tables.
#define SLOT(member) int(offsetof(PreviewOverrides, member))
constexpr CheckBinding kChecks[] = {
    {1026, offsetof(OEMDEV, bStaple), SLOT(bStaple)},
    {1029, offsetof(OEMDEV, bPunch), SLOT(bPunch)},
    {1780, offsetof(OEMDEV, bCenterStapleFold), SLOT(bCenterStapleFold)},
    {1781, offsetof(OEMDEV, bCenterErase), PAGE_NO_OVERRIDE},
    {1037, offsetof(OEMDEV, bFolding), SLOT(bFolding)},
    {1044, offsetof(OEMDEV, bTrim), PAGE_NO_OVERRIDE},
    {1183, offsetof(OEMDEV, bPileMode), PAGE_NO_OVERRIDE},
    {1055, offsetof(OEMDEV, bTandem), PAGE_NO_OVERRIDE},
    {2304, offsetof(OEMDEV, bPerfectBinding), PAGE_NO_OVERRIDE},
    {2306, offsetof(OEMDEV, bTABImageShift), PAGE_NO_OVERRIDE},
    {1182, offsetof(OEMDEV, bPageLoop), PAGE_NO_OVERRIDE},
};

// The lists: their member (one or two bytes), slot and the model's rows.
struct ComboBinding {
  // The list id. Command routes its CBN_SELENDOK to OnCombo.
  int nId;
  size_t offMember;
  // 1 or 2. Only nOutBin is two bytes wide, and ReadMember and WriteMember copy it as an int16_t.
  int cbMember;
  int nSlot;
  const void *(*pfnRows)(const DeviceModel &);
};
constexpr ComboBinding kCombos[] = {
    {1047, offsetof(OEMDEV, nStapleMode), 1, SLOT(nStapleMode), [](const DeviceModel &m) -> const void * { return m.StapleList; }},
    {1050, offsetof(OEMDEV, nPunchNum), 1, SLOT(nPunchNum), [](const DeviceModel &m) -> const void * { return m.HolePunchList; }},
    {1053, offsetof(OEMDEV, nFoldingMode), 1, SLOT(nFoldingMode), [](const DeviceModel &m) -> const void * { return m.FoldingList; }},
    {1179, offsetof(OEMDEV, nOutBin), 2, SLOT(nOutBin), [](const DeviceModel &m) -> const void * { return m.OutputTrayList; }},
    {1144, offsetof(OEMDEV, nOutputMode), 1, PAGE_NO_OVERRIDE, [](const DeviceModel &m) -> const void * { return m.OutputOrderList; }},
    {2118, offsetof(OEMDEV, bPaperArrangement), 1, PAGE_NO_OVERRIDE, [](const DeviceModel &m) -> const void * { return m.PaperArrangementList; }},
};
#undef SLOT

// Linear search that returns null for an id outside kCombos. LeaveCheck only asks for ids that are
// in the table.
const ComboBinding *FindCombo(int nId) {
  for (const ComboBinding &c : kCombos)
    if (c.nId == nId) return &c;
  return nullptr;
}

// Two-byte members are read as signed, so stored bytes for -1 come back as -1. Any other width
// reads one unsigned byte, giving 0 to 255.
int ReadMember(const OEMDEV *pRec, size_t off, int cb) {
  const BYTE *p = reinterpret_cast<const BYTE *>(pRec) + off;
  // memcpy into a local copies the two bytes without needing the offset to be aligned for int16_t.
  if (cb == 2) {
    int16_t v = 0;
    memcpy(&v, p, 2);
    return v;
  }
  return *p;
}
// The value is narrowed to the member's width. With cb 1, 300 is stored as 44, because a uint8_t
// keeps 300 - 256.
void WriteMember(OEMDEV *pRec, size_t off, int cb, int nValue) {
  BYTE *p = reinterpret_cast<BYTE *>(pRec) + off;
  if (cb == 2) {
    const int16_t v = int16_t(nValue);
    memcpy(p, &v, 2);
  } else {
    *p = uint8_t(nValue);
  }
}

UiValueRange CountRange() { return g_UiRanges.DivideFinish; }
// Both ends are inclusive. With nMin 1 and nMax 999, 999 passes and 1000 fails.
BOOL CountInRange(int n) { return n >= CountRange().nMin && n <= CountRange().nMax; }

void DisableWithoutRights(HWND hPage, PageContext *pPage) {
  // With rights, nothing is touched. The enabling done by the caller then stands.
  if (Ui_CanChangeDocSettings(pPage)) return;
  for (int nId : kDisableList) EnableWindow(GetDlgItem(hPage, nId), FALSE);
}

// The page update: dependent controls follow their check boxes.
void Refresh(HWND hPage, PageContext *pPage) {
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (pRec) {
    // Each dependent control follows its flag through Ui_EnableIfVisible.
    auto follow = [&](int nId, BOOL bOn) { Ui_EnableIfVisible(GetDlgItem(hPage, nId), bOn); };
    follow(1047, pRec->bStaple);
    follow(1050, pRec->bPunch);
    follow(kFoldCombo, pRec->bFolding);
    // The label, the count edit and the range text follow division. The up-down is not in this
    // list.
    for (int nId : {1021, kCountEdit, 1186}) follow(nId, pRec->bPageLoop);
    follow(2305, pRec->bPerfectBinding);
    follow(2307, pRec->bTABImageShift);
  }
  Page_EnableWebButton(hPage, pPage);
  // Runs last, so missing rights win over every enable above.
  DisableWithoutRights(hPage, pPage);
}

// Always passes TRUE. NotifyRemapped decides this argument from the preset, and OnDialogButton
// passes FALSE.
void NotifyChanged(HWND hPage, PageContext *pPage) { Page_NotifyChanged(hPage, pPage, TRUE); }

// A position the page replaced itself (it follows the orientation and the
// binding) leaves the settings apart from the current preset only when that
// preset restores the paper size and orientation.
BOOL CurrentPresetRestoresOrientation(const PageContext *pPage) {
  // Any missing link in the work area, preset list and current preset chain gives FALSE.
  const PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  const PresetList *pList = pArea ? pArea->pPresetList : nullptr;
  const PresetNode *pCurrent = pList ? pList->pCurrent : nullptr;
  return pCurrent && pCurrent->Header.RestoreMask[RM_PAPER] != 0;
}

void NotifyRemapped(HWND hPage, PageContext *pPage) {
  Page_NotifyChanged(hPage, pPage, CurrentPresetRestoresOrientation(pPage));
}

// The engine's pass over the page and the binding side's limits after it.
int CheckPage(HWND hPage, PageContext *pPage, WORD wControl) {
  // The engine gets the page's tooltip and the control that caused the pass, where 0 is passed
  // from SetActive, OnCheck and OnDefault. The binding-side limits are applied after the pass so
  // that they act on its outcome.
  const int nResult = DoConstraints(0, hPage, g_hFinishTooltip, wControl, -1, 0);
  Page_ApplyBindingSideLimits(hPage, pPage);
  // OnCountKillFocus compares this value with CST_RESULT_REFUSED.
  return nResult;
}

void SetCount(HWND hPage, int nValue) {
  // Keeps the EN_CHANGE that SetDlgItemInt raises from reaching OnCountChange.
  ShowingScope showing;
  SetDlgItemInt(hPage, kCountEdit, UINT(nValue), TRUE);
  // The up-down is moved too, so that the edit and the arrows agree.
  SendDlgItemMessageW(hPage, kCountSpin, UDM_SETPOS32, 0, LPARAM(nValue));
}

// ---- WM_INITDIALOG

// The columns whose rows close up when the model hides some of them.
constexpr int kRightColumn[] = {1026, 1047, 2197, 1029, 1050, 2198, 1037, 1053, 2199, 1780, 2200, 1781, 2201,
                                1044, 2202, 1182, 2203, 1021, 1184, 1185, 1186, 1177, 1179, 2204, 1142, 1144,
                                2205, 1032};
// The second column. Its rows close up separately from the first column.
constexpr int kLeftColumn[] = {1183, 2207, 1055, 2208, 2117, 2118, 2206};

INT_PTR InitDialog(HWND hPage, PageContext *pPage, WPARAM) {
  ShowingScope showing;
  // The controls of features the model lacks go first, and their rows close
  // up before the stop icons' places are recorded.
  if (const DeviceModel *pModel = Model())
    for (const FeatureControls &f : kFeatures)
      if (!(pModel->*f.pFeature))
        for (int nId : f.Controls)
          if (nId) Ui_ShowControl(hPage, nId, FALSE);
  // Must follow the hiding above, or the emptied rows would keep their space.
  Ui_CloseHiddenRows(hPage, kRightColumn, int(std::size(kRightColumn)));
  Ui_CloseHiddenRows(hPage, kLeftColumn, int(std::size(kLeftColumn)));
  // Kept in a global for CheckPage, RunChange and the drawing of the settings panel.
  g_hFinishTooltip = Page_InitTextsAndTips(hPage, pPage, g_DispStr_Property_12, kTemplate);

  const UiValueRange range = CountRange();
  // Typing is limited to the digit count that Ui_MaxDigitCount gives for the range.
  SendDlgItemMessageW(hPage, kCountEdit, EM_LIMITTEXT, WPARAM(Ui_MaxDigitCount(range.nMin, range.nMax)), 0);
  // Buddying the up-down to the edit, with base 10 and the same range, makes the arrows step
  // through the allowed counts.
  SendDlgItemMessageW(hPage, kCountSpin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(hPage, kCountEdit)), 0);
  SendDlgItemMessageW(hPage, kCountSpin, UDM_SETBASE, 10, 0);
  SendDlgItemMessageW(hPage, kCountSpin, UDM_SETRANGE32, WPARAM(range.nMin), LPARAM(range.nMax));
  WCHAR szRange[64] = {};
  // With nMin 1 and nMax 999, the label reads "[1...999]".
  wsprintfW(szRange, u"[%d...%d]", range.nMin, range.nMax);
  SetDlgItemTextW(hPage, 1186, szRange);

  // The fold list shows the full text of an item beside its open list.
  if (PageWorkArea *pArea = Ui_GetPageWorkArea(pPage)) {
    if (HWND hFold = GetDlgItem(hPage, kFoldCombo)) {
      // nComboId records which list was subclassed. Other checks it before restoring the old
      // procedure.
      pArea->nComboId = kFoldCombo;
      // The previous window procedure is saved in the work area, because Other must put it back on
      // WM_DESTROY.
      pArea->pfnComboPrevProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrW(hFold, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Ui_FullTextComboProc)));
    }
  }
  DisableWithoutRights(hPage, pPage);
  return 1;
}

// Runs on CBN_CLOSEUP and on WM_DESTROY. Clearing the handle makes a second call do nothing.
void DestroyFoldTip(PageContext *pPage) {
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  if (!pArea || !pArea->hComboTooltip) return;
  DestroyWindow(pArea->hComboTooltip);
  pArea->hComboTooltip = nullptr;
}

// ---- PSN_SETACTIVE

template <typename Row>
void FillRows(HWND hPage, int nId, const Row *pRows) {
  // Emptied first, so each activation refills the list rather than appending duplicate items.
  SendDlgItemMessageW(hPage, nId, CB_RESETCONTENT, 0, 0);
  // Stops at the first row with an empty key. A null list adds nothing.
  for (const Row *p = pRows; p && p->szKey[0]; ++p) {
    const LRESULT n = SendDlgItemMessageW(hPage, nId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p->szText));
    // Each item carries its row's address. DrawItem reads it back for the fold pictures.
    SendDlgItemMessageW(hPage, nId, CB_SETITEMDATA, WPARAM(n), reinterpret_cast<LPARAM>(p));
  }
}

void FillLists(HWND hPage) {
  const DeviceModel *pModel = Model();
  // Without a model, the lists keep whatever they held.
  if (!pModel) return;
  FillRows(hPage, 1047, pModel->StapleList);
  FillRows(hPage, 1050, pModel->HolePunchList);
  FillRows(hPage, kFoldCombo, pModel->FoldingList);
  // -1 sets the selection field's height and 0 sets the list items' height. Both are 32, matching
  // MeasureItem and the 32 by 32 fold pictures.
  SendDlgItemMessageW(hPage, kFoldCombo, CB_SETITEMHEIGHT, WPARAM(-1), 32);
  SendDlgItemMessageW(hPage, kFoldCombo, CB_SETITEMHEIGHT, 0, 32);
  FillRows(hPage, 1179, pModel->OutputTrayList);
  FillRows(hPage, 1144, pModel->OutputOrderList);
  // Only filled when the model has the feature. ShowMembers skips selecting in it under the same
  // condition.
  if (pModel->PaperArrangement) FillRows(hPage, 2118, pModel->PaperArrangementList);
}

void ShowMembers(HWND hPage, const OEMDEV *pRec) {
  ShowingScope showing;
  // Each check box is set from one byte of the record.
  for (const CheckBinding &c : kChecks) Page_CheckItem(hPage, c.nId, ReadMember(pRec, c.offMember, 1));
  for (const ComboBinding &c : kCombos)
    if (c.nId != 2118 || (Model() && Model()->PaperArrangement))
      Page_SelectRowValue(hPage, c.nId, ReadMember(pRec, c.offMember, c.cbMember));
  // Set last, through SetCount, so the edit's change echo is ignored.
  SetCount(hPage, pRec->nPageLoopNum);
}

INT_PTR SetActive(HWND hPage, PageContext *pPage) {
  Page_FocusSheetTabs(hPage);
  // Every staple and hole-punch row is re-enabled before the constraint pass runs.
  for (FinishPositionRow *pList : {Model() ? Model()->StapleList : nullptr, Model() ? Model()->HolePunchList : nullptr})
    for (FinishPositionRow *p = pList; p && p->szKey[0]; ++p) p->bDisabled = 0;
  CheckPage(hPage, pPage, 0);
  DispHintControl(hPage, pPage, kTemplate);

  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (pRec) {
    // The staple remap takes the page and the punch remap takes the record. Each one that reports
    // a change notifies the sheet.
    if (Odm_RemapStaplePosition(pPage)) NotifyRemapped(hPage, pPage);
    if (Odm_RemapPunchPosition(pRec)) NotifyRemapped(hPage, pPage);
  }
  // The lists are filled even without a record. The values are shown only when one exists.
  FillLists(hPage);
  if (!pRec) return 0;
  ShowMembers(hPage, pRec);
  Refresh(hPage, pPage);
  return 0;
}

// ---- PSN_KILLACTIVE

int KeepPage(HWND hPage, int nFocus) {
  // Focuses the control at fault and returns 1, which LeaveCheck passes on to keep the page.
  Ui_FocusControl(hPage, nFocus);
  return 1;
}

int LeaveCheck(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 0;
  // 1: the lists, in this order; one without a selection keeps the page. A
  // list the template lacks or the model hides is not asked.
  for (int nId : {1047, 1050, 1179, 1144, kFoldCombo}) {
    HWND hCombo = GetDlgItem(hPage, nId);
    // Skipped when the template lacks the list or it is hidden.
    if (!hCombo || !(GetWindowLongW(hCombo, GWL_STYLE) & WS_VISIBLE)) continue;
    const OptionValueRow *pRow = Page_SelectedRow(hPage, nId);
    // Lists earlier in the order have already been written when a later one stops the loop.
    if (!pRow) return KeepPage(hPage, nId);
    const ComboBinding *pBinding = FindCombo(nId);
    // The selected row's value goes into the record, narrowed to the member's width.
    WriteMember(pRec, pBinding->offMember, pBinding->cbMember, pRow->nValue);
  }
  // 2: the division count, checked against its range only here, and only
  // where its edit is shown: a hidden edit keeps the stored count.
  BOOL bOk = FALSE;
  // Read as unsigned. bOk is FALSE when the text is not a number.
  const UINT nCount = GetDlgItemInt(hPage, kCountEdit, &bOk, FALSE);
  HWND hCount = GetDlgItem(hPage, kCountEdit);
  if (hCount && (GetWindowLongW(hCount, GWL_STYLE) & WS_VISIBLE)) {
    // Values above 0x7FFFFFFF are refused before the cast to int. The cast could otherwise turn
    // them negative and slip past the range check.
    if (!bOk || nCount > UINT(0x7FFFFFFF) || !CountInRange(int(nCount))) {
      Ui_MessageBoxStr(hPage, 1, 2, 50, MB_ICONWARNING, CountRange().nMin, CountRange().nMax);
      return KeepPage(hPage, kCountEdit);
    }
    // Stored as int16_t, the record's width for the count.
    pRec->nPageLoopNum = int16_t(nCount);
  }
  // 3: a template without the perfect-binding check box leaves its flag.
  if (GetDlgItem(hPage, 2304)) pRec->bPerfectBinding = uint8_t(Page_IsChecked(hPage, 2304) ? 1 : 0);
  return 0;
}

// ---- changes

struct ChangeContext {
  // Holds the nonzero check box id for a check box. A list uses pCombo instead, and ReadChange and
  // ReselectChange test pCombo first.
  int nCheck;  // the check box, or 0 for a list
  const ComboBinding *pCombo;
};

BOOL ReadChange(const PageChange *pChange) {
  // pContext is the ChangeContext that OnCheck or OnCombo placed on its stack. It lives for the
  // whole Page_RunChangeProtocol call.
  const auto *pContext = static_cast<const ChangeContext *>(pChange->pContext);
  OEMDEV *pRec = Ui_GetOemDev(pChange->pPage);
  if (pContext->pCombo) {
    const OptionValueRow *pRow = Page_SelectedRow(pChange->hPage, pContext->pCombo->nId);
    if (!pRow) return TRUE;  // without a selection the member stays
    WriteMember(pRec, pContext->pCombo->offMember, pContext->pCombo->cbMember, pRow->nValue);
    return TRUE;
  }
  *static_cast<uint8_t *>(pChange->Members[0].pValue) = uint8_t(Page_IsChecked(pChange->hPage, pContext->nCheck) ? 1 : 0);
  return TRUE;
}

// The protocol's reselect hook puts the control back to what the record holds. It runs under
// ShowingScope, so the write is not taken as an edit.
void ReselectChange(const PageChange *pChange) {
  const auto *pContext = static_cast<const ChangeContext *>(pChange->pContext);
  const OEMDEV *pRec = Ui_GetOemDev(pChange->pPage);
  ShowingScope showing;
  if (pContext->pCombo)
    Page_SelectRowValue(pChange->hPage, pContext->pCombo->nId,
                        ReadMember(pRec, pContext->pCombo->offMember, pContext->pCombo->cbMember));
  else
    Page_CheckItem(pChange->hPage, pContext->nCheck, *static_cast<const uint8_t *>(pChange->Members[0].pValue));
}

// Applies the binding-side limits, then the dependent-control update.
void RefreshAfterChange(const PageChange *pChange) {
  Page_ApplyBindingSideLimits(pChange->hPage, pChange->pPage);
  Refresh(pChange->hPage, pChange->pPage);
}

INT_PTR RunChange(HWND hPage, PageContext *pPage, WORD wControl, void *pMember, int cbMember, int nSlot,
                  ChangeContext *pContext) {
  PageChange change = {};
  change.hPage = hPage;
  change.pPage = pPage;
  change.hTooltip = g_hFinishTooltip;
  change.nTemplateId = kTemplate;
  change.wControl = wControl;
  change.nMembers = 1;
  // Exactly one member, with its width and preview slot, so the protocol can show the old value
  // while the change is checked.
  change.Members[0] = {pMember, cbMember, nSlot};
  // The two dialog flags tell the sheet only.
  change.bMarkPreset = wControl != 2304 && wControl != 2306;
  // Handed back to the read, reselect and refresh hooks below.
  change.pContext = pContext;
  change.pfnRead = ReadChange;
  change.pfnReselect = ReselectChange;
  change.pfnRefresh = RefreshAfterChange;
  // The protocol drives the read, check, reselect and refresh steps through the hooks set above.
  Page_RunChangeProtocol(&change, nullptr);
  return 1;
}

INT_PTR OnCheck(HWND hPage, PageContext *pPage, const CheckBinding &binding) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 1;
  ChangeContext context = {binding.nId, nullptr};
  // Turning division off with a count outside the range first brings back the default count. For
  // example, a stored 0 against a 1 to 999 range becomes the default's count, is shown, the engine
  // runs again and the sheet is told. Only then does the protocol handle the click itself.
  if (binding.nId == 1182) {
    // Division switched off with a count outside the range brings back the
    // default count.
    const uint8_t bOn = uint8_t(Page_IsChecked(hPage, 1182) ? 1 : 0);
    const OEMDEV *pDefault = Ui_LoadDefaultOemDev(pPage);
    if (!bOn && !CountInRange(pRec->nPageLoopNum) && pDefault) {
      pRec->nPageLoopNum = pDefault->nPageLoopNum;
      SetCount(hPage, pRec->nPageLoopNum);
      CheckPage(hPage, pPage, 0);
      DispHintControl(hPage, pPage, kTemplate);
      NotifyChanged(hPage, pPage);
    }
  }
  // A check box member is always passed with a width of 1.
  return RunChange(hPage, pPage, WORD(binding.nId), reinterpret_cast<BYTE *>(pRec) + binding.offMember, 1,
                   binding.nSlot, &context);
}

INT_PTR OnCombo(HWND hPage, PageContext *pPage, const ComboBinding &binding) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 1;
  // A zero check id with the binding marks this change as a list change for ReadChange.
  ChangeContext context = {0, &binding};
  return RunChange(hPage, pPage, WORD(binding.nId), reinterpret_cast<BYTE *>(pRec) + binding.offMember,
                   binding.cbMember, binding.nSlot, &context);
}

// The count as typed: taken at once, its range checked when the page is left.
INT_PTR OnCountChange(HWND hPage, PageContext *pPage) {
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  BOOL bOk = FALSE;
  const int nTyped = int(GetDlgItemInt(hPage, kCountEdit, &bOk, TRUE));
  // OnSpin sets WORKAREA_SPIN_ECHO before writing the edit. This handler clears it and skips
  // moving the up-down, which has already moved. Typed text moves the up-down instead.
  if (pArea && (pArea->dwFlags & WORKAREA_SPIN_ECHO))
    pArea->dwFlags &= ~DWORD(WORKAREA_SPIN_ECHO);
  else
    SendDlgItemMessageW(hPage, kCountSpin, UDM_SETPOS32, 0, LPARAM(nTyped));
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 1;
  const int16_t nOld = pRec->nPageLoopNum;
  // Taken at once and narrowed to int16_t. Text that fails to parse stores 0, and the range is
  // only enforced in LeaveCheck.
  pRec->nPageLoopNum = int16_t(nTyped);
  // Retyping the stored number changes nothing, so the sheet is not told.
  if (pRec->nPageLoopNum != nOld) NotifyChanged(hPage, pPage);
  Refresh(hPage, pPage);
  InvalidateRect(hPage, nullptr, TRUE);
  return 1;
}

INT_PTR OnCountKillFocus(HWND hPage, PageContext *pPage) {
  // A refused pass sends focus back to the edit. Otherwise only the hints are redrawn.
  if (CheckPage(hPage, pPage, kCountEdit) == CST_RESULT_REFUSED)
    Ui_FocusControl(hPage, kCountEdit);
  else
    DispHintControl(hPage, pPage, kTemplate);
  return 1;
}

// The up-down writes the next count itself, within its bounds.
INT_PTR OnSpin(HWND hPage, PageContext *pPage, const NMUPDOWN *pUpDown) {
  int nLow = 0, nHigh = 0;
  SendDlgItemMessageW(hPage, kCountSpin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&nLow),
                      reinterpret_cast<LPARAM>(&nHigh));
  // Summed in long long so that pos plus delta cannot overflow int. With range 1 to 999, pos 999
  // and delta 1 gives 1000, clamped to 999.
  long long next = (long long)pUpDown->iPos + pUpDown->iDelta;
  if (next > nHigh) next = nHigh;
  if (next < nLow) next = nLow;
  // Set before SetDlgItemInt, whose EN_CHANGE reaches OnCountChange and consumes the flag.
  if (PageWorkArea *pArea = Ui_GetPageWorkArea(pPage)) pArea->dwFlags |= WORKAREA_SPIN_ECHO;
  SetDlgItemInt(hPage, kCountEdit, UINT(int(next)), TRUE);
  // Returning 0 from UDN_DELTAPOS lets the up-down accept the change.
  return 0;
}

INT_PTR OnDialogButton(HWND hPage, PageContext *pPage, int nButton) {
  // 2305 opens the perfect-binding dialog, and any other button opens the tab-image-shift dialog.
  const BOOL bBinding = nButton == 2305;
  // Only IDOK leads to the notification and redraw. A cancelled dialog leaves the page as it was.
  if (Page_RunSubDialog(hPage, pPage, bBinding ? 2308 : 2322,
                        bBinding ? Dlg_PerfectBindingDlgProc : Dlg_TabImageShiftDlgProc) == IDOK) {
    Page_NotifyChanged(hPage, pPage, FALSE);
    Refresh(hPage, pPage);
    InvalidateRect(hPage, nullptr, TRUE);
  }
  return 1;
}

INT_PTR OnDefault(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec;
  const OEMDEV *pDef;
  // Returns early when no record or default is available.
  if (!Page_BeginDefault(hPage, pPage, &pRec, &pDef)) return 1;
  BOOL bChanged = FALSE;
  // Each take copies one default into the record and raises bChanged when the member differs.
  auto take = [&](auto &member, const auto &value) { return Page_TakeDefault(member, value, &bChanged); };
  take(pRec->bStaple, pDef->bStaple);
  // A true result from take triggers the remap, so positions are only remapped when the staple
  // mode or punch number changed.
  if (take(pRec->nStapleMode, pDef->nStapleMode)) Odm_RemapStaplePosition(pPage);
  take(pRec->bPunch, pDef->bPunch);
  if (take(pRec->nPunchNum, pDef->nPunchNum)) Odm_RemapPunchPosition(pRec);
  take(pRec->bCenterStapleFold, pDef->bCenterStapleFold);
  take(pRec->bCenterErase, pDef->bCenterErase);
  take(pRec->bFolding, pDef->bFolding);
  take(pRec->nFoldingMode, pDef->nFoldingMode);
  take(pRec->bTrim, pDef->bTrim);
  take(pRec->bPageLoop, pDef->bPageLoop);
  take(pRec->nPageLoopNum, pDef->nPageLoopNum);
  take(pRec->nOutBin, pDef->nOutBin);
  take(pRec->nOutputMode, pDef->nOutputMode);
  take(pRec->bPileMode, pDef->bPileMode);
  take(pRec->bTandem, pDef->bTandem);
  take(pRec->bPerfectBinding, pDef->bPerfectBinding);
  take(pRec->bTABImageShift, pDef->bTABImageShift);
  take(pRec->bPaperArrangement, pDef->bPaperArrangement);
  // The controls are always rewritten. The engine pass and the notification only follow a real
  // change.
  ShowMembers(hPage, pRec);
  if (bChanged) {
    CheckPage(hPage, pPage, 0);
    DispHintControl(hPage, pPage, kTemplate);
    NotifyChanged(hPage, pPage);
  }
  Refresh(hPage, pPage);
  InvalidateRect(hPage, nullptr, TRUE);
  return 1;
}

INT_PTR Command(HWND hPage, PageContext *pPage, WPARAM wParam, LPARAM) {
  // Compared with the whole wParam, so only notification code 0 matches, because MAKEWPARAM(id, 0)
  // equals id.
  for (const CheckBinding &c : kChecks)
    if (wParam == WPARAM(c.nId)) return OnCheck(hPage, pPage, c);
  // Lists act only on CBN_SELENDOK, so browsing the open list changes nothing.
  for (const ComboBinding &c : kCombos)
    if (wParam == MAKEWPARAM(c.nId, CBN_SELENDOK)) return OnCombo(hPage, pPage, c);
  switch (wParam) {
    case 1032:
      return OnDefault(hPage, pPage);
    case 2305:
    case 2307:
      return OnDialogButton(hPage, pPage, int(wParam));
    case MAKEWPARAM(kFoldCombo, CBN_CLOSEUP):
      DestroyFoldTip(pPage);
      return 1;
    case MAKEWPARAM(kCountEdit, EN_CHANGE):
      // Programmatic writes under ShowingScope return 1 without touching the record.
      return g_bShowing ? 1 : OnCountChange(hPage, pPage);
    case MAKEWPARAM(kCountEdit, EN_KILLFOCUS):
      return OnCountKillFocus(hPage, pPage);
    default:
      return 0;
  }
}

// ---- owner drawing

// The fold pictures (image, mask) by fold value.
struct FoldPicture {
  int nImage, nMask;
};
FoldPicture FoldPictureOf(int nValue) {
  static constexpr FoldPicture kPictures[] = {{1002, 1003}, {1002, 1003}, {988, 979},   {990, 991},  {992, 993},
                                              {994, 995},   {1004, 1005}, {1006, 999},  {980, 981},  {982, 983},
                                              {984, 985},   {986, 987},   {998, 989},   {1000, 1001}, {996, 997}};
  // Values 1 to 15 index the table at nValue - 1. Anything else, including 0 for an item without a
  // row, gets the fallback pair.
  if (nValue >= 1 && nValue <= 15) return kPictures[nValue - 1];
  return {178, 180};
}

INT_PTR DrawItem(HWND hPage, PageContext *pPage, DRAWITEMSTRUCT *pDis) {
  const int nId = int(pDis->CtlID);
  switch (nId) {
    case 1047:
    case 1050:
    case 1144:
    case 1179:
    case 2118:
      Page_DrawListItem(hPage, pDis);
      return 1;
    case kFoldCombo: {
      // An itemID of -1 means there is no item to draw, so only the focus is drawn.
      if (int(pDis->itemID) == -1) {
        Page_DrawItemFocus(hPage, pDis);
        return 1;
      }
      const auto *pRow = reinterpret_cast<const OptionValueRow *>(pDis->itemData);
      // A null row's 0 falls through to the fallback picture.
      const FoldPicture picture = FoldPictureOf(pRow ? pRow->nValue : 0);
      Ui_FillItemBackground(pDis, 0);
      Ui_DrawStripImageItem(pDis, picture.nImage, picture.nMask, 0, Page_ItemText(hPage, pDis).c_str(), 32, 32);
      Page_DrawItemFocus(hPage, pDis);
      return 1;
    }
    case 1015:
      Hint_DrawHintIcon(hPage, pDis);
      return 1;
    case 1123:
      Page_DrawSettingsIconPanel(pDis->hDC, &pDis->rcItem, hPage, g_hFinishTooltip);
      return 1;
    case 1235:
      // A flag is passed while a sub-dialog is open.
      Page_DrawPreview(kTemplate, hPage, pDis->hDC, &pDis->rcItem, pPage, Ui_IsSubDialogOpen(pPage) ? 0x10000 : 0);
      return 1;
    default:
      // The stop icon ids beside the features, as in kFeatures.
      if ((nId >= 2197 && nId <= 2208) || nId == 2303) {
        Hint_DrawStopIcons(hPage, nId, pDis, g_StopIconTable);
        return 1;
      }
      return 0;
  }
}

INT_PTR MeasureItem(HWND, MEASUREITEMSTRUCT *pMis) {
  // Only combo items are measured. Other owner-drawn controls return 0.
  if (pMis->CtlType != ODT_COMBOBOX) return 0;
  switch (pMis->CtlID) {
    case 1047: case 1050: case 1144: case 1179: case 2118:
      // The text lists use 16-pixel items. The fold list uses 32 to fit its pictures.
      pMis->itemHeight = 16;
      return 1;
    case kFoldCombo:
      pMis->itemHeight = 32;
      return 1;
    default:
      return 0;
  }
}

INT_PTR Other(HWND hPage, UINT uMsg, WPARAM, LPARAM) {
  // Only WM_DESTROY is handled here. Every other message returns 0.
  if (uMsg != WM_DESTROY) return 0;
  // The fold list's tip goes, and the list gets its own procedure back.
  PageContext *pPage = Page_GetStoredContext(hPage);
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  DestroyFoldTip(pPage);
  // Restores only when this page did the subclassing, then clears the fields so the work does not
  // repeat.
  if (pArea && pArea->nComboId == kFoldCombo && pArea->pfnComboPrevProc) {
    if (HWND hFold = GetDlgItem(hPage, kFoldCombo))
      SetWindowLongPtrW(hFold, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pArea->pfnComboPrevProc));
    pArea->pfnComboPrevProc = nullptr;
    pArea->nComboId = 0;
  }
  return 0;
}

// The text-fit diagnostic of the page, in place of help.
const ClipTestStep kClipSteps[] = {
    {1131, CLIP_KIND_STATIC, nullptr, 0},
    {1132, CLIP_KIND_COMBO_ITEM, u"EasySet Combo", CLIP_ADD_BASE_UNIT + 34},
    {1133, CLIP_KIND_BUTTON, nullptr, 0},
    {1134, CLIP_KIND_BUTTON, nullptr, 0},
    {1026, CLIP_KIND_CHECKBOX, nullptr, 0},
    {1047, CLIP_KIND_COMBO_ITEM, u"Staple Combo", 20},
    {1029, CLIP_KIND_CHECKBOX, nullptr, 0},
    {1050, CLIP_KIND_COMBO_ITEM, u"HolePunch Combo", 20},
    {1037, CLIP_KIND_CHECKBOX, nullptr, 0},
    {kFoldCombo, CLIP_KIND_COMBO_ITEM, u"Folding Combo", CLIP_ADD_BASE_UNIT + 32},
    {1780, CLIP_KIND_CHECKBOX, nullptr, 0},
    {1781, CLIP_KIND_CHECKBOX, nullptr, 0},
    {1044, CLIP_KIND_CHECKBOX, nullptr, 0},
    {1182, CLIP_KIND_CHECKBOX, nullptr, 0},
    {1021, CLIP_KIND_STATIC, nullptr, 0},
    {1186, CLIP_KIND_STATIC, nullptr, 0},
    {1177, CLIP_KIND_STATIC, nullptr, 0},
    {1179, CLIP_KIND_COMBO_ITEM, u"OutputTray Combo", 20},
    {1142, CLIP_KIND_STATIC, nullptr, 0},
    {1144, CLIP_KIND_COMBO_ITEM, u"OutputOrder Combo", 20},
    {2117, CLIP_KIND_STATIC, nullptr, 0},
    {2118, CLIP_KIND_COMBO_ITEM, u"PaperArrangement Combo", 20},
    {1183, CLIP_KIND_CHECKBOX, nullptr, 0},
    {1055, CLIP_KIND_CHECKBOX, nullptr, 0},
    {1230, CLIP_KIND_CHECKBOX, nullptr, 0},
    {1032, CLIP_KIND_BUTTON, nullptr, 0},
    {1130, CLIP_KIND_BUTTON, nullptr, 0},
    {1201, CLIP_KIND_BUTTON, nullptr, 0},
    {0, 0, nullptr, 0},
};

// The skeleton dispatches messages to these handlers in order: init, command, draw, measure, leave
// check, activation and other. Refresh is not among them, and the page calls it itself.
const PageHandlers kFinishHandlers = {kTemplate, 2,        12001,     kHelpMap, InitDialog, Command, DrawItem,
                                      MeasureItem, nullptr, LeaveCheck, SetActive, Other, nullptr, nullptr};

}  // namespace

INT_PTR Prc_DocFinishingProc_T2(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // Runs on every message, before any handler.
  Ui_EnsureUiLoaded();
  if (uMsg == WM_NOTIFY && lParam) {
    const auto *pHdr = reinterpret_cast<const NMHDR *>(lParam);
    // When the clip test runs, PSN_HELP stops here and never reaches the skeleton.
    if (pHdr->code == PSN_HELP && Page_RunClipTest(hPage, u"Finish Tab", kClipSteps)) return 0;
  }
  const INT_PTR result = Page_RunSkeleton(&kFinishHandlers, hPage, uMsg, wParam, lParam);
  if (uMsg == WM_NOTIFY && lParam) {
    const auto *pHdr = reinterpret_cast<const NMHDR *>(lParam);
    // The skeleton sees UDN_DELTAPOS first. OnSpin's result then replaces the skeleton's.
    if (pHdr->code == UDN_DELTAPOS && pHdr->idFrom == UINT_PTR(kCountSpin))
      return OnSpin(hPage, Page_GetStoredContext(hPage), reinterpret_cast<const NMUPDOWN *>(lParam));
  }
  return result;
}
