// The state of a property sheet in its two forms: UiState, built by the
// printer interface for its own document and printer sheets, and the state a
// core printer driver builds when it hosts the user-interface library's pages
// as its plug-in (primary and secondary form). Both begin with a form byte (0
// for UiState), and both carry the per-sheet work area that the pages and
// dialogs of one sheet share. The records are shared by the printer interface,
// the user-interface library and the device-dependent library; the plug-in
// forms are a hosting core driver's, at fixed offsets.
#pragma once

#include <cstddef>
#include <cstdint>

#include <win/windows.h>
#include <win/compstui.h>
#include <win/printoem.h>

#include "custom_paper.h"
#include "devdmode.h"
#include "inter_sheet.h"
#include "oemdev.h"

#pragma pack(push, 1)

// The groups of settings that applying a preset restores: one byte per
// group, nonzero restores it, 0 keeps the current values. Indexes RM_*.
struct RestoreMask {
  BYTE byGroup[8];
};
static_assert(sizeof(RestoreMask) == 8);

// The header of a stored preset (and the [DriverInfo]/[EasySetName] contents
// of a settings file); the body, UTF-16LE settings text without byte-order
// mark or terminator, follows it directly in a store.
struct PresetHeader {
  char magic[4];       // "QDES"
  int32_t versionnum;  // 1
  WCHAR szName[32];
  WCHAR szComment[256];
  WCHAR szModel[32];    // the printer's driver name
  WCHAR szVersion[16];  // the driver version text
  WCHAR szSystem[32];
  WCHAR szLanguage[8];
  BYTE RestoreMask[8];  // the bytes of a RestoreMask; never carried in the body
  int16_t nFixed;       // 1: the default preset and factory presets
  int16_t nIconShown;
  int16_t nIconIndex;
  BYTE reserved[2];
  uint32_t cbBody;      // bytes of the body, even
};
static_assert(sizeof(PresetHeader) == 780);
static_assert(offsetof(PresetHeader, szModel) == 584 && offsetof(PresetHeader, szLanguage) == 744);
static_assert(offsetof(PresetHeader, RestoreMask) == 760 && offsetof(PresetHeader, cbBody) == 776);

#pragma pack(pop)

// Groups of a RestoreMask.
#define RM_PAPER 0             // nOrientation, nPaperSize, sizPaper, rcMargin
#define RM_COPIES 1            // nCopies
#define RM_TRAYS 2             // PTInfoAuto, PTInfoEach
#define RM_OVERLAY 3           // the overlay form list
#define RM_INTERSHEET 4        // the ten per-page lists
#define RM_WATERMARK 5         // the private watermarks and the watermark order
#define RM_SHARED_WATERMARK 6  // with RM_WATERMARK, for administrators: the shared watermarks too
#define RM_COLOR_PROFILES 7    // read by nobody

// A preset in memory: one allocation holding the node and, behind it, the
// body (cbBody bytes).
struct PresetNode {
  int32_t bDefault;  // 1 only on a list's default preset
  int32_t bPrivate;  // 1 private, 0 shared or the default preset
  PresetHeader Header;
  WCHAR *pBody;      // the bytes behind the node
  PresetNode *pPrev;
  PresetNode *pNext;
};

// One comment tooltip of the preset drop-down list.
struct PresetTipItem {
  PresetTipItem *pNext;
  int32_t nItem;
  WCHAR *pszComment;  // owned
};

// The drop-down list's comment tooltips.
struct PresetComboTips {
  PresetTipItem *pFirst;
  HWND hList;         // the list control
  HWND hPage;         // its page
  UINT_PTR uTimerId;  // 0: no timer
  HWND hTooltip;
  int32_t nLastIndex; // -1: none
};

// The presets of one property sheet, in list order; the default preset is
// always in it. The bytes of a store's records that could not be read are
// kept, and a save of that store writes them back behind its presets.
struct PresetList {
  PresetNode *pFirst;
  PresetNode *pLast;
  PresetNode *pCurrent;  // the preset the settings equal, or null
  PresetComboTips Tips;
  BYTE *pUnread[2];      // [0] shared store, [1] private store; GlobalAlloc
  DWORD cbUnread[2];
};

// Records that the pages own and the work area only points to.
struct PaperSizeOptionRow;    // the sheet's document and output paper lists
struct PresetList;            // the sheet's presets
struct FormFileList;          // overlay forms on the computer
struct DeviceFormList;        // overlay forms stored on the device
struct WatermarkPreview;      // the Stamp/Composition page's preview
struct FaceList;              // installed font families, once per sheet
struct UsbStatusList;         // the last USB status query of the Configure page
struct ResidentProfileEntry;  // 172-byte colour-profile entries

// The work area sits at four-byte offsets in the plug-in forms, so its
// members, and the records it holds inline, ask no more than four-byte
// alignment.
#pragma pack(push, 4)

// A list of stored watermarks (449-byte records).
struct WatermarkList {
  int32_t nCount;
  BYTE reserved4[4];
  WatermarkRecord *pRecords;  // null: the list is missing
};
static_assert(sizeof(WatermarkList) == 16 && alignof(WatermarkList) == 4);

// An entry of the watermark order shown to the user: which list, and the
// title of the watermark in it.
struct WatermarkOrderEntry {
  int32_t nKind;  // nonzero: the shared list, 0: the per-user list
  WCHAR szName[32];
};
static_assert(sizeof(WatermarkOrderEntry) == 68);

#define WORKAREA_SHARED_WATERMARKS_MAX 30
#define WORKAREA_USER_WATERMARKS_MAX 20
#define WORKAREA_WATERMARK_ORDER_MAX 50
#define WORKAREA_PAGE_LISTS 10
#define WORKAREA_FIT_SIZES 36
#define WORKAREA_CUSTOM_COLORS 16
#define WORKAREA_PRINTER_HOST_SIZE 63  // 62 characters and the terminator

#pragma pack(push, 1)

// Preview override slots: while a page checks a change, the previews draw the
// value from before it. Each slot is a set flag (nonzero: set) and the value
// of the member's width.
struct PreviewSlot8 {
  uint8_t bSet;
  uint8_t value;
};
struct PreviewSlot16 {
  uint8_t bSet;
  int16_t value;
};
struct PreviewSlotSize16 {
  uint8_t bSet;
  OdmSize16 value;
};
struct PreviewSlotSize32 {
  uint8_t bSet;
  OdmSize32 value;
};

// In the order the paper view reads them, then those of the printer view.
struct PreviewOverrides {
  PreviewSlot8 nOrientation;
  PreviewSlot16 nPaperSize;
  PreviewSlot16 nOutPaperSize;
  PreviewSlot8 bNup;
  PreviewSlot8 nNup;
  PreviewSlot8 bLayout;
  PreviewSlot8 nLayoutMode;
  PreviewSlot8 nDuplex;
  PreviewSlot8 nBinding;
  PreviewSlot8 bStaple;
  PreviewSlot8 nStapleMode;
  PreviewSlot8 bPunch;
  PreviewSlot8 nPunchNum;
  PreviewSlotSize16 sizInUserDefPaperMM;
  PreviewSlotSize32 sizInUserDefPaperIN;
  PreviewSlotSize16 sizOutUserDefPaperMM;
  PreviewSlotSize32 sizOutUserDefPaperIN;
  PreviewSlot8 nPageLayout;
  PreviewSlot16 nDefaultSource;  // the tray slot
  PreviewSlot16 nOutBin;
  PreviewSlot8 bCenterStapleFold;
  PreviewSlot8 bFolding;
  PreviewSlot8 nFoldingMode;
};
static_assert(sizeof(PreviewOverrides) == 70);
static_assert(offsetof(PreviewOverrides, nPaperSize) == 2 && offsetof(PreviewOverrides, nOutPaperSize) == 5);
static_assert(offsetof(PreviewOverrides, bNup) == 8 && offsetof(PreviewOverrides, nPunchNum) == 26);
static_assert(offsetof(PreviewOverrides, sizInUserDefPaperMM) == 28 && offsetof(PreviewOverrides, sizInUserDefPaperIN) == 33);
static_assert(offsetof(PreviewOverrides, sizOutUserDefPaperMM) == 42 && offsetof(PreviewOverrides, sizOutUserDefPaperIN) == 47);
static_assert(offsetof(PreviewOverrides, nPageLayout) == 56 && offsetof(PreviewOverrides, nDefaultSource) == 58);
static_assert(offsetof(PreviewOverrides, nOutBin) == 61 && offsetof(PreviewOverrides, nFoldingMode) == 68);

#pragma pack(pop)

// Bits of the work area's flag word, which is also the pages' sub-dialog mode
// and the Overlay page's flag word.
#define WORKAREA_SPIN_ECHO 0x01          // a dialog writes a spin-driven text; the edit's handler clears it
#define WORKAREA_OUTPUT_PAPER 0x06       // bit 1 or 2: the user-defined paper dialog edits the output size
#define WORKAREA_USER_SETTING_JOB 0x08   // the User Setting dialog opened for the job name: its group is locked
#define WORKAREA_USER_SETTING_PASS 0x10  // ... for a missing password: job-name and password groups locked
#define WORKAREA_WATERMARK_SHARED 0x20   // bits 5 and 6: the selected watermark is shared (0x20) or private (0x40)
#define WORKAREA_WATERMARK_PRIVATE 0x40
#define WORKAREA_WATERMARK_SHARING 0x60
#define WORKAREA_ENGINE_REWROTE 0x80     // the constraint engine rewrote a numeric edit itself

// A colour-profile list: a block of 172-byte entries and their count.
struct ProfileList {
  ResidentProfileEntry *pEntries;
  uint32_t nCount;
  BYTE reserved12[4];
};
static_assert(sizeof(ProfileList) == 16 && alignof(ProfileList) == 4);

// The nine profile lists, in this order.
enum WorkAreaProfileList {
  PROFILES_RESIDENT_RGB,
  PROFILES_RESIDENT_SIMULATION,
  PROFILES_RESIDENT_DESTINATION,
  PROFILES_WORKING_RGB,
  PROFILES_WORKING_SIMULATION,
  PROFILES_WORKING_DESTINATION,
  PROFILES_DEVICE_RGB,
  PROFILES_DEVICE_SIMULATION,
  PROFILES_DEVICE_DESTINATION,
  PROFILES_COUNT
};

#define PAGE_WORK_AREA_SIZE 2836

// The per-sheet scratch area: zero when the sheet starts, shared by the pages
// and dialogs of one sheet, reached through Ui_GetPageWorkArea.
struct PageWorkArea {
  // Device queries of the Configure page.
  char szPrinterHost[WORKAREA_PRINTER_HOST_SIZE];  // the printer's address or host name; empty when unknown
  BYTE reserved63;
  int32_t bDeviceQueryOk;       // the sheet's last device query succeeded
  int32_t bDeviceReachable;     // a usable path to the printer was found
  int32_t bDeviceIdentified;    // the printer answered and was identified
  int32_t bEncryptionAcquired;  // the device's encryption setting was read
  int16_t nEncryptionKeySource; // 1 factory default, 2 user defined, 3 unidentified, else 0
  char szDeviceEncryptionKey[21];
  char szEncryptionKey[21];
  int32_t bConfigureApplied;    // the next activation skips the automatic acquisition once
  int32_t bUsbPort;
  BYTE reserved132[4];
  UsbStatusList *pUsbStatus;

  // Previews.
  int32_t bPrinterView;         // the document pages show the printer view
  int32_t bPrinterHostFetched;  // szPrinterHost was fetched for this sheet
  PreviewOverrides Overrides;
  BYTE reserved222[2];

  // Flags of the sheet.
  int32_t ExcelJobCtrl;          // the spreadsheet job-control switch
  BYTE reserved228[4];
  int32_t bLeaveCheck;           // set only while a page handles PSN_KILLACTIVE
  uint32_t dwFlags;              // WORKAREA_* bits
  int32_t bCredentialsLoaded;    // the user's stored credentials were taken once
  int32_t bDeviceStampsValid;    // the device stamp states are valid
  int32_t bMissingUserWarned;    // the missing-user warning ran for this sheet
  uint8_t byDateTimeTarget;      // 1 copy protect, 2 date stamp
  uint8_t byDistNumberTarget;    // 1 copy protect, 2 header/footer
  BYTE reserved254[2];
  uint16_t WatermarkFitSize[WORKAREA_FIT_SIZES];  // one per resolution row

  // The full-text combo subclass.
  WNDPROC pfnComboPrevProc;
  int32_t nComboId;
  BYTE reserved340[4];
  HWND hComboTooltip;

  // Custom papers and the paper-size lists.
  CustomPaperData CustomPaper;          // the printer's "CustomPaperData"
  CustomPaperData CustomPaperSnapshot;  // the stored list when the Custom Paper dialog opened
  int32_t bCustomSpinChanged;
  int32_t bPaperListsInstalled;
  int32_t nDocPaperCount;
  PaperSizeOptionRow *pDocPaperList;
  PaperSizeOptionRow *pOutPaperList;
  int32_t nOutPaperCount;
  BYTE reserved1748[4];

  // The sheet's stores.
  PresetList *pPresetList;
  HWND hStoreSavePage;  // the page that saves the stores on apply
  union {
    FormFileList *pFormFiles;      // soft overlays
    DeviceFormList *pDeviceForms;  // device overlays
  };
  void *pSelectedForm;  // the node shown as selected
  int32_t bFormsChanged;
  BYTE reserved1788[4];
  WatermarkList SharedWatermarks;  // at most WORKAREA_SHARED_WATERMARKS_MAX
  WatermarkList UserWatermarks;    // at most WORKAREA_USER_WATERMARKS_MAX
  int32_t nOrderCount;             // at most WORKAREA_WATERMARK_ORDER_MAX
  BYTE reserved1828[4];
  WatermarkOrderEntry *pOrder;
  WatermarkPreview *pWatermarkPreview;
  FaceList *pFaceList;
  COLORREF CustomColors[WORKAREA_CUSTOM_COLORS];
  InterSheetListData *pPageLists[WORKAREA_PAGE_LISTS];
  ProfileList Profiles[PROFILES_COUNT];

  // The watermark rules of the Stamp/Composition page, for this sheet's
  // printer: whether the user administers it, and the number of built-in
  // watermarks; set when the page starts.
  int32_t bWatermarkAdmin;
  int32_t nBuiltinWatermarks;

  BYTE reserved2152[PAGE_WORK_AREA_SIZE - 2152];
};
#pragma pack(pop)
static_assert(sizeof(PageWorkArea) == PAGE_WORK_AREA_SIZE && alignof(PageWorkArea) == 4);
static_assert(offsetof(PageWorkArea, bDeviceQueryOk) == 64 && offsetof(PageWorkArea, nEncryptionKeySource) == 80);
static_assert(offsetof(PageWorkArea, szDeviceEncryptionKey) == 82 && offsetof(PageWorkArea, szEncryptionKey) == 103);
static_assert(offsetof(PageWorkArea, bConfigureApplied) == 124 && offsetof(PageWorkArea, pUsbStatus) == 136);
static_assert(offsetof(PageWorkArea, bPrinterView) == 144 && offsetof(PageWorkArea, Overrides) == 152);
static_assert(offsetof(PageWorkArea, ExcelJobCtrl) == 224 && offsetof(PageWorkArea, dwFlags) == 236);
static_assert(offsetof(PageWorkArea, byDateTimeTarget) == 252 && offsetof(PageWorkArea, WatermarkFitSize) == 256);
static_assert(offsetof(PageWorkArea, pfnComboPrevProc) == 328 && offsetof(PageWorkArea, hComboTooltip) == 344);
static_assert(offsetof(PageWorkArea, CustomPaper) == 352 && offsetof(PageWorkArea, CustomPaperSnapshot) == 1034);
static_assert(offsetof(PageWorkArea, bCustomSpinChanged) == 1716 && offsetof(PageWorkArea, pDocPaperList) == 1728);
static_assert(offsetof(PageWorkArea, nOutPaperCount) == 1744 && offsetof(PageWorkArea, pPresetList) == 1752);
static_assert(offsetof(PageWorkArea, pFormFiles) == 1768 && offsetof(PageWorkArea, bFormsChanged) == 1784);
static_assert(offsetof(PageWorkArea, SharedWatermarks) == 1792 && offsetof(PageWorkArea, nOrderCount) == 1824);
static_assert(offsetof(PageWorkArea, pOrder) == 1832 && offsetof(PageWorkArea, CustomColors) == 1856);
static_assert(offsetof(PageWorkArea, pPageLists) == 1920 && offsetof(PageWorkArea, Profiles) == 2000);
static_assert(offsetof(PageWorkArea, bWatermarkAdmin) == 2144 && offsetof(PageWorkArea, nBuiltinWatermarks) == 2148);

// The device values acquired when the sheet was built: the option value
// indexes and the tray media entries (the first 480 bytes of DevOption).
struct AcquiredDeviceState {
  int32_t bValid;
  int32_t nCount;
  int32_t nOptionValue[DEVOPTION_MAX_OPTIONS];
  TrayMediaEntry TrayMedia[DEVOPTION_TRAYS];
};
static_assert(sizeof(AcquiredDeviceState) == 744 && offsetof(AcquiredDeviceState, TrayMedia) == 264);

// Sheet kinds.
#define SHEET_KIND_DOCUMENT 0           // a document's own settings
#define SHEET_KIND_DOCUMENT_ADVANCED 1  // a document's settings, DM_ADVANCED
#define SHEET_KIND_PRINTER_DEFAULTS 2   // the printer's default document settings
#define SHEET_KIND_PRINTER 3            // printer properties

#define UI_MAX_PAGES 20
#define UI_PAGE_TITLE_CCH 48
#define UI_PRINTER_NAME_CCH 260
#define UI_USER_NAME_SIZE 81

// Row flags of a page.
#define UI_PAGE_HAS_HELP 0x1
#define UI_PAGE_OWN_MODULE 0x4

struct UiPageRow {
  DLGPROC pfnDlgProc;      // the printer interface's trampoline of the page
  uint32_t dwTemplateId;   // low 16 bits: the dialog template
  HMODULE hModule;         // with UI_PAGE_OWN_MODULE: the library holding the template
  uint32_t dwFlags;        // UI_PAGE_*
  WCHAR szTitle[UI_PAGE_TITLE_CCH];
};

// The printer interface's sheet state, zero when allocated.
struct UiState {
  uint16_t wHostKind;  // 0 document sheet, 0x0100 printer sheet: the first byte is always 0
  UiState *pSelf;
  uint32_t cbState;
  int32_t nPages;
  UiPageRow PageRows[UI_MAX_PAGES];
  HANDLE hPrinter;
  WCHAR szPrinterName[UI_PRINTER_NAME_CCH];
  int32_t bCanChange;
  uint32_t dwMode;      // fMode of the document header; 0 for the printer sheet
  int32_t nSheetKind;   // SHEET_KIND_*
  JobSettings *pWorkSettings;
  JobSettings *pOrigSettings;
  HANDLE hStateHeap;
  JobSettings OrigSettings;
  JobSettings WorkSettings;
  HANDLE CompstuiPages[UI_MAX_PAGES];
  PFNCOMPROPSHEET pfnComPropSheet;
  HANDLE hComPropSheet;
  OEMDEV SnapshotOemDev;
  int32_t bSubDialogOpen;
  OEMDEV DefaultOemDev;
  OEMDEV CancelOemDev;
  uint32_t dwSheetModeFlag;  // never set by the printer interface
  int32_t bPrinterDefaults;  // sheet kinds 2 and 3
  struct PageWorkArea PageWorkArea;
  AcquiredDeviceState AcquiredDevice;
  DevOption DefaultDevOptionBuf;
  UiState *pSelfEnd;
  // The state is never stored, so it may grow at its end.
  char szUserName[UI_USER_NAME_SIZE];  // ANSI, filled by the User Setting dialog
};
static_assert(offsetof(UiState, wHostKind) == 0);

// Form bytes of a sheet state.
#define SHEET_FORM_UI 0            // byte 0 of a UiState
#define PLUGIN_STATE_PRIMARY 1     // byte 1 of a plug-in state
#define PLUGIN_STATE_SECONDARY 2

#pragma pack(push, 4)

// A hosting core driver's primary sheet state (zero when the host builds it).
struct PluginSheetState {
  BYTE byForm;  // nonzero
  BYTE byKind;  // PLUGIN_STATE_PRIMARY
  BYTE reserved2[6];
  ULONG_PTR HostValue1;  // passed back in the apply record
  BYTE reserved16[8];
  ULONG_PTR HostValue2;  // passed back in the apply record
  OEMCUIPPARAM *pCuiParam;
  IPrintOemDriverUI *pDriverUi;
  OEMUIPSPARAM *pUiParam;
  OEMDEV DefaultOemDev;
  OEMDEV CancelOemDev;
  BYTE reserved21224[21408 - 21224];
  int32_t nSheetModeFlag;
  int32_t bApplied;
  BYTE reserved21416[12];
  struct DevOption DevOption;
  struct PageWorkArea PageWorkArea;
  AcquiredDeviceState AcquiredDevice;
  BYTE reserved25976[26944 - 25976];
  OEMDEV SnapshotOemDev;
  int32_t bSubDialogOpen;
};
static_assert(sizeof(PluginSheetState) == 37532);
static_assert(offsetof(PluginSheetState, HostValue1) == 8 && offsetof(PluginSheetState, HostValue2) == 24);
static_assert(offsetof(PluginSheetState, pCuiParam) == 32 && offsetof(PluginSheetState, pDriverUi) == 40);
static_assert(offsetof(PluginSheetState, pUiParam) == 48 && offsetof(PluginSheetState, DefaultOemDev) == 56);
static_assert(offsetof(PluginSheetState, CancelOemDev) == 10640 && offsetof(PluginSheetState, nSheetModeFlag) == 21408);
static_assert(offsetof(PluginSheetState, bApplied) == 21412 && offsetof(PluginSheetState, DevOption) == 21428);
static_assert(offsetof(PluginSheetState, PageWorkArea) == 22396 && offsetof(PluginSheetState, AcquiredDevice) == 25232);
static_assert(offsetof(PluginSheetState, SnapshotOemDev) == 26944 && offsetof(PluginSheetState, bSubDialogOpen) == 37528);

#define PLUGIN_HOST_AREA_SIZE 120

// A secondary state: its own settings, device options and work area; the
// host's objects are its primary's.
struct PluginSheetStateSecondary {
  BYTE byForm;  // nonzero
  BYTE byKind;  // PLUGIN_STATE_SECONDARY
  BYTE reserved2[6];
  HANDLE hPrinter;
  struct DevOption DevOption;
  BYTE reserved984[1952 - 984];
  int32_t nSheetModeFlag;
  int32_t bApplied;
  BYTE reserved1960[4];
  BYTE HostArea[PLUGIN_HOST_AREA_SIZE];  // the host's; its address goes into the apply record
  struct PageWorkArea PageWorkArea;
  BYTE reserved4920[5664 - 4920];
  PluginSheetState *pPrimary;  // may be null
  OEMDEV Settings;
  OEMDEV SnapshotOemDev;
  int32_t bSubDialogOpen;
};
static_assert(sizeof(PluginSheetStateSecondary) == 26844);
static_assert(offsetof(PluginSheetStateSecondary, hPrinter) == 8 && offsetof(PluginSheetStateSecondary, DevOption) == 16);
static_assert(offsetof(PluginSheetStateSecondary, nSheetModeFlag) == 1952);
static_assert(offsetof(PluginSheetStateSecondary, bApplied) == 1956 && offsetof(PluginSheetStateSecondary, HostArea) == 1964);
static_assert(offsetof(PluginSheetStateSecondary, PageWorkArea) == 2084);
static_assert(offsetof(PluginSheetStateSecondary, pPrimary) == 5664 && offsetof(PluginSheetStateSecondary, Settings) == 5672);
static_assert(offsetof(PluginSheetStateSecondary, SnapshotOemDev) == 16256);
static_assert(offsetof(PluginSheetStateSecondary, bSubDialogOpen) == 26840);

#pragma pack(pop)

// What the apply callback hands the host as its UserData.
struct PluginApplyRecord {
  ULONG_PTR HostValue1;       // the primary's
  ULONG_PTR Reserved;         // 0
  OEMUIPSPARAM *pUiParam;     // the primary's
  ULONG_PTR HostValue2;       // the primary's
  DevOption *pDevOption;      // a secondary state's own, else null
  BYTE *pHostArea;            // a secondary state's host area, else null
};
static_assert(sizeof(PluginApplyRecord) == 48 && offsetof(PluginApplyRecord, pDevOption) == 32);
