// Library entry and the shared device data of the rendering library.
// DllMain loads the device model from TAVLIN_D.XDT (or copies the printer
// interface library's) once for every device record to share.
#include <cstring>

#include "crypt_text.h"
#include "default_oemdev.h"
#include "device_data_copy.h"
#include "drender.h"
#include "module_path.h"
#include "user_key.h"

DrenderModule g_Drender = {nullptr, nullptr, nullptr, 0, -1, DRENDER_DEFAULT_COMPANY};

namespace {

typedef DWORD (*PFN_Prc_GetDefaultInPaperKey)(LPSTR pszBuffer, DWORD cbBuffer);

// The locale's default paper key from the user-interface library; FALSE when
// the library or its export is missing.
BOOL GetDefaultPaperKey(char *pszKey, DWORD cbKey) {
  memset(pszKey, 0, cbKey);
  HMODULE hUi = Mod_LoadSibling(g_Drender.hModule, u"TAVLIN_U.DLL");
  if (!hUi) return FALSE;
  BOOL bHaveKey = FALSE;
  auto pfn = reinterpret_cast<PFN_Prc_GetDefaultInPaperKey>(GetProcAddress(hUi, "Prc_GetDefaultInPaperKey"));
  if (pfn && pfn(pszKey, cbKey) != 0) bHaveKey = TRUE;
  pszKey[cbKey - 1] = 0;
  FreeLibrary(hUi);
  return bHaveKey;
}

// The device-option table is the library's own: both pointers name it.
void SetDeviceOptions(DeviceOptionRow *pTable) {
  g_Drender.pDeviceOptions = pTable;
  g_pDeviceOptionTable = pTable;
}

void FreeDeviceData() {
  Dev_FreeDeviceModel(g_Drender.pModel);
  g_Drender.pModel = nullptr;
  Dev_FreeDeviceOptions(g_Drender.pDeviceOptions);
  SetDeviceOptions(nullptr);
}

}  // namespace

BOOL Pdev_AcquireDeviceData() {
  if (g_Drender.pModel) {
    ++g_Drender.nRefCount;
    return TRUE;
  }
  WCHAR szPath[MAX_PATH];
  if (!Mod_GetSiblingPath(g_Drender.hModule, u"TAVLIN_D.XDT", szPath, MAX_PATH)) return FALSE;
  XdtFile *pFile = Xdt_Open(szPath);
  if (!pFile) return FALSE;
  // The printer interface library's model and table when it read this state
  // of the file, else the file's.
  DeviceDataCopy copy;
  const BOOL bCopied = Dev_CopyLoadedDeviceData(g_Drender.hModule, pFile, &copy);
  g_Drender.pModel = bCopied ? copy.pModel : Dev_LoadDeviceModel(pFile);
  if (!g_Drender.pModel) {
    Xdt_Close(pFile);
    return FALSE;
  }

  char szKey[32];
  BOOL bHaveKey = GetDefaultPaperKey(szKey, sizeof(szKey));
  int32_t nPaperId = 0;
  if (Pdev_LookupDefaultPaperId(pFile, g_Drender.pModel, bHaveKey ? szKey : nullptr, &nPaperId))
    g_Drender.nDefaultPaperId = static_cast<int16_t>(nPaperId);

  // A model without a DeviceOption section has no device options; a section
  // whose table cannot be built fails the load.
  SetDeviceOptions(bCopied ? Dev_TakeCopiedDeviceOptions(copy) : Dev_LoadDeviceOptions(pFile, g_Drender.pModel));
  if (!g_Drender.pDeviceOptions && Xdt_FindSection(pFile, "DeviceOption") != 0) {
    FreeDeviceData();
    Xdt_Close(pFile);
    return FALSE;
  }

  ++g_Drender.nRefCount;
  Dev_LoadVendorName(pFile);
  Crypt_ReadEncryptionSettings(pFile);
  Xdt_Close(pFile);
  return TRUE;
}

void Pdev_ReleaseDeviceData() {
  if (g_Drender.nRefCount <= 0) return;
  if (--g_Drender.nRefCount == 0) FreeDeviceData();
}

BOOL Pdev_LookupDefaultPaperId(XdtFile *pFile, DeviceModel *pModel, LPCSTR pszKey, int32_t *pnPaperId) {
  char szWanted[128] = {};  // keys are compared over at most 127 characters
  if (pszKey) lstrcpynA(szWanted, pszKey, sizeof(szWanted));
  return Dev_ReadPaperSizeRecord(pFile, pModel, pszKey ? szWanted : nullptr, pnPaperId, nullptr);
}

void Dev_LoadVendorName(XdtFile *pFile) {
  Reg_ReadVendorName(pFile, g_Drender.szCompanyName, 128);
}

BOOL DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
  switch (dwReason) {
    case DLL_PROCESS_ATTACH:
      g_Drender.hModule = hInstance;
      return Pdev_AcquireDeviceData();
    case DLL_PROCESS_DETACH:
      Pdev_ReleaseDeviceData();
      return TRUE;
    default:
      return TRUE;
  }
}
