/*
 * Lets one library take over the device model and device-option table that TAVLIN_C.DLL already
 * read, instead of parsing the device-description file again. After its load, the source side
 * records the file's stamp and the option defaults in a DeviceDataSource. Dev_CopyDeviceDataFrom
 * hands out fresh copies only when the request's stamp (path, size, creation and write times)
 * matches that record. The asking side fills the sizes and stamp, calls the export through the
 * already loaded library, and then refills its own input-tray table from the file.
 */
#include "device_data_copy.h"

#include <cstring>

#include "device_lists.h"
#include "module_path.h"

BOOL Xdt_GetFileStamp(const XdtFile *pFile, XdtFileStamp *pStamp) {
  // A file whose content is not loaded gets no stamp, so a request for it is never answered with a
  // copy.
  if (!pFile || !pFile->pContent || !pStamp) return FALSE;
  memcpy(pStamp->szPath, pFile->szPath, sizeof(pStamp->szPath));
  pStamp->dwSize = pFile->dwSize;
  return GetFileTime(pFile->hFile, &pStamp->ftCreated, nullptr, &pStamp->ftWritten);
}

BOOL Xdt_SameFileStamp(const XdtFileStamp &a, const XdtFileStamp &b) {
  auto same = [](const FILETIME &x, const FILETIME &y) {
    return x.dwLowDateTime == y.dwLowDateTime && x.dwHighDateTime == y.dwHighDateTime;
  };
  if (a.dwSize != b.dwSize || !same(a.ftCreated, b.ftCreated) || !same(a.ftWritten, b.ftWritten)) return FALSE;
  // The libraries name the file by their own module paths, which are alike
  // when they lie in one folder: the paths are compared unit for unit.
  for (size_t i = 0; i < MAX_PATH; ++i) {
    if (a.szPath[i] != b.szPath[i]) return FALSE;
    if (a.szPath[i] == 0) return TRUE;
  }
  // Two paths that agree in all MAX_PATH units without a terminator also count as the same.
  return TRUE;
}

void Dev_KeepDeviceDataSource(DeviceDataSource *pSource, const XdtFileStamp *pStamp, BOOL bLibraryDependent,
                              const DeviceModel *pModel, const DeviceOptionRow *pOptions) {
  // Cleared first, so an ineligible load leaves nothing to copy, even when an earlier load had
  // been kept.
  pSource->bReady = FALSE;
  if (!pStamp || bLibraryDependent || !pModel || !pOptions) return;
  pSource->Stamp = *pStamp;
  pSource->nOptionCount = g_DefaultDevOption.nOptionCount;
  memcpy(pSource->nOptionValue, g_DefaultDevOption.nOptionValue, sizeof(pSource->nOptionValue));
  pSource->bReady = TRUE;
}

BOOL Dev_CopyDeviceDataFrom(const DeviceDataSource &source, const DeviceModel *pModel,
                            const DeviceOptionRow *pOptions, DeviceDataCopy *pCopy) {
  if (!pCopy || pCopy->cbSize != sizeof(DeviceDataCopy) || pCopy->cbModel != sizeof(DeviceModel)) return FALSE;
  // The pointers are cleared before the other checks, so every FALSE result leaves the request
  // without copies.
  pCopy->pModel = nullptr;
  pCopy->pOptions = nullptr;
  if (!source.bReady || !pModel || !pOptions || !Xdt_SameFileStamp(source.Stamp, pCopy->Stamp)) return FALSE;
  DeviceModel *pModelCopy = Dev_CopyDeviceModel(pModel);
  // The table is copied only after the model copy succeeded. If either copy fails, the model copy
  // is released and nothing is handed out.
  DeviceOptionRow *pOptionsCopy = pModelCopy ? Dev_CopyDeviceOptions(pOptions) : nullptr;
  if (!pOptionsCopy) {
    Dev_FreeDeviceModel(pModelCopy);
    return FALSE;
  }
  pCopy->pModel = pModelCopy;
  pCopy->pOptions = pOptionsCopy;
  pCopy->nOptionCount = source.nOptionCount;
  memcpy(pCopy->nOptionValue, source.nOptionValue, sizeof(pCopy->nOptionValue));
  return TRUE;
}

BOOL Dev_CopyLoadedDeviceData(HMODULE hModule, XdtFile *pFile, DeviceDataCopy *pCopy) {
  memset(pCopy, 0, sizeof(*pCopy));
  pCopy->cbSize = sizeof(DeviceDataCopy);
  pCopy->cbModel = sizeof(DeviceModel);
  // Saved here and restored at the end, so neither the lookup nor the export's work changes the
  // caller's last error.
  const DWORD dwError = GetLastError();
  BOOL bCopied = FALSE;
  WCHAR szLibrary[MAX_PATH];
  HMODULE hLibrary = nullptr;
  // The library is asked only when it is loaded already, and is held while
  // it copies.
  if (Mod_GetSiblingPath(hModule, u"TAVLIN_C.DLL", szLibrary, MAX_PATH) && GetModuleHandleExW(0, szLibrary, &hLibrary)) {
    // GetModuleHandleExW with no flags took a reference, and FreeLibrary below returns it. The
    // library stays loaded while its export runs.
    auto pfnCopy = reinterpret_cast<PFN_Drv_CopyDeviceData>(GetProcAddress(hLibrary, DEV_COPY_DEVICE_DATA_EXPORT));
    bCopied = pfnCopy && Xdt_GetFileStamp(pFile, &pCopy->Stamp) && pfnCopy(pCopy);
    FreeLibrary(hLibrary);
  }
  // The model comes from the other library, but InputTrayTable belongs to this library, so it is
  // refilled from the file here.
  if (bCopied) Dev_ReadAllInTrays(pFile, pCopy->pModel);
  SetLastError(dwError);
  return bCopied;
}

DeviceOptionRow *Dev_TakeCopiedDeviceOptions(const DeviceDataCopy &copy) {
  return Dev_TakeDeviceOptions(copy.pOptions, copy.nOptionCount, copy.nOptionValue);
}
