// The list of installed TrueType font families: nodes kept in enumeration
// order, one per full face name.
#include "watermark/face_list.h"

#include <cstring>

// Names are cut to 64 characters before the duplicate check, so two names that differ only after
// character 64 count as duplicates.
BOOL Wm_AddFace(FaceList *pList, LPCWSTR pszFullName, const LOGFONTW *plf) {
  if (!pList || !pszFullName || !plf) return FALSE;
  WCHAR szName[WM_FACE_NAME_CCH] = {};
  lstrcpynW(szName, pszFullName, WM_FACE_NAME_CCH);
  // A linear scan of the whole list on every add, so the check is exact and case-sensitive.
  for (const FaceNode *p = pList->pHead; p; p = p->pNext)
    if (lstrcmpW(p->szFullName, szName) == 0) return FALSE;
  // GPTR zero-fills the node, so its pNext is already null as the new tail.
  auto *pNode = static_cast<FaceNode *>(GlobalAlloc(GPTR, sizeof(FaceNode)));
  if (!pNode) return FALSE;
  memcpy(pNode->szFullName, szName, sizeof szName);
  pNode->lf = *plf;
  // An empty list has a null tail, and its first node becomes the head as well.
  if (pList->pTail)
    pList->pTail->pNext = pNode;
  else
    pList->pHead = pNode;
  pList->pTail = pNode;
  ++pList->nCount;
  return TRUE;
}

void Wm_FreeFaceList(FaceList *pList) {
  if (!pList) return;
  // pNext is read before GlobalFree because the node's memory is gone afterwards.
  for (FaceNode *p = pList->pHead; p;) {
    FaceNode *pNext = p->pNext;
    GlobalFree(p);
    p = pNext;
  }
  *pList = {};
}

namespace {

int CALLBACK AddTrueTypeFace(const LOGFONTW *plf, const TEXTMETRICW *, DWORD dwFontType, LPARAM lParam) {
  // Returning 1 keeps the enumeration going, so a skipped family does not stop the rest.
  if (!(dwFontType & TRUETYPE_FONTTYPE) || (dwFontType & DEVICE_FONTTYPE)) return 1;
  const WCHAR ch = plf->lfFaceName[0];
  if (ch == u'@' || ch == u'&' || ch == u'$') return 1;
  // For TrueType families the enumeration passes an ENUMLOGFONTW, whose elfFullName is read here.
  const auto *pElf = reinterpret_cast<const ENUMLOGFONTW *>(plf);
  // The extra element stays zero, so the name ends even when elfFullName fills its array.
  WCHAR szFull[LF_FULLFACESIZE + 1] = {};
  memcpy(szFull, pElf->elfFullName, sizeof pElf->elfFullName);
  // The result is ignored: a duplicate full name is simply not added again.
  Wm_AddFace(reinterpret_cast<FaceList *>(lParam), szFull, plf);
  return 1;
}

}  // namespace

void Wm_AddTrueTypeFaces(HDC hdc, FaceList *pList) {
  // A null family name makes GDI report one face per family.
  if (hdc && pList) EnumFontFamiliesW(hdc, nullptr, AddTrueTypeFace, reinterpret_cast<LPARAM>(pList));
}
