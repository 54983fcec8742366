// The credential cipher front end: DES and AES texts in their buffers, the
// encryption settings, and the per-printer key texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <standin/control.h>
#include <win/windows.h>
#include <win/winspool.h>

#include "crypt_text.h"
#include "printer_machine.h"
#include "testing/driver_fixture.h"
#include "testing/xdt_fixture.h"

namespace {

// The pass phrase given to Crypt_AesDecryptString with key id 0 in the test where the printer
// holds no init data. That test shows Crypt_EncryptText ciphers under this phrase when no printer
// key text exists.
constexpr char kDefaultPhrase[] = "47193528604718395260";

using Bytes = std::vector<BYTE>;

// Returns a zero-filled buffer of size bytes with the text copied to its start, without the
// terminator. For example, Buffer("ab", 4) gives 'a', 'b', 0, 0. The zero fill supplies the end,
// so size must be at least strlen(text).
Bytes Buffer(const char *text, size_t size) {
  Bytes b(size, 0);
  memcpy(b.data(), text, strlen(text));
  return b;
}

// Reads the buffer as a C string but stops at b.size() when no zero byte is found. A buffer
// cleared to zeros gives "", and one full of letters gives all its bytes and no more.
std::string TextOf(const Bytes &b) { return std::string(reinterpret_cast<const char *>(b.data()), strnlen(reinterpret_cast<const char *>(b.data()), b.size())); }

// The key text the printer's "InitDataBackup" of these bytes gives.
std::string KeyTextOf(const Bytes &data) {
  // Each of the 10 pairs data[i] and data[size-1-i] is added with wrap at 256 and written as two
  // upper-case hex digits, giving 20 characters. snprintf puts its last zero at index 20, so the
  // array needs at least 21 bytes and data at least 10.
  char text[CRYPT_KEY_TEXT_SIZE];
  for (size_t i = 0; i < 10; ++i) snprintf(text + 2 * i, 3, "%02X", BYTE(data[i] + data[data.size() - 1 - i]));
  return text;
}

// Two printers with the installed key material and the shipped settings.
class CryptTextTest : public PrinterMachineTest {
 protected:
  // The key file is loaded and checked before any cipher call. Kept key texts are forgotten before
  // the printers are added, so a text kept by an earlier test under the same printer name cannot
  // be reused.
  void SetUp() override {
    PrinterMachineTest::SetUp();
    ASSERT_TRUE(Crypt_SetKeyFile(WinPath(TestBinDir() + "/TAVLIN_K.KEY").c_str()));
    ASSERT_EQ(Crypt_GetKeyStatus(), CRYPT_KEYS_OK);
    Crypt_ForgetPrinterKeyTexts();
    ASSERT_TRUE(AddPrinter(u"Printer A", u"LPT1:"));
    ASSERT_TRUE(AddPrinter(u"Printer B", u"LPT2:"));
    hA_ = OpenAll(u"Printer A");
    hB_ = OpenAll(u"Printer B");
  }
  // Undoes SetUp in reverse: handles, then kept key texts, then settings back to their reset
  // values, then the key file. Each test therefore starts with nothing kept and with default
  // settings.
  void TearDown() override {
    if (hA_) ClosePrinter(hA_);
    if (hB_) ClosePrinter(hB_);
    Crypt_ForgetPrinterKeyTexts();
    Crypt_ResetEncryptionSettings();
    Crypt_SetKeyFile(nullptr);
    PrinterMachineTest::TearDown();
  }

  // Writes the bytes as REG_BINARY under CRYPT_INIT_DATA_NAME. An ASSERT in this void helper only
  // leaves the helper, so the calling test goes on.
  static void SetInitData(HANDLE h, const Bytes &data) {
    ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(CRYPT_INIT_DATA_NAME), REG_BINARY, const_cast<BYTE *>(data.data()),
                              static_cast<DWORD>(data.size())),
              DWORD(ERROR_SUCCESS));
  }
  // b[i] = start + 7*i modulo 256; for example, Counting(3, 250) gives 250, 1, 8. Different start
  // values give different key texts, as checked before the cipher comparisons below.
  static Bytes Counting(size_t n, BYTE start) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = BYTE(start + 7 * i);
    return b;
  }
  // Maps a false return from Crypt_GetPrinterKeyText to "(none)", so tests can compare a missing
  // key text and a present one as strings.
  static std::string KeyText(HANDLE h) {
    char text[CRYPT_KEY_TEXT_SIZE] = {};
    return Crypt_GetPrinterKeyText(h, text) ? std::string(text) : std::string("(none)");
  }

  // Set by SetUp; TearDown closes only handles that are not null.
  HANDLE hA_ = nullptr, hB_ = nullptr;
};

// ===========================================================================
// Settings
// ===========================================================================

TEST_F(CryptTextTest, EncryptionSettingsFromTheDeviceDescription) {
  // Each case names a source, or null for the shipped file, and the mode, key id and model id
  // expected after reading it.
  struct Case {
    const char *what;
    const char *source;  // null: the shipped file
    CryptSettings expected;
  } cases[] = {
      {"shipped model", nullptr, {CRYPT_MODE_AES, 6, 0}},
      {"keys and values ignore case",
       "section UI_Encryption table\n  encryption = des\n  ENCKEYID = 3\n  modelid = 46\nend\n",
       {CRYPT_MODE_DES, 3, 46}},
      {"another cipher is none", "section UI_Encryption table\n  Encryption = AES256\nend\n", {CRYPT_MODE_NONE, 1, 0}},
      {"a value that is no number keeps the setting",
       "section UI_Encryption table\n  EncKeyID = 7x\n  ModelID =\nend\n", {CRYPT_MODE_NONE, 1, 0}},
      {"other rows are ignored", "section UI_Encryption table\n  Cipher = DES\n  KeyID = 4\nend\n",
       {CRYPT_MODE_NONE, 1, 0}},
      {"missing section", "section Other table\n  Encryption = DES\nend\n", {CRYPT_MODE_NONE, 1, 0}},
  };
  // Settings are reset before each case. A source the reader rejects therefore leaves
  // {CRYPT_MODE_NONE, 1, 0}, which is simply the reset state.
  for (const Case &c : cases) {
    Crypt_ResetEncryptionSettings();
    XdtFile *pFile = nullptr;
    if (c.source) {
      std::string path = HomeDir() + "/settings.xdt";
      ASSERT_TRUE(WriteXdtFixture(path, c.source));
      pFile = OpenXdtFile(path);
    } else {
      pFile = OpenShippedXdt();
    }
    ASSERT_NE(pFile, nullptr);
    // Crypt_ReadEncryptionSettings writes the global g_CryptSettings that Crypt_EncryptText reads.
    // The tests below set that global directly instead of reading a file.
    Crypt_ReadEncryptionSettings(pFile);
    Xdt_Close(pFile);
    EXPECT_EQ(g_CryptSettings.EncryptionMode, c.expected.EncryptionMode) << c.what;
    EXPECT_EQ(g_CryptSettings.nKeyId, c.expected.nKeyId) << c.what;
    EXPECT_EQ(g_CryptSettings.nModelId, c.expected.nModelId) << c.what;
  }
  // The last case left key id 1; a null file must not change it.
  Crypt_ReadEncryptionSettings(nullptr);  // nothing to read, nothing changes
  EXPECT_EQ(g_CryptSettings.nKeyId, 1);
}

// ===========================================================================
// DES (mode 1)
// ===========================================================================

TEST_F(CryptTextTest, DesTextIsFilledWithPlusAndRoundTrips) {
  g_CryptSettings = {CRYPT_MODE_DES, 6, 0};
  // 81 bytes hold the 72-byte cipher text, the zero after it, and spare bytes that decryption must
  // clear.
  Bytes buffer = Buffer("pass123456", 81);
  ASSERT_EQ(Crypt_EncryptText(hA_, buffer.data(), int(buffer.size())), CRYPT_DES_CIPHER_LEN);
  EXPECT_EQ(buffer[72], 0);

  // Deciphered as it stands: the password, 54 '+', then the pad block.
  Bytes raw(buffer.begin(), buffer.begin() + 72);
  // Deciphering the 72 bytes directly (TRUE flag, key id 6, model 0) shows the plain layout. The
  // 10-character password and 54 '+' fill the first 64 bytes, and the last 8 bytes are the pad
  // block.
  ASSERT_TRUE(Crypt_DesDecrypt(raw.data(), 72, TRUE, 6, 0));
  EXPECT_EQ(std::string(reinterpret_cast<char *>(raw.data()), 64), "pass123456" + std::string(54, '+'));

  // Returns the password length, 10, with the '+' fill dropped. The loop below checks that every
  // byte from 10 to 80 is then zero, across the whole buffer and not only the cipher bytes.
  EXPECT_EQ(Crypt_DecryptText(hA_, buffer.data(), 72, int(buffer.size())), 10);
  EXPECT_EQ(TextOf(buffer), "pass123456");
  for (size_t i = 10; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0) << i;
}

// Because '+' is the fill, decryption ends the password at its first '+'. So "ab+cd" comes back as
// "ab", length 2.
TEST_F(CryptTextTest, DesPasswordIsCutAtItsFirstPlus) {
  g_CryptSettings = {CRYPT_MODE_DES, 6, 0};
  Bytes buffer = Buffer("ab+cd", 73);
  ASSERT_EQ(Crypt_EncryptText(hA_, buffer.data(), 73), 72);
  EXPECT_EQ(Crypt_DecryptText(hA_, buffer.data(), 72, 73), 2);
  EXPECT_EQ(TextOf(buffer), "ab");
}

// Crypt_DesEncryptText needs 73 bytes: the 72 cipher bytes and a zero after them.
TEST_F(CryptTextTest, DesNeedsRoomForTheZeroAfterTheCipherText) {
  g_CryptSettings = {CRYPT_MODE_DES, 6, 0};
  // 72 bytes followed by a guard: refused, nothing written.
  Bytes memory = Buffer("secret", 80);
  // Bytes 72 to 79 are set to 0xEE as a guard, to show exactly which bytes a call writes.
  memset(memory.data() + 72, 0xEE, 8);
  Bytes before = memory;
  // A 72-byte size is refused with 0, and the comparison shows the plain text itself was not
  // touched either.
  EXPECT_EQ(Crypt_DesEncryptText(memory.data(), 72), 0);
  EXPECT_EQ(memory, before);
  // 73 bytes: the cipher text and a zero after it, the guard untouched.
  EXPECT_EQ(Crypt_DesEncryptText(memory.data(), 73), 72);
  EXPECT_EQ(memory[72], 0);
  EXPECT_EQ(Bytes(memory.begin() + 73, memory.end()), Bytes(7, 0xEE));
  // A text longer than 64 characters keeps its first 64.
  Bytes longText = Buffer(std::string(70, 'x').c_str(), 81);
  // 70 'x' exceed the 64 plain bytes of the DES layout, so decryption gives back 64 characters.
  ASSERT_EQ(Crypt_DesEncryptText(longText.data(), 81), 72);
  EXPECT_EQ(Crypt_DecryptText(hA_, longText.data(), 72, 81), 64);
}

TEST_F(CryptTextTest, DamagedCipherTextsGiveZero) {
  g_CryptSettings = {CRYPT_MODE_DES, 6, 0};
  // A cipher length beyond the buffer.
  Bytes buffer = Buffer("x", 73);
  ASSERT_EQ(Crypt_EncryptText(hA_, buffer.data(), 73), 72);
  // A cipher length of 80 is larger than the 73-byte buffer, and the next line passes length 0;
  // both give 0.
  EXPECT_EQ(Crypt_DecryptText(hA_, buffer.data(), 80, 73), 0);
  EXPECT_EQ(Crypt_DecryptText(hA_, buffer.data(), 0, 73), 0);
  // Cipher text that deciphers to 72 letters without an end: the buffer is cleared.
  Bytes letters(72, 'A');
  int cb = 0;
  // Enciphering the 72 'A' raw (FALSE flag, no '+' fill) yields plain text with neither '+' nor
  // zero. Crypt_DecryptText rejects it and zeroes all 72 bytes.
  ASSERT_TRUE(Crypt_DesEncrypt(letters.data(), 72, FALSE, &cb, 6, 0));
  EXPECT_EQ(Crypt_DecryptText(hA_, letters.data(), 72, 72), 0);
  EXPECT_EQ(letters, Bytes(72, 0));

  g_CryptSettings = {CRYPT_MODE_AES, 6, 0};
  // "abc" pads to a single 16-byte AES block.
  Bytes aes = Buffer("abc", 32);
  ASSERT_EQ(Crypt_EncryptText(hA_, aes.data(), 32), 16);
  EXPECT_EQ(Crypt_DecryptText(hA_, aes.data(), 20, 32), 0);  // not whole blocks
  EXPECT_EQ(Crypt_DecryptText(hA_, aes.data(), 32, 16), 0);  // beyond the buffer
  EXPECT_EQ(Crypt_DecryptText(hA_, nullptr, 16, 32), 0);
}

// ===========================================================================
// AES (mode 2) and none (mode 0)
// ===========================================================================

TEST_F(CryptTextTest, AesGivesWholeBlocksAndRoundTrips) {
  g_CryptSettings = {CRYPT_MODE_AES, 6, 0};
  // The lengths sit around the 16-byte block edges. padded = (n/16 + 1) * 16 always leaves at
  // least one byte free: n = 0 or 15 gives 16, n = 16 gives 32, and n = 47 gives 48.
  for (size_t n : {0, 1, 15, 16, 17, 31, 47}) {
    std::string text(n, 'k');
    int padded = int(n / 16 + 1) * 16;
    // One byte short of the padded length: refused, the text as it was.
    Bytes small = Buffer(text.c_str(), size_t(padded - 1));
    // Skips n = 15, 31 and 47, where a buffer one byte short of padded has no room past the text.
    if (n < small.size()) {
      Bytes before = small;
      // One byte short of the padded length is refused with 0, and the text is left as it was.
      EXPECT_EQ(Crypt_EncryptText(hA_, small.data(), int(small.size())), 0) << n;
      EXPECT_EQ(small, before) << n;
    }
    Bytes buffer = Buffer(text.c_str(), size_t(padded));
    ASSERT_EQ(Crypt_EncryptText(hA_, buffer.data(), padded), padded) << n;
    EXPECT_EQ(Crypt_DecryptText(hA_, buffer.data(), padded, padded), int(n)) << n;
    EXPECT_EQ(TextOf(buffer), text) << n;
  }
}

// In mode none, every call returns the text length, 5, and the buffer stays unchanged. This holds
// for both the mode-following calls and the Aes-named calls.
TEST_F(CryptTextTest, ModeNoneLeavesTheText) {
  g_CryptSettings = {CRYPT_MODE_NONE, 6, 0};
  Bytes buffer = Buffer("plain", 16);
  Bytes before = buffer;
  EXPECT_EQ(Crypt_EncryptText(hA_, buffer.data(), 16), 5);
  EXPECT_EQ(Crypt_DecryptText(hA_, buffer.data(), 5, 16), 5);
  EXPECT_EQ(Crypt_EncryptTextAes(hA_, buffer.data(), 16), 5);
  EXPECT_EQ(Crypt_DecryptTextAes(hA_, buffer.data(), 5, 16), 5);
  EXPECT_EQ(buffer, before);
}

TEST_F(CryptTextTest, AesFormInDesModeUsesKeyIdOne) {
  g_CryptSettings = {CRYPT_MODE_DES, 6, 0};
  Bytes buffer = Buffer("interim value", 32);
  // In DES mode, Crypt_EncryptTextAes still gives AES blocks: 13 characters pad to 16 bytes, not
  // 72.
  ASSERT_EQ(Crypt_EncryptTextAes(hA_, buffer.data(), 32), 16);  // AES blocks, not the DES 72
  Bytes copy = buffer;
  // Deciphering a copy with a null phrase, key id 1 and model 0 succeeds. This shows the Aes form
  // uses key id 1, not the settings' 6.
  EXPECT_EQ(Crypt_AesDecryptString(copy.data(), 16, 32, nullptr, 1, 0), 13);
  EXPECT_EQ(TextOf(copy), "interim value");
  EXPECT_EQ(Crypt_DecryptTextAes(hA_, buffer.data(), 16, 32), 13);
  EXPECT_EQ(TextOf(buffer), "interim value");
}

// ===========================================================================
// Key id 0: the printer's key text
// ===========================================================================

TEST_F(CryptTextTest, WithoutPrinterDataTheDefaultPassPhraseIsUsed) {
  // Key id 0 selects the printer's key text. No init data has been set, so there is none.
  g_CryptSettings = {CRYPT_MODE_AES, 0, 0};
  EXPECT_EQ(KeyText(hA_), "(none)");
  Bytes buffer = Buffer("department", 32);
  ASSERT_EQ(Crypt_EncryptText(hA_, buffer.data(), 32), 16);
  EXPECT_EQ(Crypt_AesDecryptString(buffer.data(), 16, 32, kDefaultPhrase, 0, 0), 10);
  EXPECT_EQ(TextOf(buffer), "department");
}

TEST_F(CryptTextTest, InitDataBackupIsUsedFrom42Bytes) {
  g_CryptSettings = {CRYPT_MODE_AES, 0, 0};
  struct Case {
    size_t size;
    bool used;
  } cases[] = {{40, false}, {41, false}, {42, true}, {64, true}};
  for (const Case &c : cases) {
    // Each case forgets the kept text. Otherwise the first derived text would persist, as the
    // later check after changing a printer's data shows.
    Crypt_ForgetPrinterKeyTexts();
    // Starting at the size makes each case's bytes different.
    Bytes data = Counting(c.size, BYTE(c.size));
    SetInitData(hA_, data);
    EXPECT_EQ(KeyText(hA_), c.used ? KeyTextOf(data) : "(none)") << c.size;
  }
  // 64 bytes: bytes 0..9 with 63..54.
  Bytes data = Counting(64, 0xF0);
  Crypt_ForgetPrinterKeyTexts();
  SetInitData(hA_, data);
  // With Counting(64, 0xF0), each pair sums to 2*0xF0 + 7*63 = 921, which is 0x99 modulo 256. The
  // expected text is therefore "99" repeated ten times.
  std::string expected;
  for (int i = 0; i < 10; ++i) {
    char hex[3];
    snprintf(hex, sizeof hex, "%02X", BYTE(data[i] + data[63 - i]));
    expected += hex;
  }
  EXPECT_EQ(KeyText(hA_), expected);
  // Key ids other than 0 have no printer key text.
  g_CryptSettings.nKeyId = 6;
  EXPECT_EQ(KeyText(hA_), "(none)");
}

TEST_F(CryptTextTest, EachPrinterKeepsItsOwnKeyText) {
  g_CryptSettings = {CRYPT_MODE_AES, 0, 0};
  Bytes dataA = Counting(64, 1), dataB = Counting(64, 2);
  SetInitData(hA_, dataA);
  SetInitData(hB_, dataB);
  ASSERT_NE(KeyTextOf(dataA), KeyTextOf(dataB));
  EXPECT_EQ(KeyText(hA_), KeyTextOf(dataA));
  // Key texts are kept per printer: B's derived text is not A's.
  EXPECT_EQ(KeyText(hB_), KeyTextOf(dataB));  // not the text kept for A

  // Each printer's cipher text deciphers under its own key text only.
  Bytes forA = Buffer("same password", 32), forB = forA;
  ASSERT_EQ(Crypt_EncryptText(hA_, forA.data(), 32), 16);
  ASSERT_EQ(Crypt_EncryptText(hB_, forB.data(), 32), 16);
  // The same password under the two printers' key texts gives different cipher texts.
  EXPECT_NE(forA, forB);
  Bytes check = forB;
  EXPECT_EQ(Crypt_AesDecryptString(check.data(), 16, 32, KeyTextOf(dataB).c_str(), 0, 0), 13);
  EXPECT_EQ(Crypt_DecryptText(hA_, forA.data(), 16, 32), 13);
  EXPECT_EQ(TextOf(forA), "same password");

  // A value changed behind the library's back: the kept text stays for the
  // process; a library that forgets derives the new one. The same printer
  // opened again by another name form is the same printer.
  SetInitData(hA_, Counting(64, 3));
  // The kept text stays until it is forgotten, even though A's init data changed.
  EXPECT_EQ(KeyText(hA_), KeyTextOf(dataA));
  // The lower-case name opens the same printer, so the same kept text comes back.
  HANDLE hAgain = OpenAll(u"printer a");
  EXPECT_EQ(KeyText(hAgain), KeyTextOf(dataA));
  ClosePrinter(hAgain);
  Crypt_ForgetPrinterKeyTexts();
  // After forgetting, the text is derived again from the changed data, Counting(64, 3).
  EXPECT_EQ(KeyText(hA_), KeyTextOf(Counting(64, 3)));
}

TEST_F(CryptTextTest, SetUIAesKeyInfoWritesFourGuids) {
  // Key ids other than 0 write nothing.
  g_CryptSettings = {CRYPT_MODE_AES, 6, 0};
  // With key id 6, the call returns false and writes no value; the size query then reports
  // ERROR_FILE_NOT_FOUND.
  EXPECT_FALSE(Crypt_SetUIAesKeyInfo(hA_));
  DWORD type = 0, cb = 0;
  EXPECT_EQ(GetPrinterDataW(hA_, const_cast<LPWSTR>(CRYPT_INIT_DATA_NAME), &type, nullptr, 0, &cb),
            DWORD(ERROR_FILE_NOT_FOUND));

  g_CryptSettings = {CRYPT_MODE_AES, 0, 0};
  // Init data is set first, so an old key text is kept to compare against.
  SetInitData(hA_, Counting(64, 9));
  std::string old = KeyText(hA_);
  ASSERT_TRUE(Crypt_SetUIAesKeyInfo(hA_));
  // The 128-byte buffer is larger than the expected value; cb is checked against
  // CRYPT_INIT_DATA_SIZE afterwards.
  Bytes data(128);
  ASSERT_EQ(GetPrinterDataW(hA_, const_cast<LPWSTR>(CRYPT_INIT_DATA_NAME), &type, data.data(), 128, &cb),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(type, DWORD(REG_BINARY));
  ASSERT_EQ(cb, DWORD(CRYPT_INIT_DATA_SIZE));
  data.resize(cb);
  // The writer enciphers with the new value's key text from now on.
  EXPECT_EQ(KeyText(hA_), KeyTextOf(data));
  EXPECT_NE(KeyText(hA_), old);
  // A second call makes other GUIDs.
  ASSERT_TRUE(Crypt_SetUIAesKeyInfo(hA_));
  Bytes again(64);
  ASSERT_EQ(GetPrinterDataW(hA_, const_cast<LPWSTR>(CRYPT_INIT_DATA_NAME), &type, again.data(), 64, &cb),
            DWORD(ERROR_SUCCESS));
  EXPECT_NE(again, data);
}

}  // namespace
