// The sheet's document and output paper-size lists: the model's papers, the
// printer's custom papers and the print server's forms that fit, installed
// as the option lists of the paper-size features while a sheet is open.
#pragma once

#include <win/windows.h>

#include "custom_paper.h"
#include "page_context.h"

// The document list of a printer: the model's paper rows, the custom
// entries of pCustom (may be null) and, with bServerForms, the printer's
// forms that Page_ValidateCustomPaper accepts (id 0x1000 + the form's
// 1-based position). *ppList (LocalAlloc, ended by a row with an empty key)
// is null when nothing could be allocated. Returns the rows written.
int Page_BuildPaperSizeList(LPCWSTR pszPrinterName, const CustomPaperData *pCustom, BOOL bServerForms,
                            PaperSizeOptionRow **ppList);
// The output list: the model's output paper rows, one "OutCustomPaper" row
// per custom entry, then the "OutServerPaper" rows of the document list that
// lie within the custom ranges. Same conventions.
int Page_BuildOutPaperSizeList(const CustomPaperData *pCustom, const PaperSizeOptionRow *pPaperList,
                               PaperSizeOptionRow **ppList);
// WM_INITDIALOG of a document page (lParam: the page context): builds the
// sheet's lists once and makes them the "PaperSize" and "OutPaperSize"
// features' options. 1 when it installed them; 0 when they already were or
// there is no work area.
BOOL Page_InstallPaperSizeLists(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
// WM_DESTROY: frees the sheet's lists and points the two features back at
// the model's lists (only that without a work area).
void Page_FreePaperSizeLists(HWND hPage, LPARAM lParam);
