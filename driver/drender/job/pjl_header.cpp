// The PJL job header and trailer.
// The command templates' PJL lines are expanded with the job's values, in file order.
#include "job/pjl_header.h"

#include <cstring>
#include <initializer_list>

#include "job/command_templates.h"
#include "device_lists.h"
#include "device_options.h"
#include "drender.h"
#include "job/model_queries.h"
#include "pdev.h"
#include "job/template_expand.h"

namespace {

// Default for every hook slot: it ignores the device and the entry index and writes nothing, so an
// "Embeded_<n>" entry produces no output until its slot is replaced.
void EmptyHook(PDEV *, int) {}

}  // namespace

// Hooks behind the "Embeded_<n>" start entries: HandleEntry calls slot n-1 with the PDEV and the
// entry's index in the template table, for n from 1 to EMBEDED_HOOK_COUNT. The table is a writable
// global, so a slot can be replaced at run time; a null slot is skipped.
EmbededHook EmbededHookTable[EMBEDED_HOOK_COUNT] = {EmptyHook, EmptyHook, EmptyHook, EmptyHook, EmptyHook,
                                                   EmptyHook, EmptyHook, EmptyHook, EmptyHook, EmptyHook};

namespace {

// State for one header pass: Job_WritePjlHeader sets the device, settings, model and preset once,
// and only pRows changes, before each HandleEntry call.
struct HeaderContext {
  PDEV *pPdev;
  // The job's settings inside pPdev, read by every entry handler.
  const OEMDEV *pOdm;
  const DeviceModel *pModel;  // never null: a zero model stands in
  const CommandValueRow *pRows;     // rows of the entry being handled
  const ColorSettingRow *pPreset;   // rows of the job's colour preset, or null
};

// All-zero model used when g_Drender.pModel is null, so handlers read model flags as zero (no
// EdgeType_op, no MediaTypeList, no StapleList) instead of testing for null.
const DeviceModel kNoModel = {};

// Writes one template line: the text of the named row of the current entry, passed through
// Job_WriteTemplateLine.
void Row(const HeaderContext &c, LPCSTR pszRow) { Job_WriteTemplateLine(c.pPdev, Job_ValueRowText(c.pRows, pszRow)); }

// Rows go out in the list's order, which is the order of their lines in the header.
void Rows(const HeaderContext &c, std::initializer_list<LPCSTR> rows) {
  for (LPCSTR pszRow : rows) Row(c, pszRow);
}

// Whether the job's device option pszOption has the value pszValue, checked against the global
// option descriptions.
BOOL Option(const HeaderContext &c, LPCSTR pszOption, LPCSTR pszValue) {
  return Dev_IsDeviceOptionValue(&c.pPdev->Settings.DevDM.Option, g_Drender.pDeviceOptions, pszOption, pszValue);
}

// The preset's choice for an entry: the value row its row names. FALSE
// without a preset entry.
BOOL PresetRow(const HeaderContext &c, LPCSTR pszEntry) {
  if (c.pPreset == nullptr) return FALSE;
  // The preset row named after the entry holds, as its text, the name of the current entry's value
  // row to write.
  const int i = Job_FindColorSettingRow(c.pPreset, pszEntry);
  Row(c, c.pPreset[i].szText);
  return TRUE;
}

// n of "Embeded_<n>": the decimal digits after the first '_'; -1 without one.
int EmbededIndex(LPCSTR pszName) {
  // Only the digits right after the first underscore count: "Embeded_12" gives 12, "Embeded_3a"
  // gives 3, "Embeded_" gives 0.
  const char *p = strchr(pszName, '_');
  if (p == nullptr) return -1;
  unsigned n = 0;
  for (++p; *p >= '0' && *p <= '9'; ++p) n = n * 10 + static_cast<unsigned>(*p - '0');
  // A value above 100 becomes 0, which HandleEntry's 1-based range check rejects just as it
  // rejects -1.
  return n > 100 ? 0 : static_cast<int>(n);
}

// The four colour rows of one object kind for the custom setting.
struct ColorObjectRows {
  // The four entry names whose value row is chosen from the settings; the remaining fields name
  // the value rows, one per possible choice.
  const char *pszProf, *pszColorMatch, *pszGray, *pszHalftone;  // entry names
  const char *pszSRGB, *pszDevice, *pszPhoto, *pszVivid, *pszFour, *pszBG, *pszBlack, *pszDetail, *pszUltra,
      *pszSmooth;
};

// One table per object kind; ColorObjectEntry tells the kinds apart by the entry's first letter
// ('I', 'T' or 'G').
constexpr ColorObjectRows kImageRows = {"Img_RGBProf", "Img_RGBColorMatch", "Img_RGBGray", "Img_Halftone",
                                        "Img_sRGB", "Img_DeviceRGB", "Img_Photographic", "Img_Vivid", "Img_4Color",
                                        "Img_BandG", "Img_BlackOnly", "Img_Detail", "Img_UltraDetail", "Img_Smooth"};
constexpr ColorObjectRows kTextRows = {"Text_RGBProf", "Text_RGBColorMatch", "Text_RGBGray", "Text_Halftone",
                                       "Text_sRGB", "Text_DeviceRGB", "Text_Photographic", "Text_Vivid",
                                       "Text_4Color", "Text_BandG", "Text_BlackOnly", "Text_Detail",
                                       "Text_UltraDetail", "Text_Smooth"};
constexpr ColorObjectRows kGraphRows = {"Graph_RGBProf", "Graph_RGBColorMatch", "Graph_RGBGray", "Graph_Halftone",
                                        "Graph_sRGB", "Graph_DeviceRGB", "Graph_Photographic", "Graph_Vivid",
                                        "Graph_4Color", "Graph_BandG", "Graph_BlackOnly", "Graph_Detail",
                                        "Graph_UltraDetail", "Graph_Smooth"};

// Handles the colour object entries; FALSE when the name is none of them.
BOOL ColorObjectEntry(const HeaderContext &c, LPCSTR pszName) {
  const OEMDEV &o = *c.pOdm;
  // Colour setting 8 is the one the "ColorSetting" entry writes as "Color_Custom": only then are
  // the job's own per-object choices written, otherwise the preset's.
  const bool bCustom = o.nColorMatch == 8;
  struct Kind {
    const ColorObjectRows *pRows;
    int nRGB;
    const ObjectColorInfo *pValues;
  };
  // Each kind pairs its names with its RGB source flag and its colour values in the settings.
  const Kind kinds[] = {{&kImageRows, o.nImageRGBColor, &o.ColorImage},
                        {&kTextRows, o.nCharRGBColor, &o.ColorChar},
                        {&kGraphRows, o.nGraphicsRGBColor, &o.ColorGraphics}};
  for (const Kind &k : kinds) {
    const ColorObjectRows &r = *k.pRows;
    // The four entry names of a kind share their first letter, which no
    // other kind's names start with.
    if (pszName[0] != r.pszProf[0]) continue;
    LPCSTR pszRow = nullptr;
    if (strcmp(pszName, r.pszProf) == 0) {
      // For example nImageRGBColor nonzero gives "Img_sRGB", zero gives "Img_DeviceRGB".
      pszRow = k.nRGB ? r.pszSRGB : r.pszDevice;
    } else if (strcmp(pszName, r.pszColorMatch) == 0) {
      pszRow = k.pValues->nColorChg ? r.pszPhoto : r.pszVivid;
    } else if (strcmp(pszName, r.pszGray) == 0) {
      // nMkBlack 0 gives the four-colour row, 1 the black-and-gray row, and any other value the
      // black-only row.
      pszRow = k.pValues->nMkBlack == 0 ? r.pszFour : k.pValues->nMkBlack == 1 ? r.pszBG : r.pszBlack;
    } else if (strcmp(pszName, r.pszHalftone) == 0) {
      // nScreen 1 gives Detail, 0 gives UltraDetail, and any other value Smooth.
      pszRow = k.pValues->nScreen == 1 ? r.pszDetail : k.pValues->nScreen == 0 ? r.pszUltra : r.pszSmooth;
    } else {
      // A name with the kind's first letter that is none of its four entries (such as "Img_Edge")
      // moves on, so EdgeEntry can take it.
      continue;
    }
    if (bCustom) Row(c, pszRow);
    else PresetRow(c, pszName);
    return TRUE;
  }
  return FALSE;
}

// The edge entries: the custom setting, else the preset, else a fallback.
BOOL EdgeEntry(const HeaderContext &c, LPCSTR pszName) {
  const OEMDEV &o = *c.pOdm;
  struct Edge {
    const char *pszEntry, *pszOn, *pszOff;
    int bOn;
    bool bTonerFallback;
  };
  // The fallback applies when the setting is not custom and no preset exists: text and graphics
  // edges follow toner save, the image edge is off.
  const Edge edges[] = {{"Img_Edge", "Img_EdgeON", "Img_EdgeOFF", o.byImgEdge, false},
                        {"Text_Edge", "Text_EdgeON", "Text_EdgeOFF", o.byTextEdge, true},
                        {"Graph_Edge", "Graph_EdgeON", "Graph_EdgeOFF", o.byGraphEdge, true}};
  for (const Edge &e : edges) {
    // The first-letter test skips the string compare for most names.
    if (pszName[0] != e.pszEntry[0] || strcmp(pszName, e.pszEntry) != 0) continue;
    if (o.nColorMatch == 8) Row(c, e.bOn ? e.pszOn : e.pszOff);
    else if (!PresetRow(c, pszName)) Row(c, e.bTonerFallback && o.bTonerSave ? e.pszOn : e.pszOff);
    return TRUE;
  }
  return FALSE;
}

// Maps the model's country value to the row naming the driver language; a value missing from the
// table gives null, and NonUI2 then writes no language row.
LPCSTR LanguageRow(int32_t nCountry) {
  static constexpr struct {
    int32_t nValue;
    const char *pszRow;
  } kLanguages[] = {
      {1, "DrvLanguageArabic"},      {2, "DrvLanguageBulgarian"},   {3, "DrvLanguageCatalan"},
      {5, "DrvLanguageCzech"},       {6, "DrvLanguageDanish"},      {7, "DrvLanguageGerman"},
      {8, "DrvLanguageGreek"},       {9, "DrvLanguageUSA"},         {10, "DrvLanguageSpanish"},
      {11, "DrvLanguageFinnish"},    {12, "DrvLanguageFrench"},     {13, "DrvLanguageHebrew"},
      {14, "DrvLanguageHungarian"},  {15, "DrvLanguageIcelandic"},  {16, "DrvLanguageItalian"},
      {17, "DrvLanguageJapanese"},   {18, "DrvLanguageKorean"},     {19, "DrvLanguageDutch"},
      {20, "DrvLanguageNorwegian"},  {21, "DrvLanguagePolish"},     {22, "DrvLanguagePortuguese"},
      {24, "DrvLanguageRomanian"},   {25, "DrvLanguageRussian"},    {26, "DrvLanguageCroatian"},
      {27, "DrvLanguageSlovak"},     {29, "DrvLanguageSwedish"},    {31, "DrvLanguageTurkish"},
      {32, "DrvLanguageUrdu"},       {33, "DrvLanguageIndonesian"}, {34, "DrvLanguageUkrainian"},
      {35, "DrvLanguageBelarusian"}, {36, "DrvLanguageSlovenian"},  {37, "DrvLanguageEstonian"},
      {38, "DrvLanguageLatvian"},    {39, "DrvLanguageLithuanian"}, {41, "DrvLanguagePersian"},
      {42, "DrvLanguageVietnamese"}, {54, "DrvLanguageAfrikaans"},  {57, "DrvLanguageHindi"},
      {58, "DrvLanguageMaltese"},    {62, "DrvLanguageMalay"},      {80, "DrvLanguageMongolian"},
      {1028, "DrvLanguageChinese_tw"}, {1033, "DrvLanguageEnglishUSA"}, {2052, "DrvLanguageChinese"},
      {2057, "DrvLanguageEnglishUK"},
  };
  // Linear search; the first row with the value wins.
  for (const auto &l : kLanguages)
    if (l.nValue == nCountry) return l.pszRow;
  return nullptr;
}

// TRUE when the hard disk option or the memory card option is not set to its disabled value.
BOOL StorageAvailable(const HeaderContext &c) {
  return !Option(c, "OpHDD", "DisOpHDD") || !Option(c, "OpMemoryCard1", "DisOpMemoryCard1");
}

// Writes the authentication rows: off, public user, or recipient user with its server type; with
// the interim server it adds one group of rows per interim control.
void UserAuthenticationEntry(const HeaderContext &c) {
  const OEMDEV &o = *c.pOdm;
  const BOOL bDis = Option(c, "DevUserAuthentication", "DevUserAuthentic_Dis");
  const BOOL bInter = Option(c, "DevUserAuthentication", "DevUserAuthentic_InterSV");
  // Authentication disabled, or the interim server on a model whose InterimAuthenticSetting is 0:
  // the OFF row, except for output methods 3, 9 and 10, which get no row at all.
  if (bDis || (bInter && c.pModel->InterimAuthenticSetting == 0)) {
    if (o.nOutputMethod != 3 && o.nOutputMethod != 9 && o.nOutputMethod != 10) Row(c, "UserAuthenticationOFF");
    return;
  }
  // Any user type other than 1 is written as the public user with no server type.
  if (o.nRecipientUserType != 1) {
    Rows(c, {"PublicUser", "UserAuthSVType_None"});
    return;
  }
  Row(c, "RecipientUser");
  // Name and password rows need local storage and no interim server.
  if (!bInter && StorageAvailable(c)) Rows(c, {"RecipientUserName", "RecipientPassword"});
  if (Option(c, "DevUserAuthentication", "DevUserAuthentic_Engin")) {
    Row(c, "UserAuthSVType_None");
  } else if (Option(c, "DevUserAuthentication", "DevUserAuthentic_GeneralSV")) {
    Rows(c, {"UserAuthSVType_Numb", "ServerSetting"});
  } else if (bInter) {
    Rows(c, {"Interim_SelectType_Flex", "Interim_ControlCount"});
    PDEV *pPdev = c.pPdev;
    // Counts this header's controls of kind 5, which write no rows; reset on every header.
    pPdev->nInterimSkipped = 0;
    const MiddleServerValues &m = o.MiddleServer;
    // The count is clamped to MIDDLESERVER_INTERIM_MAX; a zero or negative count writes no control
    // rows.
    const int nCount = m.nInterimCount < MIDDLESERVER_INTERIM_MAX ? m.nInterimCount : MIDDLESERVER_INTERIM_MAX;
    for (int i = 0; i < nCount; ++i) {
      // The current control's index is kept on the PDEV while its rows are written.
      pPdev->nInterimControl = static_cast<int16_t>(i);
      const BYTE *pControl = m.byInterimControl[i];
      // The byte at offset 32 of a control's record chooses its value rows; for kind 4 the byte at
      // offset 34 chooses the date and time parts.
      const BYTE nKind = pControl[32];
      if (nKind == 5) {
        ++pPdev->nInterimSkipped;
        continue;
      }
      // Every control not skipped writes its ID and type rows, even a kind (such as 7 or 8) with
      // no value row.
      Rows(c, {"Interim_ControlID", "Interim_ControlType"});
      switch (nKind) {
        case 1: case 9: case 10: Row(c, "Interim_String"); break;
        case 2: Row(c, "Interim_Numeric"); break;
        case 3: Row(c, "Interim_Toggle"); break;
        case 6: Row(c, "Interim_Select"); break;
        case 4:
          switch (pControl[34]) {
            case 1: Rows(c, {"Interim_Year", "Interim_Month", "Interim_Day", "Interim_Hour", "Interim_Minute"}); break;
            case 2: Rows(c, {"Interim_Year", "Interim_Month", "Interim_Day"}); break;
            case 3: Rows(c, {"Interim_Hour", "Interim_Minute"}); break;
            case 4:
              Rows(c, {"Interim_Year", "Interim_Month", "Interim_Day", "Interim_Hour", "Interim_Minute",
                       "Interim_TimeZoneHour", "Interim_TimeZoneMinute"});
              break;
            default: break;
          }
          break;
        default: break;
      }
    }
    // The screen ID row is written once, after all controls, even when there are none.
    Row(c, "Interim_ScreenID");
  }
}

// Header and footer are off for the date and numbering entries.
bool HeaderFooterOff(const HeaderContext &c) {
  // With HeaderFooterNumberHF the job's header/footer switch decides; without it, off unless the
  // model has HeaderFooterNumberNum.
  return (c.pModel->HeaderFooterNumberHF && !c.pOdm->bHeadFooter) ||
         (!c.pModel->HeaderFooterNumberHF && !c.pModel->HeaderFooterNumberNum);
}

bool CopyProtectOn(const OEMDEV &o) {
  // Copy protection counts as on only when at least one of its five stamp items is chosen.
  return o.bCopyProtect && (o.bStamp || o.bTimeDate || o.bSerialNo || o.bDistributionNumber || o.bJobNumber);
}

// Rows chosen by a value from a table; pszOther for any other value (null:
// nothing).
struct ValueRow {
  int nValue;
  const char *pszRow;
};
// The first row with the value wins; several values may share a row, as in HolePunch.
void ByValue(const HeaderContext &c, int nValue, std::initializer_list<ValueRow> rows, LPCSTR pszOther) {
  for (const ValueRow &r : rows)
    if (r.nValue == nValue) return Row(c, r.pszRow);
  // With pszOther null an unmatched value writes nothing.
  if (pszOther) Row(c, pszOther);
}

// A setting whose value no entry of the header knows (out of 0..nLast)
// stands for its default, the settings template's: its entries then write
// the default's rows rather than nothing.
int KnownOrDefault(int nValue, int nLast, int nDefault) { return nValue >= 0 && nValue <= nLast ? nValue : nDefault; }

// Dispatches one start-template entry by name to the rows it writes; nIndex is the entry's
// position in the table and reaches only the embedded hooks. Names are tested in a fixed order and
// the first match wins, which matters where a helper takes a family of names.
void HandleEntry(HeaderContext &c, LPCSTR n, int nIndex) {
  const OEMDEV &o = *c.pOdm;
  const DeviceModel &md = *c.pModel;
  PDEV *pPdev = c.pPdev;
  // Most entry names differ from a tested one in their first letter.
  auto is = [n](const char *pszName) { return n[0] == pszName[0] && strcmp(n, pszName) == 0; };

  // A prefix match: every name beginning "Embeded" ends here, even one without a valid index.
  if (strncmp(n, "Embeded", 7) == 0) {
    const int i = EmbededIndex(n);
    // An index outside 1..EMBEDED_HOOK_COUNT is ignored without output.
    if (i >= 1 && i <= EMBEDED_HOOK_COUNT && EmbededHookTable[i - 1]) EmbededHookTable[i - 1](pPdev, nIndex);
  } else if (is("NonUI1")) {
    Rows(c, {"StartJob", "Comment", "UserName", "QDCOE", "DriverJobId", "StringCodeSet", "DateStamp"});
  } else if (is("JobName")) {
    // Job name setting 1 is custom; every other value is automatic.
    Row(c, o.nJobName == 1 ? "JobNameCustom" : "JobNameAuto");
  } else if (is("JobRetention")) {
    // Values 7 to 11 are the output methods of the "OutputMethod" entry.
    const int nMethod = KnownOrDefault(o.nOutputMethod, 11, g_OemDevTemplate.nOutputMethod);
    // Methods 7 to 11 have no row here, so JobRetention writes nothing for them; an out-of-range
    // value such as 12 or -1 is first replaced by the settings template's default.
    ByValue(c, nMethod, {{0, "NormalPrint"}, {1, "StoreJob"}, {2, "PrintHold"}, {3, "SecurePrint"},
                         {4, "ProofPrint"}, {5, "SaveBox"}, {6, "SaveBoxAndPrint"}}, nullptr);
  } else if (is("OutputMethod")) {
    const int nMethod = KnownOrDefault(o.nOutputMethod, 11, g_OemDevTemplate.nOutputMethod);
    // Secure print also writes its ID and password rows.
    if (nMethod == 3) Rows(c, {"SecurePrint", "SecurePrintId", "SecPassword"});
    else ByValue(c, nMethod, {{0, "NormalPrint"}, {7, "SaveBox"}, {8, "SaveBoxAndPrint"}, {9, "WaitMode"},
                              {10, "ProofAndPrint"}, {11, "TouchAndPrint"}}, nullptr);
  } else if (is("BoxHold")) {
    // The raw value is read here, not KnownOrDefault's, so an out-of-range method writes nothing.
    if (o.nOutputMethod == 7 || o.nOutputMethod == 8) Rows(c, {"BoxNum", "BoxFileName"});
  } else if (is("HostName") || is("AccessNumber") || is("ColAdj_Brightness") || is("ColAdj_Contrast") ||
             is("InTray") || is("MediaType") || is("MediaWeight") || is("MediaColor") || is("OutputTray")) {
    // These entries have a value row with the entry's own name, written as it is.
    Row(c, n);
  } else if (is("EmailNotify")) {
    Row(c, o.bEmailNotify ? "EmailNotifyON" : "EmailNotifyOFF");
  } else if (is("Collate")) {
    if (!o.bCollate) {
      Row(c, "CollateOFF");
    } else if (!(Dev_IsSeparatorPageOn(pPdev) && md.SeparatePageByDriver && o.CoverPrinter.nSeparatorMode == 1)) {
      // The printer makes the collated copies of the whole job (QTY): each
      // page goes once, or it would come out copies x copies times.
      Row(c, "CollateON");
      // Xl_WriteEndPage then writes PageCopies 1, and Xl_WriteBeginPage records no sheets for
      // copies, since it requires this override to be 0.
      pPdev->nPageCopiesOverride = 1;
    }
  } else if (is("SelectColor")) {
    // Modes 0 and 2 (two colours, per SelectColorMFP) write FullColor, as this entry has no
    // two-colour row.
    Row(c, o.nColorMode == 0 || o.nColorMode == 2 ? "FullColor" : "GrayScale");
  } else if (is("SelectColorMFP")) {
    ByValue(c, o.nColorMode, {{2, "2Color"}, {0, "FullColor"}}, "GrayScale");
  } else if (is("TwoColors")) {
    // Written only in two-colour mode; any other value, 0 included, gives BlackRed.
    if (o.nColorMode == 2)
      ByValue(c, o.nSelectTwoColors, {{1, "BlackGreen"}, {2, "BlackBlue"}, {3, "BlackCyan"}, {4, "BlackMagenta"},
                                      {5, "BlackYellow"}}, "BlackRed");
  } else if (is("Resolution")) {
    // Any nonzero resolution byte selects the 1-bit row.
    Row(c, o.byResolution ? "600dpi_1bit" : "600dpi_4bit");
  } else if (is("ColorSeparation")) {
    Row(c, o.bColorSeparation ? "ColorSeparationON" : "ColorSeparationOFF");
  } else if (is("TonerSave")) {
    // Toner save takes precedence over draft print.
    Row(c, o.bTonerSave ? "TonerSaveON" : o.bDraftPrint ? "DraftPrintON" : "TonerSaveOFF");
  } else if (is("Point4Character")) {
    Row(c, o.bPoint4Char ? "Point4CharacterON" : "Point4CharacterOFF");
  } else if (is("DiminBarcode")) {
    Row(c, o.bDiminBarcode ? "DiminBarcodeON" : "DiminBarcodeOFF");
  } else if (is("ColorSetting")) {
    // A value outside 0..9 is replaced by the settings template's default before the lookup.
    const int nMatch = KnownOrDefault(o.nColorMatch, 9, g_OemDevTemplate.nColorMatch);
    ByValue(c, nMatch, {{0, "Color_Auto"}, {1, "Color_Doc"}, {2, "Color_Photo"}, {3, "Color_Presen"},
                        {4, "Color_DTP"}, {5, "Color_Web"}, {6, "Color_CAD"}, {7, "Color_ICM"},
                        {8, "Color_Custom"}, {9, "Color_Disable"}}, nullptr);
  } else if (ColorObjectEntry(c, n) || EdgeEntry(c, n)) {
  } else if (is("Graphics")) {
    // Reached only after ColorObjectEntry and EdgeEntry declined the name; "Graphics" shares its
    // first letter with the Graph_ entries but matches none of them.
    if (o.nColorMatch == 8) Row(c, o.nColorGraphics ? "Graph_MatchImage" : "Graph_MatchText");
    else PresetRow(c, n);
  } else if (is("EdgeType_op")) {
    // Without EdgeType_op on the model nothing is written.
    if (md.EdgeType_op) {
      if (!o.bEdgeType) Row(c, "EdgeA");
      else ByValue(c, o.nEdgeType, {{1, "EdgeC"}, {2, "EdgeD"}}, "EdgeB");
    }
  } else if (is("PaperOption1")) {
    if (md.PaperOption1) Row(c, o.bPaperOption1 ? "PaperOption1ON" : "PaperOption1OFF");
  } else if (is("WithHeaderPage")) {
    if (!md.SeparatePageByDriver)
      Row(c, o.CoverPrinter.bSeparator && o.CoverPrinter.nSeparatorMode == 1 ? "WithHeaderPageON" : "WithHeaderPageOFF");
  } else if (is("TrayChain")) {
    // The chain is on when the default source is the first row of InputTrayTable.
    Row(c, o.nDefaultSource == InputTrayTable[0].nTrayId ? "TrayChainYES" : "TrayChainNO");
  } else if (is("TrayMapping")) {
    // Tray mapping is always written as off.
    Row(c, "TrayMappingOFF");
  } else if (is("ColorMatching")) {
    // Setting 9 is the one ColorSetting writes as "Color_Disable".
    Row(c, o.nColorMatch == 9 ? "ColorMatchingNO" : "ColorMatchingYES");
  } else if (is("HPProfile")) {
    const int nMatch = KnownOrDefault(o.nColorMatch, 9, g_OemDevTemplate.nColorMatch);
    // Settings 0, 2 and 3 (Auto, Photo, Presen) use sRGB, custom follows nCommonRGBColor, and the
    // rest write nothing.
    if (nMatch == 0 || nMatch == 2 || nMatch == 3) Row(c, "HPProfile_sRGB");
    else if (nMatch == 8) Row(c, o.nCommonRGBColor ? "HPProfile_sRGB" : "HPProfile_None");
  } else if (is("Orientation")) {
    int nOrientation = o.nOrientation;
    // With layout on the orientation is swapped: 2 becomes 1, and any other value becomes 2.
    if (o.bLayout) nOrientation = nOrientation == 2 ? 1 : 2;
    Row(c, nOrientation == 2 ? "Landscape" : "Portrait");
  } else if (is("OutPaperSize")) {
    int32_t nId = 0;
    // Only the output paper's id is requested.
    Dev_GetOutputPaperEntry(c.pModel, c.pOdm, nullptr, &nId, nullptr, nullptr);
    // Ids 256, 512 to 522, or any id with bit 0x1000 set (e.g. 0x1005) are written as custom
    // sizes.
    const bool bCustom = nId == 256 || (nId >= 512 && nId <= 522) || (nId & 0x1000);
    if (!bCustom) Row(c, "OutPaperSize");
    else Row(c, md.Dlg_ColorSetting == 2 ? "OutPaperCustomXYI" : o.byUnitInUserDefPaper ? "OutPaperCustomI" : "OutPaperCustomM");
  } else if (is("PrintPositionSetting")) {
    // Written only when the model has print positioning and the paper pair allows it.
    if (md.PrintPosition && Dev_PaperAllowsPrintPosition(o.nPaperSize, o.nOutPaperSize))
      ByValue(c, o.nPrintPosition, {{1, "PrnPos_Center"}, {2, "PrnPos_BackEdge"}}, "PrnPos_TopEdge");
  } else if (is("MediaType_cb")) {
    int nIndex = 0;
    // Dev_FindTrayMediaRow supplies the index; the media row's key is the name of the value row.
    if (Dev_FindTrayMediaRow(c.pModel, c.pOdm, &nIndex) && md.MediaTypeList) Row(c, md.MediaTypeList[nIndex].szKey);
  } else if (is("MediaPrepunched")) {
    if (md.MediaTypeDetail) {
      int nPunched = 0;
      // The auto tray uses its own paper info; otherwise the first per-tray record whose nValue
      // matches the source is used, and no match means not punched.
      if (o.nDefaultSource == InputTrayTable[0].nTrayId) {
        nPunched = o.PTInfoAuto.nPaperPrePunched;
      } else {
        for (const TrayPaperInfo &t : o.PTInfoEach)
          if (t.nValue == o.nDefaultSource) {
            nPunched = t.nPaperPrePunched;
            break;
          }
      }
      Row(c, nPunched ? "Punch_ON" : "Punch_OFF");
    }
  } else if (is("Nup")) {
    // N-up off writes nothing, and so do N-up values 7, 8 and 9.
    int v = o.bNup ? o.nNup : 0;
    if (o.nNup == 7 || o.nNup == 8 || o.nNup == 9) v = 0;
    ByValue(c, v, {{1, "2up"}, {2, "4up"}, {3, "6up"}, {4, "9up"}, {5, "16up"}}, nullptr);
  } else if (is("BindingEdge")) {
    int b = o.nBinding;
    // Binding 14 is replaced by the position resolved from the effective output paper, orientation
    // and settings.
    if (b == 14)
      b = Dev_ResolveAutoBindingPosition(c.pModel, Dev_GetEffectiveOutPaperSize(c.pModel, o.nPaperSize, o.nOutPaperSize),
                                         o.nOrientation, c.pOdm);
    // Bindings 1, 5 and 16 are right, 2, 6 and 17 top, any other value left.
    ByValue(c, b, {{1, "RightBinding"}, {5, "RightBinding"}, {16, "RightBinding"}, {2, "TopBinding"},
                   {6, "TopBinding"}, {17, "TopBinding"}}, "LeftBinding");
  } else if (is("Duplex")) {
    // Duplex 3 counts as off on a model without BookletPrint, matching the booklet layout row
    // written by Layout.
    Row(c, o.nDuplex == 1 || (o.nDuplex == 3 && !md.BookletPrint) ? "DuplexOFF" : "DuplexON");
  } else if (is("Staple")) {
    LPCSTR pszRow = "StapleOFF";
    // The first staple row whose value matches the staple mode gives the row name; no match, or no
    // list, writes StapleOFF.
    if (o.bStaple && md.StapleList)
      for (const FinishPositionRow *p = md.StapleList; p->szKey[0]; ++p)
        if (p->nValue == o.nStapleMode) {
          pszRow = p->szKey;
          break;
        }
    Row(c, pszRow);
  } else if (is("Finish")) {
    if (o.bStaple)
      ByValue(c, o.nStapleMode, {{3, "FinishLeft1Point"}, {4, "FinishRight1Point"}, {5, "FinishAny2Point"},
                                 {6, "FinishAny2Point"}, {7, "FinishAny2Point"}, {8, "CenterStaple"}}, "FinishNone");
    else Row(c, o.bCenterStapleFold ? "CenterStaple" : "FinishNone");
  } else if (is("HolePunch")) {
    // Punch counts 1 and 4 to 6 are two holes, 2 and 7 to 9 three, 3 and 10 to 12 four; any other
    // count writes HolePunchOFF.
    if (o.bPunch)
      ByValue(c, o.nPunchNum, {{1, "TwoHoles"}, {4, "TwoHoles"}, {5, "TwoHoles"}, {6, "TwoHoles"},
                               {2, "ThreeHoles"}, {7, "ThreeHoles"}, {8, "ThreeHoles"}, {9, "ThreeHoles"},
                               {3, "FourHoles"}, {10, "FourHoles"}, {11, "FourHoles"}, {12, "FourHoles"}}, "HolePunchOFF");
    else Row(c, "HolePunchOFF");
  } else if (is("Trim")) {
    Row(c, o.bTrim ? "TrimON" : "TrimOFF");
  } else if (is("PaperArrangement")) {
    if (md.PaperArrangement) Row(c, "PaperArrangement");
  } else if (is("PileMode")) {
    Row(c, o.bPileMode ? "PileModeON" : "PileModeOFF");
  } else if (is("JobOffset")) {
    Row(c, o.bJobOffset ? "JobOffsetON" : "JobOffsetOFF");
  } else if (is("OutputOrder")) {
    ByValue(c, o.nOutputMode, {{1, "FaceDownNOne"}, {2, "FaceUpNOne"}, {3, "FaceUpOneN"}}, "FaceDownOneN");
  } else if (is("CenterErase")) {
    // Only a value of exactly 1 turns centre erase on.
    Row(c, o.bCenterErase == 1 ? "CenterEraseON" : "CenterEraseOFF");
  } else if (is("GlossyMode")) {
    if (md.GlossyMode) Row(c, o.bGlossyMode ? "GlossyModeON" : "GlossyModeOFF");
  } else if (is("Folding")) {
    if (o.bFolding)
      ByValue(c, o.nFoldingMode, {{1, "Z_Fold2"}, {2, "Z_Fold1"}, {3, "FoldCntrFoldIn"}, {4, "HalfFoldOut"},
                                  {5, "LetterFoldIn"}, {6, "LetterFoldOut"}, {7, "ZigzagFoldIn"}, {8, "ZigzagFoldOut"},
                                  {9, "DParallelFoldIn"}, {10, "DParallelFoldOut"}, {11, "GateFoldIn"},
                                  {12, "GateFoldOut"}, {13, "MLetterFoldIn"}, {14, "MLetterFoldOut"},
                                  {15, "MHalfFold"}}, "HalfFoldIn");
    else Row(c, o.bCenterStapleFold ? "FoldCntrFoldIn" : "FoldingOFF");
  } else if (is("FrontCover")) {
    // The cover is off when not chosen or when the model sets FCoverPrint; otherwise only modes 4
    // and 5 have rows.
    if (!o.bFrontCover || md.FCoverPrint) Row(c, "FrontCoverOFF");
    else ByValue(c, o.nFrontCoverMode, {{4, "Blank_Fcover_PJL"}, {5, "Print_Fcover_PJL"}}, "FrontCoverOFF");
  } else if (is("BackCover")) {
    if (!o.bBackCover || md.BCoverPrint) Row(c, "BackCoverOFF");
    else ByValue(c, o.nBackCoverMode, {{4, "Blank_Bcover_PJL"}, {5, "Print_Bcover_PJL"}}, "BackCoverOFF");
  } else if (is("PIFrontCover")) {
    // Always written as off, as is PIBackCover.
    Row(c, "PIFrontCoverOFF");
  } else if (is("PIBackCover")) {
    Row(c, "PIBackCoverOFF");
  } else if (is("OHP_Interleave")) {
    if (!o.bOHP || md.OHPPrint) Row(c, "OHP_InterleaveOFF");
    else ByValue(c, o.nOHPMode, {{1, "Blank_OHPInt"}, {2, "Duplicate_OHPInt"}}, "OHP_InterleaveOFF");
  } else if (is("Layout")) {
    // With layout off, duplex 3 on a model without BookletPrint selects the booklet layout.
    if (o.bLayout)
      ByValue(c, o.nLayoutMode, {{1, "LayoutRpt2in1"}, {2, "TwoRepeatR_L"}, {3, "TwoRepeatR_R"}, {4, "TwoRepeatR_U"},
                                 {5, "TwoRepeatR_D"}}, "LayoutNormal2in1");
    else Row(c, o.nDuplex == 3 && !md.BookletPrint ? "LayoutBooklet4in1" : o.bMusenToji ? "LayoutAdhesive" : "LayoutNormal");
  } else if (is("Chapter")) {
    if (o.bChapterMode && o.szChapterPage[0]) {
      // The chapter list is put in use only when chapter mode is on with a page list.
      pPdev->pChapterListInUse = pPdev->pChapterList;
      Row(c, "ChapterON");
    } else {
      Row(c, "ChapterOFF");
    }
  } else if (is("UserAuthentication")) {
    UserAuthenticationEntry(c);
  } else if (is("AccountTrack")) {
    // Department rows need account tracking enabled, storage, and either authentication disabled
    // or a recipient user.
    if (!Option(c, "DevAccountTrack", "DevAccountTrack_Dis") && StorageAvailable(c) &&
        (Option(c, "DevUserAuthentication", "DevUserAuthentic_Dis") || o.nRecipientUserType == 1))
      Rows(c, {"DepartmentName", "DepartmentPassword"});
  } else if (is("Tandem")) {
    Row(c, o.bTandem ? "TandemON" : "TandemOFF");
  } else if (is("DateStamp")) {
    // The first page only, whether the date stamp mode or the Date/Time
    // Setting dialog chose it.
    if (HeaderFooterOff(c) || !o.DateTimePageNo.bDateTime) Row(c, "DateStampNone");
    else if (o.nDateStampMode == 2 || o.DateTimePageNo.nDT_PagetoPrint == 2) Row(c, "DateStampFrntCvr");
    else Row(c, "DateStampAllPages");
  } else if (is("PageStamp")) {
    // Nothing is written unless both header/footer and page stamp are on.
    if (o.bHeadFooter && o.bPageStamp)
      ByValue(c, o.nPageStampMode, {{1, "PageStampNoFrntCvr"}, {2, "PageStampNoCvr"}}, "PageStampAllPages");
  } else if (is("DPE_PageNumber")) {
    // Nothing is written unless page numbering is on; with the cover check, cover 2 prints on the
    // back cover only.
    if (o.DateTimePageNo.bPageNo) {
      if (o.DateTimePageNo.bPN_PrintCoverCK)
        Row(c, o.DateTimePageNo.nPN_PrintCover == 2 ? "DPE_PageNumPrintBCover" : "DPE_PageNumPrintFBCover");
      else Row(c, "DPE_PageNumPrintNotCover");
    }
  } else if (is("Numbering")) {
    // A numbering type other than 0 writes the watermark number row.
    if (HeaderFooterOff(c) || !o.bNumbering) Row(c, "NumberingNone");
    else if (o.nNumberingType) Row(c, "WatermarkNumber");
    else Row(c, o.nNumberingMode == 1 ? "NumberingFrntCvr" : "NumberingAllPages");
  } else if (is("DivideFinish")) {
    if (o.bPageLoop) Row(c, "DivideFinish");
  } else if (is("LowDensity")) {
    // The density is read as a signed byte: -5 to -1 give levels 1 to 5, 1 gives level 7, and 0 or
    // any other value gives level 6.
    ByValue(c, static_cast<int8_t>(o.nMonoDensity), {{-5, "LowDensityLevel1"}, {-4, "LowDensityLevel2"},
                                                     {-3, "LowDensityLevel3"}, {-2, "LowDensityLevel4"},
                                                     {-1, "LowDensityLevel5"}, {1, "LowDensityLevel7"}},
            "LowDensityLevel6");
  } else if (is("Smoothing")) {
    if (o.bSmoothing)
      ByValue(c, o.nSmoothing, {{1, "SmoothingType1"}, {2, "SmoothingType2"}, {3, "SmoothingType3"}}, "SmoothingOFF");
    else Row(c, "SmoothingOFF");
  } else if (is("CopyProtect")) {
    // Shares CopyProtectOn with CP_StampText, while CP_DateTime needs only the time/date item.
    Row(c, CopyProtectOn(o) ? "CopyProtectON" : "CopyProtectOFF");
  } else if (is("CP_Pattern")) {
    // The pattern rows are written on every header, whatever the settings.
    Row(c, "CP_PatternON");
  } else if (is("CP_PatternIndex")) {
    Row(c, "CP_PatternIndex");
  } else if (is("CP_DateTime")) {
    Row(c, o.bCopyProtect && o.bTimeDate ? "CP_DateTimeON" : "CP_DateTimeOFF");
  } else if (is("CP_StampText")) {
    Row(c, CopyProtectOn(o) ? "CP_StampTextON" : "CP_StampTextOFF");
  } else if (is("PerfectBindMode")) {
    Row(c, o.bPerfectBinding ? "PBMode_ON" : "PBMode_OFF");
  } else if (is("TABImageShift")) {
    Row(c, o.bTABImageShift ? "TABImageShift_ON" : "TABImageShift_OFF");
  } else if (is("RectOutMode")) {
    Row(c, o.bRectOutMode ? "RectOutModeON" : "RectOutModeOFF");
  } else if (is("NonUI2")) {
    Rows(c, {"OsType64bit", "DrvVersion"});
    // The language row appears only when the model's country is in the table; EnterLang follows
    // regardless.
    if (LPCSTR pszLanguage = LanguageRow(md.Country)) Row(c, pszLanguage);
    Row(c, "EnterLang");
  }
  // Every other entry (QdDriver, ImageShift, the DPE_ and HFE_ detail
  // entries ...) writes nothing.
}

}  // namespace

// Writes the PJL header by handing each start-template entry, in file order, to HandleEntry; the
// colour preset and user job values are set up first so every entry sees them.
void Job_WritePjlHeader(PDEV *pPdev) {
  if (pPdev == nullptr) return;
  HeaderContext c{};
  c.pPdev = pPdev;
  c.pOdm = &pPdev->Settings.DriverDM.OemDev;
  // A missing model is replaced by the zero model rather than stopping the header.
  c.pModel = g_Drender.pModel ? g_Drender.pModel : &kNoModel;

  const int nMatch = c.pOdm->nColorMatch;
  // Setting 2 uses the Photo preset, 3 Presen, 9 Disable, and any other value, custom 8 included,
  // Auto.
  LPCSTR pszPreset = nMatch == 2 ? "Color_Photo" : nMatch == 3 ? "Color_Presen" : nMatch == 9 ? "Color_Disable" : "Color_Auto";
  // Without that preset entry pPreset stays null, so PresetRow writes nothing and the edge entries
  // use their fallback.
  if (const CommandTemplateEntry *pPreset = Job_FindTemplateEntry(pPdev->pColorSettingCommands, pszPreset))
    c.pPreset = pPreset->pColorRows;

  // User job values are loaded before any entry is written, even when the table below is missing.
  if (g_pfnLoadUserJobValues) g_pfnLoadUserJobValues(pPdev);

  const CommandTemplateEntry *pTable = pPdev->pStartCommandTemplates;
  if (pTable == nullptr) return;
  // The table ends at the first entry with an empty name.
  for (int i = 0; pTable[i].szName[0]; ++i) {
    c.pRows = pTable[i].pRows;
    HandleEntry(c, pTable[i].szName, i);
  }
}

// Writes the EndJob row of each end-template entry named "Trailer", in file order; a null device
// or table writes nothing.
void Job_WritePjlTrailer(PDEV *pPdev) {
  const CommandTemplateEntry *pTable = pPdev ? pPdev->pEndCommandTemplates : nullptr;
  if (pTable == nullptr) return;
  for (; pTable->szName[0]; ++pTable)
    if (strcmp(pTable->szName, "Trailer") == 0) Job_WriteTemplateLine(pPdev, Job_ValueRowText(pTable->pRows, "EndJob"));
}
