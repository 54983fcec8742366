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
// fails and a device form the list refuses are skipped; each form file left
// out is named with its cause, Sprinst_AddNote); the number added.
// *pbStored (when given) tells whether the list was stored. *pnChosen (when
// given): in, the position among the entries of the form the settings
// choose; out, where that form stands in the stored list, or -1 when it was
// left out (its line then says the overlay is turned off when bOverlayOn).
// A position outside the entries is left as it is.
uint32_t Es_ReplaceOverlayList(LPCWSTR pszPrinter, LPCWSTR pszDriver, const OverlayListEntry *pEntries,
                               uint32_t nEntries, BOOL *pbStored = nullptr, int32_t *pnChosen = nullptr,
                               BOOL bOverlayOn = FALSE);
