// The previews of the pages: the dispatch between the paper, quality and
// printer views, the printer-view request, the quality view, the settings
// icon panel, the preview frame and the view and web buttons under it.
#pragma once

#include <win/windows.h>

#include "ddproc_exports.h"
#include "page_context.h"

// Controls and templates the previews serve.
#define IDC_PREVIEW 1235          // the preview control of the pages
#define IDC_QUALITY_PREVIEW 1236  // the same on the quality pages
#define IDC_VIEW_BUTTON 1130      // switches between the printer view and the page's own
#define IDC_WEB_BUTTON 1201       // opens the printer's web page
#define PAGE_TEMPLATE_QUALITY 105
#define PAGE_TEMPLATE_PRINTER_SETTINGS 107
#define PAGE_TEMPLATE_PRINTER_CONFIGURE 102
#define PREVIEW_DRAW_SNAPSHOT 0x10000  // draw state while the page has a sub-dialog open

// ---- printer view, frame and buttons

// Fills a zeroed request: nothing without the sheet's device options; else
// the document flag and the two tables, and on the document pages the
// selected tray's key, the output-bin flag and the folding flags, each from
// the working settings or the value a page keeps in its preview override.
void Page_BuildPrinterViewRequest(int bDocument, const PageContext *pPage, PrinterViewRequest *pRequest);
// The device-dependent library's printer picture in the rectangle inset by
// 2, then the frame; nothing at all (no frame either) without the library's
// DrawPrinterView.
void Page_DrawPrinterView(HDC hdc, const RECT *pRect, const PageContext *pPage, int bDocument);
// The 3-D frame of the previews: shadow lines 4 pixels wide along the top
// and left, light ones along the bottom and right.
void Page_DrawSunkenFrame(HDC hdc, const RECT *pRect);
// Button 1130 reads "ViewPrinter" while the printer view is off; with it on,
// "ViewQuality" on the quality pages (105, 196, 2531) and "ViewPaper" on the
// others. Without a text for the key the button keeps its text.
void Page_SetViewButtonText(int nTemplateId, HWND hwnd, BOOL bPrinterView);
// The page-common handler of the two buttons (every document page calls it
// first, whatever it does itself): 1130 flips the sheet's printer-view flag
// and repaints the page, 1201 opens the printer's web page, PSN_SETACTIVE
// sets 1130's text, WM_INITDIALOG (lParam: the page context) fetches the
// printer's host once per sheet.
void Page_HandleViewAndWebButtons(int nTemplateId, HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Button 1201 enabled (when visible) exactly when the printer's host is known.
void Page_EnableWebButton(HWND hwnd, const PageContext *pPage);

// The address of the printer's web page for a host name or address, within
// cchUrl units: "http://HOST/", an IPv6 literal in brackets and without its
// zone. FALSE (and an empty address) for an empty host.
BOOL Page_FormatPrinterUrl(LPCSTR pszHost, LPWSTR pszUrl, int cchUrl);

// ---- quality view and icon panel

// The quality pictures of the colour mode and colour-matching choice, with
// the two-colour badge; the snapshot record while a sub-dialog is open.
void Page_DrawQualityView(HDC hdc, const RECT *pRect, const PageContext *pPage, int bSnapshot);
// The two-colour badge of a colour pair (0 to 5); 0 for none.
int Page_GetTwoColourBadge(int nSelectTwoColors);
// What one cell of the settings icon panel shows: its icons, drawn in this
// order, each with its mask, and its "ViewTipsStr" tooltip entries. No icon
// and no entry for a cell whose feature the model lacks.
#define ICON_PANEL_MAX_ICONS 3
#define ICON_PANEL_MAX_TIPS 4
struct IconPanelCell {
  int nIcons;
  int Images[ICON_PANEL_MAX_ICONS];
  int Masks[ICON_PANEL_MAX_ICONS];
  int nTips;
  int Tips[ICON_PANEL_MAX_TIPS];
};
// The cell in row nRow and column nColumn (from 0) for the settings and the
// device options; bStandAlone: the pages are on the printer interface's own
// sheet, not a core driver's.
IconPanelCell Page_GetIconPanelCell(int nRow, int nColumn, const OEMDEV *pOemDev, const DevOption *pDevOption,
                                    BOOL bStandAlone);
// The grid of 5 by 3 icons, one per group of settings, each with a tooltip
// listing the group's settings on the page's tooltip window.
void Page_DrawSettingsIconPanel(HDC hdc, const RECT *pRect, HWND hPage, HWND hTooltip);
// The same for a page context; the tooltips need the page window and its
// tooltip window (none are registered without them).
void Page_DrawIconPanelFor(HDC hdc, const RECT *pRect, const PageContext *pPage, HWND hPage, HWND hTooltip);

// The preview control of a page (WM_DRAWITEM): the printer view on the
// printer pages (102, 107) and, while the sheet's printer-view flag is set,
// on the document pages; else the quality view on page 105 and the paper
// view on the others, of the snapshot record when dwDrawState is
// PREVIEW_DRAW_SNAPSHOT.
void Page_DrawPreview(int nTemplateId, HWND hwnd, HDC hdc, const RECT *pRect, PageContext *pPage, DWORD dwDrawState);
