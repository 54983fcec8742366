// Spooler basics: names, the caller, handles, buffers and DEVMODE conversion.
#include <mutex>

#include "../kernel/internal.h"
#include "internal.h"
#include "standin/handles.h"

namespace spl {

// Names and texts are nearly always ASCII, the same in both forms: they are
// copied a unit at a time into a string of their size, and anything else
// goes through the whole conversion.
std::string U8(std::u16string_view s) {
  // ASCII is copied a unit at a time. On the first unit of 0x80 or above, the partial copy is
  // dropped and the whole string goes through kern::wideToUtf8.
  std::string out(s.size(), '\0');
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] >= 0x80) return kern::wideToUtf8(s);
    out[i] = static_cast<char>(s[i]);
  }
  return out;
}

// Same idea in the other direction: ASCII bytes map one-to-one to units, and any byte of 0x80 or
// above sends the whole string through kern::utf8ToWide.
std::u16string U16(const std::string &s) {
  std::u16string out(s.size(), u'\0');
  for (size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x80) return kern::utf8ToWide(s);
    out[i] = b;
  }
  return out;
}

// Builds a case-folded key: "zt7210" and "ZT7210" both give "ZT7210". If any uppercased unit is
// not ASCII, the whole string is uppercased and converted to UTF-8.
std::string NameKey(std::u16string_view s) {
  std::string out(s.size(), '\0');
  for (size_t i = 0; i < s.size(); ++i) {
    const WCHAR up = kern::toUpper(s[i]);
    if (up >= 0x80) {
      std::u16string whole(s);
      for (auto &c : whole) c = kern::toUpper(c);
      return kern::wideToUtf8(whole);
    }
    out[i] = static_cast<char>(up);
  }
  return out;
}

// Compares names without regard to case through kern::compareNoCase, without building keys.
bool SameName(std::u16string_view a, std::u16string_view b) { return kern::compareNoCase(a, b) == 0; }

// A null pointer becomes an empty string.
std::u16string Str(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }
std::u16string StrA(LPCSTR s) { return s ? kern::mbToWide(CP_ACP, s) : std::u16string(); }

std::u16string ComputerName() {
  WCHAR name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  // When GetComputerNameW fails, a fixed name is used instead.
  return GetComputerNameW(name, &size) ? std::u16string(name) : std::u16string(u"TAVLINHOST");
}

size_t DevModeSize(const DEVMODEW *dm) {
  if (!dm) return 0;
  // The public part must reach at least the end of dmFields and be no larger than DEVMODEW;
  // otherwise the size is 0. The total adds the driver's private bytes after dmSize.
  if (dm->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD) || dm->dmSize > sizeof(DEVMODEW)) return 0;
  return size_t(dm->dmSize) + dm->dmDriverExtra;
}

// ---- handles ----------------------------------------------------------------

SplHandle *HandleOf(HANDLE h, unsigned kindMask) {
  auto *obj = h ? static_cast<SplHandle *>(Standin_GetHandleObject(h, kPrinterHandleKind)) : nullptr;
  // The object must carry the spooler's magic value, and its kind's bit must be set in kindMask.
  // For example, a kind of 2 needs bit 1u<<2. Any failure gives ERROR_INVALID_HANDLE.
  if (!obj || obj->magic != 0x4C505348 || !(kindMask & (1u << obj->kind))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return obj;
}

// A handle can outlive its printer; when the row is gone, the caller gets null and
// ERROR_INVALID_PRINTER_NAME.
PrinterPtr HandlePrinter(SplHandle *h) {
  PrinterPtr row = LoadPrinter(h->printerId);
  if (!row) SetLastError(ERROR_INVALID_PRINTER_NAME);
  return row;
}

// Copies the store's failure code into the last error and returns false, so a caller can write
// return StoreFailed().
bool StoreFailed() {
  SetLastError(store::FailureError());
  return false;
}

// ---- faults -------------------------------------------------------------------

namespace {

// Each count is the number of failures still to inject; the error fields say which code each
// failure reports.
struct Faults {
  std::mutex lock;
  int writeCount = 0;
  bool shortWrite = false;
  DWORD writeError = ERROR_DISK_FULL;
  int dataSkip = 0;
  int dataCount = 0;
  DWORD dataError = ERROR_CANTWRITE;
  int formCount = 0;
  DWORD formError = ERROR_CANTWRITE;
  int devmodeCount = 0;
  DWORD devmodeError = ERROR_CANTWRITE;
};

Faults &faults() {
  // Allocated once and never deleted, so it stays usable during static destruction.
  static Faults *f = new Faults;
  return *f;
}

}  // namespace

// Each true return uses up one injected failure. The out parameters are written only when it
// returns true.
bool TakeWriteFault(bool *shortWrite, DWORD *error) {
  Faults &f = faults();
  std::lock_guard<std::mutex> g(f.lock);
  if (f.writeCount <= 0) return false;
  --f.writeCount;
  *shortWrite = f.shortWrite;
  *error = f.writeError;
  return true;
}

bool TakeDataFault(DWORD *error) {
  Faults &f = faults();
  std::lock_guard<std::mutex> g(f.lock);
  if (f.dataCount <= 0) return false;
  // The skipped calls only count while failures remain. With skip 2 and count 1, calls one and two
  // pass, call three fails, and later calls pass.
  if (f.dataSkip > 0) {
    --f.dataSkip;
    return false;
  }
  --f.dataCount;
  *error = f.dataError;
  return true;
}

bool TakeFormFault(DWORD *error) {
  Faults &f = faults();
  std::lock_guard<std::mutex> g(f.lock);
  if (f.formCount <= 0) return false;
  --f.formCount;
  *error = f.formError;
  return true;
}

bool TakeDevModeFault(DWORD *error) {
  Faults &f = faults();
  std::lock_guard<std::mutex> g(f.lock);
  if (f.devmodeCount <= 0) return false;
  --f.devmodeCount;
  *error = f.devmodeError;
  return true;
}

void SetDevModeFaults(int count, DWORD error) {
  Faults &f = faults();
  std::lock_guard<std::mutex> g(f.lock);
  f.devmodeCount = count > 0 ? count : 0;
  // A count of zero or less turns the faults off, and an error of 0 falls back to ERROR_CANTWRITE.
  f.devmodeError = error ? error : ERROR_CANTWRITE;
}

void ResetFaults() {
  Faults &f = faults();
  std::lock_guard<std::mutex> g(f.lock);
  f.writeCount = 0;
  f.shortWrite = false;
  f.writeError = ERROR_DISK_FULL;
  f.dataSkip = 0;
  f.dataCount = 0;
  f.dataError = ERROR_CANTWRITE;
  f.formCount = 0;
  f.formError = ERROR_CANTWRITE;
  f.devmodeCount = 0;
  f.devmodeError = ERROR_CANTWRITE;
}

void SetWriteFaults(int count, bool shortWrite, DWORD error) {
  Faults &f = faults();
  std::lock_guard<std::mutex> g(f.lock);
  f.writeCount = count > 0 ? count : 0;
  f.shortWrite = shortWrite;
  f.writeError = error ? error : ERROR_DISK_FULL;
}

void SetFormFaults(int count, DWORD error) {
  Faults &f = faults();
  std::lock_guard<std::mutex> g(f.lock);
  f.formCount = count > 0 ? count : 0;
  f.formError = error ? error : ERROR_CANTWRITE;
}

void SetDataFaults(int skip, int count, DWORD error) {
  Faults &f = faults();
  std::lock_guard<std::mutex> g(f.lock);
  f.dataSkip = skip > 0 ? skip : 0;
  f.dataCount = count > 0 ? count : 0;
  f.dataError = error ? error : ERROR_CANTWRITE;
}

// ---- buffers ------------------------------------------------------------------

void *Packer::Place(const void *data, size_t size, size_t align) {
  // Rounds the end up to the alignment: an end of 10 with align 8 becomes 16. align must be
  // nonzero. Without a buffer, nothing is written and null is returned, but end_ still grows, so
  // one pass can measure the size a second pass will fill.
  end_ = (end_ + align - 1) / align * align;
  void *at = nullptr;
  if (buf_) {
    at = buf_ + end_;
    if (size) memcpy(at, data, size);
  }
  end_ += size;
  return at;
}

void *Packer::String(const std::u16string *s) {
  if (!s) return nullptr;
  // ANSI strings are converted with the ANSI code page and placed byte-aligned. Wide strings are
  // 2-byte aligned. Both sizes include the terminator.
  if (ansi_) {
    std::string a = kern::wideToMb(CP_ACP, *s);
    return Place(a.c_str(), a.size() + 1, 1);
  }
  return Place(s->c_str(), (s->size() + 1) * sizeof(WCHAR), sizeof(WCHAR));
}

void *Packer::DevMode(const std::string &bytes) {
  if (bytes.empty()) return nullptr;
  if (ansi_) {
    std::string a = DevModeWToA(bytes);
    // An empty DEVMODE, or one the ANSI conversion rejects, is placed as null and takes no space.
    return a.empty() ? nullptr : Place(a.data(), a.size(), 8);
  }
  return Place(bytes.data(), bytes.size(), 8);
}

// An alignment of 0 is treated as 1, since Place divides by it.
void *Packer::Bytes(const void *data, size_t size, size_t align) { return Place(data, size, align ? align : 1); }

// ---- DEVMODE widths -------------------------------------------------------------
// DEVMODEW: device name 0..64, fixed members 64..102, form name 102..166, the
// rest 166..220. DEVMODEA: device name 0..32, fixed 32..70, form name
// 70..102, the rest 102..156. The driver's private bytes follow dmSize.

namespace {

// The start of the form name and of the rest in each form, as laid out in the comment above.
constexpr size_t kWName = 64, kWForm = 102, kWRest = 166;
constexpr size_t kAName = 32, kAForm = 70, kARest = 102;

void NameWToA(const BYTE *w, BYTE *a) {
  std::u16string s;
  // Reads up to 32 WCHARs and stops at NUL. At most 31 converted bytes are written into a
  // zero-filled 32-byte field, so the result is always terminated.
  for (size_t i = 0; i < 32; ++i) {
    WCHAR c;
    memcpy(&c, w + i * 2, 2);
    if (!c) break;
    s += c;
  }
  std::string n = kern::wideToMb(CP_ACP, s);
  memset(a, 0, 32);
  memcpy(a, n.data(), n.size() < 31 ? n.size() : 31);
}

void NameAToW(const BYTE *a, BYTE *w) {
  size_t len = 0;
  while (len < 32 && a[len]) ++len;
  std::u16string s = kern::mbToWide(CP_ACP, std::string_view(reinterpret_cast<const char *>(a), len));
  memset(w, 0, 64);
  // At most 31 units are written into a zero-filled 64-byte field, so the wide name stays
  // terminated.
  memcpy(w, s.data(), (s.size() < 31 ? s.size() : 31) * 2);
}

}  // namespace

std::string DevModeWToA(const std::string &w) {
  // Needs at least 72 bytes, because dmSize sits at offset 68, just after the 64-byte wide device
  // name.
  if (w.size() < kWName + 8) return std::string();
  const BYTE *src = reinterpret_cast<const BYTE *>(w.data());
  WORD dmSize;
  memcpy(&dmSize, src + 68, 2);
  if (dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD) || dmSize > sizeof(DEVMODEW) || dmSize > w.size())
    return std::string();
  const size_t wPublic = dmSize;
  // The ANSI public size maps from the wide dmSize. A full 220 gives 156. A wide size past 102 but
  // short of 166 gives 70, which is the start of the ANSI form name. A wide size of 102 or less
  // loses 32 bytes, for example 100 gives 68.
  size_t aPublic = wPublic >= kWRest ? wPublic - 64 : (wPublic > kWForm ? kAForm : wPublic - 32);
  std::string a(aPublic + (w.size() - wPublic), '\0');
  BYTE *dst = reinterpret_cast<BYTE *>(a.data());
  NameWToA(src, dst);
  // The fixed members are copied up to the form name, or only up to dmSize when the structure ends
  // sooner.
  memcpy(dst + kAName, src + kWName, (wPublic < kWForm ? wPublic : kWForm) - kWName);
  if (wPublic >= kWRest) {
    NameWToA(src + kWForm, dst + kAForm);
    memcpy(dst + kARest, src + kWRest, wPublic - kWRest);
  }
  // The driver's private bytes, which are everything after the wide dmSize, follow the ANSI public
  // part unchanged.
  memcpy(dst + aPublic, src + wPublic, w.size() - wPublic);
  WORD aSize = static_cast<WORD>(aPublic);
  memcpy(dst + kAName + 4, &aSize, 2);  // dmSize
  return a;
}

std::string DevModeAToW(const void *aPtr) {
  const BYTE *src = static_cast<const BYTE *>(aPtr);
  WORD aSize, extra;
  // The ANSI dmSize is at offset 36 and dmDriverExtra at 38. The caller's buffer must hold aSize +
  // extra bytes.
  memcpy(&aSize, src + kAName + 4, 2);
  memcpy(&extra, src + kAName + 6, 2);
  if (aSize < kAName + 12 || aSize > 156) return std::string();
  // The reverse mapping: 102 or more gains 64 bytes (156 becomes 220). 71 to 101 gives 102.
  // Anything smaller gains 32 bytes.
  size_t wPublic = aSize >= kARest ? aSize + 64u : (aSize > kAForm ? size_t(kWForm) : aSize + 32u);
  std::string w(wPublic + extra, '\0');
  BYTE *dst = reinterpret_cast<BYTE *>(w.data());
  NameAToW(src, dst);
  memcpy(dst + kWName, src + kAName, (aSize < kAForm ? aSize : kAForm) - kAName);
  if (aSize >= kARest) {
    NameAToW(src + kAForm, dst + kWForm);
    memcpy(dst + kWRest, src + kARest, aSize - kARest);
  }
  memcpy(dst + wPublic, src + aSize, extra);
  WORD wSize = static_cast<WORD>(wPublic);
  // The wide dmSize at offset 68 is set to the wide public size.
  memcpy(dst + 68, &wSize, 2);
  return w;
}

}  // namespace spl
