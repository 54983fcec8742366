// The Color Setting dialog's procedures (templates 122-125, 128, 2505-2508,
// 2529, 2530): one machinery for all of them, driven by a table per
// template. The user-interface library opens the dialog and offers it every
// message through DDProc_DlgProc; these procedures fill the lists from the
// colour option tables and the sheet's printer-resident profiles, show and
// store the colour members of the working settings record, run the
// constraint rules after each change and carry out OK, Cancel, Default and
// Help.
#pragma once

#include <win/windows.h>

#include "oemdev.h"
#include "page_context.h"

#define DD_COLOR_ROW_HEIGHT 16
#define DD_COLOR_RGB_RESIDENT_BASE 256  // item data of resident RGB source profile i: 256 + i
#define DD_COLOR_PROFILE_RESIDENT_BASE 128  // of resident simulation or destination profile j: 128 + j
#define DD_COLOR_PROFILES_RELOAD (WM_USER + 100)  // the management dialog ended with OK

// The procedures of the dispatcher: every Color Setting template other than
// 123, template 123 of variants other than 3, and of variant 3.
INT_PTR Dd_ColorSettingProc(int nTemplateId, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL *pbHandled);
INT_PTR Dd_ColorSetting123Proc(int nTemplateId, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL *pbHandled);
INT_PTR Dd_ColorSetting123V3Proc(int nTemplateId, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                 BOOL *pbHandled);

// The text of a resident profile in a list: "download (profile) location", or
// "download location" without a profile name; the location is the display
// text of the model's "Prof_Location" row of that code (empty without one).
void Dd_ResidentProfileText(const ColorProfileEntry &entry, LPWSTR pszText, int cchText);
