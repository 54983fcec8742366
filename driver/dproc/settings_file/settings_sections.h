// The sections of preset bodies and printer settings files, and the bundle of
// records and lists they are read into and written from.
#pragma once

#include <win/windows.h>

#include "custom_paper.h"
#include "devdmode.h"
#include "inter_sheet.h"
#include "oemdev.h"
#include "settings_file/member_ranges.h"
#include "settings_file/settings_text.h"
#include "ui_state.h"

#pragma pack(push, 1)

// One entry of the overlay list: a form file path, or a form stored on the
// device, by the model's overlay list kind.
struct OverlayListEntry {
  union {
    WCHAR szPath[520];
    struct {
      char szName[16];
      char szComment[64];
      int32_t nLocation;
    } Device;
  };
};
static_assert(sizeof(OverlayListEntry) == 1040);

#pragma pack(pop)

#define ES_INTERSHEET_LISTS 10

// Largest counts a settings file may give. A file whose count passes its
// bound is unreadable: its section reports failure and allocates nothing.
#define ES_MAX_SHARED_WATERMARKS 30
#define ES_MAX_USER_WATERMARKS 20
#define ES_MAX_WATERMARK_ORDER 50
#define ES_MAX_FORMS 100        // entries of the overlay list
#define ES_MAX_PAGE_ENTRIES 999 // entries of one per-page list
#define ES_MAX_OPTIONS DEVOPTION_MAX_OPTIONS
#define ES_MAX_CUSTOM_PAPERS CUSTOM_PAPER_MAX_ENTRIES

struct ProfileListRef {
  void *pEntries;
  uint32_t nCount;
};

struct SettingsBundle {
  PresetHeader Header;
  OEMDEV *pOemDev;  // not owned
  InterSheetListData *pInterSheet[ES_INTERSHEET_LISTS];
  OverlayListEntry *pOverlay;
  uint32_t nOverlay;
  WatermarkRecord *pSharedWm;
  uint32_t nSharedWm;
  WatermarkRecord *pUserWm;
  uint32_t nUserWm;
  WatermarkOrderEntry *pWmOrder;
  uint32_t nWmOrder;
  ProfileListRef Profiles[3];  // carried for the preset store; no section uses them
  DevOption Option;
  CustomPaperData CustomPaper;
};

// Whether the bundle's overlay list holds form files (TRUE) or device forms.
// Set by the caller before a transfer; the overlay section reads it.
struct EsOverlayKind {
  BOOL bFormFiles;
};

// Each section function processes every key even after a failure and
// returns 1 when every key succeeded, else 0 with the last error of the last
// failing key. A key that a document lacks keeps what the bundle or record
// holds; so does a list whose count key it lacks (the bundle's list, null
// when it had none, stays). A list whose count is above its bound, or that
// cannot be allocated, ends the function at once with 0 and leaves the
// bundle's list as it was.
int Es_XferHeader(int nDirection, SettingText *pDoc, const void *pFactoryRow, PresetHeader *pHeader, int *pnFilled);
int Es_XferOemDev(int nDirection, SettingText *pDoc, int bJobIdentity, OEMDEV *pOemDev, const BYTE *pRestoreMask);
// The [OEMDEV] members that a document's keys leave out (within the groups
// the mask restores, without the job-identity member) take pDefault's values:
// a preset made before a member existed gives it the default settings' value.
void Es_FillMissingOemDevKeys(const SettingText *pDoc, const OEMDEV *pDefault, OEMDEV *pOemDev,
                              const BYTE *pRestoreMask);
// Reading a per-page list: a section with its count gives a list of the
// document's entries whose name and tab-paper keys, where the section lacks
// them, are those of the bundle's list; a section without its count changes
// only those keys of the bundle's list (when it has one).
int Es_XferInterSheetLists(int nDirection, SettingText *pDoc, SettingsBundle *pBundle, const BYTE *pRestoreMask);
int Es_XferOverlayList(int nDirection, SettingText *pDoc, SettingsBundle *pBundle, const BYTE *pRestoreMask);
int Es_XferWatermarkList(int bShared, int nDirection, SettingText *pDoc, SettingsBundle *pBundle,
                         const BYTE *pRestoreMask);
int Es_XferWatermarkOrder(int nDirection, SettingText *pDoc, SettingsBundle *pBundle, const BYTE *pRestoreMask);
int Es_XferSourceTrays(int nDirection, SettingText *pDoc, SettingsBundle *pBundle);
int Es_XferInitialSetting(int nDirection, SettingText *pDoc, SettingsBundle *pBundle);
int Es_XferCustomPaper(int nDirection, SettingText *pDoc, SettingsBundle *pBundle);
int Es_XferPresetBody(int nDirection, SettingText *pDoc, SettingsBundle *pBundle);
int Es_XferSettingsFile(int nDirection, SettingText *pDoc, SettingsBundle *pBundle);

// A new bundle read from a preset's UTF-16 body, or null; the read changes
// *pOemDev in place. Released with Es_FreeBundleLists and GlobalFree.
SettingsBundle *Es_LoadPresetBundle(HANDLE hPrinter, const PresetHeader *pHeader, const WCHAR *pBody, DWORD cbBody,
                                    OEMDEV *pOemDev);
void Es_FreeBundleLists(SettingsBundle *pBundle);

// Whether a settings file is being read (Es_XferSettingsFile, direction 0):
// then every value must be whole (a decimal number within its field and its
// member's range, a text within its field) and every counted list must hold
// each entry it counts; a file that breaks this is refused and the problem
// named (Stx_FileProblem).
BOOL Es_StrictReading();
// The key's value in that reading: a decimal number with nothing but blanks
// around it, within a field of cb bytes (1, 2 or 4; signed or not, a 4-byte
// field also taking its signed reading), that the member, when named, takes
// (Es_MemberValueAllowed). FALSE for anything else, with the problem noted
// (Stx_NoteFileProblem) and the last error ERROR_INVALID_DATA.
BOOL Es_ReadWholeInteger(const SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, int cb, BOOL bSigned,
                         const char *pszMember, int64_t *pnValue);
// A text value as Stx_GetString reads it; in that reading a text longer than
// cchBuf - 1 units is refused (the buffer unchanged) instead of cut: FALSE,
// the problem noted and the last error ERROR_INVALID_DATA.
BOOL Es_ReadText(const SettingText *pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPWSTR pBuf, DWORD cchBuf);

// The overlay list kind the section uses: form files when the model's
// "Overlay_DlgType" is "SoftOverlay".
BOOL Es_OverlayListIsFormFiles();

// The list positions brought in line with the lists: with nForms entries an
// nFormListPos outside them becomes 0, without entries it becomes -1 and
// bOverlay 0; a wWmkListPos not below nWatermarks becomes 0.
void Es_NormalizeListPositions(OEMDEV *pOemDev, uint32_t nForms, uint32_t nWatermarks);

// The number of key lines [OEMDEV] holds when written with and without the
// job-identity member.
int Es_OemDevKeyCount(int bJobIdentity);
