#include "option_tables.h"

#include <cstring>

BOOL Opt_FindRow(const void *pList, DWORD cbRow, LPCSTR pszKey, OptionValueRow *pRow, const BYTE **ppRowBytes) {
  if (!pList || !pszKey || cbRow < sizeof(OptionValueRow)) return FALSE;
  for (const BYTE *p = static_cast<const BYTE *>(pList);; p += cbRow) {
    char szKey[OPTION_KEY_SIZE + 1] = {};
    memcpy(szKey, p + offsetof(OptionValueRow, szKey), OPTION_KEY_SIZE);
    if (!szKey[0]) return FALSE;
    if (!Xdt_NameEquals(szKey, pszKey)) continue;
    memcpy(pRow, p, sizeof(OptionValueRow));
    if (ppRowBytes) *ppRowBytes = p;
    return TRUE;
  }
}

#define ROW(key, value) {OPTION_VALUE_ROW_SIZE, key, value, 0, OPTION_ROW_ICON, {}}
#define END_ROW {}

OptionValueRow g_ColorSettingList[11] = {
    ROW("Color_Auto", 0), ROW("Color_Doc", 1), ROW("Color_Photo", 2), ROW("Color_Presen", 3),
    ROW("Color_DTP", 4),  ROW("Color_Web", 5), ROW("Color_CAD", 6),   ROW("Color_ICM", 7),
    ROW("Color_Custom", 8), ROW("Color_Disable", 9), END_ROW,
};

#define COLOR_MATCH(prefix) \
  ROW(prefix "_Vivid", 0), ROW(prefix "_Photographic", 1), ROW(prefix "_Proof", 2), ROW(prefix "_Match", 3), END_ROW
OptionValueRow g_TextRgbColorMatchList[5] = {COLOR_MATCH("Text")};
OptionValueRow g_ImgRgbColorMatchList[5] = {COLOR_MATCH("Img")};
OptionValueRow g_GraphRgbColorMatchList[5] = {COLOR_MATCH("Graph")};

#define HALFTONE(prefix) ROW(prefix "_UltraDetail", 0), ROW(prefix "_Detail", 1), ROW(prefix "_Smooth", 2)
OptionValueRow g_TextHalftoneList[4] = {HALFTONE("Text"), END_ROW};
OptionValueRow g_ImgHalftoneList[4] = {HALFTONE("Img"), END_ROW};
OptionValueRow g_GraphHalftoneList[6] = {ROW("Graph_HalftoneText", 3), ROW("Graph_HalftoneImage", 4),
                                         HALFTONE("Graph"), END_ROW};

#define RGB_GRAY(prefix) ROW(prefix "_4Color", 0), ROW(prefix "_BandG", 1), ROW(prefix "_BlackOnly", 2), END_ROW
OptionValueRow g_TextRgbGrayList[4] = {RGB_GRAY("Text")};
OptionValueRow g_ImgRgbGrayList[4] = {RGB_GRAY("Img")};
OptionValueRow g_GraphRgbGrayList[4] = {RGB_GRAY("Graph")};

OptionValueRow g_RgbProfList[3] = {ROW("DeviceRGB", 0), ROW("sRGB", 1), END_ROW};

#define RGB_PROF(prefix) ROW(prefix "_DeviceRGB", 0), ROW(prefix "_sRGB", 1)
#define RGB_PROF_FULL(prefix)                                                                                      \
  RGB_PROF(prefix), ROW(prefix "_AdobeRGB1998", 128), ROW(prefix "_AppleRGB", 129), ROW(prefix "_CIERGB", 130),    \
      ROW(prefix "_ColorMatchRGB", 131), ROW(prefix "_NTSC1953", 132), ROW(prefix "_PAL", 133),                    \
      ROW(prefix "_SMPTE_C", 134), ROW(prefix "_sRGB_MS", 135), ROW(prefix "_WideGamutRGB", 136),                  \
      ROW(prefix "_SMPTE_240M", 137), ROW(prefix "_EFIRGB", 138), ROW(prefix "_sRGB_Standard", 139),               \
      ROW(prefix "_ProPhotoRGB", 140), ROW(prefix "_BlueAdjust", 141)
OptionValueRow g_TextRgbProfList[3] = {RGB_PROF("Text"), END_ROW};
OptionValueRow g_ImgRgbProfList[3] = {RGB_PROF("Img"), END_ROW};
OptionValueRow g_GraphRgbProfList[3] = {RGB_PROF("Graph"), END_ROW};
OptionValueRow g_TextRgbProfFullList[17] = {RGB_PROF_FULL("Text"), END_ROW};
OptionValueRow g_ImgRgbProfFullList[17] = {RGB_PROF_FULL("Img"), END_ROW};
OptionValueRow g_GraphRgbProfFullList[17] = {RGB_PROF_FULL("Graph"), END_ROW};

OptionValueRow g_TextDestinationList[2] = {ROW("Text_DestAuto", 0), END_ROW};
OptionValueRow g_ImgDestinationList[2] = {ROW("Img_DestAuto", 0), END_ROW};
OptionValueRow g_GraphDestinationList[2] = {ROW("Graph_DestAuto", 0), END_ROW};

OptionValueRow g_SimulationProfList[7] = {
    ROW("Simu_None", 0), ROW("Simu_SWOP", 1), ROW("Simu_Euroscale", 2), ROW("Simu_CommercialPress", 3),
    ROW("Simu_TOYO", 4), ROW("Simu_DIC", 5),  END_ROW,
};
OptionValueRow g_DestinationProfList[2] = {ROW("Dest_Auto", 0), END_ROW};
OptionValueRow g_SimuCmykGrayList[4] = {ROW("Simu_4Color", 0), ROW("Simu_BandG", 1), ROW("Simu_BlackOnly", 2),
                                        END_ROW};
OptionValueRow g_EdgeTypeOpList[4] = {ROW("EdgeB", 0), ROW("EdgeC", 1), ROW("EdgeD", 2), END_ROW};

#define ROW146(key, value, deviceString) {{OPTION_ROW146_SIZE, key, value, 0, OPTION_ROW_ICON, {}}, deviceString, 0}

// Fixed strings, then the device's strings (registered once the device reports them).
OptionValueRow146 g_CpeStringList[17] = {
    ROW146("CPE_InvalidCopy", 1, 0),     ROW146("CPE_COPY", 2, 0),            ROW146("CPE_Invalid", 3, 0),
    ROW146("CPE_InternalUse", 4, 0),     ROW146("CPE_Confidential", 5, 0),    ROW146("CPE_DRAFT", 6, 0),
    ROW146("CPE_TopSecret", 7, 0),       ROW146("CPE_IllegalCopy", 8, 0),     ROW146("CPE_MachineSetting1", 1, 1),
    ROW146("CPE_MachineSetting2", 2, 1), ROW146("CPE_MachineSetting3", 3, 1), ROW146("CPE_MachineSetting4", 4, 1),
    ROW146("CPE_MachineSetting5", 5, 1), ROW146("CPE_MachineSetting6", 6, 1), ROW146("CPE_MachineSetting7", 7, 1),
    ROW146("CPE_MachineSetting8", 8, 1), {},
};

OptionValueRow146 g_CpeCpPatternList[9] = {
    ROW146("CPE_CP_Pattern1", 1, 1), ROW146("CPE_CP_Pattern2", 2, 1), ROW146("CPE_CP_Pattern3", 3, 1),
    ROW146("CPE_CP_Pattern4", 4, 1), ROW146("CPE_CP_Pattern5", 5, 1), ROW146("CPE_CP_Pattern6", 6, 1),
    ROW146("CPE_CP_Pattern7", 7, 1), ROW146("CPE_CP_Pattern8", 8, 1), {},
};

OptionValueRow g_FrontCoverDriverList[4] = {ROW("Blank_FCover", 1), ROW("Print_S_FCover", 2),
                                            ROW("Print_D_FCover", 3), END_ROW};
OptionValueRow g_FrontCoverPrinterList[3] = {ROW("Blank_FCover_PJL", 4), ROW("Print_FCover_PJL", 5), END_ROW};
OptionValueRow g_BackCoverDriverList[4] = {ROW("Blank_BCover", 1), ROW("Print_S_BCover", 2),
                                           ROW("Print_D_BCover", 3), END_ROW};
OptionValueRow g_BackCoverPrinterList[3] = {ROW("Blank_BCover_PJL", 4), ROW("Print_BCover_PJL", 5), END_ROW};
