// Fuzz target: the resource container of a module. The input is the
// container (the module section the resource compiler writes); it is put
// into a minimal module file, loaded as data, and every resource is
// enumerated, found and read, strings loaded by id, and bitmaps, icons and
// dialogs made from the resources of those types.
#include <elf.h>

#include <cstring>
#include <vector>

#include <win/windows.h>
#include <win/wingdi.h>
#include <win/winuser.h>
#include <win/winuser_gdi.h>

#include "fuzz_support.h"
#include "standin/resource_format.h"

namespace {

// An ELF64 file whose only sections are the section names and the container.
std::vector<uint8_t> ModuleFile(const uint8_t *data, size_t size) {
  static const char kNames[] = "\0.shstrtab\0.tavlin.res";
  static_assert(sizeof kNames == 1 + 10 + 12);
  std::vector<uint8_t> file(sizeof(Elf64_Ehdr));
  const size_t namesAt = file.size();
  file.insert(file.end(), kNames, kNames + sizeof kNames);
  while (file.size() % 16) file.push_back(0);
  const size_t containerAt = file.size();
  file.insert(file.end(), data, data + size);
  while (file.size() % 8) file.push_back(0);
  const size_t headersAt = file.size();
  Elf64_Shdr sh[3] = {};
  sh[1].sh_name = 1;
  sh[1].sh_type = SHT_STRTAB;
  sh[1].sh_offset = namesAt;
  sh[1].sh_size = sizeof kNames;
  sh[2].sh_name = 11;
  sh[2].sh_type = SHT_PROGBITS;
  sh[2].sh_offset = containerAt;
  sh[2].sh_size = size;
  const uint8_t *p = reinterpret_cast<const uint8_t *>(sh);
  file.insert(file.end(), p, p + sizeof sh);
  Elf64_Ehdr eh = {};
  memcpy(eh.e_ident, ELFMAG, SELFMAG);
  eh.e_ident[EI_CLASS] = ELFCLASS64;
  eh.e_ident[EI_DATA] = ELFDATA2LSB;
  eh.e_ident[EI_VERSION] = EV_CURRENT;
  eh.e_type = ET_DYN;
  eh.e_machine = EM_X86_64;
  eh.e_version = EV_CURRENT;
  eh.e_ehsize = sizeof eh;
  eh.e_shoff = headersAt;
  eh.e_shentsize = sizeof(Elf64_Shdr);
  eh.e_shnum = 3;
  eh.e_shstrndx = 1;
  memcpy(file.data(), &eh, sizeof eh);
  return file;
}

struct Walk {
  HMODULE module;
  unsigned sum = 0;
};

BOOL CALLBACK OnLanguage(HMODULE h, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR param) {
  Walk &w = *reinterpret_cast<Walk *>(param);
  HRSRC res = FindResourceExW(h, type, name, language);
  HGLOBAL data = res ? LoadResource(h, res) : nullptr;
  const BYTE *bytes = data ? static_cast<const BYTE *>(LockResource(data)) : nullptr;
  const DWORD cb = res ? SizeofResource(h, res) : 0;
  for (DWORD i = 0; bytes && i < cb; ++i) w.sum += bytes[i];
  if (IS_INTRESOURCE(type)) {
    switch (reinterpret_cast<ULONG_PTR>(type)) {
      case 2:  // RT_BITMAP
        if (HBITMAP b = LoadBitmapW(h, name)) DeleteObject(b);
        break;
      case 14:  // RT_GROUP_ICON
        if (HICON i = LoadIconW(h, name)) DestroyIcon(i);
        break;
      case 5:  // RT_DIALOG
        if (HWND d = CreateDialogParamW(h, name, nullptr, nullptr, 0)) DestroyWindow(d);
        break;
    }
  }
  return TRUE;
}

BOOL CALLBACK OnName(HMODULE h, LPCWSTR type, LPWSTR name, LONG_PTR param) {
  EnumResourceLanguagesW(h, type, name, OnLanguage, param);
  return TRUE;
}

BOOL CALLBACK OnType(HMODULE h, LPWSTR type, LONG_PTR param) {
  EnumResourceNamesW(h, type, OnName, param);
  return TRUE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::vector<uint8_t> file = ModuleFile(data, size);
  const std::u16string path = Fuzz_WriteFile("FUZZ_RES.DLL", file.data(), file.size());
  HMODULE h = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!h) return 0;
  Walk walk{h};
  EnumResourceTypesW(h, OnType, reinterpret_cast<LONG_PTR>(&walk));
  WCHAR text[64];
  for (UINT id = 0; id < 48; ++id) LoadStringW(h, id, text, 64);
  FreeLibrary(h);
  return 0;
}
