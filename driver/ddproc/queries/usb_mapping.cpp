// The tables that map a USB printer's status reply onto the device-option
// vocabulary: one feature per option key with rows of conditions on status
// keys, and per input tray the status keys of its paper with the media-list
// keys their values stand for. The first row that holds wins; a row without
// conditions is the fallback.
#include <cstring>
#include <iterator>

#include "text_fields.h"
#include "usb_status.h"
#include "xdt_reader.h"

namespace {

struct UsbCondition {
  const char *pszKey;    // status key, compared exactly
  const char *pszValue;  // required value, compared exactly
};

struct UsbOptionRow {
  // RowHolds reads at most four conditions, whatever this count says.
  int32_t nConditions;  // 0 to 4; 0 always holds
  UsbCondition Conditions[4];
  const char *pszAnswer;
};

struct UsbOptionFeature {
  const char *pszFeature;
  int32_t nRows;
  const UsbOptionRow *pRows;
};

// A row with a single condition: the status key must exist and equal the value exactly.
#define WHEN(key, value, answer) {1, {{key, value}}, answer}
// A row with no conditions always holds. Any row placed after it in its feature is never reached.
#define ALWAYS(answer) {0, {}, answer}

constexpr UsbOptionRow kMachine[] = {ALWAYS("OpMachine1")};
// kBody and kMemory have no fallback. A TYPE other than "MFP" or "PRINTER", or a RAMSIZE not
// listed (for example "0128"), leaves the option key empty.
constexpr UsbOptionRow kBody[] = {WHEN("TYPE", "MFP", "OpBodyMFP"), WHEN("TYPE", "PRINTER", "OpBodyPrinter")};
constexpr UsbOptionRow kMemory[] = {
    WHEN("RAMSIZE", "128", "128MB"), WHEN("RAMSIZE", "192", "192MB"), WHEN("RAMSIZE", "256", "256MB"),
    WHEN("RAMSIZE", "384", "384MB"), WHEN("RAMSIZE", "512", "512MB"), WHEN("RAMSIZE", "640", "640MB"),
    WHEN("RAMSIZE", "768", "768MB"), WHEN("RAMSIZE", "896", "896MB"), WHEN("RAMSIZE", "1024", "1024MB")};
// A card size other than 256 or 1024 falls through to DisOpMemoryCard1.
constexpr UsbOptionRow kMemoryCard[] = {WHEN("MEMCARDSIZE", "256", "EnaOpMemoryCard1CNG"),
                                        WHEN("MEMCARDSIZE", "1024", "EnaOpMemoryCard1COK"),
                                        ALWAYS("DisOpMemoryCard1")};
constexpr UsbOptionRow kHdd[] = {WHEN("HDD", "ENABLE", "EnaOpHDD"), ALWAYS("DisOpHDD")};
constexpr UsbOptionRow kManualFeed[] = {ALWAYS("EnaOpManualFeed")};
// The answer is built by literal concatenation: "Ena" "OpInTray1" becomes "EnaOpInTray1". Every
// status value other than "ENABLE" gives the "Dis" key.
#define ENABLE_ROWS(name, status, answer) \
  constexpr UsbOptionRow name[] = {WHEN(status, "ENABLE", "Ena" answer), ALWAYS("Dis" answer)}
ENABLE_ROWS(kInTray1, "INTRAY1", "OpInTray1");
ENABLE_ROWS(kInTray2, "INTRAY2", "OpInTray2");
ENABLE_ROWS(kInTray3, "INTRAY3", "OpInTray3");
ENABLE_ROWS(kInTray4, "INTRAY4", "OpInTray4");
ENABLE_ROWS(kInTray5, "INTRAY5", "OpInTray5");
ENABLE_ROWS(kOutTray1, "OUTTRAY", "OpOutTray1");
ENABLE_ROWS(kOutTray2, "OUTTRAY2", "OpOutTray2");
ENABLE_ROWS(kOutTray3, "OUTTRAY3", "OpOutTray3");
ENABLE_ROWS(kOutTray4, "OUTTRAY4", "OpOutTray4");
ENABLE_ROWS(kOutTray5, "OUTTRAY5", "OpOutTray5");
ENABLE_ROWS(kDuplex, "DUPLEXUNIT", "OpDuplex");
ENABLE_ROWS(kMailBin, "MAILBIN", "OpMailBinKit");
ENABLE_ROWS(kFax, "FAXKIT", "OpFAXKit");
// The rows are tried in order, so "ENABLE" is tested before the unit models.
constexpr UsbOptionRow kInTrayUnit[] = {
    WHEN("INTRAY", "ENABLE", "EnaOpInTrayUnit"), WHEN("INTRAY", "FW-612", "OpInTrayUnit1"),
    WHEN("INTRAY", "FW-624", "OpInTrayUnit2"), WHEN("INTRAY", "FW-648", "OpInTrayUnit3"), ALWAYS("DisOpInTrayUnit")};
// The key numbers do not follow the row order. The three HN-318 values map to keys 4 to 6 and the
// three HN-336 values to keys 1 to 3.
constexpr UsbOptionRow kPunchKit[] = {
    WHEN("PUNCHKIT", "ENABLE", "EnaOpPunchKit"),      WHEN("PUNCHKIT", "HN-318(2H)", "OpPunchKit4"),
    WHEN("PUNCHKIT", "HN-318(3H)", "OpPunchKit5"),    WHEN("PUNCHKIT", "HN-318(4H)", "OpPunchKit6"),
    WHEN("PUNCHKIT", "HN-336(2H)", "OpPunchKit1"),    WHEN("PUNCHKIT", "HN-336(3H)", "OpPunchKit2"),
    WHEN("PUNCHKIT", "HN-336(4H)", "OpPunchKit3"),    ALWAYS("DisOpPunchKit")};
constexpr UsbOptionRow kSaddleKit[] = {WHEN("SADDLEKIT", "ENABLE", "EnaSaddleKit"), ALWAYS("DisSaddleKit")};
constexpr UsbOptionRow kMultiFold[] = {ALWAYS("DisOpMultiFoldUnit")};
constexpr UsbOptionRow kStacker[] = {ALWAYS("DisOpStacker")};
constexpr UsbOptionRow kStapler[] = {ALWAYS("DisOpStaplerUnit")};
constexpr UsbOptionRow kCoverSheet[] = {ALWAYS("DisOpCoverSheetUnit")};
constexpr UsbOptionRow kZFold[] = {ALWAYS("DisOpZFoldUnit")};
constexpr UsbOptionRow kTrimmer[] = {ALWAYS("DisOpTrimmerUnit")};
constexpr UsbOptionRow kCbFn[] = {ALWAYS("DisOpCb-FnUnit")};

// The row count comes from std::size, so it follows the table.
#define FEATURE(key, rows) {key, static_cast<int32_t>(std::size(rows)), rows}
constexpr UsbOptionFeature kFeatures[] = {
    FEATURE("OpMachine", kMachine),       FEATURE("OpBody", kBody),
    FEATURE("OpMemory", kMemory),         FEATURE("OpMemoryCard1", kMemoryCard),
    FEATURE("OpHDD", kHdd),               FEATURE("OpManualFeed", kManualFeed),
    FEATURE("OpInTray1", kInTray1),       FEATURE("OpInTray2", kInTray2),
    FEATURE("OpInTray3", kInTray3),       FEATURE("OpInTray4", kInTray4),
    FEATURE("OpInTray5", kInTray5),       FEATURE("OpOutTray1", kOutTray1),
    FEATURE("OpOutTray2", kOutTray2),     FEATURE("OpOutTray3", kOutTray3),
    FEATURE("OpOutTray4", kOutTray4),     FEATURE("OpOutTray5", kOutTray5),
    FEATURE("OpDuplex", kDuplex),         FEATURE("OpInTrayUnit", kInTrayUnit),
    FEATURE("OpMailBinKit", kMailBin),    FEATURE("OpPunchKit", kPunchKit),
    FEATURE("OpSaddleKit", kSaddleKit),   FEATURE("OpMultiFoldUnit", kMultiFold),
    FEATURE("OpStacker", kStacker),       FEATURE("OpStaplerUnit", kStapler),
    FEATURE("OpCoverSheetUnit", kCoverSheet), FEATURE("OpZFoldUnit", kZFold),
    FEATURE("OpTrimmerUnit", kTrimmer),   FEATURE("OpCb-FnUnit", kCbFn),
    FEATURE("OpFAXUnit", kFax),
};
// Adding or removing a feature needs this count changed as well.
static_assert(std::size(kFeatures) == 29);

// ---- trays

// The status keys of one tray's paper.
struct UsbTrayRow {
  const char *pszTray;
  const char *pszSize, *pszDirection, *pszType, *pszWeight, *pszColor, *pszHole, *pszSecondSide;
};
// Stringizing joins the parts into a single key: TRAY_KEYS(1) starts with "TRAY1PAPERSIZE".
#define TRAY_KEYS(n)                                                                                      \
  "TRAY" #n "PAPERSIZE", "TRAY" #n "PAPERDIRECTION", "TRAY" #n "PAPERTYPE", "TRAY" #n "PAPERWEIGHT",       \
      "TRAY" #n "PAPERCOLOR", "TRAY" #n "PAPERHOLE", "TRAY" #n "PAPERSECONDSIDE"
// InTrayLCT reads tray 5's keys and InTrayManual tray 6's. Each therefore reports the same paper
// as InTray5 or InTray6.
constexpr UsbTrayRow kTrays[] = {
    {"InTray1", TRAY_KEYS(1)}, {"InTray2", TRAY_KEYS(2)},   {"InTray3", TRAY_KEYS(3)},
    {"InTray4", TRAY_KEYS(4)}, {"InTray5", TRAY_KEYS(5)},   {"InTray6", TRAY_KEYS(6)},
    {"InTrayLCT", TRAY_KEYS(5)}, {"InTrayManual", TRAY_KEYS(6)},
};
static_assert(std::size(kTrays) == 8);

// A status value and the media key it stands for; an empty status value is
// taken whenever it is reached. The texts are held in the rows, as in the
// media rows below: tables without pointers need no fixing up when the
// library loads.
struct UsbValuePair {
  // Seventeen bytes hold the longest status value, "WIDEP5HALFX8HALF" (16 characters). Twenty-four
  // bytes hold "MediaTypeList_Landscape" (23).
  char szValue[17];
  char szKey[24];
};
// Matching is exact and no value here is empty, so row order does not matter. For example, "A4"
// does not match "WIDEA4".
constexpr UsbValuePair kSizes[] = {
    {"A3", "A3"},
    {"A4", "A4"},
    {"A5", "A5"},
    {"A6", "A6"},
    {"JISB4", "B4_JIS"},
    {"JISB5", "B5_JIS"},
    {"JISB6", "B6"},
    {"B5", "B5_ISO"},
    {"C5", "EnvelopeC5"},
    {"P220MMX330MM", "220330mm"},
    {"P12X18", "12x18inch"},
    {"LEDGER", "11x17inch"},
    {"LEGAL", "8half14"},
    {"8HALFX13", "8half13"},
    {"LETTER", "8half11"},
    {"P8QUATX13", "8qtr13"},
    {"8EIGHTHX13QUAT", "8hq13qtr"},
    {"P8X13", "8x13"},
    {"EXECUTIVE", "7qtr10half"},
    {"INVOICE", "5half8half"},
    {"ROC8K", "8K"},
    {"ROC16K", "16K"},
    {"DL", "EnvelopeDL"},
    {"MONARCH", "EnvelopeMonarch"},
    {"COM10", "Envelope10"},
    {"JPOST", "JpnPostcard"},
    {"POST4X6", "4x6PostCard"},
    {"WIDEA3", "A3W"},
    {"WIDEA4", "A4W"},
    {"WIDEA5", "A5W"},
    {"WIDEJISB4", "B4W"},
    {"WIDEJISB5", "B5W"},
    {"WIDEP11X17", "11x17W"},
    {"WIDEP8HALFX11", "8half11W"},
    {"WIDEP5HALFX8HALF", "5half8halfW"},
};
static_assert(std::size(kSizes) == 35);
constexpr UsbValuePair kOrientations[] = {{"LEF", "MediaTypeList_Portrait"}, {"SEF", "MediaTypeList_Landscape"}};
// These three lists hold only an empty value. They always give their one key, even when the reply
// lacks the tray's key.
constexpr UsbValuePair kWeights[] = {{"", "NoSettingW"}};
constexpr UsbValuePair kColors[] = {{"", "ColorNoSet"}};
constexpr UsbValuePair kHoles[] = {{"", "Punch_OFF"}};

// A media type from the tray's type, colour and second-side values; an empty
// condition always holds.
struct UsbMediaRow {
  // The sizes fit the longest texts: "SINGLESIDEDONLY" has 15 characters and "PlainPaper2nd" 13.
  char szType[16], szColor[3], szSecondSide[3], szKey[14];
};
// Order decides. For type PAPER with colour OFF and second side ON, the first row fails on colour
// and the second gives PlainPaper2nd. An exact match keeps "THICK" from matching "THICK2".
constexpr UsbMediaRow kMediaTypes[] = {
    {"PAPER", "ON", "", "Color"},
    {"PAPER", "", "ON", "PlainPaper2nd"},
    {"PAPER", "", "", "Plain"},
    {"SPECIAL", "", "", "Special"},
    {"ENVELOPE", "", "", "Envelope"},
    {"LETTERHEAD", "", "", "Letterhead"},
    {"SINGLESIDEDONLY", "", "", "SingleSided"},
    {"THICK", "", "ON", "Thick1_2nd"},
    {"THICK", "", "", "Thick1"},
    {"THICK2", "", "ON", "Thick2_2nd"},
    {"THICK2", "", "", "Thick2"},
    {"THICK3", "", "ON", "Thick3_2nd"},
    {"THICK3", "", "", "Thick3"},
    {"THICK4", "", "ON", "Thick4_2nd"},
    {"THICK4", "", "", "Thick4"},
    {"TRANSPARENCY", "", "", "OHP"},
};
static_assert(std::size(kMediaTypes) == 16);

// The value of a status key (exact, case-sensitive); null when the reply has
// no such key.
const char *StatusValue(const UsbStatusList *pList, const char *pszKey) {
  // This is a linear scan; when a key appears twice, the first entry wins.
  for (uint32_t i = 0; i < pList->cEntries; ++i)
    if (strcmp(pList->pEntries[i].szKey, pszKey) == 0) return pList->pEntries[i].szValue;
  return nullptr;
}

BOOL RowHolds(const UsbStatusList *pList, const UsbOptionRow &row) {
  // The i < 4 test keeps the index inside Conditions even if nConditions is larger.
  for (int32_t i = 0; i < row.nConditions && i < 4; ++i) {
    const UsbCondition &c = row.Conditions[i];
    // A null or empty key counts as holding.
    if (!c.pszKey || !c.pszKey[0]) continue;
    const char *pszValue = StatusValue(pList, c.pszKey);
    // A missing key fails the row just as a different value does.
    if (!pszValue || strcmp(pszValue, c.pszValue) != 0) return FALSE;
  }
  return TRUE;
}

// The key a value list gives for the tray's variable; null when none.
template <size_t N>
const char *MapValue(const UsbStatusList *pList, const char *pszStatusKey, const UsbValuePair (&pairs)[N]) {
  // A null value matches only an empty pair.
  const char *pszValue = StatusValue(pList, pszStatusKey);
  for (const UsbValuePair &pair : pairs)
    if (!pair.szValue[0] || (pszValue && strcmp(pszValue, pair.szValue) == 0)) return pair.szKey;
  return nullptr;
}

BOOL Holds(const UsbStatusList *pList, const char *pszStatusKey, const char *pszRequired) {
  // The empty requirement holds without looking the key up.
  if (!pszRequired[0]) return TRUE;
  const char *pszValue = StatusValue(pList, pszStatusKey);
  return pszValue && strcmp(pszValue, pszRequired) == 0;
}

const char *MapMediaType(const UsbStatusList *pList, const UsbTrayRow &tray) {
  for (const UsbMediaRow &row : kMediaTypes)
    if (Holds(pList, tray.pszType, row.szType) && Holds(pList, tray.pszColor, row.szColor) &&
        Holds(pList, tray.pszSecondSide, row.szSecondSide))
      return row.szKey;
  // No row matches a type that is missing or not listed, because every row requires a type.
  return nullptr;
}

void SetKey(char (&szField)[DEVICE_QUERY_KEY_SIZE], const char *pszKey) {
  // A null key writes "", bounded by the field's size.
  Str_CopyAnsi(szField, sizeof szField, pszKey ? pszKey : "");
}

}  // namespace

void Usb_OptionRequest(const UsbStatusList *pList, DWORD cRecords, OptionQueryRecord *pRecords) {
  // A null list or array leaves every record unchanged.
  if (!pList || !pRecords) return;
  for (DWORD r = 0; r < cRecords; ++r) {
    OptionQueryRecord &record = pRecords[r];
    // The key is cleared first. An unknown feature, or a feature where no row holds, then answers
    // "".
    memset(record.szOption, 0, sizeof record.szOption);
    // The extra zero byte ends the name even when szFeature fills all its bytes.
    char szFeature[sizeof record.szFeature + 1] = {};
    memcpy(szFeature, record.szFeature, sizeof record.szFeature);
    for (const UsbOptionFeature &feature : kFeatures) {
      if (!Xdt_NameEquals(feature.pszFeature, szFeature)) continue;
      for (int32_t i = 0; i < feature.nRows; ++i)
        if (RowHolds(pList, feature.pRows[i])) {
          SetKey(record.szOption, feature.pRows[i].pszAnswer);
          break;
        }
      // Only the first feature with an equal name is tried, even if none of its rows held.
      break;
    }
  }
}

void Usb_InputTrayStatus(const UsbStatusList *pList, DWORD cRecords, TrayStatusRecord *pRecords) {
  if (!pList || !pRecords) return;
  for (DWORD r = 0; r < cRecords; ++r) {
    TrayStatusRecord &record = pRecords[r];
    // The defaults are written before the tray is looked up. An unknown tray name or an empty
    // reply keeps them, with nValid 0.
    SetKey(record.szSize, "MediaTypeList_Size_Unknown");
    SetKey(record.szOrient, "MediaTypeList_Orient_Unknown");
    SetKey(record.szMediaType, "MediaTypeList_Type_Unknown");
    SetKey(record.szWeight, "MediaTypeList_Weight_Unknown");
    SetKey(record.szColor, "MediaTypeList_Color_Unknown");
    SetKey(record.szHole, "MediaTypeList_Hole_Unknown");
    record.nValid = 0;
    char szTray[sizeof record.szTray + 1] = {};
    memcpy(szTray, record.szTray, sizeof record.szTray);
    const UsbTrayRow *pTray = nullptr;
    for (const UsbTrayRow &tray : kTrays)
      if (Xdt_NameEquals(tray.pszTray, szTray)) {
        pTray = &tray;
        break;
      }
    if (!pTray || pList->cEntries == 0) continue;
    // A null mapping writes "" over the default. A size outside kSizes therefore leaves szSize
    // empty, and nValid still becomes 1.
    SetKey(record.szSize, MapValue(pList, pTray->pszSize, kSizes));
    SetKey(record.szOrient, MapValue(pList, pTray->pszDirection, kOrientations));
    SetKey(record.szMediaType, MapMediaType(pList, *pTray));
    SetKey(record.szWeight, MapValue(pList, pTray->pszWeight, kWeights));
    SetKey(record.szColor, MapValue(pList, pTray->pszColor, kColors));
    SetKey(record.szHole, MapValue(pList, pTray->pszHole, kHoles));
    record.nValid = 1;
  }
}
