// The keyed settings text: parsing and writing back verbatim lines, first-match
// lookup and in-place update, integer and quoted-string values, UTF-8 files.
#include "settings_text.h"

#include <algorithm>
#include <climits>
#include <cstdint>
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
  SettingSection *pSec = new SettingSection{pDoc->pLast, nullptr, std::move(name), nullptr, nullptr, {}};
  if (pDoc->pLast) pDoc->pLast->pNext = pSec;
  else pDoc->pFirst = pSec;
  pDoc->pLast = pSec;
  return pSec;
}

void AppendLine(SettingSection *pSec, SettingLine *pLine) {
  if (pLine->kind == SLK_KEYVALUE) pSec->byKey.try_emplace(pLine->key, pLine);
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
  if (!pSec) return nullptr;
  const auto it = pSec->byKey.find(pszKey);
  return it == pSec->byKey.end() ? nullptr : it->second;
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

namespace {

thread_local std::string t_fileProblem;

// Refuses a file with a sentence naming its problem.
SettingText *Refuse(const std::string &sentence, DWORD dwError = ERROR_INVALID_DATA) {
  Stx_NoteFileProblem(sentence);
  SetLastError(dwError);
  return nullptr;
}

// The length of the well-formed UTF-8 sequence at p (at most n bytes left),
// or 0 when it is none.
size_t Utf8Sequence(const unsigned char *p, size_t n) {
  const unsigned char c = p[0];
  if (c < 0x80) return 1;
  size_t len;
  uint32_t cp;
  if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07;
  else return 0;
  if (n < len) return 0;
  for (size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  return len;
}

} // namespace

const char *Stx_FileProblem() { return t_fileProblem.c_str(); }

void Stx_NoteFileProblem(const std::string &sentence) {
  if (t_fileProblem.empty()) t_fileProblem = sentence;
}

void Stx_ClearFileProblem() { t_fileProblem.clear(); }

SettingText *Stx_ParseFileBytes(const char *pBytes, size_t cb) {
  const auto *p = reinterpret_cast<const unsigned char *>(pBytes);
  if (cb > STX_MAX_FILE_SIZE)
    return Refuse("It is larger than a settings file can be (" + std::to_string(STX_MAX_FILE_SIZE) + " bytes).",
                  ERROR_FILE_TOO_LARGE);
  if (!p || cb == 0) return Refuse("It is empty.");
  if (cb >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF)))
    return Refuse("It is UTF-16 text; a settings file is UTF-8.", ERROR_NO_UNICODE_TRANSLATION);
  size_t skip = 0;
  if (cb >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) skip = 3;
  // Zero bytes: UTF-16 without its mark when every other byte is one, else
  // no text at all.
  size_t nZeroEven = 0, nZeroOdd = 0;
  for (size_t i = skip; i < cb; ++i)
    if (!p[i]) ((i - skip) % 2 ? nZeroOdd : nZeroEven)++;
  if (nZeroEven + nZeroOdd) {
    const size_t half = (cb - skip) / 2;
    if (half && (nZeroOdd * 4 >= half * 3 || nZeroEven * 4 >= half * 3))
      return Refuse("It is UTF-16 text; a settings file is UTF-8.", ERROR_NO_UNICODE_TRANSLATION);
    return Refuse("It is not text: it holds zero bytes.", ERROR_NO_UNICODE_TRANSLATION);
  }
  bool bLf = false, bCr = false;
  for (size_t i = skip; i < cb;) {
    if (p[i] == '\r') {
      if (i + 1 < cb && p[i + 1] == '\n') {
        i += 2;
        continue;
      }
      if (i + 1 < cb) bCr = true;
      ++i;
      continue;
    }
    if (p[i] == '\n') {
      bLf = true;
      ++i;
      continue;
    }
    const size_t n = Utf8Sequence(p + i, cb - i);
    if (!n)
      return Refuse("It is not UTF-8 text (a byte that UTF-8 does not allow at offset " + std::to_string(i) + ").",
                    ERROR_NO_UNICODE_TRANSLATION);
    i += n;
  }
  if (bLf) return Refuse("Its lines end in LF only, not CR LF.");
  if (bCr) return Refuse("Its lines end in CR only, not CR LF.");
  if (cb - skip < 2 || p[cb - 2] != '\r' || p[cb - 1] != '\n')
    return Refuse("It ends inside a line: the file was cut short.", ERROR_HANDLE_EOF);
  const int cbText = static_cast<int>(cb - skip);
  const int cch = MultiByteToWideChar(CP_UTF8, 0, pBytes + skip, cbText, nullptr, 0);
  if (cch <= 0) return Refuse("It is not UTF-8 text.", ERROR_NO_UNICODE_TRANSLATION);
  std::u16string text;
  try {
    text.resize(static_cast<size_t>(cch));
  } catch (const std::bad_alloc &) {
    FailAlloc();
    return nullptr;
  }
  if (MultiByteToWideChar(CP_UTF8, 0, pBytes + skip, cbText, text.data(), cch) <= 0) return nullptr;
  return Stx_ParseText(text.data(), text.size());
}

SettingText *Stx_ReadFile(LPCWSTR pszPath) {
  if (Empty(pszPath)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HANDLE hFile = CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return nullptr;
  if (GetFileType(hFile) != FILE_TYPE_DISK) {
    CloseHandle(hFile);
    return Refuse("It is not a regular file.", ERROR_INVALID_HANDLE);
  }
  // Read within the limit whatever size the file claims: one byte past it
  // tells a file that is too large.
  std::vector<char> bytes;
  try {
    bytes.reserve(1u << 16);
  } catch (const std::bad_alloc &) {
    CloseHandle(hFile);
    FailAlloc();
    return nullptr;
  }
  for (;;) {
    const size_t room = static_cast<size_t>(STX_MAX_FILE_SIZE) + 1 - bytes.size();
    if (room == 0) break;
    const size_t at = bytes.size();
    const DWORD want = static_cast<DWORD>(std::min<size_t>(room, 1u << 20));
    try {
      bytes.resize(at + want);
    } catch (const std::bad_alloc &) {
      CloseHandle(hFile);
      FailAlloc();
      return nullptr;
    }
    DWORD cbRead = 0;
    if (!ReadFile(hFile, bytes.data() + at, want, &cbRead, nullptr)) {
      const DWORD dwError = GetLastError();
      CloseHandle(hFile);
      SetLastError(dwError);
      return nullptr;
    }
    bytes.resize(at + cbRead);
    if (cbRead == 0) break;
  }
  CloseHandle(hFile);
  return Stx_ParseFileBytes(bytes.data(), bytes.size());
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

BOOL Stx_HasValue(const SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey) {
  if (Empty(pszSection) || Empty(pszKey)) return FALSE;
  const SettingLine *pLine = FindLine(FindSection(pDoc, pszSection), pszKey);
  return pLine && !pLine->value.empty();
}

BOOL Stx_GetStringWhole(const SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPWSTR pBuf, DWORD cchBuf) {
  if (!pBuf || cchBuf == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!Stx_HasValue(pDoc, pszSection, pszKey)) return Stx_GetString(pDoc, pszSection, pszKey, pBuf, cchBuf);
  // Values hold at most STX_MAX_VALUE units, and their texts no more.
  std::vector<WCHAR> whole(STX_MAX_VALUE + 2, 0);
  if (!Stx_GetString(pDoc, pszSection, pszKey, whole.data(), static_cast<DWORD>(whole.size()))) return FALSE;
  const size_t n = Len(whole.data());
  if (n >= cchBuf) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  memset(pBuf, 0, cchBuf * sizeof(WCHAR));
  memcpy(pBuf, whole.data(), n * sizeof(WCHAR));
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
