/*
 * Builds the built-in default settings record at compile time and keeps a modifiable copy of it
 * that can be reset. A record is recognised when its header bytes equal the template's. It is then
 * accepted by its private size, model and PDL names, and a word-sum checksum. The DEVMODE helpers
 * search the driver-private bytes for that header and refuse a record cut short. Font substitute
 * rows carry a byte sum of each TrueType face field, recomputed whenever a row is set. Unit
 * helpers convert tenths of millimetres to and from inch fractions with rounding and clamping.
 */
#include "oemdev.h"

#include <climits>
#include <cstring>

// The Japanese face names are the code page 932 bytes of "ＭＳ ゴシック",
// "ＭＳ Ｐゴシック", "ＭＳ 明朝" and "ＭＳ Ｐ明朝".
constexpr OdmFontSubstitute g_OdmTemplateFontRows[ODM_TEMPLATE_FONT_ROWS] = {
    {"Arial", "Arial", 5},
    {"Courier New", "Courier", 11},
    {"Times New Roman", "Times New Roman", 23},
    {"Symbol", "Symbol", 20},
    {"Wingdings", "Wingdings", 26},
    {"\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e", "HGGothic-Bold", 29},
    {"\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e", "HGPGothic-Bold", 30},
    {"\x82\x6c\x82\x72\x20\x96\xbe\x92\xa9", "HGMincho-Light", 31},
    {"\x82\x6c\x82\x72\x20\x82\x6f\x96\xbe\x92\xa9", "HGPMincho-Light", 32},
};

namespace {

// Copies a string into a fixed field, at most n - 1 characters, zero-padded.
template <size_t N>
constexpr void SetText(char (&field)[N], const char *psz) {
  // For example, with N of 4, the string "Arial" leaves "Ari" and a terminator in the field.
  size_t i = 0;
  for (; i + 1 < N && psz[i]; ++i) field[i] = psz[i];
  for (; i < N; ++i) field[i] = 0;
}

template <size_t N>
constexpr void SetText(WCHAR (&field)[N], const WCHAR *psz) {
  size_t i = 0;
  for (; i + 1 < N && psz[i]; ++i) field[i] = psz[i];
  for (; i < N; ++i) field[i] = 0;
}

// Bytes are summed as unsigned values, so bytes above 127 add 128 to 255 rather than a negative
// amount.
constexpr int32_t ByteSum(const char *p, size_t cb) {
  int32_t sum = 0;
  for (size_t i = 0; i < cb; ++i) sum += static_cast<unsigned char>(p[i]);
  return sum;
}

constexpr int32_t ClampToInt32(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// Every member not set below stays zero from the value-initialisation of r.
constexpr OEMDEV BuildTemplate() {
  OEMDEV r{};
  r.dwSize = ODM_RECORD_SIZE;
  for (int i = 0; i < 4; ++i) r.dwSignature[i] = ODM_SIGNATURE[i];
  r.dwVersion = ODM_VERSION;
  r.dwPrivateSize = ODM_RECORD_SIZE;
  SetText(r.szModelName, ODM_MODEL_NAME);
  SetText(r.szPDLName, ODM_PDL_NAME);

  r.nOrientation = 1;
  r.nPaperSize = 9;
  r.sizPaper = {2100, 2970};
  r.rcMargin = {43, 43, 43, 43};
  r.sizInUserDefPaperMM = {2100, 2970};
  r.sizInUserDefPaperIN = {827, 1169};
  r.nOutPaperSize = 357;
  r.sizOutPaper = {2100, 2970};
  r.sizOutUserDefPaperMM = {2100, 2970};
  r.sizOutUserDefPaperIN = {827, 1169};
  r.bScaleAuto = 1;
  r.nScale = 100;
  r.nDefaultSource = 7;
  r.nMediaType = 257;
  r.PTInfoAuto.nPaperType2 = 256;
  r.PTInfoAuto.nPaperWeight = 257;
  r.PTInfoAuto.nPaperColor = 257;
  for (TrayPaperInfo &tray : r.PTInfoEach) {
    tray.nPaperType2 = 256;
    tray.nPaperWeight = 257;
    tray.nPaperColor = 257;
  }

  r.nCopies = 1;
  r.bHidePassword = 1;
  r.nServerSetting = 1;

  r.nNup = 1;
  r.bPageBorder = 1;
  r.nDuplex = 1;
  r.nBookletOrder = 1;
  r.bPrintOrder = 1;
  r.byNupPages = 1;
  r.byNupOrder = 1;
  r.byPosterPages = 1;
  r.byBookletOrder = 1;
  r.wBookletMargin = 1;
  r.bBindingSame = 1;

  r.nStapleMode = 1;
  r.nPunchNum = 1;
  r.nOutBin = 257;
  r.nFoldingMode = 3;
  r.nPageLoopNum = 1;
  r.nPBCoverMode = 1;
  r.nPBCoverTray = 1;
  r.nPBSpinWidth = 100;
  r.nPBSpinWidth_Inch = 394;  // 10.0 mm
  r.nTABImageShift = 125;
  r.nTABImageShift_Inch = 492;  // 12.5 mm

  r.nFrontCoverMode = 1;
  r.nFrontCoverTray = ODM_TRAY_NOT_SET;
  r.nBackCoverMode = 1;
  r.nBackCoverTray = ODM_TRAY_NOT_SET;
  r.nOHPMode = 1;
  r.nOHPTray = 257;
  r.CoverPrinter.nSeparatorMode = 1;
  r.CoverPrinter.nSeparatorTray = ODM_TRAY_NOT_SET;

  r.WmkInfo.nStyle = 1;
  r.WmkInfo.wSize = 72;
  r.WmkInfo.crColor = 255;
  r.WmkInfo.wFrame = 1;
  r.WmkInfo.bBkGrnd = 1;

  r.nNumberingDensity = 1;
  r.nNumberingStartNum = 1;
  r.nDateStampMode = 1;
  r.nPageStampStartPage = 1;
  r.nPageStampStartNum = 1;
  r.nHFE_DevSetting = 1;
  r.bHFE_PrintHeader = 1;
  r.bHFE_PrintFooter = 1;
  r.dwHFE_StartNumber = 1;
  r.bHFE_Digit = 1;
  r.nHFE_TextColor = 1;
  r.bStamp = 1;
  r.nFixedStamp = 1;
  r.nRecordStamp = 1;
  r.nPatternSize = 1;
  r.nAngle = 1;
  r.bCompositeMethod = 1;
  r.nBackPattern = 1;
  r.nCPE_CP_Color = 1;
  r.nCPE_SS_Color = 1;
  r.DateTimePageNo.nDT_PagetoPrint = 1;
  r.DateTimePageNo.nDT_Color = 1;
  r.DateTimePageNo.nDT_Position = 1;
  r.DateTimePageNo.nPN_StartPage = 1;
  r.DateTimePageNo.nPN_StartNum = 1;
  r.DateTimePageNo.bPN_PrintCoverCK = 1;
  r.DateTimePageNo.nPN_PrintCover = 1;
  r.DateTimePageNo.nPN_PrintNumColor = 1;
  r.DateTimePageNo.nPN_PrintNumPos = 1;
  r.CP_DateTime.wTimeFormat = 1;
  r.DPE_DateTime.wTimeFormat = 1;
  r.dwStartNumber = 1;
  r.bDigit = 1;

  r.nFormListPos = -1;
  r.nOverlay = 2;

  r.ColorAdjustMFP.EachEtc.nMatchBalance = 1;
  r.ColorAdjustMFP.EachEtc.nScreenSmooth = 1;
  r.ColorICM.nMethod = 1;
  r.ColorICM.nIntent = 2;
  r.nResoH = 600;
  r.nResoV = 600;
  r.nResoHV = 848;
  r.nResoBit = 4;
  r.nColorPattern = 1;
  r.nCompressMode = 4;
  r.nSmoothing = 1;
  r.nThinning = 1;
  r.ColorImage.nColorChg = 1;
  r.ColorImage.nScreen = 1;
  r.ColorChar.nMkBlack = 1;
  r.ColorGraphics.nColorChg = 1;
  r.ColorGraphics.nScreen = 2;
  r.nColorGraphics = 1;
  r.nCommonRGBColor = 1;
  r.nImageRGBColor = 1;
  r.nCharRGBColor = 1;
  r.nGraphicsRGBColor = 1;
  SetText(r.CharRGBSc.szProfileName, u"sRGB");
  SetText(r.ImageRGBSc.szProfileName, u"sRGB");
  SetText(r.GraphRGBSc.szProfileName, u"sRGB");

  r.nJpegCompressRatio = 95;
  r.nJpegSamplingRate = 2;
  r.nFontDownLoad = 1;
  // Each template row fills the substitute row with the same index. The byte sum covers the whole
  // fixed field, and the zero padding adds nothing to it.
  for (size_t i = 0; i < ODM_TEMPLATE_FONT_ROWS; ++i) {
    SetText(r.SubTTFontName[i], g_OdmTemplateFontRows[i].pszTrueTypeFace);
    SetText(r.SubPrnFontName[i], g_OdmTemplateFontRows[i].pszDeviceFont);
    r.bySubPrnFontIndex[i] = g_OdmTemplateFontRows[i].byDeviceFontIndex;
    r.SubTTFontNameNumber[i] = ByteSum(r.SubTTFontName[i], ODM_FONT_NAME_SIZE);
  }
  r.SubFontEntryNum = ODM_TEMPLATE_FONT_ROWS;

  r.bRectOutMode = 1;
  r.sizServerPaper = {2100, 2970};
  r.byDeviceFontCount = 128;
  return r;
}

}  // namespace

constexpr OEMDEV g_OemDevTemplate = BuildTemplate();

// The mutable copy is what the normalisers fall back to, for example nDuplex.
// Odm_ResetDefaultOemDev restores it from the constant template.
OEMDEV g_DefaultOemDev = g_OemDevTemplate;

void Odm_ResetDefaultOemDev() { g_DefaultOemDev = g_OemDevTemplate; }

// Sums ODM_CHECKSUM_WORDS little-endian 32-bit words from the record's start, wrapping modulo
// 2^32. For example, the bytes 01 02 00 00 add 513.
int32_t Odm_ComputeChecksum(const OEMDEV *pRecord) {
  if (!pRecord) return 0;
  const BYTE *p = reinterpret_cast<const BYTE *>(pRecord);
  uint32_t sum = 0;
  for (size_t i = 0; i < ODM_CHECKSUM_WORDS; ++i, p += 4)
    sum += static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
  return static_cast<int32_t>(sum);
}

BOOL Odm_StoreChecksum(OEMDEV *pRecord) {
  if (!pRecord) return FALSE;
  pRecord->dwCheckSum = Odm_ComputeChecksum(pRecord);
  return TRUE;
}

BOOL Odm_IsAcceptedRecord(const OEMDEV *pRecord) {
  if (!pRecord) return FALSE;
  // sizeof of the literals includes their terminators; both fit the fields.
  static_assert(sizeof(ODM_MODEL_NAME) <= sizeof(pRecord->szModelName));
  static_assert(sizeof(ODM_PDL_NAME) <= sizeof(pRecord->szPDLName));
  // The names are compared up to and including their terminators, so a longer name with the same
  // prefix is refused.
  return pRecord->dwPrivateSize == ODM_RECORD_SIZE &&
         memcmp(pRecord->szModelName, ODM_MODEL_NAME, sizeof(ODM_MODEL_NAME)) == 0 &&
         memcmp(pRecord->szPDLName, ODM_PDL_NAME, sizeof(ODM_PDL_NAME)) == 0 &&
         pRecord->dwCheckSum == Odm_ComputeChecksum(pRecord);
}

BOOL Odm_IsAcceptedBlock(const void *pData, size_t cbData) {
  if (!pData || cbData < sizeof(OEMDEV)) return FALSE;
  // The first ODM_HEADER_SIZE bytes must match the template exactly before the record checks run.
  if (memcmp(pData, &g_OemDevTemplate, ODM_HEADER_SIZE) != 0) return FALSE;
  return Odm_IsAcceptedRecord(static_cast<const OEMDEV *>(pData));
}

const OEMDEV *Odm_FindInDriverExtra(const void *pExtra, size_t cbExtra) {
  if (!pExtra || cbExtra < ODM_HEADER_SIZE) return nullptr;
  const BYTE *p = static_cast<const BYTE *>(pExtra);
  const BYTE *header = reinterpret_cast<const BYTE *>(&g_OemDevTemplate);
  // The scan tries every byte offset, with no alignment assumed.
  for (size_t at = 0; at + ODM_HEADER_SIZE <= cbExtra; ++at) {
    if (memcmp(p + at, header, ODM_HEADER_SIZE) != 0) continue;
    // The first match decides; a record cut short by the end of the bytes
    // received is not a record.
    if (cbExtra - at < sizeof(OEMDEV)) return nullptr;
    return reinterpret_cast<const OEMDEV *>(p + at);
  }
  return nullptr;
}

OEMDEV *Odm_FindInDriverExtra(void *pExtra, size_t cbExtra) {
  return const_cast<OEMDEV *>(Odm_FindInDriverExtra(static_cast<const void *>(pExtra), cbExtra));
}

const OEMDEV *Odm_FindInDevMode(const DEVMODEW *pDevMode, size_t cbDevMode) {
  // The bytes up to dmFields must be present so that dmSize and dmDriverExtra can be read. When
  // dmSize reaches the end of the bytes given, there are no private bytes to search.
  if (!pDevMode || cbDevMode < offsetof(DEVMODEW, dmFields)) return nullptr;
  size_t cbPublic = pDevMode->dmSize;
  if (cbPublic >= cbDevMode) return nullptr;
  size_t cbExtra = pDevMode->dmDriverExtra;
  // dmDriverExtra is clipped to the bytes actually passed after the public part.
  if (cbExtra > cbDevMode - cbPublic) cbExtra = cbDevMode - cbPublic;
  return Odm_FindInDriverExtra(reinterpret_cast<const BYTE *>(pDevMode) + cbPublic, cbExtra);
}

// Adding 127 before dividing by 254 rounds to the nearest value for non-negative input. For
// example, 2100 gives 2100127 / 254 = 8268.
int32_t Odm_TenthMmToThousandthInch(int32_t v) { return ClampToInt32((int64_t{v} * 1000 + 127) / 254); }

// For example, 2100 gives 210127 / 254 = 827, the same figure the template stores for the A4 width
// in inches.
int32_t Odm_TenthMmToHundredthInch(int32_t v) { return ClampToInt32((int64_t{v} * 100 + 127) / 254); }

// For example, 8268 gives (2100072 + 500) / 1000 = 2100, which round-trips the value from the
// other direction.
int32_t Odm_ThousandthInchToTenthMm(int32_t v) { return ClampToInt32((int64_t{v} * 254 + 500) / 1000); }

int32_t Odm_FontNameByteSum(const char *pEntry32) {
  return pEntry32 ? ByteSum(pEntry32, ODM_FONT_NAME_SIZE) : 0;
}

BOOL Odm_SetFontSubstitute(OEMDEV *pRecord, UINT row, LPCSTR pszTrueTypeFace, LPCSTR pszDeviceFont,
                           uint8_t byDeviceFontIndex) {
  // Rows are bounded by ODM_FONT_ROWS, and longer names are cut to their fields. The row's byte
  // sum is refreshed so it matches the new face.
  if (!pRecord || !pszTrueTypeFace || !pszDeviceFont || row >= ODM_FONT_ROWS) return FALSE;
  SetText(pRecord->SubTTFontName[row], pszTrueTypeFace);
  SetText(pRecord->SubPrnFontName[row], pszDeviceFont);
  pRecord->bySubPrnFontIndex[row] = byDeviceFontIndex;
  pRecord->SubTTFontNameNumber[row] = Odm_FontNameByteSum(pRecord->SubTTFontName[row]);
  return TRUE;
}

void Odm_UpdateFontNameNumbers(OEMDEV *pRecord) {
  if (!pRecord) return;
  // The count is clamped to ODM_FONT_ROWS. Rows beyond SubFontEntryNum keep their old numbers.
  UINT rows = pRecord->SubFontEntryNum < ODM_FONT_ROWS ? pRecord->SubFontEntryNum : ODM_FONT_ROWS;
  for (UINT i = 0; i < rows; ++i) pRecord->SubTTFontNameNumber[i] = Odm_FontNameByteSum(pRecord->SubTTFontName[i]);
}
