// The overlay list of a settings transfer, over the user's form lists: form
// files on the computer, or forms stored on the device, by the model's kind.
#include "settings_file/overlay_transfer.h"

#include <cstring>
#include <string>

#include "overlay/form_lists.h"
#include "settings_file/settings_transfer.h"
#include "text_fields.h"

namespace {

// Returns a zero-filled GlobalAlloc block of nCount entries, or of one entry when nCount is 0. An
// empty list therefore still gets a non-null block, so callers can tell an empty list (block,
// count 0) from a failed allocation (null).
OverlayListEntry *AllocEntries(uint32_t nCount) {
  return static_cast<OverlayListEntry *>(GlobalAlloc(GPTR, (nCount ? nCount : 1) * sizeof(OverlayListEntry)));
}

// Zeroes the whole destination before copying, so every byte after the copied text's terminator is
// zero instead of whatever the field held.
void CopyAnsi(char *pDest, size_t cbDest, const char *pszSource) {
  memset(pDest, 0, cbDest);
  Str_CopyAnsi(pDest, cbDest, pszSource);
}

// Names a form file the list left out, with its cause, as printing names
// it; bTurnsOff adds that the overlay, which chose it, is turned off.
void NoteLeftOut(LPCWSTR pszPath, BOOL bTurnsOff) {
  // The cause is found by elimination. If the header can be read, the file itself is usable, so
  // the refusal is put down to memory. Otherwise the file is opened to tell a damaged header from
  // a missing or unopenable file.
  BYTE header[FORM_HEADER_SIZE_V2];
  std::string reason;
  if (Ovl_ReadFormFileHeader(pszPath, header)) {
    reason = "there was no memory for it";
  } else {
    HANDLE hFile = CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // The error is taken right after CreateFileW, before CloseHandle or anything else can change
    // the last error.
    const DWORD dwError = GetLastError();
    if (hFile != INVALID_HANDLE_VALUE) {
      CloseHandle(hFile);
      reason = "its header is damaged";
    } else if (dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND) {
      reason = "the file is missing";
    } else {
      reason = "the file cannot be opened";
    }
  }
  if (bTurnsOff) reason += ", and the overlay that chose it is turned off";
  WCHAR szText[640];  // the path's 520 characters and the words
  // The 640 passed here is szText's size in characters, so the text is built within the buffer.
  Form_LeftOutText(pszPath, nullptr, reason.c_str(), szText, 640);
  Sprinst_AddNote(szText);
}

// The position of a node in a device form list.
int32_t DevicePosition(const DeviceFormList *pList, const DeviceFormNode *pNode) {
  // Counts the nodes from the head up to pNode. When pNode is not in the list, the result is the
  // list's length.
  int32_t n = 0;
  for (const DeviceFormNode *p = pList->pFirst; p && p != pNode; p = p->pNext) ++n;
  return n;
}

} // namespace

// The model's list kind picks the branch: each form file's path, or only the device forms whose
// bListed is set. On either branch a list that cannot be opened yields TRUE with zero entries, and
// FALSE means only that the block could not be allocated.
BOOL Es_LoadOverlayEntries(LPCWSTR pszPrinter, LPCWSTR pszDriver, OverlayListEntry **ppEntries, uint32_t *pnEntries) {
  *ppEntries = nullptr;
  *pnEntries = 0;
  if (Es_OverlayListIsFormFiles()) {
    FormFileList *pList = Ovl_OpenFormFileList(pszPrinter, pszDriver);
    // A list that fails to open counts as 0 forms, which still allocates one zeroed entry.
    const uint32_t nCount = pList ? static_cast<uint32_t>(Ovl_CountFormFiles(pList)) : 0;
    OverlayListEntry *pEntries = AllocEntries(nCount);
    uint32_t n = 0;
    // n < nCount stops the copy if the list holds more nodes than were counted. Each path is cut
    // at 519 units, and GPTR's zeroing supplies the terminator; for example, a 600-unit path keeps
    // its first 519 units.
    for (FormFileNode *p = pList ? pList->pFirst : nullptr; pEntries && p && n < nCount; p = p->pNext, ++n)
      for (size_t i = 0; p->pszPath && p->pszPath[i] && i + 1 < 520; ++i) pEntries[n].szPath[i] = p->pszPath[i];
    if (pList) Ovl_CloseFormFileList(pList);
    *ppEntries = pEntries;
    *pnEntries = pEntries ? n : 0;
    return pEntries != nullptr;
  }
  DeviceFormList *pList = Ovl_OpenDeviceFormList(pszPrinter, pszDriver);
  uint32_t nCount = 0;
  // The first pass counts only listed nodes and the second copies only those, so the entries pack
  // without gaps. With nodes listed, unlisted, listed, nCount is 2 and the entries are the first
  // and third nodes.
  for (DeviceFormNode *p = pList ? pList->pFirst : nullptr; p; p = p->pNext) nCount += p->bListed ? 1 : 0;
  OverlayListEntry *pEntries = AllocEntries(nCount);
  uint32_t n = 0;
  for (DeviceFormNode *p = pList ? pList->pFirst : nullptr; pEntries && p && n < nCount; p = p->pNext) {
    if (!p->bListed) continue;
    CopyAnsi(pEntries[n].Device.szName, sizeof pEntries[n].Device.szName, p->szName);
    CopyAnsi(pEntries[n].Device.szComment, sizeof pEntries[n].Device.szComment, p->szComment);
    pEntries[n].Device.nLocation = p->nLocation;
    ++n;
  }
  if (pList) Ovl_CloseDeviceFormList(pList);
  *ppEntries = pEntries;
  *pnEntries = pEntries ? n : 0;
  return pEntries != nullptr;
}

// Every form already in the list is removed, then each entry is added in turn and the list saved.
// nChosenAt follows the chosen entry to the place it ends up.
uint32_t Es_ReplaceOverlayList(LPCWSTR pszPrinter, LPCWSTR pszDriver, const OverlayListEntry *pEntries,
                               uint32_t nEntries, BOOL *pbStored, int32_t *pnChosen, BOOL bOverlayOn) {
  uint32_t nAdded = 0;
  if (pbStored) *pbStored = FALSE;
  // The chosen entry, and where its form now stands (-1: left out).
  const int64_t nChosenEntry = pnChosen ? *pnChosen : -1;
  int32_t nChosenAt = -1;
  if (Es_OverlayListIsFormFiles()) {
    FormFileList *pList = Ovl_OpenFormFileList(pszPrinter, pszDriver);
    // Nothing is removed or saved here. *pbStored has already been set FALSE, and *pnChosen keeps
    // its input.
    if (!pList) return ES_OVERLAY_UNCHANGED;
    while (pList->pFirst) Ovl_RemoveFormFile(pList, pList->pFirst);
    for (uint32_t i = 0; pEntries && i < nEntries; ++i) {
      WCHAR szPath[520] = {};
      // The entry is copied into a local buffer whose last unit is forced to 0, so a path field
      // without a terminator cannot run past its 520 units.
      memcpy(szPath, pEntries[i].szPath, sizeof szPath);
      szPath[519] = 0;
      // Empty paths are skipped silently: they get no note and take no position.
      if (!szPath[0]) continue;
      if (Ovl_AddFormFile(szPath, pList)) {
        // The chosen form's position is the number of forms added before it. For example, with
        // entries 0, 1, 2, entry 1 refused and entry 2 chosen, nChosenAt becomes 1.
        if (i == nChosenEntry) nChosenAt = static_cast<int32_t>(nAdded);
        ++nAdded;
      } else {
        NoteLeftOut(szPath, i == nChosenEntry && bOverlayOn);
      }
    }
    const int nSaved = Ovl_SaveFormFileList(pList);
    Ovl_CloseFormFileList(pList);
    if (pbStored) *pbStored = nSaved ? TRUE : FALSE;
    // *pnChosen is rewritten only when its input was an index inside the entries; any other input
    // is left as it is.
    if (pnChosen && nChosenEntry >= 0 && nChosenEntry < nEntries) *pnChosen = nChosenAt;
    return nAdded;
  }
  DeviceFormList *pList = Ovl_OpenDeviceFormList(pszPrinter, pszDriver);
  if (!pList) return ES_OVERLAY_UNCHANGED;
  while (pList->pFirst) Ovl_RemoveDeviceForm(pList, pList->pFirst);
  for (uint32_t i = 0; pEntries && i < nEntries; ++i) {
    // The buffer is one byte longer than the field and zeroed, so a name that fills the field
    // still ends with a terminator.
    char szName[sizeof pEntries[i].Device.szName + 1] = {};
    memcpy(szName, pEntries[i].Device.szName, sizeof pEntries[i].Device.szName);
    DeviceFormNode *pNode = Ovl_AddDeviceForm(pList, szName, pEntries[i].Device.nLocation);
    // When the list refuses the chosen entry, the same name and location are searched for. If
    // found, the chosen position points at that node's place; otherwise nChosenAt stays -1.
    if (!pNode) {
      // A form listed twice stands at its first place.
      if (i == nChosenEntry)
        if (const DeviceFormNode *pSame = Ovl_FindDeviceForm(pList, szName, pEntries[i].Device.nLocation))
          nChosenAt = DevicePosition(pList, pSame);
      continue;
    }
    char szComment[sizeof pEntries[i].Device.szComment + 1] = {};
    memcpy(szComment, pEntries[i].Device.szComment, sizeof pEntries[i].Device.szComment);
    CopyAnsi(pNode->szComment, sizeof pNode->szComment, szComment);
    // Marking the node listed is what makes Es_LoadOverlayEntries count and return it later.
    pNode->bListed = 1;
    if (i == nChosenEntry) nChosenAt = static_cast<int32_t>(nAdded);
    ++nAdded;
  }
  const int nSaved = Ovl_SaveDeviceFormList(pList);
  Ovl_CloseDeviceFormList(pList);
  if (pbStored) *pbStored = nSaved ? TRUE : FALSE;
  if (pnChosen && nChosenEntry >= 0 && nChosenEntry < nEntries) *pnChosen = nChosenAt;
  return nAdded;
}
