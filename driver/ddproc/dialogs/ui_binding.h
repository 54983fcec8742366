// The user-interface library's exports that the library's own dialogs call:
// TAVLIN_U.DLL loaded from beside this library while a dialog is open, each
// entry bound by name and null when it is missing (its call is then skipped).
#pragma once

#include <win/windows.h>

#include "ui_exports.h"

struct DdUiExports {
  HMODULE hUi = nullptr;
  PFN_ReplaceDlgDispStringCmnItem pfnReplaceCmn = nullptr;
  PFN_ReplaceDlgDispString pfnReplace = nullptr;
  PFN_CreateToolWnd pfnCreateToolWnd = nullptr;
  PFN_StoreStopIconRectExp pfnStoreStopIcons = nullptr;
  PFN_DoConstraints pfnDoConstraints = nullptr;
  PFN_DispHintControl pfnDispHint = nullptr;
  PFN_GetImgResInst pfnGetImgResInst = nullptr;
  PFN_ReqDrawStopInfoIconExp pfnDrawStopIcon = nullptr;
  BOOL (*pfnIsInstalledDLManager)() = nullptr;  // the colour-profile download tool is installed
};

// Loads the library and binds every entry; all null without the library.
void Dd_BindUiExports(DdUiExports *pExports);
// Frees the library and forgets every entry.
void Dd_FreeUiExports(DdUiExports *pExports);
// The constraint rules after a change of the control (0: the whole dialog),
// as DoConstraints answers; 0 when it is not bound.
int Dd_RunConstraints(const DdUiExports &ui, HWND hDlg, HWND hTooltip, int nControl);
