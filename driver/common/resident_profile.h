// The printer-resident colour profiles a user keeps per printer: the entry
// of every list (the same 172 bytes as the settings record's profile
// members) and the answer of the device web service's colour-profile list.
#pragma once

#include <cstddef>
#include <cstdint>

#include <win/windows.h>

#define PROFILE_NAME_CCH 41  // 40 characters and the terminator

struct ResidentProfileEntry {
  WCHAR szProfileName[PROFILE_NAME_CCH];   // shown to the user
  WCHAR szDownloadName[PROFILE_NAME_CCH];  // the file's name on the printer
  int32_t dwSrcType;                       // location code (a "Prof_Location" row's value)
  int32_t nColorSpace;                     // of a profile the printer reported: 6 RGB, 10 CMYK
};
static_assert(sizeof(ResidentProfileEntry) == 172);
static_assert(offsetof(ResidentProfileEntry, szDownloadName) == 82);
static_assert(offsetof(ResidentProfileEntry, dwSrcType) == 164 && offsetof(ResidentProfileEntry, nColorSpace) == 168);

#define PROFILE_BLOCK_ENTRIES 12  // entries of a resident or working list's block
#define PROFILE_LIST_MAX 10       // entries the management dialog lets a list hold
#define PROFILE_SPACE_RGB 6
#define PROFILE_SPACE_CMYK 10

// The web service's colour-profile file list (file kind 8): an int16 count
// at 0, then at most 20 entries, entry i's fields at their offset + 268 * i:
// zero-filled ANSI texts that need not be terminated within their width.
#define WEB_PROFILE_LIST_SIZE 5364
#define WEB_PROFILE_ENTRIES 20
#define WEB_PROFILE_ENTRY_SIZE 268
#define WEB_PROFILE_FILE_KIND 8
struct WebProfileField {
  size_t nOffset, cbWidth;  // entry 0's offset in the record, and the field's width
};
inline constexpr WebProfileField kWebProfileStatus = {8, 32};    // "On" for a usable file
inline constexpr WebProfileField kWebProfileName = {40, 64};
inline constexpr WebProfileField kWebProfileFile = {104, 64};
inline constexpr WebProfileField kWebProfileStorage = {168, 32};  // "DownloadHdd" ...
inline constexpr WebProfileField kWebProfileClass = {200, 32};    // "Scnr", "Mntr", "Prtr"
inline constexpr WebProfileField kWebProfileSpace = {232, 36};    // "RGB", "CMYK"
static_assert((WEB_PROFILE_ENTRIES - 1) * WEB_PROFILE_ENTRY_SIZE + 232 + 36 <= WEB_PROFILE_LIST_SIZE);
