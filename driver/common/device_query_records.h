// Records the device-dependent library's query exports fill for their
// callers (the user-interface library and the printer interface). The caller
// builds the array and sets each record's key; the query writes the answer.
// Layouts are the same in the 32-bit and the 64-bit builds.
#pragma once

#include <cstddef>
#include <cstdint>

#include <win/windows.h>

#define DEVICE_QUERY_KEY_SIZE 32

// One installable option: the caller names the option key ("OpInTray3"), the
// query writes its value key ("EnaOpInTray3"), or leaves it empty.
struct OptionQueryRecord {
  char szFeature[DEVICE_QUERY_KEY_SIZE];
  char szOption[DEVICE_QUERY_KEY_SIZE];
};
static_assert(sizeof(OptionQueryRecord) == 64 && offsetof(OptionQueryRecord, szOption) == 32);

// One consumable: the caller names the item; the query writes its kind, its
// value (percent for kind 1, a state code for kind 2) and its colour.
struct ConsumableRecord {
  char szItem[DEVICE_QUERY_KEY_SIZE];
  int32_t nKind;
  int32_t nValue;
  COLORREF crColor;
};
static_assert(sizeof(ConsumableRecord) == 44 && offsetof(ConsumableRecord, nValue) == 36 &&
              offsetof(ConsumableRecord, crColor) == 40);

// The media loaded in one input tray: the caller names the tray key
// ("InTray2"); the query writes the six media-list keys and whether they are
// valid.
struct TrayStatusRecord {
  char szTray[DEVICE_QUERY_KEY_SIZE];
  char szSize[DEVICE_QUERY_KEY_SIZE];
  char szOrient[DEVICE_QUERY_KEY_SIZE];
  char szMediaType[DEVICE_QUERY_KEY_SIZE];
  char szWeight[DEVICE_QUERY_KEY_SIZE];
  char szColor[DEVICE_QUERY_KEY_SIZE];
  char szHole[DEVICE_QUERY_KEY_SIZE];
  int32_t nValid;
};
static_assert(sizeof(TrayStatusRecord) == 228 && offsetof(TrayStatusRecord, szSize) == 32 &&
              offsetof(TrayStatusRecord, szHole) == 192 && offsetof(TrayStatusRecord, nValid) == 224);

// Last errors of the device queries beyond the system's own codes (bit 29 set:
// the application's). A query that passed its deadline fails with
// ERROR_TIMEOUT.
#define DEVICE_QUERY_ERROR_NO_COMMUNITY 0x20000001  // no valid SNMP community configured: nothing was sent
#define DEVICE_QUERY_ERROR_TOO_MANY_ROWS 0x20000002 // a table walk passed DEVICE_QUERY_WALK_ROWS rows
#define DEVICE_QUERY_ERROR_REPEATED_ROW 0x20000003  // the agent answered a row it had answered before
// The most rows the overlay and profile walks read (a printer stores a few
// dozen forms and profiles).
#define DEVICE_QUERY_WALK_ROWS 256

// Consumable kinds and state codes.
#define CONSUMABLE_KIND_CAPTION 0
#define CONSUMABLE_KIND_LEVEL 1    // nValue: percent 0..100
#define CONSUMABLE_KIND_STATE 2    // nValue: a CONSUMABLE_STATE_* code
#define CONSUMABLE_KIND_ABSENT 3
#define CONSUMABLE_KIND_END 999    // ends the item table
#define CONSUMABLE_STATE_EMPTY 1
#define CONSUMABLE_STATE_NEAR_EMPTY 2
#define CONSUMABLE_STATE_NEAR_FULL 3
#define CONSUMABLE_STATE_FULL 4
#define CONSUMABLE_STATE_READY 5

// A row of the library's consumable item table (GET_MrkSupItemList).
struct ConsumableItem {
  char szItem[DEVICE_QUERY_KEY_SIZE];
  int32_t nKind;
  int32_t bCaptionMark;  // the consumables display indents the item's caption
  int32_t bWaste;        // a state item that fills up rather than runs out
  char szSuffix[DEVICE_QUERY_KEY_SIZE];  // instance of the supply objects, "" for none
  COLORREF crColor;
};
static_assert(sizeof(ConsumableItem) == 80 && offsetof(ConsumableItem, szSuffix) == 44);

// The lists the library allocates in one block each (the header, then the
// entries) and the caller frees with MIB_FreeOverlayInfo / MIB_FreeProfileInfo.
#define SNMP_LIST_NAME_SIZE 128
struct SnmpOverlayEntry {
  char szName[SNMP_LIST_NAME_SIZE];
  char szText2[SNMP_LIST_NAME_SIZE];
  char szLocation[DEVICE_QUERY_KEY_SIZE];
};
static_assert(sizeof(SnmpOverlayEntry) == 288);

struct SnmpOverlayList {
  uint32_t nCount;
  SnmpOverlayEntry *pEntries;
};

struct SnmpProfileEntry {
  char szName[SNMP_LIST_NAME_SIZE];
  char szText2[SNMP_LIST_NAME_SIZE];
  char szLocation[DEVICE_QUERY_KEY_SIZE];
  int32_t nColorSpace;
};
static_assert(sizeof(SnmpProfileEntry) == 292);

// Profile classes: 1 RGB source, 2 simulation, 3 destination.
#define SNMP_PROFILE_CLASSES 3
struct SnmpProfileClass {
  uint32_t nCount;
  SnmpProfileEntry *pEntries;
};
// The three classes' headers, then the entries of class 1, 2 and 3.
struct SnmpProfileList {
  SnmpProfileClass Classes[SNMP_PROFILE_CLASSES];
};
