// The values the printer takes for the settings-record members that the
// pages and the DEVMODE merge limit: one table, which the settings-file
// reading and the preset reading check every value against and the pages
// share.
#pragma once

#include <win/windows.h>

#include <cstddef>
#include <cstdint>

#include "devmode_fields.h"  // OEMDEV_SCALE_MIN, OEMDEV_SCALE_MAX

// How a row tells the values it takes.
enum MemberRangeKind : uint8_t {
  MRK_SPAN,          // nMin to nMax
  MRK_COPIES,        // the model's CopiesMin to CopiesMax (1 to 9999 without a model)
  MRK_PAPER_ID,      // a paper of the model, the user-defined size, a custom paper or a spooler form
  MRK_RESOLUTION_H,  // a horizontal resolution of the model's list
  MRK_RESOLUTION_V,  // a vertical resolution of the model's list
  // A value of one of the model's lists, as the pages offer them; any value
  // of nMin to nMax when the model has no such list.
  MRK_IN_TRAY,       // an input tray (InTray)
  MRK_MEDIA_TYPE,    // a media type (MediaType)
  MRK_OUTPUT_TRAY,   // an output tray (OutputTray)
  MRK_STAPLE,        // a staple position (Staple)
  MRK_HOLE_PUNCH,    // a punch choice (HolePunch)
  MRK_FOLDING,       // a fold (Folding)
  MRK_FRONT_COVER_TRAY,  // a front cover tray (FCoverTray)
  MRK_BACK_COVER_TRAY,   // a back cover tray (BCoverTray, or FCoverTray: a booklet's back cover takes the front's)
  MRK_SEPARATOR_TRAY,    // a separator page tray (SeparatePageTray)
  MRK_OHP_TRAY,          // a transparency interleave tray (OHPIntTray)
  MRK_MEDIA_WEIGHT,      // a media weight (MediaWeight)
  MRK_MEDIA_COLOR,       // a media colour (MediaColor)
  MRK_PRE_PUNCHED,       // a pre-punched kind (MediaPrePunched)
  MRK_MODEL_PAPER,       // a paper size of the model's list (PaperSize), no other paper
  // A custom paper's width or length in thousandths of a millimetre, within
  // the model's user-paper range (nMin to nMax without one).
  MRK_PAPER_WIDTH,
  MRK_PAPER_LENGTH,
  MRK_NUMBERING_START,  // the model's numbering start-number range (nMin to nMax without one)
  // The document's or the output's user-defined paper, within the model's
  // user-paper range as the User Defined Paper dialog holds it: in 0.1 mm,
  // or in the model's inch units (nMin to nMax without a range).
  MRK_USER_PAPER_WIDTH_MM,
  MRK_USER_PAPER_LENGTH_MM,
  MRK_USER_PAPER_WIDTH_IN,
  MRK_USER_PAPER_LENGTH_IN,
  // A value of the option lists pszSource names, blank-separated, as the
  // page's list or radio group offers them (a list of the pages or, by its
  // feature keyword, one of the constraint tables'); any value of nMin to
  // nMax when none of them has rows.
  MRK_CHOICES,
  // Within the edit range pszSource names, as the page's edit and up-down
  // hold the value (nMin to nMax without the range).
  MRK_EDIT_RANGE,
  // A position in the value list of the device option whose slot the
  // member's number names (from 1), as the Configure page offers them (any
  // value of nMin to nMax for a slot without an option or values).
  MRK_DEVICE_OPTION,
};

struct MemberRange {
  // The settings-text name of an [OEMDEV] member; the fields of the other
  // sections' entries stand as "WmkInfo.", "CustomPaper." and
  // "SourceTraySetting." names, the entries of PTInfoEach as "PTInfoAuto.",
  // the printer-wide switches as "InitialSetting.", "AcquistionSetting."
  // and "Travimeld." names, the device options as "DeviceOption.OptionN",
  // the per-page lists' entry fields and tab paper as "InterSheet." names
  // ("InterSheet.nPrintType", "InterSheet.TabPaper.nPaperSize").
  const char *pszMember;
  MemberRangeKind kind;
  int32_t nMin, nMax;     // MRK_SPAN; the span outside which no other kind takes a value
  // A value taken besides those of the kind: what the printer reports for
  // a tray's media it does not know (-1, 255 for the pre-punched kind); 0
  // for none.
  int32_t nUnknown = 0;
  // MRK_CHOICES: the names of the option lists; MRK_EDIT_RANGE: the name of
  // the edit range.
  const char *pszSource = nullptr;
};

// The table, and its number of rows.
const MemberRange *Es_MemberRanges(size_t *pnRows);

// The lowest and highest value the row takes now (with the model loaded).
void Es_MemberSpan(const MemberRange &row, int32_t *pnMin, int32_t *pnMax);

// Whether the member takes the value; a member without a row takes any
// value its field holds.
BOOL Es_MemberValueAllowed(const char *pszMember, int32_t nValue);
// The same for the value as a field of cb bytes (1, 2 or 4), signed or not,
// holds it.
BOOL Es_MemberFieldValueAllowed(const char *pszMember, int32_t nValue, int cb, BOOL bSigned);
