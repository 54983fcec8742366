// The escape hook: the standard escapes QUERYESCSUPPORT and SETCOPYCOUNT,
// the private escapes through which the printer interface works with the
// running job, and the bridge to the settings-file exports of TAVLIN_U.
#include <cstring>

#include "drender.h"
#include "job/escapes.h"
#include "hooks.h"
#include "inter_sheet.h"
#include "job/job_framing.h"
#include "module_path.h"
#include "imposition/overlay_form.h"
#include "draw/page_transform.h"
#include "job/tab_stream.h"
#include "ui_exports.h"
#include "output/xl_output.h"

static_assert(sizeof(InterSheetListData) == CHAPTER_LIST_HEADER_SIZE);
static_assert(offsetof(InterSheetListData, nEntryCount) == CHAPTER_LIST_COUNT_OFFSET);
static_assert(offsetof(InterSheetListData, pEntries) == CHAPTER_LIST_ENTRIES_OFFSET);
static_assert(sizeof(InterSheetPageEntry) == CHAPTER_LIST_ENTRY_SIZE);
static_assert(sizeof(JobSettings::DriverDM.OemDev) == ESC_OEMDEV_INPUT_SIZE);
static_assert(sizeof(DevOption) == ESC_DEVOPTION_INPUT_SIZE);

namespace {

uint16_t ReadU16(const BYTE *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t ReadU32(const BYTE *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
void WriteU32(BYTE *p, uint32_t v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
  p[3] = static_cast<BYTE>(v >> 24);
}

// ---- chapter lists ---------------------------------------------------------------

// A kept chapter list carries, behind its block, the pointer to the list it
// replaced, so that the record can free them all.
void *NextKeptList(const BYTE *pList) {
  uint32_t nCount = 0;
  memcpy(&nCount, pList + CHAPTER_LIST_COUNT_OFFSET, sizeof nCount);
  const uint64_t cbBlock = CHAPTER_LIST_HEADER_SIZE + uint64_t{CHAPTER_LIST_ENTRY_SIZE} * nCount;
  void *pNext = nullptr;
  memcpy(&pNext, pList + cbBlock, sizeof pNext);
  return pNext;
}

// ---- the bridge to TAVLIN_U --------------------------------------------------------

const char *SprinstExportName(ULONG nCode) {
  switch (nCode) {
    case ESC_SPRINST_SETTINGEXPORT: return "SPRINST_SettingExport";
    case ESC_SPRINST_SETTINGIMPORT: return "SPRINST_SettingImport";
    case ESC_SPRINST_PERSONALINFOIMPORT: return "SPRINST_PersonalInfoImport";
    case ESC_SPRINST_DEFAULTSETTING: return "SPRINST_DefaultSetting";
    case ESC_SPRINST_GETERRORMSG: return "SPRINST_GetErrorMsg";
    default: return nullptr;
  }
}

// An ANSI field of the settings-tool block, cut to its 4,096 bytes: a field
// without a terminator ends at its last byte.
void CopyToolField(char *pszDest, const BYTE *pField) {
  memcpy(pszDest, pField, SPRINST_FIELD_SIZE);
  pszDest[SPRINST_FIELD_SIZE - 1] = '\0';
}

ULONG CallSprinst(HMODULE hUi, ULONG iEsc, ULONG cjIn, const BYTE *pIn, ULONG cjOut, BYTE *pOut) {
  const bool bQuery = iEsc == QUERYESCSUPPORT;
  const ULONG nCode = bQuery ? ReadU16(pIn) : iEsc;  // the caller checked the query's input
  const char *pszName = SprinstExportName(nCode);
  FARPROC pfn = pszName ? GetProcAddress(hUi, pszName) : nullptr;
  if (bQuery) return pfn ? 1 : 0;
  if (!pfn) return 0;

  if (nCode == ESC_SPRINST_GETERRORMSG) {
    if (!pIn || cjIn < ESC_DWORD_INPUT_SIZE || !pOut || cjOut < 1) return 0;
    LPCSTR pszText = reinterpret_cast<PFN_SPRINST_GetErrorMsg>(pfn)(ReadU32(pIn));
    memset(pOut, 0, cjOut);
    if (pszText) memcpy(pOut, pszText, strnlen(pszText, cjOut - 1));
    return 1;
  }

  if (!pIn || cjIn < SPRINST_BLOCK_SIZE || !pOut || cjOut < ESC_DWORD_INPUT_SIZE) return 0;
  static_assert(SPRINST_PATH_OFFSET + SPRINST_FIELD_SIZE <= SPRINST_BLOCK_SIZE &&
                SPRINST_PRINTER_OFFSET + SPRINST_FIELD_SIZE <= SPRINST_BLOCK_SIZE);
  char szPath[SPRINST_FIELD_SIZE];
  char szPrinter[SPRINST_FIELD_SIZE];
  CopyToolField(szPath, pIn + SPRINST_PATH_OFFSET);
  CopyToolField(szPrinter, pIn + SPRINST_PRINTER_OFFSET);
  const DWORD dwResult = reinterpret_cast<PFN_SPRINST_Setting>(pfn)(szPrinter, szPath);
  WriteU32(pOut, dwResult);
  return 1;
}

// ---- the escapes -------------------------------------------------------------------

// The escapes that set one int32 field of the record from a uint32 input.
int32_t *DwordField(PDEV *pPdev, ULONG iEsc) {
  switch (iEsc) {
    case ESC_SETWATERMARKMODE: return &pPdev->bWatermarkMode;
    case ESC_SETCLIPBYPASS: return &pPdev->bClipBypass;
    case ESC_SETJOBFLAG: return &pPdev->nJobFlag;
    case ESC_SETTABPROCENABLE: return &pPdev->bTabProcEnabled;
    case ESC_SETTABPROCACTIVE: return &pPdev->bTabProcDefined;
    default: return nullptr;
  }
}

// A text field of the record from the first cchKeep bytes of the input,
// terminated.
void SetText(char *pszField, size_t cchKeep, const BYTE *pIn) {
  memcpy(pszField, pIn, cchKeep);
  pszField[cchKeep] = '\0';
}

ULONG Escape(PDEV *pPdev, ULONG iEsc, ULONG cjIn, const BYTE *pIn, ULONG cjOut, BYTE *pOut) {
  auto hasIn = [&](ULONG cb) { return pIn && cjIn >= cb; };
  auto hasOut = [&](ULONG cb) { return pOut && cjOut >= cb; };

  if (int32_t *pField = DwordField(pPdev, iEsc)) {
    if (!hasIn(ESC_DWORD_INPUT_SIZE)) return 0;
    *pField = static_cast<int32_t>(ReadU32(pIn));
    return 1;
  }

  switch (iEsc) {
    case SETCOPYCOUNT: {
      const uint32_t nCopies = hasIn(ESC_DWORD_INPUT_SIZE) ? ReadU32(pIn) : static_cast<uint32_t>(pPdev->nCopyCount);
      pPdev->nCopyCount = static_cast<int32_t>(nCopies);
      if (hasOut(ESC_DWORD_INPUT_SIZE)) WriteU32(pOut, nCopies);
      return 1;
    }

    case ESC_GETPDEV:
      if (!hasOut(PDEV_SIZE)) return 0;
      memcpy(pOut, pPdev, PDEV_SIZE);
      return 1;

    case ESC_SETPAGEORIGINOFFSET:
      if (!hasIn(ESC_DWORD_INPUT_SIZE)) return 0;
      pPdev->nPageOriginX = static_cast<int16_t>(ReadU16(pIn));
      pPdev->nPageOriginY = static_cast<int16_t>(ReadU16(pIn + 2));
      Xl_WriteSetPageOrigin(pPdev);
      return 1;

    case ESC_SETCHAPTERLIST:
      return Pdev_SetChapterList(pPdev, pIn, pIn ? cjIn : 0) ? 1 : 0;

    case ESC_SETPAGEENTRYFLAG:
      if (!hasIn(ESC_PAGEENTRYFLAG_INPUT_SIZE)) return 0;
      Imp_SetStoredPageTabFlag(pPdev, ReadU32(pIn), pIn[4]);
      return 1;

    case ESC_SETUSERCREDENTIALS:
      if (!hasIn(sizeof(JobCredentials))) return 0;
      Pdev_CopyJobCredentials(&pPdev->Settings.DriverDM.OemDev, reinterpret_cast<const JobCredentials *>(pIn));
      return 1;

    case ESC_WRITEPAGEDEFAULTCTM: {
      static const BYTE kSetPageDefaultCTM = 0x74;
      WriteOutput(pPdev, &kSetPageDefaultCTM, 1);
      return 1;
    }
    case ESC_WRITECLIPTOPAGE: {
      static const BYTE kSetClipToPage = 0x69;
      WriteOutput(pPdev, &kSetClipToPage, 1);
      return 1;
    }

    case ESC_BEGINTABPROC:
      Imp_BeginTabStream(pPdev);
      return 1;
    case ESC_ENDTABPROC:
      Imp_EndTabStream(pPdev);
      return 1;
    case ESC_EXECTABPROC:
      Imp_PrintTabStreamPage(pPdev);
      return 1;

    case ESC_SETJOBID:
      if (!hasIn(JOB_ID_TEXT_SIZE)) return 0;
      SetText(pPdev->szJobIdText, JOB_ID_TEXT_SIZE - 1, pIn);
      return 1;
    case ESC_SETDATESTAMP:
      if (!hasIn(DATE_STAMP_SIZE)) return 0;
      SetText(pPdev->szDateStamp, DATE_STAMP_SIZE - 1, pIn);
      return 1;

    case ESC_RESETDRAWSTATE:
      pPdev->dwPageMarks = 0;
      return 1;
    case ESC_RESETPAGESTATE:
      Xl_ResetPageState(pPdev);
      return 1;
    case ESC_PURGEFONTS:
      Xl_PurgeDownloadedFonts(pPdev);
      return 1;
    case ESC_APPENDCAPTURE:
      Imp_AppendCaptureToLastPage(pPdev);
      return 1;

    // Recognised codes without an effect.
    case ESC_RESERVED_2000E:
    case ESC_NOOP_30008:
    case ESC_NOOP_30009:
    case ESC_NOOP_3000A:
    case ESC_NOOP_3000F:
    case ESC_NOOP_30010:
      return 1;

    // The overlay form file of a form-creation job: taken only when it is a
    // disk file of this process open for writing.
    case ESC_SETFORMFILEHANDLE:
      return static_cast<ULONG>(Form_SetFormFileHandle(pPdev, pIn, cjIn));

    case ESC_SUPPRESSOUTPUT:
      pPdev->bOutputSuppressed = 1;  // never cleared by an escape
      return 1;
    case ESC_QUERYSUPPRESSOUTPUT:
      if (!hasOut(ESC_DWORD_INPUT_SIZE)) return 0;
      WriteU32(pOut, static_cast<uint32_t>(pPdev->bOutputSuppressed));
      return 1;

    // The job's settings are replaced only by a whole, well-formed record:
    // any holder of a device context of the printer can send these.
    case ESC_SETOEMDEV:
      if (!hasIn(ESC_OEMDEV_INPUT_SIZE) || !Odm_IsAcceptedBlock(pIn, cjIn)) return 0;
      memcpy(&pPdev->Settings.DriverDM.OemDev, pIn, ESC_OEMDEV_INPUT_SIZE);
      return 1;
    case ESC_SETDEVICEOPTION:
      if (!hasIn(ESC_DEVOPTION_INPUT_SIZE) || !Dom_IsAcceptedDevOption(pIn, cjIn)) return 0;
      memcpy(&pPdev->Settings.DevDM.Option, pIn, ESC_DEVOPTION_INPUT_SIZE);
      return 1;

    default:
      return 0;  // PASSTHROUGH and GETTECHNOLOGY included
  }
}

}  // namespace

void Pdev_CopyJobCredentials(OEMDEV *pOemDev, const JobCredentials *pCredentials) {
  if (!pOemDev || !pCredentials) return;
  pOemDev->nRecipientUserType = pCredentials->nRecipientUserType;
  memcpy(pOemDev->szRecipientUserName, pCredentials->szRecipientUserName, sizeof pCredentials->szRecipientUserName);
  memcpy(pOemDev->byRecipientPassword, pCredentials->byRecipientPassword, sizeof pCredentials->byRecipientPassword);
  pOemDev->nRecipientPasswordLen = pCredentials->nRecipientPasswordLen;
  memcpy(pOemDev->szDepartmentName, pCredentials->szDepartmentName, sizeof pCredentials->szDepartmentName);
  memcpy(pOemDev->byDepartmentPassword, pCredentials->byDepartmentPassword,
         sizeof pCredentials->byDepartmentPassword);
  pOemDev->nDepartmentPasswordLen = pCredentials->nDepartmentPasswordLen;
  pOemDev->nServerSetting = pCredentials->nServerSetting;
  memcpy(pOemDev->bySecPassword, pCredentials->bySecPassword, sizeof pCredentials->bySecPassword);
  pOemDev->nSecPasswordLen = pCredentials->nSecPasswordLen;
}
static_assert(sizeof(OEMDEV::szRecipientUserName) == sizeof(JobCredentials::szRecipientUserName));
static_assert(sizeof(OEMDEV::byRecipientPassword) == sizeof(JobCredentials::byRecipientPassword));
static_assert(sizeof(OEMDEV::szDepartmentName) == sizeof(JobCredentials::szDepartmentName));
static_assert(sizeof(OEMDEV::byDepartmentPassword) == sizeof(JobCredentials::byDepartmentPassword));
static_assert(sizeof(OEMDEV::bySecPassword) == sizeof(JobCredentials::bySecPassword));

ULONG Pdev_CallSprinstExport(ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  HMODULE hUi = Mod_LoadSibling(g_Drender.hModule, u"TAVLIN_U.DLL");
  if (!hUi) return 0;
  const ULONG nResult =
      CallSprinst(hUi, iEsc, cjIn, static_cast<const BYTE *>(pvIn), cjOut, static_cast<BYTE *>(pvOut));
  FreeLibrary(hUi);
  return nResult;
}

BOOL Pdev_SetChapterList(PDEV *pPdev, const BYTE *pBlock, DWORD cbBlock) {
  if (!pBlock || cbBlock < CHAPTER_LIST_HEADER_SIZE) return FALSE;
  uint32_t nCount = 0;
  memcpy(&nCount, pBlock + CHAPTER_LIST_COUNT_OFFSET, sizeof nCount);
  const uint64_t cbList = CHAPTER_LIST_HEADER_SIZE + uint64_t{CHAPTER_LIST_ENTRY_SIZE} * nCount;
  if (cbList > cbBlock) return FALSE;

  // The list it replaces: the job header may still read it at the end of the
  // job, so it is kept (linked behind the new list) while it is the list in
  // use and freed otherwise. Lists kept earlier stay linked.
  void *pOld = pPdev->pChapterList;
  pPdev->pChapterList = nullptr;
  void *pKept = nullptr;
  if (pOld && pOld == pPdev->pChapterListInUse) {
    pKept = pOld;
  } else if (pOld) {
    pKept = NextKeptList(static_cast<const BYTE *>(pOld));
    GlobalFree(pOld);
  }

  BYTE *pList = static_cast<BYTE *>(GlobalAlloc(GPTR, static_cast<SIZE_T>(cbList) + sizeof(void *)));
  if (!pList) {
    // No list is held now. Only the list in use must outlive this; it is
    // freed with the record.
    while (pKept) {
      void *pNext = NextKeptList(static_cast<const BYTE *>(pKept));
      if (pKept != pPdev->pChapterListInUse) {
        GlobalFree(pKept);
      } else {
        pPdev->bChapterListDetached = 1;
      }
      pKept = pNext;
    }
    return FALSE;
  }
  memcpy(pList, pBlock, static_cast<size_t>(cbList));
  BYTE *pEntries = pList + CHAPTER_LIST_HEADER_SIZE;
  memcpy(pList + CHAPTER_LIST_ENTRIES_OFFSET, &pEntries, sizeof pEntries);
  memcpy(pList + cbList, &pKept, sizeof pKept);
  pPdev->pChapterList = pList;
  return TRUE;
}

void Pdev_FreeChapterLists(PDEV *pPdev) {
  // The list in use is either one of the linked lists or, after a list could
  // not be allocated, held by the job header alone (detached); a list in use
  // that this code did not detach is not its to free.
  bool bInUseFreed = pPdev->pChapterListInUse == nullptr || !pPdev->bChapterListDetached;
  void *pList = pPdev->pChapterList;
  while (pList) {
    void *pNext = NextKeptList(static_cast<const BYTE *>(pList));
    if (pList == pPdev->pChapterListInUse) bInUseFreed = true;
    GlobalFree(pList);
    pList = pNext;
  }
  if (!bInUseFreed) GlobalFree(pPdev->pChapterListInUse);
  pPdev->pChapterList = nullptr;
  pPdev->pChapterListInUse = nullptr;
  pPdev->bChapterListDetached = 0;
}

extern "C" ULONG DrvEscape(SURFOBJ *pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  PDEV *pPdev = SurfacePdev(pso);
  if (!pPdev) return InvalidParameter<ULONG>(0);
  const BYTE *pIn = static_cast<const BYTE *>(pvIn);
  BYTE *pOut = static_cast<BYTE *>(pvOut);

  // A query names its code in the uint16 at the start of its input: the
  // private codes, all above 0xFFFF, are never reported as supported.
  ULONG nCode = iEsc;
  if (iEsc == QUERYESCSUPPORT) {
    if (!pIn || cjIn < 2) return 0;
    nCode = ReadU16(pIn);
  }
  if (nCode >= ESC_SPRINST_FIRST && nCode <= ESC_SPRINST_LAST)
    return Pdev_CallSprinstExport(iEsc, cjIn, pvIn, cjOut, pvOut);
  if (iEsc == QUERYESCSUPPORT) return nCode == QUERYESCSUPPORT || nCode == SETCOPYCOUNT ? 1 : 0;
  return Escape(pPdev, iEsc, cjIn, pIn, cjOut, pOut);
}
