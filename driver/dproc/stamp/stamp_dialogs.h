// The stamp dialogs the Stamp/Composition page opens (each with MyDialogBox
// and the page's context): Date/Time format (2083), Date/Time/Page Edit
// (2055 or 191), Header / Footer Detail (185), Distribution number (183),
// Numbering (193) and Copy Protect (2124 with its pages, or 198, and the
// colour dialogs 2090 and 2103); with the date/time preview they share.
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
#define CPE_DLG_FRAME 2124
#define CPE_DLG_SIMPLE 198
#define CPE_PAGE_PRINT_ITEMS 2126
#define CPE_PAGE_COMPOSITE 2145
#define CPE_PAGE_COMPOSITE_TYPE2 192
#define CPE_DLG_COPY_GUARD_COLOR 2090
#define CPE_DLG_STAMP_COLOR 2103

// The Copy Protect frame's messages to its pages: the take-over (the page
// stores its controls; a nonzero answer keeps the page) and the refresh (the
// page runs its constraints and shows the members again).
#define CPE_MSG_TAKE_OVER (WM_APP + 1000)
#define CPE_MSG_REFRESH (WM_APP + 1001)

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

// The model's copy-protect dialog type ("CopyProtect_DlgType" TYPEn; 0
// without the row); the dialog the page's setting button opens (198 for type
// 3, else 2124) and the composite page's template (192 for type 2, else 2145).
int Cpe_CopyProtectType(void);
int Cpe_DialogTemplate(void);
int Cpe_CompositeTemplate(void);
// The copy-protect strings and background patterns in a drop-down list: the
// rows in table order with the row as item data, a registered device string
// as "*" and its name (left out while the name is empty). Selecting and
// reading go by nStampType, nFixedStamp and nRecordStamp, or by nBackPattern;
// without a selection reading changes nothing.
void Cpe_FillStringCombo(HWND hDlg, int nId);
void Cpe_FillPatternCombo(HWND hDlg, int nId);
BOOL Cpe_SelectStringItem(HWND hDlg, int nId, const OEMDEV *pRec);
BOOL Cpe_SelectPatternItem(HWND hDlg, int nId, const OEMDEV *pRec);
BOOL Cpe_ReadStringItem(HWND hDlg, int nId, OEMDEV *pRec);
BOOL Cpe_ReadPatternItem(HWND hDlg, int nId, OEMDEV *pRec);

extern "C" {
DECLSPEC_EXPORT INT_PTR CALLBACK Stamp_DateTimeFormatDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
DECLSPEC_EXPORT INT_PTR CALLBACK Stamp_DateTimePageDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
DECLSPEC_EXPORT INT_PTR CALLBACK Stamp_HeaderFooterDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
DECLSPEC_EXPORT INT_PTR CALLBACK Stamp_DistributionNumberDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
DECLSPEC_EXPORT INT_PTR CALLBACK Stamp_NumberingDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
DECLSPEC_EXPORT INT_PTR CALLBACK Cpe_CopyProtectDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
DECLSPEC_EXPORT INT_PTR CALLBACK Cpe_PrintItemPageProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
DECLSPEC_EXPORT INT_PTR CALLBACK Cpe_CompositePageProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
DECLSPEC_EXPORT INT_PTR CALLBACK Cpe_SimpleDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
DECLSPEC_EXPORT INT_PTR CALLBACK Cpe_CopyGuardColorDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
DECLSPEC_EXPORT INT_PTR CALLBACK Cpe_StampColorDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
}
