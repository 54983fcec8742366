// Jpeg_EncodeStart, the one export of TAVLIN_J: the call checks, the encoder
// set-up shared by both passes and the segments of the baseline JPEG stream
// around the scan.
//
// The result code of a pass lives in the call's own state: each call
// returns its own code, whatever other threads are encoding at the time.
// The size pass keeps the stream it coded; the encode pass of the same input
// copies it instead of coding the image twice.
#include "ljpeg.h"

#include <cstdlib>

namespace {

// Everything one pass needs: the streams, the encoder state and its tables.
struct JpegPass {
  WORD wResult;
  JpegStream in;
  JpegStream out;
  JpegEncoder enc;
  JpegCodeTable aCodes[4];  // luminance DC, luminance AC, chrominance DC, chrominance AC
  JpegQuantTable aQuant[2];
};

// Enters a segment: a failure from here on reports its stage.
void Stage(JpegPass *pPass, WORD wStage) { pPass->wResult = static_cast<WORD>(JPEG_ERR_BASE | wStage); }

BOOL PutByte(JpegPass *pPass, BYTE b) { return pPass->out.pOps->WriteByte(&pPass->out, b); }
BOOL PutWord(JpegPass *pPass, WORD w) { return pPass->out.pOps->WriteWord(&pPass->out, w); }

BOOL WriteApp0(JpegPass *pPass) {
  static constexpr BYTE kIdentifier[] = {'J', 'F', 'I', 'F', 0, 1, 1, 0};  // then version 1.01, units 0
  if (!PutWord(pPass, 0xFFE0) || !PutWord(pPass, 16)) return FALSE;
  for (BYTE b : kIdentifier)
    if (!PutByte(pPass, b)) return FALSE;
  return PutWord(pPass, 1) && PutWord(pPass, 1) && PutByte(pPass, 0) && PutByte(pPass, 0);
}

// One DHT segment with DC 0 and AC 0, and for colour DC 1 and AC 1.
BOOL WriteDht(JpegPass *pPass, int nComponents) {
  static constexpr BYTE kClassId[4] = {0x00, 0x10, 0x01, 0x11};
  int nTables = nComponents == 1 ? 2 : 4;
  int nLength = 2;
  for (int t = 0; t < nTables; ++t) nLength += 1 + 16 + g_aJpegHuffmanSpecs[t].nSymbols;
  if (!PutWord(pPass, 0xFFC4) || !PutWord(pPass, static_cast<WORD>(nLength))) return FALSE;
  for (int t = 0; t < nTables; ++t) {
    const JpegHuffmanSpec *pSpec = &g_aJpegHuffmanSpecs[t];
    if (!PutByte(pPass, kClassId[t])) return FALSE;
    for (BYTE b : pSpec->abCounts)
      if (!PutByte(pPass, b)) return FALSE;
    for (int i = 0; i < pSpec->nSymbols; ++i)
      if (!PutByte(pPass, pSpec->pbSymbols[i])) return FALSE;
  }
  return TRUE;
}

// The DQT entries in zig-zag order.
BOOL WriteDqt(JpegPass *pPass, int nComponents) {
  int nTables = nComponents == 1 ? 1 : 2;
  if (!PutWord(pPass, 0xFFDB) || !PutWord(pPass, static_cast<WORD>(2 + 65 * nTables))) return FALSE;
  for (int t = 0; t < nTables; ++t) {
    const JpegQuantTable *pTable = &pPass->aQuant[t];
    if (!PutByte(pPass, pTable->bId)) return FALSE;
    for (int k = 0; k < 64; ++k)
      if (!PutByte(pPass, static_cast<BYTE>(pTable->awDivisor[g_abJpegZigzag[k]] / 8))) return FALSE;
  }
  return TRUE;
}

BOOL WriteSof0(JpegPass *pPass) {
  const JpegEncoder *pEnc = &pPass->enc;
  if (!PutWord(pPass, 0xFFC0) || !PutWord(pPass, static_cast<WORD>(8 + 3 * pEnc->nComponents)) || !PutByte(pPass, 8) ||
      !PutWord(pPass, static_cast<WORD>(pEnc->nHeight)) || !PutWord(pPass, static_cast<WORD>(pEnc->nWidth)) ||
      !PutByte(pPass, static_cast<BYTE>(pEnc->nComponents)))
    return FALSE;
  for (int c = 0; c < pEnc->nComponents; ++c) {
    const JpegComponent *pComp = &pEnc->aComp[c];
    if (!PutByte(pPass, pComp->bId) || !PutByte(pPass, static_cast<BYTE>(pComp->bH * 16 + pComp->bV)) ||
        !PutByte(pPass, pComp->pQuant->bId))
      return FALSE;
  }
  return TRUE;
}

BOOL WriteSos(JpegPass *pPass) {
  const JpegEncoder *pEnc = &pPass->enc;
  if (!PutWord(pPass, 0xFFDA) || !PutWord(pPass, static_cast<WORD>(6 + 2 * pEnc->nComponents)) ||
      !PutByte(pPass, static_cast<BYTE>(pEnc->nComponents)))
    return FALSE;
  for (int c = 0; c < pEnc->nComponents; ++c) {
    BYTE bTables = c == 0 ? 0x00 : 0x11;
    if (!PutByte(pPass, pEnc->aComp[c].bId) || !PutByte(pPass, bTables)) return FALSE;
  }
  return PutByte(pPass, 0) && PutByte(pPass, 63) && PutByte(pPass, 0);
}

// Components, units and routines of the image; the block was checked.
void SetUp(JpegPass *pPass, const JpegEncodeParams *pParams) {
  JpegEncoder *pEnc = &pPass->enc;
  BOOL fGrey = pParams->wBitCount == 8;
  for (int t = 0; t < 4; ++t) Jpeg_BuildCodeTable(&g_aJpegHuffmanSpecs[t], &pPass->aCodes[t]);
  Jpeg_BuildQuantTable(0, pParams->bQuality, &pPass->aQuant[0]);
  Jpeg_BuildQuantTable(1, pParams->bQuality, &pPass->aQuant[1]);

  pEnc->nWidth = pParams->nWidth;
  pEnc->nHeight = pParams->nHeight;
  pEnc->nBytesPerPixel = pParams->wBitCount / 8u;
  pEnc->nPitch = (static_cast<uint64_t>(pParams->nWidth) * pParams->wBitCount + 31) / 32 * 4;
  pEnc->nComponents = fGrey ? 1 : 3;
  pEnc->fBlueFirst = pParams->bColorOrder == JPEG_ORDER_BLUE_FIRST;

  BYTE bH = 1, bV = 1;
  if (!fGrey && pParams->bSampling == JPEG_SAMPLING_420) bH = bV = 2;
  if (!fGrey && pParams->bSampling == JPEG_SAMPLING_422) bH = 2;
  pEnc->nMcuWidth = 8u * bH;
  pEnc->nMcuHeight = 8u * bV;
  pEnc->nMcusPerRow = (pEnc->nWidth + pEnc->nMcuWidth - 1) / pEnc->nMcuWidth;
  pEnc->nMcuTotal = static_cast<uint64_t>(pEnc->nMcusPerRow) * ((pEnc->nHeight + pEnc->nMcuHeight - 1) / pEnc->nMcuHeight);

  for (int c = 0; c < pEnc->nComponents; ++c) {
    JpegComponent *pComp = &pEnc->aComp[c];
    pComp->bId = static_cast<BYTE>(c + 1);
    pComp->bH = c == 0 ? bH : 1;
    pComp->bV = c == 0 ? bV : 1;
    pComp->nDcPred = 0;
    pComp->pDc = &pPass->aCodes[c == 0 ? 0 : 2];
    pComp->pAc = &pPass->aCodes[c == 0 ? 1 : 3];
    pComp->pQuant = &pPass->aQuant[c == 0 ? 0 : 1];
  }
  pEnc->pfnFetch = Jpeg_SelectRowFetch(pParams->wBitCount, pParams->bColorOrder);
  pEnc->pfnSubsample = Jpeg_SelectSubsample(fGrey, pParams->bSampling);
  pEnc->pIn = &pPass->in;
  pEnc->pOut = &pPass->out;
}

// SOI, APP0, DHT, DQT, SOF0, SOS, the scan and EOI.
BOOL WriteStream(JpegPass *pPass) {
  int nComponents = pPass->enc.nComponents;
  pPass->in.pOps->SetReadOrder(&pPass->in, 1);
  pPass->out.pOps->SetWriteOrder(&pPass->out, 0);
  Stage(pPass, 0);
  if (!PutWord(pPass, 0xFFD8)) return FALSE;
  Stage(pPass, JPEG_STAGE_APP0);
  if (!WriteApp0(pPass)) return FALSE;
  Stage(pPass, JPEG_STAGE_DHT);
  if (!WriteDht(pPass, nComponents)) return FALSE;
  Stage(pPass, JPEG_STAGE_DQT);
  if (!WriteDqt(pPass, nComponents)) return FALSE;
  Stage(pPass, JPEG_STAGE_SOF0);
  if (!WriteSof0(pPass)) return FALSE;
  Stage(pPass, JPEG_STAGE_SCAN);
  if (!WriteSos(pPass) || !Jpeg_EncodeScanOnPath(&pPass->enc)) return FALSE;
  Stage(pPass, 0);
  return PutWord(pPass, 0xFFD9);
}

// The checks of a call, in order; 0 when the block can be coded.
WORD CheckCall(const JpegEncodeParams *pParams, BYTE bMode) {
  if (!pParams) return JPEG_ERR_ARGUMENT;
  // The frame header holds width and height in 16 bits.
  if (pParams->nWidth == 0 || pParams->nHeight == 0 || pParams->nWidth > 0xFFFF || pParams->nHeight > 0xFFFF)
    return JPEG_ERR_DIMENSION;
  if (pParams->bQuality == 0 || pParams->bQuality > 100) return JPEG_ERR_ARGUMENT;
  if (pParams->bSampling > JPEG_SAMPLING_444) return JPEG_ERR_ARGUMENT;
  switch (pParams->wBitCount) {
    case 8: case 16: case 24: case 32: break;
    default: return JPEG_ERR_BIT_COUNT;
  }
  if (bMode != JPEG_MODE_SIZE && bMode != JPEG_MODE_ENCODE) return JPEG_ERR_ARGUMENT;
  return JPEG_OK;
}

}  // namespace

WORD Jpeg_EncodeStart(JpegEncodeParams *pParams, BYTE bMode) {
  WORD wCheck = CheckCall(pParams, bMode);
  if (wCheck != JPEG_OK) return wCheck;

  BOOL fWrite = bMode == JPEG_MODE_ENCODE;
  // The encode pass of the input a size pass just coded copies its stream.
  uint64_t cbKept = 0;
  if (fWrite && Jpeg_TakeKeptStream(pParams, pParams->pOutput, pParams->cbOutput, &cbKept)) {
    pParams->cbOutput = static_cast<uint32_t>(cbKept);
    return JPEG_OK;
  }

  JpegPass pass{};
  pass.wResult = JPEG_ERR_BASE;
  Jpeg_OpenMemoryStream(&pass.in, pParams->pInput, nullptr, pParams->cbInput, &pass.wResult);
  if (fWrite)
    Jpeg_OpenMemoryStream(&pass.out, nullptr, pParams->pOutput, pParams->cbOutput, &pass.wResult);
  else  // a quarter of the input is room for all but the noisiest pictures; more is added as needed
    Jpeg_OpenKeepingStream(&pass.out, pParams->cbInput / 4 + 4096, &pass.wResult);
  pass.enc.fWrite = fWrite;
  SetUp(&pass, pParams);
  // The size pass recognises its input by a digest taken as the lines are
  // coded (the reference path codes without it, and the digest is taken
  // after).
  JpegDigest digest;
  if (!fWrite) {
    Jpeg_DigestStart(&digest);
    pass.enc.pDigest = &digest;
  }

  BOOL fDone = WriteStream(&pass);
  uint64_t nLength = Jpeg_StreamLength(&pass.out);
  // A count that cbOutput cannot hold could never be allocated and written.
  if (fDone && nLength > UINT32_MAX) {
    pass.wResult = JPEG_ERR_BASE | JPEG_FLAG_BOUND;
    fDone = FALSE;
  }
  BYTE *pbKept = Jpeg_TakeKeptBytes(&pass.out);
  JpegInputKey key;
  BOOL fKeyed = FALSE;
  if (fDone && pbKept) {
    if (pass.enc.fDigested) {
      Jpeg_InputKeyOfDigest(pParams, &digest, &key);
      fKeyed = TRUE;
    } else {
      fKeyed = Jpeg_InputKey(pParams, &key);
    }
  }
  if (fKeyed)
    Jpeg_KeepStream(&key, pbKept, nLength);
  else
    free(pbKept);
  if (!fDone) {
    pParams->cbOutput = 0;
    return pass.wResult;
  }
  pParams->cbOutput = static_cast<uint32_t>(nLength);
  return JPEG_OK;
}
