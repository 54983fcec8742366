#include "device_model.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "system_queries.h"

DevModelOptions g_DevModelOptions = {FALSE, TRUE};

namespace {

// How a FeatureSetting row sets its field(s).
enum FlagRule : uint8_t {
  kEnable,             // 1 for "Enable", else 0
  kSeparatePagePrint,  // "Disable": both 0; else 1, and the second 1 exactly for "Driver"
  kNotDisable,         // 0 for "Disable", else 1
  kOhpInterleaveOp,    // a copy of OHP_Interleave, then "Enable" 1, "Disable" 0
  kColorAdjust,        // "Disable": 0, type 1; else 1, type n for TYPEn, type 1 otherwise
  kSmoothing,          // "Enable" 1; "Enable_JALocale" 1 in a Japanese user locale
  kKembrin,            // 1 for "Kembrin"
  kTypeOrKeep,         // n for TYPEn, other values keep the field
  kDriver,             // 1 for "Driver"
  kFourBind,           // 1 for "4Bind"
  kTabPaper,           // Enable rule; always 0 on Windows NT 6.0 and later
  kSoftOverlay,        // 1 for "SoftOverlay"
  kHeaderFooterNumber, // "HeaderFooter": 1, 0; "Number": 0, 1; else 0, 0
  kTypeOrOne,          // n for TYPEn, 1 otherwise
  kEnableBoth,         // Enable rule into both fields
  kPositiveNumber,     // a non-empty value read as a number, kept when above 0, else 0
  kLineCount,          // the value's number, clamped to 20..256
};

// Keys and member names stand in the rows themselves rather than behind
// pointers: the table then needs no relocation when a library is loaded, and
// its pages are shared with the file instead of copied into each process.
constexpr size_t kFlagNameSize = 28;  // the longest key or member name and its terminator

struct FieldRef {
  char szName[kFlagNameSize];  // empty for kNone
  uint32_t offset;
};
constexpr FieldRef kNone = {"", 0};

struct FlagRow {
  char szKey[kFlagNameSize];
  FlagRule rule;
  FieldRef field;
  FieldRef second;  // the second field the rule reads or sets, or kNone
};

#define F(member) FieldRef{#member, offsetof(DeviceModel, member)}

// Every FeatureSetting key in field order with its rule.
constexpr FlagRow kFlagRows[] = {
    {"SeparatePagePrint", kSeparatePagePrint, F(SeparatePagePrint), F(SeparatePageByDriver)},
    {"Separator_HostName", kNotDisable, F(Separator_HostName), kNone},
    {"Separator_AccessNum", kNotDisable, F(Separator_AccessNum), kNone},
    {"OHP_Interleave", kEnable, F(OHP_Interleave), kNone},
    {"OHP_Interleave_op", kOhpInterleaveOp, F(OHP_Interleave_op), F(OHP_Interleave)},
    {"Dlg_ColorAdjust", kColorAdjust, F(Dlg_ColorAdjust), F(ColorAdjustType)},
    {"ColorSeparation", kEnable, F(ColorSeparation), kNone},
    {"TonerSave", kEnable, F(TonerSave), kNone},
    {"Point4Character", kEnable, F(Point4Character), kNone},
    {"DiminBarcode", kEnable, F(DiminBarcode), kNone},
    {"ImageCompression", kEnable, F(ImageCompression), kNone},
    {"QualityOption", kEnable, F(QualityOption), kNone},
    {"Dnst_TonerSave", kEnable, F(Dnst_TonerSave), kNone},
    {"Dnst_DraftPrint", kEnable, F(Dnst_DraftPrint), kNone},
    {"Smoothing", kSmoothing, F(Smoothing), kNone},
    {"Smoothing_op", kEnable, F(Smoothing_op), kNone},
    {"Thinning", kEnable, F(Thinning), kNone},
    {"Thinning_op", kEnable, F(Thinning_op), kNone},
    {"EdgeType", kEnable, F(EdgeType), kNone},
    {"EdgeType_op", kEnable, F(EdgeType_op), kNone},
    {"PatternQuality", kEnable, F(PatternQuality), kNone},
    {"ColorProfileSource", kKembrin, F(ColorProfileSource), kNone},
    {"ColorAdjustIccProf", kEnable, F(ColorAdjustIccProf), kNone},
    {"Dlg_ColorSetting", kTypeOrKeep, F(Dlg_ColorSetting), kNone},
    {"ColorSetting_MngProf", kEnable, F(ColorSetting_MngProf), kNone},
    {"ColAdj_DLMgr", kEnable, F(ColAdj_DLMgr), kNone},
    {"ColAdj_MngProf", kEnable, F(ColAdj_MngProf), kNone},
    {"PaperOption1", kEnable, F(PaperOption1), kNone},
    {"PaperOption2", kEnable, F(PaperOption2), kNone},
    {"Poster", kEnable, F(Poster), kNone},
    {"PerPageSetting", kEnable, F(PerPageSetting), kNone},
    {"PICover", kEnable, F(PICover), kNone},
    {"MediaTypeDetail", kEnable, F(MediaTypeDetail), kNone},
    {"MediaWeight", kEnable, F(MediaWeight), kNone},
    {"MediaColor", kEnable, F(MediaColor), kNone},
    {"MediaPrePunched", kEnable, F(MediaPrePunched), kNone},
    {"JobOffset", kEnable, F(JobOffset), kNone},
    {"BoxSave", kEnable, F(BoxSave), kNone},
    {"Engine2in1", kEnable, F(Engine2in1), kNone},
    {"Chapter", kEnable, F(Chapter), kNone},
    {"BookletPrint", kDriver, F(BookletPrint), kNone},
    {"BindingEdge", kFourBind, F(BindingEdge), kNone},
    {"BindingShift", kEnable, F(BindingShift), kNone},
    {"ImageShift", kEnable, F(ImageShift), kNone},
    {"ImageShift_SwitchSetup", kEnable, F(ImageShift_SwitchSetup), kNone},
    {"Staple", kEnable, F(Staple), kNone},
    {"HolePunch", kEnable, F(HolePunch), kNone},
    {"CenterStaple", kEnable, F(CenterStaple), kNone},
    {"CenterErase", kEnable, F(CenterErase), kNone},
    {"Folding", kEnable, F(Folding), kNone},
    {"AdhesiveBind", kEnable, F(AdhesiveBind), kNone},
    {"Trim", kEnable, F(Trim), kNone},
    {"DivideOutput", kEnable, F(DivideOutput), kNone},
    {"OutputTray", kEnable, F(OutputTray), kNone},
    {"OutputOrder", kEnable, F(OutputOrder), kNone},
    {"PileMode", kEnable, F(PileMode), kNone},
    {"Tandem", kEnable, F(Tandem), kNone},
    {"PerfectBinding", kEnable, F(PerfectBinding), kNone},
    {"TABImageShift", kEnable, F(TABImageShift), kNone},
    {"PaperArrangement", kEnable, F(PaperArrangement), kNone},
    {"PPS_PaperSrc", kEnable, F(PPS_PaperSrc), kNone},
    {"PPS_MediaType", kEnable, F(PPS_MediaType), kNone},
    {"PPS_Staple", kEnable, F(PPS_Staple), kNone},
    {"PPS_FinishStapling", kEnable, F(PPS_FinishStapling), kNone},
    {"PPS_HolePunch", kEnable, F(PPS_HolePunch), kNone},
    {"PPS_TabPaper", kTabPaper, F(PPS_TabPaper), kNone},
    {"PPS_TabPosition", kTabPaper, F(PPS_TabPosition), kNone},
    {"PPS_TabPaperSetting", kEnable, F(PPS_TabPaperSetting), kNone},
    {"Dlg_MediaType_DevStatus", kEnable, F(Dlg_MediaType_DevStatus), kNone},
    {"PPS_InsertPage", kEnable, F(PPS_InsertPage), kNone},
    {"PPS_PunchSetting", kEnable, F(PPS_PunchSetting), kNone},
    {"PPS_StapleSetting", kEnable, F(PPS_StapleSetting), kNone},
    {"Overlay_DlgType", kSoftOverlay, F(Overlay_DlgType), kNone},
    {"HeaderFooter", kEnable, F(HeaderFooter), kNone},
    {"NumberDlg_Type", kEnable, F(NumberDlg_Type), kNone},
    {"NumberDlg_Color", kEnable, F(NumberDlg_Color), kNone},
    {"CopyProtect", kEnable, F(CopyProtect), kNone},
    {"Overlay", kEnable, F(Overlay), kNone},
    {"PrinterOverlay_MgrType", kTypeOrOne, F(PrinterOverlay_MgrType), kNone},
    {"DateTimePage", kEnable, F(DateTimePage), kNone},
    {"HeaderFooterNumber", kHeaderFooterNumber, F(HeaderFooterNumberHF), F(HeaderFooterNumberNum)},
    {"CopyProtect_DlgType", kTypeOrOne, F(CopyProtect_DlgType), kNone},
    {"DateTimePage_DlgType", kTypeOrOne, F(DateTimePage_DlgType), kNone},
    {"HeaderFooter_DlgType", kTypeOrOne, F(HeaderFooter_DlgType), kNone},
    {"2Color", kEnable, F(TwoColor), kNone},
    {"GlossyMode", kEnable, F(GlossyMode), kNone},
    {"EMFSpool", kEnable, F(EMFSpool), kNone},
    {"UserAuthentication", kEnableBoth, F(UserAuthentication), F(UserAuthenticationSetting)},
    {"AccountTrack", kEnable, F(AccountTrack), kNone},
    {"PaperSourceTraySetting", kEnable, F(PaperSourceTraySetting), kNone},
    {"PrintPosition", kEnable, F(PrintPosition), kNone},
    {"OstrelWebConnect", kEnable, F(OstrelWebConnect), kNone},
    {"OstrelDataAdmin", kEnable, F(OstrelDataAdmin), kNone},
    {"OstrelPrnComplete", kEnable, F(OstrelPrnComplete), kNone},
    {"FirstSheetAll", kEnable, F(FirstSheetAll), kNone},
    {"HardSecurityMode", kEnable, F(HardSecurityMode), kNone},
    {"UserData", kEnable, F(UserData), kNone},
    {"ExcelJobCtrl", kEnable, F(ExcelJobCtrl), kNone},
    {"RectOutMode", kEnable, F(RectOutMode), kNone},
    {"EncryptionKey", kEnable, F(EncryptionKey), kNone},
    {"MediaTypeInfo", kEnable, F(MediaTypeInfo), kNone},
    {"Paper_L_LargerThan_W", kEnable, F(Paper_L_LargerThan_W), kNone},
    {"VerifyAuthentic", kEnable, F(VerifyAuthentic), kNone},
    {"CustomPaperType", kTypeOrOne, F(CustomPaperType), kNone},
    {"ImageShiftPrint", kDriver, F(ImageShiftPrint), kNone},
    {"FCoverPrint", kDriver, F(FCoverPrint), kNone},
    {"BCoverPrint", kDriver, F(BCoverPrint), kNone},
    {"OHPPrint", kDriver, F(OHPPrint), kNone},
    {"AuthenticationServerSetting", kEnable, F(AuthenticationServerSetting), kNone},
    {"AuthenticationVerify", kEnable, F(AuthenticationVerify), kNone},
    {"AccountTrackSetting", kEnable, F(AccountTrackSetting), kNone},
    {"MultiDepartmentMng", kEnable, F(MultiDepartmentMng), kNone},
    {"EmailNotify", kEnable, F(EmailNotify), kNone},
    {"TreeDomainName", kEnable, F(TreeDomainName), kNone},
    {"ExpenseCode", kEnable, F(ExpenseCode), kNone},
    {"ExpenseCodePassword", kEnable, F(ExpenseCodePassword), kNone},
    {"Watermark_DrawType", kTypeOrOne, F(Watermark_DrawType), kNone},
    {"Dlg_MediaType", kTypeOrOne, F(Dlg_MediaType), kNone},
    {"InterimAuthenticSetting", kEnable, F(InterimAuthenticSetting), kNone},
    {"QDPJLVer", kPositiveNumber, F(QDPJLVer), kNone},
    {"PPS_LVEditLines", kLineCount, F(PPS_LVEditLines), kNone},
    {"UseDeviceLinkProfile", kEnable, F(UseDeviceLinkProfile), kNone},
};

// Flags whose value is not 0 when their row is missing.
constexpr struct {
  FieldRef field;
  int32_t nValue;
} kFlagDefaults[] = {
    {F(Dlg_MediaType_DevStatus), 1}, {F(PPS_LVEditLines), 20}, {F(MediaTypeInfo), 1},
    {F(VerifyAuthentic), 1},         {F(Separator_HostName), 1}, {F(Separator_AccessNum), 1},
    {F(Dlg_ColorSetting), 1},        {F(ColorSetting_MngProf), 1}, {F(ColAdj_DLMgr), 1},
    {F(ColAdj_MngProf), 1},
};

#undef F

int32_t &Field(DeviceModel *pModel, const FieldRef &field) {
  return *reinterpret_cast<int32_t *>(reinterpret_cast<BYTE *>(pModel) + field.offset);
}

// n when the value is "TYPE" followed by n (1 to 255) as "TYPE%d" writes it
// (letters of "TYPE" in either case; the number without sign, leading zero
// or anything after it); else 0.
int32_t TypeNumber(LPCSTR pszValue) {
  for (const char c : {'t', 'y', 'p', 'e'}) {
    if (Xdt_FoldAscii(*pszValue++) != c) return 0;
  }
  if (*pszValue < '1' || *pszValue > '9') return 0;
  int32_t n = 0;
  for (int i = 0; i < 3 && *pszValue >= '0' && *pszValue <= '9'; ++i) n = n * 10 + (*pszValue++ - '0');
  return (*pszValue == 0 && n <= 255) ? n : 0;
}

struct FeatureContext {
  DeviceModel *pModel;
  BOOL bNt6OrLater;
  int nCountryCode;  // read on first need
  BOOL bCountryRead;
  BOOL bLibraryDependent;  // a row was read as the library's options, the locale or the version decide
};

void ApplyFlagRule(FeatureContext *pCtx, const FlagRow &row, LPCSTR pszValue) {
  DeviceModel *pModel = pCtx->pModel;
  int32_t &first = Field(pModel, row.field);
  const size_t cchValue = strlen(pszValue);
  auto is = [pszValue, cchValue]<size_t N>(const char (&word)[N]) { return Xdt_NameIsWord(pszValue, cchValue, word); };
  switch (row.rule) {
    case kEnable:
      first = is("Enable");
      break;
    case kSeparatePagePrint:
      if (is("Disable")) {
        first = 0;
        Field(pModel, row.second) = 0;
      } else {
        first = 1;
        Field(pModel, row.second) = is("Driver");
      }
      break;
    case kNotDisable:
      first = !is("Disable");
      break;
    case kOhpInterleaveOp:
      first = Field(pModel, row.second);
      if (is("Enable")) first = 1;
      else if (is("Disable")) first = 0;
      break;
    case kColorAdjust:
      if (is("Disable")) {
        first = 0;
        Field(pModel, row.second) = 1;
      } else {
        int32_t n = TypeNumber(pszValue);
        first = 1;
        Field(pModel, row.second) = n ? n : 1;
      }
      break;
    case kSmoothing:
      if (is("Enable")) {
        first = 1;
      } else if (!is("Enable_JALocale")) {
        first = 0;
      } else {
        // What the library's option and the user's locale make it.
        pCtx->bLibraryDependent = TRUE;
        if (!g_DevModelOptions.bAcceptJaLocale) {
          first = 0;
          break;
        }
        if (!pCtx->bCountryRead) {
          pCtx->nCountryCode = Ui_GetUserCountryCode();
          pCtx->bCountryRead = TRUE;
        }
        first = pCtx->nCountryCode == 81;
      }
      break;
    case kKembrin:
      first = is("Kembrin");
      break;
    case kTypeOrKeep:
      if (int32_t n = TypeNumber(pszValue)) first = n;
      break;
    case kDriver:
      first = is("Driver");
      break;
    case kFourBind:
      first = is("4Bind");
      break;
    case kTabPaper:
      // An enabled feature is what the library's option and the Windows version make it.
      if (is("Enable")) pCtx->bLibraryDependent = TRUE;
      first = (g_DevModelOptions.bTabPaperOffOnNt6 && pCtx->bNt6OrLater) ? 0 : is("Enable");
      break;
    case kSoftOverlay:
      first = is("SoftOverlay");
      break;
    case kHeaderFooterNumber:
      first = is("HeaderFooter");
      Field(pModel, row.second) = is("Number");
      break;
    case kTypeOrOne: {
      int32_t n = TypeNumber(pszValue);
      first = n ? n : 1;
      break;
    }
    case kEnableBoth:
      first = is("Enable");
      Field(pModel, row.second) = first;
      break;
    case kPositiveNumber:
      if (*pszValue) {
        int32_t n = Xdt_ParseInt(pszValue);
        first = n > 0 ? n : 0;
      }
      break;
    case kLineCount: {
      int n = atoi(pszValue);
      first = n < 20 ? 20 : (n > 256 ? 256 : n);
      break;
    }
  }
}

// The rows of kFlagRows by key, found without a comparison with every key of
// the table: an open-addressed table built by the compiler, hashed on a key's
// length and a few of its characters. Keys compare as Xdt_NameEquals compares
// them (ASCII letters folded); no two rows share a key.
constexpr size_t kFlagSlots = 256;  // a power of two, at least twice the rows
static_assert(std::size(kFlagRows) < 255 && 2 * std::size(kFlagRows) <= kFlagSlots);

constexpr bool SameFoldedKey(const char *a, const char *b) {
  for (; *a && *b; ++a, ++b)
    if (Xdt_FoldAscii(*a) != Xdt_FoldAscii(*b)) return false;
  return *a == *b;
}

// The hash of a key of cch characters (at least one): its length and a few
// of its characters, each taken as Xdt_NameHash takes it, so keys alike but
// for case hash alike.
constexpr uint32_t FlagKeyHash(const char *pKey, size_t cch) {
  uint32_t hash = static_cast<uint32_t>(cch) * 2654435761u;
  for (const size_t at : {size_t(0), cch / 2, cch - 1, cch > 1 ? cch - 2 : 0}) hash = Xdt_NameHashStep(hash, pKey[at]);
  return hash;
}

struct FlagIndex {
  uint8_t slots[kFlagSlots];    // a row's number plus one; 0: an empty slot
  uint8_t lengths[kFlagSlots];  // the length of the slot's key
  uint32_t hashes[kFlagSlots];  // the hash of the slot's key
  bool bDistinct;               // no key stands in two rows
};

constexpr FlagIndex BuildFlagIndex() {
  FlagIndex index = {};
  index.bDistinct = true;
  for (size_t row = 0; row < std::size(kFlagRows); ++row) {
    const char *pszKey = kFlagRows[row].szKey;
    const size_t cch = std::char_traits<char>::length(pszKey);
    if (cch == 0) index.bDistinct = false;  // no row has an empty key
    const uint32_t hash = cch ? FlagKeyHash(pszKey, cch) : 0;
    size_t i = hash & (kFlagSlots - 1);
    for (; index.slots[i] != 0; i = (i + 1) & (kFlagSlots - 1))
      if (SameFoldedKey(kFlagRows[index.slots[i] - 1].szKey, pszKey)) index.bDistinct = false;
    index.slots[i] = static_cast<uint8_t>(row + 1);
    index.lengths[i] = static_cast<uint8_t>(cch);
    index.hashes[i] = hash;
  }
  return index;
}

constexpr FlagIndex kFlagIndex = BuildFlagIndex();
static_assert(kFlagIndex.bDistinct, "a FeatureSetting key must have one row, and no key is empty");

const FlagRow *FindFlagRow(LPCSTR pszKey) {
  // A key as long as the key field or longer is no row's key.
  const size_t cch = strnlen(pszKey, kFlagNameSize);
  if (cch == 0 || cch == kFlagNameSize) return nullptr;
  const uint32_t hash = FlagKeyHash(pszKey, cch);
  for (size_t i = hash & (kFlagSlots - 1); kFlagIndex.slots[i] != 0; i = (i + 1) & (kFlagSlots - 1)) {
    const FlagRow &row = kFlagRows[kFlagIndex.slots[i] - 1];
    if (kFlagIndex.hashes[i] == hash && Xdt_NameEqualsN(row.szKey, kFlagIndex.lengths[i], pszKey, cch)) return &row;
  }
  return nullptr;
}

void OnFeatureRow(LPCSTR pszKey, LPCSTR pszValue, void *pContext) {
  if (const FlagRow *pRow = FindFlagRow(pszKey)) ApplyFlagRule(static_cast<FeatureContext *>(pContext), *pRow, pszValue);
}

void OnDevInfoRow(LPCSTR pszKey, LPCSTR pszValue, void *pContext) {
  auto *pModel = static_cast<DeviceModel *>(pContext);
  const size_t cchKey = strlen(pszKey), cchValue = strlen(pszValue);
  auto key = [pszKey, cchKey]<size_t N>(const char (&name)[N]) { return Xdt_NameIsWord(pszKey, cchKey, name); };
  auto is = [pszValue, cchValue]<size_t N>(const char (&word)[N]) { return Xdt_NameIsWord(pszValue, cchValue, word); };
  if (key("PrintRatePPM")) {
    pModel->PrintRatePPM = Xdt_ParseInt(pszValue);
  } else if (key("PrintRate")) {
    pModel->PrintRate = Xdt_ParseInt(pszValue);
  } else if (key("PrintRateUnit")) {
    pModel->PrintRateUnit = is("CPS") ? 2 : is("LPM") ? 3 : is("IPM") ? 4 : 1;
  } else if (key("MachineEncryption")) {
    pModel->MachineEncryption = is("AES") ? 1 : 2;
  } else if (key("dmColor")) {
    pModel->DmColor = is("DMCOLOR_COLOR") ? 1 : 2;
  } else if (key("Staple")) {
    pModel->DevInfoStaple = is("TRUE");
  } else if (key("ColorDevice")) {
    pModel->ColorDevice = is("TRUE");
  } else if (key("PDLType")) {
    // The first number at the first digit, the second at the next digit
    // character after it (which may still belong to the first number).
    pModel->PDLTypeMajor = 0;
    pModel->PDLTypeMinor = 0;
    int nFound = 0;
    for (LPCSTR p = pszValue; *p && nFound < 2; ++p) {
      if (*p < '0' || *p > '9') continue;
      int16_t nValue = static_cast<int16_t>(Xdt_ParseInt(p));
      if (nFound++ == 0) pModel->PDLTypeMajor = nValue;
      else pModel->PDLTypeMinor = nValue;
    }
  } else if (key("PrintableWidth")) {
    pModel->PrintableWidth = Xdt_ParseInt(pszValue);
  }
}

void OnPaperSizeFigureRow(LPCSTR pszKey, LPCSTR pszValue, void *pContext) {
  if (Xdt_NameEquals(pszKey, "FigureType") && Xdt_NameEquals(pszValue, "MFP"))
    static_cast<DeviceModel *>(pContext)->PaperSizeFigureMFP = 1;
}

// Copies a fixed-width text field of a record, keeping at most width - 1 characters.
void CopyField(char *pszDest, const char *pSource, size_t cbWidth) {
  size_t cch = strnlen(pSource, cbWidth);
  if (cch > cbWidth - 1) cch = cbWidth - 1;
  memcpy(pszDest, pSource, cch);
  pszDest[cch] = 0;
}

#define LIST_FIELD(member) offsetof(DeviceModel, member),
constexpr size_t kListFields[] = {DEVICE_MODEL_LISTS(LIST_FIELD)};
#undef LIST_FIELD

void *ListAt(const DeviceModel *pModel, size_t offset) {
  void *pList;
  memcpy(&pList, reinterpret_cast<const BYTE *>(pModel) + offset, sizeof(pList));
  return pList;
}

void SetListAt(DeviceModel *pModel, size_t offset, void *pList) {
  memcpy(reinterpret_cast<BYTE *>(pModel) + offset, &pList, sizeof(pList));
}

}  // namespace

BOOL Dev_ReadRange(XdtFile *pFile, LPCSTR pszSection, XdtRangeValues *pValues) {
  *pValues = {};
  DWORD dwHeader = 0;
  XdtDescriptor desc;
  if (!Xdt_OpenSection(pFile, pszSection, &dwHeader, &desc)) return FALSE;
  Xdt_ReadRange(pFile, dwHeader + XDT_SECTION_RANGE, pValues);
  return TRUE;
}

void Dev_EnumFeatureFlags(const DeviceModel *pModel, void (*pfnFlag)(LPCSTR pszName, int32_t nValue, void *pContext),
                          void *pContext) {
  auto *pWritable = const_cast<DeviceModel *>(pModel);
  for (const FlagRow &row : kFlagRows) {
    pfnFlag(row.field.szName, Field(pWritable, row.field), pContext);
    if (row.second.szName[0] && row.rule != kOhpInterleaveOp)
      pfnFlag(row.second.szName, Field(pWritable, row.second), pContext);
  }
}

void Dev_ReadFeatureSetting(XdtFile *pFile, DeviceModel *pModel, BOOL *pbLibraryDependent) {
  if (pbLibraryDependent) *pbLibraryDependent = FALSE;
  if (!pModel) return;
  for (const auto &def : kFlagDefaults) Field(pModel, def.field) = def.nValue;
  FeatureContext ctx = {pModel, FALSE, 0, FALSE, FALSE};
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof(version);
  if (GetVersionExW(&version))
    ctx.bNt6OrLater = version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion > 5;
  Xdt_ForEachRow(pFile, "FeatureSetting", sizeof(XdtKeyValueRow), OnFeatureRow, &ctx);
  if (pbLibraryDependent) *pbLibraryDependent = ctx.bLibraryDependent;
}

void Dev_ReadCopiesRange(XdtFile *pFile, DeviceModel *pModel) {
  XdtRangeValues range;
  if (!pModel || !Dev_ReadRange(pFile, "Copies", &range)) return;
  pModel->CopiesMax = static_cast<int16_t>(range.nMax);
  pModel->CopiesMin = static_cast<int16_t>(range.nMin);
}

void Dev_ReadUserPaperRanges(XdtFile *pFile, DeviceModel *pModel) {
  XdtRangeValues range;
  if (!pModel) return;
  if (Dev_ReadRange(pFile, "UserPaper_Width", &range)) {
    pModel->UserPaperWidthMin = static_cast<int16_t>(range.nMin);
    pModel->UserPaperWidthMax = static_cast<int16_t>(range.nMax);
  }
  if (Dev_ReadRange(pFile, "UserPaper_Length", &range)) {
    pModel->UserPaperLengthMin = static_cast<int16_t>(range.nMin);
    pModel->UserPaperLengthMax = static_cast<int16_t>(range.nMax);
  }
}

void Dev_ReadNmeStartNumberRange(XdtFile *pFile, DeviceModel *pModel) {
  XdtRangeValues range;
  if (!pModel || !Dev_ReadRange(pFile, "NME_StartNumber", &range)) return;
  pModel->NmeStartNumberMax = static_cast<int16_t>(range.nMax);
  pModel->NmeStartNumberMin = static_cast<int16_t>(range.nMin);
}

void Dev_ReadDevInfo(XdtFile *pFile, DeviceModel *pModel) {
  if (pModel) Xdt_ForEachRow(pFile, "DevInfo", sizeof(XdtKeyValueRow), OnDevInfoRow, pModel);
}

void Dev_ReadPaperSizeFigure(XdtFile *pFile, DeviceModel *pModel) {
  if (!pModel) return;
  pModel->PaperSizeFigureMFP = 0;
  Xdt_ForEachRow(pFile, "PaperSizeFigure", sizeof(XdtKeyValueRow), OnPaperSizeFigureRow, pModel);
}

void Dev_ReadCountry(XdtFile *pFile, DeviceModel *pModel) {
  XdtDescriptor desc;
  if (!pModel || !Xdt_OpenSection(pFile, "Country", nullptr, &desc) || desc.dwCount == 0) return;
  int32_t dwRecord = 0, nCountry = 0;
  Xdt_ReadInt32(pFile, desc.dwItemTable, &dwRecord);
  if (dwRecord != 0 && Xdt_ReadInt32(pFile, static_cast<DWORD>(dwRecord), &nCountry)) pModel->Country = nCountry;
}

void Dev_ReadMachineInfo(XdtFile *pFile, DeviceModel *pModel) {
  XdtDescriptor desc;
  if (!pModel || !Xdt_OpenSection(pFile, "MachineInfo", nullptr, &desc)) return;
  DWORD cMachines = Xdt_BoundCount(pFile, desc.dwItemTable, sizeof(int32_t), desc.dwCount);
  auto *pRows = static_cast<MachineInfoRow *>(GlobalAlloc(GPTR, (cMachines + 1) * sizeof(MachineInfoRow)));
  if (!pRows) return;
  for (DWORD i = 0; i < cMachines; ++i) {
    int32_t dwRecord = 0;
    Xdt_ReadInt32(pFile, desc.dwItemTable + i * 4, &dwRecord);
#pragma pack(push, 1)
    struct {
      char szName[16];
      int32_t nEntries;
      uint32_t dwFirstEntry;
    } record = {};
#pragma pack(pop)
    static_assert(sizeof(record) == 24);
    Xdt_ReadBlock(pFile, static_cast<DWORD>(dwRecord), sizeof(record), &record);
    MachineInfoRow &row = pRows[i];
    CopyField(row.szName, record.szName, sizeof(row.szName));
    DWORD cEntries = record.nEntries > 0
                         ? Xdt_BoundCount(pFile, record.dwFirstEntry, sizeof(MachineInfoEntry),
                                          static_cast<DWORD>(record.nEntries))
                         : 0;
    row.pEntries = static_cast<MachineInfoEntry *>(GlobalAlloc(GPTR, (cEntries + 1) * sizeof(MachineInfoEntry)));
    if (!row.pEntries) continue;
    row.nEntries = static_cast<int32_t>(cEntries + 1);
    for (DWORD j = 0; j < cEntries; ++j) {
      MachineInfoEntry entry = {};
      Xdt_ReadBlock(pFile, record.dwFirstEntry + j * sizeof(entry), sizeof(entry), &entry);
      CopyField(row.pEntries[j].szKey, entry.szKey, sizeof(entry.szKey));
      CopyField(row.pEntries[j].szValue, entry.szValue, sizeof(entry.szValue));
    }
  }
  pModel->MachineInfoList = pRows;
  pModel->MachineInfoCount = static_cast<int32_t>(cMachines + 1);
}

DeviceModel *Dev_LoadDeviceModel(XdtFile *pFile, BOOL *pbLibraryDependent) {
  if (pbLibraryDependent) *pbLibraryDependent = FALSE;
  auto *pModel = static_cast<DeviceModel *>(GlobalAlloc(GPTR, sizeof(DeviceModel)));
  if (!pModel) return nullptr;
  Dev_ReadFeatureSetting(pFile, pModel, pbLibraryDependent);
  Dev_ReadCopiesRange(pFile, pModel);
  Dev_ReadUserPaperRanges(pFile, pModel);
  Dev_ReadNmeStartNumberRange(pFile, pModel);
  Dev_ReadNmeDensity(pFile, pModel);
  Dev_ReadDevInfo(pFile, pModel);
  Dev_ReadMachineInfo(pFile, pModel);
  Dev_ReadPaperSizeFigure(pFile, pModel);

  Dev_ReadPaperSizes(pFile, pModel);
  Dev_ReadOutPaperSizes(pFile, pModel);
  Dev_ReadMediaTypes(pFile, pModel);
  Dev_ReadInTrays(pFile, pModel);
  Dev_ReadAllInTrays(pFile, pModel);      // completes the built-in input-tray table
  Dev_ReadTrayMediaTypes(pFile, pModel);  // needs the input trays
  Dev_ReadOutputTrays(pFile, pModel);
  Dev_ReadMediaWeights(pFile, pModel);
  Dev_ReadMediaColors(pFile, pModel);
  Dev_ReadResolutions(pFile, pModel);

  Dev_ReadCountry(pFile, pModel);

  Dev_ReadCombinations(pFile, pModel);
  Dev_ReadFoldings(pFile, pModel);
  Dev_ReadHolePunches(pFile, pModel);
  Dev_ReadOutputOrders(pFile, pModel);
  Dev_ReadPerPagePrintTypes(pFile, pModel);
  Dev_ReadMediaPrePunched(pFile, pModel);
  Dev_ReadStaples(pFile, pModel);
  Dev_ReadPerPageStaples(pFile, pModel);
  Dev_ReadOutputMethods(pFile, pModel);
  Dev_ReadOvlFormLocations(pFile, pModel);
  Dev_ReadProfLocations(pFile, pModel);

  // Tray choices of the special pages, each in the list of its bit.
  Dev_ReadTrayList(pFile, pModel, "FCoverTray", 1);
  Dev_ReadTrayList(pFile, pModel, "BCoverTray", 2);
  Dev_ReadTrayList(pFile, pModel, "SeparatePageTray", 4);
  Dev_ReadTrayList(pFile, pModel, "OHPIntTray", 8);
  Dev_ReadTrayList(pFile, pModel, "PIFrontCover", 16);
  Dev_ReadTrayList(pFile, pModel, "PIBackCover", 32);
  Dev_ReadTrayList(pFile, pModel, "PerPageListPaperSrc", 64);

  Dev_ReadTabPaperSizes(pFile, pModel);
  Dev_ReadCollates(pFile, pModel);
  Dev_ReadOhpInterleaves(pFile, pModel);
  Dev_ReadPaperArrangements(pFile, pModel);
  Dev_ReadSmoothingLevels(pFile, pModel);
  Dev_ReadThinningLevels(pFile, pModel);

  XdtRangeValues range;
  Dev_ReadRange(pFile, "Dnst_Density", &range);
  pModel->DensityMax = range.nMax;
  pModel->DensityMin = range.nMin;
  Dev_ReadRange(pFile, "ColAdj_Brightness", &range);
  pModel->BrightnessMax = range.nMax;
  pModel->BrightnessMin = range.nMin;
  Dev_ReadRange(pFile, "ColAdj_Contrast", &range);
  pModel->ContrastMax = range.nMax;
  pModel->ContrastMin = range.nMin;

  Dev_ReadBindingEdgesMfp(pFile, pModel);
  return pModel;
}

void Dev_FreeDeviceModel(DeviceModel *pModel) {
  if (!pModel) return;
  if (pModel->MachineInfoList) {
    for (int32_t i = 0; i < pModel->MachineInfoCount; ++i)
      if (pModel->MachineInfoList[i].pEntries) GlobalFree(pModel->MachineInfoList[i].pEntries);
    GlobalFree(pModel->MachineInfoList);
  }
  for (size_t offset : kListFields)
    if (void *pList = ListAt(pModel, offset)) GlobalFree(pList);
  GlobalFree(pModel);
}

void *Dev_CopyGlobalBlock(const void *pSource) {
  const SIZE_T cbBlock = GlobalSize(const_cast<void *>(pSource));
  void *pCopy = GlobalAlloc(GMEM_FIXED, cbBlock);
  if (pCopy) memcpy(pCopy, pSource, cbBlock);
  return pCopy;
}

DeviceModel *Dev_CopyDeviceModel(const DeviceModel *pSource) {
  if (!pSource) return nullptr;
  auto *pModel = static_cast<DeviceModel *>(Dev_CopyGlobalBlock(pSource));
  if (!pModel) return nullptr;
  // No list is the copy's own until it is copied: a copy that runs out of
  // memory frees only what it made.
  for (size_t offset : kListFields) SetListAt(pModel, offset, nullptr);
  pModel->MachineInfoList = nullptr;
  BOOL bComplete = TRUE;
  for (size_t offset : kListFields) {
    const void *pList = ListAt(pSource, offset);
    if (!pList) continue;
    void *pCopy = Dev_CopyGlobalBlock(pList);
    if (!pCopy) {
      bComplete = FALSE;
      break;
    }
    SetListAt(pModel, offset, pCopy);
  }
  if (bComplete && pSource->MachineInfoList) {
    auto *pRows = static_cast<MachineInfoRow *>(Dev_CopyGlobalBlock(pSource->MachineInfoList));
    if (pRows) {
      for (int32_t i = 0; i < pSource->MachineInfoCount; ++i) pRows[i].pEntries = nullptr;
      pModel->MachineInfoList = pRows;
      for (int32_t i = 0; bComplete && i < pSource->MachineInfoCount; ++i) {
        const MachineInfoEntry *pEntries = pSource->MachineInfoList[i].pEntries;
        if (pEntries && !(pRows[i].pEntries = static_cast<MachineInfoEntry *>(Dev_CopyGlobalBlock(pEntries))))
          bComplete = FALSE;
      }
    } else {
      bComplete = FALSE;
    }
  }
  if (!bComplete) {
    Dev_FreeDeviceModel(pModel);
    return nullptr;
  }
  return pModel;
}
