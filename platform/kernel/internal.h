// Shared internals of the stand-in's kernel (not exported).
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstdarg>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "win/windows.h"

namespace kern {

// ---- settings (control.cpp) ------------------------------------------------
struct Settings {
  std::atomic<UINT> ansiCodePage{1252};
  std::atomic<LCID> userLocale{0x0409};
  std::atomic<LCID> systemLocale{0x0409};
  std::atomic<LANGID> uiLanguage{0};  // 0: follows the user locale
  std::atomic<DWORD> osMajor{10}, osMinor{0}, osBuild{19045}, osPlatform{VER_PLATFORM_WIN32_NT};
  std::atomic<int> failAllocations{0};
  std::atomic<int> failWrites{0};
  std::atomic<bool> shortWrites{false};
  std::atomic<bool> clockFixed{false};
  std::atomic<unsigned> threadLocaleEpoch{0};  // bumps when thread locales reset

  std::mutex lock;  // guards the members below
  std::u16string computerName;
  SYSTEMTIME fixedClock{};
  std::vector<std::u16string> missingLibraries;  // upper-cased file names
  std::string homeOverride;                      // empty: $TAVLIN_HOME or default
};
Settings &settings();

// Consumes one injected allocation fault; true when this allocation must fail.
bool takeAllocationFault();

// Components with settings of their own (users, registry faults ...) register
// a function at static initialisation; Standin_ResetDefaults calls each one.
void addResetHook(void (*hook)());

// ---- errors (errors.cpp) ----------------------------------------------------
// The Win32 error of a POSIX errno value; notFound for ENOENT.
DWORD errnoToWin(int e, DWORD notFound = ERROR_FILE_NOT_FOUND);

// ---- strings (strings.cpp) ------------------------------------------------
WCHAR toUpper(WCHAR c);
WCHAR toLower(WCHAR c);
int compareNoCase(std::u16string_view a, std::u16string_view b);
size_t strLen(const WCHAR *s);

// ---- code pages (codepage.cpp) --------------------------------------------
UINT resolveCodePage(UINT codePage);  // CP_ACP etc. -> a real code page
bool isLeadByte(UINT codePage, BYTE b);
std::u16string mbToWide(UINT codePage, std::string_view s);
std::string wideToMb(UINT codePage, std::u16string_view s);
std::u16string utf8ToWide(std::string_view s);
std::string wideToUtf8(std::u16string_view s);

// ---- formatter (format.cpp) -----------------------------------------------
int formatW(WCHAR *out, size_t capacity, const WCHAR *fmt, va_list args, bool allowFloat, bool *truncated);
int formatA(char *out, size_t capacity, const char *fmt, va_list args, bool allowFloat, bool *truncated);

// ---- paths (paths.cpp) ----------------------------------------------------
std::string stateDir();  // created on first use; empty on failure
std::string stateDirName();  // the same folder's path, neither made nor looked at
// The state folder and drive C:'s folders are made or looked at once per
// process; after this (the state folder set again, a folder removed) they are
// looked at again on their next use.
void forgetMadeDirs();

// A large block (a page's bitmap, a photo, a coded image) is fresh pages that
// its first writer touches one by one: its whole 2 MiB pieces are asked for
// as large pages, each of which costs the first writer one fault instead of
// 512. Blocks under 8 MiB are left alone.
void preferLargePages(void *p, size_t size);
// Normalises a Windows path to an absolute "X:\a\b" form (drive upper-cased,
// separators '\', "." and ".." resolved). Sets the last error on failure.
bool fullWinPath(std::u16string_view path, std::u16string &full);
// Full Windows path -> POSIX path, case-insensitively resolved. When
// lastMayBeMissing is false the whole path must exist.
bool winToPosix(std::u16string_view path, std::string &posix);
// The same, followed by the status of the file it names (through links);
// false when either fails (a failed status sets the last error from errno).
// The status is looked up once where it can be.
bool winToPosixStat(std::u16string_view path, std::string &posix, struct stat &st);
// The same for a file that may be missing: false (with the last error set)
// only when the path does not resolve; else error is 0 with the file's status
// in st, or the errno of a failed stat of it (ENOENT: it is not there).
bool winToPosixStatus(std::u16string_view path, std::string &posix, struct stat &st, int &error);
std::u16string posixToWin(const std::string &posix);
// The same, but a path inside the state folder's drive C: gets its C: path.
std::u16string posixToWinOnDriveC(const std::string &posix);
bool isInStateDir(const std::string &posix);
std::u16string windowsDirWin();  // "C:\Windows"
std::u16string systemDirWin();   // "C:\Windows\System32"
// Copies a string to a Windows-style buffer: returns the length without the
// terminator when it fits, else the size needed including the terminator.
DWORD copyOutW(const std::u16string &s, WCHAR *buf, DWORD size);
DWORD copyOutA(const std::string &s, char *buf, DWORD size);

// ---- time (time.cpp) --------------------------------------------------------
ULONGLONG unixToFileTime(long long sec, long nsec);

// ---- errors (errors.cpp) ----------------------------------------------------
void resetFileState();

// ---- files (files.cpp) ------------------------------------------------------
// The descriptor behind a file handle, held for a mapping made from it: it
// stays open, also after the handle is closed, until releaseFile(file) gives
// the hold back. file is null (with ERROR_INVALID_HANDLE) when h is no file
// handle. A handle that does not own its descriptor (a standard handle)
// cannot keep it open: ownsFd is false, and the holder takes a descriptor of
// its own.
struct FileHold {
  void *file = nullptr;
  int fd = -1;
  bool readable = false;
  bool ownsFd = false;
  // The descriptor's status taken at the open, when its size cannot have
  // changed since (see FileObj); null: ask the descriptor.
  const struct stat *kept = nullptr;
};
FileHold holdFile(HANDLE h);
void releaseFile(void *file);

// ---- modules (modules.cpp) --------------------------------------------------
// The resource index of a loaded module (resources.cpp builds it): kept with
// the module's record from the first one given until the module is unloaded.
// Null when none is kept or the handle names no loaded module; keeping one
// gives the index kept, the first, or null on such a handle.
const void *moduleResourceIndex(HMODULE h);
const void *keepModuleResourceIndex(HMODULE h, std::shared_ptr<const void> index);
// How many modules have begun to unload since the process started: while it
// stays the same, every module that was loaded still is, under its handle.
uint64_t moduleUnloadsBegun();

}  // namespace kern

// Helpers shared by the A forms: convert through the ANSI code page.
inline std::u16string kernA2W(const char *s) { return s ? kern::mbToWide(CP_ACP, s) : std::u16string(); }
