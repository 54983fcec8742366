// tavlin device query: what the device-dependent library learns from a
// printer over the network (whether it answers and is the supported model,
// the answer for each device option of the model, the consumables, the
// stored overlay forms and the colour profiles) or over USB (the status
// reply, the model check, the options and the trays' media). The library is
// the one beside the printer's driver, bound by name as its callers bind it.
//
// tavlin device web: a session of the user-interface library with the
// printer's web services (through TAVLIN_O.DLL beside the driver, which the
// package does not contain), and a silent login as a job makes it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <memory>
#include <string>
#include <vector>

#include <standin/control.h>
#include <standin/strings.h>

#include "auth_values.h"
#include "ddproc_exports.h"
#include "device_model.h"
#include "device_options.h"
#include "device_query_records.h"
#include "dwsa_api.h"
#include "host_and_port.h"
#include "module_path.h"
#include "oemdev_members.h"
#include "printer_setup.h"
#include "private_devmode.h"
#include "printer_interface.h"
#include "queries/usb_status.h"
#include "loaded_library.h"
#include "middle_server.h"
#include "snmp/snmp_api.h"
#include "tavlin.h"
#include "user_key.h"
#include "user_input.h"
#include "xdt_reader.h"

namespace {

// The device options and input trays (but the automatic one) of the model
// the driver describes (TAVLIN_D.XDT beside the library), in table order.
struct ModelKeys {
  std::vector<std::string> options, trays;
};
// Returns empty lists when the description file is missing or its model cannot be loaded. The
// option table ends at the first row with an empty key, and the tray list ends the same way. Each
// loaded table is freed before the file is closed.
ModelKeys ReadModelKeys(HMODULE hLibrary) {
  ModelKeys keys;
  WCHAR path[MAX_PATH];
  if (!Mod_GetSiblingPath(hLibrary, u"TAVLIN_D.XDT", path, MAX_PATH)) return keys;
  XdtFile *pFile = Xdt_Open(path);
  if (!pFile) return keys;
  if (DeviceModel *pModel = Dev_LoadDeviceModel(pFile)) {
    if (DeviceOptionRow *pTable = Dev_LoadDeviceOptions(pFile, pModel)) {
      for (int i = 0; pTable[i].szKey[0]; ++i) keys.options.emplace_back(pTable[i].szKey);
      Dev_FreeDeviceOptions(pTable);
    }
    for (const InTrayRow *p = pModel->InTrayList; p && p->szKey[0]; ++p)
      if (strcmp(p->szKey, "InTrayAuto") != 0) keys.trays.emplace_back(p->szKey);
    Dev_FreeDeviceModel(pModel);
  }
  Xdt_Close(pFile);
  return keys;
}

// One zeroed record per option key, with the key copied into szFeature. snprintf cuts a key that
// is too long to fit the field and always terminates it. The library later writes its answer into
// each record.
std::vector<OptionQueryRecord> OptionRecords(const std::vector<std::string> &keys) {
  std::vector<OptionQueryRecord> records(keys.size());
  for (size_t i = 0; i < keys.size(); ++i)
    snprintf(records[i].szFeature, sizeof records[i].szFeature, "%s", keys[i].c_str());
  return records;
}

// A text field of a record or a device's reply, as it may be shown.
std::string KeyText(const char *field, size_t size) { return Echo(std::string_view(field, strnlen(field, size)), 255); }

// Why a network query failed, as one line; "" for a failure that leaves the
// next queries worth asking. Every limit a query passed is named.
std::string QueryFailure(DWORD error, const std::string &agent, const char *what, double seconds) {
  // Only the errors named below are fatal. Any other error returns "", so the caller reports the
  // query as unanswered and asks the next one.
  const std::string who = "the printer's SNMP agent at " + Echo(agent);
  char elapsed[32];
  snprintf(elapsed, sizeof elapsed, "%.1f s", seconds);
  switch (error) {
    case DEVICE_QUERY_ERROR_NO_COMMUNITY:
      return "no SNMP community is configured, so nothing was sent: set SnmpCommunity in TAVLIN_D.INI beside "
             "TAVLIN_D.DLL or in HKEY_LOCAL_MACHINE\\SOFTWARE\\TAVLIN\\DeviceQuery";
    // The elapsed time of the failed query is included, so the deadline that was passed can be
    // compared with the actual wait.
    case ERROR_TIMEOUT:
      return who + " did not finish the " + what + " within the query deadline (SnmpQueryDeadline); gave up after " +
             elapsed;
    case DEVICE_QUERY_ERROR_TOO_MANY_ROWS:
      return who + " lists more than " + std::to_string(DEVICE_QUERY_WALK_ROWS) + " rows in the " + what +
             ", the most a walk reads";
    case DEVICE_QUERY_ERROR_REPEATED_ROW: return who + " repeats itself: a row of the " + what + " came twice";
    case SNMP_ERROR_OTHER_OBJECT: return who + " answered the " + what + " for an object it was not asked about";
    default: return "";
  }
}

// The line for a query that did not answer: its reason, or the error number.
std::string NoAnswer(DWORD error) {
  // Maps the library's error codes to a short reason. An unknown code still shows its number.
  switch (error) {
    case SNMP_ERROR_NO_RESPONSE: return "no answer (error " + std::to_string(error) + ")";
    case ERROR_BAD_FORMAT: return "a malformed answer (error " + std::to_string(error) + ")";
    case ERROR_PATH_NOT_FOUND: return "answers to other requests only (error " + std::to_string(error) + ")";
    case ERROR_ACCESS_DENIED: return "an answer for another community (error " + std::to_string(error) + ")";
    case WSAEMSGSIZE:
      return "an answer larger than " + std::to_string(SNMP_OWN_RECEIVE_SIZE) + " bytes, the most a query reads (error " +
             std::to_string(error) + ")";
    // The error value -1 as it arrives in a DWORD.
    case static_cast<DWORD>(-1): return "the answer could not be received (error -1)";
    default: return "no answer (error " + std::to_string(error) + ")";
  }
}

// Times one query and keeps what ended it.
class QueryClock {
 public:
  // A steady clock is used, so a change to the system time during a query cannot distort the
  // reported seconds.
  QueryClock() : start_(std::chrono::steady_clock::now()) {}
  double seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

// What the network queries found wrong: the first limit a query passed
// (which ends the run), and whether any query went unanswered.
struct QueryOutcome {
  std::string fatal;
  bool unanswered = false;
  // Takes a failed query's error: true when the run goes on.
  bool Failed(DWORD error, const std::string &agent, const char *what, const QueryClock &clock) {
    unanswered = true;
    fatal = QueryFailure(error, agent, what, clock.seconds());
    return fatal.empty();
  }
};

const char *StateName(int32_t state) {
  static const char *const kNames[] = {"unknown", "empty", "near empty", "near full", "full", "ready"};
  // Indexes 0 to 5 have names; anything outside that range shows as "unknown".
  return state >= 0 && state <= 5 ? kNames[state] : "unknown";
}

bool PrintConsumables(const Library &dd, const std::string &agent, QueryOutcome &outcome) {
  // When the library lacks either export, the section is reported as not offered and the run
  // continues (true).
  auto items = dd.Proc<PFN_GET_MrkSupItemList>("GET_MrkSupItemList");
  auto request = dd.Proc<PFN_MIB_MrkSupRequest>("MIB_MrkSupRequest");
  if (!items || !request) {
    printf("consumables: not offered by the library\n");
    return true;
  }
  std::vector<ConsumableRecord> records;
  // One record per item in the library's own list, which ends at the CONSUMABLE_KIND_END item. The
  // request fills nKind, nValue and crColor in place.
  for (const ConsumableItem *p = items(); p && p->nKind != CONSUMABLE_KIND_END; ++p) {
    ConsumableRecord r{};
    memcpy(r.szItem, p->szItem, sizeof r.szItem);
    records.push_back(r);
  }
  QueryClock clock;
  if (!request(agent.c_str(), static_cast<DWORD>(records.size()), records.data())) {
    // The error is read right after the failed call, before printf or string work could change it.
    const DWORD error = GetLastError();
    printf("consumables: %s\n", NoAnswer(error).c_str());
    return outcome.Failed(error, agent, "consumables query", clock);
  }
  printf("consumables:\n");
  for (const ConsumableRecord &r : records) {
    std::string name = KeyText(r.szItem, sizeof r.szItem);
    switch (r.nKind) {
      case CONSUMABLE_KIND_CAPTION: printf("  %s: caption\n", name.c_str()); break;
      case CONSUMABLE_KIND_LEVEL:
        printf("  %s: %d%% colour #%02X%02X%02X\n", name.c_str(), r.nValue, GetRValue(r.crColor), GetGValue(r.crColor),
               GetBValue(r.crColor));
        break;
      case CONSUMABLE_KIND_STATE: printf("  %s: state %d (%s)\n", name.c_str(), r.nValue, StateName(r.nValue)); break;
      default: printf("  %s: not present\n", name.c_str()); break;
    }
  }
  return true;
}

bool PrintOverlays(const Library &dd, const std::string &agent, QueryOutcome &outcome) {
  // Both overlay selectors, 0 and 1, are asked. A failure that is not fatal moves on to the next
  // selector, while a fatal one ends the run with false. Each list returned is released through
  // the library's own free function.
  auto request = dd.Proc<PFN_MIB_OverlayRequest>("MIB_OverlayRequest");
  auto release = dd.Proc<PFN_MIB_FreeInfo>("MIB_FreeOverlayInfo");
  if (!request || !release) return true;
  for (int selector = 0; selector <= 1; ++selector) {
    QueryClock clock;
    SnmpOverlayList *list = request(agent.c_str(), selector);
    if (!list) {
      const DWORD error = GetLastError();
      printf("overlays (selector %d): %s\n", selector, NoAnswer(error).c_str());
      if (!outcome.Failed(error, agent, "overlay table", clock)) return false;
      continue;
    }
    printf("overlays (selector %d): %u\n", selector, list->nCount);
    for (uint32_t i = 0; i < list->nCount; ++i) {
      const SnmpOverlayEntry &e = list->pEntries[i];
      printf("  \"%s\" %s\n", KeyText(e.szName, sizeof e.szName).c_str(),
             KeyText(e.szLocation, sizeof e.szLocation).c_str());
    }
    release(list);
  }
  return true;
}

bool PrintProfiles(const Library &dd, const std::string &agent, QueryOutcome &outcome) {
  // When the library lacks either export, the profiles are skipped silently. Otherwise the three
  // profile classes from one reply are printed, using the class names below, and the reply is
  // released once at the end.
  auto request = dd.Proc<PFN_MIB_ProfileRequest>("MIB_ProfileRequest");
  auto release = dd.Proc<PFN_MIB_FreeInfo>("MIB_FreeProfileInfo");
  if (!request || !release) return true;
  QueryClock clock;
  SnmpProfileList *list = request(agent.c_str());
  if (!list) {
    const DWORD error = GetLastError();
    printf("profiles: %s\n", NoAnswer(error).c_str());
    return outcome.Failed(error, agent, "profile table", clock);
  }
  static const char *const kClasses[] = {"source", "simulation", "destination"};
  for (int c = 0; c < SNMP_PROFILE_CLASSES; ++c) {
    printf("profiles (%s): %u\n", kClasses[c], list->Classes[c].nCount);
    for (uint32_t i = 0; i < list->Classes[c].nCount; ++i) {
      const SnmpProfileEntry &e = list->Classes[c].pEntries[i];
      printf("  \"%s\" file \"%s\" %s colour space %d\n", KeyText(e.szName, sizeof e.szName).c_str(),
             KeyText(e.szText2, sizeof e.szText2).c_str(), KeyText(e.szLocation, sizeof e.szLocation).c_str(),
             e.nColorSpace);
    }
  }
  release(list);
  return true;
}

void PrintOptions(const std::vector<OptionQueryRecord> &records) {
  printf("options:\n");
  for (const OptionQueryRecord &r : records) {
    // An option the device gave no value for is left as an empty szOption and shown as "(no
    // answer)".
    std::string answer = KeyText(r.szOption, sizeof r.szOption);
    printf("  %s = %s\n", KeyText(r.szFeature, sizeof r.szFeature).c_str(),
           answer.empty() ? "(no answer)" : answer.c_str());
  }
}

// The USB printer's status job and what the library makes of its reply.
int QueryUsb(const Library &dd, PrinterInterface &printer, const ModelKeys &keys) {
  // All five exports are required. The status list from the first call is passed to the model
  // check, the option request and the tray request, and it is freed once at the end.
  auto getStatus = dd.Proc<PFN_DDProc_GetPrinterStatus_USB>("DDProc_GetPrinterStatus_USB");
  auto deleteStatus = dd.Proc<PFN_DDProc_DeletePrinterStatus_USB>("DDProc_DeletePrinterStatus_USB");
  auto supported = dd.Proc<PFN_DDProc_IsSupportModel_USB>("DDProc_IsSupportModel_USB");
  auto options = dd.Proc<PFN_DDProc_OptionRequest_USB>("DDProc_OptionRequest_USB");
  auto trays = dd.Proc<PFN_DDProc_InputTrayStatus_USB>("DDProc_InputTrayStatus_USB");
  if (!getStatus || !deleteStatus || !supported || !options || !trays)
    return Fail("TAVLIN_D.DLL lacks its USB query exports");
  UsbStatusList *list = getStatus(printer.printer());
  if (!list) {
    const DWORD error = GetLastError();
    const std::string who = "the printer \"" + Echo(printer.nameUtf8()) + "\"";
    switch (error) {
      case USB_STATUS_ERROR_NO_REPLY:
        // The wait is shown in whole seconds: tries times milliseconds per try, divided by 1000
        // with integer division.
        return Fail(who + " gave no USB status reply within " +
                    std::to_string(USB_REPLY_TRIES * USB_REPLY_WAIT_MS / 1000) + " s");
      case USB_STATUS_ERROR_TOO_LARGE:
        return Fail(who + " sent a USB status reply larger than " + std::to_string(USB_REPLY_MAX_BYTES) +
                    " bytes, the most the driver reads");
      case USB_STATUS_ERROR_TOO_MANY_KEYS:
        return Fail(who + " sent a USB status reply with more than " + std::to_string(USB_REPLY_MAX_ENTRIES) +
                    " keys, the most the driver reads");
      default:
        return Fail(who + " gave no USB status reply (error " + std::to_string(error) + ")");
    }
  }
  printf("status: %u\n", list->cEntries);
  for (uint32_t i = 0; i < list->cEntries; ++i)
    printf("  %s = %s\n", KeyText(list->pEntries[i].szKey, USB_STATUS_TEXT_SIZE).c_str(),
           KeyText(list->pEntries[i].szValue, USB_STATUS_TEXT_SIZE).c_str());
  printf("model: %s\n", supported(printer.printer(), list) ? "supported" : "not the supported model");
  std::vector<OptionQueryRecord> records = OptionRecords(keys.options);
  // The options are printed only when the request succeeds; a failed request is passed over
  // without a message.
  if (options(printer.printer(), list, static_cast<DWORD>(records.size()), records.data())) PrintOptions(records);
  // One tray record for each tray in the model (the automatic tray excluded), named before the
  // call so the library knows which tray each record is for.
  std::vector<TrayStatusRecord> media(keys.trays.size());
  for (size_t i = 0; i < keys.trays.size(); ++i)
    snprintf(media[i].szTray, sizeof media[i].szTray, "%s", keys.trays[i].c_str());
  if (trays(printer.printer(), list, static_cast<DWORD>(media.size()), media.data())) {
    printf("trays:\n");
    for (const TrayStatusRecord &t : media) {
      printf("  %s:", KeyText(t.szTray, sizeof t.szTray).c_str());
      if (!t.nValid) {
        printf(" (no answer)\n");
        continue;
      }
      // The tray's size, orientation, media type, weight, colour and hole fields are printed in
      // that order, each one as "-" when empty.
      for (const char *field : {t.szSize, t.szOrient, t.szMediaType, t.szWeight, t.szColor, t.szHole}) {
        std::string v = KeyText(field, DEVICE_QUERY_KEY_SIZE);
        printf(" %s", v.empty() ? "-" : v.c_str());
      }
      printf("\n");
    }
  }
  deleteStatus(list);
  return 0;
}

// ---- device web ------------------------------------------------------------------------------

// A text field of the capability record, as it may be shown.
std::string CapabilityText(const DwsaSession &s, size_t offset) {
  // Reads a fixed-width text field at the given offset inside the session's raw capability bytes.
  return KeyText(reinterpret_cast<const char *>(s.abCapability + offset), DWSA_CAP_TEXT_WIDTH);
}

// The middle-server cache's stamp; -1 when there is none.
int64_t CachedStamp(HANDLE hPrinter) {
  int32_t nStamp = 0;
  // A failed load means no cache, reported as -1. A stored stamp is widened to 64 bits, so -1 can
  // never be confused with a stamp.
  return Auth_LoadControlInfo(hPrinter, &nStamp, nullptr) ? nStamp : -1;
}

// The user's stored credentials, as the printer interface hands them to a
// job: user type, name, passwords (enciphered, as stored), department and
// server number.
void ReadStoredCredentials(HANDLE hPrinter, OEMDEV &o) {
  // The server number defaults to 1 and stays 1 when the authentication key or its value is
  // missing.
  o.nServerSetting = 1;
  HKEY hKey = nullptr;
  if (Auth_OpenAuthenticationKey(hPrinter, nullptr, &hKey)) {
    Reg_ReadUserType(hKey, &o.nRecipientUserType);
    int16_t n = 0;
    if (Reg_ReadUserServerSetting(hKey, &n)) o.nServerSetting = n;
    BYTE name[sizeof o.szRecipientUserName] = {};
    // The read is allowed one WCHAR less than the buffer, so the zeroed last character always
    // remains as the terminator. The whole buffer is then copied into the block's user-name field.
    DWORD type = 0, cb = sizeof name - sizeof(WCHAR);
    if (RegQueryValueExW(hKey, u"UserName", nullptr, &type, name, &cb) == ERROR_SUCCESS && type == REG_SZ)
      memcpy(reinterpret_cast<BYTE *>(&o) + offsetof(OEMDEV, szRecipientUserName), name, sizeof name);
    if (Reg_ReadUserPass(hKey, o.byRecipientPassword, nullptr, &n)) o.nRecipientPasswordLen = n;
    RegCloseKey(hKey);
  }
  if (Auth_OpenAccountTrackKey(hPrinter, nullptr, &hKey)) {
    // The same pattern with one byte held back, so the code-page department name stays terminated.
    DWORD type = 0, cb = sizeof o.szDepartmentName - 1;
    char department[sizeof o.szDepartmentName] = {};
    if (RegQueryValueExA(hKey, "DepartmentName", nullptr, &type, reinterpret_cast<BYTE *>(department), &cb) ==
            ERROR_SUCCESS &&
        type == REG_SZ)
      memcpy(o.szDepartmentName, department, sizeof department);
    int16_t n = 0;
    if (Reg_ReadDepartmentPass(hKey, o.byDepartmentPassword, nullptr, &n)) o.nDepartmentPasswordLen = n;
    RegCloseKey(hKey);
  }
}

// The printer's own model: whether it authenticates through a middle server.
bool ModelHasMiddleServer(HMODULE hLibrary) {
  WCHAR path[MAX_PATH];
  // Any failure to find or load the description counts as no middle server.
  if (!Mod_GetSiblingPath(hLibrary, u"TAVLIN_D.XDT", path, MAX_PATH)) return false;
  XdtFile *pFile = Xdt_Open(path);
  if (!pFile) return false;
  bool bMiddle = false;
  if (DeviceModel *pModel = Dev_LoadDeviceModel(pFile)) {
    bMiddle = pModel->InterimAuthenticSetting != 0;
    Dev_FreeDeviceModel(pModel);
  }
  Xdt_Close(pFile);
  return bMiddle;
}

// The authentication message table's text for a login's result.
std::string LoginMessage(HMODULE hLibrary, int nResult, const char *pszName) {
  WCHAR path[MAX_PATH];
  // Returns "" when the description cannot be opened. The message table is freed whether or not it
  // loaded.
  if (!Mod_GetSiblingPath(hLibrary, u"TAVLIN_D.XDT", path, MAX_PATH)) return "";
  XdtFile *pFile = Xdt_Open(path);
  if (!pFile) return "";
  std::string text;
  if (Auth_LoadMessages(pFile))
    if (LPCWSTR pszText = Auth_FindMessage(nResult, pszName)) text = Standin_Utf16ToUtf8(pszText);
  Auth_FreeMessages();
  Xdt_Close(pFile);
  text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());  // a line break follows a blank
  return Echo(text, 512);
}

int DeviceWeb(const std::vector<std::string> &args) {
  bool login = false;
  // args[0] is "web" and args[1] the printer name; "--login" is the only flag accepted after them.
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--login") login = true;
    else return Fail("device web: unknown argument \"" + args[i] + "\"");
  }
  PrinterInterface printer;
  std::string error;
  if (!printer.Open(args[1], error)) return Fail(error);
  Library ui(Mod_LoadSibling(printer.library(), u"TAVLIN_U.DLL"));
  if (!ui.get()) return Fail("cannot load the user-interface library TAVLIN_U.DLL beside the printer's driver");
  WCHAR servicePath[MAX_PATH];
  // The web-service library must exist beside TAVLIN_U.DLL before any session is started. This
  // gives a clear message instead of a session that fails for an unnamed reason.
  if (!Mod_GetSiblingPath(ui.get(), DWSA_LIBRARY_NAME, servicePath, MAX_PATH) ||
      GetFileAttributesW(servicePath) == INVALID_FILE_ATTRIBUTES)
    return Fail("the device web-service library TAVLIN_O.DLL is not installed beside the driver (the package does "
                "not contain it)");
  auto start = ui.Proc<PFN_DWSA_StartupAndGetAuth>("DWSA_StartupAndGetAuth");
  auto authType = ui.Proc<PFN_DWSA_GetAuthType>("DWSA_GetAuthType");
  auto cleanup = ui.Proc<PFN_DWSA_Cleanup>("DWSA_Cleanup");
  auto company = ui.Proc<void (*)(LPWSTR, DWORD)>("GetCompanyName");
  if (!start || !authType || !cleanup || !company) return Fail("TAVLIN_U.DLL lacks its device web-service exports");
  // CompanyName is filled here, before any of the registry reads below.
  company(CompanyName, REG_COMPANY_NAME_CCH);  // the driver's registry paths

  DevOption byPort = {};  // address mode 0: the printer's port
  char address[AUTH_ADDRESS_SIZE] = {};
  if (Auth_GetLoginAddress(printer.printer(), &byPort, address) == 0)
    return Fail("the printer \"" + Echo(args[1]) + "\" has no network address; give its port one with tavlin printer "
                "set-address");
  printf("printer: %s\naddress: %s\n", args[1].c_str(), Echo(address).c_str());

  const bool bMiddleModel = ModelHasMiddleServer(printer.library());
  // The cache stamp is read before the session and again after cleanup. Comparing the two shows
  // what the session did to the middle-server cache.
  const int64_t before = CachedStamp(printer.printer());
  DwsaSession *pSession = start(printer.printer(), address);
  if (!pSession) {
    printf("configuration: refused\n");
    return Fail("the printer at " + Echo(address) +
                " opened no web-service session (its configuration check, access or capability read failed)");
  }
  printf("configuration: accepted (values %u, %u)\n", pSession->wValueA, pSession->byValueB);
  static const char *const kAuthNames[] = {"unknown", "none", "server", "device", "middle server"};
  const int16_t nAuth = authType(pSession);
  printf("authentication: %s (%s)\n", CapabilityText(*pSession, DWSA_CAP_AUTH_TYPE).c_str(),
         kAuthNames[nAuth >= 0 && nAuth <= 4 ? nAuth : 0]);
  printf("account track: %s\n", CapabilityText(*pSession, DWSA_CAP_ACCOUNT_TRACK).c_str());
  int16_t nServers = 0;
  memcpy(&nServers, pSession->abCapability + DWSA_CAP_SERVER_COUNT, sizeof nServers);
  // The server count is shown as the device gave it, but only 0 to DWSA_CAP_SERVER_MAX entries are
  // read. Each entry is a 2-byte number followed by its name at +2.
  const int nShown = nServers < 0 ? 0 : nServers > DWSA_CAP_SERVER_MAX ? DWSA_CAP_SERVER_MAX : nServers;
  printf("servers: %d\n", nServers);
  for (int i = 0; i < nShown; ++i) {
    const BYTE *p = pSession->abCapability + DWSA_CAP_SERVERS + i * DWSA_CAP_SERVER_SIZE;
    int16_t number = 0;
    memcpy(&number, p, sizeof number);
    printf("  %d %s\n", number, KeyText(reinterpret_cast<const char *>(p + 2), 32).c_str());
  }
  printf("public login: %s\n", pSession->abCapability[DWSA_CAP_PUBLIC_LOGIN] ? "without a request" : "with a request");
  int32_t nStamp = 0;
  memcpy(&nStamp, pSession->abCapability + DWSA_CAP_STAMP, sizeof nStamp);
  printf("middle-server stamp: %d\n", nStamp);
  cleanup(pSession);
  const int64_t after = CachedStamp(printer.printer());
  // For a model with a middle server, the stamps decide the message. For example, before 5 and
  // after 7 gives "refreshed"; before 5 and after -1 gives "removed"; before -1 and after -1 gives
  // "none".
  if (!bMiddleModel) printf("middle-server cache: not used (the model has no middle-server authentication)\n");
  else if (after >= 0 && after != before) printf("middle-server cache: refreshed (stamp %lld)\n", (long long)after);
  else if (after >= 0) printf("middle-server cache: unchanged (stamp %lld)\n", (long long)after);
  else if (before >= 0) printf("middle-server cache: removed\n");
  else printf("middle-server cache: none\n");
  if (!login) return 0;

  // The login a job makes: the stored credentials, nothing shown.
  auto pOemDev = std::make_unique<OEMDEV>();
  // The block starts zeroed, so any field ReadStoredCredentials does not set goes to the login as
  // 0.
  memset(pOemDev.get(), 0, sizeof(OEMDEV));
  ReadStoredCredentials(printer.printer(), *pOemDev);
  char errorName[AUTH_ADDRESS_SIZE] = {};
  const int nResult = Auth_HiddenConnect(ui.get(), printer.printer(), address, pOemDev.get(), errorName);
  // The credentials are wiped right after the connect, before any printing. SecureZeroMemory is
  // used because a plain memset on memory about to be freed may be dropped.
  SecureZeroMemory(pOemDev.get(), sizeof(OEMDEV));
  printf("login: result %d\n", nResult);
  printf("error: %s\n", errorName[0] ? KeyText(errorName, sizeof errorName).c_str() : "-");
  printf("message: %s\n", LoginMessage(printer.library(), nResult, errorName).c_str());
  // Any non-zero result ends the command with a failure, after the result, error name and message
  // have been printed.
  if (nResult != 0) return Fail("the printer at " + Echo(address) + " refused the login (result " +
                                std::to_string(nResult) + ")");
  return 0;
}

}  // namespace

// The model's option table with its values, and its paper sizes, from the
// device description beside the printer's driver.
struct ModelTables {
  XdtFile *pFile = nullptr;
  DeviceModel *pModel = nullptr;
  DeviceOptionRow *pOptions = nullptr;
  // A load that stops partway leaves the later pointers null. The destructor frees only what was
  // loaded, in the reverse of the order it was loaded. Copying is deleted so each pointer is freed
  // exactly once.
  explicit ModelTables(HMODULE hLibrary) {
    WCHAR path[MAX_PATH];
    if (!Mod_GetSiblingPath(hLibrary, u"TAVLIN_D.XDT", path, MAX_PATH) || !(pFile = Xdt_Open(path))) return;
    if ((pModel = Dev_LoadDeviceModel(pFile))) pOptions = Dev_LoadDeviceOptions(pFile, pModel);
  }
  ~ModelTables() {
    if (pOptions) Dev_FreeDeviceOptions(pOptions);
    if (pModel) Dev_FreeDeviceModel(pModel);
    if (pFile) Xdt_Close(pFile);
  }
  ModelTables(const ModelTables &) = delete;
  ModelTables &operator=(const ModelTables &) = delete;
  // The key of value index k of option row i, "#k" when the index is not one.
  std::string ValueKey(int i, int32_t k) const {
    // Walks option row i's value list up to index k. A negative index, or one past the list, gives
    // "#k": with two values, k = 3 yields "#3".
    const OptionValueRow *p = pOptions[i].pValues;
    for (int n = 0; p && p[n].szKey[0]; ++n)
      if (n == k) return p[n].szKey;
    return "#" + std::to_string(k);
  }
  std::string PaperKey(int32_t value) const {
    // Looks up the paper size by its numeric value. An unknown value, or a missing model, gives
    // "#value".
    for (const PaperSizeRow *p = pModel ? pModel->PaperSizeList : nullptr; p && p->szKey[0]; ++p)
      if (p->nValue == value) return p->szKey;
    return "#" + std::to_string(value);
  }
};

// What changed between two device-option blocks, one line each: option
// values by key, and tray entries by tray with their paper.
int PrintChanges(const ModelTables &model, const DevOption &before, const DevOption &after) {
  int changes = 0;
  // Options are compared by their table index, up to the first empty key or DEVOPTION_MAX_OPTIONS
  // rows.
  for (int i = 0; model.pOptions && model.pOptions[i].szKey[0] && i < DEVOPTION_MAX_OPTIONS; ++i) {
    if (before.nOptionValue[i] == after.nOptionValue[i]) continue;
    printf("%s: %s -> %s\n", model.pOptions[i].szKey, model.ValueKey(i, before.nOptionValue[i]).c_str(),
           model.ValueKey(i, after.nOptionValue[i]).c_str());
    ++changes;
  }
  for (int k = 0; k < DEVOPTION_TRAYS; ++k) {
    const TrayMediaEntry &b = before.TrayMedia[k], &a = after.TrayMedia[k];
    // A tray entry is skipped when its bytes are unchanged or when its new key is empty.
    if (!memcmp(&a, &b, sizeof a) || !a.szKey[0]) continue;
    printf("%s: paper %s\n", KeyText(a.szKey, sizeof a.szKey).c_str(), model.PaperKey(a.nSize).c_str());
    ++changes;
  }
  // The encryption key counts as changed when the flag, the length or any key byte differs. Only
  // "stored" or "none" is printed, never the key itself.
  if (before.bEncryptionKey != after.bEncryptionKey || before.nEncryptionKeyLen != after.nEncryptionKeyLen ||
      memcmp(before.byEncryptionKey, after.byEncryptionKey, sizeof after.byEncryptionKey)) {
    printf("encryption key: %s\n", after.nEncryptionKeyLen ? "stored" : "none");
    ++changes;
  }
  return changes;
}

typedef int (*PFN_AcquirePrinterOptions)(LPCWSTR pszPrinterName, DevOption *pBefore, DevOption *pAfter);

// The driver export reads the device and fills before and after. The codes are: -1 means
// acquisition is switched off, -2 means loading failed, 1 to 14 index kCauses, and anything else
// is unknown.
int Acquire(const std::vector<std::string> &args) {
  if (args.size() != 2) return Fail("usage: tavlin device acquire NAME");
  Standin_SetAdministrator(TRUE);  // the printer's settings are an administrator's
  PrinterInterface printer;
  std::string error;
  if (!printer.Open(args[1], error)) return Fail(error);
  auto acquire = reinterpret_cast<PFN_AcquirePrinterOptions>(
      GetProcAddress(printer.library(), "Drv_AcquirePrinterOptions"));
  if (!acquire) return Fail("the printer's driver cannot acquire device options");
  DevOption before{}, after{};
  const int code = acquire(printer.name(), &before, &after);
  static const char *const kCauses[] = {
      "",
      "the driver's device tables are missing",
      "TAVLIN_D.DLL lacks its device-query exports",
      "the printer cannot be opened",
      "the printer has no network address and no usable USB port",
      "its USB port has bidirectional support off",
      "the USB printer is offline",
      "the USB printer is paused",
      "jobs are waiting in the USB printer's queue",
      "the device does not answer or is not the supported model",
      "the device library's communication is not enabled",
      "the device status cannot be read",
      "out of memory",
      "the option request failed",
      "the tray status request failed"};
  if (code == -1)
    return Fail("automatic acquisition is off for \"" + Echo(args[1]) + "\": turn it on with tavlin device set " +
                Echo(args[1]) + " bAutoAcquisition=1");
  if (code == -2) return Fail("cannot load the printer's settings or TAVLIN_D.DLL beside its driver");
  if (code != 0) {
    // kCauses has 15 entries with an empty entry 0, so only codes 1 to 14 are looked up.
    const std::string cause = code > 0 && code < 15 ? kCauses[code] : "unknown failure";
    return Fail("device acquire: " + cause + " (code " + std::to_string(code) + "); the settings are unchanged");
  }
  ModelTables model(printer.library());
  // A count of zero from PrintChanges means nothing differs, reported as "no change".
  if (!PrintChanges(model, before, after)) printf("no change\n");
  return 0;
}

// The values the block's numeric members take, where the pages and the
// driver use fewer than their type holds: a switch 0 or 1, the device to
// query 0 (the port's) or 2 (the named one), the counts within their arrays.
struct MemberValues {
  const char *name;
  int64_t min, max;
  const char *shown;  // the values as a message names them
};
// Upper bounds for the counts come from their array sizes. An entry whose shown text is null gets
// its range in the message as "min to max".
constexpr MemberValues kDevOptionValues[] = {
    {"bEncryptionKey", 0, 1, "0 or 1"},
    {"nEncryptionKeyLen", 0, sizeof(DevOption::byEncryptionKey), nullptr},
    {"bAutoAcquisition", 0, 1, "0 or 1"},
    {"byDestCustomize", 0, 2, "0 (the port's device) or 2 (the named device)"},
    {"nOptionCount", 0, DEVOPTION_MAX_OPTIONS, nullptr},
    {"bEMFSpool", 0, 1, "0 or 1"},
    {"bDisplayConstMsg", 0, 1, "0 or 1"},
    {"bUseServerForm", 0, 1, "0 or 1"},
    {"bFirstSheetAll", 0, 1, "0 or 1"},
    {"bHardSecurityMode", 0, 1, "0 or 1"},
    {"bVerifyAttestation", 0, 1, "0 or 1"},
    {"bAttestationPopup", 0, 1, "0 or 1"},
};

// "" when the member takes the number, else the message's ending.
std::string MemberValueError(const std::string &name, long long number) {
  // A member not in the table accepts any number that Rec_SetInteger stores.
  for (const MemberValues &m : kDevOptionValues) {
    if (name != m.name) continue;
    // byDestCustomize's range is 0 to 2, but 1 is refused. For example, 1 gives "takes 0 (the
    // port's device) or 2 (the named device), not 1".
    const bool gap = name == "byDestCustomize" && number == 1;
    if (number >= m.min && number <= m.max && !gap) return "";
    return "takes " + (m.shown ? std::string(m.shown)
                               : std::to_string(m.min) + " to " + std::to_string(m.max)) +
           ", not " + std::to_string(number);
  }
  return "";
}

// Sets device options by their keys (KEY=VALUE key) and the block's switches
// by their record names (NAME=NUMBER) in the printer's stored printer-wide
// settings; nothing is stored when one of them is refused.
int Set(const std::vector<std::string> &args) {
  if (args.size() < 3) return Fail("usage: tavlin device set NAME KEY=VALUE ...");
  Standin_SetAdministrator(TRUE);  // the printer's settings are an administrator's
  PrinterInterface printer;
  std::string error;
  if (!printer.Open(args[1], error)) return Fail(error);
  ModelTables model(printer.library());
  if (!model.pOptions) return Fail("cannot read the device options of the printer's model");
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(printer.name(), &h, &defaults))
    return Fail("cannot open \"" + Echo(args[1]) + "\" to change its settings");
  // The buffer is zeroed at the full size of JobSettings, but only its DevDM part is read here and
  // later stored.
  std::vector<BYTE> record(sizeof(JobSettings), 0);
  auto *pSettings = reinterpret_cast<JobSettings *>(record.data());
  if (!Odm_ReadPrivateDevMode(h, &pSettings->DevDM)) {
    ClosePrinter(h);
    return Fail("\"" + Echo(args[1]) + "\" has no stored printer-wide settings yet (its set-up did not store them)");
  }
  DevOption &option = pSettings->DevDM.Option;
  // A copy of the options as read, compared with the edited block once every argument is done.
  const DevOption before = option;
  int switches = 0;
  // Every refusal closes the printer and returns before the write at the end, so one bad argument
  // leaves the stored settings as they were.
  for (size_t a = 2; a < args.size(); ++a) {
    const std::string &pair = args[a];
    const size_t eq = pair.find('=');
    if (eq == std::string::npos || eq == 0) {
      ClosePrinter(h);
      return Fail("device set: \"" + Echo(pair) + "\" is not KEY=VALUE");
    }
    const std::string key = pair.substr(0, eq), value = pair.substr(eq + 1);
    int row = -1;
    // Every option row is searched; if two rows share a key, the later row wins.
    for (int i = 0; model.pOptions[i].szKey[0] && i < DEVOPTION_MAX_OPTIONS; ++i)
      if (key == model.pOptions[i].szKey) row = i;
    if (row >= 0) {
      int found = -1;
      std::string known;
      for (int k = 0; model.pOptions[row].pValues && model.pOptions[row].pValues[k].szKey[0]; ++k) {
        // Values are matched without regard to case, and every known value is gathered for the
        // refusal message.
        if (!strcasecmp(model.pOptions[row].pValues[k].szKey, value.c_str())) found = k;
        known += std::string(known.empty() ? "" : ", ") + model.pOptions[row].pValues[k].szKey;
      }
      if (found < 0) {
        ClosePrinter(h);
        return Fail("device set: option " + key + " has no value \"" + Echo(value) + "\" (" + known + ")");
      }
      // The option is stored as the index of its value in the model's list, not as the value text.
      option.nOptionValue[row] = found;
      continue;
    }
    const RecordMember *pMember = Rec_FindMember(&g_DevOptionLayout, key.c_str());
    char *end = nullptr;
    // Base 10 only. The checks for an empty value and for *end reject "" and text after the
    // number, such as "1x".
    const long long number = strtoll(value.c_str(), &end, 10);
    int64_t old = 0;
    if (!pMember || value.empty() || *end || !Rec_GetInteger(pMember, &option, sizeof option, &old) ||
        !Rec_SetInteger(pMember, &option, sizeof option, static_cast<int64_t>(number))) {
      ClosePrinter(h);
      return Fail("device set: \"" + Echo(key) + "\" is neither a device option of the model nor a numeric " +
                  "DevOption member (tavlin record DevOption lists them)");
    }
    if (const std::string refused = MemberValueError(key, number); !refused.empty()) {
      ClosePrinter(h);
      return Fail("device set: " + key + " " + refused);
    }
    int64_t now = 0;
    Rec_GetInteger(pMember, &option, sizeof option, &now);
    // ++switches is always non-zero, so a change both counts and prints, and the printed value is
    // the one read back after the write.
    if (now != old && ++switches) printf("%s: %lld -> %lld\n", key.c_str(), static_cast<long long>(old), static_cast<long long>(now));
  }
  const bool stored = Odm_WritePrivateDevMode(pSettings, h, printer.name());
  // The error is captured before ClosePrinter, which could replace it.
  const DWORD dwError = GetLastError();
  ClosePrinter(h);
  if (!stored) return Fail("cannot store the settings of \"" + Echo(args[1]) + "\": " + Setup_ErrorText(dwError));
  if (!PrintChanges(model, before, option) && !switches) printf("no change\n");
  return 0;
}

int Cmd_Device(const std::vector<std::string> &args) {
  // acquire and set are matched on the first word alone and check their own argument counts; web
  // needs a printer name as well.
  if (!args.empty() && args[0] == "acquire") return Acquire(args);
  if (!args.empty() && args[0] == "set") return Set(args);
  if (args.size() >= 2 && args[0] == "web") return DeviceWeb(args);
  if (args.size() < 2 || args[0] != "query")
    return Fail("usage: tavlin device query NAME [--address HOST[:PORT]] [--usb] | acquire NAME | set NAME KEY=VALUE ... | web NAME [--login]");
  std::string address;
  bool usb = false;
  for (size_t i = 2; i < args.size(); ++i) {
    // --address takes the next argument as its value. Given as the last argument, it is refused as
    // unknown.
    if (args[i] == "--address" && i + 1 < args.size()) address = args[++i];
    else if (args[i] == "--usb") usb = true;
    else return Fail("device query: unknown argument \"" + args[i] + "\"");
  }
  if (usb && !address.empty()) return Fail("device query: --usb and --address exclude each other");
  PrinterInterface printer;
  std::string error;
  if (!printer.Open(args[1], error)) return Fail(error);
  Library dd(Mod_LoadSibling(printer.library(), u"TAVLIN_D.DLL"));
  if (!dd.get()) return Fail("cannot load the device-dependent library TAVLIN_D.DLL beside the printer's driver");
  // The model's option and tray keys are read once, before the USB and network paths split.
  const ModelKeys keys = ReadModelKeys(printer.library());
  if (usb) {
    printf("printer: %s\nconnection: USB\n", args[1].c_str());
    return QueryUsb(dd, printer, keys);
  }
  if (address.empty()) {
    // The printer's own address, as its port reports it.
    DevOption devOption{};
    char host[PORT_ADDRESS_SIZE] = {};
    int usb = 0;
    // Asks the port for the printer's address; an empty host is refused like a failed lookup.
    if (Port_GetPrinterAddress(1, dd.get(), printer.name(), &devOption, &usb, host) != PORT_ADDRESS_OK || !host[0])
      return Fail("the printer \"" + Echo(args[1]) + "\" has no network address; give one with --address");
    address = host;
  }
  printf("printer: %s\naddress: %s\n", args[1].c_str(), address.c_str());

  auto communicate = dd.Proc<PFN_DDProc_IsCommunicateDevice>("DDProc_IsCommunicateDevice");
  auto options = dd.Proc<PFN_MIB_OptionRequest>("DDProc_OptionRequest");
  if (!communicate || !options) return Fail("TAVLIN_D.DLL lacks its device-query exports");
  BOOL modelOk = FALSE;
  QueryOutcome outcome;
  QueryClock accessClock;
  // A failed access check stops the run either way. A fatal cause gets its own message, and any
  // other failure gets the NoAnswer reason.
  if (!communicate(address.c_str(), &modelOk)) {
    const DWORD error = GetLastError();
    printf("access: no (error %d)\n", static_cast<int>(error));
    outcome.Failed(error, address, "access check", accessClock);
    if (!outcome.fatal.empty()) return Fail(outcome.fatal);
    return Fail("the printer's SNMP agent at " + Echo(address) + " does not answer: " + NoAnswer(error));
  }
  printf("access: yes\nmodel: %s\n", modelOk ? "supported" : "not the supported model");

  std::vector<OptionQueryRecord> records = OptionRecords(keys.options);
  QueryClock optionsClock;
  // A failed option query that is not fatal is noted, and the consumables, overlays and profiles
  // are still asked.
  if (!options(address.c_str(), static_cast<DWORD>(records.size()), records.data())) {
    const DWORD error = GetLastError();
    printf("options: %s\n", NoAnswer(error).c_str());
    if (!outcome.Failed(error, address, "option query", optionsClock)) return Fail(outcome.fatal);
  } else {
    PrintOptions(records);
  }
  // The three sections run in order and stop at the first one that reports a fatal failure.
  if (!PrintConsumables(dd, address, outcome) || !PrintOverlays(dd, address, outcome) ||
      !PrintProfiles(dd, address, outcome))
    return Fail(outcome.fatal);
  // A run in which every query either answered or failed without a fatal cause still exits with a
  // failure if any query went unanswered.
  if (outcome.unanswered) return Fail("the printer's SNMP agent at " + Echo(address) + " left queries unanswered");
  return 0;
}
