// The overlay form file: "WFD1", uint16 version, uint16 header size (96 for
// version 1, 224 for version 2), the form's name, paper, colour, orientation
// and resolution, then the PCL XL body of the form page to the end of the
// file. All values little-endian.
#pragma once

#include <cstdint>

#include <win/windows.h>

#include "form_file.h"  // the header check and Form_ReadFile

struct FormBodyCheck;
struct PageStore;
struct PDEV;

#define FORM_NAME_CCH 260       // a driver name's buffer
#define FORM_KEY_PATH_CCH 520   // a key path's or a form path's buffer

// The file from dwOffset to its end into the store from offset 0. 0 on any
// failure and for a body without any byte. With pCheck, every piece is
// checked as a form's body (imposition/form_body.h) before it is stored,
// and a body the check refuses gives 0 with the check's reason.
int Form_CopyFileToStore(LPCWSTR pszPath, DWORD dwOffset, PageStore *pStore, FormBodyCheck *pCheck = nullptr);
// The printer's driver name (at most 259 characters), cleared first.
int Form_GetDriverName(LPCWSTR pszPrinter, LPWSTR pszDriver);
// "Software\<company>\<driver>\<key name>" (at most 519 characters).
int Form_MakePrinterKeyPath(LPCWSTR pszDriver, LPCWSTR pszKeyName, LPWSTR pszPath);

// The printer's per-user key path for the running job, where the form list
// ("FormCount", "Form%d") lives.
int Form_GetFormKeyPath(PDEV *pPdev, LPWSTR pszPath);

// Tells the user, through the job's status text, that the form in the file
// (named by its header when one is given) was left out, and why.
void Form_ReportLeftOut(PDEV *pPdev, LPCWSTR pszPath, const BYTE *pHeader, const char *pszReason);

// The form file handle handed over by escape: taken only when it is a disk
// file of this process open for writing. 0 (the record unchanged) otherwise
// and without the 8-byte input.
int Form_SetFormFileHandle(PDEV *pPdev, const void *pvIn, ULONG cjIn);
