// Shared services around user authentication: the message table that turns
// the result of a device login into a text of the MessageStr section of
// TAVLIN_D.XDT, the device address to log in to, a hidden connection attempt
// through the user-interface library's device web-service exports, two
// tests, and the stored credential values under the per-user printer key
// ("\Authentication", "\AccountTrack", "\SecurePrint").
#pragma once

#include <win/windows.h>

#include "devdmode.h"
#include "device_model.h"
#include "oemdev.h"
#include "xdt_reader.h"

// ---------------------------------------------------------------------------
// Message table
// ---------------------------------------------------------------------------

#define AUTH_MSG_TESTS_CODE 1  // the row matches one result code
#define AUTH_MSG_TESTS_NAME 2  // the row matches one error name (without regard to case)
#define AUTH_MESSAGE_ROWS 22
#define AUTH_MESSAGE_CCH 290       // units of a loaded text, terminator included
#define AUTH_MESSAGE_CAPTION 8     // MessageStr entry of the messages' caption
#define AUTH_MESSAGE_SECTION "MessageStr"

struct AuthMessageRow {
  uint8_t byFlags;      // AUTH_MSG_TESTS_*; 0 matches any result
  int32_t nCode;        // result code tested with AUTH_MSG_TESTS_CODE
  const char *pszName;  // error name tested with AUTH_MSG_TESTS_NAME, or null
  int32_t nEntry;       // MessageStr entry number
  WCHAR *pszText;       // AUTH_MESSAGE_CCH units from GlobalAlloc, null until loaded
};

// The 22 rows, searched in order: result codes 0, 1 and 6, the error names
// the device web service reports, then the rows that match anything (entry
// 422 the general failure, 8 the caption, 442 and 350 the suffixes of the
// print-time messages).
extern AuthMessageRow AuthMessageTable[AUTH_MESSAGE_ROWS];

// Loads the text of every row from the item of section MessageStr whose key
// numbers its entry (Xdt_KeyNumber: "Msg420" is entry 420); a backslash
// followed by the letter n becomes a blank and a line feed. Texts loaded
// before are freed first. 1 when loaded (rows without an item keep no text);
// 0 for a null file, a missing section or no memory, with every text freed.
BOOL Auth_LoadMessages(XdtFile *pFile);

// Frees every loaded text and clears its pointer.
void Auth_FreeMessages(void);

// The text of the first row that matches: a row testing the code matches
// when nCode is its code, a row testing the name when pszName is present and
// equals its name without regard to case. Null when that row has no text.
LPCWSTR Auth_FindMessage(int nCode, LPCSTR pszName);

// The caption of the messages (entry 8); the argument is not read.
LPCWSTR Auth_GetDefaultMessage(int nReserved);

// ---------------------------------------------------------------------------
// Login
// ---------------------------------------------------------------------------

#define AUTH_ADDRESS_SIZE 260  // bytes of the address and error-name buffers

// The device address to log in to, by the block's address mode
// (byDestCustomize): 0 the host address of the printer's port (Port_*
// address discovery over PRINTER_INFO_2), 2 the stored address
// szDestPrinterName converted to the ANSI code page, anything else none.
// pszAddress (AUTH_ADDRESS_SIZE bytes, may be null) is cleared and receives
// at most 259 characters. Returns the address's length, 0 when there is none
// (also for a null block).
int Auth_GetLoginAddress(HANDLE hPrinter, const DevOption *pDevOption, LPSTR pszAddress);

// The session record the user-interface library's device web-service
// functions return; it stays the caller's until DWSA_Cleanup releases it.
// Only the last result and the error text are read here.
struct DwsaSession {
  HMODULE hServiceLibrary;  // the device web-service library
  int32_t bLoggedIn;
  BYTE reserved1[4];
  HANDLE hAccess;
  uint16_t wConfigValueA;  // the configuration check's answer
  uint8_t byConfigValueB;
  uint8_t byConfigRefused;
  BYTE abCapability[768];  // the device's authentication capability record
  uint16_t wValueA;        // copies of the configuration values
  uint8_t byValueB;
  BYTE reserved2;
  int32_t nLastResult;       // 0 success, 4 error detail available
  const char *pszErrorText;  // an error name such as "AuthIllegalAccount", or null
};
static_assert(sizeof(DwsaSession) == 816 && offsetof(DwsaSession, hAccess) == 16);
static_assert(offsetof(DwsaSession, abCapability) == 28 && offsetof(DwsaSession, nLastResult) == 800);
static_assert(offsetof(DwsaSession, pszErrorText) == 808);

// Exports of the user-interface library's device web-service sessions
// (Auth_HiddenConnect binds the first two).
typedef DwsaSession *(*PFN_DWSA_Hidden_StartupAndConnect)(HANDLE hPrinter, OEMDEV *pOemDev, LPCSTR pszAddress,
                                                          int bMiddleServer);
typedef void (*PFN_DWSA_Cleanup)(DwsaSession *pSession);
typedef DwsaSession *(*PFN_DWSA_StartupAndGetAuth)(HANDLE hPrinter, LPCSTR pszAddress);
typedef int16_t (*PFN_DWSA_GetAuthType)(DwsaSession *pSession);
typedef DwsaSession *(*PFN_DWSA_StartupAndConnect)(HWND hOwner, HANDLE hPrinter, OEMDEV *pOemDev, LPCSTR pszAddress,
                                                   int bMiddleServer);

// A login that shows nothing, through the exports "DWSA_Hidden_StartupAndConnect"
// and "DWSA_Cleanup" of hUiModule (the user-interface library): called with
// the printer, the settings record, the ANSI text (the device address) and 0.
// Returns the session's last result (0 logged in); 1 when the text is empty
// or null, an export is missing, or no session came back. The session's error
// name, when it has one, goes to pszErrorName (AUTH_ADDRESS_SIZE bytes, may be
// null; cleared first, at most 259 characters).
int Auth_HiddenConnect(HMODULE hUiModule, HANDLE hPrinter, LPCSTR pszAddress, OEMDEV *pOemDev, LPSTR pszErrorName);

// True when the model offers authentication through a middle server
// (InterimAuthenticSetting) and the block's DevUserAuthentication option is
// "DevUserAuthentic_InterSV" in this library's device-option table. The
// third argument is not read.
BOOL Auth_IsMiddleServerAuth(const DeviceModel *pModel, const DevOption *pDevOption, void *pReserved);

// The kind of the device's encryption key from its web-service text: 1
// "FactoryDefault", 2 "UserDefined", 3 "Unidentified" (without regard to
// case); 0 for any other text or null.
int Auth_KeySourceFromText(LPCSTR pszText);

// ---------------------------------------------------------------------------
// Stored credentials
// ---------------------------------------------------------------------------

#define AUTH_SUBKEY_AUTHENTICATION u"\\Authentication"
#define AUTH_SUBKEY_ACCOUNT_TRACK u"\\AccountTrack"
#define AUTH_SUBKEY_SECURE_PRINT u"\\SecurePrint"
#define AUTH_USER_PASS_MAX 81        // enciphered user password
#define AUTH_DEPARTMENT_PASS_MAX 73  // enciphered department password
#define AUTH_SECURE_PASS_MAX 73      // enciphered secure-print password

// Opens or creates (full access) "Software\<company>\<driver>\<printer>"
// followed by pszSubkey below the calling user's hive, the printer name
// without its leading backslashes (a connection "\\server\queue" is keyed
// "server\queue", as the printer interface reads it). pszCompany null: this
// library's CompanyName. 1 with *phKey, which the caller closes; 0 otherwise.
BOOL Auth_OpenPrinterSubkey(HANDLE hPrinter, LPCWSTR pszCompany, LPCWSTR pszSubkey, HKEY *phKey);
// Its path into pszPath (cchPath units): FALSE for a missing text or a path
// that does not fit.
BOOL Auth_FormatPrinterSubkeyPath(LPCWSTR pszCompany, LPCWSTR pszDriver, LPCWSTR pszPrinter, LPCWSTR pszSubkey,
                                  LPWSTR pszPath, DWORD cchPath);

// Opens or creates (full access) the subkey of the printer's per-user key:
// "Software\<company>\<driver>\<printer>" + "\Authentication" (or the other
// two) below the calling user's hive. pszCompany null: this library's
// CompanyName. 1 with *phKey, which the caller closes; 0 otherwise.
BOOL Auth_OpenAuthenticationKey(HANDLE hPrinter, LPCWSTR pszCompany, HKEY *phKey);
BOOL Auth_OpenAccountTrackKey(HANDLE hPrinter, LPCWSTR pszCompany, HKEY *phKey);
BOOL Auth_OpenSecurePrintKey(HANDLE hPrinter, LPCWSTR pszCompany, HKEY *phKey);

// Readers over an open key. Each returns FALSE and leaves its outputs
// untouched when an argument is null or the value is missing, of another type
// (REG_DWORD for the numbers, REG_BINARY for the passwords), of another size
// (numbers), or larger than the buffer (passwords).
// UserType: the low byte.
BOOL Reg_ReadUserType(HKEY hKey, uint8_t *pbyUserType);
// UserServerSetting: the low 16 bits.
BOOL Reg_ReadUserServerSetting(HKEY hKey, int16_t *pnServer);
// UserPass into AUTH_USER_PASS_MAX bytes, its byte count to *pnLength.
BOOL Reg_ReadUserPass(HKEY hKey, BYTE *pBuffer, void *pReserved, int16_t *pnLength);
// DepartmentPass into AUTH_DEPARTMENT_PASS_MAX bytes.
BOOL Reg_ReadDepartmentPass(HKEY hKey, BYTE *pBuffer, void *pReserved, int16_t *pnLength);
// Pass (secure print) into AUTH_SECURE_PASS_MAX bytes.
BOOL Reg_ReadSecurePrintPass(HKEY hKey, BYTE *pBuffer, void *pReserved, int16_t *pnLength);

// Writers: UserName as REG_SZ (length + 1 UTF-16 units); DepartmentName as
// REG_SZ from ANSI text (length + 1 bytes). FALSE for a null name or when the
// write fails.
BOOL Reg_WriteUserName(HKEY hKey, LPCWSTR pszName);
BOOL Reg_WriteDepartmentName(HKEY hKey, LPCSTR pszName);
