// The printer's custom papers: the printer data value "CustomPaperData" that
// the custom-paper dialog of the printer's settings writes, and the test of
// whether a print-server form or custom size may serve as a paper size.
#pragma once

#include <win/windows.h>
#include <win/winspool.h>

#include "device_model.h"

#define CUSTOM_PAPER_VALUE_NAME u"CustomPaperData"
#define CUSTOM_PAPER_MAX_ENTRIES 10
#define CUSTOM_PAPER_NAME_CCH 20

#pragma pack(push, 1)

// One custom paper; lengths in thousandths of a millimetre, like a form.
struct CustomPaperEntry {
  WCHAR szName[CUSTOM_PAPER_NAME_CCH];  // at most 19 characters, terminated
  int32_t nWidth;
  int32_t nLength;
  int32_t nImageLeft;    // printable area, from the left paper edge
  int32_t nImageTop;     // from the top paper edge
  int32_t nImageRight;   // from the left paper edge
  int32_t nImageBottom;  // from the top paper edge
  int16_t nPaperId;      // 512 to 522, unique within the list
  int16_t nUnit;         // display unit: 0 millimetres, 1 inches
};
static_assert(sizeof(CustomPaperEntry) == 68);
static_assert(offsetof(CustomPaperEntry, nWidth) == 40 && offsetof(CustomPaperEntry, nLength) == 44);
static_assert(offsetof(CustomPaperEntry, nImageLeft) == 48 && offsetof(CustomPaperEntry, nImageBottom) == 60);
static_assert(offsetof(CustomPaperEntry, nPaperId) == 64 && offsetof(CustomPaperEntry, nUnit) == 66);

// The stored value: a count and ten entries; entries beyond the count are zero.
struct CustomPaperData {
  int16_t nCount;  // 0 to 10
  CustomPaperEntry Entries[CUSTOM_PAPER_MAX_ENTRIES];
};
static_assert(sizeof(CustomPaperData) == 682);
static_assert(offsetof(CustomPaperData, Entries) == 2);

#pragma pack(pop)

// A row of the sheet's document and output paper-size lists: an option row
// with the paper's size and margins in tenths of a millimetre behind it.
#define PAPER_SIZE_OPTION_ROW_SIZE 180
struct PaperSizeOptionRow {
  OptionValueRow Row;  // dwSize PAPER_SIZE_OPTION_ROW_SIZE; value the paper id
  int32_t nPaperId;
  int32_t nWidth;
  int32_t nLength;
  int32_t Margins[4];  // left, top, right, bottom
  int16_t nUnit;       // a custom entry's display unit
  int32_t bInCustomRange;  // a server form within the custom ranges
};
static_assert(sizeof(PaperSizeOptionRow) == PAPER_SIZE_OPTION_ROW_SIZE && offsetof(PaperSizeOptionRow, nPaperId) == 144 &&
              offsetof(PaperSizeOptionRow, nWidth) == 148 && offsetof(PaperSizeOptionRow, nUnit) == 172 &&
              offsetof(PaperSizeOptionRow, bInCustomRange) == 176);

// Clears the buffer and reads "CustomPaperData" (at most 682 bytes) into it;
// 1 when the read succeeded. The count is brought within what was received:
// never above 10, never beyond the entries the value holds whole, never
// negative, so that no reader looks past the entries it was given.
BOOL Page_ReadCustomPaperData(HANDLE hPrinter, CustomPaperData *pData);

// The number of entries of an image that may be read: its count kept within
// 0..10 (0 for a null image).
int Page_GetCustomPaperCount(const CustomPaperData *pData);

// Whether a form may serve as a paper size of the library's model
// (g_pDeviceModel): its size (0.001 mm) lies within the model's user-paper
// width and length ranges (times 100) or equals a model paper row's size
// (times 100); it is not wider than long on a model with
// Paper_L_LargerThan_W; its name is neither a model paper row's display text
// nor the name of a custom paper of pData (may be null); names are compared
// exactly. *pbInRange (may be null) is 1 when the size lay within the ranges.
// Without a model or a form nothing is valid.
BOOL Page_ValidateCustomPaper(const CustomPaperData *pData, const FORM_INFO_1W *pForm, BOOL *pbInRange);
