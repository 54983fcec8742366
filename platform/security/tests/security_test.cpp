// Users, tokens and SIDs of the stand-in.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "standin/control.h"
#include "standin/strings.h"
#include "testing/standin_fixture.h"
#include "win/windows.h"

namespace {

// The process user's SID after Standin_ResetDefaults; the tests compare against it. Its five
// sub-authorities (21 and four more) fix the TOKEN_USER size that TokenUserSizeProtocol expects.
constexpr char16_t kDefaultSid[] = u"S-1-5-21-1844237615-2914328075-4120197366-1001";

// Results are compared and printed as UTF-8, so gtest can show mismatches and compare them with
// narrow literals.
std::string U8(const std::u16string &s) { return Standin_Utf16ToUtf8(s); }

// The SID text of a token's user, or the error as "error N".
std::string TokenSidText(HANDLE token) {
  // The first call must fail with ERROR_INSUFFICIENT_BUFFER and report the needed size. Success,
  // or any other error, ends the helper with an error string.
  DWORD size = 0;
  if (GetTokenInformation(token, TokenUser, nullptr, 0, &size) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return "error " + std::to_string(GetLastError());
  std::string buf(size, '\0');
  if (!GetTokenInformation(token, TokenUser, buf.data(), size, &size)) return "error " + std::to_string(GetLastError());
  TOKEN_USER user;
  // The TOKEN_USER header is copied out of the byte buffer. Its Sid pointer still points into buf,
  // which lives until the function returns.
  memcpy(&user, buf.data(), sizeof user);
  LPWSTR text = nullptr;
  if (!ConvertSidToStringSidW(user.User.Sid, &text)) return "error " + std::to_string(GetLastError());
  std::string out = U8(text);
  // The string from ConvertSidToStringSidW is LocalAlloc'ed, so it is freed only after being
  // copied into out.
  LocalFree(text);
  return out;
}

// With no impersonation, OpenThreadToken fails, so the tests expect "error 1008" whenever the
// thread acts as the process user.
std::string ThreadTokenSid() {
  HANDLE token = nullptr;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token)) return "error " + std::to_string(GetLastError());
  std::string sid = TokenSidText(token);
  CloseHandle(token);
  return sid;
}

std::string ProcessTokenSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return "error " + std::to_string(GetLastError());
  std::string sid = TokenSidText(token);
  CloseHandle(token);
  return sid;
}

// Text -> SID -> text, or "invalid".
std::string RoundTrip(const char16_t *text) {
  PSID sid = nullptr;
  if (!ConvertStringSidToSidW(text, &sid)) return GetLastError() == ERROR_INVALID_SID ? "invalid" : "error";
  LPWSTR out = nullptr;
  std::string result = ConvertSidToStringSidW(sid, &out) ? U8(out) : "error";
  LocalFree(out);
  LocalFree(sid);
  return result;
}

using SecurityTest = StandinTest;

// Standin_SetCurrentUser replaces the process user. A rejected call leaves the previous user in
// place, and Standin_ResetDefaults restores kDefaultSid.
TEST_F(SecurityTest, ProcessTokenCarriesTheConfiguredUser) {
  EXPECT_EQ(ProcessTokenSid(), U8(kDefaultSid));
  ASSERT_TRUE(Standin_SetCurrentUser(u"alice", u"OFFICE", u"S-1-5-21-7-8-9-1105"));
  EXPECT_EQ(ProcessTokenSid(), "S-1-5-21-7-8-9-1105");
  EXPECT_FALSE(Standin_SetCurrentUser(u"bob", nullptr, u"S-1-5-x"));
  EXPECT_FALSE(Standin_SetCurrentUser(u"", nullptr, nullptr));
  EXPECT_EQ(ProcessTokenSid(), "S-1-5-21-7-8-9-1105");
  Standin_ResetDefaults();
  EXPECT_EQ(ProcessTokenSid(), U8(kDefaultSid));
}

TEST_F(SecurityTest, TokenUserSizeProtocol) {
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD size = 0;
  EXPECT_FALSE(GetTokenInformation(token, TokenUser, nullptr, 0, &size));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  // A SID is an 8-byte header (revision, sub-authority count, six-byte authority) plus 4 bytes per
  // sub-authority, so 8 + 5 * 4 = 28 bytes follow TOKEN_USER.
  EXPECT_EQ(size, sizeof(TOKEN_USER) + 8 + 5 * 4);  // five sub-authorities
  std::string buf(size, '\0');
  DWORD got = 0;
  // A buffer one byte short still fails, and it still reports the full size through got.
  EXPECT_FALSE(GetTokenInformation(token, TokenUser, buf.data(), size - 1, &got));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(got, size);
  EXPECT_TRUE(GetTokenInformation(token, TokenUser, buf.data(), size, &got));
  // A null ReturnLength is refused even when the buffer is large enough.
  EXPECT_FALSE(GetTokenInformation(token, TokenUser, buf.data(), size, nullptr));
  EXPECT_TRUE(CloseHandle(token));
  // After CloseHandle the same handle value is stale and reports ERROR_INVALID_HANDLE.
  EXPECT_FALSE(GetTokenInformation(token, TokenUser, buf.data(), size, &got));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

  // A token opened without TOKEN_QUERY cannot be queried.
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE, &token));
  EXPECT_FALSE(GetTokenInformation(token, TokenUser, buf.data(), size, &got));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  CloseHandle(token);
}

TEST_F(SecurityTest, ImpersonationIsPerThread) {
  EXPECT_EQ(ThreadTokenSid(), "error 1008");
  // The final FALSE makes the impersonated user a non-administrator;
  // AdministratorMembershipFollowsTheEffectiveUser relies on this.
  ASSERT_TRUE(Standin_ImpersonateUser(u"guest", u"S-1-5-21-10-20-30-1200", FALSE));
  EXPECT_EQ(ThreadTokenSid(), "S-1-5-21-10-20-30-1200");
  EXPECT_EQ(ProcessTokenSid(), U8(kDefaultSid));  // the process user stays
  std::string other;
  // A fresh thread has no thread token, even while this thread impersonates.
  std::thread([&] { other = ThreadTokenSid(); }).join();
  EXPECT_EQ(other, "error 1008");

  // Impersonation can end three ways: Standin_RevertImpersonation, RevertToSelf and
  // Standin_ResetDefaults. Each is followed by a check.
  Standin_RevertImpersonation();
  EXPECT_EQ(ThreadTokenSid(), "error 1008");
  ASSERT_TRUE(Standin_ImpersonateUser(u"guest", u"S-1-5-21-10-20-30-1200", FALSE));
  EXPECT_TRUE(RevertToSelf());
  EXPECT_EQ(ThreadTokenSid(), "error 1008");
  ASSERT_TRUE(Standin_ImpersonateUser(u"guest", u"S-1-5-21-10-20-30-1200", FALSE));
  Standin_ResetDefaults();  // ends every thread's impersonation
  EXPECT_EQ(ThreadTokenSid(), "error 1008");
  // An unparsable SID and a null name are both refused.
  EXPECT_FALSE(Standin_ImpersonateUser(u"guest", u"not a sid", FALSE));
  EXPECT_FALSE(Standin_ImpersonateUser(nullptr, u"S-1-5-18", FALSE));
}

TEST_F(SecurityTest, NoTokenAndWrongHandles) {
  HANDLE token = reinterpret_cast<HANDLE>(1);
  // With no tokens configured, the thread call reports ERROR_NO_TOKEN even though impersonation is
  // active, while the process call reports ERROR_ACCESS_DENIED.
  Standin_SetNoToken(TRUE);
  ASSERT_TRUE(Standin_ImpersonateUser(u"guest", u"S-1-5-21-10-20-30-1200", FALSE));
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_TOKEN));
  EXPECT_EQ(token, nullptr);
  EXPECT_FALSE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  Standin_SetNoToken(FALSE);
  EXPECT_FALSE(OpenProcessToken(reinterpret_cast<HANDLE>(0x40), TOKEN_QUERY, &token));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(OpenThreadToken(GetCurrentProcess(), TOKEN_QUERY, FALSE, &token));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

// "S-1-" is accepted in lower case, but aliases such as "BA" only in upper case. Authorities take
// up to 48 bits: decimal when they fit in 32 bits, else twelve lowercase hex digits. Examples:
// 0xABCDEF01 comes back as 2882400001, and 2^48 - 1 as 0xffffffffffff. There are at most 15
// sub-authorities of 32 bits each, and any empty, doubled or trailing part is invalid.
TEST_F(SecurityTest, SidTextRoundTrips) {
  struct {
    const char16_t *text;
    const char *expected;
  } cases[] = {
      {kDefaultSid, "S-1-5-21-1844237615-2914328075-4120197366-1001"},
      {u"s-1-5-18", "S-1-5-18"},
      {u"S-1-1-0", "S-1-1-0"},
      {u"S-1-5", "S-1-5"},
      {u"BA", "S-1-5-32-544"},
      {u"WD", "S-1-1-0"},
      {u"S-1-4294967295-4294967295", "S-1-4294967295-4294967295"},
      // Authorities beyond 32 bits are written in hex, twelve digits.
      {u"S-1-0x010000000005-7", "S-1-0x010000000005-7"},
      {u"S-1-0X0000ABCDEF01-7", "S-1-2882400001-7"},
      {u"S-1-0X00ABCDEF0102-7", "S-1-0x00abcdef0102-7"},
      {u"S-1-0x000000000005-7", "S-1-5-7"},
      {u"S-1-281474976710655", "S-1-0xffffffffffff"},
      {u"S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15", "S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15"},
      {u"S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16", "invalid"},
      {u"S-1-5-4294967296", "invalid"},
      {u"S-1-0x1234567890123-1", "invalid"},
      {u"S-1-281474976710656", "invalid"},
      {u"S-2-5-18", "invalid"},
      {u"S-1-5-", "invalid"},
      {u"S-1-5--18", "invalid"},
      {u"S-1-5-18x", "invalid"},
      {u"S-1-", "invalid"},
      {u"S-1-x", "invalid"},
      {u"", "invalid"},
      {u"ba", "invalid"},
  };
  // The input text is streamed into each failure, so a failing case names itself.
  for (const auto &c : cases) EXPECT_EQ(RoundTrip(c.text), c.expected) << U8(c.text);
}

TEST_F(SecurityTest, SidAccessors) {
  PSID sid = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidW(u"S-1-5-21-7-8-9-1001", &sid));
  EXPECT_TRUE(IsValidSid(sid));
  // 28 bytes: the 8-byte header plus five 4-byte sub-authorities.
  EXPECT_EQ(GetLengthSid(sid), 8u + 5 * 4);
  // The six-byte authority is big-endian, so for S-1-5 only the last byte is 5.
  EXPECT_EQ(GetSidIdentifierAuthority(sid)->Value[5], 5);
  EXPECT_EQ(*GetSidSubAuthorityCount(sid), 5);
  EXPECT_EQ(*GetSidSubAuthority(sid, 0), 21u);
  EXPECT_EQ(*GetSidSubAuthority(sid, 4), 1001u);

  BYTE copy[SECURITY_MAX_SID_SIZE];
  // CopySid needs the full length; one byte less fails.
  EXPECT_FALSE(CopySid(GetLengthSid(sid) - 1, copy, sid));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_TRUE(CopySid(sizeof copy, copy, sid));
  EXPECT_TRUE(EqualSid(copy, sid));
  *GetSidSubAuthority(copy, 4) = 1002;
  EXPECT_FALSE(EqualSid(copy, sid));

  // Revision 2 is invalid, and so is a count of 16, beyond the 15 the case table allows.
  copy[0] = 2;  // revision
  EXPECT_FALSE(IsValidSid(copy));
  copy[0] = 1;
  copy[1] = 16;  // sub-authority count
  EXPECT_FALSE(IsValidSid(copy));
  EXPECT_FALSE(IsValidSid(nullptr));
  LPWSTR text = nullptr;
  // Converting an invalid SID fails with ERROR_INVALID_SID and leaves the output pointer null.
  EXPECT_FALSE(ConvertSidToStringSidW(copy, &text));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_SID));
  EXPECT_EQ(text, nullptr);
  LocalFree(sid);

  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  // Two sub-authorities build builtin Administrators, S-1-5-32-544, the same SID the "BA" alias
  // gives.
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                       0, &admins));
  LPSTR narrow = nullptr;
  ASSERT_TRUE(ConvertSidToStringSidA(admins, &narrow));
  EXPECT_STREQ(narrow, "S-1-5-32-544");
  LocalFree(narrow);
  // FreeSid returns null when it frees the SID.
  EXPECT_EQ(FreeSid(admins), nullptr);
}

TEST_F(SecurityTest, AdministratorMembershipFollowsTheEffectiveUser) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                       0, &admins));
  auto member = [&](HANDLE token) {
    // The value 2 is neither TRUE nor FALSE, so the result proves CheckTokenMembership wrote it.
    BOOL is = 2;
    if (!CheckTokenMembership(token, admins, &is)) return std::string("error ") + std::to_string(GetLastError());
    return std::string(is ? "member" : "not member");
  };
  // A null token means the calling thread's effective user, so the answer follows
  // Standin_SetAdministrator and impersonation.
  EXPECT_EQ(member(nullptr), "not member");
  Standin_SetAdministrator(TRUE);
  EXPECT_EQ(member(nullptr), "member");
  ASSERT_TRUE(Standin_ImpersonateUser(u"guest", u"S-1-5-21-10-20-30-1200", FALSE));
  // The process user is an administrator now, but the impersonated guest is not, and membership
  // follows the guest.
  EXPECT_EQ(member(nullptr), "not member");
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token));
  EXPECT_EQ(member(token), "not member");
  CloseHandle(token);
  Standin_RevertImpersonation();
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  EXPECT_EQ(member(token), "error 1309");  // a primary token is refused, as on Windows
  CloseHandle(token);

  // Everyone and the user's own SID are always there.
  PSID sid = nullptr;
  // Everyone ("WD") and the user's own SID count as members without any setting.
  ASSERT_TRUE(ConvertStringSidToSidW(u"WD", &sid));
  BOOL is = FALSE;
  EXPECT_TRUE(CheckTokenMembership(nullptr, sid, &is) && is);
  LocalFree(sid);
  ASSERT_TRUE(ConvertStringSidToSidW(kDefaultSid, &sid));
  EXPECT_TRUE(CheckTokenMembership(nullptr, sid, &is) && is);
  LocalFree(sid);
  FreeSid(admins);
}

TEST_F(SecurityTest, UserNameSizeProtocol) {
  WCHAR name[16];
  // Three characters are too few. The failure reports the needed count in characters with the
  // terminator, and the same size then succeeds.
  DWORD size = 3;
  EXPECT_FALSE(GetUserNameW(name, &size));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, 7u);  // "tavlin" and its terminator
  EXPECT_TRUE(GetUserNameW(name, &size));
  EXPECT_EQ(U8(name), "tavlin");
  ASSERT_TRUE(Standin_ImpersonateUser(u"guest", u"S-1-5-21-10-20-30-1200", FALSE));
  size = 16;
  char narrow[16];
  // The ANSI form also reports the effective user. On success, size is the length without... wait:
  // "guest" is 5 characters plus the terminator, so 6.
  EXPECT_TRUE(GetUserNameA(narrow, &size));
  EXPECT_STREQ(narrow, "guest");
  EXPECT_EQ(size, 6u);
}

}  // namespace
