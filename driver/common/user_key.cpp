// The per-user registry key of a printer and the names that make up its path.
#include "user_key.h"

#include <win/strsafe.h>
#include <win/wcrt.h>

#include <cstring>
#include <string>

#include "spooler_block.h"

// Builds the per-user registry location of a printer's settings and opens it. The company part of
// the path "Software\<company>\<driver>\<printer>" comes from the settings file's VendorName row
// and stays REG_DEFAULT_COMPANY_NAME until Reg_LoadCompanyName finds one. The driver and printer
// parts come from spooler level-1 queries. Reg_OpenUserKey opens the path under HKEY_USERS\<SID
// text of the calling token>, falling back to HKEY_CURRENT_USER when no SID text is got.
// Reg_GetPrinterKeyName separately turns a printer name into a key name, resolving "CSR|" names
// through the client-side-rendering provider's registry.
WCHAR CompanyName[REG_COMPANY_NAME_CCH] = REG_DEFAULT_COMPANY_NAME;

namespace {

// The last error, or the fallback when a failed call left none: a failure is
// never reported as 0.
DWORD LastErrorOr(DWORD dwFallback) {
  DWORD dwError = GetLastError();
  return dwError != ERROR_SUCCESS ? dwError : dwFallback;
}

// Context handed through Xdt_ForEachRow to the row callback: the destination, its size in
// characters, and whether a VendorName row was seen.
struct VendorNameTarget {
  LPWSTR pszName;
  DWORD cchName;
  BOOL bFound;
};

// The signature looked up by GetProcAddress in Reg_ConvertSidText; the function is reached only
// through the loaded library.
typedef BOOL(WINAPI *PFN_ConvertSidToStringSidW)(PSID, LPWSTR *);

// "S-1-<authority>-<sub>..." written by hand: the authority in decimal when
// its two high bytes are zero, else as 0x and twelve hex digits.
BOOL FormatSidText(PSID pSid, LPWSTR pszText, size_t cchText) {
  const SID_IDENTIFIER_AUTHORITY *pAuth = GetSidIdentifierAuthority(pSid);
  const BYTE *v = pAuth->Value;
  HRESULT hr;
  // Example: authority bytes 0,0,0,0,0,5 take this branch, give dwAuthority 5 and start the text
  // "S-1-5".
  if (v[0] == 0 && v[1] == 0) {
    DWORD dwAuthority = (DWORD(v[2]) << 24) | (DWORD(v[3]) << 16) | (DWORD(v[4]) << 8) | DWORD(v[5]);
    hr = StringCchPrintfW(pszText, cchText, u"S-%u-%lu", 1u, dwAuthority);
  } else {
    hr = StringCchPrintfW(pszText, cchText, u"S-%u-0x%02hx%02hx%02hx%02hx%02hx%02hx", 1u, USHORT(v[0]), USHORT(v[1]),
                          USHORT(v[2]), USHORT(v[3]), USHORT(v[4]), USHORT(v[5]));
  }
  // Each sub-authority is appended as "-" and its decimal value; the loop stops at the first
  // failed append, for instance a full buffer, and that failure becomes the result.
  DWORD cSub = *GetSidSubAuthorityCount(pSid);
  for (DWORD i = 0; i < cSub && SUCCEEDED(hr); ++i) {
    size_t cchUsed = wcslen(pszText);
    hr = StringCchPrintfW(pszText + cchUsed, cchText - cchUsed, u"-%lu", *GetSidSubAuthority(pSid, i));
  }
  return SUCCEEDED(hr);
}

}  // namespace

BOOL Reg_ReadVendorName(XdtFile *pFile, LPWSTR pszName, DWORD cchName) {
  if (!pFile || !pszName || cchName == 0) return FALSE;
  VendorNameTarget target = {pszName, cchName, FALSE};
  constexpr DWORD kRowSize = 288;  // key char[32], value char[256]
  Xdt_ForEachRow(
      pFile, "RegistryKeySetting", kRowSize,
      [](LPCSTR pszKey, LPCSTR pszValue, void *pContext) {
        // Runs once per row; only VendorName rows act, and a later one overwrites an earlier one,
        // so the last row wins.
        if (!Xdt_NameEquals(pszKey, "VendorName")) return;
        auto *pTarget = static_cast<VendorNameTarget *>(pContext);
        // The whole destination is zeroed so that the characters behind the copied name are zero
        // too.
        memset(pTarget->pszName, 0, pTarget->cchName * sizeof(WCHAR));
        WCHAR szName[257] = {};
        MultiByteToWideChar(CP_ACP, 0, pszValue, -1, szName, 257);
        // A value that fills all 257 units is still terminated here; lstrcpynW then cuts it to
        // cchName - 1 characters.
        szName[256] = 0;
        lstrcpynW(pTarget->pszName, szName, int(pTarget->cchName));
        pTarget->bFound = TRUE;
      },
      &target);
  // FALSE when no VendorName row exists; the destination is then left untouched.
  return target.bFound;
}

// Without a VendorName row, CompanyName keeps whatever it held, at first REG_DEFAULT_COMPANY_NAME.
void Reg_LoadCompanyName(XdtFile *pFile) { Reg_ReadVendorName(pFile, CompanyName, REG_COMPANY_NAME_CCH); }

// Loads ADVAPI32.DLL by its full system-directory path and calls ConvertSidToStringSidW, whose
// text goes to *ppszText for the caller to LocalFree. A non-null pszWork is a MAX_PATH LocalAlloc
// buffer that this function takes over and frees. The error code is left in the last error whether
// the call succeeds or not.
BOOL Reg_ConvertSidText(PSID pSid, LPWSTR *ppszText, LPWSTR pszWork) {
  WCHAR szOwn[MAX_PATH];
  LPWSTR pszPath = pszWork ? pszWork : szOwn;  // 520 bytes either way
  BOOL bResult = FALSE;
  DWORD dwError = ERROR_SUCCESS;
  if (ppszText) *ppszText = nullptr;
  UINT cchDir = GetSystemDirectoryW(pszPath, MAX_PATH);
  if (!ppszText) {
    dwError = ERROR_INVALID_PARAMETER;
  } else if (cchDir == 0 || cchDir >= MAX_PATH || FAILED(StringCchCatW(pszPath, MAX_PATH, u"\\ADVAPI32.DLL"))) {
    dwError = LastErrorOr(ERROR_INSUFFICIENT_BUFFER);
  } else if (HMODULE hAdvapi = LoadLibraryW(pszPath)) {
    auto pfn = reinterpret_cast<PFN_ConvertSidToStringSidW>(GetProcAddress(hAdvapi, "ConvertSidToStringSidW"));
    if (!pfn) {
      dwError = LastErrorOr(ERROR_PROC_NOT_FOUND);
    } else {
      bResult = pfn(pSid, ppszText);
      dwError = bResult ? ERROR_SUCCESS : LastErrorOr(ERROR_INVALID_SID);
    }
    FreeLibrary(hAdvapi);
  } else {
    dwError = LastErrorOr(ERROR_MOD_NOT_FOUND);
  }
  // Freed on every path, so a caller must neither use nor free pszWork after the call.
  if (pszWork) LocalFree(pszWork);
  SetLastError(dwError);
  return bResult;
}

// Writes the token user's SID text. On entry *pcchText is the capacity in characters; once the
// text is made it becomes the count needed, terminator included, even when
// ERROR_INSUFFICIENT_BUFFER is returned. A null pszText thus asks only for the size.
DWORD Reg_GetTokenSidText(HANDLE hToken, LPWSTR pszText, DWORD *pcchText) {
  if (!pcchText) return ERROR_INVALID_PARAMETER;
  DWORD cbInfo = 0;
  SetLastError(ERROR_SUCCESS);
  // The sizing call with no buffer is expected to fail; a success gives no size and is treated as
  // bad data.
  if (GetTokenInformation(hToken, TokenUser, nullptr, 0, &cbInfo)) return ERROR_INVALID_DATA;
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return LastErrorOr(ERROR_INVALID_DATA);
  // A block smaller than TOKEN_USER could not hold the record copied out below.
  if (cbInfo < sizeof(TOKEN_USER)) return ERROR_INVALID_DATA;
  BYTE *pInfo = static_cast<BYTE *>(LocalAlloc(LPTR, cbInfo));
  if (!pInfo) return LastErrorOr(ERROR_NOT_ENOUGH_MEMORY);

  DWORD dwResult = ERROR_SUCCESS;
  LPWSTR pszSid = nullptr;  // from the system conversion (LocalFree)
  LPWSTR pszOwn = nullptr;  // formatted by hand (LocalFree)
  do {
    if (!GetTokenInformation(hToken, TokenUser, pInfo, cbInfo, &cbInfo)) {
      dwResult = LastErrorOr(ERROR_INVALID_DATA);
      break;
    }
    TOKEN_USER user;
    memcpy(&user, pInfo, sizeof(user));
    // The SID must lie inside the block the query filled.
    uintptr_t uBlock = reinterpret_cast<uintptr_t>(pInfo), uSid = reinterpret_cast<uintptr_t>(user.User.Sid);
    // The eight bytes are the SID's fixed header (revision, sub-authority count, authority), which
    // IsValidSid and GetLengthSid read before the full length is checked.
    if (uSid < uBlock || uSid - uBlock > cbInfo || cbInfo - (uSid - uBlock) < 8 || !IsValidSid(user.User.Sid) ||
        cbInfo - (uSid - uBlock) < GetLengthSid(user.User.Sid)) {
      dwResult = LastErrorOr(ERROR_INVALID_SID);
      break;
    }
    // Given to Reg_ConvertSidText, which frees it, so no path here frees it.
    auto pWork = static_cast<LPWSTR>(LocalAlloc(LPTR, MAX_PATH * sizeof(WCHAR)));
    if (!pWork) {
      dwResult = LastErrorOr(ERROR_NOT_ENOUGH_MEMORY);
      break;
    }
    if (!Reg_ConvertSidText(user.User.Sid, &pszSid, pWork)) {
      pszSid = nullptr;
      // 58 bytes cover "S-1-", the widest authority form and the terminator; each sub-authority
      // adds 22 bytes, a dash and up to ten digits. Five sub-authorities need 22 * 5 + 58 = 168
      // bytes, 84 characters.
      size_t cbOwn = 22 * size_t(*GetSidSubAuthorityCount(user.User.Sid)) + 58;
      pszOwn = static_cast<LPWSTR>(LocalAlloc(LPTR, cbOwn));
      if (!pszOwn) {
        dwResult = LastErrorOr(ERROR_NOT_ENOUGH_MEMORY);
        break;
      }
      if (!FormatSidText(user.User.Sid, pszOwn, cbOwn / sizeof(WCHAR))) {
        dwResult = ERROR_INVALID_SID;
        break;
      }
    }
    LPCWSTR pszResult = pszSid ? pszSid : pszOwn;
    DWORD cchNeeded = DWORD(wcslen(pszResult)) + 1;
    if (!pszText || *pcchText < cchNeeded) {
      dwResult = ERROR_INSUFFICIENT_BUFFER;
    } else {
      memcpy(pszText, pszResult, cchNeeded * sizeof(WCHAR));
    }
    *pcchText = cchNeeded;
  } while (false);

  if (pszSid) LocalFree(pszSid);
  if (pszOwn) LocalFree(pszOwn);
  LocalFree(pInfo);
  return dwResult;
}

// Opens, or with bCreate creates, pszSubKey under the caller's user hive with KEY_ALL_ACCESS and
// returns the registry error code. The thread's impersonation token is used first, the process
// token only when the thread has none.
DWORD Reg_OpenUserKey(BOOL bCreate, LPCWSTR pszSubKey, HKEY *phKey) {
  if (!phKey) return ERROR_INVALID_PARAMETER;
  *phKey = nullptr;
  LPCWSTR pszSub = pszSubKey ? pszSubKey : u"";

  HANDLE hToken = nullptr;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &hToken)) {
    hToken = nullptr;
    // Any other thread-token error, such as access denied, skips the process token and leaves
    // HKEY_CURRENT_USER as the root.
    if (GetLastError() == ERROR_NO_TOKEN && !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken))
      hToken = nullptr;
  }

  HKEY hRoot = HKEY_CURRENT_USER;
  std::u16string path(pszSub);
  if (hToken) {
    // The text of any SID fits the first buffer (at most 184 units with its
    // terminator); a larger one asked for is read once more at its size.
    WCHAR szSid[256];
    DWORD cchSid = 256;
    DWORD dwSid = Reg_GetTokenSidText(hToken, szSid, &cchSid);
    LPWSTR pszSid = dwSid == ERROR_SUCCESS ? szSid : nullptr;
    LPWSTR pszLarge = nullptr;
    if (dwSid == ERROR_INSUFFICIENT_BUFFER && cchSid > 256) {
      pszLarge = static_cast<LPWSTR>(LocalAlloc(LPTR, cchSid * sizeof(WCHAR)));
      if (pszLarge && Reg_GetTokenSidText(hToken, pszLarge, &cchSid) == ERROR_SUCCESS) pszSid = pszLarge;
    }
    // An empty SID text, where the needed count is 1, keeps HKEY_CURRENT_USER and the bare
    // sub-key.
    if (pszSid && cchSid > 1) {
      hRoot = HKEY_USERS;
      path = pszSid;
      if (*pszSub) {
        path += u'\\';
        path += pszSub;
      }
    }
    if (pszLarge) LocalFree(pszLarge);
    CloseHandle(hToken);
  }
  if (!bCreate) return DWORD(RegOpenKeyExW(hRoot, path.c_str(), 0, KEY_ALL_ACCESS, phKey));
  return DWORD(RegCreateKeyExW(hRoot, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                               phKey, nullptr));
}

// The first two arguments are ignored; the key is always created when missing.
DWORD Reg_CreateUserKey(void *, void *, LPCWSTR pszSubKey, HKEY *phKey) { return Reg_OpenUserKey(TRUE, pszSubKey, phKey); }

namespace {

// GetPrinterW or GetPrinterDriverW at level 1 into a LocalAlloc'ed block;
// null when the spooler gives nothing.
template <typename Query> BYTE *QueryLevel1(Query query) {
  return Spl_QueryBlock(query, 1, SPL_FIRST_BLOCK_SMALL, nullptr);
}

}  // namespace

BOOL Ui_GetPrinterName(HANDLE hPrinter, LPWSTR pszName, DWORD cchName) {
  if (!pszName || cchName == 0) return FALSE;
  // Emptied first, so a failed query leaves an empty name; a long name is cut to cchName - 1
  // characters.
  pszName[0] = 0;
  BYTE *pBlock = QueryLevel1([hPrinter](BYTE *p, DWORD cb, DWORD *pcb) { return GetPrinterW(hPrinter, 1, p, cb, pcb); });
  if (!pBlock) return FALSE;
  PRINTER_INFO_1W info;
  // GetPrinterW puts the strings that pName points to inside the same block, so they stay valid
  // until the LocalFree below.
  memcpy(&info, pBlock, sizeof(info));
  BOOL bOk = info.pName != nullptr;
  if (bOk) lstrcpynW(pszName, info.pName, int(cchName));
  LocalFree(pBlock);
  return bOk;
}

BOOL Ui_GetPrinterDriverName(HANDLE hPrinter, LPWSTR pszName) {
  if (!pszName) return FALSE;
  // The buffer must hold REG_KEY_PATH_CCH characters; all of them are zeroed.
  memset(pszName, 0, REG_KEY_PATH_CCH * sizeof(WCHAR));
  BYTE *pBlock = QueryLevel1(
      [hPrinter](BYTE *p, DWORD cb, DWORD *pcb) { return GetPrinterDriverW(hPrinter, nullptr, 1, p, cb, pcb); });
  if (!pBlock) return FALSE;
  DRIVER_INFO_1W info;
  memcpy(&info, pBlock, sizeof(info));
  BOOL bOk = info.pName != nullptr;
  if (bOk) lstrcpynW(pszName, info.pName, REG_KEY_PATH_CCH);
  LocalFree(pBlock);
  return bOk;
}

BOOL Reg_GetPrinterUserKeyPath(HANDLE hPrinter, void *, LPWSTR pszPath) {
  if (!hPrinter || !pszPath) return FALSE;
  WCHAR szDriver[REG_KEY_PATH_CCH];
  if (!Ui_GetPrinterDriverName(hPrinter, szDriver)) return FALSE;
  WCHAR szPrinter[REG_KEY_PATH_CCH];
  // The driver name is required, the printer name is not: without it the path ends in a backslash,
  // "Software\<company>\<driver>\".
  if (!Ui_GetPrinterName(hPrinter, szPrinter, REG_KEY_PATH_CCH)) szPrinter[0] = 0;
  // A path cut short would name another key: it is refused.
  if (FAILED(StringCchPrintfW(pszPath, REG_KEY_PATH_CCH, u"Software\\%s\\%s\\%s", CompanyName, szDriver, szPrinter))) {
    pszPath[0] = 0;
    return FALSE;
  }
  return TRUE;
}

DWORD Reg_GetPrinterKeyName(LPCWSTR pszName, LPCWSTR pszPrefix, LPWSTR pszOut, DWORD cchOut) {
  if (!pszName || !pszOut) return ERROR_INVALID_PARAMETER;
  // The capacity is cchOut capped at REG_KEY_PATH_CCH, and a cchOut of 0 means REG_KEY_PATH_CCH.
  const size_t cch = cchOut != 0 && cchOut < REG_KEY_PATH_CCH ? cchOut : REG_KEY_PATH_CCH;
  while (*pszName == u'\\') ++pszName;

  if (wcsncmp(pszName, u"CSR|", 4) != 0) {
    size_t cchName = wcslen(pszName);
    size_t cchPrefix = pszPrefix ? wcslen(pszPrefix) : 0;
    // The prefix counts as present only when a backslash follows it, so "PrintersX\a" still gets
    // "Printers\" put in front. Example: "\\srv\p" with prefix "Printers" loses its leading
    // backslashes and becomes "Printers\srv\p".
    bool bAsIs = cchPrefix == 0 || (_wcsnicmp(pszName, pszPrefix, cchPrefix) == 0 && pszName[cchPrefix] == u'\\');
    if (bAsIs) {
      if (cchName + 1 > cch) return ERROR_INSUFFICIENT_BUFFER;
      memcpy(pszOut, pszName, (cchName + 1) * sizeof(WCHAR));
    } else {
      if (cchPrefix + 1 + cchName + 1 > cch) return ERROR_INSUFFICIENT_BUFFER;
      memcpy(pszOut, pszPrefix, cchPrefix * sizeof(WCHAR));
      pszOut[cchPrefix] = u'\\';
      memcpy(pszOut + cchPrefix + 1, pszName, (cchName + 1) * sizeof(WCHAR));
    }
    return ERROR_SUCCESS;
  }

  // "CSR|server\printer": the printer's driver as the client-side-rendering
  // provider records it for that server.
  LPCWSTR pszServer = pszName + 4;
  LPCWSTR pszSlash = wcschr(pszServer, u'\\');
  if (!pszSlash) return ERROR_INVALID_PARAMETER;
  size_t cchServer = size_t(pszSlash - pszServer);
  // The server, its backslash and at least a terminator must fit.
  if (cchServer > REG_KEY_PATH_CCH - 2 || cchServer + 2 > cch) return ERROR_INSUFFICIENT_BUFFER;
  std::u16string key = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Print\\Providers\\"
                       u"Client Side Rendering Print Provider\\Servers\\";
  key.append(pszServer, cchServer);
  key += u"\\Printers\\";
  key += pszSlash + 1;
  HKEY hKey = nullptr;
  // The printer must have a key under the provider; otherwise that error is returned and pszOut is
  // not written.
  LONG lResult = RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &hKey);
  if (lResult != ERROR_SUCCESS) return DWORD(lResult);

  // The result is "server\driver": "CSR|srv\lab" with a Printer Driver value of "Drv" gives
  // "srv\Drv".
  memcpy(pszOut, pszServer, cchServer * sizeof(WCHAR));
  pszOut[cchServer] = u'\\';
  LPWSTR pszDriver = pszOut + cchServer + 1;
  const size_t cchRoom = cch - cchServer - 1;
  DWORD cbDriver = DWORD(cchRoom * sizeof(WCHAR));
  lResult = RegQueryValueExW(hKey, u"Printer Driver", nullptr, nullptr, reinterpret_cast<BYTE *>(pszDriver), &cbDriver);
  RegCloseKey(hKey);
  if (lResult != ERROR_SUCCESS) {
    // On a failed read the output is still terminated at its last character.
    pszOut[cch - 1] = 0;
    return DWORD(lResult);
  }
  // The value read must end with a terminator inside the buffer.
  size_t cchRead = cbDriver / sizeof(WCHAR);
  // A value stored without a terminator gets one right after the characters read when room is
  // left; otherwise ERROR_INSUFFICIENT_BUFFER is returned.
  if (cchRead == 0 || pszDriver[cchRead - 1] != 0) {
    if (cchRead >= cchRoom) {
      pszOut[cch - 1] = 0;
      return ERROR_INSUFFICIENT_BUFFER;
    }
    pszDriver[cchRead] = 0;
  }
  return ERROR_SUCCESS;
}
