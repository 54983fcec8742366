// The Attestation Setting, Email Setting and Department Setting dialogs of
// the Initialize page.
#include "dialogs/identity.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include <win/winhelp.h>
#include <win/winnls.h>

#include "crypt_text.h"
#include "dialog_helpers.h"
#include "dialogs/detail_front.h"
#include "dproc.h"
#include "edit_rules.h"
#include "hints.h"
#include "queries.h"
#include "sheet/ansi_text.h"
#include "sheet/page_items.h"
#include "sheet_state.h"
#include "text_fields.h"
#include "ui_tables.h"

namespace {

// Control ID of the Default button, which all three dialogs route to their own default handler and
// list among the controls locked without rights.
constexpr int kDefaultButton = 1032;
constexpr DWORD kNone = DWORD(-1);

// The dialog's tooltip window, the last opened instance's.
HWND g_hIdentityTooltip;

// The first steps every one of the three dialogs takes at WM_INITDIALOG,
// before it shows its members.
void InitCommon(HWND hDlg, PageContext *pPage, const DispStringRow *pTexts, int nTemplate) {
  // The cancel backup is taken last, after the constraint check and hints have run, so Cancel
  // restores the record as it stood once the dialog was fully set up.
  ReplaceDlgDispStringCmnItem(hDlg, g_DispStr_Property_0, 0, nullptr);
  ReplaceDlgDispString(hDlg, pTexts);
  Hint_RecreateStopIconTooltips(hDlg);
  // Only one handle is kept, so each opened dialog overwrites it; OnUserType later checks
  // constraints against whichever tooltip was created last.
  g_hIdentityTooltip = Hint_CreateTooltipWindow(hDlg);
  Hint_StoreStopIconRects(hDlg, g_StopIconTable);
  Dlg_CheckConstraints(hDlg, g_hIdentityTooltip, 0);
  Dlg_ShowHints(hDlg, pPage, nTemplate);
  Dlg_TakeCancelBackup(pPage);
}

// The hint icon, and the stop icons of the dialog's table.
BOOL DrawItem(HWND hDlg, LPARAM lParam) {
  const auto *pDis = reinterpret_cast<const DRAWITEMSTRUCT *>(lParam);
  if (!pDis) return FALSE;
  // Control 1015 is the hint icon and 1881 the stop-icon table; any other owner-drawn item returns
  // FALSE and is left to default handling.
  if (pDis->CtlID == 1015) {
    Hint_DrawHintIcon(hDlg, pDis);
    return TRUE;
  }
  if (pDis->CtlID == 1881) {
    Hint_DrawStopIcons(hDlg, 1881, pDis, g_StopIconTable);
    return TRUE;
  }
  return FALSE;
}

// The text of a wide edit, at most cch - 1 units.
std::u16string EditText(HWND hDlg, int nId, int cch) {
  // The buffer holds cch units, and GetDlgItemTextW writes a terminator in the last one, so cch 81
  // yields at most 80 characters; the string is then shrunk to the count actually copied, and a
  // negative or zero count gives an empty string.
  std::u16string text(size_t(cch), u'\0');
  const int got = GetDlgItemTextW(hDlg, nId, text.data(), cch);
  text.resize(size_t(got > 0 ? got : 0));
  return text;
}

// The deciphered text of a cipher field into a buffer of cbField bytes
// (empty when there is no cipher or it cannot be deciphered).
void Decipher(HANDLE hPrinter, const BYTE *pField, int cbField, int cbCipher, char *pPlain) {
  // The whole buffer is zeroed first, so every early return leaves an empty text; a length of
  // zero, a negative length or one larger than the field is rejected before anything is copied.
  memset(pPlain, 0, size_t(cbField));
  if (cbCipher <= 0 || cbCipher > cbField) return;
  memcpy(pPlain, pField, size_t(cbCipher));
  // Deciphering happens in place, with cbField as capacity, and returns the plain text length.
  const int cbText = Crypt_DecryptText(hPrinter, reinterpret_cast<BYTE *>(pPlain), cbCipher, cbField);
  // The text must leave room for a terminator: with cbField 81, lengths 1 to 80 are kept and
  // anything else wipes the buffer.
  if (cbText <= 0 || cbText >= cbField) {
    SecureZeroMemory(pPlain, size_t(cbField));
    return;
  }
  // Zeroing past the text removes leftover cipher bytes and terminates the string.
  memset(pPlain + cbText, 0, size_t(cbField - cbText));
}

constexpr int kMaxSecret = 81;  // the larger of the two password fields

// Whether the edit's text differs from the deciphered field in its first
// cbCompare bytes.
BOOL PasswordDiffers(HWND hDlg, int nEdit, HANDLE hPrinter, const BYTE *pField, int cbField, int cbCipher,
                     int cbCompare) {
  // Both buffers hold kMaxSecret bytes, so cbField must not exceed 81.
  char szField[kMaxSecret], szEdit[kMaxSecret];
  Decipher(hPrinter, pField, cbField, cbCipher, szField);
  Page_ReadAnsiField(hDlg, nEdit, szEdit, cbField);
  // Both buffers end in zero bytes within cbField, so strncmp stops at the shorter text or at
  // cbCompare bytes, whichever comes first.
  const BOOL bDiffers = strncmp(szField, szEdit, size_t(cbCompare)) != 0;
  SecureZeroMemory(szField, sizeof szField);
  SecureZeroMemory(szEdit, sizeof szEdit);
  return bDiffers;
}

// The recorded user's name of a record (a wide text in a packed record),
// and a name stored into it (cleared first, at most 80 characters).
constexpr int kNameCch = 81;
void UserNameOf(const OEMDEV *pRec, WCHAR (&szName)[kNameCch]) {
  // The name is copied from its byte offset because the record is packed, and the last unit is
  // forced to zero so that a full 81-unit copy is always terminated.
  memcpy(szName, reinterpret_cast<const BYTE *>(pRec) + offsetof(OEMDEV, szRecipientUserName), sizeof szName);
  szName[kNameCch - 1] = 0;
}
void StoreUserName(OEMDEV *pRec, const std::u16string &name) {
  BYTE *pField = reinterpret_cast<BYTE *>(pRec) + offsetof(OEMDEV, szRecipientUserName);
  // All 81 units are cleared first, then at most 80 are copied, so a 100-character name keeps its
  // first 80 characters and still ends in a zero.
  memset(pField, 0, kNameCch * sizeof(WCHAR));
  memcpy(pField, name.data(), std::min<size_t>(name.size(), kNameCch - 1) * sizeof(WCHAR));
}

// ---- Attestation Setting

constexpr int kAttestation = IDENTITY_TEMPLATE_ATTESTATION;
constexpr int kPublic = 1871, kRecorded = 1872, kUserName = 1874, kUserPassword = 2028;
constexpr int kNameLimit = 80, kUserPasswordLimit = 64;
// Controls that Dlg_DisableWithoutRights turns off when the user lacks rights.
constexpr int kAttestationLocked[] = {kPublic, kRecorded, kUserName, kUserPassword, kDefaultButton};
// Pairs of control ID and help context, ending with a zero pair.
const DWORD kAttestationHelp[] = {1871, 13100, 1872, 13110, 1873, 13120, 1874, 13120, 1340, 13130, 2028, 13130,
                                  1015, kNone, 1016, kNone, 1069, kNone, 1032, 9510,  0,    0};

void ShowUserType(HWND hDlg, const OEMDEV *pRec) {
  // A type of 0 is the public user; any other value checks the recorded-user radio.
  Page_CheckItem(hDlg, kPublic, pRec->nRecipientUserType == 0);
  Page_CheckItem(hDlg, kRecorded, pRec->nRecipientUserType != 0);
}

void ShowUserName(HWND hDlg, const OEMDEV *pRec) {
  WCHAR szName[kNameCch];
  UserNameOf(pRec, szName);
  SetDlgItemTextW(hDlg, kUserName, szName);
}

void RefreshAttestation(HWND hDlg, PageContext *pPage) {
  const OEMDEV *pRec = Ui_GetOemDev(pPage);
  // With no record, the dialog behaves as for the public user and both edits are disabled.
  const BOOL bRecorded = pRec && pRec->nRecipientUserType != 0;
  Ui_EnableIfVisible(GetDlgItem(hDlg, kUserName), bRecorded);
  Ui_EnableIfVisible(GetDlgItem(hDlg, kUserPassword), bRecorded);
  // The rights check runs after the enabling, so it can still disable edits that the user type
  // would enable.
  Dlg_DisableWithoutRights(hDlg, pPage, kAttestationLocked);
}

BOOL InitAttestation(HWND hDlg, PageContext *pPage) {
  InitCommon(hDlg, pPage, g_DispStr_Dlg_UserAuthenticationSetting, kAttestation);
  // The limits are set before the stored texts are shown.
  Ui_LimitEditText(hDlg, pPage, kUserName, kNameLimit);
  Ui_LimitEditText(hDlg, pPage, kUserPassword, kUserPasswordLimit);
  if (const OEMDEV *pRec = Ui_GetOemDev(pPage)) {
    ShowUserType(hDlg, pRec);
    ShowUserName(hDlg, pRec);
    // The stored cipher is deciphered and put into the password edit.
    Identity_ShowPassword(hDlg, kUserPassword, Ui_GetPrinterHandle(pPage), pRec->byRecipientPassword,
                          int(sizeof pRec->byRecipientPassword), int(pRec->nRecipientPasswordLen));
  }
  RefreshAttestation(hDlg, pPage);
  return TRUE;
}

BOOL OnUserType(HWND hDlg, PageContext *pPage, int nRadio) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  if (!pRec) return TRUE;
  // The new type is written first so the constraint check sees it; if the check refuses, the old
  // type and its radio button come back.
  const uint8_t nOld = pRec->nRecipientUserType;
  pRec->nRecipientUserType = Page_IsChecked(hDlg, kPublic) ? 0 : 1;
  if (Dlg_IsRefused(Dlg_CheckConstraints(hDlg, g_hIdentityTooltip, nRadio))) {
    pRec->nRecipientUserType = nOld;
    ShowUserType(hDlg, pRec);
  }
  RefreshAttestation(hDlg, pPage);
  return TRUE;
}

// The edit-field check on leaving of a field the user can edit; the fields
// of the public user are disabled and keep what is stored, so an empty name
// there does not hold the dialog.
BOOL FieldPasses(HWND hDlg, PageContext *pPage, int nId, int nLimit) {
  // A disabled edit passes without validation; an enabled one must pass Ui_ValidateEditOnKillFocus
  // against its limit.
  return !IsWindowEnabled(GetDlgItem(hDlg, nId)) || Ui_ValidateEditOnKillFocus(hDlg, pPage, nId, 0, 0, 0, nLimit);
}

BOOL OnAttestationOk(HWND hDlg, PageContext *pPage) {
  // Both edits are checked before anything is written, so a refused OK leaves the record untouched
  // and the dialog open.
  if (!FieldPasses(hDlg, pPage, kUserName, kNameLimit) || !FieldPasses(hDlg, pPage, kUserPassword, kUserPasswordLimit))
    return TRUE;
  if (OEMDEV *pRec = Ui_GetOemDev(pPage)) {
    // A cch of kNameLimit + 1 reads at most 80 characters, matching what StoreUserName keeps.
    StoreUserName(pRec, EditText(hDlg, kUserName, kNameLimit + 1));
    // The returned cipher length becomes the stored password length, and 0 means the field was
    // cleared.
    pRec->nRecipientPasswordLen = int16_t(Identity_StorePassword(
        hDlg, kUserPassword, Ui_GetPrinterHandle(pPage), pRec->byRecipientPassword, int(sizeof pRec->byRecipientPassword)));
  }
  EndDialog(hDlg, IDOK);
  return TRUE;
}

BOOL OnAttestationDefault(HWND hDlg, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const OEMDEV *pDef = Ui_LoadDefaultOemDev(pPage);
  if (!pRec || !pDef) return TRUE;
  // The type is always reset, while the name and password are rewritten only when the edit differs
  // from the default, so unchanged edits are not reset.
  pRec->nRecipientUserType = pDef->nRecipientUserType;
  WCHAR szDefault[kNameCch];
  UserNameOf(pDef, szDefault);
  if (EditText(hDlg, kUserName, kNameLimit + 1) != std::u16string(szDefault)) {
    StoreUserName(pRec, szDefault);
    ShowUserName(hDlg, pRec);
  }
  const HANDLE hPrinter = Ui_GetPrinterHandle(pPage);
  const int cbDefault = int(pDef->nRecipientPasswordLen);
  // Comparison covers the first kNameLimit (80) bytes of the deciphered default and of the edit's
  // ANSI text.
  if (PasswordDiffers(hDlg, kUserPassword, hPrinter, pDef->byRecipientPassword, int(sizeof pDef->byRecipientPassword),
                      cbDefault, kNameLimit)) {
    // The default's cipher bytes and length are copied as they are, with no new enciphering.
    memcpy(pRec->byRecipientPassword, pDef->byRecipientPassword, sizeof pRec->byRecipientPassword);
    pRec->nRecipientPasswordLen = int16_t(cbDefault);
    Identity_ShowPassword(hDlg, kUserPassword, hPrinter, pRec->byRecipientPassword,
                          int(sizeof pRec->byRecipientPassword), cbDefault);
  }
  // The radio buttons and enabling are updated last, after the type may have changed.
  ShowUserType(hDlg, pRec);
  RefreshAttestation(hDlg, pPage);
  return TRUE;
}

// ---- Department Setting

constexpr int kDepartment = IDENTITY_TEMPLATE_DEPARTMENT;
constexpr int kDeptName = 1870, kDeptPassword = 2029;
constexpr int kDeptLimit = 8;
// Controls that Dlg_DisableWithoutRights turns off when the user lacks rights; both department
// edits share the 8-character limit.
constexpr int kDepartmentLocked[] = {1876, kDeptName, 1340, kDeptPassword, kDefaultButton};
const DWORD kDepartmentHelp[] = {1876, 13150, 1870, 13150, 1340, 13160, 2029, 13160, 1015, kNone,
                                 1016, kNone, 1069, kNone, 1032, 9510,  0,    0};

BOOL InitDepartment(HWND hDlg, PageContext *pPage) {
  InitCommon(hDlg, pPage, g_DispStr_Dlg_AccountTrackSetting, kDepartment);
  Ui_LimitEditText(hDlg, pPage, kDeptName, kDeptLimit);
  Ui_LimitEditText(hDlg, pPage, kDeptPassword, kDeptLimit);
  if (const OEMDEV *pRec = Ui_GetOemDev(pPage)) {
    // The department name is stored as ANSI text and shown as it is.
    Page_ShowAnsiField(hDlg, kDeptName, pRec->szDepartmentName, int(sizeof pRec->szDepartmentName));
    Identity_ShowPassword(hDlg, kDeptPassword, Ui_GetPrinterHandle(pPage), pRec->byDepartmentPassword,
                          int(sizeof pRec->byDepartmentPassword), int(pRec->nDepartmentPasswordLen));
  }
  Dlg_DisableWithoutRights(hDlg, pPage, kDepartmentLocked);
  return TRUE;
}

BOOL OnDepartmentOk(HWND hDlg, PageContext *pPage) {
  // Both edits must pass before either is stored.
  if (!Ui_ValidateEditOnKillFocus(hDlg, pPage, kDeptName, 0, 0, 0, kDeptLimit) ||
      !Ui_ValidateEditOnKillFocus(hDlg, pPage, kDeptPassword, 0, 0, 0, kDeptLimit))
    return TRUE;
  if (OEMDEV *pRec = Ui_GetOemDev(pPage)) {
    Page_ReadAnsiField(hDlg, kDeptName, pRec->szDepartmentName, int(sizeof pRec->szDepartmentName));
    pRec->nDepartmentPasswordLen = int16_t(Identity_StorePassword(
        hDlg, kDeptPassword, Ui_GetPrinterHandle(pPage), pRec->byDepartmentPassword, int(sizeof pRec->byDepartmentPassword)));
  }
  EndDialog(hDlg, IDOK);
  return TRUE;
}

BOOL OnDepartmentDefault(HWND hDlg, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const OEMDEV *pDef = Ui_LoadDefaultOemDev(pPage);
  if (!pRec || !pDef) return TRUE;
  char szName[sizeof pRec->szDepartmentName];
  Page_ReadAnsiField(hDlg, kDeptName, szName, int(sizeof szName));
  // Only the first kDeptLimit (8) bytes are compared, the most the edit can hold.
  if (strncmp(szName, pDef->szDepartmentName, kDeptLimit) != 0) {
    // The field is cleared before the copy, so no bytes of the old name stay after the default.
    memset(pRec->szDepartmentName, 0, sizeof pRec->szDepartmentName);
    Str_CopyFixed(pRec->szDepartmentName, sizeof pRec->szDepartmentName, pDef->szDepartmentName,
                  sizeof pDef->szDepartmentName);
    Page_ShowAnsiField(hDlg, kDeptName, pRec->szDepartmentName, int(sizeof pRec->szDepartmentName));
  }
  const HANDLE hPrinter = Ui_GetPrinterHandle(pPage);
  const int cbDefault = int(pDef->nDepartmentPasswordLen);
  if (PasswordDiffers(hDlg, kDeptPassword, hPrinter, pDef->byDepartmentPassword,
                      int(sizeof pDef->byDepartmentPassword), cbDefault, 72)) {
    // As in the attestation dialog, the default's cipher and length are copied without enciphering
    // again.
    memcpy(pRec->byDepartmentPassword, pDef->byDepartmentPassword, sizeof pRec->byDepartmentPassword);
    pRec->nDepartmentPasswordLen = int16_t(cbDefault);
    Identity_ShowPassword(hDlg, kDeptPassword, hPrinter, pRec->byDepartmentPassword,
                          int(sizeof pRec->byDepartmentPassword), cbDefault);
  }
  return TRUE;
}

// ---- Email Setting

constexpr int kEmail = IDENTITY_TEMPLATE_EMAIL;
constexpr int kAddress = 1880;
constexpr int kEmailLocked[] = {1879, kAddress, kDefaultButton};
const DWORD kEmailHelp[] = {1881, 1330, 1879, 1330, 1880, 1330, 1015, kNone, 1016, kNone, 1069, kNone, 1032, 9510, 0, 0};

// Set while the dialog writes the address itself.
BOOL g_bWritingAddress;

void ShowAddress(HWND hDlg, const OEMDEV *pRec) {
  // The flag marks the dialog's own write so that the EN_UPDATE handler does not cut the stored
  // address.
  g_bWritingAddress = TRUE;
  Page_ShowAnsiField(hDlg, kAddress, pRec->szEmailAddress, int(sizeof pRec->szEmailAddress));
  g_bWritingAddress = FALSE;
}

BOOL InitEmail(HWND hDlg, PageContext *pPage) {
  InitCommon(hDlg, pPage, g_DispStr_Dlg_EmailAddressSetting, kEmail);
  // EM_LIMITTEXT counts characters; since a double-byte character takes two ANSI bytes, the byte
  // limit is enforced separately on each EN_UPDATE.
  SendDlgItemMessageW(hDlg, kAddress, EM_LIMITTEXT, IDENTITY_ADDRESS_BYTES, 0);
  if (const OEMDEV *pRec = Ui_GetOemDev(pPage)) ShowAddress(hDlg, pRec);
  Dlg_DisableWithoutRights(hDlg, pPage, kEmailLocked);
  return TRUE;
}

BOOL OnEmailOk(HWND hDlg, PageContext *pPage) {
  if (OEMDEV *pRec = Ui_GetOemDev(pPage)) {
    // The address is written into the record before it is checked, so a refused address stays in
    // the working record while the dialog remains open.
    Page_ReadAnsiField(hDlg, kAddress, pRec->szEmailAddress, int(sizeof pRec->szEmailAddress));
    // The check uses the record's notification switch, so an empty address is refused only when
    // notification is on.
    if (!Identity_CheckAddress(hDlg, kAddress, pRec->bEmailNotify, pRec->szEmailAddress)) return TRUE;
  }
  EndDialog(hDlg, IDOK);
  return TRUE;
}

BOOL OnEmailDefault(HWND hDlg, PageContext *pPage) {
  OEMDEV *pRec = Ui_GetOemDev(pPage);
  const OEMDEV *pDef = Ui_LoadDefaultOemDev(pPage);
  if (pRec && pDef) {
    // The record's address is replaced by the default's, within the field's size.
    Str_CopyFixed(pRec->szEmailAddress, sizeof pRec->szEmailAddress, pDef->szEmailAddress, sizeof pDef->szEmailAddress);
    ShowAddress(hDlg, pRec);
  }
  // Rights are applied again, then focus returns to the Default button.
  Dlg_DisableWithoutRights(hDlg, pPage, kEmailLocked);
  Ui_FocusControl(hDlg, kDefaultButton);
  return TRUE;
}

// The common end of the three procedures: Cancel, Help and the text checks
// while typing; FALSE for anything else.
BOOL CommonCommand(HWND hDlg, PageContext *pPage, WPARAM wParam, DWORD dwHelp) {
  switch (wParam) {
    // Cancel goes to Dlg_CancelDetail, which uses the backup taken in InitCommon.
    case IDCANCEL: Dlg_CancelDetail(hDlg, pPage); return TRUE;
    // Command 9 opens help at the context the calling dialog passes.
    case 9: Ui_ShowHelp(hDlg, HELP_CONTEXT, dwHelp); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

int Identity_StorePassword(HWND hDlg, int nEdit, HANDLE hPrinter, BYTE *pField, int cbField) {
  // A null field or a size outside 1 to 81 returns 0 and leaves the field untouched.
  if (!pField || cbField <= 0 || cbField > kMaxSecret) return 0;
  // The buffer starts zeroed, so bytes after the read text are zero when the full cbField bytes
  // are enciphered.
  char buffer[kMaxSecret] = {};
  Page_ReadAnsiField(hDlg, nEdit, buffer, cbField);
  // Enciphering happens in place over cbField bytes and returns the cipher length, or 0 or less
  // when there is no cipher.
  const int cbCipher = Crypt_EncryptText(hPrinter, reinterpret_cast<BYTE *>(buffer), cbField);
  // Without a cipher no old cipher stays behind: the field reads as empty.
  memset(pField, 0, size_t(cbField));
  // The copy is clamped to the field, so a cipher longer than cbField keeps only cbField bytes.
  if (cbCipher > 0) memcpy(pField, buffer, size_t(cbCipher < cbField ? cbCipher : cbField));
  SecureZeroMemory(buffer, sizeof buffer);
  // The returned length matches the number of bytes copied, so the stored length never exceeds the
  // field.
  return cbCipher > 0 ? (cbCipher < cbField ? cbCipher : cbField) : 0;
}

void Identity_ShowPassword(HWND hDlg, int nEdit, HANDLE hPrinter, const BYTE *pField, int cbField, int cbCipher) {
  // With a rejected field the edit is not touched at all.
  if (!pField || cbField <= 0 || cbField > kMaxSecret) return;
  char plain[kMaxSecret];
  // If deciphering fails, the text is empty and the edit is cleared.
  Decipher(hPrinter, pField, cbField, cbCipher, plain);
  WCHAR szText[kMaxSecret];
  // Only cbField bytes of the ANSI text are converted into the wide buffer.
  Page_AnsiFieldToWide(plain, cbField, szText, kMaxSecret);
  SetDlgItemTextW(hDlg, nEdit, szText);
  SecureZeroMemory(plain, sizeof plain);
  SecureZeroMemory(szText, sizeof szText);
}

BOOL Identity_CheckAddress(HWND hOwner, int nEdit, BOOL bNotify, const char *pszAddress) {
  // A null pointer counts as an empty address.
  const BOOL bEmpty = !pszAddress || !pszAddress[0];
  // With notification off, an empty address is not refused here and goes on to the validity check.
  if (bNotify && bEmpty) {
    Ui_MessageBoxStr(hOwner, 1, 3, 110, MB_ICONWARNING, 0, 0);
    Ui_FocusControl(hOwner, nEdit);
    return FALSE;
  }
  if (!Page_IsValidMailAddress(pszAddress, CP_ACP)) {
    Ui_MessageBoxStr(hOwner, 1, 221, 0, MB_ICONWARNING, 0, 0);
    Ui_FocusControl(hOwner, nEdit);
    return FALSE;
  }
  // The ANSI length can understate the UTF-8 length: 30 double-byte characters plus 50 single
  // bytes take 110 ANSI bytes, but if each double-byte character needs three UTF-8 bytes the total
  // is 140, which exceeds 128 and is refused.
  const int cbUtf8 = Page_AnsiUtf8Length(pszAddress, CP_ACP);
  if (cbUtf8 > IDENTITY_ADDRESS_UTF8_BYTES) {
    // The message receives the measured UTF-8 length and the field's limit.
    Ui_MessageBoxStr(hOwner, 1, 222, 0, MB_ICONWARNING, cbUtf8, IDENTITY_ADDRESS_UTF8_BYTES);
    Ui_FocusControl(hOwner, nEdit);
    return FALSE;
  }
  return TRUE;
}

INT_PTR CALLBACK Dlg_UserAuthenticationSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  INT_PTR result = FALSE;
  // Dlg_RunDetailFront sees each message first with the template and help map; when it handles a
  // message, its result is returned at once.
  if (Dlg_RunDetailFront(kAttestation, kAttestationHelp, hDlg, uMsg, wParam, lParam, &result)) return result;
  PageContext *pPage = Dlg_DetailContext(hDlg, uMsg, lParam);
  switch (uMsg) {
    case WM_INITDIALOG: return InitAttestation(hDlg, pPage);
    case WM_DRAWITEM: return DrawItem(hDlg, lParam);
    case WM_COMMAND:
      // Commands are ignored while no page context is available.
      if (!pPage) return FALSE;
      // The full wParam is compared, so only EN_UPDATE from this edit matches.
      if (wParam == MAKEWPARAM(kUserName, EN_UPDATE))
        return Ui_ValidateEditOnChange(hDlg, pPage, kUserName, 0, 0, 0, kNameLimit), TRUE;
      if (wParam == MAKEWPARAM(kUserPassword, EN_UPDATE))
        return Ui_ValidateEditOnChange(hDlg, pPage, kUserPassword, 0, 0, 0, kUserPasswordLimit), TRUE;
      switch (wParam) {
        case kPublic:
        // The clicked radio's ID is passed to the constraint check.
        case kRecorded: return OnUserType(hDlg, pPage, int(wParam));
        case kDefaultButton: return OnAttestationDefault(hDlg, pPage);
        case IDOK: return OnAttestationOk(hDlg, pPage);
        // Any other command goes to CommonCommand with this dialog's help context.
        default: return CommonCommand(hDlg, pPage, wParam, 13090);
      }
    default: return FALSE;
  }
}

INT_PTR CALLBACK Dlg_AccountTrackSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  INT_PTR result = FALSE;
  if (Dlg_RunDetailFront(kDepartment, kDepartmentHelp, hDlg, uMsg, wParam, lParam, &result)) return result;
  PageContext *pPage = Dlg_DetailContext(hDlg, uMsg, lParam);
  switch (uMsg) {
    case WM_INITDIALOG: return InitDepartment(hDlg, pPage);
    case WM_DRAWITEM: return DrawItem(hDlg, lParam);
    case WM_COMMAND:
      if (!pPage) return FALSE;
      // Both department edits share one limit, and LOWORD selects the edit that sent the update.
      if (wParam == MAKEWPARAM(kDeptName, EN_UPDATE) || wParam == MAKEWPARAM(kDeptPassword, EN_UPDATE))
        return Ui_ValidateEditOnChange(hDlg, pPage, LOWORD(wParam), 0, 0, 0, kDeptLimit), TRUE;
      switch (wParam) {
        case kDefaultButton: return OnDepartmentDefault(hDlg, pPage);
        case IDOK: return OnDepartmentOk(hDlg, pPage);
        default: return CommonCommand(hDlg, pPage, wParam, 13140);
      }
    default: return FALSE;
  }
}

INT_PTR CALLBACK Dlg_EmailAddressSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  INT_PTR result = FALSE;
  if (Dlg_RunDetailFront(kEmail, kEmailHelp, hDlg, uMsg, wParam, lParam, &result)) return result;
  PageContext *pPage = Dlg_DetailContext(hDlg, uMsg, lParam);
  switch (uMsg) {
    case WM_INITDIALOG: return InitEmail(hDlg, pPage);
    case WM_DRAWITEM: return DrawItem(hDlg, lParam);
    case WM_COMMAND:
      if (!pPage) return FALSE;
      if (wParam == MAKEWPARAM(kAddress, EN_UPDATE)) {
        // Typed text is cut to the address's ANSI byte count; the dialog's own writes skip the
        // cut.
        if (!g_bWritingAddress) Page_CutEditToAnsiBytes(hDlg, kAddress, IDENTITY_ADDRESS_BYTES);
        return TRUE;
      }
      switch (wParam) {
        case kDefaultButton: return OnEmailDefault(hDlg, pPage);
        case IDOK: return OnEmailOk(hDlg, pPage);
        // Cancel, Help and unknown commands are handled in CommonCommand.
        default: return CommonCommand(hDlg, pPage, wParam, 13170);
      }
    default: return FALSE;
  }
}
