// The page templates a sheet shows for the pages with variants, by the
// device model's features.
#include "page_templates.h"

#include "module_path.h"

int Dev_GetSheetPageTemplate(const DeviceModel *pModel, int nTemplate, BOOL bPrinterPicture) {
  switch (nTemplate) {
    case SHEET_TEMPLATE_CONFIGURE:
    case SHEET_TEMPLATE_CONFIGURE_TRAYS:
    case SHEET_TEMPLATE_CONFIGURE_NO_PICTURE:
      if (!pModel || !(pModel->MediaTypeInfo || pModel->EncryptionKey)) return SHEET_TEMPLATE_CONFIGURE;
      return bPrinterPicture ? SHEET_TEMPLATE_CONFIGURE_TRAYS : SHEET_TEMPLATE_CONFIGURE_NO_PICTURE;
    case SHEET_TEMPLATE_OVERLAY_STAMPS:
    case SHEET_TEMPLATE_OVERLAY:
      if (pModel && (pModel->CopyProtect || pModel->HeaderFooter || pModel->DateTimePage || pModel->NumberDlg_Type ||
                     pModel->HeaderFooterNumberNum))
        return SHEET_TEMPLATE_OVERLAY_STAMPS;
      return SHEET_TEMPLATE_OVERLAY;
    case SHEET_TEMPLATE_FINISH:
    case SHEET_TEMPLATE_FINISH_BINDING:
      return pModel && (pModel->PerfectBinding || pModel->TABImageShift) ? SHEET_TEMPLATE_FINISH_BINDING
                                                                         : SHEET_TEMPLATE_FINISH;
    default:
      return nTemplate;
  }
}

BOOL Dev_HasPrinterPicture(HMODULE hModule) {
  WCHAR szPath[MAX_PATH];
  if (!Mod_GetSiblingPath(hModule, u"TAVLIN_D.DLL", szPath, MAX_PATH)) return FALSE;
  HMODULE hLibrary = LoadLibraryExW(szPath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!hLibrary) return FALSE;
  FreeLibrary(hLibrary);
  return TRUE;
}
