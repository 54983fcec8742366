// Compiled-in option lists of the user-interface library: the entries of a
// combo box with the value each stands for. They hold their keys and values
// from the start; the display texts are filled from the device description
// when the library starts. The default settings builder looks section
// default keys up in them.
#pragma once

#include "device_lists.h"

#define OPTION_ROW146_SIZE 146

#pragma pack(push, 1)
// A copy-protect string or pattern: an option row and two flags.
struct OptionValueRow146 {
  OptionValueRow Row;
  BYTE bDeviceString;  // the text is the device's own
  BYTE bRegistered;    // registered on the device
};
// An n-up choice: an option row and the string id by which a hosting core
// driver names the same choice (0 for the posters, which it does not offer).
struct NupOptionRow {
  OptionValueRow Row;
  uint16_t wStringId;
};
#pragma pack(pop)
static_assert(sizeof(OptionValueRow146) == OPTION_ROW146_SIZE && sizeof(NupOptionRow) == OPTION_ROW146_SIZE);

// Finds the first row of a list of cbRow-byte rows whose key equals pszKey
// (whole key, ignoring case); the list ends at a row with an empty key. The
// row's leading option-row part is copied to *pRow (rows of 146 bytes do not
// keep their members aligned, so they are never read in place). FALSE when
// there is no such row. ppRowBytes, when given, receives the row's bytes.
BOOL Opt_FindRow(const void *pList, DWORD cbRow, LPCSTR pszKey, OptionValueRow *pRow,
                 const BYTE **ppRowBytes = nullptr);

// Colour setting (section "ColorSetting").
extern OptionValueRow g_ColorSettingList[11];
// Colour matching, halftone and grey treatment per object kind.
extern OptionValueRow g_TextRgbColorMatchList[5];
extern OptionValueRow g_ImgRgbColorMatchList[5];
extern OptionValueRow g_GraphRgbColorMatchList[5];
extern OptionValueRow g_TextHalftoneList[4];
extern OptionValueRow g_ImgHalftoneList[4];
extern OptionValueRow g_GraphHalftoneList[6];
extern OptionValueRow g_TextRgbGrayList[4];
extern OptionValueRow g_ImgRgbGrayList[4];
extern OptionValueRow g_GraphRgbGrayList[4];
// RGB source profiles: the common list, and per object kind the list of the
// driver's own sheet and the full list of a hosting core driver.
extern OptionValueRow g_RgbProfList[3];
extern OptionValueRow g_TextRgbProfList[3];
extern OptionValueRow g_ImgRgbProfList[3];
extern OptionValueRow g_GraphRgbProfList[3];
extern OptionValueRow g_TextRgbProfFullList[17];
extern OptionValueRow g_ImgRgbProfFullList[17];
extern OptionValueRow g_GraphRgbProfFullList[17];
// Destination profiles per object kind.
extern OptionValueRow g_TextDestinationList[2];
extern OptionValueRow g_ImgDestinationList[2];
extern OptionValueRow g_GraphDestinationList[2];
extern OptionValueRow g_SimulationProfList[7];
extern OptionValueRow g_DestinationProfList[2];
extern OptionValueRow g_SimuCmykGrayList[4];
extern OptionValueRow g_EdgeTypeOpList[4];
// Copy-protect strings and background patterns.
extern OptionValueRow146 g_CpeStringList[17];
extern OptionValueRow146 g_CpeCpPatternList[9];
// The cover choices the pages offer: with a driver-made cover, or through
// the printer's own cover feature.
extern OptionValueRow g_FrontCoverDriverList[4];
extern OptionValueRow g_FrontCoverPrinterList[3];
extern OptionValueRow g_BackCoverDriverList[4];
extern OptionValueRow g_BackCoverPrinterList[3];
