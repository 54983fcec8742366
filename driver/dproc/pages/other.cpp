// The Other page of the document sheet: the spreadsheet and presentation
// job-control switches (shown, changed only by Default), the rectangle output
// mode, e-mail notification with its address, and the Version information
// dialog. Leaving the page checks the address; applying stores the
// spreadsheet switch for the user.
#include <cstring>

#include <win/commctrl.h>
#include <win/windows.h>

#include "constraints/engine.h"
#include "dialog_helpers.h"
#include "dialogs/identity.h"
#include "dproc.h"
#include "hints.h"
#include "host_and_port.h"
#include "pages/other.h"
#include "pages/version.h"
#include "preview.h"
#include "sheet/ansi_text.h"
#include "sheet/page_items.h"
#include "sheet/page_skeleton.h"
#include "sheet_state.h"
#include "text_fields.h"
#include "ui_queries.h"
#include "ui_tables.h"
#include "user_key.h"

namespace {

constexpr int kTemplate = PAGE_TEMPLATE_OTHER;
// The three stop-icon controls sit beside their switches; when a model has rectangle output but no
// notification, the rectangle pair is moved onto the notification pair's place.
constexpr int kExcel = 2263, kExcelStop = 2264, kPpt = 2261, kEmailNotify = 1218, kEmailStop = 2501;
constexpr int kAddress = 1880, kRectOut = 2527, kRectOutStop = 2528, kVersion = 1865;

// Created anew at each WM_INITDIALOG and handed to the constraint engine, the change protocol and
// the settings panel drawing, so it holds the last initialised instance's window.
HWND g_hOtherTooltip;
// Set while the page writes the address edit itself: that is no user's change.
BOOL g_bWritingAddress;

// Null without a loaded model; every caller in this file checks it before reading a flag.
const DeviceModel *Model() { return g_pDeviceModel; }
BOOL HasEmail() { return Model() && Model()->EmailNotify; }

// Disabled at init and again at every update while the settings may not be changed; it holds the
// address edit and 1032, the Default command, so neither can be used then.
constexpr int kDisableList[] = {1235, 1123, 1130, 1201, 1132, 1133, 1134, kEmailNotify, kAddress, kRectOut, 1032};

// Setting the address raises EN_UPDATE; the flag makes OnAddressUpdate ignore it, so showing a
// stored address neither trims it nor marks the page changed.
void ShowAddress(HWND hPage, const OEMDEV *pRec) {
  g_bWritingAddress = TRUE;
  Page_ShowAnsiField(hPage, kAddress, pRec->szEmailAddress, int(sizeof pRec->szEmailAddress));
  g_bWritingAddress = FALSE;
}

INT_PTR InitDialog(HWND hPage, PageContext *pPage, WPARAM) {
  ReplaceDlgDispStringCmnItem(hPage, g_DispStr_Property_0, 0, nullptr);
  ReplaceDlgDispString(hPage, g_DispStr_Property_Other);
  Hint_RecreateStopIconTooltips(hPage);
  g_hOtherTooltip = Hint_CreateTooltipWindow(hPage);
  g_PageHooks.pfnDispHintControl(hPage, pPage, kTemplate);
  if (!Ui_CanChangeDocSettings(pPage))
    for (int nId : kDisableList) EnableWindow(GetDlgItem(hPage, nId), FALSE);
  const DeviceModel *m = Model();
  if (!m || !m->ExcelJobCtrl)
    for (int nId : {kExcel, kExcelStop}) Ui_ShowControl(hPage, nId, FALSE);
  // A model with rectangle output and no notification gets the rectangle pair in the notification
  // slots; with both, the pair keeps its template place, and without rectangle output it is
  // hidden.
  if (m && m->RectOutMode && !m->EmailNotify) {
    Page_MoveOnto(hPage, kRectOutStop, kEmailStop);
    Page_MoveOnto(hPage, kRectOut, kEmailNotify);
    ShowWindow(GetDlgItem(hPage, kRectOutStop), SW_SHOW);
    ShowWindow(GetDlgItem(hPage, kRectOut), SW_SHOW);
  } else if (!m || !m->RectOutMode) {
    for (int nId : {kRectOut, kRectOutStop}) Ui_ShowControl(hPage, nId, FALSE);
  }
  if (!HasEmail()) {
    for (int nId : {kEmailNotify, kAddress, kEmailStop}) Ui_ShowControl(hPage, nId, FALSE);
  } else {
    for (int nId : {kEmailNotify, kAddress, kEmailStop}) ShowWindow(GetDlgItem(hPage, nId), SW_SHOW);
    // EM_LIMITTEXT bounds characters, not bytes; the byte limit of the ANSI field is kept by
    // OnAddressUpdate.
    SendDlgItemMessageW(hPage, kAddress, EM_LIMITTEXT, IDENTITY_ADDRESS_BYTES, 0);
    // Without a record the switch and the edit keep their template state.
    if (const OEMDEV *pRec = Ui_GetOemDev(pPage)) {
      Page_CheckItem(hPage, kEmailNotify, pRec->bEmailNotify);
      ShowAddress(hPage, pRec);
    }
  }
  Hint_StoreStopIconRects(hPage, g_StopIconTable);
  return 0;
}

// The spreadsheet switch comes from the page work area, not the record, and keeps its state when
// there is no work area.
void ShowMembers(HWND hPage, PageContext *pPage) {
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return;
  const int32_t bPpt = pRec->bPPTRmvWhiteBkg;
  Page_CheckItem(hPage, kPpt, bPpt != 0);
  Page_CheckItem(hPage, kRectOut, pRec->bRectOutMode);
  if (const PageWorkArea *pArea = Ui_GetPageWorkArea(pPage)) Page_CheckItem(hPage, kExcel, pArea->ExcelJobCtrl != 0);
  Page_CheckItem(hPage, kEmailNotify, pRec->bEmailNotify);
  ShowAddress(hPage, pRec);
}

// Constraints and hints run before the members are shown, and the dependent states last, so
// enabling follows the values just written.
INT_PTR SetActive(HWND hPage, PageContext *pPage) {
  Page_FocusSheetTabs(hPage);
  g_PageHooks.pfnDoConstraints(0, hPage, g_hOtherTooltip, 0, -1, 0);
  g_PageHooks.pfnDispHintControl(hPage, pPage, kTemplate);
  ShowMembers(hPage, pPage);
  Page_UpdateOtherControls(hPage, pPage);
  return 0;
}

// Returns 1 to keep the page when the address check fails; the switch and the typed address are
// written into the record first, so the record holds them even then.
int LeaveCheck(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 0;
  // A model without notification never shows its switch or address: the
  // members stay as they are, and a hidden edit cannot hold the page.
  if (!HasEmail()) return 0;
  pRec->bEmailNotify = Page_IsChecked(hPage, kEmailNotify) ? 1 : 0;
  Page_ReadAnsiField(hPage, kAddress, pRec->szEmailAddress, int(sizeof pRec->szEmailAddress));
  return Identity_CheckAddress(hPage, kAddress, pRec->bEmailNotify, pRec->szEmailAddress) ? 0 : 1;
}

// Only the spreadsheet switch is written here, under CompanyName for the sheet's printer; nothing
// is written without a work area.
void Apply(HWND, PageContext *pPage) {
  if (const PageWorkArea *pArea = Ui_GetPageWorkArea(pPage))
    Ui_WriteExcelJobCtrl(Ui_GetPrinterHandle(pPage), CompanyName, pArea->ExcelJobCtrl);
}

// ---- changes

void RefreshAfterSwitch(const PageChange *pChange) { Page_UpdateOtherControls(pChange->hPage, pChange->pPage); }

// The change protocol on a switch; e-mail notification shows the hints of
// the Initialize page, whose switch it shares.
INT_PTR OnSwitch(HWND hPage, PageContext *pPage, int nId, uint8_t *pMember, int nHintTemplate) {
  // RefreshAfterSwitch reruns the dependent states, so toggling notification enables or disables
  // the address edit; the handler always reports the command handled.
  Page_RunCheckBoxChange(hPage, pPage, g_hOtherTooltip, nHintTemplate, nId, pMember, RefreshAfterSwitch);
  return 1;
}

INT_PTR OnDefault(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec;
  const OEMDEV *pDef;
  // A failed start leaves everything as it is and still counts the command handled.
  if (!Page_BeginDefault(hPage, pPage, &pRec, &pDef)) return 1;
  BOOL bChanged = FALSE;
  const int32_t bPpt = pRec->bPPTRmvWhiteBkg, bPptDefault = pDef->bPPTRmvWhiteBkg;
  bChanged |= bPpt != bPptDefault;
  pRec->bPPTRmvWhiteBkg = bPptDefault;
  Page_CheckItem(hPage, kPpt, bPptDefault != 0);
  bChanged |= pRec->bRectOutMode != pDef->bRectOutMode;
  pRec->bRectOutMode = pDef->bRectOutMode;
  Page_CheckItem(hPage, kRectOut, pRec->bRectOutMode);
  // Opened from the printers folder the spreadsheet switch is the model's
  // again; an application's sheet leaves it as the user stored it.
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  if (pArea && Model() && Reg_IsHostExplorer()) {
    bChanged |= pArea->ExcelJobCtrl != Model()->ExcelJobCtrlDefault;
    pArea->ExcelJobCtrl = Model()->ExcelJobCtrlDefault;
    Page_CheckItem(hPage, kExcel, pArea->ExcelJobCtrl != 0);
  }
  bChanged |= pRec->bEmailNotify != pDef->bEmailNotify;
  pRec->bEmailNotify = pDef->bEmailNotify;
  Page_CheckItem(hPage, kEmailNotify, pRec->bEmailNotify);
  // The address is copied without counting: a default that differs only in its address leaves
  // bChanged false, so no change notice is sent for it.
  Str_CopyFixed(pRec->szEmailAddress, sizeof pRec->szEmailAddress, pDef->szEmailAddress, sizeof pDef->szEmailAddress);
  ShowAddress(hPage, pRec);
  // Constraints, hints and the change notice run only after a real change; the dependent states
  // and the repaint run either way.
  if (bChanged) {
    g_PageHooks.pfnDoConstraints(0, hPage, g_hOtherTooltip, 0, -1, 0);
    g_PageHooks.pfnDispHintControl(hPage, pPage, kTemplate);
    Page_NotifyChanged(hPage, pPage, TRUE);
  }
  Page_UpdateOtherControls(hPage, pPage);
  InvalidateRect(hPage, nullptr, TRUE);
  return 1;
}

INT_PTR OnAddressUpdate(HWND hPage, PageContext *pPage) {
  if (g_bWritingAddress) return 1;
  // The edit counts characters, so multibyte text can exceed the ANSI field; the text is cut to
  // IDENTITY_ADDRESS_BYTES bytes on every user edit.
  Page_CutEditToAnsiBytes(hPage, kAddress, IDENTITY_ADDRESS_BYTES);
  Page_NotifyChanged(hPage, pPage, TRUE);
  return 1;
}

INT_PTR Command(HWND hPage, PageContext *pPage, WPARAM wParam, LPARAM) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 0;
  // wParam is compared whole: plain ids match only with a zero notification code such as
  // BN_CLICKED, and the address edit only with EN_UPDATE in the high word.
  switch (wParam) {
    case 1032: return OnDefault(hPage, pPage);
    case kEmailNotify: return OnSwitch(hPage, pPage, kEmailNotify, &pRec->bEmailNotify, PAGE_TEMPLATE_INITIALIZE);
    case kRectOut: return OnSwitch(hPage, pPage, kRectOut, &pRec->bRectOutMode, kTemplate);
    case kVersion:
      // The version dialog runs modally; the page's states are refreshed and repainted afterwards
      // whatever it returned.
      Page_RunSubDialog(hPage, pPage, VERSION_DIALOG_TEMPLATE, Dlg_VersionInfoProc);
      Page_UpdateOtherControls(hPage, pPage);
      InvalidateRect(hPage, nullptr, TRUE);
      return 1;
    case MAKEWPARAM(kAddress, EN_UPDATE): return OnAddressUpdate(hPage, pPage);
    default: return 0;
  }
}

INT_PTR DrawItem(HWND hPage, PageContext *pPage, DRAWITEMSTRUCT *pDis) {
  const int nId = int(pDis->CtlID);
  switch (nId) {
    case 1015:
      Hint_DrawHintIcon(hPage, pDis);
      return 1;
    case 1123:
      Page_DrawSettingsIconPanel(pDis->hDC, &pDis->rcItem, hPage, g_hOtherTooltip);
      return 1;
    case 1235:
      // The preview is told by an extra flag while a sub-dialog is open.
      Page_DrawPreview(kTemplate, hPage, pDis->hDC, &pDis->rcItem, pPage, Ui_IsSubDialogOpen(pPage) ? 0x10000 : 0);
      return 1;
    case 2262:
    case kExcelStop:
    case kRectOutStop:
      Hint_DrawStopIcons(hPage, nId, pDis, g_StopIconTable);
      return 1;
    default:
      return 0;
  }
}

const PageHandlers kOtherHandlers = {kTemplate, 1,     9200,       nullptr,   InitDialog, Command, DrawItem,
                                     nullptr,   Apply, LeaveCheck, SetActive, nullptr,    nullptr, nullptr};

}  // namespace

// Enabling the address comes first and the disable list last, so without the right to change
// settings the address edit ends disabled even with notification checked.
void Page_UpdateOtherControls(HWND hPage, PageContext *pPage) {
  Page_EnableWebButton(hPage, pPage);
  if (HasEmail()) Ui_EnableIfVisible(GetDlgItem(hPage, kAddress), Page_IsChecked(hPage, kEmailNotify));
  if (!Ui_CanChangeDocSettings(pPage))
    for (int nId : kDisableList) EnableWindow(GetDlgItem(hPage, nId), FALSE);
  EnableWindow(GetDlgItem(hPage, kExcel), FALSE);
  EnableWindow(GetDlgItem(hPage, kPpt), FALSE);
}

INT_PTR Prc_DocOtherProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // Loaded before every message, which the skeleton then dispatches to kOtherHandlers.
  Ui_EnsureUiLoaded();
  return Page_RunSkeleton(&kOtherHandlers, hPage, uMsg, wParam, lParam);
}
