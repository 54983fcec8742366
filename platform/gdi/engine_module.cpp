// Data modules: files opened for their resources, through the module loader
// (loaded as data files: no code of them runs).
#include "engine_internal.h"
#include "standin/module.h"

namespace gdi {

// Resources of loaded modules. The resource container of modules is not
// part of the stand-in yet: until it is, no module has resources.
const void *findModuleResource(HMODULE module, ULONG_PTR type, ULONG_PTR name, ULONG *size) {
  (void)module;
  (void)type;
  (void)name;
  if (size) *size = 0;
  SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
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
  ULONG size = 0;
  const void *data = findModuleResource(reinterpret_cast<HMODULE>(h), ULONG_PTR(ULONG(iType)), ULONG_PTR(ULONG(iName)), &size);
  if (!data) return nullptr;
  if (pulSize) *pulSize = size;
  return const_cast<void *>(data);
}

VOID EngFreeModule(HANDLE h) {
  if (h) FreeLibrary(reinterpret_cast<HMODULE>(h));
}
