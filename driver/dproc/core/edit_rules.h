// Edit-field rules: per text field of the pages and dialogs, how long its
// text may be and how that length is counted, which characters it takes,
// its numeric range and the messages shown when the text breaks the rule;
// and the length-unit conversions of the numeric fields (1 inch = 25.4 mm).
#pragma once

#include <win/windows.h>

#include "page_context.h"
#include "xdt_reader.h"

// Text kinds: how the length is counted.
#define EDIT_TEXT_CHARS 101  // characters
#define EDIT_TEXT_BYTES 102  // bytes of the ANSI code page
#define EDIT_TEXT_FREE 103   // no length rule (any other value counts as this)
// Character-rule kinds.
#define EDIT_CHARS_ALLOW 106   // only the listed characters (none listed: none at all)
#define EDIT_CHARS_FORBID 107  // not the listed characters
// Check kinds; any other value clamps the value silently when the field is left.
#define EDIT_CHECK_TYPING 111  // characters removed while typing
#define EDIT_CHECK_RANGE 112   // range check with a message when the field is left
#define EDIT_CHECK_OFF 114     // no checks at all
// Length-check kind; any other value checks nothing.
#define EDIT_LENGTH_CHECK 113

#define EDIT_NO_BOUND INT32_MIN  // a missing minimum or maximum value

// Length units.
#define UNIT_PLAIN 0        // a plain number
#define UNIT_MM 1           // millimetre
#define UNIT_TENTH_MM 2     // 0.1 mm
#define UNIT_HUNDREDTH_IN 3 // 0.01 inch
#define UNIT_THOUSANDTH_IN 4 // 0.001 inch

// Roundings of the conversions.
#define ROUND_UP 1    // towards plus infinity
#define ROUND_DOWN 2  // towards minus infinity
#define ROUND_NEAREST 0  // halves away from zero (any other value)

// Character classes of the rules, in rule order.
enum EditCharClass { EDIT_CLASS_LETTER, EDIT_CLASS_DIGIT, EDIT_CLASS_OTHER, EDIT_CLASS_DOUBLE_BYTE, EDIT_CLASS_COUNT };

struct EditCharRule {
  int32_t nKind;
  DWORD cbData;  // bytes of pData; a double-byte list keeps whole codes only
  BYTE *pData;   // single bytes, or 16-bit codes (lead byte low); null when empty
};

// A loaded rule, as the data file gives it.
struct EditFieldRule {
  int32_t nTextKind;
  int32_t nMinLength;
  int32_t nMaxLength;  // also the EM_LIMITTEXT value
  int32_t nMinValue;   // EDIT_NO_BOUND: none
  int32_t nMaxValue;
  EditCharRule CharRules[EDIT_CLASS_COUNT];
  int32_t nCheckKind;
  int32_t nCheckCaption;
  int32_t nCheckText;
  int32_t nRangeFormat;      // display units 0 to 2
  int32_t nRangeFormatInch;  // display units 3 and 4
  int32_t nLengthCheckKind;
  int32_t nLengthCaption;
  int32_t nLengthText;
  int32_t nLengthFormat;
};

// One row of the table: the data file's section, the control it governs and
// its loaded rule (null when the section is missing or damaged).
struct EditFieldRuleEntry {
  char szSection[64];
  int32_t nControlId;
  EditFieldRule *pRule;
};
#define EDIT_RULE_ROWS 32
extern EditFieldRuleEntry g_EditFieldRules[EDIT_RULE_ROWS + 1];  // ends with control id 0

// Fills the table from the open data file (each rule and its character data
// in blocks of their own). A rule whose record does not fit in its section
// is left out, as a missing section is.
void Ui_LoadEditFieldRules(XdtFile *pFile);
void Ui_FreeEditFieldRules();
// The rule of the first row with that control id, or null.
const EditFieldRule *Ui_FindEditFieldRule(int nControlId);

// EM_LIMITTEXT with the rule's maximum length; a free-length rule sets no
// limit; without a rule the default limit.
void Ui_LimitEditText(HWND hDlg, const PageContext *pPage, int nControlId, int nDefaultLimit);
// At EN_CHANGE or EN_UPDATE: the typing check when the rule's check kind is
// 111 (forbidden characters removed, the caret kept where the user left it,
// the text cut to its length); 1 otherwise.
int Ui_ValidateEditOnChange(HWND hDlg, const PageContext *pPage, int nControlId, int, int, int, int nMaxChars);
// The same for a numeric field with units and at most 16 characters.
int Ui_ValidateEditOnChangeUnits(HWND hDlg, const PageContext *pPage, int nControlId, int nSpinId, int nRuleUnit,
                                 int nDisplayUnit);
// At EN_KILLFOCUS and before OK: 1 when the text is acceptable or there is
// no rule, 0 after a message (the focus is then back in the field).
int Ui_ValidateEditOnKillFocus(HWND hDlg, const PageContext *pPage, int nControlId, int nSpinId, int nRuleUnit,
                               int nDisplayUnit, int nMaxChars);
// Range label "mm [90...320]", spin range and text limit of a numeric field;
// 0 when the field has no rule.
int Ui_SetEditRangeLabel(HWND hDlg, const PageContext *pPage, int nEditId, int nSpinId, int nLabelId, int nRuleUnit,
                         int nDisplayUnit);
// A value of an imported personal-information file for a field named
// pszField: 1 accept, 0 reject. A name that no row carries, a row without a
// rule or a rule switched off accepts.
int Ui_CheckImportedFieldText(LPCSTR pszField, LPCWSTR pszValue, int nMaxChars);

// A length from one unit into another with a rounding; unit 0 and a
// conversion into the same unit leave the value unchanged.
void Ui_ConvertLengthUnit(int nFrom, int nTo, int nRounding, int *pnValue);
// A typed text as a value of the display unit.
int Ui_ParseUnitText(LPCWSTR pszText, const void *pReserved, int nUnit);
// A bound of the rule unit as text of the display unit, converted with the
// rounding (a minimum up, a maximum down): whole millimetres "%d", 0.1 mm
// "%d.%d", 0.01 inch "%d.%02d", 0.001 inch "%d.%03d" (a "-" before a
// negative value), plain numbers "%d". A missing bound is " ". Returns the
// text's length.
int Ui_FormatUnitBound(int nValue, int nRuleUnit, int nDisplayUnit, int nRounding, LPWSTR pszText, int cchText);
// 1 when the typed value is not below the minimum (converted rounding up),
// not above the maximum (converted rounding down), or both; a missing bound
// always passes.
int Ui_IsNotBelowMinimum(LPCWSTR pszText, int nRuleUnit, int nDisplayUnit, int nBound);
int Ui_IsNotAboveMaximum(LPCWSTR pszText, int nRuleUnit, int nDisplayUnit, int nBound);
int Ui_IsInRange(LPCWSTR pszText, int nRuleUnit, int nDisplayUnit, int nMin, int nMax);
