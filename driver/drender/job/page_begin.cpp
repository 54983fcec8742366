// BeginPage with the page's media selection, and EndPage.
// The media, paper and duplex attributes of BeginPage come from the job's settings.
#include "job/page_begin.h"

#include <cstring>
#include <initializer_list>

#include "drender.h"
#include "job/job_framing.h"
#include "imposition/page_capture.h"
#include "job/model_queries.h"
#include "pdev.h"
#include "output/spool_output.h"
#include "output/xl_output.h"

namespace {

struct XlName {
  const char *pszName;
  BYTE value;
};

// MediaSource values; the first row is also the default.
constexpr XlName kMediaSources[] = {
    {"eAutoSelect", 1},    {"eManualFeed", 2},   {"eMultiPurposeTray", 3}, {"eUpperCassette", 4},
    {"eLowerCassette", 5}, {"eEnvelopeTray", 6}, {"eThirdCassette", 7},    {"eTray5", 255},
};

// MediaSize values.
constexpr XlName kMediaSizes[] = {
    {"eLetterPaper", 0},     {"eLegalPaper", 1},        {"eA4Paper", 2},           {"eExecPaper", 3},
    {"eLedgerPaper", 4},     {"eA3Paper", 5},           {"eCOM10Envelope", 6},     {"eMonarchEnvelope", 7},
    {"eC5Envelope", 8},      {"eDLEnvelope", 9},        {"eJB4Paper", 10},         {"eJB5Paper", 11},
    {"eB5Envelope", 12},     {"eJPostcard", 14},        {"eJDoublePostcard", 15},  {"eA5Paper", 16},
    {"eA6Paper", 17},        {"eJB6Paper", 18},         {"JIS16K", 20},            {"JISExec", 21},
    {"e4x6inchPaper", 42},   {"e11x14inchPaper", 70},   {"eDK8Paper", 140},        {"eYoukei4Paper", 151},
    {"eA3WidePaper", 185},   {"eSPFolio", 195},         {"eEnvelopeChou3", 196},   {"eEnvelopeChou4", 197},
    {"eKAI_32", 198},        {"eKAI_16", 199},          {"eKAI_8", 200},           {"eC6Envelope", 202},
    {"eISOB5Paper", 226},    {"eStatementPaper", 232},  {"eFolioPaper", 233},      {"eFoolscapPaper", 234},
    {"eQuartoPaper", 235},   {"eUSGovtLetterPaper", 239}, {"e12x18inchPaper", 246},
};
static_assert(sizeof(kMediaSizes) / sizeof(kMediaSizes[0]) == 39);

template <size_t N>
const XlName *FindName(const XlName (&table)[N], const char *pszText) {
  for (const XlName &row : table)
    if (strcmp(row.pszName, pszText) == 0) return &row;
  return nullptr;
}

constexpr int kAutoTray = 7;          // "InTrayAuto"
constexpr int kFirstTray = 257;       // "InTray1"; the ten per-tray entries follow in tray order
constexpr int kUserDefinedPaper = 256;

void Emit(PDEV *pPdev, std::initializer_list<BYTE> bytes) {
  WriteOutput(pPdev, bytes.begin(), static_cast<DWORD>(bytes.size()));
}

BYTE Lo(uint32_t v) { return static_cast<BYTE>(v); }
BYTE Hi(uint32_t v) { return static_cast<BYTE>(v >> 8); }

// How a value row's text is to be used.
enum class RowKind { None, Numeric, VendorUnique, Name };

struct ResolvedRow {
  RowKind kind = RowKind::None;
  const char *pszText = nullptr;
};

BOOL IsDigitsOnly(const char *pszText) {
  for (const char *p = pszText; *p; ++p)
    if (*p < '0' || *p > '9') return FALSE;
  return TRUE;
}

// Classifies the row named pszRowName of an entry; a vendor-unique text is
// written at once.
ResolvedRow ResolveRow(PDEV *pPdev, const CommandValueRow *pRows, const char *pszRowName) {
  ResolvedRow r;
  if (!pRows || !pszRowName) return r;
  const int i = Xl_FindValueRow(pRows, pszRowName);
  if (i < 0) return r;
  r.pszText = pRows[i].szText;
  if (IsDigitsOnly(r.pszText)) {
    r.kind = RowKind::Numeric;
  } else if (Xl_IsVendorUniqueText(r.pszText)) {
    Xl_WriteVendorUnique(pPdev, r.pszText);
    r.kind = RowKind::VendorUnique;
  } else {
    r.kind = RowKind::Name;
  }
  return r;
}

template <typename Row>
const Row *FindRowByValue(const Row *pList, int nValue) {
  if (!pList) return nullptr;
  for (; pList->szKey[0]; ++pList)
    if (pList->nValue == nValue) return pList;
  return nullptr;
}

// A copy of the row key as a terminated name.
void CopyKey(char *pszDest, const char *pszKey, size_t cbKey) {
  const size_t n = strnlen(pszKey, cbKey < CMD_NAME_SIZE ? cbKey : CMD_NAME_SIZE - 1);
  memcpy(pszDest, pszKey, n);
  pszDest[n] = 0;
}

// The job's settings record with a page's snapshot applied.
void RecordForSnapshot(const PDEV *pPdev, const PageSettingsSnapshot *pSnapshot, OEMDEV *pRecord) {
  memcpy(pRecord, &pPdev->Settings.DriverDM.OemDev, sizeof(OEMDEV));
  Imp_ApplyPageSettings(pRecord, pSnapshot);
}


// A special output size (a paper the model has no sheet for) prints on the
// model's default paper.
void SubstituteDefaultPaper(const DeviceModel *pModel, PageSettingsSnapshot *s) {
  if (s->nOutPaperSize != 357 || !Dev_IsSpecialOutputSize(pModel, s->nPaperSize)) return;
  const int16_t nDefault = g_Drender.nDefaultPaperId;
  if (nDefault == -1) return;
  const PaperSizeRow *pRow = FindRowByValue(pModel->PaperSizeList, nDefault);
  s->nPaperSize = nDefault;
  if (pRow) {
    s->nPaperWidth = static_cast<int16_t>(pRow->nWidth);
    s->nPaperLength = static_cast<int16_t>(pRow->nLength);
  }
}

}  // namespace

const CommandValueRow *Xl_FindBeginPageEntry(LPCSTR pszName, const PDEV *pPdev) {
  if (!pszName || !pPdev) return nullptr;
  const CommandTemplateEntry *pEntry = pPdev->pBeginPageTemplates;
  if (!pEntry) return nullptr;
  for (; pEntry->szName[0]; ++pEntry)
    if (strcmp(pEntry->szName, pszName) == 0) return pEntry->pRows;
  return nullptr;
}

int Xl_FindValueRow(const CommandValueRow *pRows, LPCSTR pszName) {
  if (!pRows || !pszName) return -1;
  for (int i = 0; pRows[i].szName[0]; ++i)
    if (strcmp(pRows[i].szName, pszName) == 0) return i;
  return -1;
}

int Xl_IsVendorUniqueText(LPCSTR pszText) {
  return pszText && strnlen(pszText, 4) == 4 && strncmp(pszText, "VDU/", 4) == 0;
}

uint32_t Xl_DecimalTextToUInt(LPCSTR pszText) {
  if (!pszText) return 0;
  uint32_t nSum = 0, nPlace = 1;
  for (size_t i = strlen(pszText); i > 0; --i) {
    const unsigned nDigit = static_cast<BYTE>(pszText[i - 1]) & 0x0F;
    if (nDigit <= 9) nSum += nDigit * nPlace;
    nPlace *= 10;
  }
  return nSum;
}

void Xl_WriteVendorUnique(PDEV *pPdev, LPCSTR pszText) {
  if (!Xl_IsVendorUniqueText(pszText)) return;
  const char *p = pszText + 4;
  while (*p) {
    const char *pUnderscore = strchr(p, '_');
    if (!pUnderscore) break;
    const char *pSlash = strchr(pUnderscore + 1, '/');
    if (!pSlash) break;
    // A type has at most three digits and a value at most 31 characters.
    char szType[4] = {}, szValue[32] = {};
    const size_t cchType = static_cast<size_t>(pUnderscore - p);
    const size_t cchValue = static_cast<size_t>(pSlash - pUnderscore - 1);
    memcpy(szType, p, cchType < 3 ? cchType : 3);
    memcpy(szValue, pUnderscore + 1, cchValue < 31 ? cchValue : 31);
    switch (Xl_DecimalTextToUInt(szType)) {
      case 194: {
        const uint32_t v = Xl_DecimalTextToUInt(szValue);
        Emit(pPdev, {0xC2, Lo(v), Hi(v), Lo(v >> 16), Lo(v >> 24)});
        break;
      }
      case 200: {
        const uint16_t n = static_cast<uint16_t>(strlen(szValue));
        Emit(pPdev, {0xC8, 0xC1, Lo(n), Hi(n)});
        WriteOutput(pPdev, szValue, n);
        break;
      }
      case 248:
        Emit(pPdev, {0xF8, Lo(Xl_DecimalTextToUInt(szValue))});
        break;
      default:
        break;
    }
    p = pSlash + 1;
  }
  Emit(pPdev, {0x46});
}

void Xl_WriteBeginPageForSettings(PDEV *pPdev) {
  PageSettingsSnapshot snapshot;
  Imp_SnapshotPageSettings(pPdev, &snapshot);
  Xl_WriteBeginPage(pPdev, &snapshot);
}

BOOL Xl_IsBackSideNext(const PDEV *pPdev) { return ((pPdev->nSideCounter + pPdev->nPaperSideShift) & 1) != 0; }

void Xl_FinishSheetCopies(PDEV *pPdev) {
  if (!pPdev || !pPdev->pSheetRecord) return;
  if (Xl_IsBackSideNext(pPdev)) {
    Xl_WriteBeginPageForSettings(pPdev);
    Xl_WriteEndPage(pPdev, static_cast<uint16_t>(Xl_PageCopyCount(pPdev)));
  }
  const int nCopies = pPdev->nSheetCopies;
  pPdev->nSheetCopies = 0;
  Out_RepeatRecording(pPdev, nCopies - 1);
}

void Xl_WriteBeginPage(PDEV *pPdev, PageSettingsSnapshot *s) {
  if (!pPdev || !s) return;
  const DeviceModel *pModel = g_Drender.pModel;
  // A new sheet: the one recorded before it goes out in its other copies, and
  // a two-sided sheet of uncollated copies is recorded, its fonts downloaded
  // afresh.
  if (!Xl_IsBackSideNext(pPdev)) {
    Xl_FinishSheetCopies(pPdev);
    const unsigned nCopies = Xl_PageCopyCount(pPdev);
    if (nCopies > 1 && pPdev->nPageCopiesOverride == 0 && !pPdev->bCaptureMode &&
        (!pPdev->pJobStore || Imp_ReplayRecordsSheetCopies(pPdev)) && s->nDuplex != 1 &&
        Dev_PageFitsDuplex(pPdev, s)) {
      Xl_PurgeDownloadedFonts(pPdev);
      if (Out_StartRecording(pPdev)) pPdev->nSheetCopies = static_cast<int32_t>(nCopies);
    }
  }
  const CommandValueRow *pMediaEntry = Xl_FindBeginPageEntry("BP_MediaType", pPdev);
  const CommandValueRow *pDuplexEntry = Xl_FindBeginPageEntry("BP_DoubleSides", pPdev);

  if (pModel) SubstituteDefaultPaper(pModel, s);

  // The output paper: its row, code and size.
  OEMDEV record;
  RecordForSnapshot(pPdev, s, &record);
  char szPaperName[DEV_PAPER_NAME_SIZE] = {};
  int32_t nPaperCode = 0;
  PaperGeometry paper{};
  const BOOL bHavePaper = Dev_GetOutputPaperEntry(pModel, &record, szPaperName, &nPaperCode, &paper, nullptr);

  // The media type follows the tray when the model details media per tray.
  if (pModel && pModel->MediaTypeDetail) {
    const OEMDEV &job = pPdev->Settings.DriverDM.OemDev;
    const int nTray = s->nDefaultSource;
    if (nTray == kAutoTray) {
      s->nMediaType = job.PTInfoAuto.nPaperType2;
    } else if (nTray >= kFirstTray && nTray < kFirstTray + ODM_TRAY_ENTRIES) {
      s->nMediaType = job.PTInfoEach[nTray - kFirstTray].nPaperType2;
    }
  }

  // The value rows, in the order tray, output paper, media type; their
  // vendor-unique texts are written now.
  ResolvedRow tray, outPaper, media;
  const InTrayRow *pTrayRow = nullptr;
  const OptionTextRow *pMediaRow = nullptr;
  if (pPdev->pBeginPageTemplates && pPdev->pBeginPageTemplates[0].szName[0] && pModel) {
    char szName[CMD_NAME_SIZE];
    pTrayRow = FindRowByValue(pModel->InTrayList, s->nDefaultSource);
    if (pTrayRow) {
      CopyKey(szName, pTrayRow->szKey, sizeof(pTrayRow->szKey));
      tray = ResolveRow(pPdev, Xl_FindBeginPageEntry("BP_InTray", pPdev), szName);
    }
    if (bHavePaper && szPaperName[0])
      outPaper = ResolveRow(pPdev, Xl_FindBeginPageEntry("BP_OutPaperSize", pPdev), szPaperName);
    if (pMediaEntry) {
      pMediaRow = FindRowByValue(pModel->MediaTypeList, s->nMediaType);
      if (pMediaRow) {
        CopyKey(szName, pMediaRow->szKey, sizeof(pMediaRow->szKey));
        media = ResolveRow(pPdev, pMediaEntry, szName);
      }
    }
  }

  // MediaSource, when the tray changes.
  if (s->nDefaultSource != pPdev->nLastMediaSource) {
    pPdev->nLastMediaSource = s->nDefaultSource;
    BYTE nSource = kMediaSources[0].value;
    if (tray.kind == RowKind::Numeric) {
      nSource = Lo(Xl_DecimalTextToUInt(tray.pszText));
    } else if (tray.kind == RowKind::Name) {
      if (const XlName *pName = FindName(kMediaSources, tray.pszText)) nSource = pName->value;
    }
    Emit(pPdev, {0xC0, nSource, 0xF8, 0x26});
  }

  // Orientation, on every page.
  const BOOL bPortrait = s->nOrientation == 1;
  const BYTE nOrientation = bPortrait ? (s->bRotate180 ? 2 : 0) : (s->bRotate180 ? 3 : 1);
  Emit(pPdev, {0xC0, nOrientation, 0xF8, 0x28});
  pPdev->nLastOrientation = s->nOrientation;

  // The paper size, on every page: a named or numbered size, else the
  // custom size in 0.1 mm.
  BOOL bSizeWritten = FALSE;
  if (nPaperCode != kUserDefinedPaper) {
    if (outPaper.kind == RowKind::Numeric) {
      Emit(pPdev, {0xC0, Lo(Xl_DecimalTextToUInt(outPaper.pszText)), 0xF8, 0x25});
      bSizeWritten = TRUE;
    } else if (outPaper.kind == RowKind::Name) {
      if (const XlName *pName = FindName(kMediaSizes, outPaper.pszText)) {
        Emit(pPdev, {0xC0, pName->value, 0xF8, 0x25});
        bSizeWritten = TRUE;
      }
    }
  }
  if (!bSizeWritten) {
    const uint32_t w = static_cast<uint32_t>(paper.nWidth), h = static_cast<uint32_t>(paper.nLength);
    Emit(pPdev, {0xC0, 0x02, 0xF8, 0x30, 0xD1, Lo(w), Hi(w), Lo(h), Hi(h), 0xF8, 0x2F});
  }

  // MediaType, when the media type changes.
  if (s->nMediaType != pPdev->nLastMediaType) {
    pPdev->nLastMediaType = s->nMediaType;
    if (media.kind == RowKind::Name) {
      const uint16_t n = static_cast<uint16_t>(strnlen(media.pszText, CMD_TEXT_SIZE));
      Emit(pPdev, {0xC8, 0xC1, Lo(n), Hi(n)});
      WriteOutput(pPdev, media.pszText, n);
      Emit(pPdev, {0xF8, 0x27});
    }
  }

  // Simplex or duplex, when it changes and the device names duplex. A change
  // of the binding edge, or of the mode that names it for the page's
  // orientation, is a change too: what was written is kept as 1 for simplex,
  // else 2 + the mode + 2 for long-edge binding.
  const uint8_t d = s->nDuplex;
  if (Dev_PageFitsDuplex(pPdev, s)) {
    pPdev->nLastPageDuplex = d;
    const BOOL bLongEdge = d != 1 && Dev_IsDuplexVertical(pModel, s->nOrientation, &record) != 0;
    const BYTE nMode = bPortrait ? (bLongEdge ? 1 : 0) : (bLongEdge ? 0 : 1);
    const uint8_t nWritten = d == 1 ? 1 : uint8_t(2 + nMode + (bLongEdge ? 2 : 0));
    if (nWritten != pPdev->nLastWrittenDuplex) {
      pPdev->nLastWrittenDuplex = nWritten;
      if (pDuplexEntry) {
        if (d == 1) Emit(pPdev, {0xC0, 0x00, 0xF8, 0x34});
        else Emit(pPdev, {0xC0, nMode, 0xF8, 0x35});
      }
    }
  } else {
    pPdev->nLastPageDuplex = 1;
    pPdev->nLastWrittenDuplex = 1;
    if (pDuplexEntry) Emit(pPdev, {0xC0, 0x00, 0xF8, 0x34});
  }

  Emit(pPdev, {0x43});
}

void Xl_WriteEndPage(PDEV *pPdev, uint16_t nCopies) {
  if (!pPdev) return;
  const int32_t n = pPdev->nSideCounter;
  int32_t nSides = 1;
  PageSettingsSnapshot current;
  Imp_SnapshotPageSettings(pPdev, &current);
  if (pPdev->nLastPageDuplex == 1 || !Dev_PageFitsDuplex(pPdev, &current)) {
    // A simplex page takes a whole sheet; a half-used sheet is finished first.
    nSides = (n % 2 == 0) ? 2 : 3;
  } else if (pPdev->bSettingsChanged) {
    nSides = (n % 2 != 0) ? 1 : 2;
  }
  pPdev->nCopySideCounter += nSides * nCopies;
  pPdev->nSideCounter += nSides;
  if (nSides != 1) pPdev->nPaperSideShift = 0;  // the sheet is done on paper as in the counter
  pPdev->nLastPageCopies = static_cast<int16_t>(nCopies);
  const uint16_t p = pPdev->pSheetRecord          ? uint16_t(1)
                     : pPdev->nPageCopiesOverride ? static_cast<uint16_t>(pPdev->nPageCopiesOverride)
                                                  : nCopies;
  Emit(pPdev, {0xC1, Lo(p), Hi(p), 0xF8, 0x31, 0x44});
}
