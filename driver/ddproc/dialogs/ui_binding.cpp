// Binding the user-interface library's exports for the library's dialogs.
#include "dialogs/ui_binding.h"

#include <type_traits>

#include "ddproc.h"
#include "module_path.h"

// Every entry is reset first, so a missing module handle or library leaves them all null; the
// library is looked for only once this library's own module handle is known.
void Dd_BindUiExports(DdUiExports *p) {
  *p = DdUiExports{};
  p->hUi = g_DdModule.hModule ? Mod_LoadSibling(g_DdModule.hModule, u"TAVLIN_U.DLL") : nullptr;
  HMODULE h = p->hUi;
  if (!h) return;
  auto bind = [h](auto &pfn, const char *pszName) {
    // Each entry takes the pointer type of the field it is bound to; an export the library lacks
    // binds as null.
    pfn = reinterpret_cast<std::remove_reference_t<decltype(pfn)>>(GetProcAddress(h, pszName));
  };
  bind(p->pfnReplaceCmn, "ReplaceDlgDispStringCmnItem");
  bind(p->pfnReplace, "ReplaceDlgDispString");
  bind(p->pfnCreateToolWnd, "CreateToolWnd");
  bind(p->pfnStoreStopIcons, "StoreStopIconRectExp");
  bind(p->pfnDoConstraints, "DoConstraints");
  bind(p->pfnDispHint, "DispHintControl");
  bind(p->pfnGetImgResInst, "GetImgResInst");
  bind(p->pfnDrawStopIcon, "ReqDrawStopInfoIconExp");
  bind(p->pfnIsInstalledDLManager, "IsInstalledDLManager");
}

void Dd_FreeUiExports(DdUiExports *p) {
  if (p->hUi) FreeLibrary(p->hUi);
  *p = DdUiExports{};
}

int Dd_RunConstraints(const DdUiExports &ui, HWND hDlg, HWND hTooltip, int nControl) {
  // The control id goes through as a WORD, so only its low 16 bits reach DoConstraints.
  return ui.pfnDoConstraints ? ui.pfnDoConstraints(0, hDlg, hTooltip, WORD(nControl), -1, 0) : 0;
}
