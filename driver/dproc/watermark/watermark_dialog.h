// The Watermark Setting dialog (template 111): the sheet's shared and private
// watermarks and their order, edited in a list with the selected watermark's
// fields and its preview; the sheet's lists change only at OK.
#pragma once

#include <win/windows.h>
#include <win/prsht.h>

#include "ui_state.h"

#define DLG_TEMPLATE_WATERMARK 111
// Posted to itself: commit the edits and switch to the selected item.
#define WM_WATERMARK_SWITCH (WM_USER + 512)

INT_PTR CALLBACK Wm_WatermarkDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The text-fit search of one resolution row: the largest size from the
// watermark's own down to 1 at which its text can be measured with the face
// at the vertical resolution on the context. FALSE when no font can be made
// (*pwFit then holds the size reached).
BOOL Wm_MeasureFitSize(HDC hdc, const LOGFONTW &face, const WatermarkRecord &wm, LPCWSTR pszText, int nResoV,
                       uint16_t *pwFit);

// Every resolution row's fit size (Wm_MeasureFitSize) at the device model's
// vertical resolutions, at most WORKAREA_FIT_SIZES rows (*pnRows). Each row
// starts at wSize and keeps it when it cannot be measured: FALSE when the
// check cannot run at all (no screen, a face the screen lacks).
BOOL Wm_FitSizes(const WatermarkRecord &wm, uint16_t *pSizes, int *pnRows);

// As the Stamp/Composition page opens the dialog, for the host program: the
// work area's lists from the printer's stores, the installed fonts and a
// preview of the document's paper, then the dialog over the page context
// (pPage->hInstance holds the template); after OK the lists are stored as the
// sheet stores them on apply (the shared list only with administration
// rights). The dialog's result, -1 when it could not be opened.
INT_PTR Wm_RunWatermarkDialogForHost(HWND hOwner, PROPSHEETPAGEW *pPage);
