/*
 * Builds compile-time tables that describe every leaf member of the OEMDEV, DevOption and DevDMode
 * records: each row holds a dotted name, a byte offset, a size, a value kind and flags. It also
 * serves lookups and integer reads and writes through those tables at run time. The FIELD and ROWS
 * macros and the Add* helpers feed Builder::Add, passing a name prefix and a base offset down so
 * that nested structs yield names like "WmkInfo.ptWmkPos.x" at absolute offsets. Each Build*
 * function runs twice, once at kCapacity to count rows and once at the exact count, and
 * static_asserts reject overflow or cut names. Callers then get a layout with Rec_FindLayout, a
 * row with Rec_FindMember, and pass that row with their own buffer and its size to Rec_GetInteger
 * or Rec_SetInteger.
 */
#include "oemdev_members.h"

#include <cstring>
#include <initializer_list>
#include <type_traits>

namespace {

// The member type of a C++ field type.
template <typename T>
struct TypeOf;
// The primary template is only declared, so a field whose type has no specialization here makes
// FIELD fail to compile instead of getting some default kind.
template <>
struct TypeOf<int8_t> {
  static constexpr RecordMemberType value = RMT_INT8;
};
template <>
struct TypeOf<uint8_t> {
  static constexpr RecordMemberType value = RMT_UINT8;
};
template <>
struct TypeOf<int16_t> {
  static constexpr RecordMemberType value = RMT_INT16;
};
template <>
struct TypeOf<uint16_t> {
  static constexpr RecordMemberType value = RMT_UINT16;
};
template <>
struct TypeOf<int32_t> {
  static constexpr RecordMemberType value = RMT_INT32;
};
template <>
struct TypeOf<uint32_t> {
  static constexpr RecordMemberType value = RMT_UINT32;
};
template <>
struct TypeOf<HANDLE> {
  static constexpr RecordMemberType value = RMT_HANDLE;
};
// Array specializations give the element kind; the row's cbSize carries the whole array length, so
// char[32] becomes one RMT_CHAR row of 32 bytes.
template <size_t N>
struct TypeOf<char[N]> {
  static constexpr RecordMemberType value = RMT_CHAR;
};
template <size_t N>
struct TypeOf<WCHAR[N]> {
  static constexpr RecordMemberType value = RMT_WCHAR;
};
template <size_t N>
struct TypeOf<BYTE[N]> {
  static constexpr RecordMemberType value = RMT_BYTES;
};

// A member name being built; `fits` turns false when it was cut.
struct Name {
  // Zero-initialised, and Append never writes the last byte, so s is always NUL-terminated even
  // when the name was cut.
  char s[RECORD_MEMBER_NAME_SIZE] = {};
  // Characters written so far; stays at most RECORD_MEMBER_NAME_SIZE - 1.
  size_t len = 0;
  // Once false it stays false, because len is already at the limit and every later Append with
  // text returns at once.
  bool fits = true;

  // A character is stored only while one byte remains free for the terminator; with a size of 8,
  // at most 7 characters fit and the 8th sets fits to false.
  constexpr void Append(const char *psz) {
    for (; *psz; ++psz) {
      if (len + 1 >= RECORD_MEMBER_NAME_SIZE) {
        fits = false;
        return;
      }
      s[len++] = *psz;
    }
  }
  // Digits are produced least significant first and then copied back in reverse after '['. For i =
  // 42 digits holds "24" and text becomes "[42]"; the do-while makes i = 0 give "[0]". Callers
  // pass loop indices, which are never negative.
  constexpr void AppendIndex(int i) {
    char digits[12] = {};
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + i % 10);
      i /= 10;
    } while (i > 0 && n < 11);
    // 14 bytes is '[' plus at most 11 digits plus ']' plus a NUL; the rest of the array starts at
    // zero, so the byte after ']' is already the terminator.
    char text[14] = {'['};
    int at = 1;
    while (n > 0) text[at++] = digits[--n];
    text[at] = ']';
    Append(text);
  }
};

// "prefix.name", or "name" without a prefix.
constexpr Name Join(const char *prefix, const char *name) {
  Name n;
  n.Append(prefix);
  // The dot is added only after a non-empty prefix, so Join("sizPaper", "cx") gives "sizPaper.cx"
  // while top-level fields built with "" keep bare names such as "dwSize".
  if (n.len > 0) n.Append(".");
  n.Append(name);
  return n;
}

// "base[i]".
constexpr Name Indexed(const char *base, int i) {
  // Indexed("PTInfoEach", 2) yields "PTInfoEach[2]"; combined with Join this gives names such as
  // "PTInfoEach[2].szKey".
  Name n;
  n.Append(base);
  n.AppendIndex(i);
  return n;
}

// Collects up to N descriptors; `broken` marks a table that overflowed or
// holds a cut name, which the static_asserts below refuse.
template <size_t N>
struct Builder {
  // Zero-initialised, so unused rows and the name bytes past each terminator are zero.
  RecordMember rows[N] = {};
  uint32_t count = 0;
  // Sticky: a single failed Add marks the whole table, and the static_asserts reject the build.
  bool broken = false;

  constexpr void Add(const Name &name, size_t offset, size_t size, RecordMemberType type, uint8_t flags) {
    // Rows past capacity and rows with a cut name are dropped, not clipped, so a table never holds
    // a partly wrong name.
    if (count >= N || !name.fits) {
      broken = true;
      return;
    }
    RecordMember &m = rows[count++];
    // All RECORD_MEMBER_NAME_SIZE bytes are copied, trailing zeros included, so szName ends with a
    // NUL just as Name::s does.
    for (size_t i = 0; i < RECORD_MEMBER_NAME_SIZE; ++i) m.szName[i] = name.s[i];
    // offsetof and sizeof results are narrowed to 32 bits for storage in the row.
    m.dwOffset = static_cast<uint32_t>(offset);
    m.cbSize = static_cast<uint32_t>(size);
    m.type = type;
    m.fFlags = flags;
  }
};

// A field `m` of struct S lying at `base` in the record, named "prefix.m".
#define FIELD_FLAGS(S, m, flags)                                                                  \
  b.Add(Join(prefix, #m), base + offsetof(S, m), sizeof(static_cast<S *>(nullptr)->m),          \
        TypeOf<decltype(static_cast<S *>(nullptr)->m)>::value, flags)
// Both macros use the locals b, prefix and base of the enclosing function. The null-pointer member
// expressions sit only inside sizeof and decltype, which are unevaluated, so nothing is
// dereferenced.
#define FIELD(S, m) FIELD_FLAGS(S, m, 0)

// Every element of an array field `m` of struct S, named "prefix.m[i]".
#define ROWS(S, m)                                                                                 \
  AddRows<std::remove_reference_t<decltype(static_cast<S *>(nullptr)->m[0])>>(                     \
      b, Join(prefix, #m).s, base + offsetof(S, m), std::extent_v<decltype(S::m)>)

// Emits one row per array element, each named "base[i]" and placed at offset + i * sizeof(T). If T
// is itself an array such as char[N], TypeOf gives every row the string kind; a 3-element array
// "X" at offset 100 with 4-byte elements yields X[0]@100, X[1]@104 and X[2]@108.
template <typename T, size_t N>
constexpr void AddRows(Builder<N> &b, const char *name, size_t offset, size_t count) {
  for (size_t i = 0; i < count; ++i)
    b.Add(Indexed(name, static_cast<int>(i)), offset + i * sizeof(T), sizeof(T), TypeOf<T>::value, 0);
}

// Each Add* helper describes one sub-struct. prefix is the name already built for that sub-struct
// and base is its offset within the outer record, so nesting builds up both the name segments and
// the offset.
template <size_t N>
constexpr void AddSize16(Builder<N> &b, const char *prefix, size_t base) {
  FIELD(OdmSize16, cx);
  FIELD(OdmSize16, cy);
}

template <size_t N>
constexpr void AddSize32(Builder<N> &b, const char *prefix, size_t base) {
  FIELD(OdmSize32, cx);
  FIELD(OdmSize32, cy);
}

template <size_t N>
constexpr void AddRect16(Builder<N> &b, const char *prefix, size_t base) {
  FIELD(OdmRect16, left);
  FIELD(OdmRect16, top);
  FIELD(OdmRect16, right);
  FIELD(OdmRect16, bottom);
}

template <size_t N>
constexpr void AddPoint32(Builder<N> &b, const char *prefix, size_t base) {
  FIELD(OdmPoint32, x);
  FIELD(OdmPoint32, y);
}

template <size_t N>
constexpr void AddTrayPaperInfo(Builder<N> &b, const char *prefix, size_t base) {
  FIELD(TrayPaperInfo, szKey);
  FIELD(TrayPaperInfo, nValue);
  FIELD(TrayPaperInfo, nPaperType2);
  FIELD(TrayPaperInfo, nPaperWeight);
  FIELD(TrayPaperInfo, nPaperColor);
  FIELD(TrayPaperInfo, nPaperPrePunched);
}

template <size_t N>
constexpr void AddCoverPrinter(Builder<N> &b, const char *prefix, size_t base) {
  FIELD(CoverPrinterInfo, bSeparator);
  FIELD(CoverPrinterInfo, nSeparatorMode);
  FIELD(CoverPrinterInfo, nSeparatorTray);
  FIELD(CoverPrinterInfo, nSeparatorPageSource);
}

template <size_t N>
constexpr void AddWatermark(Builder<N> &b, const char *prefix, size_t base) {
  FIELD(WatermarkRecord, szKey);
  FIELD(WatermarkRecord, szWmkTitle);
  FIELD(WatermarkRecord, szWmkStr);
  FIELD(WatermarkRecord, szFontName);
  FIELD(WatermarkRecord, nStyle);
  FIELD(WatermarkRecord, wSize);
  FIELD(WatermarkRecord, crColor);
  FIELD(WatermarkRecord, nAngle);
  // The pointer from Join(...).s refers to a temporary that lives until the end of the full
  // expression, so it stays valid for the whole nested call.
  AddPoint32(b, Join(prefix, "ptWmkPos").s, base + offsetof(WatermarkRecord, ptWmkPos));
  AddPoint32(b, Join(prefix, "ptStrPOS").s, base + offsetof(WatermarkRecord, ptStrPOS));
  FIELD(WatermarkRecord, wFrame);
  FIELD(WatermarkRecord, bBkGrnd);
  FIELD(WatermarkRecord, bFstPg);
  FIELD(WatermarkRecord, bMultiStamp);
}

template <size_t N>
constexpr void AddDateTimePageNo(Builder<N> &b, const char *prefix, size_t base) {
  FIELD(DateTimePageNoInfo, bDateTime);
  FIELD(DateTimePageNoInfo, nDT_PagetoPrint);
  FIELD(DateTimePageNoInfo, nDT_Color);
  FIELD(DateTimePageNoInfo, nDT_Position);
  FIELD(DateTimePageNoInfo, bPageNo);
  FIELD(DateTimePageNoInfo, nPN_StartPage);
  FIELD(DateTimePageNoInfo, nPN_StartNum);
  FIELD(DateTimePageNoInfo, bPN_PrintCoverCK);
  FIELD(DateTimePageNoInfo, nPN_PrintCover);
  FIELD(DateTimePageNoInfo, nPN_PrintNumColor);
  FIELD(DateTimePageNoInfo, nPN_PrintNumPos);
}

template <size_t N>
constexpr void AddDateTimeFormat(Builder<N> &b, const char *prefix, size_t base) {
  FIELD(DateTimeFormatInfo, wDateFormat);
  FIELD(DateTimeFormatInfo, bTimeFormat);
  FIELD(DateTimeFormatInfo, wTimeFormat);
}

template <size_t N>
constexpr void AddColorMatch(Builder<N> &b, const char *prefix, size_t base) {
  FIELD(ColorMatchValues, nType);
  FIELD(ColorMatchValues, nBrightness);
  FIELD(ColorMatchValues, nContrast);
  FIELD(ColorMatchValues, nSaturation);
}

template <size_t N>
constexpr void AddColorBalance(Builder<N> &b, const char *prefix, size_t base) {
  FIELD(ColorBalanceValues, nCyan);
  FIELD(ColorBalanceValues, nMagenta);
  FIELD(ColorBalanceValues, nYellow);
  FIELD(ColorBalanceValues, nBlack);
}

template <size_t N>
constexpr void AddColorOthers(Builder<N> &b, const char *prefix, size_t base) {
  FIELD(ColorOtherValues, nPureBlack);
  FIELD(ColorOtherValues, nScreen);
  FIELD(ColorOtherValues, nSmoothing);
}

template <size_t N>
constexpr void AddColorAdjustObject(Builder<N> &b, const char *prefix, size_t base) {
  // Under ColorAdjustMFP this gives names such as "ColorAdjustMFP.EachText.Match.nType", with the
  // three sub-struct offsets added to base.
  AddColorMatch(b, Join(prefix, "Match").s, base + offsetof(ColorAdjustObject, Match));
  AddColorBalance(b, Join(prefix, "Balance").s, base + offsetof(ColorAdjustObject, Balance));
  AddColorOthers(b, Join(prefix, "Others").s, base + offsetof(ColorAdjustObject, Others));
}

template <size_t N>
constexpr void AddColorAdjustMFP(Builder<N> &b, const char *prefix, size_t base) {
  FIELD(ColorAdjustMFPInfo, nMatchSettings);
  FIELD(ColorAdjustMFPInfo, nMatchType);
  AddColorMatch(b, Join(prefix, "MatchAll").s, base + offsetof(ColorAdjustMFPInfo, MatchAll));
  AddColorBalance(b, Join(prefix, "BalanceAll").s, base + offsetof(ColorAdjustMFPInfo, BalanceAll));
  AddColorOthers(b, Join(prefix, "OthersAll").s, base + offsetof(ColorAdjustMFPInfo, OthersAll));
  AddColorAdjustObject(b, Join(prefix, "EachText").s, base + offsetof(ColorAdjustMFPInfo, EachText));
  AddColorAdjustObject(b, Join(prefix, "EachPhoto").s, base + offsetof(ColorAdjustMFPInfo, EachPhoto));
  // offsetof and the stringised #m both accept a nested member path, so this row is named
  // "prefix.EachEtc.nMatchBalance" without a helper for EachEtc.
  FIELD(ColorAdjustMFPInfo, EachEtc.nMatchBalance);
  FIELD(ColorAdjustMFPInfo, EachEtc.nScreenSmooth);
}

template <size_t N>
constexpr void AddColorICM(Builder<N> &b, const char *prefix, size_t base) {
  FIELD(ColorICMInfo, nMethod);
  FIELD(ColorICMInfo, nIntent);
}

template <size_t N>
constexpr void AddObjectColor(Builder<N> &b, const char *prefix, size_t base) {
  FIELD(ObjectColorInfo, nColorChg);
  FIELD(ObjectColorInfo, nScreen);
  FIELD(ObjectColorInfo, nMkBlack);
  FIELD(ObjectColorInfo, nDestProfile);
}

template <size_t N>
constexpr void AddColorProfile(Builder<N> &b, const char *prefix, size_t base) {
  FIELD(ColorProfileEntry, szProfileName);
  FIELD(ColorProfileEntry, szDownloadName);
  FIELD(ColorProfileEntry, dwSrcType);
  // This is the only row kind in these tables created with a non-zero flag; every
  // ColorProfileEntry instance gets it.
  FIELD_FLAGS(ColorProfileEntry, dwProfileClass, RMF_NOT_IN_TEXT);
}

// The top level uses an empty prefix and base 0, so FIELD yields bare names at absolute offsets.
// Rows appear in call order, which is also the order Rec_FindMember scans.
template <size_t N>
constexpr Builder<N> BuildOemDev() {
  Builder<N> b;
  const char *prefix = "";
  size_t base = 0;
  FIELD(OEMDEV, dwSize);
  FIELD(OEMDEV, dwSignature);
  FIELD(OEMDEV, dwVersion);
  FIELD(OEMDEV, dwPrivateSize);
  FIELD(OEMDEV, szModelName);
  FIELD(OEMDEV, szPDLName);
  FIELD(OEMDEV, bPassthruOff);
  FIELD(OEMDEV, hPrinter);
  FIELD(OEMDEV, nOrientation);
  FIELD(OEMDEV, nPaperSize);
  // A literal prefix plus the sub-struct offset gives rows "sizPaper.cx" and "sizPaper.cy".
  AddSize16(b, "sizPaper", offsetof(OEMDEV, sizPaper));
  AddRect16(b, "rcMargin", offsetof(OEMDEV, rcMargin));
  FIELD(OEMDEV, byUnitInUserDefPaper);
  AddSize16(b, "sizInUserDefPaperMM", offsetof(OEMDEV, sizInUserDefPaperMM));
  AddSize32(b, "sizInUserDefPaperIN", offsetof(OEMDEV, sizInUserDefPaperIN));
  FIELD(OEMDEV, nOutPaperSize);
  AddSize16(b, "sizOutPaper", offsetof(OEMDEV, sizOutPaper));
  FIELD(OEMDEV, byUnitOutUserDefPaper);
  AddSize16(b, "sizOutUserDefPaperMM", offsetof(OEMDEV, sizOutUserDefPaperMM));
  AddSize32(b, "sizOutUserDefPaperIN", offsetof(OEMDEV, sizOutUserDefPaperIN));
  FIELD(OEMDEV, bScaleAuto);
  FIELD(OEMDEV, nScale);
  FIELD(OEMDEV, nDefaultSource);
  FIELD(OEMDEV, nMediaType);
  AddTrayPaperInfo(b, "PTInfoAuto", offsetof(OEMDEV, PTInfoAuto));
  // Each of the ODM_TRAY_ENTRIES entries gets a full set of TrayPaperInfo rows; entry i starts i *
  // sizeof(TrayPaperInfo) bytes into PTInfoEach.
  for (int i = 0; i < ODM_TRAY_ENTRIES; ++i)
    AddTrayPaperInfo(b, Indexed("PTInfoEach", i).s, offsetof(OEMDEV, PTInfoEach) + i * sizeof(TrayPaperInfo));
  FIELD(OEMDEV, nCopies);
  FIELD(OEMDEV, bCollate);
  FIELD(OEMDEV, bJobOffset);
  FIELD(OEMDEV, nPrintPosition);
  FIELD(OEMDEV, nOutputMethod);
  FIELD(OEMDEV, nJobName);
  FIELD(OEMDEV, szJobName);
  FIELD(OEMDEV, bHidePassword);
  FIELD(OEMDEV, bySecPassword);
  FIELD(OEMDEV, nSecPasswordLen);
  FIELD(OEMDEV, bPaperOption1);
  FIELD(OEMDEV, bPaperOption2);
  FIELD(OEMDEV, bUserAuth);
  FIELD(OEMDEV, nBoxHoldType);
  FIELD(OEMDEV, szQDUserName);
  FIELD(OEMDEV, szQDUserKey);
  FIELD(OEMDEV, bAccountTrack);
  FIELD(OEMDEV, szQDSectionName);
  FIELD(OEMDEV, szQDSectionKey);
  FIELD(OEMDEV, nServerSetting);
  FIELD(OEMDEV, szTreeDomainName);
  FIELD(OEMDEV, szExpenseCode);
  FIELD(OEMDEV, byExpenseCodePassword);
  FIELD(OEMDEV, nExpenseCodePasswordLen);
  FIELD(OEMDEV, nFBPaper);
  FIELD(OEMDEV, bNup);
  FIELD(OEMDEV, nNup);
  FIELD(OEMDEV, nPageLayout);
  FIELD(OEMDEV, bNupBorder_ui);
  FIELD(OEMDEV, bPageBorder);
  FIELD(OEMDEV, nPosterMarginLine);
  FIELD(OEMDEV, bRotate180);
  FIELD(OEMDEV, bStopBlankPaper);
  FIELD(OEMDEV, bChapterMode);
  FIELD(OEMDEV, szChapterPage);
  FIELD(OEMDEV, nDuplex);
  FIELD(OEMDEV, bMusenToji);
  FIELD(OEMDEV, nBookletOrder);
  FIELD(OEMDEV, bBookletBorder);
  FIELD(OEMDEV, bPrintOrder);
  FIELD(OEMDEV, byNupPages);
  FIELD(OEMDEV, byNupOrder);
  FIELD(OEMDEV, bNupBorder);
  FIELD(OEMDEV, byPosterPages);
  FIELD(OEMDEV, bPosterBorder);
  FIELD(OEMDEV, byBookletOrder);
  FIELD(OEMDEV, wBookletSheets);
  FIELD(OEMDEV, wBookletMargin);
  FIELD(OEMDEV, bBinding);
  FIELD(OEMDEV, nBinding);
  FIELD(OEMDEV, bBindingSame);
  FIELD(OEMDEV, byBindingUnit);
  FIELD(OEMDEV, nBindingUp);
  FIELD(OEMDEV, nBindingDown);
  FIELD(OEMDEV, nBindingUp_Inch);
  FIELD(OEMDEV, nBindingDown_Inch);
  FIELD(OEMDEV, nBindingMode);
  FIELD(OEMDEV, bImgShift);
  FIELD(OEMDEV, byImageShiftUnit);
  FIELD(OEMDEV, nFrontImgShiftX);
  FIELD(OEMDEV, nFrontImgShiftY);
  FIELD(OEMDEV, nBackImgShiftX);
  FIELD(OEMDEV, nBackImgShiftY);
  FIELD(OEMDEV, nFrontImgShiftX_Inch);
  FIELD(OEMDEV, nFrontImgShiftY_Inch);
  FIELD(OEMDEV, nBackImgShiftX_Inch);
  FIELD(OEMDEV, nBackImgShiftY_Inch);
  FIELD(OEMDEV, nFrontImgShiftGap);
  FIELD(OEMDEV, nFrontImgShiftOutOfs);
  FIELD(OEMDEV, nBackImgShiftGap);
  FIELD(OEMDEV, nBackImgShiftOutOfs);
  FIELD(OEMDEV, bStaple);
  FIELD(OEMDEV, nStapleMode);
  FIELD(OEMDEV, bPunch);
  FIELD(OEMDEV, nPunchNum);
  FIELD(OEMDEV, nOutBin);
  FIELD(OEMDEV, nOutputMode);
  FIELD(OEMDEV, bCenterStapleFold);
  FIELD(OEMDEV, bCenterErase);
  FIELD(OEMDEV, bFolding);
  FIELD(OEMDEV, nFoldingMode);
  FIELD(OEMDEV, bTrim);
  FIELD(OEMDEV, bLayout);
  FIELD(OEMDEV, nLayoutMode);
  FIELD(OEMDEV, bPageLoop);
  FIELD(OEMDEV, nPageLoopNum);
  FIELD(OEMDEV, bPileMode);
  FIELD(OEMDEV, bTandem);
  FIELD(OEMDEV, bPerfectBinding);
  FIELD(OEMDEV, bTABImageShift);
  FIELD(OEMDEV, bPaperArrangement);
  FIELD(OEMDEV, nPBCoverMode);
  FIELD(OEMDEV, nPBCoverTray);
  FIELD(OEMDEV, bPBCoverDuplex);
  FIELD(OEMDEV, bPBCoverTriming);
  FIELD(OEMDEV, byPerfectBindingUnit);
  FIELD(OEMDEV, nPBSpinWidth);
  FIELD(OEMDEV, nPBSpinWidth_Inch);
  FIELD(OEMDEV, byTABImageShiftUnit);
  FIELD(OEMDEV, nTABImageShift);
  FIELD(OEMDEV, nTABImageShift_Inch);
  FIELD(OEMDEV, bFrontCover);
  FIELD(OEMDEV, nFrontCoverMode);
  FIELD(OEMDEV, nFrontCoverTray);
  FIELD(OEMDEV, bBackCover);
  FIELD(OEMDEV, nBackCoverMode);
  FIELD(OEMDEV, nBackCoverTray);
  FIELD(OEMDEV, bOHP);
  FIELD(OEMDEV, nOHPMode);
  FIELD(OEMDEV, nOHPTray);
  AddCoverPrinter(b, "CoverPrinter", offsetof(OEMDEV, CoverPrinter));
  FIELD(OEMDEV, bWmk);
  FIELD(OEMDEV, wWmkListPos);
  AddWatermark(b, "WmkInfo", offsetof(OEMDEV, WmkInfo));
  FIELD(OEMDEV, bHeadFooter);
  FIELD(OEMDEV, bNumbering);
  FIELD(OEMDEV, nNumberingType);
  FIELD(OEMDEV, nNumberingDensity);
  FIELD(OEMDEV, nNumberingColor);
  FIELD(OEMDEV, nNumberingMode);
  FIELD(OEMDEV, nNumberingStartNum);
  FIELD(OEMDEV, bDateStamp);
  FIELD(OEMDEV, nDateStampType);
  FIELD(OEMDEV, nDateStampMode);
  FIELD(OEMDEV, bPageStamp);
  FIELD(OEMDEV, nPageStampMode);
  FIELD(OEMDEV, nPageStampStartPage);
  FIELD(OEMDEV, nPageStampStartNum);
  FIELD(OEMDEV, nHFE_DevSetting);
  FIELD(OEMDEV, bHFE_PrintHeader);
  FIELD(OEMDEV, bHFE_PrintFooter);
  FIELD(OEMDEV, dwHFE_StartNumber);
  FIELD(OEMDEV, bHFE_Digit);
  FIELD(OEMDEV, nHFE_PagetoPrint);
  FIELD(OEMDEV, nHFE_TextColor);
  FIELD(OEMDEV, bCopyProtect);
  FIELD(OEMDEV, bStamp);
  FIELD(OEMDEV, nStampType);
  FIELD(OEMDEV, nFixedStamp);
  FIELD(OEMDEV, nRecordStamp);
  FIELD(OEMDEV, bTimeDate);
  FIELD(OEMDEV, nDateFormat);
  FIELD(OEMDEV, nTimeFormat);
  FIELD(OEMDEV, nPattern);
  FIELD(OEMDEV, nPatternSize);
  FIELD(OEMDEV, nAngle);
  FIELD(OEMDEV, bSerialNo);
  FIELD(OEMDEV, bDistributionNumber);
  FIELD(OEMDEV, bJobNumber);
  FIELD(OEMDEV, bCompositeMethod);
  FIELD(OEMDEV, nCPE_CP_Placement);
  FIELD(OEMDEV, nCPE_SS_Placement);
  FIELD(OEMDEV, nBackPattern);
  FIELD(OEMDEV, nCPE_CP_Color);
  FIELD(OEMDEV, nCPE_CP_Density);
  FIELD(OEMDEV, nCPE_CP_Contrast);
  FIELD(OEMDEV, nCPE_SS_Color);
  FIELD(OEMDEV, nCPE_SS_Density);
  AddDateTimePageNo(b, "DateTimePageNo", offsetof(OEMDEV, DateTimePageNo));
  AddDateTimeFormat(b, "CP_DateTime", offsetof(OEMDEV, CP_DateTime));
  AddDateTimeFormat(b, "DPE_DateTime", offsetof(OEMDEV, DPE_DateTime));
  FIELD(OEMDEV, dwStartNumber);
  FIELD(OEMDEV, bDigit);
  FIELD(OEMDEV, bOverlay);
  FIELD(OEMDEV, nFormListPos);
  FIELD(OEMDEV, bCreateForm);
  FIELD(OEMDEV, szOvlFname_PS);
  FIELD(OEMDEV, dwOvlSrcType);
  FIELD(OEMDEV, nOverlay);
  FIELD(OEMDEV, nFormLaying);
  FIELD(OEMDEV, nColorMode);
  FIELD(OEMDEV, nColorMatch);
  AddColorAdjustMFP(b, "ColorAdjustMFP", offsetof(OEMDEV, ColorAdjustMFP));
  FIELD(OEMDEV, nMonoDensity);
  FIELD(OEMDEV, nMonoBrightness);
  FIELD(OEMDEV, nMonoContrast);
  FIELD(OEMDEV, nSelectTwoColors);
  AddColorICM(b, "ColorICM", offsetof(OEMDEV, ColorICM));
  FIELD(OEMDEV, byResolution);
  FIELD(OEMDEV, nResoH);
  FIELD(OEMDEV, nResoV);
  FIELD(OEMDEV, nResoHV);
  FIELD(OEMDEV, nResoBit);
  FIELD(OEMDEV, nColorPattern);
  FIELD(OEMDEV, nCompressMode);
  FIELD(OEMDEV, bGlossyMode);
  FIELD(OEMDEV, bTonerSave);
  FIELD(OEMDEV, bPoint4Char);
  FIELD(OEMDEV, bDiminBarcode);
  FIELD(OEMDEV, bColorSeparation);
  FIELD(OEMDEV, bSmoothing);
  FIELD(OEMDEV, nSmoothing);
  FIELD(OEMDEV, bDraftPrint);
  FIELD(OEMDEV, bThinning);
  FIELD(OEMDEV, nThinning);
  FIELD(OEMDEV, bPrintBlack);
  FIELD(OEMDEV, nPrintBlack);
  FIELD(OEMDEV, bEdgeType);
  FIELD(OEMDEV, nEdgeType);
  AddObjectColor(b, "ColorImage", offsetof(OEMDEV, ColorImage));
  AddObjectColor(b, "ColorChar", offsetof(OEMDEV, ColorChar));
  AddObjectColor(b, "ColorGraphics", offsetof(OEMDEV, ColorGraphics));
  FIELD(OEMDEV, nColorGraphics);
  FIELD(OEMDEV, nSimProfileMode);
  AddColorProfile(b, "SimProfile", offsetof(OEMDEV, SimProfile));
  FIELD(OEMDEV, nDestProfileMode);
  AddColorProfile(b, "DestProfile", offsetof(OEMDEV, DestProfile));
  FIELD(OEMDEV, dwProfSrcType);
  FIELD(OEMDEV, nCommonRGBColor);
  FIELD(OEMDEV, nImageRGBColor);
  FIELD(OEMDEV, nCharRGBColor);
  FIELD(OEMDEV, nGraphicsRGBColor);
  AddColorProfile(b, "CharRGBSc", offsetof(OEMDEV, CharRGBSc));
  AddColorProfile(b, "ImageRGBSc", offsetof(OEMDEV, ImageRGBSc));
  AddColorProfile(b, "GraphRGBSc", offsetof(OEMDEV, GraphRGBSc));
  FIELD(OEMDEV, nCharDestColor);
  FIELD(OEMDEV, nImageDestColor);
  FIELD(OEMDEV, nGraphDestColor);
  AddColorProfile(b, "CharDestSc", offsetof(OEMDEV, CharDestSc));
  AddColorProfile(b, "ImageDestSc", offsetof(OEMDEV, ImageDestSc));
  AddColorProfile(b, "GraphDestSc", offsetof(OEMDEV, GraphDestSc));
  FIELD(OEMDEV, byImgEdge);
  FIELD(OEMDEV, byTextEdge);
  FIELD(OEMDEV, byGraphEdge);
  FIELD(OEMDEV, bMatchPaperColor);
  FIELD(OEMDEV, nSimCMYKGray);
  FIELD(OEMDEV, nJpegCompressRatio);
  FIELD(OEMDEV, nJpegSamplingRate);
  FIELD(OEMDEV, nTTFont);
  FIELD(OEMDEV, nFontDownLoad);
  // Emits "SubTTFontName[0]", "SubTTFontName[1]" and so on, one row per element, with the count
  // taken from the array extent.
  ROWS(OEMDEV, SubTTFontName);
  ROWS(OEMDEV, bySubPrnFontIndex);
  ROWS(OEMDEV, SubPrnFontName);
  FIELD(OEMDEV, SubFontEntryNum);
  ROWS(OEMDEV, SubTTFontNameNumber);
  FIELD(OEMDEV, bPPTRmvWhiteBkg);
  FIELD(OEMDEV, bRectOutMode);
  FIELD(OEMDEV, bRecipientAuth);
  FIELD(OEMDEV, bDepartmentAuth);
  FIELD(OEMDEV, bEmailNotify);
  FIELD(OEMDEV, szEmailAddress);
  FIELD(OEMDEV, nRecipientUserType);
  FIELD(OEMDEV, szRecipientUserName);
  FIELD(OEMDEV, byRecipientPassword);
  FIELD(OEMDEV, nRecipientPasswordLen);
  FIELD(OEMDEV, szDepartmentName);
  FIELD(OEMDEV, byDepartmentPassword);
  FIELD(OEMDEV, nDepartmentPasswordLen);
  FIELD(OEMDEV, szDepartmentCode);
  // MiddleServer is described as a single opaque RMT_BYTES row covering the whole sub-struct, so
  // its inner fields have no rows of their own and Rec_GetInteger refuses it.
  b.Add(Join("", "MiddleServer"), offsetof(OEMDEV, MiddleServer), sizeof(MiddleServerValues), RMT_BYTES, 0);
  FIELD(OEMDEV, nLowDensity);
  AddSize16(b, "sizServerPaper", offsetof(OEMDEV, sizServerPaper));
  FIELD(OEMDEV, bLandscape270);
  FIELD(OEMDEV, byDeviceFontCount);
  FIELD(OEMDEV, nEasySetState);
  FIELD(OEMDEV, szEasySetName);
  FIELD(OEMDEV, szAppName);
  FIELD(OEMDEV, nAppVersion);
  FIELD(OEMDEV, dwCheckSum);
  return b;
}

template <size_t N>
constexpr void AddTrayMedia(Builder<N> &b, const char *prefix, size_t base) {
  FIELD(TrayMediaEntry, szKey);
  FIELD(TrayMediaEntry, nTrayId);
  FIELD(TrayMediaEntry, nSize);
  FIELD(TrayMediaEntry, nOrientation);
  FIELD(TrayMediaEntry, nMediaType);
  FIELD(TrayMediaEntry, nWeight);
  FIELD(TrayMediaEntry, nColor);
  FIELD(TrayMediaEntry, nHole);
}

template <size_t N>
constexpr void AddDevOption(Builder<N> &b, const char *prefix, size_t base) {
  // Trays are named "TrayMedia[i].…" here, or "Option.TrayMedia[i].…" when called from
  // BuildDevDMode, because the prefix is joined before the index is added.
  for (int i = 0; i < DEVOPTION_TRAYS; ++i)
    AddTrayMedia(b, Indexed(Join(prefix, "TrayMedia").s, i).s,
                 base + offsetof(DevOption, TrayMedia) + i * sizeof(TrayMediaEntry));
  FIELD(DevOption, bEncryptionKey);
  FIELD(DevOption, byEncryptionKey);
  FIELD(DevOption, nEncryptionKeyLen);
  FIELD(DevOption, byTravimeldTool);
  FIELD(DevOption, bAutoAcquisition);
  FIELD(DevOption, byDestCustomize);
  FIELD(DevOption, szDestPrinterName);
  FIELD(DevOption, nOptionCount);
  ROWS(DevOption, nOptionValue);
  FIELD(DevOption, bEMFSpool);
  FIELD(DevOption, bDisplayConstMsg);
  FIELD(DevOption, bUseServerForm);
  FIELD(DevOption, bFirstSheetAll);
  FIELD(DevOption, bHardSecurityMode);
  FIELD(DevOption, bVerifyAttestation);
  FIELD(DevOption, bAttestationPopup);
}

// The same helper that fills DevDMode's Option member is reused with an empty prefix and base 0,
// so standalone DevOption names lack the "Option." prefix.
template <size_t N>
constexpr Builder<N> BuildDevOption() {
  Builder<N> b;
  AddDevOption(b, "", 0);
  return b;
}

template <size_t N>
constexpr void AddColorAdjustment(Builder<N> &b, const char *prefix, size_t base) {
  FIELD(COLORADJUSTMENT, caSize);
  FIELD(COLORADJUSTMENT, caFlags);
  FIELD(COLORADJUSTMENT, caIlluminantIndex);
  FIELD(COLORADJUSTMENT, caRedGamma);
  FIELD(COLORADJUSTMENT, caGreenGamma);
  FIELD(COLORADJUSTMENT, caBlueGamma);
  FIELD(COLORADJUSTMENT, caReferenceBlack);
  FIELD(COLORADJUSTMENT, caReferenceWhite);
  FIELD(COLORADJUSTMENT, caContrast);
  FIELD(COLORADJUSTMENT, caBrightness);
  FIELD(COLORADJUSTMENT, caColorfulness);
  FIELD(COLORADJUSTMENT, caRedGreenTint);
}

// Row order follows the calls below: all HalftoneInfo elements first, then the Option rows, the
// two strings and the colour adjustment.
template <size_t N>
constexpr Builder<N> BuildDevDMode() {
  Builder<N> b;
  const char *prefix = "";
  size_t base = 0;
  ROWS(DevDMode, HalftoneInfo);
  AddDevOption(b, "Option", offsetof(DevDMode, Option));
  FIELD(DevDMode, szHostName);
  FIELD(DevDMode, szAccessNumber);
  // The fields of this Win32 struct pass through TypeOf like any other field, so each needs a
  // matching integer specialization to compile.
  AddColorAdjustment(b, "ColorAdjustment", offsetof(DevDMode, ColorAdjustment));
  return b;
}

#undef ROWS
#undef FIELD
#undef FIELD_FLAGS

// Each table is built twice at compile time: once to count, once at its size.
constexpr size_t kCapacity = 1024;

// The inner call runs only to read count, which then becomes the template argument, so each final
// table's rows array has exactly as many entries as it has members.
constexpr auto kOemDev = BuildOemDev<BuildOemDev<kCapacity>().count>();
constexpr auto kDevOption = BuildDevOption<BuildDevOption<kCapacity>().count>();
constexpr auto kDevDMode = BuildDevDMode<BuildDevDMode<kCapacity>().count>();
// The capacity pass is what detects more than kCapacity rows; the exact-size pass repeats the same
// Adds, so checking it as well catches any name that was cut in either pass.
static_assert(!BuildOemDev<kCapacity>().broken && !kOemDev.broken);
static_assert(!BuildDevOption<kCapacity>().broken && !kDevOption.broken);
static_assert(!BuildDevDMode<kCapacity>().broken && !kDevDMode.broken);

// The size check is written as a subtraction after dwOffset <= cbRecord has been confirmed, so it
// cannot wrap the way dwOffset + cbSize could. With cbRecord 10, offset 8 and size 4, the check 4
// <= 2 fails.
bool MemberFits(const RecordMember *pMember, const void *pRecord, size_t cbRecord) {
  return pMember && pRecord && pMember->dwOffset <= cbRecord && pMember->cbSize <= cbRecord - pMember->dwOffset;
}

}  // namespace

// Each layout points into a constexpr table with static storage, so the row pointers stay valid
// for the whole program; pszName is the key Rec_FindLayout matches.
const RecordLayout g_OemDevLayout = {"OEMDEV", sizeof(OEMDEV), kOemDev.rows, kOemDev.count};
const RecordLayout g_DevDModeLayout = {"DevDMode", sizeof(DevDMode), kDevDMode.rows, kDevDMode.count};
const RecordLayout g_DevOptionLayout = {"DevOption", sizeof(DevOption), kDevOption.rows, kDevOption.count};

// Case-sensitive exact match over the three layouts; a null name or an unknown name gives nullptr.
const RecordLayout *Rec_FindLayout(LPCSTR pszRecordName) {
  if (!pszRecordName) return nullptr;
  for (const RecordLayout *pLayout : {&g_OemDevLayout, &g_DevDModeLayout, &g_DevOptionLayout})
    if (strcmp(pLayout->pszName, pszRecordName) == 0) return pLayout;
  return nullptr;
}

// Linear scan in build order that needs the full dotted name, such as "WmkInfo.ptWmkPos.x" or
// "PTInfoEach[0].nValue"; the first match wins, and a null layout or name gives nullptr.
const RecordMember *Rec_FindMember(const RecordLayout *pLayout, LPCSTR pszName) {
  if (!pLayout || !pszName) return nullptr;
  for (uint32_t i = 0; i < pLayout->cMembers; ++i)
    if (strcmp(pLayout->pMembers[i].szName, pszName) == 0) return &pLayout->pMembers[i];
  return nullptr;
}

// Byte i is placed at bit 8*i, so the value is read little-endian from any alignment. Signed kinds
// are then sign-extended by the narrowing cast: bytes FE FF as RMT_INT16 give -2, and as
// RMT_UINT16 give 65534. The size limit of 8 keeps the shift below 64. String and byte kinds fall
// to default and return FALSE, and *pValue is left unchanged on any failure.
BOOL Rec_GetInteger(const RecordMember *pMember, const void *pRecord, size_t cbRecord, int64_t *pValue) {
  if (!pValue || !MemberFits(pMember, pRecord, cbRecord) || pMember->cbSize > 8) return FALSE;
  const BYTE *p = static_cast<const BYTE *>(pRecord) + pMember->dwOffset;
  uint64_t bits = 0;
  for (uint32_t i = 0; i < pMember->cbSize; ++i) bits |= static_cast<uint64_t>(p[i]) << (8 * i);
  switch (pMember->type) {
    case RMT_INT8: *pValue = static_cast<int8_t>(bits); return TRUE;
    case RMT_INT16: *pValue = static_cast<int16_t>(bits); return TRUE;
    case RMT_INT32: *pValue = static_cast<int32_t>(bits); return TRUE;
    case RMT_UINT8:
    case RMT_UINT16:
    case RMT_UINT32:
    case RMT_HANDLE: *pValue = static_cast<int64_t>(bits); return TRUE;
    default: return FALSE;
  }
}

// Writes the low cbSize bytes of value little-endian, with no range check: 300 stored into a
// one-byte member becomes 44, and -1 into a two-byte member becomes FF FF. Only kinds whose
// enumerator is ordered at or before RMT_HANDLE are accepted, so the enum's order decides which
// kinds are writable.
BOOL Rec_SetInteger(const RecordMember *pMember, void *pRecord, size_t cbRecord, int64_t value) {
  if (!MemberFits(pMember, pRecord, cbRecord) || pMember->cbSize > 8 || pMember->type > RMT_HANDLE) return FALSE;
  BYTE *p = static_cast<BYTE *>(pRecord) + pMember->dwOffset;
  uint64_t bits = static_cast<uint64_t>(value);
  for (uint32_t i = 0; i < pMember->cbSize; ++i) p[i] = static_cast<BYTE>(bits >> (8 * i));
  return TRUE;
}
