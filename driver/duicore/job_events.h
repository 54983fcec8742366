// The document events of the printer interface and the job data they hand
// to the rendering library: the job identifier, the date, the user's stored
// credentials, the per-user job values, the substitute DEVMODE and the
// overlay form file of a form-creation job, and the page watermark.
#pragma once

#include <cstdint>

#include <win/windows.h>
#include <win/wingdi.h>
#include <win/winddiui.h>

#include "escape_codes.h"
#include "oemdev.h"

// ---------------------------------------------------------------------------
// Escapes to the rendering library
// ---------------------------------------------------------------------------

// Every escape of the document events goes through Drv_Escape: ExtEscape on
// the DC, or the handler a test put in its place (null restores ExtEscape).
typedef int (*PFN_DrvEscape)(HDC hdc, int nEscape, int cbIn, const void *pIn, int cbOut, void *pOut);
void Drv_SetEscapeHandler(PFN_DrvEscape pfn);
int Drv_Escape(HDC hdc, int nEscape, int cbIn, const void *pIn, int cbOut, void *pOut);

// ---------------------------------------------------------------------------
// The device record copy (ESC_GETPDEV)
// ---------------------------------------------------------------------------

// A 32,864-byte copy of the DC's device record; empty when the allocation
// or the escape fails (another driver's DC). The escape writes the whole
// image or fails, so the buffer is not zeroed before it. The buffer of a
// copy that ends is kept for the next copy.
class PdevCopy {
 public:
  explicit PdevCopy(HDC hdc);
  ~PdevCopy();
  PdevCopy(const PdevCopy &) = delete;
  PdevCopy &operator=(const PdevCopy &) = delete;
  bool ok() const { return m_pData != nullptr; }
  const BYTE *data() const { return m_pData; }
  // The job's OEMDEV, copied out of the image.
  void oemDev(OEMDEV *pOut) const;
  // The job's OEMDEV in place in the image (the record is packed), valid
  // while this copy lives.
  const OEMDEV &oem() const { return *reinterpret_cast<const OEMDEV *>(m_pData + PDEV_OEMDEV_OFFSET); }
  // The same, to be changed: this copy is the caller's own.
  OEMDEV *oemToChange() { return reinterpret_cast<OEMDEV *>(m_pData + PDEV_OEMDEV_OFFSET); }
  int32_t int32At(size_t offset) const;
  int16_t int16At(size_t offset) const;
  int64_t int64At(size_t offset) const;

 private:
  // Keeps the buffer for the next copy, or frees it when one is
  // kept already.
  static void Release(BYTE *p);
  BYTE *m_pData = nullptr;
};

// ---------------------------------------------------------------------------
// Job identity and credentials
// ---------------------------------------------------------------------------

#define JOB_ID_ADDRESS_CCH 13  // 12 hex digits and a terminator
#define JOB_ID_TIME_CCH 15     // 14 hex digits and a terminator
#define USER_AUTH_RECORD_SIZE 497
#define USER_AUTH_MIDDLE_SERVER_SIZE 4452

// The first adapter's address as 12 upper-case hex digits, through NetBIOS
// of NETAPI32 (loaded for the call). 0 when no adapter answers or the
// library is missing.
BOOL Drv_GetMacAddressText(WCHAR szOut[JOB_ID_ADDRESS_CCH]);
// The UTC time as month, day, hour, minute, second (2 hex digits each) and
// milliseconds (4). 0 when NETAPI32's Netbios or KERNEL32's GetLocalTime
// cannot be bound.
BOOL Drv_GetTimeStampText(WCHAR szOut[JOB_ID_TIME_CCH]);
// Makes a 26-character job identifier into szOut (27 bytes, terminated);
// 0 when no time stamp can be had (szOut untouched).
BOOL Drv_MakeJobIdText(char szOut[JOB_ID_TEXT_SIZE]);

// The STARTDOC steps; each returns 1 whatever its escapes returned
// (Drv_NotifyPrintStart: TAVLIN_N's result, 0 when it is missing;
// Drv_SaveJobUserData: the last registry result, or an error when nothing
// could be written).
int Drv_SendJobId(HANDLE hPrinter, HDC hdc);
int Drv_NotifyPrintStart(HANDLE hPrinter);
int Drv_SendJobDate(HANDLE hPrinter, HDC hdc);
int Drv_SendUserCredentials(HANDLE hPrinter, HDC hdc);
LONG Drv_SaveJobUserData(HANDLE hPrinter, HDC hdc);

// The names the per-user steps of STARTDOC build their key paths from, read
// once for the start of a document: TAVLIN_U's company name (bCompany FALSE
// when the library or its export is missing), the printer's driver name and
// the printer's name.
struct JobNames {
  BOOL bCompany;
  WCHAR szCompany[260];
  WCHAR szDriver[260];
  WCHAR szPrinter[260];
};
void Drv_ReadJobNames(HANDLE hPrinter, JobNames *pNames);
// The two steps above with the names already read.
int Drv_SendUserCredentials(HANDLE hPrinter, HDC hdc, const JobNames &names);
LONG Drv_SaveJobUserData(HANDLE hPrinter, HDC hdc, const JobNames &names);
// The same with a device record copy the caller took after the last escape
// that changes the job's settings record or its job id.
LONG Drv_SaveJobUserData(HANDLE hPrinter, const JobNames &names, const PdevCopy &pdev);

// ---------------------------------------------------------------------------
// Print-time authentication
// ---------------------------------------------------------------------------

// The device's authentication types (DWSA_GetAuthType).
#define DWSA_AUTH_NONE 1
#define DWSA_AUTH_SERVER 2
#define DWSA_AUTH_DEVICE 3
#define DWSA_AUTH_MIDDLE_SERVER 4

// The authentication step of STARTDOC through a TAVLIN_U loaded for it: the
// device's options acquired into the job's device options when the job
// verifies its user or acquires automatically, the decision, ESC_SETOEMDEV
// with the job's settings record when the job goes on, and ESC_SETDEVICEOPTION
// in every case. 1 go on, 2 cancel the job (the caller suppresses its
// output), 5 without TAVLIN_U (the job goes on unauthenticated), -1 without
// the rendering library's record (nothing sent).
int Drv_AuthenticateJobUser(HANDLE hPrinter, HDC hdc);

// Whether the job may go on: nothing to do when neither user authentication
// nor account tracking is on; otherwise TAVLIN_U's authentication dialog
// (Popup_MiddleServerAuthenticDlg for a middle server) while the pop-up
// switch is on, each confirmation checked by a silent login when the job
// verifies its user against a device whose type was read, a refusal shown
// with the question to try again; without the pop-up, the silent login
// with the record's credentials, a refusal shown and the job cancelled.
// 1 go on (the record may hold the entered credentials), 2 cancel.
int Drv_CheckJobAuthentication(DevOption *pDevOption, HMODULE hUi, HANDLE hPrinter, OEMDEV *pOemDev);

// The device's authentication type (DWSA_AUTH_*) through a session of
// TAVLIN_U's device web service; 1 when it was read.
int Drv_QueryDeviceAuthType(HMODULE hUi, HANDLE hPrinter, LPCSTR pszAddress, int *pnType);

// Fills the credential record from the user's stored values below the
// per-user key path pszKeyPath ("Software\company\driver\printer").
void Drv_ReadUserCredentials(LPCWSTR pszKeyPath, JobCredentials *pOut);

// Opens (bCreate 0) or creates the calling user's subkey; a Win32 error.
DWORD Drv_OpenJobOwnerKey(HANDLE hPrinter, DWORD dwJobId, BOOL bCreate, LPCWSTR pszSubKey, HKEY *phKey);
// The printer's per-user key name for the machine the job came from
// (260 units); a Win32 error.
DWORD Drv_GetJobPrinterKeyName(LPCWSTR pszPrinterName, HANDLE hPrinter, DWORD dwJobId, LPWSTR pszOut);

// TAVLIN_N's notification entry.
typedef int (*PFN_BdcSetNotifyPrint)(const char *pszJobId, const char *pszPrinterName);

// ---------------------------------------------------------------------------
// Document events
// ---------------------------------------------------------------------------

extern "C" DECLSPEC_EXPORT int DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn,
                                                ULONG cbOut, PVOID pvOut);

// The printer's current DEVMODE copied into a buffer that stays valid while
// the calling thread creates its DC: one buffer per thread, replaced only by
// that thread's next substitution. Null when the printer gives none and the
// thread has none yet.
PDEVMODEW Drv_GetSubstituteDevmode(HANDLE hPrinter);
// The capacity of the calling thread's substitute buffer (tests).
DWORD Drv_SubstituteCapacity();

// ---------------------------------------------------------------------------
// Page watermark
// ---------------------------------------------------------------------------

// Draws the job's watermark onto the DC's page; 1 drawn, 0 failed.
int Drv_DrawPageWatermark(HDC hdc, HINSTANCE hInstance, const OEMDEV *pOemDev, int nWidth, int nHeight);
