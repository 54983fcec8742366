// The feature table: one run-time row per constrained control, built at
// start-up from the feature control table and the device options, joined at
// every constraint pass to the settings being edited.
#pragma once

#include <cstdint>

#include <win/windows.h>

#include "devdmode.h"
#include "device_model.h"
#include "device_options.h"
#include "feature_controls.h"
#include "oemdev.h"

// Value types of a bound setting.
enum FeatureValueType : int32_t {
  CST_TYPE_INT32 = 3,      // also 1, 2, 7, 8
  CST_TYPE_UINT8 = 4,
  CST_TYPE_INT16 = 5,
  CST_TYPE_UINT16 = 6,
  CST_TYPE_OPTION = 8,     // 32-bit: a device option's value index, a custom paper's size
  CST_TYPE_INT8 = 9,
  CST_TYPE_READ_ONLY = 10, // 32-bit, read but never written
};

// Codes of an option index or value that names no list row.
#define CST_NO_VALUE 0xFFFC       // value of an empty option keyword
#define CST_EMPTY_OPTION 0xFFFD   // index of an empty option keyword
#define CST_NO_LIST 0xFFFE        // value of a row without a list
#define CST_NO_OPTION 0xFFFF      // index of a keyword the list lacks; no row
#define CST_DEFAULT_PAPER 0xFFEF  // index of "DefaultPaper"

struct FeatureRow {
  int32_t nControl;
  int32_t Related[CST_MAX_RELATED];
  int32_t nStopIcon;  // 0 without one, or when the device lacks the feature
  int32_t Dialogs[CST_MAX_DIALOGS];
  int32_t nKind;
  WCHAR szFeature[CST_ANSI_KEYWORD_SIZE];
  WCHAR szItem[CST_ANSI_KEYWORD_SIZE];
  int32_t bDeviceOption;  // made from a device option
  int32_t bDeviceList;
  void *pValue;  // the bound setting; null when unbound
  int32_t nValueType;
  int32_t nPending;  // the value a change rule wants; -1 for none
  int32_t bDisabled;
  int32_t bPrinterWide;
  OptionValueRow *pOptions;
  OptionValueRow *pOwnOptions;  // a check box's own copy of the Off/On list, freed with the table
};

// Rows found while building (0 when absent: row 0 is never one of them).
struct FeatureRememberedRows {
  int32_t nPaperSize, nOutPaperSize, nResolution, nStapleOp, nHolePunchOp, nUserPaperWidth, nUserPaperLength,
      nOutUserPaperWidth, nOutUserPaperLength, nColAdjSmoothing, nHeaderFooter;
  int32_t nBindingEdge;  // found by control on first need; -1 until then
  int32_t nOhpInterleave;
};

// The module's table (null when none) and its rows before the end row.
extern FeatureRow *g_pFeatureRows;
extern int32_t g_nFeatureRows;
extern FeatureRememberedRows g_FeatureRemembered;

// Builds the rows from the static entries, one row per device option in
// place of the "OptionSetting" entry; null when memory is short.
FeatureRow *Cst_BuildFeatureTable(const FeatureControlEntry *pEntries, const DeviceOptionRow *pOptions,
                                  const DeviceModel *pModel);
void Cst_FreeFeatureRows(FeatureRow *pRows);

// Re-keys the binding-edge row: 1 when done, 0 for a keyword that is none of
// the three.
int Cst_SetBindingEdgeFeature(LPCSTR pszKeyword);
// Chooses the binding-edge keyword for a settings record: 1, or 0 for null.
int Cst_SelectBindingEdgeFeature(const OEMDEV *pRecord);
// The keyword the binding-edge row carries now.
LPCSTR Cst_GetBindingEdgeKeyword();

// One binding pass: every row's value pointer, type and printer-wide flag for
// the settings being edited (pRecord null in device-option mode).
void Cst_BindFeatureValues(HWND hWnd, WORD wControl, FeatureRow *pRows, OEMDEV *pRecord, DevOption *pDevOption,
                           void *pWorkArea, const DeviceOptionRow *pOptions);

// The first row the keywords name; -1 when none.
int Cst_FindFeatureRow(const FeatureRow *pRows, LPCWSTR pszFeature, LPCWSTR pszOption, const DeviceModel *pModel);

// Cst_FindFeatureRow for many keywords over one table: the rows are indexed
// once by the first unit of their keyword, so that a lookup compares only
// the rows that can match. Valid while the table and its keywords stay as
// they are (the binding of the rules, done at once).
class FeatureRowFinder {
 public:
  FeatureRowFinder(const FeatureRow *pRows, const DeviceModel *pModel);
  ~FeatureRowFinder();
  FeatureRowFinder(const FeatureRowFinder &) = delete;
  FeatureRowFinder &operator=(const FeatureRowFinder &) = delete;
  int find(LPCWSTR pszFeature, LPCWSTR pszOption) const;

 private:
  static constexpr int kBuckets = 128;  // keywords starting with another unit are looked up row by row
  const FeatureRow *m_pRows;
  const DeviceModel *m_pModel;
  int32_t m_start[kBuckets + 1] = {};  // bucket u holds m_pOrder[m_start[u] .. m_start[u + 1])
  int32_t *m_pOrder = nullptr;         // null: not indexed (no table, or no memory)
};
// The row of a changed control on the given window, or CST_NO_OPTION.
int Cst_FindChangedFeatureRow(HWND hWnd, WORD wControl);

int Cst_OptionIndexOf(LPCWSTR pszOption, const FeatureRow *pRow);
int Cst_OptionValueAt(const FeatureRow *pRow, int nIndex);

int Cst_ReadFeatureValue(const void *pValue, const FeatureRow *pRow);
void Cst_WriteFeatureValue(const FeatureRow *pRow, void *pValue, int nValue);

// The option row of a feature's list, both keys without regard to case.
OptionValueRow *Cst_FindOptionRow(LPCSTR pszFeature, LPCSTR pszKey);
// Enables or disables a control as its feature row allows; 1 when enabled.
int Cst_EnableControlByFeature(HWND hWnd, int nDialog, int nControl, const FeatureRow *pRows, BOOL bEnable);

// The media dialog that is open: the Paper Setting dialog edits one tray's
// media (MEDIA_DIALOG_PAPER_SETTING), the automatic-tray dialog the media of
// the automatic selection (MEDIA_DIALOG_AUTO_TRAY), which the media features
// then bind to; 0 while neither is open. The dialogs set it.
#define MEDIA_DIALOG_AUTO_TRAY 1
#define MEDIA_DIALOG_PAPER_SETTING 2
extern int32_t g_MediaDialogMode;

// The device-option index of the current pass (-1 in document mode), which
// the changed-row lookup reads.
extern int32_t g_nCstDeviceOptionIndex;
