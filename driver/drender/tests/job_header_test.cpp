// Command templates: the loader of the template file and of the device text
// tables, the template line expander and the PJL job header.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "job/command_templates.h"
#include "device_model.h"
#include "drender.h"
#include "job/job_values.h"
#include "output/page_store.h"
#include "pdev.h"
#include "job/pjl_header.h"
#include "testing/driver_fixture.h"
#include "testing/pjl_header_check.h"
#include "testing/standin_fixture.h"
#include "job/template_expand.h"
#include "job_fixture.h"
#include "testing/xdt_fixture.h"

namespace {

// ---- template line expander ----------------------------------------------------

struct LineCase {
  const char *name;
  const char *line;
  // What Job_WriteTemplateLine must return: 1 when the line is written, 0 when it fails. Every
  // failing case also expects no output bytes, so a failing line writes nothing at all, not even
  // the literal text before its placeholder.
  int result;
  // The exact bytes the capture store must hold afterwards, compared as std::string so that length
  // and control bytes count. The HexFirstNotDigit literal is split so that the C++ escape \x01
  // does not swallow the B after it.
  std::string bytes;
};

// JobTest supplies pdev_, Odm(), model_ and the captured Output(), and the parameter interface
// feeds one LineCase to each instance.
class TemplateLineTest : public JobTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(TemplateLineTest, WritesExpandedBytes) {
  const LineCase &c = GetParam();
  // Gives the Copies placeholder a known value: "Q=%s{(Copies),4,ANSI,NON}\r\n" expands to
  // "Q=3\r\n", and a length of 4 leaves the one-digit "3" whole.
  Odm().nCopies = 3;
  EXPECT_EQ(Job_WriteTemplateLine(pdev_, c.line), c.result);
  EXPECT_EQ(Output(), c.bytes);
}

// Keys on either side of the key limit the cases pin down. The 31-character key is accepted and,
// being unknown, expands to nothing, which gives "<>". The 32-character key fails the line.
const std::string kKey31(31, 'K');
const std::string kKey32(32, 'K');
// These are namespace-scope strings because LineCase keeps only c_str() pointers. They are defined
// above the instantiation so that they exist before the case table reads them.
const std::string kLine31 = "\"<%s{(" + kKey31 + "),4,ANSI,NON}>\"";
const std::string kLine32 = "\"<%s{(" + kKey32 + "),4,ANSI,NON}>\"";

// A hex escape reads two digit positions, and a missing or non-hex position counts as zero: "\x4"
// at the end gives 0x40 '@', "\xZ1" gives 0x01, and a bare "\x" writes no byte. /OMIT drops the
// line when any placeholder is empty and is case-sensitive. A stray '%' leaves the rest
// unexpanded. A negative length means no cut, zero empties the value, and four digits fail.
INSTANTIATE_TEST_SUITE_P(
    Lines, TemplateLineTest,
    ::testing::Values(
        LineCase{"Empty", "", 1, ""},
        LineCase{"LineEndEscapes", "\"@PJL\\r\\n\"", 1, "@PJL\r\n"},
        LineCase{"QuoteBackslashOther", "\"a\\\"b\\\\c\\q\"", 1, "a\"b\\cq"},
        LineCase{"HexBothCases", "\"\\x1B\\x4a\\x4A\"", 1, "\x1BJJ"},
        LineCase{"HexFirstNotDigit", "\"A\\xZ1B\"", 1, std::string("A\x01" "B")},
        LineCase{"HexOneDigitAtEnd", "\"A\\x4", 1, "A@"},
        LineCase{"HexAtEnd", "\"A\\x", 1, "A"},
        LineCase{"UnquotedStopsAtQuote", "ab\"cd", 1, "ab"},
        LineCase{"OmitWithoutPlaceholder", "\"X\" /OMIT", 1, "X"},
        LineCase{"Placeholder", "\"Q=%s{(Copies),4,ANSI,NON}\\r\\n\"", 1, "Q=3\r\n"},
        LineCase{"OmitSecondEmpty", "\"%s{(Copies),4,ANSI,NON}-%s{(NoSuchKey),4,ANSI,NON}.\" /OMIT", 1, ""},
        LineCase{"SecondEmptyWithoutOmit", "\"%s{(Copies),4,ANSI,NON}-%s{(NoSuchKey),4,ANSI,NON}.\"", 1, "3-."},
        LineCase{"OmitIsCaseSensitive", "\"%s{(NoSuchKey),4,ANSI,NON}.\" /omit", 1, "."},
        LineCase{"StrayPercentStopsExpansion", "\"50% %s{(Copies),4,ANSI,NON}\"", 1, "50% %s{(Copies),4,ANSI,NON}"},
        LineCase{"Key31", kLine31.c_str(), 1, "<>"},
        LineCase{"Key32Fails", kLine32.c_str(), 0, ""},
        LineCase{"LengthFourDigitsFails", "\"%s{(Copies),1000,ANSI,NON}\"", 0, ""},
        LineCase{"LengthNegative", "\"%s{(Copies),-1,ANSI,NON}\"", 1, "3"},
        LineCase{"LengthZeroEmpties", "\"[%s{(Copies),0,ANSI,NON}]\"", 1, "[]"},
        LineCase{"WrongFormFails", "\"%s{API(Copies),4,ANSI,NON}\"", 0, ""},
        LineCase{"ApiFormAnyCase", "\"%s{aPi(DateStampType),9,ANSI,NON}\"", 0, ""},
        LineCase{"ApiKeyInPlainFormFails", "\"%s{(UserName),80,UTF8,NON}\"", 0, ""},
        LineCase{"AlwaysFailingKey", "\"%s{(SecurePrintId),9,ANSI,NON}\"", 0, ""},
        LineCase{"MissingBraceFails", "\"%s{(Copies),4,ANSI,NON\"", 0, ""},
        LineCase{"MissingThirdCommaFails", "\"%s{(Copies),4,ANSI}\"", 0, ""},
        LineCase{"CipherWithoutCipherFails", "\"%s{(PublicUser),8,ANSI,aes}\"", 0, ""},
        LineCase{"LengthCutsValue", "\"%s{(PublicUser),3,ANSI,NON}!\"", 1, "Pub!"}),
    [](const ::testing::TestParamInfo<LineCase> &info) { return std::string(info.param.name); });

// One case of Job_EmitValueText: the source text, whether to convert it to UTF-8, the most bytes
// to write, and the expected result.
struct EmitCase {
  const char *name;
  const char *source;
  BOOL utf8;
  DWORD max;
  std::string bytes;
};

// A doubled backslash becomes CR LF and a lone one stays, so three backslashes give CR LF and then
// '\'. The cut counts output bytes, not characters: 0xE9 becomes C3 A9 in UTF-8, and with max 1
// only the lead byte C3 is kept. An empty source still returns 1.
TEST(EmitValueText, CopiesConvertsAndBreaksLines) {
  const EmitCase cases[] = {
      {"backslash pair", "a\\\\b", FALSE, 511, "a\r\nb"},
      {"single backslash", "a\\b", FALSE, 511, "a\\b"},
      {"three backslashes", "\\\\\\", FALSE, 511, "\r\n\\"},
      {"cut", "abcdef", FALSE, 3, "abc"},
      {"utf8", "\xE9t\xE9", TRUE, 511, "\xC3\xA9t\xC3\xA9"},
      {"utf8 cut inside a character", "\xE9", TRUE, 1, "\xC3"},
      {"empty", "", TRUE, 511, ""},
  };
  for (const EmitCase &c : cases) {
    // Zeroed for each case so that no byte of an earlier, longer result can show through past the
    // new terminator.
    char value[TEMPLATE_VALUE_BUFFER] = {};
    EXPECT_EQ(Job_EmitValueText(c.source, c.utf8, value, c.max), 1) << c.name;
    EXPECT_EQ(std::string(value), c.bytes) << c.name;
  }
}

// The length field never places its zero byte outside the value buffer.
TEST_F(JobTest, NegativeLengthWritesNothingBeforeTheBuffer) {
  // A two-digit value, so a cut would show: with no cut the value reads "42" and cb counts its 2
  // bytes.
  Odm().nCopies = 42;
  // Each negative length, including one with a space before the sign, must mean "no cut", and none
  // may make the expander place a terminator before the start of the buffer.
  for (const char *text : {"%s{(Copies),-1,ANSI,NON}", "%s{(Copies),-99,ANSI,NON}", "%s{(Copies), -5,ANSI,NON}"}) {
    // Eight guard bytes of 0x55 sit on each side of the value buffer, so any write outside the
    // buffer changes a guard byte.
    char guarded[8 + TEMPLATE_VALUE_BUFFER + 8];
    memset(guarded, 0x55, sizeof guarded);
    char *value = guarded + 8;
    memset(value, 0, TEMPLATE_VALUE_BUFFER);
    DWORD cb = 0;
    // Starts at -1 so that the test sees the call store 0, the code for NON, rather than leave the
    // variable untouched.
    int cipher = -1;
    EXPECT_EQ(Job_ExpandPlaceholder(pdev_, text, value, TEMPLATE_VALUE_BUFFER, &cb, &cipher), 1) << text;
    EXPECT_EQ(std::string(value), "42") << text;
    EXPECT_EQ(cb, 2u);
    EXPECT_EQ(cipher, 0);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(guarded[i], 0x55) << text;
      EXPECT_EQ(guarded[8 + TEMPLATE_VALUE_BUFFER + i], 0x55) << text;
    }
  }
}

// The number of cipher bytes FakeCipher produces; each case of EncipheredValuesAsHexText sets it
// before writing its line.
DWORD g_cipher_bytes = 0;
// Installed as g_pfnJobValueCipher. It writes g_cipher_bytes bytes counting up from 0xA0 and
// returns their count, or returns 0 when they exceed the capacity. From i = 96 the sum passes 0xFF
// and the cast keeps its low byte.
DWORD FakeCipher(PDEV *, int, BYTE *value, DWORD capacity, DWORD) {
  if (g_cipher_bytes > capacity) return 0;
  for (DWORD i = 0; i < g_cipher_bytes; ++i) value[i] = static_cast<BYTE>(0xA0 + i);
  return g_cipher_bytes;
}

// Enciphered values become upper-case hexadecimal text, kept whole past the
// length field; a text that would not fit the value buffer fails the line.
TEST_F(JobTest, EncipheredValuesAsHexText) {
  // The hook and the model's MachineEncryption flag are both set before any line names the DES
  // field, and the hook stays installed for the rest of this test.
  g_pfnJobValueCipher = FakeCipher;
  model_.MachineEncryption = 1;
  // With 3 bytes the output is "A0A1A2", six digits, although the length field says 2. With 255
  // bytes there are 510 digits, so the output is "K=" plus 510 plus ";" = 513 bytes. With 256
  // bytes the 512 digits and terminator do not fit, so the line fails and writes not even "K=".
  struct {
    DWORD cipher_bytes;
    int result;
    std::string bytes;
  } cases[] = {
      {3, 1, "K=A0A1A2;"},
      {255, 1, ""},   // 510 characters: fits
      {256, 0, ""},   // 512 characters and the terminator: does not
  };
  for (const auto &c : cases) {
    g_cipher_bytes = c.cipher_bytes;
    // Clears the capture between cases so that Output() holds only this case's line.
    Out_ResetStore(pdev_->pCaptureStore, TRUE);
    EXPECT_EQ(Job_WriteTemplateLine(pdev_, "\"K=%s{(PublicUser),2,ANSI,DES};\""), c.result) << c.cipher_bytes;
    // The 510-digit case is checked by length only.
    if (c.cipher_bytes == 255) {
      EXPECT_EQ(Output().size(), 3u + 510u);
    } else {
      EXPECT_EQ(Output(), c.bytes) << c.cipher_bytes;
    }
  }
}

// ---- loader ----------------------------------------------------------------------

TEST_F(JobTest, ShippedTemplateFileLoads) {
  // TestBinDirWin yields a UTF-16 directory path, and the loader fills the begin-page,
  // start-command and end-command tables from this one file.
  Job_LoadCommandTemplatesFrom(pdev_, (TestBinDirWin() + u"TAVLIN_M.XDT").c_str());
  ASSERT_NE(pdev_->pBeginPageTemplates, nullptr);
  ASSERT_NE(pdev_->pStartCommandTemplates, nullptr);
  ASSERT_NE(pdev_->pEndCommandTemplates, nullptr);
  const CommandTemplateEntry *trailer = Job_FindTemplateEntry(pdev_->pEndCommandTemplates, "Trailer");
  ASSERT_NE(trailer, nullptr);
  // The trailer comes from the Trailer entry of the end-command table: a PJL universal exit, EOJ,
  // then another universal exit.
  Job_WritePjlTrailer(pdev_);
  EXPECT_EQ(Output(), "\x1B%-12345X@PJL EOJ\r\n\x1B%-12345X");
  EXPECT_NE(Job_FindTemplateEntry(pdev_->pBeginPageTemplates, "BP_InTray"), nullptr);

  // A plain job's header: lines whose values are empty are left out.
  Out_ResetStore(pdev_->pCaptureStore, TRUE);
  // These settings appear in the header as QTY=1 and DUPLEX=OFF.
  Odm().nCopies = 1;
  Odm().nDuplex = 1;
  Job_WritePjlHeader(pdev_);
  const std::string header = Output();
  // rfind at position 0 is a starts-with test: the header must open with the universal exit, the
  // JOB line and the comment line.
  EXPECT_EQ(header.rfind("\x1B%-12345X@PJL JOB\r\n@PJL COMMENT \"ZT7210 PCL XL\"\r\n", 0), 0u) << header;
  EXPECT_NE(header.find("@PJL SET QTY=1\r\n@PJL SET RENDERMODE=COLOR\r\n"), std::string::npos) << header;
  EXPECT_NE(header.find("@PJL SET DUPLEX=OFF\r\n"), std::string::npos) << header;
  EXPECT_NE(header.find("@PJL SET USERNAME=\""), std::string::npos) << header;
  // A plain job's header has no driver job id line.
  EXPECT_EQ(header.find("@DJID="), std::string::npos) << header;
  const std::string enter = "@PJL ENTER LANGUAGE=PCLXL\r\n";
  // The language switch must be the very last line of the header.
  EXPECT_EQ(header.substr(header.size() - enter.size()), enter);
}

// Every row the header writer can choose, entry by entry, is in the shipped
// template file with a text that fits a row whole: a missing row writes
// nothing and its setting never reaches the printer. Rows named by the
// model's lists (staples, media keys, the language) and by the colour presets
// are taken from the shipped device description.
TEST_F(JobTest, ShippedTemplatesHoldEveryRowTheHeaderChooses) {
  // The start-command entries, each with the rows the header writer may pick from it. Staple,
  // MediaType_cb and NonUI2 get further rows from the loaded model below.
  const struct {
    const char *entry;
    std::vector<const char *> rows;
  } kEntries[] = {
      {"NonUI1", {"StartJob", "Comment", "UserName", "QDCOE", "DriverJobId", "StringCodeSet", "DateStamp"}},
      {"JobName", {"JobNameAuto", "JobNameCustom"}},
      {"JobRetention",
       {"NormalPrint", "StoreJob", "PrintHold", "SecurePrint", "ProofPrint", "SaveBox", "SaveBoxAndPrint"}},
      {"OutputMethod", {"NormalPrint", "SecurePrint", "SecurePrintId", "SecPassword", "SaveBox", "SaveBoxAndPrint",
                        "WaitMode", "ProofAndPrint", "TouchAndPrint"}},
      {"BoxHold", {"BoxNum", "BoxFileName"}},
      {"HostName", {"HostName"}},
      {"EmailNotify", {"EmailNotifyON", "EmailNotifyOFF"}},
      {"AccessNumber", {"AccessNumber"}},
      {"Collate", {"CollateOFF", "CollateON"}},
      {"SelectColor", {"FullColor", "GrayScale"}},
      {"SelectColorMFP", {"2Color", "FullColor", "GrayScale"}},
      {"TwoColors", {"BlackRed", "BlackGreen", "BlackBlue", "BlackCyan", "BlackMagenta", "BlackYellow"}},
      {"Resolution", {"600dpi_1bit", "600dpi_4bit"}},
      {"ColorSeparation", {"ColorSeparationON", "ColorSeparationOFF"}},
      {"TonerSave", {"TonerSaveON", "DraftPrintON", "TonerSaveOFF"}},
      {"Point4Character", {"Point4CharacterON", "Point4CharacterOFF"}},
      {"DiminBarcode", {"DiminBarcodeON", "DiminBarcodeOFF"}},
      {"ColorSetting", {"Color_Auto", "Color_Doc", "Color_Photo", "Color_Presen", "Color_DTP", "Color_Web", "Color_CAD",
                        "Color_ICM", "Color_Custom", "Color_Disable"}},
      {"ColAdj_Brightness", {"ColAdj_Brightness"}},
      {"ColAdj_Contrast", {"ColAdj_Contrast"}},
      {"Img_RGBProf", {"Img_sRGB", "Img_DeviceRGB"}},
      {"Img_RGBColorMatch", {"Img_Photographic", "Img_Vivid"}},
      {"Img_RGBGray", {"Img_4Color", "Img_BandG", "Img_BlackOnly"}},
      {"Img_Halftone", {"Img_Detail", "Img_UltraDetail", "Img_Smooth"}},
      {"Text_RGBProf", {"Text_sRGB", "Text_DeviceRGB"}},
      {"Text_RGBColorMatch", {"Text_Photographic", "Text_Vivid"}},
      {"Text_RGBGray", {"Text_4Color", "Text_BandG", "Text_BlackOnly"}},
      {"Text_Halftone", {"Text_Detail", "Text_UltraDetail", "Text_Smooth"}},
      {"Graph_RGBProf", {"Graph_sRGB", "Graph_DeviceRGB"}},
      {"Graph_RGBColorMatch", {"Graph_Photographic", "Graph_Vivid"}},
      {"Graph_RGBGray", {"Graph_4Color", "Graph_BandG", "Graph_BlackOnly"}},
      {"Graph_Halftone", {"Graph_Detail", "Graph_UltraDetail", "Graph_Smooth"}},
      {"Graphics", {"Graph_MatchImage", "Graph_MatchText"}},
      {"Img_Edge", {"Img_EdgeON", "Img_EdgeOFF"}},
      {"Text_Edge", {"Text_EdgeON", "Text_EdgeOFF"}},
      {"Graph_Edge", {"Graph_EdgeON", "Graph_EdgeOFF"}},
      {"EdgeType_op", {"EdgeA", "EdgeB", "EdgeC", "EdgeD"}},
      {"PaperOption1", {"PaperOption1ON", "PaperOption1OFF"}},
      {"WithHeaderPage", {"WithHeaderPageON", "WithHeaderPageOFF"}},
      {"TrayChain", {"TrayChainYES", "TrayChainNO"}},
      {"TrayMapping", {"TrayMappingOFF"}},
      {"ColorMatching", {"ColorMatchingYES", "ColorMatchingNO"}},
      {"HPProfile", {"HPProfile_sRGB", "HPProfile_None"}},
      {"Orientation", {"Portrait", "Landscape"}},
      {"OutPaperSize", {"OutPaperSize", "OutPaperCustomXYI", "OutPaperCustomI", "OutPaperCustomM"}},
      {"PrintPositionSetting", {"PrnPos_TopEdge", "PrnPos_Center", "PrnPos_BackEdge"}},
      {"InTray", {"InTray"}},
      {"MediaType", {"MediaType"}},
      {"MediaWeight", {"MediaWeight"}},
      {"MediaColor", {"MediaColor"}},
      {"OutputTray", {"OutputTray"}},
      {"MediaType_cb", {}},  // the model's media keys, below
      {"MediaPrepunched", {"Punch_ON", "Punch_OFF"}},
      {"Nup", {"2up", "4up", "6up", "9up", "16up"}},
      {"BindingEdge", {"LeftBinding", "RightBinding", "TopBinding"}},
      {"Duplex", {"DuplexOFF", "DuplexON"}},
      {"Staple", {"StapleOFF"}},  // and the model's staple keys, below
      {"Finish", {"FinishNone", "FinishLeft1Point", "FinishRight1Point", "FinishAny2Point", "CenterStaple"}},
      {"HolePunch", {"HolePunchOFF", "TwoHoles", "ThreeHoles", "FourHoles"}},
      {"Trim", {"TrimON", "TrimOFF"}},
      {"PaperArrangement", {"PaperArrangement"}},
      {"PileMode", {"PileModeON", "PileModeOFF"}},
      {"JobOffset", {"JobOffsetON", "JobOffsetOFF"}},
      {"OutputOrder", {"FaceDownOneN", "FaceDownNOne", "FaceUpNOne", "FaceUpOneN"}},
      {"CenterErase", {"CenterEraseON", "CenterEraseOFF"}},
      {"GlossyMode", {"GlossyModeON", "GlossyModeOFF"}},
      {"Folding", {"FoldingOFF", "HalfFoldIn", "Z_Fold2", "Z_Fold1", "FoldCntrFoldIn", "HalfFoldOut", "LetterFoldIn",
                   "LetterFoldOut", "ZigzagFoldIn", "ZigzagFoldOut", "DParallelFoldIn", "DParallelFoldOut",
                   "GateFoldIn", "GateFoldOut", "MLetterFoldIn", "MLetterFoldOut", "MHalfFold"}},
      {"FrontCover", {"FrontCoverOFF", "Blank_Fcover_PJL", "Print_Fcover_PJL"}},
      {"BackCover", {"BackCoverOFF", "Blank_Bcover_PJL", "Print_Bcover_PJL"}},
      {"PIFrontCover", {"PIFrontCoverOFF"}},
      {"PIBackCover", {"PIBackCoverOFF"}},
      {"OHP_Interleave", {"OHP_InterleaveOFF", "Blank_OHPInt", "Duplicate_OHPInt"}},
      {"Layout", {"LayoutNormal", "LayoutBooklet4in1", "LayoutAdhesive", "LayoutNormal2in1", "LayoutRpt2in1",
                  "TwoRepeatR_L", "TwoRepeatR_R", "TwoRepeatR_U", "TwoRepeatR_D"}},
      {"Chapter", {"ChapterOFF", "ChapterON"}},
      {"UserAuthentication",
       {"UserAuthenticationOFF", "PublicUser", "UserAuthSVType_None", "RecipientUser", "RecipientUserName",
        "RecipientPassword", "UserAuthSVType_Numb", "ServerSetting", "Interim_SelectType_Flex", "Interim_ControlCount",
        "Interim_ControlID", "Interim_ControlType", "Interim_String", "Interim_Numeric", "Interim_Toggle",
        "Interim_Select", "Interim_Year", "Interim_Month", "Interim_Day", "Interim_Hour", "Interim_Minute",
        "Interim_TimeZoneHour", "Interim_TimeZoneMinute", "Interim_ScreenID"}},
      {"AccountTrack", {"DepartmentName", "DepartmentPassword"}},
      {"Tandem", {"TandemON", "TandemOFF"}},
      {"DateStamp", {"DateStampNone", "DateStampAllPages", "DateStampFrntCvr"}},
      {"PageStamp", {"PageStampAllPages", "PageStampNoFrntCvr", "PageStampNoCvr"}},
      {"DPE_PageNumber", {"DPE_PageNumPrintNotCover", "DPE_PageNumPrintFBCover", "DPE_PageNumPrintBCover"}},
      {"Numbering", {"NumberingNone", "NumberingAllPages", "NumberingFrntCvr", "WatermarkNumber"}},
      {"DivideFinish", {"DivideFinish"}},
      {"LowDensity", {"LowDensityLevel1", "LowDensityLevel2", "LowDensityLevel3", "LowDensityLevel4",
                      "LowDensityLevel5", "LowDensityLevel6", "LowDensityLevel7"}},
      {"Smoothing", {"SmoothingOFF", "SmoothingType1", "SmoothingType2", "SmoothingType3"}},
      {"CopyProtect", {"CopyProtectON", "CopyProtectOFF"}},
      {"CP_Pattern", {"CP_PatternON"}},
      {"CP_PatternIndex", {"CP_PatternIndex"}},
      {"CP_DateTime", {"CP_DateTimeON", "CP_DateTimeOFF"}},
      {"CP_StampText", {"CP_StampTextON", "CP_StampTextOFF"}},
      {"PerfectBindMode", {"PBMode_ON", "PBMode_OFF"}},
      {"TABImageShift", {"TABImageShift_ON", "TABImageShift_OFF"}},
      {"RectOutMode", {"RectOutModeON", "RectOutModeOFF"}},
      {"NonUI2", {"OsType64bit", "DrvVersion", "EnterLang"}},  // and the model's language row, below
  };
  // The device text tables are loaded as well, because they supply pColorSettingCommands for the
  // preset check at the end.
  Job_LoadCommandTemplatesFrom(pdev_, (TestBinDirWin() + u"TAVLIN_M.XDT").c_str());
  Job_LoadDeviceTextTablesFrom(pdev_, (TestBinDirWin() + u"TAVLIN_D.XDT").c_str());
  const CommandTemplateEntry *table = pdev_->pStartCommandTemplates;
  ASSERT_NE(table, nullptr);
  // The model is built from the shipped device description and freed at the end of the test, and
  // the XDT file is closed as soon as Dev_LoadDeviceModel returns.
  XdtFile *file = OpenShippedXdt();
  ASSERT_NE(file, nullptr);
  DeviceModel *model = Dev_LoadDeviceModel(file);
  Xdt_Close(file);
  ASSERT_NE(model, nullptr);
  // The staple and media lists are walked below until a row with an empty key, so both must exist.
  ASSERT_NE(model->StapleList, nullptr);
  ASSERT_NE(model->MediaTypeList, nullptr);

  // Job_FindValueRow returns the row's index, or for a missing name the index of the zero end row,
  // whose empty name the first check catches. A text of CMD_TEXT_SIZE - 1 bytes fills its field
  // and may have been cut, as a length of 600 comes back as 511 bytes in TemplateFileEdges, so
  // only shorter texts count as whole. A failed ASSERT here leaves only the lambda.
  auto expectRow = [](const CommandTemplateEntry *entry, const std::string &row) {
    ASSERT_NE(entry, nullptr);
    const int i = Job_FindValueRow(entry->pRows, row.c_str());
    EXPECT_NE(entry->pRows[i].szName[0], 0) << entry->szName << " has no row " << row;
    EXPECT_NE(entry->pRows[i].szText[0], 0) << entry->szName << "/" << row;
    EXPECT_LT(strlen(entry->pRows[i].szText), size_t{CMD_TEXT_SIZE - 1}) << entry->szName << "/" << row << " is cut";
  };
  for (const auto &e : kEntries) {
    SCOPED_TRACE(e.entry);
    const CommandTemplateEntry *entry = Job_FindTemplateEntry(table, e.entry);
    ASSERT_NE(entry, nullptr) << "no entry " << e.entry;
    // Copies the fixed names so that the model's rows can be appended for the three entries that
    // need them.
    std::vector<std::string> rows(e.rows.begin(), e.rows.end());
    if (strcmp(e.entry, "Staple") == 0)
      for (const FinishPositionRow *r = model->StapleList; r->szKey[0]; ++r) rows.push_back(r->szKey);
    if (strcmp(e.entry, "MediaType_cb") == 0)
      for (const OptionTextRow *r = model->MediaTypeList; r->szKey[0]; ++r) rows.push_back(r->szKey);
    if (strcmp(e.entry, "NonUI2") == 0) {
      // The language row depends on Country. The shipped model must carry 1033, which
      // LanguageRowByCountry pairs with DrvLanguageEnglishUSA.
      EXPECT_EQ(model->Country, 1033);
      rows.push_back("DrvLanguageEnglishUSA");
    }
    // Fails an entry that would otherwise check nothing, as MediaType_cb would if the model's
    // media list were empty.
    EXPECT_FALSE(rows.empty());
    for (const std::string &row : rows) expectRow(entry, row);
  }
  // The rows the colour presets of the device description (when it has
  // any) choose for their entries.
  for (const CommandTemplateEntry *preset = pdev_->pColorSettingCommands; preset && preset->szName[0]; ++preset) {
    SCOPED_TRACE(preset->szName);
    for (const ColorSettingRow *r = preset->pColorRows; r && r->szName[0]; ++r)
      expectRow(Job_FindTemplateEntry(table, r->szName), r->szText);
  }
  Dev_FreeDeviceModel(model);
}

// The shipped rows of a relay server's input controls name each control by
// its number, with its id, kind and the screen's id.
TEST_F(JobTest, ShippedInterimRowsNumberTheirControls) {
  Job_LoadCommandTemplatesFrom(pdev_, (TestBinDirWin() + u"TAVLIN_M.XDT").c_str());
  const CommandTemplateEntry *auth = Job_FindTemplateEntry(pdev_->pStartCommandTemplates, "UserAuthentication");
  ASSERT_NE(auth, nullptr);
  // The controls are filled in place: the id at the start of a control's record and its kind at
  // byte 32.
  MiddleServerValues &m = Odm().MiddleServer;
  m.nInterimCount = 2;
  memcpy(m.byInterimControl[1], "Dept", 4);
  m.byInterimControl[1][32] = 3;  // a switch
  memcpy(m.szInterimScreenId, "S7", 2);
  // Selects the control at index 1. The rows number controls from one, so it appears as ICID2 and
  // ICTYPE2, and kind 3 is written as TOGGLE.
  pdev_->nInterimControl = 1;
  // Each row's text is taken from the UserAuthentication entry and expanded on its own, in the
  // order the expected output lists.
  for (const char *row : {"Interim_ControlCount", "Interim_ControlID", "Interim_ControlType", "Interim_ScreenID"})
    EXPECT_EQ(Job_WriteTemplateLine(pdev_, Job_ValueRowText(auth->pRows, row)), 1) << row;
  EXPECT_EQ(Output(),
            "@PJL SET JOBATTR=\"@ICCOUNT=2\"\r\n@PJL SET JOBATTR=\"@ICID2=Dept\"\r\n"
            "@PJL SET JOBATTR=\"@ICTYPE2=TOGGLE\"\r\n@PJL SET JOBATTR=\"@ICSCREEN=S7\"\r\n");
}

// The stamp rows of the shipped templates tell the printer where to stamp
// by a word: one word means one set of pages across the date, numbering and
// page-stamp entries, and one set of pages has one word.
TEST_F(JobTest, ShippedStampWordsEachMeanOneSetOfPages) {
  Job_LoadCommandTemplatesFrom(pdev_, (TestBinDirWin() + u"TAVLIN_M.XDT").c_str());
  const struct {
    const char *entry, *row, *attribute, *pages;
  } kRows[] = {
      {"DateStamp", "DateStampNone", "@DSTAMP=", "none"},
      {"DateStamp", "DateStampAllPages", "@DSTAMP=", "all"},
      {"DateStamp", "DateStampFrntCvr", "@DSTAMP=", "the first page only"},
      {"Numbering", "NumberingNone", "@NUMBER=", "none"},
      {"Numbering", "NumberingAllPages", "@NUMBER=", "all"},
      {"Numbering", "NumberingFrntCvr", "@NUMBER=", "the first page only"},
      {"PageStamp", "PageStampAllPages", "@PSTAMP=", "all"},
      {"PageStamp", "PageStampNoFrntCvr", "@PSTAMP=", "all but the front cover"},
      {"PageStamp", "PageStampNoCvr", "@PSTAMP=", "all but the covers"},
  };
  // The two maps check the word-to-pages relation both ways. emplace keeps the first value stored
  // for a key and returns it, so a later row that disagrees fails the comparison.
  std::map<std::string, std::string> pagesOfWord, wordOfPages;
  for (const auto &r : kRows) {
    SCOPED_TRACE(r.row);
    const CommandTemplateEntry *entry = Job_FindTemplateEntry(pdev_->pStartCommandTemplates, r.entry);
    ASSERT_NE(entry, nullptr);
    const std::string text = Job_ValueRowText(entry->pRows, r.row);
    const size_t at = text.find(r.attribute);
    ASSERT_NE(at, std::string::npos) << text;
    const size_t from = at + strlen(r.attribute);
    // The word runs from the end of the attribute to the next backslash or quote. With neither
    // present, find_first_of gives npos and substr takes the rest of the text.
    const std::string word = text.substr(from, text.find_first_of("\\\"", from) - from);
    EXPECT_EQ(pagesOfWord.emplace(word, r.pages).first->second, r.pages) << word;
    EXPECT_EQ(wordOfPages.emplace(r.pages, word).first->second, word) << r.pages;
  }
}

// The header the shipped templates write for the shipped model, the job's
// settings the defaults but for each case's own.
class ShippedHeaderTest : public JobTest {
 protected:
  // Loads the shipped templates and device text tables, then installs the shipped model as
  // g_Drender.pModel so that the header writer uses it.
  void SetUp() override {
    JobTest::SetUp();
    Job_LoadCommandTemplatesFrom(pdev_, (TestBinDirWin() + u"TAVLIN_M.XDT").c_str());
    Job_LoadDeviceTextTablesFrom(pdev_, (TestBinDirWin() + u"TAVLIN_D.XDT").c_str());
    ASSERT_NE(pdev_->pStartCommandTemplates, nullptr);
    XdtFile *file = OpenShippedXdt();
    ASSERT_NE(file, nullptr);
    shipped_ = Dev_LoadDeviceModel(file);
    Xdt_Close(file);
    ASSERT_NE(shipped_, nullptr);
    g_Drender.pModel = shipped_;
  }
  void TearDown() override {
    JobTest::TearDown();
    // The model is freed only after the base fixture has torn down.
    if (shipped_) Dev_FreeDeviceModel(shipped_);
  }
  // Each call starts from g_OemDevTemplate and applies only the case's setter. It then clears the
  // capture and splits the newly written header into lines, so cases never see each other's
  // settings.
  std::vector<std::string> HeaderLines(void (*set)(OEMDEV &)) {
    Odm() = g_OemDevTemplate;
    set(Odm());
    Out_ResetStore(pdev_->pCaptureStore, TRUE);
    Job_WritePjlHeader(pdev_);
    return PjlHeader_Lines(Output());
  }

  DeviceModel *shipped_ = nullptr;
};

// Attr("MAIL=ON") gives @PJL SET JOBATTR="@MAIL=ON", the form of every job-attribute line.
std::string Attr(const std::string &value) { return "@PJL SET JOBATTR=\"@" + value + "\""; }

// Whole-line match.
bool HasLine(const std::vector<std::string> &lines, const std::string &line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Prefix match: rfind from 0 only tests the start of each line.
bool HasLineStarting(const std::vector<std::string> &lines, const std::string &prefix) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string &l) { return l.rfind(prefix, 0) == 0; });
}

TEST_F(ShippedHeaderTest, SettingsWriteTheirLines) {
  // The setters are captureless lambdas so that they convert to plain function pointers, and
  // several set two or three fields with the comma operator.
  const struct Case {
    const char *what;
    void (*set)(OEMDEV &);
    std::vector<std::string> lines;
    std::vector<std::string> absent;  // prefixes of lines the header must not hold
  } cases[] = {
      // Where the printer stamps: on the first page only, whichever page set it.
      {"numbering on the first page only",
       [](OEMDEV &o) { o.bHeadFooter = 1, o.bNumbering = 1, o.nNumberingMode = 1; }, {Attr("NUMBER=FIRSTPAGE")}, {}},
      {"date on the first page only by the date stamp mode",
       [](OEMDEV &o) { o.bHeadFooter = 1, o.DateTimePageNo.bDateTime = 1, o.nDateStampMode = 2; },
       {Attr("DSTAMP=FIRSTPAGE"), Attr("DSDATE=DATE1")}, {}},
      {"date on the first page only by the Date/Time Setting dialog",
       [](OEMDEV &o) { o.bHeadFooter = 1, o.DateTimePageNo.bDateTime = 1, o.DateTimePageNo.nDT_PagetoPrint = 2; },
       {Attr("DSTAMP=FIRSTPAGE"), Attr("DSDATE=DATE1")}, {}},
      {"date on all pages", [](OEMDEV &o) { o.bHeadFooter = 1, o.DateTimePageNo.bDateTime = 1; },
       {Attr("DSTAMP=ALL")}, {}},
      {"page stamp on all but the covers",
       [](OEMDEV &o) { o.bHeadFooter = 1, o.bPageStamp = 1, o.nPageStampMode = 2; }, {Attr("PSTAMP=NOCOVER")}, {}},
      // The e-mail notification goes with its address, as every outside
      // text: no quote, no control character. An address longer than its
      // field in UTF-8 is not sent cut, as another address: the
      // notification is left out.
      {"e-mail notification", [](OEMDEV &o) { o.bEmailNotify = 1, strcpy(o.szEmailAddress, "desk@example.com"); },
       {Attr("MAIL=ON"), Attr("MAILADDR=desk@example.com")}, {}},
      {"e-mail address with a quote, a line end and a command",
       [](OEMDEV &o) { o.bEmailNotify = 1, strcpy(o.szEmailAddress, "ops\"desk@example.com\r\n@PJL SET QTY=9\x1B"); },
       {Attr("MAIL=ON"), Attr("MAILADDR=ops'desk@example.com@PJL SET QTY=9")}, {"@PJL SET QTY=9"}},
      {"e-mail address filling its field in UTF-8",
       [](OEMDEV &o) {
         o.bEmailNotify = 1;
         // 121 + 6 code-page bytes. Each 0xE9 becomes two bytes in UTF-8, so the address sent is
         // 121 + 3 + 4 = 128 bytes, which the case expects whole.
         memset(o.szEmailAddress, 'a', 121);
         memcpy(o.szEmailAddress + 121, "@x.\xE9\xE9", 6);  // e acute in the code page
       },
       {Attr("MAIL=ON"), Attr("MAILADDR=" + std::string(121, 'a') + "@x.\xC3\xA9\xC3\xA9")}, {}},
      {"e-mail address longer than its field in UTF-8",
       [](OEMDEV &o) {
         o.bEmailNotify = 1;
         // 70 bytes of 0xE9 become 140 UTF-8 bytes, and with "@x.com" that is 146, too long: the
         // case expects no MAIL line at all, not even MAIL=ON. The memcpy of 7 also copies the
         // terminator.
         memset(o.szEmailAddress, '\xE9', 70);
         memcpy(o.szEmailAddress + 70, "@x.com", 7);
       },
       {}, {"@PJL SET JOBATTR=\"@MAIL"}},
      {"no e-mail notification", [](OEMDEV &o) { strcpy(o.szEmailAddress, "desk@example.com"); },
       {Attr("MAIL=OFF")}, {"@PJL SET JOBATTR=\"@MAILADDR"}},
      // A value out of its list writes the row of the setting's default.
      {"output tray out of its list", [](OEMDEV &o) { o.nOutBin = -1; }, {"@PJL SET OUTBIN=MAINTRAY"}, {}},
      {"input tray out of its list", [](OEMDEV &o) { o.nDefaultSource = 999; },
       {"@PJL SET MEDIASOURCE=AUTO", "@PJL SET MEDIATYPE=AUTO", Attr("MTYPEKEY=PRINTERDEFAULT"), Attr("MWGT=NOSET"),
        Attr("MCOL=NOSET")},
       {}},
      {"media type out of its list", [](OEMDEV &o) { o.PTInfoAuto.nPaperType2 = 999; },
       {"@PJL SET MEDIATYPE=AUTO", Attr("MTYPEKEY=PRINTERDEFAULT")}, {}},
      {"media weight and colour out of their lists",
       [](OEMDEV &o) { o.PTInfoAuto.nPaperWeight = 999, o.PTInfoAuto.nPaperColor = -1; },
       {Attr("MWGT=NOSET"), Attr("MCOL=NOSET")}, {}},
      {"output method out of its list", [](OEMDEV &o) { o.nOutputMethod = 200; },
       {"@PJL SET HOLD=OFF", Attr("OUTM=NORMAL")}, {}},
      {"colour setting out of its list", [](OEMDEV &o) { o.nColorMatch = 200; },
       {Attr("CSET=AUTO"), Attr("PROF=SRGB")}, {}},
      {"hole count out of its list", [](OEMDEV &o) { o.bPunch = 1, o.nPunchNum = 200; }, {"@PJL SET PUNCH=OFF"}, {}},
  };
  // In the quote case the quote becomes an apostrophe and CR, LF and ESC are dropped, so "@PJL SET
  // QTY=9" stays inside the MAILADDR value and no header line starts with it.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> lines = HeaderLines(c.set);
    // Without this check, an empty header would pass every check for absent lines.
    ASSERT_FALSE(lines.empty());
    for (const std::string &line : c.lines) EXPECT_TRUE(HasLine(lines, line)) << line;
    for (const std::string &prefix : c.absent) EXPECT_FALSE(HasLineStarting(lines, prefix)) << prefix;
  }
}

// A value out of its list in a model whose finishing offers the paper
// arrangement: the row of the default arrangement.
TEST_F(ShippedHeaderTest, PaperArrangementOutOfItsListWritesTheDefaultRow) {
  // Set on the loaded model, which SetUp installed as g_Drender.pModel, so the header writer sees
  // it.
  shipped_->PaperArrangement = 1;
  EXPECT_TRUE(HasLine(HeaderLines([](OEMDEV &o) { o.bPaperArrangement = 1; }), Attr("PARRANGE=ON")));
  // 1 is in the list and writes ON; 9 is not, so the default row, OFF, is written.
  EXPECT_TRUE(HasLine(HeaderLines([](OEMDEV &o) { o.bPaperArrangement = 9; }), Attr("PARRANGE=OFF")));
}

// Builds XDT bytes from fixture source with shared_layouts off; the tests then patch fields in
// those bytes at fixed offsets.
std::vector<uint8_t> CompileTemplates(const char *source) {
  XdtFixtureOptions options;
  options.shared_layouts = false;
  return BuildXdtFixture(source, options);
}

// Little-endian: 600 is written as 58 02 00 00.
void Put32(std::vector<uint8_t> &bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The offset of the first occurrence, or npos if there is none. Patches are made relative to it,
// so a searched name must first occur where it is meant.
size_t Find(const std::vector<uint8_t> &bytes, const std::string &text) {
  auto it = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
  return it == bytes.end() ? std::string::npos : static_cast<size_t>(it - bytes.begin());
}

TEST_F(JobTest, TemplateFileEdges) {
  // Forty 'E's, longer than any name the loader keeps, so looking this name up must find nothing.
  const std::string long_name(40, 'E');
  // Two start-command sections, the second misspelt so that the compiler accepts it, and a
  // begin-page entry whose Long row is 511 unquoted 'x's.
  std::vector<uint8_t> bytes = CompileTemplates(
      ("section pjl_startcommand templates\n"
       "  entry First\n    Row = \"first\"\n  end\nend\n"
       "section PJL_StartCommanZ templates\n"
       "  entry Second\n    Row = \"second\"\n  end\nend\n"
       "section PJL_EndCommand templates\nend\n"
       "section BeginPage templates\n"
       "  entry Lengths\n    Long = " + std::string(511, 'x') + "\n    One = \"1\"\n  end\nend\n")
          .c_str());
  // Names longer than the field compile only as far as the field; the file
  // is edited to carry a 40-character name and the odd length fields.
  ASSERT_FALSE(bytes.empty());
  // Offset 15 is the final 'Z' of "PJL_StartCommanZ", so the edit turns it into
  // "PJL_StartCommand". The lower-case first section already names the same table.
  bytes[Find(bytes, "PJL_StartCommanZ") + 15] = 'd';  // the compiler refuses two spellings of one name
  const size_t long_row = Find(bytes, "Long");
  const size_t one_row = Find(bytes, "One");
  ASSERT_NE(long_row, std::string::npos);
  // A row's length field sits 32 bytes after its name: Long now claims 600 bytes and One claims 1.
  Put32(bytes, long_row + 32, 600);
  Put32(bytes, one_row + 32, 1);
  const size_t entry = Find(bytes, "Lengths");
  // Fills the whole 32-byte entry name field with 'E', leaving no terminator in it.
  memset(&bytes[entry], 'E', 32);  // no terminator within the 32-byte name
  const std::string path = HomeDir() + "/edges.XDT";
  ASSERT_TRUE(WriteXdtBytes(path, bytes));
  Job_LoadCommandTemplatesFrom(pdev_, TestWinPath(path).c_str());

  ASSERT_NE(pdev_->pStartCommandTemplates, nullptr);
  // Section names match regardless of case and the first match wins, so the table holds "First",
  // not "Second".
  EXPECT_STREQ(pdev_->pStartCommandTemplates[0].szName, "First");  // the first of two spellings
  ASSERT_NE(pdev_->pEndCommandTemplates, nullptr);
  // A section with no entries still gets a table, holding only the zero end element.
  EXPECT_EQ(pdev_->pEndCommandTemplates[0].szName[0], 0);  // no entries: the end element
  const CommandTemplateEntry *begin = pdev_->pBeginPageTemplates;
  ASSERT_NE(begin, nullptr);
  // The unterminated 32-byte name is kept as 31 'E's plus a terminator.
  EXPECT_EQ(std::string(begin[0].szName), std::string(31, 'E'));
  EXPECT_EQ(Job_FindTemplateEntry(begin, long_name.c_str()), nullptr);
  // A length of 600 gives 511 bytes; 1 gives an empty text.
  EXPECT_EQ(std::string(begin[0].pRows[0].szText), std::string(511, 'x'));
  EXPECT_STREQ(begin[0].pRows[1].szText, "");
  // The entry has two rows, so a missing name returns 2, the index of the end row.
  EXPECT_EQ(Job_FindValueRow(begin[0].pRows, "Missing"), 2);
  EXPECT_EQ(Job_FindValueRow(begin[0].pRows, "one"), 2);  // names are case-sensitive
  // Only a start-command entry named First exists, which the header writer does not use, so
  // nothing is written.
  Job_WritePjlHeader(pdev_);
  EXPECT_EQ(Output(), "");  // "First" is no header entry
}

// The rows are not zero-filled: each row read must carry its own
// terminators, whatever the memory held before, and the rows behind a broken
// value chain must be end rows.
TEST_F(JobTest, TemplateRowsHoldExactTextsOverDirtyMemory) {
  // Five rows in one entry; Lost, Tail and Never are damaged below.
  std::vector<uint8_t> bytes = CompileTemplates(
      "section BeginPage templates\n"
      "  entry Rows\n    Alpha = \"alpha\"\n    Short = \"sh\"\n    Lost = \"lost\"\n"
      "    Tail = \"tail\"\n    Never = \"never\"\n  end\nend\n"
      "section PJL_StartCommand templates\nend\n"
      "section PJL_EndCommand templates\nend\n");
  ASSERT_FALSE(bytes.empty());
  const size_t lost = Find(bytes, "Lost");
  const size_t tail = Find(bytes, "Tail");
  ASSERT_NE(lost, std::string::npos);
  ASSERT_NE(tail, std::string::npos);
  // "Lost": its text lies outside the file. "Tail": a long length whose
  // text starts 3 bytes before the end of the file, so only 3 bytes arrive;
  // its chain then leaves the file, so "Never" is not read.
  bytes.insert(bytes.end(), {'e', 'n', 'd'});
  // Offset 36 of a row is its text offset; Lost's text now lies far outside the file.
  Put32(bytes, lost + 36, 0x7FFFFF00);
  // Tail claims 400 bytes starting at the appended "end", 3 bytes before the end of the file, so
  // only those 3 bytes arrive.
  Put32(bytes, tail + 32, 400);
  Put32(bytes, tail + 36, static_cast<uint32_t>(bytes.size() - 3));
  // Offset 40 is the next-row offset. Pointing it outside the file ends the chain, so Never is not
  // read.
  Put32(bytes, tail + 40, 0x7FFFFF00);
  const std::string path = HomeDir() + "/dirty.XDT";
  ASSERT_TRUE(WriteXdtBytes(path, bytes));

  // Three loads of the same file, each over freshly dirtied heap and each replacing the tables of
  // the load before.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Freed memory full of non-zero bytes, kept from the top of the heap by
    // a block behind it, for the rows to be carved from.
    std::vector<void *> dirty;
    // 32 blocks, each the size of six rows (Rows' five rows plus its end row), filled with 'Z' so
    // that a row carved from them shows any byte the loader does not write.
    for (int i = 0; i < 32; ++i) {
      void *p = malloc(6 * sizeof(CommandValueRow));
      ASSERT_NE(p, nullptr);
      memset(p, 'Z', 6 * sizeof(CommandValueRow));
      dirty.push_back(p);
    }
    // The guard is freed only after the load, while the dirty blocks are freed before it.
    void *guard = malloc(64);
    for (void *p : dirty) free(p);
    Job_LoadCommandTemplatesFrom(pdev_, TestWinPath(path).c_str());
    free(guard);
    const CommandTemplateEntry *begin = pdev_->pBeginPageTemplates;
    ASSERT_NE(begin, nullptr);
    ASSERT_STREQ(begin[0].szName, "Rows");
    EXPECT_EQ(begin[1].szName[0], 0);
    const CommandValueRow *rows = begin[0].pRows;
    ASSERT_NE(rows, nullptr);
    const struct {
      const char *name;
      int index;
      const char *text;
    } cases[] = {
        {"Alpha", 0, "\"alpha\""}, {"Short", 1, "\"sh\""}, {"Lost", 2, ""}, {"Tail", 3, "end"},
        {"Never", 4, ""},  // not read: lands on the first end row
        {"Missing", 4, ""},
    };
    for (const auto &c : cases) {
      SCOPED_TRACE(c.name);
      // Never and Missing both resolve to index 4, the first end row.
      EXPECT_EQ(Job_FindValueRow(rows, c.name), c.index);
      EXPECT_STREQ(Job_ValueRowText(rows, c.name), c.text);
    }
    // The name of every row read is terminated inside its CMD_NAME_SIZE field, whatever the 'Z'
    // fill held.
    for (int i = 0; i < 4; ++i) EXPECT_LT(strnlen(rows[i].szName, CMD_NAME_SIZE), size_t{CMD_NAME_SIZE});
    // The rows from the break to the end row are wholly zero.
    for (int i = 4; i <= 5; ++i) {
      const CommandValueRow zero{};
      EXPECT_EQ(memcmp(&rows[i], &zero, sizeof zero), 0) << i;
    }
  }
}

// Every entry of a section has its own rows, each list ended by wholly zero
// rows: an entry left out (no name) takes no rows, a broken chain leaves the
// rest of its list zero, and an entry without rows has its end row alone.
// Loading again gives the earlier tables back first.
TEST_F(JobTest, EachEntryHoldsItsOwnRowsEndedByZeroRows) {
  // Six entries; below, Nameless loses its name and Broken loses its chain.
  std::vector<uint8_t> bytes = CompileTemplates(
      "section PJL_StartCommand templates\n"
      "  entry Three\n    A1 = \"a1\"\n    A2 = \"a2\"\n    A3 = \"a3\"\n  end\n"
      "  entry Nameless\n    N1 = \"n1\"\n    N2 = \"n2\"\n  end\n"
      "  entry One\n    B1 = \"b1\"\n  end\n"
      "  entry Broken\n    C1 = \"c1\"\n    C2 = \"c2\"\n    C3 = \"c3\"\n  end\n"
      "  entry Empty\n  end\n"
      "  entry Last\n    D1 = \"d1\"\n    D2 = \"d2\"\n  end\n"
      "end\n"
      "section PJL_EndCommand templates\nend\n"
      "section BeginPage templates\nend\n");
  ASSERT_FALSE(bytes.empty());
  const size_t nameless = Find(bytes, "Nameless");
  const size_t c1 = Find(bytes, "C1");
  ASSERT_NE(nameless, std::string::npos);
  ASSERT_NE(c1, std::string::npos);
  // Zeroes the eight bytes of "Nameless", leaving its name empty so that the loader skips the
  // entry.
  memset(&bytes[nameless], 0, 8);
  Put32(bytes, c1 + 40, 0x7FFFFF00);  // C1's next record lies outside the file
  const std::string path = HomeDir() + "/entries.XDT";
  ASSERT_TRUE(WriteXdtBytes(path, bytes));

  // Broken keeps room for its three declared rows plus the end row, so three zero rows follow C1.
  const struct {
    const char *entry;
    std::vector<std::pair<std::string, std::string>> rows;  // the rows read
    size_t zero_rows;                                       // the zero rows after them
  } expected[] = {
      {"Three", {{"A1", "\"a1\""}, {"A2", "\"a2\""}, {"A3", "\"a3\""}}, 1},
      {"One", {{"B1", "\"b1\""}}, 1},
      {"Broken", {{"C1", "\"c1\""}}, 3},
      {"Empty", {}, 1},
      {"Last", {{"D1", "\"d1\""}, {"D2", "\"d2\""}}, 1},
  };
  // The second round loads over the first round's tables and must give the same result.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Job_LoadCommandTemplatesFrom(pdev_, TestWinPath(path).c_str());
    const CommandTemplateEntry *table = pdev_->pStartCommandTemplates;
    ASSERT_NE(table, nullptr);
    size_t i = 0;
    for (const auto &e : expected) {
      SCOPED_TRACE(e.entry);
      // Nameless is skipped, so i runs over the five named entries only.
      ASSERT_STREQ(table[i].szName, e.entry);
      const CommandValueRow *rows = table[i].pRows;
      ASSERT_NE(rows, nullptr);
      for (size_t r = 0; r < e.rows.size(); ++r) {
        EXPECT_STREQ(rows[r].szName, e.rows[r].first.c_str()) << r;
        EXPECT_STREQ(rows[r].szText, e.rows[r].second.c_str()) << r;
      }
      const CommandValueRow zero{};
      for (size_t r = e.rows.size(); r < e.rows.size() + e.zero_rows; ++r)
        EXPECT_EQ(memcmp(&rows[r], &zero, sizeof zero), 0) << r;
      ++i;
    }
    // After the last entry comes a wholly zero element.
    const CommandTemplateEntry end{};
    EXPECT_EQ(memcmp(&table[i], &end, sizeof end), 0);  // the end element
    // C2 was never read, and Job_ValueRowText gives "" for a missing row. Last shows that entries
    // after the break keep all their rows.
    EXPECT_STREQ(Job_ValueRowText(Job_FindTemplateEntry(table, "Broken")->pRows, "C2"), "");
    EXPECT_STREQ(Job_ValueRowText(Job_FindTemplateEntry(table, "Last")->pRows, "D2"), "\"d2\"");
  }
}

TEST_F(JobTest, DamagedTemplateFilesLoadCleanly) {
  // One valid file with a single row; each damage is applied to a fresh copy of it.
  const std::vector<uint8_t> good = CompileTemplates(
      "section PJL_StartCommand templates\n  entry NonUI1\n    StartJob = \"S\"\n  end\nend\n");
  ASSERT_FALSE(good.empty());
  // The cases patch the entry count at offset 48 and the entry table offset at 52. Within a record
  // they patch the field 32 bytes after a name (the row count or length), the text offset at 36
  // and the next-row offset at 40.
  struct Damage {
    const char *name;
    std::function<void(std::vector<uint8_t> &)> apply;
  } damages[] = {
      {"truncated inside the directory", [](std::vector<uint8_t> &b) { b.resize(20); }},
      {"entry count huge", [](std::vector<uint8_t> &b) { Put32(b, 48, 0xFFFFFFFF); }},
      {"entry table outside", [](std::vector<uint8_t> &b) { Put32(b, 52, 0x7FFFFFF0); }},
      {"row count huge", [](std::vector<uint8_t> &b) {
         const size_t e = Find(b, "NonUI1");
         Put32(b, e + 32, 0xFFFFFFF0);
       }},
      {"value chain loops", [](std::vector<uint8_t> &b) {
         const size_t e = Find(b, "NonUI1");
         const size_t v = Find(b, "StartJob");
         // Fifty declared rows, with StartJob's next offset pointing at StartJob itself, so
         // following the chain alone would repeat that row without end.
         Put32(b, e + 32, 50);
         Put32(b, v + 40, static_cast<uint32_t>(v));
       }},
      {"text offset outside", [](std::vector<uint8_t> &b) { Put32(b, Find(b, "StartJob") + 36, 0x7FFFFFF0); }},
      {"section chain points back", [](std::vector<uint8_t> &b) {
         // Writes a section record named Other at offset 8 whose next-section offset points back
         // to 8.
         Put32(b, 4, 0x1000);
         Put32(b, 8 + 36, 8);
         memcpy(&b[8], "Other\0", 6);
       }},
      {"empty file", [](std::vector<uint8_t> &b) { b.clear(); }},
  };
  // For each damage: load, write a header from whatever loaded, then free. After the free the
  // start-command table must be null.
  for (const Damage &d : damages) {
    std::vector<uint8_t> bytes = good;
    d.apply(bytes);
    const std::string path = HomeDir() + "/damaged.XDT";
    ASSERT_TRUE(WriteXdtBytes(path, bytes));
    Job_LoadCommandTemplatesFrom(pdev_, TestWinPath(path).c_str());
    Job_WritePjlHeader(pdev_);
    Job_FreeCommandTemplates(pdev_);
    EXPECT_EQ(pdev_->pStartCommandTemplates, nullptr) << d.name;
  }
  // A path that does not exist loads no tables.
  Job_LoadCommandTemplatesFrom(pdev_, TestWinPath(HomeDir() + "/missing.XDT").c_str());
  EXPECT_EQ(pdev_->pBeginPageTemplates, nullptr);
}

TEST_F(JobTest, DeviceTextTables) {
  // Written under the file name of the device text tables, in the test's home directory.
  const std::string path = HomeDir() + "/TAVLIN_D.XDT";
  // ColorEntry holds a 32-byte name with 32-byte name/value pairs from offset 32. SeparatorRecord
  // places key, wide text, face and size fields for slots 0 and 3 at the offsets given.
  ASSERT_TRUE(WriteXdtFixture(path,
                              "layout ColorEntry 40\n  char[32] Name @0\n  pairs[32,32] Rows @32\nend\n"
                              "layout SeparatorRecord 128\n"
                              "  str Key0 @12\n  wstr Text0 @16\n  str Face0 @20\n  int32 Size0 @24\n"
                              "  str Key3 @72\n  wstr Text3 @76\n  int32 Size3 @84\nend\n"
                              "section ColorSettingCommand records ColorEntry\n"
                              "  record\n    Name = Color_Photo\n    Rows\n      Img_RGBProf = Img_sRGB\n    end\n  end\n"
                              "end\n"
                              "section SeparatorPage records SeparatorRecord\n"
                              "  record\n    Key0 = Start\n    Text0 = \"Start page\"\n    Face0 = Arial\n    Size0 = 40\n"
                              "    Key3 = Host\n    Text3 = \"Host\"\n    Size3 = 12\n  end\nend\n"));
  Job_LoadDeviceTextTablesFrom(pdev_, TestWinPath(path).c_str());
  const CommandTemplateEntry *photo = Job_FindTemplateEntry(pdev_->pColorSettingCommands, "Color_Photo");
  ASSERT_NE(photo, nullptr);
  // The preset row maps the entry Img_RGBProf to the row text Img_sRGB.
  EXPECT_STREQ(photo->pColorRows[Job_FindColorSettingRow(photo->pColorRows, "Img_RGBProf")].szText, "Img_sRGB");
  // One row, so a missing name returns 1, the end row.
  EXPECT_EQ(Job_FindColorSettingRow(photo->pColorRows, "Text_Edge"), 1);
  EXPECT_STREQ(SeparatorPageTable[0].szKey, "Start");
  // Separator texts are UTF-16.
  EXPECT_EQ(std::u16string(SeparatorPageTable[0].szText), u"Start page");
  EXPECT_STREQ(SeparatorPageTable[0].szFaceName, "Arial");
  EXPECT_EQ(SeparatorPageTable[0].nPointSize, 40);
  EXPECT_STREQ(SeparatorPageTable[3].szKey, "Host");
  EXPECT_STREQ(SeparatorPageTable[3].szFaceName, "");  // an empty face stays empty
  EXPECT_EQ(SeparatorPageTable[3].nPointSize, 12);
  // Slot 1 was not in the record and reads a size of 0.
  EXPECT_EQ(SeparatorPageTable[1].nPointSize, 0);  // the whole table was replaced
}

// ---- job header ------------------------------------------------------------------

const char kNonUI1[] = "StartJob\nComment\nUserName\nQDCOE\nDriverJobId\nStringCodeSet\nDateStamp\n";
// Under the echo templates HeaderTest loads, each chosen row is written as its name and a newline.
// These strings are therefore the rows of the first and last fixed entries.
const char kNonUI2[] = "OsType64bit\nDrvVersion\n";

// Option rows of the device-option table the header tests use.
OptionValueRow MakeValue(const char *key) {
  // Sets dwSize to the row's own size, as the option rows below do, and copies the key that the
  // value lists are matched by.
  OptionValueRow row{};
  row.dwSize = sizeof row;
  strcpy(row.szKey, key);
  return row;
}

class HeaderTest : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    // Echo templates, so that the output lists row names instead of PJL text.
    Job_LoadCommandTemplatesFrom(pdev_, TestWinPath(ECHO_TEMPLATES_PATH).c_str());
    ASSERT_NE(pdev_->pStartCommandTemplates, nullptr);
    // Each list ends with a zero row. The value index in nOptionValue picks a row, so
    // authentication values 0 to 3 are disabled, interim server, engine and general server.
    auth_ = {MakeValue("DevUserAuthentic_Dis"), MakeValue("DevUserAuthentic_InterSV"),
             MakeValue("DevUserAuthentic_Engin"), MakeValue("DevUserAuthentic_GeneralSV"), OptionValueRow{}};
    hdd_ = {MakeValue("DisOpHDD"), MakeValue("EnOpHDD"), OptionValueRow{}};
    card_ = {MakeValue("DisOpMemoryCard1"), MakeValue("EnOpMemoryCard1"), OptionValueRow{}};
    const char *keys[] = {"DevUserAuthentication", "OpHDD", "OpMemoryCard1"};
    // options_ points into the three vectors, which must not grow after this or the pointers go
    // stale. options_[3] stays zero and ends the option table.
    OptionValueRow *values[] = {auth_.data(), hdd_.data(), card_.data()};
    for (int i = 0; i < 3; ++i) {
      options_[i].dwSize = sizeof options_[i];
      strcpy(options_[i].szKey, keys[i]);
      options_[i].nIndex = i;
      options_[i].pValues = values[i];
    }
    g_Drender.pDeviceOptions = options_;
    SetAuth(0, false);
    // A plain job: one copy and the duplex value that writes DuplexOFF.
    Odm().nCopies = 1;
    Odm().nDuplex = 1;
  }
  // Authentication value index and whether storage is fitted.
  void SetAuth(int value, bool storage) {
    // Slot 0 is the authentication option and slot 1 the storage option, matching nIndex above;
    // the memory card stays disabled.
    pdev_->Settings.DevDM.Option.nOptionValue[0] = value;
    pdev_->Settings.DevDM.Option.nOptionValue[1] = storage ? 1 : 0;
    pdev_->Settings.DevDM.Option.nOptionValue[2] = 0;
  }
  // Writes into the capture and returns all of it, so a test that writes twice clears the store
  // first.
  std::string Header() {
    Job_WritePjlHeader(pdev_);
    return Output();
  }
  // The expected header around the rows of the entries that vary.
  static std::string Expected(const std::string &retention, const std::string &method, const std::string &collate,
                              const std::string &color, const std::string &auth, const std::string &language) {
    // The fixed order of the entries. The collate row appears twice, and an empty collate string
    // drops both copies.
    return std::string(kNonUI1) + "JobNameAuto\n" + retention + method + collate + collate + "FullColor\n" +
           "600dpi_4bit\n" + color + "DuplexOFF\n" + auth + kNonUI2 + language + "EnterLang\n";
  }

  std::vector<OptionValueRow> auth_, hdd_, card_;
  DeviceOptionRow options_[4] = {};
};

TEST_F(HeaderTest, PlainJob) {
  EXPECT_EQ(Header(), Expected("NormalPrint\n", "NormalPrint\n", "CollateOFF\n", "Text_EdgeOFF\n",
                               "UserAuthenticationOFF\n", ""));
}

TEST_F(HeaderTest, SecurePrint) {
  // Output method 3 changes the retention and method rows to secure printing and leaves out the
  // authentication rows.
  Odm().nOutputMethod = 3;
  EXPECT_EQ(Header(), Expected("SecurePrint\n", "SecurePrint\nSecurePrintId\nSecPassword\n", "CollateOFF\n",
                               "Text_EdgeOFF\n", "", ""));
}

TEST_F(HeaderTest, CollateAndDriverSeparator) {
  // With collation and 5 copies, the separator mode decides: mode 1 writes no collate row and
  // leaves nPageCopiesOverride at 77.
  Odm().bCollate = 1;
  Odm().nCopies = 5;
  pdev_->nPageCopiesOverride = 77;
  model_.SeparatePagePrint = 1;
  model_.SeparatePageByDriver = 1;
  Odm().CoverPrinter.bSeparator = 1;
  Odm().CoverPrinter.nSeparatorMode = 1;
  EXPECT_EQ(Header(), Expected("NormalPrint\n", "NormalPrint\n", "", "Text_EdgeOFF\n", "UserAuthenticationOFF\n", ""));
  EXPECT_EQ(pdev_->nPageCopiesOverride, 77);

  Out_ResetStore(pdev_->pCaptureStore, TRUE);
  // Mode 2 writes CollateON and sets the override to 1.
  Odm().CoverPrinter.nSeparatorMode = 2;
  EXPECT_EQ(Header(), Expected("NormalPrint\n", "NormalPrint\n", "CollateON\n", "Text_EdgeOFF\n",
                               "UserAuthenticationOFF\n", ""));
  EXPECT_EQ(pdev_->nPageCopiesOverride, 1);  // the printer repeats the job: every page goes once
}

TEST_F(HeaderTest, ColourPresetAgainstCustom) {
  const std::string path = HomeDir() + "/TAVLIN_D.XDT";
  // A preset table with a single Color_Photo entry of two rows.
  ASSERT_TRUE(WriteXdtFixture(path,
                              "layout ColorEntry 40\n  char[32] Name @0\n  pairs[32,32] Rows @32\nend\n"
                              "section ColorSettingCommand records ColorEntry\n"
                              "  record\n    Name = Color_Photo\n    Rows\n      Img_RGBProf = Img_sRGB\n"
                              "      Text_Edge = Text_EdgeON\n    end\n  end\nend\n"));
  Job_LoadDeviceTextTablesFrom(pdev_, TestWinPath(path).c_str());
  // The cases pair nColorMatch 2 with the Color_Photo preset, 8 with the job's own rows, and 3
  // with Color_Presen. Color_Presen has no preset here, so only the Text_EdgeOFF fallback is
  // written.
  struct {
    int match;
    std::string color;
  } cases[] = {
      {2, "Img_sRGB\nText_EdgeON\n"},        // the Color_Photo rows
      {8, "Img_DeviceRGB\nText_EdgeOFF\n"},  // the job's own settings
      {3, "Text_EdgeOFF\n"},                 // no Color_Presen entry: the fallback only
  };
  for (const auto &c : cases) {
    Out_ResetStore(pdev_->pCaptureStore, TRUE);
    Odm().nColorMatch = static_cast<uint8_t>(c.match);
    EXPECT_EQ(Header(), Expected("NormalPrint\n", "NormalPrint\n", "CollateOFF\n", c.color,
                                 "UserAuthenticationOFF\n", ""))
        << c.match;
  }
}

// Every call RecordHook receives, with its pdev and index.
std::vector<std::pair<PDEV *, int>> g_hook_calls;
void RecordHook(PDEV *pdev, int index) { g_hook_calls.emplace_back(pdev, index); }

TEST_F(HeaderTest, EmbededEntriesCallTheirSlot) {
  // The hook table is saved, then restored before any assertion, so that a failing ASSERT cannot
  // leave RecordHook installed for later tests.
  EmbededHook saved[EMBEDED_HOOK_COUNT];
  memcpy(saved, EmbededHookTable, sizeof saved);
  for (EmbededHook &hook : EmbededHookTable) hook = RecordHook;
  g_hook_calls.clear();
  Header();
  memcpy(EmbededHookTable, saved, sizeof saved);
  // "Embeded", "Embeded_11" and "Embeded_0" call nothing; "Embeded_3" (entry 1) calls slot 3.
  ASSERT_EQ(g_hook_calls.size(), 1u);
  // The single recorded call passed index 1.
  EXPECT_EQ(g_hook_calls[0].second, 1);
}

TEST_F(HeaderTest, UserAuthenticationBranches) {
  // Three controls, each kind held at byte 32. Control 1's kind 5 is skipped. Control 2 is a date
  // whose byte 34 = 3 limits it to the time, so only Hour and Minute are written.
  auto interim = [](OEMDEV &o) {
    MiddleServerValues &m = o.MiddleServer;
    m.nInterimCount = 3;
    m.byInterimControl[0][32] = 1;  // text
    m.byInterimControl[1][32] = 5;  // skipped
    m.byInterimControl[2][32] = 4;  // date
    m.byInterimControl[2][34] = 3;  // time only
  };
  // rows is the expected output between DuplexOFF and the NonUI2 rows.
  struct {
    const char *name;
    int auth;
    bool storage;
    int recipient;
    int output_method;
    int interim_flag;
    bool with_controls;
    std::string rows;
  } cases[] = {
      {"disabled", 0, true, 1, 0, 0, false, "UserAuthenticationOFF\n"},
      {"interim without the model's support", 1, true, 1, 0, 0, false, "UserAuthenticationOFF\n"},
      {"disabled with output method 9", 0, true, 1, 9, 0, false, ""},
      {"public user", 2, true, 0, 0, 0, false, "PublicUser\nUserAuthSVType_None\n"},
      {"recipient at the engine", 2, true, 1, 0, 0, false,
       "RecipientUser\nRecipientUserName\nRecipientPassword\nUserAuthSVType_None\n"},
      {"recipient, general server, no storage", 3, false, 1, 0, 0, false,
       "RecipientUser\nUserAuthSVType_Numb\nServerSetting\n"},
      {"recipient, interim server", 1, true, 1, 0, 1, true,
       "RecipientUser\nInterim_SelectType_Flex\nInterim_ControlCount\nInterim_ControlID\nInterim_ControlType\n"
       "Interim_String\nInterim_ControlID\nInterim_ControlType\nInterim_Hour\nInterim_Minute\nInterim_ScreenID\n"},
  };
  for (const auto &c : cases) {
    Out_ResetStore(pdev_->pCaptureStore, TRUE);
    SetAuth(c.auth, c.storage);
    Odm().nRecipientUserType = static_cast<uint8_t>(c.recipient);
    Odm().nOutputMethod = static_cast<uint8_t>(c.output_method);
    model_.InterimAuthenticSetting = c.interim_flag;
    // Cleared for each case so that the interim controls never reach another case.
    memset(&Odm().MiddleServer, 0, sizeof Odm().MiddleServer);
    if (c.with_controls) interim(Odm());
    const std::string out = Header();
    // The authentication rows sit between DuplexOFF and the NonUI2 rows.
    const size_t from = out.find("DuplexOFF\n") + strlen("DuplexOFF\n");
    const size_t to = out.find(kNonUI2);
    ASSERT_NE(to, std::string::npos) << c.name;
    EXPECT_EQ(out.substr(from, to - from), c.rows) << c.name;
  }
  // Counters left by the last case, the interim one: one control skipped, and 2 as the index of
  // the last control written.
  EXPECT_EQ(pdev_->nInterimSkipped, 1);
  EXPECT_EQ(pdev_->nInterimControl, 2);
}

TEST_F(HeaderTest, LanguageRowByCountry) {
  struct {
    int country;
    std::string row;
  } cases[] = {{4, ""}, {1033, "DrvLanguageEnglishUSA\n"}, {1, "DrvLanguageArabic\n"}};
  for (const auto &c : cases) {
    Out_ResetStore(pdev_->pCaptureStore, TRUE);
    model_.Country = c.country;
    const std::string out = Header();
    // From the NonUI2 rows to the end: the language row, when there is one, comes just before
    // EnterLang.
    EXPECT_EQ(out.substr(out.find(kNonUI2)), std::string(kNonUI2) + c.row + "EnterLang\n") << c.country;
  }
}

TEST_F(HeaderTest, NoTemplatesWriteNothing) {
  // With the templates freed, the header and trailer writers have nothing to expand and emit no
  // bytes.
  Job_FreeCommandTemplates(pdev_);
  Job_WritePjlHeader(pdev_);
  Job_WritePjlTrailer(pdev_);
  EXPECT_EQ(Output(), "");
}

}  // namespace
