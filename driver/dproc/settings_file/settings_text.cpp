// The keyed settings text: parsing and writing back verbatim lines, first-match
// lookup and in-place update, integer and quoted-string values, UTF-8 files.
#include "settings_text.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

size_t Len(const char16_t *p) { return std::char_traits<char16_t>::length(p); }

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string Trim(const std::u16string &s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Sets kind, key and value of a line from its verbatim text.
void ClassifyLine(SettingLine *pLine) {
  const std::u16string trimmed = Trim(pLine->text);
  pLine->key.clear();
  pLine->value.clear();
  if (!trimmed.empty() && trimmed[0] == u';') {
    pLine->kind = SLK_COMMENT;
    return;
  }
  const size_t eq = pLine->text.find(u'=');
  if (eq != std::u16string::npos) {
    pLine->key = Trim(pLine->text.substr(0, eq));
    pLine->value = Trim(pLine->text.substr(eq + 1));
  } else {
    pLine->key = pLine->text;
  }
  if (pLine->key.size() > STX_MAX_KEY) pLine->key.resize(STX_MAX_KEY);
  if (pLine->value.size() > STX_MAX_VALUE) pLine->value.resize(STX_MAX_VALUE);
  pLine->kind = pLine->key.empty() ? SLK_KEYLESS : SLK_KEYVALUE;
}

SettingSection *AppendSection(SettingText *pDoc, std::u16string name) {
  SettingSection *pSec = new SettingSection{pDoc->pLast, nullptr, std::move(name), nullptr, nullptr};
  if (pDoc->pLast) pDoc->pLast->pNext = pSec;
  else pDoc->pFirst = pSec;
  pDoc->pLast = pSec;
  return pSec;
}

void AppendLine(SettingSection *pSec, SettingLine *pLine) {
  pLine->pPrev = pSec->pLast;
  pLine->pNext = nullptr;
  if (pSec->pLast) pSec->pLast->pNext = pLine;
  else pSec->pFirst = pLine;
  pSec->pLast = pLine;
}

// The name of a header line, or false when the line is none.
bool HeaderName(const std::u16string &line, std::u16string *pName) {
  size_t b = 0;
  while (b < line.size() && IsBlank(line[b])) ++b;
  if (b >= line.size() || line[b] != u'[') return false;
  const size_t close = line.find(u']', b + 1);
  if (close == std::u16string::npos || close == b + 1) return false;
  *pName = line.substr(b + 1, std::min<size_t>(close - b - 1, STX_MAX_SECTION_NAME));
  return true;
}

SettingSection *FindSection(const SettingText *pDoc, const char16_t *pszName) {
  for (SettingSection *p = pDoc ? pDoc->pFirst : nullptr; p; p = p->pNext)
    if (p->name == pszName) return p;
  return nullptr;
}

SettingLine *FindLine(const SettingSection *pSec, const char16_t *pszKey) {
  for (SettingLine *p = pSec ? pSec->pFirst : nullptr; p; p = p->pNext)
    if (p->kind == SLK_KEYVALUE && p->key == pszKey) return p;
  return nullptr;
}

bool Empty(LPCWSTR psz) { return !psz || !psz[0]; }

void FailAlloc() { SetLastError(ERROR_NOT_ENOUGH_MEMORY); }

std::u16string Escape(LPCWSTR pszText) {
  std::u16string out = u"\"";
  for (const char16_t *p = pszText; *p; ++p) {
    switch (*p) {
    case u'\n': out += u"\\n"; break;
    case u'\r': out += u"\\r"; break;
    case u'"': out += u"\\\""; break;
    case u'\'': out += u"\\'"; break;
    case u'\\': out += u"\\\\"; break;
    default: out += *p;
    }
  }
  out += u'"';
  return out;
}

} // namespace

SettingText *Stx_CreateDocument() {
  SettingText *pDoc = new (std::nothrow) SettingText{nullptr, nullptr};
  if (!pDoc) FailAlloc();
  return pDoc;
}

void Stx_FreeDocument(SettingText *pDoc) {
  if (!pDoc) return;
  for (SettingSection *pSec = pDoc->pFirst; pSec;) {
    for (SettingLine *pLine = pSec->pFirst; pLine;) {
      SettingLine *pNext = pLine->pNext;
      delete pLine;
      pLine = pNext;
    }
    SettingSection *pNext = pSec->pNext;
    delete pSec;
    pSec = pNext;
  }
  delete pDoc;
}

SettingText *Stx_ParseText(LPCWSTR pText, size_t cch) {
  if (!pText || cch == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SettingText *pDoc = Stx_CreateDocument();
  if (!pDoc) return nullptr;
  try {
    SettingSection *pCurrent = nullptr;
    size_t start = 0;
    while (start < cch) {
      size_t end = start;
      while (end < cch && !(pText[end] == u'\r' && end + 1 < cch && pText[end + 1] == u'\n')) ++end;
      std::u16string line(pText + start, pText + end);
      start = end < cch ? end + 2 : cch;
      std::u16string name;
      if (HeaderName(line, &name)) {
        pCurrent = AppendSection(pDoc, std::move(name));
        continue;
      }
      if (!pCurrent) pCurrent = AppendSection(pDoc, std::u16string());
      SettingLine *pLine = new SettingLine{nullptr, nullptr, SLK_KEYLESS, std::move(line), {}, {}};
      ClassifyLine(pLine);
      AppendLine(pCurrent, pLine);
    }
  } catch (const std::bad_alloc &) {
    Stx_FreeDocument(pDoc);
    FailAlloc();
    return nullptr;
  }
  return pDoc;
}

LPWSTR Stx_Serialize(const SettingText *pDoc, DWORD *pcbText) {
  if (pcbText) *pcbText = 0;
  if (!pDoc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::u16string out;
  try {
    bool lastKeyValue = false;
    for (const SettingSection *pSec = pDoc->pFirst; pSec; pSec = pSec->pNext) {
      if (!pSec->name.empty()) out += u"[" + pSec->name + u"]\r\n";
      for (const SettingLine *pLine = pSec->pFirst; pLine; pLine = pLine->pNext) {
        out += pLine->text;
        out += u"\r\n";
        lastKeyValue = pLine->kind == SLK_KEYVALUE;
      }
      if (pSec->pNext && lastKeyValue) out += u"\r\n";
    }
  } catch (const std::bad_alloc &) {
    FailAlloc();
    return nullptr;
  }
  if (out.size() > 0x7fffffffu / sizeof(WCHAR)) {
    FailAlloc();
    return nullptr;
  }
  LPWSTR pText = static_cast<LPWSTR>(malloc((out.size() + 1) * sizeof(WCHAR)));
  if (!pText) {
    FailAlloc();
    return nullptr;
  }
  memcpy(pText, out.data(), out.size() * sizeof(WCHAR));
  pText[out.size()] = 0;
  if (pcbText) *pcbText = static_cast<DWORD>(out.size() * sizeof(WCHAR));
  return pText;
}

void Stx_FreeText(LPWSTR pText) { free(pText); }

SettingText *Stx_ReadFile(LPCWSTR pszPath) {
  if (Empty(pszPath)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HANDLE hFile = CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return nullptr;
  DWORD dwHigh = 0;
  const DWORD cbFile = GetFileSize(hFile, &dwHigh);
  if (cbFile == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
    CloseHandle(hFile);
    return nullptr;
  }
  // Settings files are small; one too large to hold in memory is refused.
  if (dwHigh != 0 || cbFile > 0x7fffffffu) {
    CloseHandle(hFile);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::vector<char> bytes;
  try {
    bytes.resize(cbFile);
  } catch (const std::bad_alloc &) {
    CloseHandle(hFile);
    FailAlloc();
    return nullptr;
  }
  DWORD cbDone = 0;
  while (cbDone < cbFile) {
    DWORD cbRead = 0;
    if (!ReadFile(hFile, bytes.data() + cbDone, cbFile - cbDone, &cbRead, nullptr)) {
      const DWORD dwError = GetLastError();
      CloseHandle(hFile);
      SetLastError(dwError);
      return nullptr;
    }
    if (cbRead == 0) break; // the file shrank meanwhile: take what is there
    cbDone += cbRead;
  }
  CloseHandle(hFile);
  size_t skip = 0;
  if (cbDone > 2 && static_cast<BYTE>(bytes[0]) == 0xEF && static_cast<BYTE>(bytes[1]) == 0xBB &&
      static_cast<BYTE>(bytes[2]) == 0xBF)
    skip = 3;
  const int cbText = static_cast<int>(cbDone - skip);
  const int cch = cbText > 0 ? MultiByteToWideChar(CP_UTF8, 0, bytes.data() + skip, cbText, nullptr, 0) : 0;
  if (cch <= 0) {
    if (cbText <= 0) SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return nullptr;
  }
  std::u16string text;
  try {
    text.resize(static_cast<size_t>(cch));
  } catch (const std::bad_alloc &) {
    FailAlloc();
    return nullptr;
  }
  if (MultiByteToWideChar(CP_UTF8, 0, bytes.data() + skip, cbText, text.data(), cch) <= 0) return nullptr;
  const size_t nul = text.find(u'\0');
  if (nul != std::u16string::npos) text.resize(nul);
  return Stx_ParseText(text.data(), text.size());
}

BOOL Stx_WriteFile(const SettingText *pDoc, LPCWSTR pszPath) {
  if (!pDoc || Empty(pszPath)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD cbText = 0;
  LPWSTR pText = Stx_Serialize(pDoc, &cbText);
  if (!pText) return FALSE;
  const int cch = static_cast<int>(cbText / sizeof(WCHAR));
  HANDLE hFile = CreateFileW(pszPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) {
    Stx_FreeText(pText);
    return FALSE;
  }
  std::vector<char> bytes;
  BOOL bOk = FALSE;
  try {
    bytes.assign(3 + static_cast<size_t>(cch) * 3, 0);
    bytes[0] = '\xEF';
    bytes[1] = '\xBB';
    bytes[2] = '\xBF';
    int cbUtf8 = 0;
    if (cch > 0) cbUtf8 = WideCharToMultiByte(CP_UTF8, 0, pText, cch, bytes.data() + 3, cch * 3, nullptr, nullptr);
    if (cch == 0) SetLastError(ERROR_INVALID_DATA);
    if (cbUtf8 > 0) {
      if (bytes[3 + cbUtf8 - 1] == 0) --cbUtf8;
      const DWORD cbAll = 3 + static_cast<DWORD>(cbUtf8);
      DWORD cbDone = 0;
      bOk = TRUE;
      while (cbDone < cbAll) {
        DWORD cbWritten = 0;
        if (!WriteFile(hFile, bytes.data() + cbDone, cbAll - cbDone, &cbWritten, nullptr) || cbWritten == 0) {
          if (GetLastError() == NO_ERROR) SetLastError(ERROR_WRITE_FAULT);
          bOk = FALSE;
          break;
        }
        cbDone += cbWritten;
      }
    }
  } catch (const std::bad_alloc &) {
    FailAlloc();
  }
  const DWORD dwError = GetLastError();
  CloseHandle(hFile);
  Stx_FreeText(pText);
  if (!bOk) SetLastError(dwError);
  return bOk;
}

BOOL Stx_HasSection(const SettingText *pDoc, LPCWSTR pszSection) {
  return !Empty(pszSection) && FindSection(pDoc, pszSection) ? TRUE : FALSE;
}

BOOL Stx_GetRaw(const SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPCWSTR pszDefault, LPWSTR pBuf,
                DWORD cchBuf) {
  if (Empty(pszKey) || !pBuf || cchBuf == 0 || Empty(pszSection)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  memset(pBuf, 0, cchBuf * sizeof(WCHAR));
  const SettingLine *pLine = FindLine(FindSection(pDoc, pszSection), pszKey);
  const char16_t *pSrc = pszDefault ? pszDefault : u"";
  size_t cchSrc = pszDefault ? Len(pszDefault) : 0;
  if (pLine && !pLine->value.empty()) {
    pSrc = pLine->value.data();
    cchSrc = pLine->value.size();
  }
  const size_t n = std::min<size_t>(cchSrc, cchBuf - 1);
  memcpy(pBuf, pSrc, n * sizeof(WCHAR));
  return TRUE;
}

BOOL Stx_SetRaw(SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPCWSTR pszValue) {
  if (!pDoc || Empty(pszSection) || Empty(pszKey) || !pszValue || !pszValue[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  try {
    std::u16string text = std::u16string(pszKey) + u"=" + pszValue;
    SettingLine *pNew = new SettingLine{nullptr, nullptr, SLK_KEYLESS, std::move(text), {}, {}};
    try {
      ClassifyLine(pNew);
    } catch (...) {
      delete pNew;
      throw;
    }
    SettingSection *pSec = FindSection(pDoc, pszSection);
    if (!pSec) {
      try {
        pSec = AppendSection(pDoc, pszSection);
      } catch (...) {
        delete pNew;
        throw;
      }
    }
    SettingLine *pOld = FindLine(pSec, pszKey);
    if (pOld) {
      pOld->text.swap(pNew->text);
      pOld->key.swap(pNew->key);
      pOld->value.swap(pNew->value);
      pOld->kind = pNew->kind;
      delete pNew;
    } else {
      AppendLine(pSec, pNew);
    }
  } catch (const std::bad_alloc &) {
    FailAlloc();
    return FALSE;
  }
  return TRUE;
}

INT32 Stx_ParseDecimal(LPCWSTR pszText) {
  if (!pszText) return 0;
  const char16_t *p = pszText;
  while (*p == u' ' || *p == u'\t' || *p == u'\n' || *p == u'\r' || *p == u'\v' || *p == u'\f') ++p;
  bool neg = false;
  if (*p == u'+' || *p == u'-') neg = *p++ == u'-';
  long long v = 0;
  while (*p >= u'0' && *p <= u'9') {
    v = v * 10 + (*p++ - u'0');
    if (v > 2147483648LL) v = 2147483648LL;
  }
  if (neg) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  return static_cast<INT32>(v);
}

BOOL Stx_SetInt(SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, INT32 nValue) {
  char sz[16];
  snprintf(sz, sizeof sz, "%d", nValue);
  WCHAR wsz[16] = {};
  for (size_t i = 0; sz[i]; ++i) wsz[i] = static_cast<WCHAR>(sz[i]);
  return Stx_SetRaw(pDoc, pszSection, pszKey, wsz);
}

BOOL Stx_GetInt(const SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, INT32 *pnValue) {
  if (Empty(pszSection) || Empty(pszKey) || !pnValue) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WCHAR buf[64];
  if (!Stx_GetRaw(pDoc, pszSection, pszKey, u"0", buf, 64)) return FALSE;
  *pnValue = Stx_ParseDecimal(buf);
  return TRUE;
}

BOOL Stx_SetString(SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPCWSTR pszText) {
  if (!pszText) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string quoted;
  try {
    quoted = Escape(pszText);
  } catch (const std::bad_alloc &) {
    FailAlloc();
    return FALSE;
  }
  return Stx_SetRaw(pDoc, pszSection, pszKey, quoted.c_str());
}

BOOL Stx_SetStringA(SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPCSTR pszText) {
  if (!pszText) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int cch = MultiByteToWideChar(CP_ACP, 0, pszText, -1, nullptr, 0);
  if (cch <= 0) return FALSE;
  std::u16string wide;
  try {
    wide.resize(static_cast<size_t>(cch));
  } catch (const std::bad_alloc &) {
    FailAlloc();
    return FALSE;
  }
  if (MultiByteToWideChar(CP_ACP, 0, pszText, -1, wide.data(), cch) <= 0) return FALSE;
  return Stx_SetString(pDoc, pszSection, pszKey, wide.c_str());
}

BOOL Stx_GetString(const SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPWSTR pBuf, DWORD cchBuf) {
  if (Empty(pszSection) || Empty(pszKey) || !pBuf || cchBuf == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WCHAR raw[1024];
  if (!Stx_GetRaw(pDoc, pszSection, pszKey, u"", raw, 1024)) return FALSE;
  size_t n = Len(raw);
  if (n == 0) return TRUE;
  const WCHAR *p = raw;
  if (*p == u'"') {
    ++p;
    --n;
  }
  // The closing quote goes when the stored value has more than one unit.
  if (Len(raw) > 1 && n > 0 && p[n - 1] == u'"') --n;
  memset(pBuf, 0, cchBuf * sizeof(WCHAR));
  DWORD out = 0;
  for (size_t i = 0; i < n && out < cchBuf - 1; ++i) {
    WCHAR c = p[i];
    if (c == u'\\') {
      if (i + 1 >= n) break;
      const WCHAR e = p[++i];
      switch (e) {
      case u'"': c = u'"'; break;
      case u'\'': c = u'\''; break;
      case u'\\': c = u'\\'; break;
      case u'n': c = u'\n'; break;
      case u'r': c = u'\r'; break;
      default: continue;
      }
    }
    pBuf[out++] = c;
  }
  return TRUE;
}

BOOL Stx_GetStringA(const SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPSTR pBuf, DWORD cbBuf) {
  if (!pBuf || cbBuf == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WCHAR wide[1024] = {};
  if (!Stx_GetString(pDoc, pszSection, pszKey, wide, 1024)) return FALSE;
  return WideCharToMultiByte(CP_ACP, 0, wide, -1, pBuf, static_cast<int>(std::min<DWORD>(cbBuf, INT_MAX)), nullptr,
                             nullptr) > 0;
}
