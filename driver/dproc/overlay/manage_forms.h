// The Overlay Form file Management dialog: the driver's list of device forms
// beside the forms the device reports that the list does not hold yet
// (template 127), or the driver's list alone (template 194), with Add, Add
// All, Remove, New and the selected entry's fields.
#pragma once

#include <win/windows.h>
#include <win/prsht.h>

#include "page_context.h"

#define DLG_TEMPLATE_MANAGE_FORMS 127
#define DLG_TEMPLATE_MANAGE_FORMS_DRIVER_ONLY 194

// Ends with 1 (OK: the sheet's device form list rebuilt from the dialog's
// lists) or 2 (Cancel: the settings record's location put back).
INT_PTR CALLBACK Ovl_ManageFormsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The model's template: 194 for the driver-list-only manager, else 127.
int Ovl_ManageFormsTemplate();

// Runs the dialog over the page's sheet (its device form list open in the
// page work area). After OK the selected-form slot points at the rebuilt
// list's node of the same name and location (null when it is gone); the
// caller saves the list and refreshes what shows it. The dialog's result.
INT_PTR Ovl_RunManageForms(HWND hOwner, PageContext *pPage);

// The host program's run of template 127 or 194 on a page's settings: the
// sheet's device form list opened, the dialog run, the list saved after OK
// and closed. The dialog's result, -1 when it cannot run.
INT_PTR Ovl_RunManageFormsForHost(HWND hOwner, PROPSHEETPAGEW *pPage);
