// The rendering library's spooler and per-user key lookups and its text
// conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "jobset_fixture.h"
#include "job/spooler_lookup.h"

namespace {

constexpr char16_t kOwnerSid[] = u"S-1-5-21-10-20-30-1200";

class SpoolerLookupTest : public RenderSettingsTest {
 protected:
  // Starts a job on P1 while this computer is called pszSubmitter.
  DWORD SubmitJob(LPCWSTR pszSubmitter) {
    EXPECT_TRUE(Standin_SetComputerName(pszSubmitter));
    DOC_INFO_1W doc = {const_cast<LPWSTR>(u"doc"), nullptr, const_cast<LPWSTR>(u"RAW")};
    return StartDocPrinterW(Open(), 1, reinterpret_cast<LPBYTE>(&doc));
  }
  static bool KeyExists(HKEY hRoot, const std::u16string &path) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(hRoot, path.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    RegCloseKey(h);
    return true;
  }
};

TEST_F(SpoolerLookupTest, PrinterKeyNameFollowsTheJobsSubmittingMachine) {
  AddPrinter(kJobsetPrinter);
  struct Case {
    const char16_t *submitter;  // this computer's name when the job was started
    bool knownJob;
    const char16_t *expected;   // with this computer called HOST
  } cases[] = {
      {u"HOST", true, u"P1"},
      {u"CLIENT7", true, u"HOST\\P1"},
      {u"host", true, u"HOST\\P1"},  // letter case counts
      {u"CLIENT7", false, u"P1"},    // a job that cannot be read is this machine's
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.submitter, c.submitter + std::char_traits<char16_t>::length(c.submitter)));
    DWORD dwJob = SubmitJob(c.submitter);
    ASSERT_NE(dwJob, 0u) << GetLastError();
    ASSERT_TRUE(Standin_SetComputerName(u"HOST"));
    WCHAR szKey[REG_JOB_KEY_NAME_CCH];
    EXPECT_EQ(Reg_GetJobPrinterKeyName(kJobsetPrinter, Open(), c.knownJob ? dwJob : dwJob + 100, szKey,
                                       REG_JOB_KEY_NAME_CCH),
              DWORD(ERROR_SUCCESS));
    EXPECT_EQ(std::u16string(szKey), c.expected);
  }
  // No machine at all: no prefix; a name already carrying this machine keeps it.
  WCHAR szKey[REG_JOB_KEY_NAME_CCH];
  EXPECT_EQ(Reg_QualifyPrinterKeyName(u"P1", nullptr, szKey, REG_JOB_KEY_NAME_CCH), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(std::u16string(szKey), u"P1");
  EXPECT_EQ(Reg_QualifyPrinterKeyName(u"HOST\\P1", u"CLIENT7", szKey, REG_JOB_KEY_NAME_CCH), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(std::u16string(szKey), u"HOST\\P1");
}

TEST_F(SpoolerLookupTest, UserKeyIsTheJobOwnersAndOpenOnlyCreatesNothing) {
  const std::u16string path = u"Software\\Co\\Drv\\P1";
  const std::u16string ownerKey = std::u16string(kOwnerSid) + u"\\" + path;
  // The thread runs for the job's owner.
  std::thread([&] {
    ASSERT_TRUE(Standin_ImpersonateUser(u"owner", kOwnerSid, FALSE));
    HKEY h = nullptr;
    EXPECT_NE(Reg_OpenUserKey(FALSE, path.c_str(), &h), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(Reg_OpenUserKey(TRUE, path.c_str(), &h), DWORD(ERROR_SUCCESS));
    RegCloseKey(h);
    h = nullptr;
    EXPECT_EQ(Reg_OpenUserKey(FALSE, path.c_str(), &h), DWORD(ERROR_SUCCESS));
    RegCloseKey(h);
  }).join();
  EXPECT_TRUE(KeyExists(HKEY_USERS, ownerKey));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, path));

  // Without a token the current user's hive serves.
  ASSERT_TRUE(Standin_ImpersonateUser(u"owner", kOwnerSid, FALSE));
  Standin_SetNoToken(TRUE);
  HKEY h = nullptr;
  EXPECT_NE(Reg_OpenUserKey(FALSE, u"Software\\Other", &h), DWORD(ERROR_SUCCESS));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, u"Software\\Other"));
  EXPECT_EQ(Reg_OpenUserKey(TRUE, u"Software\\Other", &h), DWORD(ERROR_SUCCESS));
  RegCloseKey(h);
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, u"Software\\Other"));
  Standin_SetNoToken(FALSE);
  Standin_RevertImpersonation();
  EXPECT_EQ(Reg_OpenUserKey(TRUE, path.c_str(), nullptr), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(SpoolerLookupTest, PrinterInfoItemsAreCutToTheDestination) {
  std::vector<BYTE> block = DefaultBlock();
  AddPrinter(kJobsetPrinter, &Settings(block)->DriverDM.dmPublic);
  struct Case {
    const char16_t *printer;
    int item;
    DWORD cbDest;
    BOOL expected;
    const char16_t *text;  // expected text, or null
  } cases[] = {
      {kJobsetPrinter, PRINTER_ITEM_DRIVER_NAME, 520, TRUE, kJobsetDriver},
      {kJobsetPrinter, PRINTER_ITEM_DRIVER_NAME2, 520, TRUE, kJobsetDriver},
      {kJobsetPrinter, PRINTER_ITEM_PRINT_PROCESSOR, 520, TRUE, u"winprint"},
      {kJobsetPrinter, PRINTER_ITEM_PORT_NAME, 520, TRUE, u"LPT1:"},
      {kJobsetPrinter, PRINTER_ITEM_PORT_NAME, 6, TRUE, u"LP"},  // two characters and a terminator
      {kJobsetPrinter, PRINTER_ITEM_PRINTER_NAME, 520, TRUE, u"P1"},
      {kJobsetPrinter, PRINTER_ITEM_ATTRIBUTES, 4, TRUE, nullptr},
      {kJobsetPrinter, PRINTER_ITEM_ATTRIBUTES, 3, FALSE, nullptr},
      {kJobsetPrinter, 5, 520, FALSE, nullptr},
      {kJobsetPrinter, PRINTER_ITEM_PRINTER_NAME, 4, TRUE, u"P"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.item);
    std::vector<BYTE> dest(c.cbDest, 0xCD);
    EXPECT_EQ(Reg_GetPrinterInfoItem(Open(c.printer), dest.data(), c.cbDest, c.item), c.expected);
    if (!c.expected) {
      EXPECT_EQ(dest, std::vector<BYTE>(c.cbDest, 0));
    }
    if (c.text) {
      EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(dest.data())), c.text);
    }
    // Behind the item the destination is zero, whatever it held before.
    if (c.expected) {
      const size_t cbItem = c.text ? (std::u16string(c.text).size() + 1) * sizeof(char16_t) : sizeof(DWORD);
      EXPECT_EQ(std::vector<BYTE>(dest.begin() + cbItem, dest.end()), std::vector<BYTE>(c.cbDest - cbItem, 0));
    }
  }
  // The DEVMODE: dmSize + dmDriverExtra bytes, or only the destination's size.
  std::vector<BYTE> dm(sizeof(DriverDevMode) + 16, 0xCD);
  ASSERT_TRUE(Reg_GetPrinterInfoItem(Open(), dm.data(), DWORD(dm.size()), PRINTER_ITEM_DEVMODE));
  EXPECT_EQ(memcmp(dm.data(), block.data(), sizeof(DriverDevMode)), 0);
  EXPECT_EQ(std::vector<BYTE>(dm.begin() + sizeof(DriverDevMode), dm.end()), std::vector<BYTE>(16, 0));  // cleared, not copied
  std::vector<BYTE> small(100, 0xCD);
  ASSERT_TRUE(Reg_GetPrinterInfoItem(Open(), small.data(), 100, PRINTER_ITEM_DEVMODE));
  EXPECT_EQ(memcmp(small.data(), block.data(), 100), 0);
  // A printer without a DEVMODE has no item 10.
  AddPrinter(u"P2");
  std::vector<BYTE> none(sizeof(DriverDevMode), 0xCD);
  EXPECT_FALSE(Reg_GetPrinterInfoItem(Open(u"P2"), none.data(), DWORD(none.size()), PRINTER_ITEM_DEVMODE));
  EXPECT_EQ(none, std::vector<BYTE>(none.size(), 0));
}

TEST(RenderTextConversion, DestinationAlwaysEndsWithATerminator) {
  struct Case {
    const char16_t *text;
    int cchText;
    int cbDest;
    const char *expected;
  } cases[] = {
      {u"Letter", -1, 32, "Letter"},
      {u"Letter", 3, 32, "Let"},
      {u"Letter", -1, 4, "Let"},
      {u"caf\u00e9", -1, 8, "caf\xe9"},
      {u"", -1, 4, ""},
  };
  for (const Case &c : cases) {
    char dest[32];
    memset(dest, 'x', sizeof(dest));
    EXPECT_EQ(Reg_WideToAnsi(c.text, c.cchText, dest, c.cbDest, -1), int(strlen(c.expected)));
    EXPECT_STREQ(dest, c.expected);
    EXPECT_EQ(dest[c.cbDest - 1], 0);

    WCHAR wide[32];
    EXPECT_EQ(Reg_AnsiToWide(c.expected, -1, wide, 2 * c.cbDest), int(strlen(c.expected)));
    EXPECT_EQ(wide[c.cbDest - 1], 0);
  }
  WCHAR wide[4];
  EXPECT_EQ(Reg_AnsiToWide("Letter", -1, wide, sizeof(wide)), 3);
  EXPECT_EQ(std::u16string(wide), u"Let");
  EXPECT_EQ(Reg_AnsiToWide("Letter", -1, wide, 1), 0);
}

}  // namespace
