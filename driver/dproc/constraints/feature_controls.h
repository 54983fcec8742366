// The static feature control table: one row per constrained dialog control,
// tying it to its feature keyword, and the option lists the features take.
// The user-interface library builds its feature table from them; the rule
// compiler checks the rules' keywords against the same rows and lists.
#pragma once

#include <win/windows.h>

#include "device_lists.h"
#include "option_tables.h"

struct DeviceModel;

#define CST_MAX_DIALOGS 10
#define CST_MAX_RELATED 10
#define CST_ANSI_KEYWORD_SIZE 32
#define CST_CONTROL_ENTRIES 307  // rows of the table before its end row

// Control kinds.
enum FeatureControlKind : int32_t {
  CST_CTRL_COMBO = 1,     // drop-down combo box whose item data are option rows
  CST_CTRL_LIST = 2,      // list box with option rows as item data
  CST_CTRL_RADIO = 3,     // radio button; the item keyword names its option
  CST_CTRL_EDIT = 4,      // numeric edit field
  CST_CTRL_CHECK = 5,     // check box
  CST_CTRL_BUTTON = 6,    // enabled and disabled only
  CST_CTRL_READONLY = 7,  // a value the engine never writes
};

struct FeatureControlEntry {
  int32_t Dialogs[CST_MAX_DIALOGS];  // hosting dialogs by window identifier; 0 ends
  int32_t nControl;
  int32_t nKind;
  char szFeature[CST_ANSI_KEYWORD_SIZE];
  char szItem[CST_ANSI_KEYWORD_SIZE];  // radio buttons: the option of the button
  int32_t nStopIcon;                   // 0 for none
  int32_t Related[CST_MAX_RELATED];    // labels, spin buttons, units; 0 ends
  int32_t bDeviceList;                 // the device-dependent library gives list and value
};
static_assert(sizeof(FeatureControlEntry) == 160 && offsetof(FeatureControlEntry, szFeature) == 48 &&
              offsetof(FeatureControlEntry, nStopIcon) == 112);

// The table, ended by a row whose feature keyword is empty. Lookups take the
// first matching row, so the order matters.
extern const FeatureControlEntry g_FeatureControlTable[CST_CONTROL_ENTRIES + 1];

// The entry replaced by one row per device option.
#define CST_OPTION_SETTING "OptionSetting"
// The keywords the binding-edge row carries in turn.
#define CST_BINDING_EDGE_CONTROL 1046
#define CST_BINDING_EDGE_PORTRAIT "BindingEdge_PRN_Portrait"
#define CST_BINDING_EDGE_LANDSCAPE "BindingEdge_PRN_Landscape"
#define CST_BINDING_EDGE_PS "BindingEdge_PS"
#define CST_BINDING_EDGE_MFP "BindingEdge_MFP"

// The compiled-in lists of the layout choices, by the device-description
// section that gives their texts (keys, values and icons are compiled in; the
// library's start-up fills the texts): name, row type, rows with the end row.
// "Nup" is the list of the Nup_op feature; "Nup_Plugin" is its second copy,
// for a core driver's sheet on Windows NT 4.0. The binding-edge lists are
// those of a four-edge binding device, by the sheet's orientation.
#define CST_LAYOUT_OPTION_LISTS(X)                                                                   \
  X(Nup, NupOptionRow, 9) X(Nup_Plugin, NupOptionRow, 9) X(DoubleSides, OptionValueRow, 4)           \
  X(BindingEdge_PRN_Portrait, OptionValueRow, 5) X(BindingEdge_PRN_Landscape, OptionValueRow, 5)
#define CST_DECLARE_OPTION_LIST(name, type, rows) \
  extern type g_Opt_##name[rows];                 \
  extern const DWORD g_OptRows_##name;
CST_LAYOUT_OPTION_LISTS(CST_DECLARE_OPTION_LIST)
#undef CST_DECLARE_OPTION_LIST

// The Quality page's lists (colour mode, two-colour pair, halftone pattern,
// image compression) and the Font Setting dialog's download methods.
#define CST_QUALITY_OPTION_LISTS(X)                                                                  \
  X(SelectColor, OptionValueRow, 4) X(TwoColors, OptionValueRow, 7) X(Pattern, OptionValueRow, 3)     \
  X(ImageCompression, OptionValueRow, 3) X(FontDownload, OptionValueRow, 5)
#define CST_DECLARE_OPTION_LIST(name, type, rows) \
  extern type g_Opt_##name[rows];                 \
  extern const DWORD g_OptRows_##name;
CST_QUALITY_OPTION_LISTS(CST_DECLARE_OPTION_LIST)
#undef CST_DECLARE_OPTION_LIST

// The option list of a feature keyword (compared without regard to case): a
// list of the device model, or the compiled-in list of that name; null when
// the feature has none. Lists end with a row whose key is empty.
OptionValueRow *Cst_FindFeatureOptionList(LPCSTR pszFeature, const DeviceModel *pModel);

// The two choices of a check box that has no list of its own: "Off" 0 and
// "On" 1. Each check-box row gets a copy, so that its forbidden flags are its own.
#define CST_CHECK_BOX_OPTIONS 3
extern const OptionValueRow g_CstCheckBoxOptions[CST_CHECK_BOX_OPTIONS];

// Row i of an option list, stepping by the size the list's first row gives;
// null past the list's end.
OptionValueRow *Cst_ListRow(OptionValueRow *pList, int nIndex);
// Position of the first row whose key equals pszKey without regard to case;
// -1 when there is none.
int Cst_FindListOption(OptionValueRow *pList, LPCSTR pszKey);
