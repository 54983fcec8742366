// Job values of the header: the placeholder vocabulary and its producers,
// the per-user values read from the job owner's key, and the job value
// cipher, whose cipher texts OpenSSL computes independently.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/sha.h>

#include <standin/control.h>
#include <win/winreg.h>
#include <win/winspool.h>

#include "cipher.h"
#include "job/command_templates.h"
#include "crypt_text.h"
#include "device_lists.h"
#include "device_options.h"
#include "drender.h"
#include "inter_sheet.h"
#include "job/job_values.h"
#include "output/page_store.h"
#include "pdev.h"
#include "job/pjl_header.h"
#include "printer_setup.h"
#include "job/spooler_lookup.h"
#include "job/template_expand.h"
#include "testing/standin_fixture.h"
#include "job_fixture.h"
#include "testing/xdt_fixture.h"
#include "user_key.h"

namespace {

using Bytes = std::vector<BYTE>;

// A device record whose output is captured in a memory store, a model of
// its own and the installed key material.
class JobValuesTest : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Crypt_ResetEncryptionSettings();
    g_PjlEncryption = {1, 0};
    ASSERT_TRUE(Crypt_SetKeyFile(TestWinPath(TestBinDir() + "/TAVLIN_K.KEY").c_str()));
    ASSERT_EQ(Crypt_GetKeyStatus(), CRYPT_KEYS_OK);
  }
  void TearDown() override {
    Crypt_SetKeyFile(nullptr);
    JobTest::TearDown();
  }

  // The value of one placeholder; *result gets the expander's result.
  std::string Value(const std::string &placeholder, int *result = nullptr) {
    char value[TEMPLATE_VALUE_BUFFER] = {};
    DWORD cb = 0;
    int cipher = 0;
    const int r = Job_ExpandPlaceholder(pdev_, placeholder.c_str(), value, sizeof value, &cb, &cipher);
    if (result) *result = r;
    return r ? std::string(value, strnlen(value, sizeof value)) : std::string("<failed>");
  }
  std::string Plain(const char *key, int length = 255) {
    return Value("%s{(" + std::string(key) + ")," + std::to_string(length) + ",ANSI,NON}");
  }
};

OptionTextRow TextRow(const char *key, int value, const char *device) {
  OptionTextRow row{};
  row.dwSize = sizeof row;
  strcpy(row.szKey, key);
  row.nValue = value;
  strcpy(row.szDeviceText, device);
  return row;
}

// ---- vocabulary ------------------------------------------------------------------------

// Keys of the settings, their forms and the words they give.
TEST_F(JobValuesTest, VocabularyWordsAndForms) {
  struct Case {
    const char *placeholder;
    void (*set)(OEMDEV &);
    std::string value;
  } cases[] = {
      {"%s{(ColAdj_Brightness),4,ANSI,NON}", [](OEMDEV &o) { o.nMonoBrightness = 12; }, "+2"},
      {"%s{(ColAdj_Brightness),4,ANSI,NON}", [](OEMDEV &o) { o.nMonoBrightness = -12; }, "-2"},
      {"%s{(ColAdj_Brightness),4,ANSI,NON}", [](OEMDEV &o) { o.nMonoBrightness = 4; }, "0"},
      {"%s{(CP_Angle),4,ANSI,NON}", [](OEMDEV &o) { o.nAngle = 1; }, "0"},
      {"%s{(CP_Angle),4,ANSI,NON}", [](OEMDEV &o) { o.nAngle = 2; }, "315"},
      {"%s{(HolePunch),4,ANSI,NON}", [](OEMDEV &o) { o.bPunch = 1, o.nPunchNum = 7; }, "OFF"},
      {"%s{(HolePunch),4,ANSI,NON}", [](OEMDEV &o) { o.bPunch = 1, o.nPunchNum = 2; }, "3"},
      {"%s{(Staple),16,ANSI,NON}", [](OEMDEV &o) { o.bStaple = 1, o.nStapleMode = 6; }, "ANY2POINT"},
      {"%s{(Staple),16,ANSI,NON}", [](OEMDEV &o) { o.bStaple = 0, o.bCenterStapleFold = 1; }, "CENTER"},
      {"%s{(Duplex),4,ANSI,NON}", [](OEMDEV &o) { o.nDuplex = 3; }, "OFF"},  // booklet not made by the model
      {"%s{(Duplex),4,ANSI,NON}", [](OEMDEV &o) { o.nDuplex = 2; }, "ON"},
      {"%s{(Binding),8,ANSI,NON}", [](OEMDEV &o) { o.nBinding = 16; }, "RIGHT"},
      {"%s{(Binding),8,ANSI,NON}", [](OEMDEV &o) { o.nBinding = 6; }, "TOP"},
      {"%s{(Binding),8,ANSI,NON}", [](OEMDEV &o) { o.nBinding = 15; }, "LEFT"},
      {"%s{(Copies),4,ANSI,NON}", [](OEMDEV &o) { o.nCopies = 12; }, "12"},
      {"%s{(PBSpin),4,ANSI,NON}", [](OEMDEV &o) { o.bPerfectBinding = 1, o.nPBSpinWidth = 25; }, "25"},
      {"%s{API(PBSpin),4,ANSI,NON}", [](OEMDEV &o) { o.bPerfectBinding = 0; }, ""},  // empty in either form
      {"%s{API(PBSpin),4,ANSI,NON}", [](OEMDEV &o) { o.bPerfectBinding = 1; }, "<failed>"},
      {"%s{(PBMode),8,ANSI,NON}", [](OEMDEV &o) { o.bPerfectBinding = 1, o.nPBCoverMode = 3; }, "2IN1"},
      {"%s{(CP_Date),8,ANSI,NON}", [](OEMDEV &o) { o.bTimeDate = 0; }, "<failed>"},
      {"%s{(CP_Date),8,ANSI,NON}", [](OEMDEV &o) { o.bTimeDate = 1, o.nDateFormat = 3; }, "DATE4"},
      {"%s{(CP_Time2),8,ANSI,NON}",
       [](OEMDEV &o) { o.bTimeDate = 1, o.CP_DateTime.bTimeFormat = 1, o.CP_DateTime.wTimeFormat = 2; }, "TIME2"},
      {"%s{(CP_PatIdx),20,ANSI,NON}", [](OEMDEV &o) { o.bCopyProtect = 1, o.bStamp = 1, o.nFixedStamp = 4; },
       "4,0,0,0,0,0,0,0"},
      {"%s{(NumberingColor),8,ANSI,NON}", [](OEMDEV &o) { o.nNumberingColor = 2; }, "BLUE"},
      {"%s{(PPSIndex3),8,ANSI,NON}", [](OEMDEV &) {}, "3"},
      {"%s{(PPSIndex0),8,ANSI,NON}", [](OEMDEV &) {}, "<failed>"},
      {"%s{(SecurePrintId),8,ANSI,NON}", [](OEMDEV &) {}, "<failed>"},
      {"%s{API(BoxNum),8,ANSI,NON}", [](OEMDEV &) {}, "<failed>"},
      {"%s{(UserName),80,ANSI,NON}", [](OEMDEV &) {}, "<failed>"},  // API key in the plain form
      {"%s{API(JobNameCustom),80,ANSI,NON}", [](OEMDEV &) {}, "<failed>"},
      {"%s{(NotAKey),8,ANSI,NON}", [](OEMDEV &) {}, ""},
      {"%s{(PublicUser),3,ANSI,NON}", [](OEMDEV &) {}, "Pub"},
  };
  for (const Case &c : cases) {
    memset(&Odm(), 0, sizeof(OEMDEV));
    c.set(Odm());
    EXPECT_EQ(Value(c.placeholder), c.value) << c.placeholder;
  }
}

TEST_F(JobValuesTest, TextsOfTheRecordAndLists) {
  Odm().nJobName = 1;
  const char16_t name[] = u"R\u00e9sum\u00e9";
  memcpy(reinterpret_cast<BYTE *>(&Odm()) + offsetof(OEMDEV, szJobName), name, sizeof name);
  EXPECT_EQ(Value("%s{(JobNameCustom),80,UTF8,NON}"), "R\xC3\xA9sum\xC3\xA9");
  // The header's text is UTF-8: a code-page byte above 127 cannot stand in it.
  EXPECT_EQ(Value("%s{(JobNameCustom),80,ANSI,NON}"), "R?sum?");
  EXPECT_EQ(Value("%s{(JobNameCustom),3,UTF8,NON}"), "R\xC3\xA9");

  // The host name lies at an odd offset of the printer-wide block.
  const char16_t host[] = u"ws-042";
  memcpy(reinterpret_cast<BYTE *>(&pdev_->Settings.DevDM) + offsetof(DevDMode, szHostName), host, sizeof host);
  EXPECT_EQ(Plain("HostName"), "ws-042");
  memset(reinterpret_cast<BYTE *>(&pdev_->Settings.DevDM) + offsetof(DevDMode, szHostName), 0, 2);
  EXPECT_EQ(Plain("HostName"), "<failed>");

  // Device texts of list rows; a value no row has gives the row of the
  // setting's default (257), and a list without that row its first row.
  OptionTextRow media[] = {TextRow("Thick", 4, "THICK1"), TextRow("Plain", 257, "PLAIN"), OptionTextRow{}};
  model_.MediaTypeList = media;
  Odm().nMediaType = 4;
  EXPECT_EQ(Plain("MediaType"), "THICK1");
  Odm().nMediaType = 9;
  EXPECT_EQ(Plain("MediaType"), "PLAIN");
  EXPECT_EQ(Plain("MediaWeight"), "<failed>");  // without MediaTypeDetail

  // With MediaTypeDetail the media is the document tray's.
  model_.MediaTypeDetail = 1;
  Odm().nDefaultSource = 260;
  Odm().PTInfoEach[2].nValue = 260;
  Odm().PTInfoEach[2].nPaperType2 = 257;
  EXPECT_EQ(Plain("MediaType"), "PLAIN");
  Odm().nDefaultSource = 261;  // a tray without an entry: the default (256), which the list lacks
  EXPECT_EQ(Plain("MediaType"), "THICK1");

  // Perfect-binding cover tray 10 is the second inserter tray.
  Odm().bPerfectBinding = 1;
  Odm().nPBCoverTray = 10;
  EXPECT_EQ(Plain("PBTray"), "PITRAY2,NOSET,NOSET,NOSET");
  Odm().nPBCoverTray = 3;
  Odm().PTInfoEach[2].nPaperType2 = 4;
  Odm().PTInfoEach[2].nPaperWeight = 7;
  EXPECT_EQ(Plain("PBTray"), "TRAY3,THICK1,NOSET,NOSET");
  Odm().nPBCoverTray = 20;
  EXPECT_EQ(Plain("PBTray"), "PBTRAY,NOSET,NOSET,NOSET");

  // The job identifier ends within its field.
  memset(pdev_->szJobIdText, 'J', sizeof pdev_->szJobIdText);
  EXPECT_EQ(Plain("DriverJobId"), std::string(sizeof pdev_->szJobIdText, 'J'));
}

TEST_F(JobValuesTest, CustomPaperSizesInThousandthsOfAnInch) {
  model_.UserPaperWidthMin = 1000;
  model_.UserPaperWidthMax = 3000;
  model_.UserPaperLengthMin = 1480;
  model_.UserPaperLengthMax = 2000;
  Odm().nOutPaperSize = 512;  // a custom paper
  Odm().sizOutPaper.cx = 2100;
  Odm().sizOutPaper.cy = 2970;
  EXPECT_EQ(Plain("CustomPaperWidthI"), "8268");
  EXPECT_EQ(Plain("CustomPaperHeightI"), "7874");  // clamped to 2000
  EXPECT_EQ(Plain("CustomPaperWidthM"), "2100");
  EXPECT_EQ(Plain("CustomPaperHeightM"), "2000");
}

TEST_F(JobValuesTest, CopyGuardStampItems) {
  struct Case {
    const char *key;
    void (*set)(OEMDEV &);
    const char *value;
  } cases[] = {
      {"CP_Pattern", [](OEMDEV &o) { o.bStamp = 1, o.bTimeDate = 1, o.nTimeFormat = 1; },
       "OFF,DATE,TIME,OFF,OFF,OFF,OFF,OFF"},
      {"CP_Pattern", [](OEMDEV &o) { o.bSerialNo = 1; }, "SERIALNUMBER,OFF,OFF,OFF,OFF,OFF,OFF,OFF"},
      {"CP_Pattern", [](OEMDEV &o) { o.bStamp = 1, o.nStampType = 1, o.bSerialNo = 1; },
       "ARBITRARY,SERIALNUMBER,OFF,OFF,OFF,OFF,OFF,OFF"},
      {"CP_Pattern2",
       [](OEMDEV &o) {
         o.bStamp = 1, o.bCopyProtect = 1, o.bTimeDate = 1, o.nTimeFormat = 1, o.bDistributionNumber = 1,
         o.bJobNumber = 1;
       },
       "FIXED,DATE,NUMBERING,JOBID,OFF,OFF,OFF,OFF"},  // the second list asks CP_DateTime for the time
  };
  for (const Case &c : cases) {
    memset(&Odm(), 0, sizeof(OEMDEV));
    c.set(Odm());
    EXPECT_EQ(Plain(c.key), c.value) << c.value;
  }
}

// ---- interim controls -------------------------------------------------------------------

// One interim control; without a credential cipher configured the values
// stand in their fields as they are.
void SetControl(OEMDEV &o, int index, int kind, std::initializer_list<std::pair<int, const char *>> fields,
                int dateKind = 0) {
  BYTE *c = o.MiddleServer.byInterimControl[index];
  memset(c, 0, MIDDLESERVER_INTERIM_SIZE);
  snprintf(reinterpret_cast<char *>(c), 32, "ctl%d", index);
  c[32] = static_cast<BYTE>(kind);
  if (dateKind) c[34] = static_cast<BYTE>(dateKind);
  for (const auto &[offset, text] : fields) {
    const size_t n = strlen(text);
    memcpy(c + offset, text, n);
    const int lengthAt = kind == 1 ? 436 : kind == 6 ? 68 : offset == 35 ? 52 : offset + 18;
    c[lengthAt] = static_cast<BYTE>(n);
  }
}

TEST_F(JobValuesTest, InterimControlValues) {
  OEMDEV &o = Odm();
  o.MiddleServer.nInterimCount = 4;
  SetControl(o, 0, 4, {{135 - 1, "-05"}, {155 - 1, "30"}, {35, "7"}, {54, "3"}}, 4);
  SetControl(o, 1, 5, {});
  SetControl(o, 2, 4, {{134, "00"}, {154, "30"}}, 9);
  SetControl(o, 3, 3, {{34, "0012"}});
  EXPECT_EQ(Plain("InpControlCount"), "3");  // kind 5 is not counted

  pdev_->nInterimControl = 0;
  EXPECT_EQ(Plain("InpControlType"), "DATEANDTIME4");
  EXPECT_EQ(Plain("InpControlID"), "ctl0");
  EXPECT_EQ(Plain("InpDateTimeTZHour"), "-05");
  EXPECT_EQ(Plain("InpDateTimeTZMinute"), "-30");
  EXPECT_EQ(Plain("InpDateTimeYear"), "0007");
  EXPECT_EQ(Plain("InpDateTimeMonth"), "03");
  EXPECT_EQ(Plain("InpControlNumber"), "1");

  pdev_->nInterimControl = 2;
  EXPECT_EQ(Plain("InpControlType"), "<failed>");  // date and time kind 9
  EXPECT_EQ(Plain("InpDateTimeTZHour"), "00");
  EXPECT_EQ(Plain("InpDateTimeTZMinute"), "30");

  pdev_->nInterimControl = 3;
  EXPECT_EQ(Plain("InpControlType"), "TOGGLE");
  EXPECT_EQ(Plain("InpToggleValue"), "true");
  EXPECT_EQ(Plain("InpNumericValue"), "12");

  pdev_->nInterimControl = 10;  // outside the records
  EXPECT_EQ(Plain("InpStringValue"), "<failed>");
}

// ---- chapter pages ------------------------------------------------------------------------

std::string Chapters(const std::vector<InterSheetPageEntry> &entries, const char *text, DWORD capacity = 256) {
  std::vector<char> out(capacity, 'x');
  Job_FormatChapterPages(entries.data(), static_cast<int>(entries.size()), text, out.data(), capacity);
  return std::string(out.data(), strnlen(out.data(), capacity));
}

InterSheetPageEntry PageEntry(const char16_t *pages, int printType, bool tab) {
  InterSheetPageEntry e;
  memset(&e, 0, sizeof e);
  memcpy(reinterpret_cast<BYTE *>(&e), pages, std::char_traits<char16_t>::length(pages) * 2);
  e.nPrintType = printType;
  e.fgUseTabPaper = tab ? 1 : 0;
  const char16_t tabText[] = u"A";
  memcpy(reinterpret_cast<BYTE *>(&e) + offsetof(InterSheetPageEntry, TabText), tabText, sizeof tabText);
  return e;
}

TEST(ChapterPages, TabSheetsMoveTheChapters) {
  EXPECT_EQ(Chapters({}, "3,1-2"), "1,2,3");
  EXPECT_EQ(Chapters({}, ""), "");
  EXPECT_EQ(Chapters({PageEntry(u"1", 0, true)}, "3,1-2"), "1,4");
  // Print type 1 or no tab text: no tab sheet.
  EXPECT_EQ(Chapters({PageEntry(u"1", 1, true)}, "3,1-2"), "1,2,3");
  EXPECT_EQ(Chapters({PageEntry(u"1", 0, false)}, "3,1-2"), "1,2,3");
  // Two tab sheets for page 1 (both land on page 2): the range 2-3 becomes
  // 2-5 less the tab page.
  EXPECT_EQ(Chapters({PageEntry(u"1,,1", 0, true)}, "2-3"), "3,4,5");
  // Pages that do not fit are left out; a page beyond the bound ends the list
  // at the bound; an item longer than the work field and pages below 1 are
  // skipped.
  EXPECT_EQ(Chapters({}, "1-20", 10), "1,2,3,4,5");
  EXPECT_EQ(Chapters({}, "9998-2000000000"), "9998,9999");
  EXPECT_EQ(Chapters({}, "000000000000000000000001,2,-4-1"), "1,2");
}

TEST_F(JobValuesTest, ChapterPlaceholderReadsTheListInUse) {
  strcpy(Odm().szChapterPage, "3,1-2");
  EXPECT_EQ(Plain("Chapter"), "1,2,3");
  InterSheetPageEntry entry = PageEntry(u"1", 0, true);
  InterSheetListData list;
  memset(&list, 0, sizeof list);
  list.nEntryCount = 1;
  list.pEntries = &entry;
  pdev_->pChapterListInUse = &list;
  EXPECT_EQ(Plain("Chapter"), "1,4");
  EXPECT_EQ(Plain("Chapter", 2), "1");
  pdev_->pChapterListInUse = nullptr;
}

TEST(OutFormat, WritesWithinTheDestination) {
  char small[6];
  memset(small, 'x', sizeof small);
  EXPECT_EQ(Out_FormatA(small, sizeof small, "%s-%d", "abcdef", 42), 5);
  EXPECT_STREQ(small, "abcde");
  EXPECT_EQ(Out_FormatA(nullptr, 4, "x"), -1);
  WCHAR wide[5];
  EXPECT_EQ(Out_FormatW(wide, 5, u"%s\\%s", u"ab", u"cd"), 4);
  EXPECT_EQ(std::u16string(wide), u"ab\\c");
}

// ---- user name, per-user values -------------------------------------------------------------

std::u16string BinDirWithoutSlash() {
  std::u16string dir = TestBinDirWin();
  if (!dir.empty() && dir.back() == u'\\') dir.pop_back();
  return dir;
}

class PrinterJobTest : public JobValuesTest {
 protected:
  void SetUp() override {
    JobValuesTest::SetUp();
    self_ = LoadLibraryW((TestBinDirWin() + u"TAVLIN_F.DLL").c_str());
    ASSERT_NE(self_, nullptr);
    saved_module_ = g_Drender.hModule;
    g_Drender.hModule = self_;
    std::string error;
    PrinterSetup setup;
    setup.name = u"ZT7210 Values";
    ASSERT_TRUE(Setup_AddPrinter(setup, BinDirWithoutSlash(), error)) << error;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"ZT7210 Values"), &printer_, nullptr));
    pdev_->hPrinter = printer_;
  }
  void TearDown() override {
    if (job_) EndDocPrinter(printer_);
    if (printer_) ClosePrinter(printer_);
    g_Drender.hModule = saved_module_;
    if (self_) FreeLibrary(self_);
    JobValuesTest::TearDown();
  }
  DWORD StartJob() {
    DOC_INFO_1W doc{};
    doc.pDocName = const_cast<LPWSTR>(u"values");
    doc.pDatatype = const_cast<LPWSTR>(u"RAW");
    job_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
    pdev_->nJobId = static_cast<int32_t>(job_);
    return job_;
  }
  // The job owner's per-user key of the printer.
  std::u16string KeyPath() {
    WCHAR driver[260] = {};
    EXPECT_TRUE(Ui_GetPrinterDriverName(printer_, driver));
    return u"Software\\ZERIDA PALUVEX\\" + std::u16string(driver) + u"\\ZT7210 Values";
  }
  HKEY CreateKey() {
    HKEY key = nullptr;
    EXPECT_EQ(Reg_CreateUserKey(nullptr, nullptr, KeyPath().c_str(), &key), 0u);
    return key;
  }
  bool KeyExists() {
    HKEY key = nullptr;
    if (Reg_OpenUserKey(FALSE, KeyPath().c_str(), &key) != 0) return false;
    RegCloseKey(key);
    return true;
  }

  HMODULE self_ = nullptr;
  HMODULE saved_module_ = nullptr;
  HANDLE printer_ = nullptr;
  DWORD job_ = 0;
};

TEST_F(PrinterJobTest, UserNameOfTheServiceAccountIsTheJobOwner) {
  ASSERT_TRUE(Standin_SetCurrentUser(u"alice", nullptr, nullptr));
  ASSERT_NE(StartJob(), 0u);
  const struct {
    const char16_t *caller;
    const char *name;
  } cases[] = {{u"SYSTEM", "alice"}, {u"system", "alice"}, {u"System", "System"}, {u"bob", "bob"}};
  for (const auto &c : cases) {
    ASSERT_TRUE(Standin_SetCurrentUser(c.caller, nullptr, nullptr));
    EXPECT_EQ(Value("%s{API(UserName),80,UTF8,NON}"), c.name);
  }
  Standin_SetCurrentUser(nullptr, nullptr, nullptr);
}

// Writes a value of the per-user key.
void SetValue(HKEY key, const char16_t *name, DWORD type, const void *data, size_t cb) {
  ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE *>(data), static_cast<DWORD>(cb)), 0);
}

TEST_F(PrinterJobTest, PerUserValuesFailureTable) {
  ASSERT_NE(StartJob(), 0u);
  strcpy(pdev_->szJobIdText, "FROM-ESCAPE");
  strcpy(Odm().szDepartmentName, "OWN");

  // TAVLIN_U missing: 6, nothing changed; tried again at the next job.
  Standin_SetLibraryMissing(u"TAVLIN_U.DLL", TRUE);
  EXPECT_EQ(Job_LoadUserJobValues(pdev_), 6);
  Standin_SetLibraryMissing(u"TAVLIN_U.DLL", FALSE);

  // No key: nothing read, and none is made.
  EXPECT_EQ(Job_LoadUserJobValues(pdev_), 0);
  EXPECT_FALSE(KeyExists());
  EXPECT_STREQ(pdev_->szJobIdText, "FROM-ESCAPE");

  // "UserAuthSet" 0: the settings keep their values; the identifier is read,
  // 27 bytes without a terminator ending after 26.
  HKEY key = CreateKey();
  const DWORD zero = 0, one = 1;
  SetValue(key, u"UserAuthSet", REG_DWORD, &zero, 4);
  const std::string id(27, 'D');
  SetValue(key, u"DriverJobId", REG_BINARY, id.data(), id.size());
  BYTE record[497] = {};
  record[0] = 1;
  for (int i = 0; i < 81; ++i) {  // a recipient filling its field
    record[1 + 2 * i] = static_cast<BYTE>('a' + i % 26);
  }
  record[163] = 0x5A;  // first byte of the recipient password
  record[244] = 16;
  memcpy(record + 246, "SALES", 5);
  memcpy(record + 332, "corp.example", 12);
  memcpy(record + 413, "EXP7", 4);
  SetValue(key, u"UserAuth", REG_BINARY, record, sizeof record);
  EXPECT_EQ(Job_LoadUserJobValues(pdev_), 0);
  EXPECT_STREQ(Odm().szDepartmentName, "OWN");
  EXPECT_EQ(std::string(pdev_->szJobIdText), std::string(26, 'D'));

  // "UserAuthSet" 1: the record's fields are copied.
  SetValue(key, u"UserAuthSet", REG_DWORD, &one, 4);
  EXPECT_EQ(Job_LoadUserJobValues(pdev_), 0);
  EXPECT_EQ(Odm().nRecipientUserType, 1);
  EXPECT_EQ(Plain("RecipientUserName", 100), [] {
    std::string s;
    for (int i = 0; i < 81; ++i) s += static_cast<char>('a' + i % 26);
    return s;
  }());
  EXPECT_EQ(Odm().byRecipientPassword[0], 0x5A);
  EXPECT_EQ(Odm().nRecipientPasswordLen, 16);
  EXPECT_EQ(Plain("DepartmentName"), "SALES");
  EXPECT_EQ(Plain("TreeDomainName"), "corp.example");
  EXPECT_EQ(Plain("ExpenseCode"), "EXP7");

  // A short record fills the missing fields with zero; the middle-server
  // block keeps what the value does not deliver.
  Odm().MiddleServer.szInterimScreenId[0] = 'S';
  const BYTE middle[40] = {1, 2, 3};
  SetValue(key, u"UserAuth_MiddleServer", REG_BINARY, middle, sizeof middle);
  SetValue(key, u"UserAuth", REG_BINARY, record, 246);
  EXPECT_EQ(Job_LoadUserJobValues(pdev_), 0);
  EXPECT_EQ(Plain("DepartmentName"), "");
  EXPECT_EQ(Odm().nRecipientPasswordLen, 16);
  EXPECT_EQ(Odm().MiddleServer.byHead[2], 3);
  EXPECT_EQ(Odm().MiddleServer.szInterimScreenId[0], 'S');

  // No stored identifier: the escape's stays.
  ASSERT_EQ(RegDeleteValueW(key, u"DriverJobId"), 0);
  strcpy(pdev_->szJobIdText, "FROM-ESCAPE");
  EXPECT_EQ(Job_LoadUserJobValues(pdev_), 0);
  EXPECT_STREQ(pdev_->szJobIdText, "FROM-ESCAPE");
  RegCloseKey(key);
}

// ---- job value cipher ------------------------------------------------------------------------

Bytes OsslCipher(const EVP_CIPHER *cipher, const Bytes &key, const BYTE *iv, const Bytes &in) {
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  Bytes out(in.size() + 32);
  int n1 = 0, n2 = 0;
  const bool ok = ctx && EVP_EncryptInit_ex(ctx, cipher, nullptr, key.data(), iv) == 1 &&
                  EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
                  EVP_EncryptUpdate(ctx, out.data(), &n1, in.data(), static_cast<int>(in.size())) == 1 &&
                  EVP_EncryptFinal_ex(ctx, out.data() + n1, &n2) == 1;
  EVP_CIPHER_CTX_free(ctx);
  EXPECT_TRUE(ok);
  out.resize(ok ? static_cast<size_t>(n1 + n2) : 0);
  return out;
}

// AES-256-CBC of a text as the printer expects it: key SHA-256 of the pass
// phrase's first ten characters, IV the first 16 bytes of SHA-256 of the
// other ten, the text padded to whole blocks with bytes of (pad length - 1).
Bytes OsslAes(const std::string &phrase, const std::string &text) {
  Bytes key(32), iv(32);
  SHA256(reinterpret_cast<const BYTE *>(phrase.data()), 10, key.data());
  SHA256(reinterpret_cast<const BYTE *>(phrase.data()) + 10, 10, iv.data());
  Bytes plain(text.begin(), text.end());
  const size_t padded = (text.size() / 16 + 1) * 16;
  plain.resize(padded, static_cast<BYTE>(padded - text.size() - 1));
  return OsslCipher(EVP_aes_256_cbc(), key, iv.data(), plain);
}

// DES-ECB of the text filled with '+' to 64 characters and a pad block.
// DES-ECB of OpenSSL 3 lives in the legacy provider, loaded once.
const EVP_CIPHER *OsslDesEcb() {
  static OSSL_PROVIDER *legacy = OSSL_PROVIDER_load(nullptr, "legacy");
  static OSSL_PROVIDER *base = OSSL_PROVIDER_load(nullptr, "default");
  static EVP_CIPHER *cipher = EVP_CIPHER_fetch(nullptr, "DES-ECB", nullptr);
  (void)legacy;
  (void)base;
  return cipher;
}

Bytes OsslDes(const Bytes &key, const std::string &text) {
  const EVP_CIPHER *des = OsslDesEcb();
  EXPECT_NE(des, nullptr);
  std::string filled = text.substr(0, 64);
  filled.resize(64, '+');
  Bytes plain(filled.begin(), filled.end());
  plain.resize(72, 8);
  return des ? OsslCipher(des, key, nullptr, plain) : Bytes();
}

std::string PhraseOf(int keyId) {
  char row[CRYPT_PASSPHRASE_LEN], phrase[CRYPT_PASSPHRASE_LEN];
  EXPECT_TRUE(Crypt_LookupPassPhrase(keyId, 0, row));
  EXPECT_TRUE(Crypt_PermutePassPhrase(phrase, row));
  return std::string(phrase, CRYPT_PASSPHRASE_LEN);
}

Bytes DesKeyOf(int keyId, int modelId) {
  const CryptKeyMaterial *keys = Crypt_GetKeyMaterial();
  const CryptDesKeyRow &row = keys->aDesKeys[Crypt_SelectDesKeyRow(keys, keyId, modelId)];
  Bytes key(8);
  for (int n = 0; n < 8; ++n) key[n] = row.abKey[keys->abDesKeyOrder[n]];
  return key;
}

std::string Hex(const Bytes &bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string s;
  for (BYTE b : bytes) s += {kHex[b >> 4], kHex[b & 15]};
  return s;
}

// A device-option table with "OpMachine" and a model whose machines name
// their families.
class CipherTest : public JobValuesTest {
 protected:
  void SetUp() override {
    JobValuesTest::SetUp();
    machines_ = {MakeValue("ZT7210"), MakeValue("ZT7205"), MakeValue("ZT7299"), OptionValueRow{}};
    options_[0].dwSize = sizeof options_[0];
    strcpy(options_[0].szKey, "OpDuplex");
    options_[0].pValues = machines_.data();
    options_[1].dwSize = sizeof options_[1];
    strcpy(options_[1].szKey, "opmachine");
    options_[1].nIndex = 1;
    options_[1].pValues = machines_.data();
    g_Drender.pDeviceOptions = options_;
    entries_[0] = {{"PrintRate"}, {"45"}};
    entries_[1] = {{"EncryptionKeyX"}, {"ZTC72"}};
    entries_[3] = {{"EncryptionKey"}, {"ZTM35"}};
    rows_[0] = {{"ZT7210"}, 3, &entries_[0]};
    rows_[1] = {{"ZT7205"}, 2, &entries_[3]};
    model_.MachineInfoList = rows_;
    model_.MachineInfoCount = 3;
  }
  static OptionValueRow MakeValue(const char *key) {
    OptionValueRow row{};
    row.dwSize = sizeof row;
    strcpy(row.szKey, key);
    return row;
  }
  void SelectMachine(int index) { pdev_->Settings.DevDM.Option.nOptionValue[1] = index; }
  DWORD Encrypt(std::string text, DWORD capacity, Bytes *cipher) {
    Bytes buffer(512, 0);
    memcpy(buffer.data(), text.data(), text.size());
    const DWORD n = Pjl_EncryptJobValue(nullptr, 1, &pdev_->Settings.DevDM.Option, nullptr, buffer.data(), capacity);
    cipher->assign(buffer.begin(), buffer.begin() + n);
    return n;
  }

  std::vector<OptionValueRow> machines_;
  DeviceOptionRow options_[3] = {};
  MachineInfoEntry entries_[5] = {};
  MachineInfoRow rows_[3] = {};
};

TEST_F(CipherTest, MachineFamiliesChooseTheKeyMaterial) {
  struct Case {
    int machine;
    int aesKey, aesModel, desKey, desModel;
  } cases[] = {
      {0, 3, 0, 3, 46},   // ZT7210: family ZTC72 from its "EncryptionKey..." entry
      {1, 5, 0, 6, 29},   // ZT7205: family ZTM35
      {2, 4, 44, 4, 44},  // ZT7299: no machine row, no family of that name: the PJL ids
  };
  g_PjlEncryption = {4, 44};
  for (const Case &c : cases) {
    SelectMachine(c.machine);
    int key = -1, model = -1;
    EXPECT_EQ(Pjl_SelectAesKey(&pdev_->Settings.DevDM.Option, options_, &key, &model), c.aesModel) << c.machine;
    EXPECT_EQ(key, c.aesKey);
    EXPECT_EQ(Pjl_SelectDesKey(&pdev_->Settings.DevDM.Option, options_, &key, &model), c.desModel);
    EXPECT_EQ(key, c.desKey);
  }
  int key = -1, model = -1;
  Pjl_SelectAesKey(nullptr, options_, &key, &model);
  EXPECT_EQ(key, 4);
}

TEST_F(CipherTest, CipherTextsAgreeWithOpenSsl) {
  SelectMachine(0);
  Bytes cipher;
  // A DES request on an AES model gives AES: 10 characters make one block.
  model_.MachineEncryption = 1;
  EXPECT_EQ(Encrypt("secret-123", 32, &cipher), 16u);
  EXPECT_EQ(cipher, OsslAes(PhraseOf(3), "secret-123"));
  EXPECT_EQ(Encrypt("secret-123", 15, &cipher), 0u);

  // DES: always 72 bytes; texts beyond 64 characters are cut.
  model_.MachineEncryption = 2;
  EXPECT_EQ(Encrypt("4711", 72, &cipher), 72u);
  EXPECT_EQ(cipher, OsslDes(DesKeyOf(3, 46), "4711"));
  const std::string long_text(70, 'L');
  EXPECT_EQ(Encrypt(long_text, 128, &cipher), 72u);
  EXPECT_EQ(cipher, OsslDes(DesKeyOf(3, 46), long_text));
  EXPECT_EQ(Encrypt("4711", 71, &cipher), 0u);

  // A model without a cipher gets nothing, and the value is wiped.
  model_.MachineEncryption = 0;
  Bytes buffer(64, 0);
  memcpy(buffer.data(), "hunter2", 7);
  EXPECT_EQ(Pjl_EncryptJobValue(nullptr, 2, nullptr, nullptr, buffer.data(), 64), 0u);
  EXPECT_EQ(buffer, Bytes(64, 0));
}

TEST_F(CipherTest, UserKeyReplacesTheFamilyMaterial) {
  model_.MachineEncryption = 1;
  model_.EncryptionKey = 1;
  // Without a credential cipher configured the stored key is its own text.
  const std::string user_key = "MyPrinterKey-2026-Q4";
  DevOption &option = pdev_->Settings.DevDM.Option;
  option.bEncryptionKey = 1;
  memcpy(option.byEncryptionKey, user_key.data(), user_key.size());
  option.nEncryptionKeyLen = static_cast<int16_t>(user_key.size());
  Bytes first, second;
  SelectMachine(0);
  ASSERT_EQ(Encrypt("pw", 64, &first), 16u);
  SelectMachine(1);
  ASSERT_EQ(Encrypt("pw", 64, &second), 16u);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, OsslAes(user_key, "pw"));
  // Switched off, the family's material applies again.
  option.bEncryptionKey = 0;
  ASSERT_EQ(Encrypt("pw", 64, &second), 16u);
  EXPECT_EQ(second, OsslAes(PhraseOf(5), "pw"));
}

TEST_F(CipherTest, CredentialsNeverLeaveInTheClear) {
  SelectMachine(0);
  const std::string password = "hunter2";
  // The stored password, without a credential cipher configured, is its own
  // text.
  memcpy(Odm().byDepartmentPassword, password.data(), password.size());
  Odm().nDepartmentPasswordLen = static_cast<int16_t>(password.size());
  struct Case {
    int machine_cipher;
    const char *line;
    std::string bytes;
  } cases[] = {
      {1, "\"P=%s{(DepartmentPassword),128,ANSI,AES}\"", "P=" + Hex(OsslAes(PhraseOf(3), password))},
      {2, "\"P=%s{(DepartmentPassword),128,ANSI,AES}\"", "P=" + Hex(OsslDes(DesKeyOf(3, 46), password))},
      {0, "\"P=%s{(DepartmentPassword),128,ANSI,AES}\"", ""},  // no cipher on the model: dropped
      {1, "\"P=%s{(DepartmentPassword),128,ANSI,NON}\"", ""},  // no cipher in the template: dropped
      {1, "\"P=%s{(DepartmentPassword),8,ANSI,AES}\"", ""},    // no room for the cipher text: dropped
  };
  for (const Case &c : cases) {
    model_.MachineEncryption = static_cast<uint8_t>(c.machine_cipher);
    Out_ResetStore(pdev_->pCaptureStore, TRUE);
    Job_WriteTemplateLine(pdev_, c.line);
    EXPECT_EQ(Output(), c.bytes) << c.line << " " << c.machine_cipher;
    EXPECT_EQ(Output().find(password), std::string::npos);
  }
}

TEST_F(JobValuesTest, EncryptionSettingsOfTheTemplateFile) {
  const std::string path = HomeDir() + "/enc.XDT";
  XdtFixtureOptions options;
  options.shared_layouts = false;
  ASSERT_TRUE(WriteXdtBytes(path, BuildXdtFixture("section pjl_encryption templates\n  entry Setting\n"
                                                  "    enckeyid = \"7\"\n    ModelID = \"89\"\n"
                                                  "    Other = \"3\"\n  end\nend\n",
                                                  options)));
  Job_LoadCommandTemplatesFrom(pdev_, TestWinPath(path).c_str());
  EXPECT_EQ(g_PjlEncryption.nKeyId, 7);
  EXPECT_EQ(g_PjlEncryption.nModelId, 89);
  ASSERT_TRUE(WriteXdtBytes(path, BuildXdtFixture("section PJL_Encryption templates\n  entry Setting\n"
                                                  "    EncKeyID = \"x1\"\n  end\nend\n",
                                                  options)));
  Job_LoadCommandTemplatesFrom(pdev_, TestWinPath(path).c_str());
  EXPECT_EQ(g_PjlEncryption.nKeyId, 1);  // not a number: the default
  EXPECT_EQ(g_PjlEncryption.nModelId, 0);
  Job_FreeCommandTemplates(pdev_);
}

}  // namespace
