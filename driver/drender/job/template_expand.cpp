// The template line expander.
// A template line's placeholders are replaced by the job's values, C-style escapes decoded.
#include "job/template_expand.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "cipher_keys.h"
#include "drender.h"
#include "job/job_values.h"
#include "pdev.h"
#include "output/xl_output.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The end of a run of plain characters: the first quote, backslash or
// terminator at or after p.
const char *PlainRunEnd(const char *p) { return p + strcspn(p, "\\\""); }

// The part of a template after its closing quote: the /OMIT option lives
// there. Null when the text has no closing quote.
LPCSTR AfterClosingQuote(LPCSTR p) {
  if (*p == '"') ++p;
  for (;;) {
    p = PlainRunEnd(p);
    if (*p == 0) return nullptr;
    if (*p == '"') return p + 1;
    if (p[1] == 0) return nullptr;  // a lone backslash at the end
    p += 2;
  }
}

BOOL HasOmitOption(LPCSTR pszTemplate) {
  // A template without a slash anywhere has none after its closing quote.
  if (strchr(pszTemplate, '/') == nullptr) return FALSE;
  LPCSTR pTail = AfterClosingQuote(pszTemplate);
  if (pTail == nullptr) return FALSE;
  LPCSTR pSlash = strchr(pTail, '/');
  return pSlash != nullptr && strncmp(pSlash, "/OMIT", 5) == 0;
}

// The length field: blanks, an optional sign, decimal digits up to the
// first other character.
int ParseLength(const char *p, const char *pEnd) {
  while (p < pEnd && (*p == ' ' || *p == '\t')) ++p;
  int nSign = 1;
  if (p < pEnd && (*p == '+' || *p == '-')) nSign = *p++ == '-' ? -1 : 1;
  int n = 0;
  while (p < pEnd && *p >= '0' && *p <= '9') n = n * 10 + (*p++ - '0');
  return nSign * n;
}

// Appends cb bytes to the line; FALSE when they do not fit with its
// terminator.
BOOL Append(char *pLine, DWORD *pcbLine, const char *pData, DWORD cb) {
  if (cb > TEMPLATE_LINE_BUFFER - 1 - *pcbLine) return FALSE;
  memcpy(pLine + *pcbLine, pData, cb);
  *pcbLine += cb;
  return TRUE;
}

}  // namespace

int Job_UnescapeTemplateText(LPCSTR pszTemplate, char *pDest, int cchDest) {
  if (pszTemplate == nullptr || pDest == nullptr) return 0;
  const char *p = pszTemplate;
  if (*p == '"') ++p;
  int n = 0;
  while (n < cchDest) {
    // Plain characters are copied a run at a time, up to the next escape,
    // quote or end.
    const size_t cchRun = static_cast<size_t>(PlainRunEnd(p) - p);
    if (cchRun != 0) {
      const size_t cchCopy = cchRun < static_cast<size_t>(cchDest - n) ? cchRun : static_cast<size_t>(cchDest - n);
      memcpy(pDest + n, p, cchCopy);
      n += static_cast<int>(cchCopy);
      p += cchCopy;
      continue;
    }
    const char c = *p;
    if (c == 0 || c == '"') break;
    const char e = p[1];
    if (e == 0) break;  // a lone backslash at the end ends the text
    p += 2;
    switch (e) {
      case 'n': pDest[n++] = '\n'; break;
      case 'r': pDest[n++] = '\r'; break;
      case 'x': {
        // Two characters are consumed whatever they are; the end of the
        // text ends the escape and the text; a character that is not a
        // hexadecimal digit adds nothing to the byte.
        if (*p == 0) return n;
        int h = HexDigit(*p);
        int nByte = h >= 0 ? h * 16 : 0;
        ++p;
        const char second = *p;
        h = second ? HexDigit(second) : -1;
        if (h >= 0) nByte += h;
        pDest[n++] = static_cast<char>(nByte);
        if (second == 0) return n;
        ++p;
        break;
      }
      default: pDest[n++] = e; break;  // \" \\ and any other character
    }
  }
  return n;
}

int Job_EmitValueText(LPCSTR pszSource, BOOL bUtf8, char *pValue, DWORD cbMax) {
  if (pValue == nullptr) return 1;
  if (pszSource == nullptr) pszSource = "";
  DWORD cb = 0;
  if (bUtf8) {
    WCHAR szWide[TEMPLATE_VALUE_BUFFER] = {};
    const int cchSource = static_cast<int>(strnlen(pszSource, TEMPLATE_VALUE_BUFFER - 1));
    const int cch = cchSource ? MultiByteToWideChar(CP_ACP, 0, pszSource, cchSource, szWide, TEMPLATE_VALUE_BUFFER - 1) : 0;
    char szUtf8[TEMPLATE_VALUE_BUFFER * 3] = {};
    const int cbUtf8 = cch > 0 ? WideCharToMultiByte(CP_UTF8, 0, szWide, cch, szUtf8, sizeof szUtf8 - 1, nullptr, nullptr) : 0;
    if (cbUtf8 > 0) {
      cb = static_cast<DWORD>(cbUtf8) < cbMax ? static_cast<DWORD>(cbUtf8) : cbMax;
      memcpy(pValue, szUtf8, cb);
    }
  } else {
    cb = static_cast<DWORD>(strnlen(pszSource, cbMax));
    memcpy(pValue, pszSource, cb);
  }
  if (cb >= 1 && cb < cbMax) pValue[cb] = 0;
  // Two backslashes in a row make a line break.
  for (DWORD i = 0; i + 1 < cb; ++i) {
    if (pValue[i] == '\\' && pValue[i + 1] == '\\') {
      pValue[i] = '\r';
      pValue[i + 1] = '\n';
      ++i;
    }
  }
  return 1;
}

DWORD Job_CleanHeaderValue(char *pValue, DWORD cbValue, DWORD cbMax, BOOL bUtf8) {
  if (pValue == nullptr) return 0;
  const auto *p = reinterpret_cast<const BYTE *>(pValue);
  DWORD cbOut = 0;
  for (DWORD i = 0; i < cbValue && p[i] != 0;) {
    const BYTE b = p[i];
    if (b < 0x80) {
      // Control characters go; a quote would end the header's quoted text.
      if (b >= 0x20 && b != 0x7F) {
        if (cbOut == cbMax) break;
        pValue[cbOut++] = b == '"' ? '\'' : static_cast<char>(b);
      }
      ++i;
      continue;
    }
    // Text in the ANSI code page cannot be told apart from other bytes in a
    // header of UTF-8 text: a byte above 127 of such a value is replaced.
    if (cbOut == cbMax) break;
    if (!bUtf8) {
      pValue[cbOut++] = '?';
      ++i;
      continue;
    }
    // One UTF-8 character: well formed (no overlong form, no surrogate, not
    // above U+10FFFF), or a replacement for its first byte.
    const DWORD cbChar = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    DWORD cbGood = cbChar ? 1 : 0;
    while (cbGood && cbGood < cbChar && i + cbGood < cbValue && (p[i + cbGood] & 0xC0) == 0x80) ++cbGood;
    if (cbChar && cbGood == cbChar) {
      const BYTE second = p[i + 1];
      if ((b == 0xE0 && second < 0xA0) || (b == 0xED && second >= 0xA0) || (b == 0xF0 && second < 0x90) ||
          (b == 0xF4 && second >= 0x90))
        cbGood = 0;
    } else if (cbChar && (i + cbGood == cbValue || p[i + cbGood] == 0)) {
      // A character cut by the field's length at the end of the value.
      break;
    } else {
      cbGood = 0;
    }
    if (cbGood == 0) {
      pValue[cbOut++] = '?';
      ++i;
      continue;
    }
    // C1 control characters (U+0080 to U+009F) go like the others.
    if (!(b == 0xC2 && p[i + 1] < 0xA0)) {
      if (cbMax - cbOut < cbGood) break;
      memmove(pValue + cbOut, pValue + i, cbGood);
      cbOut += cbGood;
    }
    i += cbGood;
  }
  if (cbOut < cbValue) memset(pValue + cbOut, 0, cbValue - cbOut);
  return cbOut;
}

int Job_ExpandPlaceholder(PDEV *pPdev, LPCSTR pszText, char *pValue, DWORD cbValue, DWORD *pcbValue, int *pnCipher) {
  *pcbValue = 0;
  *pnCipher = 0;
  if (pszText == nullptr || strncmp(pszText, "%s{", 3) != 0) return 1;
  if (cbValue < 2) return 0;
  const char *pBody = pszText + 3;
  const BOOL bApi = strncasecmp(pBody, "API", 3) == 0;
  const char *pOpen = strchr(pBody, '(');
  if (pOpen == nullptr) return 0;
  const char *pClose = strchr(pOpen + 1, ')');
  if (pClose == nullptr || pClose - pOpen - 1 > 31) return 0;
  char szKey[32] = {};
  memcpy(szKey, pOpen + 1, pClose - pOpen - 1);
  const char *pComma1 = strchr(pClose, ',');
  if (pComma1 == nullptr) return 0;
  const char *pComma2 = strchr(pComma1 + 1, ',');
  if (pComma2 == nullptr || pComma2 - pComma1 - 1 > 3) return 0;
  const int nLength = ParseLength(pComma1 + 1, pComma2);
  const char *pComma3 = strchr(pComma2 + 1, ',');
  if (pComma3 == nullptr) return 0;
  const BOOL bUtf8 = strncasecmp(pComma2 + 1, "UTF8", 4) == 0;
  const char *pCipher = pComma3 + 1;
  if (strchr(pCipher, '}') == nullptr) return 0;
  int nCipher = 0;
  if (strncasecmp(pCipher, "DES", 3) == 0) nCipher = 1;
  else if (strncasecmp(pCipher, "AES", 3) == 0) nCipher = 2;
  *pnCipher = nCipher;

  // Value bytes allowed: the length field (a negative one sets no limit),
  // and always room for the terminator.
  DWORD cbMax = static_cast<DWORD>(nLength);
  if (cbMax > cbValue - 1) cbMax = cbValue - 1;

  const JobValueRequest request = {szKey, bApi, bUtf8, cbMax, nCipher};
  int nResult = Job_ProduceValue(pPdev, request, pValue);
  pValue[cbValue - 1] = 0;
  DWORD cb = static_cast<DWORD>(strlen(pValue));
  // Every value that goes out as text passes the header's one text writer:
  // whatever a document, user or department name holds, it stays within its
  // field and cannot end the line or the quoted text. A value to be
  // enciphered goes to the cipher as it is (a password reaches the printer as
  // typed); its hexadecimal text holds only digits and letters.
  if (nCipher == 0) cb = Job_CleanHeaderValue(pValue, cb, cbMax, bUtf8);

  if (nCipher != 0 && nResult) {
    // An encrypted value goes out only enciphered, and only to a printer that
    // deciphers AES or DES: otherwise the placeholder fails and the value is
    // wiped.
    const DeviceModel *pModel = g_Drender.pModel;
    const BOOL bCipher = pModel && (pModel->MachineEncryption == 1 || pModel->MachineEncryption == 2);
    if (!bCipher || g_pfnJobValueCipher == nullptr) {
      Crypt_Wipe(pValue, cbValue);
      return 0;
    }
    cb = g_pfnJobValueCipher(pPdev, nCipher, reinterpret_cast<BYTE *>(pValue), cbValue, cbMax);
    if (cb == 0 || cb > cbValue) {
      Crypt_Wipe(pValue, cbValue);
      return 0;
    }
    // Upper-case hexadecimal text, two characters a byte, converted from
    // the end so that it can share the buffer; a text that would not fit
    // with its terminator fails the placeholder.
    if (cb > (cbValue - 1) / 2) {
      Crypt_Wipe(pValue, cbValue);
      return 0;
    }
    static const char kHex[] = "0123456789ABCDEF";
    for (DWORD i = cb; i-- > 0;) {
      const BYTE b = static_cast<BYTE>(pValue[i]);
      pValue[2 * i] = kHex[b >> 4];
      pValue[2 * i + 1] = kHex[b & 15];
    }
    cb *= 2;
    pValue[cb] = 0;
  }
  // The length field ends the text, never inside what was produced and
  // never before the buffer.
  if (nLength >= 0 && static_cast<DWORD>(nLength) < cbValue && static_cast<DWORD>(nLength) >= cb) pValue[nLength] = 0;
  *pcbValue = cb;
  return nResult;
}

int Job_WriteTemplateLine(PDEV *pPdev, LPCSTR pszTemplate) {
  if (pszTemplate == nullptr) return 0;
  if (pszTemplate[0] == 0) return 1;
  // Neither buffer is cleared first: the text is ended after what the
  // unescaping produced, and the line is read only up to what was appended.
  char szText[TEMPLATE_TEXT_BUFFER];
  szText[Job_UnescapeTemplateText(pszTemplate, szText, TEMPLATE_TEXT_BUFFER - 1)] = 0;
  const BOOL bOmit = HasOmitOption(pszTemplate);

  char szLine[TEMPLATE_LINE_BUFFER];
  DWORD cbLine = 0;
  const char *p = szText;
  for (;;) {
    const char *pPercent = strchr(p, '%');
    if (pPercent == nullptr || strncmp(pPercent, "%s{", 3) != 0) {
      if (!Append(szLine, &cbLine, p, static_cast<DWORD>(strlen(p)))) return 0;
      break;
    }
    if (!Append(szLine, &cbLine, p, static_cast<DWORD>(pPercent - p))) return 0;
    char szValue[TEMPLATE_VALUE_BUFFER] = {};
    DWORD cbValue = 0;
    int nCipher = 0;
    if (!Job_ExpandPlaceholder(pPdev, pPercent, szValue, sizeof szValue, &cbValue, &nCipher)) return 0;
    if (bOmit && szValue[0] == 0) return 1;
    if (!Append(szLine, &cbLine, szValue, cbValue)) return 0;
    const char *pBrace = strchr(pPercent, '}');
    if (pBrace == nullptr) return 0;
    p = pBrace + 1;
  }
  const DWORD cbWrite = static_cast<DWORD>(strnlen(szLine, cbLine));
  if (cbWrite) WriteOutput(pPdev, szLine, cbWrite);
  return 1;
}
