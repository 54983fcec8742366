// The paper view: the record with the page's override slots applied, drawn
// step by step into a memory context (background, sheet, page content,
// frame and dividers; the other steps in the files beside this one).
#include <cstring>
#include <memory>
#include <new>

#include "page_rules.h"
#include "paper_metrics.h"
#include "paper_view.h"
#include "preview.h"
#include "preview_draw.h"
#include "ui_queries.h"

namespace {

constexpr int kTileId = 204;
constexpr int kCaptionBand = 27;

template <typename Member, typename Slot>
void ApplySlot(Member &member, const Slot &slot) {
  if (slot.bSet) member = slot.value;
}

// The set override slots written into the record, in the paper view's order.
void ApplyOverrides(OEMDEV *pRecord, const PreviewOverrides &o) {
  ApplySlot(pRecord->nOrientation, o.nOrientation);
  ApplySlot(pRecord->nPaperSize, o.nPaperSize);
  ApplySlot(pRecord->nOutPaperSize, o.nOutPaperSize);
  ApplySlot(pRecord->bNup, o.bNup);
  ApplySlot(pRecord->nNup, o.nNup);
  ApplySlot(pRecord->bLayout, o.bLayout);
  ApplySlot(pRecord->nLayoutMode, o.nLayoutMode);
  ApplySlot(pRecord->nDuplex, o.nDuplex);
  ApplySlot(pRecord->nBinding, o.nBinding);
  ApplySlot(pRecord->bStaple, o.bStaple);
  ApplySlot(pRecord->nStapleMode, o.nStapleMode);
  ApplySlot(pRecord->bPunch, o.bPunch);
  ApplySlot(pRecord->nPunchNum, o.nPunchNum);
  if (o.sizInUserDefPaperMM.bSet) {
    const OdmSize16 v = o.sizInUserDefPaperMM.value;
    pRecord->sizInUserDefPaperMM = v;
  }
  if (o.sizInUserDefPaperIN.bSet) {
    const OdmSize32 v = o.sizInUserDefPaperIN.value;
    pRecord->sizInUserDefPaperIN = v;
  }
  if (o.sizOutUserDefPaperMM.bSet) {
    const OdmSize16 v = o.sizOutUserDefPaperMM.value;
    pRecord->sizOutUserDefPaperMM = v;
  }
  if (o.sizOutUserDefPaperIN.bSet) {
    const OdmSize32 v = o.sizOutUserDefPaperIN.value;
    pRecord->sizOutUserDefPaperIN = v;
  }
  ApplySlot(pRecord->nPageLayout, o.nPageLayout);
}

// L of the sheet step's third rule: 1 or 0, -1 for an orientation that is
// neither portrait nor landscape.
int PlainSheetLandscape(const OEMDEV *pRecord, int k) {
  const bool bTurning = k == 1 || k == 3;
  if (pRecord->bLayout && pRecord->nLayoutMode <= 5)
    return pRecord->nOrientation == 1 ? !bTurning : bTurning;
  if (pRecord->nOrientation == 1) return bTurning;
  if (pRecord->nOrientation == 2) return !bTurning;
  return -1;
}

// L of the booklet rule, -1 for another orientation.
int BookletSheetLandscape(const OEMDEV *pRecord, int k) {
  const bool bTurning = k == 1 || k == 3;
  if (pRecord->nOrientation == 1) return !bTurning;
  if (pRecord->nOrientation == 2) return bTurning;
  return -1;
}

void DrawBackground(PaperViewState &v) {
  Prv_TilePicture(v.hdc, kTileId, v.S);
  const OEMDEV *r = v.pRecord;
  if (r->nColorMode != 2 || (r->nOrientation != 1 && r->nOrientation != 2)) return;
  static const int kTwoColorBadges[6] = {9956, 9964, 9960, 9962, 9966, 9958};
  if (r->nSelectTwoColors > 5) return;
  const int nSheetL = v.bBooklet ? BookletSheetLandscape(r, v.k) : PlainSheetLandscape(r, v.k);
  PrvPicture sheet(nSheetL == 1 ? 215 : 213);
  if (!sheet.loaded()) return;
  const int nExtra = (r->nOrientation == 1 && !v.bBooklet && PlainSheetLandscape(r, v.k) == 0) ? 0 : 4;
  const int nHeight = v.S.bottom - v.S.top;
  const int y = v.S.top + kCaptionBand + ((nHeight < 0 ? -nHeight : nHeight) + nExtra - kCaptionBand) / 2;
  Prv_DrawMaskedId(v.hdc, kTwoColorBadges[r->nSelectTwoColors], 15, y);
}

struct SheetChoice {
  int nImage = 0, nMask = 0;
  RECT I = {};
  int L = 0;
};

// The sheet image, its mask, inset and L; nImage 0 when nothing is drawn.
SheetChoice ChooseSheet(const PaperViewState &v) {
  const OEMDEV *r = v.pRecord;
  SheetChoice c;
  const RECT kPlainInset = {0, 0, 4, 4};
  if (v.bBooklet) {
    c.L = BookletSheetLandscape(r, v.k);
    if (c.L < 0) return SheetChoice{};
    c.nImage = c.L ? 215 : 213;
    c.nMask = c.nImage + 1;
    c.I = kPlainInset;
    return c;
  }
  if (Page_IsPosterRecord(r)) {
    // {image, mask} by cut lines and nNup 7..9, portrait then landscape.
    static const int kPoster[2][2][3][2] = {
        {{{9983, 9982}, {9985, 9984}, {9987, 9986}}, {{536, 535}, {538, 537}, {540, 539}}},
        {{{9977, 9976}, {9979, 9978}, {9981, 9980}}, {{530, 529}, {532, 531}, {534, 533}}},
    };
    const int nLand = r->nOrientation == 1 ? 0 : 1;
    const int *pPair = kPoster[nLand][r->nPosterMarginLine ? 1 : 0][r->nNup - 7];
    c.nImage = pPair[0];
    c.nMask = pPair[1];
    c.I = kPlainInset;
    c.L = nLand;
    return c;
  }
  c.L = PlainSheetLandscape(r, v.k);
  if (c.L < 0) return SheetChoice{};
  if (!r->bMusenToji) {
    c.nImage = c.L ? 215 : 213;
    c.nMask = c.nImage + 1;
    c.I = kPlainInset;
    return c;
  }
  const int b = r->nBinding;
  if (c.L) {
    if ((b >= 0 && b <= 7) || b == 11 || (b >= 14 && b <= 17)) {
      c.nImage = 9968;
      c.I = RECT{0, 0, 30, 0};
    }
  } else if (b == 1 || b == 3 || b == 5 || b == 7 || b == 16) {
    c.nImage = 9974;
    c.I = RECT{0, 0, 10, 30};
  } else if (b == 0 || b == 2 || b == 4 || b == 6 || b == 10 || b == 14 || b == 15 || b == 17) {
    c.nImage = 9972;
    c.I = RECT{0, 0, 0, 30};
  }
  c.nMask = c.nImage ? c.nImage + 1 : 0;
  return c;
}

void DrawSheet(PaperViewState &v) {
  const SheetChoice c = ChooseSheet(v);
  v.L = c.L;
  v.B = v.P = RECT{};
  if (!c.nImage) return;
  PrvPicture sheet(c.nImage);
  if (!sheet.loaded()) {
    Prv_Trace("missing %d", c.nImage);
    return;
  }
  const int w = sheet.cx(), h = sheet.cy();
  const int sw = v.S.right - v.S.left, sh = v.S.bottom - v.S.top;
  const int x = v.S.left + ((sw < 0 ? -sw : sw) + c.I.right - w - c.I.left) / 2;
  const int y = v.S.top + kCaptionBand + ((sh < 0 ? -sh : sh) + c.I.bottom - h - c.I.top - kCaptionBand) / 2;
  if (!Prv_DrawMasked(v.hdc, sheet, c.nMask, x, y)) return;
  v.B = RECT{x, y, x + w, y + h};
  v.P = RECT{x + c.I.left, y + c.I.top, x + w - c.I.right, y + h - c.I.bottom};
}

// The content table's column: 1 unless the manual zoom differs from the fit.
int ContentColumn(const PaperViewState &v) {
  if (v.pRecord->bScaleAuto) return 1;
  const int nFit = Odm_CalcFitScale(Ui_GetPublicDevMode(v.pPage), v.pRecord, 0);
  if (v.pRecord->nScale > nFit) return 2;
  if (v.pRecord->nScale < nFit) return 3;
  return 1;
}

int ContentRow(const PaperViewState &v) {
  const OEMDEV *r = v.pRecord;
  int nRow = -1;
  if (r->bLayout) {
    switch (r->nLayoutMode) {
      case 0:
      case 1: nRow = v.L ? 2 : 3; break;
      case 2: nRow = v.L ? 4 : -1; break;
      case 3: nRow = v.L ? 5 : -1; break;
      case 4: nRow = v.L ? -1 : 6; break;
      case 5: nRow = v.L ? -1 : 7; break;
      default: break;
    }
  }
  if (v.bBooklet) nRow = v.L ? 2 : 3;
  if (nRow < 0) nRow = v.L ? 0 : 1;
  return nRow;
}

void DrawContent(const PaperViewState &v) {
  // Rows 0 and 1 by n-up index: {row 0 columns 1..3, row 1 columns 1..3}.
  static const int kColour[6][2][3] = {
      {{219, 247, 231}, {217, 246, 230}}, {{221, 249, 237}, {220, 248, 236}}, {{223, 251, 239}, {222, 250, 238}},
      {{225, 253, 241}, {224, 252, 240}}, {{227, 255, 243}, {226, 254, 242}}, {{229, 258, 245}, {228, 256, 244}},
  };
  static const int kMono[6][2][3] = {
      {{259, 283, 271}, {260, 284, 272}}, {{261, 285, 273}, {262, 286, 274}}, {{263, 287, 275}, {264, 288, 276}},
      {{265, 289, 277}, {266, 290, 278}}, {{267, 291, 279}, {268, 292, 280}}, {{269, 293, 281}, {270, 294, 282}},
  };
  const bool bColour = v.pRecord->nColorMode == 0 || v.pRecord->nColorMode == 2;
  const int k = v.k >= 0 && v.k <= 5 ? v.k : 0;
  const int nRow = ContentRow(v), nColumn = ContentColumn(v);
  const int nId = nRow <= 1 ? (bColour ? kColour : kMono)[k][nRow][nColumn - 1]
                            : 551 + 18 * (6 * (bColour ? 0 : 1) + k) + 3 * (nRow - 2) + (nColumn - 1);
  PrvPicture content(nId);
  const RECT rc = Prv_CentredRect(v.P, content);
  Prv_DrawPicture(v.hdc, content, rc.left, rc.top, Page_IsPosterRecord(v.pRecord) ? SRCAND : SRCCOPY);
}

void DrawFrame(PaperViewState &v) {
  const OEMDEV *r = v.pRecord;
  const bool bTurned = v.bRotated || v.bBooklet;
  PrvPicture frame(bTurned ? (v.L ? 348 : 350) : (v.L ? 295 : 296));
  v.Q = Prv_CentredRect(v.P, frame);
  if ((v.k != 0 && r->bNupBorder_ui && r->bPageBorder == 1) || (v.bBooklet && v.bBookletPrint && r->bBookletBorder))
    Prv_DrawPicture(v.hdc, frame, v.Q.left, v.Q.top, SRCAND);
  if (!r->bNupBorder_ui || v.k < 1 || v.k > 5) return;
  // By n-up index 1..5: turned L = 1, turned L = 0, plain L = 1, plain L = 0.
  static const int kDividers[5][4] = {
      {334, 337, 297, 298}, {339, 340, 299, 300}, {341, 342, 301, 302}, {343, 344, 303, 304}, {345, 346, 305, 306},
  };
  PrvPicture divider(kDividers[v.k - 1][(bTurned ? 0 : 2) + (v.L ? 0 : 1)]);
  const RECT rc = Prv_CentredRect(v.P, divider);
  Prv_DrawPicture(v.hdc, divider, rc.left, rc.top, SRCAND);
}

// Everything but the copy to the target, in the paper view's order.
void DrawSteps(PaperViewState &v) {
  DrawBackground(v);
  DrawSheet(v);
  const OEMDEV *r = v.pRecord;
  const int m = r->nLayoutMode;
  v.bRotated = r->bLayout && (m <= 1 || ((m == 2 || m == 3) && v.L == 1) || ((m == 4 || m == 5) && v.L == 0));
  DrawContent(v);
  if (v.pRecord->bOverlay) Page_DrawOverlayMark(v);
  DrawFrame(v);
  bool bNumbered = false;
  if (v.bBooklet || v.bRotated) bNumbered = Page_DrawSplitNumbers(v);
  if (!bNumbered) Page_DrawPlainNumbers(v);
  const SheetStateForms forms = Ui_ResolvePageContext(v.pPage);
  Page_DrawPaperWatermark(v, forms.pUi != nullptr);
  if (v.bBooklet) Page_DrawBookletEdgeMark(v);
  Page_DrawFinishingMarks(v);
  if (r->nDuplex == 2 || r->nDuplex == 3) Page_DrawDuplexSideMark(v);
  if (v.bBooklet) Page_DrawBookletIcon(v);
  Page_DrawPaperCaption(v);
}

}  // namespace

BOOL Page_IsPosterRecord(const OEMDEV *pRecord) {
  return pRecord->bNup && (pRecord->nNup == 7 || pRecord->nNup == 8 || pRecord->nNup == 9);
}

void Page_DrawPaperView(HDC hdc, const RECT *pItem, PageContext *pPage, int bSnapshot) {
  if (!hdc || !pItem) return;
  OEMDEV *pRecord = bSnapshot ? Ui_GetSnapshotOemDev(pPage) : Ui_GetOemDev(pPage);
  if (!pRecord) return;
  // 1. The overrides go into the record itself for the time of drawing.
  PageWorkArea *pArea = Ui_GetPageWorkArea(pPage);
  std::unique_ptr<OEMDEV> pSaved;
  if (pArea) {
    pSaved.reset(new (std::nothrow) OEMDEV);
    if (pSaved) {
      memcpy(pSaved.get(), pRecord, sizeof(OEMDEV));
      ApplyOverrides(pRecord, pArea->Overrides);
    }
  }
  // 2. The memory context.
  const int cx = pItem->right - pItem->left < 0 ? pItem->left - pItem->right : pItem->right - pItem->left;
  const int cy = pItem->bottom - pItem->top < 0 ? pItem->top - pItem->bottom : pItem->bottom - pItem->top;
  HDC hMem = CreateCompatibleDC(hdc);
  HBITMAP hBitmap = hMem ? CreateCompatibleBitmap(hdc, cx, cy) : nullptr;
  if (hMem && hBitmap) {
    HGDIOBJ hOld = SelectObject(hMem, hBitmap);
    // 3. The steps.
    PaperViewState v = {};
    v.hdc = hMem;
    v.hTarget = hdc;
    v.pPage = pPage;
    v.pRecord = pRecord;
    v.pModel = g_pDeviceModel;
    v.S = RECT{pItem->left + 2, pItem->top + 2, pItem->right - 2, pItem->bottom - 2};
    v.k = Page_GetNupIndex(pRecord);
    v.bBooklet = pRecord->nDuplex == 3;
    v.bBookletPrint = v.pModel && v.pModel->BookletPrint;
    DrawSteps(v);
    Page_DrawSunkenFrame(hMem, pItem);
    Prv_Trace("sunken frame %d,%d,%d,%d", int(pItem->left), int(pItem->top), int(pItem->right), int(pItem->bottom));
    // 4. The picture to the target.
    BitBlt(hdc, 0, 0, cx, cy, hMem, 0, 0, SRCCOPY);
    SelectObject(hMem, hOld);
  }
  // 5. The record as it was.
  if (pSaved) memcpy(pRecord, pSaved.get(), sizeof(OEMDEV));
  if (hBitmap) DeleteObject(hBitmap);
  if (hMem) DeleteDC(hMem);
}
