// Modal dialogs from the template library: the copy that systems other than
// NT show in the default GUI font, the copy without the question-mark button
// from Windows Vista on, and the two dialog exports.
#include "core/dialog_helpers.h"

#include <win/wingdi.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "dproc.h"

namespace {

constexpr size_t kDialogHeader = 18;    // DLGTEMPLATE
constexpr size_t kDialogExHeader = 26;  // DLGTEMPLATEEX
constexpr size_t kDialogExStyle = 12;   // offset of the extended form's style
constexpr int kFaceCch = 32;            // LF_FACESIZE

WORD WordAt(const BYTE *p, size_t off) { return WORD(p[off] | (p[off + 1] << 8)); }
DWORD DwordAt(const BYTE *p, size_t off) { return DWORD(WordAt(p, off) | (DWORD(WordAt(p, off + 2)) << 16)); }
void PutWord(std::vector<BYTE> &out, WORD w) {
  out.push_back(BYTE(w & 0xFF));
  out.push_back(BYTE(w >> 8));
}
size_t AlignDword(size_t n) { return (n + 3) & ~size_t(3); }

bool IsExtended(const BYTE *p, size_t cb) { return cb >= 4 && WordAt(p, 0) == 1 && WordAt(p, 2) == 0xFFFF; }

// Moves past a menu, class or title field: 0 (empty), 0xFFFF and an ordinal,
// or a terminated UTF-16 text; false when it runs past cb.
bool SkipField(const BYTE *p, size_t cb, size_t *pOff) {
  size_t off = *pOff;
  if (off + 2 > cb) return false;
  const WORD w = WordAt(p, off);
  if (w == 0xFFFF) {
    off += 4;
  } else {
    while (true) {
      if (off + 2 > cb) return false;
      const WORD c = WordAt(p, off);
      off += 2;
      if (c == 0) break;
    }
  }
  if (off > cb) return false;
  *pOff = off;
  return true;
}

// The default GUI font: face name, point size (its height on the display in
// twips, divided by 20), weight, italic flag and character set.
struct GuiFont {
  WCHAR szFace[kFaceCch];
  WORD wPoints;
  WORD wWeight;
  BYTE bItalic;
  BYTE bCharSet;
};

bool ReadDefaultGuiFont(GuiFont *pFont) {
  LOGFONTW lf = {};
  HGDIOBJ hFont = GetStockObject(DEFAULT_GUI_FONT);
  if (!hFont || GetObjectW(hFont, sizeof(lf), &lf) != int(sizeof(lf))) return false;
  HDC hdc = GetDC(nullptr);
  if (!hdc) return false;
  const int nOldMode = SetMapMode(hdc, MM_TWIPS);
  POINT pt = {0, abs(int(lf.lfHeight))};
  const BOOL bMapped = DPtoLP(hdc, &pt, 1);
  SetMapMode(hdc, nOldMode);
  ReleaseDC(nullptr, hdc);
  if (!bMapped) return false;
  memset(pFont->szFace, 0, sizeof(pFont->szFace));
  lstrcpynW(pFont->szFace, lf.lfFaceName, kFaceCch);
  pFont->wPoints = WORD(abs(pt.y) / 20);
  pFont->wWeight = WORD(lf.lfWeight);
  pFont->bItalic = lf.lfItalic;
  pFont->bCharSet = lf.lfCharSet;
  return true;
}

// The template with its font replaced by the default GUI font; false when
// the template carries no font, cannot be read within cb, or no font is had.
bool ConvertTemplateFont(const BYTE *p, size_t cb, std::vector<BYTE> *pOut) {
  const bool bExtended = IsExtended(p, cb);
  const size_t cbHeader = bExtended ? kDialogExHeader : kDialogHeader;
  if (cb < cbHeader) return false;
  const DWORD dwStyle = DwordAt(p, bExtended ? kDialogExStyle : 0);
  // Only DS_SETFONT puts font fields into either form (DS_SHELLFONT
  // includes it); without them there is no face name to replace.
  if (!(dwStyle & DS_SETFONT)) return false;
  size_t off = cbHeader;
  for (int i = 0; i < 3; ++i)  // menu, class, title
    if (!SkipField(p, cb, &off)) return false;
  const size_t cbFontHead = bExtended ? 6 : 2;  // point size (, weight, italic, character set)
  size_t offFace = off + cbFontHead;
  size_t offEnd = offFace;
  if (offFace >= cb || !SkipField(p, cb, &offEnd) || WordAt(p, offFace) == 0xFFFF) return false;
  const size_t offItems = AlignDword(offEnd) < cb ? AlignDword(offEnd) : cb;

  GuiFont font;
  if (!ReadDefaultGuiFont(&font)) return false;
  pOut->assign(p, p + off);
  PutWord(*pOut, font.wPoints);
  if (bExtended) {
    PutWord(*pOut, font.wWeight);
    pOut->push_back(font.bItalic);
    pOut->push_back(font.bCharSet);
  }
  for (int i = 0; i < kFaceCch; ++i) {
    PutWord(*pOut, WORD(font.szFace[i]));
    if (!font.szFace[i]) break;
  }
  pOut->resize(AlignDword(pOut->size()), 0);
  pOut->insert(pOut->end(), p + offItems, p + cb);
  return true;
}

// The RT_DIALOG resource nTemplate of hInstance, locked, with its size.
const BYTE *FindTemplate(HINSTANCE hInstance, int nTemplate, DWORD *pcb) {
  HRSRC hInfo = FindResourceW(hInstance, MAKEINTRESOURCEW(nTemplate), RT_DIALOG);
  if (!hInfo) return nullptr;
  const DWORD cb = SizeofResource(hInstance, hInfo);
  HGLOBAL hData = cb ? LoadResource(hInstance, hInfo) : nullptr;
  const auto *p = hData ? static_cast<const BYTE *>(LockResource(hData)) : nullptr;
  if (!p) return nullptr;
  *pcb = cb;
  return p;
}

// A zero-filled copy of twice the template's size without DS_CONTEXTHELP in
// a classic template's style; the extended form keeps its style.
BYTE *CopyTemplateWithoutContextHelp(HINSTANCE hInstance, int nTemplate) {
  DWORD cb = 0;
  const BYTE *p = FindTemplate(hInstance, nTemplate, &cb);
  if (!p) return nullptr;
  auto *pCopy = static_cast<BYTE *>(GlobalAlloc(GPTR, SIZE_T(cb) * 2));
  if (!pCopy) return nullptr;
  memcpy(pCopy, p, cb);
  if (!IsExtended(pCopy, cb) && cb >= kDialogHeader) {
    DWORD dwStyle = DwordAt(pCopy, 0) & ~DWORD(DS_CONTEXTHELP);
    memcpy(pCopy, &dwStyle, sizeof(dwStyle));
  }
  return pCopy;
}

// A zero-filled copy converted to the default GUI font.
BYTE *CopyTemplateInGuiFont(HINSTANCE hInstance, int nTemplate) {
  const DWORD cb = Ui_LoadDialogTemplate(hInstance, nTemplate, nullptr, 0);
  if (cb == 0) return nullptr;
  auto *pCopy = static_cast<BYTE *>(GlobalAlloc(GPTR, cb));
  if (pCopy && Ui_LoadDialogTemplate(hInstance, nTemplate, pCopy, cb) == 0) {
    GlobalFree(pCopy);
    pCopy = nullptr;
  }
  return pCopy;
}

INT_PTR OpenTemplateDialog(HINSTANCE hInstance, HWND hOwner, int nTemplate, DLGPROC pfnDialog, LPARAM lParam);

// The dialog MyDialogBox is creating: messages that come before
// WM_INITDIALOG go to its procedure through the trampoline below.
struct PendingDialog {
  int nTemplate;
  DLGPROC pfnDialog;
};
thread_local PendingDialog *t_pPendingDialog = nullptr;

// Gives the dialog its template number as window identifier before its own
// procedure sees WM_INITDIALOG, then hands the dialog over to that procedure.
INT_PTR CALLBACK TemplateIdTrampoline(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  PendingDialog *pPending = t_pPendingDialog;
  if (!pPending) return FALSE;
  const DLGPROC pfnDialog = pPending->pfnDialog;
  if (uMsg == WM_INITDIALOG) {
    SetWindowLongPtrW(hDlg, GWLP_ID, pPending->nTemplate);
    SetWindowLongPtrW(hDlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(pfnDialog));
    t_pPendingDialog = nullptr;
  }
  return pfnDialog ? pfnDialog(hDlg, uMsg, wParam, lParam) : FALSE;
}

}  // namespace

DWORD Ui_LoadDialogTemplate(HINSTANCE hInstance, int nTemplate, BYTE *pBuffer, DWORD cbBuffer) {
  DWORD cb = 0;
  const BYTE *p = FindTemplate(hInstance, nTemplate, &cb);
  if (!p || cb > 0x7FFFFFFF) return 0;
  const DWORD cbNeeded = cb * 2;
  if (!pBuffer || cbBuffer < cbNeeded) return cbNeeded;
  std::vector<BYTE> converted;
  const bool bConverted = ConvertTemplateFont(p, cb, &converted) && converted.size() <= cbNeeded;
  memset(pBuffer, 0, cbNeeded);
  if (bConverted) memcpy(pBuffer, converted.data(), converted.size());
  else memcpy(pBuffer, p, cb);
  return cbNeeded;
}

INT_PTR MyDialogBox(HINSTANCE hInstance, HWND hOwner, int nTemplate, DLGPROC pfnDialog, LPARAM lParam) {
  Ui_EnsureUiLoaded();
  // Pages and dialogs carry their template number as window identifier,
  // which the constraint engine tells the dialogs that host a control by.
  PendingDialog pending = {nTemplate, pfnDialog};
  PendingDialog *pOuter = t_pPendingDialog;
  t_pPendingDialog = &pending;
  const INT_PTR nResult = OpenTemplateDialog(hInstance, hOwner, nTemplate, TemplateIdTrampoline, lParam);
  const DWORD dwError = GetLastError();
  t_pPendingDialog = pOuter;
  SetLastError(dwError);
  return nResult;
}

namespace {

INT_PTR OpenTemplateDialog(HINSTANCE hInstance, HWND hOwner, int nTemplate, DLGPROC pfnDialog, LPARAM lParam) {
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  BYTE *pCopy = nullptr;
  if (GetVersionExW(&info)) {
    if (info.dwPlatformId != VER_PLATFORM_WIN32_NT) pCopy = CopyTemplateInGuiFont(hInstance, nTemplate);
    else if (info.dwMajorVersion > 5) pCopy = CopyTemplateWithoutContextHelp(hInstance, nTemplate);
  }
  // NT before Vista, or no copy to be had: the template as the resource has it.
  if (!pCopy) return DialogBoxParamW(hInstance, MAKEINTRESOURCEW(nTemplate), hOwner, pfnDialog, lParam);
  const INT_PTR nResult =
      DialogBoxIndirectParamW(hInstance, reinterpret_cast<LPCDLGTEMPLATEW>(pCopy), hOwner, pfnDialog, lParam);
  const DWORD dwError = GetLastError();
  GlobalFree(pCopy);
  SetLastError(dwError);
  return nResult;
}

}  // namespace

int FaxCoverSheet_PopupDialog(void) { return -1; }
