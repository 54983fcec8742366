// The previews as the host program and tests draw them outside a page: a
// table of views by name, each drawn into the caller's context for a sheet
// state the caller built, with the drawing steps listed on request.
#include <cstring>
#include <type_traits>

#include "dproc.h"
#include "paper_view.h"
#include "preview.h"
#include "preview_draw.h"

static_assert(std::is_same_v<decltype(&Page_DrawViewForHost), PFN_Page_DrawViewForHost>);

namespace {

void DrawPaper(HDC hdc, const RECT *pItem, PageContext *pPage) { Page_DrawPaperView(hdc, pItem, pPage, 0); }
void DrawQuality(HDC hdc, const RECT *pItem, PageContext *pPage) { Page_DrawQualityView(hdc, pItem, pPage, 0); }
void DrawPanel(HDC hdc, const RECT *pItem, PageContext *pPage) {
  Page_DrawIconPanelFor(hdc, pItem, pPage, nullptr, nullptr);
}
// As a document page shows it, and as the printer sheet's pages show it
// (without the tray and bin highlights).
void DrawPrinter(HDC hdc, const RECT *pItem, PageContext *pPage) { Page_DrawPrinterView(hdc, pItem, pPage, 1); }
void DrawPrinterSheet(HDC hdc, const RECT *pItem, PageContext *pPage) { Page_DrawPrinterView(hdc, pItem, pPage, 0); }

struct HostView {
  const char *pszName;
  void (*pfnDraw)(HDC hdc, const RECT *pItem, PageContext *pPage);
};

// The views the library draws; each view of the pages joins this table.
const HostView kHostViews[] = {
    {"paper", DrawPaper},
    {"quality", DrawQuality},
    {"panel", DrawPanel},
    {"printer", DrawPrinter},
    {"printer-sheet", DrawPrinterSheet},
};

}  // namespace

int Page_DrawViewForHost(LPCSTR pszView, HDC hdc, const RECT *pItem, PROPSHEETPAGEW *pPage,
                         PFN_PreviewTrace pfnTrace, void *pTraceContext) {
  Ui_EnsureUiLoaded();
  if (!pszView || !hdc || !pItem || !pPage) return 0;
  for (const HostView &view : kHostViews) {
    if (strcmp(view.pszName, pszView) != 0) continue;
    Prv_SetTrace(pfnTrace, pTraceContext);
    view.pfnDraw(hdc, pItem, pPage);
    Prv_SetTrace(nullptr, nullptr);
    return 1;
  }
  return 0;
}
