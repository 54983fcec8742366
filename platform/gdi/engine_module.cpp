// Data modules: files opened for their resources, through the module loader
// (loaded as data files: no code of them runs).
#include "engine_internal.h"
#include "standin/module.h"

namespace gdi {

// A resource of a loaded module, through the module's resource directory
// (FindResourceW, language fallback from LANG_NEUTRAL): its read-only bytes,
// which live until the module is freed, and their size. Type and name are
// resource identifiers: MAKEINTRESOURCE numbers or names.
const void *findModuleResource(HMODULE module, ULONG_PTR type, ULONG_PTR name, ULONG *size) {
  if (size) *size = 0;
  HRSRC res = FindResourceW(module, reinterpret_cast<LPCWSTR>(name), reinterpret_cast<LPCWSTR>(type));
  HGLOBAL data = res ? LoadResource(module, res) : nullptr;
  if (!data) return nullptr;
  if (size) *size = SizeofResource(module, res);
  return LockResource(data);
}

}  // namespace gdi

using namespace gdi;

HANDLE EngLoadModule(LPWSTR pwsz) {
  if (!pwsz || !*pwsz) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return reinterpret_cast<HANDLE>(LoadLibraryExW(pwsz, nullptr, LOAD_LIBRARY_AS_DATAFILE));
}

PVOID EngFindResource(HANDLE h, int iName, int iType, PULONG pulSize) {
  if (pulSize) *pulSize = 0;
  StandinModuleInfo info;
  if (!h || !Standin_GetModuleInfo(reinterpret_cast<HMODULE>(h), &info)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Numbers only: a value past 16 bits is no resource id.
  if (iType <= 0 || iType > 0xFFFF || iName <= 0 || iName > 0xFFFF) {
    SetLastError(iType <= 0 || iType > 0xFFFF ? ERROR_RESOURCE_TYPE_NOT_FOUND : ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  ULONG size = 0;
  const void *data = findModuleResource(reinterpret_cast<HMODULE>(h), ULONG_PTR(ULONG(iType)), ULONG_PTR(ULONG(iName)), &size);
  if (!data) {
    // A module without resources answers as one without the type.
    if (GetLastError() == ERROR_RESOURCE_DATA_NOT_FOUND) SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  if (pulSize) *pulSize = size;
  return const_cast<void *>(data);
}

VOID EngFreeModule(HANDLE h) {
  if (h) FreeLibrary(reinterpret_cast<HMODULE>(h));
}
