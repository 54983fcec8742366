// Processes, threads and system information; OS version and computer name
// settings; environment variables; critical sections; MulDiv; debug output;
// GUIDs.
#include <pthread.h>
#include <sys/random.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "internal.h"

// Scanned by lookupEnv when an exact-case getenv finds nothing.
extern char **environ;

using namespace kern;

// ---- MulDiv ------------------------------------------------------------------

// The exact product divided and rounded half away from zero, computed in 64
// bits; -1 when the divisor is 0 or the result does not fit in 32 bits.
WINAPI_EXPORT int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  // Widening before multiplying keeps the product exact, since two 32-bit factors fit in 63 bits.
  // MulDiv(5, 3, 2) gives q = (15 + 1) / 2 = 8, so 7.5 rounds to 8; MulDiv(-5, 3, 2) gives -8.
  long long product = (long long)nNumber * nNumerator;
  bool negative = (product < 0) != (nDenominator < 0);
  unsigned long long num = product < 0 ? 0ull - (unsigned long long)product : (unsigned long long)product;
  unsigned long long den = nDenominator < 0 ? 0ull - (unsigned long long)(long long)nDenominator
                                            : (unsigned long long)nDenominator;
  unsigned long long q = (num + den / 2) / den;
  if (negative) {
    // A negative result may reach 2^31 in magnitude, which is INT_MIN; a positive one stops at
    // INT_MAX.
    if (q > 0x80000000ull) return -1;
    return int(0ll - (long long)q);
  }
  if (q > 0x7FFFFFFFull) return -1;
  return int(q);
}

// ---- critical sections --------------------------------------------------------

static std::recursive_mutex *sectionMutex(LPCRITICAL_SECTION cs) {
  // The section's LockSemaphore field holds the pointer to its recursive_mutex.
  auto *slot = reinterpret_cast<PVOID volatile *>(&cs->LockSemaphore);
  PVOID cur = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
  if (cur) return static_cast<std::recursive_mutex *>(cur);
  // A section used without being initialised gets its mutex on first use.
  auto *m = new std::recursive_mutex;
  PVOID expected = nullptr;
  // If another thread installed a mutex first, the exchange fails and writes that pointer into
  // expected. This thread's mutex is then freed and the winner's is used, so each section ends up
  // with one mutex.
  if (!__atomic_compare_exchange_n(slot, &expected, m, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
    delete m;
    return static_cast<std::recursive_mutex *>(expected);
  }
  return m;
}

WINAPI_EXPORT BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spin) {
  if (!cs) return FALSE;
  // Clearing the whole structure first drops any stale owner and recursion count.
  memset(cs, 0, sizeof *cs);
  cs->LockCount = -1;
  cs->SpinCount = spin;
  cs->LockSemaphore = new (std::nothrow) std::recursive_mutex;
  // On failure the slot stays null, so a later Enter creates a mutex through sectionMutex.
  if (!cs->LockSemaphore) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}

WINAPI_EXPORT void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs) { InitializeCriticalSectionAndSpinCount(cs, 0); }

WINAPI_EXPORT void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) {
  sectionMutex(cs)->lock();
  // Owner and count are written only after the lock is held, so only the owning thread changes
  // them; a recursive entry just increments the count.
  cs->OwningThread = reinterpret_cast<HANDLE>(uintptr_t(GetCurrentThreadId()));
  cs->RecursionCount++;
}

WINAPI_EXPORT BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (!sectionMutex(cs)->try_lock()) return FALSE;
  cs->OwningThread = reinterpret_cast<HANDLE>(uintptr_t(GetCurrentThreadId()));
  cs->RecursionCount++;
  return TRUE;
}

WINAPI_EXPORT void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  // The owner is cleared before unlocking, once the count reaches 0. Clearing it afterwards could
  // overwrite the fields of a thread that has just taken the lock.
  if (--cs->RecursionCount == 0) cs->OwningThread = nullptr;
  sectionMutex(cs)->unlock();
}

WINAPI_EXPORT void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs) return;
  // Nulling the pointer means a section used after deletion gets a fresh mutex through
  // sectionMutex rather than the freed one.
  delete static_cast<std::recursive_mutex *>(cs->LockSemaphore);
  cs->LockSemaphore = nullptr;
  cs->RecursionCount = 0;
  cs->OwningThread = nullptr;
}

// ---- processes, threads, system ------------------------------------------------

namespace {

// The process and thread ids, asked of the system once: a child made by fork
// forgets them (its one thread is the one that forked) and asks again.
std::atomic<pid_t> g_processId{0};
thread_local pid_t t_threadId = 0;

void forgetIdsInChild() {
  g_processId.store(0, std::memory_order_relaxed);
  t_threadId = 0;
}

// Registering during static initialisation makes pthread_atfork run forgetIdsInChild in each
// forked child.
[[maybe_unused]] const int g_forkHook = pthread_atfork(nullptr, nullptr, forgetIdsInChild);

pid_t processId() {
  pid_t pid = g_processId.load(std::memory_order_relaxed);
  if (pid == 0) {
    pid = getpid();
    g_processId.store(pid, std::memory_order_relaxed);
  }
  return pid;
}

pid_t threadId() {
  if (t_threadId == 0) t_threadId = gettid();
  return t_threadId;
}

}  // namespace

WINAPI_EXPORT DWORD WINAPI GetCurrentProcessId(void) { return DWORD(processId()); }
WINAPI_EXPORT DWORD WINAPI GetCurrentThreadId(void) { return DWORD(threadId()); }
WINAPI_EXPORT HANDLE WINAPI GetCurrentProcess(void) { return reinterpret_cast<HANDLE>(LONG_PTR(-1)); }
WINAPI_EXPORT HANDLE WINAPI GetCurrentThread(void) { return reinterpret_cast<HANDLE>(LONG_PTR(-2)); }

WINAPI_EXPORT void WINAPI GetSystemInfo(LPSYSTEM_INFO si) {
  if (!si) return;
  memset(si, 0, sizeof *si);
  si->u.s.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
  long page = sysconf(_SC_PAGESIZE);
  si->dwPageSize = page > 0 ? DWORD(page) : 4096;
  si->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x10000);
  si->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(0x7FFFFFFEFFFFull);
  long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  if (cpus < 1) cpus = 1;
  // The count is held to 1..64 because the mask has one bit per processor. Shifting 1 by 64 would
  // be undefined, hence the all-ones case; four processors give mask 0xF.
  if (cpus > 64) cpus = 64;
  si->dwNumberOfProcessors = DWORD(cpus);
  si->dwActiveProcessorMask = cpus == 64 ? ~DWORD_PTR(0) : ((DWORD_PTR(1) << cpus) - 1);
  si->dwProcessorType = PROCESSOR_AMD_X8664;
  si->dwAllocationGranularity = 65536;
  si->wProcessorLevel = 6;
}

WINAPI_EXPORT void WINAPI GetNativeSystemInfo(LPSYSTEM_INFO si) { GetSystemInfo(si); }

// ---- version and computer name ------------------------------------------------

template <typename T> static BOOL fillVersion(T *vi, DWORD plainSize, DWORD extSize) {
  // Only the exact sizes of the plain and extended structures are accepted; anything else, or a
  // null pointer, fails with ERROR_INSUFFICIENT_BUFFER.
  if (!vi || (vi->dwOSVersionInfoSize != plainSize && vi->dwOSVersionInfoSize != extSize)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  Settings &s = settings();
  DWORD size = vi->dwOSVersionInfoSize;
  // Everything after the leading size field is zeroed, so dwOSVersionInfoSize survives and fields
  // not set below read as 0.
  memset(reinterpret_cast<BYTE *>(vi) + sizeof(DWORD), 0, size - sizeof(DWORD));
  vi->dwMajorVersion = s.osMajor;
  vi->dwMinorVersion = s.osMinor;
  vi->dwBuildNumber = s.osBuild;
  vi->dwPlatformId = s.osPlatform;
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW vi) {
  if (!fillVersion(vi, sizeof(OSVERSIONINFOW), sizeof(OSVERSIONINFOEXW))) return FALSE;
  if (vi->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXW)) {
    auto *ex = reinterpret_cast<LPOSVERSIONINFOEXW>(vi);
    ex->wSuiteMask = 0x0100;  // VER_SUITE_SINGLEUSERTS
    ex->wProductType = VER_NT_WORKSTATION;
  }
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA vi) {
  if (!fillVersion(vi, sizeof(OSVERSIONINFOA), sizeof(OSVERSIONINFOEXA))) return FALSE;
  if (vi->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXA)) {
    auto *ex = reinterpret_cast<LPOSVERSIONINFOEXA>(vi);
    ex->wSuiteMask = 0x0100;
    ex->wProductType = VER_NT_WORKSTATION;
  }
  return TRUE;
}

// Major version in the low byte, minor in the next, the build in the high
// word (its top bit set for a non-NT platform).
WINAPI_EXPORT DWORD WINAPI GetVersion(void) {
  Settings &s = settings();
  // The build is masked to 15 bits to leave the top bit for the platform flag. Version 6.1 build
  // 7601 gives 0x0106 | 0x1DB1 << 16 = 0x1DB10106.
  DWORD v = (s.osMajor & 0xFF) | ((s.osMinor & 0xFF) << 8);
  DWORD build = s.osBuild & 0x7FFF;
  if (s.osPlatform != VER_PLATFORM_WIN32_NT) build |= 0x8000;
  return v | (build << 16);
}

static std::u16string computerName() {
  Settings &s = settings();
  // The name is read under s.lock; an empty computerName falls back to a built-in name.
  std::lock_guard<std::mutex> g(s.lock);
  return s.computerName.empty() ? std::u16string(u"TAVLINHOST") : s.computerName;
}

WINAPI_EXPORT BOOL WINAPI GetComputerNameW(LPWSTR buf, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string name = computerName();
  // On a short or null buffer, *size becomes the count needed including the terminator; on success
  // it becomes the length without it. With an 8-character name and *size 5, it is set to 9 and the
  // call fails.
  if (!buf || *size < name.size() + 1) {
    *size = DWORD(name.size() + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  memcpy(buf, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
  *size = DWORD(name.size());
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI GetComputerNameA(LPSTR buf, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The name is converted to the ANSI code page before measuring, so sizes count bytes of that
  // encoding.
  std::string name = wideToMb(CP_ACP, computerName());
  if (!buf || *size < name.size() + 1) {
    *size = DWORD(name.size() + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  memcpy(buf, name.c_str(), name.size() + 1);
  *size = DWORD(name.size());
  return TRUE;
}

// ---- environment -----------------------------------------------------------------

// The Windows variables a process of the stand-in sees; other names come from
// the process environment (matched without regard to case).
static bool lookupEnv(std::u16string_view name, std::u16string &value) {
  static constexpr struct {
    const char16_t *name;
    int kind;
  } kOwn[] = {{u"WINDIR", 0}, {u"SystemRoot", 0}, {u"TEMP", 1}, {u"TMP", 1}, {u"SystemDrive", 2},
              {u"COMPUTERNAME", 3}};
  for (const auto &own : kOwn) {
    // Own names match case-insensitively and override a process variable of the same name. Kinds 0
    // and 1 come from windowsDirWin, 2 is the drive and 3 is the computer name.
    if (compareNoCase(name, own.name) != 0) continue;
    switch (own.kind) {
      case 0: value = windowsDirWin(); break;
      case 1: value = windowsDirWin() + u"\\Temp"; break;
      case 2: value = u"C:"; break;
      default: value = computerName(); break;
    }
    return true;
  }
  // An empty name, or one holding '=', could never be an environ key, since entries split at the
  // first '='.
  if (name.empty() || name.find(u'=') != std::u16string_view::npos) return false;
  std::string key = wideToUtf8(name);
  // An exact-case getenv is tried first; only then is environ scanned, and the first entry whose
  // key matches case-insensitively wins.
  if (const char *v = getenv(key.c_str())) {
    value = utf8ToWide(v);
    return true;
  }
  for (char **e = environ; e && *e; ++e) {
    const char *eq = strchr(*e, '=');
    if (!eq) continue;
    std::u16string k = utf8ToWide(std::string_view(*e, size_t(eq - *e)));
    if (compareNoCase(k, name) == 0) {
      value = utf8ToWide(eq + 1);
      return true;
    }
  }
  return false;
}

WINAPI_EXPORT DWORD WINAPI GetEnvironmentVariableW(LPCWSTR name, LPWSTR buf, DWORD size) {
  std::u16string value;
  if (!name || !lookupEnv(name, value)) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  // A found variable, even with an empty value, sets NO_ERROR before copyOutW writes it out.
  SetLastError(NO_ERROR);
  return copyOutW(value, buf, size);
}

WINAPI_EXPORT DWORD WINAPI GetEnvironmentVariableA(LPCSTR name, LPSTR buf, DWORD size) {
  std::u16string value;
  if (!name || !lookupEnv(kernA2W(name), value)) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  SetLastError(NO_ERROR);
  return copyOutA(wideToMb(CP_ACP, value), buf, size);
}

static std::u16string expand(std::u16string_view src) {
  std::u16string out;
  size_t i = 0;
  while (i < src.size()) {
    if (src[i] == u'%') {
      // A '%' with no later '%' is copied as is, like any other character.
      size_t end = src.find(u'%', i + 1);
      if (end != std::u16string_view::npos) {
        std::u16string value;
        // An empty name between adjacent '%' is not looked up. For "50%%TEMP%", the first '%' is
        // appended alone and the second opens %TEMP%, which is replaced.
        if (end > i + 1 && lookupEnv(src.substr(i + 1, end - i - 1), value)) {
          out += value;
          i = end + 1;
          continue;
        }
        out.append(src.substr(i, end - i));  // unknown: kept, the closing '%' may open the next
        i = end;
        continue;
      }
    }
    out.push_back(src[i++]);
  }
  return out;
}

// Returns the size needed including the terminator, whether or not it fits.
WINAPI_EXPORT DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR src, LPWSTR dst, DWORD size) {
  if (!src) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string out = expand(src);
  // A buffer that is too small still gets an empty string when size allows. The full size is
  // returned either way, so a return greater than size means the text did not fit.
  if (dst && size >= out.size() + 1) memcpy(dst, out.c_str(), (out.size() + 1) * sizeof(WCHAR));
  else if (dst && size > 0) dst[0] = 0;
  return DWORD(out.size() + 1);
}

WINAPI_EXPORT DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR src, LPSTR dst, DWORD size) {
  if (!src) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string out = wideToMb(CP_ACP, expand(kernA2W(src)));
  if (dst && size >= out.size() + 1) memcpy(dst, out.c_str(), out.size() + 1);
  else if (dst && size > 0) dst[0] = 0;
  return DWORD(out.size() + 1);
}

// ---- debug output and GUIDs -----------------------------------------------------

// What the process wrote to the debugger, kept for tests: the newest
// kDebugOutputKeep units at most (older text is dropped from the front).
namespace {
constexpr size_t kDebugOutputKeep = 1u << 20;
std::mutex g_debugLock;
std::u16string &debugOutput() {
  // Allocated and never destroyed, so writes during static destruction still find it.
  static std::u16string &text = *new std::u16string;
  return text;
}
void clearDebugOutput() {
  std::lock_guard<std::mutex> g(g_debugLock);
  debugOutput().clear();
}
// Constructed at static initialisation, it registers clearDebugOutput as a reset hook, so a reset
// also empties the kept text.
struct DebugOutputRegistrar {
  DebugOutputRegistrar() { kern::addResetHook(clearDebugOutput); }
} g_debugOutputRegistrar;

void writeDebugOutput(const std::u16string &text) {
  {
    std::lock_guard<std::mutex> g(g_debugLock);
    std::u16string &kept = debugOutput();
    kept += text;
    // Only the last 1048576 units are kept. The echo to stderr happens outside the lock, and only
    // when the variable is set, to any value.
    if (kept.size() > kDebugOutputKeep) kept.erase(0, kept.size() - kDebugOutputKeep);
  }
  if (getenv("TAVLIN_DEBUG")) fputs(wideToUtf8(text).c_str(), stderr);
}
}  // namespace

WINAPI_EXPORT void WINAPI OutputDebugStringA(LPCSTR s) {
  if (s) writeDebugOutput(kernA2W(s));
}

WINAPI_EXPORT void WINAPI OutputDebugStringW(LPCWSTR s) {
  if (s) writeDebugOutput(std::u16string(s));
}

WINAPI_EXPORT DWORD Standin_GetDebugOutput(LPWSTR out, DWORD cch) {
  std::lock_guard<std::mutex> g(g_debugLock);
  const std::u16string &kept = debugOutput();
  if (out && cch > 0) {
    // Copies at most cch - 1 units plus a terminator but returns the full kept length, so a return
    // of cch or more means the copy was cut. With 10 units kept and cch 4, three are copied and 10
    // is returned.
    const size_t n = kept.size() < cch - 1 ? kept.size() : cch - 1;
    memcpy(out, kept.data(), n * sizeof(WCHAR));
    out[n] = 0;
  }
  return DWORD(kept.size());
}

WINAPI_EXPORT void Standin_ClearDebugOutput(void) { clearDebugOutput(); }

WINAPI_EXPORT HRESULT WINAPI CoCreateGuid(GUID *g) {
  if (!g) return E_INVALIDARG;
  BYTE b[16];
  size_t got = 0;
  // getrandom may return fewer bytes than asked, so the loop repeats until all 16 are filled. On
  // an error or a zero return, the rest is read from /dev/urandom, and a short read fails with
  // E_FAIL.
  while (got < sizeof b) {
    ssize_t n = getrandom(b + got, sizeof b - got, 0);
    if (n <= 0) {
      FILE *f = fopen("/dev/urandom", "rb");
      size_t r = f ? fread(b + got, 1, sizeof b - got, f) : 0;
      if (f) fclose(f);
      if (r != sizeof b - got) return E_FAIL;
      got = sizeof b;
      break;
    }
    got += size_t(n);
  }
  b[7] = BYTE((b[7] & 0x0F) | 0x40);  // version 4 (Data3's high nibble)
  b[8] = BYTE((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  memcpy(g, b, sizeof *g);
  return S_OK;
}
