// The printer-wide part in the printer's data: written as two REG_BINARY
// values of 1,024 and 220 bytes, read back only whole.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <standin/control.h>

#include "private_devmode.h"
#include "testing/standin_fixture.h"

namespace {

class PrivateDevModeTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    Standin_SetAdministrator(TRUE);
    ASSERT_TRUE(Standin_SetPrinterDriverDirectory(TestBinDirWin().c_str()));
    DRIVER_INFO_2W driver = {3, const_cast<LPWSTR>(u"ZT7210 PCL XL"), nullptr, const_cast<LPWSTR>(u"TAVLIN_X.DLL"),
                             const_cast<LPWSTR>(u"TAVLIN_D.XDT"), const_cast<LPWSTR>(u"TAVLIN_C.DLL")};
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&driver)));
    PRINTER_INFO_2W info = {};
    info.pPrinterName = const_cast<LPWSTR>(u"P1");
    info.pPortName = const_cast<LPWSTR>(u"LPT1:");
    info.pDriverName = const_cast<LPWSTR>(u"ZT7210 PCL XL");
    info.pPrintProcessor = const_cast<LPWSTR>(u"winprint");
    // The printer without its driver's set-up: its data is the tests' own.
    Standin_SetLibraryMissing(u"TAVLIN_C.DLL", TRUE);
    printer_ = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    Standin_SetLibraryMissing(u"TAVLIN_C.DLL", FALSE);
    ASSERT_NE(printer_, nullptr);
    settings_.resize(sizeof(JobSettings));
    for (size_t i = 0; i < sizeof(DevDMode); ++i) Block()[i] = static_cast<BYTE>(i * 7 + 1);
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
    StandinTest::TearDown();
  }
  JobSettings *Settings() { return reinterpret_cast<JobSettings *>(settings_.data()); }
  BYTE *Block() { return settings_.data() + offsetof(JobSettings, DevDM); }
  std::vector<BYTE> Value(LPCWSTR name, DWORD *type) {
    DWORD cb = 0;
    GetPrinterDataW(printer_, const_cast<LPWSTR>(name), type, nullptr, 0, &cb);
    std::vector<BYTE> data(cb);
    if (GetPrinterDataW(printer_, const_cast<LPWSTR>(name), type, data.data(), cb, &cb) != ERROR_SUCCESS) data.clear();
    return data;
  }
  void Set(LPCWSTR name, DWORD cb) {
    std::vector<BYTE> data(cb, 0x44);
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_BINARY, data.data(), cb), DWORD(ERROR_SUCCESS));
  }

  HANDLE printer_ = nullptr;
  std::vector<BYTE> settings_;
};

TEST_F(PrivateDevModeTest, WritesTwoBinaryValuesAndReadsThemBack) {
  ASSERT_TRUE(Odm_WritePrivateDevMode(Settings(), printer_, u"P1"));
  DWORD type1 = 0, type2 = 0;
  std::vector<BYTE> part1 = Value(u"Private DevMode01", &type1), part2 = Value(u"Private DevMode02", &type2);
  EXPECT_EQ(type1, DWORD(REG_BINARY));
  EXPECT_EQ(type2, DWORD(REG_BINARY));
  ASSERT_EQ(part1.size(), 1024u);
  ASSERT_EQ(part2.size(), 220u);
  EXPECT_EQ(memcmp(part1.data(), Block(), 1024), 0);
  EXPECT_EQ(memcmp(part2.data(), Block() + 1024, 220), 0);

  DevDMode read;
  memset(&read, 0, sizeof(read));
  ASSERT_TRUE(Odm_ReadPrivateDevMode(printer_, &read));
  EXPECT_EQ(memcmp(&read, Block(), sizeof(read)), 0);
}

TEST_F(PrivateDevModeTest, AFailedWriteStopsAtOnce) {
  Standin_FailPrinterDataWrites(1, 0);
  SetLastError(0);
  EXPECT_FALSE(Odm_WritePrivateDevMode(Settings(), printer_, u"P1"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CANTWRITE));
  DWORD type = 0;
  EXPECT_TRUE(Value(u"Private DevMode01", &type).empty());
  EXPECT_TRUE(Value(u"Private DevMode02", &type).empty());
  EXPECT_FALSE(Odm_WritePrivateDevMode(nullptr, printer_, u"P1"));
}

TEST_F(PrivateDevModeTest, OnlyAWholePairIsRead) {
  struct Case {
    const char *what;
    DWORD cb1, cb2;  // 0: value missing
    BOOL result;
  };
  const Case cases[] = {{"whole", 1024, 220, TRUE},        {"second missing", 1024, 0, FALSE},
                        {"first missing", 0, 220, FALSE},  {"first short", 1023, 220, FALSE},
                        {"second short", 1024, 219, FALSE}, {"second long", 1024, 221, FALSE},
                        {"first long", 1025, 220, FALSE}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"Private DevMode01"));
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"Private DevMode02"));
    if (c.cb1) Set(u"Private DevMode01", c.cb1);
    if (c.cb2) Set(u"Private DevMode02", c.cb2);
    DevDMode read;
    memset(&read, 0x99, sizeof(read));
    EXPECT_EQ(Odm_ReadPrivateDevMode(printer_, &read), c.result);
    const BYTE *bytes = reinterpret_cast<const BYTE *>(&read);
    EXPECT_EQ(bytes[0], c.result ? 0x44 : 0x99);  // untouched unless whole
    EXPECT_EQ(bytes[sizeof(read) - 1], c.result ? 0x44 : 0x99);
  }
  EXPECT_FALSE(Odm_ReadPrivateDevMode(printer_, nullptr));
}

}  // namespace
