// The Watermark Setting dialog: the list of the sheet's shared and private
// watermarks in their order, the selected watermark's fields mirrored in the
// settings record's WmkInfo, its preview, and the text-fit check of a hosting
// core driver's sheet.
#include "watermark/watermark_dialog.h"

#include <win/commctrl.h>
#include <win/commdlg.h>
#include <win/winhelp.h>
#include <win/winuser_gdi.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "clip_test.h"
#include "combo_hook.h"
#include "constraints/engine.h"
#include "dialog_helpers.h"
#include "dproc.h"
#include "edit_rules.h"
#include "font_face.h"
#include "page_context.h"
#include "paper_metrics.h"
#include "queries.h"
#include "sheet/page_items.h"
#include "sheet/page_skeleton.h"
#include "ui_queries.h"
#include "ui_tables.h"
#include "user_key.h"
#include "watermark/face_list.h"
#include "watermark/preview.h"
#include "watermark/store.h"

namespace {

// Control identifiers of the dialog template. Each position has an edit, a spin box and a track
// bar (kX, kXSpin, kXBar and the same for Y), and all three show the same value.
constexpr int kList = 1681, kUp = 1679, kDown = 1680, kName = 1677, kText = 1678, kAdd = 1602, kDelete = 1684;
constexpr int kFont = 1350, kStyle = 1352, kColor = 1351, kSize = 1689, kSizeSpin = 1349, kFrame = 1692;
constexpr int kAngle = 1344, kAngleSpin = 1346, kX = 1443, kXSpin = 1444, kXBar = 1697, kY = 1447, kYSpin = 1448,
              kYBar = 1696, kCenter = 1342, kSharing = 1581, kTransparent = 1056, kFirstPage = 1054, kRepeat = 1234;
constexpr int kToolX = 1439, kToolY = 1440, kDefault = 1032, kHelp = 9;
// Controls the template holds but InitDialog always hides.
constexpr int kDensity[] = {1385, 1451, 1694, 1695, 1675};
// Caps on shared and private items. UpdateEnabling, OnAdd and the sharing toggle compare the item
// counts against them.
constexpr int kMaxShared = WORKAREA_SHARED_WATERMARKS_MAX, kMaxPrivate = WORKAREA_USER_WATERMARKS_MAX;
// Marker value for the colour row that stands for the user's own colour. Rows and records whose
// top byte is 0xFF carry a picked colour (see OnCombo), and this marker also has that top byte.
constexpr DWORD kUserColor = 0xFFFFFFFF;
// The fields a user edits, enabled together.
constexpr int kFields[] = {kName, kText, kFont, kStyle, kColor, kSize, kSizeSpin, kAngle, kAngleSpin, kFrame,
                           kX, kXSpin, kXBar, kY, kYSpin, kYBar, kCenter};
// Every interactive control. InitDialog disables all of them when the document's settings may not
// be changed.
constexpr int kAllControls[] = {kList, kUp, kDown, kName, kText, kAdd, kDelete, kFont, kStyle, kColor, kSize,
                                kSizeSpin, kFrame, kAngle, kAngleSpin, kX, kXSpin, kXBar, kY, kYSpin, kYBar,
                                kCenter, kSharing, kTransparent, kFirstPage, kRepeat, kDefault};
// WinHelp map of control and context pairs, ended by 0, 0. kX and kY share one topic.
const DWORD kHelpMap[] = {kList, 5001, kName, 5002, kText, 5003, kFont, 5004, kStyle, 5005, kColor, 5006,
                          kSize, 5007, kFrame, 5008, kAngle, 5009, kX, 5010, kY, 5010, kSharing, 5011,
                          kTransparent, 5012, kFirstPage, 5013, kRepeat, 5014, 0, 0};

// An item's block: the shared flag and the record (456 bytes, zeroed).
#pragma pack(push, 1)
struct ItemBlock {
  // Non-zero for an item of the shared list, zero for a private one. WriteBack sorts records into
  // the two lists by this flag.
  int32_t bShared;
  WatermarkRecord Record;
  // With packing 1 the sizes are 4 + 449 + 3 = 456, so the assert below also pins the record at
  // 449 bytes.
  BYTE reserved[3];
};
#pragma pack(pop)
static_assert(sizeof(ItemBlock) == 456);

// A bundle rebuilt by every handler from the page pointer in DWLP_USER; it holds no state of its
// own. pRec and pArea can be null, and the entry points check them.
struct Dlg {
  HWND hDlg;
  PageContext *pPage;
  OEMDEV *pRec;
  PageWorkArea *pArea;
};

// The page pointer is read back from DWLP_USER, which InitDialog sets first thing; the settings
// record and the work area are both found through it.
Dlg Get(HWND hDlg) {
  auto *pPage = reinterpret_cast<PageContext *>(GetWindowLongPtrW(hDlg, DWLP_USER));
  return {hDlg, pPage, Ui_GetOemDev(pPage), Ui_GetPageWorkArea(pPage)};
}

LRESULT Send(HWND hDlg, int nId, UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendDlgItemMessageW(hDlg, nId, uMsg, wParam, lParam);
}

// The edited watermark lives in the settings record's WmkInfo. Handlers work on a memcpy'd local
// copy and store it back in one piece with SetCurrent, so a refused or failed change can restore
// the old copy whole.
WatermarkRecord Current(const Dlg &d) {
  WatermarkRecord r;
  memcpy(&r, &d.pRec->WmkInfo, sizeof r);
  return r;
}
void SetCurrent(const Dlg &d, const WatermarkRecord &r) { memcpy(&d.pRec->WmkInfo, &r, sizeof r); }
// The selected item's index is kept in the settings record, not in the dialog. SetListPos stores a
// negative index as 0, so an LB_ERR of -1 becomes 0.
int ListPos(const Dlg &d) { return d.pRec->wWmkListPos; }
void SetListPos(const Dlg &d, int n) { d.pRec->wWmkListPos = uint16_t(n < 0 ? 0 : n); }

int ItemCount(HWND hDlg) { return int(Send(hDlg, kList, LB_GETCOUNT)); }
// Returns null for an index outside the list or when the item has no data. Each item's data is a
// GlobalAlloc'd ItemBlock that the list box owns until OnDelete or FreeItems releases it.
ItemBlock *Item(HWND hDlg, int n) {
  if (n < 0 || n >= ItemCount(hDlg)) return nullptr;
  const LRESULT data = Send(hDlg, kList, LB_GETITEMDATA, WPARAM(n));
  return data == LB_ERR ? nullptr : reinterpret_cast<ItemBlock *>(data);
}
// GPTR gives fixed, zero-filled memory, so the reserved bytes and any field not set afterwards are
// zero.
ItemBlock *NewBlock() { return static_cast<ItemBlock *>(GlobalAlloc(GPTR, sizeof(ItemBlock))); }

// The sharing state of the selected watermark (the work area's two bits).
BOOL IsShared(const Dlg &d) { return (d.pArea->dwFlags & WORKAREA_WATERMARK_SHARING) != WORKAREA_WATERMARK_PRIVATE; }
// Replaces only the two sharing bits of the work area's flags and keeps every other flag.
void SetShared(const Dlg &d, BOOL bShared) {
  d.pArea->dwFlags = (d.pArea->dwFlags & ~uint32_t(WORKAREA_WATERMARK_SHARING)) |
                     (bShared ? WORKAREA_WATERMARK_SHARED : WORKAREA_WATERMARK_PRIVATE);
}

// Items without a block count toward neither total, so S + P can be below the list's count.
void Counts(HWND hDlg, int *pnShared, int *pnPrivate) {
  *pnShared = *pnPrivate = 0;
  for (int i = 0, n = ItemCount(hDlg); i < n; ++i)
    if (const ItemBlock *p = Item(hDlg, i)) ++(p->bShared ? *pnShared : *pnPrivate);
}
// The numbers the stop icons of New Add, Delete and Sharing judge.
void PublishCounts(HWND hDlg) {
  // The constraint engine reads these global facts. Every change to an item's shared flag must be
  // published before Constraints runs, otherwise the engine judges the old counts.
  int nShared, nPrivate;
  Counts(hDlg, &nShared, &nPrivate);
  g_CstDialogFacts.nSharedWatermarks = nShared;
  g_CstDialogFacts.nPrivateWatermarks = nPrivate;
}

// Administrator access to the printer; none for a document's own settings on
// a printer connection without a local key.
BOOL IsAdmin(const Dlg &d) {
  // A null or invalid printer handle means no administrator rights, so shared items stay
  // read-only.
  HANDLE hPrinter = Ui_GetPrinterHandle(d.pPage);
  if (!hPrinter || hPrinter == INVALID_HANDLE_VALUE) return FALSE;
  if (Ui_IsDocumentSheet(d.pPage) && Ui_IsPrinterKeyMissing(hPrinter)) return FALSE;
  WCHAR szName[MAX_PATH] = {};
  return Ui_GetPrinterName(hPrinter, szName, MAX_PATH) && Ui_HasPrinterAdminAccess(szName);
}

// Only when either form resolves is there a hosting core driver's sheet; only then does OK run the
// text-fit check.
BOOL IsPluginHost(const PageContext *pPage) {
  const SheetStateForms forms = Ui_ResolvePageContext(pPage);
  return forms.pPrimary || forms.pSecondary;
}

// Runs the constraint engine for one control. Refused treats both a refusal and a conflict as a
// no, and callers then roll their change back.
int Constraints(HWND hDlg, int nControl) { return DoConstraints(0, hDlg, nullptr, WORD(nControl), -1, 0); }
BOOL Refused(int nResult) { return nResult == CST_RESULT_REFUSED || nResult == CST_RESULT_CONFLICT; }
void Hints(const Dlg &d) { DispHintControl(d.hDlg, d.pPage, DLG_TEMPLATE_WATERMARK); }

// ---- showing the fields

int EditInt(HWND hDlg, int nId, BOOL *pbOk) {
  // Reads at most 15 characters. An optional leading minus is followed by digits only. For
  // example, "-45" gives -45 with *pbOk TRUE; "12a" gives 12 with *pbOk FALSE; "" and "-" give 0
  // with *pbOk FALSE.
  WCHAR sz[16] = {};
  GetDlgItemTextW(hDlg, nId, sz, 16);
  int n = 0, i = 0;
  const BOOL bMinus = sz[0] == u'-';
  if (bMinus) ++i;
  *pbOk = sz[i] != 0;
  for (; sz[i]; ++i) {
    // The check n > 100000 stops the loop before the next n * 10 can overflow an int, so a long
    // digit run fails instead of wrapping.
    if (sz[i] < u'0' || sz[i] > u'9' || n > 100000) {
      *pbOk = FALSE;
      break;
    }
    n = n * 10 + (sz[i] - u'0');
  }
  return bMinus ? -n : n;
}
// Setting an edit's text makes it report EN_CHANGE, so writing a number here runs OnNumber for
// that control again.
void SetInt(HWND hDlg, int nId, int n) {
  WCHAR sz[16];
  wsprintfW(sz, u"%d", n);
  SetDlgItemTextW(hDlg, nId, sz);
}

// Copies WmkInfo into the controls and reads nothing back. Gather does the reverse.
void ShowFields(const Dlg &d) {
  HWND h = d.hDlg;
  const WatermarkRecord wm = Current(d);
  WCHAR szTitle[WM_TITLE_CCH], szText[WM_TEXT_CCH], szFont[WM_FONT_CCH];
  Wm_GetTitle(&wm, szTitle);
  Wm_GetText(&wm, szText);
  Wm_GetFontName(&wm, szFont);
  SetDlgItemTextW(h, kName, szTitle);
  SetDlgItemTextW(h, kText, szText);
  LRESULT nFace = -1;
  // The face is matched without regard to case. An entry longer than LF_FACESIZE is left empty.
  // With no match nFace stays -1, and CB_SETCURSEL with -1 clears the combo's selection.
  for (LRESULT i = 0, n = Send(h, kFont, CB_GETCOUNT); i < n && nFace < 0; ++i) {
    WCHAR szItem[LF_FACESIZE + 1] = {};
    if (Send(h, kFont, CB_GETLBTEXTLEN, WPARAM(i)) <= LF_FACESIZE)
      Send(h, kFont, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(szItem));
    if (lstrcmpiW(szItem, szFont) == 0) nFace = i;
  }
  Send(h, kFont, CB_SETCURSEL, WPARAM(nFace));
  Page_SelectRowValue(h, kStyle, wm.nStyle);
  Page_SelectRowValue(h, kFrame, wm.wFrame);
  // The colour: its row, else the user-colour row takes it.
  if (!Page_SelectWhere(h, kColor, [&](LRESULT data) {
        const auto *p = reinterpret_cast<const OptionValueRow *>(data);
        return data != CB_ERR && p && DWORD(p->nValue) != kUserColor && DWORD(p->nValue) == wm.crColor;
      })) {
    for (LRESULT i = Send(h, kColor, CB_GETCOUNT) - 1; i >= 0; --i) {
      auto *p = reinterpret_cast<OptionValueRow *>(Send(h, kColor, CB_GETITEMDATA, WPARAM(i)));
      if (LRESULT(p) == CB_ERR || !p || DWORD(p->nValue) != kUserColor) continue;
      Send(h, kColor, CB_SETCURSEL, WPARAM(i));
      break;
    }
  }
  SetInt(h, kSize, wm.wSize);
  SetInt(h, kAngle, wm.nAngle);
  SetInt(h, kX, wm.ptWmkPos.x);
  SetInt(h, kY, wm.ptWmkPos.y);
  // The Y bar holds the negated value, so y = 30 puts the bar at -30. OnScroll negates it back,
  // and both directions must stay paired.
  Send(h, kXBar, TBM_SETPOS, TRUE, wm.ptWmkPos.x);
  Send(h, kYBar, TBM_SETPOS, TRUE, -wm.ptWmkPos.y);
  Page_CheckItem(h, kSharing, IsShared(d));
  Page_CheckItem(h, kTransparent, wm.bBkGrnd);
  Page_CheckItem(h, kFirstPage, wm.bFstPg);
  Page_CheckItem(h, kRepeat, wm.bMultiStamp);
}

// Invalidates the preview without erasing it. RefreshPreview first pushes the current WmkInfo into
// the preview object, so use RedrawPreview only when the preview already has the record.
void RedrawPreview(const Dlg &d) { InvalidateRect(GetDlgItem(d.hDlg, WM_PREVIEW_CONTROL), nullptr, FALSE); }
void RefreshPreview(const Dlg &d) {
  const WatermarkRecord wm = Current(d);
  Wm_UpdatePreview(d.pArea->pWatermarkPreview, &wm);
  RedrawPreview(d);
}

// The colour the colour row of the user's choice carries.
DWORD UserColorOf(const Dlg &d) {
  const WatermarkRecord wm = Current(d);
  return (wm.crColor & 0xFF000000) == 0xFF000000 ? wm.crColor : kUserColor;
}

// ---- enabling

void UpdateEnabling(const Dlg &d) {
  // Shared items can be edited only with administrator rights. K marks a shared item with a
  // built-in key: such an item can be neither deleted nor made private.
  HWND h = d.hDlg;
  const int nItems = ItemCount(h);
  int S, P;
  Counts(h, &S, &P);
  const BOOL A = IsAdmin(d);
  const ItemBlock *pSel = Item(h, ListPos(d));
  const BOOL bShared = pSel && pSel->bShared;
  const BOOL K = bShared && pSel->Record.szKey[0];
  const BOOL bAny = nItems > 0;
  const BOOL bMayChange = Ui_CanChangeDocSettings(d.pPage);
  auto enable = [&](int nId, BOOL b) { Ui_EnableIfVisible(GetDlgItem(h, nId), bMayChange && b); };
  for (int nId : kFields) enable(nId, bAny && (!bShared || A));
  // Sharing can be toggled only by an administrator. Private to shared needs room under
  // kMaxShared; shared to private needs room under kMaxPrivate and no key.
  enable(kSharing, bAny && A && (bShared ? P < kMaxPrivate && !K : S < kMaxShared));
  // Add stays enabled while either list has room, and the shared list counts only for an
  // administrator. For example, with S = 30 and P = 20, Add is disabled.
  enable(kAdd, P < kMaxPrivate || (A && S < kMaxShared));
  enable(kDelete, bAny && (!bShared || (A && !K)));
  enable(kUp, ListPos(d) > 0);
  // Down is judged against S + P, the items that have blocks, not against the list box count.
  enable(kDown, ListPos(d) + 1 < S + P);
  for (int nId : {kTransparent, kFirstPage, kRepeat, kDefault}) enable(nId, bAny);
  enable(kList, bAny);
  // A disabled control gives up the focus to the next enabled one (the
  // previous one when Down was pressed last).
  HWND hFocus = GetFocus();
  // WM_NEXTDLGCTL with wParam 1 moves focus to the previous control. This keeps the focus near the
  // end of the list when Down itself is disabled.
  if (hFocus && GetParent(hFocus) == h && !IsWindowEnabled(hFocus))
    SendMessageW(h, WM_NEXTDLGCTL, GetDlgCtrlID(hFocus) == kDown ? 1 : 0, FALSE);
}

// Order matters: the fields first, then the preview from WmkInfo, then the counts for the engine,
// then enabling, then the owner-drawn list is repainted for its icons.
void RefreshAll(const Dlg &d) {
  ShowFields(d);
  RefreshPreview(d);
  PublishCounts(d.hDlg);
  UpdateEnabling(d);
  InvalidateRect(GetDlgItem(d.hDlg, kList), nullptr, TRUE);
}

// ---- gathering and committing

BOOL Fail(HWND hDlg, int nId) {
  // Focuses the offending control and returns FALSE, so a check can read "return Fail(...)".
  Ui_FocusControl(hDlg, nId);
  return FALSE;
}

// Every check runs before anything is stored, so a failure leaves WmkInfo, the sharing bits and
// the item untouched. Only after all fields pass is the record written with SetCurrent.
BOOL Gather(const Dlg &d) {
  HWND h = d.hDlg;
  WatermarkRecord wm = Current(d);
  WCHAR szName[64] = {};
  GetDlgItemTextW(h, kName, szName, 64);
  // The title field holds 31 characters plus the terminator, though the edit may allow 60. A
  // 40-character name keeps its first 31.
  szName[WM_TITLE_CCH - 1] = 0;
  if (!szName[0]) {
    Ui_MessageBoxStr(h, 1, 3, 140, MB_ICONWARNING | MB_OK, 0, 0);
    return Fail(h, kName);
  }
  // Titles must be unique across the items other than the selected one. The comparison is exact,
  // so "Draft" and "draft" may both exist.
  for (int i = 0, n = ItemCount(h); i < n; ++i) {
    const ItemBlock *p = Item(h, i);
    if (i == ListPos(d) || !p || !Wm_TitleIs(&p->Record, szName)) continue;
    Ui_MessageBoxStrText(h, 1, 4, 180, MB_ICONWARNING | MB_OK, szName, nullptr);
    return Fail(h, kName);
  }
  Wm_SetTitle(&wm, szName);
  WCHAR szText[WM_TEXT_CCH + 64] = {};
  GetDlgItemTextW(h, kText, szText, WM_TEXT_CCH);
  Wm_SetText(&wm, szText);
  if (!szText[0]) {
    Ui_MessageBoxStr(h, 1, 3, 141, MB_ICONWARNING | MB_OK, 0, 0);
    return Fail(h, kText);
  }
  // With no font selected, or a name too long, the record's font stays as it was.
  const LRESULT nFace = Send(h, kFont, CB_GETCURSEL);
  if (nFace >= 0 && Send(h, kFont, CB_GETLBTEXTLEN, WPARAM(nFace)) <= LF_FACESIZE) {
    WCHAR szFace[LF_FACESIZE + 1] = {};
    Send(h, kFont, CB_GETLBTEXT, WPARAM(nFace), reinterpret_cast<LPARAM>(szFace));
    Wm_SetFontName(&wm, szFace);
  }
  BOOL bOk = FALSE;
  const int nSize = EditInt(h, kSize, &bOk);
  // The size must be 7 to 600 points, the same range the spin box allows and CheckRange and
  // OnNumber enforce.
  if (!bOk || nSize < 7 || nSize > 600) return Fail(h, kSize);
  wm.wSize = uint16_t(nSize);
  const OptionValueRow *pStyle = Page_SelectedRow(h, kStyle);
  if (!pStyle) return Fail(h, kStyle);
  wm.nStyle = int16_t(pStyle->nValue);
  const int nAngle = EditInt(h, kAngle, &bOk);
  if (!bOk || nAngle < -180 || nAngle > 180) return Fail(h, kAngle);
  wm.nAngle = int16_t(nAngle);
  const OptionValueRow *pColor = Page_SelectedRow(h, kColor);
  if (!pColor) return Fail(h, kColor);
  // The marker row keeps the record's colour. Any other row, including one holding a picked 0xFF
  // colour, sets it.
  if (DWORD(pColor->nValue) != kUserColor) wm.crColor = DWORD(pColor->nValue);
  const OptionValueRow *pFrame = Page_SelectedRow(h, kFrame);
  if (!pFrame) return Fail(h, kFrame);
  wm.wFrame = uint16_t(pFrame->nValue);
  const int nX = EditInt(h, kX, &bOk);
  if (!bOk || nX < -100 || nX > 100) return Fail(h, kX);
  const int nY = EditInt(h, kY, &bOk);
  if (!bOk || nY < -100 || nY > 100) return Fail(h, kY);
  wm.ptWmkPos = {nX, nY};
  const BOOL bShared = Page_IsChecked(h, kSharing);
  SetShared(d, bShared);
  // The item's flag follows the Sharing check box together with the work area bits, so Counts and
  // WriteBack see the new state.
  if (ItemBlock *p = Item(h, ListPos(d))) p->bShared = bShared ? 1 : 0;
  wm.bBkGrnd = Page_IsChecked(h, kTransparent) ? 1 : 0;
  wm.bFstPg = Page_IsChecked(h, kFirstPage) ? 1 : 0;
  wm.bMultiStamp = Page_IsChecked(h, kRepeat) ? 1 : 0;
  SetCurrent(d, wm);
  return TRUE;
}

// Takes the item at n as the selection: WmkInfo, the list position and the
// sharing state.
void TakeItem(const Dlg &d, int n) {
  // Moves the selection only. It does not gather the fields it leaves, so callers commit the old
  // item first.
  const ItemBlock *p = Item(d.hDlg, n);
  if (!p) return;
  SetCurrent(d, p->Record);
  SetListPos(d, n);
  SetShared(d, p->bShared);
  Send(d.hDlg, kList, LB_SETCURSEL, WPARAM(n));
}

// An empty list has nothing to gather. Otherwise the fields of the old position are gathered and
// stored in that item's block. Then the list box's current selection, the switch target, is taken,
// and the constraint engine may send it back to the old item.
BOOL Commit(const Dlg &d) {
  HWND h = d.hDlg;
  if (ItemCount(h) == 0) return TRUE;
  const int nOld = ListPos(d);
  if (!Gather(d)) {
    // On failure the list reverts to the old item. WmkInfo is reloaded from its block, which drops
    // any live edits that OnNumber and the others made.
    Send(h, kList, LB_SETCURSEL, WPARAM(nOld));
    if (const ItemBlock *p = Item(h, nOld)) SetCurrent(d, p->Record);
    return FALSE;
  }
  if (ItemBlock *p = Item(h, nOld)) {
    p->Record = Current(d);
    p->bShared = IsShared(d) ? 1 : 0;
  }
  // A list with no selection (-1) keeps the old position.
  LRESULT nSel = Send(h, kList, LB_GETCURSEL);
  if (nSel < 0) nSel = nOld;
  TakeItem(d, int(nSel));
  PublishCounts(h);
  if (Refused(Constraints(h, kList))) TakeItem(d, nOld);
  Hints(d);
  RefreshAll(d);
  return TRUE;
}

// ---- the list

void SetItemText(HWND hDlg, int n, LPCWSTR pszText) {
  // A list box has no message that changes an item's text. The item is deleted and reinserted at
  // the same index, and its block pointer and the selection are put back. The block is not freed
  // because its pointer is saved first.
  const LRESULT data = Send(hDlg, kList, LB_GETITEMDATA, WPARAM(n));
  const LRESULT nSel = Send(hDlg, kList, LB_GETCURSEL);
  Send(hDlg, kList, LB_DELETESTRING, WPARAM(n));
  Send(hDlg, kList, LB_INSERTSTRING, WPARAM(n), reinterpret_cast<LPARAM>(pszText));
  Send(hDlg, kList, LB_SETITEMDATA, WPARAM(n), data);
  Send(hDlg, kList, LB_SETCURSEL, WPARAM(nSel));
}

// Returns the new index, or -1 when no block or no row could be made. On the second failure the
// block is freed, so nothing leaks.
int AddItem(HWND hDlg, BOOL bShared, const WatermarkRecord &r) {
  ItemBlock *p = NewBlock();
  if (!p) return -1;
  p->bShared = bShared ? 1 : 0;
  p->Record = r;
  WCHAR szTitle[WM_TITLE_CCH];
  Wm_GetTitle(&r, szTitle);
  const LRESULT n = Send(hDlg, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szTitle));
  if (n < 0) {
    GlobalFree(p);
    return -1;
  }
  Send(hDlg, kList, LB_SETITEMDATA, WPARAM(n), reinterpret_cast<LPARAM>(p));
  return int(n);
}

// Builds one item per order entry. nKind selects the shared or the private list, and the record is
// found there by exact title. With no match the item gets a zeroed record.
void FillList(const Dlg &d) {
  HWND h = d.hDlg;
  const PageWorkArea *a = d.pArea;
  for (int i = 0; i < a->nOrderCount && a->pOrder; ++i) {
    const WatermarkOrderEntry &e = a->pOrder[i];
    WCHAR szName[WM_TITLE_CCH] = {};
    // The entry's name is copied whole and then cut at 31 characters, so a stored name with no
    // terminator still ends within the buffer.
    memcpy(szName, e.szName, sizeof szName);
    szName[WM_TITLE_CCH - 1] = 0;
    const WatermarkList &list = e.nKind ? a->SharedWatermarks : a->UserWatermarks;
    WatermarkRecord r = {};
    for (int k = 0; list.pRecords && k < list.nCount; ++k)
      if (Wm_TitleIs(&list.pRecords[k], szName)) {
        r = list.pRecords[k];
        break;
      }
    ItemBlock *p = NewBlock();
    if (!p) continue;
    p->bShared = e.nKind ? 1 : 0;
    p->Record = r;
    const LRESULT n = Send(h, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szName));
    if (n < 0) {
      GlobalFree(p);
      continue;
    }
    Send(h, kList, LB_SETITEMDATA, WPARAM(n), reinterpret_cast<LPARAM>(p));
  }
}

// Called on WM_DESTROY. Every block is freed before the list is emptied, because emptying it loses
// the pointers.
void FreeItems(HWND hDlg) {
  for (int i = 0, n = ItemCount(hDlg); i < n; ++i)
    if (ItemBlock *p = Item(hDlg, i)) GlobalFree(p);
  Send(hDlg, kList, LB_RESETCONTENT);
}

// Rows are read until nRows or the first row with an empty key. Each item's data points into the
// global row table itself, so OnCombo's change to a row's nValue changes that table.
void FillOptions(HWND hDlg, int nId, OptionValueRow *pRows, DWORD nRows) {
  Send(hDlg, nId, CB_RESETCONTENT);
  for (DWORD i = 0; i < nRows && pRows[i].szKey[0]; ++i) {
    const LRESULT n = Send(hDlg, nId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pRows[i].szText));
    if (n >= 0) Send(hDlg, nId, CB_SETITEMDATA, WPARAM(n), reinterpret_cast<LPARAM>(&pRows[i]));
  }
}

// ---- start

void SetRange(HWND hDlg, int nSpin, int nMin, int nMax) { Send(hDlg, nSpin, UDM_SETRANGE32, WPARAM(nMin), LPARAM(nMax)); }
// Position bars span -100 to 100 like the X and Y edits, with a page step of 10 and a line step of
// 1.
void SetBar(HWND hDlg, int nBar) {
  Send(hDlg, nBar, TBM_SETRANGEMIN, FALSE, -100);
  Send(hDlg, nBar, TBM_SETRANGEMAX, TRUE, 100);
  Send(hDlg, nBar, TBM_SETPAGESIZE, 0, 10);
  Send(hDlg, nBar, TBM_SETLINESIZE, 0, 1);
}

INT_PTR InitDialog(HWND hDlg, PageContext *pPage) {
  // Stored first: every handler, including Get on the next line, reads the page from DWLP_USER.
  SetWindowLongPtrW(hDlg, DWLP_USER, reinterpret_cast<LONG_PTR>(pPage));
  const Dlg d = Get(hDlg);
  HWND hTip = Page_InitTextsAndTips(hDlg, pPage, g_DispStr_Dlg_Watermark, DLG_TEMPLATE_WATERMARK);
  if (hTip) {
    Hint_AddToolChipTooltip(GetDlgItem(hDlg, kToolX), hTip, 180);
    Hint_AddToolChipTooltip(GetDlgItem(hDlg, kToolY), hTip, 181);
  }
  // Without a settings record or a work area the dialog shows its texts only. Command then lets
  // only OK and Cancel close it.
  if (!d.pRec || !d.pArea) return TRUE;
  Constraints(hDlg, 0);
  Hints(d);
  // The whole settings record is saved so that Cancel can restore it, since the dialog writes
  // WmkInfo and the list position as it goes.
  if (OEMDEV *pBackup = Ui_GetCancelBackup(pPage)) memcpy(pBackup, d.pRec, sizeof(OEMDEV));
  WatermarkRecord wm = Current(d);
  BOOL bKnown = FALSE;
  // Compares RGB only. If the current colour is not among the custom colours, it goes into slot 0,
  // so the colour picker offers it.
  for (COLORREF c : d.pArea->CustomColors) bKnown |= (c & 0xFFFFFF) == (wm.crColor & 0xFFFFFF);
  if (!bKnown) d.pArea->CustomColors[0] = wm.crColor & 0xFFFFFF;
  if (d.pArea->nOrderCount == 0) SetCurrent(d, BlankWatermarkTemplate);
  RefreshPreview(d);
  for (int nId : kDensity) ShowWindow(GetDlgItem(hDlg, nId), SW_HIDE);
  // The name and text limits depend on the sheet mode flag. Gather still cuts the name at 31
  // characters.
  const int nLimit = Ui_GetSheetModeFlag(pPage) ? 60 : 30;
  Send(hDlg, kName, EM_LIMITTEXT, WPARAM(nLimit));
  Ui_LimitEditText(hDlg, pPage, kText, nLimit);
  // Three digits hold the largest size, 600; four characters hold "-180" and "-100".
  Send(hDlg, kSize, EM_LIMITTEXT, 3);
  Send(hDlg, kAngle, EM_LIMITTEXT, 4);
  Send(hDlg, kX, EM_LIMITTEXT, 4);
  Send(hDlg, kY, EM_LIMITTEXT, 4);

  FillList(d);
  Send(hDlg, kFont, CB_RESETCONTENT);
  if (d.pArea->pFaceList)
    for (const FaceNode *p = d.pArea->pFaceList->pHead; p; p = p->pNext)
      Send(hDlg, kFont, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p->lf.lfFaceName));
  FillOptions(hDlg, kStyle, g_Opt_WM_Style, g_OptRows_WM_Style);
  FillOptions(hDlg, kColor, g_Opt_WM_Color, g_OptRows_WM_Color);
  FillOptions(hDlg, kFrame, g_Opt_WM_Box, g_OptRows_WM_Box);
  // The colour table is global. Its marker and picked-colour rows are overwritten with this
  // record's picked colour, or with kUserColor when it has none.
  for (OptionValueRow *p = g_Opt_WM_Color; p->szKey[0]; ++p)
    if (DWORD(p->nValue) == kUserColor || (DWORD(p->nValue) & 0xFF000000) == 0xFF000000) p->nValue = int32_t(UserColorOf(d));
  SetRange(hDlg, kSizeSpin, 7, 600);
  SetRange(hDlg, kAngleSpin, -180, 180);
  SetRange(hDlg, kXSpin, -100, 100);
  SetRange(hDlg, kYSpin, -100, 100);
  SetBar(hDlg, kXBar);
  SetBar(hDlg, kYBar);

  const int nItems = ItemCount(hDlg);
  // A stored position past the end is reset to 0, and the owner is told the settings changed.
  if (ListPos(d) >= nItems) {
    SetListPos(d, 0);
    if (HWND hOwner = GetParent(hDlg)) SendMessageW(hOwner, PSM_CHANGED, WPARAM(hDlg), 0);
  }
  // WmkInfo is replaced by the selected item's record whenever they differ, so the dialog opens on
  // what the list holds.
  if (const ItemBlock *p = Item(hDlg, ListPos(d))) {
    const WatermarkRecord cur = Current(d);
    if (memcmp(&cur, &p->Record, sizeof cur) != 0) SetCurrent(d, p->Record);
    SetShared(d, p->bShared);
    Send(hDlg, kList, LB_SETCURSEL, WPARAM(ListPos(d)));
  } else {
    SetShared(d, FALSE);
  }
  ShowFields(d);
  if (!Ui_CanChangeDocSettings(pPage))
    for (int nId : kAllControls) EnableWindow(GetDlgItem(hDlg, nId), FALSE);
  // Runs Gather on the freshly shown fields, which normalises WmkInfo and runs the constraints for
  // the selection.
  if (nItems > 0) Commit(d);
  RefreshAll(d);
  PublishCounts(hDlg);
  Constraints(hDlg, kList);
  return TRUE;
}

// ---- the text-fit check of a hosting core driver's sheet

BOOL FontBoxOf(HDC hdc, const LOGFONTW &lf, RECT *pBox) {
  // Gives the font's bounding box from its outline metrics. It returns FALSE when the font cannot
  // be created or selected, or when the metrics call fails.
  HFONT hFont = CreateFontIndirectW(&lf);
  if (!hFont) return FALSE;
  HGDIOBJ hOld = SelectObject(hdc, hFont);
  OUTLINETEXTMETRICW otm = {};
  otm.otmSize = sizeof otm;
  const BOOL bOk = hOld && GetOutlineTextMetricsW(hdc, sizeof otm, &otm);
  if (bOk) *pBox = otm.otmrcFontBox;
  if (hOld) SelectObject(hdc, hOld);
  DeleteObject(hFont);
  return bOk;
}

// Bold (700) when the face's bold form has a font box of its own, else 400.
LONG BoldWeight(HDC hdc, LOGFONTW lf) {
  // If either box cannot be read, the result is FW_BOLD.
  RECT boxAny = {}, boxBold = {};
  lf.lfWeight = FW_DONTCARE;
  const BOOL bAny = FontBoxOf(hdc, lf, &boxAny);
  lf.lfWeight = FW_BOLD;
  const BOOL bBold = FontBoxOf(hdc, lf, &boxBold);
  return bAny && bBold && memcmp(&boxAny, &boxBold, sizeof boxAny) == 0 ? FW_NORMAL : FW_BOLD;
}

}  // namespace

// Starts at the record's size and lowers it by one point only when the extent cannot be measured,
// stopping at 1. *pwFit gets each size before it is tried. FALSE comes only when a font cannot be
// created.
BOOL Wm_MeasureFitSize(HDC hdc, const LOGFONTW &face, const WatermarkRecord &wm, LPCWSTR pszText, int nResoV,
                       uint16_t *pwFit) {
  const int cch = lstrlenW(pszText);
  for (int nSize = wm.wSize;; --nSize) {
    LOGFONTW lf = face;
    // Points are converted to device units at the row's vertical resolution; a negative height
    // asks for character height. For example, 72 points at 600 dpi gives -600.
    lf.lfHeight = -MulDiv(nSize, nResoV, 72);
    // Escapement and orientation are in tenths of a degree, so an angle of 45 becomes 450.
    lf.lfEscapement = lf.lfOrientation = wm.nAngle * 10;
    lf.lfWeight = (wm.nStyle == 3 || wm.nStyle == 4) ? BoldWeight(hdc, lf) : FW_DONTCARE;
    HFONT hFont = CreateFontIndirectW(&lf);
    if (!hFont) return FALSE;
    *pwFit = uint16_t(nSize);
    HGDIOBJ hOld = SelectObject(hdc, hFont);
    BOOL bDone = TRUE;
    if (hOld) {
      SetTextAlign(hdc, TA_BASELINE);
      TEXTMETRICW tm = {};
      SIZE extent = {};
      if (GetTextMetricsW(hdc, &tm) && !GetTextExtentPoint32W(hdc, pszText, cch, &extent) && nSize > 1)
        bDone = FALSE;  // not measurable at this size: one point smaller
      SelectObject(hdc, hOld);
    }
    DeleteObject(hFont);
    if (bDone) return TRUE;
  }
}

// Every slot starts at the record's size, which means "fits". Rows never measured, because the
// face was not found or a measurement failed, keep that value. At most WORKAREA_FIT_SIZES rows of
// the model's resolution list are used.
BOOL Wm_FitSizes(const WatermarkRecord &wm, uint16_t *pSizes, int *pnRows) {
  const ResolutionRow *pRows = g_pDeviceModel ? g_pDeviceModel->ResolutionList : nullptr;
  int nRows = 0;
  while (pRows && pRows[nRows].szKey[0] && nRows < WORKAREA_FIT_SIZES) ++nRows;
  *pnRows = nRows;
  for (int i = 0; i < nRows; ++i) pSizes[i] = wm.wSize;
  HDC hdc = GetDC(nullptr);
  if (!hdc) return FALSE;
  WCHAR szFace[WM_FONT_CCH], szText[WM_TEXT_CCH];
  Wm_GetFontName(&wm, szFace);
  Wm_GetText(&wm, szText);
  LOGFONTW face = {};
  // Styles 2 and 4 pass TRUE to the face lookup; styles 3 and 4 get a bold weight in
  // Wm_MeasureFitSize.
  const BOOL bFound = Odm_FindFontFace(hdc, nullptr, szFace, wm.nStyle == 2 || wm.nStyle == 4, &face);
  for (int i = 0; bFound && i < nRows; ++i) {
    uint16_t wFit = wm.wSize;
    if (!Wm_MeasureFitSize(hdc, face, wm, szText, pRows[i].ResoV, &wFit)) break;
    pSizes[i] = wFit;
  }
  ReleaseDC(nullptr, hdc);
  // FALSE when no screen DC is available or the face was not found, and CheckTextFit then shows no
  // warning.
  return bFound;
}

namespace {

// The warning of rows at which the text does not fit: FALSE when the row of
// the current vertical resolution is one of them (the dialog stays open).
BOOL CheckTextFit(const Dlg &d) {
  // Without a hosting core driver's sheet, or when sizes cannot be measured, OK proceeds
  // unchecked.
  if (!IsPluginHost(d.pPage)) return TRUE;
  const WatermarkRecord wm = Current(d);
  uint16_t sizes[WORKAREA_FIT_SIZES];
  int nRows = 0;
  if (!Wm_FitSizes(wm, sizes, &nRows)) return TRUE;
  WCHAR szCaption[UI_MESSAGE_CCH], szText[UI_MESSAGE_CCH * 2], szFormat[UI_MESSAGE_CCH], szLine[UI_MESSAGE_CCH];
  Ui_GetMessageStr(7, szCaption, UI_MESSAGE_CCH);
  Ui_GetMessageStr(251, szText, UI_MESSAGE_CCH);
  Ui_GetMessageStr(252, szFormat, UI_MESSAGE_CCH);
  BOOL bAny = FALSE, bCurrent = FALSE;
  for (int i = 0; i < nRows; ++i) {
    // A row whose fitted size equals the record's size fits and is left out of the warning.
    if (sizes[i] == wm.wSize) continue;
    bAny = TRUE;
    const int nReso = g_pDeviceModel->ResolutionList[i].ResoV;
    // A shrunk row at the settings' own vertical resolution blocks OK. Shrunk rows at other
    // resolutions only warn. For example, rows at 300 and 600 dpi, with 600 shrunk to 50 points
    // and the settings at 600, show the warning, focus Size and return FALSE.
    if (nReso == d.pRec->nResoV) bCurrent = TRUE;
    Ui_FormatMessageInts(szLine, UI_MESSAGE_CCH, szFormat, nReso, sizes[i]);
    // Lines are appended only while the message stays under its buffer of UI_MESSAGE_CCH * 2
    // characters; later lines are dropped.
    if (lstrlenW(szText) + lstrlenW(szLine) < int(UI_MESSAGE_CCH * 2)) lstrcatW(szText, szLine);
  }
  if (!bAny) return TRUE;
  MessageBoxW(d.hDlg, szText, szCaption, MB_ICONWARNING | MB_OK);
  if (bCurrent) Ui_FocusControl(d.hDlg, kSize);
  return !bCurrent;
}

// ---- OK, Cancel and the buttons

BOOL CheckRange(const Dlg &d, int nId, int nMin, int nMax, int nAppend) {
  // The constraint engine runs for the control first; a refusal only moves the focus. The range
  // check follows and shows message nAppend with nMin and nMax.
  if (Constraints(d.hDlg, nId) == CST_RESULT_REFUSED) Ui_FocusControl(d.hDlg, nId);
  BOOL bOk = FALSE;
  const int n = EditInt(d.hDlg, nId, &bOk);
  if (bOk && n >= nMin && n <= nMax) return TRUE;
  Ui_MessageBoxStr(d.hDlg, 1, 2, nAppend, MB_ICONWARNING | MB_OK, nMin, nMax);
  Ui_FocusControl(d.hDlg, nId);
  return FALSE;
}

// The sheet's lists from the dialog's: records by their flag, in list order,
// and one order entry per item.
void WriteBack(const Dlg &d) {
  // The new lists are allocated with one extra zeroed record each, the same layout the store's
  // load hands out. If any allocation fails, the sheet's lists stay as they were.
  HWND h = d.hDlg;
  const int n = ItemCount(h);
  int S, P;
  Counts(h, &S, &P);
  auto *pShared = static_cast<WatermarkRecord *>(GlobalAlloc(GPTR, (size_t(S) + 1) * sizeof(WatermarkRecord)));
  auto *pPrivate = static_cast<WatermarkRecord *>(GlobalAlloc(GPTR, (size_t(P) + 1) * sizeof(WatermarkRecord)));
  auto *pOrder = static_cast<WatermarkOrderEntry *>(GlobalAlloc(GPTR, (size_t(n) + 1) * sizeof(WatermarkOrderEntry)));
  if (!pShared || !pPrivate || !pOrder) {
    if (pShared) GlobalFree(pShared);
    if (pPrivate) GlobalFree(pPrivate);
    if (pOrder) GlobalFree(pOrder);
    return;
  }
  int s = 0, p = 0;
  for (int i = 0; i < n; ++i) {
    const ItemBlock *b = Item(h, i);
    if (!b) continue;
    (b->bShared ? pShared[s++] : pPrivate[p++]) = b->Record;
    pOrder[i].nKind = b->bShared ? 1 : 0;
    WCHAR szTitle[WM_TITLE_CCH];
    Wm_GetTitle(&b->Record, szTitle);
    memcpy(pOrder[i].szName, szTitle, sizeof szTitle);
  }
  // The old lists are freed before the new blocks are installed, so the work area owns exactly one
  // set.
  Wm_FreeSheetWatermarks(d.pArea);
  d.pArea->SharedWatermarks = {s, {}, pShared};
  d.pArea->UserWatermarks = {p, {}, pPrivate};
  d.pArea->pOrder = pOrder;
  d.pArea->nOrderCount = n;
}

// With items present, each check must pass in turn: the text edit, the four ranges, Gather and the
// text-fit check. Any failure keeps the dialog open on the control involved.
void OnOk(const Dlg &d) {
  HWND h = d.hDlg;
  if (ItemCount(h) > 0) {
    if (!Ui_ValidateEditOnKillFocus(h, d.pPage, kText, 0, 0, 0, Ui_GetSheetModeFlag(d.pPage) ? 60 : 30)) return;
    if (!CheckRange(d, kSize, 7, 600, 70) || !CheckRange(d, kAngle, -180, 180, 71) ||
        !CheckRange(d, kX, -100, 100, 72) || !CheckRange(d, kY, -100, 100, 72))
      return;
    if (!Gather(d)) return;
    if (!CheckTextFit(d)) return;
  }
  if (!Commit(d)) return;
  // A refusal from the list constraints re-takes the current item and stays open.
  if (Refused(Constraints(h, kList))) {
    TakeItem(d, ListPos(d));
    return;
  }
  Hints(d);
  WriteBack(d);
  // Result 1 tells Wm_RunWatermarkDialogForHost to save the sheet's lists to the stores.
  EndDialog(h, 1);
}

void OnAdd(const Dlg &d) {
  HWND h = d.hDlg;
  // The current item is committed first so its edits are not lost. If that fails the dialog
  // refreshes and adds nothing.
  if (!Commit(d)) {
    RefreshAll(d);
    return;
  }
  Constraints(h, kList);
  int S, P;
  Counts(h, &S, &P);
  // A new item is shared when the user is an administrator and the shared list has room; otherwise
  // it is private.
  const BOOL bShared = IsAdmin(d) && S < kMaxShared;
  const int n = AddItem(h, bShared, BlankWatermarkTemplate);
  if (n < 0) return;
  TakeItem(d, n);
  RefreshAll(d);
  Ui_FocusControl(h, kName);
  Constraints(h, kList);
}

void OnDelete(const Dlg &d) {
  HWND h = d.hDlg;
  // The confirmation shows the list text, read only when it fits the buffer. The block is freed
  // before its row is deleted, because the row holds the only pointer.
  const int n = ListPos(d);
  ItemBlock *p = Item(h, n);
  if (!p) return;
  WCHAR szShown[WM_TITLE_CCH + 1] = {};
  if (Send(h, kList, LB_GETTEXTLEN, WPARAM(n)) < WM_TITLE_CCH)
    Send(h, kList, LB_GETTEXT, WPARAM(n), reinterpret_cast<LPARAM>(szShown));
  if (Ui_MessageBoxStrText(h, 5, 6, 320, MB_ICONQUESTION | MB_YESNO, szShown, nullptr) != IDYES) return;
  GlobalFree(p);
  Send(h, kList, LB_DELETESTRING, WPARAM(n));
  const int nLeft = ItemCount(h);
  if (nLeft == 0) {
    SetListPos(d, 0);
    SetCurrent(d, BlankWatermarkTemplate);
  } else {
    // The same index stays selected, or the last one when the deleted item was at the end. For
    // example, deleting index 4 of 5 leaves 4 items and takes index 3.
    TakeItem(d, n < nLeft ? n : nLeft - 1);
  }
  RefreshAll(d);
  Constraints(h, 0);
  Constraints(h, kList);
}

// Moves the selected item by delete and reinsert, carrying its block pointer along. WmkInfo needs
// no commit because it is still the same item, now at nTo.
void OnMove(const Dlg &d, int nDelta) {
  HWND h = d.hDlg;
  const int n = ListPos(d), nTo = n + nDelta;
  if (nTo < 0 || nTo >= ItemCount(h)) return;
  const LRESULT data = Send(h, kList, LB_GETITEMDATA, WPARAM(n));
  WCHAR szText[WM_TITLE_CCH + 1] = {};
  if (Send(h, kList, LB_GETTEXTLEN, WPARAM(n)) < WM_TITLE_CCH)
    Send(h, kList, LB_GETTEXT, WPARAM(n), reinterpret_cast<LPARAM>(szText));
  Send(h, kList, LB_DELETESTRING, WPARAM(n));
  Send(h, kList, LB_INSERTSTRING, WPARAM(nTo), reinterpret_cast<LPARAM>(szText));
  Send(h, kList, LB_SETITEMDATA, WPARAM(nTo), data);
  Send(h, kList, LB_SETCURSEL, WPARAM(nTo));
  SetListPos(d, nTo);
  UpdateEnabling(d);
}

void OnDefault(const Dlg &d) {
  const WatermarkRecord cur = Current(d);
  // Resets to the blank template but keeps the current title and text.
  WatermarkRecord r = BlankWatermarkTemplate;
  WCHAR szTitle[WM_TITLE_CCH], szText[WM_TEXT_CCH];
  Wm_GetTitle(&cur, szTitle);
  Wm_GetText(&cur, szText);
  Wm_SetTitle(&r, szTitle);
  Wm_SetText(&r, szText);
  const ItemBlock *p = Item(d.hDlg, ListPos(d));
  // A shared item with a built-in key is instead reset to the table record with the same key,
  // compared without case, title and text included. The key is copied into a buffer one byte
  // longer so the comparison always ends.
  if (p && p->bShared && p->Record.szKey[0]) {
    char szKey[sizeof cur.szKey + 1] = {};
    memcpy(szKey, p->Record.szKey, sizeof p->Record.szKey);
    for (const WatermarkRecord *b = DefaultWatermarkTable; b->szKey[0]; ++b)
      if (lstrcmpiA(b->szKey, szKey) == 0) {
        r = *b;
        break;
      }
  }
  // Only WmkInfo changes; the item's block takes the record at the next commit.
  SetCurrent(d, r);
  Constraints(d.hDlg, 0);
  Hints(d);
  RefreshAll(d);
}

// PSM_CHANGED tells the property sheet that settings changed, and the preset hook, when set, marks
// the preset as modified.
void MarkChanged(const Dlg &d) {
  if (HWND hOwner = GetParent(d.hDlg)) SendMessageW(hOwner, PSM_CHANGED, WPARAM(d.hDlg), 0);
  if (g_PageHooks.pfnMarkPresetModified) g_PageHooks.pfnMarkPresetModified(d.hDlg, d.pRec);
}

// A check box: its member, kept unless the constraints refuse it.
void OnCheck(const Dlg &d, int nId) {
  HWND h = d.hDlg;
  WatermarkRecord wm = Current(d);
  const BOOL bOn = Page_IsChecked(h, nId);
  // Sharing changes the work area bits and the item's flag and publishes the counts before asking
  // the engine. On refusal all three are restored along with the check box.
  if (nId == kSharing) {
    const BOOL bOld = IsShared(d);
    SetShared(d, bOn);
    ItemBlock *p = Item(h, ListPos(d));
    if (p) p->bShared = bOn ? 1 : 0;
    PublishCounts(h);
    if (Refused(Constraints(h, nId))) {
      SetShared(d, bOld);
      if (p) p->bShared = bOld ? 1 : 0;
      Page_CheckItem(h, nId, bOld);
      PublishCounts(h);
    } else if (bOld != bOn) {
      MarkChanged(d);
    }
    InvalidateRect(GetDlgItem(h, kList), nullptr, TRUE);
    UpdateEnabling(d);
    return;
  }
  // The other boxes each map to one member of WmkInfo: Transparent to bBkGrnd, First Page to
  // bFstPg, Repeat to bMultiStamp.
  uint8_t *pMember = nId == kTransparent ? &wm.bBkGrnd : nId == kFirstPage ? &wm.bFstPg : &wm.bMultiStamp;
  const uint8_t old = *pMember;
  *pMember = bOn ? 1 : 0;
  SetCurrent(d, wm);
  if (Refused(Constraints(h, nId))) {
    *pMember = old;
    SetCurrent(d, wm);
    Page_CheckItem(h, nId, old);
  } else if (old != *pMember) {
    MarkChanged(d);
  }
  RedrawPreview(d);
}

// A combo choice confirmed: font, style, colour (the user-colour row asks
// for a colour) or frame.
void OnCombo(const Dlg &d, int nId) {
  HWND h = d.hDlg;
  const WatermarkRecord old = Current(d);
  WatermarkRecord wm = old;
  if (nId == kFont) {
    const LRESULT n = Send(h, kFont, CB_GETCURSEL);
    if (n < 0 || Send(h, kFont, CB_GETLBTEXTLEN, WPARAM(n)) > LF_FACESIZE) return;
    WCHAR szFace[LF_FACESIZE + 1] = {};
    Send(h, kFont, CB_GETLBTEXT, WPARAM(n), reinterpret_cast<LPARAM>(szFace));
    Wm_SetFontName(&wm, szFace);
  } else {
    OptionValueRow *pRow = const_cast<OptionValueRow *>(Page_SelectedRow(h, nId));
    if (!pRow) return;
    if (nId == kStyle) wm.nStyle = int16_t(pRow->nValue);
    if (nId == kFrame) wm.wFrame = uint16_t(pRow->nValue);
    if (nId == kColor) {
      // A row whose top byte is 0xFF, the marker row included, opens the colour picker. The picker
      // starts from the current RGB and edits the work area's custom colours in place.
      if ((DWORD(pRow->nValue) & 0xFF000000) == 0xFF000000) {
        // The colour of the user's choice.
        CHOOSECOLORW cc = {};
        cc.lStructSize = sizeof cc;
        cc.hwndOwner = h;
        cc.rgbResult = old.crColor & 0xFFFFFF;
        cc.lpCustColors = d.pArea->CustomColors;
        cc.Flags = CC_RGBINIT | CC_FULLOPEN;
        // Cancelling the picker redisplays the fields, which restores the combo's previous
        // selection.
        if (!ChooseColorW(&cc)) {
          ShowFields(d);
          return;
        }
        // The picked colour is stored in the shared row with the 0xFF marker byte. For example,
        // RGB 0x336699 becomes 0xFF336699 in both the row and crColor.
        pRow->nValue = int32_t((cc.rgbResult & 0xFFFFFF) | 0xFF000000);
      }
      wm.crColor = DWORD(pRow->nValue);
    }
  }
  SetCurrent(d, wm);
  // A refused choice restores the previous record, and ShowFields puts the combo back to match it.
  if (Refused(Constraints(h, nId))) SetCurrent(d, old);
  ShowFields(d);
  RefreshPreview(d);
  Hints(d);
}

// A numeric field typed: the value when it is a number in range; the angle
// and the positions are first cut at the first character that is neither a
// digit nor a minus sign.
void OnNumber(const Dlg &d, int nId) {
  HWND h = d.hDlg;
  // Size is not cut, so a stray character there makes EditInt fail and the value is ignored. For
  // the others, "4x5" is cut to "4" and handled when the edit reports the change.
  if (nId != kSize) {
    WCHAR sz[16] = {};
    GetDlgItemTextW(h, nId, sz, 16);
    for (int i = 0; sz[i]; ++i)
      if (!(sz[i] >= u'0' && sz[i] <= u'9') && sz[i] != u'-') {
        sz[i] = 0;
        SetDlgItemTextW(h, nId, sz);
        return;  // the edit reports the cut text again
      }
  }
  BOOL bOk = FALSE;
  const int n = EditInt(h, nId, &bOk);
  if (!bOk) return;
  WatermarkRecord wm = Current(d);
  // A number out of range leaves its member unchanged, though the record is still stored and the
  // preview refreshed.
  if (nId == kSize && n >= 7 && n <= 600) wm.wSize = uint16_t(n);
  if (nId == kAngle && n >= -180 && n <= 180) wm.nAngle = int16_t(n);
  if (nId == kX && n >= -100 && n <= 100) {
    wm.ptWmkPos.x = n;
    Send(h, kXBar, TBM_SETPOS, TRUE, n);
  }
  if (nId == kY && n >= -100 && n <= 100) {
    wm.ptWmkPos.y = n;
    Send(h, kYBar, TBM_SETPOS, TRUE, -n);
  }
  SetCurrent(d, wm);
  RefreshPreview(d);
}

INT_PTR Command(HWND hDlg, WPARAM wParam) {
  const Dlg d = Get(hDlg);
  // Without a settings record or work area, only OK (result 1) and Cancel (result 2) do anything.
  if (!d.pRec || !d.pArea) {
    if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) EndDialog(hDlg, LOWORD(wParam) == IDOK ? 1 : 2);
    return TRUE;
  }
  const int nId = LOWORD(wParam), nCode = HIWORD(wParam);
  switch (nId) {
    case kList:
      // The switch is posted rather than done here, so Commit runs after the list has finished its
      // own handling. The handler checks again that the selection really differs.
      if (nCode == LBN_SELCHANGE && Send(hDlg, kList, LB_GETCURSEL) != ListPos(d))
        PostMessageW(hDlg, WM_WATERMARK_SWITCH, 0, 0);
      return TRUE;
    case kName:
      // Name edits reach the list row and WmkInfo at once, cut to 31 characters. Uniqueness is
      // checked only by Gather.
      if (nCode == EN_CHANGE && ItemCount(hDlg) > 0) {
        WCHAR szName[64] = {};
        GetDlgItemTextW(hDlg, kName, szName, 64);
        szName[WM_TITLE_CCH - 1] = 0;
        SetItemText(hDlg, ListPos(d), szName);
        WatermarkRecord wm = Current(d);
        Wm_SetTitle(&wm, szName);
        SetCurrent(d, wm);
      }
      return TRUE;
    case kText:
      if (nCode == EN_CHANGE) {
        // The text is validated and mirrored into WmkInfo on every keystroke, so the preview
        // follows the typing.
        Ui_ValidateEditOnChange(hDlg, d.pPage, kText, 0, 0, 0, Ui_GetSheetModeFlag(d.pPage) ? 60 : 30);
        WCHAR szText[WM_TEXT_CCH] = {};
        GetDlgItemTextW(hDlg, kText, szText, WM_TEXT_CCH);
        WatermarkRecord wm = Current(d);
        Wm_SetText(&wm, szText);
        SetCurrent(d, wm);
        RefreshPreview(d);
      }
      return TRUE;
    case kSize: case kAngle: case kX: case kY:
      if (nCode == EN_CHANGE) OnNumber(d, nId);
      return TRUE;
    case kFont: case kStyle: case kColor: case kFrame:
      if (nCode == CBN_SELENDOK) OnCombo(d, nId);
      return TRUE;
    // Centre sets both positions to 0. ShowFields then updates the edits and the bars.
    case kCenter: {
      WatermarkRecord wm = Current(d);
      wm.ptWmkPos = {0, 0};
      SetCurrent(d, wm);
      ShowFields(d);
      RefreshPreview(d);
      return TRUE;
    }
    case kSharing: case kTransparent: case kFirstPage: case kRepeat:
      if (nCode == BN_CLICKED) OnCheck(d, nId);
      return TRUE;
    case kAdd:
      OnAdd(d);
      return TRUE;
    case kDelete:
      OnDelete(d);
      return TRUE;
    case kUp:
      OnMove(d, -1);
      return TRUE;
    case kDown:
      OnMove(d, 1);
      return TRUE;
    case kDefault:
      OnDefault(d);
      return TRUE;
    case kHelp: {
      static const ClipTestStep kSteps[] = {
          {1450, CLIP_KIND_GROUP, nullptr, 0},          {kList, CLIP_KIND_LIST_ITEM, u"Watermark List", 20},
          {kUp, CLIP_KIND_BUTTON, nullptr, 0},          {kDown, CLIP_KIND_BUTTON, nullptr, 0},
          {1682, CLIP_KIND_STATIC, nullptr, 0},         {1683, CLIP_KIND_STATIC, nullptr, 0},
          {kAdd, CLIP_KIND_BUTTON, nullptr, 0},         {kDelete, CLIP_KIND_BUTTON, nullptr, 0},
          {1685, CLIP_KIND_STATIC, nullptr, 0},         {kFont, CLIP_KIND_COMBO_ITEM, u"WM_Font Combo", 0},
          {1686, CLIP_KIND_STATIC, nullptr, 0},         {kStyle, CLIP_KIND_COMBO_ITEM, u"WM_Style Combo", 20},
          {1687, CLIP_KIND_STATIC, nullptr, 0},         {kColor, CLIP_KIND_COMBO_ITEM, u"WM_Color Combo", 20},
          {1688, CLIP_KIND_STATIC, nullptr, 0},         {1690, CLIP_KIND_STATIC, nullptr, 0},
          {1691, CLIP_KIND_STATIC, nullptr, 0},         {kFrame, CLIP_KIND_COMBO_ITEM, u"WM_Box Combo", 20},
          {1383, CLIP_KIND_STATIC, nullptr, 0},         {1384, CLIP_KIND_STATIC, nullptr, 0},
          {1441, CLIP_KIND_GROUP, nullptr, 0},          {1442, CLIP_KIND_STATIC, nullptr, 0},
          {1446, CLIP_KIND_STATIC, nullptr, 0},         {kCenter, CLIP_KIND_BUTTON, nullptr, 0},
          {kSharing, CLIP_KIND_CHECKBOX, nullptr, 0},   {kTransparent, CLIP_KIND_CHECKBOX, nullptr, 0},
          {kFirstPage, CLIP_KIND_CHECKBOX, nullptr, 0}, {kRepeat, CLIP_KIND_CHECKBOX, nullptr, 0},
          {kDefault, CLIP_KIND_BUTTON, nullptr, 0},     {IDOK, CLIP_KIND_BUTTON, nullptr, 0},
          {IDCANCEL, CLIP_KIND_BUTTON, nullptr, 0},     {kHelp, CLIP_KIND_BUTTON, nullptr, 0},
          {0, 0, nullptr, 0}};
      // Help runs the clip test over these steps first. When the test returns FALSE, help context
      // 5000 is shown.
      if (!Page_RunClipTest(hDlg, u"Edit Watermark Tab", kSteps)) Ui_ShowHelp(hDlg, HELP_CONTEXT, 5000);
      return TRUE;
    }
    case IDOK:
      OnOk(d);
      return TRUE;
    case IDCANCEL:
      // Cancel restores the settings record saved by InitDialog, undoing WmkInfo and list position
      // changes. The sheet's lists are untouched, because only WriteBack changes them.
      if (const OEMDEV *pBackup = Ui_GetCancelBackup(d.pPage)) memcpy(d.pRec, pBackup, sizeof(OEMDEV));
      EndDialog(hDlg, 2);
      return TRUE;
    default:
      return FALSE;
  }
}

// Any scroll message from a bar other than kXBar or kYBar is ignored. The Y bar's position is
// negated into the record, matching ShowFields.
void OnScroll(HWND hDlg, HWND hBar) {
  const Dlg d = Get(hDlg);
  if (!d.pRec || !hBar) return;
  const int nId = GetDlgCtrlID(hBar);
  if (nId != kXBar && nId != kYBar) return;
  const int nPos = int(SendMessageW(hBar, TBM_GETPOS, 0, 0));
  WatermarkRecord wm = Current(d);
  if (nId == kXBar)
    wm.ptWmkPos.x = nPos;
  else
    wm.ptWmkPos.y = -nPos;
  SetCurrent(d, wm);
  // Writing the edit also makes OnNumber run with the same value.
  SetInt(hDlg, nId == kXBar ? kX : kY, nId == kXBar ? nPos : -nPos);
  RefreshPreview(d);
}

// ---- drawing

void DrawListRow(HWND hDlg, const DRAWITEMSTRUCT *pDis) {
  const Dlg d = Get(hDlg);
  // An itemID of -1 means the list is empty, so only the focus rectangle is drawn.
  if (int(pDis->itemID) < 0) {
    Page_DrawItemFocus(hDlg, pDis);
    return;
  }
  // A row drawn as selected that is not the stored position posts the same switch message as
  // LBN_SELCHANGE; the handler checks again before committing.
  if ((pDis->itemState & ODS_SELECTED) && d.pRec && int(pDis->itemID) != ListPos(d))
    PostMessageW(hDlg, WM_WATERMARK_SWITCH, 0, 0);
  Ui_FillItemBackground(pDis, 0);
  const auto *p = reinterpret_cast<const ItemBlock *>(pDis->itemData);
  const BOOL bShared = p && pDis->itemData != DWORD_PTR(LB_ERR) && p->bShared;
  // The icon: the upper image of the strip for shared items, the lower for
  // private ones; then the name.
  WCHAR szName[WM_TITLE_CCH + 1] = {};
  // The text is read only when it fits the buffer with its terminator.
  if (Send(hDlg, kList, LB_GETTEXTLEN, pDis->itemID) < WM_TITLE_CCH + 1)
    Send(hDlg, kList, LB_GETTEXT, pDis->itemID, reinterpret_cast<LPARAM>(szName));
  // Shared rows take image 0 of the strip and private rows image 1, both 16 by 16.
  Ui_DrawStripImageItem(pDis, 482, 483, bShared ? 0 : 1, szName, 16, 16);
  Page_DrawItemFocus(hDlg, pDis);
}

// A tool icon fitted into its button, masked.
void DrawToolIcon(const DRAWITEMSTRUCT *pDis, int nImage, int nMask) {
  FillRect(pDis->hDC, &pDis->rcItem, GetSysColorBrush(COLOR_BTNFACE));
  if (!g_UiModule.hImgRes) return;
  HBITMAP hImage = LoadBitmapW(g_UiModule.hImgRes, MAKEINTRESOURCEW(nImage));
  HBITMAP hMask = LoadBitmapW(g_UiModule.hImgRes, MAKEINTRESOURCEW(nMask));
  HDC hMem = CreateCompatibleDC(pDis->hDC);
  BITMAP bm = {};
  if (hImage && hMask && hMem && GetObjectW(hImage, sizeof bm, &bm)) {
    const RECT &rc = pDis->rcItem;
    // The icon is drawn into a centred square whose side is the shorter side of the button. The
    // mask is ANDed and then the image XORed, so the areas left out by the mask show the button
    // face.
    const int nSide = std::min(rc.right - rc.left, rc.bottom - rc.top);
    const int x = rc.left + (rc.right - rc.left - nSide) / 2, y = rc.top + (rc.bottom - rc.top - nSide) / 2;
    const int nOldMode = SetStretchBltMode(pDis->hDC, COLORONCOLOR);
    HGDIOBJ hOld = SelectObject(hMem, hMask);
    StretchBlt(pDis->hDC, x, y, nSide, nSide, hMem, 0, 0, bm.bmWidth, bm.bmHeight, SRCAND);
    SelectObject(hMem, hImage);
    StretchBlt(pDis->hDC, x, y, nSide, nSide, hMem, 0, 0, bm.bmWidth, bm.bmHeight, SRCINVERT);
    SelectObject(hMem, hOld);
    SetStretchBltMode(pDis->hDC, nOldMode);
  }
  if (hMem) DeleteDC(hMem);
  if (hImage) DeleteObject(hImage);
  if (hMask) DeleteObject(hMask);
}

// Draws the owner-drawn controls: list rows, option combos, the preview, two tool icons and the
// stop icons of the three controls 2217 to 2219. Any other control returns FALSE.
INT_PTR DrawItem(HWND hDlg, DRAWITEMSTRUCT *pDis) {
  const Dlg d = Get(hDlg);
  switch (int(pDis->CtlID)) {
    case kList:
      DrawListRow(hDlg, pDis);
      return TRUE;
    case kStyle: case kColor: case kFrame:
      Page_DrawListItem(hDlg, pDis);
      return TRUE;
    case WM_PREVIEW_CONTROL:
      if (d.pArea && d.pRec) Wm_DrawPreview(d.pArea->pWatermarkPreview, hDlg, d.pRec, pDis->hDC);
      return TRUE;
    case kToolX:
      DrawToolIcon(pDis, 405, 406);
      return TRUE;
    case kToolY:
      DrawToolIcon(pDis, 200, 201);
      return TRUE;
    case 2217: case 2218: case 2219:
      Hint_DrawStopIcons(hDlg, int(pDis->CtlID), pDis, g_StopIconTable);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

INT_PTR CALLBACK Wm_WatermarkDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  INT_PTR nResult = 0;
  // The device hook sees every message first. When it handles one, its result is returned and
  // nothing below runs.
  if (Page_RunDeviceHook(DLG_TEMPLATE_WATERMARK, hDlg, uMsg, wParam, lParam, &nResult)) return nResult;
  // The combo hook sees every message but never ends the handling.
  Ui_ComboHookProc(hDlg, uMsg, wParam, lParam);
  switch (uMsg) {
    case WM_INITDIALOG:
      return InitDialog(hDlg, reinterpret_cast<PageContext *>(lParam));
    case WM_COMMAND:
      return Command(hDlg, wParam);
    case WM_WATERMARK_SWITCH: {
      const Dlg d = Get(hDlg);
      // The selection is checked again, because both LBN_SELCHANGE and drawing can post the switch
      // more than once.
      if (d.pRec && d.pArea && Send(hDlg, kList, LB_GETCURSEL) != ListPos(d)) Commit(d);
      return TRUE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      OnScroll(hDlg, reinterpret_cast<HWND>(lParam));
      return TRUE;
    case WM_DRAWITEM:
      return DrawItem(hDlg, reinterpret_cast<DRAWITEMSTRUCT *>(lParam));
    case WM_MEASUREITEM: {
      auto *pMis = reinterpret_cast<MEASUREITEMSTRUCT *>(lParam);
      if (pMis->CtlID != kList && pMis->CtlID != kStyle && pMis->CtlID != kColor && pMis->CtlID != kFrame)
        return FALSE;
      // Rows of the list and the option combos are 16 pixels high, matching the 16 by 16 strip
      // images.
      pMis->itemHeight = 16;
      return TRUE;
    }
    case WM_HELP:
      if (lParam)
        Ui_ShowHelp(static_cast<HWND>(reinterpret_cast<const HELPINFO *>(lParam)->hItemHandle), HELP_WM_HELP,
                    reinterpret_cast<ULONG_PTR>(kHelpMap));
      return TRUE;
    case WM_CONTEXTMENU:
      Ui_ShowHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(kHelpMap));
      return TRUE;
    case WM_DESTROY:
      // The item blocks are freed here. FALSE lets the default handling continue.
      FreeItems(hDlg);
      return FALSE;
    default:
      return FALSE;
  }
}

// ---- the host program's run

INT_PTR Wm_RunWatermarkDialogForHost(HWND hOwner, PROPSHEETPAGEW *pPage) {
  if (!pPage) return -1;
  // The property sheet page given is treated as the page context, the same pointer the dialog
  // receives as its init parameter.
  PageContext *pContext = reinterpret_cast<PageContext *>(pPage);
  PageWorkArea *pArea = Ui_GetPageWorkArea(pContext);
  OEMDEV *pRec = Ui_GetOemDev(pContext);
  if (!pArea || !pRec) return -1;
  HANDLE hPrinter = Ui_GetPrinterHandle(pContext);
  WCHAR szPrinter[MAX_PATH] = {}, szDriver[UI_DRIVER_NAME_CCH] = {};
  if (!hPrinter || hPrinter == INVALID_HANDLE_VALUE || !Ui_GetPrinterName(hPrinter, szPrinter, MAX_PATH) ||
      !Ui_GetPrinterDriverName(hPrinter, szDriver))
    return -1;
  // The sheet's copies of both lists and their order are loaded from the printer's stores before
  // the dialog opens.
  Wm_LoadSheetWatermarks(pArea, hPrinter, szPrinter, szDriver);
  // The fonts as the page enumerates them, and the document's paper.
  FaceList faces = {};
  if (HDC hdc = GetDC(nullptr)) {
    Wm_AddTrueTypeFaces(hdc, &faces);
    ReleaseDC(nullptr, hdc);
  }
  // The face list lives on this stack frame. Its pointer stays in the work area only while the
  // dialog runs and is cleared before the list is freed.
  pArea->pFaceList = &faces;
  WatermarkPreview *pPreview = Wm_CreatePreview();
  int32_t nWidth = 0, nLength = 0;
  Ui_GetPaperDimensions(g_pDeviceModel, pRec, &nWidth, &nLength);
  const DEVMODEW *pPublic = Ui_GetPublicDevMode(pContext);
  // The preview page is portrait unless the public DEVMODE asks for landscape.
  Wm_SetPreviewPage(pPreview, nWidth, nLength, !pPublic || pPublic->dmOrientation != DMORIENT_LANDSCAPE);
  pArea->pWatermarkPreview = pPreview;
  // The picker's custom colours start white. InitDialog may put the current colour into slot 0.
  for (COLORREF &c : pArea->CustomColors) c = RGB(255, 255, 255);

  const INT_PTR r = DialogBoxParamW(pPage->hInstance, MAKEINTRESOURCEW(DLG_TEMPLATE_WATERMARK), hOwner,
                                    Wm_WatermarkDlgProc, reinterpret_cast<LPARAM>(pPage));
  // Only after OK are the lists saved. The shared list is written only with administrator access;
  // the private list and the order are always written.
  if (r == 1) Wm_SaveSheetWatermarks(pArea, szPrinter, szDriver, Ui_HasPrinterAdminAccess(szPrinter));
  // Pointers are cleared before the objects they name are freed, then the sheet's lists are
  // released.
  pArea->pWatermarkPreview = nullptr;
  if (pPreview) GlobalFree(pPreview);
  pArea->pFaceList = nullptr;
  Wm_FreeFaceList(&faces);
  Wm_FreeSheetWatermarks(pArea);
  return r;
}
