// The Stamp/Composition page of the document sheet, run through the page
// skeleton on template 104 (with the stamps) or 190 (without): the watermark
// list with its text-fit check, the overlay block, the stamp checks and
// their setting buttons, Default and the enable rules.
#include "pages/stamp.h"

#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>

#include <win/commctrl.h>
#include <win/windows.h>
#include <win/winuser_gdi.h>

#include "auth/auth_dialogs.h"
#include "clip_test.h"
#include "constraints/engine.h"
#include "constraints/feature_table.h"
#include "dialog_helpers.h"
#include "dproc.h"
#include "form_file.h"
#include "hints.h"
#include "paper_metrics.h"
#include "preview.h"
#include "queries.h"
#include "sheet/page_items.h"
#include "sheet/page_skeleton.h"
#include "sheet_state.h"
#include "stamp/device_stamps.h"
#include "stamp/stamp_dialogs.h"
#include "ui_queries.h"
#include "ui_tables.h"
#include "user_key.h"
#include "dialogs/download_tool.h"
#include "overlay/form_file_dialog.h"
#include "overlay/form_lists.h"
#include "overlay/manage_forms.h"
#include "overlay/overlay_info.h"
#include "watermark/face_list.h"
#include "watermark/preview.h"
#include "watermark/store.h"
#include "watermark/watermark_dialog.h"

namespace {

// The number the page calls the shared services with, whichever template
// it shows.
constexpr int kTemplate = PAGE_TEMPLATE_OVERLAY;

// The page's tooltip window (the last initialised instance's).
HWND g_hStampTooltip;

// Disabled at every enable run without the right to change document settings.
constexpr int kLockList[] = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1326, 1276, 1205,
                             1032, 1208, 1280, 2113, 2114, 1202, 2116, 1164};

constexpr DWORD kNone = DWORD(-1);
// Pairs of control id and help number, ended by the 0, 0 pair. One number can serve several
// controls: 1131 and 1132 share 9570, 1208 and 1280 share 5010. Controls paired with kNone, which
// has all bits set, are listed without a help number of their own.
const DWORD kHelpMap[] = {
    1199, kNone, 1235, kNone, 1123, kNone, 1069, kNone, 1135, kNone, 1074, kNone, 1015, kNone, 1016, kNone,
    1131, 9570,  1132, 9570,  1133, 9580,  1134, 9590,  1208, 5010,  1280, 5010,  1255, 5350,  1202, 5360,
    2116, 5360,  1162, 5362,  1164, 5370,  2191, 5370,  1166, 5372,  2113, 5390,  2114, 5392,  2115, 5394,
    1205, 5380,  1219, 4020,  1326, 4020,  1276, 4050,  1279, 4080,  1201, 9520,  1130, 11000, 1032, 9510,
    0,    0};

// The steps Help runs through Page_RunClipTest, one per control, each with the kind of text the
// control shows. The combo and list steps also carry a label and a fourth value that is passed on
// unchanged. The all-zero step ends the table.
const ClipTestStep kClipSteps[] = {
    {1131, CLIP_KIND_STATIC, nullptr, 0},
    {1133, CLIP_KIND_BUTTON, nullptr, 0},
    {1134, CLIP_KIND_BUTTON, nullptr, 0},
    {1255, CLIP_KIND_BUTTON, nullptr, 0},
    {1279, CLIP_KIND_BUTTON, nullptr, 0},
    {1166, CLIP_KIND_BUTTON, nullptr, 0},
    {2115, CLIP_KIND_BUTTON, nullptr, 0},
    {1162, CLIP_KIND_BUTTON, nullptr, 0},
    {1032, CLIP_KIND_BUTTON, nullptr, 0},
    {1130, CLIP_KIND_BUTTON, nullptr, 0},
    {1201, CLIP_KIND_BUTTON, nullptr, 0},
    {1208, CLIP_KIND_CHECKBOX, nullptr, 0},
    {1276, CLIP_KIND_CHECKBOX, nullptr, 0},
    {1205, CLIP_KIND_CHECKBOX, nullptr, 0},
    {1164, CLIP_KIND_CHECKBOX, nullptr, 0},
    {2113, CLIP_KIND_CHECKBOX, nullptr, 0},
    {2114, CLIP_KIND_CHECKBOX, nullptr, 0},
    {1202, CLIP_KIND_CHECKBOX, nullptr, 0},
    {1132, CLIP_KIND_COMBO_ITEM, u"EasySet Combo", CLIP_ADD_BASE_UNIT + 34},
    {2116, CLIP_KIND_COMBO_ITEM, u"HeaderFooter Combo", 20},
    {STAMP_WATERMARK_LIST, CLIP_KIND_LIST_ITEM, u"Watermark List", CLIP_ADD_BASE_UNIT + 16},
    {STAMP_OVERLAY_LIST, CLIP_KIND_LIST_ITEM, u"Overlay List", 0},
    {0, 0, nullptr, 0},
};

// g_pDeviceModel can be null, so every model query below checks it first; without a model each of
// them answers FALSE.
const DeviceModel *Model() { return g_pDeviceModel; }
BOOL HasCopyProtect() { return Model() && Model()->CopyProtect; }
BOOL IsHeaderFooterModel() { return Model() && Model()->HeaderFooterNumberHF; }
BOOL IsNumberingModel() { return Model() && Model()->HeaderFooterNumberNum; }
// Overlay_DlgType decides which store the overlay block works on. When it is nonzero the list
// holds FormFileNode items from pFormFiles; when it is zero it holds DeviceFormNode items from
// pDeviceForms.
BOOL IsSoftOverlay() { return Model() && Model()->Overlay_DlgType; }

// Enable leaves the decision to Ui_EnableIfVisible, while Disable calls EnableWindow directly. A
// disable therefore also reaches a control the template keeps hidden.
void Enable(HWND hPage, int nId, BOOL bEnable) { Ui_EnableIfVisible(GetDlgItem(hPage, nId), bEnable); }
void Disable(HWND hPage, int nId) { EnableWindow(GetDlgItem(hPage, nId), FALSE); }
// A control the template lacks is skipped: GetDlgItem gives null, and nothing is invalidated.
void Repaint(HWND hPage, int nId) {
  if (HWND h = GetDlgItem(hPage, nId)) InvalidateRect(h, nullptr, TRUE);
}

// WmkInfo lies at an odd place in the record: copied bytewise.
WatermarkRecord CurrentWatermark(const OEMDEV *pRec) {
  // The record is returned by value, so callers can compare or edit their copy without touching
  // the OEMDEV until StoreWatermark writes it back.
  WatermarkRecord wm;
  memcpy(&wm, reinterpret_cast<const BYTE *>(pRec) + offsetof(OEMDEV, WmkInfo), sizeof wm);
  return wm;
}
// StoreWatermark is the inverse of CurrentWatermark: the same bytes are written back at the same
// offset.
void StoreWatermark(OEMDEV *pRec, const WatermarkRecord &wm) {
  memcpy(reinterpret_cast<BYTE *>(pRec) + offsetof(OEMDEV, WmkInfo), &wm, sizeof wm);
}

// The watermark preview from WmkInfo, and the settings icons repainted.
void RefreshWatermarkPreview(HWND hPage, PageContext *pPage) {
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  // The preview is updated only when the work area, the record and the preview all exist. The icon
  // panel 1123, which DrawItem paints, is repainted in every case.
  if (pArea && pRec && pArea->pWatermarkPreview) {
    const WatermarkRecord wm = CurrentWatermark(pRec);
    Wm_UpdatePreview(pArea->pWatermarkPreview, &wm);
  }
  Repaint(hPage, 1123);
}

const WatermarkOrderEntry *OrderEntryAt(HWND hPage, int nPos) {
  // The position is checked against the row count first, so a stale wWmkListPos gives null instead
  // of an LB_ERR lookup.
  if (nPos < 0 || nPos >= int(Page_ListCount(hPage, STAMP_WATERMARK_LIST))) return nullptr;
  const LRESULT data = Page_ListData(hPage, STAMP_WATERMARK_LIST, nPos);
  if (data == LB_ERR || data == 0) return nullptr;
  // The pointer is one Wm_FillPageList stored as item data, and it points into pArea->pOrder. It
  // stays valid only as long as that array does.
  return reinterpret_cast<const WatermarkOrderEntry *>(data);
}

// ---- the sheet's watermark stores

// The page loads the sheet's watermark lists when no other part of the
// sheet has, and then writes them back when the sheet applies.
void LoadSheetStores(HWND hPage, PageContext *pPage, PageWorkArea *pArea) {
  // hStoreSavePage names the page that loaded the stores. Once it is set, this page neither loads
  // nor later saves or frees them.
  if (!pArea || pArea->hStoreSavePage) return;
  HANDLE hPrinter = Ui_GetPrinterHandle(pPage);
  WCHAR szPrinter[MAX_PATH] = {}, szDriver[UI_DRIVER_NAME_CCH] = {};
  // Without a printer handle, its name or its driver name nothing is loaded. hStoreSavePage then
  // stays null, so SaveSheetStores and WM_DESTROY leave the stores alone.
  if (!hPrinter || hPrinter == INVALID_HANDLE_VALUE || !Ui_GetPrinterName(hPrinter, szPrinter, MAX_PATH) ||
      !Ui_GetPrinterDriverName(hPrinter, szDriver))
    return;
  BOOL bLoaded = FALSE;
  // The watermark lists are loaded only when the order, the shared list and the user list are all
  // still absent.
  if (!pArea->pOrder && !pArea->SharedWatermarks.pRecords && !pArea->UserWatermarks.pRecords) {
    Wm_LoadSheetWatermarks(pArea, hPrinter, szPrinter, szDriver);
    bLoaded = TRUE;
  }
  // Overlay stores are opened only for a model with overlays: a form-file list for the soft
  // overlay kind, a device-form list otherwise.
  if (!pArea->pFormFiles && Model() && Model()->Overlay) {
    if (IsSoftOverlay())
      pArea->pFormFiles = Ovl_OpenFormFileList(szPrinter, szDriver);
    else
      pArea->pDeviceForms = Ovl_OpenDeviceFormList(szPrinter, szDriver);
    bLoaded = TRUE;
  }
  // Ownership is taken only when this call loaded something. If every store was already present,
  // another page keeps the duty of saving them.
  if (bLoaded) pArea->hStoreSavePage = hPage;
}

void SaveSheetStores(HWND hPage, PageContext *pPage) {
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  // Only the page that loaded the stores writes them back, so several pages of one sheet do not
  // save them twice.
  if (!pArea || pArea->hStoreSavePage != hPage) return;
  HANDLE hPrinter = Ui_GetPrinterHandle(pPage);
  WCHAR szPrinter[MAX_PATH] = {}, szDriver[UI_DRIVER_NAME_CCH] = {};
  if (!hPrinter || hPrinter == INVALID_HANDLE_VALUE || !Ui_GetPrinterName(hPrinter, szPrinter, MAX_PATH) ||
      !Ui_GetPrinterDriverName(hPrinter, szDriver))
    return;
  // The admin right worked out in InitDialog goes along with the save.
  Wm_SaveSheetWatermarks(pArea, szPrinter, szDriver, pArea->bWatermarkAdmin);
}

// ---- the watermark dialog

INT_PTR RunWatermarkDialog(HWND hPage, PageContext *pPage, BOOL bMarkSubDialog) {
  // OnWatermarkEdit passes TRUE and goes through Page_RunSubDialog. The list and check handlers
  // pass FALSE and open the dialog directly, with the page context as its LPARAM.
  if (bMarkSubDialog) return Page_RunSubDialog(hPage, pPage, DLG_TEMPLATE_WATERMARK, Wm_WatermarkDlgProc);
  return MyDialogBox(g_UiModule.hDlgRes, hPage, DLG_TEMPLATE_WATERMARK, Wm_WatermarkDlgProc,
                     reinterpret_cast<LPARAM>(pPage));
}

// After the Watermark Setting dialog: the list's position, the constraint
// check of its button, the previews and the changed notification.
void AfterWatermarkEdit(HWND hPage, PageContext *pPage) {
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  // The list selection follows the record's position, which the caller may have put back to its
  // old value after a Cancel.
  if (pRec) Page_ListSelect(hPage, STAMP_WATERMARK_LIST, pRec->wWmkListPos);
  // The constraint check runs for the Watermark Settings button 1255 alone.
  g_PageHooks.pfnDoConstraints(0, hPage, g_hStampTooltip, 1255, -1, 0);
  Stamp_ApplyEnableRules(hPage, pPage);
  RefreshWatermarkPreview(hPage, pPage);
  InvalidateRect(hPage, nullptr, TRUE);
  Page_NotifyChanged(hPage, pPage, TRUE);
  Stamp_ApplyEnableRules(hPage, pPage);
}

// A change of one member by one control of the page, under the change
// protocol: the sheet and the preset marked on a change, the enable rules
// after it.
void RefreshRules(const PageChange *pChange);
// ChangeOf builds the fields every one-member change on this page shares. Callers then add pfnRead
// and pfnReselect for their own control. Unlike the printer settings, a change here marks the
// preset, and afterwards the enable rules run.
PageChange ChangeOf(HWND hPage, PageContext *pPage, int nId, void *pMember, int cbMember) {
  PageChange change = {};
  change.hPage = hPage;
  change.pPage = pPage;
  change.hTooltip = g_hStampTooltip;
  change.nTemplateId = kTemplate;
  change.wControl = WORD(nId);
  change.nMembers = 1;
  change.Members[0] = {pMember, cbMember, PAGE_NO_OVERRIDE};
  change.bMarkPreset = TRUE;
  change.pfnRefresh = RefreshRules;
  return change;
}

// ---- the stamp checks and "Create New Overlay"

struct StampCheck {
  int nId;
  size_t offMember;
  // Only 1202 and 1164 are marked TRUE: a change of them is followed by a watermark preview update
  // and a repaint of the icon panel.
  BOOL bWatermarkRefresh;  // 1202 and 1164: the watermark preview and the icons follow a change
};
// Command searches this table before its switch. A plain click of any of these ids is therefore
// handled here and never reaches the switch.
constexpr StampCheck kStampChecks[] = {
    {1202, offsetof(OEMDEV, bHeadFooter), TRUE},
    {1164, offsetof(OEMDEV, bCopyProtect), TRUE},
    {2113, offsetof(OEMDEV, DateTimePageNo.bDateTime), FALSE},
    {2114, offsetof(OEMDEV, DateTimePageNo.bPageNo), FALSE},
    {2338, offsetof(OEMDEV, bNumbering), FALSE},
    {1276, offsetof(OEMDEV, bCreateForm), FALSE},
};

void RefreshRules(const PageChange *pChange) { Stamp_ApplyEnableRules(pChange->hPage, pChange->pPage); }

INT_PTR OnStampCheck(HWND hPage, PageContext *pPage, const StampCheck &check) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 1;
  BOOL bChanged = FALSE;
  // Each of these members is one byte, so the change covers one byte at the member's offset in the
  // record.
  PageChange change = ChangeOf(hPage, pPage, check.nId, reinterpret_cast<BYTE *>(pRec) + check.offMember, 1);
  // Captureless lambdas convert to plain function pointers, which is what the PageChange slots
  // take; p carries the control and the member.
  change.pfnRead = [](const PageChange *p) {
    *static_cast<uint8_t *>(p->Members[0].pValue) = Page_IsChecked(p->hPage, p->wControl);
    return TRUE;
  };
  change.pfnReselect = [](const PageChange *p) {
    Page_CheckItem(p->hPage, p->wControl, *static_cast<const uint8_t *>(p->Members[0].pValue));
  };
  Page_RunChangeProtocol(&change, &bChanged);
  // bChanged is set by the protocol, so the preview is redrawn only when the member actually
  // changed.
  if (bChanged && check.bWatermarkRefresh) RefreshWatermarkPreview(hPage, pPage);
  return 1;
}

// ---- the header/footer definitions (2116)

void SelectDefinition(HWND hPage, const OEMDEV *pRec) {
  Page_SelectWhere(hPage, 2116, [&](LRESULT data) {
    const auto *pRow = reinterpret_cast<const OptionValueRow145 *>(data);
    // Rows hold pointers into g_Opt_HFE_SelectDevSetting, stored there by FillDefinitions. The row
    // whose value equals nHFE_DevSetting is selected.
    return data != CB_ERR && pRow && pRow->Row.nValue == pRec->nHFE_DevSetting;
  });
}

void FillDefinitions(HWND hPage) {
  if (!GetDlgItem(hPage, 2116)) return;
  Page_ItemMessage(hPage, 2116, CB_RESETCONTENT);
  // The table ends at the first row with an empty key. Each combo item keeps a pointer to its own
  // row.
  for (OptionValueRow145 *p = g_Opt_HFE_SelectDevSetting; p->Row.szKey[0]; ++p) {
    const LRESULT n = Page_ItemMessage(hPage, 2116, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p->Row.szText));
    Page_ItemMessage(hPage, 2116, CB_SETITEMDATA, WPARAM(n), reinterpret_cast<LPARAM>(p));
  }
}

INT_PTR OnDefinition(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 1;
  PageChange change = ChangeOf(hPage, pPage, 2116, &pRec->nHFE_DevSetting, sizeof pRec->nHFE_DevSetting);
  change.pfnRead = [](const PageChange *p) {
    LRESULT data = 0;
    // With no selection or no row data, pfnRead gives FALSE and nHFE_DevSetting keeps its value.
    if (!Page_SelectedData(p->hPage, 2116, &data) || data == CB_ERR || !data) return FALSE;
    *static_cast<int16_t *>(p->Members[0].pValue) = int16_t(reinterpret_cast<const OptionValueRow145 *>(data)->Row.nValue);
    return TRUE;
  };
  // The record is fetched again through the page context, since the lambda cannot capture pRec.
  change.pfnReselect = [](const PageChange *p) { SelectDefinition(p->hPage, Ui_GetOemDev(p->pPage)); };
  Page_RunChangeProtocol(&change, nullptr);
  return 1;
}

// ---- the setting buttons

// The dialog a setting button opens.
struct SettingDialog {
  int nTemplate;
  DLGPROC pfnDialog;
};
SettingDialog SettingDialogOf(int nButton) {
  // Button 1166 opens one of two Copy Protect dialogs, chosen by Cpe_DialogTemplate. An id not
  // listed gives a null procedure, and OnSettingButton then does nothing.
  switch (nButton) {
    case 1166:
      return Cpe_DialogTemplate() == CPE_DLG_SIMPLE ? SettingDialog{CPE_DLG_SIMPLE, Cpe_SimpleDlgProc}
                                                    : SettingDialog{CPE_DLG_FRAME, Cpe_CopyProtectDlgProc};
    case 2115:
      return {Stamp_DateTimePageTemplate(), Stamp_DateTimePageDlgProc};
    case 1162:
      return {STAMP_DLG_HEADER_FOOTER, Stamp_HeaderFooterDlgProc};
    case 2339:
      return {STAMP_DLG_NUMBERING, Stamp_NumberingDlgProc};
    default:
      return {0, nullptr};
  }
}

INT_PTR OnSettingButton(HWND hPage, PageContext *pPage, int nButton) {
  const SettingDialog dialog = SettingDialogOf(nButton);
  if (!dialog.pfnDialog) return 1;
  const INT_PTR nResult = Page_RunSubDialog(hPage, pPage, dialog.nTemplate, dialog.pfnDialog);
  // Only OK brings the page back in line with the record: for 2115 the date/time and page-number
  // checks, for 1162 the definition combo. The changed notification and the enable rules follow.
  if (nResult == IDOK) {
    const OEMDEV *pRec = Ui_GetOemDev(pPage);
    if (pRec && nButton == 2115) {
      Page_CheckItem(hPage, 2113, pRec->DateTimePageNo.bDateTime);
      Page_CheckItem(hPage, 2114, pRec->DateTimePageNo.bPageNo);
    }
    if (pRec && nButton == 1162) SelectDefinition(hPage, pRec);
    Page_NotifyChanged(hPage, pPage, TRUE);
    Stamp_ApplyEnableRules(hPage, pPage);
  }
  // Every dialog but the simple Copy Protect one leaves the page repainted.
  if (dialog.nTemplate != CPE_DLG_SIMPLE) InvalidateRect(hPage, nullptr, TRUE);
  return 1;
}

// ---- the watermark block

void ShowWatermarkCheck(HWND hPage, const OEMDEV *pRec) { Page_CheckItem(hPage, 1208, pRec->bWmk); }

// The list's selection change.
INT_PTR OnWatermarkSelection(HWND hPage, PageContext *pPage) {
  // wOld is kept so that a refused constraint or a cancelled edit can return to the row the user
  // left.
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 1;
  const uint16_t wOld = pRec->wWmkListPos;
  // When no row can be taken (nothing selected, or no stored record under the row's title), the
  // list is rebuilt and its first row taken instead.
  if (!Wm_TakePageListSelection(hPage, pPage)) {
    Wm_FillPageList(hPage, pPage);
    pRec->wWmkListPos = 0;
    Page_ListSelect(hPage, STAMP_WATERMARK_LIST, 0);
    Wm_TakePageListSelection(hPage, pPage);
  }
  const int nResult = g_PageHooks.pfnDoConstraints(0, hPage, g_hStampTooltip, STAMP_WATERMARK_LIST, -1, 0);
  // Only the position is set back here. Wm_SelectPageListEntry then stores the old row's record
  // again wherever its title or text differs from WmkInfo.
  if (nResult == CST_RESULT_REFUSED || nResult == CST_RESULT_CONFLICT) {
    pRec->wWmkListPos = wOld;
    Wm_SelectPageListEntry(hPage, pPage);
  }
  // The fit check shows its own warning. It returns TRUE only when the printer's current vertical
  // resolution is one of the rows that do not fit, and only then does the dialog open.
  const BOOL bEdit = Wm_CheckPageTextFit(hPage, pPage);
  g_PageHooks.pfnDispHintControl(hPage, pPage, kTemplate);
  if (pRec->wWmkListPos != wOld) Page_NotifyChanged(hPage, pPage, TRUE);
  RefreshWatermarkPreview(hPage, pPage);
  if (pRec->bWmk) InvalidateRect(hPage, nullptr, TRUE);
  Stamp_ApplyEnableRules(hPage, pPage);
  if (!bEdit) return 1;
  // OK rebuilds the list, since the dialog may have added or renamed entries. Cancel puts back
  // only the position; AfterWatermarkEdit then reselects that row.
  if (RunWatermarkDialog(hPage, pPage, FALSE) == IDOK)
    Wm_FillPageList(hPage, pPage);
  else
    pRec->wWmkListPos = wOld;
  AfterWatermarkEdit(hPage, pPage);
  return 1;
}

INT_PTR OnWatermarkCheck(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 1;
  // The check state is written to bWmk first, so that the constraint check below sees the new
  // value.
  const uint8_t bOld = pRec->bWmk;
  if (Page_IsChecked(hPage, 1208)) {
    pRec->bWmk = 1;
    // Turning the watermark on also takes the list's selected row into WmkInfo.
    Wm_TakePageListSelection(hPage, pPage);
  } else {
    pRec->bWmk = 0;
  }
  const int nResult = g_PageHooks.pfnDoConstraints(0, hPage, g_hStampTooltip, 1208, -1, 0);
  if (nResult == CST_RESULT_REFUSED || nResult == CST_RESULT_CONFLICT) {
    pRec->bWmk = bOld;
    ShowWatermarkCheck(hPage, pRec);
  }
  // The fit check runs only while the watermark is on; turning it off never opens the dialog.
  const BOOL bEdit = pRec->bWmk && Wm_CheckPageTextFit(hPage, pPage);
  g_PageHooks.pfnDispHintControl(hPage, pPage, kTemplate);
  if (pRec->bWmk != bOld) {
    Page_NotifyChanged(hPage, pPage, TRUE);
    RefreshWatermarkPreview(hPage, pPage);
    InvalidateRect(hPage, nullptr, TRUE);
  }
  Stamp_ApplyEnableRules(hPage, pPage);
  if (!bEdit) return 1;
  // A cancelled dialog turns the watermark back to its state before the click, in the record and
  // in the check box.
  if (RunWatermarkDialog(hPage, pPage, FALSE) != IDOK) {
    pRec->bWmk = bOld;
    ShowWatermarkCheck(hPage, pRec);
  }
  AfterWatermarkEdit(hPage, pPage);
  return 1;
}

INT_PTR OnWatermarkEdit(HWND hPage, PageContext *pPage) {
  if (RunWatermarkDialog(hPage, pPage, TRUE) != IDOK) return 1;
  Wm_FillPageList(hPage, pPage);
  AfterWatermarkEdit(hPage, pPage);
  return 1;
}

// A list row: the icon of a shared (upper half of the strip) or private
// (lower half) watermark, then its name.
void DrawWatermarkItem(HWND hPage, const DRAWITEMSTRUCT *pDis) {
  // itemID is -1 for an empty list, so only real rows are drawn. The focus action is handled
  // separately at the end.
  if (int(pDis->itemID) >= 0 && (pDis->itemAction == ODA_DRAWENTIRE || pDis->itemAction == ODA_SELECT)) {
    Ui_FillItemBackground(pDis, 0);
    int nColor = COLOR_WINDOWTEXT;
    if (pDis->itemState & ODS_DISABLED)
      nColor = COLOR_GRAYTEXT;
    else if (pDis->itemState & ODS_SELECTED)
      nColor = COLOR_HIGHLIGHTTEXT;
    const COLORREF crOld = SetTextColor(pDis->hDC, GetSysColor(nColor));
    const int nOldMode = SetBkMode(pDis->hDC, TRANSPARENT);
    // Half the horizontal dialog base unit is the margin. For a base unit of 8, the icon starts 4
    // pixels in and the text at 4 + 4 + 16 = 24 pixels.
    const LONG nHalfUnit = LOWORD(GetDialogBaseUnits()) / 2;
    const RECT &rc = pDis->rcItem;
    const auto *pEntry = reinterpret_cast<const WatermarkOrderEntry *>(pDis->itemData);
    // Both strips are loaded for each row drawn and deleted after it. Without the image module
    // there is no icon, but the name is still drawn.
    HBITMAP hImage = g_UiModule.hImgRes ? LoadBitmapW(g_UiModule.hImgRes, MAKEINTRESOURCEW(482)) : nullptr;
    HBITMAP hMask = g_UiModule.hImgRes ? LoadBitmapW(g_UiModule.hImgRes, MAKEINTRESOURCEW(483)) : nullptr;
    if (hImage && hMask && pEntry && pDis->itemData != DWORD_PTR(LB_ERR)) {
      if (HDC hMem = CreateCompatibleDC(pDis->hDC)) {
        // nKind nonzero means a shared entry, taken from the strip's top 16 rows; zero means a
        // private entry, taken from rows 16 to 31.
        const int ySource = pEntry->nKind ? 0 : 16;
        // The 16-pixel icon is centred vertically. In a row 20 pixels high it goes 2 pixels below
        // the top.
        const int x = rc.left + nHalfUnit, y = rc.top + (rc.bottom - rc.top - 16) / 2;
        HGDIOBJ hOld = SelectObject(hMem, hMask);
        // The mask is ANDed in and the image then XORed over it. This is the usual two-pass
        // transparent draw: where the mask is white and the image black, the background stays.
        BitBlt(pDis->hDC, x, y, 16, 16, hMem, 0, ySource, SRCAND);
        SelectObject(hMem, hImage);
        BitBlt(pDis->hDC, x, y, 16, 16, hMem, 0, ySource, SRCINVERT);
        SelectObject(hMem, hOld);
        DeleteDC(hMem);
      }
    }
    if (hImage) DeleteObject(hImage);
    if (hMask) DeleteObject(hMask);
    WCHAR szText[DISP_STRING_CCH] = {};
    // The text is read only if it fits the buffer; a longer name is drawn as an empty text.
    if (Page_ItemMessage(hPage, STAMP_WATERMARK_LIST, LB_GETTEXTLEN, pDis->itemID) < LRESULT(DISP_STRING_CCH))
      Page_ItemMessage(hPage, STAMP_WATERMARK_LIST, LB_GETTEXT, pDis->itemID, reinterpret_cast<LPARAM>(szText));
    RECT rcText = rc;
    rcText.left += 2 * nHalfUnit + 16;
    DrawTextW(pDis->hDC, szText, -1, &rcText, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SetBkMode(pDis->hDC, nOldMode);
    SetTextColor(pDis->hDC, crOld);
  }
  if (pDis->itemAction == ODA_FOCUS) DrawFocusRect(pDis->hDC, &pDis->rcItem);
}

// ---- the overlay block

BOOL OverlayListEmpty(HWND hPage) { return Page_ListCount(hPage, STAMP_OVERLAY_LIST) <= 0; }

INT_PTR OnOverlayCheck(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 1;
  // bOld allows the constraint check to undo the click in both the record and the check box.
  const uint8_t bOld = pRec->bOverlay;
  pRec->bOverlay = Page_IsChecked(hPage, 1205);
  const int nResult = g_PageHooks.pfnDoConstraints(0, hPage, g_hStampTooltip, 1205, -1, 0);
  if (nResult == CST_RESULT_REFUSED || nResult == CST_RESULT_CONFLICT) {
    pRec->bOverlay = bOld;
    Page_CheckItem(hPage, 1205, bOld);
  }
  g_PageHooks.pfnDispHintControl(hPage, pPage, kTemplate);
  if (pRec->bOverlay != bOld) {
    // Switching on with forms listed but nothing chosen (-1) picks the first form. The selection
    // is then taken, so that for device forms the name and location follow.
    if (pRec->bOverlay && !OverlayListEmpty(hPage)) {
      if (pRec->nFormListPos == -1) {
        pRec->nFormListPos = 0;
        Page_ListSelect(hPage, STAMP_OVERLAY_LIST, 0);
      }
      Ovl_TakePageListSelection(hPage, pPage);
    }
    Page_NotifyChanged(hPage, pPage, TRUE);
  }
  Stamp_ApplyEnableRules(hPage, pPage);
  InvalidateRect(hPage, nullptr, TRUE);
  return 1;
}

// The overlay list's selection change.
INT_PTR OnOverlaySelection(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 1;
  const int16_t nOld = pRec->nFormListPos;
  // The name and source type are saved for the undo. Ovl_TakePageListSelection overwrites them
  // only for device forms, which is why only that kind restores them.
  char szOldName[sizeof pRec->szOvlFname_PS] = {};
  memcpy(szOldName, pRec->szOvlFname_PS, sizeof szOldName);
  const int32_t dwOldType = pRec->dwOvlSrcType;
  Ovl_TakePageListSelection(hPage, pPage);
  const int nResult = g_PageHooks.pfnDoConstraints(0, hPage, g_hStampTooltip, STAMP_OVERLAY_LIST, -1, 0);
  if (nResult == CST_RESULT_REFUSED || nResult == CST_RESULT_CONFLICT) {
    pRec->nFormListPos = nOld;
    if (!IsSoftOverlay()) {
      memcpy(pRec->szOvlFname_PS, szOldName, sizeof szOldName);
      pRec->dwOvlSrcType = dwOldType;
    }
    Page_ListSelect(hPage, STAMP_OVERLAY_LIST, pRec->nFormListPos);
  }
  g_PageHooks.pfnDispHintControl(hPage, pPage, kTemplate);
  BOOL bChanged = pRec->nFormListPos != nOld;
  if (!IsSoftOverlay()) {
    // szOvlFname_PS need not end in a zero. Copies one byte longer, zero-filled, give lstrcmpiA
    // terminated strings. The names are compared ignoring case, so a change of case alone is no
    // change.
    char szNew[sizeof pRec->szOvlFname_PS + 1] = {}, szWas[sizeof szOldName + 1] = {};
    memcpy(szNew, pRec->szOvlFname_PS, sizeof pRec->szOvlFname_PS);
    memcpy(szWas, szOldName, sizeof szOldName);
    bChanged = bChanged || lstrcmpiA(szNew, szWas) != 0;
  }
  if (bChanged) Page_NotifyChanged(hPage, pPage, TRUE);
  Stamp_ApplyEnableRules(hPage, pPage);
  InvalidateRect(hPage, nullptr, TRUE);
  return 1;
}

// The text of an ANSI field (at most cchMax - 1 characters).
void AnsiField(const char *pField, size_t cbField, LPWSTR pszOut, int cchMax) {
  char sz[128] = {};
  // At most 127 bytes of the field are taken, so the local copy always ends in a zero.
  memcpy(sz, pField, cbField < sizeof sz - 1 ? cbField : sizeof sz - 1);
  pszOut[0] = 0;
  // A conversion that fails, for example one whose text is longer than cchMax, leaves an empty
  // string. Either way the last slot of the output is a zero.
  const int n = MultiByteToWideChar(CP_ACP, 0, sz, -1, pszOut, cchMax);
  pszOut[n > 0 ? (n < cchMax ? n : cchMax - 1) : 0] = 0;
  pszOut[cchMax - 1] = 0;
}

LPCWSTR FileNameOf(LPCWSTR pszPath) {
  // The name after the last backslash, slash or colon: "C:\forms\a.frm" gives "a.frm", and "C:a"
  // gives "a". A null path gives an empty string.
  LPCWSTR p = pszPath;
  for (LPCWSTR q = pszPath; q && *q; ++q)
    if (*q == u'\\' || *q == u'/' || *q == u':') p = q + 1;
  return p ? p : u"";
}

// The "Pages" and "Placement" combos of the overlay-information layout,
// when the template carries them: their rows, and the rows of the members.
void FillOverlayCombo(HWND hPage, int nId, OptionValueRow *pRows, DWORD nRows) {
  // The combos exist only in some layouts of the page. The fill stops at nRows or at the first
  // empty key, and each item's data is its row.
  if (!GetDlgItem(hPage, nId)) return;
  Page_ItemMessage(hPage, nId, CB_RESETCONTENT);
  for (DWORD i = 0; i < nRows && pRows[i].szKey[0]; ++i) {
    const LRESULT n = Page_ItemMessage(hPage, nId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pRows[i].szText));
    if (n >= 0) Page_ItemMessage(hPage, nId, CB_SETITEMDATA, WPARAM(n), reinterpret_cast<LPARAM>(&pRows[i]));
  }
}
void SelectOverlayCombos(HWND hPage, const OEMDEV *pRec) {
  // Each combo is set by the member's value, not by an item index.
  if (GetDlgItem(hPage, 1272)) Page_SelectRowValue(hPage, 1272, pRec->nOverlay);
  if (GetDlgItem(hPage, 1275)) Page_SelectRowValue(hPage, 1275, pRec->nFormLaying);
}

// ---- the overlay block's dialogs

// The node of the overlay list's selected item; null without one.
void *SelectedOverlayNode(HWND hPage) {
  LRESULT data = 0;
  // The pointer is a FormFileNode or a DeviceFormNode, depending on IsSoftOverlay; callers cast it
  // accordingly.
  if (!Page_SelectedData(hPage, STAMP_OVERLAY_LIST, &data) || data == LB_ERR) return nullptr;
  return reinterpret_cast<void *>(data);
}

// The list index whose node is pNode; -1 when none is.
LRESULT OverlayItemOf(HWND hPage, const void *pNode) {
  const LRESULT nItems = Page_ListCount(hPage, STAMP_OVERLAY_LIST);
  // A linear search by item data. A null node, or one no longer listed, gives -1.
  for (LRESULT i = 0; pNode && i < nItems; ++i)
    if (Page_ListData(hPage, STAMP_OVERLAY_LIST, i) == reinterpret_cast<LRESULT>(pNode)) return i;
  return -1;
}

// The form name of a form file's header (the ANSI name, else the wide one).
void FormNameOf(const FormFileNode *pNode, LPWSTR pszName, int cchName) {
  FormHeaderInfo info = {};
  Form_GetHeaderInfo(pNode->Header, &info);
  // The name is cut at its last slot before the copy; lstrcpynW then also shortens it to cchName.
  info.szName[FORM_HEADER_NAME_CCH - 1] = 0;
  lstrcpynW(pszName, info.szName, cchName);
}

// Overlay Information (119 for form files, 195 for device forms), showing
// as selected the list's selection or else the sheet's first form. After OK
// (or Cancel after a change of the stored forms) the list is rebuilt; an
// empty list switches the overlay off.
INT_PTR OnOverlayInformation(HWND hPage, PageContext *pPage) {
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pArea || !pRec) return 1;
  const BOOL bSoft = IsSoftOverlay();
  void *pCurrent = SelectedOverlayNode(hPage);
  // Without a selection the dialog starts on the first form of the store.
  if (!pCurrent && pArea->pFormFiles)
    pCurrent = bSoft ? static_cast<void *>(pArea->pFormFiles->pFirst) : static_cast<void *>(pArea->pDeviceForms->pFirst);
  // pSelectedForm is how the dialog learns the starting form.
  pArea->pSelectedForm = pCurrent;
  const int nTemplate = bSoft ? DLG_TEMPLATE_OVERLAY_INFO : DLG_TEMPLATE_OVERLAY_INFO_DEVICE;
  if (Page_RunSubDialog(hPage, pPage, nTemplate, Ovl_OverlayInfoDlgProc) != IDOK) return 1;
  Ovl_FillPageList(hPage, pPage);
  // A list left empty switches the overlay off, both in the check box and in the record.
  if (OverlayListEmpty(hPage)) {
    Page_CheckItem(hPage, 1205, FALSE);
    pRec->bOverlay = 0;
  }
  Ovl_SelectPageListEntry(hPage, pPage);
  // For device forms the selection is taken again, so that the stored name and location follow the
  // rebuilt list.
  if (bSoft)
    Stamp_ApplyEnableRules(hPage, pPage);
  else
    Ovl_TakePageListSelection(hPage, pPage);
  g_PageHooks.pfnDoConstraints(0, hPage, g_hStampTooltip, 0, -1, 0);
  g_PageHooks.pfnDispHintControl(hPage, pPage, kTemplate);
  Page_NotifyChanged(hPage, pPage, TRUE);
  Stamp_ApplyEnableRules(hPage, pPage);
  return 1;
}

// Import of a form file: one the list has (same path, case ignored) is
// selected, another one is added at the end; the list is stored again.
void ImportFormFile(HWND hPage, PageContext *pPage, FormFileList *pList) {
  FormImportRequest import;
  // The request starts from the selected form, if there is one. If GetFormFileName returns FALSE,
  // nothing changes and nothing is saved.
  Ovl_PrepareImportRequest(&import, pPage, hPage, static_cast<const FormFileNode *>(SelectedOverlayNode(hPage)));
  FormFileRequest &request = import.request;
  if (!GetFormFileName(&request)) return;
  // The chosen path is cut at the last slot of its buffer before it is compared and stored.
  request.szPath[std::size(request.szPath) - 1] = 0;
  LRESULT nFound = -1;
  for (LRESULT i = 0, n = Page_ListCount(hPage, STAMP_OVERLAY_LIST); i < n && nFound < 0; ++i) {
    const auto *p = reinterpret_cast<const FormFileNode *>(Page_ListData(hPage, STAMP_OVERLAY_LIST, i));
    if (p && LRESULT(p) != LB_ERR && lstrcmpiW(p->pszPath, request.szPath) == 0) nFound = i;
  }
  if (nFound < 0) {
    const LRESULT nFormer = Page_ListCount(hPage, STAMP_OVERLAY_LIST);
    // A new file is added at the end, so after the rebuild its index is the former row count: with
    // 3 rows, the new form is row 3.
    if (Ovl_AddFormFile(request.szPath, pList)) {
      Ovl_FillPageList(hPage, pPage);
      nFound = nFormer;
    }
  }
  if (nFound >= 0) {
    Page_ListSelect(hPage, STAMP_OVERLAY_LIST, nFound);
    Ovl_TakePageListSelection(hPage, pPage);
  }
  // The list is stored even when the add failed or the file was already listed.
  Ovl_SaveFormFileList(pList);
}

// The Form file Management dialog over the sheet's device forms; after OK
// the list shows the rebuilt forms with the same form selected where it is
// still listed, and the list is stored.
void ManageDeviceForms(HWND hPage, PageContext *pPage, PageWorkArea *pArea, OEMDEV *pRec) {
  pArea->pSelectedForm = SelectedOverlayNode(hPage);
  // The open flag is set around the dialog; DrawItem reads it when it draws the preview 1235.
  Ui_SetSubDialogOpen(pPage, 1);
  const INT_PTR nResult = Ovl_RunManageForms(hPage, pPage);
  Ui_SetSubDialogOpen(pPage, 0);
  if (nResult != IDOK) return;
  Ovl_FillPageList(hPage, pPage);
  // The form chosen before the dialog is looked up in the rebuilt list. If it is gone,
  // nFormListPos stays, and Ovl_SelectPageListEntry brings an out-of-range position back to 0, or
  // to -1 on an empty list.
  const LRESULT nItem = OverlayItemOf(hPage, pArea->pSelectedForm);
  if (nItem >= 0) pRec->nFormListPos = int16_t(nItem);
  Ovl_SelectPageListEntry(hPage, pPage);
  // The dialog leaves the record at the default location: the selection
  // names the form and its location again.
  Ovl_TakePageListSelection(hPage, pPage);
  SelectOverlayCombos(hPage, pRec);
  Ovl_SaveDeviceFormList(pArea->pDeviceForms);
}

// Manage Form File and Import (1143, 1277): a form file to import, or the
// device forms' management dialog.
INT_PTR OnOverlayForms(HWND hPage, PageContext *pPage) {
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  // Both kinds return here when pFormFiles is null.
  if (!pArea || !pRec || !pArea->pFormFiles) return 1;
  if (IsSoftOverlay())
    ImportFormFile(hPage, pPage, pArea->pFormFiles);
  else
    ManageDeviceForms(hPage, pPage, pArea, pRec);
  Page_NotifyChanged(hPage, pPage, TRUE);
  Stamp_ApplyEnableRules(hPage, pPage);
  InvalidateRect(hPage, nullptr, TRUE);
  return 1;
}

// Delete (1278) of the selected form, after a Yes to the question naming it:
// a form file leaves the list, a device form leaves the forms the user
// listed; the list is stored and its first form selected.
INT_PTR OnDeleteOverlayForm(HWND hPage, PageContext *pPage) {
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  // The index and the node are both needed: the node to remove from the store, the index to delete
  // the list row.
  const LRESULT nSel = Page_ListSelection(hPage, STAMP_OVERLAY_LIST);
  void *pNode = SelectedOverlayNode(hPage);
  if (!pArea || !pRec || !pArea->pFormFiles || nSel < 0 || !pNode) return 1;
  const BOOL bSoft = IsSoftOverlay();
  WCHAR szText1[OVL_PATH_CCH] = {}, szText2[OVL_PATH_CCH] = {};
  // The question names the form: a form file by its file name and header name, a device form by
  // its name and comment.
  if (bSoft) {
    const auto *p = static_cast<const FormFileNode *>(pNode);
    lstrcpynW(szText1, FileNameOf(p->pszPath), OVL_PATH_CCH);
    FormNameOf(p, szText2, OVL_PATH_CCH);
  } else {
    const auto *p = static_cast<const DeviceFormNode *>(pNode);
    AnsiField(p->szName, sizeof p->szName, szText1, OVL_DEVICE_NAME_CB);
    AnsiField(p->szComment, sizeof p->szComment, szText2, OVL_DEVICE_COMMENT_CB + 1);
  }
  if (Ui_MessageBoxStrText(hPage, 5, 6, 310, MB_ICONQUESTION | MB_YESNO, szText1, szText2) != IDYES) return 1;
  // The dialog's starting form is cleared, so that it does not point at a removed node.
  if (pArea->pSelectedForm == pNode) pArea->pSelectedForm = nullptr;
  if (bSoft) {
    // Nothing in the list changes unless the store removed the file.
    if (Ovl_RemoveFormFile(pArea->pFormFiles, static_cast<FormFileNode *>(pNode))) {
      Page_ItemMessage(hPage, STAMP_OVERLAY_LIST, LB_DELETESTRING, WPARAM(nSel));
      Ovl_SaveFormFileList(pArea->pFormFiles);
      Page_ListSelect(hPage, STAMP_OVERLAY_LIST, 0);
      Ovl_TakePageListSelection(hPage, pPage);
      g_PageHooks.pfnDoConstraints(0, hPage, g_hStampTooltip, 0, -1, 0);
      g_PageHooks.pfnDispHintControl(hPage, pPage, kTemplate);
      Page_NotifyChanged(hPage, pPage, TRUE);
      Stamp_ApplyEnableRules(hPage, pPage);
    }
  } else {
    // The node stays in the device list but is no longer listed; Ovl_FillPageList skips it from
    // then on.
    static_cast<DeviceFormNode *>(pNode)->bListed = 0;
    Page_ItemMessage(hPage, STAMP_OVERLAY_LIST, LB_DELETESTRING, WPARAM(nSel));
    Page_ListSelect(hPage, STAMP_OVERLAY_LIST, 0);
    Ovl_TakePageListSelection(hPage, pPage);
    g_PageHooks.pfnDoConstraints(0, hPage, g_hStampTooltip, 0, -1, 0);
    g_PageHooks.pfnDispHintControl(hPage, pPage, kTemplate);
    Ovl_SaveDeviceFormList(pArea->pDeviceForms);
    Page_NotifyChanged(hPage, pPage, TRUE);
    Stamp_ApplyEnableRules(hPage, pPage);
  }
  InvalidateRect(hPage, nullptr, TRUE);
  return 1;
}

// The download tool (1210), with a warning when it cannot be started.
INT_PTR OnDownloadTool(HWND hPage) {
  if (!Dlg_StartDLManager()) Dlg_WarnDLManagerNotStarted(hPage, 244, 241);
  InvalidateRect(hPage, nullptr, TRUE);
  return 1;
}

// "Pages" (1272, nOverlay) and "Placement" (1275, nFormLaying).
INT_PTR OnOverlayChoice(HWND hPage, PageContext *pPage, int nId) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return 1;
  // 1272 edits nOverlay, and any other id nFormLaying; both members are one byte.
  uint8_t *pMember = nId == 1272 ? &pRec->nOverlay : &pRec->nFormLaying;
  PageChange change = ChangeOf(hPage, pPage, nId, pMember, 1);
  change.pfnRead = [](const PageChange *p) {
    // Without a selected row pfnRead gives FALSE, and the member is left alone.
    const OptionValueRow *pRow = Page_SelectedRow(p->hPage, p->wControl);
    if (!pRow) return FALSE;
    *static_cast<uint8_t *>(p->Members[0].pValue) = uint8_t(pRow->nValue);
    return TRUE;
  };
  change.pfnReselect = [](const PageChange *p) {
    Page_SelectRowValue(p->hPage, p->wControl, *static_cast<const uint8_t *>(p->Members[0].pValue));
  };
  Page_RunChangeProtocol(&change, nullptr);
  return 1;
}

// At the start with client form files: the stored form of the chosen
// position must still be a readable form file, else the choice falls back
// to the first form (or to none with an empty list). The list is written
// back, which renumbers the stored forms.
void CheckStoredOverlay(HWND hPage, PageContext *pPage) {
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pArea || !pRec || !pArea->pFormFiles || !IsSoftOverlay()) return;
  FormFileList *pList = pArea->pFormFiles;
  HANDLE hPrinter = Ui_GetPrinterHandle(pPage);
  WCHAR szPrinter[MAX_PATH] = {}, szDriver[UI_DRIVER_NAME_CCH] = {}, szKey[2 * MAX_PATH] = {};
  BOOL bReadable = FALSE;
  // Nothing chosen (-1) has nothing to check; in the INI file of Windows NT
  // 4.0 the forms are not in the printer key.
  if (pRec->nFormListPos < 0 || pList->bIni) return;
  if (hPrinter && hPrinter != INVALID_HANDLE_VALUE && Ui_GetPrinterName(hPrinter, szPrinter, MAX_PATH) &&
      Ui_GetPrinterDriverName(hPrinter, szDriver) && Wm_UserKeyPath(szPrinter, szDriver, szKey, 2 * MAX_PATH)) {
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, szKey, 0, KEY_READ, &hKey) == ERROR_SUCCESS) {
      WCHAR szName[16] = {}, szPath[OVL_PATH_CCH + 1] = {};
      // The value name is the position plus one: nFormListPos 2 reads "Form3" under the user's key
      // for this printer and driver.
      wsprintfW(szName, u"Form%d", int(pRec->nFormListPos) + 1);
      DWORD cb = OVL_PATH_CCH * sizeof(WCHAR), dwType = 0;
      BYTE header[FORM_HEADER_SIZE_V2] = {};
      // Only a nonempty REG_SZ is tried. szPath has one character more than cb allows, so setting
      // that last character to zero always ends the string.
      if (RegQueryValueExW(hKey, szName, nullptr, &dwType, reinterpret_cast<BYTE *>(szPath), &cb) == ERROR_SUCCESS &&
          dwType == REG_SZ && cb >= sizeof(WCHAR)) {
        szPath[OVL_PATH_CCH] = 0;
        bReadable = Ovl_ReadFormFileHeader(szPath, header);
      }
      RegCloseKey(hKey);
    }
  }
  // An unreadable form falls back to the first form (position 0), or, on an empty list, to no form
  // with the overlay switched off. A notification is sent only when a member actually changed.
  if (!bReadable) {
    BOOL bChanged = FALSE;
    if (!pList->pFirst) {
      bChanged = pRec->bOverlay != 0 || pRec->nFormListPos != -1;
      pRec->bOverlay = 0;
      pRec->nFormListPos = -1;
    } else {
      bChanged = pRec->nFormListPos != 0;
      pRec->nFormListPos = 0;
    }
    if (bChanged) Page_NotifyChanged(hPage, pPage, TRUE);
  }
  // The list is written back whether or not the stored form was readable.
  Ovl_SaveFormFileList(pList);
}

// Whether the overlay checks may be enabled at all: on a printer connection
// in the printer interface's own sheet, EMF spooling (and on Windows Vista
// and later a watermark or separator pages) rules them out.
void OverlayCheckRights(PageContext *pPage, const OEMDEV *pRec, BOOL *pbCreate, BOOL *pbOverlay) {
  *pbCreate = *pbOverlay = TRUE;
  const SheetStateForms forms = Ui_ResolvePageContext(pPage);
  // Outside the printer interface's sheet, or when the printer key exists, both checks keep TRUE.
  if (!forms.pUi || !Ui_IsPrinterKeyMissing(Ui_GetPrinterHandle(pPage))) return;
  const DevOption *pOption = Ui_GetDevOption(pPage);
  const BOOL bEmf = Model() && Model()->EMFSpool && pOption && pOption->bEMFSpool;
  const BOOL bVista = Ui_IsVistaOrLater();
  // Before Vista with EMF spooling, both are ruled out. From Vista, EMF off with a watermark still
  // allows creation but not the overlay.
  if (!bVista && bEmf) *pbCreate = FALSE;
  if (bEmf || (bVista && (pRec->bWmk || pRec->CoverPrinter.bSeparator))) *pbOverlay = FALSE;
}

// ---- the text-fit diagnostic and help

int Help(HWND hPage, PageContext *) { return Page_RunClipTest(hPage, u"Stamp/Composition Tab", kClipSteps); }

// ---- WM_INITDIALOG

INT_PTR InitDialog(HWND hPage, PageContext *pPage, WPARAM) {
  // The tooltip is kept globally, since the change protocol and the constraint calls all need it.
  g_hStampTooltip = Page_InitTextsAndTips(hPage, pPage, g_DispStr_Property_4, kTemplate);
  if (!HasCopyProtect()) Ui_ShowControl(hPage, 2191, FALSE);
  if (!IsHeaderFooterModel()) Ui_ShowControl(hPage, 2194, FALSE);
  // The numbering group lies over the header/footer group: only the one the
  // model names is shown.
  if (!IsHeaderFooterModel())
    for (int nId : {1202, 2194, 2116, 1162}) Ui_ShowControl(hPage, nId, FALSE);
  if (!IsNumberingModel())
    for (int nId : {2338, 2340, 2339}) Ui_ShowControl(hPage, nId, FALSE);

  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  if (pArea) {
    // The rights of this sheet's printer, kept with the sheet.
    WCHAR szPrinter[MAX_PATH] = {};
    HANDLE hPrinter = Ui_GetPrinterHandle(pPage);
    // bWatermarkAdmin decides two things: what SaveSheetStores may write, and whether the edit
    // button is open for shared non-built-in watermarks.
    pArea->bWatermarkAdmin = hPrinter && hPrinter != INVALID_HANDLE_VALUE &&
                             Ui_GetPrinterName(hPrinter, szPrinter, MAX_PATH) && Ui_HasPrinterAdminAccess(szPrinter);
    // The built-in count marks where the compiled watermarks end in the list; the enable rules
    // compare positions against it.
    pArea->nBuiltinWatermarks = Wm_CountTable(DefaultWatermarkTable);
    LoadSheetStores(hPage, pPage, pArea);
    // The face list is built once per work area from the page's DC. GPTR gives zeroed memory.
    // WM_DESTROY frees it.
    if (!pArea->pFaceList) {
      if (auto *pFaces = static_cast<FaceList *>(GlobalAlloc(GPTR, sizeof(FaceList)))) {
        if (HDC hdc = GetDC(hPage)) {
          Wm_AddTrueTypeFaces(hdc, pFaces);
          ReleaseDC(hPage, hdc);
        }
        pArea->pFaceList = pFaces;
      }
    }
    // Every initialisation resets all custom colours to white.
    for (COLORREF &c : pArea->CustomColors) c = RGB(255, 255, 255);
    // An earlier preview in the work area is freed before a new one is made.
    if (pArea->pWatermarkPreview) GlobalFree(pArea->pWatermarkPreview);
    pArea->pWatermarkPreview = Wm_CreatePreview();
  }
  // This runs after LoadSheetStores, since it needs pFormFiles.
  CheckStoredOverlay(hPage, pPage);
  if (!IsSoftOverlay()) Ui_ShowControl(hPage, 1276, FALSE);
  if (!Model() || !Model()->Overlay)
    for (int nId : {1276, 1205, 1219, STAMP_OVERLAY_LIST, 1279}) Ui_ShowControl(hPage, nId, FALSE);
  return 0;
}

// ---- PSN_SETACTIVE

INT_PTR SetActive(HWND hPage, PageContext *pPage) {
  // What the printer keeps for its stamps (its four states and its
  // header/footer definitions), read afresh in one session at every
  // activation; when that fails the page shows the driver's settings alone.
  if (PageWorkArea *pArea = Ui_GetPageWorkArea(pPage)) pArea->bDeviceStampsValid = 1;
  // A failed query clears the device stamp states.
  if (!Stamp_QueryDeviceStampStates(hPage, pPage)) Stamp_ClearDeviceStampStates(pPage);
  Page_FocusSheetTabs(hPage);
  g_PageHooks.pfnDoConstraints(0, hPage, g_hStampTooltip, 0, -1, 0);
  g_PageHooks.pfnDispHintControl(hPage, pPage, kTemplate);
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  if (!pRec) return 0;
  if (pArea && pArea->pWatermarkPreview) {
    int32_t nWidth = 0, nLength = 0;
    // The preview page follows the paper size, and is landscape when nOrientation is 1.
    Ui_GetPaperDimensions(Model(), pRec, &nWidth, &nLength);
    Wm_SetPreviewPage(pArea->pWatermarkPreview, nWidth, nLength, pRec->nOrientation == 1);
    const WatermarkRecord wm = CurrentWatermark(pRec);
    Wm_UpdatePreview(pArea->pWatermarkPreview, &wm);
  }
  // Each list is filled before its selection is set, and FillDefinitions runs before
  // SelectDefinition. The enable rules come last, because they read the check states and the
  // overlay list's row count.
  Wm_FillPageList(hPage, pPage);
  Wm_SelectPageListEntry(hPage, pPage);
  ShowWatermarkCheck(hPage, pRec);
  Page_CheckItem(hPage, 1202, pRec->bHeadFooter);
  Page_CheckItem(hPage, 1164, pRec->bCopyProtect);
  Page_CheckItem(hPage, 2338, pRec->bNumbering);
  Ovl_FillPageList(hPage, pPage);
  FillDefinitions(hPage);
  Page_CheckItem(hPage, 1205, pRec->bOverlay);
  Ovl_SelectPageListEntry(hPage, pPage);
  Page_CheckItem(hPage, 1276, pRec->bCreateForm);
  Page_CheckItem(hPage, 2113, pRec->DateTimePageNo.bDateTime);
  Page_CheckItem(hPage, 2114, pRec->DateTimePageNo.bPageNo);
  SelectDefinition(hPage, pRec);
  Stamp_ApplyEnableRules(hPage, pPage);
  return 0;
}

// ---- Default

// The built-in shared watermarks of the sheet's stores back to the compiled
// table, by key; each list entry keeps the record's name.
void RestoreBuiltinWatermarks(HWND hPage, PageContext *pPage) {
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  if (!pArea || !pArea->pOrder || !pArea->SharedWatermarks.pRecords) return;
  const int nItems = int(Page_ListCount(hPage, STAMP_WATERMARK_LIST));
  for (int i = 0; i < nItems; ++i) {
    // Only shared entries (nonzero nKind) are restored; private watermarks keep what the user
    // made.
    auto *pEntry = const_cast<WatermarkOrderEntry *>(OrderEntryAt(hPage, i));
    if (!pEntry || !pEntry->nKind) continue;
    WatermarkRecord *pShared = nullptr;
    // The shared record is found by the entry's title; a record with an empty key is skipped.
    for (int k = 0; k < pArea->SharedWatermarks.nCount && !pShared; ++k)
      if (Wm_TitleIs(&pArea->SharedWatermarks.pRecords[k], pEntry->szName)) pShared = &pArea->SharedWatermarks.pRecords[k];
    if (!pShared || !pShared->szKey[0]) continue;
    char szKey[sizeof pShared->szKey + 1] = {};
    memcpy(szKey, pShared->szKey, sizeof pShared->szKey);
    // The compiled table ends at a row whose title and key are both empty. Keys are compared
    // ignoring case, after being copied into zero-ended buffers.
    for (const WatermarkRecord *pRow = DefaultWatermarkTable; pRow->szWmkTitle[0] || pRow->szKey[0]; ++pRow) {
      char szRowKey[sizeof pRow->szKey + 1] = {};
      memcpy(szRowKey, pRow->szKey, sizeof pRow->szKey);
      if (lstrcmpiA(szRowKey, szKey) != 0) continue;
      // The whole record is overwritten from the table, and the list entry takes the restored
      // title, so the rebuilt list shows the built-in name.
      memcpy(pShared, pRow, sizeof *pShared);
      WCHAR szTitle[WM_TITLE_CCH];
      Wm_GetTitle(pShared, szTitle);
      lstrcpynW(pEntry->szName, szTitle, int(sizeof pEntry->szName / sizeof(WCHAR)));
      break;
    }
  }
}

INT_PTR OnDefault(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec;
  const OEMDEV *pDef;
  // Page_BeginDefault supplies the record and its defaults. When it fails, Default does nothing.
  if (!Page_BeginDefault(hPage, pPage, &pRec, &pDef)) return 1;
  BOOL bChanged = FALSE;
#define TAKE(member) Page_TakeDefault(pRec->member, pDef->member, &bChanged)
  TAKE(bWmk);
  const WatermarkRecord wmOld = CurrentWatermark(pRec), wmDef = CurrentWatermark(pDef);
  // The position and the whole watermark record are compared bytewise. A difference in either
  // takes both from the defaults.
  if (pRec->wWmkListPos != pDef->wWmkListPos || memcmp(&wmOld, &wmDef, sizeof wmOld) != 0) {
    pRec->wWmkListPos = pDef->wWmkListPos;
    StoreWatermark(pRec, wmDef);
    bChanged = TRUE;
  }
  TAKE(bHeadFooter);
  TAKE(bNumbering);
  TAKE(nHFE_DevSetting);
  TAKE(bCopyProtect);
  // Restoring comes before Wm_FillPageList, so the rebuilt list shows the restored names.
  RestoreBuiltinWatermarks(hPage, pPage);
  Wm_FillPageList(hPage, pPage);
  ShowWatermarkCheck(hPage, pRec);
  Page_ListSelect(hPage, STAMP_WATERMARK_LIST, pRec->wWmkListPos);
  Page_CheckItem(hPage, 1202, pRec->bHeadFooter);
  Page_CheckItem(hPage, 1164, pRec->bCopyProtect);
  Page_CheckItem(hPage, 2338, pRec->bNumbering);
  SelectDefinition(hPage, pRec);
  TAKE(bOverlay);
  TAKE(nFormListPos);
  // Soft overlays default their pages, placement and create-form switch. Device forms default the
  // form name, compared ignoring case, and nOverlay.
  if (IsSoftOverlay()) {
    TAKE(nOverlay);
    TAKE(nFormLaying);
    TAKE(bCreateForm);
    Page_CheckItem(hPage, 1276, pRec->bCreateForm);
  } else {
    char szOld[sizeof pRec->szOvlFname_PS + 1] = {}, szDef[sizeof pDef->szOvlFname_PS + 1] = {};
    memcpy(szOld, pRec->szOvlFname_PS, sizeof pRec->szOvlFname_PS);
    memcpy(szDef, pDef->szOvlFname_PS, sizeof pDef->szOvlFname_PS);
    if (lstrcmpiA(szOld, szDef) != 0) {
      // lstrcpynA keeps the copy within the field and ends it with a zero.
      lstrcpynA(pRec->szOvlFname_PS, szDef, int(sizeof pRec->szOvlFname_PS));
      bChanged = TRUE;
    }
    TAKE(nOverlay);
  }
  Page_CheckItem(hPage, 1205, pRec->bOverlay);
  Page_ListSelect(hPage, STAMP_OVERLAY_LIST, pRec->nFormListPos);
  SelectOverlayCombos(hPage, pRec);
  TAKE(DateTimePageNo.bDateTime);
  TAKE(DateTimePageNo.bPageNo);
#undef TAKE
  Page_CheckItem(hPage, 2113, pRec->DateTimePageNo.bDateTime);
  Page_CheckItem(hPage, 2114, pRec->DateTimePageNo.bPageNo);
  // Constraints, hints and the changed notification run only when some member differed. Enable
  // rules, repaint and preview run in every case.
  if (bChanged) {
    g_PageHooks.pfnDoConstraints(0, hPage, g_hStampTooltip, 0, -1, 0);
    g_PageHooks.pfnDispHintControl(hPage, pPage, kTemplate);
    Page_NotifyChanged(hPage, pPage, TRUE);
  }
  Stamp_ApplyEnableRules(hPage, pPage);
  InvalidateRect(hPage, nullptr, TRUE);
  RefreshWatermarkPreview(hPage, pPage);
  return 1;
}

// ---- WM_COMMAND

INT_PTR Command(HWND hPage, PageContext *pPage, WPARAM wParam, LPARAM) {
  // A click notification has a zero high word, so wParam equals the bare id. Other notifications
  // of these controls do not match.
  for (const StampCheck &check : kStampChecks)
    if (wParam == WPARAM(check.nId)) return OnStampCheck(hPage, pPage, check);
  switch (wParam) {
    case 1032:
      return OnDefault(hPage, pPage);
    case 1162:
    case 1166:
    case 2115:
    case 2339:
      return OnSettingButton(hPage, pPage, int(wParam));
    case 1208:
      return OnWatermarkCheck(hPage, pPage);
    case 1255:
      return OnWatermarkEdit(hPage, pPage);
    case 1205:
      return OnOverlayCheck(hPage, pPage);
    case 1279:
      return OnOverlayInformation(hPage, pPage);
    case 1143:
    case 1277:
      return OnOverlayForms(hPage, pPage);
    case 1278:
      return OnDeleteOverlayForm(hPage, pPage);
    case 1210:
      return OnDownloadTool(hPage);
    // Check boxes of other layouts of the page.
    case 1054:
    case 1056:
    case 1234:
      return 1;
    // List and combo notifications carry their code in the high word, so they are matched with
    // MAKEWPARAM.
    case MAKEWPARAM(STAMP_WATERMARK_LIST, LBN_SELCHANGE):
      return OnWatermarkSelection(hPage, pPage);
    case MAKEWPARAM(STAMP_OVERLAY_LIST, LBN_SELCHANGE):
      return OnOverlaySelection(hPage, pPage);
    case MAKEWPARAM(1272, CBN_SELENDOK):
    case MAKEWPARAM(1275, CBN_SELENDOK):
      // The low word is the control id, which picks the member OnOverlayChoice edits.
      return OnOverlayChoice(hPage, pPage, LOWORD(wParam));
    case MAKEWPARAM(2116, CBN_SELENDOK):
      return OnDefinition(hPage, pPage);
    default:
      return 0;
  }
}

// ---- owner drawing

INT_PTR DrawItem(HWND hPage, PageContext *pPage, DRAWITEMSTRUCT *pDis) {
  const int nId = int(pDis->CtlID);
  switch (nId) {
    case 1015:
      Hint_DrawHintIcon(hPage, pDis);
      return 1;
    case 1123:
      Page_DrawSettingsIconPanel(pDis->hDC, &pDis->rcItem, hPage, g_hStampTooltip);
      return 1;
    case 1235:
      // While a sub-dialog is open the preview is drawn with a flag value; otherwise with 0.
      Page_DrawPreview(kTemplate, hPage, pDis->hDC, &pDis->rcItem, pPage, Ui_IsSubDialogOpen(pPage) ? 0x10000 : 0);
      return 1;
    case STAMP_WATERMARK_LIST:
      DrawWatermarkItem(hPage, pDis);
      return 1;
    case 2116:
      Auth_DrawMarkedComboItem(hPage, pDis);
      return 1;
    case 1219: case 2192: case 2193: case 2215: case 2216: case 2523: case 2533:
      Hint_DrawStopIcons(hPage, nId, pDis, g_StopIconTable);
      return 1;
    case 2191:
      // The stop icons 2191 and 2194 are drawn only for models with the feature. The item still
      // counts as handled, so nothing else draws it.
      if (HasCopyProtect()) Hint_DrawStopIcons(hPage, nId, pDis, g_StopIconTable);
      return 1;
    case 2194:
      if (IsHeaderFooterModel()) Hint_DrawStopIcons(hPage, nId, pDis, g_StopIconTable);
      return 1;
    default:
      return 0;
  }
}

INT_PTR MeasureItem(HWND, MEASUREITEMSTRUCT *pMis) {
  switch (pMis->CtlID) {
    case STAMP_WATERMARK_LIST:  // rows as high as their icons
    case 2116:
    case 1272:
    case 1275:
      // All four owner-drawn controls get rows of 16 pixels.
      pMis->itemHeight = 16;
      return 1;
    default:
      return 0;
  }
}

// Apply saves the sheet's stores only when this page is the one that loaded them.
void Apply(HWND hPage, PageContext *pPage) { SaveSheetStores(hPage, pPage); }

INT_PTR Other(HWND hPage, UINT uMsg, WPARAM, LPARAM) {
  if (uMsg != WM_DESTROY) return 0;
  // The page context is fetched through Page_GetStoredContext, since no context is passed in here.
  PageWorkArea *pArea = Ui_GetPageWorkArea(Page_GetStoredContext(hPage));
  if (!pArea) return 1;
  // The face list and the preview are this page's own, so they are always freed.
  if (pArea->pFaceList) {
    Wm_FreeFaceList(pArea->pFaceList);
    GlobalFree(pArea->pFaceList);
    pArea->pFaceList = nullptr;
  }
  if (pArea->pWatermarkPreview) {
    GlobalFree(pArea->pWatermarkPreview);
    pArea->pWatermarkPreview = nullptr;
  }
  // The stores are freed only by their loader. hStoreSavePage is then cleared, so a later page can
  // load them again.
  if (pArea->hStoreSavePage == hPage) {
    Wm_FreeSheetWatermarks(pArea);
    if (pArea->pFormFiles) {
      if (IsSoftOverlay())
        Ovl_CloseFormFileList(pArea->pFormFiles);
      else
        Ovl_CloseDeviceFormList(pArea->pDeviceForms);
      pArea->pFormFiles = nullptr;
    }
    pArea->hStoreSavePage = nullptr;
  }
  return 1;
}

const PageHandlers kStampHandlers = {kTemplate, 4,     4000,        kHelpMap,  InitDialog, Command, DrawItem,
                                     MeasureItem, Apply, nullptr,   SetActive, Other,      Help,    nullptr};

}  // namespace

// ---- the watermark list

void Wm_FillPageList(HWND hPage, PageContext *pPage) {
  // Redraw is turned off while the list is rebuilt. Each row's data points at its entry in pOrder.
  HWND hList = GetDlgItem(hPage, STAMP_WATERMARK_LIST);
  if (!hList) return;
  const PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  SendMessageW(hList, WM_SETREDRAW, FALSE, 0);
  SendMessageW(hList, LB_RESETCONTENT, 0, 0);
  for (int i = 0; pArea && pArea->pOrder && i < pArea->nOrderCount; ++i) {
    WatermarkOrderEntry *pEntry = &pArea->pOrder[i];
    WCHAR szName[33] = {};
    // The name is copied into a zeroed local buffer, so LB_ADDSTRING gets a string that ends in a
    // zero.
    memcpy(szName, pEntry->szName, sizeof pEntry->szName);
    const LRESULT n = SendMessageW(hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szName));
    if (n >= 0) SendMessageW(hList, LB_SETITEMDATA, WPARAM(n), reinterpret_cast<LPARAM>(pEntry));
  }
  SendMessageW(hList, WM_SETREDRAW, TRUE, 0);
}

BOOL Wm_FindListRecord(HWND hPage, PageContext *pPage, int nPos, WatermarkRecord *pRecord) {
  const PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  const WatermarkOrderEntry *pEntry = OrderEntryAt(hPage, nPos);
  if (!pArea || !pEntry || !pRecord) return FALSE;
  WCHAR szName[33] = {};
  memcpy(szName, pEntry->szName, sizeof pEntry->szName);
  // nKind selects the shared list or the user list; the first record whose title matches is copied
  // out.
  const WatermarkList &list = pEntry->nKind ? pArea->SharedWatermarks : pArea->UserWatermarks;
  for (int i = 0; list.pRecords && i < list.nCount; ++i)
    if (Wm_TitleIs(&list.pRecords[i], szName)) {
      memcpy(pRecord, &list.pRecords[i], sizeof *pRecord);
      return TRUE;
    }
  return FALSE;
}

BOOL Wm_TakePageListSelection(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const LRESULT nSel = Page_ListSelection(hPage, STAMP_WATERMARK_LIST);
  WatermarkRecord wm;
  // When no record is found, WmkInfo and the position are both left as they were.
  if (!pRec || nSel < 0 || !Wm_FindListRecord(hPage, pPage, int(nSel), &wm)) return FALSE;
  StoreWatermark(pRec, wm);
  pRec->wWmkListPos = uint16_t(nSel);
  return TRUE;
}

void Wm_SelectPageListEntry(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return;
  const LRESULT nItems = Page_ListCount(hPage, STAMP_WATERMARK_LIST);
  // A position beyond the list is reset to 0, and the change is notified: position 5 with 3 rows
  // becomes 0. Position 0 stays 0, even on an empty list.
  if (pRec->wWmkListPos != 0 && LRESULT(pRec->wWmkListPos) >= nItems) {
    pRec->wWmkListPos = 0;
    Page_NotifyChanged(hPage, pPage, TRUE);
  }
  WatermarkRecord wm;
  if (Wm_FindListRecord(hPage, pPage, pRec->wWmkListPos, &wm)) {
    const WatermarkRecord current = CurrentWatermark(pRec);
    // The list's record is stored only when its title or text differs. When both match, the other
    // fields WmkInfo holds are kept.
    if (memcmp(wm.szWmkTitle, current.szWmkTitle, sizeof wm.szWmkTitle) != 0 ||
        memcmp(wm.szWmkStr, current.szWmkStr, sizeof wm.szWmkStr) != 0) {
      StoreWatermark(pRec, wm);
      Page_NotifyChanged(hPage, pPage, TRUE);
    }
  }
  Stamp_ApplyEnableRules(hPage, pPage);
  Page_ListSelect(hPage, STAMP_WATERMARK_LIST, pRec->wWmkListPos);
}

BOOL Wm_CheckPageTextFit(HWND hPage, PageContext *pPage) {
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return FALSE;
  const WatermarkRecord wm = CurrentWatermark(pRec);
  uint16_t sizes[WORKAREA_FIT_SIZES] = {};
  int nRows = 0;
  // Wm_FitSizes gives one size per resolution row. When it gives nothing, there is no warning and
  // no edit.
  if (!Wm_FitSizes(wm, sizes, &nRows)) return FALSE;
  const ResolutionRow *pRows = Model() ? Model()->ResolutionList : nullptr;
  if (!pRows) return FALSE;
  WCHAR szCaption[UI_MESSAGE_CCH] = {}, szText[UI_MESSAGE_CCH] = {}, szFormat[UI_MESSAGE_CCH] = {};
  WCHAR szLine[UI_MESSAGE_CCH] = {};
  BOOL bWarn = FALSE, bEdit = FALSE;
  Ui_GetMessageStr(251, szText, UI_MESSAGE_CCH);
  Ui_GetMessageStr(252, szFormat, UI_MESSAGE_CCH);
  size_t cch = std::char_traits<char16_t>::length(szText);
  // Rows end at nRows or at the model's first empty key. For example, with wSize 72, fit sizes 72
  // and 60 at 600 and 1200, and nResoV 1200: one line is added for 1200 and 60, the warning shows,
  // and TRUE is returned.
  for (int i = 0; i < nRows && pRows[i].szKey[0]; ++i) {
    if (sizes[i] == wm.wSize) continue;
    bWarn = TRUE;
    if (pRows[i].ResoV == pRec->nResoV) bEdit = TRUE;
    // The whole text is one message entry: a line that does not fit whole is
    // left out.
    Ui_FormatMessageInts(szLine, UI_MESSAGE_CCH, szFormat, pRows[i].ResoV, sizes[i]);
    const size_t cchLine = std::char_traits<char16_t>::length(szLine);
    // The test keeps one slot free for the terminating zero.
    if (cch + cchLine >= UI_MESSAGE_CCH) continue;
    memcpy(szText + cch, szLine, (cchLine + 1) * sizeof(WCHAR));
    cch += cchLine;
  }
  if (!bWarn) return FALSE;
  Ui_GetMessageStr(7, szCaption, UI_MESSAGE_CCH);
  MessageBoxW(hPage, szText, szCaption, MB_ICONWARNING);
  return bEdit;
}

// ---- the overlay list

void Ovl_FillPageList(HWND hPage, PageContext *pPage) {
  // The two combos are filled first, even in a layout without the overlay list.
  FillOverlayCombo(hPage, 1272, g_Opt_Ovl_Pages, g_OptRows_Ovl_Pages);
  FillOverlayCombo(hPage, 1275, g_Opt_Ovl_Placement, g_OptRows_Ovl_Placement);
  HWND hList = GetDlgItem(hPage, STAMP_OVERLAY_LIST);
  if (!hList) return;
  const PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  SendMessageW(hList, LB_RESETCONTENT, 0, 0);
  if (!pArea || !pArea->pFormFiles) return;
  WCHAR szText[2 * OVL_PATH_CCH] = {};
  if (IsSoftOverlay()) {
    for (FormFileNode *p = pArea->pFormFiles->pFirst; p; p = p->pNext) {
      FormHeaderInfo info = {};
      Form_GetHeaderInfo(p->Header, &info);
      info.szName[FORM_HEADER_NAME_CCH - 1] = 0;
      LPCWSTR pszFile = FileNameOf(p->pszPath);
      // A form file is shown as its file name, cut to 259 characters, followed by the header's
      // form name in brackets when it has one.
      if (info.szName[0])
        wsprintfW(szText, u"%.259s (%s)", pszFile, info.szName);
      else
        wsprintfW(szText, u"%.259s", pszFile);
      const LRESULT n = SendMessageW(hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szText));
      if (n >= 0) SendMessageW(hList, LB_SETITEMDATA, WPARAM(n), reinterpret_cast<LPARAM>(p));
    }
    return;
  }
  for (DeviceFormNode *p = pArea->pDeviceForms->pFirst; p; p = p->pNext) {
    if (!p->bListed) continue;
    WCHAR szName[OVL_DEVICE_NAME_CB] = {}, szComment[OVL_DEVICE_COMMENT_CB + 1] = {}, szPlace[48] = {};
    AnsiField(p->szName, sizeof p->szName, szName, OVL_DEVICE_NAME_CB);
    AnsiField(p->szComment, sizeof p->szComment, szComment, 65);
    // The location text is the model's row whose value equals the node's nLocation; without a
    // match the place stays blank.
    for (const OptionWideTextRow *pRow = Model() ? Model()->OvlFormLocationList : nullptr; pRow && pRow->szKey[0]; ++pRow)
      if (pRow->nValue == p->nLocation) {
        // The row's text is copied whole, and the last slot of the local buffer is then set to
        // zero.
        memcpy(szPlace, pRow->szText, sizeof pRow->szText);
        szPlace[47] = 0;
        break;
      }
    if (szComment[0])
      wsprintfW(szText, u"%s (%s) %s", szName, szComment, szPlace);
    else
      wsprintfW(szText, u"%s %s", szName, szPlace);
    const LRESULT n = SendMessageW(hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szText));
    if (n >= 0) SendMessageW(hList, LB_SETITEMDATA, WPARAM(n), reinterpret_cast<LPARAM>(p));
  }
}

BOOL Ovl_TakePageListSelection(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const LRESULT nSel = Page_ListSelection(hPage, STAMP_OVERLAY_LIST);
  // Without a selection, the record keeps its position.
  if (!pRec || nSel < 0) return FALSE;
  pRec->nFormListPos = int16_t(nSel);
  if (IsSoftOverlay()) return TRUE;
  const LRESULT data = Page_ListData(hPage, STAMP_OVERLAY_LIST, nSel);
  const auto *pNode = data == LB_ERR ? nullptr : reinterpret_cast<const DeviceFormNode *>(data);
  // For device forms the stored name is cleared first and then filled from the node: the field's
  // size less one byte, so it ends in a zero. Without a node the location comes from the default
  // record, and the name stays empty.
  memset(pRec->szOvlFname_PS, 0, sizeof pRec->szOvlFname_PS);
  if (pNode) {
    memcpy(pRec->szOvlFname_PS, pNode->szName, sizeof pRec->szOvlFname_PS - 1);
    pRec->dwOvlSrcType = pNode->nLocation;
  } else if (const OEMDEV *pDef = Ui_LoadDefaultOemDev(pPage)) {
    pRec->dwOvlSrcType = pDef->dwOvlSrcType;
  }
  return TRUE;
}

void Ovl_SelectPageListEntry(HWND hPage, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec || !GetDlgItem(hPage, STAMP_OVERLAY_LIST)) return;
  const LRESULT nItems = Page_ListCount(hPage, STAMP_OVERLAY_LIST);
  // As an LRESULT, -1 is below any count, so "no form" is kept. Only a position at or past the
  // count is reset: 4 with 2 rows becomes 0, and 4 with no rows becomes -1.
  if (LRESULT(pRec->nFormListPos) >= nItems) {
    pRec->nFormListPos = int16_t(nItems == 0 ? -1 : 0);
    Page_NotifyChanged(hPage, pPage, TRUE);
    Stamp_ApplyEnableRules(hPage, pPage);
    InvalidateRect(hPage, nullptr, TRUE);
  }
  Page_ListSelect(hPage, STAMP_OVERLAY_LIST, pRec->nFormListPos);
  SelectOverlayCombos(hPage, pRec);
}

void Stamp_ApplyEnableRules(HWND hPage, PageContext *pPage) {
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  const PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  // 1. The controls of the overlay-information layout by the overlay kind.
  const BOOL bSoft = IsSoftOverlay();
  // Each of these controls is shown for exactly one overlay kind.
  for (int nId : {1277, 1274, 1275}) Ui_ShowControl(hPage, nId, bSoft);
  for (int nId : {1143, 1210}) Ui_ShowControl(hPage, nId, !bSoft);
  if (pRec) {
    // 2-3. Header/footer and copy protect.
    const int nHeaderFooterRow = g_FeatureRemembered.nHeaderFooter;
    // The remembered feature row counts only when it is a valid index above 0. If that row is
    // disabled, the header/footer check, its combo and its button are all disabled.
    const BOOL bHeaderFooterOff =
        g_pFeatureRows && nHeaderFooterRow > 0 && nHeaderFooterRow < g_nFeatureRows && g_pFeatureRows[nHeaderFooterRow].bDisabled;
    if (bHeaderFooterOff) {
      for (int nId : {1202, 2116, 1162}) Disable(hPage, nId);
    } else {
      Enable(hPage, 2116, pRec->bHeadFooter);
      Enable(hPage, 1162, pRec->bHeadFooter);
    }
    Enable(hPage, 1166, pRec->bCopyProtect);
  }
  // 4.
  Page_EnableWebButton(hPage, pPage);
  if (pRec) {
    // 5. The watermark block.
    if (pRec->bWmk) {
      for (int nId : {STAMP_WATERMARK_LIST, 1056, 1054, 1234}) Enable(hPage, nId, TRUE);
      const WatermarkOrderEntry *pEntry = OrderEntryAt(hPage, pRec->wWmkListPos);
      // The edit button is closed to a user without admin rights on a shared watermark past the
      // built-in ones. With 5 built-ins, a shared entry at position 7 is locked.
      const BOOL bLocked = pArea && !pArea->bWatermarkAdmin && pRec->wWmkListPos >= pArea->nBuiltinWatermarks &&
                           pEntry && pEntry->nKind;
      Enable(hPage, 1255, !bLocked);
    } else {
      for (int nId : {STAMP_WATERMARK_LIST, 1255, 1056, 1054, 1234}) Disable(hPage, nId);
    }
    // 6. The overlay block.
    Enable(hPage, STAMP_OVERLAY_LIST, pRec->bOverlay);
    BOOL bMayCreate = TRUE, bMayOverlay = TRUE;
    OverlayCheckRights(pPage, pRec, &bMayCreate, &bMayOverlay);
    const BOOL bOverlayChecked = Page_IsChecked(hPage, 1205), bCreateChecked = Page_IsChecked(hPage, 1276);
    const BOOL bEmpty = OverlayListEmpty(hPage);
    // Create Form and Overlay exclude each other through their check boxes. The overlay check also
    // needs at least one listed form.
    Enable(hPage, 1276, bMayCreate && !bOverlayChecked);
    Enable(hPage, 1205, bMayOverlay && !bCreateChecked && !bEmpty);
    Enable(hPage, STAMP_OVERLAY_LIST, bOverlayChecked || bEmpty);
    Enable(hPage, 1279, !bCreateChecked);
    // 7. The stamps' setting buttons.
    Enable(hPage, 1162, pRec->bHeadFooter);
    Enable(hPage, 1166, pRec->bCopyProtect);
    // The date/time setting button is open when either stamp is on.
    Enable(hPage, 2115, pRec->DateTimePageNo.bDateTime || pRec->DateTimePageNo.bPageNo);
    if (IsNumberingModel()) Enable(hPage, 2339, pRec->bNumbering);
  }
  // 8.
  if (!Ui_CanChangeDocSettings(pPage))
    for (int nId : kLockList) Disable(hPage, nId);
}

INT_PTR Prc_DocWOProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // The UI module is loaded before the skeleton dispatches any message to the handlers.
  Ui_EnsureUiLoaded();
  return Page_RunSkeleton(&kStampHandlers, hPage, uMsg, wParam, lParam);
}
