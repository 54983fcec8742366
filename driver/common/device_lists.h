// Option lists of the device model: paper sizes, media, trays, finishing,
// resolutions and the other choices a model offers, each read from one
// section of TAVLIN_D.XDT while the model is built.
//
// Every list is one zero-filled block of rows that ends at the first row
// whose key is empty. Every row starts with the same five fields {size, key,
// value, disabled flag, icon}, so any row can be handled as an
// OptionValueRow.
#pragma once

#include "xdt_reader.h"

struct DeviceModel;

#define OPTION_ROW_ICON 32515  // the system warning icon, shown beside a disabled row
#define OPTION_KEY_SIZE 32

// The size field of each row type.
#define OPTION_VALUE_ROW_SIZE 144
#define OPTION_TEXT_ROW_SIZE 240
#define OPTION_WIDE_TEXT_ROW_SIZE 272
#define FINISH_POSITION_ROW_SIZE 288
#define IN_TRAY_ROW_SIZE 256
#define TRAY_MEDIA_ROW_SIZE 112
#define RESOLUTION_ROW_SIZE 124
#define TAB_PAPER_SIZE_ROW_SIZE 156
#define COLLATE_ROW_SIZE 180
#define OUT_PAPER_SIZE_ROW_SIZE 440
#define PAPER_SIZE_ROW_SIZE 1004

// Paper ids with a meaning of their own in every paper lookup.
#define PAPER_ID_USER_DEFINED 256  // the size held in the settings record ("UserPaper" row)
#define PAPER_ID_CUSTOM_FIRST 512  // the printer's custom papers, 512 to 522
#define PAPER_ID_CUSTOM_LAST 522
#define PAPER_ID_FORM_BIT 0x1000     // a spooler form
#define OUT_PAPER_SAME_AS_DOC_1 356  // output paper ids of the layout code
#define OUT_PAPER_SAME_AS_DOC_2 357
#define OUT_PAPER_COUNTERPART 358

// A plain option: key, value and display text. Its layout is that of natural
// alignment, but rows also stand in lists of 145-, 146- and 241-byte rows,
// every other one at an odd address: the row is packed so that it is read
// soundly wherever it lies.
#pragma pack(push, 1)
struct OptionValueRow {
  uint32_t dwSize;
  char szKey[OPTION_KEY_SIZE];
  int32_t nValue;
  int32_t bDisabled;  // set by the constraint engine; 0 after loading
  int16_t nIcon;
  WCHAR szText[48];
  uint16_t : 16;  // the row's last two bytes, unused
};
#pragma pack(pop)

// An option with a short display text and the text sent to the device.
struct OptionTextRow {
  uint32_t dwSize;
  char szKey[OPTION_KEY_SIZE];
  int32_t nValue;
  int32_t bDisabled;
  int16_t nIcon;
  WCHAR szText[32];
  char szDeviceText[128];
};

// An option with a long display text and the text sent to the device.
struct OptionWideTextRow {
  uint32_t dwSize;
  char szKey[OPTION_KEY_SIZE];
  int32_t nValue;
  int32_t bDisabled;
  int16_t nIcon;
  WCHAR szText[48];
  char szDeviceText[128];
};

// A staple or hole-punch position; the start-up fills the positions from a
// built-in table on models without four-edge binding.
struct FinishPositionRow {
  uint32_t dwSize;
  char szKey[OPTION_KEY_SIZE];
  int32_t nValue;
  int32_t bDisabled;
  int16_t nIcon;
  WCHAR szText[32];
  char szDeviceText[128];
  int32_t Positions[12];  // per binding side 15, 16, 17: {alternative available, code, alternative, code}
};

// An input tray; the value is the tray id (the DEVMODE paper source).
struct InTrayRow {
  uint32_t dwSize;
  char szKey[OPTION_KEY_SIZE];
  int32_t nValue;
  int32_t bDisabled;
  int16_t nIcon;
  WCHAR szText[32];
  char szDeviceText[128];
  BYTE reserved[16];  // keeps the row at its recorded size of 256 bytes
};

// An input tray of the media-type dialog.
struct TrayMediaRow {
  uint32_t dwSize;
  char szKey[OPTION_KEY_SIZE];
  int32_t nValue;
  int32_t bDisabled;
  int16_t nIcon;
  WCHAR szText[32];
};

// A resolution; the value is the row's index.
struct ResolutionRow {
  uint32_t dwSize;
  char szKey[OPTION_KEY_SIZE];
  int32_t nValue;
  int32_t bDisabled;
  int16_t nIcon;
  WCHAR szText[32];
  int16_t ResoH;
  int16_t ResoV;
  int16_t ResoHV;
  int16_t ResoBit;  // the number in the key from its sixth character on
  int32_t nMark;    // set by the quality page; 0 after loading
};

// A tab paper; the value is its paper id.
struct TabPaperSizeRow {
  uint32_t dwSize;
  char szKey[OPTION_KEY_SIZE];
  int32_t nValue;
  int32_t bDisabled;
  int16_t nIcon;
  WCHAR szText[48];
  int32_t nWidth;
  int32_t nHeight;
  int32_t nTabOffset;  // horizontal tab offset
};

// A collation choice.
struct CollateRow {
  uint32_t dwSize;
  char szKey[OPTION_KEY_SIZE];
  int32_t nValue;
  int32_t bDisabled;
  int16_t nIcon;
  int32_t nSecondValue;
  char szTextA[64];
  char szTextB[64];
};

// An output paper size; the value is its paper id.
struct OutPaperSizeRow {
  uint32_t dwSize;
  char szKey[OPTION_KEY_SIZE];
  int32_t nValue;
  int32_t bDisabled;
  int16_t nIcon;
  WCHAR szText[48];
  WCHAR szTextCopy[48];
  WCHAR szSecondText[48];
  WCHAR szSecondTextCopy[48];
  int32_t Values[2];
};

// A paper size of the model; the value is its paper id. Lengths in 0.1 mm.
struct PaperSizeRow {
  uint32_t dwSize;
  char szKey[OPTION_KEY_SIZE];
  int32_t nValue;
  int32_t bDisabled;
  int16_t nIcon;
  WCHAR szText[48];
  WCHAR szTextCopy[48];
  WCHAR szSecondText[48];
  WCHAR szSecondTextCopy[48];
  char szDeviceText[128];  // the printer's media name
  int32_t nWidth;
  int32_t nLength;
  int32_t bTriples;
  int32_t Triples[6][3];  // {resolution, width in pixels, length in pixels}; resolution 0 ends them
  int32_t bPair;
  int32_t Pair[2];
  int32_t Margins[4];   // left, top, right, bottom
  int32_t Areas[6][5];  // {resolution, left, top, right, bottom margin in pixels}
  int32_t Extents[4];
  int32_t bMargins;
  int32_t bAreas;
  int32_t bExtents;
  int32_t Values[2];     // [0] the binding-edge value, [1] print position allowed
  int32_t bCounterpart;  // name, values and text all given
  char szCounterpartName[32];
  int32_t CounterpartValues[3];
  char szCounterpartText[128];
};

// Every row type carries the common fields where OptionValueRow has them.
#define OPTION_ROW_COMMON_LAYOUT(T)                                                                 \
  static_assert(offsetof(T, dwSize) == 0 && offsetof(T, szKey) == 4 && offsetof(T, nValue) == 36 && \
                offsetof(T, bDisabled) == 40 && offsetof(T, nIcon) == 44)
OPTION_ROW_COMMON_LAYOUT(OptionValueRow);
OPTION_ROW_COMMON_LAYOUT(OptionTextRow);
OPTION_ROW_COMMON_LAYOUT(OptionWideTextRow);
OPTION_ROW_COMMON_LAYOUT(FinishPositionRow);
OPTION_ROW_COMMON_LAYOUT(InTrayRow);
OPTION_ROW_COMMON_LAYOUT(TrayMediaRow);
OPTION_ROW_COMMON_LAYOUT(ResolutionRow);
OPTION_ROW_COMMON_LAYOUT(TabPaperSizeRow);
OPTION_ROW_COMMON_LAYOUT(CollateRow);
OPTION_ROW_COMMON_LAYOUT(OutPaperSizeRow);
OPTION_ROW_COMMON_LAYOUT(PaperSizeRow);
#undef OPTION_ROW_COMMON_LAYOUT
static_assert(sizeof(OptionValueRow) == OPTION_VALUE_ROW_SIZE && offsetof(OptionValueRow, szText) == 46);
static_assert(sizeof(OptionTextRow) == OPTION_TEXT_ROW_SIZE && offsetof(OptionTextRow, szDeviceText) == 110);
static_assert(sizeof(OptionWideTextRow) == OPTION_WIDE_TEXT_ROW_SIZE &&
              offsetof(OptionWideTextRow, szDeviceText) == 142);
static_assert(sizeof(FinishPositionRow) == FINISH_POSITION_ROW_SIZE && offsetof(FinishPositionRow, Positions) == 240);
static_assert(sizeof(InTrayRow) == IN_TRAY_ROW_SIZE && offsetof(InTrayRow, szDeviceText) == 110);
static_assert(sizeof(TrayMediaRow) == TRAY_MEDIA_ROW_SIZE && offsetof(TrayMediaRow, szText) == 46);
static_assert(sizeof(ResolutionRow) == RESOLUTION_ROW_SIZE && offsetof(ResolutionRow, ResoH) == 110 &&
              offsetof(ResolutionRow, nMark) == 120);
static_assert(sizeof(TabPaperSizeRow) == TAB_PAPER_SIZE_ROW_SIZE && offsetof(TabPaperSizeRow, nWidth) == 144);
static_assert(sizeof(CollateRow) == COLLATE_ROW_SIZE && offsetof(CollateRow, nSecondValue) == 48 &&
              offsetof(CollateRow, szTextB) == 116);
static_assert(sizeof(OutPaperSizeRow) == OUT_PAPER_SIZE_ROW_SIZE && offsetof(OutPaperSizeRow, Values) == 432);
static_assert(sizeof(PaperSizeRow) == PAPER_SIZE_ROW_SIZE && offsetof(PaperSizeRow, szDeviceText) == 430 &&
              offsetof(PaperSizeRow, nWidth) == 560 && offsetof(PaperSizeRow, Triples) == 572 &&
              offsetof(PaperSizeRow, Margins) == 656 && offsetof(PaperSizeRow, Areas) == 672 &&
              offsetof(PaperSizeRow, Extents) == 792 && offsetof(PaperSizeRow, Values) == 820 &&
              offsetof(PaperSizeRow, bCounterpart) == 828 && offsetof(PaperSizeRow, szCounterpartText) == 876);

// The tray features whose sections choose an input tray, in the column order
// of the input-tray table; each has its bit in Dev_ReadTrayList.
enum TrayFeature {
  TRAY_FEATURE_FCOVER,          // "FCoverTray", bit 1
  TRAY_FEATURE_BCOVER,          // "BCoverTray", bit 2
  TRAY_FEATURE_SEPARATE_PAGE,   // "SeparatePageTray", bit 4
  TRAY_FEATURE_OHP_INTERLEAVE,  // "OHPIntTray", bit 8
  TRAY_FEATURE_PI_FRONT,        // "PIFrontCover", bit 16
  TRAY_FEATURE_PI_BACK,         // "PIBackCover", bit 32
  TRAY_FEATURE_PER_PAGE,        // "PerPageListPaperSrc", bit 64
  TRAY_FEATURE_COUNT
};

// One input tray of the built-in table: its key, its tray id, the device text
// that ALL_InTray gives it, and its alias key in each tray feature's section
// (empty: the tray is not offered there).
struct InputTrayEntry {
  char szKey[32];
  int16_t nTrayId;
  char szDeviceText[128];
  char szAlias[TRAY_FEATURE_COUNT][32];
};

// The built-in input-tray table, ended by a row with an empty key. The
// ALL_InTray section completes it (tray ids and device texts) while the
// model is built.
extern InputTrayEntry InputTrayTable[];
// Puts the input-tray table back to its built-in contents.
void Dev_ResetInputTrayTable();

// The binding edges of MFP models: AutoBinding 14, LeftBinding 15,
// RightBinding 16, TopBinding 17, ended by an empty row.
extern const OptionValueRow BindingEdgeMfpTable[];

// List readers: each fills its field of the model from its section; a
// missing section leaves the list null, a null model does nothing.
void Dev_ReadNmeDensity(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadPaperSizes(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadOutPaperSizes(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadMediaTypes(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadInTrays(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadAllInTrays(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadTrayMediaTypes(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadOutputTrays(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadMediaWeights(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadMediaColors(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadResolutions(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadCombinations(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadFoldings(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadHolePunches(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadOutputOrders(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadPerPagePrintTypes(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadMediaPrePunched(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadStaples(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadPerPageStaples(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadProfLocations(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadOvlFormLocations(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadOutputMethods(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadTabPaperSizes(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadCollates(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadOhpInterleaves(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadPaperArrangements(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadSmoothingLevels(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadThinningLevels(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadBindingEdgesMfp(XdtFile *pFile, DeviceModel *pModel);

// Reads the item-list section named after a tray feature ("FCoverTray" ...)
// into the model's list of that feature's bit (1, 2, 4, 8, 16, 32 or 64).
void Dev_ReadTrayList(XdtFile *pFile, DeviceModel *pModel, LPCSTR pszFeature, DWORD dwBit);

// 1 and the tray id when the key is the alias of an input tray in the
// feature's column; 0 otherwise (also for an unknown feature), out untouched.
int Dev_ParseTrayKeyword(LPCSTR pszFeature, LPCSTR pszKey, int16_t *pnTrayId);

// The paper row with this id, or null.
PaperSizeRow *Dev_FindPaperSize(const DeviceModel *pModel, int32_t nPaperId);

// The id of the paper whose counterpart is the given paper: user-defined,
// custom and form ids come back unchanged; 0 when there is none.
int32_t Dev_FindCounterpartPaper(const DeviceModel *pModel, int32_t nPaperId);

// The paper the output uses: the document's paper for the output ids 356 and
// 357, its counterpart (or itself without one) for 358, else the output id.
int32_t Dev_GetEffectiveOutPaperSize(const DeviceModel *pModel, int32_t nDocPaperId, int32_t nOutPaperId);
