// The overlay list of a settings transfer: the user's list as entries of a
// settings file, and the list replaced by such entries.
#pragma once

#include <win/windows.h>

#include "settings_file/settings_sections.h"

// Returned by Es_ReplaceOverlayList when the user's list was left as it is.
#define ES_OVERLAY_UNCHANGED 0xFFFFFFFFu

// The entries of the user's list by the model's list kind: every form file's
// path, or every listed device form; a block of at least one zeroed entry
// (GlobalAlloc) and the count. FALSE without memory.
BOOL Es_LoadOverlayEntries(LPCWSTR pszPrinter, LPCWSTR pszDriver, OverlayListEntry **ppEntries, uint32_t *pnEntries);
// Replaces the user's list by the entries (a form file whose header check
// fails and a device form the list refuses are skipped; a form file that is
// there but whose header is damaged is noted, Sprinst_AddNote); the number
// added.
// *pbStored (when given) tells whether the list was stored.
uint32_t Es_ReplaceOverlayList(LPCWSTR pszPrinter, LPCWSTR pszDriver, const OverlayListEntry *pEntries,
                               uint32_t nEntries, BOOL *pbStored = nullptr);
