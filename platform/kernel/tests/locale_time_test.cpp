// Locales, OS version, computer name, clock and time conversions, MulDiv,
// environment, critical sections, GUIDs and debug output.
#include <climits>
#include <cstdlib>
#include <ctime>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "standin/control.h"
#include "test_util.h"
#include "testing/standin_fixture.h"
#include "win/windows.h"

namespace {

// Tests that change the locale, OS version, computer name or clock through the Standin_ calls use
// this fixture.
class SettingsTest : public StandinTest {};

// Reads into 64 characters. On failure it reports the locale and type and returns an empty string,
// so the comparison after it also fails instead of reading an unset buffer.
std::u16string LocaleText(LCID lcid, LCTYPE type) {
  WCHAR buf[64];
  int n = GetLocaleInfoW(lcid, type, buf, 64);
  EXPECT_GT(n, 0) << "lcid " << std::hex << lcid << " type " << type;
  return n > 0 ? std::u16string(buf) : std::u16string();
}

// LOCALE_IMEASURE is 0 for metric and 1 for US units. The ANSI code page column is the one that %S
// conversions in the formatter tests depend on.
TEST_F(SettingsTest, LocaleTable) {
  const struct {
    LCID lcid;
    const char16_t *country, *measure, *lang, *region, *ansi, *english;
  } rows[] = {
      {0x0409, u"1", u"1", u"en", u"US", u"1252", u"English"},
      {0x1009, u"2", u"0", u"en", u"CA", u"1252", u"English"},
      {0x0809, u"44", u"0", u"en", u"GB", u"1252", u"English"},
      {0x0407, u"49", u"0", u"de", u"DE", u"1252", u"German"},
      {0x040C, u"33", u"0", u"fr", u"FR", u"1252", u"French"},
      {0x0411, u"81", u"0", u"ja", u"JP", u"932", u"Japanese"},
      {0x0804, u"86", u"0", u"zh", u"CN", u"936", u"Chinese"},
      {0x0404, u"886", u"0", u"zh", u"TW", u"950", u"Chinese"},
  };
  for (const auto &r : rows) {
    EXPECT_U16EQ(r.country, LocaleText(r.lcid, LOCALE_ICOUNTRY));
    EXPECT_U16EQ(r.measure, LocaleText(r.lcid, LOCALE_IMEASURE));
    EXPECT_U16EQ(r.lang, LocaleText(r.lcid, LOCALE_SISO639LANGNAME));
    EXPECT_U16EQ(r.region, LocaleText(r.lcid, LOCALE_SISO3166CTRYNAME));
    EXPECT_U16EQ(r.ansi, LocaleText(r.lcid, LOCALE_IDEFAULTANSICODEPAGE));
    EXPECT_U16EQ(r.english, LocaleText(r.lcid, LOCALE_SENGLANGUAGE));
  }
  EXPECT_U16EQ(u"Canada", LocaleText(0x1009, LOCALE_SENGCOUNTRY));
}

// Counts include the terminator, so "en" needs 3. A null buffer with size 0 returns that need, and
// 2 is too small.
TEST_F(SettingsTest, GetLocaleInfoSizeProtocol) {
  EXPECT_EQ(3, GetLocaleInfoW(0x0409, LOCALE_SISO639LANGNAME, nullptr, 0));
  WCHAR buf[8];
  // Clears the error, so the value read next can only come from this call.
  SetLastError(0);
  EXPECT_EQ(0, GetLocaleInfoW(0x0409, LOCALE_SISO639LANGNAME, buf, 2));
  EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  EXPECT_EQ(3, GetLocaleInfoW(0x0409, LOCALE_SISO639LANGNAME, buf, 3));

  DWORD value = 0;
  // With LOCALE_RETURN_NUMBER a DWORD is written into the buffer and the size is still counted in
  // characters. 2 WCHARs or 4 chars give the 4 bytes it needs, and 1 WCHAR is too small.
  EXPECT_EQ(2, GetLocaleInfoW(0x0809, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&value), 2));
  EXPECT_EQ(44u, value);
  EXPECT_EQ(2, GetLocaleInfoW(0x0409, LOCALE_IMEASURE | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&value), 2));
  EXPECT_EQ(1u, value);
  EXPECT_EQ(0, GetLocaleInfoW(0x0409, LOCALE_IMEASURE | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&value), 1));
  EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  EXPECT_EQ(4, GetLocaleInfoA(0x0411, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER, reinterpret_cast<LPSTR>(&value), 4));
  EXPECT_EQ(81u, value);
  // A text-only type cannot be returned as a number, so the call is refused as invalid flags. The
  // unknown LCID 0x0999 below is refused as an invalid parameter.
  EXPECT_EQ(0, GetLocaleInfoW(0x0409, LOCALE_SENGLANGUAGE | LOCALE_RETURN_NUMBER, buf, 8));
  EXPECT_EQ(DWORD(ERROR_INVALID_FLAGS), GetLastError());
  EXPECT_EQ(0, GetLocaleInfoW(0x0999, LOCALE_ICOUNTRY, buf, 8));
  EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
  char a[8];
  EXPECT_EQ(3, GetLocaleInfoA(0x0407, LOCALE_ICOUNTRY, a, 8));
  EXPECT_STREQ("49", a);
}

// Setting the user locale moves the user LCID, the language id, the UI language and the thread
// locale together, but not the system default. So LOCALE_USER_DEFAULT gives Japan's 81 and
// LOCALE_SYSTEM_DEFAULT still gives the US 1.
TEST_F(SettingsTest, UserAndSystemLocales) {
  EXPECT_EQ(0x0409u, GetUserDefaultLCID());
  EXPECT_EQ(0x0409u, GetThreadLocale());
  ASSERT_TRUE(Standin_SetUserLocale(0x0411));
  EXPECT_EQ(0x0411u, GetUserDefaultLCID());
  EXPECT_EQ(0x0411, GetUserDefaultLangID());
  EXPECT_EQ(0x0411, GetUserDefaultUILanguage());
  EXPECT_EQ(0x0411u, GetThreadLocale());
  EXPECT_EQ(0x0409u, GetSystemDefaultLCID());
  EXPECT_U16EQ(u"81", LocaleText(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY));
  EXPECT_U16EQ(u"1", LocaleText(LOCALE_SYSTEM_DEFAULT, LOCALE_ICOUNTRY));
  ASSERT_TRUE(Standin_SetSystemLocale(0x0407));
  EXPECT_EQ(0x0407, GetSystemDefaultLangID());
  // The UI language can be set apart from the user locale, which stays Japanese here.
  Standin_SetUILanguage(0x0409);
  EXPECT_EQ(0x0409, GetUserDefaultUILanguage());
  EXPECT_FALSE(Standin_SetUserLocale(0x0999));
  EXPECT_TRUE(SetThreadLocale(0x0809));
  EXPECT_EQ(0x0809u, GetThreadLocale());
  // The reset also undoes the thread locale set just before, back to 0x0409.
  Standin_ResetDefaults();
  EXPECT_EQ(0x0409u, GetThreadLocale());
  EXPECT_EQ(0x0409u, GetUserDefaultLCID());
}

TEST_F(SettingsTest, VersionAndComputerName) {
  OSVERSIONINFOW vi{};
  vi.dwOSVersionInfoSize = sizeof vi;
  ASSERT_TRUE(GetVersionExW(&vi));
  EXPECT_EQ(10u, vi.dwMajorVersion);
  EXPECT_EQ(0u, vi.dwMinorVersion);
  EXPECT_EQ(19045u, vi.dwBuildNumber);
  EXPECT_EQ(DWORD(VER_PLATFORM_WIN32_NT), vi.dwPlatformId);
  // A structure declared 4 bytes short is refused before anything is written.
  vi.dwOSVersionInfoSize = sizeof vi - 4;
  EXPECT_FALSE(GetVersionExW(&vi));
  EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());

  Standin_SetOsVersion(6, 1, 7601, VER_PLATFORM_WIN32_NT);
  OSVERSIONINFOEXA ex{};
  ex.dwOSVersionInfoSize = sizeof ex;
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&ex)));
  EXPECT_EQ(6u, ex.dwMajorVersion);
  EXPECT_EQ(1u, ex.dwMinorVersion);
  EXPECT_EQ(VER_NT_WORKSTATION, ex.wProductType);
  // GetVersion packs build << 16, minor << 8 and major: 7601, 1, 6.
  EXPECT_EQ((7601u << 16) | (1u << 8) | 6u, GetVersion());

  WCHAR name[32];
  DWORD size = 5;
  // Size 5 is too small, so the call fails and writes the needed 11 into size: 10 characters plus
  // the terminator. The retry passes that 11 and gets back 10, the count without the terminator.
  EXPECT_FALSE(GetComputerNameW(name, &size));
  EXPECT_EQ(DWORD(ERROR_BUFFER_OVERFLOW), GetLastError());
  EXPECT_EQ(11u, size);
  EXPECT_TRUE(GetComputerNameW(name, &size));
  EXPECT_EQ(10u, size);
  EXPECT_U16EQ(u"TAVLINHOST", name);
  EXPECT_FALSE(Standin_SetComputerName(u"A-NAME-FAR-TOO-LONG"));
  ASSERT_TRUE(Standin_SetComputerName(u"PRN01"));
  char a[16];
  DWORD asize = sizeof a;
  EXPECT_TRUE(GetComputerNameA(a, &asize));
  EXPECT_STREQ("PRN01", a);
}

// wDayOfWeek is left at 0; the conversions compute it.
SYSTEMTIME Make(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s, WORD ms) {
  SYSTEMTIME st{};
  st.wYear = y;
  st.wMonth = mo;
  st.wDay = d;
  st.wHour = h;
  st.wMinute = mi;
  st.wSecond = s;
  st.wMilliseconds = ms;
  return st;
}

// Joins the two halves into one count of 100-nanosecond ticks.
ULONGLONG Ticks(const FILETIME &ft) { return (ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

TEST_F(SettingsTest, FixedClockThroughTheTimeZone) {
  // The POSIX zone JST-9 is nine hours ahead of UTC, so the fixed local 13:45 is 04:45 UTC.
  setenv("TZ", "JST-9", 1);
  tzset();
  SYSTEMTIME fixed = Make(2024, 2, 29, 13, 45, 30, 250);
  ASSERT_TRUE(Standin_SetClock(&fixed));
  SYSTEMTIME st;
  GetLocalTime(&st);
  EXPECT_EQ(2024, st.wYear);
  EXPECT_EQ(29, st.wDay);
  EXPECT_EQ(4, st.wDayOfWeek);  // a Thursday
  EXPECT_EQ(250, st.wMilliseconds);
  GetSystemTime(&st);
  EXPECT_EQ(4, st.wHour);
  EXPECT_EQ(45, st.wMinute);
  FILETIME now, local, back;
  GetSystemTimeAsFileTime(&now);
  ASSERT_TRUE(FileTimeToLocalFileTime(&now, &local));
  // The local file time is ahead by 9 × 3600 seconds × 10,000,000 ticks per second.
  EXPECT_EQ(9ull * 3600 * 10000000, Ticks(local) - Ticks(now));
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
  EXPECT_EQ(Ticks(now), Ticks(back));
  // 2023 is not a leap year, so 29 February is refused.
  SYSTEMTIME invalid = Make(2023, 2, 29, 0, 0, 0, 0);
  EXPECT_FALSE(Standin_SetClock(&invalid));
  // Back to the real time.
  ASSERT_TRUE(Standin_SetClock(nullptr));
  GetSystemTimeAsFileTime(&now);
  // 116444736000000000 ticks separate 1601 from 1970. Subtracting them and dividing by 10,000,000
  // gives Unix seconds, and a 5-second slack allows for the gap between the two reads.
  long long unixNow = (long long)(Ticks(now) - 116444736000000000ull) / 10000000;
  EXPECT_LE(std::llabs(unixNow - (long long)time(nullptr)), 5);
}

// Tick 0 is 1601-01-01, a Monday (1), and 1970-01-01 is a Thursday (4). The last case checks that
// 999 milliseconds survive the round trip.
TEST(Time, SystemTimeFileTimeConversions) {
  const struct {
    SYSTEMTIME st;
    ULONGLONG ticks;
    WORD dayOfWeek;
  } cases[] = {
      {Make(1601, 1, 1, 0, 0, 0, 0), 0, 1},
      {Make(1970, 1, 1, 0, 0, 0, 0), 116444736000000000ull, 4},
      {Make(2000, 2, 29, 23, 59, 59, 999), 125963423999990000ull, 2},
  };
  for (const auto &c : cases) {
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft));
    EXPECT_EQ(c.ticks, Ticks(ft));
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(c.st.wYear, back.wYear);
    EXPECT_EQ(c.st.wMonth, back.wMonth);
    EXPECT_EQ(c.st.wDay, back.wDay);
    EXPECT_EQ(c.st.wSecond, back.wSecond);
    EXPECT_EQ(c.st.wMilliseconds, back.wMilliseconds);
    EXPECT_EQ(c.dayOfWeek, back.wDayOfWeek);
  }
  FILETIME ft;
  // Each date is out of range in one field: 2023 has no 29 February, 1600 is before tick 0, month
  // 13, hour 24, and 1000 milliseconds.
  for (SYSTEMTIME bad : {Make(2023, 2, 29, 0, 0, 0, 0), Make(1600, 12, 31, 0, 0, 0, 0), Make(2024, 13, 1, 0, 0, 0, 0),
                         Make(2024, 1, 1, 24, 0, 0, 0), Make(2024, 1, 1, 0, 0, 0, 1000)}) {
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
  }
  // A high word of 0x80000000 puts the tick count at 2^63, which the conversion refuses.
  FILETIME huge{0, 0x80000000u};
  SYSTEMTIME st;
  EXPECT_FALSE(FileTimeToSystemTime(&huge, &st));
}

// The product is taken in 64 bits before dividing, so INT_MAX * INT_MAX / INT_MAX gives back
// INT_MAX. Halves round away from zero: 3*5/2 = 7.5 gives 8, and 5/-2 = -2.5 gives -3. A zero
// divisor gives -1, and so does any quotient outside int: 100000*100000/3 is about 3.33e9. Divided
// by 7 it is 1428571428.57, which rounds to 1428571429.
TEST(MulDiv, RoundsHalfAwayFromZeroIn64Bits) {
  const struct {
    int a, b, c, want;
  } cases[] = {
      {1, 1, 1, 1},        {3, 5, 2, 8},           {-3, 5, 2, -8},        {3, -5, 2, -8},
      {-3, -5, 2, 8},      {5, 1, -2, -3},         {7, 1, 3, 2},          {8, 1, 3, 3},
      {-7, 1, 3, -2},      {0, 0, 5, 0},           {12, 34, 0, -1},       {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
      {INT_MAX, 2, 1, -1}, {INT_MIN, 1, 1, INT_MIN}, {INT_MIN, -1, 1, -1}, {INT_MIN, 1, -1, -1},
      {100000, 100000, 3, -1}, {100000, 100000, 7, 1428571429},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.want, MulDiv(c.a, c.b, c.c)) << c.a << " * " << c.b << " / " << c.c;
}

TEST_F(SettingsTest, EnvironmentVariables) {
  // The value is set in UTF-8; é arrives as one wide character, so the value is 6 characters.
  setenv("TAVLIN_TEST_VAR", "value\xC3\xA9", 1);
  WCHAR buf[64];
  // With no room, or too little, the call returns the size needed with the terminator, 7. On
  // success it returns 6, without the terminator.
  EXPECT_EQ(7u, GetEnvironmentVariableW(u"TAVLIN_TEST_VAR", nullptr, 0));
  EXPECT_EQ(7u, GetEnvironmentVariableW(u"TAVLIN_TEST_VAR", buf, 6));
  EXPECT_EQ(6u, GetEnvironmentVariableW(u"tavlin_test_var", buf, 64));  // names ignore case
  EXPECT_U16EQ(u"value\u00E9", buf);
  EXPECT_EQ(0u, GetEnvironmentVariableW(u"TAVLIN_NO_SUCH_VAR", buf, 64));
  EXPECT_EQ(DWORD(ERROR_ENVVAR_NOT_FOUND), GetLastError());
  char a[64];
  EXPECT_EQ(6u, GetEnvironmentVariableA("TAVLIN_TEST_VAR", a, 64));
  // The narrow form turns é into the single byte 0xE9.
  EXPECT_STREQ("value\xE9", a);

  const std::u16string want = u"C:\\Windows\\x;C:\\Windows\\Temp;C:\\Windows\\Temp;C:\\Windows;%NOPE%";
  // %tmp% matches TEMP regardless of case, and %NOPE% is not defined, so it stays as written. The
  // count includes the terminator, and the 4-character buffer gets the same needed size back.
  DWORD n = ExpandEnvironmentStringsW(u"%WINDIR%\\x;%TEMP%;%tmp%;%SystemRoot%;%NOPE%", buf, 64);
  EXPECT_EQ(want.size() + 1, n);
  EXPECT_U16EQ(want, buf);
  WCHAR small[4];
  EXPECT_EQ(want.size() + 1, ExpandEnvironmentStringsW(u"%WINDIR%\\x;%TEMP%;%tmp%;%SystemRoot%;%NOPE%", small, 4));
}

TEST(Sync, CriticalSectionIsRecursiveAndExcludesOtherThreads) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  // The owner enters again without blocking and the recursion count becomes 2. Another thread's
  // try fails while it is held.
  EXPECT_TRUE(TryEnterCriticalSection(&cs));  // recursive
  EXPECT_EQ(2, cs.RecursionCount);
  BOOL other = TRUE;
  std::thread([&] { other = TryEnterCriticalSection(&cs); }).join();
  EXPECT_FALSE(other);
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  // Both leaves were needed before this thread could enter. It leaves again so the delete finds
  // the section free.
  std::thread([&] {
    other = TryEnterCriticalSection(&cs);
    if (other) LeaveCriticalSection(&cs);
  }).join();
  EXPECT_TRUE(other);
  DeleteCriticalSection(&cs);

  LONG v = 5;
  // Increment and decrement return the new value. Exchange and compare-exchange return the old
  // one, and with comparand 8 against 9 nothing is stored.
  EXPECT_EQ(6, InterlockedIncrement(&v));
  EXPECT_EQ(5, InterlockedDecrement(&v));
  EXPECT_EQ(5, InterlockedExchange(&v, 9));
  EXPECT_EQ(9, InterlockedCompareExchange(&v, 1, 8));  // no exchange
  EXPECT_EQ(9, InterlockedCompareExchange(&v, 1, 9));
  EXPECT_EQ(1, v);
}

TEST(Misc, SystemInformationAndCounters) {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  EXPECT_EQ(PROCESSOR_ARCHITECTURE_AMD64, si.u.s.wProcessorArchitecture);
  EXPECT_GE(si.dwNumberOfProcessors, 1u);
  EXPECT_GE(si.dwPageSize, 4096u);
  LARGE_INTEGER f, a, b;
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  // The counter runs at 10,000,000 per second, the same tick rate as file times.
  EXPECT_EQ(10000000, f.QuadPart);
  ASSERT_TRUE(QueryPerformanceCounter(&a));
  ULONGLONG t = GetTickCount64();
  ASSERT_TRUE(QueryPerformanceCounter(&b));
  EXPECT_LE(a.QuadPart, b.QuadPart);
  EXPECT_LE(t, GetTickCount64());
  EXPECT_EQ(DWORD(getpid()), GetCurrentProcessId());
  EXPECT_NE(0u, GetCurrentThreadId());
}

// The ids are the caller's own: another thread's id differs, and a child made
// by fork answers its own process id and its thread's id, not its parent's.
TEST(Misc, ProcessAndThreadIdsAreTheCallers) {
  const DWORD parent = GetCurrentProcessId(), parentThread = GetCurrentThreadId();
  EXPECT_EQ(parentThread, DWORD(gettid()));
  DWORD other = 0;
  std::thread([&] { other = GetCurrentThreadId(); }).join();
  EXPECT_NE(0u, other);
  EXPECT_NE(parentThread, other);
  pid_t child = fork();
  // The child reports only through its exit status, since expectations checked in a forked child
  // would not reach the parent's results. _exit skips the exit handlers copied from the parent.
  if (child == 0) {
    const bool ok = GetCurrentProcessId() == DWORD(getpid()) && GetCurrentProcessId() != parent &&
                    GetCurrentThreadId() == DWORD(gettid()) && GetCurrentThreadId() != parentThread;
    _exit(ok ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(parent, GetCurrentProcessId());
}

TEST(Misc, GuidsAreRandomVersion4) {
  GUID a, b;
  ASSERT_EQ(S_OK, CoCreateGuid(&a));
  ASSERT_EQ(S_OK, CoCreateGuid(&b));
  EXPECT_NE(0, memcmp(&a, &b, sizeof a));
  // A version 4 GUID has 4 in the top nibble of Data3 and the variant bits 10 at the top of
  // Data4[0].
  EXPECT_EQ(0x4000, a.Data3 & 0xF000);
  EXPECT_EQ(0x80, a.Data4[0] & 0xC0);
}

TEST(Misc, DebugOutputOnlyWhenAskedFor) {
  // Output goes to stderr only while TAVLIN_DEBUG is set. Wide text is written as UTF-8, so é
  // becomes C3 A9.
  unsetenv("TAVLIN_DEBUG");
  testing::internal::CaptureStderr();
  OutputDebugStringW(u"quiet\n");
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  setenv("TAVLIN_DEBUG", "1", 1);
  testing::internal::CaptureStderr();
  OutputDebugStringW(u"loud \u00E9\n");
  OutputDebugStringA("narrow\n");
  EXPECT_EQ("loud \xC3\xA9\nnarrow\n", testing::internal::GetCapturedStderr());
}

}  // namespace
