// The Configure page's dialogs: Acquisition Setting (where the installed
// options are read from, and whether automatically) and Consumables (the
// printer's toner levels and supply states, and the supplies shop).
#include <cstdio>
#include <cstring>
#include <string>

#include <win/commctrl.h>
#include <win/wcrt.h>
#include <win/winhelp.h>
#include <win/winspool.h>

#include "constraints/engine.h"
#include "core/dialog_helpers.h"
#include "core/edit_rules.h"
#include "core/hints.h"
#include "core/queries.h"
#include "core/ui_tables.h"
#include "dialogs/detail_front.h"
#include "dproc.h"
#include "pages/configure.h"
#include "sheet/page_skeleton.h"
#include "ui_queries.h"
#include "user_key.h"

BOOL Dlg_IsWebAddress(LPCWSTR pszAddress) {
  if (!pszAddress) return FALSE;
  for (const char16_t *pszScheme : {u"http://", u"https://"}) {
    size_t n = std::char_traits<char16_t>::length(pszScheme), i = 0;
    while (i < n && pszAddress[i] && (pszAddress[i] | 0x20) == (pszScheme[i] | 0x20)) ++i;
    if (i == n && pszAddress[n]) return TRUE;
  }
  return FALSE;
}

namespace {

// Only ASCII letters, digits, hyphens and underscores are accepted.
bool IsHostLabelChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
}

// The longest zone of an IPv6 address: an interface name as long as the
// system lets one be.
constexpr size_t kMaxZoneChars = 15;

// OR 0x20 folds the uppercase letters A to F onto lowercase.
bool IsHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || ((c | 0x20) >= u'a' && (c | 0x20) <= u'f'); }

// ":PORT" at [i, n): 1 to 65535.
bool IsPortSuffix(LPCWSTR psz, size_t i, size_t n) {
  // An empty suffix passes. Otherwise the colon must be followed by one to five digits.
  if (i == n) return true;
  if (psz[i] != u':' || i + 1 == n || n - i - 1 > 5) return false;
  unsigned long v = 0;
  for (size_t k = i + 1; k < n; ++k) {
    if (psz[k] < u'0' || psz[k] > u'9') return false;
    v = v * 10 + static_cast<unsigned long>(psz[k] - u'0');
  }
  // ":8080" passes; ":0", ":65536" and ":" fail, and ":123456" already failed the length test.
  return v >= 1 && v <= 65535;
}

// An IPv4 address at [i, n): four numbers of one to three digits, 0 to 255,
// between single dots.
bool IsDottedQuad(LPCWSTR psz, size_t i, size_t n) {
  // Each part takes at most three digits and must be followed by a dot or by the end. "1234.1.1.1"
  // fails at the dot check, and "1.2.3.4.5" fails because i stops short of n.
  for (int nPart = 0; nPart < 4; ++nPart) {
    if (nPart > 0) {
      if (i == n || psz[i] != u'.') return false;
      ++i;
    }
    const size_t start = i;
    unsigned v = 0;
    while (i < n && i - start < 3 && psz[i] >= u'0' && psz[i] <= u'9') v = v * 10 + unsigned(psz[i++] - u'0');
    if (i == start || v > 255) return false;
  }
  return i == n;
}

// An IPv6 address at [i, n): groups of one to four hexadecimal digits
// between single colons, eight of them, or fewer with one "::" standing for
// the missing ones (one group at least); the last two groups may be written
// as an IPv4 address. An optional zone follows after '%': the name or
// number of a network interface, one to kMaxZoneChars letters, digits and
// underscores.
bool IsIpv6Text(LPCWSTR psz, size_t i, size_t n) {
  // The zone starts at the first '%'. An empty zone, or one longer than fifteen characters, fails.
  size_t end = i;
  while (end < n && psz[end] != u'%') ++end;
  if (end < n) {
    if (end + 1 == n || n - end - 1 > kMaxZoneChars) return false;
    // Hyphens pass IsHostLabelChar, so they are rejected separately here.
    for (size_t k = end + 1; k < n; ++k)
      if (!IsHostLabelChar(psz[k]) || psz[k] == u'-') return false;
  }
  // An address of fewer than two characters before the zone, such as "1", fails.
  if (end - i < 2) return false;
  size_t nGroups = 0;
  bool bGap = false;
  // A leading colon must start "::", which counts as the one allowed gap.
  if (psz[i] == u':') {
    if (psz[i + 1] != u':') return false;
    bGap = true;
    i += 2;
  }
  while (i < end) {
    const size_t start = i;
    bool bDots = false;
    while (i < end && (IsHexDigit(psz[i]) || psz[i] == u'.')) bDots |= psz[i++] == u'.';
    if (bDots) {
      // The IPv4 form ends the address.
      if (i != end || !IsDottedQuad(psz, start, i)) return false;
      nGroups += 2;
      break;
    }
    // A group holds one to four hexadecimal digits, and there are at most eight groups.
    if (i == start || i - start > 4 || ++nGroups > 8) return false;
    if (i == end) break;
    // A single trailing colon fails. A second colon marks the gap, and a second gap fails. "1::"
    // passes with one group.
    if (psz[i] != u':' || ++i == end) return false;
    if (psz[i] == u':') {
      if (bGap) return false;
      bGap = true;
      ++i;
    }
  }
  return bGap ? nGroups <= 7 : nGroups == 8;
}

}  // namespace

BOOL Dlg_IsPrinterAddress(LPCWSTR pszAddress) {
  if (!pszAddress || !pszAddress[0]) return FALSE;
  const size_t n = std::char_traits<char16_t>::length(pszAddress);
  // The bracketed form allows a port after the ']', as in "[fe80::1]:631". A missing ']' fails.
  if (pszAddress[0] == u'[') {
    const char16_t *pEnd = std::char_traits<char16_t>::find(pszAddress, n, u']');
    if (!pEnd) return FALSE;
    const size_t close = static_cast<size_t>(pEnd - pszAddress);
    return IsIpv6Text(pszAddress, 1, close) && IsPortSuffix(pszAddress, close + 1, n);
  }
  // An unbracketed IPv6 address takes no port. "printer:9100" fails here and is checked as a host
  // name below.
  if (IsIpv6Text(pszAddress, 0, n)) return TRUE;
  // A host name or an IPv4 address: labels between single dots, each of
  // letters, digits, hyphens and underscores, not starting or ending with a
  // hyphen; then an optional port. A name whose last label is a number is
  // an IPv4 address: four numbers of 0 to 255.
  size_t i = 0, nLabels = 0, nNumbers = 0;
  // bOctets stays true only while every label is a number of one to three digits, no larger than
  // 255.
  bool bNumber = false, bOctets = true;
  for (;;) {
    const size_t start = i;
    unsigned long v = 0;
    bNumber = true;
    while (i < n && IsHostLabelChar(pszAddress[i])) {
      const char16_t c = pszAddress[i++];
      if (c < u'0' || c > u'9') bNumber = false;
      else if (v <= 255) v = v * 10 + static_cast<unsigned long>(c - u'0');
    }
    // An empty label (from "a..b" or a trailing dot), a label longer than 63 characters, or a
    // leading or trailing hyphen fails.
    if (i == start || i - start > 63 || pszAddress[start] == u'-' || pszAddress[i - 1] == u'-') return FALSE;
    ++nLabels;
    if (bNumber) ++nNumbers;
    if (!bNumber || v > 255 || i - start > 3) bOctets = false;
    if (i < n && pszAddress[i] == u'.') {
      ++i;
      continue;
    }
    if (bNumber && !(bOctets && nLabels == 4 && nNumbers == 4)) return FALSE;
    // The rest must be empty or a valid port: "printer.local:9100" passes, and "name/x" fails.
    return IsPortSuffix(pszAddress, i, n) ? TRUE : FALSE;
  }
}

namespace {

constexpr int kWarningCaption = 7;  // the caption of the printer sheet's warnings

// WM_DRAWITEM of both dialogs: the hint icon 1015.
BOOL DrawHintIcon(HWND hDlg, LPARAM lParam) {
  const auto *pDis = reinterpret_cast<const DRAWITEMSTRUCT *>(lParam);
  // Other owner-drawn controls return FALSE, so they are left to the system.
  if (!pDis || pDis->CtlID != 1015) return FALSE;
  Hint_DrawHintIcon(hDlg, pDis);
  return TRUE;
}

}  // namespace

// ---- Acquisition Setting

namespace {

constexpr int kAcqTemplate = 154;
constexpr int kAuto = 1851, kPortRadio = 1852, kNameRadio = 1855, kAddress = 1857, kDefault = 1032, kHelp = 9;
constexpr int kAddressChars = 63;
constexpr int kNotPrinterAddressEntry = 151;
constexpr DWORD kAcqHelpContext = 14000;
// The map holds control-id and help-context pairs and ends with 0, 0.
const DWORD kAcqHelpMap[] = {1851, 14010, 1853, 14020, 1852, 14030, 1855, 14060, 1857, 14070, 1032, 9510, 0, 0};

// The three members as the dialog found them, for Cancel.
struct AcquisitionCopy {
  int16_t bAutoAcquisition;
  uint8_t byDestCustomize;
  WCHAR szDestPrinterName[64];
};
AcquisitionCopy g_AcquisitionCopy;

DevOption *AcqOption(HWND hDlg) { return Ui_GetDevOption(Dlg_GetContext(hDlg)); }

void SetRadios(HWND hDlg, const DevOption *pOption) {
  // Mode 0 checks the port radio and mode 2 checks the name radio. Any other mode leaves both
  // radios as they are.
  if (pOption->byDestCustomize == 0) {
    CheckDlgButton(hDlg, kPortRadio, BST_CHECKED);
    CheckDlgButton(hDlg, kNameRadio, BST_UNCHECKED);
  } else if (pOption->byDestCustomize == 2) {
    CheckDlgButton(hDlg, kPortRadio, BST_UNCHECKED);
    CheckDlgButton(hDlg, kNameRadio, BST_CHECKED);
  }
}

void ShowMembers(HWND hDlg, const DevOption *pOption) {
  CheckDlgButton(hDlg, kAuto, pOption->bAutoAcquisition ? BST_CHECKED : BST_UNCHECKED);
  SetRadios(hDlg, pOption);
  WCHAR szAddress[64] = {};
  // At most 63 characters are copied into the zeroed buffer, so the edit text ends even when the
  // stored name fills all 64.
  memcpy(szAddress, pOption->szDestPrinterName, sizeof szAddress - sizeof(WCHAR));
  SetDlgItemTextW(hDlg, kAddress, szAddress);
}

void RefreshAcquisition(HWND hDlg, const DevOption *pOption) {
  // The address edit is enabled only in mode 2, the name radio.
  EnableWindow(GetDlgItem(hDlg, kAddress), pOption->byDestCustomize == 2);
}

// The sheet's default device option buffer; a buffer of the dialog's own
// for a sheet that has none.
DevOption *DefaultBuffer(PageContext *pPage) {
  // The static buffer lasts for the process and is shared by every call made without a UiState.
  static DevOption s_Local;
  UiState *pUi = Ui_ResolvePageContext(pPage).pUi;
  return pUi ? &pUi->DefaultDevOptionBuf : &s_Local;
}

void OnAcqDefault(HWND hDlg, PageContext *pPage, DevOption *pOption) {
  Ui_FocusControl(hDlg, kDefault);
  DevOption *pDefault = DefaultBuffer(pPage);
  BYTE stored[sizeof(DevOption)] = {};
  DWORD dwType = 0, cbNeeded = 0;
  // On success, cbNeeded is the number of bytes read. Any error passes zero bytes to
  // Dom_TakeDefaultDevOption.
  const DWORD dwError = GetPrinterDataW(Ui_GetPrinterHandle(pPage), const_cast<LPWSTR>(DEFAULT_DEVOPTION_NAME), &dwType,
                                        stored, sizeof stored, &cbNeeded);
  Dom_TakeDefaultDevOption(pDefault, stored, dwError == ERROR_SUCCESS ? cbNeeded : 0);
  // Only the three members this dialog shows are taken from the defaults.
  pOption->bAutoAcquisition = pDefault->bAutoAcquisition;
  pOption->byDestCustomize = pDefault->byDestCustomize;
  memcpy(pOption->szDestPrinterName, pDefault->szDestPrinterName, sizeof pOption->szDestPrinterName);
  ShowMembers(hDlg, pOption);
  Dlg_CheckConstraints(hDlg, nullptr, 0);
  Dlg_ShowHints(hDlg, pPage, kAcqTemplate);
  RefreshAcquisition(hDlg, pOption);
}

void OnAcqOk(HWND hDlg, PageContext *pPage, DevOption *pOption) {
  // The edit is validated first. A failing edit keeps the dialog open without any further message.
  if (!Ui_ValidateEditOnKillFocus(hDlg, pPage, kAddress, 0, 0, 0, kAddressChars)) return;
  WCHAR szAddress[kAddressChars + 1] = {};
  GetDlgItemTextW(hDlg, kAddress, szAddress, kAddressChars + 1);
  const BOOL bPort = IsDlgButtonChecked(hDlg, kPortRadio) == BST_CHECKED;
  // An empty address under the name radio warns with entry 3. An address that is not a printer
  // address warns with entry 151. In both cases the focus returns to the edit and the dialog stays
  // open.
  if (!bPort && !szAddress[0]) {
    Ui_MessageBoxStr(hDlg, kWarningCaption, 3, 150, MB_ICONWARNING | MB_OK, 0, 0);
    Ui_FocusControl(hDlg, kAddress);
    return;
  }
  if (!bPort && !Dlg_IsPrinterAddress(szAddress)) {
    Ui_MessageBoxStr(hDlg, kWarningCaption, kNotPrinterAddressEntry, 150, MB_ICONWARNING | MB_OK, 0, 0);
    Ui_FocusControl(hDlg, kAddress);
    return;
  }
  // Under the port radio the address goes unchecked but is still stored.
  pOption->bAutoAcquisition = int16_t(IsDlgButtonChecked(hDlg, kAuto) == BST_CHECKED ? 1 : 0);
  pOption->byDestCustomize = bPort ? 0 : 2;
  // The name is zeroed before at most 63 characters are copied, so its 64th character stays zero.
  memset(pOption->szDestPrinterName, 0, sizeof pOption->szDestPrinterName);
  memcpy(pOption->szDestPrinterName, szAddress, kAddressChars * sizeof(WCHAR));
  EndDialog(hDlg, 1);
}

BOOL OnAcqCommand(HWND hDlg, WPARAM wParam) {
  PageContext *pPage = Dlg_GetContext(hDlg);
  DevOption *pOption = AcqOption(hDlg);
  if (!pOption) return FALSE;
  const int nId = LOWORD(wParam), nCode = HIWORD(wParam);
  HWND hTooltip = Page_GetConfigureTooltip();
  // Each update of the address edit is validated at once. Any other notification except BN_CLICKED
  // is ignored.
  if (nId == kAddress && nCode == EN_UPDATE) {
    Ui_ValidateEditOnChange(hDlg, pPage, kAddress, 0, 0, 0, kAddressChars);
    return TRUE;
  }
  if (nCode != BN_CLICKED) return FALSE;
  switch (nId) {
    case kAuto: {
      const int16_t nOld = pOption->bAutoAcquisition;
      // The new value is stored before the constraint check, because the check reads it. On
      // refusal the old value and the checkbox are put back.
      pOption->bAutoAcquisition = int16_t(IsDlgButtonChecked(hDlg, kAuto) == BST_CHECKED ? 1 : 0);
      if (Dlg_IsRefused(Dlg_CheckConstraints(hDlg, hTooltip, kAuto))) {
        pOption->bAutoAcquisition = nOld;
        CheckDlgButton(hDlg, kAuto, nOld ? BST_CHECKED : BST_UNCHECKED);
      }
      RefreshAcquisition(hDlg, pOption);
      return TRUE;
    }
    case kPortRadio:
    case kNameRadio: {
      const uint8_t byOld = pOption->byDestCustomize;
      // The mode follows the port radio. On refusal the old mode returns and the radios are reset
      // from it.
      pOption->byDestCustomize = IsDlgButtonChecked(hDlg, kPortRadio) == BST_CHECKED ? 0 : 2;
      if (Dlg_IsRefused(Dlg_CheckConstraints(hDlg, hTooltip, nId))) {
        pOption->byDestCustomize = byOld;
        SetRadios(hDlg, pOption);
      }
      RefreshAcquisition(hDlg, pOption);
      return TRUE;
    }
    case IDOK:
      OnAcqOk(hDlg, pPage, pOption);
      return TRUE;
    case IDCANCEL:
      pOption->bAutoAcquisition = g_AcquisitionCopy.bAutoAcquisition;
      pOption->byDestCustomize = g_AcquisitionCopy.byDestCustomize;
      // The name is zeroed, then filled from the copy up to its first zero within 64 characters.
      memset(pOption->szDestPrinterName, 0, sizeof pOption->szDestPrinterName);
      memcpy(pOption->szDestPrinterName, g_AcquisitionCopy.szDestPrinterName,
             wcsnlen(g_AcquisitionCopy.szDestPrinterName, 64) * sizeof(WCHAR));
      EndDialog(hDlg, 2);
      return TRUE;
    case kHelp:
      Ui_ShowHelp(hDlg, HELP_CONTEXT, kAcqHelpContext);
      return FALSE;
    case kDefault:
      OnAcqDefault(hDlg, pPage, pOption);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

INT_PTR CALLBACK Dlg_AcquisitionSettingProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Ui_EnsureUiLoaded();
  INT_PTR result = 0;
  // Dlg_RunDetailFront may handle the message first, with this dialog's help map; when it does,
  // its result is returned.
  if (Dlg_RunDetailFront(kAcqTemplate, kAcqHelpMap, hDlg, uMsg, wParam, lParam, &result)) return result;
  switch (uMsg) {
    case WM_INITDIALOG: {
      PageContext *pPage = Dlg_DetailContext(hDlg, uMsg, lParam);
      Ui_ApplyDispStringsCmn(hDlg, g_DispStr_Property_0);
      ReplaceDlgDispString(hDlg, g_DispStr_AcquisitionSetting);
      Ui_LimitEditText(hDlg, pPage, kAddress, kAddressChars);
      Dlg_ShowHints(hDlg, pPage, kAcqTemplate);
      if (const DevOption *pOption = Ui_GetDevOption(pPage)) {
        // The copy is taken before anything is shown, so Cancel returns to these values.
        g_AcquisitionCopy.bAutoAcquisition = pOption->bAutoAcquisition;
        g_AcquisitionCopy.byDestCustomize = pOption->byDestCustomize;
        memcpy(g_AcquisitionCopy.szDestPrinterName, pOption->szDestPrinterName,
               sizeof g_AcquisitionCopy.szDestPrinterName);
        ShowMembers(hDlg, pOption);
        RefreshAcquisition(hDlg, pOption);
      }
      // Returning 0 from WM_INITDIALOG tells the dialog manager not to set the default keyboard
      // focus.
      return 0;
    }
    case WM_DRAWITEM:
      return DrawHintIcon(hDlg, lParam);
    case WM_COMMAND:
      return OnAcqCommand(hDlg, wParam);
    default:
      return 0;
  }
}

// ---- Consumables

namespace {

constexpr int kConsTemplate = 152;
// Each slot uses four consecutive ids from 1784: label, state text, bar and percent. Slot 2, for
// example, uses 1792 to 1795.
constexpr int kSlots = 12, kFirstSlot = 1784;
constexpr int kShopButton = 1783, kRefreshButton = 1782;
constexpr WCHAR kDefaultShopAddress[] = u"https://example.com/supplies";
constexpr int kNotWebAddressEntry = 157;

const DWORD *ConsumablesHelpMap() {
  // The map is built on the first call, after which map[0] is nonzero. The slots fill 96 entries,
  // the three ids and two buttons add 10 more, and the last 6 of the 112 stay zero to end the map.
  static DWORD map[kSlots * 8 + 16] = {};
  if (!map[0]) {
    constexpr DWORD kContexts[kSlots] = {7150, 7160, 7170, 7180, 7190, 7191, 7192, 7193, 7194, 7195, 7200, 7196};
    int n = 0;
    for (int s = 0; s < kSlots; ++s)
      for (int c = 0; c < 4; ++c) {
        map[n++] = DWORD(kFirstSlot + 4 * s + c);
        map[n++] = kContexts[s];
      }
    for (DWORD id : {1015u, 1016u, 1069u}) {
      map[n++] = id;
      map[n++] = DWORD(-1);
    }
    map[n++] = kShopButton;
    map[n++] = 7240;
    map[n++] = kRefreshButton;
    map[n++] = 7250;
  }
  return map;
}

int Label(int s) { return kFirstSlot + 4 * s; }

void ShowSlotControl(HWND hDlg, int nId, BOOL bShow) { Ui_ShowControl(hDlg, nId, bShow); }

// The item table of the device library; null without it.
const ConsumableItem *ItemTable() {
  // This is the device library's item list function, looked up on every call.
  auto pfn = reinterpret_cast<PFN_GET_MrkSupItemList>(
      Ui_DeviceProcs().Slots[DDPROC_SLOT_GET_MRK_SUP_ITEM_LIST]);
  return pfn ? pfn() : nullptr;
}

BOOL IsIndentedItem(const char *pszKey) {
  const ConsumableItem *pItems = ItemTable();
  // At most 64 items are scanned, up to the end marker. A marked item whose key matches up to
  // DEVICE_QUERY_KEY_SIZE gets indented.
  for (int i = 0; pItems && i < 64 && pItems[i].nKind != CONSUMABLE_KIND_END; ++i)
    if (pItems[i].bCaptionMark && strncmp(pItems[i].szItem, pszKey, DEVICE_QUERY_KEY_SIZE) == 0) return TRUE;
  return FALSE;
}

void ApplyConsumableTexts(HWND hDlg) {
  // Rows are read until the row limit or a row whose first control id is 0. Rows with empty text
  // are skipped.
  for (int r = 0; r < UI_DLG_CONSUMABLES_ROWS && g_DispStr_Dlg_Consumables[r].nControlIds[0]; ++r) {
    const DispStringRow &row = g_DispStr_Dlg_Consumables[r];
    if (!row.szText[0]) continue;
    std::u16string text(row.szText, wcsnlen(row.szText, DISP_STRING_CCH));
    if (IsIndentedItem(row.szKey)) text = u"   " + text;
    // Row 0 sets the dialog's caption. Other rows set each listed control until a 0 id, skipping
    // -1 entries.
    if (r == 0) {
      SetWindowTextW(hDlg, text.c_str());
      continue;
    }
    for (int i = 0; i < DISP_STRING_IDS && row.nControlIds[i]; ++i)
      if (row.nControlIds[i] != -1) SetDlgItemTextW(hDlg, row.nControlIds[i], text.c_str());
  }
}

const WCHAR *StateText(int nState) {
  const char *pszKey = nullptr;
  switch (nState) {
    case CONSUMABLE_STATE_EMPTY: pszKey = "ConsumEmpty"; break;
    case CONSUMABLE_STATE_NEAR_EMPTY: pszKey = "ConsumNearEmpty"; break;
    case CONSUMABLE_STATE_NEAR_FULL: pszKey = "ConsumNearFull"; break;
    case CONSUMABLE_STATE_FULL: pszKey = "ConsumFull"; break;
    case CONSUMABLE_STATE_READY: pszKey = "ConsumReady"; break;
    default: return u"";
  }
  // The state text is looked up by key, case-insensitively. An unknown state, or a missing key,
  // gives an empty string.
  for (int r = 0; r < UI_DLG_CONSUMABLES_ROWS && g_DispStr_Dlg_Consumables[r].nControlIds[0]; ++r)
    if (_stricmp(g_DispStr_Dlg_Consumables[r].szKey, pszKey) == 0) return g_DispStr_Dlg_Consumables[r].szText;
  return u"";
}

void ShowSlot(HWND hDlg, int s, const ConsumableRecord &record) {
  const int nState = Label(s) + 1, nBar = Label(s) + 2, nPercent = Label(s) + 3;
  // A caption shows only its label. A state shows only its text. An absent item hides all four
  // controls. Any other kind leaves the slot as it was.
  switch (record.nKind) {
    case CONSUMABLE_KIND_CAPTION:
      for (int id : {nState, nBar, nPercent}) ShowSlotControl(hDlg, id, FALSE);
      break;
    case CONSUMABLE_KIND_LEVEL: {
      // A level outside 0 to 100 from the device is taken at its bound.
      const int nLevel = record.nValue < 0 ? 0 : record.nValue > 100 ? 100 : record.nValue;
      ShowSlotControl(hDlg, nState, FALSE);
      ShowSlotControl(hDlg, nBar, TRUE);
      ShowSlotControl(hDlg, nPercent, TRUE);
      SendDlgItemMessageW(hDlg, nBar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
      SendDlgItemMessageW(hDlg, nBar, PBM_SETBARCOLOR, 0, LPARAM(record.crColor));
      SendDlgItemMessageW(hDlg, nBar, PBM_SETPOS, WPARAM(nLevel), 0);
      WCHAR szPercent[16] = {};
      wsprintfW(szPercent, u"%d%%", nLevel);
      SetDlgItemTextW(hDlg, nPercent, szPercent);
      break;
    }
    case CONSUMABLE_KIND_STATE:
      ShowSlotControl(hDlg, nState, TRUE);
      ShowSlotControl(hDlg, nBar, FALSE);
      ShowSlotControl(hDlg, nPercent, FALSE);
      SetDlgItemTextW(hDlg, nState, StateText(record.nValue));
      break;
    case CONSUMABLE_KIND_ABSENT:
      for (int id : {Label(s), nState, nBar, nPercent}) ShowSlotControl(hDlg, id, FALSE);
      break;
    default:
      break;
  }
}

void RefreshConsumables(HWND hDlg) {
  PageContext *pPage = Dlg_GetContext(hDlg);
  const PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  // With no work area, or no printer host, nothing is asked and the slots stay as they are.
  if (!pArea) return;
  const std::string host(pArea->szPrinterHost, strnlen(pArea->szPrinterHost, sizeof pArea->szPrinterHost));
  if (host.empty()) return;
  auto pfnModel = reinterpret_cast<PFN_MIB_IsModelOK>(Ui_DeviceProcs().Slots[DDPROC_SLOT_MIB_IS_MODEL_OK]);
  auto pfnRequest =
      reinterpret_cast<PFN_MIB_MrkSupRequest>(Ui_DeviceProcs().Slots[DDPROC_SLOT_MIB_MRK_SUP_REQUEST]);
  // Both device library functions must be present before the printer is asked.
  if (!pfnModel || !pfnRequest) return;
  if (!pfnModel(host.c_str())) {
    WCHAR szName[260] = {};
    Ui_GetPrinterName(Ui_GetPrinterHandle(pPage), szName, 260);
    MessageBoxW(hDlg, u"Printer is not support.", szName, MB_ICONWARNING | MB_OK);
    return;
  }
  ConsumableRecord records[kSlots] = {};
  // The items are requested as "Consumable1" to "Consumable12", each bounded by its record's
  // buffer.
  for (int s = 0; s < kSlots; ++s) snprintf(records[s].szItem, sizeof records[s].szItem, "Consumable%d", s + 1);
  // A failed request leaves every slot as it was.
  if (!pfnRequest(host.c_str(), kSlots, records)) return;
  for (int s = 0; s < kSlots; ++s) ShowSlot(hDlg, s, records[s]);
}

void OpenShop(HWND hDlg) {
  WCHAR szAddress[UI_URL_SIZE] = {};
  // The shop address from the settings is converted from the ANSI code page, at most UI_URL_SIZE -
  // 1 characters, so the buffer stays null-terminated.
  if (g_UiDeviceSettings.szConsumShopUrl[0])
    MultiByteToWideChar(CP_ACP, 0, g_UiDeviceSettings.szConsumShopUrl,
                        int(strnlen(g_UiDeviceSettings.szConsumShopUrl, UI_URL_SIZE - 1)), szAddress, UI_URL_SIZE - 1);
  else
    memcpy(szAddress, kDefaultShopAddress, sizeof kDefaultShopAddress);
  // Only a web address goes to the shell: another scheme of the data (a
  // file or a program) is refused with a warning.
  if (!Dlg_IsWebAddress(szAddress)) {
    Ui_MessageBoxStr(hDlg, kWarningCaption, kNotWebAddressEntry, 0, MB_ICONWARNING | MB_OK, 0, 0);
    return;
  }
  Ui_ShellOpen(hDlg, szAddress);
}

}  // namespace

INT_PTR CALLBACK Dlg_ConsumablesProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Ui_EnsureUiLoaded();
  INT_PTR result = 0;
  // The help map is built before the first message reaches Dlg_RunDetailFront.
  if (Dlg_RunDetailFront(kConsTemplate, ConsumablesHelpMap(), hDlg, uMsg, wParam, lParam, &result)) return result;
  switch (uMsg) {
    case WM_INITDIALOG: {
      PageContext *pPage = Dlg_DetailContext(hDlg, uMsg, lParam);
      Ui_ApplyDispStringsCmn(hDlg, g_DispStr_Property_0);
      ApplyConsumableTexts(hDlg);
      // Slots are filled from the printer once when the dialog opens; the refresh button fetches
      // them again.
      RefreshConsumables(hDlg);
      Dlg_CheckConstraints(hDlg, nullptr, 0);
      Dlg_ShowHints(hDlg, pPage, kConsTemplate);
      if (!g_UiDeviceSettings.bConsumShopButton) {
        if (HWND hShop = GetDlgItem(hDlg, kShopButton)) {
          // The button is moved to the dialog's origin with zero size, so it cannot be seen, and
          // it is also disabled.
          SetWindowPos(hShop, nullptr, 0, 0, 0, 0, SWP_NOZORDER);
          EnableWindow(hShop, FALSE);
        }
      }
      return 0;
    }
    case WM_DRAWITEM:
      return DrawHintIcon(hDlg, lParam);
    case WM_COMMAND:
      // Only button clicks are handled; Cancel ends the dialog with 2.
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      switch (LOWORD(wParam)) {
        case IDCANCEL: EndDialog(hDlg, 2); return TRUE;
        case kRefreshButton: RefreshConsumables(hDlg); return TRUE;
        case kShopButton: OpenShop(hDlg); return TRUE;
        default: return FALSE;
      }
    default:
      return 0;
  }
}
