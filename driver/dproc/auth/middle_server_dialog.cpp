// The middle server's questions: a dialog built in memory from the cached
// description of its controls (texts, numbers, yes/no choices, dates, fixed
// texts, lists), laid out in columns down the desktop, whose answers go
// enciphered into the settings record's middle-server values.
#include <win/winuser.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "auth/auth_dialogs.h"
#include "crypt_text.h"
#include "dialog_helpers.h"
#include "dproc.h"
#include "middle_server.h"
#include "text_fields.h"
#include "page_context.h"
#include "ui_exports.h"
#include "ui_tables.h"

namespace {

// Control ids are numbered from one base per kind, in description order. A node's group box is
// kGroupBase plus its label's offset: for example, label 1002 has group box 1102. The ranges stay
// apart only while each kind's count stays below the gap to the next base.
constexpr int kPublicBox = 999, kLabelBase = 1000, kGroupBase = 1100, kTextBase = 1500, kNumberBase = 2000;
constexpr int kYesNoBase = 2500, kDateBase = 3000, kSeparatorBase = 3100, kListBase = 3500;
constexpr int kRule9Base = 4500, kRule10Base = 5000;
// Edit limits. Eleven number characters allow a minus sign and ten digits, which is what IsNumber
// accepts.
constexpr int kTextChars = 64, kNumberChars = 11;
// Message and caption numbers passed to Ui_MessageBoxStr and Ui_GetMessageStr.
constexpr int kMissingCaption = 7, kMissingMessage = 423, kInvalidCaption = 1, kInvalidMessage = 424;
constexpr int kTooManyMessage = 445;

// The date and time fields: length and range.
struct DateField {
  int nChars, nMin, nMax;
};
// The field order is year, month, day, hour, minute, zone hours and zone minutes. The zone hours
// take three characters so that a sign fits.
constexpr DateField kDateFields[7] = {{4, 0, 9999}, {2, 1, 12}, {2, 1, 31}, {2, 0, 23}, {2, 0, 59}, {3, -12, 12}, {2, 0, 59}};
// Fields shown by sub-kind (bit i: field i).
int DateFieldsShown(int nSubKind) {
  switch (nSubKind) {
    // Sub-kind 1 shows fields 0 to 4. Sub-kind 2 (0x07) shows the date, 3 (0x18) hour and minute,
    // and 4 all seven. An unknown sub-kind shows none.
    case 1: return 0x1F;
    case 2: return 0x07;
    case 3: return 0x18;
    case 4: return 0x7F;
    default: return 0;
  }
}

// One control of the description in the dialog.
struct Node {
  // The control's kind byte, which also selects the edit, radio, date or list handling everywhere
  // below.
  int nKind = 0;
  int nFirst = 0;   // the input (kind 3: the first radio; kind 4: the year)
  // Every shown node gets a label id from kLabelBase up. A fixed text has only this id, and its
  // nFirst stays 0.
  int nLabel = 0;
  int nSecond = 0;  // kind 3: the second radio; kind 4: the group box
  std::u16string label;
  // Points into the MsDialog's setting, which lives until Auth_RunMiddleServerDialog returns.
  const MiddleServerControl *pControl = nullptr;
};

struct MsDialog {
  HANDLE hPrinter = nullptr;
  OEMDEV *pRec = nullptr;
  // A copy of the whole record taken before the dialog opens. Cancel restores it, undoing the
  // reset Init may have done.
  OEMDEV *pBackup = nullptr;
  MiddleServerSetting *pSetting = nullptr;
  // True only when an owner window is given. The exported entry passes none.
  BOOL bOwner = FALSE;
  // The cached description's stamp, written into the values so Init can tell whether they belong
  // to it.
  int32_t nStamp = 0;
  std::vector<Node> nodes;
};
// The dialog procedure finds its state here. Auth_RunMiddleServerDialog saves and restores the
// previous pointer around each run.
MsDialog *g_pMs;

std::u16string Wide(const char *psz, size_t cbField) {
  char szText[300] = {};
  // At most 299 bytes of the fixed field are converted, so long fields are cut.
  Str_CopyFixed(szText, sizeof szText, psz, std::min(cbField, sizeof szText - 1));
  WCHAR szWide[300] = {};
  if (szText[0] && MultiByteToWideChar(CP_ACP, 0, szText, -1, szWide, 299) <= 0) szWide[0] = 0;
  return szWide;
}
std::string Ansi(const std::u16string &text) {
  char szText[512] = {};
  // Up to 511 bytes are converted. A failed conversion gives an empty text.
  if (!text.empty() && WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, szText, 511, nullptr, nullptr) <= 0)
    szText[0] = 0;
  return szText;
}

// A text field of fixed width (not always terminated within it).
std::string Str_FixedText(const char *psz, size_t cbField) { return std::string(psz, strnlen(psz, cbField)); }

bool Required(const MiddleServerControl &c) { return c.byRequirement == 3; }
// Display mode 2 or requirement 2 hides a control. Hidden controls are skipped in layout and in
// checks.
bool HiddenControl(const MiddleServerControl &c) { return c.byDisplayMode == 2 || c.byRequirement == 2; }

// ---- the nodes and the template

bool BuildNodes(MsDialog &d) {
  // Controls beyond MS_CONTROLS_USED are ignored, though the caller already rejects such counts.
  const int nCount = std::min<int>(d.pSetting->nCount, MS_CONTROLS_USED);
  int nLabel = kLabelBase, nText = kTextBase, nNumber = kNumberBase, nYesNo = kYesNoBase, nDate = kDateBase;
  int nList = kListBase, nRule9 = kRule9Base, nRule10 = kRule10Base;
  for (int i = 0; i < nCount; ++i) {
    const MiddleServerControl &c = d.pSetting->Controls[i];
    Node n;
    n.nKind = c.byKind;
    n.pControl = &c;
    switch (c.byKind) {
      case MS_KIND_TEXT: n.nFirst = nText++; break;
      case MS_KIND_NUMBER: n.nFirst = nNumber++; break;
      // A yes/no control takes two consecutive ids, one for each radio.
      case MS_KIND_YES_NO: n.nFirst = nYesNo, n.nSecond = nYesNo + 1, nYesNo += 2; break;
      // A date takes seven consecutive ids, one for each field of kDateFields.
      case MS_KIND_DATE: n.nFirst = nDate, nDate += 7; break;
      case MS_KIND_FIXED_TEXT: break;
      case MS_KIND_LIST: n.nFirst = nList++; break;
      case MS_KIND_TEXT_RULE9: n.nFirst = nRule9++; break;
      case MS_KIND_TEXT_RULE10: n.nFirst = nRule10++; break;
      default: continue;  // kept, not shown
    }
    n.nLabel = nLabel++;
    // A fixed text shows its own text as the label, and falls back to szLabel when that is empty.
    n.label = Wide(c.byKind == MS_KIND_FIXED_TEXT ? c.szFixedText : c.szLabel,
                   c.byKind == MS_KIND_FIXED_TEXT ? sizeof c.szFixedText : sizeof c.szLabel);
    if (c.byKind == MS_KIND_FIXED_TEXT && n.label.empty()) n.label = Wide(c.szLabel, sizeof c.szLabel);
    // Required controls get " *" after their label, which ShowInvalid then also shows.
    if (Required(c)) n.label += u" *";
    d.nodes.push_back(n);
  }
  // A description with no known kind gives false, and the caller warns that it cannot be shown.
  return !d.nodes.empty();
}

// A classic dialog template written item by item; its buffer grows with
// what is written.
class TemplateWriter {
 public:
  void Word(WORD w) { Put(&w, sizeof w); }
  void Dword(DWORD d) { Put(&d, sizeof d); }
  void Text(const std::u16string &s) {
    for (char16_t c : s) Word(WORD(c));
    Word(0);
  }
  void Align() {
    while (bytes_.size() % 4) bytes_.push_back(0);
  }
  // Writes one item in the classic template layout: style, extended style, position and size, a
  // WORD id, the class as 0xFFFF plus an atom, the title, and zero creation data.
  void Item(DWORD style, short x, short y, short cx, short cy, int id, WORD classAtom, const std::u16string &text) {
    // Each item must start on a DWORD boundary, hence the padding before it.
    Align();
    Dword(style | WS_CHILD);
    Dword(0);
    Word(WORD(x)), Word(WORD(y)), Word(WORD(cx)), Word(WORD(cy));
    // The id is cut to a WORD, as the classic template stores it.
    Word(WORD(id));
    Word(0xFFFF), Word(classAtom);
    Text(text);
    Word(0);
    ++count_;
  }
  std::vector<BYTE> &Bytes() { return bytes_; }
  WORD Count() const { return count_; }

 private:
  void Put(const void *p, size_t cb) { bytes_.insert(bytes_.end(), static_cast<const BYTE *>(p), static_cast<const BYTE *>(p) + cb); }
  std::vector<BYTE> bytes_;
  WORD count_ = 0;
};

// The predefined atoms of the button, edit, static and combo box classes.
constexpr WORD kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kCombo = 0x85;
constexpr DWORD kEditStyle = WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;

std::vector<BYTE> BuildTemplate(const MsDialog &d) {
  TemplateWriter w;
  // DS_SETFONT makes the point size and face name follow the title in the header.
  w.Dword(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
  w.Dword(0);
  // The item count sits at byte 8, after the style and extended-style DWORDs. BuildTemplate
  // patches it once all items are written.
  w.Word(0);  // item count, set below
  w.Word(22), w.Word(17), w.Word(180), w.Word(100);
  w.Word(0), w.Word(0);
  w.Text(u"???");
  w.Word(9);
  w.Text(u"MS Shell Dlg");
  w.Item(WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 9, 13, 168, 10, kPublicBox, kButton, u"");
  // Template positions are in dialog units and are only a first placement. Layout later moves
  // every control in screen pixels.
  short y = 28;
  for (const Node &n : d.nodes) {
    // The label width is estimated at five units per character and capped at 1000.
    const short cxLabel = short(std::min<size_t>(n.label.size() * 5, 1000));
    const MiddleServerControl &c = *n.pControl;
    switch (n.nKind) {
      case MS_KIND_YES_NO:
        w.Item(WS_VISIBLE | BS_GROUPBOX, 5, y, 118, 40, kGroupBase + (n.nLabel - kLabelBase), kButton, u"");
        w.Item(WS_VISIBLE, 8, short(y + 8), cxLabel, 8, n.nLabel, kStatic, n.label);
        w.Item(WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 10, short(y + 18), 100, 10, n.nFirst, kButton,
               Wide(c.szFirstLabel, sizeof c.szFirstLabel));
        w.Item(WS_VISIBLE | BS_AUTORADIOBUTTON, 10, short(y + 28), 100, 10, n.nSecond, kButton,
               Wide(c.szSecondLabel, sizeof c.szSecondLabel));
        y += 44;
        break;
      case MS_KIND_DATE: {
        w.Item(WS_VISIBLE | BS_GROUPBOX, 5, y, 170, 44, kGroupBase + (n.nLabel - kLabelBase), kButton, u"");
        w.Item(WS_VISIBLE, 8, short(y + 8), cxLabel, 8, n.nLabel, kStatic, n.label);
        for (int i = 0; i < 7; ++i)
          w.Item(kEditStyle, short(8 + 20 * i), short(y + 20), 18, 10, n.nFirst + i, kEdit, u"");
        // Each date node has three separator ids. The node's index among the dates is (nFirst −
        // 3000) / 7, so the second date node, at 3007, gets 3103 to 3105.
        const int nSep = kSeparatorBase + (n.nFirst - kDateBase) / 7 * 3;
        w.Item(WS_VISIBLE, 30, short(y + 20), 4, 8, nSep, kStatic, u"/");
        w.Item(WS_VISIBLE, 50, short(y + 20), 4, 8, nSep + 1, kStatic, u"/");
        w.Item(WS_VISIBLE, 90, short(y + 20), 4, 8, nSep + 2, kStatic, u":");
        y += 48;
        break;
      }
      case MS_KIND_FIXED_TEXT:
        w.Item(WS_VISIBLE, 5, y, cxLabel, 8, n.nLabel, kStatic, n.label);
        y += 12;
        break;
      case MS_KIND_LIST: {
        w.Item(WS_VISIBLE, 5, y, cxLabel, 8, n.nLabel, kStatic, n.label);
        size_t cchWidest = 4;
        for (int i = 0; i < std::min<int>(c.byItemCount, MS_LIST_ITEMS); ++i)
          cchWidest = std::max(cchWidest, Wide(c.Items[i].szText, sizeof c.Items[i].szText).size());
        w.Item(WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 5, short(y + 9),
               short(std::min<size_t>(cchWidest * 7, 1000)), 60, n.nFirst, kCombo, u"");
        y += 24;
        break;
      }
      default:
        w.Item(WS_VISIBLE, 5, y, cxLabel, 8, n.nLabel, kStatic, n.label);
        w.Item(kEditStyle, 5, short(y + 9), 118, 10, n.nFirst, kEdit, u"");
        y += 22;
        break;
    }
  }
  w.Item(WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 180 - 100, y, 42, 10, IDOK, kButton, u"OK");
  w.Item(WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 180 - 50, y, 42, 10, IDCANCEL, kButton, u"CANCEL");
  std::vector<BYTE> bytes = std::move(w.Bytes());
  const WORD nItems = w.Count();
  // The real item count is written over the placeholder at byte 8.
  memcpy(bytes.data() + 8, &nItems, sizeof nItems);
  return bytes;
}

// ---- values

MiddleServerValue *Values(OEMDEV *pRec) {
  // The stored values are read as an array laid over the record's byInterimControl bytes.
  return reinterpret_cast<MiddleServerValue *>(pRec->MiddleServer.byInterimControl);
}
// The stored value with the control's kind and key, or null.
MiddleServerValue *FindValue(OEMDEV *pRec, const MiddleServerControl &c) {
  // The stored count is clamped to the array's size before any value is read.
  const int nCount = std::clamp<int>(pRec->MiddleServer.nInterimCount, 0, MIDDLESERVER_INTERIM_MAX);
  for (int i = 0; i < nCount; ++i) {
    MiddleServerValue &v = Values(pRec)[i];
    // A value matches on both kind and key, so a control whose kind changed finds nothing and
    // starts from defaults.
    if (v.byKind == c.byKind && strncmp(v.szKey, c.szKey, sizeof v.szKey) == 0) return &v;
  }
  return nullptr;
}

// A value field enciphered from its text, or deciphered into one.
void PutField(HANDLE hPrinter, MiddleServerValue &v, const MsValueField &f, const std::string &text) {
  BYTE *pBase = reinterpret_cast<BYTE *>(&v);
  BYTE *pText = pBase + f.wText;
  memset(pText, 0, f.cbText);
  // At most cbText − 1 bytes are copied, so a zero always remains within the field before
  // enciphering.
  memcpy(pText, text.data(), std::min<size_t>(text.size(), f.cbText - 1));
  int cb = Crypt_EncryptTextAes(hPrinter, pText, f.cbText);
  // An out-of-range result stores length 0, which GetField treats as an empty value.
  if (cb < 0 || cb > f.cbText) cb = 0;
  const int16_t nLength = int16_t(cb);
  memcpy(pBase + f.wLength, &nLength, sizeof nLength);
}
std::string GetField(HANDLE hPrinter, const MiddleServerValue &v, const MsValueField &f) {
  const BYTE *pBase = reinterpret_cast<const BYTE *>(&v);
  int16_t nLength = 0;
  memcpy(&nLength, pBase + f.wLength, sizeof nLength);
  // A length that is not positive, or wider than the field, reads as empty.
  if (nLength <= 0 || nLength > f.cbText) return {};
  // The field is copied with one extra zero, so deciphering never writes into the record.
  std::vector<BYTE> buffer(pBase + f.wText, pBase + f.wText + f.cbText);
  buffer.push_back(0);
  const int n = Crypt_DecryptTextAes(hPrinter, buffer.data(), nLength, f.cbText);
  std::string text = n > 0 ? std::string(reinterpret_cast<const char *>(buffer.data()), std::min(n, int(f.cbText))) : "";
  SecureZeroMemory(buffer.data(), buffer.size());
  // Returning through c_str cuts the text at its first zero byte.
  return text.c_str();
}

std::string DateDefault(const MiddleServerControl &c, int nField) {
  // The year comes from the control's number. Fields 1 to 4 come from its szDate texts, and 5 and
  // 6 from the zone texts.
  if (nField == 0) return std::to_string(c.nYear);
  if (nField <= 4) return Str_FixedText(c.szDate[nField - 1], sizeof c.szDate[0]);
  return Str_FixedText(nField == 5 ? c.szZoneHours : c.szZoneMinutes, 8);
}

// A field's default text clamped to its range (empty stays empty).
std::string Clamped(const std::string &text, int nField) {
  if (text.empty()) return text;
  // For example, month "15" becomes "12", and a text such as "x" reads as 0 and becomes month "1".
  const long n = std::clamp<long>(atol(text.c_str()), kDateFields[nField].nMin, kDateFields[nField].nMax);
  return std::to_string(n);
}

// The values made from the description's defaults.
void ResetValues(MsDialog &d) {
  MiddleServerValues &values = d.pRec->MiddleServer;
  // All stored values are cleared, then the header gets the description's stamp and name and the
  // screen id.
  memset(&values, 0, sizeof values);
  memcpy(values.byHead + MS_VALUES_STAMP, &d.nStamp, sizeof d.nStamp);
  memcpy(values.byHead + MS_VALUES_NAME, d.pSetting->szName, 32);
  memcpy(values.szInterimScreenId, d.pSetting->szTrailing, 32);
  int nCount = 0;
  for (const Node &n : d.nodes) {
    const MiddleServerControl &c = *n.pControl;
    // One value is written per node, fixed texts included, in node order.
    MiddleServerValue &v = Values(d.pRec)[nCount++];
    memcpy(v.szKey, c.szKey, sizeof v.szKey);
    v.byKind = c.byKind;
    switch (c.byKind) {
      case MS_KIND_TEXT: PutField(d.hPrinter, v, kMsValueText, Str_FixedText(c.szText, sizeof c.szText)); break;
      case MS_KIND_FIXED_TEXT:
        PutField(d.hPrinter, v, kMsValueText, Str_FixedText(c.szFixedText, sizeof c.szFixedText));
        break;
      case MS_KIND_TEXT_RULE9:
      case MS_KIND_TEXT_RULE10: {
        const MiddleServerTextRule &r = c.byKind == MS_KIND_TEXT_RULE9 ? c.Rule9 : c.Rule10;
        PutField(d.hPrinter, v, kMsValueText, Str_FixedText(r.szDefault, sizeof r.szDefault));
        break;
      }
      case MS_KIND_NUMBER: PutField(d.hPrinter, v, kMsValueNumber, std::to_string(c.nDefault)); break;
      case MS_KIND_YES_NO: PutField(d.hPrinter, v, kMsValueNumber, std::to_string(c.byYesNoDefault ? 1 : 0)); break;
      case MS_KIND_DATE:
        // The sub-kind byte is stored with the value, as FormatDate reads it when converting.
        reinterpret_cast<BYTE *>(&v)[kMsValueSubKind] = c.bySubKind;
        for (int i = 0; i < 7; ++i) PutField(d.hPrinter, v, kMsValueDate[i], Clamped(DateDefault(c, i), i));
        break;
      case MS_KIND_LIST: {
        const int nItems = std::min<int>(c.byItemCount, MS_LIST_ITEMS);
        int nChosen = 0;
        for (int i = 0; i < nItems; ++i)
          if (strncmp(c.Items[i].szKey, c.szListDefault, 32) == 0) {
            nChosen = i;
            break;
          }
        // The item whose key equals the list default is chosen, else the first item. A list
        // without items stores an empty key.
        PutField(d.hPrinter, v, kMsValueListKey, nItems ? Str_FixedText(c.Items[nChosen].szKey, 32) : "");
        break;
      }
    }
  }
  values.nInterimCount = int16_t(nCount);
}

DWORD ReadResetFlag(HANDLE hPrinter) {
  HKEY hKey = nullptr;
  // Any failure to open or read the registry value, or a value that is not a DWORD, gives 0.
  if (!Auth_OpenMiddleServerKey(hPrinter, &hKey)) return 0;
  DWORD dwValue = 0, cb = sizeof dwValue, dwType = 0;
  if (RegQueryValueExW(hKey, MS_VALUE_RESET_FLAG, nullptr, &dwType, reinterpret_cast<BYTE *>(&dwValue), &cb) !=
          ERROR_SUCCESS ||
      dwType != REG_DWORD)
    dwValue = 0;
  RegCloseKey(hKey);
  return dwValue;
}

// ---- the dialog's controls

std::u16string Text(HWND hDlg, int nId) {
  WCHAR szText[512] = {};
  GetDlgItemTextW(hDlg, nId, szText, 512);
  return szText;
}
bool Checked(HWND hDlg, int nId) { return IsDlgButtonChecked(hDlg, nId) == BST_CHECKED; }

void ApplyEnableRule(HWND hDlg, const MsDialog &d) {
  // A checked public box disables every control while keeping it shown.
  const bool bPublic = Checked(hDlg, kPublicBox);
  for (const Node &n : d.nodes) {
    const MiddleServerControl &c = *n.pControl;
    const bool bShow = !HiddenControl(c);
    // Requirement 4 keeps a control visible but never enabled.
    const BOOL bEnable = bShow && c.byRequirement != 4 && !bPublic;
    std::vector<int> ids = {n.nLabel};
    if (n.nKind == MS_KIND_YES_NO) ids.insert(ids.end(), {n.nFirst, n.nSecond, kGroupBase + n.nLabel - kLabelBase});
    else if (n.nKind == MS_KIND_DATE) {
      const int nShown = DateFieldsShown(c.bySubKind);
      for (int i = 0; i < 7; ++i) {
        HWND h = GetDlgItem(hDlg, n.nFirst + i);
        // Date fields are shown and enabled only where the sub-kind's mask has their bit.
        ShowWindow(h, bShow && (nShown & (1 << i)) ? SW_SHOW : SW_HIDE);
        EnableWindow(h, bEnable && (nShown & (1 << i)));
      }
      const int nSep = kSeparatorBase + (n.nFirst - kDateBase) / 7 * 3;
      // The date separators follow the month and day bits. The time separator needs both hour and
      // minute.
      const bool bDate = nShown & 0x06, bTime = (nShown & 0x18) == 0x18;
      ShowWindow(GetDlgItem(hDlg, nSep), bShow && bDate ? SW_SHOW : SW_HIDE);
      ShowWindow(GetDlgItem(hDlg, nSep + 1), bShow && bDate ? SW_SHOW : SW_HIDE);
      ShowWindow(GetDlgItem(hDlg, nSep + 2), bShow && bTime ? SW_SHOW : SW_HIDE);
      ids.push_back(kGroupBase + n.nLabel - kLabelBase);
    } else if (n.nFirst) {
      ids.push_back(n.nFirst);
    }
    for (int nId : ids) {
      HWND h = GetDlgItem(hDlg, nId);
      ShowWindow(h, bShow ? SW_SHOW : SW_HIDE);
      EnableWindow(h, bEnable);
    }
  }
  EnableWindow(GetDlgItem(hDlg, IDOK), TRUE);
}

// Lays the rows out in screen pixels: columns from the top, a new column
// when a row would pass the desktop's bottom; OK and Cancel below.
void Layout(HWND hDlg, const MsDialog &d) {
  RECT rcDesk = {};
  GetWindowRect(GetDesktopWindow(), &rcDesk);
  RECT rcWindow = {}, rcClient = {};
  GetWindowRect(hDlg, &rcWindow);
  GetClientRect(hDlg, &rcClient);
  const int cxFrame = (rcWindow.right - rcWindow.left) - rcClient.right;
  const int cyFrame = (rcWindow.bottom - rcWindow.top) - rcClient.bottom;
  // Rows may go down to the desktop's height less the frame and a 40-pixel margin.
  const int nBottomLimit = (rcDesk.bottom - rcDesk.top) - cyFrame - 40;
  auto place = [&](int nId, int x, int y, int cx, int cy) {
    if (HWND h = GetDlgItem(hDlg, nId)) SetWindowPos(h, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
  };
  place(kPublicBox, 10, 17, 260, 15);
  const int nTop = 17 + 15 + 5;
  int x = 10, y = nTop, nColumnRight = 270, nWidest = 270, nLowest = nTop;
  for (const Node &n : d.nodes) {
    const MiddleServerControl &c = *n.pControl;
    if (HiddenControl(c)) continue;
    // Labels are estimated at 13 pixels per character plus 10.
    const int cxLabel = int(n.label.size()) * 13 + 10;
    int cx = 0, cy = 0;
    switch (n.nKind) {
      case MS_KIND_YES_NO: {
        const int cchWidest = int(std::max({n.label.size(), Wide(c.szFirstLabel, 32).size(), Wide(c.szSecondLabel, 32).size()}));
        cx = cchWidest * 13 + 24, cy = 83;
        break;
      }
      case MS_KIND_DATE: cx = std::max(cxLabel + 12, 15 + 54 + 14 + 28 + 14 + 28 + 10), cy = 15 + 15 + 19 + 5 + 19 + 10; break;
      case MS_KIND_FIXED_TEXT: cx = int(n.label.size()) * 13 + 23, cy = 15; break;
      case MS_KIND_LIST: {
        RECT rc = {};
        GetWindowRect(GetDlgItem(hDlg, n.nFirst), &rc);
        cx = std::max(cxLabel, 118), cy = 15 + 1 + (rc.bottom - rc.top);
        break;
      }
      default: cx = std::max(cxLabel, 118), cy = 15 + 1 + 19; break;
    }
    // A new column starts only when the current one already holds a row. A single oversized row
    // stays at the top of its column.
    if (y + cy > nBottomLimit && y > nTop) {
      // The next column begins 20 pixels right of the widest row placed so far.
      x = nColumnRight + 20;
      y = nTop;
    }
    switch (n.nKind) {
      case MS_KIND_YES_NO:
        place(kGroupBase + n.nLabel - kLabelBase, x, y, cx, cy);
        place(n.nLabel, x + 6, y + 15, cx - 12, 15);
        place(n.nFirst, x + 15, y + 15 + 17, cx - 24, 17);
        place(n.nSecond, x + 15, y + 15 + 34, cx - 24, 17);
        break;
      case MS_KIND_DATE: {
        place(kGroupBase + n.nLabel - kLabelBase, x, y, cx, cy);
        place(n.nLabel, x + 6, y + 15, cxLabel, 15);
        const int nSep = kSeparatorBase + (n.nFirst - kDateBase) / 7 * 3;
        const int y1 = y + 32, y2 = y1 + 24;
        const int nShown = DateFieldsShown(c.bySubKind);
        // The time row moves up to the first line when no date field is shown, as for sub-kind 3.
        // The group box then shrinks by 24 pixels.
        const int yTime = (nShown & 0x07) ? y2 : y1;
        int xf = x + 15;
        place(n.nFirst, xf, y1, 54, 19), xf += 54;
        place(nSep, xf, y1, 14, 19), xf += 14;
        place(n.nFirst + 1, xf, y1, 28, 19), xf += 28;
        place(nSep + 1, xf, y1, 14, 19), xf += 14;
        place(n.nFirst + 2, xf, y1, 28, 19);
        xf = x + 15;
        place(n.nFirst + 3, xf, yTime, 28, 19), xf += 28;
        place(nSep + 2, xf, yTime, 14, 19), xf += 14;
        place(n.nFirst + 4, xf, yTime, 28, 19), xf += 34;
        place(n.nFirst + 5, xf, yTime, 28, 19), xf += 34;
        place(n.nFirst + 6, xf, yTime, 28, 19);
        if (!(nShown & 0x07)) cy -= 24;
        break;
      }
      case MS_KIND_FIXED_TEXT: place(n.nLabel, x, y, cx, 15); break;
      case MS_KIND_LIST: {
        place(n.nLabel, x, y, cxLabel, 15);
        RECT rc = {};
        GetWindowRect(GetDlgItem(hDlg, n.nFirst), &rc);
        place(n.nFirst, x, y + 16, 118, rc.bottom - rc.top);
        break;
      }
      default:
        place(n.nLabel, x, y, cxLabel, 15);
        place(n.nFirst, x, y + 16, 118, 19);
        break;
    }
    nColumnRight = std::max(nColumnRight, x + cx);
    nWidest = std::max(nWidest, x + cx);
    nLowest = std::max(nLowest, y + cy);
    y += cy + 5;
  }
  // The client area is at least 250 pixels wide. OK and Cancel sit at its right, below the lowest
  // row.
  const int cxClient = std::max(nWidest + 20, 250);
  const int yButtons = nLowest + 5;
  place(IDOK, cxClient - 185, yButtons, 80, 19);
  place(IDCANCEL, cxClient - 95, yButtons, 80, 19);
  const int cxWindow = cxClient + cxFrame, cyWindow = yButtons + 19 + 10 + cyFrame;
  int xWindow = rcDesk.left + ((rcDesk.right - rcDesk.left) - cxWindow) / 2;
  int yWindow = rcDesk.top + ((rcDesk.bottom - rcDesk.top) - cyWindow) / 2;
  // The window is centred on the desktop, but never placed left of or above its corner.
  xWindow = std::max<int>(rcDesk.left, xWindow), yWindow = std::max<int>(rcDesk.top, yWindow);
  SetWindowPos(hDlg, nullptr, xWindow, yWindow, cxWindow, cyWindow, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The list's drop-down area holds its items, at most five: the list is
// made anew at its place with that height (a combo box takes the height of
// its drop-down area when it is created).
void SizeDropDown(HWND hDlg, int nId, int nItems) {
  HWND hOld = GetDlgItem(hDlg, nId);
  if (!hOld) return;
  RECT rc = {};
  GetWindowRect(hOld, &rc);
  POINT pt = {rc.left, rc.top};
  ScreenToClient(hDlg, &pt);
  const int nItemHeight = int(SendMessageW(hOld, CB_GETITEMHEIGHT, 0, 0));
  const int nFieldHeight = rc.bottom - rc.top;
  const DWORD dwStyle = DWORD(GetWindowLongW(hOld, GWL_STYLE));
  const WPARAM hFont = WPARAM(SendMessageW(hOld, WM_GETFONT, 0, 0));
  // The style, font, item height and z-order neighbour are read before the old combo is destroyed.
  // The new one keeps the same id and tab position.
  HWND hAfter = GetWindow(hOld, GW_HWNDPREV);
  DestroyWindow(hOld);
  // For example, a 21-pixel field with 16-pixel items and eight items gives 21 + 5 × 16 + 2 = 103
  // pixels.
  const int cy = nFieldHeight + std::max(1, std::min(nItems, 5)) * std::max(nItemHeight, 1) + 2;
  HWND hNew = CreateWindowExW(0, u"ComboBox", u"", dwStyle, pt.x, pt.y, rc.right - rc.left, cy, hDlg,
                              reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(nId)), nullptr, nullptr);
  if (!hNew) return;
  SendMessageW(hNew, WM_SETFONT, hFont, FALSE);
  SetWindowPos(hNew, hAfter ? hAfter : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void FillControls(HWND hDlg, MsDialog &d) {
  for (const Node &n : d.nodes) {
    const MiddleServerControl &c = *n.pControl;
    const MiddleServerValue *pValue = FindValue(d.pRec, c);
    // At print time a fresh entry starts empty.
    const bool bModes = (c.byDisplayMode == 1 || c.byDisplayMode == 3) && (c.byRequirement == 1 || c.byRequirement == 3);
    switch (n.nKind) {
      case MS_KIND_TEXT:
      case MS_KIND_TEXT_RULE9:
      case MS_KIND_TEXT_RULE10:
      case MS_KIND_NUMBER: {
        const bool bNumber = n.nKind == MS_KIND_NUMBER;
        SendDlgItemMessageW(hDlg, n.nFirst, EM_LIMITTEXT, bNumber ? kNumberChars : kTextChars, 0);
        std::string text = pValue ? GetField(d.hPrinter, *pValue, bNumber ? kMsValueNumber : kMsValueText) : "";
        const bool bFresh = bNumber ? c.byNumber0 == 2 : (n.nKind == MS_KIND_TEXT && c.byText0 == 2);
        // Only without an owner window, and only for controls marked fresh in these display and
        // requirement modes, is the stored value discarded.
        if (!d.bOwner && bFresh && bModes) text.clear();
        // The size includes the terminator, so Wide converts the whole text.
        SetDlgItemTextW(hDlg, n.nFirst, Wide(text.c_str(), text.size() + 1).c_str());
        SecureZeroMemory(text.data(), text.size());
        break;
      }
      case MS_KIND_YES_NO: {
        // With no stored value, the first radio is checked.
        const bool bYes = !pValue || atoi(GetField(d.hPrinter, *pValue, kMsValueNumber).c_str()) != 0;
        CheckDlgButton(hDlg, n.nFirst, bYes ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(hDlg, n.nSecond, bYes ? BST_UNCHECKED : BST_CHECKED);
        break;
      }
      case MS_KIND_DATE:
        for (int i = 0; i < 7; ++i) {
          SendDlgItemMessageW(hDlg, n.nFirst + i, EM_LIMITTEXT, kDateFields[i].nChars, 0);
          std::string text = pValue ? GetField(d.hPrinter, *pValue, kMsValueDate[i]) : "";
          // With the dashes flag, an empty field shows "--", which DateEmpty treats as empty when
          // saving.
          if (text.empty() && c.byEmptyDashes == 1) text = "--";
          SetDlgItemTextW(hDlg, n.nFirst + i, Wide(text.c_str(), text.size() + 1).c_str());
        }
        break;
      case MS_KIND_LIST: {
        const std::string key = pValue ? GetField(d.hPrinter, *pValue, kMsValueListKey) : "";
        const int nItems = std::min<int>(c.byItemCount, MS_LIST_ITEMS);
        // The combo is recreated before items are added, because the new window starts empty.
        // Layout later reads this new height.
        SizeDropDown(hDlg, n.nFirst, nItems);
        for (int i = 0; i < nItems; ++i) {
          const LRESULT k = SendDlgItemMessageW(hDlg, n.nFirst, CB_ADDSTRING, 0,
                                                reinterpret_cast<LPARAM>(Wide(c.Items[i].szText, 128).c_str()));
          // The item data points at the key in the cached setting. SaveValues reads it back, so
          // the setting must outlive the dialog, as it does.
          SendDlgItemMessageW(hDlg, n.nFirst, CB_SETITEMDATA, WPARAM(k), reinterpret_cast<LPARAM>(c.Items[i].szKey));
          // With no matching key, nothing is selected and CB_GETCURSEL reports CB_ERR.
          if (!key.empty() && Str_FixedText(c.Items[i].szKey, 32) == key)
            SendDlgItemMessageW(hDlg, n.nFirst, CB_SETCURSEL, WPARAM(k), 0);
        }
        break;
      }
    }
  }
}

// ---- checks and saving

bool IsNumber(const std::u16string &text, long long *pValue) {
  // At most 11 characters: an optional minus sign, then digits only. For example, "-2147483648"
  // passes, while "99999999999" exceeds the 32-bit range and fails.
  if (text.empty() || text.size() > size_t(kNumberChars)) return false;
  size_t i = text[0] == u'-' ? 1 : 0;
  if (i == text.size()) return false;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    v = v * 10 + (text[i] - u'0');
  }
  if (text[0] == u'-') v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *pValue = v;
  return true;
}
bool InRange(const MiddleServerControl &c, long long v) {
  // A minimum not below the maximum means the number has no range to keep.
  return c.nMinimum >= c.nMaximum || (v >= c.nMinimum && v <= c.nMaximum);
}
bool TextPasses(const MiddleServerControl &c, int nKind, const std::u16string &text) {
  const MiddleServerTextRule *pRule = nKind == MS_KIND_TEXT_RULE9 ? &c.Rule9 : nKind == MS_KIND_TEXT_RULE10 ? &c.Rule10 : nullptr;
  const int nClass = pRule ? pRule->byCharClass : c.byCharClass;
  const int nMin = pRule ? pRule->byMinLength : c.byMinLength;
  // An empty text passes unless the control is required.
  if (text.empty()) return !Required(c);
  if (int(text.size()) < nMin || int(text.size()) > kTextChars) return false;
  for (char16_t ch : text) {
    // Class 2 allows printable ASCII only, and class 3 only digits and Latin letters. Other
    // classes take any character.
    if (nClass == 2 && (ch < 0x20 || ch > 0x7E)) return false;
    if (nClass == 3 && !((ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z')))
      return false;
  }
  return true;
}
bool DateFieldPasses(const std::u16string &text, int nField) {
  long long v = 0;
  return int(text.size()) <= kDateFields[nField].nChars && IsNumber(text, &v) && v >= kDateFields[nField].nMin &&
         v <= kDateFields[nField].nMax;
}
bool DateEmpty(const std::u16string &text) { return text.empty() || text == u"--"; }

// The first control whose content fails (0 when all pass).
int ContentFailure(HWND hDlg, const MsDialog &d) {
  for (const Node &n : d.nodes) {
    const MiddleServerControl &c = *n.pControl;
    // Hidden controls, and those whose requirement is neither 1 nor 3, are not checked.
    if (HiddenControl(c) || (c.byRequirement != 1 && c.byRequirement != 3)) continue;
    switch (n.nKind) {
      case MS_KIND_TEXT:
      case MS_KIND_TEXT_RULE9:
      case MS_KIND_TEXT_RULE10:
        if (!TextPasses(c, n.nKind, Text(hDlg, n.nFirst))) return n.nFirst;
        break;
      case MS_KIND_NUMBER: {
        const std::u16string text = Text(hDlg, n.nFirst);
        long long v = 0;
        // An empty number fails only when required. A non-empty one must parse and lie within the
        // range.
        if (text.empty() ? Required(c) : !(IsNumber(text, &v) && InRange(c, v))) return n.nFirst;
        break;
      }
      case MS_KIND_DATE:
        // Date fields are checked only for a required date, and only those the sub-kind shows.
        if (!Required(c)) break;
        for (int i = 0; i < 7; ++i)
          if ((DateFieldsShown(c.bySubKind) & (1 << i)) && !DateFieldPasses(Text(hDlg, n.nFirst + i), i))
            return n.nFirst + i;
        break;
      case MS_KIND_LIST:
        if (Required(c) && SendDlgItemMessageW(hDlg, n.nFirst, CB_GETCURSEL, 0, 0) < 0) return n.nFirst;
        break;
    }
  }
  return 0;
}

// The save's own rule: an empty or invalid number or date takes the
// description's default, but fails for an optional control. The first
// failing control, or 0; with bWrite the values are written.
int SaveValues(HWND hDlg, MsDialog &d, bool bWrite) {
  // Values are collected first and the record is written only after every control has passed, so a
  // failure leaves the record as it was.
  std::vector<MiddleServerValue> values;
  for (const Node &n : d.nodes) {
    const MiddleServerControl &c = *n.pControl;
    MiddleServerValue v = {};
    memcpy(v.szKey, c.szKey, sizeof v.szKey);
    v.byKind = c.byKind;
    switch (n.nKind) {
      case MS_KIND_TEXT:
      case MS_KIND_TEXT_RULE9:
      case MS_KIND_TEXT_RULE10:
        if (bWrite) PutField(d.hPrinter, v, kMsValueText, Ansi(Text(hDlg, n.nFirst)));
        break;
      case MS_KIND_FIXED_TEXT:
        if (bWrite) PutField(d.hPrinter, v, kMsValueText, Str_FixedText(c.szFixedText, sizeof c.szFixedText));
        break;
      case MS_KIND_NUMBER: {
        long long value = 0;
        const std::u16string text = Text(hDlg, n.nFirst);
        if (!IsNumber(text, &value) || !InRange(c, value)) {
          // Only a visible control with requirement 1 fails here. Others quietly take the
          // description's default.
          if (c.byRequirement == 1 && !HiddenControl(c)) return n.nFirst;
          value = c.nDefault;
        }
        if (bWrite) PutField(d.hPrinter, v, kMsValueNumber, std::to_string(value));
        break;
      }
      case MS_KIND_YES_NO:
        if (bWrite) PutField(d.hPrinter, v, kMsValueNumber, Checked(hDlg, n.nFirst) ? "1" : "0");
        break;
      case MS_KIND_DATE: {
        reinterpret_cast<BYTE *>(&v)[kMsValueSubKind] = c.bySubKind;
        const int nShown = DateFieldsShown(c.bySubKind);
        for (int i = 0; i < 7; ++i) {
          std::u16string text = Text(hDlg, n.nFirst + i);
          std::string value;
          if ((nShown & (1 << i)) && !DateEmpty(text) && DateFieldPasses(text, i)) {
            value = Ansi(text);
          } else if (nShown & (1 << i)) {
            if (c.byRequirement == 1 && !HiddenControl(c)) return n.nFirst + i;
            value = Clamped(DateDefault(c, i), i);
          }
          if (bWrite) PutField(d.hPrinter, v, kMsValueDate[i], value);
        }
        break;
      }
      case MS_KIND_LIST: {
        const LRESULT k = SendDlgItemMessageW(hDlg, n.nFirst, CB_GETCURSEL, 0, 0);
        const char *pKey = k >= 0 ? reinterpret_cast<const char *>(SendDlgItemMessageW(hDlg, n.nFirst, CB_GETITEMDATA, WPARAM(k), 0)) : nullptr;
        // No selection, or CB_ERR from the item data, stores an empty key.
        if (bWrite) PutField(d.hPrinter, v, kMsValueListKey, pKey && pKey != reinterpret_cast<const char *>(CB_ERR) ? Str_FixedText(pKey, 32) : "");
        break;
      }
    }
    values.push_back(v);
  }
  // A check-only pass stops before anything is written.
  if (!bWrite) return 0;
  MiddleServerValues &out = d.pRec->MiddleServer;
  memset(&out, 0, sizeof out);
  memcpy(out.byHead + MS_VALUES_STAMP, &d.nStamp, sizeof d.nStamp);
  memcpy(out.byHead + MS_VALUES_NAME, d.pSetting->szName, 32);
  memcpy(out.szInterimScreenId, d.pSetting->szTrailing, 32);
  // The number of values written is capped at the record's array size.
  const int nCount = std::min<int>(int(values.size()), MIDDLESERVER_INTERIM_MAX);
  for (int i = 0; i < nCount; ++i) Values(d.pRec)[i] = values[i];
  out.nInterimCount = int16_t(nCount);
  // The local copies, which hold enciphered values, are wiped before the vector is released.
  SecureZeroMemory(values.data(), values.size() * sizeof(MiddleServerValue));
  return 0;
}

// Message 424 with the failing control's label in brackets.
void ShowInvalid(HWND hDlg, const MsDialog &d, int nControl) {
  std::u16string label;
  for (const Node &n : d.nodes) {
    const int nLast = n.nKind == MS_KIND_DATE ? n.nFirst + 6 : n.nKind == MS_KIND_YES_NO ? n.nSecond : n.nFirst;
    // The node whose id range holds the failing control gives the label shown in brackets.
    if (nControl >= n.nFirst && nControl <= nLast) label = n.label;
  }
  Ui_FocusControl(hDlg, nControl);
  WCHAR szCaption[UI_MESSAGE_CCH] = {}, szText[UI_MESSAGE_CCH] = {};
  Ui_GetMessageStr(kInvalidCaption, szCaption, UI_MESSAGE_CCH);
  Ui_GetMessageStr(kInvalidMessage, szText, UI_MESSAGE_CCH);
  const std::u16string text = std::u16string(szText) + u"\n[" + label + u"]";
  MessageBoxW(hDlg, text.c_str(), szCaption, MB_OK | MB_ICONWARNING);
}

int Validate(HWND hDlg, MsDialog &d) {
  // The public box skips the content checks, but the dry-run save can still fail a visible number
  // or date with requirement 1.
  if (!Checked(hDlg, kPublicBox))
    if (const int nFailed = ContentFailure(hDlg, d)) return nFailed;
  return SaveValues(hDlg, d, false);
}

BOOL Init(HWND hDlg, MsDialog &d) {
  int32_t nValuesStamp = 0;
  memcpy(&nValuesStamp, d.pRec->MiddleServer.byHead + MS_VALUES_STAMP, sizeof nValuesStamp);
  // Stored values are kept only when they carry the description's stamp and the reset flag is set.
  // Otherwise they are rebuilt from the defaults.
  if (!(nValuesStamp == d.nStamp && ReadResetFlag(d.hPrinter) != 0)) ResetValues(d);
  ReplaceDlgDispString(hDlg, g_DispStr_Dlg_InterimAuthenticSetting);
  CheckDlgButton(hDlg, kPublicBox, d.pRec->nRecipientUserType == 0 ? BST_CHECKED : BST_UNCHECKED);
  // FillControls runs before Layout because it recreates the list combos, whose heights Layout
  // reads. The enable rule comes last, so hidden controls end up hidden.
  FillControls(hDlg, d);
  Layout(hDlg, d);
  ApplyEnableRule(hDlg, d);
  return TRUE;
}

INT_PTR CALLBACK MiddleServerProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_INITDIALOG) {
    // The state pointer passed to DialogBoxIndirectParamW is stored for every later message.
    g_pMs = reinterpret_cast<MsDialog *>(lParam);
    return g_pMs ? Init(hDlg, *g_pMs) : FALSE;
  }
  MsDialog *pDialog = g_pMs;
  if (!pDialog || uMsg != WM_COMMAND) return FALSE;
  MsDialog &d = *pDialog;
  const int nId = LOWORD(wParam), nCode = HIWORD(wParam);
  // Only button clicks are handled. Edit and combo notifications fall through.
  if (nCode != BN_CLICKED) return FALSE;
  switch (nId) {
    case IDOK: {
      if (const int nFailed = Validate(hDlg, d)) {
        ShowInvalid(hDlg, d, nFailed);
        return TRUE;
      }
      // User type 0 marks a public login and 1 a recorded one, which the start functions read
      // back.
      d.pRec->nRecipientUserType = Checked(hDlg, kPublicBox) ? 0 : 1;
      SaveValues(hDlg, d, true);
      EndDialog(hDlg, 1);
      return TRUE;
    }
    case IDCANCEL:
      // Cancel puts the whole record back as it was before the dialog, undoing any reset done in
      // Init.
      if (d.pBackup) *d.pRec = *d.pBackup;
      EndDialog(hDlg, 2);
      return TRUE;
    case kPublicBox:
      // Checking the public box first runs the same check as OK. A failure unchecks it and names
      // the failing control.
      if (Checked(hDlg, kPublicBox))
        if (const int nFailed = Validate(hDlg, d)) {
          CheckDlgButton(hDlg, kPublicBox, BST_UNCHECKED);
          ShowInvalid(hDlg, d, nFailed);
        }
      ApplyEnableRule(hDlg, d);
      return TRUE;
  }
  for (const Node &n : d.nodes)
    if (n.nKind == MS_KIND_YES_NO && (nId == n.nFirst || nId == n.nSecond)) {
      // Each pair is kept with exactly one radio checked.
      CheckDlgButton(hDlg, n.nFirst, nId == n.nFirst ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(hDlg, n.nSecond, nId == n.nSecond ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    }
  return FALSE;
}

// The warning that the description cannot be shown.
void WarnTooMuch(HWND hOwner) { Ui_MessageBoxStr(hOwner, kMissingCaption, kTooManyMessage, 0, MB_OK | MB_ICONWARNING, 0, 0); }

}  // namespace

int Auth_RunMiddleServerDialog(HWND hOwner, OEMDEV *pOemDev, DevOption *, HANDLE hPrinter) {
  // 2 means nothing was saved, and 1 means the values were saved.
  if (!pOemDev) return 2;
  MsDialog d;
  d.hPrinter = hPrinter;
  d.pRec = pOemDev;
  d.bOwner = hOwner != nullptr;
  d.pSetting = static_cast<MiddleServerSetting *>(GlobalAlloc(GPTR, sizeof(MiddleServerSetting)));
  if (!d.pSetting) return 2;
  int nResult = 2;
  // Without a cached description, message 423 is shown and nothing else happens.
  if (!Auth_LoadControlInfo(hPrinter, &d.nStamp, d.pSetting)) {
    Ui_MessageBoxStr(hOwner, kMissingCaption, kMissingMessage, 0, MB_OK | MB_ICONWARNING, 0, 0);
  } else if (d.pSetting->nCount > MS_CONTROLS_USED || d.pSetting->nCount <= 0 || !BuildNodes(d)) {
    WarnTooMuch(hOwner);
  } else if ((d.pBackup = static_cast<OEMDEV *>(GlobalAlloc(GPTR, sizeof(OEMDEV)))) != nullptr) {
    *d.pBackup = *pOemDev;
    std::vector<BYTE> bytes = BuildTemplate(d);
    // The previous state pointer is restored after the dialog, so an enclosing run sees its own
    // state again.
    MsDialog *pOuter = g_pMs;
    const INT_PTR r = DialogBoxIndirectParamW(g_UiModule.hModule, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()),
                                              hOwner, MiddleServerProc, reinterpret_cast<LPARAM>(&d));
    g_pMs = pOuter;
    if (r == 1) {
      // The reset flag is set after OK, so the next Init keeps these saved values instead of
      // rebuilding them.
      Auth_SetResetFlag(hPrinter, 1);
      nResult = 1;
    }
    SecureZeroMemory(d.pBackup, sizeof(OEMDEV));
    GlobalFree(d.pBackup);
  }
  GlobalFree(d.pSetting);
  return nResult;
}

extern "C" DECLSPEC_EXPORT int Popup_MiddleServerAuthenticDlg(AuthDialogRequest *pRequest) {
  Ui_EnsureUiLoaded();
  // A request, a record and a pointer to the printer handle are all needed. Otherwise 2 is
  // returned.
  if (!pRequest || !pRequest->pOemDev || !pRequest->phPrinter) return 2;
  return Auth_RunMiddleServerDialog(nullptr, pRequest->pOemDev, pRequest->pDevOption, *pRequest->phPrinter);
}

// tavlin ui's runner: the dialog over the page's settings, as the Basics
// page opens it.
INT_PTR Auth_RunMiddleServerDialogForHost(HWND hOwner, PROPSHEETPAGEW *pPage) {
  // The page's record, options and printer handle are passed, so the owner window makes bOwner
  // true.
  return Auth_RunMiddleServerDialog(hOwner, Ui_GetOemDev(pPage), Ui_GetDevOption(pPage), Ui_GetPrinterHandle(pPage));
}
