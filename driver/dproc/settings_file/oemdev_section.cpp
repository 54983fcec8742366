// The [OEMDEV] section: the private settings record member by member, in the
// order written, over the record's member descriptors.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "oemdev_members.h"
#include "settings_file/settings_sections.h"

namespace {

// Names in the order written; "%d" rows expand to their array elements. Held
// in the rows, so that loading the library relocates no pointer to them.
constexpr char kOemDevKeys[][43] = {
  "bPassthruOff", "nOrientation", "nPaperSize", "sizPaper.cx", "sizPaper.cy", "rcMargin.left", "rcMargin.top",
  "rcMargin.right", "rcMargin.bottom", "byUnitInUserDefPaper", "sizInUserDefPaperMM.cx", "sizInUserDefPaperMM.cy",
  "sizInUserDefPaperIN.cx", "sizInUserDefPaperIN.cy", "nOutPaperSize", "sizOutPaper.cx", "sizOutPaper.cy",
  "byUnitOutUserDefPaper", "sizOutUserDefPaperMM.cx", "sizOutUserDefPaperMM.cy", "sizOutUserDefPaperIN.cx",
  "sizOutUserDefPaperIN.cy", "bScaleAuto", "nScale", "nDefaultSource", "nMediaType", "PTInfoAuto.szKey",
  "PTInfoAuto.nValue", "PTInfoAuto.nPaperType2", "PTInfoAuto.nPaperWeight", "PTInfoAuto.nPaperColor",
  "PTInfoAuto.nPaperPrePunched", "PTInfoEach[%d].szKey", "PTInfoEach[%d].nValue", "PTInfoEach[%d].nPaperType2",
  "PTInfoEach[%d].nPaperWeight", "PTInfoEach[%d].nPaperColor", "PTInfoEach[%d].nPaperPrePunched", "nCopies",
  "bCollate", "bJobOffset", "nPrintPosition", "nOutputMethod", "bPaperOption1", "bPaperOption2", "bUserAuth",
  "nBoxHoldType", "szQDUserName", "szQDUserKey", "bAccountTrack", "szQDSectionName", "szQDSectionKey", "bNup",
  "nNup", "nPageLayout", "bNupBorder_ui", "bPageBorder", "nPosterMarginLine", "bRotate180", "bStopBlankPaper",
  "bChapterMode", "szChapterPage", "nDuplex", "nBookletOrder", "bBookletBorder", "bPrintOrder", "byNupPages",
  "byNupOrder", "bNupBorder", "byPosterPages", "bPosterBorder", "byBookletOrder", "wBookletSheets", "wBookletMargin",
  "bBinding", "nBinding", "bBindingSame", "byBindingUnit", "nBindingUp", "nBindingDown", "nBindingUp_Inch",
  "nBindingDown_Inch", "nBindingMode", "bImgShift", "byImageShiftUnit", "nFrontImgShiftX", "nFrontImgShiftY",
  "nBackImgShiftX", "nBackImgShiftY", "nFrontImgShiftX_Inch", "nFrontImgShiftY_Inch", "nBackImgShiftX_Inch",
  "nBackImgShiftY_Inch", "nFrontImgShiftGap", "nFrontImgShiftOutOfs", "nBackImgShiftGap", "nBackImgShiftOutOfs",
  "bStaple", "nStapleMode", "bPunch", "nPunchNum", "nOutBin", "nOutputMode", "bCenterStapleFold", "bCenterErase",
  "bFolding", "nFoldingMode", "bMusenToji", "bTrim", "bLayout", "nLayoutMode", "bPageLoop", "nPageLoopNum",
  "bPileMode", "bTandem", "bPaperArrangement", "bFrontCover", "nFrontCoverMode", "nFrontCoverTray", "bBackCover",
  "nBackCoverMode", "nBackCoverTray", "bOHP", "nOHPMode", "nOHPTray", "CoverPrinter.bSeparator",
  "CoverPrinter.nSeparatorMode", "CoverPrinter.nSeparatorTray", "CoverPrinter.nSeparatorPageSource", "bWmk",
  "wWmkListPos", "WmkInfo.szKey", "WmkInfo.szWmkTitle", "WmkInfo.szWmkStr", "WmkInfo.szFontName", "WmkInfo.nStyle",
  "WmkInfo.wSize", "WmkInfo.crColor", "WmkInfo.nAngle", "WmkInfo.ptWmkPos.x", "WmkInfo.ptWmkPos.y",
  "WmkInfo.ptStrPOS.x", "WmkInfo.ptStrPOS.y", "WmkInfo.wFrame", "WmkInfo.bBkGrnd", "WmkInfo.bFstPg",
  "WmkInfo.bMultiStamp", "bHeadFooter", "bNumbering", "nNumberingType", "nNumberingDensity", "nNumberingColor",
  "nNumberingMode", "nNumberingStartNum", "bDateStamp", "nDateStampType", "nDateStampMode", "bPageStamp",
  "nPageStampMode", "nPageStampStartPage", "nPageStampStartNum", "nHFE_DevSetting", "bHFE_PrintHeader",
  "bHFE_PrintFooter", "dwHFE_StartNumber", "bHFE_Digit", "nHFE_PagetoPrint", "nHFE_TextColor", "bCopyProtect",
  "bStamp", "nStampType", "nFixedStamp", "nRecordStamp", "bTimeDate", "nDateFormat", "nTimeFormat", "nPattern",
  "nPatternSize", "nAngle", "bSerialNo", "bDistributionNumber", "bJobNumber", "bCompositeMethod",
  "nCPE_CP_Placement", "nCPE_SS_Placement", "nBackPattern", "nCPE_CP_Color", "nCPE_CP_Density", "nCPE_CP_Contrast",
  "nCPE_SS_Color", "nCPE_SS_Density", "DateTimePageNo.bDateTime", "DateTimePageNo.nDT_PagetoPrint",
  "DateTimePageNo.nDT_Color", "DateTimePageNo.nDT_Position", "DateTimePageNo.bPageNo",
  "DateTimePageNo.nPN_StartPage", "DateTimePageNo.nPN_StartNum", "DateTimePageNo.bPN_PrintCoverCK",
  "DateTimePageNo.nPN_PrintCover", "DateTimePageNo.nPN_PrintNumColor", "DateTimePageNo.nPN_PrintNumPos",
  "CP_DateTime.wDateFormat", "CP_DateTime.bTimeFormat", "CP_DateTime.wTimeFormat", "DPE_DateTime.wDateFormat",
  "DPE_DateTime.bTimeFormat", "DPE_DateTime.wTimeFormat", "dwStartNumber", "bDigit", "bOverlay", "nFormListPos",
  "bCreateForm", "szOvlFname_PS", "dwOvlSrcType", "nOverlay", "nFormLaying", "nColorMode", "nColorMatch",
  "ColorAdjustMFP.nMatchSettings", "ColorAdjustMFP.nMatchType", "ColorAdjustMFP.MatchAll.nType",
  "ColorAdjustMFP.MatchAll.nBrightness", "ColorAdjustMFP.MatchAll.nContrast", "ColorAdjustMFP.MatchAll.nSaturation",
  "ColorAdjustMFP.BalanceAll.nCyan", "ColorAdjustMFP.BalanceAll.nMagenta", "ColorAdjustMFP.BalanceAll.nYellow",
  "ColorAdjustMFP.BalanceAll.nBlack", "ColorAdjustMFP.OthersAll.nPureBlack", "ColorAdjustMFP.OthersAll.nScreen",
  "ColorAdjustMFP.OthersAll.nSmoothing", "ColorAdjustMFP.EachText.Match.nType",
  "ColorAdjustMFP.EachText.Match.nBrightness", "ColorAdjustMFP.EachText.Match.nContrast",
  "ColorAdjustMFP.EachText.Match.nSaturation", "ColorAdjustMFP.EachText.Balance.nCyan",
  "ColorAdjustMFP.EachText.Balance.nMagenta", "ColorAdjustMFP.EachText.Balance.nYellow",
  "ColorAdjustMFP.EachText.Balance.nBlack", "ColorAdjustMFP.EachText.Others.nPureBlack",
  "ColorAdjustMFP.EachText.Others.nScreen", "ColorAdjustMFP.EachText.Others.nSmoothing",
  "ColorAdjustMFP.EachPhoto.Match.nType", "ColorAdjustMFP.EachPhoto.Match.nBrightness",
  "ColorAdjustMFP.EachPhoto.Match.nContrast", "ColorAdjustMFP.EachPhoto.Match.nSaturation",
  "ColorAdjustMFP.EachPhoto.Balance.nCyan", "ColorAdjustMFP.EachPhoto.Balance.nMagenta",
  "ColorAdjustMFP.EachPhoto.Balance.nYellow", "ColorAdjustMFP.EachPhoto.Balance.nBlack",
  "ColorAdjustMFP.EachPhoto.Others.nPureBlack", "ColorAdjustMFP.EachPhoto.Others.nScreen",
  "ColorAdjustMFP.EachPhoto.Others.nSmoothing", "ColorAdjustMFP.EachEtc.nMatchBalance",
  "ColorAdjustMFP.EachEtc.nScreenSmooth", "nMonoDensity", "nMonoBrightness", "nMonoContrast", "nSelectTwoColors",
  "ColorICM.nMethod", "ColorICM.nIntent", "byResolution", "nResoH", "nResoV", "nResoHV", "nResoBit", "nColorPattern",
  "nCompressMode", "bGlossyMode", "bTonerSave", "bPoint4Char", "bDiminBarcode", "bColorSeparation", "bSmoothing",
  "bThinning", "nThinning", "bPrintBlack", "nPrintBlack", "bEdgeType", "nEdgeType", "ColorImage.nColorChg",
  "ColorImage.nScreen", "ColorImage.nMkBlack", "ColorImage.nDestProfile", "ColorChar.nColorChg", "ColorChar.nScreen",
  "ColorChar.nMkBlack", "ColorChar.nDestProfile", "ColorGraphics.nColorChg", "ColorGraphics.nScreen",
  "ColorGraphics.nMkBlack", "ColorGraphics.nDestProfile", "nColorGraphics", "nSimProfileMode",
  "SimProfile.szProfileName", "SimProfile.szDownloadName", "SimProfile.dwSrcType", "nDestProfileMode",
  "DestProfile.szProfileName", "DestProfile.szDownloadName", "DestProfile.dwSrcType", "dwProfSrcType",
  "nCommonRGBColor", "nImageRGBColor", "nCharRGBColor", "nGraphicsRGBColor", "CharRGBSc.szProfileName",
  "CharRGBSc.szDownloadName", "CharRGBSc.dwSrcType", "ImageRGBSc.szProfileName", "ImageRGBSc.szDownloadName",
  "ImageRGBSc.dwSrcType", "GraphRGBSc.szProfileName", "GraphRGBSc.szDownloadName", "GraphRGBSc.dwSrcType",
  "nCharDestColor", "nImageDestColor", "nGraphDestColor", "CharDestSc.szProfileName", "CharDestSc.szDownloadName",
  "CharDestSc.dwSrcType", "ImageDestSc.szProfileName", "ImageDestSc.szDownloadName", "ImageDestSc.dwSrcType",
  "GraphDestSc.szProfileName", "GraphDestSc.szDownloadName", "GraphDestSc.dwSrcType", "bMatchPaperColor",
  "nSimCMYKGray", "nJpegCompressRatio", "nJpegSamplingRate", "nTTFont", "nFontDownLoad", "SubTTFontName[%d]",
  "bySubPrnFontIndex[%d]", "SubPrnFontName[%d]", "SubFontEntryNum", "SubTTFontNameNumber[%d]", "bPPTRmvWhiteBkg",
  "bRectOutMode", "bDraftPrint", "nLowDensity", "nSmoothing", "sizServerPaper.cx", "sizServerPaper.cy",
};

// Decides when a key is skipped. KG_PAPER, KG_COPIES and KG_TRAYS keys are read only when their
// restore-mask flag is set. KG_JOB_IDENTITY keys move only when the caller asks for job identity.
// KG_PLAIN_PASSWORD keys are written empty, cleared on reading, and never filled from defaults.
// KG_ALWAYS keys have none of these limits.
enum KeyGroup : uint8_t { KG_ALWAYS, KG_PAPER, KG_COPIES, KG_TRAYS, KG_JOB_IDENTITY, KG_PLAIN_PASSWORD };

// One expanded key of the section, such as "PTInfoEach[1].nValue" or "SubTTFontName[0]", kept in
// the order written.
struct OemKey {
  std::string name;
  std::u16string wname;
  // Null when the record has no descriptor of that name; such keys are left out of the count and
  // of every transfer.
  const RecordMember *pMember;
  KeyGroup group;
  std::string range;  // the member's row of the range table
};

// Exact names pick the paper, copies and job-identity groups; the two tray prefixes pick the tray
// group; any other name falls to KG_ALWAYS.
KeyGroup GroupOf(const std::string &name) {
  static const char *const kPaper[] = {"nOrientation",  "nPaperSize",   "sizPaper.cx",     "sizPaper.cy",
                                       "rcMargin.left", "rcMargin.top", "rcMargin.right", "rcMargin.bottom"};
  for (const char *p : kPaper)
    if (name == p) return KG_PAPER;
  if (name == "nCopies") return KG_COPIES;
  // rfind(prefix, 0) == 0 is a starts-with test, so every expanded tray entry field lands in
  // KG_TRAYS.
  if (name.rfind("PTInfoAuto.", 0) == 0 || name.rfind("PTInfoEach[", 0) == 0) return KG_TRAYS;
  if (name == "nOutputMethod") return KG_JOB_IDENTITY;
  // Plain passwords never travel in settings files: the record keeps them
  // enciphered elsewhere.
  if (name == "szQDUserKey" || name == "szQDSectionKey") return KG_PLAIN_PASSWORD;
  return KG_ALWAYS;
}

// The entries of PTInfoEach take what PTInfoAuto takes.
std::string RangeOf(const std::string &name) {
  if (name.rfind("PTInfoEach[", 0) != 0) return name;
  const size_t at = name.find("].");
  // For "PTInfoEach[3].nValue", at points at "].", and substr(at + 1) gives ".nValue", so the
  // result is "PTInfoAuto.nValue". A name without "]." stays as it is.
  return at == std::string::npos ? name : "PTInfoAuto" + name.substr(at + 1);
}

void AddKey(std::vector<OemKey> &keys, const std::string &name) {
  // The UTF-16 name widens each char on its own, which holds only because every name in the table
  // is ASCII.
  OemKey key{name, std::u16string(name.begin(), name.end()), Rec_FindMember(&g_OemDevLayout, name.c_str()),
             GroupOf(name), RangeOf(name)};
  keys.push_back(std::move(key));
}

// Builds the expanded key list once, on first use; a function-local static is initialised once
// even when several threads call at the same time.
const std::vector<OemKey> &Keys() {
  static const std::vector<OemKey> keys = [] {
    std::vector<OemKey> v;
    for (size_t i = 0; i < std::size(kOemDevKeys); ++i) {
      const std::string name = kOemDevKeys[i];
      const size_t at = name.find("%d");
      if (at == std::string::npos) {
        AddKey(v, name);
      } else if (name.rfind("PTInfoEach[", 0) == 0) {
        // The six fields of one tray entry, entry after entry.
        if (name != "PTInfoEach[%d].szKey") continue;
        // On reaching the first tray row, emits all of entry 0's fields, then all of entry 1's,
        // and so on. The other "PTInfoEach[%d]." rows were skipped by the continue above, so no
        // field is emitted twice.
        for (int e = 0; e < ODM_TRAY_ENTRIES; ++e)
          for (size_t f = i; f < std::size(kOemDevKeys) && std::string(kOemDevKeys[f]).rfind("PTInfoEach[", 0) == 0;
               ++f) {
            std::string field = kOemDevKeys[f];
            AddKey(v, field.replace(field.find("%d"), 2, std::to_string(e)));
          }
      } else {
        // Any other "%d" row (the font substitution arrays) expands to elements 0 through
        // ODM_FONT_ROWS - 1 at that row's place. So all SubTTFontName elements come before any
        // bySubPrnFontIndex element.
        for (int e = 0; e < ODM_FONT_ROWS; ++e) {
          std::string element = name;
          AddKey(v, element.replace(at, 2, std::to_string(e)));
        }
      }
    }
    return v;
  }();
  return keys;
}

constexpr char16_t kSection[] = u"OEMDEV";

// An absent key, or one whose text is empty, counts as having no value. The 2-character buffer is
// enough to tell an empty text from a non-empty one.
bool HasValue(const SettingText *pDoc, const char16_t *pszKey) {
  WCHAR sz[2];
  return Stx_GetRaw(pDoc, kSection, pszKey, u"", sz, 2) && sz[0] != 0;
}

// Formats one member from the record into the section, choosing the text form from the
// descriptor's type.
BOOL WriteKey(SettingText *pDoc, const OemKey &key, const OEMDEV *pOemDev) {
  const RecordMember *m = key.pMember;
  switch (m->type) {
  case RMT_CHAR: {
    // Copies the whole field. strnlen is bounded by cbSize, so the text ends at the first NUL, or
    // after cbSize bytes when the field holds no NUL.
    std::string text(reinterpret_cast<const char *>(pOemDev) + m->dwOffset, m->cbSize);
    text.resize(strnlen(text.c_str(), m->cbSize));
    // The key is still written, but with empty text. HasValue treats that as no value, so reading
    // it back changes nothing and filling it from defaults is skipped.
    if (key.group == KG_PLAIN_PASSWORD) text.clear();
    return Stx_SetStringA(pDoc, kSection, key.wname.c_str(), text.c_str());
  }
  case RMT_WCHAR: {
    // The u16string holds the whole field plus its own terminator, so a field with no NUL still
    // ends at the field's end. Copying with memcpy also avoids reading WCHARs at an odd offset.
    std::u16string text(m->cbSize / sizeof(WCHAR), u'\0');
    memcpy(text.data(), reinterpret_cast<const BYTE *>(pOemDev) + m->dwOffset, text.size() * sizeof(WCHAR));
    return Stx_SetString(pDoc, kSection, key.wname.c_str(), text.c_str());
  }
  default: {
    int64_t value = 0;
    // On a failed read, the key is not written and ERROR_INVALID_DATA marks this key's failure.
    if (!Rec_GetInteger(m, pOemDev, sizeof(OEMDEV), &value)) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    return Stx_SetInt(pDoc, kSection, key.wname.c_str(), static_cast<INT32>(value));
  }
  }
}

// Refuses a value of a settings file, naming the key and what is wrong.
BOOL Refuse(const OemKey &key, const std::string &what) {
  // Records text such as "The value of [OEMDEV] nCopies is longer than its field (...)" before
  // failing the key.
  Stx_NoteFileProblem("The value of [OEMDEV] " + key.name + " " + what + ".");
  SetLastError(ERROR_INVALID_DATA);
  return FALSE;
}

BOOL ReadKey(SettingText *pDoc, const OemKey &key, OEMDEV *pOemDev) {
  const RecordMember *m = key.pMember;
  BYTE *pField = reinterpret_cast<BYTE *>(pOemDev) + m->dwOffset;
  // A password field is zeroed whatever the file holds, even when its key is absent.
  if (key.group == KG_PLAIN_PASSWORD) {
    memset(pField, 0, m->cbSize);
    return TRUE;
  }
  // Leaving the member unchanged lets Es_FillMissingOemDevKeys, or the record's earlier contents,
  // supply it.
  if (!HasValue(pDoc, key.wname.c_str())) return TRUE;  // a missing key keeps the member
  switch (m->type) {
  case RMT_CHAR: {
    // The buffer starts zeroed and is copied whole, so bytes after the text are cleared in the
    // field too.
    std::vector<char> text(m->cbSize, 0);
    if (!Stx_GetStringA(pDoc, kSection, key.wname.c_str(), text.data(), m->cbSize)) {
      if (Es_StrictReading())
        return Refuse(key, "is longer than its field (" + std::to_string(m->cbSize - 1) +
                               " bytes) or has characters it cannot hold");
      // Outside strict reading, the failure is not noted as a file problem, and the last error is
      // whatever Stx_GetStringA left.
      return FALSE;
    }
    memcpy(pField, text.data(), m->cbSize);
    return TRUE;
  }
  case RMT_WCHAR: {
    // Fields may lie at odd offsets: read into an aligned copy.
    std::vector<WCHAR> text(m->cbSize / sizeof(WCHAR), 0);
    if (!Es_ReadText(pDoc, kSection, key.wname.c_str(), text.data(), static_cast<DWORD>(text.size()))) return FALSE;
    memcpy(pField, text.data(), text.size() * sizeof(WCHAR));
    return TRUE;
  }
  default: {
    INT32 value = 0;
    // Field width follows the type enum's order: types up to RMT_UINT8 are 1 byte, types up to
    // RMT_UINT16 are 2 bytes, and the rest are 4 bytes.
    const int cb = m->type <= RMT_UINT8 ? 1 : m->type <= RMT_UINT16 ? 2 : 4;
    const BOOL bSigned = m->type == RMT_INT8 || m->type == RMT_INT16 || m->type == RMT_INT32;
    if (Es_StrictReading()) {
      int64_t v = 0;
      if (!Es_ReadWholeInteger(pDoc, kSection, key.wname.c_str(), cb, bSigned, key.range.c_str(), &v)) return FALSE;
      // Going through uint32_t keeps the 32-bit pattern. An unsigned value such as 4000000000 is
      // stored as the INT32 with the same bits, not clamped.
      value = static_cast<INT32>(static_cast<uint32_t>(v));
    } else if (!Stx_GetInt(pDoc, kSection, key.wname.c_str(), &value)) {
      return FALSE;
    } else if (!Es_MemberFieldValueAllowed(key.range.c_str(), value, cb, bSigned)) {
      // A preset's value outside what the printer takes is never stored.
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    // The check above uses key.range, so "PTInfoEach[2].nPaperWeight" is judged by the
    // "PTInfoAuto.nPaperWeight" row of the range table.
    return Rec_SetInteger(m, pOemDev, sizeof(OEMDEV), value);
  }
  }
}

} // namespace

// Counts the keys Es_XferOemDev visits when writing. Writing ignores the restore mask, so only the
// descriptor and the job-identity flag matter.
int Es_OemDevKeyCount(int bJobIdentity) {
  int n = 0;
  for (const OemKey &key : Keys())
    if (key.pMember && (bJobIdentity || key.group != KG_JOB_IDENTITY)) ++n;
  return n;
}

// A nonzero nDirection writes the record into the section; zero reads it back, restricted by
// pRestoreMask, which is indexed by RM_PAPER, RM_COPIES and RM_TRAYS.
int Es_XferOemDev(int nDirection, SettingText *pDoc, int bJobIdentity, OEMDEV *pOemDev, const BYTE *pRestoreMask) {
  // pRestoreMask must be non-null even when writing, although only reading consults it.
  if (!pDoc || !pOemDev || !pRestoreMask) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int nResult = 1;
  DWORD dwError = 0;
  // A failing key does not stop the loop. Every other key is still transferred, and the result
  // only reports that at least one failed.
  for (const OemKey &key : Keys()) {
    if (!key.pMember) continue;
    if (key.group == KG_JOB_IDENTITY && !bJobIdentity) continue;
    BOOL bOk = TRUE;
    if (nDirection) {
      bOk = WriteKey(pDoc, key, pOemDev);
    } else {
      if (key.group == KG_PAPER && !pRestoreMask[RM_PAPER]) continue;
      if (key.group == KG_COPIES && !pRestoreMask[RM_COPIES]) continue;
      if (key.group == KG_TRAYS && !pRestoreMask[RM_TRAYS]) continue;
      bOk = ReadKey(pDoc, key, pOemDev);
    }
    if (!bOk) {
      nResult = 0;
      // Keeps the last failing key's error, because later successful calls may overwrite the
      // thread's last error.
      dwError = GetLastError();
    }
  }
  // After a read, output paper size 356 or 357 makes the output size equal to the document paper
  // size. This overwrites whatever sizOutPaper was read, even when some keys failed or the paper
  // group was masked out.
  if (!nDirection && (pOemDev->nOutPaperSize == 356 || pOemDev->nOutPaperSize == 357)) {
    pOemDev->sizOutPaper.cx = pOemDev->sizPaper.cx;
    pOemDev->sizOutPaper.cy = pOemDev->sizPaper.cy;
  }
  // Restores the saved error so the caller sees the last failure, not the state left by a later
  // successful key.
  if (!nResult) SetLastError(dwError);
  return nResult;
}

// Gives each member whose key is absent or empty in pDoc the default record's bytes. Keys that are
// present are left as they are.
void Es_FillMissingOemDevKeys(const SettingText *pDoc, const OEMDEV *pDefault, OEMDEV *pOemDev,
                              const BYTE *pRestoreMask) {
  // Null arguments return silently, with no error set.
  if (!pDoc || !pDefault || !pOemDev || !pRestoreMask) return;
  for (const OemKey &key : Keys()) {
    // Job-identity fields and cleared passwords are never taken from the defaults.
    if (!key.pMember || key.group == KG_JOB_IDENTITY || key.group == KG_PLAIN_PASSWORD) continue;
    if (key.group == KG_PAPER && !pRestoreMask[RM_PAPER]) continue;
    if (key.group == KG_COPIES && !pRestoreMask[RM_COPIES]) continue;
    if (key.group == KG_TRAYS && !pRestoreMask[RM_TRAYS]) continue;
    // Uses the same emptiness test as ReadKey. A member ReadKey left unchanged for lack of a value
    // is exactly one filled here.
    if (HasValue(pDoc, key.wname.c_str())) continue;
    const RecordMember *m = key.pMember;
    // Copies the raw field bytes. The default value gets no range check, and for text fields the
    // whole buffer is copied, not just up to its terminator.
    memcpy(reinterpret_cast<BYTE *>(pOemDev) + m->dwOffset, reinterpret_cast<const BYTE *>(pDefault) + m->dwOffset,
           m->cbSize);
  }
}
