// The Cover Page page of the document sheet: front and back covers, separator
// pages and transparency interleave sheets, each with its kind and tray. Every
// change is written to the settings at once; the page has no leave check.
#include <cstring>

#include <win/commctrl.h>
#include <win/windows.h>

#include "clip_test.h"
#include "constraints/engine.h"
#include "dialog_helpers.h"
#include "dproc.h"
#include "hints.h"
#include "normalizers.h"
#include "option_tables.h"
#include "preview.h"
#include "sheet/page_items.h"
#include "sheet/page_skeleton.h"
#include "sheet_state.h"
#include "ui_queries.h"
#include "ui_tables.h"

namespace {

constexpr int kTemplate = PAGE_TEMPLATE_COVER;
// The id of the page's template, passed to text and tip setup, hint display, the change protocol
// and the preview.
constexpr int kFlagImage = 779, kFlagMask = 780;

// Set by InitDialog from Page_InitTextsAndTips; the constraint runs, each change and the settings
// icon panel all use it, so it must be set before SetActive or any command runs.
HWND g_hCoverTooltip;

// May be null; each caller checks it, or calls HasOhp first, which checks it.
const DeviceModel *Model() { return g_pDeviceModel; }

// The controls disabled without the right to change the document settings;
// the four check boxes are among them, so such a user changes nothing here.
constexpr int kDisableList[] = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1305, 1308, 1311, 1314, 1315,
                                1316, 1317, 1156, 1327, 1320, 1321, 1322, 1032, 1148, 1149, 1150, 1214};

constexpr DWORD kNone = DWORD(-1);
// Pairs of control id and help id, ended by a 0,0 pair and handed to the skeleton through
// kCoverHandlers; several controls of a group share one id, e.g. 1148, 1217 and 1305 all map to
// 3010.
const DWORD kHelpMap[] = {
    1199, kNone, 1235, kNone, 1123, kNone, 1069, kNone, 1135, kNone, 1074, kNone, 1015, kNone, 1016, kNone,
    1131, 9570,  1132, 9570,  1133, 9580,  1134, 9590,  1148, 3010,  1217, 3010,  1305, 3010,  1308, 3020,
    1151, 3020,  1311, 3020,  1150, 3030,  1152, 3030,  1314, 3030,  1315, 3040,  1153, 3040,  1316, 3040,
    1149, 3050,  1158, 3050,  1317, 3050,  1156, 3060,  1160, 3060,  1327, 3060,  1214, 3070,  1154, 3070,
    1320, 3070,  1321, 3080,  1155, 3080,  1322, 3080,  1201, 9520,  1032, 9510,  1130, 11000, 0,    0};

// The members the page edits: a byte or an int16 of the settings record.
struct Member {
  // The dialog control that shows the member.
  int nId;
  // Byte offset of the member inside OEMDEV.
  size_t off;
  // Width in bytes: 1 for a byte, and any other value is handled as a 2-byte int16 by Read and
  // Write.
  int cb;
};
// The four group check boxes: front cover, back cover, separator page and transparency interleave.
constexpr Member kChecks[] = {
    {1148, offsetof(OEMDEV, bFrontCover), 1},
    {1150, offsetof(OEMDEV, bBackCover), 1},
    {1149, offsetof(OEMDEV, CoverPrinter) + offsetof(CoverPrinterInfo, bSeparator), 1},
    {1214, offsetof(OEMDEV, bOHP), 1},
};
// For each group, its kind list (1-byte member) and its tray list (2-byte member).
constexpr Member kCombos[] = {
    {1305, offsetof(OEMDEV, nFrontCoverMode), 1},
    {1311, offsetof(OEMDEV, nFrontCoverTray), 2},
    {1314, offsetof(OEMDEV, nBackCoverMode), 1},
    {1316, offsetof(OEMDEV, nBackCoverTray), 2},
    {1317, offsetof(OEMDEV, CoverPrinter) + offsetof(CoverPrinterInfo, nSeparatorMode), 1},
    {1327, offsetof(OEMDEV, CoverPrinter) + offsetof(CoverPrinterInfo, nSeparatorTray), 2},
    {1320, offsetof(OEMDEV, nOHPMode), 1},
    {1322, offsetof(OEMDEV, nOHPTray), 2},
};

// A byte reads as 0 to 255; an int16 is copied out with memcpy, so the offset need not be aligned,
// and it is sign-extended, so bytes 0xFFFF read as -1.
int Read(const OEMDEV *pRec, const Member &m) {
  const BYTE *p = reinterpret_cast<const BYTE *>(pRec) + m.off;
  if (m.cb == 1) return *p;
  int16_t v = 0;
  memcpy(&v, p, 2);
  return v;
}
// Keeps only the low bits of the value: writing 300 to a byte member stores 44, and 70000 to an
// int16 member stores 4464.
void Write(OEMDEV *pRec, const Member &m, int nValue) {
  BYTE *p = reinterpret_cast<BYTE *>(pRec) + m.off;
  if (m.cb == 1) {
    *p = uint8_t(nValue);
  } else {
    const int16_t v = int16_t(nValue);
    memcpy(p, &v, 2);
  }
}

// True when Ui_ResolvePageContext yields either form; SetActive then narrows the kind lists.
BOOL IsPlugin(const PageContext *pPage) {
  const SheetStateForms forms = Ui_ResolvePageContext(pPage);
  return forms.pPrimary || forms.pSecondary;
}

// Checks Model for null, so HasOhpKinds, and any code run only when HasOhp holds, may use Model()
// directly.
BOOL HasOhp() { return Model() && Model()->OHP_Interleave; }
BOOL HasOhpKinds() { return HasOhp() && Model()->OHP_Interleave_op; }

// Booklet printing makes the back cover from the front cover's tray when the
// driver makes booklets and both covers.
BOOL CoversFollowBooklet(const OEMDEV *pRec) {
  const DeviceModel *m = Model();
  // All three model flags must be set and the record's nDuplex must be 3; any other nDuplex turns
  // the coupling off.
  return m && m->BookletPrint && m->FCoverPrint && m->BCoverPrint && pRec->nDuplex == 3;
}

// Called last in InitDialog and in Refresh, so no enabling done earlier in Refresh leaves these
// controls usable for a user without the right.
void DisableWithoutRights(HWND hPage, PageContext *pPage) {
  if (Ui_CanChangeDocSettings(pPage)) return;
  for (int nId : kDisableList) EnableWindow(GetDlgItem(hPage, nId), FALSE);
}

// False both for a disabled control and for one the page lacks.
BOOL Enabled(HWND hPage, int nId) {
  HWND h = GetDlgItem(hPage, nId);
  return h && IsWindowEnabled(h);
}

// The tray labels and the lists they name.
constexpr int kTrayLabels[][2] = {{1308, 1311}, {1315, 1316}, {1156, 1327}, {1321, 1322}};

// The page update.
void Refresh(HWND hPage, PageContext *pPage) {
  // May be null; only the booklet test below reads it, and that test checks it first.
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  auto follow = [&](int nId, BOOL bOn) { Ui_EnableIfVisible(GetDlgItem(hPage, nId), bOn); };
  const BOOL bFront = Page_IsChecked(hPage, 1148);
  follow(1305, bFront);
  follow(1311, bFront);
  // Unlike the front cover, the back lists also require the check box itself to be enabled, not
  // just checked.
  const BOOL bBack = Enabled(hPage, 1150) && Page_IsChecked(hPage, 1150);
  follow(1314, bBack);
  follow(1316, bBack);
  // When covers follow booklet printing and both covers are on, the back tray is a copy of the
  // front tray (see CoupleBackTray), so its list is disabled.
  if (pRec && CoversFollowBooklet(pRec) && pRec->bFrontCover && pRec->bBackCover) follow(1316, FALSE);
  follow(1317, Page_IsChecked(hPage, 1149));
  follow(1327, Page_IsChecked(hPage, 1149));
  // Without OHPPrint the check box's enabled state is left as it is here.
  if (Model() && Model()->OHPPrint) follow(1214, g_bOhpInterleaveAllowed);
  const BOOL bOhp = Page_IsChecked(hPage, 1214);
  // The kind list follows the check box only on models with interleave kinds; the tray list always
  // follows it.
  if (HasOhpKinds()) follow(1320, bOhp);
  follow(1322, bOhp);
  // A tray's label reads as unavailable whenever its list is.
  for (const auto &pair : kTrayLabels) Ui_EnableIfVisible(GetDlgItem(hPage, pair[0]), Enabled(hPage, pair[1]));
  Page_EnableWebButton(hPage, pPage);
  // Runs after the web button, so a user without the right ends up with the listed controls
  // disabled.
  DisableWithoutRights(hPage, pPage);
}

void NotifyChanged(HWND hPage, PageContext *pPage) { Page_NotifyChanged(hPage, pPage, TRUE); }

// ---- WM_INITDIALOG

// The interleave trays take the place of the kind list a model without
// interleave kinds lacks.
void MoveOhpTraysUp(HWND hPage) {
  RECT rcKind = {};
  HWND hKind = GetDlgItem(hPage, 1320);
  if (!hKind) return;
  GetWindowRect(hKind, &rcKind);
  constexpr int kMoved[] = {1155, 1321, 1322};
  // Sentinel for "no control found"; nShift becomes the smallest gap between the kind list's top
  // and a moved control's top. Example: kind top 200 and tops 230, 232, 232 give 30, so each moves
  // up 30 and the highest lands at 200.
  LONG nShift = LONG(0x7FFFFFFF);
  for (int nId : kMoved) {
    RECT rc = {};
    if (HWND h = GetDlgItem(hPage, nId); h && GetWindowRect(h, &rc)) nShift = std::min(nShift, rc.top - rcKind.top);
  }
  // Nothing moves when none of the three controls exists or none lies below the kind list.
  if (nShift == LONG(0x7FFFFFFF) || nShift <= 0) return;
  for (int nId : kMoved) {
    HWND h = GetDlgItem(hPage, nId);
    RECT rc = {};
    if (!h || !GetWindowRect(h, &rc)) continue;
    // GetWindowRect gives screen coordinates, so the new top-left is converted to the page's
    // client coordinates before SetWindowPos; x stays as it was.
    POINT pt = {rc.left, rc.top - nShift};
    ScreenToClient(hPage, &pt);
    SetWindowPos(h, nullptr, pt.x, pt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// A model without interleave hides the whole interleave group; one with interleave but no kinds
// moves the trays into the kind list's place and hides the list and control 1319.
INT_PTR InitDialog(HWND hPage, PageContext *pPage, WPARAM) {
  g_hCoverTooltip = Page_InitTextsAndTips(hPage, pPage, g_DispStr_Property_3, kTemplate);
  if (!HasOhp()) {
    for (int nId : {1154, 1214, 1320, 1155, 1321, 1322, 1319}) Ui_ShowControl(hPage, nId, FALSE);
  } else if (!HasOhpKinds()) {
    MoveOhpTraysUp(hPage);
    Ui_ShowControl(hPage, 1320, FALSE);
    Ui_ShowControl(hPage, 1319, FALSE);
  }
  DisableWithoutRights(hPage, pPage);
  return 1;
}

// ---- PSN_SETACTIVE

// Fills a list with rows (item data = the row), leaving out those the test
// refuses.
template <typename Row, typename Test>
void FillRows(HWND hPage, int nId, const Row *pRows, Test keep) {
  // Cleared first because SetActive refills every list each time the page is shown.
  SendDlgItemMessageW(hPage, nId, CB_RESETCONTENT, 0, 0);
  // Stops at the first row with an empty szKey; a null table leaves the list empty.
  for (const Row *p = pRows; p && p->szKey[0]; ++p) {
    if (!keep(p->nValue)) continue;
    const LRESULT n = SendDlgItemMessageW(hPage, nId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p->szText));
    // Uses the index that CB_ADDSTRING returned, so the data stays with its text even in a sorted
    // list; DrawItem reads this pointer back as an OptionValueRow.
    SendDlgItemMessageW(hPage, nId, CB_SETITEMDATA, WPARAM(n), reinterpret_cast<LPARAM>(p));
  }
}
template <typename Row>
void FillRows(HWND hPage, int nId, const Row *pRows) {
  // Keeps every row.
  FillRows(hPage, nId, pRows, [](int32_t) { return true; });
}

void SetTallItems(HWND hPage, int nId) {
  // Index -1 sets the height of the selection field, and index 0 sets the height of the list
  // items.
  SendDlgItemMessageW(hPage, nId, CB_SETITEMHEIGHT, WPARAM(-1), 32);
  SendDlgItemMessageW(hPage, nId, CB_SETITEMHEIGHT, 0, 32);
}

void ShowMembers(HWND hPage, const OEMDEV *pRec) {
  // The interleave check box and its lists are set only when the model has interleave, since
  // InitDialog hid them otherwise.
  for (const Member &m : kChecks)
    if (m.nId != 1214 || HasOhp()) Page_CheckItem(hPage, m.nId, Read(pRec, m));
  for (const Member &m : kCombos)
    if ((m.nId != 1320 && m.nId != 1322) || HasOhp()) Page_SelectRowValue(hPage, m.nId, Read(pRec, m));
}

// Runs the constraints and hints, refills each list from the model on every activation, then shows
// the record and refreshes the enabled states.
INT_PTR SetActive(HWND hPage, PageContext *pPage) {
  Page_FocusSheetTabs(hPage);
  DoConstraints(0, hPage, g_hCoverTooltip, 0, -1, 0);
  DispHintControl(hPage, pPage, kTemplate);
  const DeviceModel *m = Model();
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const BOOL bPlugin = IsPlugin(pPage);
  // A hosting core driver makes blank covers only, and no job header page.
  auto coverKind = [&](int32_t v) { return !bPlugin || (v != 2 && v != 3); };
  // The model's FCoverPrint flag chooses between the two front cover tables; BCoverPrint does the
  // same for the back below.
  FillRows(hPage, 1305, m && m->FCoverPrint ? g_FrontCoverDriverList : g_FrontCoverPrinterList, coverKind);
  SetTallItems(hPage, 1305);
  FillRows(hPage, 1311, m ? m->FCoverTrayList : nullptr);
  FillRows(hPage, 1314, m && m->BCoverPrint ? g_BackCoverDriverList : g_BackCoverPrinterList, coverKind);
  SetTallItems(hPage, 1314);
  FillRows(hPage, 1316, m ? m->BCoverTrayList : nullptr);
  // When the page is hosted, separator value 1 is left out.
  FillRows(hPage, 1317, g_Opt_SeparatePage, [&](int32_t v) { return !bPlugin || v != 1; });
  SetTallItems(hPage, 1317);
  FillRows(hPage, 1327, m ? m->SeparatePageTrayList : nullptr);
  if (HasOhp()) {
    // Model() is non-null here because HasOhp checked it.
    FillRows(hPage, 1320, m->OhpInterleaveList);
    SetTallItems(hPage, 1320);
    if (bPlugin) {
      EnableWindow(GetDlgItem(hPage, 1320), TRUE);
      // Uncollated copies cannot interleave transparencies on a core
      // driver's sheet.
      if (pRec && pRec->nCopies >= 2 && !pRec->bCollate) {
        pRec->bOHP = 0;
        EnableWindow(GetDlgItem(hPage, 1320), FALSE);
      }
    }
    FillRows(hPage, 1322, m->OHPIntTrayList);
  }
  // Without a record, the lists are filled but nothing is selected or refreshed.
  if (!pRec) return 0;
  ShowMembers(hPage, pRec);
  // Both checks run; each one that returns nonzero sends its own change notice.
  for (auto pfn : {Odm_CheckEmfNupLayout, Odm_CheckEmfBooklet})
    if (pfn(pPage)) NotifyChanged(hPage, pPage);
  Refresh(hPage, pPage);
  return 0;
}

// ---- changes

struct CoverChange {
  // The member being changed and whether its control is a combo box; nOld is its value taken
  // before the change protocol ran.
  const Member *pMember;
  BOOL bCombo;
  int nOld;
};

// Stores the control's state in the record: a check box as 1 or 0, a combo as the selected row's
// nValue. With no selection the record is left as it was; the result is TRUE either way.
BOOL ReadChange(const PageChange *pChange) {
  const auto *pContext = static_cast<const CoverChange *>(pChange->pContext);
  OEMDEV *pRec = Ui_GetOemDev(pChange->pPage);
  if (!pContext->bCombo) {
    Write(pRec, *pContext->pMember, Page_IsChecked(pChange->hPage, pContext->pMember->nId) ? 1 : 0);
    return TRUE;
  }
  if (const OptionValueRow *pRow = Page_SelectedRow(pChange->hPage, pContext->pMember->nId))
    Write(pRec, *pContext->pMember, pRow->nValue);
  return TRUE;
}

// Sets the control back from the value now in the record.
void ReselectChange(const PageChange *pChange) {
  const auto *pContext = static_cast<const CoverChange *>(pChange->pContext);
  const OEMDEV *pRec = Ui_GetOemDev(pChange->pPage);
  if (pContext->bCombo)
    Page_SelectRowValue(pChange->hPage, pContext->pMember->nId, Read(pRec, *pContext->pMember));
  else
    Page_CheckItem(pChange->hPage, pContext->pMember->nId, Read(pRec, *pContext->pMember));
}

// The back cover takes the front cover's tray.
void CoupleBackTray(HWND hPage, OEMDEV *pRec) {
  pRec->nBackCoverTray = pRec->nFrontCoverTray;
  Page_SelectRowValue(hPage, 1316, pRec->nBackCoverTray);
}

void RefreshAfterChange(const PageChange *pChange) {
  const auto *pContext = static_cast<const CoverChange *>(pChange->pContext);
  OEMDEV *pRec = Ui_GetOemDev(pChange->pPage);
  const int nId = pContext->pMember->nId;
  // Checking the front cover while covers follow booklet printing copies its tray to the back
  // cover.
  if (nId == 1148 && CoversFollowBooklet(pRec) && pRec->bFrontCover) CoupleBackTray(pChange->hPage, pRec);
  if (nId == 1311 && pRec->nDuplex == 3 && Read(pRec, *pContext->pMember) != pContext->nOld)
    CoupleBackTray(pChange->hPage, pRec);
  // The kind list of the group shows its items enabled or not.
  const int nKinds = nId == 1148 ? 1305 : nId == 1150 ? 1314 : nId == 1149 ? 1317 : nId == 1214 && HasOhpKinds() ? 1320 : 0;
  if (nKinds)
    if (HWND h = GetDlgItem(pChange->hPage, nKinds)) InvalidateRect(h, nullptr, TRUE);
  Refresh(pChange->hPage, pChange->pPage);
}

// Builds a one-member change over the record bytes and runs the protocol synchronously, so the
// stack-held context outlives every callback; the result is 1 even without a record.
INT_PTR RunChange(HWND hPage, PageContext *pPage, const Member &member, BOOL bCombo) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 1;
  CoverChange context = {&member, bCombo, Read(pRec, member)};
  PageChange change = {};
  change.hPage = hPage;
  change.pPage = pPage;
  change.hTooltip = g_hCoverTooltip;
  change.nTemplateId = kTemplate;
  change.wControl = WORD(member.nId);
  change.nMembers = 1;
  change.Members[0] = {reinterpret_cast<BYTE *>(pRec) + member.off, member.cb, PAGE_NO_OVERRIDE};
  change.bMarkPreset = TRUE;
  change.pContext = &context;
  change.pfnRead = ReadChange;
  change.pfnReselect = ReselectChange;
  change.pfnRefresh = RefreshAfterChange;
  Page_RunChangeProtocol(&change, nullptr);
  return 1;
}

// Copies the defaults from Page_BeginDefault into each of the 12 members; constraints, hints and
// the change notice run only if some value differed, while the controls, enabled states and
// repaint are always redone.
INT_PTR OnDefault(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec;
  const OEMDEV *pDef;
  if (!Page_BeginDefault(hPage, pPage, &pRec, &pDef)) return 1;
  BOOL bChanged = FALSE;
  // Goes group by group (check box, kind, tray) and covers every member of both tables.
  for (const Member &m : {kChecks[0], kCombos[0], kCombos[1], kChecks[1], kCombos[2], kCombos[3], kChecks[2],
                          kCombos[4], kCombos[5], kChecks[3], kCombos[6], kCombos[7]}) {
    if (Read(pRec, m) == Read(pDef, m)) continue;
    Write(pRec, m, Read(pDef, m));
    bChanged = TRUE;
  }
  ShowMembers(hPage, pRec);
  if (bChanged) {
    DoConstraints(0, hPage, g_hCoverTooltip, 0, -1, 0);
    DispHintControl(hPage, pPage, kTemplate);
    NotifyChanged(hPage, pPage);
  }
  Refresh(hPage, pPage);
  InvalidateRect(hPage, nullptr, TRUE);
  return 1;
}

INT_PTR Command(HWND hPage, PageContext *pPage, WPARAM wParam, LPARAM) {
  // A check box matches only a notify code of 0 in the high word, BN_CLICKED; a combo matches only
  // on CBN_SELENDOK, and the Default button (1032) also only with code 0.
  for (const Member &m : kChecks)
    if (wParam == WPARAM(m.nId)) return RunChange(hPage, pPage, m, FALSE);
  for (const Member &m : kCombos)
    if (wParam == MAKEWPARAM(m.nId, CBN_SELENDOK)) return RunChange(hPage, pPage, m, TRUE);
  if (wParam == 1032) return OnDefault(hPage, pPage);
  return 0;
}

// ---- owner drawing

int CoverStrip(int nValue) {
  // Maps a cover kind to an image strip index: 1 and 4 give 1, 2 gives 3, 3 gives 4, 5 gives 2,
  // and any other value gives 0.
  switch (nValue) {
    case 1: case 4: return 1;
    case 2: return 3;
    case 3: return 4;
    case 5: return 2;
    default: return 0;
  }
}

INT_PTR DrawItem(HWND hPage, PageContext *pPage, DRAWITEMSTRUCT *pDis) {
  const int nId = int(pDis->CtlID);
  const auto *pRow = reinterpret_cast<const OptionValueRow *>(pDis->itemData);
  // itemID is -1 for an empty list; the value is then 0 and no row is read.
  const int nValue = pRow && int(pDis->itemID) != -1 ? pRow->nValue : 0;
  switch (nId) {
    case 1305:
    case 1314: {
      // The item body is skipped on a pure focus change; the focus helper below runs on every
      // call.
      if (int(pDis->itemID) != -1 && pDis->itemAction != ODA_FOCUS) {
        Ui_FillItemBackground(pDis, 0);
        // Rows marked bDisabled are drawn with the extra image and mask.
        const BOOL bFlag = pRow && pRow->bDisabled;
        Ui_DrawIcon32Item(pDis, nId == 1305 ? 178 : 181, nId == 1305 ? 180 : 182, CoverStrip(nValue),
                          Page_ItemText(hPage, pDis).c_str(), bFlag ? kFlagImage : 0, bFlag ? kFlagMask : 0);
      }
      Page_DrawItemFocus(hPage, pDis);
      return 1;
    }
    case 1317:
    case 1320: {
      if (int(pDis->itemID) != -1 && pDis->itemAction != ODA_FOCUS) {
        Ui_FillItemBackground(pDis, 0);
        // Separator values 1, 2 and 3 give strips 1, 2 and 4; interleave values 1 and 2 give
        // strips 1 and 2; anything else gives 0.
        const int nStrip = nId == 1317 ? (nValue == 1 ? 1 : nValue == 2 ? 2 : nValue == 3 ? 4 : 0)
                                       : (nValue == 1 ? 1 : nValue == 2 ? 2 : 0);
        Ui_DrawStripImageItem(pDis, nId == 1317 ? 185 : 183, nId == 1317 ? 186 : 184, nStrip,
                              Page_ItemText(hPage, pDis).c_str(), 32, 32);
      }
      // Unlike the cover lists, these lists draw focus only on the focus action.
      if (pDis->itemAction == ODA_FOCUS) Ui_DrawItemFocus(pDis, 0);
      return 1;
    }
    case 1311:
    case 1316:
    case 1322:
    case 1327:
      Page_DrawListItem(hPage, pDis);
      return 1;
    case 1015:
      Hint_DrawHintIcon(hPage, pDis);
      return 1;
    case 1123:
      Page_DrawSettingsIconPanel(pDis->hDC, &pDis->rcItem, hPage, g_hCoverTooltip);
      return 1;
    case 1235:
      // The preview gets 0x10000 while a sub-dialog is open, and 0 otherwise.
      Page_DrawPreview(kTemplate, hPage, pDis->hDC, &pDis->rcItem, pPage, Ui_IsSubDialogOpen(pPage) ? 0x10000 : 0);
      return 1;
    case 1151: case 1152: case 1153: case 1154: case 1155: case 1158: case 1160: case 1217:
      Hint_DrawStopIcons(hPage, nId, pDis, g_StopIconTable);
      return 1;
    default:
      return 0;
  }
}

// Only combo boxes are measured: kind lists get 32, matching SetTallItems, and tray lists get 16;
// anything else returns 0 so the default is used.
INT_PTR MeasureItem(HWND, MEASUREITEMSTRUCT *pMis) {
  if (pMis->CtlType != ODT_COMBOBOX) return 0;
  switch (pMis->CtlID) {
    case 1305: case 1314: case 1317: case 1320:
      pMis->itemHeight = 32;
      return 1;
    case 1311: case 1316: case 1322: case 1327:
      pMis->itemHeight = 16;
      return 1;
    default:
      return 0;
  }
}

// Steps for Page_RunClipTest in tab order, ended by an all-zero entry; each names a control and
// its kind, and combo steps also carry a label and a number.
const ClipTestStep kClipSteps[] = {
    {1131, CLIP_KIND_STATIC, nullptr, 0},
    {1132, CLIP_KIND_COMBO_ITEM, u"EasySet Combo", CLIP_ADD_BASE_UNIT + 34},
    {1133, CLIP_KIND_BUTTON, nullptr, 0},
    {1134, CLIP_KIND_BUTTON, nullptr, 0},
    {1148, CLIP_KIND_CHECKBOX, nullptr, 0},
    {1305, CLIP_KIND_COMBO_ITEM, u"FrontCover Combo", CLIP_ADD_BASE_UNIT + 32},
    {1308, CLIP_KIND_STATIC, nullptr, 0},
    {1311, CLIP_KIND_COMBO_ITEM, u"FCoverTray Combo", 20},
    {1150, CLIP_KIND_CHECKBOX, nullptr, 0},
    {1314, CLIP_KIND_COMBO_ITEM, u"BackCover Combo", CLIP_ADD_BASE_UNIT + 32},
    {1315, CLIP_KIND_STATIC, nullptr, 0},
    {1316, CLIP_KIND_COMBO_ITEM, u"BCoverTray Combo", 20},
    {1149, CLIP_KIND_CHECKBOX, nullptr, 0},
    {1317, CLIP_KIND_COMBO_ITEM, u"SeparatePage Combo", CLIP_ADD_BASE_UNIT + 32},
    {1156, CLIP_KIND_STATIC, nullptr, 0},
    {1327, CLIP_KIND_COMBO_ITEM, u"SeparatePageTray Combo", 20},
    {1214, CLIP_KIND_CHECKBOX, nullptr, 0},
    {1320, CLIP_KIND_COMBO_ITEM, u"OHP_Interleave Combo", CLIP_ADD_BASE_UNIT + 32},
    {1321, CLIP_KIND_STATIC, nullptr, 0},
    {1322, CLIP_KIND_COMBO_ITEM, u"OHPIntTray Combo", 20},
    {1032, CLIP_KIND_BUTTON, nullptr, 0},
    {1130, CLIP_KIND_BUTTON, nullptr, 0},
    {1201, CLIP_KIND_BUTTON, nullptr, 0},
    {0, 0, nullptr, 0},
};

// Positional table for Page_RunSkeleton; the null slots are messages this page leaves to the
// skeleton.
const PageHandlers kCoverHandlers = {kTemplate, 3,       3000,    kHelpMap, InitDialog, Command, DrawItem,
                                     MeasureItem, nullptr, nullptr, SetActive, nullptr, nullptr, nullptr};

}  // namespace

INT_PTR Prc_DocCoverPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Ui_EnsureUiLoaded();
  // On PSN_HELP the clip test runs first; when it returns nonzero the message ends here with 0 and
  // the skeleton never sees it.
  if (uMsg == WM_NOTIFY && lParam && reinterpret_cast<const NMHDR *>(lParam)->code == PSN_HELP &&
      Page_RunClipTest(hPage, u"Cover Page Tab", kClipSteps))
    return 0;
  return Page_RunSkeleton(&kCoverHandlers, hPage, uMsg, wParam, lParam);
}
