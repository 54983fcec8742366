// The Version page that a hosting core driver adds by name, and the Version
// information dialog the Other page opens: the driver's name and version,
// the versions of its parts and data files, and three notice lines.
#pragma once

#include <win/windows.h>

#include "ui_exports.h"

#define VERSION_DIALOG_TEMPLATE 186
#define VERSION_TEXT_CCH 290  // the component lines, terminator included

// The version controls of a page or dialog: the printer's driver name, the
// version label with the driver version, the component lines of the rows
// "Version_Core", "Version_Sub" and "Version_XDT" of the table (a missing row
// drops its line) with a tab stop after the longest of their texts, and the
// notice lines.
void Page_FillVersionTexts(HWND hWnd, const DispStringRow *pTable);

INT_PTR CALLBACK Dlg_VersionInfoProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
