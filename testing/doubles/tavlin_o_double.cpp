// A stand-in for the device web-service library TAVLIN_O.DLL: it answers
// from a small fixture file beside itself (TAVLIN_O.FIXTURE, read again at
// every configuration check, so a session always sees the file as it is) and
// records the calls it gets in memory (TavlinODouble_Log), passwords
// included; it writes no file.
//
// Fixture lines ("name = value"; '#' starts a comment; defaults in brackets):
//   configuration = RESULT            result of the configuration check [0]
//   refused = 0|1                     the check's refused byte [0]
//   access = yes|no                   whether access opens [yes]
//   capability = RESULT               result of the capability read [0]
//   auth = TEXT                       authentication type text [None]
//   account_track = TEXT              account-track text [None]
//   server = NUMBER NAME              an authentication server (repeatable)
//   public_login = 0|1                the capability's public-login byte [0]
//   stamp = NUMBER                    the middle-server setting stamp [0]
//   public = RESULT [NAME]            answer to a public login [0]
//   user = NAME PASSWORD              an accepted recorded user (repeatable)
//   unknown_user = RESULT [NAME]      [4 AuthIllegalAccount]
//   wrong_password = RESULT [NAME]    [4 AuthIllegalPassword]
//   department = NAME PASSWORD        an accepted department (repeatable; none: any)
//   wrong_department = RESULT [NAME]  [4 AuthIllegalPasswordTrack]
//   middle_login = RESULT [NAME]      answer to a middle-server login [0]
//   encryption = SOURCE KEYTEXT       the 64-byte encryption setting
//   permanent = KIND OFFSET TYPE VALUE   a field of permanent setting 4 or 5
//   files = KIND OFFSET TYPE VALUE       a field of file list 6 or 8
//   middle_server = NAME TRAILING     the middle server's description
//   middle_server_count = N           its control count [the controls given]
//   control = KIND KEY LABEL          a control (numbered from 1; up to 100)
//   control_field = INDEX OFFSET TYPE VALUE   a field of control INDEX (from 0)
//   result = FUNCTION RESULT [NAME]   the result of one of the other functions
// TYPE is u8, i16, i32 or text (the rest of the line, not terminated).
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <win/windows.h>

#include "dwsa_api.h"

namespace {

struct Answer {
  int32_t nResult = 0;
  std::string name;
};

struct Poke {
  int nArea;  // kind, or control index
  size_t nOffset;
  std::string type, value;
};

struct Fixture {
  int32_t nConfiguration = 0;
  int nRefused = 0;
  bool bAccess = true;
  int32_t nCapability = 0;
  std::string auth = "None", accountTrack = "None";
  std::vector<std::pair<int, std::string>> servers;
  int nPublicLogin = 0;
  int32_t nStamp = 0;
  Answer publicAnswer, unknownUser{4, "AuthIllegalAccount"}, wrongPassword{4, "AuthIllegalPassword"},
      wrongDepartment{4, "AuthIllegalPasswordTrack"}, middleLogin;
  std::map<std::string, std::string> users, departments;
  std::string encryptionSource, encryptionKey;
  std::vector<Poke> permanent, files, controlFields;
  std::string msName, msTrailing;
  int nMsCount = -1;
  struct Control {
    int nKind;
    std::string key, label;
  };
  std::vector<Control> controls;
  std::map<std::string, Answer> results;
};

Fixture g_Fixture;
std::vector<std::string> g_Log;
std::string g_LogText;
char g_szError[128];
int g_nAccess;  // the access handle points here

void Log(const std::string &line) { g_Log.push_back(line); }

std::string Trim(const std::string &s) {
  size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// The first word of text, the rest left in text.
std::string Word(std::string &text) {
  text = Trim(text);
  size_t n = text.find_first_of(" \t");
  std::string w = text.substr(0, n);
  text = n == std::string::npos ? "" : Trim(text.substr(n));
  return w;
}

Answer ParseAnswer(std::string value) {
  Answer a;
  a.nResult = atoi(Word(value).c_str());
  a.name = Word(value);
  return a;
}

Poke ParsePoke(std::string value) {
  Poke p;
  p.nArea = atoi(Word(value).c_str());
  p.nOffset = strtoul(Word(value).c_str(), nullptr, 10);
  p.type = Word(value);
  p.value = value;
  return p;
}

std::string FixturePath() {
  Dl_info info = {};
  if (!dladdr(reinterpret_cast<void *>(&FixturePath), &info) || !info.dli_fname) return "";
  std::string path = info.dli_fname;
  size_t slash = path.rfind('/');
  return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "TAVLIN_O.FIXTURE";
}

void LoadFixture() {
  g_Fixture = Fixture();
  FILE *f = fopen(FixturePath().c_str(), "r");
  if (!f) return;
  char line[1024];
  while (fgets(line, sizeof line, f)) {
    std::string s = line;
    if (size_t hash = s.find('#'); hash != std::string::npos) s.erase(hash);
    size_t eq = s.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = Trim(s.substr(0, eq));
    std::string value = Trim(s.substr(eq + 1));
    Fixture &x = g_Fixture;
    if (key == "configuration") x.nConfiguration = atoi(value.c_str());
    else if (key == "refused") x.nRefused = atoi(value.c_str());
    else if (key == "access") x.bAccess = value != "no";
    else if (key == "capability") x.nCapability = atoi(value.c_str());
    else if (key == "auth") x.auth = value;
    else if (key == "account_track") x.accountTrack = value;
    else if (key == "server") {
      int n = atoi(Word(value).c_str());
      x.servers.emplace_back(n, value);
    } else if (key == "public_login") x.nPublicLogin = atoi(value.c_str());
    else if (key == "stamp") x.nStamp = atoi(value.c_str());
    else if (key == "public") x.publicAnswer = ParseAnswer(value);
    else if (key == "user") {
      std::string name = Word(value);
      x.users[name] = value;
    } else if (key == "unknown_user") x.unknownUser = ParseAnswer(value);
    else if (key == "wrong_password") x.wrongPassword = ParseAnswer(value);
    else if (key == "department") {
      std::string name = Word(value);
      x.departments[name] = value;
    } else if (key == "wrong_department") x.wrongDepartment = ParseAnswer(value);
    else if (key == "middle_login") x.middleLogin = ParseAnswer(value);
    else if (key == "encryption") {
      x.encryptionSource = Word(value);
      x.encryptionKey = value;
    } else if (key == "permanent") x.permanent.push_back(ParsePoke(value));
    else if (key == "files") x.files.push_back(ParsePoke(value));
    else if (key == "control_field") x.controlFields.push_back(ParsePoke(value));
    else if (key == "middle_server") {
      x.msName = Word(value);
      x.msTrailing = value;
    } else if (key == "middle_server_count") x.nMsCount = atoi(value.c_str());
    else if (key == "control") {
      Fixture::Control c;
      c.nKind = atoi(Word(value).c_str());
      c.key = Word(value);
      c.label = value;
      x.controls.push_back(c);
    } else if (key == "result") {
      std::string function = Word(value);
      x.results[function] = ParseAnswer(value);
    }
  }
  fclose(f);
}

// Answers a call: its result, with the error name kept for DWSAGetErrorDetail.
int32_t Give(const Answer &a) {
  snprintf(g_szError, sizeof g_szError, "%s", a.name.c_str());
  return a.nResult;
}

// The forced result of a function, or success.
int32_t GiveFor(const char *pszFunction) {
  auto it = g_Fixture.results.find(pszFunction);
  return Give(it == g_Fixture.results.end() ? Answer() : it->second);
}

void PutText(BYTE *p, size_t cbField, const std::string &text) {
  memcpy(p, text.data(), text.size() < cbField ? text.size() : cbField);
}

// Writes the field of a poke into an area of cbArea bytes; out-of-area
// fields are left out.
void Apply(BYTE *pArea, size_t cbArea, const Poke &p) {
  size_t cb = p.type == "u8" ? 1 : p.type == "i16" ? 2 : p.type == "i32" ? 4 : p.value.size();
  if (p.nOffset > cbArea || cb > cbArea - p.nOffset) return;
  const long v = strtol(p.value.c_str(), nullptr, 10);
  if (p.type == "u8") pArea[p.nOffset] = BYTE(v);
  else if (p.type == "i16") {
    int16_t n = int16_t(v);
    memcpy(pArea + p.nOffset, &n, 2);
  } else if (p.type == "i32") {
    int32_t n = int32_t(v);
    memcpy(pArea + p.nOffset, &n, 4);
  } else {
    memcpy(pArea + p.nOffset, p.value.data(), cb);
  }
}

std::string Text(const char *p) { return p ? p : "(null)"; }

}  // namespace

extern "C" {

DECLSPEC_EXPORT int32_t DWSAConfigurationCheck(double, double dVersion, const char *pszAddress,
                                               DwsaConfiguration *pConfig) {
  LoadFixture();
  char sz[32];
  snprintf(sz, sizeof sz, "%.2f", dVersion);
  Log("DWSAConfigurationCheck " + Text(pszAddress) + " " + sz);
  if (pConfig) {
    pConfig->wValueA = 0x0102;
    pConfig->byValueB = 3;
    pConfig->byRefused = BYTE(g_Fixture.nRefused);
  }
  return Give({g_Fixture.nConfiguration, g_Fixture.nConfiguration == 4 ? "DeviceNotFound" : ""});
}

DECLSPEC_EXPORT void *DWSAAccessInit(double, int32_t, int32_t, const char *pszAddress, uint16_t wValueA,
                                     uint8_t byValueB) {
  Log("DWSAAccessInit " + Text(pszAddress) + " " + std::to_string(wValueA) + " " + std::to_string(byValueB));
  return g_Fixture.bAccess ? &g_nAccess : nullptr;
}

DECLSPEC_EXPORT void DWSAAccessEnd(void *) { Log("DWSAAccessEnd"); }

DECLSPEC_EXPORT const char *DWSAGetErrorDetail(void *) { return g_szError; }

DECLSPEC_EXPORT int32_t DWSAGetAuthCapability(void *, BYTE *pCapability) {
  Log("DWSAGetAuthCapability");
  if (!pCapability) return 1;
  memset(pCapability, 0, DWSA_CAPABILITY_SIZE);
  const Fixture &x = g_Fixture;
  PutText(pCapability + DWSA_CAP_AUTH_TYPE, DWSA_CAP_TEXT_WIDTH, x.auth);
  int16_t nServers = 0;
  for (const auto &[number, name] : x.servers) {
    if (nServers == DWSA_CAP_SERVER_MAX) break;
    BYTE *p = pCapability + DWSA_CAP_SERVERS + nServers * DWSA_CAP_SERVER_SIZE;
    int16_t n = int16_t(number);
    memcpy(p, &n, 2);
    PutText(p + 2, 32, name);
    ++nServers;
  }
  memcpy(pCapability + DWSA_CAP_SERVER_COUNT, &nServers, 2);
  PutText(pCapability + DWSA_CAP_ACCOUNT_TRACK, DWSA_CAP_TEXT_WIDTH, x.accountTrack);
  pCapability[DWSA_CAP_PUBLIC_LOGIN] = BYTE(x.nPublicLogin);
  memcpy(pCapability + DWSA_CAP_STAMP, &x.nStamp, 4);
  return Give({x.nCapability, x.nCapability == 4 ? "CapabilityError" : ""});
}

DECLSPEC_EXPORT int32_t DWSALogin(void *, const DwsaLoginRequest *pRequest, const char *pszMiddleServer,
                                  const DwsaMiddleServerValues *pValues) {
  const Fixture &x = g_Fixture;
  if (pValues) {
    std::string line = "DWSALogin middle=" + Text(pszMiddleServer) + " list=" + Text(pValues->pszListName) +
                       " count=" + std::to_string(pValues->nCount);
    for (int i = 0; i < pValues->nCount && i < DWSA_MS_ENTRIES; ++i) {
      const DwsaMiddleServerEntry &e = pValues->Entries[i];
      line += " " + Text(e.pszName) + "=" + (e.nValueCount > 0 ? Text(e.apszValues[0]) : std::string("-"));
    }
    Log(line + (pRequest ? " with-request" : ""));
    return Give(x.middleLogin);
  }
  if (!pRequest) {
    Log("DWSALogin public");
    return Give(x.publicAnswer);
  }
  const DwsaLoginRequest &r = *pRequest;
  Log("DWSALogin kind=" + std::to_string(r.nUserKind) + " user=" + Text(r.pszUserName) +
      " password=" + Text(r.pszPassword) + " department=" + Text(r.pszDepartment) +
      " department_password=" + Text(r.pszDepartmentPassword) + " server=" + std::to_string(r.wServer) +
      (pszMiddleServer ? " middle=" + std::string(pszMiddleServer) : ""));
  if (r.nUserKind == DWSA_USER_PUBLIC) return Give(x.publicAnswer);
  auto user = x.users.find(Text(r.pszUserName));
  if (user == x.users.end()) return Give(x.unknownUser);
  if (user->second != Text(r.pszPassword)) return Give(x.wrongPassword);
  if (!x.departments.empty()) {
    auto department = x.departments.find(Text(r.pszDepartment));
    if (department == x.departments.end() || department->second != Text(r.pszDepartmentPassword))
      return Give(x.wrongDepartment);
  }
  return Give({});
}

#ifndef TAVLIN_O_LACKS_LOGOUT  // the variant that lacks one name
DECLSPEC_EXPORT void DWSALogout(void *) { Log("DWSALogout"); }
#endif

DECLSPEC_EXPORT int32_t DWSAGetDeviceInfo(void *, void *) {
  Log("DWSAGetDeviceInfo");
  return GiveFor("DWSAGetDeviceInfo");
}

DECLSPEC_EXPORT int32_t DWSAGetDeviceInfoDetail(void *, void *) {
  Log("DWSAGetDeviceInfoDetail");
  return GiveFor("DWSAGetDeviceInfoDetail");
}

DECLSPEC_EXPORT int32_t DWSAGetPrinterEncryptionSetting(void *, BYTE *pSetting) {
  Log("DWSAGetPrinterEncryptionSetting");
  const int32_t nResult = GiveFor("DWSAGetPrinterEncryptionSetting");
  if (nResult == 0 && pSetting) {
    memset(pSetting, 0, DWSA_ENCRYPTION_SIZE);
    PutText(pSetting, 31, g_Fixture.encryptionSource);
    PutText(pSetting + 32, 31, g_Fixture.encryptionKey);
  }
  return nResult;
}

DECLSPEC_EXPORT int32_t DWSAGetDevicePermanentSetting(void *, int32_t nKind, BYTE *pSetting) {
  Log("DWSAGetDevicePermanentSetting " + std::to_string(nKind));
  const int32_t nResult = GiveFor("DWSAGetDevicePermanentSetting");
  const size_t cb = nKind == 4 ? DWSA_PERMANENT_SETTING4_SIZE : nKind == 5 ? DWSA_PERMANENT_SETTING5_SIZE : 0;
  if (nResult != 0 || !pSetting || !cb) return cb ? nResult : 1;
  for (const Poke &p : g_Fixture.permanent)
    if (p.nArea == nKind) Apply(pSetting, cb, p);
  return 0;
}

DECLSPEC_EXPORT int32_t DWSAGetFileInfo(void *, int32_t nKind, const int32_t *pQuery, BYTE *pInfo) {
  std::string line = "DWSAGetFileInfo " + std::to_string(nKind);
  for (int i = 0; pQuery && i < 4; ++i) line += " " + std::to_string(pQuery[i]);
  Log(line);
  const int32_t nResult = GiveFor("DWSAGetFileInfo");
  const size_t cb = nKind == 6 ? DWSA_FILE_INFO6_SIZE : nKind == 8 ? DWSA_FILE_INFO8_SIZE : 0;
  if (nResult != 0 || !pInfo || !cb) return cb ? nResult : 1;
  for (const Poke &p : g_Fixture.files)
    if (p.nArea == nKind) Apply(pInfo, cb, p);
  return 0;
}

DECLSPEC_EXPORT int32_t DWSAGetMiddleServerSetting(void *, const char *pszLanguage, BYTE *pSetting) {
  Log("DWSAGetMiddleServerSetting " + Text(pszLanguage));
  const int32_t nResult = GiveFor("DWSAGetMiddleServerSetting");
  if (nResult != 0 || !pSetting) return nResult;
  // The record's places: name at 0, count at 32, 100 controls of 9,028 bytes
  // from 36, the trailing text at 902,836.
  constexpr size_t kControls = 36, kControlSize = 9028, kSlots = 100, kTrailing = 902836;
  const Fixture &x = g_Fixture;
  PutText(pSetting, 31, x.msName);
  const int16_t nCount = int16_t(x.nMsCount >= 0 ? x.nMsCount : int(x.controls.size()));
  memcpy(pSetting + 32, &nCount, 2);
  for (size_t i = 0; i < x.controls.size() && i < kSlots; ++i) {
    BYTE *p = pSetting + kControls + i * kControlSize;
    p[0] = BYTE(i + 1);
    PutText(p + 1, 63, x.controls[i].label);
    PutText(p + 321, 31, x.controls[i].key);
    p[353] = 1;  // shown
    p[354] = 1;  // optional
    p[363] = BYTE(x.controls[i].nKind);
  }
  for (const Poke &poke : x.controlFields)
    if (poke.nArea >= 0 && size_t(poke.nArea) < kSlots)
      Apply(pSetting + kControls + size_t(poke.nArea) * kControlSize, kControlSize, poke);
  PutText(pSetting + kTrailing, 31, x.msTrailing);
  return 0;
}

// What the double was asked, one call a line, since the last clear.
DECLSPEC_EXPORT const char *TavlinODouble_Log(void) {
  g_LogText.clear();
  for (const std::string &line : g_Log) g_LogText += line + "\n";
  return g_LogText.c_str();
}

DECLSPEC_EXPORT void TavlinODouble_ClearLog(void) { g_Log.clear(); }

}  // extern "C"
