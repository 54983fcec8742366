// SetupAPI over the machine's device list: device information sets are
// snapshots of the list, properties come from the list, hardware keys from
// the registry.
#include <cstring>
#include <memory>
#include <vector>

#include "../kernel/internal.h"
#include "../security/security.h"
#include "standin/control.h"
#include "standin/handles.h"
#include "store.h"
#include "win/setupapi.h"

namespace {

// Constructed during static initialisation, so dev_devices is registered before any call.
// instance_key is the upper-cased instance ID, so IDs that differ only in case name one row. seq
// gives each device a lasting DevInst, and hardware_ids holds the IDs joined by newlines.
struct RegisterSchema {
  RegisterSchema() {
    store::RegisterSchema(R"sql(
CREATE TABLE IF NOT EXISTS dev_devices(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  instance_id TEXT NOT NULL,
  instance_key TEXT NOT NULL UNIQUE,
  enumerator TEXT NOT NULL,
  class_guid BLOB NOT NULL,
  class_name TEXT NOT NULL,
  hardware_ids TEXT NOT NULL,
  friendly_name TEXT NOT NULL,
  description TEXT NOT NULL,
  present INTEGER NOT NULL);
)sql");
  }
} g_schema;

// SetOf and DeviceOf look handles up by this tag, and they also check kSetMagic, which CloseSet
// clears.
constexpr DWORD kDevInfoSetKind = 0x53444931;  // handle-table tag of device information sets
constexpr DWORD kSetMagic = 0x44455653;

// A copy of one dev_devices row. Sets hold copies, so later changes to the table leave an open set
// as it was.
struct Device {
  DWORD seq = 0;
  std::u16string instanceId, enumerator, className, friendlyName, description;
  std::vector<std::u16string> hardwareIds;
  GUID classGuid{};
};

struct DevInfoSet {
  DWORD magic = kSetMagic;
  std::vector<Device> devices;
};

std::string U8(std::u16string_view s) { return kern::wideToUtf8(s); }
std::u16string U16(const std::string &s) { return kern::utf8ToWide(s); }

// Upper-cases the ID to form instance_key; "usb\\dev" and "USB\\DEV" give the same key.
std::string Key(std::u16string_view s) {
  std::u16string up(s);
  for (auto &c : up) c = kern::toUpper(c);
  return kern::wideToUtf8(up);
}

// Braced, lowercase hex: 38 characters plus the terminator fit in 40.
std::u16string GuidText(const GUID &g) {
  WCHAR text[40];
  wsprintfW(text, u"{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", g.Data1, g.Data2, g.Data3, g.Data4[0],
            g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

// "ROOT\\X\\0" gives SYSTEM\\CurrentControlSet\\Enum\\ROOT\\X\\0\\Device Parameters, opened under
// HKEY_LOCAL_MACHINE.
std::u16string HardwareKeyPath(const std::u16string &instanceId) {
  return u"SYSTEM\\CurrentControlSet\\Enum\\" + instanceId + u"\\Device Parameters";
}

// Null and INVALID_HANDLE_VALUE are refused before the lookup. A failed lookup or a wrong magic
// sets ERROR_INVALID_HANDLE.
DevInfoSet *SetOf(HDEVINFO h) {
  auto *set = h && h != INVALID_HANDLE_VALUE ? static_cast<DevInfoSet *>(Standin_GetHandleObject(h, kDevInfoSetKind))
                                             : nullptr;
  if (!set || set->magic != kSetMagic) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return set;
}

// The device a SP_DEVINFO_DATA of this set names.
const Device *DeviceOf(HDEVINFO h, const SP_DEVINFO_DATA *data) {
  DevInfoSet *set = SetOf(h);
  if (!set) return nullptr;
  if (!data || data->cbSize != sizeof(SP_DEVINFO_DATA)) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return nullptr;
  }
  // Reserved holds index + 1 as SetupDiEnumDeviceInfo wrote it, so 0 means the data was never
  // filled. DevInst must equal the seq at that slot. For example, Reserved 3 picks devices[2], but
  // only if its seq matches.
  if (data->Reserved == 0 || data->Reserved > set->devices.size() ||
      set->devices[data->Reserved - 1].seq != data->DevInst) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return &set->devices[data->Reserved - 1];
}

// This is the release callback the handle table calls. It clears the magic before deleting the
// set.
void CloseSet(void *object) {
  auto *set = static_cast<DevInfoSet *>(object);
  set->magic = 0;
  delete set;
}

// Splits on newlines and drops empty pieces: "A\nB\n" gives {"A", "B"}, and empty text gives none.
std::vector<std::u16string> SplitLines(const std::u16string &text) {
  std::vector<std::u16string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace

WINAPI_EXPORT HDEVINFO WINAPI SetupDiGetClassDevsW(const GUID *ClassGuid, PCWSTR Enumerator, HWND, DWORD Flags) {
  if (Flags & DIGCF_DEVICEINTERFACE) {
    SetLastError(ERROR_INVALID_FLAGS);  // no device interfaces are kept
    return INVALID_HANDLE_VALUE;
  }
  if (!(Flags & DIGCF_ALLCLASSES) && !ClassGuid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto set = std::make_unique<DevInfoSet>();
  {
    store::Statement s(
        "SELECT seq, instance_id, enumerator, class_guid, class_name, hardware_ids, friendly_name, description, "
        "present FROM dev_devices ORDER BY seq");
    while (s.Step()) {
      Device d;
      d.seq = static_cast<DWORD>(s.Int(0));
      d.instanceId = U16(s.Text(1));
      d.enumerator = U16(s.Text(2));
      std::string guid = s.Blob(3);
      // A blob of the wrong size leaves classGuid all zero.
      if (guid.size() == sizeof(GUID)) memcpy(&d.classGuid, guid.data(), sizeof(GUID));
      d.className = U16(s.Text(4));
      d.hardwareIds = SplitLines(U16(s.Text(5)));
      d.friendlyName = U16(s.Text(6));
      d.description = U16(s.Text(7));
      bool present = s.Int(8) != 0;
      // Filters run in order: presence, then class (skipped with DIGCF_ALLCLASSES), then the
      // enumerator, compared without case. A null or empty Enumerator matches every device.
      if ((Flags & DIGCF_PRESENT) && !present) continue;
      if (!(Flags & DIGCF_ALLCLASSES) && memcmp(&d.classGuid, ClassGuid, sizeof(GUID)) != 0) continue;
      if (Enumerator && *Enumerator && kern::compareNoCase(d.enumerator, Enumerator) != 0) continue;
      set->devices.push_back(std::move(d));
    }
  }
  // The handle table takes the set only when the handle is created. release() comes after that
  // check, so on failure the unique_ptr still frees the set.
  HANDLE h = Standin_CreateHandle(kDevInfoSetKind, set.get(), CloseSet);
  if (!h) return INVALID_HANDLE_VALUE;
  set.release();
  return h;
}

WINAPI_EXPORT BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
  // Checking the set first makes a wrong or stale handle fail with ERROR_INVALID_HANDLE.
  if (!SetOf(DeviceInfoSet)) return FALSE;
  return Standin_CloseHandleOfKind(DeviceInfoSet, kDevInfoSetKind);
}

WINAPI_EXPORT BOOL WINAPI SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex,
                                                PSP_DEVINFO_DATA DeviceInfoData) {
  DevInfoSet *set = SetOf(DeviceInfoSet);
  if (!set) return FALSE;
  if (!DeviceInfoData || DeviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA)) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return FALSE;
  }
  // ERROR_NO_MORE_ITEMS ends the usual enumeration loop at the first index past the snapshot.
  if (MemberIndex >= set->devices.size()) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
  }
  const Device &d = set->devices[MemberIndex];
  DeviceInfoData->ClassGuid = d.classGuid;
  DeviceInfoData->DevInst = d.seq;
  // Index + 1, so that 0 can mark unfilled data; DeviceOf uses this to find the device again.
  DeviceInfoData->Reserved = MemberIndex + 1;
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI SetupDiGetDeviceRegistryPropertyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                                            DWORD Property, PDWORD PropertyRegDataType,
                                                            PBYTE PropertyBuffer, DWORD PropertyBufferSize,
                                                            PDWORD RequiredSize) {
  const Device *d = DeviceOf(DeviceInfoSet, DeviceInfoData);
  if (!d) return FALSE;
  std::u16string value;  // with its terminators
  DWORD type = REG_SZ;
  switch (Property) {
    case SPDRP_DEVICEDESC: value = d->description; break;
    case SPDRP_FRIENDLYNAME: value = d->friendlyName; break;
    case SPDRP_CLASS: value = d->className; break;
    case SPDRP_CLASSGUID: value = GuidText(d->classGuid); break;
    case SPDRP_ENUMERATOR_NAME: value = d->enumerator; break;
    case SPDRP_HARDWAREID:
      type = REG_MULTI_SZ;
      // Each ID is followed by a NUL, plus one closing NUL. {"USBPRINT\\M", "M"} gives
      // "USBPRINT\\M\0M\0\0".
      for (const std::u16string &id : d->hardwareIds) value += id + u'\0';
      if (!value.empty()) value += u'\0';
      break;
    default: break;
  }
  // An unknown property, or one whose stored text is empty, fails with ERROR_INVALID_DATA.
  if (value.empty()) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  if (type == REG_SZ) value += u'\0';
  // Size in bytes with terminators: a description "Printer" is 8 characters, so 16 bytes.
  const DWORD size = static_cast<DWORD>(value.size() * sizeof(WCHAR));
  // The size and type are written before the buffer check, so a first call with no buffer tells
  // the caller what to allocate.
  if (RequiredSize) *RequiredSize = size;
  if (PropertyRegDataType) *PropertyRegDataType = type;
  if (!PropertyBuffer || PropertyBufferSize < size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  memcpy(PropertyBuffer, value.data(), size);
  return TRUE;
}

WINAPI_EXPORT HKEY WINAPI SetupDiOpenDevRegKey(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Scope,
                                               DWORD, DWORD KeyType, REGSAM samDesired) {
  // Every failure returns INVALID_HANDLE_VALUE cast to HKEY, with the reason in the last error.
  HKEY invalid = reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE);
  const Device *d = DeviceOf(DeviceInfoSet, DeviceInfoData);
  if (!d) return invalid;
  if ((Scope != DICS_FLAG_GLOBAL && Scope != DICS_FLAG_CONFIGSPECIFIC) ||
      (KeyType != DIREG_DEV && KeyType != DIREG_DRV)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return invalid;
  }
  if (KeyType == DIREG_DRV) {  // no driver keys are kept
    SetLastError(ERROR_KEY_DOES_NOT_EXIST);
    return invalid;
  }
  HKEY key = nullptr;
  // The key is opened with the caller's samDesired and without a SystemContext.
  LSTATUS rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, HardwareKeyPath(d->instanceId).c_str(), 0, samDesired, &key);
  if (rc != ERROR_SUCCESS) {
    // A missing key becomes ERROR_KEY_DOES_NOT_EXIST; other registry errors pass through.
    SetLastError(rc == ERROR_FILE_NOT_FOUND ? ERROR_KEY_DOES_NOT_EXIST : static_cast<DWORD>(rc));
    return invalid;
  }
  return key;
}

// ---- controls ------------------------------------------------------------------------

WINAPI_EXPORT BOOL Standin_AddDevice(LPCWSTR instanceId, const GUID *classGuid, LPCWSTR className,
                                     LPCWSTR hardwareIds, LPCWSTR friendlyName, LPCWSTR portName, BOOL present) {
  // The instance ID needs a non-empty part before its first backslash; that part is stored as the
  // enumerator ("USBPRINT\\M\\1" gives "USBPRINT").
  std::u16string id = instanceId ? instanceId : u"";
  size_t cut = id.find(u'\\');
  if (!classGuid || id.empty() || cut == 0 || cut == std::u16string::npos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string ids;
  // The double-NUL list is turned into newline-joined text; a null list gives an empty string.
  for (const WCHAR *p = hardwareIds; p && *p; p += kern::strLen(p) + 1) ids += std::u16string(p) + u"\n";
  std::u16string friendly = friendlyName ? friendlyName : u"";
  // The transaction is committed only after the hardware key and PortName are written; every
  // earlier return skips the commit.
  store::Transaction t;
  if (!t.ok()) {
    SetLastError(ERROR_CANTWRITE);
    return FALSE;
  }
  {
    // This is an upsert on instance_key, so re-adding a device keeps its row and seq, and with it
    // its DevInst. ?7 fills both friendly_name and description.
    store::Statement s(
        "INSERT INTO dev_devices(instance_id, instance_key, enumerator, class_guid, class_name, hardware_ids, "
        "friendly_name, description, present) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7, ?8) "
        "ON CONFLICT(instance_key) DO UPDATE SET enumerator = excluded.enumerator, class_guid = excluded.class_guid, "
        "class_name = excluded.class_name, hardware_ids = excluded.hardware_ids, "
        "friendly_name = excluded.friendly_name, description = excluded.description, present = excluded.present");
    s.Bind(1, U8(id)).Bind(2, Key(id)).Bind(3, U8(id.substr(0, cut))).BindBlob(4, classGuid, sizeof(GUID));
    s.Bind(5, U8(className ? className : u"")).Bind(6, U8(ids)).Bind(7, U8(friendly)).Bind(8, present ? 1 : 0);
    if (!s.Run()) {
      SetLastError(ERROR_CANTWRITE);
      return FALSE;
    }
  }
  // The hardware key: the device list records it on the system's behalf.
  sec::SystemContext system;
  HKEY key = nullptr;
  LSTATUS rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, HardwareKeyPath(id).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                               nullptr, &key, nullptr);
  // PortName is written only when given; otherwise the key is created, or left as it was.
  if (rc == ERROR_SUCCESS && portName) {
    std::u16string port(portName);
    rc = RegSetValueExW(key, u"PortName", 0, REG_SZ, reinterpret_cast<const BYTE *>(port.c_str()),
                        static_cast<DWORD>((port.size() + 1) * sizeof(WCHAR)));
  }
  if (key) RegCloseKey(key);
  if (rc != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(rc));
    return FALSE;
  }
  if (!t.Commit()) {
    SetLastError(ERROR_CANTWRITE);
    return FALSE;
  }
  return TRUE;
}

// The instance ID is the model and port under USBPRINT. The hardware IDs form a double-NUL list of
// the USBPRINT form and the bare model. The port is registered before the device.
WINAPI_EXPORT BOOL Standin_AddUsbPrinterDevice(LPCWSTR portName, LPCWSTR model) {
  if (!portName || !*portName || !model || !*model) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string instance = std::u16string(u"USBPRINT\\") + model + u"\\7&1A2B3C4D&0&" + portName;
  std::u16string ids = std::u16string(u"USBPRINT\\") + model + u'\0' + model + u'\0' + u'\0';
  static const GUID printerClass = GUID_DEVCLASS_PRINTER_INIT;
  if (!Standin_AddPort(portName, u"USB Monitor")) return FALSE;
  return Standin_AddDevice(instance.c_str(), &printerClass, u"Printer", ids.c_str(), model, portName, TRUE);
}

WINAPI_EXPORT BOOL Standin_RemoveDevice(LPCWSTR instanceId) {
  std::u16string id = instanceId ? instanceId : u"";
  // The match is on instance_key, so removal ignores case.
  store::Statement s("DELETE FROM dev_devices WHERE instance_key = ?1");
  if (!s.Bind(1, Key(id)).Run()) {
    SetLastError(ERROR_CANTWRITE);
    return FALSE;
  }
  // A statement that ran but deleted no row means no such device, so the call reports
  // ERROR_NO_SUCH_DEVINST.
  if (sqlite3_changes(store::Db()) == 0) {
    SetLastError(ERROR_NO_SUCH_DEVINST);
    return FALSE;
  }
  sec::SystemContext system;
  // Deletes the instance's whole Enum subtree, not just Device Parameters, on the system's behalf.
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, (u"SYSTEM\\CurrentControlSet\\Enum\\" + id).c_str());
  return TRUE;
}
