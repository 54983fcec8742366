// Authentication through a middle server: the description of its input
// controls as the device web-service library gives it (MiddleServerSetting),
// the compact enciphered copy kept per user and printer (value "ControlInfo"
// under "...\<printer>\Middle Server Setting"), and the answers a user gives
// (MiddleServerValue entries of the settings record's MiddleServerValues).
#pragma once

#include <cstddef>
#include <cstdint>

#include <win/windows.h>

#include "oemdev.h"

// Control kinds.
#define MS_KIND_TEXT 1
#define MS_KIND_NUMBER 2
#define MS_KIND_YES_NO 3
#define MS_KIND_DATE 4
#define MS_KIND_FIXED_TEXT 5
#define MS_KIND_LIST 6
#define MS_KIND_MULTI_LIST 7
#define MS_KIND_TEXT_RULE9 9
#define MS_KIND_TEXT_RULE10 10

#define MS_CONTROLS_USED 10   // controls the driver reads
#define MS_CONTROL_SLOTS 100  // control slots of the library's record
#define MS_LIST_ITEMS 20

#pragma pack(push, 1)

struct MiddleServerListItem {
  char szKey[32];
  char szText[128];
  BYTE reserved[8];
};
static_assert(sizeof(MiddleServerListItem) == 168);

// The multiple list of kind 7 (kept, never shown or sent): its names and a
// list like kind 6's.
struct MiddleServerMultiList {
  uint8_t byNameCount;
  char szNames[MS_LIST_ITEMS][32];
  uint8_t byList0;
  uint8_t byItemCount;
  MiddleServerListItem Items[MS_LIST_ITEMS];
};
static_assert(sizeof(MiddleServerMultiList) == 4003);

// Text rules of kinds 9 and 10.
struct MiddleServerTextRule {
  char szDefault[256];
  uint8_t byRule0;
  char szText1[32];
  char szText2[16];
  uint8_t byCharClass;
  uint8_t byMinLength;
  uint8_t byRule3;
};
static_assert(sizeof(MiddleServerTextRule) == 308);

// One control as the library describes it (9,028 bytes); the kind data of
// every kind has its own place.
struct MiddleServerControl {
  uint8_t byNumber;
  char szLabel[64];
  char szExplanation[256];
  char szKey[32];
  uint8_t byDisplayMode;  // 2 hides the control
  uint8_t byRequirement;  // 1 optional, 2 hidden, 3 required, 4 shown disabled
  char szDefaultCode[8];
  uint8_t byKind;
  // kind 1
  char szText[256];
  uint8_t byText0;
  uint8_t byCharClass;  // 2 printable, 3 letters and digits, else any
  uint8_t byMinLength;
  uint8_t byText3;
  // kind 2
  int32_t nDefault;
  uint8_t byNumber0;
  uint8_t byNumber1;
  BYTE reserved630[2];
  int32_t nMinimum;
  int32_t nMaximum;
  // kind 3
  uint8_t byYesNoDefault;
  char szFirstLabel[32];
  char szSecondLabel[32];
  BYTE reserved705;
  // kind 4
  int16_t nYear;
  char szDate[4][8];  // month, day, hour, minute
  char szZoneHours[8];
  char szZoneMinutes[8];
  uint8_t bySubKind;       // 1 date and time, 2 date, 3 time, 4 date, time and zone
  uint8_t byEmptyDashes;   // 1: an empty field shows "--"
  // kind 5
  char szFixedText[256];
  // kind 6
  char szListDefault[32];
  uint8_t byList0;
  uint8_t byItemCount;
  MiddleServerListItem Items[MS_LIST_ITEMS];
  // kind 7 (kept)
  MiddleServerMultiList MultiList;
  // kinds 9 and 10
  MiddleServerTextRule Rule9;
  MiddleServerTextRule Rule10;
  BYTE reserved9027;
};
static_assert(sizeof(MiddleServerControl) == 9028);
static_assert(offsetof(MiddleServerControl, szExplanation) == 65 && offsetof(MiddleServerControl, szKey) == 321);
static_assert(offsetof(MiddleServerControl, byDisplayMode) == 353 && offsetof(MiddleServerControl, byKind) == 363);
static_assert(offsetof(MiddleServerControl, szText) == 364 && offsetof(MiddleServerControl, byCharClass) == 621);
static_assert(offsetof(MiddleServerControl, nDefault) == 624 && offsetof(MiddleServerControl, nMinimum) == 632);
static_assert(offsetof(MiddleServerControl, byYesNoDefault) == 640 && offsetof(MiddleServerControl, szSecondLabel) == 673);
static_assert(offsetof(MiddleServerControl, nYear) == 706 && offsetof(MiddleServerControl, szZoneHours) == 740);
static_assert(offsetof(MiddleServerControl, bySubKind) == 756 && offsetof(MiddleServerControl, szFixedText) == 758);
static_assert(offsetof(MiddleServerControl, szListDefault) == 1014 && offsetof(MiddleServerControl, byItemCount) == 1047);
static_assert(offsetof(MiddleServerControl, Items) == 1048 && offsetof(MiddleServerControl, MultiList) == 4408);
static_assert(offsetof(MiddleServerControl, Rule9) == 8411 && offsetof(MiddleServerControl, Rule10) == 8719);

// The library's whole description (903,772 bytes).
struct MiddleServerSetting {
  char szName[32];
  int16_t nCount;  // only the first MS_CONTROLS_USED are used
  BYTE reserved34[2];
  MiddleServerControl Controls[MS_CONTROL_SLOTS];
  char szTrailing[32];
  BYTE reserved902868[904];
};
static_assert(sizeof(MiddleServerSetting) == 903772);
static_assert(offsetof(MiddleServerSetting, Controls) == 36);
static_assert(offsetof(MiddleServerSetting, szTrailing) == 902836);

// One answer of the settings record (438 bytes): the value from byte 34 is
// enciphered with the AES front end, its length beside it.
struct MiddleServerValue {
  char szKey[32];
  uint8_t byKind;
  BYTE reserved33;
  BYTE abValue[404];
};
static_assert(sizeof(MiddleServerValue) == MIDDLESERVER_INTERIM_SIZE);

#pragma pack(pop)

// Places inside a value, from its start: {text offset, its buffer, length offset}.
struct MsValueField {
  uint16_t wText, cbText, wLength;
};
inline constexpr MsValueField kMsValueText = {34, 401, 436};        // kinds 1, 5, 9, 10
inline constexpr MsValueField kMsValueNumber = {34, 17, 52};        // kinds 2 and 3
inline constexpr MsValueField kMsValueListKey = {34, 33, 68};       // kind 6
inline constexpr uint16_t kMsValueSubKind = 34;                     // kind 4
inline constexpr MsValueField kMsValueDate[7] = {                   // year, month, day, hour, minute, zone h/m
    {35, 17, 52}, {54, 17, 72}, {74, 17, 92}, {94, 17, 112}, {114, 17, 132}, {134, 17, 152}, {154, 17, 172}};

// MiddleServerValues' places beyond its head bytes.
#define MS_VALUES_STAMP 0  // int32 in byHead
#define MS_VALUES_NAME 4   // char[32] in byHead

// "ControlInfo": the cached description (54,752 bytes).
#define MS_CONTROL_INFO_SIZE 54752
#define MS_CONTROL_INFO_MAGIC "QDCI"
#define MS_CONTROL_ENTRY_SIZE 5464
#define MS_CONTROL_INFO_STAMP 16
#define MS_CONTROL_INFO_NAME 20
#define MS_CONTROL_INFO_COUNT 52
#define MS_CONTROL_INFO_ENTRIES 56
#define MS_CONTROL_INFO_TRAILING 54696  // buffer of 49, length at 54746
static_assert(MS_CONTROL_INFO_ENTRIES + MS_CONTROLS_USED * MS_CONTROL_ENTRY_SIZE == MS_CONTROL_INFO_TRAILING);

#define MS_SUBKEY u"\\Middle Server Setting"
#define MS_VALUE_CONTROL_INFO u"ControlInfo"
#define MS_VALUE_RESET_FLAG u"ResetFlag"

// Opens or creates "Software\<company>\<driver>\<printer>\Middle Server
// Setting" below the calling user's hive, the printer name without its
// leading backslashes. 1 with *phKey (the caller closes it), else 0.
BOOL Auth_OpenMiddleServerKey(HANDLE hPrinter, HKEY *phKey);

// Writes the description as "ControlInfo" with its stamp: at most 10
// controls converted, every text enciphered in its buffer with its length
// beside it. The registry's result; ERROR_NOT_ENOUGH_MEMORY without memory,
// ERROR_INVALID_PARAMETER for a null setting, the key's error when it cannot
// be opened.
LONG Auth_SaveControlInfo(HANDLE hPrinter, int32_t nStamp, const MiddleServerSetting *pSetting);

// Reads "ControlInfo": 1 when it is exactly 54,752 bytes, starts with "QDCI"
// and version 31.09, and every length and count inside it stays within its
// field (else the cache counts as absent and 0 is returned with nothing
// written). *pnStamp gets the stamp; pSetting (zero-filled by the caller)
// the name, the count as stored and the texts of at most 10 controls.
BOOL Auth_LoadControlInfo(HANDLE hPrinter, int32_t *pnStamp, MiddleServerSetting *pSetting);

// Deletes "ControlInfo" (nothing when there is none).
void Auth_DeleteControlInfo(HANDLE hPrinter);

// Deletes "ResetFlag" and writes it anew (REG_DWORD); the registry's result.
LONG Auth_SetResetFlag(HANDLE hPrinter, DWORD dwValue);
