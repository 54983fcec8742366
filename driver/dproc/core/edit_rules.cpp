// Edit-field rules read with the device data, the checks the pages and
// dialogs run on their text fields, and the length-unit conversions.
#include "core/edit_rules.h"

#include <win/commctrl.h>
#include <win/winnls.h>
#include <win/winuser.h>

#include <cstring>
#include <string>

#include "core/dialog_helpers.h"
#include "core/number_text.h"

EditFieldRuleEntry g_EditFieldRules[EDIT_RULE_ROWS + 1] = {
    {"Paper_Name", 1553, nullptr},          {"UserPaper_Width", 1555, nullptr},
    {"UserPaper_Length", 1559, nullptr},    {"Copies", 1011, nullptr},
    {"SecurePrintId", 1424, nullptr},       {"PasswordDigits", 2027, nullptr},
    {"BoxFileName", 1421, nullptr},         {"BoxNum", 1419, nullptr},
    {"BindShift_Front", 1362, nullptr},     {"BindShift_Back", 1365, nullptr},
    {"ImgShiftPrn_FrontH", 1258, nullptr},  {"ImgShiftPrn_FrontV", 1269, nullptr},
    {"ImgShiftPrn_BackH", 1265, nullptr},   {"ImgShiftPrn_BackV", 1363, nullptr},
    {"RecipientUserName", 1874, nullptr},   {"RecipientPassword", 2028, nullptr},
    {"DepartmentName", 1870, nullptr},      {"DepartmentPassword", 2029, nullptr},
    {"PerPageEditListName", 1626, nullptr}, {"PerPageNumber", 1614, nullptr},
    {"PerPageCaption", 1146, nullptr},      {"WM_String", 1678, nullptr},
    {"SaveEasy_Name", 1901, nullptr},       {"SaveEasy_Comment", 1906, nullptr},
    {"DestPrinterName", 1857, nullptr},     {"EncryptionKey_op", 2188, nullptr},
    {"Prof_FileName", 1543, nullptr},       {"Prof_ProfName", 1545, nullptr},
    {"OvlForm_FileName", 1572, nullptr},    {"OvlForm_FormName", 1574, nullptr},
    {"PBSpinWidth", 2319, nullptr},         {"TABImageShiftValue", 2325, nullptr},
    {"", 0, nullptr},
};

namespace {

constexpr DWORD kRuleOffset = 64;  // the record behind the section's header and descriptor
constexpr int kFieldCch = 1024;    // a field's text as read
constexpr int kUnitsMaxChars = 16;
constexpr int kBoundCch = 24;

// ---- loading

void FreeRule(EditFieldRule *pRule) {
  if (!pRule) return;
  for (EditCharRule &r : pRule->CharRules)
    if (r.pData) GlobalFree(r.pData);
  GlobalFree(pRule);
}

// Reads int32 fields one after the other, never past the section's end.
struct RuleReader {
  XdtFile *pFile;
  DWORD dwPos, dwEnd;
  bool Int(int32_t *pValue) {
    if (dwEnd - dwPos < 4 || dwPos > dwEnd || Xdt_Read(pFile, pValue, 4, dwPos) != 4) return false;
    dwPos += 4;
    return true;
  }
};

EditFieldRule *ReadRule(XdtFile *pFile, DWORD dwHeader) {
  XdtSectionHeader header;
  if (!Xdt_ReadSectionHeader(pFile, dwHeader, &header)) return nullptr;
  const DWORD dwSize = Xdt_FileSize(pFile);
  if (dwHeader > dwSize || dwSize - dwHeader < kRuleOffset) return nullptr;
  const DWORD dwStart = dwHeader + kRuleOffset;
  // The section ends at the next header; a link that does not lead forward
  // within the file bounds it by the file.
  const DWORD dwEnd = header.dwNext > dwStart && header.dwNext <= dwSize ? header.dwNext : dwSize;
  auto *pRule = static_cast<EditFieldRule *>(GlobalAlloc(GPTR, sizeof(EditFieldRule)));
  if (!pRule) return nullptr;
  RuleReader in{pFile, dwStart + 24, dwEnd};
  int32_t nUnused;
  bool bOk = in.Int(&pRule->nTextKind) && in.Int(&pRule->nMinLength) && in.Int(&pRule->nMaxLength) &&
             in.Int(&pRule->nMinValue) && in.Int(&pRule->nMaxValue) && in.Int(&nUnused);
  for (int c = 0; bOk && c < EDIT_CLASS_COUNT; ++c) {
    EditCharRule &r = pRule->CharRules[c];
    int32_t nLength = 0;
    bOk = in.Int(&r.nKind) && in.Int(&nLength) && nLength >= 0 && static_cast<DWORD>(nLength) <= dwEnd - in.dwPos;
    if (!bOk || nLength == 0) continue;
    // Double-byte codes are two bytes each: an odd last byte is not a code.
    r.cbData = c == EDIT_CLASS_DOUBLE_BYTE ? static_cast<DWORD>(nLength) & ~1u : static_cast<DWORD>(nLength);
    if (r.cbData) {
      r.pData = static_cast<BYTE *>(GlobalAlloc(GPTR, r.cbData));
      bOk = r.pData && Xdt_Read(pFile, r.pData, r.cbData, in.dwPos) == r.cbData;
    }
    in.dwPos += static_cast<DWORD>(nLength);
  }
  bOk = bOk && in.Int(&pRule->nCheckKind) && in.Int(&pRule->nCheckCaption) && in.Int(&pRule->nCheckText) &&
        in.Int(&pRule->nRangeFormat) && in.Int(&pRule->nRangeFormatInch) && in.Int(&pRule->nLengthCheckKind) &&
        in.Int(&pRule->nLengthCaption) && in.Int(&pRule->nLengthText) && in.Int(&pRule->nLengthFormat) &&
        in.Int(&nUnused);
  if (!bOk) {
    FreeRule(pRule);
    return nullptr;
  }
  return pRule;
}

// ---- characters

bool IsHighSurrogate(WCHAR c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(WCHAR c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Units of the character at i (a surrogate pair is one character).
size_t CharUnits(const std::u16string &text, size_t i) {
  return IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2 : 1;
}

// The character's bytes in the ANSI code page (one or two; a character the
// code page lacks is its default character).
int AnsiBytes(const WCHAR *pChar, size_t cUnits, BYTE bytes[2]) {
  char buf[8] = {};
  int n = WideCharToMultiByte(CP_ACP, 0, pChar, static_cast<int>(cUnits), buf, sizeof(buf), nullptr, nullptr);
  if (n <= 0) {
    buf[0] = '?';
    n = 1;
  }
  bytes[0] = static_cast<BYTE>(buf[0]);
  bytes[1] = n > 1 ? static_cast<BYTE>(buf[1]) : 0;
  return n > 1 ? 2 : 1;
}

bool Listed(const EditCharRule &r, const BYTE *bytes, int cb) {
  if (!r.pData) return false;
  if (cb == 1) return memchr(r.pData, bytes[0], r.cbData) != nullptr;
  for (DWORD i = 0; i + 1 < r.cbData; i += 2)
    if (r.pData[i] == bytes[0] && r.pData[i + 1] == bytes[1]) return true;
  return false;
}

// Whether the rules let a character with these ANSI bytes stay.
bool Allowed(const EditFieldRule &rule, const BYTE *bytes, int cb) {
  int c = EDIT_CLASS_DOUBLE_BYTE;
  if (cb == 1) {
    const BYTE b = bytes[0];
    c = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ? EDIT_CLASS_LETTER
        : b >= '0' && b <= '9'                           ? EDIT_CLASS_DIGIT
                                                         : EDIT_CLASS_OTHER;
  }
  const EditCharRule &r = rule.CharRules[c];
  if (r.nKind == EDIT_CHARS_ALLOW) return Listed(r, bytes, cb);
  if (r.nKind == EDIT_CHARS_FORBID) return !Listed(r, bytes, cb);
  return true;
}

// The text without the characters the rules remove; the number removed in
// all, and before each of two positions.
struct Cleaned {
  std::u16string text;
  int nRemoved = 0;
  DWORD dwBeforeStart = 0, dwBeforeEnd = 0;
};
Cleaned ApplyCharRules(const EditFieldRule &rule, const std::u16string &text, DWORD dwStart = 0, DWORD dwEnd = 0) {
  Cleaned out;
  for (size_t i = 0; i < text.size();) {
    const size_t n = CharUnits(text, i);
    BYTE bytes[2];
    const int cb = AnsiBytes(&text[i], n, bytes);
    if (Allowed(rule, bytes, cb)) {
      out.text.append(text, i, n);
    } else {
      ++out.nRemoved;
      if (i < dwStart) out.dwBeforeStart += static_cast<DWORD>(n);
      if (i < dwEnd) out.dwBeforeEnd += static_cast<DWORD>(n);
    }
    i += n;
  }
  return out;
}

size_t AnsiLength(const std::u16string &text) {
  size_t cb = 0;
  for (size_t i = 0; i < text.size(); i += CharUnits(text, i)) {
    BYTE bytes[2];
    cb += static_cast<size_t>(AnsiBytes(&text[i], CharUnits(text, i), bytes));
  }
  return cb;
}

// The text cut to its length: characters or ANSI bytes (a double-byte
// character that the cut would split goes whole); unchanged otherwise.
std::u16string CutToLength(const std::u16string &text, int nTextKind, int nMax) {
  if (nMax < 0) nMax = 0;
  size_t i = 0, cUsed = 0;
  if (nTextKind == EDIT_TEXT_CHARS) {
    if (text.size() <= static_cast<size_t>(nMax)) return text;
    i = static_cast<size_t>(nMax);
    if (i > 0 && IsHighSurrogate(text[i - 1])) --i;
    return text.substr(0, i);
  }
  if (nTextKind != EDIT_TEXT_BYTES) return text;
  while (i < text.size()) {
    BYTE bytes[2];
    const size_t n = CharUnits(text, i);
    const size_t cb = static_cast<size_t>(AnsiBytes(&text[i], n, bytes));
    if (cUsed + cb > static_cast<size_t>(nMax)) break;
    cUsed += cb;
    i += n;
  }
  return text.substr(0, i);
}

bool DigitsOnly(const std::u16string &text) {
  if (text.empty()) return false;
  for (WCHAR c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// ---- the field

std::u16string ReadField(HWND hDlg, int nControlId) {
  WCHAR szText[kFieldCch] = {};
  GetDlgItemTextW(hDlg, nControlId, szText, kFieldCch);
  return std::u16string(szText);
}

void GetSelection(HWND hDlg, int nControlId, DWORD *pdwStart, DWORD *pdwEnd) {
  *pdwStart = *pdwEnd = 0;
  SendDlgItemMessageW(hDlg, nControlId, EM_GETSEL, reinterpret_cast<WPARAM>(pdwStart),
                      reinterpret_cast<LPARAM>(pdwEnd));
}

void SetFieldKeepingSelection(HWND hDlg, int nControlId, const std::u16string &text, DWORD dwStart, DWORD dwEnd) {
  SetDlgItemTextW(hDlg, nControlId, text.c_str());
  SendDlgItemMessageW(hDlg, nControlId, EM_SETSEL, dwStart, dwEnd);
}

void RangeMessage(HWND hDlg, int nControlId, const EditFieldRule &rule, int nRuleUnit, int nDisplayUnit) {
  WCHAR szMin[kBoundCch], szMax[kBoundCch];
  Ui_FormatUnitBound(rule.nMinValue, nRuleUnit, nDisplayUnit, ROUND_UP, szMin, kBoundCch);
  Ui_FormatUnitBound(rule.nMaxValue, nRuleUnit, nDisplayUnit, ROUND_DOWN, szMax, kBoundCch);
  const bool bInch = nDisplayUnit == UNIT_HUNDREDTH_IN || nDisplayUnit == UNIT_THOUSANDTH_IN;
  Ui_MessageBoxStrText(hDlg, rule.nCheckCaption, rule.nCheckText, bInch ? rule.nRangeFormatInch : rule.nRangeFormat,
                       MB_ICONWARNING, szMin, szMax);
  Ui_FocusControl(hDlg, nControlId);
}

void LengthMessage(HWND hDlg, int nControlId, const EditFieldRule &rule, int nMin, int nMax) {
  Ui_MessageBoxStr(hDlg, rule.nLengthCaption, rule.nLengthText, rule.nLengthCaption ? rule.nLengthFormat : 0,
                   MB_ICONWARNING, nMin, nMax);
  Ui_FocusControl(hDlg, nControlId);
}

bool IsCountedText(int nTextKind) { return nTextKind == EDIT_TEXT_CHARS || nTextKind == EDIT_TEXT_BYTES; }

// The typing check and the range check with a message: 1 accept, 0 reject
// after the message.
int CheckField(HWND hDlg, int nControlId, int nSpinId, int nRuleUnit, int nDisplayUnit, int nMaxChars) {
  const EditFieldRule *pRule = Ui_FindEditFieldRule(nControlId);
  if (!pRule || pRule->nCheckKind == EDIT_CHECK_OFF) return 1;
  const EditFieldRule &rule = *pRule;
  int nMinLength = 0;
  if (IsCountedText(rule.nTextKind)) {
    if (rule.nMaxLength < nMaxChars) nMaxChars = rule.nMaxLength;
    nMinLength = rule.nMinLength;
  }
  std::u16string text = ReadField(hDlg, nControlId);
  if (!text.empty()) {
    DWORD dwStart, dwEnd;
    GetSelection(hDlg, nControlId, &dwStart, &dwEnd);
    Cleaned cleaned = ApplyCharRules(rule, text, dwStart, dwEnd);
    if (cleaned.nRemoved) {
      if (rule.nCheckKind == EDIT_CHECK_RANGE) {
        RangeMessage(hDlg, nControlId, rule, nRuleUnit, nDisplayUnit);
        return 0;
      }
      if (rule.nCheckKind == EDIT_CHECK_TYPING) {
        // The caret goes back to where it stood before the removed characters.
        text = cleaned.text;
        SetFieldKeepingSelection(hDlg, nControlId, text, dwStart - cleaned.dwBeforeStart,
                                 dwEnd - cleaned.dwBeforeEnd);
      }
    } else if (rule.nCheckKind == EDIT_CHECK_RANGE && (nSpinId || DigitsOnly(text)) &&
               !Ui_IsInRange(text.c_str(), nRuleUnit, nDisplayUnit, rule.nMinValue, rule.nMaxValue)) {
      RangeMessage(hDlg, nControlId, rule, nRuleUnit, nDisplayUnit);
      return 0;
    }
  } else if (rule.nCheckKind == EDIT_CHECK_RANGE && nMinLength > 0) {
    RangeMessage(hDlg, nControlId, rule, nRuleUnit, nDisplayUnit);
    return 0;
  }
  const std::u16string cut = CutToLength(text, rule.nTextKind, nMaxChars);
  if (cut.size() != text.size()) {
    DWORD dwStart, dwEnd;
    GetSelection(hDlg, nControlId, &dwStart, &dwEnd);
    SetFieldKeepingSelection(hDlg, nControlId, cut, dwStart, dwEnd);
  }
  return 1;
}

// Leaving a field whose rule neither checks the range nor is off: a value
// outside the range becomes the bound it passed, without a message.
void ClampField(HWND hDlg, int nControlId, const EditFieldRule &rule, int nSpinId, int nRuleUnit, int nDisplayUnit) {
  const std::u16string text = ReadField(hDlg, nControlId);
  if (text.empty() || ApplyCharRules(rule, text).nRemoved || (!nSpinId && !DigitsOnly(text))) return;
  WCHAR szBound[kBoundCch];
  if (!Ui_IsNotBelowMinimum(text.c_str(), nRuleUnit, nDisplayUnit, rule.nMinValue))
    Ui_FormatUnitBound(rule.nMinValue, nRuleUnit, nDisplayUnit, ROUND_UP, szBound, kBoundCch);
  else if (!Ui_IsNotAboveMaximum(text.c_str(), nRuleUnit, nDisplayUnit, rule.nMaxValue))
    Ui_FormatUnitBound(rule.nMaxValue, nRuleUnit, nDisplayUnit, ROUND_DOWN, szBound, kBoundCch);
  else
    return;
  DWORD dwStart, dwEnd;
  GetSelection(hDlg, nControlId, &dwStart, &dwEnd);
  SetFieldKeepingSelection(hDlg, nControlId, szBound, dwStart, dwEnd);
}

// The leading decimal integer of a text (blanks and a sign before it),
// held at the int range.
int LeadingInteger(LPCWSTR pszText) {
  while (*pszText == u' ' || *pszText == u'\t') ++pszText;
  const bool bNegative = *pszText == u'-';
  if (*pszText == u'-' || *pszText == u'+') ++pszText;
  int64_t v = 0;
  for (; *pszText >= u'0' && *pszText <= u'9'; ++pszText)
    if (v <= INT32_MAX) v = v * 10 + (*pszText - u'0');
  if (bNegative) v = -v;
  return static_cast<int>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
}

}  // namespace

// ---- the table

void Ui_LoadEditFieldRules(XdtFile *pFile) {
  for (EditFieldRuleEntry *pRow = g_EditFieldRules; pRow->nControlId; ++pRow) {
    FreeRule(pRow->pRule);
    pRow->pRule = nullptr;
    if (!pFile) continue;
    const DWORD dwHeader = Xdt_FindSection(pFile, pRow->szSection);
    if (dwHeader) pRow->pRule = ReadRule(pFile, dwHeader);
  }
}

void Ui_FreeEditFieldRules() {
  for (EditFieldRuleEntry *pRow = g_EditFieldRules; pRow->nControlId; ++pRow) {
    FreeRule(pRow->pRule);
    pRow->pRule = nullptr;
  }
}

const EditFieldRule *Ui_FindEditFieldRule(int nControlId) {
  for (const EditFieldRuleEntry *pRow = g_EditFieldRules; pRow->nControlId; ++pRow)
    if (pRow->nControlId == nControlId) return pRow->pRule;
  return nullptr;
}

// ---- the operations of the dialogs

void Ui_LimitEditText(HWND hDlg, const PageContext *, int nControlId, int nDefaultLimit) {
  const EditFieldRule *pRule = Ui_FindEditFieldRule(nControlId);
  if (!pRule) {
    SendDlgItemMessageW(hDlg, nControlId, EM_LIMITTEXT, static_cast<WPARAM>(nDefaultLimit), 0);
    return;
  }
  if (IsCountedText(pRule->nTextKind))
    SendDlgItemMessageW(hDlg, nControlId, EM_LIMITTEXT, static_cast<WPARAM>(pRule->nMaxLength), 0);
}

int Ui_ValidateEditOnChange(HWND hDlg, const PageContext *, int nControlId, int, int, int, int nMaxChars) {
  const EditFieldRule *pRule = Ui_FindEditFieldRule(nControlId);
  if (!pRule || pRule->nCheckKind != EDIT_CHECK_TYPING) return 1;
  return CheckField(hDlg, nControlId, 0, UNIT_PLAIN, UNIT_PLAIN, nMaxChars);
}

int Ui_ValidateEditOnChangeUnits(HWND hDlg, const PageContext *, int nControlId, int nSpinId, int nRuleUnit,
                                 int nDisplayUnit) {
  const EditFieldRule *pRule = Ui_FindEditFieldRule(nControlId);
  if (!pRule || pRule->nCheckKind != EDIT_CHECK_TYPING) return 1;
  return CheckField(hDlg, nControlId, nSpinId, nRuleUnit, nDisplayUnit, kUnitsMaxChars);
}

int Ui_ValidateEditOnKillFocus(HWND hDlg, const PageContext *, int nControlId, int nSpinId, int nRuleUnit,
                               int nDisplayUnit, int nMaxChars) {
  const EditFieldRule *pRule = Ui_FindEditFieldRule(nControlId);
  if (!pRule) return 1;
  const EditFieldRule &rule = *pRule;
  if (rule.nLengthCheckKind == EDIT_LENGTH_CHECK && !nSpinId &&
      (rule.nMinValue == EDIT_NO_BOUND || rule.nMaxValue == EDIT_NO_BOUND) && IsCountedText(rule.nTextKind)) {
    const std::u16string text = ReadField(hDlg, nControlId);
    const size_t cLength = rule.nTextKind == EDIT_TEXT_CHARS ? text.size() : AnsiLength(text);
    const int nMin = rule.nMaxLength != 0 ? rule.nMinLength : 0;
    const int nMax = rule.nMaxLength < nMaxChars ? rule.nMaxLength : nMaxChars;
    if (static_cast<int64_t>(cLength) < nMin || static_cast<int64_t>(cLength) > nMax) {
      LengthMessage(hDlg, nControlId, rule, nMin, nMax);
      return 0;
    }
  }
  if (rule.nCheckKind == EDIT_CHECK_RANGE) return CheckField(hDlg, nControlId, nSpinId, nRuleUnit, nDisplayUnit, nMaxChars);
  if (rule.nCheckKind != EDIT_CHECK_OFF) ClampField(hDlg, nControlId, rule, nSpinId, nRuleUnit, nDisplayUnit);
  return 1;
}

int Ui_SetEditRangeLabel(HWND hDlg, const PageContext *, int nEditId, int nSpinId, int nLabelId, int nRuleUnit,
                         int nDisplayUnit) {
  const EditFieldRule *pRule = Ui_FindEditFieldRule(nEditId);
  if (!pRule) return 0;
  WCHAR szMin[kBoundCch], szMax[kBoundCch];
  const int cchMin = Ui_FormatUnitBound(pRule->nMinValue, nRuleUnit, nDisplayUnit, ROUND_UP, szMin, kBoundCch);
  const int cchMax = Ui_FormatUnitBound(pRule->nMaxValue, nRuleUnit, nDisplayUnit, ROUND_DOWN, szMax, kBoundCch);
  SendDlgItemMessageW(hDlg, nEditId, EM_LIMITTEXT, static_cast<WPARAM>(cchMin > cchMax ? cchMin : cchMax), 0);
  int nMin = pRule->nMinValue, nMax = pRule->nMaxValue;
  if (nMin != EDIT_NO_BOUND) Ui_ConvertLengthUnit(nRuleUnit, nDisplayUnit, ROUND_UP, &nMin);
  if (nMax != EDIT_NO_BOUND) Ui_ConvertLengthUnit(nRuleUnit, nDisplayUnit, ROUND_DOWN, &nMax);
  else nMax = INT32_MAX;
  if (nSpinId) SendDlgItemMessageW(hDlg, nSpinId, UDM_SETRANGE32, static_cast<WPARAM>(nMin), nMax);
  LPCWSTR pszPrefix = nDisplayUnit == UNIT_MM || nDisplayUnit == UNIT_TENTH_MM                ? u"mm "
                      : nDisplayUnit == UNIT_HUNDREDTH_IN || nDisplayUnit == UNIT_THOUSANDTH_IN ? u"inch "
                                                                                                 : u"";
  WCHAR szLabel[3 * kBoundCch];
  wsprintfW(szLabel, u"%s[%s...%s]", pszPrefix, szMin, szMax);
  SetDlgItemTextW(hDlg, nLabelId, szLabel);
  return 1;
}

int Ui_CheckImportedFieldText(LPCSTR pszField, LPCWSTR pszValue, int nMaxChars) {
  if (!pszField) return 1;
  const EditFieldRuleEntry *pRow = g_EditFieldRules;
  while (pRow->nControlId && !Xdt_NameEquals(pRow->szSection, pszField)) ++pRow;
  const EditFieldRule *pRule = pRow->pRule;
  if (!pRow->nControlId || !pRule || pRule->nCheckKind == EDIT_CHECK_OFF) return 1;
  int nMinLength = 0;
  if (IsCountedText(pRule->nTextKind)) {
    if (pRule->nMaxLength < nMaxChars) nMaxChars = pRule->nMaxLength;
    nMinLength = pRule->nMinLength;
  }
  const std::u16string value = pszValue ? pszValue : u"";
  if (!value.empty() && ApplyCharRules(*pRule, value).nRemoved) return 0;
  if (pRule->nTextKind == EDIT_TEXT_CHARS) {
    if (value.size() > static_cast<size_t>(nMaxChars < 0 ? 0 : nMaxChars)) return 0;
    return nMinLength <= 0 || value.size() >= static_cast<size_t>(nMinLength);
  }
  if (pRule->nTextKind == EDIT_TEXT_BYTES) {
    const size_t cb = AnsiLength(value);
    if (cb > static_cast<size_t>(nMaxChars < 0 ? 0 : nMaxChars)) return 0;
    return nMinLength <= 0 || cb >= static_cast<size_t>(nMinLength);
  }
  return 1;
}

// ---- units

void Ui_ConvertLengthUnit(int nFrom, int nTo, int nRounding, int *pnValue) {
  if (!pnValue || nFrom == nTo || nFrom < UNIT_MM || nFrom > UNIT_THOUSANDTH_IN || nTo < UNIT_MM ||
      nTo > UNIT_THOUSANDTH_IN)
    return;
  // Factors between millimetres, tenths, hundredths and thousandths of an inch.
  static const int64_t kMul[5][5] = {{}, {0, 1, 10, 1000, 10000}, {0, 1, 1, 100, 1000}, {0, 254, 254, 1, 10},
                                     {0, 254, 254, 1, 1}};
  static const int64_t kDiv[5][5] = {{}, {0, 1, 1, 254, 254}, {0, 10, 1, 254, 254}, {0, 1000, 100, 1, 1},
                                     {0, 10000, 1000, 10, 1}};
  const int64_t mul = kMul[nFrom][nTo], div = kDiv[nFrom][nTo];
  const bool bNegative = *pnValue < 0;
  const int64_t product = (bNegative ? -static_cast<int64_t>(*pnValue) : *pnValue) * mul;
  // Towards plus infinity rounds a positive magnitude up and a negative one
  // down; towards minus infinity the other way.
  int64_t magnitude;
  if (nRounding == ROUND_UP || nRounding == ROUND_DOWN)
    magnitude = (nRounding == ROUND_UP) != bNegative ? (product + div - 1) / div : product / div;
  else
    magnitude = (product + div / 2) / div;
  const int64_t v = bNegative ? -magnitude : magnitude;
  *pnValue = static_cast<int>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
}

int Ui_ParseUnitText(LPCWSTR pszText, const void *, int nUnit) {
  if (!pszText) return 0;
  switch (nUnit) {
    case UNIT_MM: return Ui_ParseFixed2(pszText) / 100;
    case UNIT_TENTH_MM: return Ui_ParseFixed2(pszText) / 10;
    case UNIT_HUNDREDTH_IN: return Ui_ParseFixed2(pszText);
    case UNIT_THOUSANDTH_IN: return Ui_ParseFixed3(pszText);
    default: return LeadingInteger(pszText);
  }
}

int Ui_FormatUnitBound(int nValue, int nRuleUnit, int nDisplayUnit, int nRounding, LPWSTR pszText, int cchText) {
  if (!pszText || cchText <= 0) return 0;
  WCHAR szText[kBoundCch];
  if (nValue == EDIT_NO_BOUND) {
    wsprintfW(szText, u" ");
  } else if (nRuleUnit == UNIT_PLAIN) {
    wsprintfW(szText, u"%d", nValue);
  } else {
    Ui_ConvertLengthUnit(nRuleUnit, nDisplayUnit, nRounding, &nValue);
    switch (nDisplayUnit) {
      case UNIT_TENTH_MM: Ui_FormatFixed1(nValue, szText, kBoundCch); break;
      case UNIT_HUNDREDTH_IN: Ui_FormatFixed2(nValue, szText, kBoundCch); break;
      case UNIT_THOUSANDTH_IN: Ui_FormatFixed3(nValue, szText, kBoundCch); break;
      default: wsprintfW(szText, u"%d", nValue); break;
    }
  }
  lstrcpynW(pszText, szText, cchText);
  return lstrlenW(pszText);
}

int Ui_IsNotBelowMinimum(LPCWSTR pszText, int nRuleUnit, int nDisplayUnit, int nBound) {
  if (nBound == EDIT_NO_BOUND) return 1;
  Ui_ConvertLengthUnit(nRuleUnit, nDisplayUnit, ROUND_UP, &nBound);
  return Ui_ParseUnitText(pszText, nullptr, nDisplayUnit) >= nBound;
}

int Ui_IsNotAboveMaximum(LPCWSTR pszText, int nRuleUnit, int nDisplayUnit, int nBound) {
  if (nBound == EDIT_NO_BOUND) return 1;
  Ui_ConvertLengthUnit(nRuleUnit, nDisplayUnit, ROUND_DOWN, &nBound);
  return Ui_ParseUnitText(pszText, nullptr, nDisplayUnit) <= nBound;
}

int Ui_IsInRange(LPCWSTR pszText, int nRuleUnit, int nDisplayUnit, int nMin, int nMax) {
  return Ui_IsNotBelowMinimum(pszText, nRuleUnit, nDisplayUnit, nMin) &&
         Ui_IsNotAboveMaximum(pszText, nRuleUnit, nDisplayUnit, nMax);
}
