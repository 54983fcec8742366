// The common property-sheet UI: CommonPropertySheetUIW runs the callback
// protocol of a sheet's provider (a printer driver's property-sheet entry)
// around one property sheet. Providers nested with CPSFUNC_ADD_PFNPROPSHEETUIW
// take part too: each hears its own INIT, SET_RESULT and DESTROY; the header
// comes from the first.
#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "../comctl/comctl_internal.h"
#include "../comctl/propsheet_internal.h"
#include "win/commctrl.h"
#include "win/compstui.h"

namespace compstui {
namespace {

// One sheet provider. info is the block passed on every call; initialised records whether INIT
// returned a positive value, and only then does the provider hear SET_RESULT on cancel and
// DESTROY.
struct Provider {
  PFNPROPSHEETUI pfn = nullptr;
  PROPSHEETUI_INFO info{};
  bool initialised = false;
};

// Holds the state of one CommonPropertySheetUIW call. It is reached from ComPropSheet through the
// handle held in each provider's info.
struct ComSheet {
  std::vector<std::unique_ptr<Provider>> providers;
  std::vector<HPROPSHEETPAGE> pages;
  std::vector<int> pageOwner;  // the provider that added each page
  // Index into pages of the page the sheet opens on. It is set only through
  // CPSFUNC_SET_HSTARTPAGE.
  int start = 0;
  int current = -1;            // the provider being called
  LRESULT result = CPSUI_CANCEL;
  // Set by any CPSFUNC_SET_RESULT. Without it, closing with OK reports CPSUI_OK.
  bool resultSet = false;
  bool handedOver = false;  // the sheet took the pages and destroys them
};

// Recursive because ComPropSheet can run inside a provider call made while the lock is held by the
// same thread.
std::recursive_mutex g_lock;
// Live sheets. A handle is accepted only while its CommonPropertySheetUIW call is running.
std::set<ComSheet *> g_sheets;

// A page's handle for the provider: its position + 1, above the small numbers.
constexpr ULONG_PTR kPageBase = 0x10000;

// Rejects any handle not in g_sheets, so a stale or foreign handle gets ERROR_INVALID_HANDLE
// rather than being used as a sheet.
ComSheet *sheetOf(HANDLE h) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  ComSheet *s = (ComSheet *)h;
  return g_sheets.count(s) ? s : nullptr;
}

// Turns a page handle back into an index. With two pages, 0x10001 gives 0 and 0x10002 gives 1,
// while 0x10000, 0x10003 and small values give -1.
int pageIndex(ComSheet *s, LPARAM handle) {
  ULONG_PTR v = (ULONG_PTR)handle;
  if (v <= kPageBase || v > kPageBase + s->pages.size()) return -1;
  return (int)(v - kPageBase - 1);
}

// current is saved and restored so that a nested call, such as a provider added during another's
// INIT, returns the outer index. Pages and results are then credited to the right provider.
LONG call(ComSheet *s, int provider, WORD reason, LPARAM lParam) {
  Provider *p = s->providers[provider].get();
  int saved = s->current;
  s->current = provider;
  p->info.Reason = reason;
  LONG r = p->pfn(&p->info, lParam);
  s->current = saved;
  return r;
}

// A null page, for example from a failed CreatePropertySheetPageW, is refused with 0. Outside any
// provider call, current is -1 and the page is credited to provider 0.
LONG_PTR addPage(ComSheet *s, HPROPSHEETPAGE page) {
  if (!page) return 0;
  s->pages.push_back(page);
  s->pageOwner.push_back(std::max(0, s->current));
  return (LONG_PTR)(kPageBase + s->pages.size());
}

LONG_PTR CALLBACK ComPropSheet(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2);

// INIT runs at once, during the add, with lParam as both lParamInit and the call's argument.
// Providers stay in the list even if INIT fails, but get -1 back and are marked uninitialised.
int addProvider(ComSheet *s, PFNPROPSHEETUI pfn, LPARAM lParam) {
  auto p = std::make_unique<Provider>();
  p->pfn = pfn;
  p->info.cbSize = sizeof(PROPSHEETUI_INFO);
  p->info.Version = PROPSHEETUI_INFO_VERSION;
  p->info.Flags = PSUIINFO_UNICODE;
  p->info.hComPropSheet = (HANDLE)s;
  p->info.pfnComPropSheet = ComPropSheet;
  p->info.lParamInit = lParam;
  s->providers.push_back(std::move(p));
  int index = (int)s->providers.size() - 1;
  LONG r = call(s, index, PROPSHEETUI_REASON_INIT, lParam);
  s->providers[index]->initialised = r > 0;
  return r > 0 ? index : -1;
}

LONG_PTR CALLBACK ComPropSheet(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2) {
  ComSheet *s = sheetOf(hComPropSheet);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (function) {
    case CPSFUNC_ADD_HPROPSHEETPAGE: return addPage(s, (HPROPSHEETPAGE)lParam1);
    case CPSFUNC_ADD_PROPSHEETPAGEW:
      return addPage(s, CreatePropertySheetPageW((LPCPROPSHEETPAGEW)lParam1));
    case CPSFUNC_ADD_PFNPROPSHEETUIW: {
      if (!lParam1) return 0;
      int index = addProvider(s, (PFNPROPSHEETUI)lParam1, lParam2);
      // A nested provider's handle is 0x20000 plus its index, which is always nonzero. A failed
      // INIT gives 0.
      return index < 0 ? 0 : (LONG_PTR)(0x20000 + index);
    }
    case CPSFUNC_GET_PAGECOUNT: return (LONG_PTR)s->pages.size();
    case CPSFUNC_SET_HSTARTPAGE: {
      int i = pageIndex(s, lParam1);
      if (i < 0) return 0;
      s->start = i;
      return 1;
    }
    case CPSFUNC_GET_HPSUIPAGES: {
      HANDLE *out = (HANDLE *)lParam1;
      // A negative count clamps to 0, and a null out only returns how many handles there would be.
      // The handles are the same position-based values that addPage gave.
      size_t n = std::min<size_t>((size_t)std::max<LPARAM>(lParam2, 0), s->pages.size());
      for (size_t i = 0; out && i < n; ++i) out[i] = (HANDLE)(kPageBase + i + 1);
      return (LONG_PTR)n;
    }
    case CPSFUNC_SET_RESULT: {
      int i = pageIndex(s, lParam1);
      // The result goes to the provider that added the page. A handle that is not a page falls
      // back to the provider now being called, or to provider 0.
      int owner = i >= 0 ? s->pageOwner[i] : std::max(0, s->current);
      s->result = lParam2;
      s->resultSet = true;
      SETRESULT_INFO sr{};
      sr.cbSize = sizeof(sr);
      sr.hSetResult = (HANDLE)lParam1;
      sr.Result = lParam2;
      if (owner >= (int)s->providers.size()) return 0;
      return call(s, owner, PROPSHEETUI_REASON_SET_RESULT, (LPARAM)&sr) > 0 ? 1 : 0;
    }
  }
  SetLastError(ERROR_NOT_SUPPORTED);
  return 0;
}

// LoadStringW with a zero buffer size stores a read-only pointer to the resource text and returns
// its length. The text is not NUL-terminated, so the length bounds the copy.
std::u16string titleOf(const PROPSHEETUI_INFO_HEADER &h) {
  if (!h.pTitle) return u"";
  if (IS_INTRESOURCE(h.pTitle)) {
    LPCWSTR res = nullptr;
    int n = LoadStringW(h.hInst, (UINT)(ULONG_PTR)h.pTitle, (LPWSTR)&res, 0);
    return res && n > 0 ? std::u16string(res, (size_t)n) : std::u16string();
  }
  return comctl::textOf(h.pTitle, 1024);
}

}  // namespace
}  // namespace compstui

using namespace compstui;

WINAPI_EXPORT LONG WINAPI CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI pfn, LPARAM lParam, LPDWORD pResult) {
  // Preset so that every failure path leaves CPSUI_CANCEL in *pResult.
  if (pResult) *pResult = CPSUI_CANCEL;
  if (!pfn) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERR_CPSUI_GETLASTERROR;
  }
  auto s = std::make_unique<ComSheet>();
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    g_sheets.insert(s.get());
  }
  // DESTROY goes to initialised providers in reverse order of addition, with ok as its argument.
  // The sheet then leaves g_sheets, which makes its handle invalid.
  auto finish = [&](bool ok) {
    for (int i = (int)s->providers.size() - 1; i >= 0; --i)
      if (s->providers[i]->initialised) call(s.get(), i, PROPSHEETUI_REASON_DESTROY, ok ? TRUE : FALSE);
    // Pages never handed to a sheet are the sheet UI's to destroy.
    if (!s->handedOver)
      for (HPROPSHEETPAGE p : s->pages) DestroyPropertySheetPage(p);
    std::lock_guard<std::recursive_mutex> g(g_lock);
    g_sheets.erase(s.get());
  };
  // Both a failed INIT and an INIT that added no pages end here before any sheet is shown.
  if (addProvider(s.get(), pfn, lParam) < 0 || s->pages.empty()) {
    // A provider whose INIT failed hears nothing more.
    finish(false);
    // ERR_CPSUI_GETLASTERROR tells the caller to read the last error, so a nonzero code is
    // ensured.
    if (!GetLastError()) SetLastError(ERROR_INVALID_DATA);
    return ERR_CPSUI_GETLASTERROR;
  }
  PROPSHEETUI_INFO_HEADER hdr{};
  hdr.cbSize = sizeof(hdr);
  hdr.hWndParent = owner;
  // Only the first provider is asked for the header. Its flags, parent and title build the sheet.
  call(s.get(), 0, PROPSHEETUI_REASON_GET_INFO_HEADER, (LPARAM)&hdr);
  std::u16string title = titleOf(hdr);

  PROPSHEETHEADERW psh{};
  psh.dwSize = sizeof(psh);
  psh.dwFlags = 0;
  if (hdr.Flags & PSUIHDRF_NOAPPLYNOW) psh.dwFlags |= PSH_NOAPPLYNOW;
  if (hdr.Flags & PSUIHDRF_PROPTITLE) psh.dwFlags |= PSH_PROPTITLE;
  psh.hwndParent = hdr.hWndParent ? hdr.hWndParent : owner;
  psh.hInstance = hdr.hInst;
  psh.pszCaption = title.c_str();
  psh.nPages = (UINT)s->pages.size();
  psh.nStartPage = (UINT)s->start;
  // The sheet reads a copy, so its page array stays valid if s->pages grows during the run.
  std::vector<HPROPSHEETPAGE> pages = s->pages;
  psh.phpage = pages.data();
  // Set before the run: from here on the sheet destroys the pages, even when it fails.
  s->handedOver = true;
  bool ok = false;
  INT_PTR r = comctl::runPropertySheet(&psh, &ok);
  if (r < 0) {
    finish(false);
    return ERR_CPSUI_GETLASTERROR;
  }
  if (!ok) {
    // Cancel: every provider hears the cancel result.
    s->result = CPSUI_CANCEL;
    // hSetResult stays null here, which is how a provider can tell this cancel from a page's
    // SET_RESULT.
    for (int i = 0; i < (int)s->providers.size(); ++i) {
      if (!s->providers[i]->initialised) continue;
      SETRESULT_INFO sr{};
      sr.cbSize = sizeof(sr);
      sr.Result = CPSUI_CANCEL;
      call(s.get(), i, PROPSHEETUI_REASON_SET_RESULT, (LPARAM)&sr);
    }
  } else if (!s->resultSet) {
    s->result = CPSUI_OK;
  }
  LONG result = (LONG)s->result;
  finish(ok);
  if (pResult) *pResult = (DWORD)result;
  return result;
}
