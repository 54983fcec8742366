// The overlay form lists of a property sheet: the form files kept on the
// computer and the forms stored on the device, as the user keeps them in
// the per-user printer key (or in "QDFORM.INI" on Windows NT 4.0), and the
// remembered folder of the form file dialog.
#pragma once

#include <cstdint>

#include <win/windows.h>

#include "form_file.h"

#define OVL_PATH_CCH 260           // a stored path, terminator included
#define OVL_INI_FILE_NAME u"QDFORM.INI"
#define OVL_DEVICE_NAME_CB 41      // at most 40 characters
#define OVL_DEVICE_COMMENT_CB 64   // at most 63 characters

struct FormFileNode {
  LPWSTR pszPath;                    // its own copy (LocalAlloc)
  BYTE Header[FORM_HEADER_SIZE_V2];  // bytes 96 to 223 zero for a version-1 header
  FormFileNode *pPrev;
  FormFileNode *pNext;
};

struct FormFileList {
  int32_t bIni;  // 1: the list lives in the INI file
  HKEY hKey;     // the per-user printer key, open while the list exists (none in INI mode)
  WCHAR szIniPath[OVL_PATH_CCH];
  WCHAR szSection[OVL_PATH_CCH];
  FormFileNode *pFirst;
  FormFileNode *pLast;
};

struct DeviceFormNode {
  char szName[OVL_DEVICE_NAME_CB];        // ANSI code page
  char szComment[OVL_DEVICE_COMMENT_CB];  // ANSI code page
  int32_t bOnDevice;  // the device reported the form while the management dialog was open
  int32_t bListed;    // in the driver's form list (the one the user chooses from); only these are stored
  DeviceFormNode *pPrev;
  DeviceFormNode *pNext;
  int32_t nLocation;  // a value of the description's storage location rows
};

struct DeviceFormList {
  HKEY hKey;  // the per-user printer key, open while the list exists
  DeviceFormNode *pFirst;
  DeviceFormNode *pLast;
};

// 1 when the file passes the header check (the header into the 224-byte
// buffer), else 0, also for a null buffer or a file that cannot be opened.
int Ovl_ReadFormFileHeader(LPCWSTR pszPath, BYTE *pHeader);

// TRUE on Windows NT 4.0, where the client list and the form folder live in
// the INI file.
BOOL Ovl_UsesIniFile();
// The INI file's path: the Windows directory, a backslash, "QDFORM.INI".
BOOL Ovl_GetIniPath(LPWSTR pszPath /* OVL_PATH_CCH */);

// The client list: the stored paths whose files pass the header check, in
// stored order. Null without memory or when the registry key cannot be
// created. A stored count is bounded by the entries the key or section holds.
FormFileList *Ovl_OpenFormFileList(LPCWSTR pszPrinter, LPCWSTR pszDriver);
// Writes the list in order, its count, and deletes the entries left over
// from a longer list. 0 when a registry write fails (the list in memory is
// unchanged).
int Ovl_SaveFormFileList(FormFileList *pList);
int Ovl_CloseFormFileList(FormFileList *pList);
// Appends a node for the file; null when the header check fails or memory
// runs out.
FormFileNode *Ovl_AddFormFile(LPCWSTR pszPath, FormFileList *pList);
int Ovl_RemoveFormFile(FormFileList *pList, FormFileNode *pNode);
// Number of nodes and the node at a 0-based position (null past the end).
int Ovl_CountFormFiles(const FormFileList *pList);
FormFileNode *Ovl_GetFormFileAt(const FormFileList *pList, int nPos);

// The device list: the stored entries "name,comment,location", every node
// listed. A name or comment holding a comma is stored with its commas (and
// backslashes) escaped by a backslash; entries without commas are stored
// as "%s,%s,%d".
DeviceFormList *Ovl_OpenDeviceFormList(LPCWSTR pszPrinter, LPCWSTR pszDriver);
// Writes every listed node in order. 0 when a registry write fails.
int Ovl_SaveDeviceFormList(DeviceFormList *pList);
int Ovl_CloseDeviceFormList(DeviceFormList *pList);
// Appends a node (name cut to 40 characters, both flags 0, empty comment);
// null for a null list, when the pair is already listed, or without memory.
DeviceFormNode *Ovl_AddDeviceForm(DeviceFormList *pList, LPCSTR pszName, int nLocation);
// The first node whose name equals the name ignoring case and whose
// location is equal.
DeviceFormNode *Ovl_FindDeviceForm(DeviceFormList *pList, LPCSTR pszName, int nLocation);
int Ovl_RemoveDeviceForm(DeviceFormList *pList, DeviceFormNode *pNode);

// One stored device entry into name, comment and location; nPrevLocation is
// kept when the location text begins with a letter. The entry's text as the
// device list stores it (at most cchValue - 1 characters; FALSE when it does
// not fit).
void Ovl_ParseDeviceFormValue(LPCWSTR pszValue, LPWSTR pszName, LPWSTR pszComment, DWORD cchText,
                              int nPrevLocation, int *pnLocation);
BOOL Ovl_FormatDeviceFormValue(LPCWSTR pszName, LPCWSTR pszComment, int nLocation, LPWSTR pszValue,
                               DWORD cchValue);

// The remembered folder of the form file dialog (OVL_PATH_CCH units); the
// drive root of the Windows directory when none is stored.
void Ovl_GetFormInitialDir(LPCWSTR pszCompany, LPCWSTR pszPrinter, LPCWSTR pszDriver, LPWSTR pszDir);
void Ovl_SetFormInitialDir(LPCWSTR pszCompany, LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszDir);
