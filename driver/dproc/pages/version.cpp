// The Version page and the Version information dialog: the same texts, each
// from its own display table, the device library's logo above them (drawn in
// the logo control that spans the band above the driver name) and the texts
// centred at every paint.
#include "pages/version.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <win/strsafe.h>
#include <win/winuser_gdi.h>
#include <win/winhelp.h>

#include "dialogs/detail_front.h"
#include "dproc.h"
#include "sheet/page_items.h"
#include "sheet/page_skeleton.h"
#include "sheet_state.h"
#include "text_fields.h"
#include "ui_tables.h"
#include "user_key.h"

namespace {

constexpr int kIcon = 1224, kDriverName = 1225, kVersionLine = 1170, kComponents = 2227, kClose = 2265;
constexpr int kNotices[] = {1171, 1172, 1174};
constexpr int kCentred[] = {kDriverName, kVersionLine, kComponents, 1171, 1172, 1174};
constexpr int kKeyChars = 31;

// The versions of the core and of the sub-module this driver carries.
constexpr const char16_t *kCoreVersion = u"2.03.32-0.06b";
constexpr const char16_t *kSubVersion = u"0.0.2.0";

constexpr DWORD kNone = DWORD(-1);
const DWORD kPageHelpMap[] = {1224, kNone, 1225, 9000, 1170, 9000, 2227, 9000, 1171, kNone,
                              1172, kNone, 1174, kNone, 0,    0};
const DWORD kDialogHelpMap[] = {1224, kNone, 1225, 9000, 1170, 9000, 2227, 9000, 1171, kNone,
                                1172, kNone, 1174, kNone, 2265, kNone, 0,    0};

// The row whose key is the name (its first 31 characters, letter case
// ignored); null when the table has none.
const DispStringRow *FindRow(const DispStringRow *pTable, const char *pszName) {
  for (const DispStringRow *p = pTable; p && (p->nControlIds[0] != 0 || p->szKey[0] != 0); ++p) {
    int i = 0;
    for (; i < kKeyChars; ++i) {
      const char a = p->szKey[i], b = pszName[i];
      const char la = a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a;
      const char lb = b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : b;
      if (la != lb) break;
      if (!a) {
        i = kKeyChars;
        break;
      }
    }
    if (i == kKeyChars) return p;
  }
  return nullptr;
}

// A label's width in pixels in the font the edit draws with.
int LabelWidth(HWND hEdit, const std::u16string &label) {
  if (!hEdit || label.empty()) return 0;
  HDC hdc = GetDC(hEdit);
  if (!hdc) return 0;
  HFONT hFont = reinterpret_cast<HFONT>(SendMessageW(hEdit, WM_GETFONT, 0, 0));
  HGDIOBJ hOld = hFont ? SelectObject(hdc, hFont) : nullptr;
  SIZE size = {};
  GetTextExtentPoint32W(hdc, label.c_str(), int(label.size()), &size);
  if (hOld) SelectObject(hdc, hOld);
  ReleaseDC(hEdit, hdc);
  return int(size.cx);
}

std::u16string RowText(const DispStringRow *pRow) {
  WCHAR szText[DISP_STRING_CCH];
  Str_CopyWide(szText, DISP_STRING_CCH, pRow->szText);
  return szText;
}

// The logo's place: the band across the client area above the driver name.
// The logo control 1224 (owner-drawn) covers it, so that the device
// library's logo is drawn centred in the band, horizontally on the client
// area's centre and vertically half-way down to the name, with the window's
// other controls.
void PlaceLogo(HWND hWnd) {
  HWND hIcon = GetDlgItem(hWnd, kIcon), hName = GetDlgItem(hWnd, kDriverName);
  RECT rcClient = {}, rcName = {};
  if (!hIcon || !hName || !GetClientRect(hWnd, &rcClient) || !GetWindowRect(hName, &rcName)) return;
  POINT pt = {rcName.left, rcName.top};
  ScreenToClient(hWnd, &pt);
  SetWindowPos(hIcon, nullptr, 0, 0, rcClient.right - rcClient.left, std::max<LONG>(0, pt.y),
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

BOOL DrawLogo(HWND hWnd, const DRAWITEMSTRUCT *pDis) {
  if (!pDis || pDis->CtlID != UINT(kIcon)) return FALSE;
  auto pfnLogo =
      reinterpret_cast<PFN_DrawLogoVersionTab>(Ui_DeviceProcs().Slots[DDPROC_SLOT_DRAW_LOGO_VERSION_TAB]);
  const RECT &rc = pDis->rcItem;
  FillRect(pDis->hDC, &rc, GetSysColorBrush(COLOR_BTNFACE));
  if (pfnLogo) pfnLogo(pDis->hDC, hWnd, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  return TRUE;
}

INT_PTR PaintVersion(HWND hWnd) {
  PlaceLogo(hWnd);
  RECT rcClient = {};
  GetClientRect(hWnd, &rcClient);
  PAINTSTRUCT ps = {};
  BeginPaint(hWnd, &ps);
  EndPaint(hWnd, &ps);
  for (int nId : kCentred) {
    HWND h = GetDlgItem(hWnd, nId);
    RECT rc = {};
    if (!h || !GetWindowRect(h, &rc)) continue;
    POINT pt = {rc.left, rc.top};
    ScreenToClient(hWnd, &pt);
    const int x = ((rcClient.right - rcClient.left) - (rc.right - rc.left)) / 2;
    SetWindowPos(h, nullptr, x, pt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  }
  return 1;
}

// ---- the page

INT_PTR InitPage(HWND hPage, PageContext *, WPARAM) {
  ReplaceDlgDispString(hPage, g_DispStr_Prop_Version);
  Page_FillVersionTexts(hPage, g_DispStr_Prop_Version);
  PlaceLogo(hPage);
  return 1;
}

INT_PTR DrawItemPage(HWND hPage, PageContext *, DRAWITEMSTRUCT *pDis) { return DrawLogo(hPage, pDis); }

INT_PTR SetActivePage(HWND hPage, PageContext *) {
  Page_FocusSheetTabs(hPage);
  return 0;
}

const PageHandlers kVersionHandlers = {PAGE_TEMPLATE_VERSION, 0, 9000, kPageHelpMap, InitPage, nullptr, DrawItemPage,
                                       nullptr, nullptr, nullptr, SetActivePage, nullptr, nullptr, nullptr};

}  // namespace

void Page_FillVersionTexts(HWND hWnd, const DispStringRow *pTable) {
  const HANDLE hPrinter = Ui_GetPrinterHandle(Ui_GetPageContext(hWnd));
  WCHAR szName[260] = {};
  if (hPrinter && hPrinter != INVALID_HANDLE_VALUE) Ui_GetPrinterDriverName(hPrinter, szName);
  SetDlgItemTextW(hWnd, kDriverName, szName);

  WCHAR szLine[260] = {};
  StringCchPrintfW(szLine, 260, u"%s %s", g_UiTexts.szVersionLabel, g_UiVersions.szDriver);
  SetDlgItemTextW(hWnd, kVersionLine, szLine);

  WCHAR szXdt[5 * UI_VERSION_CCH + 8] = {};
  StringCchPrintfW(szXdt, sizeof szXdt / sizeof szXdt[0], u"%s.%s.%s.%s.%s", g_UiVersions.szBasic,
                   g_UiVersions.szUISetup, g_UiVersions.szLocalize, g_UiVersions.szCommand,
                   g_UiVersions.szConstraint);
  const struct {
    const char *pszKey;
    const char16_t *pszVersion;
  } lines[] = {{"Version_Core", kCoreVersion}, {"Version_Sub", kSubVersion}, {"Version_XDT", szXdt}};
  std::u16string text;
  size_t cchLongest = 0;
  int cxWidest = 0;
  for (const auto &line : lines) {
    const DispStringRow *pRow = FindRow(pTable, line.pszKey);
    if (!pRow) continue;
    const std::u16string label = RowText(pRow);
    cchLongest = std::max(cchLongest, label.size());
    cxWidest = std::max(cxWidest, LabelWidth(GetDlgItem(hWnd, kComponents), label));
    if (!text.empty()) text += u"\r\n";
    text += label + u"\t: " + line.pszVersion;
  }
  if (text.size() > VERSION_TEXT_CCH - 1) text.resize(VERSION_TEXT_CCH - 1);
  // One average character past the longest label: 4 dialog units a
  // character, or the widest label's own width where its letters are wider
  // than the average.
  RECT rcUnits = {0, 0, 4, 0};
  const int cxQuarter = MapDialogRect(hWnd, &rcUnits) && rcUnits.right > 0 ? int(rcUnits.right) : 0;
  int nTabStop = int(4 * cchLongest + 4);
  if (cxQuarter) nTabStop = std::max(nTabStop, (4 * cxWidest + cxQuarter - 1) / cxQuarter + 4);
  SendDlgItemMessageW(hWnd, kComponents, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&nTabStop));
  SetDlgItemTextW(hWnd, kComponents, text.c_str());

  for (int i = 0; i < 3; ++i)
    if (g_UiTexts.szVersionNotices[i][0]) SetDlgItemTextW(hWnd, kNotices[i], g_UiTexts.szVersionNotices[i]);
}

INT_PTR CALLBACK Dlg_VersionInfoProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  INT_PTR result = FALSE;
  if (Dlg_RunDetailFront(VERSION_DIALOG_TEMPLATE, kDialogHelpMap, hDlg, uMsg, wParam, lParam, &result)) return result;
  Dlg_DetailContext(hDlg, uMsg, lParam);
  switch (uMsg) {
    case WM_INITDIALOG:
      ReplaceDlgDispString(hDlg, g_DispStr_Dlg_VersionInfo);
      Page_FillVersionTexts(hDlg, g_DispStr_Dlg_VersionInfo);
      PlaceLogo(hDlg);
      return TRUE;
    case WM_DRAWITEM:
      return DrawLogo(hDlg, reinterpret_cast<const DRAWITEMSTRUCT *>(lParam));
    case WM_PAINT:
      return PaintVersion(hDlg);
    case WM_COMMAND:
      switch (wParam) {
        case IDOK:
        case kClose: EndDialog(hDlg, IDOK); return TRUE;
        case IDCANCEL: EndDialog(hDlg, IDCANCEL); return TRUE;
        default: return FALSE;
      }
    default:
      return FALSE;
  }
}

INT_PTR Prc_DocVersionProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Ui_EnsureUiLoaded();
  if (uMsg == WM_PAINT) {
    INT_PTR result = 0;
    if (Page_RunDeviceHook(Page_GetShownTemplate(hPage, PAGE_TEMPLATE_VERSION), hPage, uMsg, wParam, lParam, &result))
      return result;
    return PaintVersion(hPage);
  }
  return Page_RunSkeleton(&kVersionHandlers, hPage, uMsg, wParam, lParam);
}
