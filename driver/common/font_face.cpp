/*
 * Finds an installed TrueType font by face name. Odm_FindFontFace fills an OdmFontFaceSearch and
 * enumerates the device context's families of that face through EnumFontFamiliesExW, passing the
 * record's address as the LPARAM. Odm_FontFaceEnumProc writes the first acceptable font into that
 * same record and stops the enumeration.
 */
#include "font_face.h"

#include <win/wcrt.h>

int CALLBACK Odm_FontFaceEnumProc(const LOGFONTW *plf, const TEXTMETRICW *, DWORD dwFontType, LPARAM lParam) {
  auto *pSearch = reinterpret_cast<OdmFontFaceSearch *>(lParam);
  if (!plf || !pSearch) return 0;
  if (!(dwFontType & TRUETYPE_FONTTYPE)) return 1;
  if (wcsncmp(plf->lfFaceName, pSearch->szFaceName, LF_FACESIZE) != 0) return 1;
  if (pSearch->bMatchItalic && (plf->lfItalic != 0) != (pSearch->bItalic != 0)) return 1;
  pSearch->lfFound = *plf;
  pSearch->bFound = TRUE;
  return 0;
}

BOOL Odm_FindFontFace(HDC hdc, LPVOID, LPCWSTR pszFaceName, BOOL bItalic, LOGFONTW *plf) {
  if (!hdc || !pszFaceName || !*pszFaceName || !plf) return FALSE;

  OdmFontFaceSearch search = {};
  wcsncpy_s(search.szFaceName, LF_FACESIZE, pszFaceName, _TRUNCATE);
  search.bItalic = bItalic;

  LOGFONTW lfWanted = {};
  lfWanted.lfCharSet = DEFAULT_CHARSET;
  wcsncpy_s(lfWanted.lfFaceName, LF_FACESIZE, search.szFaceName, _TRUNCATE);

  // First pass: the italic state asked for; second pass: either state.
  for (BOOL bMatchItalic : {TRUE, FALSE}) {
    search.bMatchItalic = bMatchItalic;
    EnumFontFamiliesExW(hdc, &lfWanted, Odm_FontFaceEnumProc, reinterpret_cast<LPARAM>(&search), 0);
    // bFound stays set across passes, so the either-state pass runs only when the first pass found
    // nothing.
    if (search.bFound) break;
  }
  if (!search.bFound) return FALSE;

  *plf = search.lfFound;
  // The found font's own width and weight are dropped. lfItalic follows the request even when the
  // second pass accepted a font of the other state.
  plf->lfWidth = 0;
  plf->lfWeight = FW_DONTCARE;
  plf->lfItalic = bItalic ? 1 : 0;
  return TRUE;
}
