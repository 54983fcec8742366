// Users, access tokens and security identifiers.
//
// The process user is a setting (name, domain, SID text, administrator or
// not); a thread may impersonate another user through a test control. A token
// is a snapshot of one user taken when it is opened: a handle of the shared
// handle table whose object records the user, the access granted and whether
// it is the thread's (impersonation) token.
#include "security.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "../kernel/internal.h"
#include "standin/control.h"
#include "standin/handles.h"
#include "win/winsec.h"

namespace sec {
namespace {

constexpr char16_t kDefaultUserName[] = u"tavlin";
constexpr char16_t kDefaultUserSid[] = u"S-1-5-21-1844237615-2914328075-4120197366-1001";

// Process-wide state shared by all threads. The process user is read and written only under lock.
// The noToken and epoch fields are atomics that are read without taking the lock.
struct State {
  std::mutex lock;  // guards the process user
  User process;
  std::atomic<bool> noToken{false};
  std::atomic<unsigned> epoch{0};  // bumps when the defaults come back
};

// Callers either hold s.lock or own an object not yet shared, as state() does. The domain is left
// empty so that ProcessUser fills in the computer name on each read.
void setDefaultProcessUser(State &s) {
  s.process = User{kDefaultUserName, u"", kDefaultUserSid, false};
}

// Allocated once on first use through a function-local static, so initialization is thread-safe
// and the object is never deleted.
State &state() {
  static State &s = *[] {
    auto *p = new State;
    setDefaultProcessUser(*p);
    return p;
  }();
  return s;
}

// The calling thread's impersonation; stale once the defaults were reset.
struct Impersonation {
  // The value of State::epoch when the impersonation began. A later reset makes it stale.
  unsigned epoch = 0;
  bool active = false;
  User user;
};
// Each thread has its own copy, so impersonation never leaks across threads. RevertToSelf clears
// only the calling thread's copy.
thread_local Impersonation t_impersonation;
// Nesting count of live SystemContext objects on this thread.
thread_local int t_systemDepth = 0;

// A reset cannot reach other threads' thread_local data, so it bumps the epoch instead. For
// example, an impersonation stamped 3 is ignored once the epoch is 4.
bool impersonating() { return t_impersonation.active && t_impersonation.epoch == state().epoch.load(); }

// The caller's last error is saved and restored, so reading the user never disturbs it. On success
// n holds the length without the terminator. On failure a fixed name is used.
std::u16string computerName() {
  WCHAR buf[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD n = MAX_COMPUTERNAME_LENGTH + 1;
  DWORD saved = GetLastError();
  std::u16string name = GetComputerNameW(buf, &n) ? std::u16string(buf, n) : std::u16string(u"TAVLINHOST");
  SetLastError(saved);
  return name;
}

// The user is restored under the lock and noToken is cleared. Bumping the epoch last invalidates
// every thread's impersonation at once.
void resetDefaults() {
  State &s = state();
  {
    std::lock_guard<std::mutex> g(s.lock);
    setDefaultProcessUser(s);
  }
  s.noToken = false;
  s.epoch++;
}

struct RegisterReset {
  // The hook is registered during static initialization, before any test control can run.
  RegisterReset() { kern::addResetHook(resetDefaults); }
} g_registerReset;

// ---- SID bytes ------------------------------------------------------------

const BYTE *sidBytes(PSID sid) { return static_cast<const BYTE *>(sid); }

// Sub-authority i starts at byte 8 + 4i; for example, i = 2 gives offset 16. memcpy is used
// because the SID bytes may be unaligned.
DWORD subAuthorityAt(const BYTE *sid, int i) {
  DWORD v;
  memcpy(&v, sid + 8 + 4 * i, 4);
  return v;
}

// Checks only the revision byte and the sub-authority count. Nothing here checks how long the
// buffer is.
bool validSid(PSID sid) {
  const BYTE *p = sidBytes(sid);
  return p && p[0] == SID_REVISION && p[1] <= SID_MAX_SUB_AUTHORITIES;
}

// The header is 8 bytes and each sub-authority adds 4. For example, a count of 5 gives 28.
size_t sidLength(const BYTE *p) { return 8 + 4 * size_t(p[1]); }

// Consumes leading digits from t and stops at the first non-digit, which stays in t. It fails on
// more than maxDigits digits, on a value above limit, or when there are no digits at all. For
// example, decimal "21-5" yields 21 and leaves "-5".
bool parseNumber(std::u16string_view &t, bool hex, int maxDigits, unsigned long long limit, unsigned long long &out) {
  unsigned long long v = 0;
  int digits = 0;
  while (!t.empty()) {
    char16_t c = t.front();
    int d;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (hex && c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else if (hex && c >= u'A' && c <= u'F') d = c - u'A' + 10;
    else break;
    // Both limits are checked on every digit. So v stays at most limit before each multiply and
    // cannot wrap.
    if (++digits > maxDigits) return false;
    v = v * (hex ? 16 : 10) + unsigned(d);
    if (v > limit) return false;
    t.remove_prefix(1);
  }
  out = v;
  return digits > 0;
}

struct WellKnownSid {
  const char16_t *abbreviation;
  const char16_t *text;
};
// ParseSidText consults this table before the S- form, and the match is exact and case-sensitive.
constexpr WellKnownSid kWellKnown[] = {
    {u"WD", u"S-1-1-0"},      {u"SY", u"S-1-5-18"},     {u"BA", u"S-1-5-32-544"},
    {u"BU", u"S-1-5-32-545"}, {u"AU", u"S-1-5-11"},
};

// A snapshot taken by openToken and owned by the handle table. Later changes to the process user
// or impersonation do not alter it.
struct TokenObj {
  User user;
  std::string sid;  // binary SID of the user
  DWORD access = 0;
  bool impersonation = false;
};

// Passed to the handle table as the destructor for token objects.
void closeToken(void *object) { delete static_cast<TokenObj *>(object); }

// Lets error paths write return setError(...) and yield FALSE.
bool setError(DWORD error) {
  SetLastError(error);
  return false;
}

// Both a failed allocation and an unparseable sidText report ERROR_NOT_ENOUGH_MEMORY. If handle
// creation fails, the object is deleted, *out is left untouched, and the handle table's error
// stands.
BOOL openToken(const User &user, DWORD access, bool impersonation, PHANDLE out) {
  auto *t = new (std::nothrow) TokenObj;
  if (!t || !ParseSidText(user.sidText, t->sid)) {
    delete t;
    return setError(ERROR_NOT_ENOUGH_MEMORY);
  }
  t->user = user;
  t->access = access;
  t->impersonation = impersonation;
  HANDLE h = Standin_CreateHandle(STANDIN_HANDLE_TOKEN, t, closeToken);
  if (!h) {
    delete t;
    return FALSE;
  }
  *out = h;
  SetLastError(NO_ERROR);
  return TRUE;
}

// Returns null for a handle that is not a token. Callers then return FALSE without setting an
// error of their own.
TokenObj *tokenOf(HANDLE h) { return static_cast<TokenObj *>(Standin_GetHandleObject(h, STANDIN_HANDLE_TOKEN)); }

// Whether a user's token holds a group or user SID.
bool isMember(const User &user, const std::string &userSid, const BYTE *sid) {
  // An exact binary match with the user's own SID wins first. Otherwise the SID's text is checked
  // against a fixed set, and the S-1-5-32-544 entry matches only when the user is an
  // administrator.
  std::string wanted(reinterpret_cast<const char *>(sid), sidLength(sid));
  if (wanted == userSid) return true;
  std::u16string text;
  if (!FormatSid(sid, text)) return false;
  if (text == u"S-1-5-32-544") return user.administrator;
  return text == u"S-1-1-0" || text == u"S-1-5-11" || text == u"S-1-5-4" || text == u"S-1-5-32-545";
}

}  // namespace

// Accepts a table abbreviation, or S or s followed by "-1-", a 48-bit authority in decimal or 0x
// hex, and up to SID_MAX_SUB_AUTHORITIES "-n" parts each at most 0xFFFFFFFF. sid is untouched on
// failure. For example, "S-1-5-32-544" gives authority bytes 00 00 00 00 00 05, count 2, and 16
// bytes in all.
bool ParseSidText(std::u16string_view text, std::string &sid) {
  for (const auto &w : kWellKnown)
    if (text == w.abbreviation) return ParseSidText(w.text, sid);
  if (text.size() < 4 || (text[0] != u'S' && text[0] != u's') || text.substr(1, 3) != u"-1-") return false;
  text.remove_prefix(4);
  unsigned long long authority;
  // A lone "0x" has size 2 and goes to the decimal branch. That branch reads the "0", then the
  // loop rejects the "x" because it is not a '-'.
  if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
    text.remove_prefix(2);
    if (!parseNumber(text, true, 12, 0xFFFFFFFFFFFFull, authority)) return false;
  } else if (!parseNumber(text, false, 20, 0xFFFFFFFFFFFFull, authority)) {
    return false;
  }
  std::string out(8, '\0');
  out[0] = SID_REVISION;
  // The 48-bit authority is stored big-endian in bytes 2 through 7.
  for (int i = 0; i < 6; ++i) out[2 + i] = char((authority >> (8 * (5 - i))) & 0xFF);
  int count = 0;
  while (!text.empty()) {
    // Each sub-authority must be introduced by '-', so any trailing text fails.
    if (text.front() != u'-' || ++count > SID_MAX_SUB_AUTHORITIES) return false;
    text.remove_prefix(1);
    unsigned long long v;
    if (!parseNumber(text, false, 10, 0xFFFFFFFFull, v)) return false;
    DWORD d = DWORD(v);
    // Appended in host byte order, which is the same order subAuthorityAt reads back.
    out.append(reinterpret_cast<const char *>(&d), 4);
  }
  // The count is known only after the loop, so byte 1 is filled in last.
  out[1] = char(count);
  sid = out;
  return true;
}

// The authority is printed in decimal when its top two bytes are zero, and otherwise as 0x with
// twelve hex digits. This mirrors the two forms ParseSidText accepts. The output is ASCII, widened
// one char at a time.
bool FormatSid(const void *sidIn, std::u16string &text) {
  PSID sid = const_cast<void *>(sidIn);
  if (!validSid(sid)) return false;
  const BYTE *p = sidBytes(sid);
  char buf[32];
  std::string s = "S-" + std::to_string(p[0]) + "-";
  const BYTE *a = p + 2;
  if (a[0] == 0 && a[1] == 0) {
    unsigned long v = (unsigned long)a[2] << 24 | (unsigned long)a[3] << 16 | (unsigned long)a[4] << 8 | a[5];
    s += std::to_string(v);
  } else {
    snprintf(buf, sizeof buf, "0x%02x%02x%02x%02x%02x%02x", a[0], a[1], a[2], a[3], a[4], a[5]);
    s += buf;
  }
  for (int i = 0; i < p[1]; ++i) s += "-" + std::to_string(subAuthorityAt(p, i));
  text.assign(s.begin(), s.end());
  return true;
}

// The process user is copied under the lock, and the domain is filled in after the lock is
// released. The stored domain stays empty.
User ProcessUser() {
  State &s = state();
  User u;
  {
    std::lock_guard<std::mutex> g(s.lock);
    u = s.process;
  }
  if (u.domain.empty()) u.domain = computerName();
  return u;
}

// A current impersonation on this thread takes priority; otherwise the process user is returned.
User Caller() { return impersonating() ? t_impersonation.user : ProcessUser(); }

// Any live SystemContext on this thread makes the caller count as an administrator, whatever the
// user.
bool CallerIsAdministrator() { return t_systemDepth > 0 || Caller().administrator; }

// Increments on construction and decrements on destruction, so nested contexts stack per thread.
SystemContext::SystemContext() { ++t_systemDepth; }
SystemContext::~SystemContext() { --t_systemDepth; }

}  // namespace sec

using namespace sec;

// ---- SIDs ------------------------------------------------------------------------------

WINAPI_EXPORT BOOL WINAPI IsValidSid(PSID pSid) {
  if (validSid(pSid)) return TRUE;
  SetLastError(ERROR_INVALID_SID);
  return FALSE;
}

// The length comes from the count byte alone. A null pointer gives 0.
WINAPI_EXPORT DWORD WINAPI GetLengthSid(PSID pSid) { return pSid ? DWORD(sidLength(sidBytes(pSid))) : 0; }

WINAPI_EXPORT DWORD WINAPI GetSidLengthRequired(UCHAR nSubAuthorityCount) { return 8 + 4 * DWORD(nSubAuthorityCount); }

// This accessor and the next two are pointer arithmetic into the caller's SID, at offsets 2, 1 and
// 8 + 4n.
WINAPI_EXPORT PSID_IDENTIFIER_AUTHORITY WINAPI GetSidIdentifierAuthority(PSID pSid) {
  SetLastError(NO_ERROR);
  return reinterpret_cast<PSID_IDENTIFIER_AUTHORITY>(static_cast<BYTE *>(pSid) + 2);
}

WINAPI_EXPORT PUCHAR WINAPI GetSidSubAuthorityCount(PSID pSid) {
  SetLastError(NO_ERROR);
  return static_cast<BYTE *>(pSid) + 1;
}

WINAPI_EXPORT PDWORD WINAPI GetSidSubAuthority(PSID pSid, DWORD nSubAuthority) {
  SetLastError(NO_ERROR);
  return reinterpret_cast<PDWORD>(static_cast<BYTE *>(pSid) + 8 + 4 * size_t(nSubAuthority));
}

// Two valid but unequal SIDs return FALSE with NO_ERROR. Invalid input is told apart by
// ERROR_INVALID_SID.
WINAPI_EXPORT BOOL WINAPI EqualSid(PSID pSid1, PSID pSid2) {
  if (!validSid(pSid1) || !validSid(pSid2)) return setError(ERROR_INVALID_SID);
  SetLastError(NO_ERROR);
  size_t n = sidLength(sidBytes(pSid1));
  return n == sidLength(sidBytes(pSid2)) && memcmp(pSid1, pSid2, n) == 0;
}

WINAPI_EXPORT BOOL WINAPI CopySid(DWORD nDestinationSidLength, PSID pDestinationSid, PSID pSourceSid) {
  if (!validSid(pSourceSid)) return setError(ERROR_INVALID_SID);
  size_t n = sidLength(sidBytes(pSourceSid));
  if (!pDestinationSid || nDestinationSidLength < n) return setError(ERROR_INSUFFICIENT_BUFFER);
  // memmove allows the source and destination to overlap. The last error is not set on success.
  memmove(pDestinationSid, pSourceSid, n);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority,
                                                   BYTE nSubAuthorityCount, DWORD s0, DWORD s1, DWORD s2, DWORD s3,
                                                   DWORD s4, DWORD s5, DWORD s6, DWORD s7, PSID *pSid) {
  // At most eight sub-authorities are allowed. LPTR zero-fills the block, and the result is
  // released with FreeSid.
  if (!pIdentifierAuthority || !pSid || nSubAuthorityCount > 8) return setError(ERROR_INVALID_PARAMETER);
  *pSid = nullptr;
  BYTE *p = static_cast<BYTE *>(LocalAlloc(LPTR, 8 + 4 * size_t(nSubAuthorityCount)));
  if (!p) return FALSE;
  p[0] = SID_REVISION;
  p[1] = nSubAuthorityCount;
  memcpy(p + 2, pIdentifierAuthority->Value, 6);
  const DWORD subs[8] = {s0, s1, s2, s3, s4, s5, s6, s7};
  // Only the first nSubAuthorityCount of the eight values are stored.
  memcpy(p + 8, subs, 4 * size_t(nSubAuthorityCount));
  *pSid = p;
  return TRUE;
}

WINAPI_EXPORT PVOID WINAPI FreeSid(PSID pSid) { return LocalFree(pSid); }

WINAPI_EXPORT BOOL WINAPI ConvertSidToStringSidW(PSID Sid, LPWSTR *StringSid) {
  if (!StringSid) return setError(ERROR_INVALID_PARAMETER);
  *StringSid = nullptr;
  std::u16string text;
  if (!FormatSid(Sid, text)) return setError(ERROR_INVALID_SID);
  // The caller frees this with LocalFree. The size includes the terminator.
  auto *out = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, (text.size() + 1) * sizeof(WCHAR)));
  if (!out) return FALSE;
  memcpy(out, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  *StringSid = out;
  SetLastError(NO_ERROR);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI ConvertSidToStringSidA(PSID Sid, LPSTR *StringSid) {
  if (!StringSid) return setError(ERROR_INVALID_PARAMETER);
  *StringSid = nullptr;
  std::u16string text;
  if (!FormatSid(Sid, text)) return setError(ERROR_INVALID_SID);
  auto *out = static_cast<LPSTR>(LocalAlloc(LMEM_FIXED, text.size() + 1));
  if (!out) return FALSE;
  // Narrowing loses nothing because FormatSid emits only ASCII.
  for (size_t i = 0; i <= text.size(); ++i) out[i] = char(i < text.size() ? text[i] : 0);  // ASCII only
  *StringSid = out;
  SetLastError(NO_ERROR);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI ConvertStringSidToSidW(LPCWSTR StringSid, PSID *Sid) {
  if (!StringSid || !Sid) return setError(ERROR_INVALID_PARAMETER);
  *Sid = nullptr;
  std::string bytes;
  if (!ParseSidText(StringSid, bytes)) return setError(ERROR_INVALID_SID);
  void *out = LocalAlloc(LMEM_FIXED, bytes.size());
  if (!out) return FALSE;
  memcpy(out, bytes.data(), bytes.size());
  *Sid = out;
  SetLastError(NO_ERROR);
  return TRUE;
}

// The null checks run before kernA2W, so it is never given a null pointer.
WINAPI_EXPORT BOOL WINAPI ConvertStringSidToSidA(LPCSTR StringSid, PSID *Sid) {
  if (!StringSid || !Sid) return setError(ERROR_INVALID_PARAMETER);
  return ConvertStringSidToSidW(kernA2W(StringSid).c_str(), Sid);
}

// ---- tokens ----------------------------------------------------------------------------

WINAPI_EXPORT BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle) {
  if (!TokenHandle) return setError(ERROR_INVALID_PARAMETER);
  *TokenHandle = nullptr;
  // Only the current-process pseudo-handle is accepted, compared by value.
  if (ProcessHandle != GetCurrentProcess()) return setError(ERROR_INVALID_HANDLE);
  if (state().noToken) return setError(ERROR_ACCESS_DENIED);
  return openToken(ProcessUser(), DesiredAccess, false, TokenHandle);
}

WINAPI_EXPORT BOOL WINAPI OpenThreadToken(HANDLE ThreadHandle, DWORD DesiredAccess, BOOL, PHANDLE TokenHandle) {
  if (!TokenHandle) return setError(ERROR_INVALID_PARAMETER);
  *TokenHandle = nullptr;
  if (ThreadHandle != GetCurrentThread()) return setError(ERROR_INVALID_HANDLE);
  // Also fails when this thread's impersonation began before the last reset. The OpenAsSelf
  // argument is ignored.
  if (state().noToken || !impersonating()) return setError(ERROR_NO_TOKEN);
  return openToken(t_impersonation.user, DesiredAccess, true, TokenHandle);
}

WINAPI_EXPORT BOOL WINAPI GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                                              LPVOID TokenInformation, DWORD TokenInformationLength,
                                              PDWORD ReturnLength) {
  // Checks run in a fixed order: handle, ReturnLength, TOKEN_QUERY access, class, then buffer
  // size.
  TokenObj *t = tokenOf(TokenHandle);
  if (!t) return FALSE;
  if (!ReturnLength) return setError(ERROR_NOACCESS);
  if (!(t->access & TOKEN_QUERY)) return setError(ERROR_ACCESS_DENIED);
  DWORD needed;
  switch (TokenInformationClass) {
    // A TOKEN_USER header followed by the SID bytes. For example, a 28-byte SID needs
    // sizeof(TOKEN_USER) + 28.
    case TokenUser: needed = DWORD(sizeof(TOKEN_USER) + t->sid.size()); break;
    case TokenType:
    case TokenElevation: needed = sizeof(DWORD); break;
    default: return setError(ERROR_INVALID_PARAMETER);
  }
  *ReturnLength = needed;
  if (!TokenInformation || TokenInformationLength < needed) return setError(ERROR_INSUFFICIENT_BUFFER);
  BYTE *out = static_cast<BYTE *>(TokenInformation);
  if (TokenInformationClass == TokenUser) {
    TOKEN_USER head{};
    // Points just past the header inside the caller's buffer, so the result needs no other
    // storage.
    head.User.Sid = out + sizeof(TOKEN_USER);
    memcpy(out, &head, sizeof head);
    memcpy(out + sizeof(TOKEN_USER), t->sid.data(), t->sid.size());
  } else {
    // TokenType reports the impersonation flag. TokenElevation reports the administrator flag as 0
    // or 1.
    DWORD v = TokenInformationClass == TokenType ? DWORD(t->impersonation ? TokenImpersonation : TokenPrimary)
                                                  : DWORD(t->user.administrator ? 1 : 0);
    memcpy(out, &v, sizeof v);
  }
  SetLastError(NO_ERROR);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI CheckTokenMembership(HANDLE TokenHandle, PSID SidToCheck, PBOOL IsMember) {
  if (!IsMember) return setError(ERROR_INVALID_PARAMETER);
  *IsMember = FALSE;
  if (!validSid(SidToCheck)) return setError(ERROR_INVALID_SID);
  User user;
  std::string userSid;
  // A given handle must be an impersonation token with query access. A null handle uses the
  // caller, with SystemContext forcing administrator.
  if (TokenHandle) {
    TokenObj *t = tokenOf(TokenHandle);
    if (!t) return FALSE;
    if (!t->impersonation) return setError(ERROR_NO_IMPERSONATION_TOKEN);
    if (!(t->access & TOKEN_QUERY)) return setError(ERROR_ACCESS_DENIED);
    user = t->user;
    userSid = t->sid;
  } else {
    user = Caller();
    if (t_systemDepth > 0) user.administrator = true;
    // If the text fails to parse, userSid stays empty, and only the fixed group checks can match.
    ParseSidText(user.sidText, userSid);
  }
  *IsMember = isMember(user, userSid, sidBytes(SidToCheck)) ? TRUE : FALSE;
  SetLastError(NO_ERROR);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI RevertToSelf(void) {
  // Clears only this thread's impersonation and always succeeds.
  t_impersonation = Impersonation{};
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer) {
  if (!pcbBuffer) return setError(ERROR_INVALID_PARAMETER);
  std::u16string name = Caller().name;
  // Counts are in characters and include the terminator. For example, a 6-character name needs 7,
  // and that count is written back when the buffer is short.
  DWORD needed = DWORD(name.size() + 1);
  if (!lpBuffer || *pcbBuffer < needed) {
    *pcbBuffer = needed;
    return setError(ERROR_INSUFFICIENT_BUFFER);
  }
  memcpy(lpBuffer, name.c_str(), needed * sizeof(WCHAR));
  *pcbBuffer = needed;
  SetLastError(NO_ERROR);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer) {
  if (!pcbBuffer) return setError(ERROR_INVALID_PARAMETER);
  // Converted with the ANSI code page, so the counts here are in bytes.
  std::string name = kern::wideToMb(CP_ACP, Caller().name);
  DWORD needed = DWORD(name.size() + 1);
  if (!lpBuffer || *pcbBuffer < needed) {
    *pcbBuffer = needed;
    return setError(ERROR_INSUFFICIENT_BUFFER);
  }
  memcpy(lpBuffer, name.c_str(), needed);
  *pcbBuffer = needed;
  SetLastError(NO_ERROR);
  return TRUE;
}

// ---- test controls ---------------------------------------------------------------------

namespace {

// The SID text in its canonical form; false when it is not a valid SID.
bool canonicalSid(LPCWSTR text, std::u16string &out) {
  std::string bytes;
  // A parse-and-format round trip yields the canonical text. For example, "BA" becomes
  // "S-1-5-32-544" and "s-1-0x000000000005-18" becomes "S-1-5-18".
  return text && ParseSidText(text, bytes) && FormatSid(bytes.data(), out);
}

}  // namespace

WINAPI_EXPORT BOOL Standin_SetCurrentUser(LPCWSTR name, LPCWSTR domain, LPCWSTR sidText) {
  State &s = state();
  // A null name restores the default name, domain and SID but keeps the current administrator
  // flag.
  if (!name) {
    std::lock_guard<std::mutex> g(s.lock);
    bool admin = s.process.administrator;
    setDefaultProcessUser(s);
    s.process.administrator = admin;
    return TRUE;
  }
  std::u16string sid;
  // On an empty name or invalid SID nothing changes. A null sidText falls back to the default SID.
  // The administrator flag is left as it is.
  if (!*name || !canonicalSid(sidText ? sidText : kDefaultUserSid, sid)) return FALSE;
  std::lock_guard<std::mutex> g(s.lock);
  s.process.name = name;
  s.process.domain = domain ? domain : u"";
  s.process.sidText = sid;
  return TRUE;
}

WINAPI_EXPORT void Standin_SetAdministrator(BOOL isAdministrator) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  // Changes only the flag, so name, domain and SID stay as they are.
  s.process.administrator = isAdministrator != FALSE;
}

WINAPI_EXPORT BOOL Standin_ImpersonateUser(LPCWSTR name, LPCWSTR sidText, BOOL isAdministrator) {
  std::u16string sid;
  if (!name || !*name || !canonicalSid(sidText, sid)) return FALSE;
  Impersonation imp;
  // Stamped with the current epoch, so the next reset invalidates it. Only the calling thread is
  // affected, and its domain is the computer name.
  imp.epoch = state().epoch.load();
  imp.active = true;
  imp.user = User{name, computerName(), sid, isAdministrator != FALSE};
  t_impersonation = imp;
  return TRUE;
}

WINAPI_EXPORT void Standin_RevertImpersonation(void) { RevertToSelf(); }

// Makes both OpenProcessToken and OpenThreadToken fail until it is cleared or the defaults are
// reset.
WINAPI_EXPORT void Standin_SetNoToken(BOOL noToken) { state().noToken = noToken != FALSE; }
