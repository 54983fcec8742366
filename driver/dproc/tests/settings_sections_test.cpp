// The sections of preset bodies and settings files: [OEMDEV] member by
// member, the per-page, overlay and watermark lists, device options and
// custom papers, with their restore groups and the bounds of their counts.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "oemdev.h"
#include "oemdev_members.h"
#include "watermark/store.h"
#include "settings_file/settings_sections.h"
#include "ui_fixture.h"

namespace {

// Deleter for Doc, so every created or parsed document is released through Stx_FreeDocument even
// when an ASSERT leaves the test early.
struct DocFree {
  void operator()(SettingText *p) const { Stx_FreeDocument(p); }
};
using Doc = std::unique_ptr<SettingText, DocFree>;

// The length passed is in char16_t units, not bytes; the returned Doc owns the parsed document.
Doc Parse(const std::u16string &text) { return Doc(Stx_ParseText(text.data(), text.size())); }

std::u16string Raw(const SettingText *pDoc, const char16_t *sec, const char16_t *key) {
  WCHAR buf[1024];
  EXPECT_TRUE(Stx_GetRaw(pDoc, sec, key, u"<none>", buf, 1024));
  return buf;
}

// Counts only key=value lines of the first section with that name, skipping other line kinds; -1
// tells a missing section apart from an empty one, which gives 0.
int KeyLines(const SettingText *pDoc, const char16_t *sec) {
  for (const SettingSectionView &s : Stx_Outline(pDoc)) {
    if (s.name != sec) continue;
    int n = 0;
    for (const SettingLineView &l : s.lines) n += l.kind == SLK_KEYVALUE;
    return n;
  }
  return -1;
}

// Section names joined by commas in document order, so one string comparison checks both which
// sections exist and their order.
std::u16string Names(const SettingText *pDoc) {
  std::u16string s;
  for (const SettingSectionView &p : Stx_Outline(pDoc)) s += (s.empty() ? u"" : u",") + p.name;
  return s;
}

// Restore mask with all eight groups on; the read cases below show index 0 gating nOrientation, 1
// nCopies and 2 the tray entries.
const BYTE kAll[8] = {1, 1, 1, 1, 1, 1, 1, 1};

// Zero-initialised bundle whose destructor frees whatever lists the transfer calls allocated, so
// each loop iteration starts empty.
struct Bundle : SettingsBundle {
  Bundle() : SettingsBundle{} {}
  ~Bundle() { Es_FreeBundleLists(this); }
};

class SettingsSectionsTest : public UiModuleTest {
 protected:
  void SetUp() override {
    UiModuleTest::SetUp();
    // A fresh copy of the default record per test, so one test's edits never reach the next.
    record_ = std::make_unique<OEMDEV>(g_DefaultOemDev);
  }
  std::unique_ptr<OEMDEV> record_;
};

TEST_F(SettingsSectionsTest, OemDevWritesEveryKeyInOrderAndTheJobIdentityOnlyInFiles) {
  EXPECT_EQ(Es_OemDevKeyCount(1), 504);
  EXPECT_EQ(Es_OemDevKeyCount(0), 503);
  Doc file(Stx_CreateDocument()), body(Stx_CreateDocument());
  // The arguments are: direction (1 writes into the document, 0 reads from it), document, file
  // form flag, record and restore mask.
  ASSERT_TRUE(Es_XferOemDev(1, file.get(), 1, record_.get(), kAll));
  ASSERT_TRUE(Es_XferOemDev(1, body.get(), 0, record_.get(), kAll));
  EXPECT_EQ(KeyLines(file.get(), u"OEMDEV"), 504);
  EXPECT_EQ(KeyLines(body.get(), u"OEMDEV"), 503);
  EXPECT_EQ(Raw(body.get(), u"OEMDEV", u"nOutputMethod"), u"<none>");
  // First, tray entries entry by entry, the font rows array by array, last.
  const std::vector<SettingLineView> lines = Stx_Outline(file.get()).at(0).lines;
  EXPECT_EQ(lines.at(0).key, u"bPassthruOff");
  // l is never reset, so each search starts at the previous match and the checks also prove the
  // three spots come in this order.
  size_t l = 0;
  while (l < lines.size() && lines[l].key != u"PTInfoEach[0].nPaperPrePunched") ++l;
  ASSERT_LT(l + 1, lines.size());
  EXPECT_EQ(lines[l + 1].key, u"PTInfoEach[1].szKey");
  while (l < lines.size() && lines[l].key != u"SubTTFontName[26]") ++l;
  ASSERT_LT(l + 1, lines.size());
  EXPECT_EQ(lines[l + 1].key, u"bySubPrnFontIndex[0]");
  while (l < lines.size() && lines[l].key != u"SubPrnFontName[26]") ++l;
  ASSERT_LT(l + 2, lines.size());
  EXPECT_EQ(lines[l + 1].key, u"SubFontEntryNum");
  EXPECT_EQ(lines[l + 2].key, u"SubTTFontNameNumber[0]");
  EXPECT_EQ(lines.back().key, u"sizServerPaper.cy");
}

TEST_F(SettingsSectionsTest, OemDevRoundTripAndValueForms) {
  // A negative int8 must be written signed, as "-5", not as its byte value.
  record_->ColorAdjustMFP.MatchAll.nBrightness = -5;  // int8
  record_->nCopies = 251;
  // 251 is above the int8 range but fits a uint8, checking the unsigned path on both write and
  // read.
  record_->nBoxHoldType = 251;  // uint8, any value (a switch or a choice takes only its own)
  strcpy(record_->szChapterPage, "1,3-5 \"quoted\"");
  record_->sizPaper.cx = -2;
  record_->nOutPaperSize = 9;  // not a layout id: its size is read as written
  Doc doc(Stx_CreateDocument());
  ASSERT_TRUE(Es_XferOemDev(1, doc.get(), 1, record_.get(), kAll));
  EXPECT_EQ(Raw(doc.get(), u"OEMDEV", u"ColorAdjustMFP.MatchAll.nBrightness"), u"-5");
  EXPECT_EQ(Raw(doc.get(), u"OEMDEV", u"nBoxHoldType"), u"251");
  EXPECT_EQ(Raw(doc.get(), u"OEMDEV", u"szChapterPage"), u"\"1,3-5 \\\"quoted\\\"\"");
  // Reading into the template, with nBoxHoldType cleared, proves those values come from the
  // document and not from a leftover copy.
  OEMDEV back = g_OemDevTemplate;
  memset(&back.nBoxHoldType, 0, 1);
  ASSERT_TRUE(Es_XferOemDev(0, doc.get(), 1, &back, kAll));
  EXPECT_EQ(back.ColorAdjustMFP.MatchAll.nBrightness, -5);
  EXPECT_EQ(back.nBoxHoldType, 251);
  EXPECT_EQ(back.nCopies, 251);
  EXPECT_EQ(back.sizPaper.cx, -2);
  EXPECT_STREQ(back.szChapterPage, "1,3-5 \"quoted\"");
  // Everything but the header, checksum and credentials travels.
  record_->dwCheckSum = back.dwCheckSum = 0;
  const BYTE *a = reinterpret_cast<const BYTE *>(&back), *e = reinterpret_cast<const BYTE *>(record_.get());
  // Compares byte by byte from nOrientation up to, not including, nJobName; members before and
  // from nJobName on are left out of the comparison.
  for (size_t i = offsetof(OEMDEV, nOrientation); i < offsetof(OEMDEV, nJobName); ++i)
    ASSERT_EQ(a[i], e[i]) << "offset " << i;
}

// One read case: the [OEMDEV] lines to parse, the restore mask, the file form flag and the member,
// named by its layout path, that is read back.
struct OemReadCase {
  const char *name;
  std::u16string lines;
  BYTE mask[8];
  int bJobIdentity;
  const char *member;
  int64_t expected;  // what the member holds after the read
};

// These base values are what a case expects when its key is not taken, for example nOrientation
// stays 1 when mask index 0 is off.
TEST_F(SettingsSectionsTest, OemDevReadCases) {
  record_->nOrientation = 1;
  record_->nCopies = 3;
  record_->PTInfoEach[2].nValue = 77;
  record_->nOutputMethod = 4;
  record_->sizPaper.cx = 2100;
  record_->sizOutPaper.cx = 999;
  record_->nDuplex = 1;
  // An all-zero mask ({}) still reads nOutPaperSize, sizOutPaper and nBoxHoldType, so the cases
  // show these outside any restore group; -5 wraps to 256 - 5 = 251 in a uint8.
  const OemReadCase cases[] = {
      {"paper group off", u"nOrientation=2\r\n", {0, 1, 1, 1, 1, 1, 1, 1}, 1, "nOrientation", 1},
      {"paper group on", u"nOrientation=2\r\n", {1, 1, 1, 1, 1, 1, 1, 1}, 1, "nOrientation", 2},
      {"copies off", u"nCopies=9\r\n", {1, 0, 1, 1, 1, 1, 1, 1}, 1, "nCopies", 3},
      {"trays off", u"PTInfoEach[2].nValue=5\r\n", {1, 1, 0, 1, 1, 1, 1, 1}, 1, "PTInfoEach[2].nValue", 77},
      {"trays on", u"PTInfoEach[2].nValue=5\r\n", {1, 1, 1, 1, 1, 1, 1, 1}, 1, "PTInfoEach[2].nValue", 5},
      {"index 10 ignored", u"PTInfoEach[10].nValue=5\r\n", {1, 1, 1, 1, 1, 1, 1, 1}, 1, "PTInfoEach[2].nValue", 77},
      {"preset keeps job identity", u"nOutputMethod=1\r\n", {1, 1, 1, 1, 1, 1, 1, 1}, 0, "nOutputMethod", 4},
      {"file takes job identity", u"nOutputMethod=1\r\n", {1, 1, 1, 1, 1, 1, 1, 1}, 1, "nOutputMethod", 1},
      {"356 takes the paper size", u"nOutPaperSize=356\r\nsizOutPaper.cx=0\r\n", {}, 1, "sizOutPaper.cx", 2100},
      {"357 takes the paper size", u"nOutPaperSize=357\r\nsizOutPaper.cx=0\r\n", {}, 1, "sizOutPaper.cx", 2100},
      {"358 keeps the value read", u"nOutPaperSize=358\r\nsizOutPaper.cx=0\r\n", {}, 1, "sizOutPaper.cx", 0},
      {"-5 into a uint8", u"nBoxHoldType=-5\r\n", {}, 1, "nBoxHoldType", 251},
      {"missing key keeps", u"bCollate=1\r\n", {}, 1, "nDuplex", 1},
      {"empty value keeps", u"nDuplex=\r\n", {}, 1, "nDuplex", 1},
  };
  for (const OemReadCase &c : cases) {
    // Each case starts from the same base record, so one case's read never affects the next.
    OEMDEV r = *record_;
    Doc doc = Parse(u"[OEMDEV]\r\n" + c.lines);
    EXPECT_TRUE(Es_XferOemDev(0, doc.get(), c.bJobIdentity, &r, c.mask)) << c.name;
    int64_t v = 0;
    // Reading the member through the layout into an int64 lets cases of any member width share one
    // comparison.
    ASSERT_TRUE(Rec_GetInteger(Rec_FindMember(&g_OemDevLayout, c.member), &r, sizeof r, &v)) << c.name;
    EXPECT_EQ(v, c.expected) << c.name;
  }
}

TEST_F(SettingsSectionsTest, OemDevTooLongTextFailsItsKeyOnlyAndPasswordsNeverTravel) {
  strcpy(record_->szQDUserKey, "secret");
  strcpy(record_->szQDSectionKey, "1234");
  Doc out(Stx_CreateDocument());
  ASSERT_TRUE(Es_XferOemDev(1, out.get(), 1, record_.get(), kAll));
  EXPECT_EQ(Raw(out.get(), u"OEMDEV", u"szQDUserKey"), u"\"\"");
  EXPECT_EQ(Raw(out.get(), u"OEMDEV", u"szQDSectionKey"), u"\"\"");

  // 192 characters fit szQDUserName and 193 do not; the 193-character read fails with
  // ERROR_INSUFFICIENT_BUFFER.
  const std::u16string name192(192, u'n');
  OEMDEV r = *record_;
  Doc ok = Parse(u"[OEMDEV]\r\nszQDUserName=\"" + name192 + u"\"\r\nszQDUserKey=\"plain\"\r\n");
  EXPECT_TRUE(Es_XferOemDev(0, ok.get(), 1, &r, kAll));
  EXPECT_EQ(strlen(r.szQDUserName), 192u);
  EXPECT_STREQ(r.szQDUserKey, "");

  r = *record_;
  // After the too-long key the read goes on: the call returns false, yet nDuplex=2 is still taken
  // and only szQDUserName keeps its old value.
  Doc tooLong = Parse(u"[OEMDEV]\r\nszQDUserName=\"" + name192 + u"n\"\r\nnDuplex=2\r\n");
  EXPECT_FALSE(Es_XferOemDev(0, tooLong.get(), 1, &r, kAll));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_STREQ(r.szQDUserName, record_->szQDUserName);  // unchanged
  EXPECT_EQ(r.nDuplex, 2);                              // later keys still read
}

TEST_F(SettingsSectionsTest, SettingsFileSectionsInOrderWithSixtyTrayKeys) {
  Bundle b;
  b.pOemDev = record_.get();
  b.Header.versionnum = 1;
  b.Option = g_DefaultDevOption;
  // LPTR gives a zeroed list, so only the first per-page list exists and only InterSheet1 is
  // written among the InterSheet sections.
  b.pInterSheet[0] = static_cast<InterSheetListData *>(LocalAlloc(LPTR, sizeof(InterSheetListData)));
  Doc doc(Stx_CreateDocument());
  ASSERT_TRUE(Es_XferSettingsFile(1, doc.get(), &b));
  EXPECT_EQ(Names(doc.get()),
            u"DriverInfo,EasySetName,OEMDEV,InterSheet1,Overlay,Watermark_Private,Watermark_Public,"
            u"Watermark_Order,DeviceOption,SourceTraySetting,AcquistionSetting,InitialSetting,Travimeld,"
            u"CustomPaper");
  EXPECT_EQ(KeyLines(doc.get(), u"SourceTraySetting"), 60);
  Doc body(Stx_CreateDocument());
  ASSERT_TRUE(Es_XferPresetBody(1, body.get(), &b));
  EXPECT_EQ(Names(body.get()),
            u"DriverInfo,EasySetName,OEMDEV,InterSheet1,Overlay,Watermark_Private,Watermark_Public,"
            u"Watermark_Order");
}

TEST_F(SettingsSectionsTest, ListsReadWithTheirCountsAndRestoreGroups) {
  const std::u16string text =
      u"[InterSheet1]\r\nInterSheetListName=\"One\"\r\nISPerPageNum=1\r\nISPerPage1.szPageNumber=\"1-3\"\r\n"
      u"ISPerPage1.nStaple=261\r\nTabPaper.nGap=7\r\n"
      u"[Watermark_Private]\r\nWMInfoCnt=2\r\nWMInfo1.szWmkTitle=\"Draft\"\r\nWMInfo1.wSize=72\r\n"
      u"[Watermark_Public]\r\nWMInfoCnt=1\r\nWMInfo1.szWmkTitle=\"Shared\"\r\n"
      u"[Watermark_Order]\r\nWMOrderCnt=1\r\nWMOrder1.bPublic=1\r\nWMOrder1.szName=\"Shared\"\r\n";
  {
    Bundle b;
    Doc doc = Parse(text);
    ASSERT_TRUE(Es_XferInterSheetLists(0, doc.get(), &b, kAll));
    ASSERT_NE(+b.pInterSheet[0], nullptr);
    EXPECT_EQ(std::u16string(b.pInterSheet[0]->szListName), u"One");
    // ISPerPageNum=1 makes one entry from the ISPerPage1 keys; the numbering in the text starts at
    // 1, the array at 0.
    ASSERT_EQ(uint32_t(b.pInterSheet[0]->nEntryCount), 1u);
    EXPECT_EQ(std::u16string(b.pInterSheet[0]->pEntries[0].szPageNumber), u"1-3");
    EXPECT_EQ(+b.pInterSheet[0]->pEntries[0].nStaple, 261);
    EXPECT_EQ(+b.pInterSheet[0]->TabSetting.nGap, 7);
    // A missing list is not read: the bundle has none, and a list it had
    // stays.
    EXPECT_EQ(+b.pInterSheet[2], nullptr);

    ASSERT_TRUE(Es_XferWatermarkList(0, 0, doc.get(), &b, kAll));
    // WMInfoCnt sets the record count even though only WMInfo1 keys exist, so the second record is
    // allocated and stays zero.
    ASSERT_EQ(+b.nUserWm, 2u);  // two records, the second all zero
    WCHAR title[WM_TITLE_CCH];
    memcpy(title, b.pUserWm[0].szWmkTitle, sizeof title);
    EXPECT_EQ(std::u16string(title), u"Draft");
    const WatermarkRecord zero = {};
    EXPECT_EQ(memcmp(&b.pUserWm[1], &zero, sizeof zero), 0);
  }
  // From these cases, mask index 6 off drops only the shared list, and index 5 off drops user,
  // shared and order lists together.
  struct MaskCase {
    BYTE mask[8];
    bool user, shared, order;
  } masks[] = {
      {{1, 1, 1, 1, 1, 1, 0, 1}, true, false, true},
      {{1, 1, 1, 1, 1, 0, 1, 1}, false, false, false},
      {{1, 1, 1, 1, 1, 1, 1, 1}, true, true, true},
  };
  for (const MaskCase &m : masks) {
    Bundle b;
    Doc doc = Parse(text);
    // The second argument chooses the list: 0 reads Watermark_Private into pUserWm, 1 reads
    // Watermark_Public into pSharedWm.
    ASSERT_TRUE(Es_XferWatermarkList(0, 0, doc.get(), &b, m.mask));
    ASSERT_TRUE(Es_XferWatermarkList(1, 0, doc.get(), &b, m.mask));
    ASSERT_TRUE(Es_XferWatermarkOrder(0, doc.get(), &b, m.mask));
    EXPECT_EQ(+b.pUserWm != nullptr, m.user);
    EXPECT_EQ(+b.pSharedWm != nullptr, m.shared);
    EXPECT_EQ(+b.pWmOrder != nullptr, m.order);
  }
}

// A section text with a count out of range, and the read to run on it.
struct BoundCase {
  std::u16string text;
  int (*xfer)(SettingText *, SettingsBundle *);
};

TEST_F(SettingsSectionsTest, CountsAboveTheirBoundsMakeTheSectionUnreadable) {
  auto wmUser = [](SettingText *d, SettingsBundle *b) { return Es_XferWatermarkList(0, 0, d, b, kAll); };
  auto wmShared = [](SettingText *d, SettingsBundle *b) { return Es_XferWatermarkList(1, 0, d, b, kAll); };
  auto order = [](SettingText *d, SettingsBundle *b) { return Es_XferWatermarkOrder(0, d, b, kAll); };
  auto forms = [](SettingText *d, SettingsBundle *b) { return Es_XferOverlayList(0, d, b, kAll); };
  auto pages = [](SettingText *d, SettingsBundle *b) { return Es_XferInterSheetLists(0, d, b, kAll); };
  auto papers = [](SettingText *d, SettingsBundle *b) { return Es_XferCustomPaper(0, d, b); };
  // Kept as a named function pointer so the loop can pick out the settings-file case by comparing
  // c.xfer with it.
  static int (*const file)(SettingText *, SettingsBundle *) = [](SettingText *d, SettingsBundle *b) {
    return Es_XferSettingsFile(0, d, b);
  };
  const BoundCase cases[] = {
      {u"[Watermark_Private]\r\nWMInfoCnt=21\r\n", wmUser},
      {u"[Watermark_Public]\r\nWMInfoCnt=31\r\n", wmShared},
      {u"[Watermark_Order]\r\nWMOrderCnt=51\r\n", order},
      {u"[Watermark_Order]\r\nWMOrderCnt=-1\r\n", order},
      {u"[Watermark_Private]\r\nWMInfoCnt=4294967295\r\n", wmUser},
      {u"[Overlay]\r\nFormListNum=101\r\n", forms},
      {u"[InterSheet4]\r\nISPerPageNum=1000\r\n", pages},
      {u"[CustomPaper]\r\nPaperCount=11\r\n", papers},
      {u"[DeviceOption]\r\nOptionCount=65\r\n", file},
  };
  for (const BoundCase &c : cases) {
    Bundle b;
    b.pOemDev = record_.get();
    // Nonzero starting counts make it visible that a failed read leaves the bundle's counts as
    // they were.
    b.CustomPaper.nCount = 2;
    b.Option.nOptionCount = 5;
    Doc doc = Parse(c.text);
    EXPECT_FALSE(c.xfer(doc.get(), &b)) << std::string(c.text.begin(), c.text.end());
    // The settings-file case is checked only for the option count, the bound it exercises.
    if (c.xfer == file) {
      EXPECT_EQ(+b.Option.nOptionCount, 5);
      continue;
    }
    EXPECT_EQ(+b.pUserWm, nullptr);
    EXPECT_EQ(+b.pSharedWm, nullptr);
    EXPECT_EQ(+b.pWmOrder, nullptr);
    EXPECT_EQ(+b.pOverlay, nullptr);
    EXPECT_EQ(+b.CustomPaper.nCount, 2);
    EXPECT_EQ(+b.Option.nOptionCount, 5);
  }
  // At the bounds the counts are taken.
  Bundle b;
  Doc doc = Parse(u"[Watermark_Private]\r\nWMInfoCnt=20\r\n[CustomPaper]\r\nPaperCount=10\r\n");
  EXPECT_TRUE(Es_XferWatermarkList(0, 0, doc.get(), &b, kAll));
  EXPECT_TRUE(Es_XferCustomPaper(0, doc.get(), &b));
  EXPECT_EQ(+b.nUserWm, 20u);
  EXPECT_EQ(+b.CustomPaper.nCount, 10);
}

TEST_F(SettingsSectionsTest, MissingKeysKeepTheBlocksValues) {
  Bundle b;
  b.pOemDev = record_.get();
  b.CustomPaper.nCount = 1;
  b.CustomPaper.Entries[0].nWidth = 1000;
  b.Option.TrayMedia[3].nSize = 9;
  b.Option.bEMFSpool = 1;
  // The file holds only DriverInfo and InitialSetting, so custom papers, tray media and EMF
  // spooling must keep the bundle's values while DisplayConstMsg is taken.
  Doc doc = Parse(u"[DriverInfo]\r\nversionnum=1\r\n[InitialSetting]\r\nDisplayConstMsg=1\r\n");
  ASSERT_TRUE(Es_XferSettingsFile(0, doc.get(), &b));
  EXPECT_EQ(int(b.CustomPaper.nCount), 1);
  EXPECT_EQ(+b.CustomPaper.Entries[0].nWidth, 1000);
  EXPECT_EQ(+b.Option.TrayMedia[3].nSize, 9);
  EXPECT_EQ(+b.Option.bEMFSpool, 1);
  EXPECT_EQ(+b.Option.bDisplayConstMsg, 1);
}

TEST_F(SettingsSectionsTest, DeviceFormsUseTheirLocationKey) {
  // Model setting under which the forms are written from their Device part, with location and name
  // keys.
  g_pDeviceModel->Overlay_DlgType = 0;
  Bundle b;
  b.nOverlay = 1;
  // GPTR gives a zeroed entry, so only the fields set below carry data.
  b.pOverlay = static_cast<OverlayListEntry *>(GlobalAlloc(GPTR, sizeof(OverlayListEntry)));
  strcpy(b.pOverlay[0].Device.szName, "LETTER");
  strcpy(b.pOverlay[0].Device.szComment, "Head office");
  b.pOverlay[0].Device.nLocation = 2;
  Doc doc(Stx_CreateDocument());
  ASSERT_TRUE(Es_XferOverlayList(1, doc.get(), &b, kAll));
  EXPECT_EQ(Raw(doc.get(), u"Overlay", u"Form1.nLocation"), u"2");
  EXPECT_EQ(Raw(doc.get(), u"Overlay", u"Form1.szFname"), u"\"LETTER\"");
  Bundle back;
  // Reading into an empty bundle shows the comment and location come back from the written keys
  // alone.
  ASSERT_TRUE(Es_XferOverlayList(0, doc.get(), &back, kAll));
  ASSERT_EQ(back.nOverlay, 1u);
  EXPECT_STREQ(back.pOverlay[0].Device.szComment, "Head office");
  EXPECT_EQ(back.pOverlay[0].Device.nLocation, 2);
}

TEST_F(SettingsSectionsTest, PresetBundleOfAMonoDriverPrintsMonochrome) {
  InstallSettingsDriver(kSettingsMonoDriver);
  AddSettingsPrinter(u"Mono", kSettingsMonoDriver);
  HANDLE hMono = OpenSettingsPrinter(u"Mono");
  ASSERT_NE(hMono, nullptr);
  PresetHeader header = {};
  memset(header.RestoreMask, 1, 8);
  // The byte length passed below is size() * 2 because each char16_t is two bytes.
  const std::u16string body = u"[OEMDEV]\r\nnColorMode=0\r\nnDuplex=2\r\n";
  OEMDEV r = *record_;
  SettingsBundle *pBundle = Es_LoadPresetBundle(hMono, &header, body.data(), body.size() * 2, &r);
  ASSERT_NE(pBundle, nullptr);
  // On the mono driver a body asking for nColorMode=0 leaves 1, while nDuplex is read as usual.
  EXPECT_EQ(r.nColorMode, 1);
  EXPECT_EQ(r.nDuplex, 2);
  // The bundle and its lists are freed separately: first the lists, then the bundle block itself.
  Es_FreeBundleLists(pBundle);
  GlobalFree(pBundle);
  // Reset to 0 so the second load, on the test printer, shows the body's 0 taken unchanged.
  r.nColorMode = 0;
  pBundle = Es_LoadPresetBundle(hPrinter_, &header, body.data(), body.size() * 2, &r);
  ASSERT_NE(pBundle, nullptr);
  EXPECT_EQ(r.nColorMode, 0);
  Es_FreeBundleLists(pBundle);
  GlobalFree(pBundle);
  ClosePrinter(hMono);
}

} // namespace
