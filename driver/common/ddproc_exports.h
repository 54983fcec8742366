// Exports of the device-dependent library TAVLIN_D.DLL that the
// user-interface library binds by name at process attach, in binding order,
// and the procedure types of those it calls. A missing library or name
// leaves its slot null; callers test the slot and skip their step.
#pragma once

#include <cstddef>
#include <cstdint>

#include <win/windows.h>

#include "devdmode.h"
#include "device_model.h"
#include "device_options.h"
#include "device_query_records.h"
#include "oemdev.h"

#define DDPROC_SLOT_COUNT 26

// The names of the slots, in binding order.
#define DDPROC_SLOT_NAMES                                                                                             \
  "DrawPrinterView", "MIB_IsAccessOK", "MIB_IsModelOK", "MIB_OptionRequest", "MIB_MrkSupRequest",                     \
      "MIB_OverlayRequest", "MIB_FreeOverlayInfo", "MIB_ProfileRequest", "MIB_FreeProfileInfo", "GET_MrkSupItemList", \
      "DrawLogoImage", "DrawLogoVersionTab", "DDProc_DeviceCapabilities", "DDProc_DlgProc",                           \
      "DDProc_FeatureNameItemTable", "DDProc_FeatureNameValuePtr", "DDProc_GetPrinterIPAddress",                      \
      "DDProc_OptionRequest", "DDProc_InputTrayStatus", "DDProc_IsEnableBdcLib", "DDProc_IsCommunicateDevice",        \
      "DDProc_GetPrinterStatus_USB", "DDProc_DeletePrinterStatus_USB", "DDProc_IsSupportModel_USB",                   \
      "DDProc_OptionRequest_USB", "DDProc_InputTrayStatus_USB"

// Slot numbers (0-based) of the procedures called so far.
#define DDPROC_SLOT_DRAW_PRINTER_VIEW 0
#define DDPROC_SLOT_MIB_IS_MODEL_OK 2
#define DDPROC_SLOT_MIB_MRK_SUP_REQUEST 4
#define DDPROC_SLOT_MIB_PROFILE_REQUEST 7
#define DDPROC_SLOT_MIB_FREE_PROFILE_INFO 8
#define DDPROC_SLOT_GET_MRK_SUP_ITEM_LIST 9
#define DDPROC_SLOT_DRAW_LOGO_IMAGE 10
#define DDPROC_SLOT_DRAW_LOGO_VERSION_TAB 11
#define DDPROC_SLOT_DEVICE_CAPABILITIES 12
#define DDPROC_SLOT_DLG_PROC 13
#define DDPROC_SLOT_OPTION_REQUEST 17
#define DDPROC_SLOT_INPUT_TRAY_STATUS 18
#define DDPROC_SLOT_IS_ENABLE_BDC_LIB 19
#define DDPROC_SLOT_IS_COMMUNICATE_DEVICE 20
#define DDPROC_SLOT_GET_PRINTER_STATUS_USB 21
#define DDPROC_SLOT_DELETE_PRINTER_STATUS_USB 22
#define DDPROC_SLOT_IS_SUPPORT_MODEL_USB 23
#define DDPROC_SLOT_OPTION_REQUEST_USB 24
#define DDPROC_SLOT_INPUT_TRAY_STATUS_USB 25

#define PRINTER_VIEW_TRAY_KEY_SIZE 32
#define PRINTER_VIEW_FLAGS 17

// What the pages pass to DrawPrinterView: the installed options, the
// selected tray and output bin and the folding choices. Its fields follow
// each other without gaps in both builds of the device-dependent library.
#pragma pack(push, 1)
struct PrinterViewRequest {
  uint8_t bDocument;                  // 1 on the document pages, 0 on the printer pages
  const DeviceOptionRow *pOptionTable;
  const DevOption *pDevOption;        // the current value index of each device option
  char szTrayKey[PRINTER_VIEW_TRAY_KEY_SIZE];  // the selected input tray's key, "" when none
  // Output bins 258, 271, 272, 274, 276, 273, 275, 277, 278, 279, 280, 281
  // selected; centre staple and fold on; two reserved; folding on with mode
  // 3; with mode 5. Each 1 or 0.
  int32_t Flags[PRINTER_VIEW_FLAGS];
};
#pragma pack(pop)
#define PRINTER_VIEW_FLAG_STAPLE_FOLD 12
#define PRINTER_VIEW_FLAG_FOLD_MODE3 15
#define PRINTER_VIEW_FLAG_FOLD_MODE5 16
// The output bin of each of the first twelve flags.
#define PRINTER_VIEW_OUTPUT_BINS {258, 271, 272, 274, 276, 273, 275, 277, 278, 279, 280, 281}
// The same layout with pointers of either width, so that both builds' sizes
// and offsets are checked in each.
#pragma pack(push, 1)
template <typename Pointer>
struct PrinterViewRequestLayout {
  uint8_t bDocument;
  Pointer pOptionTable, pDevOption;
  char szTrayKey[PRINTER_VIEW_TRAY_KEY_SIZE];
  int32_t Flags[PRINTER_VIEW_FLAGS];
};
#pragma pack(pop)
static_assert(sizeof(PrinterViewRequestLayout<uint64_t>) == 117 && sizeof(PrinterViewRequestLayout<uint32_t>) == 109);
static_assert(offsetof(PrinterViewRequestLayout<uint64_t>, pDevOption) == 9 &&
              offsetof(PrinterViewRequestLayout<uint32_t>, pDevOption) == 5);
static_assert(offsetof(PrinterViewRequestLayout<uint64_t>, szTrayKey) == 17 &&
              offsetof(PrinterViewRequestLayout<uint32_t>, szTrayKey) == 9);
static_assert(offsetof(PrinterViewRequestLayout<uint64_t>, Flags) == 49 &&
              offsetof(PrinterViewRequestLayout<uint32_t>, Flags) == 41);
static_assert(offsetof(PrinterViewRequestLayout<uint64_t>, Flags[5]) == 69 &&
              offsetof(PrinterViewRequestLayout<uint32_t>, Flags[16]) == 105);
static_assert(sizeof(PrinterViewRequest) == sizeof(PrinterViewRequestLayout<uintptr_t>) &&
              offsetof(PrinterViewRequest, pDevOption) == offsetof(PrinterViewRequestLayout<uintptr_t>, pDevOption) &&
              offsetof(PrinterViewRequest, szTrayKey) == offsetof(PrinterViewRequestLayout<uintptr_t>, szTrayKey) &&
              offsetof(PrinterViewRequest, Flags) == offsetof(PrinterViewRequestLayout<uintptr_t>, Flags));

// DrawPrinterView (context, rectangle, request) -> the result of its last
// drawing call, which callers ignore: the printer with its installed options.
typedef BOOL (*PFN_DrawPrinterView)(HDC hdc, const RECT *pRect, const PrinterViewRequest *pRequest);

// DDProc_SetViewTrace (listing procedure or null, its context): while set,
// the printer picture writes each of its drawing steps as one line (bitmap
// number, place, raster operation) to it; the calling thread's only.
typedef void (*PFN_ViewTrace)(void *pContext, LPCSTR pszLine);
typedef void (*PFN_DDProc_SetViewTrace)(PFN_ViewTrace pfnTrace, void *pContext);

// DDProc_DeviceCapabilities (device model, device-option table, OEMDEV (not
// read), the printer's device-option values, capability index, output or
// null, out result) -> 1 when it answered and wrote *pdwResult, 0 for every
// index it does not answer. It answers DC_BINS, DC_BINNAMES, DC_DUPLEX and
// DC_STAPLE from the installed options.
typedef BOOL (*PFN_DDProc_DeviceCapabilities)(const DeviceModel *pModel, const DeviceOptionRow *pOptionTable,
                                              const OEMDEV *pOemDev, const DevOption *pDevOption, WORD wCapability,
                                              void *pOutput, DWORD *pdwResult);

// DrawLogoImage (paint context, page, client rectangle, logo number): the
// page's logo, at WM_PAINT of the pages that show one.
typedef BOOL (*PFN_DrawLogoImage)(HDC hdc, HWND hPage, const RECT *pRect, int nLogo);
// DrawLogoVersionTab (paint context, window (not read), centre x, centre y):
// the logo of the Version page and dialog, centred on the point.
typedef BOOL (*PFN_DrawLogoVersionTab)(HDC hdc, HWND hWnd, int x, int y);
// DDProc_DlgProc (page template id, window, message, wParam, lParam, handled
// flag preset to 0): when it sets the flag, its result is the page's and the
// page does nothing else with the message.
typedef INT_PTR (*PFN_DDProc_DlgProc)(int nTemplateId, HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                      BOOL *pbHandled);

// The USB status query. The status list is opaque to callers: they hand it to
// the other USB exports and free it with DDProc_DeletePrinterStatus_USB.
struct UsbStatusList;
typedef UsbStatusList *(*PFN_DDProc_GetPrinterStatus_USB)(HANDLE hPrinter);
typedef void (*PFN_DDProc_DeletePrinterStatus_USB)(UsbStatusList *pList);
typedef BOOL (*PFN_DDProc_IsSupportModel_USB)(HANDLE hPrinter, const UsbStatusList *pList);
typedef BOOL (*PFN_DDProc_OptionRequest_USB)(HANDLE hPrinter, const UsbStatusList *pList, DWORD cRecords,
                                             OptionQueryRecord *pRecords);
typedef BOOL (*PFN_DDProc_InputTrayStatus_USB)(HANDLE hPrinter, const UsbStatusList *pList, DWORD cRecords,
                                               TrayStatusRecord *pRecords);

// The SNMP query exports (agent: host name or dotted IPv4 address, ANSI,
// optionally followed by ":PORT").
typedef BOOL (*PFN_MIB_IsAccessOK)(LPCSTR pszAgent);
typedef BOOL (*PFN_MIB_IsModelOK)(LPCSTR pszAgent);
typedef BOOL (*PFN_DDProc_IsCommunicateDevice)(LPCSTR pszAgent, int32_t *pbModelOK);
typedef BOOL (*PFN_MIB_OptionRequest)(LPCSTR pszAgent, DWORD nCount, OptionQueryRecord *pRecords);
typedef BOOL (*PFN_MIB_MrkSupRequest)(LPCSTR pszAgent, DWORD nCount, ConsumableRecord *pRecords);
typedef SnmpOverlayList *(*PFN_MIB_OverlayRequest)(LPCSTR pszAgent, int nSelector);
typedef SnmpProfileList *(*PFN_MIB_ProfileRequest)(LPCSTR pszAgent);
typedef void (*PFN_MIB_FreeInfo)(void *pList);
typedef const ConsumableItem *(*PFN_GET_MrkSupItemList)();
typedef BOOL (*PFN_DDProc_InputTrayStatus)(LPCSTR pszAgent, DWORD nCount, TrayStatusRecord *pRecords);
typedef BOOL (*PFN_DDProc_IsEnableBdcLib)(void);
