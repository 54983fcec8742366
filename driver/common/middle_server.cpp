// The middle server's cached control description: conversion between the
// library's description and the enciphered "ControlInfo" value, and the
// per-user key that holds it.
#include "middle_server.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "auth_values.h"
#include "crypt_text.h"
#include "text_fields.h"
#include "user_key.h"

namespace {

// A text buffer of the value: its offset, its size and where its enciphered
// length (int16) lies, all from the start of the entry (or of the value).
struct Field {
  uint16_t wText, cbText, wLength;
};
constexpr Field kLabel{1, 81, 82}, kExplanation{84, 273, 358}, kKey{360, 49, 410}, kDefaultCode{414, 17, 432};
constexpr uint16_t kDisplayMode = 412, kRequirement = 434, kKind = 435;
constexpr Field kText{436, 401, 838};  // kinds 1, 5, 9 and 10
constexpr uint16_t kTextBytes = 840;   // kind 1: four bytes
constexpr Field kNumberDefault{436, 33, 470};
constexpr uint16_t kNumberBytes = 472, kMinimum = 476, kMaximum = 480;
constexpr Field kYesNoDefault{436, 17, 454}, kFirstLabel{456, 49, 506}, kSecondLabel{508, 49, 558};
constexpr Field kYear{436, 17, 454};
constexpr Field kDateTexts[4] = {{456, 17, 474}, {476, 17, 494}, {496, 17, 514}, {516, 17, 534}};
constexpr Field kZoneHours{536, 17, 554}, kZoneMinutes{556, 17, 574};
constexpr uint16_t kSubKind = 576, kEmptyDashes = 577;
constexpr Field kListDefault{436, 49, 486};
constexpr uint16_t kList0 = 488, kItemCount = 490, kItems = 492, kItemSize = 200;
constexpr Field kItemKey{0, 49, 50}, kItemText{52, 145, 198};
// kind 7: the names' count, 20 names of 49 with their lengths, a byte and a
// list like kind 6's
constexpr uint16_t kNameCount = 436, kNames = 438, kNameSize = 51;
constexpr Field kName{0, 49, 49};
constexpr uint16_t kMultiList0 = 1458, kMultiItemCount = 1460, kMultiItems = 1462;
constexpr uint16_t kRuleByte = 840, kRuleBytes = 930;
constexpr Field kRuleText1{842, 49, 892}, kRuleText2{894, 33, 928};
constexpr Field kTrailing{MS_CONTROL_INFO_TRAILING, 49, 54746};
constexpr size_t kLargestBuffer = 401;
constexpr double kVersion = 31.09;

static_assert(kItems + MS_LIST_ITEMS * kItemSize <= MS_CONTROL_ENTRY_SIZE);
static_assert(kNames + MS_LIST_ITEMS * kNameSize <= kMultiList0);
static_assert(kMultiItems + MS_LIST_ITEMS * kItemSize <= MS_CONTROL_ENTRY_SIZE);

int16_t Int16At(const BYTE *p) {
  int16_t v;
  memcpy(&v, p, sizeof v);
  return v;
}
void PutInt16(BYTE *p, int16_t v) { memcpy(p, &v, sizeof v); }
int32_t Int32At(const BYTE *p) {
  int32_t v;
  memcpy(&v, p, sizeof v);
  return v;
}
void PutInt32(BYTE *p, int32_t v) { memcpy(p, &v, sizeof v); }

// Copies the source field (at most cbSource bytes; it need not end within
// them) into the buffer, cut to the buffer's size less one, and enciphers
// it there with its length beside it. A text that cannot be enciphered is
// not kept.
void PutText(HANDLE hPrinter, BYTE *pBase, Field f, const char *pSource, size_t cbSource) {
  BYTE *p = pBase + f.wText;
  memset(p, 0, f.cbText);
  size_t cch = strnlen(pSource, cbSource);
  if (cch > size_t(f.cbText) - 1) cch = size_t(f.cbText) - 1;
  memcpy(p, pSource, cch);
  int cb = Crypt_EncryptTextAes(hPrinter, p, f.cbText);
  if (cb <= 0 || cb > f.cbText) {
    memset(p, 0, f.cbText);
    cb = 0;
  }
  PutInt16(pBase + f.wLength, int16_t(cb));
}

// A number written as text ("%ld" or "%d"), enciphered like any text.
void PutNumber(HANDLE hPrinter, BYTE *pBase, Field f, long nValue) {
  char sz[24];
  snprintf(sz, sizeof sz, "%ld", nValue);
  PutText(hPrinter, pBase, f, sz, sizeof sz);
}

// A stored length that stays within its buffer.
bool LengthFits(const BYTE *pBase, Field f) {
  const int16_t cb = Int16At(pBase + f.wLength);
  return cb >= 0 && cb <= f.cbText;
}

// Deciphers a buffer of the value into the description's field of cbDest
// bytes (cut to cbDest - 1 characters). The length was checked before.
void GetText(HANDLE hPrinter, const BYTE *pBase, Field f, char *pDest, size_t cbDest) {
  BYTE ab[kLargestBuffer + 1] = {};
  memcpy(ab, pBase + f.wText, f.cbText);
  const int16_t cbCipher = Int16At(pBase + f.wLength);
  int cch = cbCipher > 0 ? Crypt_DecryptTextAes(hPrinter, ab, cbCipher, f.cbText) : 0;
  if (cch < 0) cch = 0;
  if (cch > f.cbText) cch = f.cbText;
  memset(pDest, 0, cbDest);
  Str_CopyFixed(pDest, cbDest, ab, size_t(cch));
  SecureZeroMemory(ab, sizeof ab);
}

long GetNumber(HANDLE hPrinter, const BYTE *pBase, Field f) {
  char sz[34] = {};
  GetText(hPrinter, pBase, f, sz, sizeof sz);
  return atol(sz);
}

bool IsTextKind(uint8_t byKind) {
  return byKind == MS_KIND_TEXT || byKind == MS_KIND_FIXED_TEXT || byKind == MS_KIND_TEXT_RULE9 ||
         byKind == MS_KIND_TEXT_RULE10;
}

// A list's items (at most 20) with their count at wCount.
void PutItems(HANDLE hPrinter, BYTE *e, uint16_t wCount, uint16_t wItems, uint8_t byCount,
              const MiddleServerListItem *pItems) {
  const int nItems = byCount < MS_LIST_ITEMS ? byCount : MS_LIST_ITEMS;
  e[wCount] = uint8_t(nItems);
  for (int i = 0; i < nItems; ++i) {
    BYTE *pItem = e + wItems + i * kItemSize;
    PutText(hPrinter, pItem, kItemKey, pItems[i].szKey, sizeof pItems[i].szKey);
    PutText(hPrinter, pItem, kItemText, pItems[i].szText, sizeof pItems[i].szText);
  }
}

void GetItems(HANDLE hPrinter, const BYTE *e, uint16_t wCount, uint16_t wItems, uint8_t *pbyCount,
              MiddleServerListItem *pItems) {
  *pbyCount = e[wCount];
  for (int i = 0; i < e[wCount]; ++i) {
    const BYTE *pItem = e + wItems + i * kItemSize;
    GetText(hPrinter, pItem, kItemKey, pItems[i].szKey, sizeof pItems[i].szKey);
    GetText(hPrinter, pItem, kItemText, pItems[i].szText, sizeof pItems[i].szText);
  }
}

// At most 20 items, each length within its field.
bool ItemsAreSound(const BYTE *e, uint16_t wCount, uint16_t wItems) {
  if (e[wCount] > MS_LIST_ITEMS) return false;
  for (int i = 0; i < e[wCount]; ++i)
    if (!LengthFits(e + wItems + i * kItemSize, kItemKey) || !LengthFits(e + wItems + i * kItemSize, kItemText))
      return false;
  return true;
}

void SaveEntry(HANDLE hPrinter, BYTE *e, const MiddleServerControl &c) {
  e[0] = c.byNumber;
  PutText(hPrinter, e, kLabel, c.szLabel, sizeof c.szLabel);
  PutText(hPrinter, e, kExplanation, c.szExplanation, sizeof c.szExplanation);
  PutText(hPrinter, e, kKey, c.szKey, sizeof c.szKey);
  e[kDisplayMode] = c.byDisplayMode;
  PutText(hPrinter, e, kDefaultCode, c.szDefaultCode, sizeof c.szDefaultCode);
  e[kRequirement] = c.byRequirement;
  e[kKind] = c.byKind;
  switch (c.byKind) {
    case MS_KIND_TEXT:
      PutText(hPrinter, e, kText, c.szText, sizeof c.szText);
      e[kTextBytes] = c.byText0, e[kTextBytes + 1] = c.byCharClass, e[kTextBytes + 2] = c.byMinLength;
      e[kTextBytes + 3] = c.byText3;
      break;
    case MS_KIND_NUMBER:
      PutNumber(hPrinter, e, kNumberDefault, c.nDefault);
      e[kNumberBytes] = c.byNumber0, e[kNumberBytes + 1] = c.byNumber1;
      PutInt32(e + kMinimum, c.nMinimum);
      PutInt32(e + kMaximum, c.nMaximum);
      break;
    case MS_KIND_YES_NO:
      PutNumber(hPrinter, e, kYesNoDefault, c.byYesNoDefault);
      PutText(hPrinter, e, kFirstLabel, c.szFirstLabel, sizeof c.szFirstLabel);
      PutText(hPrinter, e, kSecondLabel, c.szSecondLabel, sizeof c.szSecondLabel);
      break;
    case MS_KIND_DATE:
      PutNumber(hPrinter, e, kYear, c.nYear);
      for (int i = 0; i < 4; ++i) PutText(hPrinter, e, kDateTexts[i], c.szDate[i], sizeof c.szDate[i]);
      PutText(hPrinter, e, kZoneHours, c.szZoneHours, sizeof c.szZoneHours);
      PutText(hPrinter, e, kZoneMinutes, c.szZoneMinutes, sizeof c.szZoneMinutes);
      e[kSubKind] = c.bySubKind;
      e[kEmptyDashes] = c.byEmptyDashes;
      break;
    case MS_KIND_FIXED_TEXT:
      PutText(hPrinter, e, kText, c.szFixedText, sizeof c.szFixedText);
      break;
    case MS_KIND_LIST:
      PutText(hPrinter, e, kListDefault, c.szListDefault, sizeof c.szListDefault);
      e[kList0] = c.byList0;
      PutItems(hPrinter, e, kItemCount, kItems, c.byItemCount, c.Items);
      break;
    case MS_KIND_MULTI_LIST: {
      const MiddleServerMultiList &m = c.MultiList;
      const int nNames = m.byNameCount < MS_LIST_ITEMS ? m.byNameCount : MS_LIST_ITEMS;
      e[kNameCount] = uint8_t(nNames);
      for (int i = 0; i < nNames; ++i) PutText(hPrinter, e + kNames + i * kNameSize, kName, m.szNames[i], 32);
      e[kMultiList0] = m.byList0;
      PutItems(hPrinter, e, kMultiItemCount, kMultiItems, m.byItemCount, m.Items);
      break;
    }
    case MS_KIND_TEXT_RULE9:
    case MS_KIND_TEXT_RULE10: {
      const MiddleServerTextRule &r = c.byKind == MS_KIND_TEXT_RULE9 ? c.Rule9 : c.Rule10;
      PutText(hPrinter, e, kText, r.szDefault, sizeof r.szDefault);
      e[kRuleByte] = r.byRule0;
      PutText(hPrinter, e, kRuleText1, r.szText1, sizeof r.szText1);
      PutText(hPrinter, e, kRuleText2, r.szText2, sizeof r.szText2);
      e[kRuleBytes] = r.byCharClass, e[kRuleBytes + 1] = r.byMinLength, e[kRuleBytes + 2] = r.byRule3;
      break;
    }
    default:  // kinds without data: nothing beyond the common fields
      break;
  }
}

// Every length the loader deciphers for this entry stays within its buffer,
// and a list has at most 20 items.
bool EntryIsSound(const BYTE *e) {
  for (Field f : {kLabel, kExplanation, kKey, kDefaultCode})
    if (!LengthFits(e, f)) return false;
  switch (e[kKind]) {
    case MS_KIND_NUMBER: return LengthFits(e, kNumberDefault);
    case MS_KIND_YES_NO: return LengthFits(e, kYesNoDefault) && LengthFits(e, kFirstLabel) && LengthFits(e, kSecondLabel);
    case MS_KIND_DATE:
      for (Field f : kDateTexts)
        if (!LengthFits(e, f)) return false;
      return LengthFits(e, kYear) && LengthFits(e, kZoneHours) && LengthFits(e, kZoneMinutes);
    case MS_KIND_LIST: return LengthFits(e, kListDefault) && ItemsAreSound(e, kItemCount, kItems);
    case MS_KIND_MULTI_LIST:
      if (e[kNameCount] > MS_LIST_ITEMS) return false;
      for (int i = 0; i < e[kNameCount]; ++i)
        if (!LengthFits(e + kNames + i * kNameSize, kName)) return false;
      return ItemsAreSound(e, kMultiItemCount, kMultiItems);
    case MS_KIND_TEXT_RULE9:
    case MS_KIND_TEXT_RULE10:
      return LengthFits(e, kText) && LengthFits(e, kRuleText1) && LengthFits(e, kRuleText2);
    default: return !IsTextKind(e[kKind]) || LengthFits(e, kText);
  }
}

void LoadEntry(HANDLE hPrinter, const BYTE *e, MiddleServerControl &c) {
  c.byNumber = e[0];
  GetText(hPrinter, e, kLabel, c.szLabel, sizeof c.szLabel);
  GetText(hPrinter, e, kExplanation, c.szExplanation, sizeof c.szExplanation);
  GetText(hPrinter, e, kKey, c.szKey, sizeof c.szKey);
  c.byDisplayMode = e[kDisplayMode];
  GetText(hPrinter, e, kDefaultCode, c.szDefaultCode, sizeof c.szDefaultCode);
  c.byRequirement = e[kRequirement];
  c.byKind = e[kKind];
  switch (c.byKind) {
    case MS_KIND_TEXT:
      GetText(hPrinter, e, kText, c.szText, sizeof c.szText);
      c.byText0 = e[kTextBytes], c.byCharClass = e[kTextBytes + 1], c.byMinLength = e[kTextBytes + 2];
      c.byText3 = e[kTextBytes + 3];
      break;
    case MS_KIND_NUMBER:
      c.nDefault = int32_t(GetNumber(hPrinter, e, kNumberDefault));
      c.byNumber0 = e[kNumberBytes], c.byNumber1 = e[kNumberBytes + 1];
      c.nMinimum = Int32At(e + kMinimum);
      c.nMaximum = Int32At(e + kMaximum);
      break;
    case MS_KIND_YES_NO:
      c.byYesNoDefault = GetNumber(hPrinter, e, kYesNoDefault) != 0;
      GetText(hPrinter, e, kFirstLabel, c.szFirstLabel, sizeof c.szFirstLabel);
      GetText(hPrinter, e, kSecondLabel, c.szSecondLabel, sizeof c.szSecondLabel);
      break;
    case MS_KIND_DATE:
      c.nYear = int16_t(GetNumber(hPrinter, e, kYear));
      for (int i = 0; i < 4; ++i) GetText(hPrinter, e, kDateTexts[i], c.szDate[i], sizeof c.szDate[i]);
      GetText(hPrinter, e, kZoneHours, c.szZoneHours, sizeof c.szZoneHours);
      GetText(hPrinter, e, kZoneMinutes, c.szZoneMinutes, sizeof c.szZoneMinutes);
      c.bySubKind = e[kSubKind];
      c.byEmptyDashes = e[kEmptyDashes];
      break;
    case MS_KIND_FIXED_TEXT:
      GetText(hPrinter, e, kText, c.szFixedText, sizeof c.szFixedText);
      break;
    case MS_KIND_LIST:
      GetText(hPrinter, e, kListDefault, c.szListDefault, sizeof c.szListDefault);
      c.byList0 = e[kList0];
      GetItems(hPrinter, e, kItemCount, kItems, &c.byItemCount, c.Items);
      break;
    case MS_KIND_MULTI_LIST: {
      MiddleServerMultiList &m = c.MultiList;
      m.byNameCount = e[kNameCount];
      for (int i = 0; i < m.byNameCount; ++i)
        GetText(hPrinter, e + kNames + i * kNameSize, kName, m.szNames[i], sizeof m.szNames[i]);
      m.byList0 = e[kMultiList0];
      GetItems(hPrinter, e, kMultiItemCount, kMultiItems, &m.byItemCount, m.Items);
      break;
    }
    case MS_KIND_TEXT_RULE9:
    case MS_KIND_TEXT_RULE10: {
      MiddleServerTextRule &r = c.byKind == MS_KIND_TEXT_RULE9 ? c.Rule9 : c.Rule10;
      GetText(hPrinter, e, kText, r.szDefault, sizeof r.szDefault);
      r.byRule0 = e[kRuleByte];
      GetText(hPrinter, e, kRuleText1, r.szText1, sizeof r.szText1);
      GetText(hPrinter, e, kRuleText2, r.szText2, sizeof r.szText2);
      r.byCharClass = e[kRuleBytes], r.byMinLength = e[kRuleBytes + 1], r.byRule3 = e[kRuleBytes + 2];
      break;
    }
    default:
      break;
  }
}

}  // namespace

BOOL Auth_OpenMiddleServerKey(HANDLE hPrinter, HKEY *phKey) {
  return Auth_OpenPrinterSubkey(hPrinter, nullptr, MS_SUBKEY, phKey);
}

LONG Auth_SaveControlInfo(HANDLE hPrinter, int32_t nStamp, const MiddleServerSetting *pSetting) {
  if (!pSetting) return ERROR_INVALID_PARAMETER;
  auto *pInfo = static_cast<BYTE *>(GlobalAlloc(GPTR, MS_CONTROL_INFO_SIZE));
  if (!pInfo) return ERROR_NOT_ENOUGH_MEMORY;
  memcpy(pInfo, MS_CONTROL_INFO_MAGIC, 4);
  memcpy(pInfo + 8, &kVersion, sizeof kVersion);
  PutInt32(pInfo + MS_CONTROL_INFO_STAMP, nStamp);
  Str_CopyFixed(reinterpret_cast<char *>(pInfo + MS_CONTROL_INFO_NAME), 32, pSetting->szName, sizeof pSetting->szName);
  const int16_t nCount = pSetting->nCount > 0 ? pSetting->nCount : 0;
  PutInt16(pInfo + MS_CONTROL_INFO_COUNT, nCount);
  for (int i = 0; i < nCount && i < MS_CONTROLS_USED; ++i)
    SaveEntry(hPrinter, pInfo + MS_CONTROL_INFO_ENTRIES + i * MS_CONTROL_ENTRY_SIZE, pSetting->Controls[i]);
  PutText(hPrinter, pInfo, kTrailing, pSetting->szTrailing, sizeof pSetting->szTrailing);
  LONG result = ERROR_ACCESS_DENIED;
  HKEY hKey = nullptr;
  if (Auth_OpenMiddleServerKey(hPrinter, &hKey)) {
    result = RegSetValueExW(hKey, MS_VALUE_CONTROL_INFO, 0, REG_BINARY, pInfo, MS_CONTROL_INFO_SIZE);
    RegCloseKey(hKey);
  }
  GlobalFree(pInfo);
  return result;
}

BOOL Auth_LoadControlInfo(HANDLE hPrinter, int32_t *pnStamp, MiddleServerSetting *pSetting) {
  HKEY hKey = nullptr;
  if (!Auth_OpenMiddleServerKey(hPrinter, &hKey)) return FALSE;
  auto *pInfo = static_cast<BYTE *>(GlobalAlloc(GPTR, MS_CONTROL_INFO_SIZE));
  if (!pInfo) {
    RegCloseKey(hKey);
    return FALSE;
  }
  DWORD dwType = 0, cbData = MS_CONTROL_INFO_SIZE;
  const LSTATUS rc = RegQueryValueExW(hKey, MS_VALUE_CONTROL_INFO, nullptr, &dwType, pInfo, &cbData);
  RegCloseKey(hKey);
  const int16_t nCount = Int16At(pInfo + MS_CONTROL_INFO_COUNT);
  bool bSound = rc == ERROR_SUCCESS && dwType == REG_BINARY && cbData == MS_CONTROL_INFO_SIZE &&
                memcmp(pInfo, MS_CONTROL_INFO_MAGIC, 4) == 0 && memcmp(pInfo + 8, &kVersion, sizeof kVersion) == 0 &&
                nCount >= 0 &&
                LengthFits(pInfo, kTrailing);
  const int nEntries = nCount < MS_CONTROLS_USED ? nCount : MS_CONTROLS_USED;
  for (int i = 0; bSound && i < nEntries; ++i)
    bSound = EntryIsSound(pInfo + MS_CONTROL_INFO_ENTRIES + i * MS_CONTROL_ENTRY_SIZE);
  if (bSound) {
    if (pnStamp) *pnStamp = Int32At(pInfo + MS_CONTROL_INFO_STAMP);
    if (pSetting) {
      Str_CopyFixed(pSetting->szName, sizeof pSetting->szName, pInfo + MS_CONTROL_INFO_NAME, 32);
      pSetting->nCount = nCount;
      for (int i = 0; i < nEntries; ++i)
        LoadEntry(hPrinter, pInfo + MS_CONTROL_INFO_ENTRIES + i * MS_CONTROL_ENTRY_SIZE, pSetting->Controls[i]);
      GetText(hPrinter, pInfo, kTrailing, pSetting->szTrailing, sizeof pSetting->szTrailing);
    }
  }
  GlobalFree(pInfo);
  return bSound ? TRUE : FALSE;
}

void Auth_DeleteControlInfo(HANDLE hPrinter) {
  HKEY hKey = nullptr;
  if (!Auth_OpenMiddleServerKey(hPrinter, &hKey)) return;
  RegDeleteValueW(hKey, MS_VALUE_CONTROL_INFO);
  RegCloseKey(hKey);
}

LONG Auth_SetResetFlag(HANDLE hPrinter, DWORD dwValue) {
  HKEY hKey = nullptr;
  if (!Auth_OpenMiddleServerKey(hPrinter, &hKey)) return ERROR_ACCESS_DENIED;
  RegDeleteValueW(hKey, MS_VALUE_RESET_FLAG);
  RegCloseKey(hKey);
  if (!Auth_OpenMiddleServerKey(hPrinter, &hKey)) return ERROR_ACCESS_DENIED;
  const LONG result =
      RegSetValueExW(hKey, MS_VALUE_RESET_FLAG, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&dwValue), sizeof dwValue);
  RegCloseKey(hKey);
  return result;
}
