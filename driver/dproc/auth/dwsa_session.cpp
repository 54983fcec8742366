// Device web-service sessions over TAVLIN_O.DLL: binding the library, the
// start functions with their logins, the middle-server cache refresh and the
// conversion of the middle server's values for a login.
#include "auth/dwsa_session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "crypt_text.h"
#include "dialog_helpers.h"
#include "dproc.h"
#include "module_path.h"
#include "number_text.h"
#include "text_fields.h"
#include "ui_queries.h"
#include "xdt_reader.h"

// Module-wide bound function pointers. A non-null configuration-check slot is how TableBound tells
// that a session currently holds the library, so a second start cannot rebind or clear the table
// under an open one.
DwsaFunctionTable g_DwsaFunctions;

namespace {

// Message number that DWSA_StartupAndConnect passes to Ui_MessageBoxStr when it ends without a
// login.
#define DWSA_MESSAGE_LOGIN_FAILED 441

// The language names the middle server knows, in its table's order (held in
// the rows, so that loading the library relocates no pointer to them).
constexpr char kLanguageNames[][6] = {
    "Ja", "En", "De", "Fr", "It", "Nl", "Es", "Da", "Cs", "Pt", "Sv", "No", "Fi", "Hu", "El", "Tr", "Zh_Tw",
    "Zh_Cn", "Ko", "Ru", "Hr", "Uk", "Ro", "Sl", "Ar", "Th", "Ms", "Pl", "aa", "ab", "af", "am", "as", "ay",
    "az", "ba", "be", "bg", "bh", "bi", "bn", "bo", "br", "ca", "co", "cy", "dz", "eo", "et", "eu", "fa",
    "fj", "fo", "fy", "ga", "gd", "gl", "gn", "gu", "ha", "he", "hi", "hy", "ia", "id", "ie", "ik", "is",
    "iu", "jw", "ka", "kk", "kl", "km", "kn", "ks", "ku", "ky", "la", "ln", "lo", "lt", "lv", "mg", "mi",
    "mk", "ml", "mn", "mo", "mr", "mt", "my", "na", "ne", "oc", "om", "or", "pa", "ps", "qu", "rm", "rn",
    "rw", "sa", "sd", "sg", "sh", "si", "sk", "sm", "sn", "so", "sq", "sr", "ss", "st", "su", "sw", "ta",
    "te", "tg", "ti", "tk", "tl", "tn", "to", "ts", "tt", "tw", "ug", "ur", "uz", "vi", "vo", "wo", "xh",
    "yi", "yo", "za", "zu", "Other",
};
// Dwsa_MapLanguageName walks every row of the table, so this assertion makes a changed row count
// fail to compile rather than pass unnoticed.
static_assert(sizeof(kLanguageNames) / sizeof(kLanguageNames[0]) == 141);

// A text field of the capability compared whole, terminator included.
bool CapabilityTextIs(const DwsaSession *pSession, size_t nOffset, const char *pszText) {
  // The terminator is part of the comparison. "None" compares five bytes, so a field holding
  // "NoneX" does not match. A text whose length plus terminator exceeds DWSA_CAP_TEXT_WIDTH is
  // never equal.
  const size_t cb = strlen(pszText) + 1;
  return cb <= DWSA_CAP_TEXT_WIDTH && memcmp(pSession->abCapability + nOffset, pszText, cb) == 0;
}

// The table is bound whole or not at all.
bool TableBound() { return g_DwsaFunctions.pfnConfigurationCheck != nullptr; }

// Keeps a call's result in the session, with the library's error name when
// the result is 4 (the empty text for other failures and for success).
void Record(DwsaSession *pSession, int32_t nResult) {
  // The result is stored before the detail lookup, so nLastResult is updated even when the detail
  // function is not bound.
  pSession->nLastResult = nResult;
  const char *pszText = nullptr;
  if (nResult == DWSA_RESULT_DETAIL && g_DwsaFunctions.pfnGetErrorDetail)
    pszText = g_DwsaFunctions.pfnGetErrorDetail(pSession->hAccess);
  // A null detail becomes the empty text, so pszErrorText is never null after Record.
  pSession->pszErrorText = pszText ? pszText : "";
}

// The credentials of a login, as UTF-8; wiped when the login is over.
struct LoginCredentials {
  // Copied from the record's recipient user type. The start functions treat 0 as a public login.
  // Dwsa_Login maps 1 to a recorded user and every other value to public.
  uint8_t nUserType;
  int16_t nServer;
  char szName[243];
  char szPassword[243];
  char szDepartment[27];
  char szDepartmentPassword[219];
};

// Deciphers a password field (its length kept within the field) into an
// ANSI text of pszPlain (cbField + 1 bytes); a text that cannot be
// deciphered is empty.
void DecipherField(HANDLE hPrinter, const BYTE *pCipher, size_t cbField, int16_t nLength, char *pszPlain) {
  // The whole output, terminator byte included, is zeroed first, so each early return leaves an
  // empty text.
  memset(pszPlain, 0, cbField + 1);
  // A zero, negative or over-wide stored length stops here, before any deciphering.
  if (nLength <= 0 || size_t(nLength) > cbField) return;
  // The cipher is copied whole into the output, so deciphering works in place there and the
  // record's bytes stay untouched.
  memcpy(pszPlain, pCipher, cbField);
  // Deciphering uses nLength input bytes and the field width as capacity, and returns the plain
  // text's length.
  const int cch = Crypt_DecryptText(hPrinter, reinterpret_cast<BYTE *>(pszPlain), nLength, int(cbField));
  // A failed or over-long result wipes the partly deciphered bytes instead of leaving them in the
  // buffer.
  if (cch <= 0 || size_t(cch) > cbField) {
    SecureZeroMemory(pszPlain, cbField + 1);
    return;
  }
  // The plain length places the terminator. For example, cch 5 puts the zero at index 5, which the
  // cbField + 1 size always leaves room for.
  pszPlain[cch] = 0;
}

void PrepareCredentials(HANDLE hPrinter, const OEMDEV *pOemDev, LoginCredentials &c) {
  // Zeroing first means a null record yields empty credentials with user type 0 and server 0.
  memset(&c, 0, sizeof c);
  if (!pOemDev) return;
  c.nUserType = pOemDev->nRecipientUserType;
  c.nServer = pOemDev->nServerSetting;
  // One buffer serves both passwords. DecipherField zeroes cbField + 1 bytes, so this buffer must
  // also hold AUTH_DEPARTMENT_PASS_MAX + 1 bytes.
  char szPlain[AUTH_USER_PASS_MAX + 1];
  DecipherField(hPrinter, pOemDev->byRecipientPassword, AUTH_USER_PASS_MAX, pOemDev->nRecipientPasswordLen, szPlain);
  Ui_AnsiToUtf8(-1, c.szPassword, sizeof c.szPassword, szPlain);
  DecipherField(hPrinter, pOemDev->byDepartmentPassword, AUTH_DEPARTMENT_PASS_MAX, pOemDev->nDepartmentPasswordLen,
                szPlain);
  Ui_AnsiToUtf8(-1, c.szDepartmentPassword, sizeof c.szDepartmentPassword, szPlain);
  // The ANSI plain text is wiped once both passwords are held as UTF-8.
  SecureZeroMemory(szPlain, sizeof szPlain);

  WCHAR szWide[81];
  // The user name is copied byte by byte from its offset into a local buffer. The wide conversion
  // then reads an aligned buffer instead of the record's field.
  memcpy(szWide, reinterpret_cast<const BYTE *>(pOemDev) + offsetof(OEMDEV, szRecipientUserName), sizeof szWide);
  // The last character is forced to zero, so an unterminated 80-character name still converts.
  szWide[80] = 0;
  char szAnsi[243] = {};
  // 242 bytes are offered to the conversion so index 242 stays free for the terminator. A failed
  // conversion leaves an empty name.
  if (WideCharToMultiByte(CP_ACP, 0, szWide, -1, szAnsi, 242, nullptr, nullptr) <= 0) szAnsi[0] = 0;
  szAnsi[242] = 0;
  Ui_AnsiToUtf8(-1, c.szName, sizeof c.szName, szAnsi);
  char szDepartment[sizeof pOemDev->szDepartmentName + 1];
  // The department name is a fixed-width field that need not be terminated. It is copied into one
  // byte more so the UTF-8 conversion gets a terminated text.
  Str_CopyFixed(szDepartment, sizeof szDepartment, pOemDev->szDepartmentName, sizeof pOemDev->szDepartmentName);
  Ui_AnsiToUtf8(-1, c.szDepartment, sizeof c.szDepartment, szDepartment);
}

// The middle-server text of the login: the description's name in the values.
void MiddleServerText(const OEMDEV *pOemDev, char szText[33]) {
  memset(szText, 0, 33);
  // Up to 32 bytes from the name offset of the stored values' header. Without a record the text
  // stays empty, and the callers still pass it.
  if (pOemDev) Str_CopyFixed(szText, 33, pOemDev->MiddleServer.byHead + MS_VALUES_NAME, 32);
}

int16_t Int16At(const BYTE *p) {
  int16_t v;
  // memcpy reads the 16-bit length whatever the alignment of the value bytes.
  memcpy(&v, p, sizeof v);
  return v;
}

// Deciphers one value field of a copied value in place; the plain text, cut
// within the field, into pszOut (cbField bytes). A length outside the field
// leaves an empty text.
void DecipherValue(HANDLE hPrinter, BYTE *pValue, const MsValueField &f, char *pszOut) {
  // The output is cleared first, so each early return leaves an empty text.
  memset(pszOut, 0, f.cbText);
  const int16_t cb = Int16At(pValue + f.wLength);
  // The stored length must be positive and fit within the field's width, else nothing is
  // deciphered.
  if (cb <= 0 || cb > f.cbText) return;
  int cch = Crypt_DecryptTextAes(hPrinter, pValue + f.wText, cb, f.cbText);
  if (cch <= 0) return;
  // A result longer than the field is clipped to the field's width before copying.
  if (cch > f.cbText) cch = f.cbText;
  Str_CopyFixed(pszOut, f.cbText, pValue + f.wText, size_t(cch));
}

char *DupText(const char *pszText) {
  const size_t cb = strlen(pszText) + 1;
  // LPTR zero-fills the block. On allocation failure null is returned and the callers treat it as
  // failure.
  auto *p = static_cast<char *>(LocalAlloc(LPTR, cb));
  if (p) memcpy(p, pszText, cb);
  return p;
}

void FreeText(char *pszText) {
  if (!pszText) return;
  // The text is wiped before the block is freed. The terminator lies beyond strlen and is not
  // rewritten.
  SecureZeroMemory(pszText, strlen(pszText));
  LocalFree(pszText);
}

// A date value as the middle server reads it (empty for an unknown sub-kind).
void FormatDate(HANDLE hPrinter, BYTE *pValue, char *pszOut, size_t cbOut) {
  // Seven deciphered fields in the order year, month, day, hour, minute, zone hours, zone minutes.
  // atoi makes an empty field 0.
  char aszText[7][17];
  int an[7];
  for (int i = 0; i < 7; ++i) {
    DecipherValue(hPrinter, pValue, kMsValueDate[i], aszText[i]);
    an[i] = atoi(aszText[i]);
  }
  pszOut[0] = 0;
  // The value's sub-kind byte chooses the layout. Sub-kind 1 gives date and time, 2 the date, 3
  // hour and minute, and 4 all seven fields.
  switch (pValue[kMsValueSubKind]) {
    case 1: snprintf(pszOut, cbOut, "%04d,%02d,%02d,%02d,%02d", an[0], an[1], an[2], an[3], an[4]); break;
    case 2: snprintf(pszOut, cbOut, "%04d,%02d,%02d", an[0], an[1], an[2]); break;
    case 3: snprintf(pszOut, cbOut, "%02d,%02d", an[3], an[4]); break;
    case 4: {
      // The zone's sign stands on its hours; a minus zero hour ("-0") puts it
      // on the minutes alone.
      const char *pszHours = aszText[5];
      while (*pszHours == ' ') ++pszHours;
      // Hours of "-0" parse to 0, so the sign is read from the text itself, after skipping leading
      // spaces.
      const bool bNegative = an[5] < 0 || (pszHours[0] == '-' && an[5] == 0);
      const int nHours = abs(an[5]), nMinutes = abs(an[6]);
      char szZone[32];
      const char *pszHourSign = bNegative && nHours ? "-" : "";
      // For example, zone hours "-0" and minutes "30" give "00,-30". Hours "-5" and minutes "30"
      // give "-05,-30". A zero part never carries a sign.
      const char *pszMinuteSign = bNegative && nMinutes ? "-" : "";
      snprintf(szZone, sizeof szZone, "%s%02d,%s%02d", pszHourSign, nHours, pszMinuteSign, nMinutes);
      snprintf(pszOut, cbOut, "%04d,%02d,%02d,%02d,%02d,%s", an[0], an[1], an[2], an[3], an[4], szZone);
      break;
    }
    default: break;
  }
  // The deciphered texts are wiped, whichever sub-kind was chosen.
  SecureZeroMemory(aszText, sizeof aszText);
}

// Starts a session and prepares the credentials; null when it cannot start.
DwsaSession *StartWithCredentials(HANDLE hPrinter, const OEMDEV *pOemDev, LPCSTR pszAddress, LoginCredentials &c) {
  DwsaSession *pSession = DWSA_StartupAndGetAuth(hPrinter, pszAddress);
  // Credentials are prepared only for a started session. When null is returned, c is left
  // untouched and the callers return at once.
  if (pSession) PrepareCredentials(hPrinter, pOemDev, c);
  return pSession;
}

}  // namespace

// ---------------------------------------------------------------------------
// The library
// ---------------------------------------------------------------------------

HMODULE Dwsa_LoadLibrary(void) {
  // The library is looked up beside the UI module. When it cannot be loaded, nothing is bound and
  // null is returned.
  HMODULE hLibrary = Mod_LoadSibling(g_UiModule.hModule, DWSA_LIBRARY_NAME);
  if (!hLibrary) return nullptr;
  // The addresses are gathered locally first. The global table therefore changes only once every
  // name has been found, and a missing name leaves it cleared.
  FARPROC apSlots[DWSA_FUNCTION_COUNT];
  for (int i = 0; i < DWSA_FUNCTION_COUNT; ++i) {
    apSlots[i] = GetProcAddress(hLibrary, kDwsaFunctionNames[i]);
    if (!apSlots[i]) {
      Dwsa_UnloadLibrary(hLibrary);
      return nullptr;
    }
  }
  // The assertion ties the table's size to DWSA_FUNCTION_COUNT pointers, so the copy fills its
  // slots in the order of kDwsaFunctionNames.
  static_assert(sizeof apSlots == sizeof g_DwsaFunctions);
  memcpy(&g_DwsaFunctions, apSlots, sizeof g_DwsaFunctions);
  return hLibrary;
}

void Dwsa_UnloadLibrary(HMODULE hLibrary) {
  // The table is cleared before the module is freed, so no pointer into unloaded code stays
  // behind.
  memset(&g_DwsaFunctions, 0, sizeof g_DwsaFunctions);
  if (hLibrary) FreeLibrary(hLibrary);
}

// ---------------------------------------------------------------------------
// Sessions
// ---------------------------------------------------------------------------

DwsaSession *DWSA_StartupAndGetAuth(HANDLE hPrinter, LPCSTR pszAddress) {
  Ui_EnsureUiLoaded();
  // One session at a time: the table belongs to the open one.
  if (TableBound()) return nullptr;
  // GPTR zero-fills the session. DWSA_Cleanup relies on a null hAccess and a clear bLoggedIn when
  // it ends a partly started session.
  auto *pSession = static_cast<DwsaSession *>(GlobalAlloc(GPTR, sizeof(DwsaSession)));
  if (!pSession) return nullptr;
  pSession->pszErrorText = "";
  pSession->hServiceLibrary = Dwsa_LoadLibrary();
  if (!pSession->hServiceLibrary) {
    GlobalFree(pSession);
    return nullptr;
  }
  // A null address is sent to the library as an empty host.
  const char *pszHost = pszAddress ? pszAddress : "";
  DwsaConfiguration config = {};
  int32_t nResult = g_DwsaFunctions.pfnConfigurationCheck(0.0, DWSA_FORMAT_VERSION, pszHost, &config);
  Record(pSession, nResult);
  pSession->wConfigValueA = config.wValueA;
  pSession->byConfigValueB = config.byValueB;
  pSession->byConfigRefused = config.byRefused;
  // Either a failed check or a configuration the device refuses ends the start. Cleanup then
  // unloads the library and frees the session.
  if (nResult != DWSA_RESULT_OK || config.byRefused) {
    DWSA_Cleanup(pSession);
    return nullptr;
  }
  pSession->wValueA = config.wValueA;
  pSession->byValueB = config.byValueB;
  // The access handle is opened with the host and the two values the configuration check returned.
  pSession->hAccess = g_DwsaFunctions.pfnAccessInit(0.0, 0, 0, pszHost, config.wValueA, config.byValueB);
  if (!pSession->hAccess) {
    DWSA_Cleanup(pSession);
    return nullptr;
  }
  // The capability block filled here is what CapabilityTextIs, the public-login flag and the
  // setting stamp are read from later.
  nResult = g_DwsaFunctions.pfnGetAuthCapability(pSession->hAccess, pSession->abCapability);
  Record(pSession, nResult);
  if (nResult != DWSA_RESULT_OK) {
    DWSA_Cleanup(pSession);
    return nullptr;
  }
  // Without the model's middle-server authentication setting, the cached description is neither
  // refreshed nor deleted.
  if (!g_pDeviceModel || !g_pDeviceModel->InterimAuthenticSetting) return pSession;
  if (DWSA_GetAuthType(pSession) != DWSA_AUTH_MIDDLE_SERVER) {
    // A device that authenticates some other way has any cached description removed, so the dialog
    // later finds none.
    Auth_DeleteControlInfo(hPrinter);
    return pSession;
  }
  // The setting buffer is zero-filled, as Dwsa_FetchMiddleServerSetting expects. Failing to get it
  // ends the whole start.
  auto *pSetting = static_cast<MiddleServerSetting *>(GlobalAlloc(GPTR, sizeof(MiddleServerSetting)));
  if (!pSetting) {
    DWSA_Cleanup(pSession);
    return nullptr;
  }
  int32_t nStamp = 0, nCached = 0;
  // The stamp is read byte by byte from the capability at DWSA_CAP_STAMP.
  memcpy(&nStamp, pSession->abCapability + DWSA_CAP_STAMP, sizeof nStamp);
  // The device is asked again only when nothing is cached or the cached stamp differs. A failed
  // fetch deletes the cache instead of keeping a stale one.
  if (!Auth_LoadControlInfo(hPrinter, &nCached, nullptr) || nCached != nStamp) {
    if (Dwsa_FetchMiddleServerSetting(pSession, pSetting)) Auth_SaveControlInfo(hPrinter, nStamp, pSetting);
    else Auth_DeleteControlInfo(hPrinter);
  }
  // The buffer is needed only for the save and is freed on every path.
  GlobalFree(pSetting);
  return pSession;
}

int16_t DWSA_GetAuthType(DwsaSession *pSession) {
  Ui_EnsureUiLoaded();
  if (!pSession) return 0;
  // Index plus one is returned, so 0 stays free for an unknown text. The order matches
  // DWSA_AUTH_NONE through DWSA_AUTH_MIDDLE_SERVER.
  static const char *const kTypes[] = {"None", "Server", "Device", "MiddleServer"};
  for (int i = 0; i < 4; ++i)
    if (CapabilityTextIs(pSession, DWSA_CAP_AUTH_TYPE, kTypes[i])) return int16_t(i + 1);
  return 0;
}

int Dwsa_GetAccountTrackType(DwsaSession *pSession) {
  if (!pSession) return 0;
  // Same scheme as DWSA_GetAuthType: index plus one, in the order of the DWSA_TRACK_* values.
  static const char *const kTypes[] = {"None", "AccountPassword", "Password", "OnWithUserAuthentication"};
  for (int i = 0; i < 4; ++i)
    if (CapabilityTextIs(pSession, DWSA_CAP_ACCOUNT_TRACK, kTypes[i])) return i + 1;
  return 0;
}

int Dwsa_Login(DwsaSession *pSession, BOOL bPublic, int nUserType, LPCSTR pszName, LPCSTR pszPassword,
               LPCSTR pszDepartment, LPCSTR pszDepartmentPassword, int16_t nServer, LPCSTR pszMiddleServer,
               const DwsaMiddleServerValues *pValues) {
  // Without a session, an access handle or a bound login function, 0 is returned and the session's
  // last result is left as it was.
  if (!pSession || !pSession->hAccess || !g_DwsaFunctions.pfnLogin) return 0;
  DwsaLoginRequest request = {};
  request.nUserKind = nUserType == 1 ? DWSA_USER_RECORDED : DWSA_USER_PUBLIC;
  request.pszUserName = pszName ? pszName : "";
  request.pszPassword = pszPassword ? pszPassword : "";
  request.pszDepartment = pszDepartment ? pszDepartment : "";
  request.pszDepartmentPassword = pszDepartmentPassword ? pszDepartmentPassword : "";
  // The server setting is passed on narrowed to 16 bits.
  request.wServer = uint16_t(nServer);
  request.pszReserved = "";
  const DwsaLoginRequest *pRequest = &request;
  // For a public login on a device whose capability flag is set, no request is passed at all.
  if (bPublic && pSession->abCapability[DWSA_CAP_PUBLIC_LOGIN]) pRequest = nullptr;
  int32_t nResult;
  // The middle-server form is used only for a non-public login that has a value list. The request
  // built above is then not sent.
  if (pValues && !bPublic)
    nResult = g_DwsaFunctions.pfnLogin(pSession->hAccess, nullptr, pszMiddleServer ? pszMiddleServer : "", pValues);
  else
    nResult = g_DwsaFunctions.pfnLogin(pSession->hAccess, pRequest, nullptr, nullptr);
  Record(pSession, nResult);
  if (nResult != DWSA_RESULT_OK) return 0;
  // The flag is what makes DWSA_Cleanup log out before ending the access.
  pSession->bLoggedIn = 1;
  return 1;
}

DwsaSession *DWSA_StartupAndConnect(HWND hOwner, HANDLE hPrinter, OEMDEV *pOemDev, LPCSTR pszAddress,
                                    int bMiddleServer) {
  Ui_EnsureUiLoaded();
  LoginCredentials c;
  DwsaSession *pSession = StartWithCredentials(hPrinter, pOemDev, pszAddress, c);
  if (!pSession) return nullptr;
  int bLoggedIn = 0;
  // A device that lets the public in is never sent the user's name and
  // password, unless the middle server wants them.
  if (!(bMiddleServer && c.nUserType != 0))
    bLoggedIn = Dwsa_Login(pSession, TRUE, 0, "", "", c.szDepartment, c.szDepartmentPassword, c.nServer, nullptr,
                           nullptr);
  // Reached when the public attempt failed or was skipped. The user's own credentials then go out,
  // with the middle-server values when they were asked for and could be converted.
  if (!bLoggedIn) {
    DwsaMiddleServerValues *pValues = nullptr;
    char szMiddleServer[33] = {};
    if (bMiddleServer && pOemDev) {
      pValues = Dwsa_ConvertMiddleServerValues(hPrinter, &pOemDev->MiddleServer);
      MiddleServerText(pOemDev, szMiddleServer);
    }
    bLoggedIn = Dwsa_Login(pSession, FALSE, c.nUserType, c.szName, c.szPassword, c.szDepartment,
                           c.szDepartmentPassword, c.nServer, pValues ? szMiddleServer : nullptr, pValues);
    Dwsa_FreeMiddleServerValues(pValues);
  }
  // The credentials are wiped before either return, whether or not the login succeeded.
  SecureZeroMemory(&c, sizeof c);
  if (bLoggedIn) return pSession;
  // The message is shown before cleanup, and the caller receives null.
  Ui_MessageBoxStr(hOwner, AUTH_MESSAGE_CAPTION, DWSA_MESSAGE_LOGIN_FAILED, 0, MB_OK | MB_ICONINFORMATION, 0, 0);
  DWSA_Cleanup(pSession);
  return nullptr;
}

DwsaSession *DWSA_Hidden_StartupAndConnect(HANDLE hPrinter, OEMDEV *pOemDev, LPCSTR pszAddress, int bMiddleServer) {
  Ui_EnsureUiLoaded();
  LoginCredentials c;
  DwsaSession *pSession = StartWithCredentials(hPrinter, pOemDev, pszAddress, c);
  if (!pSession) return nullptr;
  const int16_t nAuth = DWSA_GetAuthType(pSession);
  // The user's own type where the device itself or its server decides, else
  // as a recorded user.
  const int nUserType = nAuth == DWSA_AUTH_SERVER || nAuth == DWSA_AUTH_DEVICE ? c.nUserType : 1;
  // Without the middle server there is a single named login, and its result is not checked here.
  if (!bMiddleServer) {
    Dwsa_Login(pSession, FALSE, nUserType, c.szName, c.szPassword, c.szDepartment, c.szDepartmentPassword, c.nServer,
               nullptr, nullptr);
  } else {
    DwsaMiddleServerValues *pValues = pOemDev ? Dwsa_ConvertMiddleServerValues(hPrinter, &pOemDev->MiddleServer)
                                              : nullptr;
    char szMiddleServer[33] = {};
    MiddleServerText(pOemDev, szMiddleServer);
    // A public user type logs in publicly even when the middle server is in use, and the converted
    // values are then unused.
    if (c.nUserType == 0)
      Dwsa_Login(pSession, TRUE, 0, "", "", c.szDepartment, c.szDepartmentPassword, c.nServer, nullptr, nullptr);
    else
      Dwsa_Login(pSession, FALSE, nUserType, c.szName, c.szPassword, c.szDepartment, c.szDepartmentPassword,
                 c.nServer, pValues ? szMiddleServer : nullptr, pValues);
    Dwsa_FreeMiddleServerValues(pValues);
  }
  // The session is returned whether or not a login succeeded. bLoggedIn and the recorded result
  // tell which.
  SecureZeroMemory(&c, sizeof c);
  return pSession;
}

int32_t Dwsa_GetDevicePermanentSetting(DwsaSession *pSession, int32_t nKind, BYTE *pSetting) {
  // Without a session, buffer or bound function, -1 is returned without calling the library.
  if (!pSession || !pSetting || !g_DwsaFunctions.pfnGetDevicePermanentSetting) return -1;
  const int32_t nResult = g_DwsaFunctions.pfnGetDevicePermanentSetting(pSession->hAccess, nKind, pSetting);
  Record(pSession, nResult);
  return nResult;
}

int32_t Dwsa_GetFileInfo(DwsaSession *pSession, int32_t nKind, const int32_t *pQuery, BYTE *pInfo) {
  if (!pSession || !pInfo || !g_DwsaFunctions.pfnGetFileInfo) return -1;
  const int32_t nResult = g_DwsaFunctions.pfnGetFileInfo(pSession->hAccess, nKind, pQuery, pInfo);
  Record(pSession, nResult);
  return nResult;
}

void DWSA_Cleanup(DwsaSession *pSession) {
  Ui_EnsureUiLoaded();
  if (!pSession) return;
  // Logout happens only after a successful login. Ending the access needs only a handle.
  if (pSession->bLoggedIn && g_DwsaFunctions.pfnLogout) g_DwsaFunctions.pfnLogout(pSession->hAccess);
  if (pSession->hAccess && g_DwsaFunctions.pfnAccessEnd) g_DwsaFunctions.pfnAccessEnd(pSession->hAccess);
  // Unloading clears the table, which is what lets the next DWSA_StartupAndGetAuth proceed.
  Dwsa_UnloadLibrary(pSession->hServiceLibrary);
  // The whole session, capability and handles included, is wiped before it is freed.
  SecureZeroMemory(pSession, sizeof(DwsaSession));
  GlobalFree(pSession);
}

// ---------------------------------------------------------------------------
// The middle server
// ---------------------------------------------------------------------------

void Dwsa_MapLanguageName(LPCSTR pszTag, LPSTR pszName) {
  if (!pszName) return;
  // The output is cleared first, so a null tag leaves an empty name.
  memset(pszName, 0, DWSA_LANGUAGE_NAME_CCH);
  if (!pszTag) return;
  // By default the tag passes through unchanged. For example, "en-US" matches no row and is sent
  // as given.
  const char *pszResult = pszTag;
  // The two Chinese tags are checked first, because their hyphenated form never equals a table row
  // written with an underscore.
  if (Xdt_NameEquals(pszTag, "ZH-TW")) pszResult = "Zh_Tw";
  else if (Xdt_NameEquals(pszTag, "ZH-CN")) pszResult = "Zh_Cn";
  else
    for (const char *pszEntry : kLanguageNames)
      if (Xdt_NameEquals(pszTag, pszEntry)) {
        // A matching row replaces the tag with the table's spelling. For example, "fr" becomes
        // "Fr".
        pszResult = pszEntry;
        break;
      }
  Str_CopyAnsi(pszName, DWSA_LANGUAGE_NAME_CCH, pszResult);
}

BOOL Dwsa_FetchMiddleServerSetting(DwsaSession *pSession, MiddleServerSetting *pSetting) {
  if (!pSession || !pSetting || !pSession->hAccess || !g_DwsaFunctions.pfnGetMiddleServerSetting) return FALSE;
  char szTag[UI_LANGUAGE_TAG_CCH] = {};
  // One byte is kept back for the terminator. A failed conversion gives an empty tag and so an
  // empty language name.
  if (WideCharToMultiByte(CP_ACP, 0, Dev_GetLanguageTag(), -1, szTag, sizeof szTag - 1, nullptr, nullptr) <= 0)
    szTag[0] = 0;
  char szLanguage[DWSA_LANGUAGE_NAME_CCH];
  Dwsa_MapLanguageName(szTag, szLanguage);
  // Only DWSA_RESULT_OK counts as an answer. The result is not recorded in the session.
  return g_DwsaFunctions.pfnGetMiddleServerSetting(pSession->hAccess, szLanguage, reinterpret_cast<BYTE *>(pSetting)) ==
                 DWSA_RESULT_OK
             ? TRUE
             : FALSE;
}

DwsaMiddleServerValues *Dwsa_ConvertMiddleServerValues(HANDLE hPrinter, const MiddleServerValues *pValues) {
  if (!pValues) return nullptr;
  // The values are copied so that deciphering in place never alters the caller's record. The copy
  // is wiped and freed on every path below.
  auto *pCopy = static_cast<MiddleServerValues *>(GlobalAlloc(GPTR, sizeof(MiddleServerValues)));
  if (!pCopy) return nullptr;
  memcpy(pCopy, pValues, sizeof *pCopy);
  // The list is zero-filled, so freeing a partly built list only meets null pointers in the slots
  // not reached.
  auto *pList = static_cast<DwsaMiddleServerValues *>(LocalAlloc(LPTR, sizeof(DwsaMiddleServerValues)));
  bool bOk = pList != nullptr;
  if (bOk) {
    char szListName[sizeof pCopy->szInterimScreenId + 1];
    // The screen identifier is a fixed field and is copied with room for a terminator before it
    // becomes the list's name.
    Str_CopyFixed(szListName, sizeof szListName, pCopy->szInterimScreenId, sizeof pCopy->szInterimScreenId);
    pList->pszListName = DupText(szListName);
    bOk = pList->pszListName != nullptr;
  }
  int nCount = pCopy->nInterimCount;
  // The stored count is clamped. For example, -3 becomes 0, and anything above DWSA_MS_ENTRIES
  // becomes DWSA_MS_ENTRIES.
  if (nCount < 0) nCount = 0;
  if (nCount > DWSA_MS_ENTRIES) nCount = DWSA_MS_ENTRIES;
  for (int i = 0; bOk && i < nCount; ++i) {
    BYTE *pValue = pCopy->byInterimControl[i];
    DwsaMiddleServerEntry &entry = pList->Entries[i];
    char szKey[33];
    // The first 32 bytes of each value are its key. The kind byte follows at offset 32.
    Str_CopyFixed(szKey, sizeof szKey, pValue, 32);
    entry.pszName = DupText(szKey);
    // The count includes this entry even before its name is known to be allocated.
    pList->nCount = int16_t(i + 1);
    if (!entry.pszName) {
      bOk = false;
      break;
    }
    char szText[401] = {};
    bool bValue = true;
    const uint8_t byKind = pValue[32];
    switch (byKind) {
      case MS_KIND_NUMBER:
        DecipherValue(hPrinter, pValue, kMsValueNumber, szText);
        // The number is normalised through atol. For example, "007" becomes "7", and a text that
        // is not a number becomes "0".
        snprintf(szText, sizeof szText, "%ld", atol(szText));
        break;
      case MS_KIND_YES_NO:
        DecipherValue(hPrinter, pValue, kMsValueNumber, szText);
        // Any nonzero number becomes "true".
        snprintf(szText, sizeof szText, "%s", atol(szText) ? "true" : "false");
        break;
      case MS_KIND_DATE: FormatDate(hPrinter, pValue, szText, sizeof szText); break;
      case MS_KIND_LIST: DecipherValue(hPrinter, pValue, kMsValueListKey, szText); break;
      case MS_KIND_TEXT:
      case MS_KIND_FIXED_TEXT:
      case MS_KIND_TEXT_RULE9:
      case MS_KIND_TEXT_RULE10: DecipherValue(hPrinter, pValue, kMsValueText, szText); break;
      // An unknown kind keeps its name but gets no value, so its nValueCount stays 0.
      default: bValue = false; break;
    }
    if (bValue) {
      entry.apszValues[0] = DupText(szText);
      entry.nValueCount = 1;
      if (!entry.apszValues[0]) bOk = false;
    }
    // The plain text of each value is wiped before the next one is read.
    SecureZeroMemory(szText, sizeof szText);
  }
  SecureZeroMemory(pCopy, sizeof *pCopy);
  GlobalFree(pCopy);
  // On any allocation failure, the entries built so far are released and null is returned.
  if (!bOk) {
    Dwsa_FreeMiddleServerValues(pList);
    return nullptr;
  }
  return pList;
}

void Dwsa_FreeMiddleServerValues(DwsaMiddleServerValues *pList) {
  if (!pList) return;
  FreeText(pList->pszListName);
  // Every slot is walked, not only nCount of them. This relies on the zero-filled allocation
  // leaving unused names and values null.
  for (DwsaMiddleServerEntry &entry : pList->Entries) {
    FreeText(entry.pszName);
    for (char *&pszValue : entry.apszValues) FreeText(pszValue);
  }
  LocalFree(pList);
}
