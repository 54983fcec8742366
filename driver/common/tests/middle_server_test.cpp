// The middle server's cached control description ("ControlInfo").
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <standin/control.h>
#include <win/windows.h>
#include <win/winspool.h>

#include "auth_values.h"
#include "crypt_text.h"
#include "middle_server.h"
#include "printer_machine.h"
#include "testing/driver_fixture.h"
#include "user_key.h"

namespace {

class MiddleServerCacheTest : public PrinterMachineTest {
 protected:
  void SetUp() override {
    PrinterMachineTest::SetUp();
    // The key file must be set before any save or load, since the cached texts are enciphered.
    ASSERT_TRUE(Crypt_SetKeyFile(WinPath(TestBinDir() + "/TAVLIN_K.KEY").c_str()));
    g_CryptSettings.EncryptionMode = CRYPT_MODE_AES;
    // Encryption mode and key id are process-wide settings; TearDown resets them so later tests do
    // not inherit them.
    g_CryptSettings.nKeyId = 6;
    ASSERT_TRUE(AddPrinter(u"Office", u"LPT1:"));
    hPrinter_ = OpenAll(u"Office");
    ASSERT_NE(hPrinter_, nullptr);
    // make_unique value-initializes the setting, so every field starts at zero.
    setting_ = std::make_unique<MiddleServerSetting>();
  }
  void TearDown() override {
    if (hPrinter_) ClosePrinter(hPrinter_);
    Crypt_SetKeyFile(nullptr);
    Crypt_ResetEncryptionSettings();
    PrinterMachineTest::TearDown();
  }

  // The stored value, or an empty one.
  std::vector<BYTE> Stored() {
    HKEY hKey = nullptr;
    if (!Auth_OpenMiddleServerKey(hPrinter_, &hKey)) return {};
    // 60000 bytes is more than MS_CONTROL_INFO_SIZE, so a whole value fits; a key that will not
    // open or a failed query gives an empty vector.
    std::vector<BYTE> data(60000);
    DWORD type = 0, cb = DWORD(data.size());
    if (RegQueryValueExW(hKey, MS_VALUE_CONTROL_INFO, nullptr, &type, data.data(), &cb) != ERROR_SUCCESS) cb = 0;
    RegCloseKey(hKey);
    data.resize(cb);
    return data;
  }
  // Writes raw bytes as REG_BINARY, so damaged values can be planted for loading.
  void Store(const std::vector<BYTE> &data) {
    HKEY hKey = nullptr;
    ASSERT_TRUE(Auth_OpenMiddleServerKey(hPrinter_, &hKey));
    ASSERT_EQ(RegSetValueExW(hKey, MS_VALUE_CONTROL_INFO, 0, REG_BINARY, data.data(), DWORD(data.size())),
              ERROR_SUCCESS);
    RegCloseKey(hKey);
  }
  bool Loads() {
    auto out = std::make_unique<MiddleServerSetting>();
    // The -1 stamp and the zeroed setting let a failed load be checked for writing nothing.
    int32_t nStamp = -1;
    const BOOL bLoaded = Auth_LoadControlInfo(hPrinter_, &nStamp, out.get());
    if (!bLoaded) {
      EXPECT_EQ(nStamp, -1) << "nothing is written for an absent cache";
      EXPECT_EQ(int(out->nCount), 0);
    }
    return bLoaded;
  }

  // The text in its field, unterminated when it fills it.
  static void Text(char *field, size_t cb, const std::string &text) {
    memset(field, 0, cb);
    // Copies at most cb bytes: "sixteen chars!!!" fills a 16-byte field with no terminator and
    // comes back as its first 15.
    memcpy(field, text.data(), text.size() < cb ? text.size() : cb);
  }

  HANDLE hPrinter_ = nullptr;
  std::unique_ptr<MiddleServerSetting> setting_;
};

// Twelve controls of every kind: cached with count 12 and ten entries, read
// back as they were given.
TEST_F(MiddleServerCacheTest, ControlsRoundTripThroughTheCache) {
  MiddleServerSetting &s = *setting_;
  Text(s.szName, sizeof s.szName, "Screen");
  memset(s.szTrailing, 'T', sizeof s.szTrailing);  // unterminated: ends at its width
  s.nCount = 12;
  // Twelve kinds for twelve controls, though only ten entries are cached, so Controls[10] and [11]
  // do not come back.
  const uint8_t kinds[12] = {1, 2, 3, 4, 5, 6, 9, 10, 7, 8, 1, 1};
  for (int i = 0; i < 12; ++i) {
    MiddleServerControl &c = s.Controls[i];
    c.byNumber = uint8_t(i + 1);
    c.byKind = kinds[i];
    c.byDisplayMode = 1;
    c.byRequirement = 3;
    Text(c.szKey, sizeof c.szKey, "key" + std::to_string(i));
    Text(c.szLabel, sizeof c.szLabel, "Label " + std::to_string(i));
    Text(c.szDefaultCode, sizeof c.szDefaultCode, "D" + std::to_string(i));
  }
  memset(s.Controls[0].szExplanation, 'e', sizeof s.Controls[0].szExplanation);  // unterminated, 256 bytes
  // The label filled unterminated comes back as 63 'l's, its width less one; the explanation
  // likewise comes back as 255 'e's.
  memset(s.Controls[0].szLabel, 'l', sizeof s.Controls[0].szLabel);
  Text(s.Controls[0].szText, sizeof s.Controls[0].szText, "default text");
  s.Controls[0].byCharClass = 3;
  s.Controls[0].byMinLength = 2;
  s.Controls[1].nDefault = -1234567;
  s.Controls[1].nMinimum = -5;
  s.Controls[1].nMaximum = 5;
  // 7 is stored here, but the test expects it read back as 1.
  s.Controls[2].byYesNoDefault = 7;
  Text(s.Controls[2].szFirstLabel, 32, "Yes please");
  Text(s.Controls[2].szSecondLabel, 32, "No thanks");
  s.Controls[3].nYear = 2026;
  for (int d = 0; d < 4; ++d) Text(s.Controls[3].szDate[d], 8, std::to_string(d + 1));
  Text(s.Controls[3].szZoneHours, 8, "-9");
  Text(s.Controls[3].szZoneMinutes, 8, "30");
  s.Controls[3].bySubKind = 4;
  s.Controls[3].byEmptyDashes = 1;
  Text(s.Controls[4].szFixedText, 256, "Read me");
  Text(s.Controls[5].szListDefault, 32, "b");
  s.Controls[5].byItemCount = 20;
  for (int i = 0; i < 20; ++i) {
    Text(s.Controls[5].Items[i].szKey, 32, "k" + std::to_string(i));
    // Item i's text is filled with 'a' + i % 26; item 19 gives 't', 127 of them after loading.
    memset(s.Controls[5].Items[i].szText, 'a' + i % 26, 128);  // unterminated
  }
  Text(s.Controls[6].Rule9.szDefault, 256, "rule nine");
  Text(s.Controls[6].Rule9.szText1, 32, "one");
  s.Controls[6].Rule9.byMinLength = 4;
  Text(s.Controls[7].Rule10.szText2, 16, "sixteen chars!!!");
  MiddleServerMultiList &multi = s.Controls[8].MultiList;  // kind 7: kept as it came
  multi.byNameCount = 3;
  Text(multi.szNames[0], 32, "Cost centre");
  // Name 1 stays empty and name 2 fills its 32 bytes; they load as "" and 31 'n's.
  memset(multi.szNames[2], 'n', 32);  // unterminated
  multi.byList0 = 9;
  multi.byItemCount = 20;
  for (int i = 0; i < 20; ++i) {
    Text(multi.Items[i].szKey, 32, "m" + std::to_string(i));
    Text(multi.Items[i].szText, 128, "Choice " + std::to_string(i));
  }

  // Stamp 77 is saved with the settings and returned by the load.
  ASSERT_EQ(Auth_SaveControlInfo(hPrinter_, 77, setting_.get()), ERROR_SUCCESS);
  const std::vector<BYTE> stored = Stored();
  // The value has one fixed size whatever the count.
  ASSERT_EQ(stored.size(), size_t(MS_CONTROL_INFO_SIZE));
  EXPECT_EQ(memcmp(stored.data(), "QDCI", 4), 0);
  int16_t count = 0;
  // The 16-bit count is copied out with memcpy rather than read in place; it stays 12 though ten
  // entries are stored.
  memcpy(&count, stored.data() + MS_CONTROL_INFO_COUNT, 2);
  EXPECT_EQ(count, 12);
  // Texts are enciphered: none of the plain texts is in the value.
  const std::string bytes(stored.begin(), stored.end());
  // A spot check of eight texts; finding any of them as plain bytes fails.
  for (const char *plain : {"default text", "Yes please", "Read me", "rule nine", "key3", "Label 4", "Cost centre",
                            "Choice 7"})
    EXPECT_EQ(bytes.find(plain), std::string::npos) << plain;

  auto back = std::make_unique<MiddleServerSetting>();
  int32_t nStamp = 0;
  ASSERT_TRUE(Auth_LoadControlInfo(hPrinter_, &nStamp, back.get()));
  const MiddleServerSetting &b = *back;
  EXPECT_EQ(nStamp, 77);
  EXPECT_STREQ(b.szName, "Screen");
  // 32 'T' bytes come back as 31.
  EXPECT_EQ(std::string(b.szTrailing), std::string(31, 'T'));
  EXPECT_EQ(int(b.nCount), 12);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(b.Controls[i].byNumber, i + 1);
    EXPECT_EQ(b.Controls[i].byKind, kinds[i]);
    EXPECT_EQ(b.Controls[i].byRequirement, 3);
    EXPECT_EQ(b.Controls[i].byDisplayMode, 1);
    EXPECT_EQ(std::string(b.Controls[i].szKey), "key" + std::to_string(i));
    EXPECT_EQ(std::string(b.Controls[i].szDefaultCode), "D" + std::to_string(i));
  }
  EXPECT_EQ(b.Controls[10].byKind, 0) << "only ten entries";
  EXPECT_EQ(std::string(b.Controls[0].szLabel), std::string(63, 'l'));
  EXPECT_EQ(std::string(b.Controls[0].szExplanation), std::string(255, 'e'));
  EXPECT_STREQ(b.Controls[0].szText, "default text");
  EXPECT_EQ(b.Controls[0].byCharClass, 3);
  EXPECT_EQ(b.Controls[0].byMinLength, 2);
  EXPECT_EQ(int(b.Controls[1].nDefault), -1234567);
  EXPECT_EQ(int(b.Controls[1].nMinimum), -5);
  EXPECT_EQ(int(b.Controls[1].nMaximum), 5);
  EXPECT_EQ(b.Controls[2].byYesNoDefault, 1);
  EXPECT_STREQ(b.Controls[2].szFirstLabel, "Yes please");
  EXPECT_STREQ(b.Controls[2].szSecondLabel, "No thanks");
  EXPECT_EQ(int(b.Controls[3].nYear), 2026);
  EXPECT_STREQ(b.Controls[3].szDate[3], "4");
  EXPECT_STREQ(b.Controls[3].szZoneHours, "-9");
  EXPECT_STREQ(b.Controls[3].szZoneMinutes, "30");
  EXPECT_EQ(b.Controls[3].bySubKind, 4);
  EXPECT_EQ(b.Controls[3].byEmptyDashes, 1);
  EXPECT_STREQ(b.Controls[4].szFixedText, "Read me");
  EXPECT_STREQ(b.Controls[5].szListDefault, "b");
  EXPECT_EQ(b.Controls[5].byItemCount, 20);
  EXPECT_STREQ(b.Controls[5].Items[19].szKey, "k19");
  EXPECT_EQ(std::string(b.Controls[5].Items[19].szText), std::string(127, 't'));
  EXPECT_STREQ(b.Controls[6].Rule9.szDefault, "rule nine");
  EXPECT_STREQ(b.Controls[6].Rule9.szText1, "one");
  EXPECT_EQ(b.Controls[6].Rule9.byMinLength, 4);
  EXPECT_STREQ(b.Controls[7].Rule10.szText2, "sixteen chars!!");
  const MiddleServerMultiList &m = b.Controls[8].MultiList;
  EXPECT_EQ(m.byNameCount, 3);
  EXPECT_STREQ(m.szNames[0], "Cost centre");
  EXPECT_STREQ(m.szNames[1], "");
  EXPECT_EQ(std::string(m.szNames[2]), std::string(31, 'n'));
  EXPECT_EQ(m.byList0, 9);
  EXPECT_EQ(m.byItemCount, 20);
  EXPECT_STREQ(m.Items[0].szKey, "m0");
  EXPECT_STREQ(m.Items[19].szKey, "m19");
  EXPECT_STREQ(m.Items[19].szText, "Choice 19");
}

// A value that is short, long, of another magic or version, or whose lengths
// and counts leave their fields reads as absent.
TEST_F(MiddleServerCacheTest, ADamagedCacheReadsAsAbsent) {
  // A text, a list of two items and a multiple list of two names and two items, so the cases below
  // hit length fields and counts in use.
  setting_->nCount = 3;
  setting_->Controls[0].byKind = MS_KIND_TEXT;
  setting_->Controls[1].byKind = MS_KIND_LIST;
  setting_->Controls[1].byItemCount = 2;
  setting_->Controls[2].byKind = MS_KIND_MULTI_LIST;
  setting_->Controls[2].MultiList.byNameCount = 2;
  setting_->Controls[2].MultiList.byItemCount = 2;
  ASSERT_EQ(Auth_SaveControlInfo(hPrinter_, 5, setting_.get()), ERROR_SUCCESS);
  const std::vector<BYTE> good = Stored();
  ASSERT_TRUE(Loads());
  // entry1 and entry2 are the offsets of the second and third entries.
  const size_t entry1 = MS_CONTROL_INFO_ENTRIES + MS_CONTROL_ENTRY_SIZE, entry2 = entry1 + MS_CONTROL_ENTRY_SIZE;
  // bytes overwrite the value at offset; {0xFF, 0xFF} is -1 in a 16-bit signed field, and each
  // count case writes 21.
  struct Case {
    const char *what;
    size_t offset;
    std::vector<BYTE> bytes;
    int resize;  // bytes added (negative: taken away)
  } cases[] = {
      {"54,751 bytes", 0, {}, -1},
      {"54,753 bytes", 0, {}, 1},
      {"another magic", 0, {'Q', 'D', 'C', 'X'}, 0},
      {"another version", 8, {0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"a label length beyond its field", MS_CONTROL_INFO_ENTRIES + 82, {82, 0}, 0},
      {"a negative length", MS_CONTROL_INFO_ENTRIES + 358, {0xFF, 0xFF}, 0},
      {"an oversized text length", MS_CONTROL_INFO_ENTRIES + 838, {0x00, 0x10}, 0},
      {"21 list items", entry1 + 490, {21}, 0},
      {"an item length beyond its field", entry1 + 492 + 200 + 198, {146, 0}, 0},
      {"21 names of a multiple list", entry2 + 436, {21}, 0},
      {"a name length beyond its field", entry2 + 438 + 51 + 49, {50, 0}, 0},
      {"21 items of a multiple list", entry2 + 1460, {21}, 0},
      {"a multiple list's item length beyond its field", entry2 + 1462 + 200 + 50, {50, 0}, 0},
      {"a trailing length beyond its field", 54746, {50, 0}, 0},
      {"a negative count", MS_CONTROL_INFO_COUNT, {0xFF, 0xFF}, 0},
  };
  // Each case patches a copy of the good value, then grows or shrinks it; "54,751 bytes" is the
  // good size less one, so the value is 54,752 bytes.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> data = good;
    std::copy(c.bytes.begin(), c.bytes.end(), data.begin() + long(c.offset));
    data.resize(size_t(long(data.size()) + c.resize));
    Store(data);
    // Loads also checks that the failed load left stamp and setting untouched.
    EXPECT_FALSE(Loads());
  }
  // An entry beyond the count is never read.
  std::vector<BYTE> data = good;
  // Garbage in the fourth entry, beyond the count of 3, and in the third name of a list counting
  // two, still loads.
  data[MS_CONTROL_INFO_ENTRIES + 3 * MS_CONTROL_ENTRY_SIZE + 82] = 0xEE;
  data[entry2 + 438 + 2 * 51 + 49] = 0xEE;  // the third name of two
  Store(data);
  EXPECT_TRUE(Loads());
  // After the delete the value is gone and loading fails.
  Auth_DeleteControlInfo(hPrinter_);
  EXPECT_TRUE(Stored().empty());
  EXPECT_FALSE(Loads());
  Auth_DeleteControlInfo(hPrinter_);  // nothing to delete
}

TEST_F(MiddleServerCacheTest, KeyedBelowThePrinterWithoutLeadingBackslashes) {
  // The cache and the reset flag below the printer's own key.
  ASSERT_EQ(Auth_SaveControlInfo(hPrinter_, 9, setting_.get()), ERROR_SUCCESS);
  // The flag is set twice; the later value, 1, is what is read.
  EXPECT_EQ(Auth_SetResetFlag(hPrinter_, 2), ERROR_SUCCESS);
  EXPECT_EQ(Auth_SetResetFlag(hPrinter_, 1), ERROR_SUCCESS);
  // The path the test expects below the user's key: Software, the company name, the driver, the
  // printer, then Middle Server Setting.
  const std::u16string key = u"Software\\" + std::u16string(CompanyName) + u"\\ZT7210 PCL XL\\Office\\Middle Server Setting";
  HKEY hKey = nullptr;
  ASSERT_EQ(Reg_OpenUserKey(FALSE, key.c_str(), &hKey), DWORD(ERROR_SUCCESS));
  DWORD type = 0, flag = 0, cb = sizeof flag;
  EXPECT_EQ(RegQueryValueExW(hKey, MS_VALUE_RESET_FLAG, nullptr, &type, reinterpret_cast<BYTE *>(&flag), &cb),
            ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(flag, 1u);
  cb = 0;
  // A null buffer returns only the size, which must be the fixed cache size.
  EXPECT_EQ(RegQueryValueExW(hKey, MS_VALUE_CONTROL_INFO, nullptr, &type, nullptr, &cb), ERROR_SUCCESS);
  EXPECT_EQ(cb, DWORD(MS_CONTROL_INFO_SIZE));
  RegCloseKey(hKey);

  // A connection (the stand-in's spooler has none) is keyed without its
  // leading backslashes, as the printer interface keys it; so are the stored
  // credentials.
  struct Case {
    const char16_t *printer, *subkey, *path;
  } cases[] = {
      {u"\\\\server\\queue", MS_SUBKEY, u"Software\\Co\\Drv\\server\\queue\\Middle Server Setting"},
      {u"\\\\server\\queue", AUTH_SUBKEY_AUTHENTICATION, u"Software\\Co\\Drv\\server\\queue\\Authentication"},
      {u"Office", AUTH_SUBKEY_SECURE_PRINT, u"Software\\Co\\Drv\\Office\\SecurePrint"},
  };
  for (const Case &c : cases) {
    WCHAR path[300] = {};
    // The same formatter builds the middle-server, authentication and secure-print paths, and a
    // connection name loses its two leading backslashes.
    ASSERT_TRUE(Auth_FormatPrinterSubkeyPath(u"Co", u"Drv", c.printer, c.subkey, path, 300));
    EXPECT_EQ(std::u16string(path), c.path);
  }
  WCHAR small[20];
  // "Software\Co\Drv\Office\" alone is 23 characters, more than the 20 units given, so formatting
  // returns FALSE.
  EXPECT_FALSE(Auth_FormatPrinterSubkeyPath(u"Co", u"Drv", u"Office", MS_SUBKEY, small, 20)) << "cut short";

  // Without memory nothing is written, and the result is not success.
  Auth_DeleteControlInfo(hPrinter_);
  Standin_FailAllocations(1);
  // The failed allocation surfaces as ERROR_NOT_ENOUGH_MEMORY.
  EXPECT_EQ(Auth_SaveControlInfo(hPrinter_, 1, setting_.get()), ERROR_NOT_ENOUGH_MEMORY);
  Standin_FailAllocations(0);
  EXPECT_TRUE(Stored().empty());
}

}  // namespace
