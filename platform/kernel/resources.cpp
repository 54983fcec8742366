// Resources of modules: FindResource, LoadResource, SizeofResource,
// LoadString and the enumerations.
//
// A module's resources are the container (standin/resource_format.h) in the
// ELF section kResSectionName of its file. The file is mapped read-only by
// the module loader (Standin_MapModuleFile) for as long as the module is
// loaded, so normal and data modules are read the same way, and the data of
// a resource is a pointer into that mapping. Every read is bounded by the
// file's size: the ELF headers, the container's header, each directory entry
// and each name are checked before use. A container whose header does not
// fit its section counts as no resources at all; a directory entry that
// points outside the container is skipped.
#include <elf.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "internal.h"
#include "standin/module.h"
#include "standin/resource_format.h"
#include "win/winuser.h"

namespace kern {
namespace {

using namespace standin_res;

uint16_t rd16(const BYTE *p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t rd32(const BYTE *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Whether [offset, offset + size) lies within a block of `total` bytes.
bool within(uint64_t offset, uint64_t size, uint64_t total) { return offset <= total && size <= total - offset; }

// The section named kResSectionName of an ELF64 file image.
bool findSection(const BYTE *file, size_t fileSize, const BYTE **section, size_t *sectionSize) {
  Elf64_Ehdr eh;
  if (fileSize < sizeof eh) return false;
  memcpy(&eh, file, sizeof eh);
  if (memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_ident[EI_DATA] != ELFDATA2LSB || eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0 ||
      eh.e_shstrndx >= eh.e_shnum || !within(eh.e_shoff, uint64_t(eh.e_shnum) * sizeof(Elf64_Shdr), fileSize))
    return false;
  auto header = [&](unsigned i) {
    Elf64_Shdr sh;
    memcpy(&sh, file + eh.e_shoff + uint64_t(i) * sizeof sh, sizeof sh);
    return sh;
  };
  const Elf64_Shdr strings = header(eh.e_shstrndx);
  if (strings.sh_type == SHT_NOBITS || !within(strings.sh_offset, strings.sh_size, fileSize)) return false;
  const char *names = reinterpret_cast<const char *>(file + strings.sh_offset);
  const size_t wantLen = sizeof kResSectionName - 1;
  for (unsigned i = 0; i < eh.e_shnum; ++i) {
    const Elf64_Shdr sh = header(i);
    if (sh.sh_name >= strings.sh_size || strings.sh_size - sh.sh_name < wantLen + 1) continue;
    if (memcmp(names + sh.sh_name, kResSectionName, wantLen + 1) != 0) continue;
    if (sh.sh_type == SHT_NOBITS || !within(sh.sh_offset, sh.sh_size, fileSize)) return false;
    *section = file + sh.sh_offset;
    *sectionSize = size_t(sh.sh_size);
    return true;
  }
  return false;
}

// A module's container, its header checked against its section.
struct Container {
  const BYTE *base = nullptr;
  uint32_t total = 0;
  uint32_t count = 0;
  uint32_t entriesAt = 0;
  uint32_t entrySize = 0;
  uint32_t namesAt = 0;
  uint32_t namesSize = 0;
};

// A module's checked container and its numbered entries sorted by type,
// name and entry number, kept with the module while it is loaded.
struct ResourceIndex {
  Container c;
  std::vector<uint64_t> numbered;  // type << 48 | name << 32 | entry number
};

constexpr uint64_t NumberedKey(uint32_t type, uint32_t name) { return uint64_t(type) << 48 | uint64_t(name) << 32; }

std::shared_ptr<const ResourceIndex> IndexOf(const Container &c) {
  auto index = std::make_shared<ResourceIndex>();
  index->c = c;
  index->numbered.reserve(c.count);
  for (uint32_t i = 0; i < c.count; ++i) {
    const BYTE *p = c.base + c.entriesAt + uint64_t(i) * c.entrySize;
    const uint32_t type = rd32(p + kResEntType), name = rd32(p + kResEntName);
    if (type <= 0xFFFF && name <= 0xFFFF) index->numbered.push_back(NumberedKey(type, name) | i);
  }
  std::sort(index->numbered.begin(), index->numbered.end());
  return index;
}

bool openContainerUncached(HMODULE h, Container &c);

// The container of module h, checked once while the module stays loaded.
bool openContainer(HMODULE h, Container &c, std::shared_ptr<const ResourceIndex> *kept = nullptr) {
  if (auto index = std::static_pointer_cast<const ResourceIndex>(moduleResourceIndex(h))) {
    c = index->c;
    if (kept) *kept = std::move(index);
    return true;
  }
  if (!openContainerUncached(h, c)) return false;
  std::shared_ptr<const ResourceIndex> index = IndexOf(c);
  setModuleResourceIndex(h, index);
  if (kept) *kept = std::move(index);
  return true;
}

bool openContainerUncached(HMODULE h, Container &c) {
  StandinModuleInfo info;
  if (!Standin_GetModuleInfo(h, &info)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  const BYTE *file = nullptr;
  SIZE_T fileSize = 0;
  const BYTE *sec = nullptr;
  size_t secSize = 0;
  if (!Standin_MapModuleFile(h, &file, &fileSize) || !findSection(file, fileSize, &sec, &secSize) ||
      secSize < kResHeaderSize || memcmp(sec, kResMagic, 4) != 0 || rd16(sec + 4) != kResVersion) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return false;
  }
  c.base = sec;
  c.total = rd32(sec + kResHdrTotalSize);
  c.count = rd32(sec + kResHdrCount);
  c.entrySize = rd16(sec + kResHdrEntrySize);
  c.entriesAt = rd32(sec + kResHdrEntries);
  c.namesAt = rd32(sec + kResHdrNames);
  c.namesSize = rd32(sec + kResHdrNamesSize);
  if (rd16(sec + 6) < kResHeaderSize || c.total < kResHeaderSize || c.total > secSize ||
      c.entrySize < kResEntrySize || !within(c.entriesAt, uint64_t(c.count) * c.entrySize, c.total) ||
      !within(c.namesAt, c.namesSize, c.total)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return false;
  }
  return true;
}

// A type or name as stored: a number, or a name in the name area.
struct Ref {
  bool named = false;
  WORD id = 0;
  const BYTE *units = nullptr;  // UTF-16LE, `length` units
  uint16_t length = 0;
};

bool readRef(const Container &c, uint32_t v, Ref &r) {
  r = Ref();
  if (!(v & kResNameFlag)) {
    if (v == 0 || v > 0xFFFF) return false;
    r.id = WORD(v);
    return true;
  }
  const uint32_t at = v & ~kResNameFlag;
  if (!within(at, 2, c.namesSize)) return false;
  const BYTE *p = c.base + c.namesAt + at;
  r.named = true;
  r.length = rd16(p);
  r.units = p + 2;
  return within(uint64_t(at) + 2, uint64_t(r.length) * 2, c.namesSize);
}

std::u16string refName(const Ref &r) {
  std::u16string s;
  for (uint16_t i = 0; i < r.length; ++i) s.push_back(toUpper(char16_t(rd16(r.units + 2 * i))));
  return s;
}

struct Entry {
  Ref type, name;
  LANGID language = 0;
  uint32_t offset = 0, size = 0;
  const BYTE *record = nullptr;
};

// Entry i, or false when it refers outside the container.
bool readEntry(const Container &c, uint32_t i, Entry &e) {
  const BYTE *p = c.base + c.entriesAt + uint64_t(i) * c.entrySize;
  e.record = p;
  e.language = rd16(p + kResEntLanguage);
  e.offset = rd32(p + kResEntOffset);
  e.size = rd32(p + kResEntSize);
  return readRef(c, rd32(p + kResEntType), e.type) && readRef(c, rd32(p + kResEntName), e.name) &&
         within(e.offset, e.size, c.total);
}

// A type or name asked for: MAKEINTRESOURCE(id), "#id" or a name.
struct Key {
  bool named = false;
  WORD id = 0;
  std::u16string name;  // upper-case
};

bool parseKey(LPCWSTR p, Key &k) {
  k = Key();
  if (IS_INTRESOURCE(p)) {
    k.id = LOWORD(reinterpret_cast<ULONG_PTR>(p));
    return k.id != 0;
  }
  if (p[0] == u'#') {
    uint32_t v = 0;
    size_t i = 1;
    for (; p[i] >= u'0' && p[i] <= u'9' && v <= 0xFFFF; ++i) v = v * 10 + (p[i] - u'0');
    if (i == 1 || p[i] != 0 || v == 0 || v > 0xFFFF) return false;
    k.id = WORD(v);
    return true;
  }
  k.named = true;
  for (size_t i = 0; p[i]; ++i) {
    if (i >= kResMaxNameLength) return false;  // longer than any stored name
    k.name.push_back(toUpper(p[i]));
  }
  return true;
}

bool matches(const Ref &r, const Key &k) {
  if (r.named != k.named) return false;
  if (!k.named) return r.id == k.id;
  if (r.length != k.name.size()) return false;
  for (uint16_t i = 0; i < r.length; ++i)
    if (toUpper(char16_t(rd16(r.units + 2 * i))) != k.name[i]) return false;
  return true;
}

bool sameRef(const Ref &a, const Ref &b) {
  if (a.named != b.named) return false;
  return a.named ? refName(a) == refName(b) : a.id == b.id;
}

// The languages tried, in order, for a resource asked for in `lang`.
// At most nine of them (two families of three and three more): kept in place,
// as every lookup that finds a resource in several languages makes one.
struct LanguageOrder {
  LANGID ids[9];
  size_t count = 0;
  const LANGID *begin() const { return ids; }
  const LANGID *end() const { return ids + count; }
};

LanguageOrder fallbackOrder(LANGID lang) {
  LanguageOrder order;
  auto add = [&](LANGID l) {
    if (std::find(order.begin(), order.end(), l) == order.end()) order.ids[order.count++] = l;
  };
  auto addFamily = [&](LANGID l) {
    add(l);
    add(MAKELANGID(PRIMARYLANGID(l), SUBLANG_NEUTRAL));
    add(MAKELANGID(PRIMARYLANGID(l), SUBLANG_DEFAULT));
  };
  if (PRIMARYLANGID(lang) != LANG_NEUTRAL) addFamily(lang);
  else if (lang == LANG_USER_DEFAULT) addFamily(GetUserDefaultLangID());
  else if (lang == LANG_SYSTEM_DEFAULT) addFamily(GetSystemDefaultLangID());
  addFamily(GetUserDefaultUILanguage());
  add(MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
  add(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  add(MAKELANGID(LANG_ENGLISH, SUBLANG_NEUTRAL));
  return order;
}

// The entries a lookup found: the first few in place (a resource is rarely
// stored in more than a couple of languages), the rest on the heap.
class FoundEntries {
 public:
  void push_back(const Entry &e) {
    if (count_ < kInPlace) first_[count_] = e;
    else more_.push_back(e);
    ++count_;
  }
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const Entry &operator[](size_t i) const { return i < kInPlace ? first_[i] : more_[i - kInPlace]; }

 private:
  static constexpr size_t kInPlace = 4;
  Entry first_[kInPlace];
  std::vector<Entry> more_;
  size_t count_ = 0;
};

HRSRC findResource(HMODULE h, LPCWSTR type, LPCWSTR name, LANGID lang) {
  Container c;
  std::shared_ptr<const ResourceIndex> index;
  if (!openContainer(h, c, &index)) return nullptr;
  Key wantType, wantName;
  if (!type || !parseKey(type, wantType)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  if (!name || !parseKey(name, wantName)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // A number asked for is compared with the stored value first: an entry
  // whose value differs has another type or name (or a broken one), so most
  // entries are passed over without being read.
  FoundEntries found;
  if (!wantType.named && !wantName.named) {
    // Both numbers: the entries holding them, in entry order, from the index.
    const uint64_t key = NumberedKey(wantType.id, wantName.id);
    for (auto it = std::lower_bound(index->numbered.begin(), index->numbered.end(), key);
         it != index->numbered.end() && (*it & ~uint64_t(0xFFFFFFFF)) == key; ++it) {
      Entry e;
      if (readEntry(c, uint32_t(*it), e) && matches(e.type, wantType) && matches(e.name, wantName)) found.push_back(e);
    }
  } else {
    for (uint32_t i = 0; i < c.count; ++i) {
      const BYTE *p = c.base + c.entriesAt + uint64_t(i) * c.entrySize;
      if (!wantType.named && rd32(p + kResEntType) != wantType.id) continue;
      if (!wantName.named && rd32(p + kResEntName) != wantName.id) continue;
      Entry e;
      if (readEntry(c, i, e) && matches(e.type, wantType) && matches(e.name, wantName)) found.push_back(e);
    }
  }
  if (found.empty()) {
    bool typeSeen = false;
    for (uint32_t i = 0; i < c.count && !typeSeen; ++i) {
      Entry e;
      typeSeen = readEntry(c, i, e) && matches(e.type, wantType);
    }
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  // One language there: it is the answer whatever the order.
  if (found.size() == 1) return reinterpret_cast<HRSRC>(const_cast<BYTE *>(found[0].record));
  for (LANGID l : fallbackOrder(lang))
    for (size_t i = 0; i < found.size(); ++i)
      if (found[i].language == l) return reinterpret_cast<HRSRC>(const_cast<BYTE *>(found[i].record));
  // The first of the languages there are.
  const Entry *first = &found[0];
  for (size_t i = 0; i < found.size(); ++i)
    if (found[i].language < first->language) first = &found[i];
  return reinterpret_cast<HRSRC>(const_cast<BYTE *>(first->record));
}

// The entry an HRSRC of module h names.
bool entryOf(HMODULE h, HRSRC res, Container &c, Entry &e) {
  if (!res) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (!openContainer(h, c)) return false;
  const BYTE *p = reinterpret_cast<const BYTE *>(res);
  const BYTE *first = c.base + c.entriesAt;
  if (p < first || p >= first + uint64_t(c.count) * c.entrySize || (p - first) % c.entrySize != 0 ||
      !readEntry(c, uint32_t((p - first) / c.entrySize), e)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return true;
}

// String uID of the module's string table: its length and a pointer to its
// units in the resource, or -1 when there is no such string.
int findString(HINSTANCE h, UINT id, const WCHAR **text) {
  if (id > 0xFFFF) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  HRSRC res = findResource(h, RT_STRING, MAKEINTRESOURCEW((id >> 4) + 1), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
  Container c;
  Entry e;
  if (!res || !entryOf(h, res, c, e)) return -1;
  const BYTE *block = c.base + e.offset;
  uint32_t at = 0;
  for (UINT k = 0;; ++k) {
    if (!within(at, 2, e.size)) break;
    const uint32_t n = rd16(block + at);
    at += 2;
    if (!within(at, uint64_t(n) * 2, e.size)) break;
    if (k == (id & 15)) {
      *text = reinterpret_cast<const WCHAR *>(block + at);
      return int(n);
    }
    at += 2 * n;
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return -1;
}

// Callback arguments: MAKEINTRESOURCE(id), or the name in a buffer of its own.
struct ArgKey {
  bool named = false;
  WORD id = 0;
  std::u16string name;
  LPWSTR arg() { return named ? name.data() : MAKEINTRESOURCEW(id); }
};

ArgKey argKey(const Ref &r) {
  ArgKey k;
  k.named = r.named;
  k.id = r.id;
  if (r.named) k.name = refName(r);
  return k;
}

bool stopped() {
  SetLastError(ERROR_RESOURCE_ENUM_USER_STOP);
  return false;
}

}  // namespace
}  // namespace kern

using namespace kern;

WINAPI_EXPORT HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage) {
  return findResource(hModule, lpType, lpName, wLanguage);
}

WINAPI_EXPORT HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
  return findResource(hModule, lpType, lpName, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
}

WINAPI_EXPORT HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
  std::u16string name = IS_INTRESOURCE(lpName) ? std::u16string() : kernA2W(lpName);
  std::u16string type = IS_INTRESOURCE(lpType) ? std::u16string() : kernA2W(lpType);
  return FindResourceW(hModule, IS_INTRESOURCE(lpName) ? reinterpret_cast<LPCWSTR>(lpName) : name.c_str(),
                       IS_INTRESOURCE(lpType) ? reinterpret_cast<LPCWSTR>(lpType) : type.c_str());
}

WINAPI_EXPORT HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo) {
  Container c;
  Entry e;
  if (!entryOf(hModule, hResInfo, c, e)) return nullptr;
  return const_cast<BYTE *>(c.base + e.offset);
}

WINAPI_EXPORT LPVOID WINAPI LockResource(HGLOBAL hResData) { return hResData; }

WINAPI_EXPORT DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo) {
  Container c;
  Entry e;
  if (!entryOf(hModule, hResInfo, c, e)) return 0;
  return e.size;
}

WINAPI_EXPORT BOOL WINAPI FreeResource(HGLOBAL) { return FALSE; }

WINAPI_EXPORT BOOL WINAPI EnumResourceTypesW(HMODULE hModule, ENUMRESTYPEPROCW lpEnumFunc, LONG_PTR lParam) {
  Container c;
  if (!lpEnumFunc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!openContainer(hModule, c)) return FALSE;
  // Collected first: a callback may free the module.
  std::vector<Ref> types;
  for (uint32_t i = 0; i < c.count; ++i) {
    Entry e;
    if (!readEntry(c, i, e)) continue;
    if (std::none_of(types.begin(), types.end(), [&](const Ref &r) { return sameRef(r, e.type); })) types.push_back(e.type);
  }
  std::vector<ArgKey> keys;
  for (const Ref &r : types) keys.push_back(argKey(r));
  for (ArgKey &k : keys)
    if (!lpEnumFunc(hModule, k.arg(), lParam)) return stopped();
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI EnumResourceNamesW(HMODULE hModule, LPCWSTR lpType, ENUMRESNAMEPROCW lpEnumFunc,
                                             LONG_PTR lParam) {
  Container c;
  Key type;
  if (!lpEnumFunc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!openContainer(hModule, c)) return FALSE;
  std::vector<Ref> names;
  if (lpType && parseKey(lpType, type)) {
    for (uint32_t i = 0; i < c.count; ++i) {
      Entry e;
      if (!readEntry(c, i, e) || !matches(e.type, type)) continue;
      if (std::none_of(names.begin(), names.end(), [&](const Ref &r) { return sameRef(r, e.name); }))
        names.push_back(e.name);
    }
  }
  if (names.empty()) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  std::vector<ArgKey> keys;
  for (const Ref &r : names) keys.push_back(argKey(r));
  for (ArgKey &k : keys)
    if (!lpEnumFunc(hModule, lpType, k.arg(), lParam)) return stopped();
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI EnumResourceLanguagesW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName,
                                                 ENUMRESLANGPROCW lpEnumFunc, LONG_PTR lParam) {
  Container c;
  Key type, name;
  if (!lpEnumFunc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!openContainer(hModule, c)) return FALSE;
  bool typeSeen = false;
  std::vector<LANGID> languages;
  if (lpType && parseKey(lpType, type) && lpName && parseKey(lpName, name)) {
    for (uint32_t i = 0; i < c.count; ++i) {
      Entry e;
      if (!readEntry(c, i, e) || !matches(e.type, type)) continue;
      typeSeen = true;
      if (matches(e.name, name) && std::find(languages.begin(), languages.end(), e.language) == languages.end())
        languages.push_back(e.language);
    }
  }
  if (languages.empty()) {
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  for (LANGID l : languages)
    if (!lpEnumFunc(hModule, lpType, lpName, l, lParam)) return stopped();
  return TRUE;
}

WINAPI_EXPORT int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
  if (!lpBuffer || cchBufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const WCHAR *text = nullptr;
  const int n = findString(hInstance, uID, &text);
  if (cchBufferMax == 0) {  // the read-only pointer form; null when there is no string
    if (n < 0) text = nullptr;
    memcpy(lpBuffer, &text, sizeof text);
    return n < 0 ? 0 : n;
  }
  if (n <= 0) {
    lpBuffer[0] = 0;
    return 0;
  }
  const int copied = std::min(n, cchBufferMax - 1);
  memcpy(lpBuffer, text, size_t(copied) * sizeof(WCHAR));
  lpBuffer[copied] = 0;
  return copied;
}

WINAPI_EXPORT int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
  if (!lpBuffer || cchBufferMax <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const WCHAR *text = nullptr;
  const int n = findString(hInstance, uID, &text);
  if (n <= 0) {
    lpBuffer[0] = 0;
    return 0;
  }
  std::u16string wide(size_t(n), u'\0');
  memcpy(wide.data(), text, size_t(n) * sizeof(WCHAR));
  const std::string narrow = wideToMb(CP_ACP, wide);
  const UINT cp = resolveCodePage(CP_ACP);
  size_t copied = 0;
  while (copied < narrow.size()) {
    const size_t len = isLeadByte(cp, BYTE(narrow[copied])) ? 2 : 1;
    if (copied + len > size_t(cchBufferMax - 1)) break;
    copied += len;
  }
  memcpy(lpBuffer, narrow.data(), copied);
  lpBuffer[copied] = 0;
  return int(copied);
}
