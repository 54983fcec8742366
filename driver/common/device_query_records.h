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
