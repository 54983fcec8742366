// The list of installed TrueType font families that the Font Setting
// dialog and the Stamp/Composition page's watermark dialog offer: one node
// per full face name, in enumeration order.
#pragma once

#include <win/windows.h>
#include <win/wingdi.h>

#define WM_FACE_NAME_CCH 65
struct FaceNode {
  FaceNode *pNext;
  WCHAR szFullName[WM_FACE_NAME_CCH];
  LOGFONTW lf;
};
struct FaceList {
  FaceNode *pHead;
  FaceNode *pTail;
  int nCount;
};

// Appends a node {full name (at most 64 characters), LOGFONTW} unless a node
// with the same full name (exact comparison, case included) is there. FALSE
// when it was there, or for a null argument or no memory.
BOOL Wm_AddFace(FaceList *pList, LPCWSTR pszFullName, const LOGFONTW *plf);
// Frees every node; the list is empty afterwards.
void Wm_FreeFaceList(FaceList *pList);
// Adds every font family of the device context that is a TrueType font and
// not a device font, and whose face name begins with neither "@" (a vertical
// font), "&" nor "$".
void Wm_AddTrueTypeFaces(HDC hdc, FaceList *pList);
