// The placeholder vocabulary: each key with its form and the rule that makes
// its value.
#include "job/job_values.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "crypt_text.h"
#include "device_lists.h"
#include "drender.h"
#include "job/model_queries.h"
#include "page_rules.h"
#include "pdev.h"
#include "job/template_expand.h"
#include "text_fields.h"

// Turns a placeholder key from a job template into its value text. Job_ProduceValue walks
// kJobValueKeys in order, takes the first row whose key matches, applies the perfect-binding, form
// and cipher checks, then calls that row's rule. Rules read the printer's OEMDEV settings through
// Odm and the device model through Model, and write at most request.cbMax bytes through Text,
// Number, Field, WideText, ListText or Deciphered. Some rules hand off to Pjl_Value producers or
// to PlaceholderExtensionTable, which holds one row and which Extension scans until a row with an
// empty key. A rule returns 0 where it gives no value; an unknown key returns 1 with nothing
// written.
const PlaceholderExtension PlaceholderExtensionTable[] = {{nullptr, ""}};

namespace {

// Form a key demands of the request, checked in Job_ProduceValue: kApi rows answer only when
// request.bApi is set, kPlain rows only when it is clear, and kEither rows answer both.
enum KeyForm { kPlain, kApi, kEither };

const OEMDEV &Odm(const PDEV *pPdev) { return pPdev->Settings.DriverDM.OemDev; }
// The model may be null, so every rule that reads it checks first and falls back to an empty list,
// a zero attribute or a failure.
const DeviceModel *Model() { return g_Drender.pModel; }

int Text(const JobValueRequest &request, LPCSTR pszText, char *pszValue) {
  // Every text value goes through here, so request.bUtf8 alone picks the encoding, and the bound
  // is always request.cbMax.
  return Job_EmitValueText(pszText, request.bUtf8, pszValue, request.cbMax);
}

int Number(const JobValueRequest &request, long nValue, char *pszValue) {
  // 24 characters hold any 64-bit long in decimal, which needs at most 20 characters including the
  // sign.
  char szText[24];
  snprintf(szText, sizeof szText, "%ld", nValue);
  return Text(request, szText, pszValue);
}

// A fixed-width ANSI field of the settings (need not end within the field).
template <size_t N>
int Field(const JobValueRequest &request, const char (&field)[N], char *pszValue) {
  // One extra byte leaves room for the terminator when all N characters of the field are used.
  char szText[N + 1];
  Str_CopyFixed(szText, sizeof szText, field, N);
  return Text(request, szText, pszValue);
}

// A UTF-16 setting converted by the encoding field, straight into the value.
int WideText(const JobValueRequest &request, const void *pField, size_t cch, char *pszValue) {
  WCHAR szWide[300] = {};
  // The buffer is zero-filled and keeps its last slot free, so the copied text always ends, even
  // when the field fills all its characters.
  if (cch > 299) cch = 299;
  memcpy(szWide, pField, cch * sizeof(WCHAR));  // the field may lie at any offset
  // A zero limit leaves the value untouched and still counts as success.
  if (request.cbMax == 0) return 1;
  if (request.bUtf8) Job_WideToUtf8(szWide, -1, pszValue, request.cbMax);
  else Job_WideToCodePage(szWide, -1, pszValue, request.cbMax, CP_ACP);
  return 1;
}

// A credential deciphered with the credential cipher; empty when it cannot
// be.
int Deciphered(PDEV *pPdev, const JobValueRequest &request, const BYTE *pCipher, size_t cbField, int cbCipher,
               char *pszValue) {
  BYTE abWork[128] = {};
  // Capping at 127 keeps abWork[cbField] inside the buffer for the terminator written below.
  if (cbField > sizeof abWork - 1) cbField = sizeof abWork - 1;
  memcpy(abWork, pCipher, cbField);
  // A stored length of zero or less, one longer than the field, or a failed decryption all clear
  // the buffer, so the value comes out empty instead of holding partial cipher bytes.
  if (cbCipher <= 0 || static_cast<size_t>(cbCipher) > cbField ||
      Crypt_DecryptText(pPdev->hPrinter, abWork, cbCipher, static_cast<int>(cbField)) <= 0)
    memset(abWork, 0, sizeof abWork);
  abWork[cbField] = 0;
  const int nResult = Text(request, reinterpret_cast<const char *>(abWork), pszValue);
  // The plain text is wiped once it has been emitted, so it does not stay on the stack.
  Crypt_Wipe(abWork, sizeof abWork);
  return nResult;
}

// Date format 1 to 4 gives DATE2 to DATE5; any other value, 0 included, gives DATE1. For example,
// 3 gives DATE4 and 9 gives DATE1.
const char *DateWord(int n) {
  switch (n) {
    case 1: return "DATE2";
    case 2: return "DATE3";
    case 3: return "DATE4";
    case 4: return "DATE5";
    default: return "DATE1";
  }
}

// Only time formats 1 and 2 have words; any other value turns the time off.
const char *TimeWord(int n) { return n == 1 ? "TIME1" : n == 2 ? "TIME2" : "OFF"; }

// The device text of the InputTrayTable row of a tray id; null when none.
const char *TrayText(int nTray) {
  // The table ends at its first row with an empty key; the first row whose id matches wins.
  for (const InputTrayEntry *p = InputTrayTable; p->szKey[0]; ++p)
    if (p->nTrayId == nTray) return p->szDeviceText;
  return nullptr;
}

// The device text of a list's row with a value; a value out of the list
// gives the row of the setting's default (Dev_FindRowOrDefault).
template <typename Row>
int ListText(const JobValueRequest &request, const Row *pList, int nValue, int nDefault, char *pszValue,
             bool bZeroEnds = false) {
  // A row that is still missing after the default lookup gives an empty value with success, not a
  // failure.
  const Row *pRow = Dev_FindRowOrDefault(pList, nValue, nDefault, bZeroEnds);
  if (pRow == nullptr) return Text(request, "", pszValue);
  // The device text is a fixed field that may fill all its bytes, so it is copied into a buffer
  // one byte longer and terminated there.
  char szText[sizeof pRow->szDeviceText + 1];
  Str_CopyFixed(szText, sizeof szText, pRow->szDeviceText, sizeof pRow->szDeviceText);
  return Text(request, szText, pszValue);
}

// The extension table's producers for a key; -1 when none answered.
int Extension(PDEV *pPdev, const JobValueRequest &request, char *pszValue) {
  // A matching row without a producer does not stop the scan, so a later row with the same key may
  // still answer.
  for (const PlaceholderExtension *p = PlaceholderExtensionTable; p->pszKey[0]; ++p)
    if (strcmp(p->pszKey, request.pszKey) == 0 && p->pfnProduce) return p->pfnProduce(pPdev, request, pszValue);
  return -1;
}

int CoverTray(const JobValueRequest &request, int nTray, int nDefault, char *pszValue) {
  // Tray id 0x7FFF is replaced by the given default source before the lookup. A tray missing from
  // InputTrayTable fails the value.
  const char *pszText = TrayText(nTray == 0x7FFF ? nDefault : nTray);
  if (pszText == nullptr) return 0;
  char szText[129];
  Str_CopyFixed(szText, sizeof szText, pszText, 128);
  return Text(request, szText, pszValue);
}

int Interim(const JobValueRequest &request, LPCSTR pszText, char *pszValue) {
  // Passes FALSE for the UTF-8 flag, so interim screen text is always emitted in the ANSI form
  // whatever the request asks.
  return Job_EmitValueText(pszText, FALSE, pszValue, request.cbMax);
}

// Rules of the keys. Each runs after the form check unless said otherwise.
using Rule = int (*)(PDEV *, const JobValueRequest &, char *);

// When nJobId is 0 the job id comes from nJobIdCopy. The encoding is passed as 1 for UTF-8 and 2
// otherwise.
int UserName(PDEV *p, const JobValueRequest &r, char *v) {
  const DWORD dwJobId = static_cast<DWORD>(p->nJobId ? p->nJobId : p->nJobIdCopy);
  if (r.cbMax == 0) return 1;
  Job_GetUserName(p->hPrinter, v, r.cbMax, r.bUtf8 ? 1 : 2, dwJobId);
  return 1;
}
int DateStamp(PDEV *p, const JobValueRequest &r, char *v) { return Field(r, p->szDateStamp, v); }
int JobName(PDEV *p, const JobValueRequest &r, char *v) { return WideText(r, p->szDocName, 260, v); }
int JobNameCustom(PDEV *p, const JobValueRequest &r, char *v) {
  return WideText(r, reinterpret_cast<const BYTE *>(&Odm(p)) + offsetof(OEMDEV, szJobName),
                  sizeof Odm(p).szJobName / sizeof(WCHAR), v);
}
int Password(PDEV *p, const JobValueRequest &r, char *v) {
  return Deciphered(p, r, Odm(p).bySecPassword, sizeof Odm(p).bySecPassword, Odm(p).nSecPasswordLen, v);
}
int HostName(PDEV *p, const JobValueRequest &r, char *v) {
  if (r.cbMax == 0) return 1;
  // The host name's success or failure comes from Job_GetHostName itself; only a zero limit
  // short-circuits to success.
  return Job_GetHostName(p, r.cbMax, v, r.bUtf8 ? 1 : 2);
}
// The address goes whole or not at all: cut at its field it would name
// another mailbox. One that does not fit fails, and the notification's line
// is left out.
int EmailAddress(PDEV *p, const JobValueRequest &r, char *v) {
  // The address is first measured in a buffer of the full template value size, so its true length
  // can be compared with the caller's limit.
  char szWhole[TEMPLATE_VALUE_BUFFER] = {};
  JobValueRequest whole = r;
  whole.cbMax = sizeof szWhole - 1;
  Field(whole, Odm(p).szEmailAddress, szWhole);
  // An address of 40 characters against a cbMax of 32 fails here. One of exactly cbMax characters
  // passes.
  if (strlen(szWhole) > r.cbMax) return 0;
  return Field(r, Odm(p).szEmailAddress, v);
}
int AccessNumber(PDEV *p, const JobValueRequest &r, char *v) { return Field(r, p->Settings.DevDM.szAccessNumber, v); }
int Copies(PDEV *p, const JobValueRequest &r, char *v) { return Number(r, Odm(p).nCopies, v); }
int Adjust(const JobValueRequest &r, int nSetting, char *v) {
  // Integer division truncates toward zero, and only positive results get a sign. For example, 12
  // gives "+2", -7 gives "-1", and 3 gives "0".
  const int n = nSetting / 5;
  char szText[16];
  snprintf(szText, sizeof szText, n > 0 ? "%+d" : "%d", n);
  return Text(r, szText, v);
}
int Brightness(PDEV *p, const JobValueRequest &r, char *v) { return Adjust(r, Odm(p).nMonoBrightness, v); }
int Contrast(PDEV *p, const JobValueRequest &r, char *v) { return Adjust(r, Odm(p).nMonoContrast, v); }
int CustomMM(PDEV *p, const JobValueRequest &r, char *v, bool bWidth) {
  const DeviceModel *m = Model();
  SIZE size{};
  // Fails when there is no model or the output paper geometry cannot be found; the width or length
  // comes from size.cx or size.cy.
  if (m == nullptr || !Dev_GetOutputPaperGeometry(m, &Odm(p), &size, nullptr)) return 0;
  long w = bWidth ? size.cx : size.cy;
  const long nMin = bWidth ? m->UserPaperWidthMin : m->UserPaperLengthMin;
  const long nMax = bWidth ? m->UserPaperWidthMax : m->UserPaperLengthMax;
  // Clamps to the model's user paper range. For example, a width of 50 with a minimum of 90 is
  // sent as 90.
  w = w < nMin ? nMin : w > nMax ? nMax : w;
  char szText[24];
  snprintf(szText, sizeof szText, "%lu", static_cast<unsigned long>(w));
  return Text(r, szText, v);
}
int CustomWidthM(PDEV *p, const JobValueRequest &r, char *v) { return CustomMM(p, r, v, true); }
int CustomHeightM(PDEV *p, const JobValueRequest &r, char *v) { return CustomMM(p, r, v, false); }
int InTray(PDEV *p, const JobValueRequest &r, char *v) {
  return ListText(r, Model() ? Model()->InTrayList : nullptr, Odm(p).nDefaultSource, g_OemDevTemplate.nDefaultSource,
                  v);
}
int OutputTray(PDEV *p, const JobValueRequest &r, char *v) {
  // Only a positive extension result is kept; 0 or -1 falls through to the output tray list.
  const int n = Extension(p, r, v);
  if (n > 0) return n;
  // The list ends at its first row of value 0.
  return ListText(r, Model() ? Model()->OutputTrayList : nullptr, Odm(p).nOutBin, g_OemDevTemplate.nOutBin, v, true);
}
int PaperArrangement(PDEV *p, const JobValueRequest &r, char *v) {
  return ListText(r, Model() ? Model()->PaperArrangementList : nullptr, Odm(p).bPaperArrangement,
                  g_OemDevTemplate.bPaperArrangement, v);
}
int Fail(PDEV *, const JobValueRequest &, char *) { return 0; }
int ExtensionOnly(PDEV *p, const JobValueRequest &r, char *v) {
  const int n = Extension(p, r, v);
  // Without an answering extension the key counts as produced but writes nothing.
  return n >= 0 ? n : 1;
}
int PBMode(PDEV *p, const JobValueRequest &r, char *v) {
  const int n = Odm(p).nPBCoverMode;
  // Cover modes 2, 3 and 4 give 1IN1, 2IN1 and 3IN1; any other value gives BLANK.
  return Text(r, n == 2 ? "1IN1" : n == 3 ? "2IN1" : n == 4 ? "3IN1" : "BLANK", v);
}
int PBTray(PDEV *p, const JobValueRequest &r, char *v) { return Pjl_ValuePerfectBindTray(p, r, v); }
int PBDuplex(PDEV *p, const JobValueRequest &r, char *v) { return Text(r, Odm(p).bPBCoverDuplex ? "ON" : "OFF", v); }
int PBTrim(PDEV *p, const JobValueRequest &r, char *v) { return Text(r, Odm(p).bPBCoverTriming ? "ON" : "OFF", v); }
int PBSpin(PDEV *p, const JobValueRequest &r, char *v) { return Number(r, Odm(p).nPBSpinWidth, v); }
int TISInfo(PDEV *p, const JobValueRequest &r, char *v) {
  // When the shift is off, the key succeeds with no text written.
  if (!Odm(p).bTABImageShift) return 1;
  return Number(r, Odm(p).nTABImageShift, v);
}
int FrontCoverTray(PDEV *p, const JobValueRequest &r, char *v) {
  return CoverTray(r, Odm(p).nFrontCoverTray, Odm(p).nDefaultSource, v);
}
int BackCoverTray(PDEV *p, const JobValueRequest &r, char *v) {
  return CoverTray(r, Odm(p).nBackCoverTray, Odm(p).nDefaultSource, v);
}
int HolePunch(PDEV *p, const JobValueRequest &r, char *v) {
  const OEMDEV &o = Odm(p);
  const int n = o.nPunchNum;
  // Punching off, or a punch count other than 1, 2 or 3, gives OFF. Counts 1 to 3 map to 2, 3 and
  // 4 holes.
  return Text(r, !o.bPunch ? "OFF" : n == 1 ? "2" : n == 2 ? "3" : n == 3 ? "4" : "OFF", v);
}
const char *StapleModeWord(int n) {
  // Mode 3 is the left point and mode 4 the right point; modes 5 to 7 all map to ANY2POINT.
  return n == 3 ? "LEFT1POINT" : n == 4 ? "RIGHT1POINT" : (n >= 5 && n <= 7) ? "ANY2POINT" : "OFF";
}
int Staple(PDEV *p, const JobValueRequest &r, char *v) {
  const OEMDEV &o = Odm(p);
  // Only a bStaple of exactly 1 uses the staple mode. A bStaple of 0 with center fold set gives
  // CENTER, and every other case gives OFF.
  if (o.bStaple == 1) return Text(r, StapleModeWord(o.nStapleMode), v);
  return Text(r, o.bStaple == 0 && o.bCenterStapleFold ? "CENTER" : "OFF", v);
}
int Binding(PDEV *p, const JobValueRequest &r, char *v) { return Pjl_ValueBindingSide(p, r, v); }
int Duplex(PDEV *p, const JobValueRequest &r, char *v) {
  const int d = Odm(p).nDuplex;
  const bool bBooklet = Model() && Model()->BookletPrint;
  // Duplex 1 is always OFF; duplex 3 is OFF only when the model lacks booklet printing. For
  // example, d = 3 on a model with BookletPrint gives ON.
  return Text(r, d == 1 || (d == 3 && !bBooklet) ? "OFF" : "ON", v);
}
int CoverMedia(PDEV *p, const JobValueRequest &r, char *v, int nTray, int nWhat) {
  const DeviceModel *m = Model();
  const OEMDEV &o = Odm(p);
  // nWhat 0 to 2 pass the tray's media type, weight or color (0 with no model) to the matching Pjl
  // producer. Any other value reports the pre-punched state as ON or OFF.
  switch (nWhat) {
    case 0: return Pjl_ValueCoverMediaType(p, r, v, m ? Page_GetTrayMediaType(m, nTray, &o) : 0);
    case 1: return Pjl_ValueCoverMediaWeight(p, r, v, m ? Dev_GetTrayPaperWeight(m, nTray, &o) : 0);
    case 2: return Pjl_ValueCoverMediaColor(p, r, v, m ? Dev_GetTrayPaperColor(m, nTray, &o) : 0);
    default: return Text(r, m && Dev_GetTrayPrePunched(m, nTray, &o) ? "ON" : "OFF", v);
  }
}
int FCType(PDEV *p, const JobValueRequest &r, char *v) { return CoverMedia(p, r, v, Odm(p).nFrontCoverTray, 0); }
int FCWeight(PDEV *p, const JobValueRequest &r, char *v) { return CoverMedia(p, r, v, Odm(p).nFrontCoverTray, 1); }
int FCColor(PDEV *p, const JobValueRequest &r, char *v) { return CoverMedia(p, r, v, Odm(p).nFrontCoverTray, 2); }
int FCPunched(PDEV *p, const JobValueRequest &r, char *v) { return CoverMedia(p, r, v, Odm(p).nFrontCoverTray, 3); }
int BCType(PDEV *p, const JobValueRequest &r, char *v) { return CoverMedia(p, r, v, Odm(p).nBackCoverTray, 0); }
int BCWeight(PDEV *p, const JobValueRequest &r, char *v) { return CoverMedia(p, r, v, Odm(p).nBackCoverTray, 1); }
int BCColor(PDEV *p, const JobValueRequest &r, char *v) { return CoverMedia(p, r, v, Odm(p).nBackCoverTray, 2); }
int BCPunched(PDEV *p, const JobValueRequest &r, char *v) { return CoverMedia(p, r, v, Odm(p).nBackCoverTray, 3); }
int OHPOpTray(PDEV *p, const JobValueRequest &r, char *v) {
  // Unlike the cover trays, no default is used: an OHP tray missing from InputTrayTable fails the
  // value.
  const char *pszText = TrayText(Odm(p).nOHPTray);
  if (pszText == nullptr) return 0;
  char szText[129];
  Str_CopyFixed(szText, sizeof szText, pszText, 128);
  return Text(r, szText, v);
}
int Chapter(PDEV *p, const JobValueRequest &r, char *v) { return Pjl_ValueChapterPages(p, r, v); }
// Each expansion defines a rule that prints one setting as a signed decimal through Number,
// converting it to long first.
#define NUMBER_RULE(name, expr) \
  int name(PDEV *p, const JobValueRequest &r, char *v) { return Number(r, static_cast<long>(expr), v); }
// The PDEV's interim control index is shown plus one, so index 0 is sent as 1.
NUMBER_RULE(FrontH, Odm(p).nFrontImgShiftX)
NUMBER_RULE(FrontV, Odm(p).nFrontImgShiftY)
NUMBER_RULE(FrontI, Odm(p).nFrontImgShiftGap)
NUMBER_RULE(FrontO, Odm(p).nFrontImgShiftOutOfs)
NUMBER_RULE(BackH, Odm(p).nBackImgShiftX)
NUMBER_RULE(BackV, Odm(p).nBackImgShiftY)
NUMBER_RULE(BackI, Odm(p).nBackImgShiftGap)
NUMBER_RULE(BackO, Odm(p).nBackImgShiftOutOfs)
NUMBER_RULE(PageStampStartPage, Odm(p).nPageStampStartPage)
NUMBER_RULE(PageNumStartPage, Odm(p).DateTimePageNo.nPN_StartPage)
NUMBER_RULE(PageStampStartNumber, Odm(p).nPageStampStartNum)
NUMBER_RULE(PageNumStartNum, Odm(p).DateTimePageNo.nPN_StartNum)
NUMBER_RULE(NumberingDensity, Odm(p).nNumberingDensity)
NUMBER_RULE(NumberingStartNumber, Odm(p).nNumberingStartNum)
NUMBER_RULE(DivideFinish, Odm(p).nPageLoopNum)
NUMBER_RULE(StartNumber, Odm(p).dwStartNumber)
NUMBER_RULE(ServerSetting, Odm(p).nServerSetting)
NUMBER_RULE(HFEDevSetting, Odm(p).nHFE_DevSetting)
NUMBER_RULE(InpControlNumber, p->nInterimControl + 1)
#undef NUMBER_RULE
int RecipientUserName(PDEV *p, const JobValueRequest &r, char *v) {
  return WideText(r, reinterpret_cast<const BYTE *>(&Odm(p)) + offsetof(OEMDEV, szRecipientUserName),
                  sizeof Odm(p).szRecipientUserName / sizeof(WCHAR), v);
}
int RecipientPassword(PDEV *p, const JobValueRequest &r, char *v) {
  return Deciphered(p, r, Odm(p).byRecipientPassword, sizeof Odm(p).byRecipientPassword,
                    Odm(p).nRecipientPasswordLen, v);
}
// Always the fixed text Public, whatever the settings hold.
int PublicUser(PDEV *, const JobValueRequest &r, char *v) { return Text(r, "Public", v); }
int DepartmentName(PDEV *p, const JobValueRequest &r, char *v) { return Field(r, Odm(p).szDepartmentName, v); }
int DepartmentPassword(PDEV *p, const JobValueRequest &r, char *v) {
  return Deciphered(p, r, Odm(p).byDepartmentPassword, sizeof Odm(p).byDepartmentPassword,
                    Odm(p).nDepartmentPasswordLen, v);
}
// Always TYPE1; no setting chooses it.
int DateStampType(PDEV *, const JobValueRequest &r, char *v) { return Text(r, "TYPE1", v); }
int DpeDate(PDEV *p, const JobValueRequest &r, char *v) {
  // With date and time off, the key fails rather than giving an empty value; DpeTime below does
  // the same.
  if (!Odm(p).DateTimePageNo.bDateTime) return 0;
  return Text(r, DateWord(Odm(p).DPE_DateTime.wDateFormat), v);
}
int DpeTime(PDEV *p, const JobValueRequest &r, char *v) {
  const OEMDEV &o = Odm(p);
  if (!o.DateTimePageNo.bDateTime) return 0;
  // A time format flag that is clear sends 0 to TimeWord, which turns the time OFF.
  return Text(r, TimeWord(o.DPE_DateTime.bTimeFormat ? o.DPE_DateTime.wTimeFormat : 0), v);
}
int NumberingColor(PDEV *p, const JobValueRequest &r, char *v) {
  const int n = Odm(p).nNumberingColor;
  // Color 1 is RED and 2 is BLUE; any other value gives BLACK.
  return Text(r, n == 1 ? "RED" : n == 2 ? "BLUE" : "BLACK", v);
}
int PPSIndex(PDEV *, const JobValueRequest &r, char *v) {
  // No per-page cursor is kept: the entries count from 0.
  const uint32_t n = Job_DecimalTextToUInt(r.pszKey + 8);
  // An index below 1, such as PPSIndex0, fails the value.
  if (n < 1) return 0;
  return Number(r, static_cast<long>(n), v);
}
int PPSParam(PDEV *p, const JobValueRequest &r, char *v) { return Pjl_ValuePerPageParams(p, r, v); }
int CPPattern(PDEV *p, const JobValueRequest &r, char *v) { return Pjl_ValueStampItems(p, r, v); }
int CPPattern2(PDEV *p, const JobValueRequest &r, char *v) { return Pjl_ValueStampItems2(p, r, v); }
int CPPatIdx(PDEV *p, const JobValueRequest &r, char *v) { return Pjl_ValueStampIndex(p, r, v); }
int CPDate(PDEV *p, const JobValueRequest &r, char *v) {
  // The four CP date and time keys fail when bTimeDate is clear. The first pair reads the plain
  // format fields; the second pair reads CP_DateTime.
  return Odm(p).bTimeDate ? Text(r, DateWord(Odm(p).nDateFormat), v) : 0;
}
int CPDate2(PDEV *p, const JobValueRequest &r, char *v) {
  return Odm(p).bTimeDate ? Text(r, DateWord(Odm(p).CP_DateTime.wDateFormat), v) : 0;
}
int CPTime(PDEV *p, const JobValueRequest &r, char *v) {
  return Odm(p).bTimeDate ? Text(r, TimeWord(Odm(p).nTimeFormat), v) : 0;
}
int CPTime2(PDEV *p, const JobValueRequest &r, char *v) {
  const OEMDEV &o = Odm(p);
  return o.bTimeDate ? Text(r, TimeWord(o.CP_DateTime.bTimeFormat ? o.CP_DateTime.wTimeFormat : 0), v) : 0;
}
int CPPatSize(PDEV *p, const JobValueRequest &r, char *v) {
  const int n = Odm(p).nPatternSize;
  // Size 1 gives NORMAL and 3 gives LARGE; any other value gives SMALL.
  return Text(r, n == 1 ? "NORMAL" : n == 3 ? "LARGE" : "SMALL", v);
}
int CPEffect(PDEV *p, const JobValueRequest &r, char *v) { return Text(r, Odm(p).nPattern == 1 ? "EFFECT2" : "EFFECT1", v); }
int CPComposition(PDEV *p, const JobValueRequest &r, char *v) {
  const OEMDEV &o = Odm(p);
  // bCompositeMethod picks the CP set of placement, color and density settings over the SS set;
  // the next rules choose the same way.
  const int n = o.bCompositeMethod ? o.nCPE_CP_Placement : o.nCPE_SS_Placement;
  return Text(r, n == 1 ? "COMPOSITION2" : "COMPOSITION1", v);
}
int CPColor(PDEV *p, const JobValueRequest &r, char *v) {
  const OEMDEV &o = Odm(p);
  const int n = o.bCompositeMethod ? o.nCPE_CP_Color : o.nCPE_SS_Color;
  // Color 6 gives MAGENTA and 7 gives CYAN; any other value gives BLACK.
  return Text(r, n == 6 ? "MAGENTA" : n == 7 ? "CYAN" : "BLACK", v);
}
int CPDensity(PDEV *p, const JobValueRequest &r, char *v) {
  const OEMDEV &o = Odm(p);
  const int n = o.bCompositeMethod ? o.nCPE_CP_Density : o.nCPE_SS_Density;
  // Density -1 gives DENSITYL1 and 1 gives DENSITYD1; any other value gives DENSITYN.
  return Text(r, n == -1 ? "DENSITYL1" : n == 1 ? "DENSITYD1" : "DENSITYN", v);
}
int CPContrast(PDEV *p, const JobValueRequest &r, char *v) {
  const OEMDEV &o = Odm(p);
  // Contrast has no SS setting, so without the composite method it is taken as 0 and gives
  // CONTRASTN.
  const int n = o.bCompositeMethod ? o.nCPE_CP_Contrast : 0;
  return Text(r,
              n == -2   ? "CONTRASTM2"
              : n == -1 ? "CONTRASTM1"
              : n == 1  ? "CONTRASTP1"
              : n == 2  ? "CONTRASTP2"
                        : "CONTRASTN",
              v);
}
int CPAngle(PDEV *p, const JobValueRequest &r, char *v) {
  const int n = Odm(p).nAngle;
  // Angle 0 gives 45 and 2 gives 315; any other value gives 0.
  return Text(r, n == 0 ? "45" : n == 2 ? "315" : "0", v);
}
int DriverJobId(PDEV *p, const JobValueRequest &r, char *v) { return Field(r, p->szJobIdText, v); }
int TreeDomainName(PDEV *p, const JobValueRequest &r, char *v) { return Field(r, Odm(p).szTreeDomainName, v); }
int ExpenseCode(PDEV *p, const JobValueRequest &r, char *v) { return Field(r, Odm(p).szExpenseCode, v); }
int ExpenseCodePassword(PDEV *p, const JobValueRequest &r, char *v) {
  return Deciphered(p, r, Odm(p).byExpenseCodePassword, sizeof Odm(p).byExpenseCodePassword,
                    Odm(p).nExpenseCodePasswordLen, v);
}
int InpControlCount(PDEV *p, const JobValueRequest &r, char *v) {
  const MiddleServerValues &m = Odm(p).MiddleServer;
  int nCount = m.nInterimCount;
  // The stored count is capped at the array size, so a larger value cannot read past
  // byInterimControl.
  if (nCount > MIDDLESERVER_INTERIM_MAX) nCount = MIDDLESERVER_INTERIM_MAX;
  int n = 0;
  for (int i = 0; i < nCount; ++i)
    if (m.byInterimControl[i][32] != 5) ++n;
  return Number(r, n, v);
}
int InpControlID(PDEV *p, const JobValueRequest &r, char *v) {
  const int i = p->nInterimControl;
  // The PDEV's current interim index is bounds-checked, and an index out of range fails the value.
  if (i < 0 || i >= MIDDLESERVER_INTERIM_MAX) return 0;
  char szId[33];
  // The first 32 bytes of the row are its id, copied as a fixed field that need not end within
  // those bytes.
  Str_CopyFixed(szId, sizeof szId, Odm(p).MiddleServer.byInterimControl[i], 32);
  return Text(r, szId, v);
}
int InterimScreenID(PDEV *p, const JobValueRequest &r, char *v) {
  // The screen id is a fixed field, so the copy is one byte longer to hold its terminator.
  char szId[sizeof Odm(p).MiddleServer.szInterimScreenId + 1];
  Str_CopyFixed(szId, sizeof szId, Odm(p).MiddleServer.szInterimScreenId, sizeof Odm(p).MiddleServer.szInterimScreenId);
  return Interim(r, szId, v);
}
int HFEStart(PDEV *p, const JobValueRequest &r, char *v) { return Pjl_ValueHeaderFooterStart(p, r, v); }

// Bit flags of a key row: kPerfectBinding makes the key empty unless perfect binding is on, and
// kPrefix matches any request key that starts with the row's key.
enum KeyFlag { kNone = 0, kPerfectBinding = 1, kPrefix = 2 };

// One row of the vocabulary: the key text, the form it demands, the rule that writes its value,
// and its KeyFlag bits.
struct JobValueKey {
  const char *pszKey;
  KeyForm nForm;
  Rule pfnRule;
  int nFlags;
};

// The keys in the order they are tried.
constexpr JobValueKey kJobValueKeys[] = {
    {"UserName", kApi, UserName, kNone},
    {"DateStamp", kApi, DateStamp, kNone},
    {"JobName", kApi, JobName, kNone},
    {"JobNameCustom", kPlain, JobNameCustom, kNone},
    {"Password", kPlain, Password, kNone},
    {"HostName", kPlain, HostName, kNone},
    {"EmailAddress", kPlain, EmailAddress, kNone},
    {"AccessNumber", kPlain, AccessNumber, kNone},
    {"Copies", kPlain, Copies, kNone},
    {"ColAdj_Brightness", kPlain, Brightness, kNone},
    {"ColAdj_Contrast", kPlain, Contrast, kNone},
    {"OutPaperSize", kPlain, Pjl_ValueOutPaperName, kNone},
    {"CustomPaperWidthM", kPlain, CustomWidthM, kNone},
    {"CustomPaperHeightM", kPlain, CustomHeightM, kNone},
    {"CustomPaperWidthI", kPlain, Pjl_ValueCustomWidthInch, kNone},
    {"CustomPaperHeightI", kPlain, Pjl_ValueCustomHeightInch, kNone},
    {"InTray", kPlain, InTray, kNone},
    {"MediaType", kPlain, Pjl_ValueMediaType, kNone},
    {"MediaWeight", kPlain, Pjl_ValueMediaWeight, kNone},
    {"MediaColor", kPlain, Pjl_ValueMediaColor, kNone},
    {"OutputTray", kPlain, OutputTray, kNone},
    {"PaperArrangement", kPlain, PaperArrangement, kNone},
    {"SecurePrintId", kEither, Fail, kNone},
    {"PPSInsertPage", kEither, ExtensionOnly, kNone},
    {"PBMode", kPlain, PBMode, kPerfectBinding},
    {"PBTray", kPlain, PBTray, kPerfectBinding},
    {"PBDuplex", kPlain, PBDuplex, kPerfectBinding},
    {"PBTrim", kPlain, PBTrim, kPerfectBinding},
    {"PBSpin", kPlain, PBSpin, kPerfectBinding},
    {"TISInfo", kPlain, TISInfo, kNone},
    {"FrontCoverTray", kPlain, FrontCoverTray, kNone},
    {"BackCoverTray", kPlain, BackCoverTray, kNone},
    {"HolePunch", kPlain, HolePunch, kNone},
    {"Staple", kPlain, Staple, kNone},
    {"Binding", kPlain, Binding, kNone},
    {"Duplex", kPlain, Duplex, kNone},
    {"FCTrayMediaType", kPlain, FCType, kNone},
    {"FCTrayMediaWeight", kPlain, FCWeight, kNone},
    {"FCTrayMediaColor", kPlain, FCColor, kNone},
    {"FCTrayMediaPrePunched", kPlain, FCPunched, kNone},
    {"BCTrayMediaType", kPlain, BCType, kNone},
    {"BCTrayMediaWeight", kPlain, BCWeight, kNone},
    {"BCTrayMediaColor", kPlain, BCColor, kNone},
    {"BCTrayMediaPrePunched", kPlain, BCPunched, kNone},
    {"OHPOpTray", kPlain, OHPOpTray, kNone},
    {"Chapter", kPlain, Chapter, kNone},
    {"ImgShiftMFP_FrontH", kPlain, FrontH, kNone},
    {"ImgShiftMFP_FrontV", kPlain, FrontV, kNone},
    {"ImgShiftMFP_FrontI", kPlain, FrontI, kNone},
    {"ImgShiftMFP_FrontO", kPlain, FrontO, kNone},
    {"ImgShiftMFP_BackH", kPlain, BackH, kNone},
    {"ImgShiftMFP_BackV", kPlain, BackV, kNone},
    {"ImgShiftMFP_BackI", kPlain, BackI, kNone},
    {"ImgShiftMFP_BackO", kPlain, BackO, kNone},
    {"BoxNum", kEither, Fail, kNone},
    {"BoxFileName", kEither, Fail, kNone},
    {"RecipientUserName", kPlain, RecipientUserName, kNone},
    {"RecipientPassword", kPlain, RecipientPassword, kNone},
    {"PublicUser", kPlain, PublicUser, kNone},
    {"DepartmentName", kPlain, DepartmentName, kNone},
    {"DepartmentPassword", kPlain, DepartmentPassword, kNone},
    {"DateStampType", kPlain, DateStampType, kNone},
    {"DPE_DateTimeDate", kPlain, DpeDate, kNone},
    {"DPE_DateTimeTime", kPlain, DpeTime, kNone},
    {"PageStampStartPage", kPlain, PageStampStartPage, kNone},
    {"DPE_PageNumStartPage", kPlain, PageNumStartPage, kNone},
    {"PageStampStartNumber", kPlain, PageStampStartNumber, kNone},
    {"DPE_PageNumStartNum", kPlain, PageNumStartNum, kNone},
    {"NumberingDensity", kPlain, NumberingDensity, kNone},
    {"NumberingColor", kPlain, NumberingColor, kNone},
    {"NumberingStartNumber", kPlain, NumberingStartNumber, kNone},
    {"DivideFinish", kPlain, DivideFinish, kNone},
    {"PPSIndex", kPlain, PPSIndex, kPrefix},
    {"PPSParam2", kEither, ExtensionOnly, kNone},
    {"PPSMediaPrePrinted", kEither, ExtensionOnly, kNone},
    {"PPSParam", kPlain, PPSParam, kNone},
    {"CP_Pattern", kPlain, CPPattern, kNone},
    {"CP_Pattern2", kPlain, CPPattern2, kNone},
    {"CP_PatIdx", kPlain, CPPatIdx, kNone},
    {"CP_Date", kPlain, CPDate, kNone},
    {"CP_Date2", kPlain, CPDate2, kNone},
    {"CP_Time", kPlain, CPTime, kNone},
    {"CP_Time2", kPlain, CPTime2, kNone},
    {"CP_PatSize", kPlain, CPPatSize, kNone},
    {"CP_Effect", kPlain, CPEffect, kNone},
    {"CP_Composition", kPlain, CPComposition, kNone},
    {"CP_Color", kPlain, CPColor, kNone},
    {"CP_Density", kPlain, CPDensity, kNone},
    {"CP_Contrast", kPlain, CPContrast, kNone},
    {"CP_Angle", kPlain, CPAngle, kNone},
    {"StartNumber", kPlain, StartNumber, kNone},
    {"DriverJobId", kPlain, DriverJobId, kNone},
    {"ServerSetting", kPlain, ServerSetting, kNone},
    {"TreeDomainName", kPlain, TreeDomainName, kNone},
    {"ExpenseCode", kPlain, ExpenseCode, kNone},
    {"ExpenseCodePassword", kPlain, ExpenseCodePassword, kNone},
    {"InpControlCount", kPlain, InpControlCount, kNone},
    {"InpControlNumber", kPlain, InpControlNumber, kNone},
    {"InpControlID", kPlain, InpControlID, kNone},
    {"InpControlType", kPlain, Pjl_ValueInputType, kNone},
    {"InpStringValue", kPlain, Pjl_ValueInputString, kNone},
    {"InpNumericValue", kPlain, Pjl_ValueInputNumber, kNone},
    {"InpToggleValue", kPlain, Pjl_ValueInputToggle, kNone},
    {"InpDateTimeYear", kPlain, Pjl_ValueInputYear, kNone},
    {"InpDateTimeMonth", kPlain, Pjl_ValueInputMonth, kNone},
    {"InpDateTimeDay", kPlain, Pjl_ValueInputDay, kNone},
    {"InpDateTimeHour", kPlain, Pjl_ValueInputHour, kNone},
    {"InpDateTimeMinute", kPlain, Pjl_ValueInputMinute, kNone},
    {"InpDateTimeTZHour", kPlain, Pjl_ValueInputZoneHour, kNone},
    {"InpDateTimeTZMinute", kPlain, Pjl_ValueInputZoneMinute, kNone},
    {"InpSelectionID", kPlain, Pjl_ValueInputSelection, kNone},
    {"InterimScreenID", kPlain, InterimScreenID, kNone},
    {"HFE_SelectDevSetting", kPlain, HFEDevSetting, kNone},
    {"HFE_HeadStartNum", kPlain, HFEStart, kNone},
    {"HFE_FootStartNum", kPlain, HFEStart, kNone},
};

}  // namespace

// Names the four keys whose rules decipher stored credentials, so Job_ProduceValue can refuse them
// when the request asks for no cipher. A null key is never a credential.
BOOL Job_IsCredentialKey(LPCSTR pszKey) {
  if (pszKey == nullptr) return FALSE;
  return strcmp(pszKey, "Password") == 0 || strcmp(pszKey, "RecipientPassword") == 0 ||
         strcmp(pszKey, "DepartmentPassword") == 0 || strcmp(pszKey, "ExpenseCodePassword") == 0;
}

int Job_ProduceValue(PDEV *pPdev, const JobValueRequest &request, char *pszValue) {
  // Missing arguments fail before any rule runs.
  if (pPdev == nullptr || request.pszKey == nullptr || pszValue == nullptr) return 0;
  for (const JobValueKey &key : kJobValueKeys) {
    // A key whose first letter differs matches neither whole nor as a prefix.
    if (key.pszKey[0] != 0 && key.pszKey[0] != request.pszKey[0]) continue;
    // PPSIndex is the only prefix row, so every key beginning with PPSIndex reaches PPSIndex,
    // whatever digits follow. All other rows need an exact match.
    const bool bMatch = (key.nFlags & kPrefix) ? strncmp(request.pszKey, key.pszKey, strlen(key.pszKey)) == 0
                                               : strcmp(key.pszKey, request.pszKey) == 0;
    if (!bMatch) continue;
    // Without perfect binding its keys are empty whatever the form.
    if ((key.nFlags & kPerfectBinding) && !pPdev->Settings.DriverDM.OemDev.bPerfectBinding) return 1;
    // The form check runs after the perfect-binding check. A key of the wrong form fails outright
    // instead of falling through to a later row.
    if (key.nForm == kApi && !request.bApi) return 0;
    if (key.nForm == kPlain && request.bApi) return 0;
    // A credential never goes out in the clear.
    if (Job_IsCredentialKey(key.pszKey) && request.nCipher == 0) return 0;
    return key.pfnRule(pPdev, request, pszValue);
  }
  // A key that matches no row succeeds with an empty value.
  return 1;
}
