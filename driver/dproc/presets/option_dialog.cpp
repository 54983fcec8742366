// The Easy Set Option Setting dialog: which groups of settings a preset
// restores when it is applied (its restore mask, one check box a byte).
#include <win/windows.h>
#include <win/winhelp.h>

#include <cstring>

#include "dialog_helpers.h"
#include "dproc.h"
#include "presets/preset_dialogs.h"
#include "queries.h"
#include "sheet/page_skeleton.h"
#include "ui_queries.h"
#include "ui_tables.h"
#include "user_key.h"

namespace {

// Box kSizeBox + i shows mask byte i for i from 0 to 6, so kSharingBox (kSizeBox + 6) shows byte
// 6.
constexpr int kSizeBox = 1920, kSharingBox = 1926, kColorProfileBox = 1928, kSelectAll = 1034, kDefault = 1032,
              kHelp = 9;
// Check boxes 1920 to 1926 show mask bytes 0 to 6.
constexpr int kMaskBoxes = 7;
constexpr DWORD kNoHelp = DWORD(-1);
// Pairs of control id and help context id, ended by a zero pair, handed to Es_ShowControlHelp for
// WM_HELP and WM_CONTEXTMENU; control 1919 maps to kNoHelp.
const DWORD kHelpMap[] = {1919, kNoHelp, 1920, 9846, 1921, 9847, 1922, 9848, 1923, 9849, 1924, 9850,
                          1925, 9851,    1926, 9852, 1034, 9853, 1032, 9510, 0,    0};

// The request Init stored in DWLP_USER; null before WM_INITDIALOG has run or when the dialog was
// opened with a null parameter.
PresetOptionRequest *Request(HWND hDlg) {
  return reinterpret_cast<PresetOptionRequest *>(GetWindowLongPtrW(hDlg, DWLP_USER));
}

// The mask into the boxes; a user without administration rights sees
// Sharing too unchecked.
void ShowMask(HWND hDlg, const BYTE *pbMask, BOOL bAdmin) {
  for (int i = 0; i < kMaskBoxes; ++i)
    CheckDlgButton(hDlg, kSizeBox + i, pbMask[i] ? BST_CHECKED : BST_UNCHECKED);
  // This runs after the loop, so a mask with byte 6 set, such as the all-ones mask of Select All,
  // still shows Sharing unchecked to a non-administrator.
  if (!bAdmin) CheckDlgButton(hDlg, kSharingBox, BST_UNCHECKED);
}

INT_PTR Init(HWND hDlg, PresetOptionRequest *pRequest) {
  // Stored before anything else so that later WM_COMMAND handling can reach the request through
  // Request.
  SetWindowLongPtrW(hDlg, DWLP_USER, reinterpret_cast<LONG_PTR>(pRequest));
  ReplaceDlgDispStringCmnItem(hDlg, g_DispStr_Property_0, 0, nullptr);
  ReplaceDlgDispString(hDlg, g_DispStr_Dlg_EasySetOpt);
  ShowWindow(GetDlgItem(hDlg, kColorProfileBox), SW_HIDE);
  // Without a request there is no administrator check: the boxes show an all-zero mask and Sharing
  // is disabled.
  const BOOL bAdmin = pRequest && Es_IsPrinterAdmin(pRequest->pPage);
  BYTE mask[PRESET_MASK_BYTES] = {};
  if (pRequest && pRequest->pbMask) memcpy(mask, pRequest->pbMask, sizeof mask);
  ShowMask(hDlg, mask, bAdmin);
  EnableWindow(GetDlgItem(hDlg, kSharingBox), bAdmin);
  const DeviceModel *pModel = g_pDeviceModel;
  // The boxes for features the model lacks are only hidden; Store still writes their bytes from
  // whatever check state they show.
  if (!pModel || !pModel->PaperSourceTraySetting) ShowWindow(GetDlgItem(hDlg, 1922), SW_HIDE);
  if (!pModel || pModel->Overlay_DlgType != 1) ShowWindow(GetDlgItem(hDlg, 1923), SW_HIDE);
  if (!pModel || !pModel->PerPageSetting) ShowWindow(GetDlgItem(hDlg, 1924), SW_HIDE);
  return TRUE;
}

// OK: bytes 0 to 5 as the boxes show them (hidden ones included), byte 6
// only for an administrator, byte 7 never.
void Store(HWND hDlg, const PresetOptionRequest *pRequest) {
  if (!pRequest || !pRequest->pbMask) return;
  BYTE *pbMask = pRequest->pbMask;
  // i runs from 0 to 5, and each byte becomes exactly 1 or 0 whatever nonzero value it held
  // before.
  for (int i = 0; i < kMaskBoxes - 1; ++i) pbMask[i] = IsDlgButtonChecked(hDlg, kSizeBox + i) == BST_CHECKED;
  // For a non-administrator, byte 6 keeps whatever value the caller's mask already held.
  if (Es_IsPrinterAdmin(pRequest->pPage)) pbMask[6] = IsDlgButtonChecked(hDlg, kSharingBox) == BST_CHECKED;
}

INT_PTR Command(HWND hDlg, WPARAM wParam) {
  PresetOptionRequest *pRequest = Request(hDlg);
  switch (LOWORD(wParam)) {
    case kDefault:
    case kSelectAll: {
      if (LOWORD(wParam) == kDefault) Ui_FocusControl(hDlg, kDefault);
      BYTE mask[PRESET_MASK_BYTES];
      // Select All fills every byte with 1 and Default fills them with 0; only the boxes change,
      // and the request's mask is written on OK alone.
      memset(mask, LOWORD(wParam) == kSelectAll ? 1 : 0, sizeof mask);
      ShowMask(hDlg, mask, pRequest && Es_IsPrinterAdmin(pRequest->pPage));
      return TRUE;
    }
    case IDOK:
      Store(hDlg, pRequest);
      EndDialog(hDlg, 1);
      return TRUE;
    case IDCANCEL:
      EndDialog(hDlg, 2);
      return TRUE;
    case kHelp:
      Ui_ShowHelp(hDlg, HELP_CONTEXT, 9845);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

INT_PTR CALLBACK Es_OptionDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  INT_PTR nResult = 0;
  // The device hook sees each message first; when it reports the message handled, its nResult is
  // returned and the switch below is skipped.
  if (Page_RunDeviceHook(DLG_TEMPLATE_EASY_SET_OPT, hDlg, uMsg, wParam, lParam, &nResult)) return nResult;
  switch (uMsg) {
    case WM_INITDIALOG:
      return Init(hDlg, reinterpret_cast<PresetOptionRequest *>(lParam));
    case WM_COMMAND:
      return Command(hDlg, wParam);
    case WM_HELP:
    case WM_CONTEXTMENU:
      return Es_ShowControlHelp(uMsg, wParam, lParam, kHelpMap);
    default:
      return FALSE;
  }
}

INT_PTR Es_RunOptionDialogForHost(HWND hOwner, PROPSHEETPAGEW *pPage) {
  if (!pPage) return -1;
  // The dialog edits a zeroed local mask that lives only for this call; the host gets back only
  // the end code (1 OK, 2 Cancel), or -1 for a null page.
  BYTE mask[PRESET_MASK_BYTES] = {};
  PresetOptionRequest request = {reinterpret_cast<PageContext *>(pPage), mask};
  return DialogBoxParamW(pPage->hInstance, MAKEINTRESOURCEW(DLG_TEMPLATE_EASY_SET_OPT), hOwner, Es_OptionDlgProc,
                         reinterpret_cast<LPARAM>(&request));
}
