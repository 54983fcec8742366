// The job value producers: the text conversions, the printing user's and the
// host's names, paper and media names, stamp and perfect-binding parameter
// lists, chapter pages and the interim input controls.
#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

#include <win/wcrt.h>
#include <win/winspool.h>

#include "crypt_text.h"
#include "device_lists.h"
#include "drender.h"
#include "inter_sheet.h"
#include "job/job_values.h"
#include "job/model_queries.h"
#include "pdev.h"
#include "job/template_expand.h"
#include "text_fields.h"
#include "xdt_reader.h"

namespace {

const OEMDEV &Odm(const PDEV *pPdev) { return pPdev->Settings.DriverDM.OemDev; }

int Emit(const JobValueRequest &request, LPCSTR pszText, char *pszValue) {
  return Job_EmitValueText(pszText, request.bUtf8, pszValue, request.cbMax);
}

// Formats into a local buffer, then delivers it.
template <typename... Args>
int EmitFormat(const JobValueRequest &request, char *pszValue, const char *pszFormat, Args... args) {
  char szText[128];
  snprintf(szText, sizeof szText, pszFormat, args...);
  return Emit(request, szText, pszValue);
}

// The first row of a list with the value, walking up to its empty end row;
// null when none has it.
template <typename Row>
const Row *FindRow(const Row *pList, int nValue) {
  if (pList == nullptr) return nullptr;
  for (; pList->szKey[0]; ++pList)
    if (pList->nValue == nValue) return pList;
  return nullptr;
}

// The device text of the row with the value; pszNone when no row has it.
template <typename Row>
void RowText(const Row *pList, int nValue, const char *pszNone, char (&szText)[129]) {
  const Row *pRow = FindRow(pList, nValue);
  if (pRow) Str_CopyFixed(szText, sizeof szText, pRow->szDeviceText, sizeof pRow->szDeviceText);
  else Str_CopyAnsi(szText, sizeof szText, pszNone);
}

// Media of the document tray: the value of the tray's entry (the automatic
// tray's, or the PTInfoEach entry of the tray). FALSE when the tray has no
// entry.
enum TrayMedia { kMediaType, kMediaWeight, kMediaColor };
int TrayMediaValue(const TrayPaperInfo &info, TrayMedia what) {
  return what == kMediaType ? info.nPaperType2 : what == kMediaWeight ? info.nPaperWeight : info.nPaperColor;
}
BOOL DocumentTrayMedia(const OEMDEV &o, TrayMedia what, int *pnValue) {
  const int nTray = o.nDefaultSource;
  if (nTray == InputTrayTable[0].nTrayId) {
    *pnValue = TrayMediaValue(o.PTInfoAuto, what);
    return TRUE;
  }
  for (int i = 0; i < ODM_TRAY_ENTRIES; ++i) {
    if (o.PTInfoEach[i].nValue == nTray) {
      *pnValue = TrayMediaValue(o.PTInfoEach[i], what);
      return TRUE;
    }
  }
  return FALSE;
}

// The binding position with the automatic one resolved.
int BindingPosition(const PDEV *pPdev) {
  const OEMDEV &o = Odm(pPdev);
  int b = o.nBinding;
  if (b == 14) {
    const DeviceModel *pModel = g_Drender.pModel;
    const int nPaper = Dev_GetEffectiveOutPaperSize(pModel, o.nPaperSize, o.nOutPaperSize);
    b = Dev_ResolveAutoBindingPosition(pModel, nPaper, o.nOrientation, &o);
  }
  return b;
}

// ---- interim controls ----

// The record of the interim control at the cursor; null when the cursor is
// outside the ten records.
const BYTE *CurrentControl(const PDEV *pPdev) {
  const int i = pPdev->nInterimControl;
  if (i < 0 || i >= MIDDLESERVER_INTERIM_MAX) return nullptr;
  return Odm(pPdev).MiddleServer.byInterimControl[i];
}

int16_t ReadInt16(const BYTE *p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

// Deciphers a field of the control (cb bytes at offset, its length at
// nLengthAt) into szText (cb + 1 bytes); empty when it cannot be deciphered.
void DecipherField(const PDEV *pPdev, const BYTE *pControl, int nOffset, int cb, int nLengthAt, char *pszText) {
  memset(pszText, 0, static_cast<size_t>(cb) + 1);
  memcpy(pszText, pControl + nOffset, static_cast<size_t>(cb));
  const int cbCipher = ReadInt16(pControl + nLengthAt);
  if (cbCipher <= 0 || cbCipher > cb ||
      Crypt_DecryptTextAes(pPdev->hPrinter, reinterpret_cast<BYTE *>(pszText), cbCipher, cb) <= 0) {
    memset(pszText, 0, static_cast<size_t>(cb) + 1);
    return;
  }
  pszText[cb] = 0;
}

// A 17-byte value field of the control deciphered: the date and time parts,
// the number and the switch.
struct ShortField {
  int nOffset;
  int nLengthAt;
};
constexpr ShortField kYear{35, 52}, kMonth{54, 72}, kDay{74, 92}, kHour{94, 112}, kMinute{114, 132},
    kZoneHour{134, 152}, kZoneMinute{154, 172}, kValue{34, 52};

BOOL ShortValue(const PDEV *pPdev, ShortField field, char (&szText)[18]) {
  const BYTE *pControl = CurrentControl(pPdev);
  if (pControl == nullptr) return FALSE;
  DecipherField(pPdev, pControl, field.nOffset, 17, field.nLengthAt, szText);
  return TRUE;
}

// The interim values go out as they are, whatever the encoding field says.
int EmitRaw(const JobValueRequest &request, LPCSTR pszText, char *pszValue) {
  return Job_EmitValueText(pszText, FALSE, pszValue, request.cbMax);
}

int InputPart(PDEV *pPdev, const JobValueRequest &request, char *pszValue, ShortField field, const char *pszFormat) {
  if (request.bApi) return 0;
  char szText[18];
  if (!ShortValue(pPdev, field, szText)) return 0;
  char szOut[32];
  snprintf(szOut, sizeof szOut, pszFormat, static_cast<int>(Job_DecimalTextToUInt(szText)));
  return EmitRaw(request, szOut, pszValue);
}

// ---- chapter pages ----

#define CHAPTER_MAX_ITEMS 1024   // page range items of the per-page entries taken
#define CHAPTER_ITEM_CCH 23      // characters of one item of a page text

struct PageRangeItem {
  int32_t nPrintType;
  int32_t nPrintType2;
  int32_t bTab;
  int32_t nEntry;
  int32_t nItem;
  int32_t nFirst;
  int32_t nLast;
  int32_t nShiftedFirst;
  int32_t nShiftedLast;
};
static_assert(sizeof(PageRangeItem) == 36);

struct PageRange {
  int32_t nFirst;
  int32_t nLast;
};

// A signed decimal at the start of the text (blanks first); 0 without digits.
int32_t ParseSigned(const char *p) {
  while (*p == ' ' || *p == '\t') ++p;
  bool bNegative = false;
  if (*p == '-' || *p == '+') bNegative = *p++ == '-';
  int64_t v = 0;
  while (*p >= '0' && *p <= '9' && v < 1000000000) v = v * 10 + (*p++ - '0');
  return static_cast<int32_t>(bNegative ? -v : v);
}

// Splits a page text ("1,3-5,...") into its ranges, calling pfnRange for each
// item in order with its index. Empty items, and items longer than the work
// field, are skipped.
template <typename Fn>
void ForEachRange(const char *pszText, Fn pfnRange) {
  int nItem = 0;
  const char *p = pszText;
  while (*p) {
    const char *pEnd = strchr(p, ',');
    const size_t cch = pEnd ? static_cast<size_t>(pEnd - p) : strlen(p);
    if (cch > 0 && cch <= CHAPTER_ITEM_CCH) {
      char szItem[CHAPTER_ITEM_CCH + 1] = {};
      memcpy(szItem, p, cch);
      // The range mark is a '-' after the item's first character, so "-3" is
      // a number.
      const char *pDash = strchr(szItem + 1, '-');
      const int32_t nFirst = ParseSigned(szItem);
      const int32_t nLast = pDash ? ParseSigned(pDash + 1) : nFirst;
      pfnRange(nFirst, nLast, nItem);
    }
    if (cch > 0) ++nItem;
    if (pEnd == nullptr) break;
    p = pEnd + 1;
  }
}

template <typename T>
bool ByLastThenFirst(const T &a, const T &b) {
  return a.nLast != b.nLast ? a.nLast < b.nLast : a.nFirst < b.nFirst;
}

}  // namespace

// ---- text conversions -------------------------------------------------------------------

int Job_WideToCodePage(LPCWSTR pszText, int cchText, char *pszDest, DWORD cbDest, UINT nCodePage) {
  if (pszDest == nullptr || cbDest == 0) return 0;
  memset(pszDest, 0, cbDest);
  if (pszText == nullptr) return 0;
  if (cchText < 0) {
    cchText = 0;
    while (pszText[cchText]) ++cchText;
  }
  if (cchText == 0) return 0;
  std::vector<char> work(static_cast<size_t>(cchText) * 3 + 1, 0);
  const int cb = WideCharToMultiByte(nCodePage, 0, pszText, cchText, work.data(), cchText * 3, nullptr, nullptr);
  if (cb <= 0) return 0;
  const DWORD cbCopy = static_cast<DWORD>(cb) < cbDest ? static_cast<DWORD>(cb) : cbDest;
  memcpy(pszDest, work.data(), cbCopy);
  if (cbCopy < cbDest) pszDest[cbCopy] = 0;
  return 1;
}

int Job_WideToUtf8(LPCWSTR pszText, int cchText, char *pszDest, DWORD cbDest) {
  return Job_WideToCodePage(pszText, cchText, pszDest, cbDest, CP_UTF8);
}

int Out_FormatA(char *pszDest, size_t cbDest, const char *pszFormat, ...) {
  if (pszDest == nullptr || cbDest == 0) return -1;
  va_list args;
  va_start(args, pszFormat);
  const int n = vsnprintf(pszDest, cbDest, pszFormat, args);
  va_end(args);
  if (n < 0) {
    pszDest[0] = 0;
    return 0;
  }
  return static_cast<size_t>(n) < cbDest ? n : static_cast<int>(cbDest - 1);
}

int Out_FormatW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszFormat, ...) {
  if (pszDest == nullptr || cchDest == 0) return -1;
  va_list args;
  va_start(args, pszFormat);
  const int n = _vsnwprintf(pszDest, cchDest, pszFormat, args);
  va_end(args);
  pszDest[cchDest - 1] = 0;
  if (n < 0) {
    size_t cch = 0;
    while (cch < cchDest && pszDest[cch]) ++cch;
    return static_cast<int>(cch);
  }
  return n;
}

uint32_t Job_DecimalTextToUInt(LPCSTR pszText) {
  if (pszText == nullptr) return 0;
  const size_t cch = strlen(pszText);
  uint32_t nValue = 0, nPlace = 1;
  for (size_t i = cch; i-- > 0; nPlace *= 10) {
    const unsigned d = static_cast<unsigned char>(pszText[i]) & 0x0F;
    if (d <= 9) nValue += d * nPlace;
  }
  return nValue;
}

// ---- names ------------------------------------------------------------------------------

int Job_GetJobOwnerName(HANDLE hPrinter, DWORD dwJobId, LPWSTR pszName) {
  if (pszName == nullptr) return 0;
  memset(pszName, 0, JOB_USER_NAME_CCH * sizeof(WCHAR));
  DWORD cbNeeded = 0;
  GetJobW(hPrinter, dwJobId, 2, nullptr, 0, &cbNeeded);
  if (cbNeeded < sizeof(JOB_INFO_2W)) return 0;
  std::vector<BYTE> job(cbNeeded);
  if (!GetJobW(hPrinter, dwJobId, 2, job.data(), cbNeeded, &cbNeeded)) return 0;
  const auto *pInfo = reinterpret_cast<const JOB_INFO_2W *>(job.data());
  if (pInfo->pUserName == nullptr) return 0;
  Str_CopyWide(pszName, JOB_USER_NAME_CCH, pInfo->pUserName);
  return 1;
}

int Job_GetUserName(HANDLE hPrinter, char *pszDest, DWORD cbDest, int nKind, DWORD dwJobId) {
  if (pszDest == nullptr || cbDest == 0) return 0;
  memset(pszDest, 0, cbDest);
  WCHAR szName[JOB_USER_NAME_CCH] = {};
  DWORD cchName = JOB_USER_NAME_CCH - 1;
  if (!GetUserNameW(szName, &cchName)) szName[0] = 0;
  szName[JOB_USER_NAME_CCH - 1] = 0;
  // A job rendered in the spooler's service account carries the name of the
  // user who submitted it.
  const std::u16string_view name(szName);
  if (name.empty() || name == u"system" || name == u"SYSTEM") {
    if (!Job_GetJobOwnerName(hPrinter, dwJobId, szName)) szName[0] = 0;
  }
  if (szName[0] == 0) return 0;
  if (nKind == 1) Job_WideToUtf8(szName, -1, pszDest, cbDest);
  else if (nKind == 2) Job_WideToCodePage(szName, -1, pszDest, cbDest, CP_ACP);
  return pszDest[0] != 0;
}

int Job_GetUserNameUtf8(HANDLE hPrinter, DWORD dwJobId, char *pszDest, DWORD cbDest) {
  return Job_GetUserName(hPrinter, pszDest, cbDest, 1, dwJobId);
}

int Job_GetUserNameAnsi(HANDLE hPrinter, DWORD dwJobId, char *pszDest, DWORD cbDest) {
  return Job_GetUserName(hPrinter, pszDest, cbDest, 2, dwJobId);
}

int Job_GetHostName(PDEV *pPdev, DWORD cbDest, char *pszDest, int nKind) {
  if (pPdev == nullptr || pszDest == nullptr || cbDest == 0) return 0;
  // The field starts at an odd offset: copied, never read in place.
  WCHAR szHost[18] = {};
  memcpy(szHost, reinterpret_cast<const BYTE *>(&pPdev->Settings.DevDM) + offsetof(DevDMode, szHostName),
         17 * sizeof(WCHAR));
  szHost[17] = 0;
  if (szHost[0] == 0) return 0;
  return nKind == 1 ? Job_WideToUtf8(szHost, -1, pszDest, cbDest)
                    : Job_WideToCodePage(szHost, -1, pszDest, cbDest, CP_ACP);
}

// ---- paper, media, binding ---------------------------------------------------------------

int Pjl_ValueOutPaperName(PDEV *pPdev, const JobValueRequest &request, char *pszValue) {
  if (request.bApi) return 0;
  char szName[DEV_PAPER_NAME_SIZE + 1] = {};
  int32_t nId = 0;
  if (!Dev_GetOutputPaperEntry(g_Drender.pModel, &Odm(pPdev), szName, &nId, nullptr, nullptr)) return 0;
  szName[DEV_PAPER_NAME_SIZE] = 0;
  char szOut[DEV_PAPER_NAME_SIZE + 8];
  if (Odm(pPdev).nFBPaper == 1) {
    if (strncmp(szName, "WIDE", 4) == 0) snprintf(szOut, sizeof szOut, "WFB%s", szName + 4);
    else snprintf(szOut, sizeof szOut, "FB%s", szName);
  } else {
    snprintf(szOut, sizeof szOut, "%s", szName);
  }
  return Emit(request, szOut, pszValue);
}

namespace {

// Thousandths of an inch of a length in 0.1 mm.
long ToThousandthInch(long v) { return (v * 1000 + 127) / 254; }

long Clamp(long v, long nMin, long nMax) { return v < nMin ? nMin : v > nMax ? nMax : v; }

int CustomInch(PDEV *pPdev, const JobValueRequest &request, char *pszValue, bool bWidth) {
  if (request.bApi) return 0;
  const DeviceModel *pModel = g_Drender.pModel;
  SIZE size{};
  if (pModel == nullptr || !Dev_GetOutputPaperGeometry(pModel, &Odm(pPdev), &size, nullptr)) return 0;
  const long w = ToThousandthInch(bWidth ? size.cx : size.cy);
  const long nMin = ToThousandthInch(bWidth ? pModel->UserPaperWidthMin : pModel->UserPaperLengthMin);
  const long nMax = ToThousandthInch(bWidth ? pModel->UserPaperWidthMax : pModel->UserPaperLengthMax);
  return EmitFormat(request, pszValue, "%lu", static_cast<unsigned long>(Clamp(w, nMin, nMax)));
}

int TrayMediaText(PDEV *pPdev, const JobValueRequest &request, char *pszValue, TrayMedia what) {
  if (request.bApi) return 0;
  const DeviceModel *pModel = g_Drender.pModel;
  if (pModel == nullptr) return 0;
  const OEMDEV &o = Odm(pPdev);
  // A tray without media of its own, and media out of its list, stand for
  // the default media (the settings template's).
  int nValue = 0, nDefault = 0;
  if (pModel->MediaTypeDetail) {
    nDefault = TrayMediaValue(g_OemDevTemplate.PTInfoAuto, what);
    if (!DocumentTrayMedia(o, what, &nValue)) nValue = nDefault;
  } else {
    if (what != kMediaType) return 0;
    nValue = o.nMediaType;
    nDefault = g_OemDevTemplate.nMediaType;
  }
  char szText[129] = {};
  auto text = [&](const auto *pList) {
    if (const auto *pRow = Dev_FindRowOrDefault(pList, nValue, nDefault))
      Str_CopyFixed(szText, sizeof szText, pRow->szDeviceText, sizeof pRow->szDeviceText);
  };
  if (what == kMediaType) text(pModel->MediaTypeList);
  else if (what == kMediaWeight) text(pModel->MediaWeightList);
  else text(pModel->MediaColorList);
  return Emit(request, szText, pszValue);
}

}  // namespace

int Pjl_ValueCustomWidthInch(PDEV *pPdev, const JobValueRequest &request, char *pszValue) {
  return CustomInch(pPdev, request, pszValue, true);
}

int Pjl_ValueCustomHeightInch(PDEV *pPdev, const JobValueRequest &request, char *pszValue) {
  return CustomInch(pPdev, request, pszValue, false);
}

int Pjl_ValueMediaType(PDEV *pPdev, const JobValueRequest &request, char *pszValue) {
  return TrayMediaText(pPdev, request, pszValue, kMediaType);
}

int Pjl_ValueMediaWeight(PDEV *pPdev, const JobValueRequest &request, char *pszValue) {
  return TrayMediaText(pPdev, request, pszValue, kMediaWeight);
}

int Pjl_ValueMediaColor(PDEV *pPdev, const JobValueRequest &request, char *pszValue) {
  return TrayMediaText(pPdev, request, pszValue, kMediaColor);
}

int Pjl_ValueBindingSide(PDEV *pPdev, const JobValueRequest &request, char *pszValue) {
  if (request.bApi) return 0;
  const int b = BindingPosition(pPdev);
  const char *pszSide = (b == 1 || b == 5 || b == 16) ? "RIGHT" : (b == 2 || b == 6 || b == 17) ? "TOP" : "LEFT";
  return Emit(request, pszSide, pszValue);
}

int Pjl_ValueCoverMediaType(PDEV *, const JobValueRequest &request, char *pszValue, int nValue) {
  if (request.bApi) return 0;
  char szText[129];
  RowText(g_Drender.pModel ? g_Drender.pModel->MediaTypeList : nullptr, nValue, "NOSET", szText);
  return Emit(request, szText, pszValue);
}

int Pjl_ValueCoverMediaWeight(PDEV *, const JobValueRequest &request, char *pszValue, int nValue) {
  if (request.bApi) return 0;
  char szText[129];
  RowText(g_Drender.pModel ? g_Drender.pModel->MediaWeightList : nullptr, nValue, "NOSET", szText);
  return Emit(request, szText, pszValue);
}

int Pjl_ValueCoverMediaColor(PDEV *, const JobValueRequest &request, char *pszValue, int nValue) {
  if (request.bApi) return 0;
  char szText[129];
  RowText(g_Drender.pModel ? g_Drender.pModel->MediaColorList : nullptr, nValue, "NOSET", szText);
  return Emit(request, szText, pszValue);
}

int Pjl_ValuePerfectBindTray(PDEV *pPdev, const JobValueRequest &request, char *pszValue) {
  if (request.bApi) return 0;
  const OEMDEV &o = Odm(pPdev);
  const DeviceModel *pModel = g_Drender.pModel;
  const int t = o.nPBCoverTray;
  char szTray[16];
  char szType[129], szWeight[129], szColor[129];
  strcpy(szType, "NOSET");
  strcpy(szWeight, "NOSET");
  strcpy(szColor, "NOSET");
  if (t <= 8) {
    snprintf(szTray, sizeof szTray, "TRAY%d", t);
    if (t >= 1) {
      const TrayPaperInfo &info = o.PTInfoEach[t - 1];
      RowText(pModel ? pModel->MediaTypeList : nullptr, info.nPaperType2, "NOSET", szType);
      RowText(pModel ? pModel->MediaWeightList : nullptr, info.nPaperWeight, "NOSET", szWeight);
      RowText(pModel ? pModel->MediaColorList : nullptr, info.nPaperColor, "NOSET", szColor);
    }
  } else if (t <= 13) {
    snprintf(szTray, sizeof szTray, "PITRAY%d", t - 8);
  } else {
    strcpy(szTray, "PBTRAY");
  }
  char szOut[16 + 3 * 129 + 4];
  snprintf(szOut, sizeof szOut, "%s,%s,%s,%s", szTray, szType, szWeight, szColor);
  return Emit(request, szOut, pszValue);
}

// ---- copy-guard stamps, header and footer --------------------------------------------------

namespace {

int StampItems(PDEV *pPdev, const JobValueRequest &request, char *pszValue, bool bSecond) {
  if (request.bApi) return 0;
  const OEMDEV &o = Odm(pPdev);
  const char *apszItem[8] = {"OFF", "OFF", "OFF", "OFF", "OFF", "OFF", "OFF", "OFF"};
  int n = 0;
  if (o.bStamp) {
    if (o.nStampType == 1) apszItem[0] = "ARBITRARY";
    else if (o.bCopyProtect) apszItem[0] = "FIXED";
    n = 1;
  }
  auto add = [&](const char *pszItem) {
    if (n < 8) apszItem[n++] = pszItem;
  };
  if (o.bTimeDate) {
    add("DATE");
    const bool bTime = bSecond ? o.CP_DateTime.bTimeFormat != 0 : o.nTimeFormat != 0;
    if (bTime) add("TIME");
  }
  if (o.bSerialNo) add("SERIALNUMBER");
  if (bSecond) {
    if (o.bDistributionNumber) add("NUMBERING");
    if (o.bJobNumber) add("JOBID");
  }
  char szOut[128];
  snprintf(szOut, sizeof szOut, "%s,%s,%s,%s,%s,%s,%s,%s", apszItem[0], apszItem[1], apszItem[2], apszItem[3],
           apszItem[4], apszItem[5], apszItem[6], apszItem[7]);
  return Emit(request, szOut, pszValue);
}

}  // namespace

int Pjl_ValueStampItems(PDEV *pPdev, const JobValueRequest &request, char *pszValue) {
  return StampItems(pPdev, request, pszValue, false);
}

int Pjl_ValueStampItems2(PDEV *pPdev, const JobValueRequest &request, char *pszValue) {
  return StampItems(pPdev, request, pszValue, true);
}

int Pjl_ValueStampIndex(PDEV *pPdev, const JobValueRequest &request, char *pszValue) {
  if (request.bApi) return 0;
  const OEMDEV &o = Odm(pPdev);
  int s = 0;
  if (o.bCopyProtect && o.bStamp) s = o.nStampType == 1 ? o.nRecordStamp : o.nFixedStamp;
  return EmitFormat(request, pszValue, "%d,0,0,0,0,0,0,0", s);
}

int Pjl_ValueHeaderFooterStart(PDEV *pPdev, const JobValueRequest &request, char *pszValue) {
  if (request.bApi) return 0;
  return EmitFormat(request, pszValue, "%ld", static_cast<long>(Odm(pPdev).dwHFE_StartNumber));
}

// ---- interim input controls ------------------------------------------------------------

int Pjl_ValueInputType(PDEV *pPdev, const JobValueRequest &request, char *pszValue) {
  if (request.bApi) return 0;
  const BYTE *pControl = CurrentControl(pPdev);
  if (pControl == nullptr) return 0;
  const char *pszType = nullptr;
  switch (pControl[32]) {
    case 1: case 9: case 10: pszType = "STRING"; break;
    case 2: pszType = "NUMERIC"; break;
    case 3: pszType = "TOGGLE"; break;
    case 6: pszType = "STATICSELECT"; break;
    case 4: {
      static const char *const kDateTime[] = {"DATEANDTIME1", "DATEANDTIME2", "DATEANDTIME3", "DATEANDTIME4"};
      const int nKind = pControl[34];
      if (nKind >= 1 && nKind <= 4) pszType = kDateTime[nKind - 1];
      break;
    }
    default: break;
  }
  if (pszType == nullptr) return 0;
  return Emit(request, pszType, pszValue);
}

int Pjl_ValueInputString(PDEV *pPdev, const JobValueRequest &request, char *pszValue) {
  if (request.bApi) return 0;
  const BYTE *pControl = CurrentControl(pPdev);
  if (pControl == nullptr) return 0;
  char szText[402];
  DecipherField(pPdev, pControl, 34, 401, 436, szText);
  return EmitRaw(request, szText, pszValue);
}

int Pjl_ValueInputNumber(PDEV *pPdev, const JobValueRequest &request, char *pszValue) {
  if (request.bApi) return 0;
  char szText[18];
  if (!ShortValue(pPdev, kValue, szText)) return 0;
  char szOut[24];
  snprintf(szOut, sizeof szOut, "%ld", static_cast<long>(Xdt_ParseInt(szText)));
  return EmitRaw(request, szOut, pszValue);
}

int Pjl_ValueInputToggle(PDEV *pPdev, const JobValueRequest &request, char *pszValue) {
  if (request.bApi) return 0;
  char szText[18];
  if (!ShortValue(pPdev, kValue, szText)) return 0;
  return EmitRaw(request, Job_DecimalTextToUInt(szText) != 0 ? "true" : "false", pszValue);
}

int Pjl_ValueInputYear(PDEV *pPdev, const JobValueRequest &request, char *pszValue) {
  return InputPart(pPdev, request, pszValue, kYear, "%04d");
}
int Pjl_ValueInputMonth(PDEV *pPdev, const JobValueRequest &request, char *pszValue) {
  return InputPart(pPdev, request, pszValue, kMonth, "%02d");
}
int Pjl_ValueInputDay(PDEV *pPdev, const JobValueRequest &request, char *pszValue) {
  return InputPart(pPdev, request, pszValue, kDay, "%02d");
}
int Pjl_ValueInputHour(PDEV *pPdev, const JobValueRequest &request, char *pszValue) {
  return InputPart(pPdev, request, pszValue, kHour, "%02d");
}
int Pjl_ValueInputMinute(PDEV *pPdev, const JobValueRequest &request, char *pszValue) {
  return InputPart(pPdev, request, pszValue, kMinute, "%02d");
}

int Pjl_ValueInputZoneHour(PDEV *pPdev, const JobValueRequest &request, char *pszValue) {
  if (request.bApi) return 0;
  char szHour[18];
  if (!ShortValue(pPdev, kZoneHour, szHour)) return 0;
  char szOut[24];
  if (szHour[0] == '-' && Job_DecimalTextToUInt(szHour) != 0)
    snprintf(szOut, sizeof szOut, "-%02d", static_cast<int>(Job_DecimalTextToUInt(szHour + 1)));
  else
    snprintf(szOut, sizeof szOut, "%02d", static_cast<int>(Job_DecimalTextToUInt(szHour)));
  return EmitRaw(request, szOut, pszValue);
}

int Pjl_ValueInputZoneMinute(PDEV *pPdev, const JobValueRequest &request, char *pszValue) {
  if (request.bApi) return 0;
  char szHour[18], szMinute[18];
  if (!ShortValue(pPdev, kZoneHour, szHour) || !ShortValue(pPdev, kZoneMinute, szMinute)) return 0;
  const int m = static_cast<int>(Job_DecimalTextToUInt(szMinute));
  char szOut[24];
  snprintf(szOut, sizeof szOut, szHour[0] == '-' && m != 0 ? "-%02d" : "%02d", m);
  return EmitRaw(request, szOut, pszValue);
}

int Pjl_ValueInputSelection(PDEV *pPdev, const JobValueRequest &request, char *pszValue) {
  if (request.bApi) return 0;
  const BYTE *pControl = CurrentControl(pPdev);
  if (pControl == nullptr) return 0;
  char szText[34];
  DecipherField(pPdev, pControl, 34, 33, 68, szText);
  return EmitRaw(request, szText, pszValue);
}

// ---- chapter pages ----------------------------------------------------------------------

void Job_FormatChapterPages(const InterSheetPageEntry *pEntries, int nEntries, LPCSTR pszChapterPages, char *pszDest,
                            DWORD cbDest) {
  if (pszDest == nullptr || cbDest == 0) return;
  memset(pszDest, 0, cbDest);
  if (pszChapterPages == nullptr || pszChapterPages[0] == 0) return;

  // The page range items of the per-page entries.
  std::vector<PageRangeItem> items;
  for (int e = 0; pEntries && e < nEntries && items.size() < CHAPTER_MAX_ITEMS; ++e) {
    const InterSheetPageEntry &entry = pEntries[e];
    // The entry is packed: its fields are copied out.
    WCHAR szWide[34] = {};
    const BYTE *pEntry = reinterpret_cast<const BYTE *>(&entry);
    memcpy(szWide, pEntry + offsetof(InterSheetPageEntry, szPageNumber), sizeof entry.szPageNumber);
    char szPages[34 * 3] = {};
    for (int i = 0; i < 33 && szWide[i]; ++i) szPages[i] = szWide[i] < 0x80 ? static_cast<char>(szWide[i]) : '?';
    WCHAR chTab = 0;
    memcpy(&chTab, pEntry + offsetof(InterSheetPageEntry, TabText) + offsetof(InterSheetTabText, szText), sizeof chTab);
    const int32_t nPrintType = entry.nPrintType;
    const int32_t bTab = entry.fgUseTabPaper && chTab != 0 ? 1 : 0;
    ForEachRange(szPages, [&](int32_t nFirst, int32_t nLast, int nItem) {
      if (items.size() < CHAPTER_MAX_ITEMS)
        items.push_back({nPrintType, nPrintType, bTab, e, nItem, nFirst, nLast, nFirst, nLast});
    });
  }
  std::sort(items.begin(), items.end(), ByLastThenFirst<PageRangeItem>);

  // Each tab sheet takes a page: the items behind it move on by one.
  auto isTab = [](const PageRangeItem &item) { return item.nPrintType == 0 && item.bTab; };
  for (size_t i = 0; i < items.size(); ++i) {
    if (!isTab(items[i])) continue;
    const int32_t c = items[i].nShiftedFirst;
    ++items[i].nShiftedFirst;
    ++items[i].nShiftedLast;
    for (size_t j = i + 1; j < items.size(); ++j) {
      if (items[j].nShiftedFirst > c) ++items[j].nShiftedFirst;
      if (items[j].nShiftedLast > c) ++items[j].nShiftedLast;
    }
  }

  // The chapter ranges, moved behind the tab sheets in the same way.
  std::vector<PageRange> ranges;
  ForEachRange(pszChapterPages, [&](int32_t nFirst, int32_t nLast, int) { ranges.push_back({nFirst, nLast}); });
  if (ranges.empty()) return;
  std::sort(ranges.begin(), ranges.end(), ByLastThenFirst<PageRange>);
  for (const PageRangeItem &item : items) {
    if (!isTab(item)) continue;
    const int32_t c = item.nShiftedFirst;
    for (PageRange &r : ranges) {
      if (r.nFirst > c) ++r.nFirst;
      if (r.nLast > c) ++r.nLast;
    }
  }

  // Pages 1 to L (bounded) in a chapter range, less the tab sheets.
  int32_t L = 0;
  for (const PageRange &r : ranges) L = std::max(L, r.nLast);
  if (L > JOB_CHAPTER_MAX_PAGE) L = JOB_CHAPTER_MAX_PAGE;
  if (L < 1) return;
  std::vector<BYTE> marked(static_cast<size_t>(L) + 1, 0);
  for (const PageRange &r : ranges)
    for (int32_t p = std::max(r.nFirst, 1); p <= std::min(r.nLast, L); ++p) marked[p] = 1;
  for (const PageRangeItem &item : items)
    if (isTab(item) && item.nShiftedFirst >= 1 && item.nShiftedFirst <= L) marked[item.nShiftedFirst] = 0;

  DWORD cb = 0;
  for (int32_t p = 1; p <= L; ++p) {
    if (!marked[p]) continue;
    char szItem[16];
    const int n = snprintf(szItem, sizeof szItem, cb ? ",%ld" : "%ld", static_cast<long>(p));
    if (n <= 0 || cb + static_cast<DWORD>(n) + 1 > cbDest) break;
    memcpy(pszDest + cb, szItem, static_cast<size_t>(n));
    cb += static_cast<DWORD>(n);
  }
}

int Pjl_ValueChapterPages(PDEV *pPdev, const JobValueRequest &request, char *pszValue) {
  if (request.bApi) return 0;
  std::vector<char> work(static_cast<size_t>(request.cbMax) + 1, 0);
  const auto *pList = static_cast<const InterSheetListData *>(pPdev->pChapterListInUse);
  const InterSheetPageEntry *pEntries = nullptr;
  int nEntries = 0;
  if (pList) {
    pEntries = pList->pEntries;
    const uint32_t nCount = pList->nEntryCount;  // a packed member: copied, never bound
    nEntries = nCount > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(nCount);
  }
  char szChapter[sizeof Odm(pPdev).szChapterPage + 1];
  Str_CopyFixed(szChapter, sizeof szChapter, Odm(pPdev).szChapterPage, sizeof Odm(pPdev).szChapterPage);
  Job_FormatChapterPages(pEntries, nEntries, szChapter, work.data(), static_cast<DWORD>(work.size()));
  return Emit(request, work.data(), pszValue);
}

int Pjl_ValuePerPageParams(PDEV *, const JobValueRequest &request, char *pszValue) {
  if (request.bApi) return 0;
  // Nothing in this driver fills a per-page cursor: the value cannot be
  // formed and is empty.
  return Emit(request, "", pszValue);
}
