// Base services of the stand-in: memory, files, modules, last error, strings,
// time, system information, critical sections, interlocked operations, INI
// profile files, debug output and MulDiv.
//
// Declarations follow the documented Windows interfaces; constants keep their
// Windows values. Only the explicit A and W forms exist: there are no generic
// (TCHAR) names, so a call always says which character width it uses.
#pragma once

#include <cstdarg>
#include <cstring>

#include "windef.h"
#include "winerror.h"

// ---------------------------------------------------------------------------
// Memory helpers
// ---------------------------------------------------------------------------
#define ZeroMemory(d, n) memset((d), 0, (n))
// The macro reorders its arguments for memset, which takes the value before the length:
// FillMemory(buf, 8, 0xFF) expands to memset((buf), (0xFF), (8)). Every argument is parenthesized,
// so expressions such as p + 1 expand as a unit.
#define FillMemory(d, n, v) memset((d), (v), (n))
// CopyMemory maps to memcpy, whose source and destination must not overlap. For overlapping ranges
// use MoveMemory, which maps to memmove.
#define CopyMemory(d, s, n) memcpy((d), (s), (n))
#define MoveMemory(d, s, n) memmove((d), (s), (n))
// Expands to Standin_SecureZero, which is declared further down in this header. The macro is only
// expanded where it is used, so any file that includes the header sees that declaration first.
#define SecureZeroMemory(d, n) Standin_SecureZero((d), (n))

// Passed as an optional pointer to CreateFileW, CreateFileA, CreateDirectoryW and
// CreateDirectoryA. By the Windows convention, nLength holds sizeof(SECURITY_ATTRIBUTES).
typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

// The union and its inner struct are named rather than anonymous, so code reaches the offset as
// ov.u.s.Offset and ov.u.s.OffsetHigh.
typedef struct _OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  union {
    // The two halves form one 64-bit file position: OffsetHigh << 32 | Offset. For example,
    // OffsetHigh 1 and Offset 0x10 give 0x100000010.
    struct { DWORD Offset; DWORD OffsetHigh; } s;
    PVOID Pointer;
  } u;
  HANDLE hEvent;
} OVERLAPPED, *LPOVERLAPPED;
// The size holds only for 8-byte pointers: 8 (Internal) + 8 (InternalHigh) + 8 (union of two
// DWORDs or a pointer) + 8 (hEvent) = 32. With 4-byte pointers the size would be 20, and the build
// stops here.
static_assert(sizeof(OVERLAPPED) == 32);

// ---------------------------------------------------------------------------
// Last error
// ---------------------------------------------------------------------------
WINAPI_EXPORT DWORD WINAPI GetLastError(void);
// Functions declared below report failure through this value. For example, ReadFile stores
// ERROR_INVALID_PARAMETER when given an OVERLAPPED. SetLastError lets a caller or callback store a
// code that GetLastError then returns.
WINAPI_EXPORT void WINAPI SetLastError(DWORD dwErrCode);

// ---------------------------------------------------------------------------
// Global, local and heap memory
// ---------------------------------------------------------------------------
#define GMEM_FIXED 0x0000
// GMEM_FIXED is zero, so (flags & GMEM_FIXED) is always zero. A fixed block is recognized by the
// absence of GMEM_MOVEABLE, not by testing that bit.
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_NOT_BANKED 0x1000
#define GMEM_SHARE 0x2000
// GMEM_SHARE and GMEM_DDESHARE are the same bit, 0x2000, so code cannot tell them apart.
#define GMEM_DDESHARE 0x2000
#define GMEM_INVALID_HANDLE 0x8000
// GPTR is 0x0040 and GHND is 0x0042. They are numerically equal to LPTR and LHND below.
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)

#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_NOCOMPACT 0x0010
#define LMEM_NODISCARD 0x0020
#define LMEM_ZEROINIT 0x0040
#define LMEM_MODIFY 0x0080
// Unlike GMEM_DISCARDABLE (0x0100), this is a four-bit field. A Global flag value and a Local flag
// value therefore do not match bit for bit here.
#define LMEM_DISCARDABLE 0x0F00
#define LMEM_INVALID_HANDLE 0x8000
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
// Neither value includes LMEM_ZEROINIT, so they do not ask for the block to be zeroed.
#define NONZEROLHND LMEM_MOVEABLE
#define NONZEROLPTR LMEM_FIXED

// A bit set separate from the GMEM and LMEM flags. Zero-filling here is HEAP_ZERO_MEMORY = 0x8,
// not 0x40, so the two families cannot be mixed.
#define HEAP_NO_SERIALIZE 0x00000001
#define HEAP_GROWABLE 0x00000002
#define HEAP_GENERATE_EXCEPTIONS 0x00000004
#define HEAP_ZERO_MEMORY 0x00000008
#define HEAP_REALLOC_IN_PLACE_ONLY 0x00000010
#define HEAP_CREATE_ENABLE_EXECUTE 0x00040000

// The handle returned here, not a pointer, is what GlobalReAlloc, GlobalFree, GlobalLock,
// GlobalUnlock, GlobalSize and GlobalFlags take.
WINAPI_EXPORT HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
// The flags come after the size here, the reverse of GlobalAlloc(uFlags, dwBytes). Swapping the
// two compiles silently, because both are integers.
WINAPI_EXPORT HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
WINAPI_EXPORT HGLOBAL WINAPI GlobalFree(HGLOBAL hMem);
WINAPI_EXPORT LPVOID WINAPI GlobalLock(HGLOBAL hMem);
WINAPI_EXPORT BOOL WINAPI GlobalUnlock(HGLOBAL hMem);
WINAPI_EXPORT SIZE_T WINAPI GlobalSize(HGLOBAL hMem);
// Goes the opposite way from GlobalLock: it takes a pointer into a block and gives back the
// HGLOBAL.
WINAPI_EXPORT HGLOBAL WINAPI GlobalHandle(LPCVOID pMem);
WINAPI_EXPORT UINT WINAPI GlobalFlags(HGLOBAL hMem);

// Same order as GlobalAlloc, flags then size, but takes the LMEM values. LocalReAlloc again puts
// the flags last.
WINAPI_EXPORT HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes);
WINAPI_EXPORT HLOCAL WINAPI LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags);
WINAPI_EXPORT HLOCAL WINAPI LocalFree(HLOCAL hMem);
WINAPI_EXPORT LPVOID WINAPI LocalLock(HLOCAL hMem);
WINAPI_EXPORT BOOL WINAPI LocalUnlock(HLOCAL hMem);
WINAPI_EXPORT SIZE_T WINAPI LocalSize(HLOCAL hMem);
WINAPI_EXPORT HLOCAL WINAPI LocalHandle(LPCVOID pMem);

WINAPI_EXPORT HANDLE WINAPI HeapCreate(DWORD flOptions, SIZE_T dwInitialSize, SIZE_T dwMaximumSize);
WINAPI_EXPORT BOOL WINAPI HeapDestroy(HANDLE hHeap);
// Heap blocks are addressed by pointer, not by handle. The result of HeapAlloc is used directly
// and passed back to HeapReAlloc, HeapFree and HeapSize, each time together with the heap it came
// from.
WINAPI_EXPORT LPVOID WINAPI HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes);
WINAPI_EXPORT LPVOID WINAPI HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes);
WINAPI_EXPORT BOOL WINAPI HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem);
WINAPI_EXPORT SIZE_T WINAPI HeapSize(HANDLE hHeap, DWORD dwFlags, LPCVOID lpMem);
// Gives a heap handle that can be used as the first argument of HeapAlloc, HeapReAlloc, HeapFree
// and HeapSize without calling HeapCreate.
WINAPI_EXPORT HANDLE WINAPI GetProcessHeap(void);

// File mappings: read-only mappings of regular files (PAGE_READONLY, views
// with FILE_MAP_READ) are what the stand-in offers.
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define FILE_MAP_WRITE 0x0002
#define FILE_MAP_READ 0x0004
// PAGE_ values go in flProtect, while FILE_MAP_ values go in MapViewOfFile's dwDesiredAccess.
// Passing FILE_MAP_READ (0x04) here would mean PAGE_READWRITE. The maximum size is split in two: 5
// GiB (0x140000000) is high 1 and low 0x40000000.
WINAPI_EXPORT HANDLE WINAPI CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes,
                                              DWORD flProtect, DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow,
                                              LPCWSTR lpName);
// The file offset is split into two DWORDs like the mapping size, but the byte count is a single
// SIZE_T.
WINAPI_EXPORT LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                                          DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap);
// Takes the base address that MapViewOfFile returned, not the mapping handle. The mapping handle
// is closed separately with CloseHandle.
WINAPI_EXPORT BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress);

// Clears memory in a way the compiler does not remove.
WINAPI_EXPORT void WINAPI Standin_SecureZero(void *ptr, SIZE_T cnt);

// ---------------------------------------------------------------------------
// Strings (the user-interface string helpers live here too)
// ---------------------------------------------------------------------------
WINAPI_EXPORT int WINAPI lstrlenW(LPCWSTR lpString);
// Both widths return an int count, not size_t.
WINAPI_EXPORT int WINAPI lstrlenA(LPCSTR lpString);
WINAPI_EXPORT LPWSTR WINAPI lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2);
WINAPI_EXPORT LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2);
// iMaxLength is an element count of the function's character width. For WCHAR buf[64], pass 64,
// not sizeof(buf), which is 128.
WINAPI_EXPORT LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength);
WINAPI_EXPORT LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength);
// There is no size parameter, so lpString1 must already have room for both strings and a
// terminator.
WINAPI_EXPORT LPWSTR WINAPI lstrcatW(LPWSTR lpString1, LPCWSTR lpString2);
WINAPI_EXPORT LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2);
// Word-sort comparisons as the user-interface string functions do them:
// letters compare alphabetically first, then by accent, then lower case
// before upper case; lstrcmpi ignores case.
WINAPI_EXPORT int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2);
WINAPI_EXPORT int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2);
// The result's sign gives the order. With lower case sorting before upper case, lstrcmpW of "a"
// and "A" is negative. lstrcmpiW on the same pair gives zero.
WINAPI_EXPORT int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2);
WINAPI_EXPORT int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2);

// A pointer whose high-order bits are zero carries a single character.
WINAPI_EXPORT LPWSTR WINAPI CharUpperW(LPWSTR lpsz);
// In the single-character form, cast the character through ULONG_PTR to LPWSTR. The converted
// character comes back in the low bits of the returned pointer, and no memory is read or written.
WINAPI_EXPORT LPWSTR WINAPI CharLowerW(LPWSTR lpsz);
WINAPI_EXPORT LPSTR WINAPI CharUpperA(LPSTR lpsz);
WINAPI_EXPORT LPSTR WINAPI CharLowerA(LPSTR lpsz);
// These convert exactly cchLength characters in the buffer, so the text need not be terminated.
// The DWORD result is a character count.
WINAPI_EXPORT DWORD WINAPI CharUpperBuffW(LPWSTR lpsz, DWORD cchLength);
WINAPI_EXPORT DWORD WINAPI CharLowerBuffW(LPWSTR lpsz, DWORD cchLength);
// Stepping by CharNextA and CharPrevA, rather than by pointer arithmetic, keeps a double-byte
// character together. CharPrevW and CharPrevA take the start of the string so the step back has a
// lower bound.
WINAPI_EXPORT LPWSTR WINAPI CharNextW(LPCWSTR lpsz);
WINAPI_EXPORT LPWSTR WINAPI CharPrevW(LPCWSTR lpszStart, LPCWSTR lpszCurrent);
WINAPI_EXPORT LPSTR WINAPI CharNextA(LPCSTR lpsz);
WINAPI_EXPORT LPSTR WINAPI CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent);
// IsDBCSLeadByte tests against the ANSI code page, while IsDBCSLeadByteEx names the code page. A
// true result means TestChar begins a two-byte character in that code page.
WINAPI_EXPORT BOOL WINAPI IsDBCSLeadByte(BYTE TestChar);
WINAPI_EXPORT BOOL WINAPI IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar);

// Formatting: %s is the function's own character width, %S the other one.
// Output is capped at 1024 characters including the terminator.
WINAPI_EXPORT int wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...);
// The cap means lpOut must hold 1024 elements: 2048 bytes for the W form. There is no size
// argument to guard against a smaller buffer. The variadic forms are not WINAPI, because a
// variadic function cannot use a callee-cleaned convention.
WINAPI_EXPORT int wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...);
// Takes a va_list so a wrapper can call va_start, pass its own arguments on, then call va_end. In
// wvsprintfW, %s reads an LPCWSTR and %S an LPCSTR; wvsprintfA reverses the two.
WINAPI_EXPORT int WINAPI wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist);
WINAPI_EXPORT int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist);

// ---------------------------------------------------------------------------
// MulDiv and interlocked operations
// ---------------------------------------------------------------------------
WINAPI_EXPORT int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator);

// Uses the GCC/Clang atomic builtins with sequential consistency, a full barrier on each
// operation. __atomic_add_fetch returns the new value: 5 becomes 6 and 6 is returned.
inline LONG InterlockedIncrement(LONG volatile *Addend) {
  return __atomic_add_fetch(Addend, 1, __ATOMIC_SEQ_CST);
}
// Returns the value after the decrement. A reference count going from 1 to 0 returns 0, which
// tells exactly one caller that it released the last reference.
inline LONG InterlockedDecrement(LONG volatile *Addend) {
  return __atomic_sub_fetch(Addend, 1, __ATOMIC_SEQ_CST);
}
// Returns the value held before the store.
inline LONG InterlockedExchange(LONG volatile *Target, LONG Value) {
  return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}
// Unlike InterlockedIncrement, this returns the value before the add: with 5 stored and Value 3,
// it stores 8 and returns 5.
inline LONG InterlockedExchangeAdd(LONG volatile *Addend, LONG Value) {
  return __atomic_fetch_add(Addend, Value, __ATOMIC_SEQ_CST);
}
// Exchange comes before Comperand, the reverse of the builtin's expected-then-desired order.
// Comperand is passed by address: on failure the builtin writes the current value into it, and on
// success it already equals that value. Example: with *Destination 7, Exchange 9 and Comperand 7,
// it stores 9 and returns 7. With Comperand 3, nothing is stored and 7 is returned. The exchange
// happened only if the return equals the Comperand the caller passed. Since weak is false, there
// are no spurious failures.
inline LONG InterlockedCompareExchange(LONG volatile *Destination, LONG Exchange, LONG Comperand) {
  __atomic_compare_exchange_n(Destination, &Comperand, Exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return Comperand;  // the initial value, whether or not the exchange happened
}
// Same as InterlockedExchange for a pointer slot: stores Value and returns the previous pointer.
inline PVOID InterlockedExchangePointer(PVOID volatile *Target, PVOID Value) {
  return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}
// Works like InterlockedCompareExchange. For one-time setup, pass Comperand NULL: a NULL return
// means this caller's pointer was installed, and any other return is the pointer that got there
// first.
inline PVOID InterlockedCompareExchangePointer(PVOID volatile *Destination, PVOID Exchange, PVOID Comperand) {
  __atomic_compare_exchange_n(Destination, &Comperand, Exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return Comperand;
}

// ---------------------------------------------------------------------------
// Critical sections
// ---------------------------------------------------------------------------
// Windows layout (40 bytes). LockSemaphore holds the recursive mutex behind the
// section; the other members are kept up to date for inspection only.
typedef struct _RTL_CRITICAL_SECTION {
  PVOID DebugInfo;
  LONG LockCount;
  LONG RecursionCount;
  HANDLE OwningThread;
  HANDLE LockSemaphore;
  ULONG_PTR SpinCount;
} CRITICAL_SECTION, *PCRITICAL_SECTION, *LPCRITICAL_SECTION;
// Each member is 8 bytes except the two LONGs: 8 + 4 + 4 + 8 + 8 + 8 = 40. This layout requires
// 8-byte pointers.
static_assert(sizeof(CRITICAL_SECTION) == 40);

// Call order: initialize once, then pair each EnterCriticalSection, or each successful
// TryEnterCriticalSection, with a LeaveCriticalSection, and delete after the last use. The mutex
// is recursive, so a thread that enters twice must leave twice.
WINAPI_EXPORT void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
// Unlike InitializeCriticalSection, which returns nothing, this form can report a failed
// initialization through its BOOL result.
WINAPI_EXPORT BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection,
                                                                DWORD dwSpinCount);
WINAPI_EXPORT void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
// Returns at once instead of blocking. A nonzero result means the caller now holds the section,
// and needs a matching LeaveCriticalSection.
WINAPI_EXPORT BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
WINAPI_EXPORT void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
WINAPI_EXPORT void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

// ---------------------------------------------------------------------------
// Processes, threads and system information
// ---------------------------------------------------------------------------
WINAPI_EXPORT DWORD WINAPI GetCurrentProcessId(void);
WINAPI_EXPORT DWORD WINAPI GetCurrentThreadId(void);
WINAPI_EXPORT HANDLE WINAPI GetCurrentProcess(void);  // pseudo handle (HANDLE)-1
WINAPI_EXPORT HANDLE WINAPI GetCurrentThread(void);   // pseudo handle (HANDLE)-2
WINAPI_EXPORT void WINAPI Sleep(DWORD dwMilliseconds);
// The DWORD wraps to zero. Subtract the two readings as unsigned values to get the elapsed time
// across one wrap: start 0xFFFFFF00 and now 0x100 give 0x200, which is 512. GetTickCount64 does
// not wrap in practice.
WINAPI_EXPORT DWORD WINAPI GetTickCount(void);
WINAPI_EXPORT ULONGLONG WINAPI GetTickCount64(void);
// Elapsed seconds are (second count - first count) / frequency. A difference of 30,000,000 at a
// frequency of 10,000,000 is 3 seconds.
WINAPI_EXPORT BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER *lpPerformanceCount);
WINAPI_EXPORT BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER *lpFrequency);

// These values go in SYSTEM_INFO's wProcessorArchitecture. A zeroed structure therefore reads as
// PROCESSOR_ARCHITECTURE_INTEL.
#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_ARM 5
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_ARCHITECTURE_ARM64 12
// A decimal number for dwProcessorType, not an architecture code. The x64 architecture field holds
// PROCESSOR_ARCHITECTURE_AMD64, which is 9.
#define PROCESSOR_AMD_X8664 8664

// The union is named, so the architecture is read as si.u.s.wProcessorArchitecture. dwOemId
// overlays the same four bytes.
typedef struct _SYSTEM_INFO {
  union {
    DWORD dwOemId;
    struct { WORD wProcessorArchitecture; WORD wReserved; } s;
  } u;
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;
// 4 (union) + 4 (dwPageSize) + 16 (two pointers) + 8 (DWORD_PTR mask) + 12 (three DWORDs) + 4 (two
// WORDs) = 48. This assumes 8-byte pointers.
static_assert(sizeof(SYSTEM_INFO) == 48);

WINAPI_EXPORT void WINAPI GetSystemInfo(LPSYSTEM_INFO lpSystemInfo);
WINAPI_EXPORT void WINAPI GetNativeSystemInfo(LPSYSTEM_INFO lpSystemInfo);

// Values for dwPlatformId. The VER_NT_ values below are for the extended structures' one-byte
// wProductType.
#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2
#define VER_NT_WORKSTATION 0x0000001
#define VER_NT_DOMAIN_CONTROLLER 0x0000002
#define VER_NT_SERVER 0x0000003

// The caller sets dwOSVersionInfoSize to sizeof the structure actually passed, before the call.
typedef struct _OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
} OSVERSIONINFOA, *POSVERSIONINFOA, *LPOSVERSIONINFOA;

typedef struct _OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
} OSVERSIONINFOW, *POSVERSIONINFOW, *LPOSVERSIONINFOW;

typedef struct _OSVERSIONINFOEXA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
} OSVERSIONINFOEXA, *POSVERSIONINFOEXA, *LPOSVERSIONINFOEXA;

typedef struct _OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
} OSVERSIONINFOEXW, *POSVERSIONINFOEXW, *LPOSVERSIONINFOEXW;

// Five DWORDs (20 bytes) plus 128 characters: 148 bytes with CHAR and 20 + 256 = 276 with WCHAR.
// The extended forms add 2 + 2 + 2 + 1 + 1 = 8 bytes, giving 156 and 284.
static_assert(sizeof(OSVERSIONINFOA) == 148 && sizeof(OSVERSIONINFOEXA) == 156);
static_assert(sizeof(OSVERSIONINFOW) == 276 && sizeof(OSVERSIONINFOEXW) == 284);

// The structure size must be that of the plain or the extended form.
WINAPI_EXPORT BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW lpVersionInformation);
// Only the plain pointer type is accepted, so an OSVERSIONINFOEXA is passed by cast, with
// dwOSVersionInfoSize set to 156.
WINAPI_EXPORT BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA lpVersionInformation);
WINAPI_EXPORT DWORD WINAPI GetVersion(void);

// The limit excludes the terminator, so a buffer for the longest name holds 16 characters.
#define MAX_COMPUTERNAME_LENGTH 15
// nSize is a pointer because it carries the buffer capacity in and a character count out.
WINAPI_EXPORT BOOL WINAPI GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize);
WINAPI_EXPORT BOOL WINAPI GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize);

WINAPI_EXPORT DWORD WINAPI GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize);
WINAPI_EXPORT DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize);
WINAPI_EXPORT DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR lpSrc, LPWSTR lpDst, DWORD nSize);
WINAPI_EXPORT DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize);

// Debug output reaches stderr only when TAVLIN_DEBUG is set.
WINAPI_EXPORT void WINAPI OutputDebugStringW(LPCWSTR lpOutputString);
// When TAVLIN_DEBUG is unset, the call writes nothing, so it cannot serve as a log that is always
// on.
WINAPI_EXPORT void WINAPI OutputDebugStringA(LPCSTR lpOutputString);

// A random (version 4) GUID.
WINAPI_EXPORT HRESULT WINAPI CoCreateGuid(GUID *pguid);

// ---------------------------------------------------------------------------
// Time
// ---------------------------------------------------------------------------
typedef struct _SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;
// Eight WORDs make 16 bytes; FILETIME's two DWORDs make 8. FILETIME counts 100-nanosecond units,
// so one second is 10,000,000.
static_assert(sizeof(SYSTEMTIME) == 16 && sizeof(FILETIME) == 8);

WINAPI_EXPORT void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime);
WINAPI_EXPORT void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime);
WINAPI_EXPORT void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);
WINAPI_EXPORT BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME *lpSystemTime, LPFILETIME lpFileTime);
WINAPI_EXPORT BOOL WINAPI FileTimeToSystemTime(const FILETIME *lpFileTime, LPSYSTEMTIME lpSystemTime);
WINAPI_EXPORT BOOL WINAPI FileTimeToLocalFileTime(const FILETIME *lpFileTime, LPFILETIME lpLocalFileTime);
WINAPI_EXPORT BOOL WINAPI LocalFileTimeToFileTime(const FILETIME *lpLocalFileTime, LPFILETIME lpFileTime);
// The sign of the result gives the order of the two times.
WINAPI_EXPORT LONG WINAPI CompareFileTime(const FILETIME *lpFileTime1, const FILETIME *lpFileTime2);

// ---------------------------------------------------------------------------
// Handles and files
// ---------------------------------------------------------------------------
WINAPI_EXPORT BOOL WINAPI CloseHandle(HANDLE hObject);

#define DELETE 0x00010000L
#define READ_CONTROL 0x00020000L
#define SYNCHRONIZE 0x00100000L
// The generic rights occupy the top four bits. Read and write together are 0xC0000000.
#define GENERIC_READ 0x80000000L
#define GENERIC_WRITE 0x40000000L
#define GENERIC_EXECUTE 0x20000000L
#define GENERIC_ALL 0x10000000L
#define FILE_READ_DATA 0x0001
#define FILE_WRITE_DATA 0x0002
#define FILE_APPEND_DATA 0x0004
#define FILE_READ_ATTRIBUTES 0x0080
#define FILE_WRITE_ATTRIBUTES 0x0100

// Share bits can be combined. A share mode of 0 asks for exclusive use.
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

// These are consecutive codes, not bits, and must not be OR'd together: CREATE_NEW | CREATE_ALWAYS
// is 3, which is OPEN_EXISTING.
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_DEVICE 0x00000040
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
// Every bit is set in this value, including FILE_ATTRIBUTE_DIRECTORY. Compare against it before
// testing single bits, or a failed lookup reads as a directory.
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

// Flags use the high bits and attributes the low bits of the same dwFlagsAndAttributes argument.
// For example, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN is 0x08000080.
#define FILE_FLAG_WRITE_THROUGH 0x80000000
#define FILE_FLAG_OVERLAPPED 0x40000000
#define FILE_FLAG_NO_BUFFERING 0x20000000
#define FILE_FLAG_RANDOM_ACCESS 0x10000000
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
// 0xFFFFFFFF is also a legal low half of a position above 4 GiB. When a high part is used, a
// return of INVALID_SET_FILE_POINTER also needs a GetLastError check. INVALID_FILE_SIZE has the
// same value and the same ambiguity for GetFileSize.
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)

#define FILE_TYPE_UNKNOWN 0x0000
#define FILE_TYPE_DISK 0x0001
#define FILE_TYPE_CHAR 0x0002
#define FILE_TYPE_PIPE 0x0003

// The DWORD casts turn -10, -11 and -12 into 0xFFFFFFF6, 0xFFFFFFF5 and 0xFFFFFFF4, the values
// GetStdHandle takes.
#define STD_INPUT_HANDLE ((DWORD)-10)
#define STD_OUTPUT_HANDLE ((DWORD)-11)
#define STD_ERROR_HANDLE ((DWORD)-12)

// Bits that can be combined, for MoveFileExW's dwFlags.
#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_WRITE_THROUGH 0x00000008

typedef struct _WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  // Size = nFileSizeHigh << 32 | nFileSizeLow.
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
} WIN32_FIND_DATAW, *PWIN32_FIND_DATAW, *LPWIN32_FIND_DATAW;

typedef struct _WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *PWIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;
// 4 + 3 × 8 + 4 × 4 = 44 bytes of fixed fields, plus MAX_PATH + 14 characters. 592 - 44 = 548
// bytes is 274 WCHARs, so MAX_PATH is 260. The ANSI form is 44 + 274 = 318, padded to 320 for
// DWORD alignment.
static_assert(sizeof(WIN32_FIND_DATAW) == 592 && sizeof(WIN32_FIND_DATAA) == 320);

// Only the standard level exists. With it, lpFileInformation points to a
// WIN32_FILE_ATTRIBUTE_DATA.
typedef enum _GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard, GetFileExMaxInfoLevel } GET_FILEEX_INFO_LEVELS;

typedef struct _WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
} WIN32_FILE_ATTRIBUTE_DATA, *LPWIN32_FILE_ATTRIBUTE_DATA;
// 4 + 3 × 8 + 2 × 4 = 36 bytes, the first fields of WIN32_FIND_DATAW without the reserved words
// and names.
static_assert(sizeof(WIN32_FILE_ATTRIBUTE_DATA) == 36);

WINAPI_EXPORT HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                        LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                        DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                                        HANDLE hTemplateFile);
WINAPI_EXPORT HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                        LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                        DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                                        HANDLE hTemplateFile);
// Synchronous only: a non-null OVERLAPPED is refused with ERROR_INVALID_PARAMETER.
WINAPI_EXPORT BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                                   LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
WINAPI_EXPORT BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                    LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
// The low 32 bits of the move are a signed LONG. lpDistanceToMoveHigh carries the high part in and
// the new high part out, and the return value is the new low part. SetFilePointerEx takes and
// reports the full 64 bits, avoiding that split.
WINAPI_EXPORT DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                                          DWORD dwMoveMethod);
WINAPI_EXPORT BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove,
                                           PLARGE_INTEGER lpNewFilePointer, DWORD dwMoveMethod);
// The size comes back split: 6 GiB (0x180000000) returns 0x80000000 with *lpFileSizeHigh set to 1.
// GetFileSizeEx returns the whole size in one LARGE_INTEGER.
WINAPI_EXPORT DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
WINAPI_EXPORT BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize);
WINAPI_EXPORT BOOL WINAPI SetEndOfFile(HANDLE hFile);
WINAPI_EXPORT BOOL WINAPI FlushFileBuffers(HANDLE hFile);
// Returns one of the FILE_TYPE_ codes.
WINAPI_EXPORT DWORD WINAPI GetFileType(HANDLE hFile);
WINAPI_EXPORT BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                                      LPFILETIME lpLastWriteTime);
// Takes one of the STD_ constants.
WINAPI_EXPORT HANDLE WINAPI GetStdHandle(DWORD nStdHandle);

WINAPI_EXPORT BOOL WINAPI DeleteFileW(LPCWSTR lpFileName);
WINAPI_EXPORT BOOL WINAPI DeleteFileA(LPCSTR lpFileName);
WINAPI_EXPORT BOOL WINAPI MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName);
WINAPI_EXPORT BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);
// A nonzero bFailIfExists makes the copy fail when lpNewFileName already exists.
WINAPI_EXPORT BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists);
// The result is an attribute mask, or INVALID_FILE_ATTRIBUTES on failure.
WINAPI_EXPORT DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName);
WINAPI_EXPORT DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName);
WINAPI_EXPORT BOOL WINAPI GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId,
                                               LPVOID lpFileInformation);
WINAPI_EXPORT BOOL WINAPI SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes);
WINAPI_EXPORT BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
WINAPI_EXPORT BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
WINAPI_EXPORT BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName);
// The returned search handle is advanced by FindNextFileW and released by FindClose. Each call
// overwrites lpFindFileData with the next entry.
WINAPI_EXPORT HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData);
WINAPI_EXPORT BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData);
WINAPI_EXPORT BOOL WINAPI FindClose(HANDLE hFindFile);

// ---------------------------------------------------------------------------
// Directories and paths
// ---------------------------------------------------------------------------
WINAPI_EXPORT DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer);
WINAPI_EXPORT DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);
// There is no size for lpTempFileName, so it must hold MAX_PATH characters.
WINAPI_EXPORT UINT WINAPI GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique,
                                           LPWSTR lpTempFileName);
WINAPI_EXPORT UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique,
                                           LPSTR lpTempFileName);
WINAPI_EXPORT UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize);
WINAPI_EXPORT UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize);
WINAPI_EXPORT UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize);
WINAPI_EXPORT UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize);
WINAPI_EXPORT DWORD WINAPI GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer);
WINAPI_EXPORT DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
WINAPI_EXPORT BOOL WINAPI SetCurrentDirectoryW(LPCWSTR lpPathName);
// *lpFilePart receives a pointer into lpBuffer, at the final component of the returned path.
WINAPI_EXPORT DWORD WINAPI GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer,
                                            LPWSTR *lpFilePart);

// ---------------------------------------------------------------------------
// Modules
// ---------------------------------------------------------------------------
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#define LOAD_IGNORE_CODE_AUTHZ_LEVEL 0x00000010
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040
#define LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR 0x00000100
#define LOAD_LIBRARY_SEARCH_APPLICATION_DIR 0x00000200
#define LOAD_LIBRARY_SEARCH_USER_DIRS 0x00000400
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000

// With FLAG_FROM_ADDRESS, lpModuleName is read as an address inside the module rather than as a
// name.
#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004

// The DLL entry point's type. fdwReason carries one of the DLL_ codes above.
typedef BOOL(WINAPI *PDLL_MAIN)(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);

// Each successful load is balanced by one FreeLibrary on the returned module.
WINAPI_EXPORT HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName);
WINAPI_EXPORT HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
WINAPI_EXPORT HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
WINAPI_EXPORT HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
WINAPI_EXPORT BOOL WINAPI FreeLibrary(HMODULE hLibModule);
// Only a narrow-string form exists: export names are passed as LPCSTR even from wide-character
// code.
WINAPI_EXPORT FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
WINAPI_EXPORT HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName);
WINAPI_EXPORT HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
WINAPI_EXPORT BOOL WINAPI GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE *phModule);
WINAPI_EXPORT DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
WINAPI_EXPORT DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
// Asks that DLL_THREAD_ATTACH and DLL_THREAD_DETACH not be delivered to the module's entry point.
WINAPI_EXPORT BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule);

// ---------------------------------------------------------------------------
// INI profile files (a name without a path is in the Windows directory)
// ---------------------------------------------------------------------------
WINAPI_EXPORT DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                                    LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);
// lpDefault is copied out when the key is absent. At most nSize characters are written to
// lpReturnedString.
WINAPI_EXPORT DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                                    LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
// The result is a UINT although nDefault is an INT. A stored or default -1 comes back as
// 0xFFFFFFFF, and casting to int recovers -1.
WINAPI_EXPORT UINT WINAPI GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault,
                                                LPCWSTR lpFileName);
WINAPI_EXPORT UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault,
                                                LPCSTR lpFileName);
// Writes lpString under lpKeyName in section lpAppName of the file named as described in this
// section's header.
WINAPI_EXPORT BOOL WINAPI WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString,
                                                     LPCWSTR lpFileName);
WINAPI_EXPORT BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                                     LPCSTR lpFileName);

// ---------------------------------------------------------------------------
// Resources of modules (the module's file carries them; see
// standin/resource_format.h). A type or name is MAKEINTRESOURCEW(id), a
// string (matched without regard to case) or "#123" for id 123.
//
// Language fallback: the language asked for, its neutral and default
// sublanguages, the user's UI language (and its neutral and default
// sublanguages), LANG_NEUTRAL, English (US, then neutral), then the
// resource's first language. FindResourceW asks for LANG_NEUTRAL, which
// starts at the UI language.
//
// An HRSRC names a directory entry of its module; the data LoadResource
// gives is read-only and lives until the module is freed. A damaged
// directory makes the module's resources unfindable
// (ERROR_RESOURCE_DATA_NOT_FOUND); an entry whose bytes lie outside the
// container is never found.
// ---------------------------------------------------------------------------
#ifndef ERROR_RESOURCE_ENUM_USER_STOP
#define ERROR_RESOURCE_ENUM_USER_STOP 15106L
#endif

// lpType may carry a numeric id in its low bits rather than point to text, so check before reading
// it as a string.
typedef BOOL(CALLBACK *ENUMRESTYPEPROCW)(HMODULE hModule, LPWSTR lpType, LONG_PTR lParam);
typedef BOOL(CALLBACK *ENUMRESNAMEPROCW)(HMODULE hModule, LPCWSTR lpType, LPWSTR lpName, LONG_PTR lParam);
typedef BOOL(CALLBACK *ENUMRESLANGPROCW)(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage,
                                         LONG_PTR lParam);

// Takes the name before the type, while FindResourceExW takes the type before the name. Both are
// LPCWSTR, so a swap compiles silently.
WINAPI_EXPORT HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
WINAPI_EXPORT HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage);
// Names in the ANSI code page.
WINAPI_EXPORT HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
// The steps are FindResourceW (HRSRC), then LoadResource (HGLOBAL), then LockResource (pointer).
// The byte count comes from SizeofResource with the HRSRC, not the HGLOBAL.
WINAPI_EXPORT HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
// The pointer addresses read-only data. Writing through it is not allowed.
WINAPI_EXPORT LPVOID WINAPI LockResource(HGLOBAL hResData);
WINAPI_EXPORT DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);
// Resources need no freeing: always FALSE.
WINAPI_EXPORT BOOL WINAPI FreeResource(HGLOBAL hResData);
// Types, names and languages in directory order (named before numbered). A
// callback answering FALSE stops the walk: FALSE with
// ERROR_RESOURCE_ENUM_USER_STOP. A name passed to a callback is valid
// during the call only.
WINAPI_EXPORT BOOL WINAPI EnumResourceTypesW(HMODULE hModule, ENUMRESTYPEPROCW lpEnumFunc, LONG_PTR lParam);
// A FALSE return is either a failure or a stop from the callback. GetLastError equal to
// ERROR_RESOURCE_ENUM_USER_STOP identifies the stop.
WINAPI_EXPORT BOOL WINAPI EnumResourceNamesW(HMODULE hModule, LPCWSTR lpType, ENUMRESNAMEPROCW lpEnumFunc,
                                             LONG_PTR lParam);
// Each language of one type and name is reported to the callback as a WORD.
WINAPI_EXPORT BOOL WINAPI EnumResourceLanguagesW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName,
                                                 ENUMRESLANGPROCW lpEnumFunc, LONG_PTR lParam);
