// The stamp dialogs the Stamp/Composition page opens (each with MyDialogBox
// and the page's context): Date/Time format (2083), Date/Time/Page Edit
// (2055 or 191), Header / Footer Detail (185), Distribution number (183) and
// Numbering (193); with the date/time preview they share.
#pragma once

#include <win/windows.h>

#include "oemdev.h"
#include "page_context.h"
#include "stamp/device_stamps.h"

#define STAMP_DLG_DATETIME_FORMAT 2083
#define STAMP_DLG_DATETIME_PAGE 2055
#define STAMP_DLG_DATETIME_PAGE_BASIC 191
#define STAMP_DLG_HEADER_FOOTER 185
#define STAMP_DLG_DISTRIBUTION_NUMBER 183
#define STAMP_DLG_NUMBERING 193

// The format and distribution-number targets of the page work area.
#define STAMP_TARGET_COPY_PROTECT 1
#define STAMP_TARGET_DATE_STAMP 2
#define STAMP_TARGET_HEADER_FOOTER 2

#define STAMP_PREVIEW_CCH 72  // a preview and its terminator

// The date/time preview: the date text without its first and last character,
// with the time on a space and the time text without its first and last
// character; cut to cchOut - 1 characters (at most STAMP_PREVIEW_CCH - 1).
void Stamp_ComposeDateTimePreview(LPCWSTR pszDate, LPCWSTR pszTime, BOOL bTimeOn, LPWSTR pszOut, int cchOut);
// The preview of a format: the first "DateFormat" row whose value is the
// date format and, with the time on, the first "TimeFormat" row whose value
// is the time format. FALSE (an empty text) when a row it needs is missing.
BOOL Stamp_FormatDateTimePreview(int nDateFormat, int nTimeFormat, BOOL bTimeOn, LPWSTR pszOut, int cchOut);

// The format record the Date/Time format dialog edits: CP_DateTime for the
// copy-protect target (1), else DPE_DateTime. Null without a record.
DateTimeFormatInfo *Stamp_GetEditedDateTimeFormat(const PageContext *pPage);

// The template of the Date/Time/Page Edit dialog for the model: 2055 when its
// date/time/page dialog type is 1, else 191.
int Stamp_DateTimePageTemplate(void);

// A command that keeps the dialog open: the focus to the control, the
// dialog's result 1 (a missing selection or a number out of range at OK).
void Stamp_KeepOpen(HWND hDlg, int nFocus);

// Fills a drop-down list with option rows (text, and the row as item data)
// up to the end row.
void Stamp_FillOptionList(HWND hDlg, int nId, OptionValueRow *pRows);
// A colour list's item: the row's text after its system icon when the
// constraint engine disabled the row, else after the colour swatch of the
// row's value (1 black ... 7 cyan; bValueOutsideBlack: a value outside 2 to 7
// draws black, else no swatch outside 1 to 7).
void Stamp_DrawColorSwatchItem(HWND hDlg, const DRAWITEMSTRUCT *pDis, BOOL bValueOutsideBlack);

// The details list of the Header / Footer Detail dialog: with bBuildColumns
// its three columns first; then its five rows for the sheet's definition.
void Stamp_FillHeaderFooterDetails(HWND hDlg, const PageContext *pPage, BOOL bBuildColumns);

extern "C" {
DECLSPEC_EXPORT INT_PTR CALLBACK Stamp_DateTimeFormatDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
DECLSPEC_EXPORT INT_PTR CALLBACK Stamp_DateTimePageDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
DECLSPEC_EXPORT INT_PTR CALLBACK Stamp_HeaderFooterDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
DECLSPEC_EXPORT INT_PTR CALLBACK Stamp_DistributionNumberDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
DECLSPEC_EXPORT INT_PTR CALLBACK Stamp_NumberingDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
}
