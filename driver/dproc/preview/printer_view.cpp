// The printer view that the device-dependent library draws, its request, the
// frame of every preview and the two buttons under the preview of the
// document pages: the view switch and the printer's web page.
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include <win/commctrl.h>
#include <win/prsht.h>
#include <win/strsafe.h>
#include <win/windows.h>
#include <win/wingdi.h>
#include <win/wingdi_draw.h>
#include <win/winuser_gdi.h>

#include "dialog_helpers.h"
#include "dproc.h"
#include "paper_view.h"
#include "preview.h"
#include "preview_draw.h"
#include "sheet_state.h"
#include "stamp/device_stamps.h"
#include "text_fields.h"
#include "ui_queries.h"
#include "ui_tables.h"

namespace {

// A member of the working settings, or the value a page keeps in its slot
// while it checks a change.
template <typename Slot, typename T>
T PreviewValue(const Slot &slot, T member) {
  return slot.bSet ? static_cast<T>(slot.value) : member;
}

}  // namespace

void Page_BuildPrinterViewRequest(int bDocument, const PageContext *pPage, PrinterViewRequest *pRequest) {
  const DevOption *pDevOption = Ui_GetDevOption(pPage);
  if (!pRequest || !pDevOption) return;
  pRequest->bDocument = static_cast<uint8_t>(bDocument);
  pRequest->pOptionTable = g_pDeviceOptionTable;
  pRequest->pDevOption = pDevOption;
  const OEMDEV *pOemDev = Ui_GetOemDev(pPage);
  if (!bDocument || !pOemDev) return;
  static const PreviewOverrides kNoOverrides = {};
  const PageWorkArea *pWork = Ui_GetPageWorkArea(pPage);
  const PreviewOverrides &slots = pWork ? pWork->Overrides : kNoOverrides;

  const int16_t nTray = PreviewValue(slots.nDefaultSource, pOemDev->nDefaultSource);
  if (g_pDeviceModel && g_pDeviceModel->InTrayList)
    for (const InTrayRow *pRow = g_pDeviceModel->InTrayList; pRow->szKey[0]; ++pRow)
      if (pRow->nValue == nTray) {
        Str_CopyFixed(pRequest->szTrayKey, sizeof pRequest->szTrayKey, pRow->szKey, sizeof pRow->szKey);
        break;
      }

  static constexpr int16_t kBins[] = PRINTER_VIEW_OUTPUT_BINS;
  const int16_t nOutBin = PreviewValue(slots.nOutBin, pOemDev->nOutBin);
  for (size_t i = 0; i < std::size(kBins); ++i)
    if (kBins[i] == nOutBin) pRequest->Flags[i] = 1;

  if (PreviewValue(slots.bCenterStapleFold, pOemDev->bCenterStapleFold))
    pRequest->Flags[PRINTER_VIEW_FLAG_STAPLE_FOLD] = 1;
  if (PreviewValue(slots.bFolding, pOemDev->bFolding)) {
    const uint8_t nMode = PreviewValue(slots.nFoldingMode, pOemDev->nFoldingMode);
    if (nMode == 3) pRequest->Flags[PRINTER_VIEW_FLAG_FOLD_MODE3] = 1;
    if (nMode == 5) pRequest->Flags[PRINTER_VIEW_FLAG_FOLD_MODE5] = 1;
  }
}

void Page_DrawPrinterView(HDC hdc, const RECT *pRect, const PageContext *pPage, int bDocument) {
  auto pfnDraw = reinterpret_cast<PFN_DrawPrinterView>(Ui_DeviceProcs().Slots[DDPROC_SLOT_DRAW_PRINTER_VIEW]);
  if (!pfnDraw || !pRect) return;
  PrinterViewRequest request = {};
  Page_BuildPrinterViewRequest(bDocument, pPage, &request);
  RECT rcInside = *pRect;
  InflateRect(&rcInside, -2, -2);
  // The picture's own drawing steps join the listing, when one is set and the
  // device-dependent library can write them.
  void *pTraceContext = nullptr;
  PreviewTraceProc pfnTrace = Prv_GetTrace(&pTraceContext);
  auto pfnSetTrace = pfnTrace && Ui_DeviceProcs().hModule
                         ? reinterpret_cast<PFN_DDProc_SetViewTrace>(
                               GetProcAddress(Ui_DeviceProcs().hModule, "DDProc_SetViewTrace"))
                         : nullptr;
  if (pfnSetTrace) pfnSetTrace(pfnTrace, pTraceContext);
  pfnDraw(hdc, &rcInside, &request);
  if (pfnSetTrace) pfnSetTrace(nullptr, nullptr);
  Prv_Trace("printer view at %d,%d size %dx%d document %d tray \"%s\"", int(rcInside.left), int(rcInside.top),
            int(rcInside.right - rcInside.left), int(rcInside.bottom - rcInside.top), bDocument, request.szTrayKey);
  Page_DrawSunkenFrame(hdc, pRect);
}

void Page_DrawPreview(int nTemplateId, HWND, HDC hdc, const RECT *pRect, PageContext *pPage, DWORD dwDrawState) {
  if (nTemplateId == PAGE_TEMPLATE_PRINTER_SETTINGS || nTemplateId == PAGE_TEMPLATE_PRINTER_CONFIGURE) {
    Page_DrawPrinterView(hdc, pRect, pPage, 0);
    return;
  }
  const PageWorkArea *pWork = Ui_GetPageWorkArea(pPage);
  if (pWork && pWork->bPrinterView) {
    Page_DrawPrinterView(hdc, pRect, pPage, 1);
    return;
  }
  const int bSnapshot = dwDrawState == PREVIEW_DRAW_SNAPSHOT;
  if (nTemplateId == PAGE_TEMPLATE_QUALITY) Page_DrawQualityView(hdc, pRect, pPage, bSnapshot);
  else Page_DrawPaperView(hdc, pRect, pPage, bSnapshot);
}


void Page_DrawSunkenFrame(HDC hdc, const RECT *pRect) {
  if (!hdc || !pRect) return;
  const RECT &rc = *pRect;
  HPEN hShadow = CreatePen(PS_SOLID, 4, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ hOld = SelectObject(hdc, hShadow);
  for (LONG xStart : {rc.right, rc.right - 1}) {
    MoveToEx(hdc, xStart, rc.top, nullptr);
    LineTo(hdc, rc.left, rc.top);
    LineTo(hdc, rc.left, rc.bottom);
  }
  HPEN hLight = CreatePen(PS_SOLID, 4, GetSysColor(COLOR_3DLIGHT));
  SelectObject(hdc, hLight);
  MoveToEx(hdc, rc.left, rc.bottom, nullptr);
  LineTo(hdc, rc.right, rc.bottom);
  LineTo(hdc, rc.right, rc.top);
  SelectObject(hdc, hOld);
  DeleteObject(hShadow);
  DeleteObject(hLight);
}

void Page_SetViewButtonText(int nTemplateId, HWND hwnd, BOOL bPrinterView) {
  const char *pszKey = "ViewPrinter";
  if (bPrinterView)
    pszKey = nTemplateId == PAGE_TEMPLATE_QUALITY || nTemplateId == 196 || nTemplateId == 2531 ? "ViewQuality"
                                                                                              : "ViewPaper";
  for (const DispStringRow *pRow = g_DispStr_Property_0; pRow->nControlIds[0]; ++pRow) {
    if (pRow->nControlIds[0] != IDC_VIEW_BUTTON || strcmp(pRow->szKey, pszKey) != 0) continue;
    if (pRow->szText[0]) SetDlgItemTextW(hwnd, IDC_VIEW_BUTTON, pRow->szText);
    return;
  }
}

BOOL Page_FormatPrinterUrl(LPCSTR pszHost, LPWSTR pszUrl, int cchUrl) {
  if (!pszUrl || cchUrl <= 0) return FALSE;
  pszUrl[0] = 0;
  if (!pszHost || !pszHost[0]) return FALSE;
  WCHAR szHost[64 + 1] = {};
  if (!MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, pszHost, -1, szHost, 64)) return FALSE;
  std::u16string_view host(szHost);
  // An IPv6 literal goes in brackets, without the zone that names an
  // interface of this computer only.
  const bool bBracketed = host.size() >= 2 && host.front() == u'[' && host.back() == u']';
  if (bBracketed) host = host.substr(1, host.size() - 2);
  const bool bIpv6 = host.find(u':') != std::u16string_view::npos;
  if (bIpv6) host = host.substr(0, host.find(u'%'));
  if (host.empty()) return FALSE;
  std::u16string text(host);
  if (bIpv6) text = u"[" + text + u"]";
  return SUCCEEDED(StringCchPrintfW(pszUrl, size_t(cchUrl), u"http://%s/", text.c_str()));
}

void Page_HandleViewAndWebButtons(int nTemplateId, HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_COMMAND: {
      if (HIWORD(wParam) != 0) return;
      PageWorkArea *pWork = Ui_GetPageWorkArea(Ui_GetPageContext(hwnd));
      if (!pWork) return;
      if (LOWORD(wParam) == IDC_VIEW_BUTTON) {
        pWork->bPrinterView = !pWork->bPrinterView;
        Page_SetViewButtonText(nTemplateId, hwnd, pWork->bPrinterView);
        InvalidateRect(hwnd, nullptr, FALSE);
      } else if (LOWORD(wParam) == IDC_WEB_BUTTON) {
        WCHAR szUrl[96];
        if (Page_FormatPrinterUrl(pWork->szPrinterHost, szUrl, 96)) Ui_ShellOpen(hwnd, szUrl);
      }
      return;
    }
    case WM_NOTIFY: {
      const auto *pHdr = reinterpret_cast<const NMHDR *>(lParam);
      if (!pHdr || pHdr->code != UINT(PSN_SETACTIVE)) return;
      const PageWorkArea *pWork = Ui_GetPageWorkArea(Ui_GetPageContext(hwnd));
      Page_SetViewButtonText(nTemplateId, hwnd, pWork && pWork->bPrinterView);
      return;
    }
    case WM_INITDIALOG: {
      const auto *pPage = reinterpret_cast<const PageContext *>(lParam);
      PageWorkArea *pWork = Ui_GetPageWorkArea(pPage);
      if (pWork && !pWork->bPrinterHostFetched) {
        Ui_FetchPrinterHost(hwnd, pPage);
        pWork->bPrinterHostFetched = 1;
      }
      // A model that prints the device's headers and footers shows their
      // definitions on every document page.
      if (pPage && g_pDeviceModel && g_pDeviceModel->HeaderFooterNumberHF) Stamp_FetchDeviceHeaderFooters(hwnd, pPage);
      return;
    }
    default:
      return;
  }
}

void Page_EnableWebButton(HWND hwnd, const PageContext *pPage) {
  const PageWorkArea *pWork = Ui_GetPageWorkArea(pPage);
  Ui_EnableIfVisible(GetDlgItem(hwnd, IDC_WEB_BUTTON), pWork && pWork->szPrinterHost[0]);
}
