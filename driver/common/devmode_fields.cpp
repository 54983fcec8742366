#include "devmode_fields.h"

#include <cstddef>
#include <cstring>

namespace {

struct PublicFieldEnd {
  DWORD dwBit;
  size_t cbEnd;  // the field's end offset
};

constexpr PublicFieldEnd kFieldEnds[] = {
    {DM_ORIENTATION, offsetof(DEVMODEW, dmOrientation) + 2},
    {DM_PAPERSIZE, offsetof(DEVMODEW, dmPaperSize) + 2},
    {DM_PAPERLENGTH, offsetof(DEVMODEW, dmPaperLength) + 2},
    {DM_PAPERWIDTH, offsetof(DEVMODEW, dmPaperWidth) + 2},
    {DM_SCALE, offsetof(DEVMODEW, dmScale) + 2},
    {DM_COPIES, offsetof(DEVMODEW, dmCopies) + 2},
    {DM_DEFAULTSOURCE, offsetof(DEVMODEW, dmDefaultSource) + 2},
    {DM_PRINTQUALITY, offsetof(DEVMODEW, dmPrintQuality) + 2},
    {DM_COLOR, offsetof(DEVMODEW, dmColor) + 2},
    {DM_DUPLEX, offsetof(DEVMODEW, dmDuplex) + 2},
    {DM_YRESOLUTION, offsetof(DEVMODEW, dmYResolution) + 2},
    {DM_TTOPTION, offsetof(DEVMODEW, dmTTOption) + 2},
    {DM_COLLATE, offsetof(DEVMODEW, dmCollate) + 2},
    {DM_FORMNAME, offsetof(DEVMODEW, dmFormName) + sizeof(DEVMODEW::dmFormName)},
    {DM_NUP, offsetof(DEVMODEW, dmNup) + 4},
    {DM_ICMMETHOD, offsetof(DEVMODEW, dmICMMethod) + 4},
    {DM_ICMINTENT, offsetof(DEVMODEW, dmICMIntent) + 4},
    {DM_MEDIATYPE, offsetof(DEVMODEW, dmMediaType) + 4},
    {DM_DITHERTYPE, offsetof(DEVMODEW, dmDitherType) + 4},
};
constexpr size_t kFieldsEnd = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);

}  // namespace

BOOL Dm_CopyPublicFields(const DEVMODEW *pIn, DEVMODEW *pOut) {
  if (!pOut) return FALSE;
  memset(pOut, 0, sizeof(*pOut));
  if (!pIn) return FALSE;
  // dmSize itself lies within the fixed head every DEVMODE has.
  size_t cb = pIn->dmSize < sizeof(DEVMODEW) ? pIn->dmSize : sizeof(DEVMODEW);
  if (cb < kFieldsEnd) return FALSE;
  memcpy(pOut, pIn, cb);
  for (const PublicFieldEnd &f : kFieldEnds)
    if (f.cbEnd > cb) pOut->dmFields &= ~f.dwBit;
  return TRUE;
}

void Odm_MergeDmColor(OEMDEV *pRecord, short dmColor, BOOL bMonoOnly) {
  if (!pRecord) return;
  if (dmColor == DMCOLOR_MONOCHROME)
    pRecord->nColorMode = 1;
  else if (dmColor == DMCOLOR_COLOR && pRecord->nColorMode == 1 && !bMonoOnly)
    pRecord->nColorMode = 0;
}

short Odm_DmColorOf(const DeviceModel *pModel, const OEMDEV *pRecord) {
  const BOOL bGrey = (pModel && pModel->DmColor == 2) || (pRecord && pRecord->nColorMode == 1);
  return bGrey ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
}

void Odm_MergeDmScale(OEMDEV *pRecord, short dmScale) {
  if (!pRecord || dmScale < OEMDEV_SCALE_MIN || dmScale > OEMDEV_SCALE_MAX) return;
  if (dmScale == 100 && pRecord->bScaleAuto) return;
  pRecord->bScaleAuto = 0;
  pRecord->nScale = dmScale;
}

short Odm_DmScaleOf(const OEMDEV *pRecord) {
  if (!pRecord || pRecord->bScaleAuto || pRecord->nScale < OEMDEV_SCALE_MIN || pRecord->nScale > OEMDEV_SCALE_MAX) return 100;
  return pRecord->nScale;
}
