// Page-order numbers of the paper view: the plain numbering of a sheet's
// cells, and the numbering of sheets that carry two groups of pages
// (combination and booklet), each badge a masked picture.
#include <algorithm>

#include "paper_view.h"
#include "preview_draw.h"

namespace {

struct Cell {
  RECT rc;
  int nNumber;
};

// The badge picture of a number, 0 when it has none.
int UprightBadge(int n) {
  switch (n) {
    case 1: return 307;
    case 2: return 309;
    case 3: return 311;
    case 4: return 313;
    case 5: return 315;
    case 6: return 317;
    case 7: return 319;
    case 8: return 491;
    case 9: return 321;
    case 10: return 493;
    case 11: return 495;
    case 12: return 497;
    case 13: return 323;
    case 16: return 325;
    case 17: return 499;
    case 18: return 501;
    case 20: return 503;
    case 29: return 505;
    case 32: return 507;
    default: return 0;
  }
}

int UpsideDownBadge(int n) {
  switch (n) {
    case 1: return 509;
    case 2: return 511;
    case 3: return 513;
    case 4: return 515;
    case 5: return 517;
    case 6: return 519;
    case 7: return 521;
    case 9: return 523;
    case 13: return 525;
    case 16: return 527;
    default: return 0;
  }
}

// A badge centred in the cell, its bottom one pixel above the cell's bottom
// (or its top one below the cell's top).
void DrawCentredBadge(HDC hdc, int nImage, const RECT &cell, bool bAtTop) {
  if (!nImage) return;
  PrvPicture badge(nImage);
  if (!badge.loaded()) {
    Prv_Trace("missing %d", nImage);
    return;
  }
  const int x = cell.left + (cell.right - cell.left - badge.cx()) / 2;
  const int y = bAtTop ? cell.top + 1 : cell.bottom - badge.cy() - 1;
  Prv_DrawMasked(hdc, badge, nImage + 1, x, y);
}

RECT Rel(const RECT &q, int l, int t, int r, int b) { return RECT{q.left + l, q.top + t, q.left + r, q.top + b}; }

}  // namespace

void Page_DrawPlainNumbers(const PaperViewState &v) {
  const RECT &q = v.Q;
  const int w = q.right - q.left, h = q.bottom - q.top;
  const int nLayout = v.pRecord->nPageLayout;
  const int idx = nLayout - 4;  // the four orders of layouts 4..7
  RECT cells[4];
  int numbers[4] = {};
  int nCells = 4;
  switch (v.k) {
    case 1: {
      nCells = 2;
      if (v.L) {
        cells[0] = Rel(q, 0, 0, w / 2, h);
        cells[1] = Rel(q, w / 2, 0, w, h);
      } else {
        cells[0] = Rel(q, 0, 0, w, h / 2);
        cells[1] = Rel(q, 0, h / 2, w, h);
      }
      const bool bReversed = v.L ? (nLayout == 1 || nLayout == 3) : nLayout == 3;
      numbers[0] = bReversed ? 2 : 1;
      numbers[1] = bReversed ? 1 : 2;
      break;
    }
    case 2: {
      if (idx < 0 || idx > 3) return;
      static const int kOrders[4][4] = {{1, 2, 3, 4}, {1, 3, 2, 4}, {2, 1, 4, 3}, {3, 1, 4, 2}};
      cells[0] = Rel(q, 0, 0, w / 2, h / 2);
      cells[1] = Rel(q, w / 2, 0, w, h / 2);
      cells[2] = Rel(q, 0, h / 2, w / 2, h);
      cells[3] = Rel(q, w / 2, h / 2, w, h);
      std::copy(kOrders[idx], kOrders[idx] + 4, numbers);
      break;
    }
    case 3: {
      if (idx < 0 || idx > 3) return;
      static const int kLand[4][4] = {{1, 3, 4, 6}, {1, 5, 2, 6}, {3, 1, 6, 4}, {5, 1, 6, 2}};
      static const int kPort[4][4] = {{1, 2, 5, 6}, {1, 4, 3, 6}, {2, 1, 6, 5}, {4, 1, 6, 3}};
      if (v.L) {
        cells[0] = Rel(q, 0, 0, w / 3, h / 2);
        cells[1] = Rel(q, 2 * w / 3, 0, w, h / 2);
        cells[2] = Rel(q, 0, h / 2, w / 3, h);
        cells[3] = Rel(q, 2 * w / 3, h / 2, w, h);
      } else {
        cells[0] = Rel(q, 0, 0, w / 2, h / 3);
        cells[1] = Rel(q, w / 2, 0, w, h / 3);
        cells[2] = Rel(q, 0, 2 * h / 3, w / 2, h);
        cells[3] = Rel(q, w / 2, 2 * h / 3, w, h);
      }
      std::copy((v.L ? kLand : kPort)[idx], (v.L ? kLand : kPort)[idx] + 4, numbers);
      break;
    }
    case 4:
    case 5: {
      if (idx < 0 || idx > 3) return;
      static const int kNine[4][4] = {{1, 3, 7, 9}, {1, 7, 3, 9}, {3, 1, 9, 7}, {7, 1, 9, 3}};
      static const int kSixteen[4][4] = {{1, 4, 13, 16}, {1, 13, 4, 16}, {4, 1, 16, 13}, {13, 1, 16, 4}};
      const int n = v.k == 4 ? 3 : 4;
      const int cl = w / n, cr = (n - 1) * w / n, rt = h / n, rb = (n - 1) * h / n;
      cells[0] = Rel(q, 0, 0, cl, rt);
      cells[1] = Rel(q, cr, 0, w, rt);
      cells[2] = Rel(q, 0, rb, cl, h);
      cells[3] = Rel(q, cr, rb, w, h);
      std::copy((v.k == 4 ? kNine : kSixteen)[idx], (v.k == 4 ? kNine : kSixteen)[idx] + 4, numbers);
      break;
    }
    default:
      nCells = 1;
      cells[0] = q;
      numbers[0] = 1;
      break;
  }
  // The plain numbering has badges for 1 to 7, 9, 13 and 16 only.
  for (int i = 0; i < nCells; ++i)
    if (numbers[i] <= 7 || numbers[i] == 9 || numbers[i] == 13 || numbers[i] == 16)
      DrawCentredBadge(v.hdc, UprightBadge(numbers[i]), cells[i], false);
}

BOOL Page_DrawSplitNumbers(const PaperViewState &v) {
  const OEMDEV *r = v.pRecord;
  const bool bBooklet = v.bBooklet;
  const int k = v.k >= 0 && v.k <= 5 ? v.k : 0;
  const int nLayout = r->nPageLayout, mode = r->nLayoutMode;
  const int L = v.L;
  // The cases that leave the sheet to the plain numbering.
  if (!bBooklet && ((L == 1 && (mode == 4 || mode == 5)) || (L == 0 && (mode == 2 || mode == 3)))) return FALSE;
  if (k == 1 && !bBooklet && !(L ? (nLayout == 2 || nLayout == 3) : (nLayout == 0 || nLayout == 1))) return FALSE;
  if (k == 1 && bBooklet && nLayout > 3) return FALSE;
  if (k >= 2 && (nLayout < 4 || nLayout > 7)) return FALSE;

  int nClass = 0;
  if (bBooklet) nClass = 1;
  else if (r->bLayout && mode <= 5) nClass = mode == 0 ? 0 : mode == 1 ? 1 : (mode == 2 || mode == 4) ? 2 : 3;

  // N: the numbers of the first half's cells.
  int N[4] = {1};
  int nCount = 1;
  if (k == 1) {
    nCount = 2;
    const bool bReversed = bBooklet ? (nLayout == 1 || nLayout == 3) : (L ? nLayout == 3 : nLayout == 1);
    N[0] = bReversed ? 2 : 1;
    N[1] = bReversed ? 1 : 2;
  } else if (k >= 2) {
    static const int kOrders[6][4][4] = {
        {},
        {},
        {{1, 2, 3, 4}, {1, 3, 2, 4}, {2, 1, 4, 3}, {3, 1, 4, 2}},
        {{1, 2, 5, 6}, {1, 4, 3, 6}, {2, 1, 6, 5}, {4, 1, 6, 3}},
        {{1, 3, 7, 9}, {1, 7, 3, 9}, {3, 1, 9, 7}, {7, 1, 9, 3}},
        {{1, 4, 13, 16}, {1, 13, 4, 16}, {4, 1, 16, 13}, {13, 1, 16, 4}},
    };
    static const int kSixUpPortrait[4][4] = {{1, 3, 4, 6}, {1, 5, 2, 6}, {3, 1, 6, 4}, {5, 1, 6, 2}};
    nCount = 4;
    const int *pOrder = (k == 3 && L == 0) ? kSixUpPortrait[nLayout - 4] : kOrders[k][nLayout - 4];
    std::copy(pOrder, pOrder + 4, N);
  }
  static const int kPagesPerHalf[6] = {1, 2, 4, 6, 9, 16};
  const int p = kPagesPerHalf[k];

  // The cells, first half then second half.
  const RECT &q = v.Q;
  const int l = q.left, t = q.top, rr = q.right, b = q.bottom;
  const int w = rr - l, h = b - t, mx = l + w / 2, my = t + h / 2;
  RECT c[8];
  switch (k) {
    case 0:
      if (L) c[0] = {l, t, mx, b}, c[1] = {mx, t, rr, b};
      else c[0] = {l, t, rr, my}, c[1] = {l, my, rr, b};
      break;
    case 1:
      if (L) c[0] = {l, t, mx, my}, c[1] = {l, my, mx, b}, c[2] = {mx, t, rr, my}, c[3] = {mx, my, rr, b};
      else c[0] = {l, t, mx, my - 1}, c[1] = {mx, t, rr, my - 1}, c[2] = {l, my + 1, mx, b}, c[3] = {mx, my + 1, rr, b};
      break;
    case 2:
      if (L) {
        const int q4 = w / 4;
        c[0] = {l, t, l + q4, my}, c[1] = {l + q4, t, mx, my}, c[2] = {l, my, l + q4, b}, c[3] = {l + q4, my, mx, b};
        c[4] = {mx, t, mx + q4, my}, c[5] = {mx + q4, t, rr, my}, c[6] = {mx, my, mx + q4, b},
        c[7] = {mx + q4, my, rr, b};
      } else {
        const int h4 = h / 4, h2 = h / 2;
        c[0] = {l, t, mx, t + h4}, c[1] = {mx, t, rr, t + h4};
        c[2] = {l, t + h4 - 1, mx, t + h2 - 1}, c[3] = {mx, t + h4 - 1, rr, t + h2 - 1};
        c[4] = {l, t + h2 + 1, mx, t + h2 + h4 + 1}, c[5] = {mx, t + h2 + 1, rr, t + h2 + h4 + 1};
        c[6] = {l, t + h2 + h4, mx, b}, c[7] = {mx, t + h2 + h4, rr, b};
      }
      break;
    case 3:
      if (L) {
        const int w4 = w / 4, h3 = h / 3;
        c[0] = {l, t, l + w4, t + h3}, c[1] = {l + w4, t, mx - 1, t + h3};
        c[2] = {l, t + 2 * h3, l + w4, b}, c[3] = {l + w4, t + 2 * h3, mx - 1, b};
        c[4] = {mx + 1, t, mx + w4, t + h3}, c[5] = {rr - w4, t, rr, t + h3};
        c[6] = {mx + 1, t + 2 * h3, mx + w4, b}, c[7] = {rr - w4, t + 2 * h3, rr, b};
      } else {
        const int w3 = w / 3, h4 = h / 4, h2 = h / 2;
        c[0] = {l, t, l + w3, t + h4}, c[1] = {l + 2 * w3, t, rr, t + h4};
        c[2] = {l, t + h4 - 1, l + w3, t + h2 - 1}, c[3] = {l + 2 * w3, t + h4 - 1, rr, t + h2 - 1};
        c[4] = {l, t + h2 + 1, l + w3, t + h2 + h4 + 1}, c[5] = {l + 2 * w3, t + h2 + 1, rr, t + h2 + h4 + 1};
        c[6] = {l, t + h2 + h4, l + w3, b}, c[7] = {l + 2 * w3, t + h2 + h4, rr, b};
      }
      break;
    case 4:
      if (L) {
        const int w6 = w / 6, h3 = h / 3;
        c[0] = {l, t, l + w6, t + h3}, c[1] = {mx - w6 - 1, t, mx - 1, t + h3};
        c[2] = {l, t + 2 * h3, l + w6, b}, c[3] = {mx - w6 - 1, t + 2 * h3, mx - 1, b};
        c[4] = {mx + 1, t, mx + w6 + 1, t + h3}, c[5] = {rr - w6, t, rr, t + h3};
        c[6] = {mx + 1, t + 2 * h3, mx + w6 + 1, b}, c[7] = {rr - w6, t + 2 * h3, rr, b};
      } else {
        const int w3 = w / 3, h6 = h / 6, h2 = h / 2;
        c[0] = {l, t, l + w3, t + h6}, c[1] = {l + 2 * w3, t, rr, t + h6};
        c[2] = {l, t + 2 * h6 - 1, l + w3, t + h2 - 1}, c[3] = {l + 2 * w3, t + 2 * h6 - 1, rr, t + h2 - 1};
        c[4] = {l, t + h2 + 2, l + w3, t + h2 + h6 + 2}, c[5] = {l + 2 * w3, t + h2 + 2, rr, t + h2 + h6 + 2};
        c[6] = {l, b - h6, l + w3, b}, c[7] = {l + 2 * w3, b - h6, rr, b};
      }
      break;
    default:
      if (L) {
        const int w8 = w / 8, h4 = h / 4;
        c[0] = {l, t, l + w8, t + h4}, c[1] = {mx - w8, t, mx - 1, t + h4};
        c[2] = {l, b - h4, l + w8, b}, c[3] = {mx - w8, b - h4, mx - 1, b};
        c[4] = {mx + 1, t, mx + w8 + 1, t + h4}, c[5] = {rr - w8, t, rr, t + h4};
        c[6] = {mx + 1, b - h4, mx + w8 + 1, b}, c[7] = {rr - w8, b - h4, rr, b};
      } else {
        const int w4 = w / 4, h8 = h / 8, h2 = h / 2;
        c[0] = {l, t, l + w4, t + h8}, c[1] = {l + 3 * w4, t, rr, t + h8};
        c[2] = {l, t + 3 * h8, l + w4, t + h2 - 1}, c[3] = {l + 3 * w4, t + 3 * h8, rr, t + h2 - 1};
        c[4] = {l, t + h2 + 1, l + w4, t + h2 + h8 + 1}, c[5] = {l + 3 * w4, t + h2 + 1, rr, t + h2 + h8 + 1};
        c[6] = {l, b - h8, l + w4, b}, c[7] = {l + 3 * w4, b - h8, rr, b};
      }
      break;
  }

  for (int half = 0; half < 2; ++half) {
    const bool bTurned = (nClass == 2 && half == 0) || (nClass == 3 && half == 1);
    for (int i = 0; i < nCount; ++i) {
      int n = bTurned ? N[nCount - 1 - i] : N[i];
      if (nClass == 0 && half == 1) n += p;
      const int nImage = bTurned ? UpsideDownBadge(n) : UprightBadge(n);
      const RECT &cell = c[half * nCount + i];
      if (k <= 3) {
        DrawCentredBadge(v.hdc, nImage, cell, bTurned);
        continue;
      }
      PrvPicture badge(nImage);
      if (!badge.loaded()) {
        Prv_Trace("missing %d", nImage);
        continue;
      }
      const int x = (i % 2) ? cell.right - badge.cx() - 1 : cell.left + 1;
      const int y = (i / 2) ? cell.bottom - badge.cy() - 1 : cell.top + 1;
      Prv_DrawMasked(v.hdc, badge, nImage + 1, x, y);
    }
  }
  return TRUE;
}
