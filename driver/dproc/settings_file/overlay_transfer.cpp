// The overlay list of a settings transfer. Until the form lists come, a
// transfer carries an empty list and leaves the user's list as it is.
#include "settings_file/overlay_transfer.h"

BOOL Es_LoadOverlayEntries(LPCWSTR, LPCWSTR, OverlayListEntry **ppEntries, uint32_t *pnEntries) {
  *pnEntries = 0;
  *ppEntries = static_cast<OverlayListEntry *>(GlobalAlloc(GPTR, sizeof(OverlayListEntry)));
  return *ppEntries != nullptr;
}

BOOL Es_SaveOverlayList(LPCWSTR, LPCWSTR, OverlaySaved *pSaved) {
  pSaved->bSaved = false;
  return TRUE;
}

uint32_t Es_ReplaceOverlayList(LPCWSTR, LPCWSTR, const OverlayListEntry *, uint32_t) { return ES_OVERLAY_UNCHANGED; }

void Es_RestoreOverlayList(LPCWSTR, LPCWSTR, const OverlaySaved *) {}
