// Length fields of the unit dialogs: the integer conversions between the
// stored millimetre and inch forms, their limits, texts and range labels,
// and the range message shown when a typed length breaks its limits.
#pragma once

#include <win/windows.h>

// Every conversion divides with truncation toward zero (C++ integer
// division) and is computed wide, so no intermediate product overflows; a
// result beyond the int range stops at its end. Each dialog keeps the
// formula it was designed with: the ones below are those of the user-defined
// paper size; a dialog with other formulas adds its own block beside them.

// ---- user-defined paper size: 0.1 mm, and k inch units per inch (1000 on
// MFP-class models, else 100)

// (v x k + 127) / 254
int Ui_PaperTenthMmToInch(int nTenthMm, int k);
// (v x 254 + 500) / 1000 when k is 1000, else (v x 254 + 50) / 100
int Ui_PaperInchToTenthMm(int nInch, int k);
// The inch limits lie inside the millimetre range: minimum
// (min x k + 253) / 254, maximum max x k / 254.
int Ui_PaperInchMinimum(int nMinTenthMm, int k);
int Ui_PaperInchMaximum(int nMaxTenthMm, int k);
// Whole millimetres shown for a 0.1 mm value: (v + 5) / 10.
int Ui_PaperTenthToWholeMm(int nTenthMm);
// A whole-millimetre value typed on a model that shows whole millimetres,
// as 0.1 mm: 10 x h, except that the rounded maximum stands for the exact
// maximum when 10 x h lies above it and the rounded minimum for the exact
// minimum when 10 x h lies below it (typing the 298 of a 297.7 maximum
// stores 2977). Not limited otherwise.
int Ui_PaperWholeMmToTenth(int nWholeMm, int nMinTenthMm, int nMaxTenthMm);
// A limit of a range message on such a model: the rounded whole millimetres
// "%d", or "%d(%d.%d)" with the exact value behind when the rounded value
// lies outside the exact range (bMaximum: a maximum above it, else a minimum
// below it). Returns the text's length.
int Ui_FormatPaperMmLimit(int nLimitTenthMm, BOOL bMaximum, LPWSTR pszText, int cchText);

// ---- binding margin: whole millimetres and 0.01 inch

// (v x 1000 + 127) / 254
int Ui_BindingMmToInch(int nMm);
// ((v x 254 + 50) / 100 + 5) / 10
int Ui_BindingInchToMm(int nInch);
// Inch limits inside the millimetre range: minimum (min x 1000 + 253) / 254,
// maximum max x 1000 / 254.
int Ui_BindingInchMinimum(int nMinMm);
int Ui_BindingInchMaximum(int nMaxMm);

// ---- image shift: 0.1 mm and 0.01 inch

// (v x 100 + 127) / 254
int Ui_ShiftTenthMmToInch(int nTenthMm);
// (v x 254 + 50) / 100
int Ui_ShiftInchToTenthMm(int nInch);
// The inch limits of a 0.1 mm range: for limits of one magnitude m,
// -(m x 100 / 254) and +(m x 100 / 254); otherwise minimum
// (min x 100 + 253) / 254 and maximum max x 100 / 254.
void Ui_ShiftInchLimits(int nMinTenthMm, int nMaxTenthMm, int *pnMinInch, int *pnMaxInch);

// ---- perfect-binding spine width and tab image shift: 0.1 mm and 0.001
// inch, converted as the user-defined paper size with k = 1000

// The inch range of a millimetre range [lo, hi]: for |lo| = |hi| the
// symmetric [-d, d] with d the smaller of (|lo| x 1000 + 253) / 254 and
// |lo| x 1000 / 254; otherwise [(lo x 1000 + 253) / 254, hi x 1000 / 254].
void Ui_FinishInchRange(int nMinTenthMm, int nMaxTenthMm, int *pnMinInch, int *pnMaxInch);

// ---- texts of a unit field

// How a stored value is written in its edit.
enum UnitTextForm {
  UNIT_TEXT_WHOLE = 0,       // "%d"
  UNIT_TEXT_TENTHS = 1,      // "%d.%d"
  UNIT_TEXT_HUNDREDTHS = 2,  // "%d.%02d"
  UNIT_TEXT_THOUSANDTHS = 3, // "%d.%03d"
};
// The value in the form (tenths, hundredths or thousandths of the unit), a
// "-" in front when negative; cut within cchText. Returns the text's length.
int Ui_FormatUnitValue(int nValue, int nForm, LPWSTR pszText, int cchText);
// The value of a typed text in the form's units: the signed integer for
// UNIT_TEXT_WHOLE, the text read with two decimals divided by 10 for tenths,
// with two or three decimals for hundredths and thousandths.
int Ui_ParseUnitValue(LPCWSTR pszText, int nForm);
// The edit's text limit: the characters of the longer of the two limits
// written in the form.
int Ui_UnitTextLimit(int nMin, int nMax, int nForm);
// The range label "<unit> [<min>...<max>]" ("mm [90...320]",
// "inch [3.54...12.59]"), each limit written as its integer part, then, in
// a fractional form, the fraction of its absolute value. Returns the
// label's length.
int Ui_FormatUnitRangeLabel(LPCWSTR pszUnit, int nMin, int nMax, int nForm, LPWSTR pszText, int cchText);

// ---- the range message

// Message entry 2 (every backslash turned into a line feed and the
// character after it into a blank), two line feeds, then the field's entry
// nFieldEntry: the format of a range message, cut within cchText.
void Ui_ComposeRangeFormat(int nFieldEntry, LPWSTR pszText, DWORD cchText);
// The range message of a field composed with the texts of its two limits
// (through the format-checked composition): caption entry 1, warning icon,
// owner hDlg. Returns the box's result (IDCANCEL without memory).
int Ui_ShowRangeMessageTexts(HWND hDlg, int nFieldEntry, LPCWSTR pszMin, LPCWSTR pszMax);

// Room for entry 2, the two line feeds, the field's entry and the two
// limits written into it.
#define UI_RANGE_MESSAGE_CCH (2 * 290 + 2 + 64)
