// Time: the clock (real, or fixed by a test control), SYSTEMTIME <-> FILETIME
// conversions, local time through the process's time zone, tick counts.
#include <time.h>

#include <atomic>

#include "internal.h"

namespace kern {
namespace {

// FILETIME counts 100-nanosecond ticks, so one second is ten million of them;
// QueryPerformanceFrequency reports this same rate.
constexpr ULONGLONG kTicksPerSecond = 10000000ull;
constexpr ULONGLONG kUnixEpoch = 116444736000000000ull;  // 1970-01-01 in FILETIME ticks
constexpr long long kDays1601To1970 = 134774;

// A FILETIME is a 64-bit tick count split into two 32-bit halves, with the high half in
// dwHighDateTime.
ULONGLONG toU64(const FILETIME &ft) { return (ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }
FILETIME fromU64(ULONGLONG v) { return FILETIME{DWORD(v & 0xFFFFFFFFu), DWORD(v >> 32)}; }

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
  // Years are counted from March, so February and its leap day fall at the end of the year, and
  // January and February belong to the previous year. For 1970-01-01 the steps give y=1969, era=4,
  // yoe=369, doy=306 and doe=135080, and 4*146097+135080-719468 is 0.
  y -= m <= 2;
  // Division is floored for negative years, so each era of 400 years (146097 days) starts on a
  // March 1.
  long long era = (y >= 0 ? y : y - 399) / 400;
  unsigned yoe = unsigned(y - era * 400);
  unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + (long long)doe - 719468;
}

// Inverse of daysFromCivil: it maps days since 1970-01-01 back to a year, month and day, again
// counting years from March, so z=0 yields 1970-01-01.
void civilFromDays(long long z, long long &y, unsigned &m, unsigned &d) {
  z += 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  unsigned doe = unsigned(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = (long long)yoe + era * 400;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March: 0..9 map to March..December, and 10..11 map to January..February
  // of the next civil year, which the following step adds back.
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

bool leap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool validSystemTime(const SYSTEMTIME &st) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Rejecting years before 1601 keeps the day count in systemTimeTicks non-negative.
  if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12) return false;
  // February gains a day in leap years, so February 2000 has 29 days and February 1900 has 28.
  unsigned dim = kDays[st.wMonth - 1] + (st.wMonth == 2 && leap(st.wYear) ? 1 : 0);
  // wDayOfWeek is not checked, and systemTimeTicks ignores it.
  return st.wDay >= 1 && st.wDay <= dim && st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60 &&
         st.wMilliseconds < 1000;
}

// The day count is rebased to 1601-01-01, where FILETIME starts: 1601-01-01 gives -134774+134774=0
// days and so 0 ticks.
ULONGLONG systemTimeTicks(const SYSTEMTIME &st) {
  long long days = daysFromCivil(st.wYear, st.wMonth, st.wDay) + kDays1601To1970;
  ULONGLONG secs = ULONGLONG(days) * 86400 + st.wHour * 3600ull + st.wMinute * 60ull + st.wSecond;
  return secs * kTicksPerSecond + st.wMilliseconds * 10000ull;
}

SYSTEMTIME ticksToSystemTime(ULONGLONG t) {
  ULONGLONG secs = t / kTicksPerSecond;
  long long days = (long long)(secs / 86400);
  ULONGLONG rem = secs % 86400;
  long long y;
  unsigned m, d;
  civilFromDays(days - kDays1601To1970, y, m, d);
  SYSTEMTIME st;
  st.wYear = WORD(y);
  st.wMonth = WORD(m);
  st.wDay = WORD(d);
  // SYSTEMTIME numbers the days from Sunday=0, so day 0, a Monday, gives 1.
  st.wDayOfWeek = WORD((days + 1) % 7);  // 1601-01-01 was a Monday
  st.wHour = WORD(rem / 3600);
  st.wMinute = WORD(rem / 60 % 60);
  st.wSecond = WORD(rem % 60);
  st.wMilliseconds = WORD(t % kTicksPerSecond / 10000);
  return st;
}

// The fixed local time as a UTC instant, through the time zone's rules.
bool fixedUtcTicks(ULONGLONG &ticks, SYSTEMTIME *local) {
  Settings &s = settings();
  if (!s.clockFixed) return false;
  SYSTEMTIME st;
  {
    // The fixed clock is copied under the lock because sleepOnFixedClock rewrites it under the
    // same lock.
    std::lock_guard<std::mutex> g(s.lock);
    st = s.fixedClock;
  }
  if (local) *local = st;
  struct tm tm {};
  tm.tm_year = st.wYear - 1900;
  tm.tm_mon = st.wMonth - 1;
  tm.tm_mday = st.wDay;
  tm.tm_hour = st.wHour;
  tm.tm_min = st.wMinute;
  tm.tm_sec = st.wSecond;
  // tm_isdst=-1 lets mktime decide whether daylight time applies on that date.
  tm.tm_isdst = -1;
  time_t t = mktime(&tm);
  if (t == time_t(-1)) {
    ticks = systemTimeTicks(st);  // outside the time zone's range: treat as UTC
    return true;
  }
  // mktime has no milliseconds, so they are added back after the seconds are converted.
  ticks = unixToFileTime(t, 0) + st.wMilliseconds * 10000ull;
  return true;
}

ULONGLONG nowUtcTicks() {
  ULONGLONG t;
  if (fixedUtcTicks(t, nullptr)) return t;
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return unixToFileTime(ts.tv_sec, ts.tv_nsec);
}

// Offset of local time from UTC now (by the stand-in's clock), in ticks.
long long currentBias() {
  time_t t = time_t((long long)(nowUtcTicks() - kUnixEpoch) / (long long)kTicksPerSecond);
  struct tm tm;
  if (!localtime_r(&t, &tm)) return 0;
  // tm_gmtoff is in seconds east of UTC, so local = UTC + bias. A zone two hours east gives 7200 *
  // 10^7 = 72000000000 ticks. If localtime_r fails, the bias is 0.
  return (long long)tm.tm_gmtoff * (long long)kTicksPerSecond;
}

// Time slept on a fixed clock, which moves the monotonic counters too.
std::atomic<ULONGLONG> g_sleptNs{0};

ULONGLONG monotonicNs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Adding the fixed-clock sleeps keeps tick counts and the performance counter moving even when
  // Sleep returns at once.
  return ULONGLONG(ts.tv_sec) * 1000000000ull + ULONGLONG(ts.tv_nsec) + g_sleptNs.load();
}

// On a fixed clock a sleep returns at once and moves the clock forward.
bool sleepOnFixedClock(DWORD ms) {
  Settings &s = settings();
  if (!s.clockFixed) return false;
  {
    std::lock_guard<std::mutex> g(s.lock);
    // The update goes through ticks so that days, months and years roll over, and wDayOfWeek is
    // recomputed.
    s.fixedClock = ticksToSystemTime(systemTimeTicks(s.fixedClock) + ULONGLONG(ms) * 10000ull);
  }
  g_sleptNs += ULONGLONG(ms) * 1000000ull;
  return true;
}

}  // namespace

ULONGLONG unixToFileTime(long long sec, long nsec) {
  return ULONGLONG(sec * (long long)kTicksPerSecond + nsec / 100) + kUnixEpoch;
}

}  // namespace kern

using namespace kern;

WINAPI_EXPORT BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME *st, LPFILETIME ft) {
  if (!st || !ft || !validSystemTime(*st)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *ft = fromU64(systemTimeTicks(*st));
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI FileTimeToSystemTime(const FILETIME *ft, LPSYSTEMTIME st) {
  if (!ft || !st || toU64(*ft) >= 0x8000000000000000ull) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *st = ticksToSystemTime(toU64(*ft));
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI FileTimeToLocalFileTime(const FILETIME *in, LPFILETIME out) {
  if (!in || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *out = fromU64(toU64(*in) + ULONGLONG(currentBias()));
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI LocalFileTimeToFileTime(const FILETIME *in, LPFILETIME out) {
  if (!in || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *out = fromU64(toU64(*in) - ULONGLONG(currentBias()));
  return TRUE;
}

WINAPI_EXPORT LONG WINAPI CompareFileTime(const FILETIME *a, const FILETIME *b) {
  // A null argument compares as equal.
  if (!a || !b) return 0;
  ULONGLONG x = toU64(*a), y = toU64(*b);
  return x < y ? -1 : x > y ? 1 : 0;
}

WINAPI_EXPORT void WINAPI GetSystemTimeAsFileTime(LPFILETIME ft) {
  if (ft) *ft = fromU64(nowUtcTicks());
}

WINAPI_EXPORT void WINAPI GetSystemTime(LPSYSTEMTIME st) {
  if (st) *st = ticksToSystemTime(nowUtcTicks());
}

WINAPI_EXPORT void WINAPI GetLocalTime(LPSYSTEMTIME st) {
  if (!st) return;
  ULONGLONG ticks;
  SYSTEMTIME fixed;
  if (fixedUtcTicks(ticks, &fixed)) {
    *st = fixed;
    return;
  }
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm;
  localtime_r(&ts.tv_sec, &tm);
  st->wYear = WORD(tm.tm_year + 1900);
  st->wMonth = WORD(tm.tm_mon + 1);
  st->wDayOfWeek = WORD(tm.tm_wday);
  st->wDay = WORD(tm.tm_mday);
  st->wHour = WORD(tm.tm_hour);
  st->wMinute = WORD(tm.tm_min);
  // localtime_r can report a leap second as 60, which is clamped to 59.
  st->wSecond = WORD(tm.tm_sec > 59 ? 59 : tm.tm_sec);
  st->wMilliseconds = WORD(ts.tv_nsec / 1000000);
}

// The DWORD cast wraps after 2^32 milliseconds, about 49.7 days.
WINAPI_EXPORT DWORD WINAPI GetTickCount(void) { return DWORD(monotonicNs() / 1000000ull); }
WINAPI_EXPORT ULONGLONG WINAPI GetTickCount64(void) { return monotonicNs() / 1000000ull; }

WINAPI_EXPORT BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER *c) {
  if (!c) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  // The counter is in 100-nanosecond units, matching the frequency reported below.
  c->QuadPart = LONGLONG(monotonicNs() / 100);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER *f) {
  if (!f) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  f->QuadPart = LONGLONG(kTicksPerSecond);
  return TRUE;
}

WINAPI_EXPORT void WINAPI Sleep(DWORD ms) {
  if (sleepOnFixedClock(ms)) return;
  struct timespec ts;
  ts.tv_sec = ms / 1000;
  ts.tv_nsec = long(ms % 1000) * 1000000L;
  // nanosleep writes the unslept remainder back into ts, so an interrupted sleep resumes for only
  // what is left.
  while (nanosleep(&ts, &ts) == -1) {
  }
}
