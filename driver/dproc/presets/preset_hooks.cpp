// The presets' hooks on the pages; the preset list is not built yet, so
// they do nothing.
#include "presets/preset_hooks.h"

INT_PTR Es_PresetComboProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

void Es_MarkPresetModified(HWND, OEMDEV *) {}
