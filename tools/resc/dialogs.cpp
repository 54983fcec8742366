// Dialog templates: the classic and the extended resource form, and the
// style names the resource language accepts.
#include "dialogs.h"

#include <cctype>

#include "win/commctrl.h"
#include "win/winuser.h"

namespace resc {
namespace {

struct StyleName {
  const char* name;
  uint32_t value;
};

#define S(n) {#n, uint32_t(n)}
// Window, dialog and control styles of the window manager and the common
// controls (masks left out).
// clang-format off
constexpr StyleName kStyleNames[] = {
    S(WS_OVERLAPPED), S(WS_POPUP), S(WS_CHILD), S(WS_MINIMIZE), S(WS_VISIBLE), S(WS_DISABLED), S(WS_CLIPSIBLINGS),
    S(WS_CLIPCHILDREN), S(WS_MAXIMIZE), S(WS_CAPTION), S(WS_BORDER), S(WS_DLGFRAME), S(WS_VSCROLL), S(WS_HSCROLL),
    S(WS_SYSMENU), S(WS_THICKFRAME), S(WS_GROUP), S(WS_TABSTOP), S(WS_MINIMIZEBOX), S(WS_MAXIMIZEBOX),
    S(WS_OVERLAPPEDWINDOW), S(WS_POPUPWINDOW), S(WS_CHILDWINDOW), S(WS_EX_DLGMODALFRAME), S(WS_EX_NOPARENTNOTIFY),
    S(WS_EX_TOPMOST), S(WS_EX_ACCEPTFILES), S(WS_EX_TRANSPARENT), S(WS_EX_MDICHILD), S(WS_EX_TOOLWINDOW),
    S(WS_EX_WINDOWEDGE), S(WS_EX_CLIENTEDGE), S(WS_EX_CONTEXTHELP), S(WS_EX_RIGHT), S(WS_EX_RTLREADING),
    S(WS_EX_LEFTSCROLLBAR), S(WS_EX_CONTROLPARENT), S(WS_EX_STATICEDGE), S(WS_EX_APPWINDOW), S(WS_EX_LAYERED),
    S(WS_EX_NOINHERITLAYOUT), S(WS_EX_LAYOUTRTL), S(WS_EX_COMPOSITED), S(WS_EX_NOACTIVATE), S(DS_ABSALIGN),
    S(DS_SYSMODAL), S(DS_LOCALEDIT), S(DS_SETFONT), S(DS_MODALFRAME), S(DS_NOIDLEMSG), S(DS_SETFOREGROUND),
    S(DS_3DLOOK), S(DS_FIXEDSYS), S(DS_NOFAILCREATE), S(DS_CONTROL), S(DS_CENTER), S(DS_CENTERMOUSE),
    S(DS_CONTEXTHELP), S(DS_SHELLFONT), S(BS_PUSHBUTTON), S(BS_DEFPUSHBUTTON), S(BS_CHECKBOX), S(BS_AUTOCHECKBOX),
    S(BS_RADIOBUTTON), S(BS_3STATE), S(BS_AUTO3STATE), S(BS_GROUPBOX), S(BS_USERBUTTON), S(BS_AUTORADIOBUTTON),
    S(BS_PUSHBOX), S(BS_OWNERDRAW), S(BS_LEFTTEXT), S(BS_TEXT), S(BS_ICON), S(BS_BITMAP), S(BS_LEFT), S(BS_RIGHT),
    S(BS_CENTER), S(BS_TOP), S(BS_BOTTOM), S(BS_VCENTER), S(BS_PUSHLIKE), S(BS_MULTILINE), S(BS_NOTIFY), S(BS_FLAT),
    S(ES_LEFT), S(ES_CENTER), S(ES_RIGHT), S(ES_MULTILINE), S(ES_UPPERCASE), S(ES_LOWERCASE), S(ES_PASSWORD),
    S(ES_AUTOVSCROLL), S(ES_AUTOHSCROLL), S(ES_NOHIDESEL), S(ES_OEMCONVERT), S(ES_READONLY), S(ES_WANTRETURN),
    S(ES_NUMBER), S(SS_LEFT), S(SS_CENTER), S(SS_RIGHT), S(SS_ICON), S(SS_BLACKRECT), S(SS_GRAYRECT), S(SS_WHITERECT),
    S(SS_BLACKFRAME), S(SS_GRAYFRAME), S(SS_WHITEFRAME), S(SS_USERITEM), S(SS_SIMPLE), S(SS_LEFTNOWORDWRAP),
    S(SS_OWNERDRAW), S(SS_BITMAP), S(SS_ENHMETAFILE), S(SS_ETCHEDHORZ), S(SS_ETCHEDVERT), S(SS_ETCHEDFRAME),
    S(SS_NOPREFIX), S(SS_NOTIFY), S(SS_CENTERIMAGE), S(SS_RIGHTJUST), S(SS_REALSIZEIMAGE), S(SS_SUNKEN),
    S(LBS_NOTIFY), S(LBS_SORT), S(LBS_NOREDRAW), S(LBS_MULTIPLESEL), S(LBS_OWNERDRAWFIXED), S(LBS_OWNERDRAWVARIABLE),
    S(LBS_HASSTRINGS), S(LBS_USETABSTOPS), S(LBS_NOINTEGRALHEIGHT), S(LBS_MULTICOLUMN), S(LBS_WANTKEYBOARDINPUT),
    S(LBS_EXTENDEDSEL), S(LBS_DISABLENOSCROLL), S(LBS_NODATA), S(LBS_NOSEL), S(LBS_COMBOBOX), S(LBS_STANDARD),
    S(CBS_SIMPLE), S(CBS_DROPDOWN), S(CBS_DROPDOWNLIST), S(CBS_OWNERDRAWFIXED), S(CBS_OWNERDRAWVARIABLE),
    S(CBS_AUTOHSCROLL), S(CBS_OEMCONVERT), S(CBS_SORT), S(CBS_HASSTRINGS), S(CBS_NOINTEGRALHEIGHT),
    S(CBS_DISABLENOSCROLL), S(CBS_UPPERCASE), S(CBS_LOWERCASE), S(SBS_HORZ), S(SBS_VERT), S(UDS_WRAP),
    S(UDS_SETBUDDYINT), S(UDS_ALIGNRIGHT), S(UDS_ALIGNLEFT), S(UDS_AUTOBUDDY), S(UDS_ARROWKEYS), S(UDS_HORZ),
    S(UDS_NOTHOUSANDS), S(UDS_HOTTRACK), S(TBS_AUTOTICKS), S(TBS_VERT), S(TBS_HORZ), S(TBS_TOP), S(TBS_BOTTOM),
    S(TBS_LEFT), S(TBS_RIGHT), S(TBS_BOTH), S(TBS_NOTICKS), S(TBS_ENABLESELRANGE), S(TBS_FIXEDLENGTH), S(TBS_NOTHUMB),
    S(TBS_TOOLTIPS), S(TBS_REVERSED), S(PBS_SMOOTH), S(PBS_VERTICAL), S(TCS_SCROLLOPPOSITE), S(TCS_BOTTOM),
    S(TCS_RIGHT), S(TCS_MULTISELECT), S(TCS_FLATBUTTONS), S(TCS_FORCEICONLEFT), S(TCS_FORCELABELLEFT),
    S(TCS_HOTTRACK), S(TCS_VERTICAL), S(TCS_TABS), S(TCS_BUTTONS), S(TCS_SINGLELINE), S(TCS_MULTILINE),
    S(TCS_RIGHTJUSTIFY), S(TCS_FIXEDWIDTH), S(TCS_RAGGEDRIGHT), S(TCS_FOCUSONBUTTONDOWN), S(TCS_OWNERDRAWFIXED),
    S(TCS_TOOLTIPS), S(TCS_FOCUSNEVER), S(LVS_ICON), S(LVS_REPORT), S(LVS_SMALLICON), S(LVS_LIST), S(LVS_SINGLESEL),
    S(LVS_SHOWSELALWAYS), S(LVS_SORTASCENDING), S(LVS_SORTDESCENDING), S(LVS_SHAREIMAGELISTS), S(LVS_NOLABELWRAP),
    S(LVS_AUTOARRANGE), S(LVS_EDITLABELS), S(LVS_OWNERDRAWFIXED), S(LVS_OWNERDATA), S(LVS_NOSCROLL), S(LVS_NOCOLUMNHEADER),
    S(LVS_NOSORTHEADER),
};
// clang-format on
#undef S

class Writer {
 public:
  std::vector<uint8_t> bytes;
  void u8(uint8_t v) { bytes.push_back(v); }
  void u16(uint16_t v) {
    u8(uint8_t(v));
    u8(uint8_t(v >> 8));
  }
  void u32(uint32_t v) {
    u16(uint16_t(v));
    u16(uint16_t(v >> 16));
  }
  void text(const std::u16string& s) {
    for (char16_t c : s) u16(c);
    u16(0);
  }
  void align4() {
    while (bytes.size() % 4) u8(0);
  }
};

}  // namespace

std::vector<uint8_t> DialogTemplateBytes(const DialogTemplate& t) {
  Writer w;
  if (t.extended) {
    w.u16(1);       // version
    w.u16(0xFFFF);  // signature
    w.u32(0);       // help id
    w.u32(t.ex_style);
    w.u32(t.style);
  } else {
    w.u32(t.style);
    w.u32(t.ex_style);
  }
  w.u16(uint16_t(t.controls.size()));
  for (int16_t v : {t.x, t.y, t.cx, t.cy}) w.u16(uint16_t(v));
  w.u16(0);  // no menu
  w.u16(0);  // the dialog class
  w.text(t.caption);
  if (t.has_font) {
    w.u16(t.points);
    if (t.extended) {
      w.u16(t.weight);
      w.u8(t.italic);
      w.u8(t.charset);
    }
    w.text(t.face);
  }
  for (const DialogControl& c : t.controls) {
    w.align4();
    if (t.extended) {
      w.u32(0);  // help id
      w.u32(c.ex_style);
      w.u32(c.style);
    } else {
      w.u32(c.style);
      w.u32(c.ex_style);
    }
    for (int16_t v : {c.x, c.y, c.cx, c.cy}) w.u16(uint16_t(v));
    if (t.extended)
      w.u32(c.id);
    else
      w.u16(uint16_t(c.id));
    if (c.class_atom) {
      w.u16(0xFFFF);
      w.u16(c.class_atom);
    } else {
      w.text(c.class_name);
    }
    if (c.text_is_ordinal) {
      w.u16(0xFFFF);
      w.u16(c.ordinal);
    } else {
      w.text(c.text);
    }
    w.u16(0);  // no creation data
  }
  return w.bytes;
}

bool StyleByName(std::string_view name, uint32_t* value) {
  for (const StyleName& s : kStyleNames)
    if (name == s.name) {
      *value = s.value;
      return true;
    }
  return false;
}

bool ControlAtomByName(std::string_view name, uint16_t* atom) {
  static constexpr const char* kClasses[] = {"button", "edit", "static", "listbox", "scrollbar", "combobox"};
  std::string lower;
  for (char c : name) lower.push_back(char(std::tolower(static_cast<unsigned char>(c))));
  for (uint16_t i = 0; i < 6; ++i)
    if (lower == kClasses[i]) {
      *atom = uint16_t(0x80 + i);
      return true;
    }
  return false;
}

}  // namespace resc
