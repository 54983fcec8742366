// The Style Setting dialog of the Layout page: pages per sheet or poster
// size, the page order, the border line and the posters' paste border.
#pragma once

#include <win/windows.h>

// The dialog procedure (template 116); its init parameter is the page
// context; exported so that the host program can open it alone. Ends with 1 (OK) or 2 (Cancel, the settings restored).
extern "C" DECLSPEC_EXPORT INT_PTR CALLBACK Dlg_CombinationProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
