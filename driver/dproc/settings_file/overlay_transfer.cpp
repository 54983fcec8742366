// The overlay list of a settings transfer, over the user's form lists: form
// files on the computer, or forms stored on the device, by the model's kind.
#include "settings_file/overlay_transfer.h"

#include <cstring>

#include "overlay/form_lists.h"
#include "settings_file/settings_transfer.h"
#include "text_fields.h"

namespace {

OverlayListEntry *AllocEntries(uint32_t nCount) {
  return static_cast<OverlayListEntry *>(GlobalAlloc(GPTR, (nCount ? nCount : 1) * sizeof(OverlayListEntry)));
}

void CopyAnsi(char *pDest, size_t cbDest, const char *pszSource) {
  memset(pDest, 0, cbDest);
  Str_CopyAnsi(pDest, cbDest, pszSource);
}

// A form file that is there but fails the header check is named, as
// printing names it; a path that names no file is passed over in silence.
void NoteLeftOut(LPCWSTR pszPath) {
  BYTE header[FORM_HEADER_SIZE_V2];
  if (Ovl_ReadFormFileHeader(pszPath, header)) return;  // a form: the list had no memory for it
  HANDLE hFile = CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return;
  CloseHandle(hFile);
  WCHAR szText[640];  // the path's 520 characters and the words
  Form_LeftOutText(pszPath, nullptr, "its header is damaged", szText, 640);
  Sprinst_AddNote(szText);
}

} // namespace

BOOL Es_LoadOverlayEntries(LPCWSTR pszPrinter, LPCWSTR pszDriver, OverlayListEntry **ppEntries, uint32_t *pnEntries) {
  *ppEntries = nullptr;
  *pnEntries = 0;
  if (Es_OverlayListIsFormFiles()) {
    FormFileList *pList = Ovl_OpenFormFileList(pszPrinter, pszDriver);
    const uint32_t nCount = pList ? static_cast<uint32_t>(Ovl_CountFormFiles(pList)) : 0;
    OverlayListEntry *pEntries = AllocEntries(nCount);
    uint32_t n = 0;
    for (FormFileNode *p = pList ? pList->pFirst : nullptr; pEntries && p && n < nCount; p = p->pNext, ++n)
      for (size_t i = 0; p->pszPath && p->pszPath[i] && i + 1 < 520; ++i) pEntries[n].szPath[i] = p->pszPath[i];
    if (pList) Ovl_CloseFormFileList(pList);
    *ppEntries = pEntries;
    *pnEntries = pEntries ? n : 0;
    return pEntries != nullptr;
  }
  DeviceFormList *pList = Ovl_OpenDeviceFormList(pszPrinter, pszDriver);
  uint32_t nCount = 0;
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

uint32_t Es_ReplaceOverlayList(LPCWSTR pszPrinter, LPCWSTR pszDriver, const OverlayListEntry *pEntries,
                               uint32_t nEntries, BOOL *pbStored) {
  uint32_t nAdded = 0;
  if (pbStored) *pbStored = FALSE;
  if (Es_OverlayListIsFormFiles()) {
    FormFileList *pList = Ovl_OpenFormFileList(pszPrinter, pszDriver);
    if (!pList) return ES_OVERLAY_UNCHANGED;
    while (pList->pFirst) Ovl_RemoveFormFile(pList, pList->pFirst);
    for (uint32_t i = 0; pEntries && i < nEntries; ++i) {
      WCHAR szPath[520] = {};
      memcpy(szPath, pEntries[i].szPath, sizeof szPath);
      szPath[519] = 0;
      if (!szPath[0]) continue;
      if (Ovl_AddFormFile(szPath, pList)) ++nAdded;
      else NoteLeftOut(szPath);
    }
    const int nSaved = Ovl_SaveFormFileList(pList);
    Ovl_CloseFormFileList(pList);
    if (pbStored) *pbStored = nSaved ? TRUE : FALSE;
    return nAdded;
  }
  DeviceFormList *pList = Ovl_OpenDeviceFormList(pszPrinter, pszDriver);
  if (!pList) return ES_OVERLAY_UNCHANGED;
  while (pList->pFirst) Ovl_RemoveDeviceForm(pList, pList->pFirst);
  for (uint32_t i = 0; pEntries && i < nEntries; ++i) {
    char szName[sizeof pEntries[i].Device.szName + 1] = {};
    memcpy(szName, pEntries[i].Device.szName, sizeof pEntries[i].Device.szName);
    DeviceFormNode *pNode = Ovl_AddDeviceForm(pList, szName, pEntries[i].Device.nLocation);
    if (!pNode) continue;
    char szComment[sizeof pEntries[i].Device.szComment + 1] = {};
    memcpy(szComment, pEntries[i].Device.szComment, sizeof pEntries[i].Device.szComment);
    CopyAnsi(pNode->szComment, sizeof pNode->szComment, szComment);
    pNode->bListed = 1;
    ++nAdded;
  }
  const int nSaved = Ovl_SaveDeviceFormList(pList);
  Ovl_CloseDeviceFormList(pList);
  if (pbStored) *pbStored = nSaved ? TRUE : FALSE;
  return nAdded;
}
