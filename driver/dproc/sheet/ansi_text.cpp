// ANSI fields of the settings record and the e-mail address check.
#include "sheet/ansi_text.h"

#include <cstring>
#include <string>

#include <win/winnls.h>

// The walk goes character by character: a lead byte counts two bytes unless it is the text's last
// byte, and a character that would cross cbMax is dropped whole. With cbMax 2, "a" followed by a
// double-byte character gives 1. A null text, or one that already fits, returns cbText, with a
// negative cbText giving 0.
int Page_CutAnsiLength(const char *pszText, int cbText, int cbMax, UINT uCodePage) {
  if (!pszText || cbText <= cbMax) return cbText < 0 ? 0 : cbText;
  int i = 0;
  while (i < cbMax) {
    const int cbChar = IsDBCSLeadByteEx(uCodePage, BYTE(pszText[i])) && i + 1 < cbText ? 2 : 1;
    if (i + cbChar > cbMax) break;
    i += cbChar;
  }
  return i;
}

namespace {

// The whole text of a control.
std::u16string ControlText(HWND hDlg, int nId) {
  HWND hItem = GetDlgItem(hDlg, nId);
  if (!hItem) return {};
  const int cch = GetWindowTextLengthW(hItem);
  if (cch <= 0) return {};
  // One unit is added for the terminator that GetWindowTextW writes, and the text is resized to
  // what was copied.
  std::u16string text(size_t(cch) + 1, u'\0');
  const int got = GetWindowTextW(hItem, text.data(), cch + 1);
  text.resize(size_t(got > 0 ? got : 0));
  return text;
}

std::string ToAnsi(const std::u16string &text) {
  if (text.empty()) return {};
  // The buffer has room for two bytes per unit plus two; it is resized to the bytes written, and a
  // failed conversion gives an empty text.
  std::string ansi(text.size() * 2 + 2, '\0');
  const int cb = WideCharToMultiByte(CP_ACP, 0, text.c_str(), int(text.size()), ansi.data(), int(ansi.size()), nullptr,
                                     nullptr);
  ansi.resize(size_t(cb > 0 ? cb : 0));
  return ansi;
}

std::u16string FromAnsi(const char *pText, int cbText) {
  if (cbText <= 0) return {};
  // A byte yields at most one UTF-16 unit, so cbText + 1 units are room enough.
  std::u16string wide(size_t(cbText) + 1, u'\0');
  const int cch = MultiByteToWideChar(CP_ACP, 0, pText, cbText, wide.data(), int(wide.size()));
  wide.resize(size_t(cch > 0 ? cch : 0));
  return wide;
}

int StoreAnsi(const std::string &ansi, char *pField, int cbField) {
  if (!pField || cbField <= 0) return 0;
  // At most cbField - 1 bytes are kept, so the zeroed field always ends in a zero.
  const int cbKept = Page_CutAnsiLength(ansi.c_str(), int(ansi.size()), cbField - 1, CP_ACP);
  memset(pField, 0, size_t(cbField));
  if (cbKept > 0) memcpy(pField, ansi.data(), size_t(cbKept));
  return cbKept;
}

}  // namespace

int Page_WideToAnsiField(LPCWSTR pszText, char *pField, int cbField) {
  return StoreAnsi(ToAnsi(pszText ? std::u16string(pszText) : std::u16string()), pField, cbField);
}

void Page_AnsiFieldToWide(const char *pField, int cbField, LPWSTR pszOut, int cchOut) {
  if (!pszOut || cchOut <= 0) return;
  // strnlen bounds the read to cbField bytes, so an unterminated full field is read whole. The
  // output is cut to cchOut - 1 units and terminated.
  const std::u16string wide = pField ? FromAnsi(pField, int(strnlen(pField, size_t(cbField > 0 ? cbField : 0)))) : u"";
  const size_t cch = wide.size() < size_t(cchOut - 1) ? wide.size() : size_t(cchOut - 1);
  memcpy(pszOut, wide.data(), cch * sizeof(WCHAR));
  pszOut[cch] = 0;
}

int Page_ReadAnsiField(HWND hDlg, int nId, char *pField, int cbField) {
  return StoreAnsi(ToAnsi(ControlText(hDlg, nId)), pField, cbField);
}

void Page_ShowAnsiField(HWND hDlg, int nId, const char *pField, int cbField) {
  const std::u16string wide = pField ? FromAnsi(pField, int(strnlen(pField, size_t(cbField > 0 ? cbField : 0)))) : u"";
  SetDlgItemTextW(hDlg, nId, wide.c_str());
}

BOOL Page_CutEditToAnsiBytes(HWND hDlg, int nId, int cbMax) {
  HWND hEdit = GetDlgItem(hDlg, nId);
  if (!hEdit || cbMax < 0) return FALSE;
  const std::string ansi = ToAnsi(ControlText(hDlg, nId));
  // A text within the limit is left untouched, and the result is FALSE.
  if (int(ansi.size()) <= cbMax) return FALSE;
  DWORD dwStart = 0, dwEnd = 0;
  // The selection is saved before SetWindowTextW replaces the text and is set back afterwards.
  SendMessageW(hEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&dwStart), reinterpret_cast<LPARAM>(&dwEnd));
  const int cbKept = Page_CutAnsiLength(ansi.c_str(), int(ansi.size()), cbMax, CP_ACP);
  SetWindowTextW(hEdit, FromAnsi(ansi.c_str(), cbKept).c_str());
  SendMessageW(hEdit, EM_SETSEL, dwStart, dwEnd);
  return TRUE;
}

int Page_AnsiUtf8Length(const char *pszText, UINT uCodePage) {
  const int cbText = pszText ? int(strlen(pszText)) : 0;
  if (cbText == 0) return 0;
  std::u16string wide(size_t(cbText), u'\0');
  // One unit per byte is room enough; the UTF-8 length is then measured with a null output buffer.
  const int cch = MultiByteToWideChar(uCodePage, 0, pszText, cbText, wide.data(), cbText);
  if (cch <= 0) return 0;
  const int cb = WideCharToMultiByte(CP_UTF8, 0, wide.data(), cch, nullptr, 0, nullptr, nullptr);
  return cb > 0 ? cb : 0;
}

BOOL Page_IsValidMailAddress(const char *pszAddress, UINT uCodePage) {
  // A null or empty address counts as valid.
  if (!pszAddress || !pszAddress[0]) return TRUE;
  const size_t cb = strlen(pszAddress);
  int nAt = 0;
  size_t atPos = 0;
  for (size_t i = 0; i < cb;) {
    // A lead byte and its trail are skipped as one character, so a trail byte with the value of
    // "@" is never counted. For example, "a@b" passes, while "@b" and "a@@b" fail.
    if (IsDBCSLeadByteEx(uCodePage, BYTE(pszAddress[i])) && i + 1 < cb) {
      i += 2;
      continue;
    }
    if (pszAddress[i] == '@') {
      ++nAt;
      atPos = i;
    }
    ++i;
  }
  return nAt == 1 && atPos != 0 && atPos != cb - 1;
}
