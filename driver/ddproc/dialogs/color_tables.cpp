// The keyword, option and display-string tables of the colour dialogs and
// the Media Type Setting dialog, and their loads from TAVLIN_D.XDT.
#include "color_tables.h"

#include <cstring>

#include "text_fields.h"

// Builds a row whose three keys are the name behind each group prefix, joined by string-literal
// concatenation: KEYWORD(1, "sRGB") gives value 1 with keys "Text_sRGB", "Img_sRGB" and
// "Graph_sRGB".
#define KEYWORD(value, name) {value, {"Text_" name, "Img_" name, "Graph_" name}}
// The terminator row: value -1 stops Dd_KeywordValue's walk, and its keys stay empty.
#define KEYWORD_END {-1, {}}

// The RGB source keywords, read by the group loaders through column 0, 1 or 2. Row order doesn't
// matter, because the lookup compares keys, not positions.
const DdKeywordRow g_DdRgbSourceKeywords[] = {
    KEYWORD(0, "DeviceRGB"),       KEYWORD(1, "sRGB"),        KEYWORD(128, "AdobeRGB1998"),
    KEYWORD(129, "AppleRGB"),      KEYWORD(130, "CIERGB"),    KEYWORD(131, "ColorMatchRGB"),
    KEYWORD(132, "NTSC1953"),      KEYWORD(133, "PAL"),       KEYWORD(134, "SMPTE_C"),
    KEYWORD(135, "sRGB_MS"),       KEYWORD(136, "WideGamutRGB"), KEYWORD(137, "SMPTE_240M"),
    KEYWORD(138, "EFIRGB"),        KEYWORD(139, "sRGB_Standard"), KEYWORD(140, "ProPhotoRGB"),
    KEYWORD(141, "BlueAdjust"),    KEYWORD_END,
};
const DdKeywordRow g_DdColorMatchKeywords[] = {
    KEYWORD(0, "Vivid"), KEYWORD(1, "Photographic"), KEYWORD(2, "Proof"), KEYWORD(3, "Match"), KEYWORD_END,
};
// The text and image halftones for graphics exist in the Graphics group only.
const DdKeywordRow g_DdHalftoneKeywords[] = {
    KEYWORD(0, "UltraDetail"), KEYWORD(1, "Detail"), KEYWORD(2, "Smooth"),
    {3, {"", "", "Graph_HalftoneText"}}, {4, {"", "", "Graph_HalftoneImage"}}, KEYWORD_END,
};
// The gray keywords. For example, column 2 maps "Graph_BlackOnly" to 2.
const DdKeywordRow g_DdGrayKeywords[] = {
    KEYWORD(0, "4Color"), KEYWORD(1, "BandG"), KEYWORD(2, "BlackOnly"), KEYWORD_END,
};

// Walks the rows up to the -1 terminator and returns the first row whose key in the column
// matches. A null table or key, a group outside 0..2, or no match gives 0, the same value the
// first row of each table here carries.
int32_t Dd_KeywordValue(const DdKeywordRow *pTable, int nGroup, LPCSTR pszKey) {
  if (!pTable || !pszKey || nGroup < 0 || nGroup >= DD_KEYWORD_GROUPS) return 0;
  // Rows with an empty key in this column are skipped, so halftone values 3 and 4 can match only
  // in column 2 (Graphics).
  for (const DdKeywordRow *p = pTable; p->nValue != -1; ++p)
    if (p->szKeys[nGroup][0] && Xdt_NameEquals(p->szKeys[nGroup], pszKey)) return p->nValue;
  return 0;
}

// ---- display strings

#define IDS(...) {__VA_ARGS__}
// A row holds its control ids, a text left empty for the loader to fill, and its section key.
// IDS(-1) marks a row with no control, which Dd_ApplyMediaHeadings looks for.
#define DISP(ids, key) {ids, {}, key}

// Rows up to the {} row, which ends the table with an empty key. The array holds
// DD_PROPERTY_0_ROWS rows plus that terminator, and the six View rows share control 1130.
DispStringRow g_DdDispStr_Property_0[DD_PROPERTY_0_ROWS + 1] = {
    DISP(IDS(1130), "ViewPrinter"),   DISP(IDS(1130), "ViewPaper"),     DISP(IDS(1130), "ViewCover"),
    DISP(IDS(1130), "ViewOverlay"),   DISP(IDS(1130), "ViewWatermark"), DISP(IDS(1130), "ViewQuality"),
    DISP(IDS(1201), "PrinterInfoBT"), DISP(IDS(1131), "EasySet"),       DISP(IDS(-1), "EasySetDefaults"),
    DISP(IDS(-1), "EasySetUntitled"), DISP(IDS(1133), "SaveEasySet"),   DISP(IDS(1134), "EditEasySet"),
    DISP(IDS(1), "OK"),               DISP(IDS(2), "Cancel"),           DISP(IDS(1032), "Default"),
    DISP(IDS(9), "Help"),             {},
};

DispStringRow g_DdDispStr_Dlg_ColorSetting[DD_COLOR_SETTING_ROWS + 1] = {
    // Row 0 names the dialog's caption in every Color Setting template.
    DISP(IDS(122, 123, 124, 125, 128, 2505, 2506, 2507, 2508, 2529, 2530), "Dlg_ColorSetting"),
    DISP(IDS(1632), "RGBProf"),
    DISP(IDS(1506), "Text"),
    DISP(IDS(1507), "Text_RGBProf"),
    DISP(IDS(1465), "Text_RGBColorMatch"),
    DISP(IDS(1466), "Text_RGBGray"),
    DISP(IDS(1467), "Text_Halftone"),
    DISP(IDS(1589), "Text_Destination"),
    DISP(IDS(1501), "Image"),
    DISP(IDS(1502), "Img_RGBProf"),
    DISP(IDS(1468), "Img_RGBColorMatch"),
    DISP(IDS(1469), "Img_RGBGray"),
    DISP(IDS(1471), "Img_Halftone"),
    DISP(IDS(1597), "Img_Destination"),
    DISP(IDS(1473), "Graphics"),
    DISP(IDS(1475), "Graph_MatchText"),
    DISP(IDS(1477), "Graph_MatchImage"),
    DISP(IDS(1511), "Graph_RGBProf"),
    DISP(IDS(1514), "Graph_RGBColorMatch"),
    DISP(IDS(1517), "Graph_RGBGray"),
    DISP(IDS(1520), "Graph_Halftone"),
    DISP(IDS(1582), "Graph_Destination"),
    DISP(IDS(1523), "PSProfile"),
    DISP(IDS(1398), "SimulationProf"),
    DISP(IDS(1526), "MatchPaperColor"),
    DISP(IDS(1625), "Simu_CMYKGray"),
    DISP(IDS(1630), "PSProfile2"),
    DISP(IDS(1408), "DestinationProf"),
    DISP(IDS(1393), "Profile_Download"),
    DISP(IDS(1528), "ManageProfile"),
    DISP(IDS(2510), "Text_Edge"),
    DISP(IDS(2509), "Img_Edge"),
    DISP(IDS(2511), "Graph_Edge"),
    {},
};

// Rows 2 to 8 have no control. Their loaded texts are what Dd_ApplyMediaHeadings copies into the
// media-list headings.
DispStringRow g_DdDispStr_Dlg_PaperSourceTraySetting[DD_PAPER_SOURCE_TRAY_ROWS + 1] = {
    DISP(IDS(155), "Dlg_PaperSourceTraySetting"),
    DISP(IDS(1845), "MediaType_Info"),
    DISP(IDS(-1), "MediaTypeList_Tray"),
    DISP(IDS(-1), "MediaTypeList_Size"),
    DISP(IDS(-1), "MediaTypeList_Orient"),
    DISP(IDS(-1), "MediaTypeList_Type"),
    DISP(IDS(-1), "MediaTypeList_Weight"),
    DISP(IDS(-1), "MediaTypeList_Color"),
    DISP(IDS(-1), "MediaTypeList_Hole"),
    DISP(IDS(1859), "MediaType_Size"),
    DISP(IDS(1861), "MediaType_Orientation"),
    DISP(IDS(1005), "MediaType_Paper"),
    DISP(IDS(1084), "MediaType_Weight"),
    DISP(IDS(1089), "MediaType_Color"),
    DISP(IDS(1097), "MediaType_Hole"),
    {},
};

// The built-in headings, one per Column of the media list and in the same order. Each is paired
// with the key of the tray-setting row whose loaded text replaces it.
DdMediaHeading g_DdMediaHeadings[DD_MEDIA_HEADINGS + 1] = {
    {u"Tray", "MediaTypeList_Tray"},     {u"Size", "MediaTypeList_Size"},   {u"Orientation", "MediaTypeList_Orient"},
    {u"Type", "MediaTypeList_Type"},     {u"Weight", "MediaTypeList_Weight"}, {u"Color", "MediaTypeList_Color"},
    {u"Hole", "MediaTypeList_Hole"},     {},
};

// ---- loaders

namespace {

// Counts every element of an array, terminator rows included, so a copy or load sized by it covers
// the terminator too.
#define ROWS(list) static_cast<DWORD>(sizeof(list) / sizeof((list)[0]))

// The value function of one keyword table and group, for the list loader.
template <const DdKeywordRow *pTable, int nGroup>
int32_t KeywordValue(LPCSTR pszKey, DWORD) {
  // The DWORD parameter of the loader's value function is ignored. Each instantiation fixes one
  // table and one column; for example, KeywordValue<g_DdGrayKeywords, 1> maps "Img_BandG" to 1.
  return Dd_KeywordValue(pTable, nGroup, pszKey);
}

// The option lists of one object group and its sections.
struct GroupTables {
  // Section names of the group's four lists.
  LPCSTR pszRgbProf, pszColorMatch, pszGray, pszHalftone;
  // The group's tables. The RGB source has a short list and a Full list, and Ui_LoadRgbProfiles
  // fills both from the one section.
  OptionValueRow *pRgbProf, *pRgbProfFull, *pColorMatch, *pGray, *pHalftone;
  // Element counts of those tables, terminator included, as ROWS gives them.
  DWORD cRgbProf, cRgbProfFull, cColorMatch, cGray, cHalftone;
  // Value functions that turn a loaded key into its option value, each bound to the group's
  // keyword column.
  UiProfileValueProc pfnRgb, pfnMatch, pfnGray, pfnHalftone;
  BOOL bClearRgbWhenMissing;
};

// Loads the group's four sections in a fixed order: RGB source first, then colour matching, gray
// and halftone.
void LoadGroup(XdtFile *pFile, const GroupTables &g) {
  Ui_LoadRgbProfiles(pFile, g.pszRgbProf, g.pRgbProf, g.cRgbProf, g.pRgbProfFull, g.cRgbProfFull,
                     g.bClearRgbWhenMissing, g.pfnRgb);
  Ui_LoadProfileList(pFile, g.pszColorMatch, g.pColorMatch, g.cColorMatch, g.pfnMatch);
  Ui_LoadProfileList(pFile, g.pszGray, g.pGray, g.cGray, g.pfnGray);
  Ui_LoadProfileList(pFile, g.pszHalftone, g.pHalftone, g.cHalftone, g.pfnHalftone);
}

// Fills a GroupTables from a prefix and a table stem. GROUP("Img", Img, 1, FALSE) names the
// sections "Img_RGBProf" and so on and the tables g_ImgRgbProfList and so on, and binds every
// value function to keyword column 1.
#define GROUP(prefix, Kind, n, clear)                                                                            \
  GroupTables {                                                                                                  \
    prefix "_RGBProf", prefix "_RGBColorMatch", prefix "_RGBGray", prefix "_Halftone", g_##Kind##RgbProfList,    \
        g_##Kind##RgbProfFullList, g_##Kind##RgbColorMatchList, g_##Kind##RgbGrayList, g_##Kind##HalftoneList,  \
        ROWS(g_##Kind##RgbProfList), ROWS(g_##Kind##RgbProfFullList), ROWS(g_##Kind##RgbColorMatchList),         \
        ROWS(g_##Kind##RgbGrayList), ROWS(g_##Kind##HalftoneList), KeywordValue<g_DdRgbSourceKeywords, n>,      \
        KeywordValue<g_DdColorMatchKeywords, n>, KeywordValue<g_DdGrayKeywords, n>,                              \
        KeywordValue<g_DdHalftoneKeywords, n>, clear                                                             \
  }

// The built-in contents of every table, kept from before the first load.
struct BuiltIn {
  OptionValueRow RgbProf[ROWS(g_RgbProfList)], TextRgbProf[ROWS(g_TextRgbProfList)],
      ImgRgbProf[ROWS(g_ImgRgbProfList)], GraphRgbProf[ROWS(g_GraphRgbProfList)],
      TextRgbProfFull[ROWS(g_TextRgbProfFullList)], ImgRgbProfFull[ROWS(g_ImgRgbProfFullList)],
      GraphRgbProfFull[ROWS(g_GraphRgbProfFullList)], TextMatch[ROWS(g_TextRgbColorMatchList)],
      ImgMatch[ROWS(g_ImgRgbColorMatchList)], GraphMatch[ROWS(g_GraphRgbColorMatchList)],
      TextGray[ROWS(g_TextRgbGrayList)], ImgGray[ROWS(g_ImgRgbGrayList)], GraphGray[ROWS(g_GraphRgbGrayList)],
      TextHalftone[ROWS(g_TextHalftoneList)], ImgHalftone[ROWS(g_ImgHalftoneList)],
      GraphHalftone[ROWS(g_GraphHalftoneList)], Simulation[ROWS(g_SimulationProfList)],
      Destination[ROWS(g_DestinationProfList)], SimuGray[ROWS(g_SimuCmykGrayList)],
      TextDest[ROWS(g_TextDestinationList)], ImgDest[ROWS(g_ImgDestinationList)],
      GraphDest[ROWS(g_GraphDestinationList)];
  DispStringRow Property0[ROWS(g_DdDispStr_Property_0)], ColorSetting[ROWS(g_DdDispStr_Dlg_ColorSetting)],
      PaperSourceTray[ROWS(g_DdDispStr_Dlg_PaperSourceTraySetting)];
  DdMediaHeading Headings[ROWS(g_DdMediaHeadings)];
};

// Each table with its image, in one list so that capture and restore agree.
#define DD_TABLES(X)                                                                                             \
  X(RgbProf, g_RgbProfList) X(TextRgbProf, g_TextRgbProfList) X(ImgRgbProf, g_ImgRgbProfList)                    \
  X(GraphRgbProf, g_GraphRgbProfList) X(TextRgbProfFull, g_TextRgbProfFullList)                                  \
  X(ImgRgbProfFull, g_ImgRgbProfFullList) X(GraphRgbProfFull, g_GraphRgbProfFullList)                            \
  X(TextMatch, g_TextRgbColorMatchList) X(ImgMatch, g_ImgRgbColorMatchList)                                      \
  X(GraphMatch, g_GraphRgbColorMatchList) X(TextGray, g_TextRgbGrayList) X(ImgGray, g_ImgRgbGrayList)            \
  X(GraphGray, g_GraphRgbGrayList) X(TextHalftone, g_TextHalftoneList) X(ImgHalftone, g_ImgHalftoneList)         \
  X(GraphHalftone, g_GraphHalftoneList) X(Simulation, g_SimulationProfList)                                      \
  X(Destination, g_DestinationProfList) X(SimuGray, g_SimuCmykGrayList) X(TextDest, g_TextDestinationList)       \
  X(ImgDest, g_ImgDestinationList) X(GraphDest, g_GraphDestinationList) X(Property0, g_DdDispStr_Property_0)     \
  X(ColorSetting, g_DdDispStr_Dlg_ColorSetting) X(PaperSourceTray, g_DdDispStr_Dlg_PaperSourceTraySetting)       \
  X(Headings, g_DdMediaHeadings)

// Returns the image taken on the first call. The function-local static is built once, so every
// later call, Dd_ResetTables included, sees the contents the tables held at that first moment.
const BuiltIn &BuiltInTables() {
  static const BuiltIn image = [] {
    BuiltIn b;
// The static_assert stops the build if a field and its table differ in size, so memcpy copies each
// table whole and nothing more.
#define CAPTURE(field, table) static_assert(sizeof(b.field) == sizeof(table)); memcpy(b.field, table, sizeof(table));
    DD_TABLES(CAPTURE)
#undef CAPTURE
    return b;
  }();
  return image;
}

}  // namespace

void Dd_ResetTables() {
  const BuiltIn &b = BuiltInTables();
// Copies each image back over its global table, terminator rows included, so anything loaded since
// is fully overwritten.
#define RESTORE(field, table) memcpy(table, b.field, sizeof(table));
  DD_TABLES(RESTORE)
#undef RESTORE
}

int Dd_LoadDispStrings(XdtFile *pFile, LPCSTR pszSection, DispStringRow *pTable) {
  return Ui_LoadDispStrings(pFile, pszSection, pTable);
}

int Dd_LoadDestinationTable(XdtFile *pFile, int nGroup) { return Ui_LoadDestinationProfiles(pFile, nGroup); }

void Dd_LoadOptionTables(XdtFile *pFile) {
  BuiltInTables();  // the built-in image is taken before anything is loaded
  Ui_LoadProfileList(pFile, "RGBProf", g_RgbProfList, ROWS(g_RgbProfList), nullptr);
  // Group indexes 0, 1 and 2 are the keyword columns, so Text keys are looked up as "Text_...",
  // Image keys as "Img_..." and Graphics keys as "Graph_...".
  LoadGroup(pFile, GROUP("Text", Text, 0, FALSE));
  LoadGroup(pFile, GROUP("Img", Img, 1, FALSE));
  // Without its section the Graphics RGB source lists are empty.
  LoadGroup(pFile, GROUP("Graph", Graph, 2, TRUE));
  // The three print-side lists load last and, like RGBProf, with no value function.
  Ui_LoadProfileList(pFile, "SimulationProf", g_SimulationProfList, ROWS(g_SimulationProfList), nullptr);
  Ui_LoadProfileList(pFile, "DestinationProf", g_DestinationProfList, ROWS(g_DestinationProfList), nullptr);
  Ui_LoadProfileList(pFile, "Simu_CMYKGray", g_SimuCmykGrayList, ROWS(g_SimuCmykGrayList), nullptr);
}

void Dd_ApplyMediaHeadings() {
  // Walks the tray-setting rows up to the empty-key terminator. Only rows without a control (first
  // id -1) whose text was loaded become headings.
  for (const DispStringRow *pRow = g_DdDispStr_Dlg_PaperSourceTraySetting; pRow->szKey[0]; ++pRow) {
    if (pRow->nControlIds[0] != -1 || !pRow->szText[0]) continue;
    // The buffer is one byte longer than the key field, so the copy can end in a terminator even
    // when the key fills the whole field.
    char szKey[sizeof pRow->szKey + 1];
    Str_CopyFixed(szKey, sizeof szKey, pRow->szKey, sizeof pRow->szKey);
    // The match is exact and case-sensitive. A loaded "MediaTypeList_Size" text replaces the
    // "Size" heading, but a key that differs only in case leaves the built-in text.
    for (DdMediaHeading *pHeading = g_DdMediaHeadings; pHeading->szKey[0]; ++pHeading)
      if (strcmp(pHeading->szKey, szKey) == 0) Str_CopyWide(pHeading->szText, ROWS(pHeading->szText), pRow->szText);
  }
}
