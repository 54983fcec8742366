// The overlay form lists: client form files and device forms as the user
// keeps them, their loading and saving, and the form file dialog's folder.
#include "overlay/form_lists.h"

#include <cstring>

#include <win/strsafe.h>
#include <win/winreg.h>

#include "user_key.h"

namespace {

// Entries are numbered from 1 ("Form1", "Form2", ...), and "FormCount" says how many there are.
// The registry key and the INI section use the same names.
constexpr LPCWSTR kCount = u"FormCount";
constexpr LPCWSTR kEntry = u"Form%d";
constexpr LPCWSTR kInitialDir = u"FormInitialDir";
// Buffers of kValueCb / 2 + 1 = 261 units leave one unit past the 520 bytes a query may fill, so a
// terminator always fits.
constexpr DWORD kValueCb = 520;  // a stored path or entry is read within 520 bytes

// Builds the value name for a 1-based index, so 3 gives "Form3". 32 units hold "Form" plus the
// digits of any int.
void EntryName(LPWSTR psz, DWORD i) { StringCchPrintfW(psz, 32, kEntry, int(i)); }

// "Software\<company>\<driver>\<printer>", leading backslashes of the
// printer name dropped.
BOOL UserKeyPath(LPCWSTR pszCompany, LPCWSTR pszPrinter, LPCWSTR pszDriver, LPWSTR pszPath, DWORD cch) {
  // Fails when any part is null or the path exceeds cch. For example, printer "\\srv\P" with
  // driver "D" gives "Software\<company>\D\srv\P".
  if (!pszCompany || !pszPrinter || !pszDriver) return FALSE;
  while (*pszPrinter == u'\\') ++pszPrinter;
  return SUCCEEDED(StringCchPrintfW(pszPath, cch, u"Software\\%s\\%s\\%s", pszCompany, pszDriver, pszPrinter));
}

// bCreate creates a missing key (for the lists and for storing the folder) or only opens an
// existing one (for reading the folder). Null on any failure. The caller closes the returned
// handle.
HKEY OpenKey(LPCWSTR pszCompany, LPCWSTR pszPrinter, LPCWSTR pszDriver, BOOL bCreate) {
  WCHAR szPath[1024];
  if (!UserKeyPath(pszCompany, pszPrinter, pszDriver, szPath, 1024)) return nullptr;
  HKEY hKey = nullptr;
  const LONG err = bCreate ? RegCreateKeyExW(HKEY_CURRENT_USER, szPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_ALL_ACCESS, nullptr, &hKey, nullptr)
                           : RegOpenKeyExW(HKEY_CURRENT_USER, szPath, 0, KEY_ALL_ACCESS, &hKey);
  return err == ERROR_SUCCESS ? hKey : nullptr;
}

// A REG_SZ value of at most 520 bytes, always terminated; FALSE when it
// cannot be read.
BOOL ReadText(HKEY hKey, LPCWSTR pszName, WCHAR (&szText)[kValueCb / 2 + 1]) {
  memset(szText, 0, sizeof szText);
  DWORD dwType = 0, cb = kValueCb;
  if (RegQueryValueExW(hKey, pszName, nullptr, &dwType, reinterpret_cast<BYTE *>(szText), &cb) != ERROR_SUCCESS)
    return FALSE;
  szText[kValueCb / 2] = 0;
  // A value of another type under the same name is rejected even though it was read. REG_EXPAND_SZ
  // text comes back unexpanded.
  return dwType == REG_SZ || dwType == REG_EXPAND_SZ;
}

BOOL WriteText(HKEY hKey, LPCWSTR pszName, LPCWSTR pszText) {
  // The byte count includes the terminator: "C:\a" is 5 units, so 10 bytes.
  const DWORD cb = DWORD((lstrlenW(pszText) + 1) * sizeof(WCHAR));
  return RegSetValueExW(hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE *>(pszText), cb) == ERROR_SUCCESS;
}

// "FormCount" of the key, bounded by the number of values the key holds (a
// damaged count cannot make a load or a save run on); 0 when it cannot be read.
DWORD ReadCount(HKEY hKey) {
  DWORD dwCount = 0, dwType = 0, cb = sizeof dwCount;
  // Only a 4-byte REG_DWORD counts. Any other type or size reads as an empty list.
  if (RegQueryValueExW(hKey, kCount, nullptr, &dwType, reinterpret_cast<BYTE *>(&dwCount), &cb) != ERROR_SUCCESS ||
      dwType != REG_DWORD || cb != sizeof dwCount)
    return 0;
  DWORD dwValues = 0;
  if (RegQueryInfoKeyW(hKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &dwValues, nullptr, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS)
    return 0;
  // For example, a stored count of 1000 in a key holding 4 values gives 4, so at most 4 entries
  // are tried.
  return dwCount < dwValues ? dwCount : dwValues;
}

// The number of keys of an INI section (the bound of its "FormCount").
DWORD CountIniKeys(LPCWSTR pszSection, LPCWSTR pszIni) {
  static constexpr DWORD kCch = 32768;
  LPWSTR pszKeys = static_cast<LPWSTR>(LocalAlloc(LPTR, kCch * sizeof(WCHAR)));
  if (!pszKeys) return 0;
  // A null key name returns every key name of the section, each terminated, with an empty name
  // ending the list. cch excludes the final terminator.
  const DWORD cch = GetPrivateProfileStringW(pszSection, nullptr, u"", pszKeys, kCch, pszIni);
  DWORD n = 0;
  // i steps over each name and its terminator: "FormCount\0Form1\0\0" counts 2.
  for (DWORD i = 0; i < cch && pszKeys[i]; i += lstrlenW(pszKeys + i) + 1) ++n;
  LocalFree(pszKeys);
  return n;
}

DWORD ReadIniCount(const FormFileList *pList) {
  const DWORD dwCount = GetPrivateProfileIntW(pList->szSection, kCount, 0, pList->szIniPath);
  const DWORD dwKeys = CountIniKeys(pList->szSection, pList->szIniPath);
  // The key count includes "FormCount" itself, so a section with FormCount=5 and Form1 to Form3
  // bounds the count at 4.
  return dwCount < dwKeys ? dwCount : dwKeys;
}

// ANSI text of at most cbOut - 1 bytes, never cutting a character in two.
void ToAnsi(LPCWSTR pszText, char *pszOut, int cbOut) {
  // The buffer is zeroed first, so the output is terminated wherever the loop stops.
  memset(pszOut, 0, size_t(cbOut));
  int cb = 0;
  for (; *pszText; ++pszText) {
    char sz[8];
    const int n = WideCharToMultiByte(CP_ACP, 0, pszText, 1, sz, sizeof sz, nullptr, nullptr);
    // Stops at the first unit that cannot be converted or would not fit. With cbOut 41, after 39
    // bytes a 2-byte character stops the copy at 39.
    if (n <= 0 || cb + n > cbOut - 1) break;
    memcpy(pszOut + cb, sz, size_t(n));
    cb += n;
  }
}

// Cuts an ANSI text to at most cbMax bytes without splitting a double-byte
// character.
void CopyAnsi(char *pszOut, LPCSTR pszText, int cbMax) {
  // pszOut must hold cbMax + 1 bytes. A lead byte directly before the terminator is counted as one
  // byte.
  int cb = 0;
  while (pszText[cb] && cb < cbMax) {
    const int n = IsDBCSLeadByte(BYTE(pszText[cb])) && pszText[cb + 1] ? 2 : 1;
    // With cbMax 40 and 39 bytes taken, a following double-byte character (n 2) gives 41 > 40, so
    // the copy ends at 39.
    if (cb + n > cbMax) break;
    cb += n;
  }
  memcpy(pszOut, pszText, size_t(cb));
  pszOut[cb] = 0;
}

// Only ASCII letters. The parser uses this to tell a location stored as text from one stored as a
// number.
BOOL IsLetter(WCHAR c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

BOOL HasComma(LPCWSTR p) {
  for (; *p; ++p)
    if (*p == u',') return TRUE;
  return FALSE;
}

// Skips leading blanks, then takes one sign, then digits up to the first non-digit. "-5" gives -5,
// "" gives 0, and "99999999999" is clamped to 2147483647.
int ParseDecimal(LPCWSTR p) {
  while (*p == u' ' || *p == u'\t') ++p;
  bool bNegative = false;
  if (*p == u'-' || *p == u'+') bNegative = *p++ == u'-';
  long long n = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p)
    if (n < 0x7FFFFFFF) n = n * 10 + (*p - u'0');
  if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;
  return int(bNegative ? -n : n);
}

// Copies [pBegin, pEnd) and silently cuts it to cchOut - 1 units, so cchOut must be at least 1.
// With bUnescape, "a\,b" becomes "a,b" and "a\\b" becomes "a\b".
void CopyPart(LPCWSTR pBegin, LPCWSTR pEnd, LPWSTR pszOut, DWORD cchOut, BOOL bUnescape) {
  DWORD n = 0;
  for (LPCWSTR p = pBegin; p < pEnd && n + 1 < cchOut; ++p) {
    if (bUnescape && *p == u'\\' && p + 1 < pEnd && (p[1] == u',' || p[1] == u'\\')) ++p;
    pszOut[n++] = *p;
  }
  pszOut[n] = 0;
}

// Writes at *pn and always keeps room for a terminator. Returns FALSE as soon as another unit
// would leave none. With bEscape, "a,b" is appended as "a\,b".
BOOL AppendEscaped(LPWSTR pszValue, DWORD cchValue, DWORD *pn, LPCWSTR pszText, BOOL bEscape) {
  for (; *pszText; ++pszText) {
    if (bEscape && (*pszText == u',' || *pszText == u'\\')) {
      if (*pn + 1 >= cchValue) return FALSE;
      pszValue[(*pn)++] = u'\\';
    }
    if (*pn + 1 >= cchValue) return FALSE;
    pszValue[(*pn)++] = *pszText;
  }
  pszValue[*pn] = 0;
  return TRUE;
}

// Both lists are doubly linked with first and last: a node appended, and one
// taken out.
template <typename List, typename Node>
void Append(List *pList, Node *pNode) {
  // The node's pNext must already be null; nodes come zero-filled from LocalAlloc(LPTR).
  pNode->pPrev = pList->pLast;
  if (pList->pLast) pList->pLast->pNext = pNode;
  else pList->pFirst = pNode;
  pList->pLast = pNode;
}
template <typename List, typename Node>
void Unlink(List *pList, Node *pNode) {
  // The node's own links are left as they are, and the caller frees it. pNode must belong to
  // pList, or that list's first and last pointers would be rewritten wrongly.
  if (pNode->pPrev) pNode->pPrev->pNext = pNode->pNext;
  else pList->pFirst = pNode->pNext;
  if (pNode->pNext) pNode->pNext->pPrev = pNode->pPrev;
  else pList->pLast = pNode->pPrev;
}

}  // namespace

int Ovl_ReadFormFileHeader(LPCWSTR pszPath, BYTE *pHeader) {
  if (!pHeader) return 0;
  // pHeader must hold FORM_HEADER_SIZE_V2 bytes, the size every caller here passes.
  return Form_ReadFormFileHeader(pszPath, pHeader);
}

BOOL Ovl_UsesIniFile() {
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof info;
  // INI mode needs both the NT platform and major version 4. Every other result, including a
  // failed query, selects the registry.
  return GetVersionExW(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion == 4;
}

BOOL Ovl_GetIniPath(LPWSTR pszPath) {
  pszPath[0] = 0;
  const UINT cch = GetWindowsDirectoryW(pszPath, OVL_PATH_CCH);
  // GetWindowsDirectoryW returns 0 on failure, or the size it needs when the 260-unit buffer is
  // too small.
  if (cch == 0 || cch >= OVL_PATH_CCH) {
    pszPath[0] = 0;
    return FALSE;
  }
  // A root such as "C:\" already ends in a backslash, so none is added.
  if (pszPath[cch - 1] != u'\\' && FAILED(StringCchCatW(pszPath, OVL_PATH_CCH, u"\\"))) return FALSE;
  return SUCCEEDED(StringCchCatW(pszPath, OVL_PATH_CCH, OVL_INI_FILE_NAME));
}

// ---- client form files

FormFileList *Ovl_OpenFormFileList(LPCWSTR pszPrinter, LPCWSTR pszDriver) {
  if (!pszPrinter || !pszDriver) return nullptr;
  // The zero fill leaves bIni 0, hKey null and the list empty.
  auto *pList = static_cast<FormFileList *>(LocalAlloc(LPTR, sizeof(FormFileList)));
  if (!pList) return nullptr;
  if (Ovl_UsesIniFile()) {
    pList->bIni = 1;
    if (!Ovl_GetIniPath(pList->szIniPath)) {
      LocalFree(pList);
      return nullptr;
    }
    // Unlike the registry path, the section is the printer name as given, leading backslashes
    // included, cut at 259 units.
    StringCchCopyW(pList->szSection, OVL_PATH_CCH, pszPrinter);
    const DWORD dwCount = ReadIniCount(pList);
    // Missing or empty entries, and files that fail the header check, are skipped. The list can
    // then be shorter than the stored count, and the next save renumbers it without gaps.
    for (DWORD i = 1; i <= dwCount; ++i) {
      WCHAR szName[32], szPath[OVL_PATH_CCH] = {};
      EntryName(szName, i);
      GetPrivateProfileStringW(pList->szSection, szName, u"", szPath, OVL_PATH_CCH, pList->szIniPath);
      if (szPath[0]) Ovl_AddFormFile(szPath, pList);
    }
    return pList;
  }
  // The key is created when absent so that a later save has somewhere to write.
  pList->hKey = OpenKey(CompanyName, pszPrinter, pszDriver, TRUE);
  if (!pList->hKey) {
    LocalFree(pList);
    return nullptr;
  }
  const DWORD dwCount = ReadCount(pList->hKey);
  for (DWORD i = 1; i <= dwCount; ++i) {
    WCHAR szName[32], szPath[kValueCb / 2 + 1];
    EntryName(szName, i);
    if (ReadText(pList->hKey, szName, szPath) && szPath[0]) Ovl_AddFormFile(szPath, pList);
  }
  return pList;
}

// For example, a stored count of 5 and a list of 3: Form1 to Form3 are rewritten, FormCount
// becomes 3, and Form4 and Form5 are deleted.
int Ovl_SaveFormFileList(FormFileList *pList) {
  if (!pList) return 0;
  DWORD n = 0;
  WCHAR szName[32];
  if (pList->bIni) {
    // The old count is read before anything is written, because the writes below change the
    // section it is bounded by. INI writes are not checked, so this branch always returns 1.
    const DWORD dwOld = ReadIniCount(pList);
    for (FormFileNode *p = pList->pFirst; p; p = p->pNext) {
      EntryName(szName, ++n);
      WritePrivateProfileStringW(pList->szSection, szName, p->pszPath, pList->szIniPath);
    }
    WritePrivateProfileStringW(pList->szSection, kCount, nullptr, pList->szIniPath);
    WCHAR szCount[16];
    StringCchPrintfW(szCount, 16, u"%u", unsigned(n));
    WritePrivateProfileStringW(pList->szSection, kCount, szCount, pList->szIniPath);
    for (DWORD i = n + 1; i <= dwOld; ++i) {
      EntryName(szName, i);
      WritePrivateProfileStringW(pList->szSection, szName, nullptr, pList->szIniPath);
    }
    return 1;
  }
  if (!pList->hKey) return 0;
  const DWORD dwOld = ReadCount(pList->hKey);
  // The first failed write returns 0 before FormCount is written, so the entries written so far
  // already stand under the old count.
  for (FormFileNode *p = pList->pFirst; p; p = p->pNext) {
    EntryName(szName, ++n);
    if (!WriteText(pList->hKey, szName, p->pszPath)) return 0;
  }
  // Written as a 4-byte REG_DWORD, the only form ReadCount accepts.
  if (RegSetValueExW(pList->hKey, kCount, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&n), sizeof n) !=
      ERROR_SUCCESS)
    return 0;
  for (DWORD i = n + 1; i <= dwOld; ++i) {
    EntryName(szName, i);
    RegDeleteValueW(pList->hKey, szName);
  }
  return 1;
}

int Ovl_CloseFormFileList(FormFileList *pList) {
  if (!pList) return 0;
  if (pList->hKey) RegCloseKey(pList->hKey);
  // Frees each node's path, each node and the list. Every node pointer obtained from the list is
  // invalid afterwards.
  for (FormFileNode *p = pList->pFirst; p;) {
    FormFileNode *pNext = p->pNext;
    LocalFree(p->pszPath);
    LocalFree(p);
    p = pNext;
  }
  LocalFree(pList);
  return 1;
}

FormFileNode *Ovl_AddFormFile(LPCWSTR pszPath, FormFileList *pList) {
  if (!pszPath || !pList) return nullptr;
  BYTE header[FORM_HEADER_SIZE_V2];
  // The header is checked before anything is allocated, so a file that fails the check never
  // enters the list.
  if (!Ovl_ReadFormFileHeader(pszPath, header)) return nullptr;
  auto *pNode = static_cast<FormFileNode *>(LocalAlloc(LPTR, sizeof(FormFileNode)));
  if (!pNode) return nullptr;
  // cch counts the terminator, so the copy below ends in one.
  const size_t cch = size_t(lstrlenW(pszPath)) + 1;
  pNode->pszPath = static_cast<LPWSTR>(LocalAlloc(LPTR, cch * sizeof(WCHAR)));
  if (!pNode->pszPath) {
    LocalFree(pNode);
    return nullptr;
  }
  memcpy(pNode->pszPath, pszPath, cch * sizeof(WCHAR));
  memcpy(pNode->Header, header, sizeof header);
  Append(pList, pNode);
  return pNode;
}

int Ovl_RemoveFormFile(FormFileList *pList, FormFileNode *pNode) {
  if (!pList || !pNode) return 0;
  Unlink(pList, pNode);
  LocalFree(pNode->pszPath);
  LocalFree(pNode);
  return 1;
}

int Ovl_CountFormFiles(const FormFileList *pList) {
  int n = 0;
  // A null list counts 0.
  for (FormFileNode *p = pList ? pList->pFirst : nullptr; p; p = p->pNext) ++n;
  return n;
}

FormFileNode *Ovl_GetFormFileAt(const FormFileList *pList, int nPos) {
  if (!pList || nPos < 0) return nullptr;
  FormFileNode *p = pList->pFirst;
  // nPos counts from the first node, so position 2 in a 2-node list gives null.
  for (; p && nPos > 0; --nPos) p = p->pNext;
  return p;
}

// ---- device forms

void Ovl_ParseDeviceFormValue(LPCWSTR pszValue, LPWSTR pszName, LPWSTR pszComment, DWORD cchText,
                              int nPrevLocation, int *pnLocation) {
  const LPCWSTR pEnd = pszValue + lstrlenW(pszValue);
  int nCommas = 0;
  LPCWSTR pLast = nullptr;
  // The number of commas chooses the layout. At most 2 means plain "name,comment,location"; more
  // means the escaped layout, with the location after the last comma.
  for (LPCWSTR p = pszValue; p < pEnd; ++p)
    if (*p == u',') ++nCommas, pLast = p;
  LPCWSTR pNameEnd = pEnd, pCommentEnd = pEnd, pLocation = pEnd;
  BOOL bEscaped = FALSE;
  // For example, "a\,b,c,2" has 3 commas: the name is "a,b", the comment "c" and the location 2.
  if (nCommas > 2) {
    // Commas inside the texts: the location follows the last comma, the
    // name ends at the first comma that no backslash escapes.
    bEscaped = TRUE;
    pCommentEnd = pLast;
    pLocation = pLast + 1;
    for (LPCWSTR p = pszValue; p < pLast; ++p) {
      // A backslash pair is stepped over, so an escaped comma never ends the name.
      if (*p == u'\\' && p + 1 < pLast && (p[1] == u',' || p[1] == u'\\')) {
        ++p;
        continue;
      }
      if (*p == u',') {
        pNameEnd = p;
        break;
      }
    }
    // With no unescaped comma before the last, the whole text before the last comma is the name
    // and the comment is empty. "a\,b\,c,5" gives the name "a,b,c" and location 5.
    if (pNameEnd == pEnd) pNameEnd = pLast;
  } else {
    // "name,comment,location" split at its first commas; missing parts empty.
    for (LPCWSTR p = pszValue; p < pEnd; ++p)
      if (*p == u',') {
        pNameEnd = p;
        break;
      }
    if (pNameEnd < pEnd)
      for (LPCWSTR p = pNameEnd + 1; p < pEnd; ++p)
        if (*p == u',') {
          pCommentEnd = p;
          break;
        }
    // With fewer than 2 commas the location text is empty and parses as 0. "A4" gives the name
    // "A4", an empty comment and location 0.
    pLocation = pCommentEnd < pEnd ? pCommentEnd + 1 : pEnd;
  }
  CopyPart(pszValue, pNameEnd, pszName, cchText, bEscaped);
  if (pNameEnd < pCommentEnd) CopyPart(pNameEnd + 1, pCommentEnd, pszComment, cchText, bEscaped);
  else pszComment[0] = 0;
  *pnLocation = IsLetter(*pLocation) ? nPrevLocation : ParseDecimal(pLocation);
}

BOOL Ovl_FormatDeviceFormValue(LPCWSTR pszName, LPCWSTR pszComment, int nLocation, LPWSTR pszValue,
                               DWORD cchValue) {
  if (cchValue == 0) return FALSE;
  pszValue[0] = 0;
  // One flag escapes both texts. Any comma in either pushes the result past 2 commas, which is the
  // only layout the parser unescapes: the name "a,b", comment "c" and location 2 give "a\,b,c,2".
  const BOOL bEscape = HasComma(pszName) || HasComma(pszComment);
  DWORD n = 0;
  WCHAR szLocation[16];
  // 16 units hold the comma plus any int, for example ",-2147483648".
  StringCchPrintfW(szLocation, 16, u",%d", nLocation);
  return AppendEscaped(pszValue, cchValue, &n, pszName, bEscape) &&
         AppendEscaped(pszValue, cchValue, &n, u",", FALSE) &&
         AppendEscaped(pszValue, cchValue, &n, pszComment, bEscape) &&
         AppendEscaped(pszValue, cchValue, &n, szLocation, FALSE);
}

DeviceFormList *Ovl_OpenDeviceFormList(LPCWSTR pszPrinter, LPCWSTR pszDriver) {
  if (!pszPrinter || !pszDriver) return nullptr;
  auto *pList = static_cast<DeviceFormList *>(LocalAlloc(LPTR, sizeof(DeviceFormList)));
  if (!pList) return nullptr;
  // Device forms are always kept in the registry, even in INI mode.
  pList->hKey = OpenKey(CompanyName, pszPrinter, pszDriver, TRUE);
  if (!pList->hKey) {
    LocalFree(pList);
    return nullptr;
  }
  const DWORD dwCount = ReadCount(pList->hKey);
  // The location carries over from entry to entry, so an entry whose location starts with a letter
  // takes the previous entry's location, or 0 for the first.
  int nLocation = 0;
  for (DWORD i = 1; i <= dwCount; ++i) {
    WCHAR szName[32], szValue[kValueCb / 2 + 1];
    EntryName(szName, i);
    // An unreadable entry is skipped without stopping the load.
    if (!ReadText(pList->hKey, szName, szValue)) continue;
    WCHAR szFormName[kValueCb / 2 + 1], szComment[kValueCb / 2 + 1];
    Ovl_ParseDeviceFormValue(szValue, szFormName, szComment, kValueCb / 2 + 1, nLocation, &nLocation);
    char szAnsi[OVL_DEVICE_NAME_CB];
    ToAnsi(szFormName, szAnsi, OVL_DEVICE_NAME_CB);
    // A name and location pair already loaded is refused, so repeated stored entries collapse to
    // the first.
    DeviceFormNode *pNode = Ovl_AddDeviceForm(pList, szAnsi, nLocation);
    if (!pNode) continue;
    // Loaded nodes are listed but not marked on the device; bOnDevice is set only by the
    // management dialog's device query.
    pNode->bListed = 1;
    ToAnsi(szComment, pNode->szComment, OVL_DEVICE_COMMENT_CB);
  }
  return pList;
}

int Ovl_SaveDeviceFormList(DeviceFormList *pList) {
  if (!pList || !pList->hKey) return 0;
  const DWORD dwOld = ReadCount(pList->hKey);
  DWORD n = 0;
  for (DeviceFormNode *p = pList->pFirst; p; p = p->pNext) {
    // Only listed nodes are stored, numbered without gaps. Listed A, unlisted B and listed C are
    // stored as Form1=A, Form2=C and FormCount 2.
    if (!p->bListed) continue;
    // Escaping at most doubles the 40- and 63-character texts, so 260 units hold the widest entry:
    // 80 + 1 + 126 + 12 + 1 = 220.
    WCHAR szFormName[OVL_DEVICE_NAME_CB] = {}, szComment[OVL_DEVICE_COMMENT_CB] = {}, szValue[OVL_PATH_CCH];
    MultiByteToWideChar(CP_ACP, 0, p->szName, -1, szFormName, OVL_DEVICE_NAME_CB);
    MultiByteToWideChar(CP_ACP, 0, p->szComment, -1, szComment, OVL_DEVICE_COMMENT_CB);
    // Forced terminators keep both texts terminated even when a conversion fails and leaves the
    // buffers as zero-filled.
    szFormName[OVL_DEVICE_NAME_CB - 1] = szComment[OVL_DEVICE_COMMENT_CB - 1] = 0;
    if (!Ovl_FormatDeviceFormValue(szFormName, szComment, p->nLocation, szValue, OVL_PATH_CCH)) return 0;
    WCHAR szName[32];
    EntryName(szName, ++n);
    if (!WriteText(pList->hKey, szName, szValue)) return 0;
  }
  if (RegSetValueExW(pList->hKey, kCount, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&n), sizeof n) !=
      ERROR_SUCCESS)
    return 0;
  for (DWORD i = n + 1; i <= dwOld; ++i) {
    WCHAR szName[32];
    EntryName(szName, i);
    RegDeleteValueW(pList->hKey, szName);
  }
  return 1;
}

int Ovl_CloseDeviceFormList(DeviceFormList *pList) {
  if (!pList) return 0;
  if (pList->hKey) RegCloseKey(pList->hKey);
  for (DeviceFormNode *p = pList->pFirst; p;) {
    DeviceFormNode *pNext = p->pNext;
    LocalFree(p);
    p = pNext;
  }
  LocalFree(pList);
  return 1;
}

DeviceFormNode *Ovl_FindDeviceForm(DeviceFormList *pList, LPCSTR pszName, int nLocation) {
  if (!pList || !pszName) return nullptr;
  for (DeviceFormNode *p = pList->pFirst; p; p = p->pNext)
    if (p->nLocation == nLocation && lstrcmpiA(p->szName, pszName) == 0) return p;
  return nullptr;
}

DeviceFormNode *Ovl_AddDeviceForm(DeviceFormList *pList, LPCSTR pszName, int nLocation) {
  if (!pList || !pszName) return nullptr;
  char szName[OVL_DEVICE_NAME_CB];
  // The name is cut before the search, so two names that share their first 40 bytes count as
  // duplicates at one location.
  CopyAnsi(szName, pszName, OVL_DEVICE_NAME_CB - 1);
  if (Ovl_FindDeviceForm(pList, szName, nLocation)) return nullptr;
  auto *pNode = static_cast<DeviceFormNode *>(LocalAlloc(LPTR, sizeof(DeviceFormNode)));
  if (!pNode) return nullptr;
  memcpy(pNode->szName, szName, sizeof szName);
  pNode->nLocation = nLocation;
  Append(pList, pNode);
  return pNode;
}

int Ovl_RemoveDeviceForm(DeviceFormList *pList, DeviceFormNode *pNode) {
  if (!pList || !pNode) return 0;
  Unlink(pList, pNode);
  LocalFree(pNode);
  return 1;
}

// ---- the form file dialog's folder

void Ovl_GetFormInitialDir(LPCWSTR pszCompany, LPCWSTR pszPrinter, LPCWSTR pszDriver, LPWSTR pszDir) {
  if (!pszDir) return;
  // The buffer is zeroed so that every failed read leaves an empty string for the fallback below.
  memset(pszDir, 0, OVL_PATH_CCH * sizeof(WCHAR));
  if (Ovl_UsesIniFile()) {
    WCHAR szIni[OVL_PATH_CCH];
    if (pszPrinter && Ovl_GetIniPath(szIni))
      GetPrivateProfileStringW(pszPrinter, kInitialDir, u"", pszDir, OVL_PATH_CCH, szIni);
  } else if (HKEY hKey = OpenKey(pszCompany, pszPrinter, pszDriver, FALSE)) {
    // The key was opened without creating it, so reading the folder never leaves an empty key
    // behind.
    WCHAR szText[kValueCb / 2 + 1];
    if (ReadText(hKey, kInitialDir, szText)) StringCchCopyW(pszDir, OVL_PATH_CCH, szText);
    RegCloseKey(hKey);
  }
  if (pszDir[0]) return;
  WCHAR szWindows[OVL_PATH_CCH] = {};
  const UINT cch = GetWindowsDirectoryW(szWindows, OVL_PATH_CCH);
  // The first 3 units of the Windows directory, so "C:\Windows" gives "C:\". Nothing is stored
  // when the directory cannot be read.
  if (cch >= 3 && cch < OVL_PATH_CCH) StringCchCopyNW(pszDir, OVL_PATH_CCH, szWindows, 3);
}

void Ovl_SetFormInitialDir(LPCWSTR pszCompany, LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszDir) {
  if (!pszDir) return;
  if (Ovl_UsesIniFile()) {
    WCHAR szIni[OVL_PATH_CCH];
    if (pszPrinter && Ovl_GetIniPath(szIni)) WritePrivateProfileStringW(pszPrinter, kInitialDir, pszDir, szIni);
    return;
  }
  // Unlike reading, storing creates the key when absent.
  if (HKEY hKey = OpenKey(pszCompany, pszPrinter, pszDriver, TRUE)) {
    WriteText(hKey, kInitialDir, pszDir);
    RegCloseKey(hKey);
  }
}
