// Job values of the template lines: the placeholder vocabulary, the
// producers that a placeholder's key names, the text conversions and names
// they use, the per-user job values and the cipher that an encrypted
// placeholder asks for.
#pragma once

#include <cstdint>

#include <win/windows.h>

struct PDEV;
struct DevOption;
struct DeviceModel;
struct DeviceOptionRow;
struct InterSheetPageEntry;
struct XdtFile;

// One placeholder's request.
struct JobValueRequest {
  LPCSTR pszKey;   // the key, at most 31 characters
  BOOL bApi;       // the API form was used
  BOOL bUtf8;      // the value is wanted in UTF-8
  DWORD cbMax;     // value bytes allowed (the buffer holds one more)
  int nCipher;     // 0 none, 1 DES, 2 AES
};

// Writes the value of a key into the zero-filled buffer (at most cbMax bytes).
// 1 produced (possibly empty), 0 failed: the line is then not written. A key
// outside the vocabulary gives an empty value and 1. A credential key
// (Password, RecipientPassword, DepartmentPassword, ExpenseCodePassword)
// asked for without a cipher fails: a credential never goes out in the clear.
typedef int (*JobValueProducer)(PDEV *pPdev, const JobValueRequest &request, char *pszValue);
int Job_ProduceValue(PDEV *pPdev, const JobValueRequest &request, char *pszValue);

// 1 for the keys whose values are credentials.
BOOL Job_IsCredentialKey(LPCSTR pszKey);

// ---- extension table ----------------------------------------------------------------

// Producers consulted for "OutputTray", "PPSInsertPage", "PPSParam2" and
// "PPSMediaPrePrinted" before their own rule; ended by a pair with an empty
// name. This driver's table holds only the end pair.
struct PlaceholderExtension {
  JobValueProducer pfnProduce;
  const char *pszKey;
};
extern const PlaceholderExtension PlaceholderExtensionTable[];

// ---- text conversions and names --------------------------------------------------------

// cchText units of UTF-16 text (-1: up to the terminator) into the code page:
// the destination is cleared, then at most cbDest bytes are copied, terminated
// when fewer were copied. 1 when at least one byte was converted.
int Job_WideToCodePage(LPCWSTR pszText, int cchText, char *pszDest, DWORD cbDest, UINT nCodePage);
int Job_WideToUtf8(LPCWSTR pszText, int cchText, char *pszDest, DWORD cbDest);

#define JOB_USER_NAME_CCH 260

// The owner of the spooler job (JOB_INFO_2 pUserName, at most 259
// characters) into 260 units. 0 when the spooler gives none.
int Job_GetJobOwnerName(HANDLE hPrinter, DWORD dwJobId, LPWSTR pszName);

// The printing user's name (kind 1 UTF-8, 2 ANSI) into cbDest bytes: the
// calling user, or the job's owner when the calling user is "system" or
// "SYSTEM" or has no name. 1 when the destination is not empty.
int Job_GetUserName(HANDLE hPrinter, char *pszDest, DWORD cbDest, int nKind, DWORD dwJobId);
int Job_GetUserNameUtf8(HANDLE hPrinter, DWORD dwJobId, char *pszDest, DWORD cbDest);
int Job_GetUserNameAnsi(HANDLE hPrinter, DWORD dwJobId, char *pszDest, DWORD cbDest);

// The host name of the printer-wide block (at most 17 characters) by kind.
// 0 when it is empty.
int Job_GetHostName(PDEV *pPdev, DWORD cbDest, char *pszDest, int nKind);

// The chapter pages: the pages the chapter page text names, moved behind the
// tab sheets that the per-page entries insert, as "p,p,...". The destination
// is cleared first; pages that do not fit with the terminator are left out.
#define JOB_CHAPTER_MAX_PAGE 9999  // pages above this are not listed
void Job_FormatChapterPages(const InterSheetPageEntry *pEntries, int nEntries, LPCSTR pszChapterPages,
                            char *pszDest, DWORD cbDest);

// sprintf and swprintf into a destination of cbDest bytes (cchDest units):
// the text is cut to fit and always terminated. The number of characters
// written, without the terminator; -1 for a null or empty destination.
int Out_FormatA(char *pszDest, size_t cbDest, const char *pszFormat, ...) __attribute__((format(printf, 3, 4)));
int Out_FormatW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszFormat, ...);

// Value of a decimal text as the page writer reads it: every character takes
// a decimal place from the last one; a character whose low four bits are 0 to
// 9 adds them times its place. 0 for a null text.
uint32_t Job_DecimalTextToUInt(LPCSTR pszText);

// ---- producers --------------------------------------------------------------------------

int Pjl_ValueOutPaperName(PDEV *pPdev, const JobValueRequest &request, char *pszValue);
int Pjl_ValueCustomWidthInch(PDEV *pPdev, const JobValueRequest &request, char *pszValue);
int Pjl_ValueCustomHeightInch(PDEV *pPdev, const JobValueRequest &request, char *pszValue);
int Pjl_ValueMediaType(PDEV *pPdev, const JobValueRequest &request, char *pszValue);
int Pjl_ValueMediaWeight(PDEV *pPdev, const JobValueRequest &request, char *pszValue);
int Pjl_ValueMediaColor(PDEV *pPdev, const JobValueRequest &request, char *pszValue);
int Pjl_ValueBindingSide(PDEV *pPdev, const JobValueRequest &request, char *pszValue);
int Pjl_ValueCoverMediaType(PDEV *pPdev, const JobValueRequest &request, char *pszValue, int nValue);
int Pjl_ValueCoverMediaWeight(PDEV *pPdev, const JobValueRequest &request, char *pszValue, int nValue);
int Pjl_ValueCoverMediaColor(PDEV *pPdev, const JobValueRequest &request, char *pszValue, int nValue);
int Pjl_ValuePerfectBindTray(PDEV *pPdev, const JobValueRequest &request, char *pszValue);
int Pjl_ValueStampItems(PDEV *pPdev, const JobValueRequest &request, char *pszValue);
int Pjl_ValueStampItems2(PDEV *pPdev, const JobValueRequest &request, char *pszValue);
int Pjl_ValueStampIndex(PDEV *pPdev, const JobValueRequest &request, char *pszValue);
int Pjl_ValueHeaderFooterStart(PDEV *pPdev, const JobValueRequest &request, char *pszValue);
int Pjl_ValueInputType(PDEV *pPdev, const JobValueRequest &request, char *pszValue);
int Pjl_ValueInputString(PDEV *pPdev, const JobValueRequest &request, char *pszValue);
int Pjl_ValueInputNumber(PDEV *pPdev, const JobValueRequest &request, char *pszValue);
int Pjl_ValueInputToggle(PDEV *pPdev, const JobValueRequest &request, char *pszValue);
int Pjl_ValueInputYear(PDEV *pPdev, const JobValueRequest &request, char *pszValue);
int Pjl_ValueInputMonth(PDEV *pPdev, const JobValueRequest &request, char *pszValue);
int Pjl_ValueInputDay(PDEV *pPdev, const JobValueRequest &request, char *pszValue);
int Pjl_ValueInputHour(PDEV *pPdev, const JobValueRequest &request, char *pszValue);
int Pjl_ValueInputMinute(PDEV *pPdev, const JobValueRequest &request, char *pszValue);
int Pjl_ValueInputZoneHour(PDEV *pPdev, const JobValueRequest &request, char *pszValue);
int Pjl_ValueInputZoneMinute(PDEV *pPdev, const JobValueRequest &request, char *pszValue);
int Pjl_ValueInputSelection(PDEV *pPdev, const JobValueRequest &request, char *pszValue);
int Pjl_ValueChapterPages(PDEV *pPdev, const JobValueRequest &request, char *pszValue);
int Pjl_ValuePerPageParams(PDEV *pPdev, const JobValueRequest &request, char *pszValue);

// ---- per-user job values ----------------------------------------------------------------

// Reads the job owner's stored values ("UserAuthSet", "UserAuth",
// "UserAuth_MiddleServer", "DriverJobId") from the printer's per-user key into
// the job's settings and the device record. The key is opened, never created.
// 0, or an error code (6 when TAVLIN_U or its GetCompanyName is missing).
int Job_LoadUserJobValues(PDEV *pPdev);

// ---- job value encryption -------------------------------------------------------------

// The identifiers of section "PJL_Encryption" of the command-template file.
struct PjlEncryptionSettings {
  int nKeyId;    // "EncKeyID", default 1
  int nModelId;  // "ModelID", default 0
};
extern PjlEncryptionSettings g_PjlEncryption;

// Reads "EncKeyID" and "ModelID" of the open command-template file's
// "PJL_Encryption" section (names without regard to case); a missing section
// or value leaves the defaults.
void Pjl_ReadEncryptionSettings(XdtFile *pFile);

// Replaces the zero-terminated value in the buffer by its cipher bytes and
// returns their count: AES or DES as the device model's MachineEncryption
// says, whatever the placeholder asked for. 0 for a null buffer, a failure, a
// capacity too small, and for a model whose cipher is neither AES nor DES (the
// value is then cleared, never sent in the clear). When 0 < result <
// capacity, byte result becomes 0.
DWORD Pjl_EncryptJobValue(HANDLE hPrinter, int nCipher, const DevOption *pDevOption, void *pReserved, BYTE *pValue,
                          DWORD cbCapacity);

// The key id and model id of the selected machine's family (the PJL ones when
// no family is found). Returns the model id.
int Pjl_SelectAesKey(const DevOption *pDevOption, const DeviceOptionRow *pOptions, int *pnKeyId, int *pnModelId);
int Pjl_SelectDesKey(const DevOption *pDevOption, const DeviceOptionRow *pOptions, int *pnKeyId, int *pnModelId);

// The value filled with '+' to 64 characters and enciphered with DES and a pad
// block under the ids: 72, or 0 when the capacity is below 72 (or the key
// material is missing).
int Pjl_DesEncryptText(BYTE *pValue, DWORD cbCapacity, int nKeyId, int nModelId);

// Replaces the zero-terminated value in the buffer by its cipher bytes and
// returns their count; 0 when it cannot be enciphered. nCipher: 1 DES, 2 AES.
typedef DWORD (*JobValueCipher)(PDEV *pPdev, int nCipher, BYTE *pValue, DWORD cbCapacity, DWORD cbMax);
// The cipher in use: Pjl_EncryptJobValue for the device record's job. Null
// makes every encrypted value fail.
extern JobValueCipher g_pfnJobValueCipher;
