// The private settings record: template, checksum, acceptance, locator,
// metric/inch twins, font substitution rows and the member descriptors.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <standin/control.h>

#include "oemdev.h"
#include "oemdev_members.h"
#include "testing/standin_fixture.h"

namespace {

// A byte span inside a record: offset from the record's start, and length.
struct Range {
  uint32_t offset;
  uint32_t size;
};

// The reserved bytes of each record, as its layout lists them.
const std::vector<Range> kOemDevReserved = {
    {52, 4},    {65, 1},    {85, 3},    {107, 1},   {117, 1},   {597, 1},   {605, 1},   {1109, 1},  {1275, 1},
    {1461, 1},  {1481, 1},  {1521, 1},  {1539, 1},  {2019, 1},  {2027, 1},  {2063, 1},  {2113, 3},  {2125, 1},
    {2170, 2},  {2180, 4},  {2265, 1},  {2614, 2},  {5431, 1},  {5434, 2},  {5925, 1},  {6017, 3}};

// A DevOption record has ten 48-byte rows whose last byte is reserved (47, 95 up to 479), plus
// single reserved bytes at 555, 559 and 563 and two at 966. base shifts them all for a block
// nested in another record.
std::vector<Range> DevOptionReserved(uint32_t base) {
  std::vector<Range> r;
  for (uint32_t i = 0; i < 10; ++i) r.push_back({base + 48 * i + 47, 1});
  for (Range x : {Range{555, 1}, Range{559, 1}, Range{563, 1}, Range{966, 2}}) r.push_back({base + x.offset, x.size});
  return r;
}

// DevDMode nests a DevOption block at 132 and adds 81 reserved bytes at 1100. They end where
// szHostName starts, at 1181.
std::vector<Range> DevDModeReserved() {
  std::vector<Range> r = DevOptionReserved(132);
  r.push_back({1100, 81});
  return r;
}

// Returns a copy, so tests can edit it without touching the global template.
OEMDEV Template() { return g_OemDevTemplate; }

// The record's words summed independently of the code under test.
int32_t SumOfWords(const OEMDEV &r, size_t words) {
  // Summing in uint32_t wraps modulo 2^32 without signed overflow, and memcpy reads each word
  // whatever the record's alignment.
  uint32_t sum = 0;
  const BYTE *p = reinterpret_cast<const BYTE *>(&r);
  for (size_t i = 0; i < words; ++i) {
    int32_t w;
    memcpy(&w, p + 4 * i, 4);
    sum += static_cast<uint32_t>(w);
  }
  return static_cast<int32_t>(sum);
}

// Returns a copy whose dwCheckSum holds the sum, so the acceptance checks on the checksum pass.
OEMDEV Signed(OEMDEV r) {
  Odm_StoreChecksum(&r);
  return r;
}

// ---------------------------------------------------------------- template

TEST(OemDevTemplate, HeaderIdentifiesTheRecord) {
  const OEMDEV &t = g_OemDevTemplate;
  // dwSize and dwPrivateSize both give 10584 bytes, which is 2646 words.
  EXPECT_EQ(t.dwSize, 10584);
  EXPECT_EQ(memcmp(t.dwSignature, "SPLX", 4), 0);
  int32_t signature;
  // Read as an integer, the four signature bytes give 0x584C5053 with 'S' as the lowest byte,
  // which pins the byte order.
  memcpy(&signature, t.dwSignature, 4);
  EXPECT_EQ(signature, 0x584C5053);
  EXPECT_EQ(t.dwVersion, 1);
  EXPECT_EQ(t.dwPrivateSize, 10584);
  EXPECT_STREQ(t.szModelName, "ZT7210");
  EXPECT_STREQ(t.szPDLName, "PCLXL");
  EXPECT_EQ(t.dwCheckSum, 0);
}

// Every integer member holds its template value: those listed here, zero for
// all others (the font table has its own test).
TEST(OemDevTemplate, IntegerMembersHoldTheTemplateValues) {
  const std::vector<std::pair<std::string, int64_t>> nonZero = {
    {"dwSize", 10584}, {"dwVersion", 1}, {"dwPrivateSize", 10584}, {"nOrientation", 1}, {"nPaperSize", 9},
    {"sizPaper.cx", 2100}, {"sizPaper.cy", 2970}, {"rcMargin.left", 43}, {"rcMargin.top", 43},
    {"rcMargin.right", 43}, {"rcMargin.bottom", 43}, {"sizInUserDefPaperMM.cx", 2100},
    {"sizInUserDefPaperMM.cy", 2970}, {"sizInUserDefPaperIN.cx", 827}, {"sizInUserDefPaperIN.cy", 1169},
    {"nOutPaperSize", 357}, {"sizOutPaper.cx", 2100}, {"sizOutPaper.cy", 2970},
    {"sizOutUserDefPaperMM.cx", 2100}, {"sizOutUserDefPaperMM.cy", 2970}, {"sizOutUserDefPaperIN.cx", 827},
    {"sizOutUserDefPaperIN.cy", 1169}, {"bScaleAuto", 1}, {"nScale", 100}, {"nDefaultSource", 7},
    {"nMediaType", 257}, {"PTInfoAuto.nPaperType2", 256}, {"PTInfoAuto.nPaperWeight", 257},
    {"PTInfoAuto.nPaperColor", 257}, {"nCopies", 1}, {"bHidePassword", 1}, {"nServerSetting", 1}, {"nNup", 1},
    {"bPageBorder", 1}, {"nDuplex", 1}, {"nBookletOrder", 1}, {"bPrintOrder", 1}, {"byNupPages", 1},
    {"byNupOrder", 1}, {"byPosterPages", 1}, {"byBookletOrder", 1}, {"wBookletMargin", 1}, {"bBindingSame", 1},
    {"nStapleMode", 1}, {"nPunchNum", 1}, {"nOutBin", 257}, {"nFoldingMode", 3}, {"nPageLoopNum", 1},
    {"nPBCoverMode", 1}, {"nPBCoverTray", 1}, {"nPBSpinWidth", 100}, {"nPBSpinWidth_Inch", 394},
    {"nTABImageShift", 125}, {"nTABImageShift_Inch", 492}, {"nFrontCoverMode", 1}, {"nFrontCoverTray", 32767},
    {"nBackCoverMode", 1}, {"nBackCoverTray", 32767}, {"nOHPMode", 1}, {"nOHPTray", 257},
    {"CoverPrinter.nSeparatorMode", 1}, {"CoverPrinter.nSeparatorTray", 32767}, {"WmkInfo.nStyle", 1},
    {"WmkInfo.wSize", 72}, {"WmkInfo.crColor", 255}, {"WmkInfo.wFrame", 1}, {"WmkInfo.bBkGrnd", 1},
    {"nNumberingDensity", 1}, {"nNumberingStartNum", 1}, {"nDateStampMode", 1}, {"nPageStampStartPage", 1},
    {"nPageStampStartNum", 1}, {"nHFE_DevSetting", 1}, {"bHFE_PrintHeader", 1}, {"bHFE_PrintFooter", 1},
    {"dwHFE_StartNumber", 1}, {"bHFE_Digit", 1}, {"nHFE_TextColor", 1}, {"bStamp", 1}, {"nFixedStamp", 1},
    {"nRecordStamp", 1}, {"nPatternSize", 1}, {"nAngle", 1}, {"bCompositeMethod", 1}, {"nBackPattern", 1},
    {"nCPE_CP_Color", 1}, {"nCPE_SS_Color", 1}, {"DateTimePageNo.nDT_PagetoPrint", 1},
    {"DateTimePageNo.nDT_Color", 1}, {"DateTimePageNo.nDT_Position", 1}, {"DateTimePageNo.nPN_StartPage", 1},
    {"DateTimePageNo.nPN_StartNum", 1}, {"DateTimePageNo.bPN_PrintCoverCK", 1},
    {"DateTimePageNo.nPN_PrintCover", 1}, {"DateTimePageNo.nPN_PrintNumColor", 1},
    {"DateTimePageNo.nPN_PrintNumPos", 1}, {"CP_DateTime.wTimeFormat", 1}, {"DPE_DateTime.wTimeFormat", 1},
    {"dwStartNumber", 1}, {"bDigit", 1}, {"nFormListPos", -1}, {"nOverlay", 2},
    {"ColorAdjustMFP.EachEtc.nMatchBalance", 1}, {"ColorAdjustMFP.EachEtc.nScreenSmooth", 1},
    {"ColorICM.nMethod", 1}, {"ColorICM.nIntent", 2}, {"nResoH", 600}, {"nResoV", 600}, {"nResoHV", 848},
    {"nResoBit", 4}, {"nColorPattern", 1}, {"nCompressMode", 4}, {"nSmoothing", 1}, {"nThinning", 1},
    {"ColorImage.nColorChg", 1}, {"ColorImage.nScreen", 1}, {"ColorChar.nMkBlack", 1},
    {"ColorGraphics.nColorChg", 1}, {"ColorGraphics.nScreen", 2}, {"nColorGraphics", 1},
    {"nCommonRGBColor", 1}, {"nImageRGBColor", 1}, {"nCharRGBColor", 1}, {"nGraphicsRGBColor", 1},
    {"nJpegCompressRatio", 95}, {"nJpegSamplingRate", 2}, {"nFontDownLoad", 1}, {"SubFontEntryNum", 9},
    {"bRectOutMode", 1}, {"sizServerPaper.cx", 2100}, {"sizServerPaper.cy", 2970}, {"byDeviceFontCount", 128},
    {"PTInfoEach[0].nPaperType2", 256}, {"PTInfoEach[0].nPaperWeight", 257},
    {"PTInfoEach[0].nPaperColor", 257}, {"PTInfoEach[1].nPaperType2", 256},
    {"PTInfoEach[1].nPaperWeight", 257}, {"PTInfoEach[1].nPaperColor", 257},
    {"PTInfoEach[2].nPaperType2", 256}, {"PTInfoEach[2].nPaperWeight", 257},
    {"PTInfoEach[2].nPaperColor", 257}, {"PTInfoEach[3].nPaperType2", 256},
    {"PTInfoEach[3].nPaperWeight", 257}, {"PTInfoEach[3].nPaperColor", 257},
    {"PTInfoEach[4].nPaperType2", 256}, {"PTInfoEach[4].nPaperWeight", 257},
    {"PTInfoEach[4].nPaperColor", 257}, {"PTInfoEach[5].nPaperType2", 256},
    {"PTInfoEach[5].nPaperWeight", 257}, {"PTInfoEach[5].nPaperColor", 257},
    {"PTInfoEach[6].nPaperType2", 256}, {"PTInfoEach[6].nPaperWeight", 257},
    {"PTInfoEach[6].nPaperColor", 257}, {"PTInfoEach[7].nPaperType2", 256},
    {"PTInfoEach[7].nPaperWeight", 257}, {"PTInfoEach[7].nPaperColor", 257},
    {"PTInfoEach[8].nPaperType2", 256}, {"PTInfoEach[8].nPaperWeight", 257},
    {"PTInfoEach[8].nPaperColor", 257}, {"PTInfoEach[9].nPaperType2", 256},
    {"PTInfoEach[9].nPaperWeight", 257}, {"PTInfoEach[9].nPaperColor", 257},
  };
  // Members are walked through the descriptor table, so a member without a descriptor is never
  // checked here. seen catches the other direction: a listed name with no descriptor.
  std::set<std::string> seen;
  const OEMDEV &t = g_OemDevTemplate;
  for (uint32_t i = 0; i < g_OemDevLayout.cMembers; ++i) {
    const RecordMember &m = g_OemDevLayout.pMembers[i];
    std::string name = m.szName;
    // Font rows are skipped because the font test covers them. Members that Rec_GetInteger
    // refuses, such as text and byte arrays, are skipped next.
    if (name.rfind("SubTTFontNameNumber[", 0) == 0 || name.rfind("bySubPrnFontIndex[", 0) == 0) continue;
    int64_t value;
    if (!Rec_GetInteger(&m, &t, sizeof(t), &value)) continue;
    int64_t expected = 0;
    for (const auto &[n, v] : nonZero)
      if (n == name) expected = v, seen.insert(n);
    EXPECT_EQ(value, expected) << name;
  }
  EXPECT_EQ(seen.size(), nonZero.size()) << "a listed member has no descriptor";
}

TEST(OemDevTemplate, TextMembersHoldTheTemplateValues) {
  const OEMDEV &t = g_OemDevTemplate;
  // The three RGB source profiles default to sRGB, and the other five profile names are empty.
  for (const ColorProfileEntry *e : {&t.CharRGBSc, &t.ImageRGBSc, &t.GraphRGBSc})
    EXPECT_EQ(std::u16string(e->szProfileName), u"sRGB");
  for (const ColorProfileEntry *e : {&t.SimProfile, &t.DestProfile, &t.CharDestSc, &t.ImageDestSc, &t.GraphDestSc})
    EXPECT_EQ(e->szProfileName[0], 0);
  EXPECT_EQ(t.WmkInfo.szWmkTitle[0], 0);
  EXPECT_EQ(t.PTInfoAuto.szKey[0], 0);
}

TEST(OemDevTemplate, ReservedBytesAndMiddleServerAreZero) {
  const BYTE *p = reinterpret_cast<const BYTE *>(&g_OemDevTemplate);
  for (Range r : kOemDevReserved)
    for (uint32_t i = 0; i < r.size; ++i) EXPECT_EQ(p[r.offset + i], 0) << "byte " << r.offset + i;
  const BYTE *ms = reinterpret_cast<const BYTE *>(&g_OemDevTemplate.MiddleServer);
  // MiddleServer is compared with a zero vector of its own size.
  EXPECT_EQ(std::vector<BYTE>(ms, ms + sizeof(MiddleServerValues)), std::vector<BYTE>(sizeof(MiddleServerValues)));
}

TEST(OemDevTemplate, UserDefinedSizesAndTheirInchTwinsAgree) {
  const OEMDEV &t = g_OemDevTemplate;
  // The inch twins are the MM values passed through Odm_TenthMmToHundredthInch: 2100 gives 827 and
  // 2970 gives 1169.
  EXPECT_EQ(t.sizInUserDefPaperIN.cx, Odm_TenthMmToHundredthInch(t.sizInUserDefPaperMM.cx));
  EXPECT_EQ(t.sizInUserDefPaperIN.cy, Odm_TenthMmToHundredthInch(t.sizInUserDefPaperMM.cy));
  EXPECT_EQ(t.sizOutUserDefPaperIN.cx, Odm_TenthMmToHundredthInch(t.sizOutUserDefPaperMM.cx));
  EXPECT_EQ(t.sizOutUserDefPaperIN.cy, Odm_TenthMmToHundredthInch(t.sizOutUserDefPaperMM.cy));
}

TEST(OemDevTemplate, DefaultRecordStartsAsTheTemplateAndResetsToIt) {
  // g_DefaultOemDev must still equal the template when this runs. After edits such as nPaperSize
  // and SubFontEntryNum, Odm_ResetDefaultOemDev must restore every byte.
  EXPECT_EQ(memcmp(&g_DefaultOemDev, &g_OemDevTemplate, sizeof(OEMDEV)), 0);
  g_DefaultOemDev.nPaperSize = 1;
  g_DefaultOemDev.SubFontEntryNum = 0;
  Odm_ResetDefaultOemDev();
  EXPECT_EQ(memcmp(&g_DefaultOemDev, &g_OemDevTemplate, sizeof(OEMDEV)), 0);
}

// ---------------------------------------------------------------- checksum

TEST(OemDevChecksum, TemplateSumsItsWordsAndStoringDoesNotChangeIt) {
  // The template's checksum word is 0, so summing all 2646 words equals the sum of the 2645 words
  // the checksum covers.
  OEMDEV r = Template();
  ASSERT_EQ(r.dwCheckSum, 0);
  int32_t sum = Odm_ComputeChecksum(&r);
  EXPECT_EQ(sum, SumOfWords(r, sizeof(OEMDEV) / 4));  // the zero checksum word adds nothing
  ASSERT_TRUE(Odm_StoreChecksum(&r));
  EXPECT_EQ(r.dwCheckSum, sum);
  // Storing the sum does not change it, because the checksum word at offset 10580 lies outside the
  // summed words.
  EXPECT_EQ(Odm_ComputeChecksum(&r), sum);
}

TEST(OemDevChecksum, WrapsAroundAt32Bits) {
  OEMDEV r;
  // With every byte 0xFF each word is -1, so 2645 words sum to -2645. The 2646th word, dwCheckSum,
  // is left out, and a null record sums to 0.
  memset(&r, 0xFF, sizeof(r));
  EXPECT_EQ(Odm_ComputeChecksum(&r), -2645);  // 2,645 words of 0xFFFFFFFF
  EXPECT_EQ(Odm_ComputeChecksum(nullptr), 0);
}

TEST(OemDevChecksum, EveryReservedByteCounts) {
  const OEMDEV base = Template();
  const int32_t sum = Odm_ComputeChecksum(&base);
  // Raising a reserved byte from 0 to 1 adds 1, 256, 65536 or 16777216 to its word, never a
  // multiple of 2^32. So the sum changes unless the byte is excluded.
  for (Range r : kOemDevReserved)
    for (uint32_t i = 0; i < r.size; ++i) {
      OEMDEV changed = base;
      reinterpret_cast<BYTE *>(&changed)[r.offset + i] = 0x01;
      EXPECT_NE(Odm_ComputeChecksum(&changed), sum) << "byte " << r.offset + i;
    }
}

// The sum is taken in place: a failing allocator cannot turn it into 0.
class OemDevChecksumFaults : public StandinTest {};

TEST_F(OemDevChecksumFaults, AllocationFailuresDoNotChangeTheSum) {
  const OEMDEV r = Template();
  // ODM_CHECKSUM_WORDS bounds the independent sum. A nonzero expected value makes a 0 from a
  // failed allocation show up.
  const int32_t expected = SumOfWords(r, ODM_CHECKSUM_WORDS);
  ASSERT_NE(expected, 0);
  Standin_FailAllocations(100);
  EXPECT_EQ(Odm_ComputeChecksum(&r), expected);
  // Calling Standin_FailAllocations(0) ends the failure mode before the test returns.
  Standin_FailAllocations(0);
}

// ---------------------------------------------------------------- acceptance

TEST(OemDevAcceptance, HeaderStringsAndChecksumDecide) {
  // Each case edits a signed template and re-signs it when resign is set, so only the edited field
  // can cause rejection. Cases without resign test the checksum itself.
  struct Case {
    const char *what;
    void (*change)(OEMDEV &);
    bool resign;
    BOOL accepted;
  };
  // szModelName is a 16-byte field compared up to its terminator. Bytes 7 to 15, after ZT7210 and
  // its terminator at 6, are ignored, but an extra letter is not, and 16 letters with no
  // terminator are rejected. dwSize and dwVersion are not checked.
  const Case cases[] = {
      {"the signed template", [](OEMDEV &) {}, true, TRUE},
      {"dwPrivateSize 10583", [](OEMDEV &r) { r.dwPrivateSize = 10583; }, true, FALSE},
      {"bytes after the model's terminator", [](OEMDEV &r) { memset(r.szModelName + 7, 'Q', 9); }, true, TRUE},
      {"one more letter in the model", [](OEMDEV &r) { strcpy(r.szModelName, "ZT7210X"); }, true, FALSE},
      {"a model field without terminator", [](OEMDEV &r) { memset(r.szModelName, 'Z', 16); }, true, FALSE},
      {"another PDL", [](OEMDEV &r) { strcpy(r.szPDLName, "PCL6"); }, true, FALSE},
      {"a stale checksum", [](OEMDEV &r) { r.nCopies = 2; }, false, FALSE},
      {"checksum off by one", [](OEMDEV &r) { r.dwCheckSum += 1; }, false, FALSE},
      {"first size and version are the locator's", [](OEMDEV &r) { r.dwSize = 1, r.dwVersion = 2; }, true, TRUE},
  };
  for (const Case &c : cases) {
    OEMDEV r = Signed(Template());
    c.change(r);
    if (c.resign) Odm_StoreChecksum(&r);
    EXPECT_EQ(Odm_IsAcceptedRecord(&r), c.accepted) << c.what;
  }
  EXPECT_FALSE(Odm_IsAcceptedRecord(nullptr));
}

// ---------------------------------------------------------------- locator

// A driver-extra area of exactly `size` bytes on the heap, so that a read past
// it is caught by the sanitizer build, with the template's bytes at `at`.
std::unique_ptr<BYTE[]> ExtraWithRecordAt(size_t size, size_t at, size_t copy = sizeof(OEMDEV)) {
  // The value-initialised array starts zeroed, so bytes outside the copied record cannot form a
  // header. at must not exceed size.
  std::unique_ptr<BYTE[]> p(new BYTE[size]());
  const OEMDEV r = Signed(Template());
  memcpy(p.get() + at, &r, std::min(copy, size - at));
  return p;
}

TEST(OemDevLocator, FindsAnUnalignedRecordByteByByte) {
  const size_t size = 2 + sizeof(OEMDEV);
  auto extra = ExtraWithRecordAt(size, 2);
  // The record starts 2 bytes in, off any 4-byte boundary.
  const OEMDEV *found = Odm_FindInDriverExtra(static_cast<const void *>(extra.get()), size);
  ASSERT_EQ(reinterpret_cast<const BYTE *>(found), extra.get() + 2);
  EXPECT_TRUE(Odm_IsAcceptedRecord(found));
}

TEST(OemDevLocator, TheFirstHeaderWins) {
  const size_t size = 5 + 2 * sizeof(OEMDEV);
  auto extra = ExtraWithRecordAt(size, 5 + sizeof(OEMDEV));
  // An unsigned template copy at 3, ending at 10587, comes before the signed record at 10589. The
  // locator returns the first header even though its checksum does not match the sum.
  memcpy(extra.get() + 3, &g_OemDevTemplate, sizeof(OEMDEV));
  EXPECT_EQ(reinterpret_cast<BYTE *>(Odm_FindInDriverExtra(extra.get(), size)), extra.get() + 3);
}

TEST(OemDevLocator, ReadsOnlyTheGivenBytes) {
  struct Case {
    const char *what;
    size_t size, at, copy;
  };
  // 11 bytes are too short for a header, and 12 copied bytes at 28 reach the end exactly but leave
  // no room for a whole record. A record one byte short and a copy of only 8 header bytes also
  // give null.
  const Case cases[] = {
      {"no header", 64, 0, 0},
      {"an area shorter than a header", 11, 0, 11},
      {"a header cut by the end", 20, 10, 10},
      {"a header that ends exactly at the end", 40, 28, 12},
      {"a record one byte short", 2 + sizeof(OEMDEV) - 1, 2, sizeof(OEMDEV)},
      {"only part of the header matches", 64, 0, 8},
  };
  for (const Case &c : cases) {
    auto extra = ExtraWithRecordAt(c.size, c.at, c.copy);
    EXPECT_EQ(Odm_FindInDriverExtra(extra.get(), c.size), nullptr) << c.what;
  }
  EXPECT_EQ(Odm_FindInDriverExtra(static_cast<const void *>(nullptr), 100), nullptr);
}

TEST(OemDevLocator, DevModeAreaIsBoundedByTheBytesReceived) {
  // The second argument to Odm_FindInDevMode is the number of bytes received, and it bounds every
  // read.
  auto dm = std::make_unique<DriverDevMode>();
  memset(dm.get(), 0, sizeof(DriverDevMode));
  dm->dmPublic.dmSize = sizeof(DEVMODEW);
  dm->dmPublic.dmDriverExtra = DRIVERDEVMODE_EXTRA;
  dm->OemDev = Signed(Template());
  const DEVMODEW *pdm = &dm->dmPublic;
  EXPECT_EQ(Odm_FindInDevMode(pdm, sizeof(DriverDevMode)), &dm->OemDev);
  // A DEVMODE that claims more than was received is read only as far as received.
  EXPECT_EQ(Odm_FindInDevMode(pdm, 224 + sizeof(OEMDEV) - 1), nullptr);
  dm->dmPublic.dmDriverExtra = 0xFFFF;
  // An oversized dmDriverExtra is capped by the received size. A dmDriverExtra of 100 ends before
  // the record and hides it.
  EXPECT_EQ(Odm_FindInDevMode(pdm, sizeof(DriverDevMode)), &dm->OemDev);
  dm->dmPublic.dmDriverExtra = 100;  // the record lies beyond the declared extra bytes
  EXPECT_EQ(Odm_FindInDevMode(pdm, sizeof(DriverDevMode)), nullptr);
  // 71 received bytes and a null DEVMODE also give null.
  EXPECT_EQ(Odm_FindInDevMode(pdm, 71), nullptr);
  EXPECT_EQ(Odm_FindInDevMode(nullptr, sizeof(DriverDevMode)), nullptr);
}

// ---------------------------------------------------------------- twins

TEST(OemDevTwins, RoundingsOfTheRecord) {
  struct Case {
    int32_t (*convert)(int32_t);
    int32_t in, out;
  };
  // Positive inputs round to nearest. 2100 tenth-mm is 8267.7 thousandths, giving 8268, and 1 is
  // 3.94, giving 4. 125 thousandths is 31.75 tenth-mm, giving 32, and 2 thousandths is 0.508,
  // giving 1. Results past int32 are clamped.
  const Case cases[] = {
      {Odm_TenthMmToThousandthInch, 2100, 8268},  {Odm_TenthMmToThousandthInch, 0, 0},
      {Odm_TenthMmToThousandthInch, 1, 4},        {Odm_TenthMmToThousandthInch, 100, 394},
      {Odm_TenthMmToThousandthInch, -10, -38},    // truncation toward zero
      {Odm_TenthMmToHundredthInch, 2100, 827},    {Odm_TenthMmToHundredthInch, 2970, 1169},
      {Odm_TenthMmToHundredthInch, 1, 0},         {Odm_TenthMmToHundredthInch, 2, 1},
      {Odm_ThousandthInchToTenthMm, 8268, 2100},  {Odm_ThousandthInchToTenthMm, 125, 32},
      {Odm_ThousandthInchToTenthMm, 1, 0},        {Odm_ThousandthInchToTenthMm, 2, 1},
      {Odm_ThousandthInchToTenthMm, -10, -2},      {Odm_ThousandthInchToTenthMm, -1000, -253},
      {Odm_TenthMmToThousandthInch, INT32_MAX, INT32_MAX},  // clamped, not wrapped
      {Odm_TenthMmToThousandthInch, INT32_MIN, INT32_MIN},
  };
  for (const Case &c : cases) EXPECT_EQ(c.convert(c.in), c.out) << c.in;
}

// ---------------------------------------------------------------- fonts

TEST(OemDevFonts, TemplateRowsCarryTheByteSumsOfTheirNames) {
  struct Row {
    const char *trueType, *device;
    uint8_t index;
    int32_t sum;
  };
  // Each row's sum is the byte sum of its TrueType name, for example Arial is 65+114+105+97+108 =
  // 489.
  const Row rows[] = {
      {"Arial", "Arial", 5, 489},
      {"Courier New", "Courier", 11, 1059},
      {"Times New Roman", "Times New Roman", 23, 1385},
      {"Symbol", "Symbol", 20, 630},
      {"Wingdings", "Wingdings", 26, 938},
      {"\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e", "HGGothic-Bold", 29, 1383},
      {"\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e", "HGPGothic-Bold", 30, 1624},
      {"\x82\x6c\x82\x72\x20\x96\xbe\x92\xa9", "HGMincho-Light", 31, 1169},
      {"\x82\x6c\x82\x72\x20\x82\x6f\x96\xbe\x92\xa9", "HGPMincho-Light", 32, 1410},
  };
  const OEMDEV &t = g_OemDevTemplate;
  ASSERT_EQ(t.SubFontEntryNum, 9);
  // Sums are checked both as stored in SubTTFontNameNumber and as recomputed by
  // Odm_FontNameByteSum, so the two must agree.
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_STREQ(t.SubTTFontName[i], rows[i].trueType) << i;
    EXPECT_STREQ(t.SubPrnFontName[i], rows[i].device) << i;
    EXPECT_EQ(t.bySubPrnFontIndex[i], rows[i].index) << i;
    EXPECT_EQ(t.SubTTFontNameNumber[i], rows[i].sum) << i;
    EXPECT_EQ(Odm_FontNameByteSum(t.SubTTFontName[i]), rows[i].sum) << i;
  }
  // Rows from the ninth up to ODM_FONT_ROWS are all zero in the template.
  for (size_t i = std::size(rows); i < ODM_FONT_ROWS; ++i) {
    EXPECT_EQ(t.SubTTFontName[i][0], 0);
    EXPECT_EQ(t.SubPrnFontName[i][0], 0);
    EXPECT_EQ(t.bySubPrnFontIndex[i], 0);
    EXPECT_EQ(t.SubTTFontNameNumber[i], 0);
  }
}

TEST(OemDevFonts, SettingARowCutsNamesAndKeepsToTheTable) {
  OEMDEV r = Template();
  const std::string longName(40, 'x');
  // Row 26 is the last of 27. The 40-character name is cut to 31 characters plus a terminator in
  // the 32-byte field, and its sum is 31*120 = 3720.
  ASSERT_TRUE(Odm_SetFontSubstitute(&r, 26, longName.c_str(), "Dev", 7));
  EXPECT_EQ(std::string(r.SubTTFontName[26]), std::string(31, 'x'));
  EXPECT_EQ(r.SubTTFontNameNumber[26], 31 * 'x');
  EXPECT_EQ(r.bySubPrnFontIndex[26], 7);
  // Row 27 and a null TrueType name are refused.
  EXPECT_FALSE(Odm_SetFontSubstitute(&r, 27, "Arial", "Arial", 5));
  EXPECT_FALSE(Odm_SetFontSubstitute(&r, 0, nullptr, "Arial", 5));

  // A count beyond the table recomputes the 27 rows and stops there.
  r.SubFontEntryNum = 500;
  // Zeroing the first and the last sum shows that both are recomputed: 489 and 3720 come back.
  r.SubTTFontNameNumber[0] = 0;
  r.SubTTFontNameNumber[26] = 0;
  Odm_UpdateFontNameNumbers(&r);
  EXPECT_EQ(r.SubTTFontNameNumber[0], 489);
  EXPECT_EQ(r.SubTTFontNameNumber[26], 31 * 'x');
  EXPECT_EQ(r.SubFontEntryNum, 500);  // the count is the caller's
}

// ---------------------------------------------------------------- descriptors

struct LayoutCase {
  const RecordLayout *layout;
  std::vector<Range> reserved;
};

// Byte width of the fixed-size integer types. It is 0 for text and byte arrays, whose size only
// the descriptor sets.
size_t TypeSize(RecordMemberType type) {
  switch (type) {
    case RMT_INT8:
    case RMT_UINT8: return 1;
    case RMT_INT16:
    case RMT_UINT16: return 2;
    case RMT_INT32:
    case RMT_UINT32: return 4;
    case RMT_HANDLE: return sizeof(HANDLE);
    default: return 0;
  }
}

// Every byte that is not reserved belongs to exactly one member; reserved
// bytes belong to none; members come in offset order with distinct names.
TEST(RecordMembers, EveryNamedByteIsCoveredOnce) {
  const LayoutCase cases[] = {
      {&g_OemDevLayout, kOemDevReserved},
      {&g_DevDModeLayout, DevDModeReserved()},
      {&g_DevOptionLayout, DevOptionReserved(0)},
  };
  for (const LayoutCase &c : cases) {
    SCOPED_TRACE(c.layout->pszName);
    // cover marks each byte: -1 for reserved, 0 for not yet claimed, 1 for claimed by a member. A
    // member over a reserved or claimed byte fails the check below.
    std::vector<int> cover(c.layout->cbRecord, 0);
    for (Range r : c.reserved)
      for (uint32_t i = 0; i < r.size; ++i) cover[r.offset + i] = -1;
    std::set<std::string> names;
    uint32_t next = 0;
    for (uint32_t i = 0; i < c.layout->cMembers; ++i) {
      const RecordMember &m = c.layout->pMembers[i];
      ASSERT_GT(strlen(m.szName), 0u);
      EXPECT_TRUE(names.insert(m.szName).second) << "twice: " << m.szName;
      // next is the end of the previous member, so this checks offset order and no overlap with
      // the member before.
      EXPECT_GE(m.dwOffset, next) << m.szName;
      next = m.dwOffset + m.cbSize;
      ASSERT_LE(next, c.layout->cbRecord) << m.szName;
      if (size_t n = TypeSize(m.type)) {
        EXPECT_EQ(m.cbSize, n) << m.szName;
      }
      // WCHAR text must be a whole number of 2-byte units.
      if (m.type == RMT_WCHAR) {
        EXPECT_EQ(m.cbSize % 2, 0u) << m.szName;
      }
      for (uint32_t b = m.dwOffset; b < next; ++b) {
        EXPECT_EQ(cover[b], 0) << m.szName << " covers byte " << b;
        cover[b] = 1;
      }
    }
    // After all members, a byte still at 0 is neither reserved nor covered.
    for (uint32_t b = 0; b < c.layout->cbRecord; ++b) EXPECT_NE(cover[b], 0) << "byte " << b << " has no member";
  }
}

TEST(RecordMembers, NamesMatchTheStructs) {
  struct Case {
    const RecordLayout *layout;
    const char *name;
    size_t offset;
    uint32_t size;
    RecordMemberType type;
  };
  // dwCheckSum at 10580 is the last 4 of the record's 10584 bytes, and szHostName at 1181 follows
  // the 81 reserved bytes from 1100.
  const Case cases[] = {
      {&g_OemDevLayout, "dwSignature", offsetof(OEMDEV, dwSignature), 4, RMT_CHAR},
      {&g_OemDevLayout, "hPrinter", offsetof(OEMDEV, hPrinter), 8, RMT_HANDLE},
      {&g_OemDevLayout, "sizInUserDefPaperMM.cy", offsetof(OEMDEV, sizInUserDefPaperMM.cy), 2, RMT_INT16},
      {&g_OemDevLayout, "sizOutUserDefPaperIN.cx", offsetof(OEMDEV, sizOutUserDefPaperIN.cx), 4, RMT_INT32},
      {&g_OemDevLayout, "rcMargin.bottom", offsetof(OEMDEV, rcMargin.bottom), 2, RMT_INT16},
      {&g_OemDevLayout, "PTInfoAuto.szKey", offsetof(OEMDEV, PTInfoAuto.szKey), 32, RMT_CHAR},
      {&g_OemDevLayout, "PTInfoEach[3].nValue", offsetof(OEMDEV, PTInfoEach[3].nValue), 4, RMT_INT32},
      {&g_OemDevLayout, "PTInfoEach[9].nPaperPrePunched", offsetof(OEMDEV, PTInfoEach[9].nPaperPrePunched), 1,
       RMT_UINT8},
      {&g_OemDevLayout, "szJobName", offsetof(OEMDEV, szJobName), 130, RMT_WCHAR},
      {&g_OemDevLayout, "bySecPassword", offsetof(OEMDEV, bySecPassword), 73, RMT_BYTES},
      {&g_OemDevLayout, "CoverPrinter.nSeparatorTray", offsetof(OEMDEV, CoverPrinter.nSeparatorTray), 2, RMT_INT16},
      {&g_OemDevLayout, "WmkInfo.crColor", offsetof(OEMDEV, WmkInfo.crColor), 4, RMT_UINT32},
      {&g_OemDevLayout, "WmkInfo.ptStrPOS.y", offsetof(OEMDEV, WmkInfo.ptStrPOS.y), 4, RMT_INT32},
      {&g_OemDevLayout, "DateTimePageNo.nPN_StartNum", offsetof(OEMDEV, DateTimePageNo.nPN_StartNum), 4, RMT_INT32},
      {&g_OemDevLayout, "DPE_DateTime.bTimeFormat", offsetof(OEMDEV, DPE_DateTime.bTimeFormat), 4, RMT_INT32},
      {&g_OemDevLayout, "ColorAdjustMFP.EachText.Match.nType", offsetof(OEMDEV, ColorAdjustMFP.EachText.Match.nType),
       1, RMT_UINT8},
      {&g_OemDevLayout, "ColorAdjustMFP.EachPhoto.Others.nSmoothing",
       offsetof(OEMDEV, ColorAdjustMFP.EachPhoto.Others.nSmoothing), 1, RMT_INT8},
      {&g_OemDevLayout, "ColorAdjustMFP.EachEtc.nScreenSmooth", offsetof(OEMDEV, ColorAdjustMFP.EachEtc.nScreenSmooth),
       1, RMT_INT8},
      {&g_OemDevLayout, "GraphDestSc.szDownloadName", offsetof(OEMDEV, GraphDestSc.szDownloadName), 82, RMT_WCHAR},
      {&g_OemDevLayout, "SubTTFontName[2]", offsetof(OEMDEV, SubTTFontName[2]), 32, RMT_CHAR},
      {&g_OemDevLayout, "bySubPrnFontIndex[26]", offsetof(OEMDEV, bySubPrnFontIndex[26]), 1, RMT_UINT8},
      {&g_OemDevLayout, "SubPrnFontName[0]", offsetof(OEMDEV, SubPrnFontName[0]), 32, RMT_CHAR},
      {&g_OemDevLayout, "SubTTFontNameNumber[26]", offsetof(OEMDEV, SubTTFontNameNumber[26]), 4, RMT_INT32},
      {&g_OemDevLayout, "MiddleServer", offsetof(OEMDEV, MiddleServer), 4452, RMT_BYTES},
      {&g_OemDevLayout, "sizServerPaper.cy", offsetof(OEMDEV, sizServerPaper.cy), 2, RMT_INT16},
      {&g_OemDevLayout, "dwCheckSum", 10580, 4, RMT_INT32},
      {&g_DevDModeLayout, "HalftoneInfo[14]", offsetof(DevDMode, HalftoneInfo[14]), 4, RMT_INT32},
      {&g_DevDModeLayout, "Option.TrayMedia[9].nHole", offsetof(DevDMode, Option.TrayMedia[9].nHole), 1, RMT_UINT8},
      {&g_DevDModeLayout, "Option.nOptionValue[63]", offsetof(DevDMode, Option.nOptionValue[63]), 4, RMT_INT32},
      {&g_DevDModeLayout, "szHostName", 1181, 34, RMT_WCHAR},
      {&g_DevDModeLayout, "szAccessNumber", 1215, 5, RMT_CHAR},
      {&g_DevDModeLayout, "ColorAdjustment.caRedGreenTint", 1242, 2, RMT_INT16},
      {&g_DevOptionLayout, "TrayMedia[0].szKey", 0, 32, RMT_CHAR},
      {&g_DevOptionLayout, "byEncryptionKey", 482, 73, RMT_BYTES},
      {&g_DevOptionLayout, "szDestPrinterName", 564, 128, RMT_WCHAR},
      {&g_DevOptionLayout, "bAttestationPopup", 964, 2, RMT_INT16},
  };
  for (const Case &c : cases) {
    const RecordMember *m = Rec_FindMember(c.layout, c.name);
    ASSERT_NE(m, nullptr) << c.name;
    EXPECT_EQ(m->dwOffset, c.offset) << c.name;
    EXPECT_EQ(m->cbSize, c.size) << c.name;
    EXPECT_EQ(m->type, c.type) << c.name;
  }
  // Lookup is by exact, case-sensitive name, and reserved spans have no name to find.
  EXPECT_EQ(Rec_FindMember(&g_OemDevLayout, "reserved"), nullptr);
  EXPECT_EQ(Rec_FindMember(&g_OemDevLayout, "ptinfoauto.szkey"), nullptr);
}

TEST(RecordMembers, ProfileClassStaysOutOfSettingsText) {
  for (const char *name : {"SimProfile", "DestProfile", "CharRGBSc", "ImageRGBSc", "GraphRGBSc", "CharDestSc",
                           "ImageDestSc", "GraphDestSc"}) {
    const std::string prefix(name);
    // For each profile, dwProfileClass has RMF_NOT_IN_TEXT as its only flag and dwSrcType has
    // none.
    EXPECT_EQ(Rec_FindMember(&g_OemDevLayout, (prefix + ".dwProfileClass").c_str())->fFlags, RMF_NOT_IN_TEXT);
    EXPECT_EQ(Rec_FindMember(&g_OemDevLayout, (prefix + ".dwSrcType").c_str())->fFlags, 0);
  }
}

TEST(RecordMembers, LayoutsAreFoundByName) {
  // Layout names are case-sensitive too. cbRecord must equal the struct size for the coverage test
  // to cover the whole record.
  EXPECT_EQ(Rec_FindLayout("OEMDEV"), &g_OemDevLayout);
  EXPECT_EQ(Rec_FindLayout("DevDMode"), &g_DevDModeLayout);
  EXPECT_EQ(Rec_FindLayout("DevOption"), &g_DevOptionLayout);
  EXPECT_EQ(Rec_FindLayout("oemdev"), nullptr);
  EXPECT_EQ(Rec_FindLayout(nullptr), nullptr);
  EXPECT_EQ(g_OemDevLayout.cbRecord, sizeof(OEMDEV));
}

TEST(RecordMembers, IntegersAreReadSignedAndWrittenWithinTheRecord) {
  OEMDEV r = Template();
  auto member = [](const char *name) { return Rec_FindMember(&g_OemDevLayout, name); };
  int64_t v = 0;
  // Signedness follows the member type. nFormListPos reads as -1, while WmkInfo.crColor, an
  // RMT_UINT32, reads 0xFFFFFFFF as 4294967295.
  ASSERT_TRUE(Rec_GetInteger(member("nFormListPos"), &r, sizeof(r), &v));
  EXPECT_EQ(v, -1);
  ASSERT_TRUE(Rec_SetInteger(member("ColorAdjustMFP.MatchAll.nBrightness"), &r, sizeof(r), -5));
  EXPECT_EQ(r.ColorAdjustMFP.MatchAll.nBrightness, -5);
  ASSERT_TRUE(Rec_SetInteger(member("nCopies"), &r, sizeof(r), 0x12345));  // low bytes kept
  EXPECT_EQ(r.nCopies, 0x2345);
  ASSERT_TRUE(Rec_GetInteger(member("WmkInfo.crColor"), &r, sizeof(r), &v));
  EXPECT_EQ(v, 255);
  r.WmkInfo.crColor = 0xFFFFFFFF;
  ASSERT_TRUE(Rec_GetInteger(member("WmkInfo.crColor"), &r, sizeof(r), &v));
  EXPECT_EQ(v, 0xFFFFFFFFLL);

  // Text and byte-array members refuse integer access.
  EXPECT_FALSE(Rec_GetInteger(member("szModelName"), &r, sizeof(r), &v));
  EXPECT_FALSE(Rec_SetInteger(member("MiddleServer"), &r, sizeof(r), 1));
  // dwCheckSum ends at 10584, so 10582 bytes are too few to read or write it.
  EXPECT_FALSE(Rec_GetInteger(member("dwCheckSum"), &r, 10582, &v));  // past the bytes given
  EXPECT_FALSE(Rec_SetInteger(member("dwCheckSum"), &r, 10582, 1));
  EXPECT_FALSE(Rec_GetInteger(nullptr, &r, sizeof(r), &v));
}

}  // namespace
