// The Quality page of the document sheet: colour mode (or the two-colour
// lists), colour matching, resolution with the watermark fit check of a
// hosting core driver's sheet, pattern, compression, the check boxes and
// the colour, ICM and font dialogs, run through the page skeleton.
#include "pages/quality.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include <win/commctrl.h>
#include <win/compstui.h>
#include <win/windows.h>
#include <win/winuser_gdi.h>

#include "constraints/engine.h"
#include "dialog_helpers.h"
#include "dialogs/color_setting.h"
#include "dialogs/quality_dialogs.h"
#include "dproc.h"
#include "font_face.h"
#include "hints.h"
#include "preview.h"
#include "sheet/page_items.h"
#include "sheet/page_skeleton.h"
#include "sheet_state.h"
#include "ui_queries.h"
#include "ui_tables.h"
#include "watermark/watermark_dialog.h"

namespace {

constexpr int kTemplate = PAGE_TEMPLATE_QUALITY_PAGE;

// The page's tooltip window (the last initialised instance's) and whether
// the sheet's printer runs the monochrome driver.
HWND g_hQualityTooltip;
// Set at each WM_INITDIALOG from Odm_IsMonoDriver; while set, Update disables the colour-mode
// controls and hides 2220 at every refresh.
BOOL g_bMonoDriver;

// Disabled at every update without the right to change document settings.
// The edge controls are in it too: without the right the user must not
// change the edge strength either.
constexpr int kReadOnlyList[] = {1236, 1123, 1130, 1131, 1132, 1133, 1134, 1292, 1060, 1061, 1832,
                                 1833, 1834, 1835, 1019, 1028, 1165, 1013, 1304, 1307, 1298, 1310,
                                 1009, 2256, 2258, 1299, 1300, 1129, 1032, 2347, 2348};

constexpr DWORD kNone = DWORD(-1);
// Pairs of control id and help id, passed to the skeleton with the handlers; kNone marks a control
// without help, and the 0, 0 pair ends the table.
const DWORD kHelpMap[] = {
    1199, kNone, 1236, kNone, 1123, kNone, 1069, kNone, 1135, kNone, 1074, kNone, 1015, kNone, 1016, kNone,
    1131, 9570,  1132, 9570,  1133, 9580,  1134, 9590,  1292, 6010,  1060, 6010,  1061, 6010,  1832, 6500,
    1833, 6500,  2280, 6500,  1834, 6510,  1835, 6510,  1295, 6020,  1117, 6030,  1019, 6030,  1028, 6030,
    1119, 6040,  1007, 6040,  1165, 6050,  1297, 6050,  1013, 6050,  1167, 6060,  1009, 6060,  2257, 6061,
    2256, 6061,  2259, 6062,  2258, 6062,  1168, 6070,  1310, 6070,  1299, 6080,  1300, 6080,  2347, 6086,
    2346, 6086,  2348, 6086,  1301, 6090,  1129, 6100,  1304, 6110,  1307, 6110,  2213, 6120,  1298, 6120,
    1201, 9520,  1130, 11000, 1032, 9510,  0,    0};

// Colour-matching values that have a settings dialog.
constexpr int kColorMatchIcm = 7, kColorMatchCustom = 8;

// Null without a loaded model; the helpers below then report no rows and no features.
const DeviceModel *Model() { return g_pDeviceModel; }
BOOL Has2Color() { return Model() && Model()->TwoColor; }

// A null context counts as a hosting core driver's sheet too, as does a context that resolves to
// either form.
BOOL IsPluginForm(const PageContext *pPage) {
  const SheetStateForms forms = Ui_ResolvePageContext(pPage);
  return !pPage || forms.pPrimary || forms.pSecondary;
}

// ---- the lists

// The resolution rows of the model, at most as many as the work area has fit
// sizes for.
int ResolutionCount() {
  // Counted up to the row with an empty key, then capped: with 5 rows and a cap of 4, only the
  // first 4 are listed, marked and warned about.
  int n = 0;
  for (const ResolutionRow *p = Model() ? Model()->ResolutionList : nullptr; p && p->szKey[0]; ++p) ++n;
  return n < WORKAREA_FIT_SIZES ? n : WORKAREA_FIT_SIZES;
}
// No bounds check: callers keep i below ResolutionCount, which is 0 without a model or list, so a
// null return is never dereferenced.
ResolutionRow *ResolutionRowAt(int i) { return Model() && Model()->ResolutionList ? &Model()->ResolutionList[i] : nullptr; }
// Scans to the first empty key; null when no row carries the value.
const ResolutionRow *ResolutionByValue(int nValue) {
  for (const ResolutionRow *p = Model() ? Model()->ResolutionList : nullptr; p && p->szKey[0]; ++p)
    if (p->nValue == nValue) return p;
  return nullptr;
}

template <typename Row>
void FillList(HWND hPage, int nId, Row *pRows) {
  // 1028 is a list box and the others are combo boxes; each item's data is its row's address,
  // which the owner drawing reads back.
  const BOOL bList = nId == 1028;
  Page_ItemMessage(hPage, nId, bList ? LB_RESETCONTENT : CB_RESETCONTENT);
  for (Row *p = pRows; p && p->szKey[0]; ++p) {
    const LRESULT n = Page_ItemMessage(hPage, nId, bList ? LB_ADDSTRING : CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p->szText));
    Page_ItemMessage(hPage, nId, bList ? LB_SETITEMDATA : CB_SETITEMDATA, WPARAM(n), reinterpret_cast<LPARAM>(p));
  }
}

// Scans g_ColorSettingList to its empty key; used to hide the settings button when neither ICM nor
// custom matching is offered.
BOOL HasColorMatchRow(int nValue) {
  for (const OptionValueRow *p = g_ColorSettingList; p->szKey[0]; ++p)
    if (p->nValue == nValue) return TRUE;
  return FALSE;
}

// ---- members and controls

// The resolution of a row value into the record, and on a hosting core
// driver's sheet into its DEVMODE and its print-quality item.
void StoreResolution(PageContext *pPage, OEMDEV *pRec, int nValue) {
  // The row's horizontal, vertical and bit values are copied only when a row has the value;
  // otherwise the record keeps its previous ones.
  pRec->byResolution = uint8_t(nValue);
  if (const ResolutionRow *p = ResolutionByValue(nValue)) {
    pRec->nResoH = p->ResoH;
    pRec->nResoV = p->ResoV;
    pRec->nResoBit = p->ResoBit;
  }
  if (!IsPluginForm(pPage)) return;
  if (DEVMODEW *pDm = Ui_GetPublicDevMode(pPage)) {
    // On a hosting core driver's sheet the DEVMODE and the print-quality item follow; the item
    // takes the row value itself as its selection.
    pDm->dmPrintQuality = pRec->nResoH;
    pDm->dmYResolution = pRec->nResoV;
  }
  Ui_PluginSetItemSel(pPage, DMPUB_PRINTQUALITY, LONG(pRec->byResolution));
}

// The colour matching into the record; a hosting core driver's ICM method
// follows it.
void StoreColorMatch(PageContext *pPage, OEMDEV *pRec, int nValue) {
  // ICM matching turns method 1 into 2 and keeps any other; every other matching sets 1. The
  // plug-in item is zero-based, so method 2 selects item 1.
  pRec->nColorMatch = uint8_t(nValue);
  if (!IsPluginForm(pPage)) return;
  if (nValue == kColorMatchIcm) {
    if (pRec->ColorICM.nMethod == 1) pRec->ColorICM.nMethod = 2;
  } else {
    pRec->ColorICM.nMethod = 1;
  }
  Ui_PluginSetItemSel(pPage, DMPUB_ICMMETHOD, LONG(pRec->ColorICM.nMethod) - 1);
}

// A two-colour model uses the two lists; otherwise the radios are set only for modes 0 and 1, and
// a higher mode leaves them as they are.
void ShowMembers(HWND hPage, const OEMDEV *pRec) {
  if (Has2Color()) {
    Page_SelectRowValue(hPage, 1833, pRec->nColorMode);
    Page_SelectRowValue(hPage, 1835, pRec->nSelectTwoColors);
  } else if (pRec->nColorMode <= 1) {
    Page_CheckItem(hPage, 1060, pRec->nColorMode == 0);
    Page_CheckItem(hPage, 1061, pRec->nColorMode == 1);
  }
  Page_SelectRowValue(hPage, 1028, pRec->nColorMatch);
  Page_SelectRowValue(hPage, 1013, pRec->byResolution);
  Page_SelectRowValue(hPage, 1307, pRec->nColorPattern);
  Page_SelectRowValue(hPage, 1300, pRec->nCompressMode);
  Page_SelectRowValue(hPage, 2348, pRec->nEdgeType);
  Page_CheckItem(hPage, 1298, pRec->bGlossyMode);
  Page_CheckItem(hPage, 1310, pRec->bColorSeparation);
  Page_CheckItem(hPage, 1009, pRec->bTonerSave);
  Page_CheckItem(hPage, 2256, pRec->bPoint4Char);
  Page_CheckItem(hPage, 2258, pRec->bDiminBarcode);
  Page_CheckItem(hPage, 2347, pRec->bEdgeType);
}

void Enable(HWND hPage, int nId, BOOL bEnable) { Ui_EnableIfVisible(GetDlgItem(hPage, nId), bEnable); }

// The dependent control states, after every change and when activated.
void Update(HWND hPage, PageContext *pPage) {
  // Ordered so later rules win: the mono-driver block disables the colour controls whatever the
  // record says, and the read-only list overrides everything before it.
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (pRec) {
    // The settings button serves custom matching always and ICM matching only while the sheet mode
    // flag is 0.
    Enable(hPage, 1007, pRec->nColorMatch == kColorMatchCustom ||
                            (pRec->nColorMatch == kColorMatchIcm && Ui_GetSheetModeFlag(pPage) == 0));
    Enable(hPage, 1310, (pRec->nColorMode == 0 || pRec->nColorMode == 2) && Model() && Model()->ColorSeparation);
    const BOOL bTwo = Has2Color() && pRec->nColorMode == 2;
    Enable(hPage, 1834, bTwo);
    Enable(hPage, 1835, bTwo);
    // 2220 is hidden while two-colour mode 2 is chosen and shown otherwise.
    ShowWindow(GetDlgItem(hPage, 2220), bTwo ? SW_HIDE : SW_SHOW);
    // A resolution list with a single row leaves nothing to choose: both it and 1165 are disabled,
    // the comma running both calls.
    if (Page_ItemMessage(hPage, 1013, CB_GETCOUNT) == 1) Enable(hPage, 1165, FALSE), Enable(hPage, 1013, FALSE);
    if (Model() && Model()->EdgeType) {
      Enable(hPage, 2348, pRec->bEdgeType);
      // The same holds for the edge list, which is first enabled only while the edge switch is on.
      if (Page_ItemMessage(hPage, 2348, CB_GETCOUNT) == 1) Enable(hPage, 2348, FALSE);
    }
  }
  Page_EnableWebButton(hPage, pPage);
  if (g_bMonoDriver) {
    for (int nId : {1832, 1833, 2280, 1834, 1835, 1060, 1061, 1292}) EnableWindow(GetDlgItem(hPage, nId), FALSE);
    ShowWindow(GetDlgItem(hPage, 2220), SW_HIDE);
  }
  if (!Ui_CanChangeDocSettings(pPage))
    for (int nId : kReadOnlyList) EnableWindow(GetDlgItem(hPage, nId), FALSE);
}

// ---- WM_INITDIALOG

INT_PTR InitDialog(HWND hPage, PageContext *pPage, WPARAM) {
  ReplaceDlgDispStringCmnItem(hPage, g_DispStr_Property_0, 0, nullptr);
  ReplaceDlgDispString(hPage, g_DispStr_Property_6);
  Hint_RecreateStopIconTooltips(hPage);
  g_hQualityTooltip = Hint_CreateTooltipWindow(hPage);
  Hint_StoreStopIconRects(hPage, g_StopIconTable);
  DispHintControl(hPage, pPage, kTemplate);

  // Toner save and its stop icon take the places of 2256 and 2257, which are hidden below with
  // 2258 and 2259 on every model.
  Page_MoveOnto(hPage, 1009, 2256);
  Page_MoveOnto(hPage, 1167, 2257);
  g_bMonoDriver = Odm_IsMonoDriver(Ui_GetPrinterHandle(pPage), nullptr);

  const DeviceModel *pModel = Model();
  auto hide = [&](std::initializer_list<int> ids) {
    for (int nId : ids) Ui_ShowControl(hPage, nId, FALSE);
  };
  if (!pModel || !pModel->Dlg_ColorAdjust) hide({1295});
  if (!pModel || !pModel->ColorSeparation) hide({1310, 1168});
  if (!pModel || !pModel->EdgeType)
    hide({2347, 2346, 2348});
  else if (!pModel->EdgeType_op)
    hide({2348});
  // The two-colour group and the colour radios are opposites: exactly one set is shown.
  for (int nId : {1832, 1833, 2280, 1834, 1835}) Ui_ShowControl(hPage, nId, Has2Color());
  for (int nId : {1292, 1060, 1061}) Ui_ShowControl(hPage, nId, !Has2Color());
  // On a hosting core driver's sheet pattern and compression are hidden whatever the model offers.
  if (IsPluginForm(pPage)) {
    hide({1304, 1307, 1299, 1300});
  } else {
    if (!pModel || !pModel->PatternQuality) hide({1304, 1307});
    if (!pModel || !pModel->ImageCompression) hide({1299, 1300});
  }
  if (!pModel || !pModel->GlossyMode) hide({1298, 2213});
  if (!pModel || !pModel->TonerSave) hide({1009, 1167});
  hide({2256, 2257, 2258, 2259});
  if (!pModel || !pModel->QualityOption) hide({1129});
  return 1;
}

// ---- PSN_SETACTIVE

INT_PTR SetActive(HWND hPage, PageContext *pPage) {
  // Focus goes to the sheet's tab control through a posted WM_NEXTDLGCTL, which runs after
  // activation finishes.
  if (HWND hSheet = GetParent(hPage)) {
    HWND hTab = reinterpret_cast<HWND>(SendMessageW(hSheet, PSM_GETTABCONTROL, 0, 0));
    PostMessageW(hPage, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hTab), TRUE);
  }
  DoConstraints(0, hPage, g_hQualityTooltip, 0, -1, 0);
  DispHintControl(hPage, pPage, kTemplate);
  const BOOL bPlugin = IsPluginForm(pPage);
  // Fit sizes are recomputed before the rows are marked below, so the marks use the current
  // watermark.
  if (bPlugin) Page_CheckWatermarkFit(pPage);

  // Redraw is switched off while the owner-drawn list is rebuilt and on again after.
  SendDlgItemMessageW(hPage, 1028, WM_SETREDRAW, FALSE, 0);
  FillList(hPage, 1028, g_ColorSettingList);
  SendDlgItemMessageW(hPage, 1028, WM_SETREDRAW, TRUE, 0);

  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  Page_ItemMessage(hPage, 1013, CB_RESETCONTENT);
  const int nRows = ResolutionCount();
  for (int i = 0; i < nRows; ++i) {
    ResolutionRow *pRow = ResolutionRowAt(i);
    // Marks are reset on every activation; a row is flagged only on a hosting core driver's sheet
    // with a watermark on, when its fit size differs from the watermark's size: fit 20 against
    // size 24 sets 1, fit 24 sets 0.
    pRow->nMark = 0;
    if (pRec && pRec->bWmk && bPlugin && pArea) {
      uint16_t wSize = 0;
      memcpy(&wSize, reinterpret_cast<const BYTE *>(pRec) + offsetof(OEMDEV, WmkInfo.wSize), sizeof wSize);
      pRow->nMark = pArea->WatermarkFitSize[i] != wSize;
    }
    const LRESULT n = Page_ItemMessage(hPage, 1013, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pRow->szText));
    // The resolution items carry ResolutionRow addresses; DrawComboItem reads nMark through them.
    Page_ItemMessage(hPage, 1013, CB_SETITEMDATA, WPARAM(n), reinterpret_cast<LPARAM>(pRow));
  }
  FillList(hPage, 1300, g_Opt_ImageCompression);
  FillList(hPage, 1307, g_Opt_Pattern);
  FillList(hPage, 2348, g_EdgeTypeOpList);
  if (Has2Color()) {
    FillList(hPage, 1833, g_Opt_SelectColor);
    FillList(hPage, 1835, g_Opt_TwoColors);
  }
  // Without a record the lists are filled but nothing is selected, and the dependent states are
  // not refreshed.
  if (!pRec) return 0;
  ShowMembers(hPage, pRec);
  // When the list offers neither ICM nor custom matching, the settings button and its stop icon
  // are hidden.
  if (!HasColorMatchRow(kColorMatchIcm) && !HasColorMatchRow(kColorMatchCustom)) {
    Ui_ShowControl(hPage, 1007, FALSE);
    Ui_ShowControl(hPage, 1119, FALSE);
  }
  Update(hPage, pPage);
  return 0;
}

// ---- reading the controls

// The value of a list's selection; FALSE without one.
BOOL SelectedValue(HWND hPage, int nId, int *pnValue) {
  const OptionValueRow *p = Page_SelectedRow(hPage, nId);
  if (!p) return FALSE;
  *pnValue = p->nValue;
  return TRUE;
}

// In the radio form a checked 1060 gives 0 and anything else 1, so a stored mode above 1 reads
// back as 1; the two-colour lists change a member only when they have a selection.
void ReadColorMode(HWND hPage, OEMDEV *pRec) {
  int n = 0;
  if (Has2Color()) {
    if (SelectedValue(hPage, 1833, &n)) pRec->nColorMode = uint8_t(n);
    if (SelectedValue(hPage, 1835, &n)) pRec->nSelectTwoColors = uint8_t(n);
  } else {
    pRec->nColorMode = Page_IsChecked(hPage, 1060) ? 0 : 1;
  }
}

// Always returns 0, so leaving is never held; every control's value, hidden ones included, is
// copied into the record, and lists without a selection keep their members.
int LeaveCheck(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 0;
  int n = 0;
  ReadColorMode(hPage, pRec);
  if (SelectedValue(hPage, 1028, &n)) StoreColorMatch(pPage, pRec, n);
  if (SelectedValue(hPage, 1013, &n)) StoreResolution(pPage, pRec, n);
  pRec->bGlossyMode = uint8_t(Page_IsChecked(hPage, 1298));
  pRec->bTonerSave = uint8_t(Page_IsChecked(hPage, 1009));
  pRec->bPoint4Char = uint8_t(Page_IsChecked(hPage, 2256));
  pRec->bDiminBarcode = uint8_t(Page_IsChecked(hPage, 2258));
  pRec->bColorSeparation = uint8_t(Page_IsChecked(hPage, 1310));
  if (SelectedValue(hPage, 1300, &n)) pRec->nCompressMode = uint8_t(n);
  if (SelectedValue(hPage, 1307, &n)) pRec->nColorPattern = uint8_t(n);
  pRec->bEdgeType = uint8_t(Page_IsChecked(hPage, 2347));
  if (SelectedValue(hPage, 2348, &n)) pRec->nEdgeType = uint8_t(n);
  return 0;
}

// ---- the change handler

// What a control of the page edits.
struct Binding {
  // One row per bound control: OnBinding builds a one-byte change from it, and the protocol reads
  // the control back through ReadBinding.
  WPARAM wCommand;   // the whole WM_COMMAND wParam
  WORD wControl;
  size_t offMember;  // the member the control edits (one byte)
  BOOL bRepaint;
};
constexpr WORD kClick = BN_CLICKED;
// The radios and the colour list all edit nColorMode; Command tries this table before its own
// switch.
constexpr Binding kBindings[] = {
    {MAKEWPARAM(1060, kClick), 1060, offsetof(OEMDEV, nColorMode), TRUE},
    {MAKEWPARAM(1061, kClick), 1061, offsetof(OEMDEV, nColorMode), TRUE},
    {MAKEWPARAM(1833, CBN_SELENDOK), 1833, offsetof(OEMDEV, nColorMode), TRUE},
    {MAKEWPARAM(1835, CBN_SELENDOK), 1835, offsetof(OEMDEV, nSelectTwoColors), FALSE},
    {MAKEWPARAM(1028, LBN_SELCHANGE), 1028, offsetof(OEMDEV, nColorMatch), TRUE},
    {MAKEWPARAM(1307, CBN_SELENDOK), 1307, offsetof(OEMDEV, nColorPattern), FALSE},
    {MAKEWPARAM(1300, CBN_SELENDOK), 1300, offsetof(OEMDEV, nCompressMode), FALSE},
    {MAKEWPARAM(2348, CBN_SELENDOK), 2348, offsetof(OEMDEV, nEdgeType), FALSE},
    {MAKEWPARAM(1298, kClick), 1298, offsetof(OEMDEV, bGlossyMode), TRUE},
    {MAKEWPARAM(1310, kClick), 1310, offsetof(OEMDEV, bColorSeparation), TRUE},
    {MAKEWPARAM(1009, kClick), 1009, offsetof(OEMDEV, bTonerSave), TRUE},
    {MAKEWPARAM(2256, kClick), 2256, offsetof(OEMDEV, bPoint4Char), TRUE},
    {MAKEWPARAM(2258, kClick), 2258, offsetof(OEMDEV, bDiminBarcode), TRUE},
    {MAKEWPARAM(2347, kClick), 2347, offsetof(OEMDEV, bEdgeType), TRUE},
};

// Returns FALSE only when a bound list has no selection; the radios reread the whole colour mode,
// colour matching goes through StoreColorMatch so the ICM method follows, and each check box
// writes its state into its byte.
BOOL ReadBinding(const PageChange *pChange) {
  HWND hPage = pChange->hPage;
  OEMDEV *pRec = Ui_GetOemDev(pChange->pPage);
  auto *pMember = static_cast<uint8_t *>(pChange->Members[0].pValue);
  int n = 0;
  switch (pChange->wControl) {
    case 1060:
    case 1061:
      ReadColorMode(hPage, pRec);
      return TRUE;
    case 1028:
      if (!SelectedValue(hPage, 1028, &n)) return FALSE;
      StoreColorMatch(pChange->pPage, pRec, n);
      return TRUE;
    case 1833:
    case 1835:
    case 1307:
    case 1300:
    case 2348:
      if (!SelectedValue(hPage, pChange->wControl, &n)) return FALSE;
      *pMember = uint8_t(n);
      return TRUE;
    default:
      *pMember = uint8_t(Page_IsChecked(hPage, pChange->wControl));
      return TRUE;
  }
}

// On a hosting core driver's sheet the ICM item is set again from the record's method after a
// colour-matching change; every control is then reshown from the record.
void ReselectBinding(const PageChange *pChange) {
  const OEMDEV *pRec = Ui_GetOemDev(pChange->pPage);
  if (pChange->wControl == 1028 && IsPluginForm(pChange->pPage))
    Ui_PluginSetItemSel(pChange->pPage, DMPUB_ICMMETHOD, LONG(pRec->ColorICM.nMethod) - 1);
  ShowMembers(pChange->hPage, pRec);
}

void RefreshPage(const PageChange *pChange) { Update(pChange->hPage, pChange->pPage); }

// The member is the byte at the binding's offset in the record; colour matching adds the first 2
// bytes of ColorICM, so the method it moves is covered by the same change.
INT_PTR OnBinding(HWND hPage, PageContext *pPage, const Binding &binding) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 1;
  PageChange change = {};
  change.hPage = hPage;
  change.pPage = pPage;
  change.hTooltip = g_hQualityTooltip;
  change.nTemplateId = kTemplate;
  change.wControl = binding.wControl;
  change.nMembers = 1;
  change.Members[0] = {reinterpret_cast<BYTE *>(pRec) + binding.offMember, 1, PAGE_NO_OVERRIDE};
  if (binding.wControl == 1028)  // the ICM method follows the colour matching
    change.Members[change.nMembers++] = {reinterpret_cast<BYTE *>(pRec) + offsetof(OEMDEV, ColorICM), 2,
                                         PAGE_NO_OVERRIDE};
  change.bMarkPreset = TRUE;
  change.pfnRead = ReadBinding;
  change.pfnReselect = ReselectBinding;
  change.pfnRefresh = RefreshPage;
  Page_RunChangeProtocol(&change, nullptr);
  return 1;
}

// The warning of a resolution at which the watermark does not fit: entry 253
// and one line of entry 254 per flagged row with its fit size, in a buffer of
// one message entry: lines that would not fit whole are left out.
void WarnWatermarkFit(HWND hPage, const PageWorkArea *pArea) {
  WCHAR szCaption[UI_MESSAGE_CCH] = {}, szText[UI_MESSAGE_CCH] = {}, szFormat[UI_MESSAGE_CCH] = {};
  WCHAR szLine[UI_MESSAGE_CCH] = {};
  Ui_GetMessageStr(7, szCaption, UI_MESSAGE_CCH);
  Ui_GetMessageStr(253, szText, UI_MESSAGE_CCH);
  Ui_GetMessageStr(254, szFormat, UI_MESSAGE_CCH);
  size_t cch = std::char_traits<char16_t>::length(szText);
  const int nRows = ResolutionCount();
  for (int i = 0; i < nRows; ++i) {
    if (!ResolutionRowAt(i)->nMark) continue;
    // Each line formats the row's fit size; without a work area the size is 0.
    Ui_FormatMessageInts(szLine, UI_MESSAGE_CCH, szFormat, pArea ? pArea->WatermarkFitSize[i] : 0, 0);
    const size_t cchLine = std::char_traits<char16_t>::length(szLine);
    // A line is added only when text, line and terminator fit; the first line that does not fit
    // ends the loop, so later shorter lines are dropped too.
    if (cch + cchLine >= UI_MESSAGE_CCH) break;
    memcpy(szText + cch, szLine, (cchLine + 1) * sizeof(WCHAR));
    cch += cchLine;
  }
  MessageBoxW(hPage, szText, szCaption, MB_ICONWARNING);
}

// The resolution: the change handler with the watermark warning between the
// constraint check and the hints. A resolution with the vertical resolution
// of a flagged row is refused.
INT_PTR OnResolution(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  int nValue = 0;
  if (!pRec || !SelectedValue(hPage, 1013, &nValue)) return 1;
  const uint8_t nOld = pRec->byResolution;
  const int16_t nOldH = pRec->nResoH, nOldV = pRec->nResoV, nOldBit = pRec->nResoBit;
  auto restore = [&] {
    // The saved values are written back after StoreResolution, so the record ends exactly as
    // before even when no row carries the old value.
    StoreResolution(pPage, pRec, nOld);
    pRec->nResoH = nOldH, pRec->nResoV = nOldV, pRec->nResoBit = nOldBit;
    Page_SelectRowValue(hPage, 1013, nOld);
  };
  // The new value is stored and the constraints run; a refusal or conflict restores the old one,
  // and the watermark check then runs on whatever value remains.
  StoreResolution(pPage, pRec, nValue);
  const int nResult = DoConstraints(0, hPage, g_hQualityTooltip, 1013, -1, 0);
  if (nResult == CST_RESULT_REFUSED || nResult == CST_RESULT_CONFLICT) restore();
  BOOL bFlagged = FALSE, bRefused = FALSE;
  const ResolutionRow *pChosen = ResolutionByValue(pRec->byResolution);
  // The warning is shown whenever any row is flagged; the choice is refused only when its vertical
  // resolution equals a flagged row's, for example chosen 600 against a flagged 600.
  for (int i = 0; i < ResolutionCount(); ++i) {
    const ResolutionRow *pRow = ResolutionRowAt(i);
    if (!pRow->nMark) continue;
    bFlagged = TRUE;
    if (pChosen && pChosen->ResoV == pRow->ResoV) bRefused = TRUE;
  }
  if (bFlagged) {
    WarnWatermarkFit(hPage, Ui_GetPageWorkArea(pPage));
    if (bRefused) restore();
  }
  DispHintControl(hPage, pPage, kTemplate);
  // A change is reported only when the resolution value finally differs from the old one.
  if (pRec->byResolution != nOld) Page_NotifyChanged(hPage, pPage, TRUE);
  Update(hPage, pPage);
  return 1;
}

// ---- Default

INT_PTR OnDefault(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec;
  const OEMDEV *pDef;
  // A failed start changes nothing and still counts as handled.
  if (!Page_BeginDefault(hPage, pPage, &pRec, &pDef)) return 1;
  BOOL bChanged = FALSE;
  // Counted as a change when different.
#define TAKE(member) Page_TakeDefault(pRec->member, pDef->member, &bChanged)
  TAKE(nColorMode);
  TAKE(nColorMatch);
  // The horizontal, vertical and bit values follow only when TAKE yields non-zero, as the JPEG
  // ratio and sampling rate do with the compression below.
  if (TAKE(byResolution)) {
    pRec->nResoH = pDef->nResoH;
    pRec->nResoV = pDef->nResoV;
    pRec->nResoBit = pDef->nResoBit;
  }
  TAKE(bTonerSave);
  TAKE(bPoint4Char);
  TAKE(bDiminBarcode);
  TAKE(bColorSeparation);
  if (TAKE(nCompressMode)) {
    pRec->nJpegCompressRatio = pDef->nJpegCompressRatio;
    pRec->nJpegSamplingRate = pDef->nJpegSamplingRate;
  }
  TAKE(nColorPattern);
  TAKE(nSelectTwoColors);
  TAKE(bGlossyMode);
  TAKE(bEdgeType);
  TAKE(nEdgeType);
#undef TAKE
  // Copied without counting: the colour details and profiles the dialogs
  // edit follow the page's Default silently.
  pRec->ColorImage = pDef->ColorImage;
  pRec->ColorChar = pDef->ColorChar;
  pRec->ColorGraphics = pDef->ColorGraphics;
  pRec->nColorGraphics = pDef->nColorGraphics;
  pRec->ColorICM = pDef->ColorICM;
  pRec->nCommonRGBColor = pDef->nCommonRGBColor;
  pRec->nImageRGBColor = pDef->nImageRGBColor;
  pRec->nCharRGBColor = pDef->nCharRGBColor;
  pRec->nGraphicsRGBColor = pDef->nGraphicsRGBColor;
  pRec->CharRGBSc = pDef->CharRGBSc;
  pRec->ImageRGBSc = pDef->ImageRGBSc;
  pRec->GraphRGBSc = pDef->GraphRGBSc;
  pRec->nCharDestColor = pDef->nCharDestColor;
  pRec->nImageDestColor = pDef->nImageDestColor;
  pRec->nGraphDestColor = pDef->nGraphDestColor;
  pRec->CharDestSc = pDef->CharDestSc;
  pRec->ImageDestSc = pDef->ImageDestSc;
  pRec->GraphDestSc = pDef->GraphDestSc;
  pRec->nSimProfileMode = pDef->nSimProfileMode;
  pRec->SimProfile = pDef->SimProfile;
  pRec->nDestProfileMode = pDef->nDestProfileMode;
  pRec->DestProfile = pDef->DestProfile;
  pRec->bMatchPaperColor = pDef->bMatchPaperColor;
  pRec->nSimCMYKGray = pDef->nSimCMYKGray;

  // Members are shown first; constraints, hints and the change notice follow only a counted
  // change, while the update and the repaint always run.
  ShowMembers(hPage, pRec);
  if (bChanged) {
    DoConstraints(0, hPage, g_hQualityTooltip, 0, -1, 0);
    DispHintControl(hPage, pPage, kTemplate);
    Page_NotifyChanged(hPage, pPage, TRUE);
  }
  Update(hPage, pPage);
  InvalidateRect(hPage, nullptr, TRUE);
  return 1;
}

// ---- the dialog buttons

INT_PTR OnDialogButton(HWND hPage, PageContext *pPage, int nButton) {
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  switch (nButton) {
    // A colour-adjust result of 1 marks the page changed; the page is repainted whatever the
    // dialog returned.
    case 1295:
      if (Page_RunSubDialog(hPage, pPage, DLG_TEMPLATE_COLOR_ADJUST, Dlg_ColorAdjustProc) == 1) {
        Page_NotifyChanged(hPage, pPage, TRUE);
        Update(hPage, pPage);
      }
      InvalidateRect(hPage, nullptr, TRUE);
      return 1;
    case 1007: {
      INT_PTR nResult = 0;
      // The button opens the ICM dialog or the custom colour dialog by the matching value; any
      // other value opens nothing and leaves the result 0.
      if (pRec && pRec->nColorMatch == kColorMatchIcm) {
        nResult = Page_RunSubDialog(hPage, pPage, DLG_TEMPLATE_ICM_SETTING, Dlg_IcmSettingProc);
      } else if (pRec && pRec->nColorMatch == kColorMatchCustom) {
        // The custom dialog is bracketed by the sub-dialog-open flag, which DrawItem reads to give
        // the preview its extra flag.
        Ui_SetSubDialogOpen(pPage, 1);
        nResult = Ui_ColorSettingDialog(hPage, pPage);
        Ui_SetSubDialogOpen(pPage, 0);
      }
      if (nResult == 1) Page_NotifyChanged(hPage, pPage, TRUE);
      Update(hPage, pPage);
      InvalidateRect(hPage, nullptr, TRUE);
      return 1;
    }
    case 1301:
      // Unlike the other buttons, the font dialog is not followed by a repaint.
      if (Page_RunSubDialog(hPage, pPage, DLG_TEMPLATE_FONT_SETTING, Dlg_FontSettingProc) == 1) {
        Page_NotifyChanged(hPage, pPage, TRUE);
        Update(hPage, pPage);
      }
      return 1;
  }
  return 0;
}

INT_PTR Command(HWND hPage, PageContext *pPage, WPARAM wParam, LPARAM) {
  // Bound controls are matched first by their full wParam; plain ids in the switch match only with
  // notification code 0.
  for (const Binding &binding : kBindings)
    if (wParam == binding.wCommand) return OnBinding(hPage, pPage, binding);
  switch (wParam) {
    case MAKEWPARAM(1013, CBN_SELENDOK):
      return OnResolution(hPage, pPage);
    case 1032:
      return OnDefault(hPage, pPage);
    case 1295:
    case 1007:
    case 1301:
      return OnDialogButton(hPage, pPage, int(wParam));
    // 1129 is handled without any action.
    case 1129:
      return 1;
    default:
      return 0;
  }
}

// ---- owner drawing

void DrawComboItem(HWND hPage, const DRAWITEMSTRUCT *pDis) {
  // itemID is -1 for an empty combo, which gets only the focus rectangle.
  if (int(pDis->itemID) >= 0 && (pDis->itemAction == ODA_DRAWENTIRE || pDis->itemAction == ODA_SELECT)) {
    Ui_FillItemBackground(pDis, 0);
    const auto *pRow = reinterpret_cast<const OptionValueRow *>(pDis->itemData);
    int nIcon = 0;
    if (pRow && pDis->itemData != DWORD_PTR(CB_ERR)) {
      BOOL bFlag = pRow->bDisabled;
      // Resolution items hold ResolutionRow addresses, so the watermark mark adds to the row's own
      // disabled flag; a flagged row shows its own icon or OPTION_ROW_ICON.
      if (pDis->CtlID == 1013) bFlag = bFlag || reinterpret_cast<const ResolutionRow *>(pRow)->nMark;
      if (bFlag) nIcon = pRow->nIcon ? pRow->nIcon : OPTION_ROW_ICON;
    }
    WCHAR szText[DISP_STRING_CCH] = {};
    // Text longer than the buffer is not fetched, so such an item is drawn with an empty label.
    if (Page_ItemMessage(hPage, int(pDis->CtlID), CB_GETLBTEXTLEN, pDis->itemID) < LRESULT(DISP_STRING_CCH))
      Page_ItemMessage(hPage, int(pDis->CtlID), CB_GETLBTEXT, pDis->itemID, reinterpret_cast<LPARAM>(szText));
    Ui_DrawIconTextItem(pDis, nIcon, szText);
  }
  Ui_DrawItemFocusIfFocused(hPage, pDis);
}

// The colour-matching list: a 16 x 16 icon for a flagged row, then the text.
void DrawColorMatchItem(HWND hPage, const DRAWITEMSTRUCT *pDis) {
  // An itemID of -1, an empty list, gets nothing but the focus rectangle.
  if (int(pDis->itemID) < 0) {
    Ui_DrawItemFocusIfFocused(hPage, pDis);
    return;
  }
  Ui_FillItemBackground(pDis, 0);
  const auto *pRow = reinterpret_cast<const OptionValueRow *>(pDis->itemData);
  // With a base unit of 7 the icon starts at 3 and ends at 19; the text starts at 7 rounded down
  // to even plus 16, that is 22.
  const LONG nBase = LOWORD(GetDialogBaseUnits());
  const RECT &rc = pDis->rcItem;
  if (pRow && pRow->bDisabled) {
    // The icon is 16 x 16 and centred: in a 20-pixel item its top is 2 below the item's.
    if (HICON hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(pRow->nIcon ? pRow->nIcon : OPTION_ROW_ICON)))
      DrawIconEx(pDis->hDC, rc.left + nBase / 2, rc.top + (rc.bottom - rc.top - 16) / 2, hIcon, 16, 16, 0, nullptr,
                 DI_NORMAL);
  }
  WCHAR szText[DISP_STRING_CCH] = {};
  if (Page_ItemMessage(hPage, 1028, LB_GETTEXTLEN, pDis->itemID) < LRESULT(DISP_STRING_CCH))
    Page_ItemMessage(hPage, 1028, LB_GETTEXT, pDis->itemID, reinterpret_cast<LPARAM>(szText));
  // Grey text for a disabled item wins over the selection colour.
  int nColor = COLOR_WINDOWTEXT;
  if (pDis->itemState & ODS_DISABLED)
    nColor = COLOR_GRAYTEXT;
  else if (pDis->itemState & ODS_SELECTED)
    nColor = COLOR_HIGHLIGHTTEXT;
  const COLORREF crOld = SetTextColor(pDis->hDC, GetSysColor(nColor));
  // The mode and colour are restored after drawing, since the DC is the list's own.
  const int nOldMode = SetBkMode(pDis->hDC, TRANSPARENT);
  RECT rcText = rc;
  rcText.left += (nBase & ~LONG(1)) + 16;
  DrawTextW(pDis->hDC, szText, -1, &rcText, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SetBkMode(pDis->hDC, nOldMode);
  SetTextColor(pDis->hDC, crOld);
  Ui_DrawItemFocusIfFocused(hPage, pDis);
}

INT_PTR DrawItem(HWND hPage, PageContext *pPage, DRAWITEMSTRUCT *pDis) {
  const int nId = int(pDis->CtlID);
  switch (nId) {
    case 1013: case 1300: case 1307: case 1833: case 1835: case 2348:
      DrawComboItem(hPage, pDis);
      return 1;
    case 1028:
      DrawColorMatchItem(hPage, pDis);
      return 1;
    case 1015:
      Hint_DrawHintIcon(hPage, pDis);
      return 1;
    case 1123:
      Page_DrawSettingsIconPanel(pDis->hDC, &pDis->rcItem, hPage, g_hQualityTooltip);
      return 1;
    case 1236:
      Page_DrawPreview(kTemplate, hPage, pDis->hDC, &pDis->rcItem, pPage, Ui_IsSubDialogOpen(pPage) ? 0x10000 : 0);
      return 1;
    case 1117: case 1119: case 1167: case 1168: case 1297: case 2213: case 2257: case 2259: case 2280: case 2346:
      Hint_DrawStopIcons(hPage, nId, pDis, g_StopIconTable);
      return 1;
    case 2220:
      // 2220's stop icon is drawn only on a two-colour model; otherwise the item is claimed but
      // left blank.
      if (Has2Color()) Hint_DrawStopIcons(hPage, nId, pDis, g_StopIconTable);
      return 1;
    default:
      return 0;
  }
}

INT_PTR MeasureItem(HWND, MEASUREITEMSTRUCT *pMis) {
  switch (pMis->CtlID) {
    case 1013: case 1300: case 1307: case 1833: case 1835: case 2348:
      // Every owner-drawn combo item is 16 pixels high.
      pMis->itemHeight = 16;
      return 1;
    default:
      return 0;
  }
}

const PageHandlers kQualityHandlers = {kTemplate, 6,           6000,       kHelpMap,  InitDialog, Command, DrawItem,
                                       MeasureItem, nullptr, LeaveCheck, SetActive, nullptr, nullptr, nullptr};

}  // namespace

void Page_CheckWatermarkFit(PageContext *pPage) {
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pArea || !pRec) return;
  WatermarkRecord wm;
  memcpy(&wm, reinterpret_cast<const BYTE *>(pRec) + offsetof(OEMDEV, WmkInfo), sizeof wm);
  // Every row starts at the watermark's own size: a row the check cannot
  // measure is never flagged.
  int nRows = 0;
  // With the watermark off or of size 0, the rows counted by ResolutionCount all get wSize and no
  // fit sizes are measured.
  if (!pRec->bWmk || wm.wSize == 0) {
    nRows = ResolutionCount();
    for (int i = 0; i < nRows; ++i) pArea->WatermarkFitSize[i] = wm.wSize;
    return;
  }
  // Otherwise Wm_FitSizes fills the work area's fit sizes from the watermark record.
  Wm_FitSizes(wm, pArea->WatermarkFitSize, &nRows);
}

INT_PTR Prc_DocQualityProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // Loaded before every message, which the skeleton then dispatches to kQualityHandlers.
  Ui_EnsureUiLoaded();
  return Page_RunSkeleton(&kQualityHandlers, hPage, uMsg, wParam, lParam);
}

// The page procedures of page variants this model does not use: one routine
// that answers every message with 0 and touches nothing, exported under six
// names.
INT_PTR Prc_DocQualityMonoProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
// The alias attribute needs its target defined in this translation unit, so each use of the macro
// must follow Prc_DocQualityMonoProc.
#define UNUSED_PAGE_PROC(name) \
  INT_PTR name(HWND, UINT, WPARAM, LPARAM) __attribute__((alias("Prc_DocQualityMonoProc")));
UNUSED_PAGE_PROC(Prc_DocFaxProc)
UNUSED_PAGE_PROC(Prc_DocQualityPrnMonoProc)
UNUSED_PAGE_PROC(Prc_DocCoverPageProc_T2)
UNUSED_PAGE_PROC(Prc_DocCoverPageProc_T3)
UNUSED_PAGE_PROC(Prc_DocFinishingProc_T1)
