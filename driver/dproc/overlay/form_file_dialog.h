// The form file dialog: the system's open or save dialog with a form-name
// field below it, with which a user names a new overlay form file or
// chooses one to import.
#pragma once

#include <win/windows.h>

#include "page_context.h"
#include "ui_exports.h"

struct FormFileNode;

#define DLG_TEMPLATE_FORM_FILE 108
#define OVL_FORM_NAME_LABEL 1282
#define OVL_FORM_NAME_EDIT 1281
#define OVL_FORM_NAME_CCH 31  // characters the form-name field takes

extern "C" {
// The user's choice: nonzero when a file was chosen (its path in szPath and,
// for a new form (nMode 0), the typed form name in szFormName), 0 when
// cancelled, on failure or for a null request. The request's path is read
// within its 260 units.
DECLSPEC_EXPORT BOOL GetFormFileName(FormFileRequest *pRequest);
}

// An import request for the sheet's printer (its name and driver name kept
// beside the request), owned by hwndOwner, proposing pNode's path and form
// name when there is a node.
struct FormImportRequest {
  FormFileRequest request;
  WCHAR szPrinter[MAX_PATH];
  WCHAR szDriver[MAX_PATH];
};
void Ovl_PrepareImportRequest(FormImportRequest *pImport, PageContext *pPage, HWND hwndOwner,
                              const FormFileNode *pNode);

// The hook procedure of the dialog (template 108).
UINT_PTR CALLBACK Ovl_FormFileHookProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
