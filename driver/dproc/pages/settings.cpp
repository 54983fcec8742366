// The Settings page of the printer sheet: the printer-wide switches of the
// device option block (EMF spooling, conflict questions, the print server's
// forms, first sheet for all, hardened security, the two attestation
// switches) and the button of the Custom Paper Setting dialog.
#include <cstddef>
#include <iterator>

#include <win/windows.h>

#include "constraints/engine.h"
#include "dialog_helpers.h"
#include "dialogs/custom_paper_dialog.h"
#include "dproc.h"
#include "hints.h"
#include "preview.h"
#include "queries.h"
#include "sheet/page_items.h"
#include "sheet/page_skeleton.h"
#include "sheet_state.h"
#include "ui_queries.h"
#include "ui_tables.h"

namespace {

constexpr int kTemplate = PAGE_TEMPLATE_SETTINGS;
constexpr int kServerForms = 1238;
constexpr int kCustomPaperButton = 1232;
constexpr int kCustomPaperDialog = 115;

// The page's tooltip window, the last initialised instance's.
HWND g_hSettingsTooltip;

// Each switch's check box and its member of the device option block.
struct SwitchBinding {
  int nId;
  size_t offMember;
};
constexpr SwitchBinding kSwitches[] = {
    {2266, offsetof(DevOption, bEMFSpool)},         {1106, offsetof(DevOption, bDisplayConstMsg)},
    {kServerForms, offsetof(DevOption, bUseServerForm)}, {1864, offsetof(DevOption, bFirstSheetAll)},
    {1863, offsetof(DevOption, bHardSecurityMode)}, {2189, offsetof(DevOption, bVerifyAttestation)},
    {2190, offsetof(DevOption, bAttestationPopup)},
};

// Disabled without the right to change the printer's settings.
constexpr int kDisableList[] = {2266, 1106, kServerForms, 2189, 2190, kCustomPaperButton, 1864, 1863};

constexpr DWORD kNone = DWORD(-1);
const DWORD kHelpMap[] = {1083, 8010, 2266, 8040,  1106, 8050,  1238, 8060, 1232, 8070, 1104,  11100, 1200, 11100,
                          1864, 8075, 1863, 8080,  2189, 8082,  2190, 8084, 1015, kNone, 1016, kNone, 0,    0};

const DeviceModel *Model() { return g_pDeviceModel; }

int16_t *Member(DevOption *pOption, const SwitchBinding &binding) {
  return reinterpret_cast<int16_t *>(reinterpret_cast<BYTE *>(pOption) + binding.offMember);
}

BOOL IsPrinterInterfaceSheet(const PageContext *pPage) { return Ui_ResolvePageContext(pPage).pUi != nullptr; }

// Whether the page reads and writes a switch's check box: the template has
// it, and the server-form switch is shown only when the sheet-mode flag is
// clear. A switch the page does not show keeps its member.
BOOL ShowsSwitch(HWND hPage, PageContext *pPage, int nId) {
  if (!GetDlgItem(hPage, nId)) return FALSE;
  return nId != kServerForms || !Ui_GetSheetModeFlag(pPage);
}

void Refresh(HWND hPage, PageContext *pPage) {
  const DevOption *pOption = Ui_GetDevOption(pPage);
  const BOOL bHost = IsPrinterInterfaceSheet(pPage);
  if (bHost) {
    const BOOL bEmf = Model() && Model()->EMFSpool;
    Ui_ShowControl(hPage, 2503, bEmf);
    Ui_ShowControl(hPage, 2266, bEmf);
  } else {
    Ui_ShowControl(hPage, 2266, FALSE);
  }
  // The attestation switches are disabled only in the one case where all of
  // these hold: a system before Vista, no printer key in the machine's
  // printer list, the printer interface's sheet, and EMF spooling on.
  const BOOL bEmfOn = bHost && Model() && Model()->EMFSpool && pOption && pOption->bEMFSpool;
  const BOOL bAttestation =
      !(!Ui_IsVistaOrLater() && Ui_IsPrinterKeyMissing(Ui_GetPrinterHandle(pPage)) && bEmfOn);
  Ui_EnableIfVisible(GetDlgItem(hPage, 2189), bAttestation);
  Ui_EnableIfVisible(GetDlgItem(hPage, 2190), bAttestation);
  if (!Ui_CanChangePrinterSettings(pPage))
    for (int nId : kDisableList) EnableWindow(GetDlgItem(hPage, nId), FALSE);
}

// The switches of Printer Options, top to bottom. EMF spooling, which every
// refresh shows or hides, is the last row, so that its hiding leaves no band;
// the rows hidden at start-up close up.
constexpr int kOptionColumn[] = {1106, kServerForms, 1864, 1863, 2189, 2190, 2266};
// The stop icons beside switches, which move with them.
constexpr struct {
  int nSwitch, nIcon;
} kSwitchIcons[] = {{1864, 2534}, {1863, 2535}, {2266, 2503}};

RECT RectIn(HWND hPage, int nId) {
  RECT rc = {};
  GetWindowRect(GetDlgItem(hPage, nId), &rc);
  MapWindowPoints(nullptr, hPage, reinterpret_cast<LPPOINT>(&rc), 2);
  return rc;
}

// The switches' rows close up (the taller icons, set a little higher, would
// make uneven steps as rows of their own); each icon then follows its switch.
void CloseOptionRows(HWND hPage) {
  LONG tops[std::size(kSwitchIcons)] = {};
  for (size_t i = 0; i < std::size(kSwitchIcons); ++i) tops[i] = RectIn(hPage, kSwitchIcons[i].nSwitch).top;
  Ui_CloseHiddenRows(hPage, kOptionColumn, int(std::size(kOptionColumn)));
  for (size_t i = 0; i < std::size(kSwitchIcons); ++i) {
    HWND hIcon = GetDlgItem(hPage, kSwitchIcons[i].nIcon);
    const LONG dy = RectIn(hPage, kSwitchIcons[i].nSwitch).top - tops[i];
    if (!hIcon || !dy) continue;
    const RECT rc = RectIn(hPage, kSwitchIcons[i].nIcon);
    MoveWindow(hIcon, rc.left, rc.top + dy, rc.right - rc.left, rc.bottom - rc.top, FALSE);
  }
}

INT_PTR InitDialog(HWND hPage, PageContext *pPage, WPARAM) {
  ReplaceDlgDispString(hPage, g_DispStr_Property_11);
  if (Ui_GetSheetModeFlag(pPage)) Ui_ShowControl(hPage, kServerForms, FALSE);
  // The Custom Paper Setting dialog is offered only when the printer
  // interface hosts the sheet.
  if (!IsPrinterInterfaceSheet(pPage)) Ui_ShowControl(hPage, kCustomPaperButton, FALSE);
  // A switch the model lacks goes with its stop icon.
  if (!Model() || !Model()->FirstSheetAll) Ui_ShowControl(hPage, 1864, FALSE), Ui_ShowControl(hPage, 2534, FALSE);
  if (!Model() || !Model()->HardSecurityMode) Ui_ShowControl(hPage, 1863, FALSE), Ui_ShowControl(hPage, 2535, FALSE);
  if (!Model() || !Model()->VerifyAuthentic) Ui_ShowControl(hPage, 2189, FALSE);
  // Before the stop icons' places are recorded: they move with their rows.
  CloseOptionRows(hPage);
  Hint_RecreateStopIconTooltips(hPage);
  g_hSettingsTooltip = Hint_CreateTooltipWindow(hPage);
  Hint_StoreStopIconRects(hPage, g_StopIconTable);
  DispHintControl(hPage, pPage, kTemplate);
  return 0;
}

INT_PTR SetActive(HWND hPage, PageContext *pPage) {
  if (HWND hSheet = GetParent(hPage)) {
    HWND hCurrent = reinterpret_cast<HWND>(SendMessageW(hSheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    PostMessageW(hSheet, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hCurrent), TRUE);
  }
  DoConstraints(0, hPage, g_hSettingsTooltip, 0, -1, 0);
  DispHintControl(hPage, pPage, kTemplate);
  if (DevOption *pOption = Ui_GetDevOption(pPage))
    for (const SwitchBinding &binding : kSwitches)
      if (ShowsSwitch(hPage, pPage, binding.nId))
        Page_CheckItem(hPage, binding.nId, *Member(pOption, binding) != 0);
  Refresh(hPage, pPage);
  return 0;
}

// Leaving reads every switch the page shows; the others keep their members
// (what an administrator set or imported is not lost to a missing control).
int LeaveCheck(HWND hPage, PageContext *pPage) {
  if (DevOption *pOption = Ui_GetDevOption(pPage))
    for (const SwitchBinding &binding : kSwitches)
      if (ShowsSwitch(hPage, pPage, binding.nId))
        *Member(pOption, binding) = int16_t(Page_IsChecked(hPage, binding.nId) ? 1 : 0);
  return 0;
}

BOOL ReadSwitch(const PageChange *pChange) {
  *static_cast<int16_t *>(pChange->Members[0].pValue) =
      int16_t(Page_IsChecked(pChange->hPage, pChange->wControl) ? 1 : 0);
  return TRUE;
}
void ReselectSwitch(const PageChange *pChange) {
  if (!ShowsSwitch(pChange->hPage, pChange->pPage, pChange->wControl)) return;
  Page_CheckItem(pChange->hPage, pChange->wControl, *static_cast<int16_t *>(pChange->Members[0].pValue) != 0);
}
void RefreshPage(const PageChange *pChange) { Refresh(pChange->hPage, pChange->pPage); }

INT_PTR OnSwitch(HWND hPage, PageContext *pPage, const SwitchBinding &binding) {
  DevOption *pOption = Ui_GetDevOption(pPage);
  if (!pOption) return 1;
  PageChange change = {};
  change.hPage = hPage;
  change.pPage = pPage;
  change.hTooltip = g_hSettingsTooltip;
  change.nTemplateId = kTemplate;
  change.wControl = WORD(binding.nId);
  change.nMembers = 1;
  change.Members[0] = {Member(pOption, binding), 2, PAGE_NO_OVERRIDE};
  change.bMarkPreset = FALSE;  // printer settings belong to no preset
  change.pfnRead = ReadSwitch;
  change.pfnReselect = ReselectSwitch;
  change.pfnRefresh = RefreshPage;
  Page_RunChangeProtocol(&change, nullptr);
  return 1;
}

INT_PTR Command(HWND hPage, PageContext *pPage, WPARAM wParam, LPARAM) {
  for (const SwitchBinding &binding : kSwitches)
    if (wParam == WPARAM(binding.nId)) return OnSwitch(hPage, pPage, binding);
  if (wParam == WPARAM(kCustomPaperButton)) {
    MyDialogBox(g_UiModule.hDlgRes, hPage, kCustomPaperDialog, Page_CustomPaperDlgProc, reinterpret_cast<LPARAM>(pPage));
    return 1;
  }
  return 0;
}

INT_PTR DrawItem(HWND hPage, PageContext *pPage, DRAWITEMSTRUCT *pDis) {
  switch (pDis->CtlID) {
    case 1015:
      Hint_DrawHintIcon(hPage, pDis);
      return 1;
    case 1104:
      Page_DrawPreview(kTemplate, hPage, pDis->hDC, &pDis->rcItem, pPage, 0);
      return 1;
    case 2503:
    case 2534:
    case 2535:
      Hint_DrawStopIcons(hPage, int(pDis->CtlID), pDis, g_StopIconTable);
      return 1;
    default:
      return 0;
  }
}

const PageHandlers kSettingsHandlers = {kTemplate, 0,       8000,       kHelpMap, InitDialog, Command, DrawItem,
                                        nullptr,   nullptr, LeaveCheck, SetActive, nullptr, nullptr, nullptr};

}  // namespace

INT_PTR Prc_PrnSettingsProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Ui_EnsureUiLoaded();
  return Page_RunSkeleton(&kSettingsHandlers, hPage, uMsg, wParam, lParam);
}
