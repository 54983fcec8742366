// Personal information import: a user's credentials for device
// authentication and department administration from the [PersonalInfo]
// section of an INI file, checked by the edit-field rules, passwords
// enciphered, stored in the user's credential store and default DEVMODE.
#include <algorithm>
#include <win/winspool.h>

#include <cstring>
#include <string>
#include <vector>

#include "auth/credential_store.h"
#include "crypt_text.h"
#include "dproc.h"
#include "edit_rules.h"
#include "settings_file/settings_text.h"
#include "settings_file/settings_transfer.h"
#include "ui_queries.h"

namespace {

// The number of characters the key-name buffer grows by on each try.
#define PI_LIST_STEP 260
constexpr char16_t kSection[] = u"PersonalInfo";

// Closes the printer on every return after OpenPrinterW succeeds, including the early error
// returns.
struct PrinterHandle {
  HANDLE h = nullptr;
  ~PrinterHandle() {
    if (h) ClosePrinter(h);
  }
};

// PiKey indexes both kKeys and present; PI_KEYS is their count.
enum PiKey { PI_USER_NAME, PI_USER_KEY, PI_SECTION_NAME, PI_SECTION_KEY, PI_SERVER, PI_TREE, PI_EXPENSE, PI_EXPENSE_PASS, PI_KEYS };
constexpr const char16_t *kKeys[PI_KEYS] = {u"QDUserName",    u"QDUserKey",      u"QDSectionName",
                                            u"QDSectionKey",  u"ServerSetting",  u"TreeDomainName",
                                            u"ExpenseCode",   u"ExpenseCodePassword"};

// The section's key names, zero-separated, enlarging the buffer until they fit.
bool ListKeys(LPCWSTR pszPath, std::vector<WCHAR> *pList) {
  // With a null key name, GetPrivateProfileStringW writes every key name and returns cch - 2 when
  // it had to truncate, so a result below cch - 2 means the whole list fit. For example, cch 260
  // with a result of 258 grows the buffer to 520.
  DWORD cch = PI_LIST_STEP;
  for (;;) {
    try {
      pList->assign(cch, 0);
    } catch (const std::bad_alloc &) {
      return false;
    }
    const DWORD n = GetPrivateProfileStringW(kSection, nullptr, u"", pList->data(), cch, pszPath);
    if (n < cch - 2) return true;
    if (cch > 0x100000) return true;  // a section this large is taken as far as it was read
    cch += PI_LIST_STEP;
  }
}

bool Listed(const std::vector<WCHAR> &list, const char16_t *pszKey) {
  // Walks the zero-separated list until an empty name or the vector's end, comparing each name
  // case-insensitively.
  for (const WCHAR *p = list.data(); p < list.data() + list.size() && *p;) {
    const size_t n = std::char_traits<char16_t>::length(p);
    if (lstrcmpiW(p, pszKey) == 0) return true;
    p += n + 1;
  }
  return false;
}

bool ToAnsi(LPCWSTR pszText, std::vector<char> *pOut) {
  // The first call returns the size including the terminator, and the second converts into a
  // buffer of exactly that size.
  const int cb = WideCharToMultiByte(CP_ACP, 0, pszText, -1, nullptr, 0, nullptr, nullptr);
  if (cb <= 0) return false;
  pOut->assign(static_cast<size_t>(cb), 0);
  return WideCharToMultiByte(CP_ACP, 0, pszText, -1, pOut->data(), cb, nullptr, nullptr) > 0;
}

// Enciphers a password into a field of cbField bytes and its length. False
// when there is no cipher to use (a password is never kept in plain text) or
// the cipher does not fit the field.
bool Encipher(HANDLE hPrinter, LPCWSTR pszPlain, size_t cbWork, BYTE *pField, size_t cbField, void *pnLen) {
  // Fails when no encryption mode is set, so the caller rejects the value rather than storing it
  // unenciphered.
  if (g_CryptSettings.EncryptionMode == CRYPT_MODE_NONE) return false;
  std::vector<char> narrow;
  if (!ToAnsi(pszPlain, &narrow)) return false;
  // The work buffer is at least 256 bytes and at least cbWork. The ANSI text, zero-padded, is
  // enciphered in place, and the call returns the cipher's length.
  std::vector<BYTE> work(std::max<size_t>(cbWork, 256), 0);
  if (narrow.size() > work.size()) return false;
  memcpy(work.data(), narrow.data(), narrow.size());
  const int cbCipher = Crypt_EncryptText(hPrinter, work.data(), static_cast<int>(work.size()));
  // The narrow plain-text copy, and the work buffer on every later return, are zeroed so the
  // password's bytes do not remain in freed memory.
  memset(narrow.data(), 0, narrow.size());
  if (cbCipher <= 0 || static_cast<size_t>(cbCipher) > cbField) {
    memset(work.data(), 0, work.size());
    return false;
  }
  memset(pField, 0, cbField);
  memcpy(pField, work.data(), static_cast<size_t>(cbCipher));
  // The length is stored as 16 bits through memcpy because pnLen points into a record where the
  // member may be unaligned.
  const int16_t nLen = static_cast<int16_t>(cbCipher);
  memcpy(pnLen, &nLen, sizeof nLen);
  memset(work.data(), 0, work.size());
  return true;
}

// A feature counts as enabled only when a device model is loaded and its member equals exactly 1.
bool Enabled(int32_t DeviceModel::*pFeature) { return g_pDeviceModel && g_pDeviceModel->*pFeature == 1; }

} // namespace

DWORD SPRINST_PersonalInfoImport(LPCSTR pszPrinterName, LPCSTR pszFilePath) {
  Ui_EnsureUiLoaded();
  Sprinst_ClearNotes();
  WCHAR szPrinter[260] = {}, szPath[260] = {};
  if (!pszPrinterName || MultiByteToWideChar(CP_ACP, 0, pszPrinterName, -1, szPrinter, 260) <= 0)
    return SPRINST_E_OPEN_PRINTER;
  // The file path is optional. Without one, no key is present and nothing is read, but the record
  // is still checksummed and stored.
  const bool bPath = pszFilePath && MultiByteToWideChar(CP_ACP, 0, pszFilePath, -1, szPath, 260) > 0;

  std::vector<WCHAR> list;
  // Two zero units make an empty key list, so Listed finds nothing.
  if (!bPath) list.assign(2, 0);
  else if (!ListKeys(szPath, &list)) return SPRINST_E_MEMORY;
  bool present[PI_KEYS] = {};
  // Presence is decided once from the key list; Read never queries a key that is not in it.
  for (int k = 0; k < PI_KEYS; ++k) present[k] = Listed(list, kKeys[k]);

  PrinterHandle printer;
  if (!OpenPrinterW(szPrinter, &printer.h, nullptr)) return SPRINST_E_OPEN_PRINTER;
  // A first call with no buffers returns the size the DEVMODE needs.
  const LONG cbDevMode = DocumentPropertiesW(nullptr, printer.h, szPrinter, nullptr, nullptr, 0);
  if (cbDevMode <= 0) return SPRINST_E_DEVMODE;
  std::vector<BYTE> devmode;
  std::vector<WCHAR> value;
  try {
    devmode.assign(static_cast<size_t>(cbDevMode), 0);
    // The value buffer is as long as the key list, so with a file it has room for at least 260
    // units.
    value.assign(list.size(), 0);
  } catch (const std::bad_alloc &) {
    return SPRINST_E_MEMORY;
  }
  auto *pDevMode = reinterpret_cast<DEVMODEW *>(devmode.data());
  if (DocumentPropertiesW(nullptr, printer.h, szPrinter, pDevMode, nullptr, DM_OUT_BUFFER) != IDOK)
    return SPRINST_E_DEVMODE;
  // Checks that the public and driver-private parts lie inside the buffer before FindOEMDevPtr
  // looks into them.
  if (static_cast<size_t>(pDevMode->dmSize) + pDevMode->dmDriverExtra > devmode.size()) return SPRINST_E_DEVMODE;
  OEMDEV *pOem = FindOEMDevPtr(pDevMode);
  if (!pOem) return SPRINST_E_DEVMODE;

  // A rejected value does not stop the import. The remaining keys are still taken and the record
  // stored, and the rejection is returned at the end.
  DWORD dwPending = SPRINST_OK;
  const DWORD cchValue = static_cast<DWORD>(value.size());
  // The value of a present key: false for a missing key or an empty value.
  auto Read = [&](PiKey k) {
    if (!present[k]) return false;
    std::fill(value.begin(), value.end(), 0);
    GetPrivateProfileStringW(kSection, kKeys[k], u"", value.data(), cchValue, szPath);
    // An empty value is treated as if the key were missing, so the field keeps its current value.
    return value[0] != 0;
  };
  auto Reject = [&]() { dwPending = SPRINST_E_VALUE_REJECTED; };

  if (Read(PI_USER_NAME)) {
    // The name is checked against the rule named RecipientUserName with at most 80 characters. The
    // exact, case-sensitive text Public sets user type 0 and leaves the stored name alone.
    if (!Ui_CheckImportedFieldText("RecipientUserName", value.data(), 80)) Reject();
    else if (std::u16string(value.data()) == u"Public") pOem->nRecipientUserType = 0;
    else {
      pOem->nRecipientUserType = 1;
      WCHAR szName[81] = {};
      // Up to 80 units are copied into a zeroed 81-unit buffer, which is then copied in by offset
      // because the member may be unaligned.
      for (int i = 0; i < 80 && value[i]; ++i) szName[i] = value[i];
      memcpy(reinterpret_cast<BYTE *>(pOem) + offsetof(OEMDEV, szRecipientUserName), szName, sizeof szName);
    }
  }
  if (Read(PI_USER_KEY)) {
    if (!Ui_CheckImportedFieldText("RecipientPassword", value.data(), 64) ||
        !Encipher(printer.h, value.data(), cchValue, pOem->byRecipientPassword, sizeof pOem->byRecipientPassword,
                  (reinterpret_cast<BYTE *>(pOem) + offsetof(OEMDEV, nRecipientPasswordLen))))
      Reject();
  }
  // The switch is recomputed only when the name key is present. Type 0 turns it on. Otherwise it
  // needs the key present too, and is on only when the record's stored name is non-empty and its
  // password length is above 0, so a rejected name or password falls back on what the record
  // already held.
  if (present[PI_USER_NAME]) {
    if (pOem->nRecipientUserType == 0) pOem->bRecipientAuth = 1;
    else if (present[PI_USER_KEY]) {
      WCHAR first = 0;
      memcpy(&first, reinterpret_cast<BYTE *>(pOem) + offsetof(OEMDEV, szRecipientUserName), sizeof first);
      int16_t nLen = 0;
      memcpy(&nLen, reinterpret_cast<BYTE *>(pOem) + offsetof(OEMDEV, nRecipientPasswordLen), sizeof nLen);
      pOem->bRecipientAuth = first != 0 && nLen > 0 ? 1 : 0;
    }
  }
  // The department name is checked with at most 8 characters. The field is cleared first, so text
  // that cannot convert or does not fit leaves it empty.
  if (Read(PI_SECTION_NAME)) {
    if (!Ui_CheckImportedFieldText("DepartmentName", value.data(), 8)) Reject();
    else {
      memset(pOem->szDepartmentName, 0, sizeof pOem->szDepartmentName);
      std::vector<char> narrow;
      if (ToAnsi(value.data(), &narrow) && narrow.size() <= sizeof pOem->szDepartmentName)
        memcpy(pOem->szDepartmentName, narrow.data(), narrow.size());
    }
  }
  if (Read(PI_SECTION_KEY)) {
    if (!Ui_CheckImportedFieldText("DepartmentPassword", value.data(), 8) ||
        !Encipher(printer.h, value.data(), cchValue, pOem->byDepartmentPassword, sizeof pOem->byDepartmentPassword,
                  (reinterpret_cast<BYTE *>(pOem) + offsetof(OEMDEV, nDepartmentPasswordLen))))
      Reject();
  }
  // The department switch changes only when both keys are present. It reads the record, so earlier
  // values count as in the recipient case.
  if (present[PI_SECTION_NAME] && present[PI_SECTION_KEY]) {
    int16_t nLen = 0;
    memcpy(&nLen, reinterpret_cast<BYTE *>(pOem) + offsetof(OEMDEV, nDepartmentPasswordLen), sizeof nLen);
    pOem->bDepartmentAuth = pOem->szDepartmentName[0] && nLen > 0 ? 1 : 0;
  }
  if (Read(PI_SERVER)) {
    // The server setting must be a decimal from 1 through 20; anything else is rejected and the
    // field kept.
    const INT32 n = Stx_ParseDecimal(value.data());
    if (n < 1 || n > 20) Reject();
    else {
      const int16_t n16 = static_cast<int16_t>(n);
      memcpy(reinterpret_cast<BYTE *>(pOem) + offsetof(OEMDEV, nServerSetting), &n16, sizeof n16);
    }
  }
  // The shared path for plain ANSI text fields: read, check against the named rule, then clear and
  // convert into the field. Text that does not fit leaves the field empty.
  auto TakeText = [&](PiKey k, const char *pszRule, int nMax, char *pField, size_t cbField) {
    if (!Read(k)) return;
    if (!Ui_CheckImportedFieldText(pszRule, value.data(), nMax)) {
      Reject();
      return;
    }
    memset(pField, 0, cbField);
    std::vector<char> narrow;
    if (ToAnsi(value.data(), &narrow) && narrow.size() <= cbField) memcpy(pField, narrow.data(), narrow.size());
  };
  // The tree or domain name and both expense keys are taken only when the model enables the
  // matching feature; otherwise they are ignored even when present.
  if (Enabled(&DeviceModel::TreeDomainName))
    TakeText(PI_TREE, "TreeDomainName", 80, pOem->szTreeDomainName, sizeof pOem->szTreeDomainName);
  if (Enabled(&DeviceModel::ExpenseCode))
    TakeText(PI_EXPENSE, "ExpenseCode", 8, pOem->szExpenseCode, sizeof pOem->szExpenseCode);
  if (Enabled(&DeviceModel::ExpenseCodePassword) && Read(PI_EXPENSE_PASS)) {
    if (!Ui_CheckImportedFieldText("ExpenseCodePassword", value.data(), 8) ||
        !Encipher(printer.h, value.data(), cchValue, pOem->byExpenseCodePassword, sizeof pOem->byExpenseCodePassword,
                  (reinterpret_cast<BYTE *>(pOem) + offsetof(OEMDEV, nExpenseCodePasswordLen))))
      Reject();
  }
  // The last value read may be a password, so the buffer is cleared before it is freed.
  std::fill(value.begin(), value.end(), 0);

  // The checksum is stored after every edit and before the record is saved, so it covers the final
  // contents.
  Odm_StoreChecksum(pOem);
  WCHAR szCompany[64] = {};
  GetCompanyName(szCompany, 64);
  // A store failure returns its own error, which takes the place of any pending rejection.
  if (!Auth_SaveUserCredentials(printer.h, szCompany, pOem)) return SPRINST_E_STORE_DEVMODE;
  // The whole record also becomes the user's default, so the switches, the
  // tree or domain name and the expense code outlive the call.
  PRINTER_INFO_9W info9 = {pDevMode};
  // Level 9 sets the per-user default DEVMODE from the edited buffer.
  if (!SetPrinterW(printer.h, 9, reinterpret_cast<LPBYTE>(&info9), 0)) return SPRINST_E_STORE_DEVMODE;
  return dwPending;
}
