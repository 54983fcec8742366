// The Color Setting dialog's procedures: the lists filled from the colour
// option tables and the sheet's printer-resident profiles, the members of the
// working settings record shown and stored, the constraint rules after each
// change, OK, Cancel, Default and Help. Each template differs only by its
// row of kTemplates.
#include "dialogs/color_setting_procs.h"

#include <cstddef>
#include <cstring>

#include <win/wcrt.h>
#include <win/winhelp.h>
#include <win/winuser.h>
#include <win/winuser_gdi.h>

#include "ddproc.h"
#include "dialogs/color_tables.h"
#include "dialogs/media_type.h"
#include "dialogs/ui_binding.h"
#include "option_tables.h"
#include "ui_exports.h"
#include "ui_state.h"

namespace {

constexpr int kRadioImage = 1477, kRadioText = 1475;
constexpr int kDefaultButton = 1032, kHelpButton = 9, kSeparator = 1069;
constexpr int kDownloadButton = 1393, kManageButton = 1528, kManageStop = 1529;
// ResidentCount caps every resident list at this many entries, however large its nCount is.
constexpr int kResidentBlock = 12;  // entries of a resident list's block
constexpr size_t kProfileBytes = sizeof(ColorProfileEntry);
// Marks a control with no profile record: RecordOf returns null for it.
constexpr size_t kNoRecord = size_t(-1);
// Loaded with a null instance and drawn beside the table rows whose bDisabled is set.
constexpr int kWarningIcon = 32515;

// ---- the controls and their members

enum ControlKind {
  kRgbSource,     // per object: the host's table, resident RGB profiles in the plug-in templates
  kFirstOrStore,  // a value list that selects item 0 and stores it when the value is not offered
  kValue,         // a value list left without a selection when the value is not offered
  // A value below DD_COLOR_PROFILE_RESIDENT_BASE names a table row. Any other value is a resident
  // profile, found again through the record's download name.
  kSimulation,
  // Value 0 is the list's first, built-in row. Any other value means a resident profile, found
  // through the record's download name.
  kDestination,
  // A check box: the member holds 1 when checked and 0 otherwise.
  kCheck,
};

// One row ties a control ID to a member of the working record (byte offset and width), to an
// optional profile record, and to the option tables its list is filled from.
struct ControlDef {
  int nId;
  ControlKind kind;
  size_t offValue;
  // Width of the member: 2 means it is read and written as int16_t; any other width means a single
  // byte.
  int cbValue;
  size_t offRecord;
  OptionValueRow *pTable;        // the table (of the driver's own sheet for the RGB sources)
  OptionValueRow *pPluginTable;  // the RGB sources' table of a core driver's sheet
};

// Expands to two initializers, the offset and the size. The null pointer inside sizeof is never
// evaluated.
#define MEMBER(m) offsetof(OEMDEV, m), int(sizeof(static_cast<OEMDEV *>(nullptr)->m))
#define RECORD(m) offsetof(OEMDEV, m)

// Searched linearly by ControlOf. The radio buttons 1477 and 1475 have no row here and are handled
// by SelectRadios and ResolveGraphics.
const ControlDef kControls[] = {
    {1504, kRgbSource, MEMBER(nImageRGBColor), RECORD(ImageRGBSc), g_ImgRgbProfList, g_ImgRgbProfFullList},
    {1509, kRgbSource, MEMBER(nCharRGBColor), RECORD(CharRGBSc), g_TextRgbProfList, g_TextRgbProfFullList},
    {1513, kRgbSource, MEMBER(nGraphicsRGBColor), RECORD(GraphRGBSc), g_GraphRgbProfList, g_GraphRgbProfFullList},
    {1634, kFirstOrStore, MEMBER(nCommonRGBColor), kNoRecord, g_RgbProfList, nullptr},
    {1354, kValue, MEMBER(ColorImage.nColorChg), kNoRecord, g_ImgRgbColorMatchList, nullptr},
    {1353, kValue, MEMBER(ColorChar.nColorChg), kNoRecord, g_TextRgbColorMatchList, nullptr},
    {1516, kValue, MEMBER(ColorGraphics.nColorChg), kNoRecord, g_GraphRgbColorMatchList, nullptr},
    {1335, kValue, MEMBER(ColorImage.nMkBlack), kNoRecord, g_ImgRgbGrayList, nullptr},
    {1334, kValue, MEMBER(ColorChar.nMkBlack), kNoRecord, g_TextRgbGrayList, nullptr},
    {1519, kValue, MEMBER(ColorGraphics.nMkBlack), kNoRecord, g_GraphRgbGrayList, nullptr},
    {1332, kValue, MEMBER(ColorImage.nScreen), kNoRecord, g_ImgHalftoneList, nullptr},
    {1330, kValue, MEMBER(ColorChar.nScreen), kNoRecord, g_TextHalftoneList, nullptr},
    {1522, kValue, MEMBER(ColorGraphics.nScreen), kNoRecord, g_GraphHalftoneList, nullptr},
    {1599, kDestination, MEMBER(nImageDestColor), RECORD(ImageDestSc), g_ImgDestinationList, nullptr},
    {1592, kDestination, MEMBER(nCharDestColor), RECORD(CharDestSc), g_TextDestinationList, nullptr},
    {1584, kDestination, MEMBER(nGraphDestColor), RECORD(GraphDestSc), g_GraphDestinationList, nullptr},
    {1525, kDestination, MEMBER(nDestProfileMode), RECORD(DestProfile), g_DestinationProfList, nullptr},
    {1524, kSimulation, MEMBER(nSimProfileMode), RECORD(SimProfile), g_SimulationProfList, nullptr},
    {1627, kFirstOrStore, MEMBER(nSimCMYKGray), kNoRecord, g_SimuCmykGrayList, nullptr},
    {1526, kCheck, MEMBER(bMatchPaperColor), kNoRecord, nullptr, nullptr},
    {2509, kCheck, MEMBER(byImgEdge), kNoRecord, nullptr, nullptr},
    {2510, kCheck, MEMBER(byTextEdge), kNoRecord, nullptr, nullptr},
    {2511, kCheck, MEMBER(byGraphEdge), kNoRecord, nullptr, nullptr},
};

// Returns the first row with the ID, or null. Callers that pass a fixed ID, such as
// ResolveGraphics with 1513, rely on that ID having a row.
const ControlDef *ControlOf(int nId) {
  for (const ControlDef &c : kControls)
    if (c.nId == nId) return &c;
  return nullptr;
}

// The caption-less stop-information buttons beside the labels.
constexpr int kStopButtons[] = {1503, 1402, 1403, 1505, 1508, 1400, 1401, 1510, 1512, 1515, 1518, 1521, 1601,
                                1594, 1587, 2513, 2514, 2515, 1482, 1527, 1629, 1486, 1529, 1530, 1636};

// ApplyRights uses this to keep these buttons enabled. WM_DRAWITEM uses it to hand their drawing
// to the UI library's stop-icon export.
bool IsStopButton(int nId) {
  for (int n : kStopButtons)
    if (n == nId) return true;
  return false;
}

// Help contexts by control, the same in every template (-1: no help).
constexpr DWORD kHelpContexts[][2] = {
    {1501, 6640}, {1502, 6650}, {1504, 6650}, {1468, 6660}, {1354, 6660}, {1469, 6670}, {1335, 6670},
    {1471, 6675}, {1332, 6675}, {2509, 6677}, {1506, 6680}, {1507, 6690}, {1509, 6690}, {1465, 6700},
    {1353, 6700}, {1466, 6710}, {1334, 6710}, {1467, 6720}, {1330, 6720}, {2510, 6721}, {1473, 6730},
    {1511, 6740}, {1513, 6740}, {1514, 6750}, {1516, 6750}, {1517, 6760}, {1519, 6760}, {1520, 6770},
    {1522, 6770}, {2511, 6771}, {1477, 6780}, {1475, 6790}, {1398, 6810}, {1524, 6810}, {1408, 6820},
    {1525, 6820}, {1526, 6830}, {1393, 6840}, {1528, 6850}, {1625, 6855}, {1627, 6855}, {1597, 6860},
    {1599, 6860}, {1589, 6865}, {1592, 6865}, {1582, 6870}, {1584, 6870}, {1632, 6634}, {1636, 6634},
    {1634, 6634}, {1032, 9510}, {1069, DWORD(-1)}, {1523, DWORD(-1)}, {1630, DWORD(-1)},
};

// ---- the templates

// Member groups of the Default button.
enum DefaultGroup : DWORD {
  kDefImageRgb = 0x001,     // nImageRGBColor, ImageRGBSc
  kDefTextRgb = 0x002,      // nCharRGBColor, CharRGBSc
  kDefGraphRgb = 0x004,     // nGraphicsRGBColor, GraphRGBSc
  kDefCommonRgb = 0x008,    // nCommonRGBColor
  kDefColorImage = 0x010,   // ColorImage
  kDefColorChar = 0x020,    // ColorChar
  kDefColorGraph = 0x040,   // ColorGraphics
  kDefGraphChoice = 0x080,  // nColorGraphics
  kDefSimulation = 0x100,   // nSimProfileMode, SimProfile, bMatchPaperColor, nSimCMYKGray
  kDefDestination = 0x200,  // nDestProfileMode, DestProfile
  kDefObjectDest = 0x400,   // the destination mode and record of each object
  kDefEdges = 0x800,        // byImgEdge, byTextEdge, byGraphEdge
};
// Used by templates 123 and 2507. Template 122 adds simulation and destination to it; template 124
// adds simulation.
constexpr DWORD kDef123 = kDefImageRgb | kDefColorImage | kDefTextRgb | kDefColorChar | kDefGraphChoice;
// Used by 125 and 2508: the common RGB source takes the place of the image and text sources.
constexpr DWORD kDef125 = kDefCommonRgb | kDefColorImage | kDefColorChar | kDefGraphChoice;
// Used by 128, and by 2505 together with the edge group.
constexpr DWORD kDef128 = kDefImageRgb | kDefTextRgb | kDefGraphRgb | kDefColorImage | kDefColorChar |
                          kDefColorGraph | kDefObjectDest | kDefSimulation;
constexpr DWORD kDef2506 =
    kDefImageRgb | kDefTextRgb | kDefGraphRgb | kDefColorImage | kDefColorChar | kDefColorGraph | kDefEdges;

// What an activation or the profiles' reload refreshes.
enum Refresh { kNone, kReselect, kRefill };

// One row per template (two rows for 123). SpecOf picks the row, and its flags then decide which
// lists get resident profiles, what is refreshed, what Default copies and what the missing rights
// disable.
struct TemplateSpec {
  int nTemplate;
  DdDialogKind kind;  // DD_DIALOG_COLOR_123_V3 tells the two procedures of 123 apart
  // Passed to the UI library's hint export. Several templates share a hint: 2505 uses 128's, 2507
  // uses 124's.
  int nHint;
  // The context opened by the Help button. WM_HELP and WM_CONTEXTMENU use HelpTable instead.
  DWORD dwHelpContext;
  const int *pControls;  // value controls, 0-terminated; 1477 stands for the radio pair
  bool bPlugin;          // resident RGB source profiles and the profile records
  bool bOwnerDraw;       // owner-drawn lists, 16 pixels a row
  Refresh onActivate, onReload;
  bool bDownloadCheck;  // the Download Manager button follows the tool's installation
  bool bManageRule;     // Manage Profiles follows the model's ColorSetting_MngProf
  DWORD dwDefaults;
  const int *pReadOnly;  // 0-terminated; null: every control but OK, Cancel, Help, separator, stop buttons
  // For example, template 122 keeps 1507 enabled when the rights are missing.
  int nKeepEnabled;      // a control the missing rights leave enabled (0: none)
};

// The order of each array is the order in which FillAll, SelectAll and ReadAll visit the controls.
constexpr int kControls122[] = {1504, 1354, 1335, 1332, 1509, 1353, 1334, 1330, 1477, 1524, 1526, 1627, 1525, 0};
constexpr int kControls123[] = {1504, 1354, 1335, 1332, 1509, 1353, 1334, 1330, 1477, 0};
constexpr int kControls124[] = {1504, 1354, 1332, 1509, 1353, 1334, 1330, 1477, 1524, 1526, 1627, 0};
constexpr int kControls125[] = {1354, 1332, 1353, 1334, 1330, 1477, 1634, 0};
constexpr int kControls128[] = {1504, 1354, 1335, 1599, 1332, 1509, 1353, 1334, 1592, 1330,
                                1513, 1516, 1519, 1584, 1522, 1524, 1526, 1627, 0};
constexpr int kControls2505[] = {1504, 1354, 1335, 1599, 1332, 2509, 1509, 1353, 1334, 1592, 1330, 2510,
                                 1513, 1516, 1519, 1584, 1522, 2511, 1524, 1526, 1627, 0};
constexpr int kControls2506[] = {1504, 1354, 1335, 1332, 2509, 1509, 1353, 1334, 1330, 2510,
                                 1513, 1516, 1519, 1522, 2511, 0};
constexpr int kControls2507[] = {1504, 1354, 1335, 1332, 1509, 1353, 1334, 1330, 1477, 1524, 1526, 1627, 0};
constexpr int kControls2508[] = {1354, 1335, 1332, 1353, 1334, 1330, 1477, 1634, 0};
// Shared by 2529 and 2530: only the three halftone lists, with no radio pair.
constexpr int kControls2529[] = {1332, 1330, 1522, 0};
// With the rights missing, template 123's V3 procedure disables just these controls, including the
// text radio button and the Default button.
constexpr int kReadOnly123V3[] = {1504, 1354, 1335, 1332, 1509, 1353, 1334, 1330, 1477, 1475, 1032, 0};

// Any kind matches these rows: SpecOf compares the kind only for template 123.
constexpr DdDialogKind kAny = DD_DIALOG_COLOR;
const TemplateSpec kTemplates[] = {
    {122, kAny, 122, 6610, kControls122, true, true, kRefill, kRefill, true, false,
     kDef123 | kDefSimulation | kDefDestination, nullptr, 1507},
    {123, DD_DIALOG_COLOR_123, 123, 6600, kControls123, false, true, kReselect, kNone, false, false, kDef123, nullptr,
     0},
    {123, DD_DIALOG_COLOR_123_V3, 123, 6621, kControls123, false, true, kReselect, kNone, false, false, kDef123,
     kReadOnly123V3, 0},
    {124, kAny, 124, 6630, kControls124, true, true, kRefill, kRefill, true, false, kDef123 | kDefSimulation, nullptr,
     0},
    {125, kAny, 125, 6620, kControls125, false, true, kReselect, kNone, false, false, kDef125, nullptr, 0},
    {128, kAny, 128, 6631, kControls128, true, true, kRefill, kRefill, true, false, kDef128, nullptr, 0},
    {2505, kAny, 128, 6633, kControls2505, true, false, kNone, kRefill, true, true, kDef128 | kDefEdges, nullptr, 0},
    {2506, kAny, 123, 6632, kControls2506, false, false, kNone, kNone, false, false, kDef2506, nullptr, 0},
    {2507, kAny, 124, 6630, kControls2507, true, false, kRefill, kRefill, true, false, kDef123 | kDefSimulation,
     nullptr, 0},
    {2508, kAny, 125, 6620, kControls2508, false, false, kReselect, kNone, false, false, kDef125, nullptr, 0},
    {2529, kAny, 125, 6637, kControls2529, false, false, kReselect, kNone, false, false,
     kDefColorImage | kDefColorChar | kDefColorGraph, nullptr, 0},
    {2530, kAny, 125, 6636, kControls2529, false, false, kReselect, kNone, false, false,
     kDefColorImage | kDefColorChar | kDefColorGraph, nullptr, 0},
};

// Returns the first matching row. For example, Dd_ColorSettingProc with template 123 passes
// DD_DIALOG_COLOR, which neither 123 row carries, so the result is null and the dialog stays
// uninitialised.
const TemplateSpec *SpecOf(int nTemplate, DdDialogKind kind) {
  for (const TemplateSpec &t : kTemplates)
    if (t.nTemplate == nTemplate && (nTemplate != 123 || t.kind == kind)) return &t;
  return nullptr;
}

// True for 122, 123, 124, 125, 2507 and 2508. The others keep their own graphics controls instead
// of the radio pair.
bool HasRadioPair(const TemplateSpec &t) {
  for (const int *p = t.pControls; *p; ++p)
    if (*p == kRadioImage) return true;
  return false;
}

// ---- the dialog's state (one dialog at a time) and the bound exports

struct ColorDialog {
  // Null before WM_INITDIALOG and after WM_DESTROY, and when no row fits. ColorProc then ignores
  // every other message.
  const TemplateSpec *pSpec = nullptr;
  DdUiExports ui;
  HWND hTooltip = nullptr;
  // Two DWORDs per help pair, plus the terminating zero pair that BuildHelpTable writes.
  DWORD HelpTable[2 * (sizeof kHelpContexts / sizeof kHelpContexts[0]) + 2] = {};
};
// Shared by all three procedures. WM_INITDIALOG and WM_DESTROY reset it, so only one dialog can be
// open at a time.
ColorDialog g_Color;

// The page context that InitDialog stores in DWLP_USER. It is null before that, so every helper
// below returns early then.
PageContext *Context(HWND hDlg) { return reinterpret_cast<PageContext *>(GetWindowLongPtrW(hDlg, DWLP_USER)); }

OEMDEV *Record(HWND hDlg) {
  PageContext *pPage = Context(hDlg);
  return pPage ? Ui_GetOemDev(pPage) : nullptr;
}

// Runs the constraint rules for a changed control (0 runs them for the whole record). OnChange
// treats a result of 100 or 101 as a rejection and reverts.
int DoConstraints(HWND hDlg, int nControl) {
  return Dd_RunConstraints(g_Color.ui, hDlg, g_Color.hTooltip, nControl);
}

void DispHint(HWND hDlg) {
  if (g_Color.ui.pfnDispHint && g_Color.pSpec) g_Color.ui.pfnDispHint(hDlg, Context(hDlg), g_Color.pSpec->nHint);
}

// True when the sheet resolves to either form. Then the RGB sources use pPluginTable, and plug-in
// templates also list resident RGB profiles.
bool IsPluginHost(HWND hDlg) {
  const SheetStateForms forms = Ui_ResolvePageContext(Context(hDlg));
  return forms.pPrimary || forms.pSecondary;
}

// ---- members

int GetValue(const OEMDEV *pRec, const ControlDef &c) {
  // The member is found by byte offset. A 2-byte member is read through memcpy as a signed
  // int16_t, so 0xFFFF reads as -1. A one-byte member reads unsigned, so 0xFF reads as 255.
  const BYTE *p = reinterpret_cast<const BYTE *>(pRec) + c.offValue;
  if (c.cbValue == 2) {
    int16_t n;
    memcpy(&n, p, 2);
    return n;
  }
  return *p;
}

// Values are truncated to the member's width. For example, 300 stored in a byte member becomes 44.
void SetValue(OEMDEV *pRec, const ControlDef &c, int nValue) {
  BYTE *p = reinterpret_cast<BYTE *>(pRec) + c.offValue;
  if (c.cbValue == 2) {
    const int16_t n = int16_t(nValue);
    memcpy(p, &n, 2);
  } else {
    *p = BYTE(nValue);
  }
}

ColorProfileEntry *RecordOf(OEMDEV *pRec, const ControlDef &c) {
  return c.offRecord == kNoRecord ? nullptr
                                  : reinterpret_cast<ColorProfileEntry *>(reinterpret_cast<BYTE *>(pRec) + c.offRecord);
}

// ---- the sheet's resident profiles

const ProfileList *ResidentList(HWND hDlg, WorkAreaProfileList nList) {
  // Null when the page has no work area, which ResidentCount turns into an empty list.
  PageWorkArea *pArea = Ui_GetPageWorkArea(Context(hDlg));
  return pArea ? &pArea->Profiles[nList] : nullptr;
}

// For example, nCount 20 gives 12 and nCount 5 gives 5. A null list or null entries give 0.
int ResidentCount(const ProfileList *pList) {
  if (!pList || !pList->pEntries) return 0;
  return pList->nCount > uint32_t(kResidentBlock) ? kResidentBlock : int(pList->nCount);
}

// Entry i of a list (its 172 bytes, as the settings record's profile
// members lay them out); false when there is none.
bool ResidentEntry(const ProfileList *pList, int i, ColorProfileEntry *pEntry) {
  // An index past the capped count fails and leaves *pEntry untouched. Callers that pre-zero the
  // entry therefore copy a cleared record in that case.
  if (i < 0 || i >= ResidentCount(pList)) return false;
  memcpy(pEntry, reinterpret_cast<const BYTE *>(pList->pEntries) + size_t(i) * kProfileBytes, kProfileBytes);
  return true;
}

// Only the RGB, simulation and destination kinds reach this; the callers check the kind first.
WorkAreaProfileList ResidentListOf(const ControlDef &c) {
  switch (c.kind) {
    case kRgbSource: return PROFILES_RESIDENT_RGB;
    case kSimulation: return PROFILES_RESIDENT_SIMULATION;
    default: return PROFILES_RESIDENT_DESTINATION;
  }
}

// Resident item i carries item data base + i. Subtracting the base turns the data back into the
// list index.
int ResidentBase(const ControlDef &c) {
  return c.kind == kRgbSource ? DD_COLOR_RGB_RESIDENT_BASE : DD_COLOR_PROFILE_RESIDENT_BASE;
}

// Whether a list of the dialog offers the resident profiles of its kind.
bool OffersResident(HWND hDlg, const ControlDef &c) {
  switch (c.kind) {
    case kRgbSource: return g_Color.pSpec && g_Color.pSpec->bPlugin && IsPluginHost(hDlg);
    case kSimulation:
    case kDestination: return true;
    default: return false;
  }
}

// ---- lists

const OptionValueRow *TableOf(HWND hDlg, const ControlDef &c) {
  // The plug-in table replaces the driver's own table only for RGB sources, and only on a plug-in
  // host.
  if (c.kind == kRgbSource && IsPluginHost(hDlg)) return c.pPluginTable;
  return c.pTable;
}

// A table ends at the first row with an empty key. A null table yields null.
const OptionValueRow *RowOfValue(const OptionValueRow *pTable, int nValue) {
  for (const OptionValueRow *p = pTable; p && p->szKey[0]; ++p)
    if (p->nValue == nValue) return p;
  return nullptr;
}

void AddItem(HWND hList, LPCWSTR pszText, LPARAM data) {
  // CB_ADDSTRING returns a negative code on failure; item data is then not set.
  const LRESULT n = SendMessageW(hList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pszText));
  if (n >= 0) SendMessageW(hList, CB_SETITEMDATA, WPARAM(n), data);
}

void FillList(HWND hDlg, const ControlDef &c) {
  HWND hList = GetDlgItem(hDlg, c.nId);
  if (!hList || c.kind == kCheck) return;
  // Emptied first so that a refill on activation or reload does not duplicate items.
  SendMessageW(hList, CB_RESETCONTENT, 0, 0);
  for (const OptionValueRow *p = TableOf(hDlg, c); p && p->szKey[0]; ++p) {
    WCHAR szText[49] = {};
    memcpy(szText, p->szText, sizeof p->szText);
    AddItem(hList, szText, p->nValue);
  }
  // Resident profiles follow the table rows, so their items never come before a built-in row.
  if (!OffersResident(hDlg, c)) return;
  const ProfileList *pList = ResidentList(hDlg, ResidentListOf(c));
  ColorProfileEntry entry;
  for (int i = 0; ResidentEntry(pList, i, &entry); ++i) {
    WCHAR szText[160];
    Dd_ResidentProfileText(entry, szText, 160);
    AddItem(hList, szText, ResidentBase(c) + i);
  }
}

int ItemCount(HWND hList) { return int(SendMessageW(hList, CB_GETCOUNT, 0, 0)); }

LRESULT ItemData(HWND hList, int i) { return SendMessageW(hList, CB_GETITEMDATA, WPARAM(i), 0); }

// Returns the first item whose data matches, or -1 when none does.
int FindItemData(HWND hList, LRESULT data) {
  const int n = ItemCount(hList);
  for (int i = 0; i < n; ++i)
    if (ItemData(hList, i) == data) return i;
  return -1;
}

// The item of the resident profile whose download name equals the record's
// (letter case ignored); -1 when none does.
int FindResidentByName(HWND hDlg, HWND hList, const ControlDef &c, const ColorProfileEntry *pRecord) {
  // An empty download name never matches, so the caller falls back to item 0.
  if (!pRecord || !pRecord->szDownloadName[0]) return -1;
  WCHAR szWanted[42] = {};
  memcpy(szWanted, pRecord->szDownloadName, sizeof pRecord->szDownloadName);
  const ProfileList *pList = ResidentList(hDlg, ResidentListOf(c));
  ColorProfileEntry entry;
  for (int i = 0; ResidentEntry(pList, i, &entry); ++i) {
    // Terminated at the 40th character so the comparison stays within the name field.
    entry.szDownloadName[40] = 0;
    // The match becomes a list position through its item data. The result is -1 if the list does
    // not hold that resident item.
    if (_wcsicmp(entry.szDownloadName, szWanted) == 0) return FindItemData(hList, ResidentBase(c) + i);
  }
  return -1;
}

// Declared ahead because SelectControl writes back the item it falls back to.
void ReadControl(HWND hDlg, const ControlDef &c);

// Selects a control from its members.
void SelectControl(HWND hDlg, const ControlDef &c) {
  OEMDEV *pRec = Record(hDlg);
  HWND hCtl = GetDlgItem(hDlg, c.nId);
  if (!pRec || !hCtl) return;
  const int nValue = GetValue(pRec, c);
  if (c.kind == kCheck) {
    // Only a member value of 1 checks the box; any other value clears it.
    SendMessageW(hCtl, BM_SETCHECK, nValue == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
    return;
  }
  int nItem = -1;
  bool bReadBack = false;
  switch (c.kind) {
    case kRgbSource:
    case kFirstOrStore:
      nItem = FindItemData(hCtl, nValue);
      // For example, nCommonRGBColor 7 with no item carrying data 7: item 0 is selected and,
      // through ReadControl, its data replaces 7 in the record.
      if (nItem < 0) nItem = 0, bReadBack = true;
      break;
    // Not offered gives CB_SETCURSEL(-1): the list shows no selection and the member keeps its
    // value.
    case kValue: nItem = FindItemData(hCtl, nValue); break;
    case kSimulation:
      // A resident profile is found again by its download name: its position
      // in the list may have changed since it was chosen.
      if (nValue < DD_COLOR_PROFILE_RESIDENT_BASE) nItem = FindItemData(hCtl, nValue);
      else nItem = FindResidentByName(hDlg, hCtl, c, RecordOf(pRec, c));
      if (nItem < 0) nItem = 0, bReadBack = true;
      break;
    case kDestination:
      nItem = nValue == 0 ? 0 : FindResidentByName(hDlg, hCtl, c, RecordOf(pRec, c));
      if (nItem < 0) nItem = 0, bReadBack = true;
      break;
    default: break;
  }
  SendMessageW(hCtl, CB_SETCURSEL, WPARAM(nItem), 0);
  // With an empty list nothing is selected, so the read-back is skipped and the members stay.
  if (bReadBack && ItemCount(hCtl) > 0) ReadControl(hDlg, c);
}

// A record cleared and named by the table row of the value (at most 40
// characters), when there is one.
void NameRecordByRow(ColorProfileEntry *pRecord, const OptionValueRow *pTable, int nValue) {
  // The whole record is zeroed first. A value with no table row therefore leaves an unnamed, empty
  // record.
  memset(pRecord, 0, kProfileBytes);
  if (const OptionValueRow *pRow = RowOfValue(pTable, nValue)) {
    // Characters are copied one by one until 40 are copied or a null is reached.
    for (int i = 0; i < 40 && pRow->szText[i]; ++i) pRecord->szProfileName[i] = pRow->szText[i];
  }
}

// The profile record of an RGB source value: a resident profile's copy, else
// named by the host's table row.
void SetRgbRecord(HWND hDlg, const ControlDef &c, OEMDEV *pRec, int nValue) {
  ColorProfileEntry *pRecord = RecordOf(pRec, c);
  if (!pRecord) return;
  // A resident index past the list leaves entry zeroed, so the record is cleared.
  if (nValue >= DD_COLOR_RGB_RESIDENT_BASE) {
    ColorProfileEntry entry = {};
    ResidentEntry(ResidentList(hDlg, PROFILES_RESIDENT_RGB), nValue - DD_COLOR_RGB_RESIDENT_BASE, &entry);
    memcpy(pRecord, &entry, kProfileBytes);
  } else {
    NameRecordByRow(pRecord, TableOf(hDlg, c), nValue);
  }
}

// Reads a control into its members; a list without a selection leaves them.
void ReadControl(HWND hDlg, const ControlDef &c) {
  OEMDEV *pRec = Record(hDlg);
  HWND hCtl = GetDlgItem(hDlg, c.nId);
  if (!pRec || !hCtl) return;
  if (c.kind == kCheck) {
    SetValue(pRec, c, SendMessageW(hCtl, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
    return;
  }
  const int nItem = int(SendMessageW(hCtl, CB_GETCURSEL, 0, 0));
  // No selection: the members keep their values. SelectControl relies on this for kValue lists.
  if (nItem < 0) return;
  const int nData = int(ItemData(hCtl, nItem));
  switch (c.kind) {
    case kRgbSource:
      SetValue(pRec, c, nData);
      // Only plug-in templates keep the profile record in step with the RGB value.
      if (g_Color.pSpec && g_Color.pSpec->bPlugin) SetRgbRecord(hDlg, c, pRec, nData);
      break;
    case kSimulation: {
      SetValue(pRec, c, nData);
      ColorProfileEntry *pRecord = RecordOf(pRec, c);
      // Data at or above the base is a resident item, so its entry replaces the record. A table
      // value gets a record named by its row.
      if (nData >= DD_COLOR_PROFILE_RESIDENT_BASE) {
        ColorProfileEntry entry = {};
        ResidentEntry(ResidentList(hDlg, PROFILES_RESIDENT_SIMULATION), nData - DD_COLOR_PROFILE_RESIDENT_BASE,
                      &entry);
        memcpy(pRecord, &entry, kProfileBytes);
      } else {
        NameRecordByRow(pRecord, c.pTable, nData);
      }
      break;
    }
    case kDestination: {
      // By position: the lists hold one built-in row before the profiles.
      ColorProfileEntry entry = {};
      // The position, not the item data, picks the entry. For example, item 3 is resident entry 2,
      // because item 0 is the built-in row.
      if (nItem > 0) ResidentEntry(ResidentList(hDlg, PROFILES_RESIDENT_DESTINATION), nItem - 1, &entry);
      // Every resident choice stores the same mode value. Which profile it is lives only in the
      // record, which SelectControl matches by download name.
      SetValue(pRec, c, nItem == 0 ? 0 : DD_COLOR_PROFILE_RESIDENT_BASE);
      // Item 0 copies the zeroed entry, clearing the record.
      memcpy(RecordOf(pRec, c), &entry, kProfileBytes);
      break;
    }
    // The kFirstOrStore and kValue lists store the item's data as it stands.
    default: SetValue(pRec, c, nData); break;
  }
}

// ---- the radio pair: graphics as image or as text

void SelectRadios(HWND hDlg) {
  const OEMDEV *pRec = Record(hDlg);
  if (!pRec) return;
  // Only nColorGraphics 1 checks the image button; any other value checks the text button.
  const bool bImage = pRec->nColorGraphics == 1;
  CheckDlgButton(hDlg, kRadioImage, bImage ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(hDlg, kRadioText, bImage ? BST_UNCHECKED : BST_CHECKED);
}

// The selected item's data of a list of the dialog; false without one.
bool SelectedData(HWND hDlg, int nId, int *pData) {
  HWND hList = GetDlgItem(hDlg, nId);
  if (!hList) return false;
  const int nItem = int(SendMessageW(hList, CB_GETCURSEL, 0, 0));
  if (nItem < 0) return false;
  *pData = int(ItemData(hList, nItem));
  return true;
}

// The graphics members follow the chosen group's controls.
void ResolveGraphics(HWND hDlg) {
  OEMDEV *pRec = Record(hDlg);
  if (!pRec) return;
  // The graphics members copy the image group's controls (1504, 1354, 1335, 1332) when the image
  // button is checked, otherwise the text group's (1509, 1353, 1334, 1330).
  const bool bImage = IsDlgButtonChecked(hDlg, kRadioImage) == BST_CHECKED;
  pRec->nColorGraphics = bImage ? 1 : 0;
  int n = 0;
  // A control that is absent or has no selection leaves its graphics member as it was.
  if (SelectedData(hDlg, bImage ? 1504 : 1509, &n)) {
    pRec->nGraphicsRGBColor = int16_t(n);
    // The graphics record is built through 1513's row, so it lands in GraphRGBSc even though 1513
    // is not in these templates' control lists.
    if (g_Color.pSpec && g_Color.pSpec->bPlugin) SetRgbRecord(hDlg, *ControlOf(1513), pRec, n);
  }
  if (SelectedData(hDlg, bImage ? 1354 : 1353, &n)) pRec->ColorGraphics.nColorChg = uint8_t(n);
  if (SelectedData(hDlg, bImage ? 1335 : 1334, &n)) pRec->ColorGraphics.nMkBlack = uint8_t(n);
  if (SelectedData(hDlg, bImage ? 1332 : 1330, &n)) pRec->ColorGraphics.nScreen = uint8_t(n);
}

// ---- the whole dialog

template <typename F>
void ForEachControl(F f) {
  // IDs without a ControlDef, such as the radio placeholder 1477, are skipped. The radio pair is
  // handled after the loop by the callers.
  if (!g_Color.pSpec) return;
  for (const int *p = g_Color.pSpec->pControls; *p; ++p)
    if (const ControlDef *c = ControlOf(*p)) f(*c);
}

void SelectAll(HWND hDlg) {
  ForEachControl([hDlg](const ControlDef &c) { SelectControl(hDlg, c); });
  if (g_Color.pSpec && HasRadioPair(*g_Color.pSpec)) SelectRadios(hDlg);
}

void FillAll(HWND hDlg) {
  ForEachControl([hDlg](const ControlDef &c) { FillList(hDlg, c); });
}

void ReadAll(HWND hDlg) {
  ForEachControl([hDlg](const ControlDef &c) { ReadControl(hDlg, c); });
  // Runs after every control is read, so the graphics members copy the group's just-stored
  // choices.
  if (g_Color.pSpec && HasRadioPair(*g_Color.pSpec)) ResolveGraphics(hDlg);
}

// kReselect only reselects from the record; kRefill rebuilds the lists first, so new resident
// profiles appear. bResolve then recomputes the graphics members from the radio pair.
void RefreshControls(HWND hDlg, Refresh how, bool bResolve) {
  if (how == kNone) return;
  if (how == kRefill) FillAll(hDlg);
  SelectAll(hDlg);
  if (bResolve) ResolveGraphics(hDlg);
}

// The help table of the template: its controls' contexts, stop buttons left
// out but for the RGB source's of all objects.
void BuildHelpTable(HWND hDlg) {
  int n = 0;
  for (const auto &pair : kHelpContexts) {
    const int nId = int(pair[0]);
    // Pairs for controls absent from this template are left out, so one context table serves every
    // template.
    if (!GetDlgItem(hDlg, nId)) continue;
    g_Color.HelpTable[n++] = pair[0];
    g_Color.HelpTable[n++] = pair[1];
  }
  // HelpTable is zero-initialised and sized for every pair, so this terminating pair always fits.
  g_Color.HelpTable[n++] = 0;
  g_Color.HelpTable[n] = 0;
}

void ApplyRights(HWND hDlg) {
  const TemplateSpec &t = *g_Color.pSpec;
  // With the right to change document settings nothing is disabled.
  if (Ui_CanChangeDocSettings(Context(hDlg))) return;
  if (t.pReadOnly) {
    for (const int *p = t.pReadOnly; *p; ++p) EnableWindow(GetDlgItem(hDlg, *p), FALSE);
    return;
  }
  // Without a read-only list, every child is disabled except OK, Cancel, Help, the separator, the
  // stop buttons and nKeepEnabled.
  for (HWND hChild = GetWindow(hDlg, GW_CHILD); hChild; hChild = GetWindow(hChild, GW_HWNDNEXT)) {
    const int nId = GetDlgCtrlID(hChild);
    if (nId == IDOK || nId == IDCANCEL || nId == kHelpButton || nId == kSeparator || IsStopButton(nId) ||
        nId == t.nKeepEnabled)
      continue;
    EnableWindow(hChild, FALSE);
  }
}

void InitDialog(HWND hDlg, PageContext *pPage) {
  // Stored first: Record, Context and the constraint call all read it back from DWLP_USER.
  SetWindowLongPtrW(hDlg, DWLP_USER, reinterpret_cast<LONG_PTR>(pPage));
  Dd_BindUiExports(&g_Color.ui);
  // The text replacement, tooltip, stop icons, constraints and hint run only when the UI library
  // was bound.
  if (g_Color.ui.hUi) {
    if (g_Color.ui.pfnReplaceCmn) g_Color.ui.pfnReplaceCmn(hDlg, g_DdDispStr_Property_0, 0, nullptr);
    if (g_Color.ui.pfnReplace) g_Color.ui.pfnReplace(hDlg, g_DdDispStr_Dlg_ColorSetting);
    g_Color.hTooltip = g_Color.ui.pfnCreateToolWnd ? g_Color.ui.pfnCreateToolWnd(hDlg) : nullptr;
    if (g_Color.ui.pfnStoreStopIcons) g_Color.ui.pfnStoreStopIcons(hDlg);
    DoConstraints(hDlg, 0);
    DispHint(hDlg);
  }
  // The backup taken here is what Cancel copies back over the record.
  if (OEMDEV *pBackup = pPage ? Ui_GetCancelBackup(pPage) : nullptr)
    if (const OEMDEV *pRec = Ui_GetOemDev(pPage)) memcpy(pBackup, pRec, sizeof(OEMDEV));
  // Items must exist before SelectAll can find and select them.
  FillAll(hDlg);
  SelectAll(hDlg);
  const TemplateSpec &t = *g_Color.pSpec;
  if (t.bDownloadCheck && g_Color.ui.pfnIsInstalledDLManager && !g_Color.ui.pfnIsInstalledDLManager())
    EnableWindow(GetDlgItem(hDlg, kDownloadButton), FALSE);
  // A missing model counts the same as a zero ColorSetting_MngProf: both buttons are hidden and
  // disabled.
  if (t.bManageRule && !(g_DdModule.pModel && g_DdModule.pModel->ColorSetting_MngProf))
    for (int nId : {kManageButton, kManageStop}) {
      ShowWindow(GetDlgItem(hDlg, nId), SW_HIDE);
      EnableWindow(GetDlgItem(hDlg, nId), FALSE);
    }
  // Applied after the download and manage steps, so the missing rights disable on top of them.
  ApplyRights(hDlg);
  BuildHelpTable(hDlg);
}

// Only the members of the set group bits are copied; all others keep the working values.
void CopyMembers(OEMDEV *pTo, const OEMDEV *pFrom, DWORD dwGroups) {
#define COPY(m) memcpy(&pTo->m, &pFrom->m, sizeof pTo->m)
  if (dwGroups & kDefImageRgb) COPY(nImageRGBColor), COPY(ImageRGBSc);
  if (dwGroups & kDefTextRgb) COPY(nCharRGBColor), COPY(CharRGBSc);
  if (dwGroups & kDefGraphRgb) COPY(nGraphicsRGBColor), COPY(GraphRGBSc);
  if (dwGroups & kDefCommonRgb) COPY(nCommonRGBColor);
  if (dwGroups & kDefColorImage) COPY(ColorImage);
  if (dwGroups & kDefColorChar) COPY(ColorChar);
  if (dwGroups & kDefColorGraph) COPY(ColorGraphics);
  if (dwGroups & kDefGraphChoice) COPY(nColorGraphics);
  if (dwGroups & kDefSimulation) COPY(nSimProfileMode), COPY(SimProfile), COPY(bMatchPaperColor), COPY(nSimCMYKGray);
  if (dwGroups & kDefDestination) COPY(nDestProfileMode), COPY(DestProfile);
  if (dwGroups & kDefObjectDest) {
    COPY(nImageDestColor), COPY(ImageDestSc), COPY(nCharDestColor), COPY(CharDestSc);
    COPY(nGraphDestColor), COPY(GraphDestSc);
  }
  if (dwGroups & kDefEdges) COPY(byImgEdge), COPY(byTextEdge), COPY(byGraphEdge);
#undef COPY
}

// Handed to Ui_LoadSheetDefaultOemDev as the source of defaults.
const OEMDEV &BuiltInDefaults() { return g_DefaultOemDev; }

// Default: the template's members from the sheet's default record (the
// administrator's stored defaults when the printer has them).
void OnDefault(HWND hDlg) {
  const OEMDEV *pDefault = Ui_LoadSheetDefaultOemDev(Context(hDlg), BuiltInDefaults);
  Dd_FocusControl(hDlg, kDefaultButton);
  OEMDEV *pRec = Record(hDlg);
  // Only the template's dwDefaults groups are reset, so members of controls this template lacks
  // keep their values.
  if (pRec && pDefault) CopyMembers(pRec, pDefault, g_Color.pSpec->dwDefaults);
  // Constraints run on the whole record before the controls are reselected, so the controls show
  // the adjusted values. The lists are not refilled.
  DoConstraints(hDlg, 0);
  DispHint(hDlg);
  SelectAll(hDlg);
}

// A list's choice, a check box or a radio button changed.
void OnChange(HWND hDlg, int nId) {
  OEMDEV *pRec = Record(hDlg);
  if (!pRec) return;
  if (nId == kRadioImage || nId == kRadioText) {
    // Saved so that a rejected change can put the radio pair back.
    const uint8_t nSaved = pRec->nColorGraphics;
    ResolveGraphics(hDlg);
    const int nResult = DoConstraints(hDlg, nId);
    // 100 or 101 from the constraint rules rejects the change.
    if (nResult == 100 || nResult == 101) {
      pRec->nColorGraphics = nSaved;
      SelectRadios(hDlg);
    }
  } else if (const ControlDef *c = ControlOf(nId)) {
    // Saved before the read so that a rejection restores the old value and reselects the control.
    const int nSaved = GetValue(pRec, *c);
    ReadControl(hDlg, *c);
    const int nResult = DoConstraints(hDlg, nId);
    if (nResult == 100 || nResult == 101) {
      SetValue(pRec, *c, nSaved);
      SelectControl(hDlg, *c);
    }
  }
  DispHint(hDlg);
}

bool InTemplate(int nId) {
  if (!g_Color.pSpec) return false;
  for (const int *p = g_Color.pSpec->pControls; *p; ++p)
    if (*p == nId || (*p == kRadioImage && nId == kRadioText)) return true;
  return false;
}

// ---- owner-drawn rows

void DrawRowText(const DRAWITEMSTRUCT *pDis, bool bIcon, LPCWSTR pszText) {
  const RECT &rc = pDis->rcItem;
  const int nHeight = rc.bottom - rc.top;
  // The icon is drawn square, as tall as the row, at the row's left edge.
  if (bIcon)
    if (HICON hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(kWarningIcon)))
      DrawIconEx(pDis->hDC, rc.left, rc.top, hIcon, nHeight, nHeight, 0, nullptr, DI_NORMAL);
  // Only text in the combo's edit field without an icon starts at the left edge. List rows leave
  // 20 pixels for the icon.
  const bool bAtEdge = !bIcon && (pDis->itemState & ODS_COMBOBOXEDIT);
  const int nOldMode = SetBkMode(pDis->hDC, TRANSPARENT);
  const COLORREF crOld = SetTextColor(pDis->hDC, GetSysColor(pDis->itemState & ODS_SELECTED ? COLOR_HIGHLIGHTTEXT
                                                             : pDis->itemState & ODS_DISABLED ? COLOR_GRAYTEXT
                                                                                              : COLOR_WINDOWTEXT));
  TextOutW(pDis->hDC, bAtEdge ? rc.left : rc.left + 20, rc.top + 1, pszText, int(wcslen(pszText)));
  // The DC's text colour and background mode are restored after drawing.
  SetTextColor(pDis->hDC, crOld);
  SetBkMode(pDis->hDC, nOldMode);
}

void DrawListItem(HWND hDlg, const ControlDef &c, const DRAWITEMSTRUCT *pDis) {
  const bool bFocusRect =
      (pDis->itemAction & ODA_FOCUS) || ((pDis->itemState & ODS_FOCUS) && GetFocus() == pDis->hwndItem);
  // itemID is -1 for an empty selection field, so only the focus rectangle may be drawn.
  if (int(pDis->itemID) < 0) {
    if (bFocusRect) DrawFocusRect(pDis->hDC, &pDis->rcItem);
    return;
  }
  if (pDis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    const bool bSelected = pDis->itemState & ODS_SELECTED;
    const bool bDisabled = !IsWindowEnabled(pDis->hwndItem);
    // The background is chosen from the selection and enabled states: highlight or inactive
    // caption for a selected row, window or button face otherwise.
    const int nColor = bSelected ? (bDisabled ? COLOR_INACTIVECAPTION : COLOR_HIGHLIGHT)
                                 : (bDisabled ? COLOR_BTNFACE : COLOR_WINDOW);
    FillRect(pDis->hDC, &pDis->rcItem, GetSysColorBrush(nColor));
    const int nData = int(pDis->itemData);
    // A table row is drawn with its text and, if disabled, the icon. Otherwise, for profile lists,
    // the item data minus the base picks a resident entry.
    if (const OptionValueRow *pRow = RowOfValue(TableOf(hDlg, c), nData)) {
      WCHAR szText[49] = {};
      memcpy(szText, pRow->szText, sizeof pRow->szText);
      DrawRowText(pDis, pRow->bDisabled != 0, szText);
    } else if (c.kind == kRgbSource || c.kind == kSimulation || c.kind == kDestination) {
      ColorProfileEntry entry;
      if (ResidentEntry(ResidentList(hDlg, ResidentListOf(c)), nData - ResidentBase(c), &entry)) {
        WCHAR szText[160];
        Dd_ResidentProfileText(entry, szText, 160);
        DrawRowText(pDis, false, szText);
      }
    }
  }
  if (bFocusRect) DrawFocusRect(pDis->hDC, &pDis->rcItem);
}

// ---- the procedure of every template

INT_PTR ColorProc(DdDialogKind kind, int nTemplateId, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam,
                  BOOL *pbHandled) {
  switch (uMsg) {
    case WM_INITDIALOG: {
      // Exports left from an earlier dialog are freed before g_Color is reset.
      Dd_FreeUiExports(&g_Color.ui);
      g_Color = ColorDialog{};
      g_Color.pSpec = SpecOf(nTemplateId, kind);
      // No template row: the message is left unhandled and the dialog stays uninitialised.
      if (!g_Color.pSpec) return 0;
      InitDialog(hDlg, reinterpret_cast<PageContext *>(lParam));
      *pbHandled = TRUE;
      return 0;
    }
    case WM_DESTROY:
      Dd_FreeUiExports(&g_Color.ui);
      g_Color = ColorDialog{};
      *pbHandled = TRUE;
      return 0;
    default: break;
  }
  // Every other message needs an initialised template.
  const TemplateSpec *pSpec = g_Color.pSpec;
  if (!pSpec) return 0;
  switch (uMsg) {
    case WM_COMMAND: {
      const int nId = LOWORD(wParam), nCode = HIWORD(wParam);
      if (nId == kDownloadButton || nId == kManageButton) return 1;  // the user-interface library's
      if (nId == IDOK && nCode == BN_CLICKED) {
        // Every control is read into the working record before the dialog closes.
        ReadAll(hDlg);
        *pbHandled = TRUE;
        EndDialog(hDlg, IDOK);
        return 1;
      }
      if (nId == IDCANCEL && nCode == BN_CLICKED) {
        // The record gets back the copy InitDialog took, undoing every change made in the dialog.
        if (PageContext *pPage = Context(hDlg))
          if (const OEMDEV *pBackup = Ui_GetCancelBackup(pPage))
            if (OEMDEV *pRec = Ui_GetOemDev(pPage)) memcpy(pRec, pBackup, sizeof(OEMDEV));
        *pbHandled = TRUE;
        EndDialog(hDlg, IDCANCEL);
        return 1;
      }
      if (nId == kDefaultButton && nCode == BN_CLICKED) {
        OnDefault(hDlg);
        *pbHandled = TRUE;
        return 0;
      }
      if (nId == kHelpButton && nCode == BN_CLICKED) {
        Dd_ShowHelp(hDlg, HELP_CONTEXT, pSpec->dwHelpContext);
        *pbHandled = TRUE;
        return 0;
      }
      // Commands from controls outside the template are left unhandled.
      if (!InTemplate(nId)) return 0;
      const ControlDef *c = ControlOf(nId);
      // Radio buttons have no ControlDef, so they count as buttons and react to BN_CLICKED.
      const bool bList = c && c->kind != kCheck;
      // Lists react only on CBN_SELENDOK, when a choice is confirmed.
      if ((bList && nCode == CBN_SELENDOK) || (!bList && nCode == BN_CLICKED)) {
        OnChange(hDlg, nId);
        *pbHandled = TRUE;
        return 1;
      }
      return 0;
    }
    case WM_MEASUREITEM: {
      auto *pMis = reinterpret_cast<MEASUREITEMSTRUCT *>(lParam);
      const ControlDef *c = pMis ? ControlOf(int(pMis->CtlID)) : nullptr;
      // Only list controls of an owner-drawn template get the fixed row height.
      if (!pSpec->bOwnerDraw || !c || c->kind == kCheck || !InTemplate(c->nId)) return 0;
      pMis->itemHeight = DD_COLOR_ROW_HEIGHT;
      *pbHandled = TRUE;
      return 1;
    }
    case WM_DRAWITEM: {
      auto *pDis = reinterpret_cast<DRAWITEMSTRUCT *>(lParam);
      if (!pDis) return 0;
      // Stop buttons are marked handled even when the draw export is missing.
      if (IsStopButton(int(pDis->CtlID))) {
        *pbHandled = TRUE;
        if (!g_Color.ui.pfnDrawStopIcon) return 0;
        g_Color.ui.pfnDrawStopIcon(hDlg, int(pDis->CtlID), pDis);
        return 1;
      }
      const ControlDef *c = ControlOf(int(pDis->CtlID));
      if (!pSpec->bOwnerDraw || !c || c->kind == kCheck || !InTemplate(c->nId)) return 0;
      DrawListItem(hDlg, *c, pDis);
      *pbHandled = TRUE;
      return 1;
    }
    case WM_HELP: {
      const auto *pInfo = reinterpret_cast<const HELPINFO *>(lParam);
      if (pInfo)
        Dd_ShowHelp(static_cast<HWND>(pInfo->hItemHandle), HELP_WM_HELP,
                    reinterpret_cast<ULONG_PTR>(g_Color.HelpTable));
      *pbHandled = TRUE;
      return 0;
    }
    case WM_CONTEXTMENU:
      Dd_ShowHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(g_Color.HelpTable));
      *pbHandled = TRUE;
      return 0;
    case WM_ACTIVATE:
      if (pSpec->onActivate == kNone) return 0;
      // The low word is 0 when the dialog loses activation; the lists are refreshed only on
      // activation.
      if (LOWORD(wParam) != 0 && Context(hDlg)) {
        DoConstraints(hDlg, 0);
        DispHint(hDlg);
        RefreshControls(hDlg, pSpec->onActivate, false);
      }
      *pbHandled = TRUE;
      return 0;
    case DD_COLOR_PROFILES_RELOAD:
      if (pSpec->onReload == kNone) return 0;
      // Radio templates also recompute the graphics members, because a reload may change the RGB
      // profile records.
      RefreshControls(hDlg, pSpec->onReload, HasRadioPair(*pSpec));
      *pbHandled = TRUE;
      return 1;
    default: return 0;
  }
}

}  // namespace

void Dd_ResidentProfileText(const ColorProfileEntry &entry, LPWSTR pszText, int cchText) {
  if (!pszText || cchText <= 0) return;
  WCHAR szDownload[42] = {}, szProfile[42] = {}, szLocation[49] = {};
  // Only 40 characters of each name are copied into zeroed 42-character buffers, so both end in a
  // null.
  memcpy(szDownload, entry.szDownloadName, 40 * sizeof(WCHAR));
  memcpy(szProfile, entry.szProfileName, 40 * sizeof(WCHAR));
  const DeviceModel *pModel = g_DdModule.pModel;
  // The location text comes from the model's ProfLocationList row whose value equals dwSrcType. It
  // stays empty when there is no model or no row.
  for (const OptionWideTextRow *p = pModel ? pModel->ProfLocationList : nullptr; p && p->szKey[0]; ++p)
    if (p->nValue == entry.dwSrcType) {
      memcpy(szLocation, p->szText, sizeof p->szText);
      break;
    }
  // For example, download name D, profile name P and location L give "D (P) L". With no profile
  // name the result is "D L".
  if (szProfile[0]) swprintf_s(pszText, size_t(cchText), u"%s (%s) %s", szDownload, szProfile, szLocation);
  else swprintf_s(pszText, size_t(cchText), u"%s %s", szDownload, szLocation);
}

// The three entry points differ only in the kind passed on, and that kind matters only for
// template 123.
INT_PTR Dd_ColorSettingProc(int nTemplateId, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL *pbHandled) {
  return ColorProc(DD_DIALOG_COLOR, nTemplateId, hDlg, uMsg, wParam, lParam, pbHandled);
}

INT_PTR Dd_ColorSetting123Proc(int nTemplateId, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL *pbHandled) {
  return ColorProc(DD_DIALOG_COLOR_123, nTemplateId, hDlg, uMsg, wParam, lParam, pbHandled);
}

INT_PTR Dd_ColorSetting123V3Proc(int nTemplateId, HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                 BOOL *pbHandled) {
  return ColorProc(DD_DIALOG_COLOR_123_V3, nTemplateId, hDlg, uMsg, wParam, lParam, pbHandled);
}
