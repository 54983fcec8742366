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

  const BYTE *record(uint32_t i) const { return base + entriesAt + uint64_t(i) * entrySize; }
};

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
  const BYTE *p = c.record(i);
  e.record = p;
  e.language = rd16(p + kResEntLanguage);
  e.offset = rd32(p + kResEntOffset);
  e.size = rd32(p + kResEntSize);
  return readRef(c, rd32(p + kResEntType), e.type) && readRef(c, rd32(p + kResEntName), e.name) &&
         within(e.offset, e.size, c.total);
}

// A module's checked container, which of its entries readEntry accepts, and
// those whose type and name are both numbers sorted by type, name and entry
// number; built at a module's first lookup and kept with it while it is
// loaded (the mapping it describes does not change).
struct ResourceIndex {
  Container c;
  std::vector<bool> usable;        // readEntry accepts entry i
  std::vector<uint64_t> numbered;  // type << 48 | name << 32 | entry number
  std::vector<WORD> numberedTypes;  // numeric types of usable entries, ascending, each once

  // Whether p is the record of a usable entry.
  bool usableRecord(const BYTE *p) const {
    const BYTE *first = c.base + c.entriesAt;
    if (p < first || p >= first + uint64_t(c.count) * c.entrySize || (p - first) % c.entrySize != 0) return false;
    return usable[size_t((p - first) / c.entrySize)];
  }
};

constexpr uint64_t NumberedKey(uint32_t type, uint32_t name) { return uint64_t(type) << 48 | uint64_t(name) << 32; }

// Whether readRef accepts stored value v.
bool refUsable(const Container &c, uint32_t v) {
  if (!(v & kResNameFlag)) return v != 0 && v <= 0xFFFF;
  const uint32_t at = v & ~kResNameFlag;
  return within(at, 2, c.namesSize) &&
         within(uint64_t(at) + 2, uint64_t(rd16(c.base + c.namesAt + at)) * 2, c.namesSize);
}

std::shared_ptr<const ResourceIndex> IndexOf(const Container &c) {
  auto index = std::make_shared<ResourceIndex>();
  index->c = c;
  index->usable.assign(c.count, false);
  index->numbered.reserve(c.count);
  std::vector<WORD> &types = index->numberedTypes;
  for (uint32_t i = 0; i < c.count; ++i) {
    // What readEntry checks, without reading the names.
    const BYTE *p = c.record(i);
    const uint32_t type = rd32(p + kResEntType), name = rd32(p + kResEntName);
    if (!refUsable(c, type) || !refUsable(c, name) ||
        !within(rd32(p + kResEntOffset), rd32(p + kResEntSize), c.total))
      continue;
    index->usable[i] = true;
    if (type & kResNameFlag) continue;
    if (types.empty() || types.back() != type) types.push_back(WORD(type));
    if (!(name & kResNameFlag)) index->numbered.push_back(NumberedKey(type, name) | i);
  }
  // The resource compiler stores entries sorted by type and name, so both
  // lists are in order already unless the container was made otherwise.
  if (!std::is_sorted(index->numbered.begin(), index->numbered.end()))
    std::sort(index->numbered.begin(), index->numbered.end());
  if (!std::is_sorted(types.begin(), types.end())) {  // else ascending and without repeats
    std::sort(types.begin(), types.end());
    types.erase(std::unique(types.begin(), types.end()), types.end());
  }
  return index;
}

// The index a thread used last, and the count of modules that had begun to
// unload when it was fetched: while that count stays the same, the module is
// still loaded under the handle and keeps the same index.
struct LastIndex {
  HMODULE module = nullptr;
  uint64_t unloads = 0;
  const ResourceIndex *index = nullptr;
};

thread_local LastIndex t_lastIndex;

// The index of module h's container, built at its first lookup and kept with
// the module while it stays loaded; null with the last error set when it has
// no usable container.
const ResourceIndex *openIndex(HMODULE h) {
  const uint64_t unloads = moduleUnloadsBegun();
  LastIndex &last = t_lastIndex;
  if (last.index && last.module == h && last.unloads == unloads) return last.index;
  auto *index = static_cast<const ResourceIndex *>(moduleResourceIndex(h));
  if (!index) {
    Container c;
    if (!openContainerUncached(h, c)) return nullptr;
    index = static_cast<const ResourceIndex *>(keepModuleResourceIndex(h, IndexOf(c)));
    if (!index) {  // unloaded meanwhile
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
  }
  last = LastIndex{h, unloads, index};
  return index;
}

// A type or name asked for: MAKEINTRESOURCE(id), "#id" or a name, which
// stays where the caller keeps it.
struct Key {
  bool named = false;
  WORD id = 0;
  LPCWSTR name = nullptr;
  size_t length = 0;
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
  k.name = p;
  for (; p[k.length]; ++k.length)
    if (k.length >= kResMaxNameLength) return false;  // longer than any stored name
  return true;
}

// Names compare without regard to case.
bool matches(const Ref &r, const Key &k) {
  if (r.named != k.named) return false;
  if (!k.named) return r.id == k.id;
  if (r.length != k.length) return false;
  for (uint16_t i = 0; i < r.length; ++i)
    if (toUpper(char16_t(rd16(r.units + 2 * i))) != toUpper(k.name[i])) return false;
  return true;
}

bool sameRef(const Ref &a, const Ref &b) {
  if (a.named != b.named) return false;
  if (!a.named) return a.id == b.id;
  if (a.length != b.length) return false;
  for (uint16_t i = 0; i < a.length; ++i)
    if (toUpper(char16_t(rd16(a.units + 2 * i))) != toUpper(char16_t(rd16(b.units + 2 * i)))) return false;
  return true;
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

// The entries a lookup found, in entry order: the first few in place (a
// resource is rarely stored in more than a couple of languages), the rest on
// the heap.
class FoundEntries {
 public:
  void push_back(const BYTE *record) {
    if (count_ < kInPlace) first_[count_] = record;
    else more_.push_back(record);
    ++count_;
  }
  size_t size() const { return count_; }
  const BYTE *operator[](size_t i) const { return i < kInPlace ? first_[i] : more_[i - kInPlace]; }
  LANGID language(size_t i) const { return rd16((*this)[i] + kResEntLanguage); }

 private:
  static constexpr size_t kInPlace = 4;
  const BYTE *first_[kInPlace];
  std::vector<const BYTE *> more_;
  size_t count_ = 0;
};

// Of the languages a resource is stored in, the one a lookup in `lang` takes.
const BYTE *chooseLanguage(const FoundEntries &found, LANGID lang) {
  // One language there: it is the answer whatever the order.
  if (found.size() == 1) return found[0];
  for (LANGID l : fallbackOrder(lang))
    for (size_t i = 0; i < found.size(); ++i)
      if (found.language(i) == l) return found[i];
  // The first of the languages there are.
  size_t first = 0;
  for (size_t i = 1; i < found.size(); ++i)
    if (found.language(i) < found.language(first)) first = i;
  return found[first];
}

// The record of the entry a lookup finds in the module's index, or null with
// the last error set.
const BYTE *findRecord(const ResourceIndex &index, LPCWSTR type, LPCWSTR name, LANGID lang) {
  const Container &c = index.c;
  Key wantType, wantName;
  if (!type || !parseKey(type, wantType)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  if (!name || !parseKey(name, wantName)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  FoundEntries found;
  if (!wantType.named && !wantName.named) {
    // Both numbers: the usable entries holding them, in entry order, from
    // the index.
    const uint64_t key = NumberedKey(wantType.id, wantName.id);
    auto it = std::lower_bound(index.numbered.begin(), index.numbered.end(), key);
    const auto end = index.numbered.end();
    if (it != end && (*it & ~uint64_t(0xFFFFFFFF)) == key &&
        (it + 1 == end || (it[1] & ~uint64_t(0xFFFFFFFF)) != key))
      return c.record(uint32_t(*it));  // in one language only
    for (; it != end && (*it & ~uint64_t(0xFFFFFFFF)) == key; ++it) found.push_back(c.record(uint32_t(*it)));
  } else {
    // A number asked for is compared with the stored value first: an entry
    // whose value differs has another type or name (or a broken one), so
    // most entries are passed over without being read.
    for (uint32_t i = 0; i < c.count; ++i) {
      const BYTE *p = c.record(i);
      if (!wantType.named && rd32(p + kResEntType) != wantType.id) continue;
      if (!wantName.named && rd32(p + kResEntName) != wantName.id) continue;
      Entry e;
      if (readEntry(c, i, e) && matches(e.type, wantType) && matches(e.name, wantName)) found.push_back(p);
    }
  }
  if (found.size() == 0) {
    bool typeSeen = false;
    if (!wantType.named) {
      typeSeen = std::binary_search(index.numberedTypes.begin(), index.numberedTypes.end(), wantType.id);
    } else {
      for (uint32_t i = 0; i < c.count && !typeSeen; ++i) {
        Entry e;
        typeSeen = readEntry(c, i, e) && matches(e.type, wantType);
      }
    }
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  return chooseLanguage(found, lang);
}

HRSRC findResource(HMODULE h, LPCWSTR type, LPCWSTR name, LANGID lang) {
  const ResourceIndex *index = openIndex(h);
  if (!index) return nullptr;
  return reinterpret_cast<HRSRC>(const_cast<BYTE *>(findRecord(*index, type, name, lang)));
}

// The offset and size of the data of the entry an HRSRC of module h names.
bool dataOf(HMODULE h, HRSRC res, const BYTE **data, uint32_t *size) {
  if (!res) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  const ResourceIndex *index = openIndex(h);
  if (!index) return false;
  const BYTE *p = reinterpret_cast<const BYTE *>(res);
  if (!index->usableRecord(p)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  *data = index->c.base + rd32(p + kResEntOffset);
  *size = rd32(p + kResEntSize);
  return true;
}

// String uID of the module's string table: its length and a pointer to its
// units in the resource, or -1 when there is no such string.
int findString(HINSTANCE h, UINT id, const WCHAR **text) {
  if (id > 0xFFFF) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  const ResourceIndex *index = openIndex(h);
  if (!index) return -1;
  const BYTE *res =
      findRecord(*index, RT_STRING, MAKEINTRESOURCEW((id >> 4) + 1), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
  if (!res) return -1;
  const BYTE *block = index->c.base + rd32(res + kResEntOffset);
  const uint32_t size = rd32(res + kResEntSize);
  uint32_t at = 0;
  for (UINT k = 0;; ++k) {
    if (!within(at, 2, size)) break;
    const uint32_t n = rd16(block + at);
    at += 2;
    if (!within(at, uint64_t(n) * 2, size)) break;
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
  const BYTE *data;
  uint32_t size;
  if (!dataOf(hModule, hResInfo, &data, &size)) return nullptr;
  return const_cast<BYTE *>(data);
}

WINAPI_EXPORT LPVOID WINAPI LockResource(HGLOBAL hResData) { return hResData; }

WINAPI_EXPORT DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo) {
  const BYTE *data;
  uint32_t size;
  if (!dataOf(hModule, hResInfo, &data, &size)) return 0;
  return size;
}

WINAPI_EXPORT BOOL WINAPI FreeResource(HGLOBAL) { return FALSE; }

WINAPI_EXPORT BOOL WINAPI EnumResourceTypesW(HMODULE hModule, ENUMRESTYPEPROCW lpEnumFunc, LONG_PTR lParam) {
  if (!lpEnumFunc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const ResourceIndex *index = openIndex(hModule);
  if (!index) return FALSE;
  const Container &c = index->c;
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
  Key type;
  if (!lpEnumFunc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const ResourceIndex *index = openIndex(hModule);
  if (!index) return FALSE;
  const Container &c = index->c;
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
  Key type, name;
  if (!lpEnumFunc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const ResourceIndex *index = openIndex(hModule);
  if (!index) return FALSE;
  const Container &c = index->c;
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
