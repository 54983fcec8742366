// Finishing marks of the paper view: overlay form, booklet edge and fold,
// binding edge, punch holes, staples, the side a duplex sheet turns on and
// the finishing icon of a booklet, each one picture placed from the sheet's
// rectangles.
#include "page_rules.h"
#include "paper_view.h"
#include "preview_draw.h"

namespace {

RECT Inset1(const RECT &rc) { return RECT{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1}; }

int Abs(int n) { return n < 0 ? -n : n; }

// The binding position with the automatic code resolved.
int BindingPosition(const PaperViewState &v) {
  return Page_GetBindingPosition(v.pModel, v.pRecord->nOrientation, v.pRecord);
}

BOOL BindingEdgeModel(const PaperViewState &v) { return v.pModel && v.pModel->BindingEdge; }

// The picture centred on the rectangle's centre and moved by (dx, dy).
void DrawCentredMoved(HDC hdc, int nImage, const RECT &rc, int dx, int dy, bool bMasked) {
  PrvPicture image(nImage);
  const RECT at = Prv_CentredRect(rc, image);
  if (bMasked) Prv_DrawMasked(hdc, image, nImage + 1, at.left + dx, at.top + dy);
  else Prv_DrawPicture(hdc, image, at.left + dx, at.top + dy, SRCAND);
}

enum Corner { kTopLeft, kTopRight, kBottomLeft };

void DrawAtCorner(HDC hdc, int nImage, const RECT &rc, Corner corner) {
  PrvPicture image(nImage);
  const int x = corner == kTopRight ? rc.right - image.cx() : rc.left;
  const int y = corner == kBottomLeft ? rc.bottom - image.cy() : rc.top;
  Prv_DrawMasked(hdc, image, nImage + 1, x, y);
}

void DrawBindingMark(const PaperViewState &v) {
  const OEMDEV *r = v.pRecord;
  const RECT Pi = Inset1(v.P);
  if (v.bBooklet) {
    const int nImage = v.L ? (r->bBinding ? 11023 : 11063) : (r->bBinding ? 11022 : 11062);
    int dx, dy;
    if (v.L) {
      const bool bRight = v.bBookletPrint ? r->nBookletOrder == 2 : r->nBinding == BINDING_RIGHT;
      dx = bRight ? 4 : -4, dy = -2;
    } else {
      dx = -2, dy = (v.bBookletPrint && r->nBookletOrder == 4) ? 4 : -4;
    }
    DrawCentredMoved(v.hdc, nImage, Pi, dx, dy, false);
    return;
  }
  const bool bThick = r->bBinding != 0;
  if (BindingEdgeModel(v)) {
    int nCode = r->nBinding;
    if (nCode == 10) nCode = v.L ? 2 : 0;
    else if (nCode == 11) nCode = v.L ? 4 : 6;
    if (nCode > 7) return;
    // By code 0..7: thin image, corner (the thick image is 2 above the thin).
    static const int kImages[8] = {437, 437, 433, 433, 445, 445, 441, 441};
    static const Corner kCorners[8] = {kTopLeft, kTopRight, kTopLeft, kBottomLeft,
                                       kTopLeft, kTopRight, kTopLeft, kBottomLeft};
    const bool bFromTenOrEleven = r->nBinding == 10 || r->nBinding == 11;
    DrawAtCorner(v.hdc, kImages[nCode] + (bThick ? 2 : 0), Pi, bFromTenOrEleven ? kTopLeft : kCorners[nCode]);
    return;
  }
  const int nPosition = BindingPosition(v);
  int nImage = 0;
  if (nPosition == BINDING_LEFT || nPosition == BINDING_RIGHT) nImage = v.L ? 445 : 437;
  else if (nPosition == BINDING_TOP) nImage = v.L ? 433 : 441;
  if (!nImage) return;
  DrawAtCorner(v.hdc, nImage + (bThick ? 2 : 0), Pi, r->nBinding == BINDING_RIGHT ? kTopRight : kTopLeft);
}

void DrawPunchMark(const PaperViewState &v) {
  const OEMDEV *r = v.pRecord;
  if (!r->bPunch || v.bBooklet || BindingEdgeModel(v)) return;
  const int nPosition = BindingPosition(v);
  int nFamily = 0;
  switch (nPosition) {
    case 10: nFamily = v.L ? 10008 : 10010; break;
    case 11: nFamily = v.L ? 10020 : 10022; break;
    case BINDING_LEFT:
    case BINDING_RIGHT: nFamily = v.L ? 10022 : 10010; break;
    case BINDING_TOP: nFamily = v.L ? 10008 : 10020; break;
    default: return;
  }
  const bool bHorizontal = nFamily == 10008 || nFamily == 10020;
  const int n = r->nPunchNum;
  int nStep = -1;
  if (bHorizontal) nStep = (n == 1 || n == 6) ? 0 : (n == 2 || n == 9) ? 4 : (n == 3 || n == 12) ? 8 : -1;
  else nStep = (n == 1 || n == 4 || n == 5) ? 0 : (n == 2 || n == 7 || n == 8) ? 4 : (n == 3 || n == 10 || n == 11) ? 8 : -1;
  if (nStep < 0) return;
  // Placed by the binding code; the codes 10 and 11 have no place.
  const int b = r->nBinding;
  if (b != BINDING_AUTO && b != BINDING_LEFT && b != BINDING_RIGHT && b != BINDING_TOP) return;
  DrawAtCorner(v.hdc, nFamily + nStep, Inset1(v.P), b == BINDING_RIGHT ? kTopRight : kTopLeft);
}

void DrawStapleMark(const PaperViewState &v) {
  const OEMDEV *r = v.pRecord;
  if (!(r->bStaple || r->bCenterStapleFold) || r->bMusenToji) return;
  const int nPosition = BindingPosition(v);
  if (v.bBooklet) {
    int nImage = 0;
    if (v.bBookletPrint) {
      nImage = v.L ? (r->nBookletOrder == 2 ? 10006 : 10004) : (r->nBookletOrder == 4 ? 11064 : 10002);
    } else if (v.L) {
      if (nPosition == BINDING_AUTO || nPosition == BINDING_LEFT || nPosition == BINDING_TOP) nImage = 10004;
      else if (nPosition == BINDING_RIGHT) nImage = 10006;
    } else {
      nImage = 10002;
    }
    const int dx = nImage == 10004 ? -4 : nImage == 10006 ? 5 : 0;
    const int dy = nImage == 11064 ? 5 : nImage == 10002 ? -4 : 0;
    if (nImage) DrawCentredMoved(v.hdc, nImage, v.P, dx, dy, true);
    return;
  }
  const RECT Pi = Inset1(v.P);
  const int mode = r->nStapleMode;
  if ((r->bCenterStapleFold && !r->bStaple) || mode == 8) {
    PrvPicture image(v.L ? 10004 : 10002);
    const int x = v.L ? Pi.left + (Pi.right - Pi.left) / 2 - image.cx() / 2 : Pi.left;
    const int y = v.L ? Pi.top : Pi.top + (Pi.bottom - Pi.top) / 2 - image.cy() / 2;
    Prv_DrawMasked(v.hdc, image, image.id() + 1, x, y);
    return;
  }
  int nImage = 0;
  switch (nPosition) {
    case 0:
    case BINDING_AUTO:
    case BINDING_LEFT:
      if (mode == 1 || mode == 3) nImage = v.L ? 9988 : 9990;
      else if (mode == 2 || mode == 5) nImage = v.L ? 10004 : 9998;
      break;
    case 2:
      if (v.L && mode == 4) nImage = 9992;
      break;
    case 5:
    case BINDING_RIGHT:
      if (mode == 1 || mode == 4) nImage = v.L ? 9992 : 9994;
      else if (mode == 2 || mode == 6) nImage = v.L ? 10006 : 10000;
      break;
    case 6:
      if (!v.L && mode == 3) nImage = 9988;
      break;
    case BINDING_TOP:
      if (mode == 1 || mode == 3) nImage = v.L ? 9988 : 9990;
      else if (mode == 2 || mode == 7) nImage = v.L ? 9996 : 10002;
      else if (mode == 4) nImage = v.L ? 9992 : 9994;
      break;
    default: break;
  }
  if (!nImage) return;
  // The places the marks have; a code and mode pair without one draws none.
  Corner corner;
  if (nPosition == BINDING_AUTO || nPosition == BINDING_LEFT) corner = kTopLeft;
  else if (nPosition == BINDING_RIGHT) corner = kTopRight;
  else if (nPosition == BINDING_TOP) corner = (mode == 4 && !v.L) ? kTopRight : kTopLeft;
  else if ((nPosition == 0 || nPosition == 6) && mode == 3) corner = kTopLeft;
  else if ((nPosition == 2 || nPosition == 5) && mode == 4) corner = kTopRight;
  else return;
  DrawAtCorner(v.hdc, nImage, Pi, corner);
}

}  // namespace

void Page_DrawOverlayMark(const PaperViewState &v) {
  const OEMDEV *r = v.pRecord;
  if (!v.bBooklet) {
    DrawCentredMoved(v.hdc, v.L ? 331 : 332, v.P, 0, 0, false);
    return;
  }
  const int W = v.P.right - v.P.left, H = v.P.bottom - v.P.top;
  int dx = 0, dy = 0;
  if (v.L) {
    const bool bRight = v.bBookletPrint ? r->nBookletOrder == 2 : r->nBinding == BINDING_RIGHT;
    dx = bRight ? 4 - W / 4 : W / 4 - 4;
  } else {
    dy = (v.bBookletPrint && r->nBookletOrder == 4) ? 4 - H / 4 : H / 4 - 4;
  }
  DrawCentredMoved(v.hdc, v.L ? 11020 : 11018, v.P, dx, dy, true);
}

void Page_DrawBookletEdgeMark(const PaperViewState &v) {
  const OEMDEV *r = v.pRecord;
  const RECT &B = v.B;
  if (v.L) {
    const bool bMiddle = v.bBookletPrint ? r->nBookletOrder == 2 : r->nBinding == BINDING_RIGHT;
    if (bMiddle) Prv_DrawMaskedId(v.hdc, 11014, B.left + Abs(B.right - B.left) / 2 - 3, B.top - 2);
    else Prv_DrawMaskedId(v.hdc, 11012, B.left, B.top - 2);
  } else if (v.bBookletPrint && r->nBookletOrder == 4) {
    Prv_DrawMaskedId(v.hdc, 11052, B.left - 2, B.top + Abs(B.bottom - B.top) / 2 - 3);
  } else {
    Prv_DrawMaskedId(v.hdc, 11016, B.left - 2, B.top);
  }
}

void Page_DrawFinishingMarks(const PaperViewState &v) {
  if (v.pRecord->bMusenToji) return;
  DrawBindingMark(v);
  DrawPunchMark(v);
  DrawStapleMark(v);
}

void Page_DrawDuplexSideMark(const PaperViewState &v) {
  const OEMDEV *r = v.pRecord;
  int g = -1;
  if (v.bBooklet && v.bBookletPrint) {
    switch (r->nBookletOrder) {
      case 1: g = v.L ? 4 : 0; break;
      case 2: g = v.L ? 5 : 1; break;
      case 3: g = v.L ? 2 : 6; break;
      case 4: g = v.L ? 3 : 7; break;
      default: break;
    }
  } else {
    int b = r->nBinding;
    if (b == BINDING_AUTO) {
      const int nPaper = Dev_GetEffectiveOutPaperSize(v.pModel, r->nPaperSize, r->nOutPaperSize);
      const int nOrientation = Page_GetEffectiveOrientation(v.pModel, r->nOrientation, r);
      b = Page_GetAutoBindingPosition(v.pModel, nPaper, nOrientation, r);
    }
    switch (b) {
      case 10: g = v.L ? 2 : 0; break;
      case 11: g = v.L ? 4 : 6; break;
      case BINDING_LEFT: g = v.L ? 4 : 0; break;
      case BINDING_RIGHT: g = v.L ? 5 : 1; break;
      case BINDING_TOP: g = v.L ? 2 : 6; break;
      default: g = b >= 0 && b <= 7 ? b : -1; break;
    }
  }
  if (g < 0) return;
  struct Mark {
    int nColour, nMono;
    Corner anchor;
    int dx, dy;
  };
  static const Mark kMarks[8] = {
      {425, 11008, kTopRight, 6, -2}, {423, 11006, kTopLeft, -2, -2},  {421, 11004, kBottomLeft, -2, 6},
      {419, 11048, kTopLeft, -2, -4}, {417, 11002, kTopRight, 6, -2}, {415, 11000, kTopLeft, -2, -2},
      {429, 11010, kBottomLeft, -2, 6}, {427, 11050, kTopLeft, -2, -4},
  };
  const Mark &m = kMarks[g];
  PrvPicture image(r->nColorMode == 0 || r->nColorMode == 2 ? m.nColour : m.nMono);
  const int x = (m.anchor == kTopRight ? v.P.right - image.cx() : v.P.left) + m.dx;
  const int y = (m.anchor == kBottomLeft ? v.P.bottom - image.cy() : v.P.top) + m.dy;
  Prv_DrawMasked(v.hdc, image, image.id() + 1, x, y);
}

void Page_DrawBookletIcon(const PaperViewState &v) {
  const OEMDEV *r = v.pRecord;
  int nRow;
  if (v.bBookletPrint) nRow = v.L ? (r->nBookletOrder == 2 ? 1 : 0) : (r->nBookletOrder == 4 ? 3 : 2);
  else nRow = v.L ? (r->nBinding == BINDING_RIGHT ? 1 : 0) : 2;
  int nColumn = 0;
  if ((r->bStaple && r->bFolding) || r->bCenterStapleFold) nColumn = 3;
  else if (r->bStaple) nColumn = 1;
  else if (r->bFolding) nColumn = 2;
  static const int kIcons[4][4] = {
      {11032, 11034, 11036, 11038}, {11040, 11042, 11044, 11046},
      {11024, 11026, 11028, 11030}, {11054, 11056, 11058, 11060},
  };
  Prv_DrawMaskedId(v.hdc, kIcons[nRow][nColumn], 5, v.B.top);
}
