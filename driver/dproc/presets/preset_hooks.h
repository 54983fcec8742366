// What the pages call of the presets: the preset list's message hook and the
// mark of a preset whose settings the user changed.
#pragma once

#include <win/windows.h>

#include "oemdev.h"

// Every message of a document page, before the page's own steps; the result
// is not used.
INT_PTR Es_PresetComboProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
// A page changed a setting of the record.
void Es_MarkPresetModified(HWND hPage, OEMDEV *pOemDev);
