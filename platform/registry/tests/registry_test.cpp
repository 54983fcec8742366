// The registry of the stand-in: keys and values, the size protocol, rights,
// enumeration, deletion, faults and persistence across processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "standin/control.h"
#include "standin/strings.h"
#include "testing/standin_fixture.h"
#include "win/windows.h"

namespace {

// SID of the process user in these tests: HKEY_CURRENT_USER resolves to HKEY_USERS\<this SID>, so
// the same keys can be reached from HKEY_USERS by prefixing it, as
// CurrentUserIsTheProcessUsersHive checks.
constexpr char16_t kDefaultSid[] = u"S-1-5-21-1844237615-2914328075-4120197366-1001";

// Converts UTF-16 names and data to UTF-8 for gtest messages and comparisons with narrow literals.
std::string U8(const std::u16string &s) { return Standin_Utf16ToUtf8(s); }

// Copies exactly n raw bytes, embedded NULs included, since building a std::string from a bare
// char pointer would stop at the first zero; Bytes("\1\0\0\0", 4) stays four bytes.
std::string Bytes(const void *p, size_t n) { return std::string(static_cast<const char *>(p), n); }

// Byte image of UTF-16 text, two bytes per unit; the view's length decides whether a terminator is
// included, e.g. std::u16string_view(u"abc", 4) gives 8 bytes while WideBytes(u"abc") gives 6.
std::string WideBytes(std::u16string_view s) { return Bytes(s.data(), s.size() * 2); }

// Fixture whose helpers record every handle Create opens in open_, so tests can open keys freely
// and TearDown closes them all.
class RegistryTest : public StandinTest {
 protected:
  void TearDown() override {
    // Handles are closed before the base fixture's own teardown runs; only non-null handles are
    // ever recorded, so each close here is of a real handle.
    for (HKEY k : open_) RegCloseKey(k);
    StandinTest::TearDown();
  }

  // Creates (or opens) a key below HKEY_CURRENT_USER, closed after the test.
  HKEY Create(const char16_t *path, HKEY root = HKEY_CURRENT_USER, REGSAM sam = KEY_ALL_ACCESS) {
    HKEY k = nullptr;
    // RegCreateKeyExW also opens a key that already exists, so Create serves both for making and
    // for opening; the disposition is not asked for.
    LONG rc = RegCreateKeyExW(root, path, 0, nullptr, 0, sam, nullptr, &k, nullptr);
    // A failure is reported with its path but does not stop the test; k then stays nullptr and is
    // not recorded.
    EXPECT_EQ(rc, ERROR_SUCCESS) << U8(path);
    if (k) open_.push_back(k);
    return k;
  }

  static LONG Set(HKEY k, const char16_t *name, DWORD type, const std::string &data) {
    // The string's byte length is the value's length, so the caller decides about terminators; the
    // size is narrowed to DWORD.
    return RegSetValueExW(k, name, 0, type, reinterpret_cast<const BYTE *>(data.data()), DWORD(data.size()));
  }

  // The whole value, or "error N".
  static std::string Get(HKEY k, const char16_t *name, DWORD *type = nullptr) {
    DWORD size = 0;
    // First call with a null buffer only reports the stored size, the size protocol that
    // QuerySizeProtocol checks case by case.
    LONG rc = RegQueryValueExW(k, name, nullptr, type, nullptr, &size);
    // Errors come back as text, so tests compare with strings such as "error 2" for
    // ERROR_FILE_NOT_FOUND.
    if (rc != ERROR_SUCCESS) return "error " + std::to_string(rc);
    std::string buf(size, '\0');
    rc = RegQueryValueExW(k, name, nullptr, type, reinterpret_cast<BYTE *>(buf.data()), &size);
    if (rc != ERROR_SUCCESS) return "error " + std::to_string(rc);
    // Trims to the size the second call reports, in case it is smaller than the first.
    return buf.substr(0, size);
  }

  static bool Exists(HKEY root, const char16_t *path) {
    HKEY k = nullptr;
    // Opens read-only; any failure, not only a missing key, makes the result false.
    LONG rc = RegOpenKeyExW(root, path, 0, KEY_READ, &k);
    if (k) RegCloseKey(k);
    return rc == ERROR_SUCCESS;
  }

  static std::vector<std::string> SubkeyNames(HKEY k) {
    std::vector<std::string> names;
    // Walks indices upward until the first non-success status, normally ERROR_NO_MORE_ITEMS; a
    // name longer than 255 units would end the list the same way with ERROR_MORE_DATA.
    for (DWORD i = 0;; ++i) {
      WCHAR name[256];
      // n is the capacity in characters on input and the name's length without terminator on
      // output, which sizes the string built below.
      DWORD n = 256;
      if (RegEnumKeyExW(k, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      names.push_back(U8(std::u16string(name, n)));
    }
    return names;
  }

  static std::vector<std::string> ValueNames(HKEY k) {
    std::vector<std::string> names;
    // Same walk over values; their type and data are not fetched.
    for (DWORD i = 0;; ++i) {
      WCHAR name[256];
      DWORD n = 256;
      if (RegEnumValueW(k, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      names.push_back(U8(std::u16string(name, n)));
    }
    return names;
  }

  // Handles opened through Create or pushed by a test, closed in TearDown.
  std::vector<HKEY> open_;
};

TEST_F(RegistryTest, OpenNeverCreatesAndCreateMakesEveryLevel) {
  // Non-null sentinel, so the next check proves a failed open writes nullptr to the out handle.
  HKEY k = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Tavlin\\Deep", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(k, nullptr);
  // The failed open made no intermediate key either; the create below makes both Software\Tavlin
  // and Deep.
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, u"Software\\Tavlin"));

  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Tavlin\\Deep", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
  RegCloseKey(k);
  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, u"Software\\Tavlin"));
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Tavlin\\Deep", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                            &disposition),
            ERROR_SUCCESS);
  // The same create a second time only opens, and says so through the disposition.
  EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
  RegCloseKey(k);

  // An empty or null path opens the key itself again.
  HKEY again = nullptr;
  // A null path opens HKEY_CURRENT_USER itself, giving a new handle to close.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, nullptr, 0, KEY_READ, &again), ERROR_SUCCESS);
  RegCloseKey(again);
  // Closing the same handle twice is rejected the second time, while closing a predefined root key
  // succeeds.
  EXPECT_EQ(RegCloseKey(again), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

TEST_F(RegistryTest, PathsAndNameLimits) {
  struct {
    const char16_t *path;
    LONG expected;
  } cases[] = {
      {u"A\\B", ERROR_SUCCESS},
      {u"a\\\\b\\", ERROR_SUCCESS},  // doubled and trailing separators
      {u"\\A\\B", ERROR_BAD_PATHNAME},
      {u"", ERROR_SUCCESS},
  };
  // A leading separator is refused with ERROR_BAD_PATHNAME; doubled and trailing separators are
  // collapsed; an empty path opens the root itself.
  for (const auto &c : cases) {
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, c.path, 0, nullptr, 0, KEY_READ, nullptr, &k, nullptr), c.expected)
        << U8(c.path);
    if (k) RegCloseKey(k);
  }
  // "A\\B" and "a\\\\b\\" reached the same key: A has exactly one subkey, named with the spelling
  // first used.
  EXPECT_EQ(SubkeyNames(Create(u"A")), std::vector<std::string>{"B"});

  // 255 units is the longest accepted key name; 256 is refused with ERROR_INVALID_PARAMETER.
  std::u16string longest(255, u'n'), tooLong(256, u'n');
  HKEY k = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, longest.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, tooLong.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &k, nullptr),
            ERROR_INVALID_PARAMETER);
  // Unlike RegOpenKeyExW above, create refuses a null path.
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, nullptr, 0, nullptr, 0, KEY_READ, nullptr, &k, nullptr),
            ERROR_INVALID_PARAMETER);
  // A value the registry never handed out is refused as a handle.
  EXPECT_EQ(RegOpenKeyExW(reinterpret_cast<HKEY>(0x1234), u"A", 0, KEY_READ, &k), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheirCase) {
  HKEY k = Create(u"Software\\MixedCase");
  // Lookup ignores case, but enumeration below returns the spelling given at creation.
  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, u"SOFTWARE\\mixedcase"));
  EXPECT_EQ(SubkeyNames(Create(u"software")), std::vector<std::string>{"MixedCase"});

  ASSERT_EQ(Set(k, u"ValueName", REG_DWORD, Bytes("\1\0\0\0", 4)), ERROR_SUCCESS);
  ASSERT_EQ(Set(k, u"Second", REG_DWORD, Bytes("\2\0\0\0", 4)), ERROR_SUCCESS);
  EXPECT_EQ(Get(k, u"VALUENAME"), Bytes("\1\0\0\0", 4));
  // Writing it again under another spelling keeps its name and its place.
  ASSERT_EQ(Set(k, u"valuename", REG_BINARY, "xyz"), ERROR_SUCCESS);
  // The overwrite kept the first spelling and first position in enumeration, while its type became
  // the new one.
  EXPECT_EQ(ValueNames(k), (std::vector<std::string>{"ValueName", "Second"}));
  DWORD type = 0;
  EXPECT_EQ(Get(k, u"ValueName", &type), "xyz");
  EXPECT_EQ(type, DWORD(REG_BINARY));
}

TEST_F(RegistryTest, QuerySizeProtocol) {
  HKEY k = Create(u"Software\\Sizes");
  struct {
    const char16_t *name;
    DWORD type;
    std::string data;
  } cases[] = {
      {u"Text", REG_SZ, WideBytes(std::u16string_view(u"abc", 4))},  // with its terminator
      {u"Expand", REG_EXPAND_SZ, WideBytes(std::u16string_view(u"%TEMP%\\x", 9))},
      {u"Multi", REG_MULTI_SZ, WideBytes(std::u16string_view(u"a\0bc\0", 6))},
      {u"Number", REG_DWORD, Bytes("\x78\x56\x34\x12", 4)},
      {u"Wide", REG_QWORD, Bytes("\1\2\3\4\5\6\7\x8", 8)},
      {u"Blob", REG_BINARY, Bytes("\0\xff\0", 3)},
      {u"Empty", REG_BINARY, ""},
      {nullptr, REG_SZ, WideBytes(std::u16string_view(u"default", 8))},
  };
  // Each case stores a value and checks that the stored byte count comes back exactly, nothing
  // added or removed; the REG_SZ case's 8 bytes include its terminator, and the null name is the
  // key's default value.
  for (const auto &c : cases) {
    std::string label = c.name ? U8(c.name) : "(default)";
    ASSERT_EQ(Set(k, c.name, c.type, c.data), ERROR_SUCCESS) << label;
    // Sentinels prove the size-only query writes both the type and the size.
    DWORD type = 99, size = 12345;
    EXPECT_EQ(RegQueryValueExW(k, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS) << label;
    EXPECT_EQ(size, c.data.size()) << label;
    EXPECT_EQ(type, c.type) << label;
    // The empty value is skipped, since subtracting one from a zero size_t would wrap round.
    if (!c.data.empty()) {
      std::string buf(c.data.size(), '#');
      // One byte too small, e.g. 7 for "Text"'s 8 bytes: ERROR_MORE_DATA, size raised to 8, and
      // the buffer keeps its '#' filler.
      size = DWORD(c.data.size() - 1);
      EXPECT_EQ(RegQueryValueExW(k, c.name, nullptr, nullptr, reinterpret_cast<BYTE *>(buf.data()), &size),
                ERROR_MORE_DATA)
          << label;
      EXPECT_EQ(size, c.data.size()) << label;
      EXPECT_EQ(buf, std::string(c.data.size(), '#')) << label << ": a short buffer is left alone";
    }
    EXPECT_EQ(Get(k, c.name), c.data) << label;
  }
  DWORD size = 4;
  BYTE buf[4];
  EXPECT_EQ(RegQueryValueExW(k, u"Missing", nullptr, nullptr, buf, &size), ERROR_FILE_NOT_FOUND);
  // A data buffer without a size pointer is refused, even for a value that exists.
  EXPECT_EQ(RegQueryValueExW(k, u"Number", nullptr, nullptr, buf, nullptr), ERROR_INVALID_PARAMETER);
  // A null data pointer with a nonzero length gives ERROR_NOACCESS.
  EXPECT_EQ(RegSetValueExW(k, u"Bad", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);
}

TEST_F(RegistryTest, StringsStoredWithoutTerminatorReadSensibly) {
  HKEY k = Create(u"Software\\Strings");
  ASSERT_EQ(Set(k, u"Bare", REG_SZ, WideBytes(u"abc")), ERROR_SUCCESS);  // 6 bytes, no terminator
  WCHAR buf[8];
  // Filler 0x5555 in every unit shows exactly which units the query writes.
  memset(buf, 0x55, sizeof buf);
  DWORD size = sizeof buf;
  ASSERT_EQ(RegQueryValueExW(k, u"Bare", nullptr, nullptr, reinterpret_cast<BYTE *>(buf), &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 6u);  // the stored size
  EXPECT_EQ(U8(buf), "abc");  // terminated where there was room
  memset(buf, 0x55, sizeof buf);
  // A buffer of exactly the stored 6 bytes succeeds but leaves no room for a terminator, so buf[3]
  // keeps its filler.
  size = 6;
  ASSERT_EQ(RegQueryValueExW(k, u"Bare", nullptr, nullptr, reinterpret_cast<BYTE *>(buf), &size), ERROR_SUCCESS);
  EXPECT_EQ(buf[3], 0x5555);  // no room: nothing written past the buffer

  // RegGetValueW always terminates and counts the terminator.
  size = sizeof buf;
  DWORD type = 0;
  // RegGetValueW adds a terminator to the bare string and counts it: 6 stored bytes plus 2 gives
  // 8.
  ASSERT_EQ(RegGetValueW(k, nullptr, u"Bare", RRF_RT_REG_SZ, &type, buf, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(U8(buf), "abc");
  // The type filter does not match REG_SZ, so the call fails with ERROR_UNSUPPORTED_TYPE.
  EXPECT_EQ(RegGetValueW(k, nullptr, u"Bare", RRF_RT_REG_DWORD, &type, buf, &size), ERROR_UNSUPPORTED_TYPE);
  // Opens the subkey by path from HKEY_CURRENT_USER; a size-only query counts the added terminator
  // too.
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, u"Software\\Strings", u"Bare", RRF_RT_ANY, nullptr, nullptr, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(size, 8u);

  // The ANSI forms convert through the ANSI code page.
  ASSERT_EQ(RegSetValueExA(k, "Ansi", 0, REG_SZ, reinterpret_cast<const BYTE *>("caf\xe9"), 5), ERROR_SUCCESS);
  EXPECT_EQ(Get(k, u"Ansi"), WideBytes(std::u16string_view(u"caf\u00e9", 5)));
  char narrow[8] = {};
  size = sizeof narrow;
  // The narrow name lookup also ignores case, and the size comes back in narrow bytes: 5.
  ASSERT_EQ(RegQueryValueExA(k, "ANSI", nullptr, &type, reinterpret_cast<BYTE *>(narrow), &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 5u);
  EXPECT_STREQ(narrow, "caf\xe9");
}

TEST_F(RegistryTest, EnumerationFollowsCreationOrder) {
  HKEY k = Create(u"Software\\Order");
  // Subkeys are made out of alphabetical order so the check shows enumeration follows creation
  // order, not sorting.
  for (const char16_t *name : {u"beta", u"Alpha", u"gamma"}) Create((std::u16string(u"Software\\Order\\") + name).c_str());
  for (const char16_t *name : {u"z", u"y", u"x"}) ASSERT_EQ(Set(k, name, REG_BINARY, "1"), ERROR_SUCCESS);
  EXPECT_EQ(SubkeyNames(k), (std::vector<std::string>{"beta", "Alpha", "gamma"}));
  EXPECT_EQ(ValueNames(k), (std::vector<std::string>{"z", "y", "x"}));

  WCHAR name[8];
  // Index 2 is "gamma", five characters plus terminator; four units are too few, giving
  // ERROR_MORE_DATA.
  DWORD n = 4;  // "gamma" needs 6
  EXPECT_EQ(RegEnumKeyExW(k, 2, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  n = 8;
  // An index past the last of the three subkeys ends enumeration.
  EXPECT_EQ(RegEnumKeyExW(k, 3, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  BYTE data[1];
  DWORD cb = 0;
  n = 8;
  // A zero data size for a one-byte value gives ERROR_MORE_DATA and sets cb to the needed 1.
  EXPECT_EQ(RegEnumValueW(k, 0, name, &n, nullptr, nullptr, data, &cb), ERROR_MORE_DATA);
  EXPECT_EQ(cb, 1u);

  DWORD subkeys = 0, maxSubkey = 0, values = 0, maxValueName = 0, maxData = 0;
  // Maxima come back in characters without terminator: 5 for "Alpha" and "gamma", 1 for the
  // one-letter value names, and 1 data byte.
  ASSERT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, &subkeys, &maxSubkey, nullptr, &values, &maxValueName,
                             &maxData, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 3u);
  EXPECT_EQ(maxSubkey, 5u);
  EXPECT_EQ(values, 3u);
  EXPECT_EQ(maxValueName, 1u);
  EXPECT_EQ(maxData, 1u);

  // A deleted entry closes the gap; the others keep their order.
  ASSERT_EQ(RegDeleteKeyW(k, u"ALPHA"), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteValueW(k, u"y"), ERROR_SUCCESS);
  EXPECT_EQ(SubkeyNames(k), (std::vector<std::string>{"beta", "gamma"}));
  EXPECT_EQ(ValueNames(k), (std::vector<std::string>{"z", "x"}));
}

TEST_F(RegistryTest, MachineKeysRefuseWritesOfStandardUsers) {
  // HKEY_LOCAL_MACHINE is written here as administrator; the handle admin keeps write rights after
  // the switch back, as the last Set of this block shows.
  Standin_SetAdministrator(TRUE);
  HKEY admin = Create(u"Software\\Vendor", HKEY_LOCAL_MACHINE);
  ASSERT_EQ(Set(admin, u"Path", REG_SZ, WideBytes(std::u16string_view(u"C:\\", 4))), ERROR_SUCCESS);
  Standin_SetAdministrator(FALSE);

  struct {
    bool administrator;
    const char16_t *path;
    REGSAM sam;
    bool create;
    LONG expected;
  } cases[] = {
      {false, u"Software\\Vendor", KEY_READ, false, ERROR_SUCCESS},
      {false, u"Software\\Vendor", KEY_QUERY_VALUE, true, ERROR_SUCCESS},  // opens the existing key
      {false, u"Software\\Vendor", KEY_WRITE, false, ERROR_ACCESS_DENIED},
      {false, u"Software\\Vendor", KEY_ALL_ACCESS, true, ERROR_ACCESS_DENIED},
      {false, u"Software\\Vendor\\New", KEY_READ, true, ERROR_ACCESS_DENIED},
      {false, u"Software\\Vendor", MAXIMUM_ALLOWED, false, ERROR_SUCCESS},
      {false, u"Software\\Vendor", GENERIC_WRITE, false, ERROR_ACCESS_DENIED},
      {true, u"Software\\Vendor", KEY_ALL_ACCESS, false, ERROR_SUCCESS},
      {true, u"Software\\Vendor\\New", KEY_ALL_ACCESS, true, ERROR_SUCCESS},
  };
  // Read rights open the key as a standard user, and create with read rights just opens the
  // existing key; any write right, GENERIC_WRITE included, is refused, as is making a new subkey
  // whatever the rights; MAXIMUM_ALLOWED opens; an administrator gets full access and may create.
  for (const auto &c : cases) {
    Standin_SetAdministrator(c.administrator);
    HKEY k = nullptr;
    LONG rc = c.create ? RegCreateKeyExW(HKEY_LOCAL_MACHINE, c.path, 0, nullptr, 0, c.sam, nullptr, &k, nullptr)
                       : RegOpenKeyExW(HKEY_LOCAL_MACHINE, c.path, 0, c.sam, &k);
    EXPECT_EQ(rc, c.expected) << U8(c.path) << " sam " << c.sam << " admin " << c.administrator;
    if (k) RegCloseKey(k);
  }
  Standin_SetAdministrator(FALSE);
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, u"Software\\Vendor\\New\\Not"));

  // Writes through the predefined key, and through a handle opened for reading.
  EXPECT_EQ(Set(HKEY_LOCAL_MACHINE, u"Top", REG_BINARY, "1"), ERROR_ACCESS_DENIED);
  HKEY reader = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vendor", 0, KEY_READ, &reader), ERROR_SUCCESS);
  // A handle opened with KEY_READ refuses writes and deletion, while still reading the value.
  EXPECT_EQ(Set(reader, u"Path", REG_BINARY, "1"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\Vendor\\New"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Get(reader, u"Path"), WideBytes(std::u16string_view(u"C:\\", 4)));
  RegCloseKey(reader);
  EXPECT_EQ(Set(admin, u"Path", REG_BINARY, "2"), ERROR_SUCCESS);  // granted when it was opened

  // An impersonated administrator is an administrator; the user's keys stay open to all.
  ASSERT_TRUE(Standin_ImpersonateUser(u"root", u"S-1-5-21-1-2-3-500", TRUE));
  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vendor", 0, KEY_WRITE, &k), ERROR_SUCCESS);
  RegCloseKey(k);
  Standin_RevertImpersonation();
  // Writes to the user's own key are refused here only because the handle was opened with
  // KEY_READ.
  HKEY user = Create(u"Software\\Mine", HKEY_CURRENT_USER, KEY_READ);
  EXPECT_EQ(Set(user, u"x", REG_BINARY, "1"), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, DeletingKeysAndValues) {
  HKEY parent = Create(u"Software\\Tree");
  HKEY child = Create(u"Software\\Tree\\Child");
  Create(u"Software\\Tree\\Child\\Leaf");
  ASSERT_EQ(Set(child, u"v", REG_BINARY, "1"), ERROR_SUCCESS);

  // RegDeleteKeyW refuses a key that still has a subkey; its values and open handles do not stop
  // the later delete.
  EXPECT_EQ(RegDeleteKeyW(parent, u"Child"), ERROR_ACCESS_DENIED);  // it has a subkey
  EXPECT_EQ(RegDeleteKeyW(parent, u"Missing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyW(child, u"leaf"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(child, u"missing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyW(parent, u"Child"), ERROR_SUCCESS);

  // The handle of a deleted key stays, but its key is gone.
  EXPECT_EQ(Get(child, u"v"), "error 1018");
  EXPECT_EQ(Set(child, u"v", REG_BINARY, "1"), ERROR_KEY_DELETED);
  HKEY k = nullptr;
  EXPECT_EQ(RegCreateKeyExW(child, u"Again", 0, nullptr, 0, KEY_READ, nullptr, &k, nullptr), ERROR_KEY_DELETED);
  // A new key of the same name is another key.
  HKEY recreated = Create(u"Software\\Tree\\Child");
  // The new key has no value v, while the old handle still sees its own, deleted key.
  EXPECT_EQ(Get(recreated, u"v"), "error 2");
  EXPECT_EQ(Get(child, u"v"), "error 1018");

  Create(u"Software\\Tree\\Child\\A\\B\\C");
  ASSERT_EQ(Set(parent, u"top", REG_BINARY, "1"), ERROR_SUCCESS);
  // RegDeleteTreeW removes Child with the A\B\C chain below it, but leaves the parent's own value
  // top.
  EXPECT_EQ(RegDeleteTreeW(parent, u"Child"), ERROR_SUCCESS);
  EXPECT_FALSE(Exists(parent, u"Child"));
  EXPECT_EQ(Get(parent, u"top"), "1");
  Create(u"Software\\Tree\\Other");
  // A null subkey empties the key of subkeys and values while the key itself remains.
  EXPECT_EQ(RegDeleteTreeW(parent, nullptr), ERROR_SUCCESS);  // everything below, the key stays
  EXPECT_EQ(SubkeyNames(parent), std::vector<std::string>{});
  EXPECT_EQ(ValueNames(parent), std::vector<std::string>{});
  EXPECT_EQ(RegDeleteTreeW(parent, u"Missing"), ERROR_FILE_NOT_FOUND);

  // Predefined keys and user hives cannot be deleted.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u""), ERROR_ACCESS_DENIED);
  HKEY users = Create(u"", HKEY_USERS);
  std::u16string hive = kDefaultSid;
  EXPECT_EQ(RegDeleteTreeW(users, hive.c_str()), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, InjectedWriteFaultsChangeNothing) {
  HKEY k = Create(u"Software\\Faults");
  ASSERT_EQ(Set(k, u"v", REG_BINARY, "old"), ERROR_SUCCESS);
  // The next two registry writes fail with the given code; deleting a value counts as a write, and
  // a failed write leaves the old data, so the third write succeeds.
  Standin_FailRegistryWrites(2, ERROR_DISK_FULL);
  EXPECT_EQ(Set(k, u"v", REG_BINARY, "new"), ERROR_DISK_FULL);
  EXPECT_EQ(RegDeleteValueW(k, u"v"), ERROR_DISK_FULL);
  EXPECT_EQ(Get(k, u"v"), "old");
  EXPECT_EQ(Set(k, u"v", REG_BINARY, "new"), ERROR_SUCCESS);
  Standin_FailRegistryWrites(1, ERROR_ACCESS_DENIED);
  HKEY sub = Create(u"Software\\Faults\\Sub");  // opening or creating a key is no write
  EXPECT_NE(sub, nullptr);
  // The one failure armed above was not spent by the create, so this Set takes it.
  EXPECT_EQ(Set(k, u"v", REG_BINARY, "1"), ERROR_ACCESS_DENIED);
  // As the three writes below show, one write passes, the next fails with ERROR_CANTWRITE, and
  // later writes succeed.
  Standin_FailRegistryWritesAfter(1, 1, ERROR_CANTWRITE);
  EXPECT_EQ(Set(k, u"a", REG_BINARY, "1"), ERROR_SUCCESS);
  EXPECT_EQ(Set(k, u"b", REG_BINARY, "1"), ERROR_CANTWRITE);
  EXPECT_EQ(Set(k, u"c", REG_BINARY, "1"), ERROR_SUCCESS);
  // The failure armed here is dropped by Standin_ResetDefaults, as the final successful Set shows;
  // the fixture's home folder is set again first.
  Standin_FailRegistryWrites(1, ERROR_DISK_FULL);
  Standin_ResetDefaults();
  Standin_SetHome(HomeDir().c_str());
  EXPECT_EQ(Set(k, u"v", REG_BINARY, "newer"), ERROR_SUCCESS);
}

TEST_F(RegistryTest, CurrentUserIsTheProcessUsersHive) {
  HKEY k = Create(u"Software\\Hive");
  ASSERT_EQ(Set(k, u"v", REG_BINARY, "mine"), ERROR_SUCCESS);
  std::u16string path = std::u16string(kDefaultSid) + u"\\Software\\Hive";
  // The value written through HKEY_CURRENT_USER is read back through
  // HKEY_USERS\<SID>\Software\Hive.
  EXPECT_EQ(Get(Create(path.c_str(), HKEY_USERS), u"v"), "mine");

  // RegOpenCurrentUser follows the impersonated user; HKEY_CURRENT_USER does not.
  ASSERT_TRUE(Standin_ImpersonateUser(u"guest", u"S-1-5-21-10-20-30-1200", FALSE));
  EXPECT_EQ(Get(Create(u"Software\\Hive"), u"v"), "mine");
  HKEY current = nullptr;
  ASSERT_EQ(RegOpenCurrentUser(KEY_ALL_ACCESS, &current), ERROR_SUCCESS);
  // Recorded so TearDown closes it.
  open_.push_back(current);
  EXPECT_FALSE(Exists(current, u"Software\\Hive"));
  Standin_RevertImpersonation();

  // Changing the process user moves HKEY_CURRENT_USER to the new SID's hive, which exists under
  // HKEY_USERS but lacks the earlier key.
  ASSERT_TRUE(Standin_SetCurrentUser(u"alice", nullptr, u"S-1-5-21-7-8-9-1105"));
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, u"Software\\Hive"));
  EXPECT_TRUE(Exists(HKEY_USERS, u"S-1-5-21-7-8-9-1105"));
}

// Runs fn in a child process; its exit status (0 for success).
template <typename Fn> int InChild(Fn fn) {
  // The child runs fn and leaves through _exit, skipping atexit handlers and gtest's teardown; its
  // exit status keeps only the low 8 bits of fn's result.
  pid_t pid = fork();
  if (pid == 0) _exit(fn());
  int status = 0;
  waitpid(pid, &status, 0);
  // 100 stands for a child that did not exit normally, e.g. one killed by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST_F(RegistryTest, ValuesSurviveTheProcess) {
  // Data written by one process is read by another in both directions, so the database lives
  // outside each process's memory.
  int rc = InChild([] {
    HKEY k = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr))
      return 1;
    // The Win32 status is the exit status; ERROR_SUCCESS is 0.
    return int(RegSetValueExW(k, u"FromChild", 0, REG_BINARY, reinterpret_cast<const BYTE *>("child"), 5));
  });
  ASSERT_EQ(rc, 0);
  HKEY k = Create(u"Software\\Shared");
  EXPECT_EQ(Get(k, u"FromChild"), "child");
  ASSERT_EQ(Set(k, u"FromParent", REG_BINARY, "parent"), ERROR_SUCCESS);
  rc = InChild([] {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Shared", 0, KEY_READ, &k)) return 1;
    char buf[16] = {};
    DWORD size = sizeof buf;
    if (RegQueryValueExW(k, u"FromParent", nullptr, nullptr, reinterpret_cast<BYTE *>(buf), &size)) return 2;
    // The size must also match, so the read is exactly the six bytes "parent".
    return std::string(buf, size) == "parent" ? 0 : 3;
  });
  EXPECT_EQ(rc, 0);
}

// A key and its values read again and again are seen as another process
// leaves them: a value it sets or deletes, a key it creates or deletes, each
// between two reads of this process through the same handles.
TEST_F(RegistryTest, RepeatedReadsSeeAnotherProcesssChanges) {
  HKEY k = Create(u"Software\\Watched");
  ASSERT_EQ(Set(k, u"Mode", REG_BINARY, "one"), ERROR_SUCCESS);
  // Formats an error the way Get does, for the expected strings below.
  auto missing = [](LONG rc) { return "error " + std::to_string(rc); };
  auto exists = [](const char16_t *path) { return std::string(Exists(HKEY_CURRENT_USER, path) ? "yes" : "no"); };
  // Cases run in order and build on each other: the deletion expects "two" from the first case and
  // the last case reads "Later" from the second; read runs here through k, change in a child.
  struct Case {
    const char *what;
    std::function<std::string()> read;
    int (*change)();
    std::string before, after;
  } cases[] = {
      {"a value set", [&] { return Get(k, u"Mode"); },
       [] {
         HKEY c = nullptr;
         if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Watched", 0, KEY_ALL_ACCESS, &c)) return 1;
         // A differently spelled name updates the same value.
         return int(RegSetValueExW(c, u"MODE", 0, REG_BINARY, reinterpret_cast<const BYTE *>("two"), 3));
       },
       "one", "two"},
      {"a value added", [&] { return Get(k, u"Later"); },
       [] {
         HKEY c = nullptr;
         if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Watched", 0, KEY_ALL_ACCESS, &c)) return 1;
         return int(RegSetValueExW(c, u"Later", 0, REG_BINARY, reinterpret_cast<const BYTE *>("new"), 3));
       },
       missing(ERROR_FILE_NOT_FOUND), "new"},
      {"a value deleted", [&] { return Get(k, u"Mode"); },
       [] {
         HKEY c = nullptr;
         if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Watched", 0, KEY_ALL_ACCESS, &c)) return 1;
         return int(RegDeleteValueW(c, u"Mode"));
       },
       "two", missing(ERROR_FILE_NOT_FOUND)},
      {"a key created", [&] { return exists(u"Software\\Watched\\Child"); },
       [] {
         HKEY c = nullptr;
         return int(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Watched\\Child", 0, nullptr, 0, KEY_ALL_ACCESS,
                                    nullptr, &c, nullptr));
       },
       "no", "yes"},
      {"a key deleted", [&] { return Get(k, u"Later"); },
       [] { return int(RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Watched")); }, "new",
       missing(ERROR_KEY_DELETED)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.read(), c.before);
    EXPECT_EQ(c.read(), c.before) << "read again unchanged";
    // ASSERT stops the remaining cases, since each depends on the state the previous one left.
    ASSERT_EQ(InChild(c.change), 0);
    EXPECT_EQ(c.read(), c.after);
  }
}

// A key opened again by its path, from HKEY_CURRENT_USER, from HKEY_USERS or
// from a key above it, is the key that stands at that path now: after another
// process or another handle of this one deleted it, deleted and made it again
// (a new key), or deleted the whole user's hive, each between two opens.
TEST_F(RegistryTest, PathsOpenedAgainReachTheKeyThatStandsThereNow) {
  const std::u16string leaf = u"Software\\Deep\\A\\B\\C";
  const std::u16string fromUsers = std::u16string(kDefaultSid) + u"\\" + leaf;
  HKEY made = Create(leaf.c_str());
  ASSERT_EQ(Set(made, u"Tag", REG_BINARY, "first"), ERROR_SUCCESS);
  // The tag of the key at that path, or "error N".
  auto tagAt = [](HKEY root, const std::u16string &path) {
    HKEY k = nullptr;
    LONG rc = RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &k);
    if (rc != ERROR_SUCCESS) return "error " + std::to_string(rc);
    std::string tag = Get(k, u"Tag");
    RegCloseKey(k);
    return tag;
  };
  // Handle to Software\Deep kept across all cases; it still reaches that key after anything below
  // it is remade.
  HKEY above = nullptr;  // Software\Deep, opened once for the whole test
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Deep", 0, KEY_READ, &above), ERROR_SUCCESS);
  open_.push_back(above);
  // Makes the key again with a tag.
  static auto remake = [](const char *tag) {
    HKEY c = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Deep\\A\\B\\C", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &c,
                        nullptr))
      return 1;
    LONG rc = RegSetValueExW(c, u"Tag", 0, REG_BINARY, reinterpret_cast<const BYTE *>(tag), DWORD(strlen(tag)));
    RegCloseKey(c);
    return int(rc);
  };
  const std::string missing = "error " + std::to_string(ERROR_FILE_NOT_FOUND);
  const std::string gone = "error " + std::to_string(ERROR_KEY_DELETED);
  // Each case's before is the previous case's after; afterFromAbove differs only when the hive is
  // deleted, since above then points at the deleted Software\Deep, giving ERROR_KEY_DELETED.
  struct Case {
    const char *what;
    bool inChild;
    int (*change)();
    std::string before, after, afterFromAbove;
  } cases[] = {
      {"deleted by another process", true,
       [] { return int(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Deep\\A\\B\\C")); }, "first", missing,
       missing},
      {"made again by another process", true, [] { return remake("second"); }, missing, "second", "second"},
      {"its parents deleted and made again by another process", true,
       [] { return RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Deep\\A") ? 1 : remake("third"); }, "second", "third",
       "third"},
      {"deleted and made again through another handle", false,
       [] {
         HKEY c = nullptr;
         if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Deep", 0, KEY_ALL_ACCESS, &c)) return 1;
         LONG rc = RegDeleteTreeW(c, u"A");
         RegCloseKey(c);
         return rc ? 2 : remake("fourth");
       },
       "third", "fourth", "fourth"},
      {"the user's hive deleted and made again by another process", true,
       [] { return RegDeleteTreeW(HKEY_USERS, nullptr) ? 1 : remake("fifth"); }, "fourth", "fifth", gone},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each path is opened twice before the change, so the post-change open follows earlier opens
    // of the same path.
    for (int round = 0; round < 2; ++round) {  // the second open follows the first one's path
      EXPECT_EQ(tagAt(HKEY_CURRENT_USER, leaf), c.before);
      EXPECT_EQ(tagAt(HKEY_USERS, fromUsers), c.before);
      EXPECT_EQ(tagAt(above, u"A\\B\\C"), c.before);
    }
    // One case runs in this process through another handle rather than in a child.
    ASSERT_EQ(c.inChild ? InChild(c.change) : c.change(), 0);
    EXPECT_EQ(tagAt(HKEY_CURRENT_USER, leaf), c.after);
    EXPECT_EQ(tagAt(HKEY_USERS, fromUsers), c.after);
    EXPECT_EQ(tagAt(above, u"A\\B\\C"), c.afterFromAbove);
  }
}

// A path opened in one state folder leads, in another, to the key of that
// other database, whichever keys the first one's numbers stand for there.
TEST_F(RegistryTest, PathsOpenedInOneStateFolderAreWalkedAgainInAnother) {
  auto tagAt = [](const char16_t *path) {
    HKEY k = nullptr;
    LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &k);
    if (rc != ERROR_SUCCESS) return "error " + std::to_string(rc);
    std::string tag = Get(k, u"Tag");
    RegCloseKey(k);
    return tag;
  };
  // Static so the captureless child lambda can call it.
  static auto make = [](const char16_t *path, const char *tag) {
    HKEY k = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr)) return 1;
    LONG rc = RegSetValueExW(k, u"Tag", 0, REG_BINARY, reinterpret_cast<const BYTE *>(tag), DWORD(strlen(tag)));
    RegCloseKey(k);
    return int(rc);
  };
  ASSERT_EQ(make(u"Software\\Alpha\\One", "one"), 0);
  EXPECT_EQ(tagAt(u"Software\\Alpha\\One"), "one");
  EXPECT_EQ(tagAt(u"Software\\Alpha\\One"), "one");

  // Another process fills the other folder, where a key made first shifts the
  // numbers: the first folder's number of One is Alpha's there. This process's
  // first look there is the open of the same path.
  static std::string other;
  other = HomeDir() + "/other";
  ASSERT_EQ(InChild([] {
              Standin_SetHome(other.c_str());
              // || stops at the first failure and turns any nonzero status into 1.
              return make(u"Software\\Before", "before") || make(u"Software\\Alpha\\One", "two");
            }),
            0);
  // This process now resolves paths in the other folder's database, where One carries "two".
  Standin_SetHome(other.c_str());
  EXPECT_EQ(tagAt(u"Software\\Alpha\\One"), "two");
  EXPECT_EQ(tagAt(u"Software\\Alpha\\One"), "two");

  // Switching back reaches the first database's key again.
  Standin_SetHome(HomeDir().c_str());
  EXPECT_EQ(tagAt(u"Software\\Alpha\\One"), "one");
}

// A process killed in the middle of many writes leaves each value whole: the
// old bytes or the new ones.
TEST_F(RegistryTest, KilledWriterLeavesEachValueOldOrNew) {
  // 24 values of 128 KiB each, so many large writes are in flight when the child is killed.
  constexpr int kValues = 24;
  constexpr size_t kSize = 128 * 1024;
  HKEY k = Create(u"Software\\Crash");
  // Names ValueA to ValueX, one letter per index.
  auto name = [](int i) { return u"Value" + std::u16string(1, char16_t(u'A' + i)); };
  for (int i = 0; i < kValues; ++i) ASSERT_EQ(Set(k, name(i).c_str(), REG_BINARY, std::string(kSize, 'o')), 0);

  // Pipe through which the child reports that its first write has returned.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Crash", 0, KEY_ALL_ACCESS, &key)) _exit(1);
    std::string fresh(kSize, 'n');
    // The child rewrites every value with 'n' bytes forever, until it is killed.
    for (long round = 0;; ++round) {
      for (int i = 0; i < kValues; ++i) {
        RegSetValueExW(key, name(i).c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE *>(fresh.data()), DWORD(kSize));
        // Signals once, after ValueA's first write has returned; (void)! discards write's result.
        if (round == 0 && i == 0) (void)!write(ready[1], "r", 1);
      }
    }
  }
  close(ready[1]);
  char c;
  // Blocks until the child's byte arrives, so the kill lands after at least one completed write.
  ASSERT_EQ(read(ready[0], &c, 1), 1);  // the child has started writing
  // SIGKILL gives the child no chance to finish or clean up a write in progress.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(ready[0]);

  int fresh = 0;
  for (int i = 0; i < kValues; ++i) {
    std::string v = Get(k, name(i).c_str());
    // Each value must be entirely 'o' or entirely 'n' at full length; any mix or other size fails.
    bool old = v == std::string(kSize, 'o'), now = v == std::string(kSize, 'n');
    EXPECT_TRUE(old || now) << U8(name(i)) << " has " << v.size() << " bytes";
    fresh += now;
  }
  EXPECT_GE(fresh, 1);  // the first write was committed before the signal
  // The registry goes on working.
  EXPECT_EQ(Set(k, u"After", REG_BINARY, "ok"), ERROR_SUCCESS);
}

}  // namespace
