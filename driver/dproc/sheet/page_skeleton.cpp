// The page skeleton and the change protocol: what every page procedure does
// with a message before its own handling, and how its handlers apply a user's
// change under the constraint engine.
#include "sheet/page_skeleton.h"

#include <cstring>
#include <string>

#include <win/winhelp.h>

#include "auth/auth_hooks.h"
#include "combo_hook.h"
#include "constraints/engine.h"
#include "dproc.h"
#include "hints.h"
#include "presets/preset_hooks.h"
#include "preview.h"
#include "queries.h"
#include "sheet/paper_lists.h"
#include "sheet_state.h"
#include "ui_tables.h"

namespace {

// Every step bit of the skeleton (0x3F). Initialize removes only the combo bit (0x2F).
constexpr DWORD kDocumentSteps = PAGE_STEP_TAB_TIPS | PAGE_STEP_PRESETS | PAGE_STEP_COMMON | PAGE_STEP_DEVICE_HOOK |
                                 PAGE_STEP_COMBO | PAGE_STEP_WARN_USER;

// BeginPaint and EndPaint always run, logo or not, so the update region is validated. The logo
// covers the client rectangle only when the device library fills the slot, the DC is valid and the
// page has a logo number.
INT_PTR Paint(const PageHandlers *pHandlers, HWND hPage) {
  PAINTSTRUCT ps = {};
  HDC hdc = BeginPaint(hPage, &ps);
  auto pfnLogo = reinterpret_cast<PFN_DrawLogoImage>(Ui_DeviceProcs().Slots[DDPROC_SLOT_DRAW_LOGO_IMAGE]);
  if (pfnLogo && hdc && pHandlers->nLogo) {
    RECT rc = {};
    GetClientRect(hPage, &rc);
    pfnLogo(hdc, hPage, &rc, pHandlers->nLogo);
  }
  EndPaint(hPage, &ps);
  return 1;
}

INT_PTR Notify(const PageHandlers *pHandlers, HWND hPage, const NMHDR *pHdr) {
  // Fetched before the null check on pHdr. The handlers below may receive a null context.
  PageContext *pPage = Page_GetStoredContext(hPage);
  if (!pHdr) return 0;
  switch (pHdr->code) {
    case PSN_HELP:
      // A nonzero pfnHelp ends the request. Otherwise the context topic opens when one is set.
      if (pHandlers->pfnHelp && pHandlers->pfnHelp(hPage, pPage)) return 0;
      if (pHandlers->dwHelpContext) Ui_ShowHelp(hPage, HELP_CONTEXT, pHandlers->dwHelpContext);
      return 0;
    case PSN_APPLY:
      if (pHandlers->pfnApply) pHandlers->pfnApply(hPage, pPage);
      // The plug-in apply callback runs on every PSN_APPLY, whether or not the page has its own
      // apply handler.
      Ui_PluginApplyNow(pPage, CPSUICB_REASON_APPLYNOW);
      return 0;
    case PSN_KILLACTIVE: {
      if (!pHandlers->pfnLeaveCheck) return 0;
      // bLeaveCheck is 1 exactly while pfnLeaveCheck runs and is 0 again before its answer is
      // used. Without a work area the check still runs.
      PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
      if (pArea) pArea->bLeaveCheck = 1;
      const int bKeep = pHandlers->pfnLeaveCheck(hPage, pPage);
      if (pArea) pArea->bLeaveCheck = 0;
      if (!bKeep) return 0;
      // A property sheet notification answers through DWLP_MSGRESULT; 1 there on PSN_KILLACTIVE
      // keeps the page active, and the procedure returns 1 so that value is read.
      SetWindowLongPtrW(hPage, DWLP_MSGRESULT, 1);
      return 1;
    }
    case PSN_SETACTIVE:
      return pHandlers->pfnSetActive ? pHandlers->pfnSetActive(hPage, pPage) : 0;
    default:
      if (pHandlers->pfnOtherNotify) pHandlers->pfnOtherNotify(hPage, pPage, pHdr);
      return 0;
  }
}

// Step 7: the common switch with the page's handlers.
INT_PTR OwnSwitch(const PageHandlers *pHandlers, HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      // lParam is the context the skeleton stored in DWLP_USER moments before.
      return pHandlers->pfnInitDialog
                 ? pHandlers->pfnInitDialog(hPage, reinterpret_cast<PageContext *>(lParam), wParam)
                 : 0;
    case WM_PAINT:
      return Paint(pHandlers, hPage);
    case WM_DRAWITEM:
      // A null DRAWITEMSTRUCT is answered 0 without calling the page.
      return pHandlers->pfnDrawItem && lParam
                 ? pHandlers->pfnDrawItem(hPage, Page_GetStoredContext(hPage), reinterpret_cast<DRAWITEMSTRUCT *>(lParam))
                 : 0;
    case WM_MEASUREITEM:
      return pHandlers->pfnMeasureItem && lParam
                 ? pHandlers->pfnMeasureItem(hPage, reinterpret_cast<MEASUREITEMSTRUCT *>(lParam))
                 : 0;
    case WM_NOTIFY:
      return Notify(pHandlers, hPage, reinterpret_cast<const NMHDR *>(lParam));
    case WM_HELP:
      // hItemHandle is the control help was asked for; HELP_WM_HELP takes the map of control and
      // help-id pairs.
      if (pHandlers->pHelpMap && lParam)
        Ui_ShowHelp(static_cast<HWND>(reinterpret_cast<const HELPINFO *>(lParam)->hItemHandle), HELP_WM_HELP,
                    reinterpret_cast<ULONG_PTR>(pHandlers->pHelpMap));
      return 0;
    case WM_CONTEXTMENU:
      if (pHandlers->pHelpMap)
        Ui_ShowHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(pHandlers->pHelpMap));
      return 0;
    case WM_COMMAND: {
      PageContext *pPage = Page_GetStoredContext(hPage);
      // Without a stored context, commands are answered 0 and never reach the page.
      if (!pPage || !pHandlers->pfnCommand) return 0;
      return pHandlers->pfnCommand(hPage, pPage, wParam, lParam);
    }
    default:
      // Unlike the other handlers, pfnOther gets no context.
      return pHandlers->pfnOther ? pHandlers->pfnOther(hPage, uMsg, wParam, lParam) : 0;
  }
}

// One toggle per guard. Being at namespace scope, they start at 0, and every page in the process
// shares them.
BOOL g_EnterToggles[PAGE_GUARD_COUNT];

}  // namespace

PageHooks Page_DefaultHooks() {
  // Aggregate initialisation fills the members in declaration order, so this list must keep
  // PageHooks' member order.
  return PageHooks{Hint_CreateTabTooltips,  Es_PresetComboProc, Page_HandleViewAndWebButtons,
                   Page_InstallPaperSizeLists, Page_FreePaperSizeLists, Ui_ComboHookProc,
                   Auth_WarnMissingUser, DoConstraints, DispHintControl, Es_MarkPresetModified};
}

// Built at static initialisation. Every skeleton and protocol call reads the entry at call time,
// so replacing an entry takes effect on the next message.
PageHooks g_PageHooks = Page_DefaultHooks();

// Example: 190 gives 0x3F, 161 gives 0x2F, 106 gives 0x29, 156 gives 0x18, and 107 gives 0x08.
DWORD Page_GetSkeletonSteps(int nTemplateId) {
  switch (nTemplateId) {
    case PAGE_TEMPLATE_BASICS:
    case PAGE_TEMPLATE_LAYOUT:
    case PAGE_TEMPLATE_OVERLAY:
    case PAGE_TEMPLATE_OVERLAY_NO_STAMPS:
    case PAGE_TEMPLATE_QUALITY_PAGE:
    case PAGE_TEMPLATE_FINISH:
    case PAGE_TEMPLATE_FINISH_BINDING:
    case PAGE_TEMPLATE_COVER:
    case PAGE_TEMPLATE_OTHER:
      return kDocumentSteps;
    case PAGE_TEMPLATE_INITIALIZE:
      return kDocumentSteps & ~DWORD(PAGE_STEP_COMBO);
    case PAGE_TEMPLATE_VERSION:
      return PAGE_STEP_TAB_TIPS | PAGE_STEP_DEVICE_HOOK | PAGE_STEP_WARN_USER;
    case PAGE_TEMPLATE_CONFIGURE:
    case PAGE_TEMPLATE_CONFIGURE_TRAYS:
    case PAGE_TEMPLATE_CONFIGURE_NO_PICTURE:
      return PAGE_STEP_DEVICE_HOOK | PAGE_STEP_COMBO;
    default:
      return PAGE_STEP_DEVICE_HOOK;
  }
}

PageContext *Page_GetStoredContext(HWND hPage) {
  return reinterpret_cast<PageContext *>(GetWindowLongPtrW(hPage, DWLP_USER));
}

int Page_GetShownTemplate(HWND hPage, int nFallback) {
  const LONG_PTR nId = hPage ? GetWindowLongPtrW(hPage, GWLP_ID) : 0;
  // Only 1 to 0xFFFF, the range of a numeric resource id, counts as a template. 0 (no identifier)
  // or a null window gives nFallback.
  return nId > 0 && nId <= 0xFFFF ? int(nId) : nFallback;
}

INT_PTR Page_RunSkeleton(const PageHandlers *pHandlers, HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (!pHandlers) return 0;
  if (uMsg == WM_INITDIALOG) {
    // Stored before any step runs, so every hook and handler of this WM_INITDIALOG can read it
    // through Page_GetStoredContext.
    SetWindowLongPtrW(hPage, DWLP_USER, lParam);
    // A page that a host added without the printer interface's trampoline
    // takes its template number as its identifier here, as that one does.
    const auto *pPage = reinterpret_cast<const PROPSHEETPAGEW *>(lParam);
    // Only numeric templates qualify. With PSP_DLGINDIRECT the union holds a template pointer
    // instead, and a string name has no number. LOWORD of an IS_INTRESOURCE value is the resource
    // number.
    if (pPage && !GetWindowLongPtrW(hPage, GWLP_ID) && !(pPage->dwFlags & PSP_DLGINDIRECT) &&
        pPage->pszTemplate && IS_INTRESOURCE(pPage->pszTemplate))
      SetWindowLongPtrW(hPage, GWLP_ID, LOWORD(reinterpret_cast<ULONG_PTR>(pPage->pszTemplate)));
  }
  // Read after the identifier may have been set, so even WM_INITDIALOG sees the stored id. The id
  // chooses the steps for every message of the page.
  const int nTemplateId = Page_GetShownTemplate(hPage, pHandlers->nTemplateId);
  const DWORD dwSteps = Page_GetSkeletonSteps(nTemplateId);

  const PageHooks &hooks = g_PageHooks;
  // Steps run in bit order. Tab tips and the user warning act only at WM_INITDIALOG.
  if ((dwSteps & PAGE_STEP_TAB_TIPS) && uMsg == WM_INITDIALOG) hooks.pfnTabTooltips(hPage);
  if (dwSteps & PAGE_STEP_PRESETS) hooks.pfnPresetCombo(hPage, uMsg, wParam, lParam);
  if (dwSteps & PAGE_STEP_COMMON) {
    // This hook is given the handlers' own id, which can differ from the shown nTemplateId used
    // for the steps and the device hook.
    hooks.pfnViewAndWebButtons(pHandlers->nTemplateId, hPage, uMsg, wParam, lParam);
    if (uMsg == WM_INITDIALOG) hooks.pfnInstallPaperLists(hPage, WM_INITDIALOG, wParam, lParam);
    if (uMsg == WM_DESTROY) hooks.pfnFreePaperLists(hPage, lParam);
  }
  if (dwSteps & PAGE_STEP_DEVICE_HOOK) {
    INT_PTR result = 0;
    // A message the device hook handled returns its result here: the combo hook, the user warning
    // and the page's own switch never see it.
    if (Page_RunDeviceHook(nTemplateId, hPage, uMsg, wParam, lParam, &result)) return result;
  }
  if (dwSteps & PAGE_STEP_COMBO) hooks.pfnComboHook(hPage, uMsg, wParam, lParam);
  if ((dwSteps & PAGE_STEP_WARN_USER) && uMsg == WM_INITDIALOG) hooks.pfnWarnMissingUser(hPage, wParam, lParam);
  return OwnSwitch(pHandlers, hPage, uMsg, wParam, lParam);
}

// ---- the change protocol

namespace {

BYTE *OverrideSlot(PageWorkArea *pArea, const PageChangeMember &member) {
  // The slot is a flag byte followed by cbValue bytes at offset nOverrideSlot, and it must lie
  // wholly inside PreviewOverrides. Example: offset 10 with a 4-byte value needs 15 bytes.
  // PAGE_NO_OVERRIDE (-1) always gives null.
  if (!pArea || member.nOverrideSlot < 0 ||
      size_t(member.nOverrideSlot) + 1 + size_t(member.cbValue) > sizeof(PreviewOverrides))
    return nullptr;
  return reinterpret_cast<BYTE *>(&pArea->Overrides) + member.nOverrideSlot;
}

}  // namespace

BOOL Page_AskChangeQuestion(int nEntry) {
  WCHAR szCaption[MESSAGE_ENTRY_CCH] = {}, szText[2 * MESSAGE_ENTRY_CCH] = {};
  Ui_CopyMessageEntry(MSG_CHANGE, 0, szCaption, MESSAGE_ENTRY_CCH);
  Ui_CopyMessageEntry(MSG_CHANGE, 1, szText, MESSAGE_ENTRY_CCH);
  // The chosen entry is appended at the end of entry 1's text, into the room the doubled buffer
  // has left after it. Newlines are expanded only after both parts are joined.
  const size_t cch = std::char_traits<char16_t>::length(szText);
  Ui_CopyMessageEntry(MSG_CHANGE, nEntry, szText + cch, DWORD(2 * MESSAGE_ENTRY_CCH - cch));
  Ui_ExpandNewlines(szText);
  return MessageBoxW(GetActiveWindow(), szText, szCaption, MB_ICONQUESTION | MB_YESNO) == IDYES;
}

void Page_NotifyChanged(HWND hPage, PageContext *pPage, BOOL bMarkPreset) {
  // The page's parent is its property sheet; PSM_CHANGED tells the sheet that this page has
  // changed. The preset mark is given the record from Ui_GetOemDev.
  SendMessageW(GetParent(hPage), PSM_CHANGED, reinterpret_cast<WPARAM>(hPage), 0);
  if (bMarkPreset) g_PageHooks.pfnMarkPresetModified(hPage, Ui_GetOemDev(pPage));
}

int Page_RunChangeProtocol(const PageChange *pChange, BOOL *pbChanged) {
  // Cleared first, so every early return reports no change.
  if (pbChanged) *pbChanged = FALSE;
  if (!pChange || pChange->nMembers < 1 || pChange->nMembers > PAGE_CHANGE_MAX_MEMBERS || !pChange->pfnRead)
    return PAGE_CHANGE_NOT_READ;
  constexpr int kMaxValue = 16;
  BYTE Old[PAGE_CHANGE_MAX_MEMBERS][kMaxValue] = {};
  for (int i = 0; i < pChange->nMembers; ++i) {
    const PageChangeMember &m = pChange->Members[i];
    // Every member is checked before anything is copied, so a refusal leaves the members and the
    // work area untouched. The 16-byte limit matches the Old buffers.
    if (!m.pValue || m.cbValue <= 0 || m.cbValue > kMaxValue) return PAGE_CHANGE_NOT_READ;
  }
  // 1-2: remember, and let the previews keep drawing the old state.
  PageWorkArea *pArea = Ui_GetPageWorkArea(pChange->pPage);
  for (int i = 0; i < pChange->nMembers; ++i) {
    const PageChangeMember &m = pChange->Members[i];
    memcpy(Old[i], m.pValue, size_t(m.cbValue));
    if (BYTE *pSlot = OverrideSlot(pArea, m)) {
      pSlot[0] = 1;
      memcpy(pSlot + 1, Old[i], size_t(m.cbValue));
    }
  }
  // Zeroes the flag and the value bytes. It runs on every path from here on, so no slot stays
  // flagged once the protocol returns.
  auto clearSlots = [&] {
    for (int i = 0; i < pChange->nMembers; ++i)
      if (BYTE *pSlot = OverrideSlot(pArea, pChange->Members[i])) memset(pSlot, 0, 1 + size_t(pChange->Members[i].cbValue));
  };
  // 3: read; a refused read changes nothing.
  if (!pChange->pfnRead(pChange)) {
    // The read may have written some members before it refused, so all of them are restored.
    for (int i = 0; i < pChange->nMembers; ++i) memcpy(pChange->Members[i].pValue, Old[i], size_t(pChange->Members[i].cbValue));
    clearSlots();
    return PAGE_CHANGE_NOT_READ;
  }
  // 4-5: the engine, and the revert on a refusal or a conflict.
  const int nResult = g_PageHooks.pfnDoConstraints(0, pChange->hPage, pChange->hTooltip, pChange->wControl, -1, 0);
  // Edit fields revert only on CST_RESULT_REFUSED; other controls revert on CST_RESULT_CONFLICT
  // too. Any other result keeps the values that were read.
  const BOOL bRevert = pChange->bEditField ? nResult == CST_RESULT_REFUSED
                                            : (nResult == CST_RESULT_REFUSED || nResult == CST_RESULT_CONFLICT);
  if (bRevert) {
    for (int i = 0; i < pChange->nMembers; ++i) memcpy(pChange->Members[i].pValue, Old[i], size_t(pChange->Members[i].cbValue));
    // Reselect runs after the restore, so the control shows the old value again.
    if (pChange->pfnReselect) pChange->pfnReselect(pChange);
    if (pChange->bEditField) {
      // Focus returns to the edit field (WM_NEXTDLGCTL with a handle), and DWLP_MSGRESULT is set
      // to 1 for the message being handled.
      if (HWND hEdit = GetDlgItem(pChange->hPage, pChange->wControl))
        SendMessageW(pChange->hPage, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hEdit), TRUE);
      SetWindowLongPtrW(pChange->hPage, DWLP_MSGRESULT, 1);
    }
  }
  // 6-8.
  clearSlots();
  g_PageHooks.pfnDispHintControl(pChange->hPage, pChange->pPage, pChange->nTemplateId);
  // Only Members[0] decides a real change. A revert restores its saved bytes, so a reverted change
  // is never reported and sends no PSM_CHANGED.
  const BOOL bChanged = memcmp(pChange->Members[0].pValue, Old[0], size_t(pChange->Members[0].cbValue)) != 0;
  if (bChanged) Page_NotifyChanged(pChange->hPage, pChange->pPage, pChange->bMarkPreset);
  if (pbChanged) *pbChanged = bChanged;
  // 9.
  if (pChange->pfnRefresh) pChange->pfnRefresh(pChange);
  if (pChange->nPictureId)
    if (HWND hPicture = GetDlgItem(pChange->hPage, pChange->nPictureId)) InvalidateRect(hPicture, nullptr, TRUE);
  InvalidateRect(pChange->hPage, nullptr, TRUE);
  // The engine's result is returned even after a revert, so callers can tell a refusal from a
  // conflict.
  return nResult;
}

namespace {

BOOL ReadCheckBox(const PageChange *pChange) {
  *static_cast<uint8_t *>(pChange->Members[0].pValue) = IsDlgButtonChecked(pChange->hPage, pChange->wControl) == BST_CHECKED;
  return TRUE;
}
void RecheckBox(const PageChange *pChange) {
  CheckDlgButton(pChange->hPage, pChange->wControl,
                 *static_cast<const uint8_t *>(pChange->Members[0].pValue) ? BST_CHECKED : BST_UNCHECKED);
}

}  // namespace

int Page_RunCheckBoxChange(HWND hPage, PageContext *pPage, HWND hTooltip, int nHintTemplate, int nId,
                           uint8_t *pMember, void (*pfnRefresh)(const PageChange *pChange)) {
  // The zero initialisation leaves bEditField FALSE (a conflict reverts too), nPictureId 0 and
  // pContext null.
  PageChange change = {};
  change.hPage = hPage;
  change.pPage = pPage;
  change.hTooltip = hTooltip;
  change.nTemplateId = nHintTemplate;
  change.wControl = WORD(nId);
  change.nMembers = 1;
  change.Members[0] = {pMember, 1, PAGE_NO_OVERRIDE};
  change.bMarkPreset = TRUE;
  change.pfnRead = ReadCheckBox;
  change.pfnReselect = RecheckBox;
  change.pfnRefresh = pfnRefresh;
  return Page_RunChangeProtocol(&change, nullptr);
}

// ---- detail dialogs and the Enter-key guard

BOOL Page_RunDeviceHook(int nTemplateId, HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, INT_PTR *pResult) {
  auto pfnHook = reinterpret_cast<PFN_DDProc_DlgProc>(Ui_DeviceProcs().Slots[DDPROC_SLOT_DLG_PROC]);
  if (!pfnHook) return FALSE;
  BOOL bHandled = FALSE;
  // bHandled starts FALSE, so a hook that never sets it counts as not handled and its result is
  // dropped.
  const INT_PTR result = pfnHook(nTemplateId, hWnd, uMsg, wParam, lParam, &bHandled);
  if (!bHandled) return FALSE;
  *pResult = result;
  return TRUE;
}

INT_PTR Page_RunSubDialog(HWND hOwner, PageContext *pPage, int nTemplate, DLGPROC pfnDialog) {
  // The flag is raised before the modal run and lowered after MyDialogBox returns, whatever the
  // result. The context goes as its last argument.
  Ui_SetSubDialogOpen(pPage, 1);
  const INT_PTR result = MyDialogBox(g_UiModule.hDlgRes, hOwner, nTemplate, pfnDialog, reinterpret_cast<LPARAM>(pPage));
  Ui_SetSubDialogOpen(pPage, 0);
  return result;
}

BOOL Page_EnterGuardAllows(PageEnterGuard guard) {
  // An out-of-range guard always allows.
  if (guard < 0 || guard >= PAGE_GUARD_COUNT) return TRUE;
  // A negative GetKeyState (high bit set) means Enter is down.
  if (GetKeyState(VK_RETURN) >= 0) return TRUE;
  const BOOL bWas = g_EnterToggles[guard];
  g_EnterToggles[guard] = !bWas;
  // With Enter down, successive calls return TRUE, FALSE, TRUE and so on. The first call after a
  // reset returns TRUE.
  return !bWas;
}

void Page_ResetEnterGuards() { memset(g_EnterToggles, 0, sizeof(g_EnterToggles)); }
