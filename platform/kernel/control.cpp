// Settings of the stand-in, their test controls, and the last-error slot.
#include <cstring>

#include "internal.h"
#include "standin/control.h"

namespace kern {

// Never destroyed: DllMain calls at process exit may still read settings.
Settings &settings() {
  static Settings &s = *new Settings;
  return s;
}

bool takeAllocationFault() {
  std::atomic<int> &n = settings().failAllocations;
  int cur = n.load();
  while (cur > 0) {
    if (n.compare_exchange_weak(cur, cur - 1)) return true;
  }
  return false;
}

namespace {
std::vector<void (*)()> &resetHooks() {
  static std::vector<void (*)()> &hooks = *new std::vector<void (*)()>;
  return hooks;
}
}  // namespace

void addResetHook(void (*hook)()) {
  std::lock_guard<std::mutex> g(settings().lock);
  resetHooks().push_back(hook);
}

}  // namespace kern

using kern::settings;

static thread_local DWORD t_lastError = 0;

WINAPI_EXPORT DWORD WINAPI GetLastError(void) { return t_lastError; }
WINAPI_EXPORT void WINAPI SetLastError(DWORD dwErrCode) { t_lastError = dwErrCode; }

WINAPI_EXPORT void Standin_ResetDefaults(void) {
  kern::Settings &s = settings();
  s.ansiCodePage = 1252;
  s.userLocale = 0x0409;
  s.systemLocale = 0x0409;
  s.uiLanguage = 0;
  s.osMajor = 10;
  s.osMinor = 0;
  s.osBuild = 19045;
  s.osPlatform = VER_PLATFORM_WIN32_NT;
  s.failAllocations = 0;
  s.failWrites = 0;
  s.shortWrites = false;
  s.clockFixed = false;
  s.threadLocaleEpoch++;
  std::vector<void (*)()> hooks;
  {
    std::lock_guard<std::mutex> g(s.lock);
    s.computerName.clear();
    s.fixedClock = SYSTEMTIME{};
    s.missingLibraries.clear();
    s.homeOverride.clear();
    hooks = kern::resetHooks();
    kern::forgetMadeDirs();
  }
  for (auto hook : hooks) hook();
}

WINAPI_EXPORT void Standin_SetHome(const char *posixDir) {
  kern::Settings &s = settings();
  std::lock_guard<std::mutex> g(s.lock);
  s.homeOverride = posixDir ? posixDir : "";
  kern::forgetMadeDirs();
}

WINAPI_EXPORT void Standin_SetOsVersion(DWORD major, DWORD minor, DWORD build, DWORD platformId) {
  kern::Settings &s = settings();
  s.osMajor = major;
  s.osMinor = minor;
  s.osBuild = build;
  s.osPlatform = platformId;
}

WINAPI_EXPORT BOOL Standin_SetUserLocale(LCID lcid) {
  if (!IsValidLocale(lcid, LCID_SUPPORTED)) return FALSE;
  settings().userLocale = lcid;
  settings().threadLocaleEpoch++;
  return TRUE;
}

WINAPI_EXPORT BOOL Standin_SetSystemLocale(LCID lcid) {
  if (!IsValidLocale(lcid, LCID_SUPPORTED)) return FALSE;
  settings().systemLocale = lcid;
  return TRUE;
}

WINAPI_EXPORT void Standin_SetUILanguage(LANGID langId) { settings().uiLanguage = langId; }

WINAPI_EXPORT BOOL Standin_SetAnsiCodePage(UINT codePage) {
  if (codePage != 1252 && codePage != 932) return FALSE;
  settings().ansiCodePage = codePage;
  return TRUE;
}

WINAPI_EXPORT BOOL Standin_SetComputerName(LPCWSTR name) {
  kern::Settings &s = settings();
  if (name && (kern::strLen(name) == 0 || kern::strLen(name) > MAX_COMPUTERNAME_LENGTH)) return FALSE;
  std::lock_guard<std::mutex> g(s.lock);
  s.computerName = name ? std::u16string(name) : std::u16string();
  return TRUE;
}

WINAPI_EXPORT BOOL Standin_SetClock(const SYSTEMTIME *localTimeOrNull) {
  kern::Settings &s = settings();
  if (localTimeOrNull) {
    FILETIME ft;
    if (!SystemTimeToFileTime(localTimeOrNull, &ft)) return FALSE;
    SYSTEMTIME norm;  // fills in the day of the week
    FileTimeToSystemTime(&ft, &norm);
    std::lock_guard<std::mutex> g(s.lock);
    s.fixedClock = norm;
    s.clockFixed = true;
  } else {
    s.clockFixed = false;
  }
  return TRUE;
}

WINAPI_EXPORT void Standin_SetLibraryMissing(LPCWSTR fileName, BOOL missing) {
  if (!fileName) return;
  std::u16string name(fileName);
  size_t cut = name.find_last_of(u"\\/");
  if (cut != std::u16string::npos) name.erase(0, cut + 1);
  if (name.find(u'.') == std::u16string::npos) name += u".DLL";
  for (auto &c : name) c = kern::toUpper(c);
  kern::Settings &s = settings();
  std::lock_guard<std::mutex> g(s.lock);
  auto &list = s.missingLibraries;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (*it == name) {
      if (!missing) list.erase(it);
      return;
    }
  }
  if (missing) list.push_back(name);
}

WINAPI_EXPORT void Standin_FailAllocations(int count) { settings().failAllocations = count > 0 ? count : 0; }

WINAPI_EXPORT void Standin_FailWrites(int count, BOOL shortWrite) {
  settings().shortWrites = shortWrite != FALSE;
  settings().failWrites = count > 0 ? count : 0;
}
