// SetupAPI of the stand-in: the machine's device list (kept in the state
// folder), device information sets over it, device properties and the
// devices' hardware registry keys.
//
// A device has an instance id ("USBPRINT\ZT7210\7&1A2B3C4D&0&USB001"), whose
// first component is its enumerator, a setup class, hardware ids, a friendly
// name and a description, and is present or not. Its hardware key (DIREG_DEV)
// is HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Enum\<instance id>\Device
// Parameters; a USB printer keeps its port name there as "PortName".
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winbase.h"
#include "winreg.h"

typedef PVOID HDEVINFO;

typedef struct _SP_DEVINFO_DATA {
  DWORD cbSize;  // sizeof(SP_DEVINFO_DATA)
  GUID ClassGuid;
  DWORD DevInst;
  ULONG_PTR Reserved;
} SP_DEVINFO_DATA, *PSP_DEVINFO_DATA;
static_assert(sizeof(SP_DEVINFO_DATA) == 32 && offsetof(SP_DEVINFO_DATA, Reserved) == 24);

// SetupDiGetClassDevsW flags.
#define DIGCF_DEFAULT 0x00000001
#define DIGCF_PRESENT 0x00000002
#define DIGCF_ALLCLASSES 0x00000004
#define DIGCF_PROFILE 0x00000008
#define DIGCF_DEVICEINTERFACE 0x00000010

// Device registry properties.
#define SPDRP_DEVICEDESC 0x00000000
#define SPDRP_HARDWAREID 0x00000001
#define SPDRP_COMPATIBLEIDS 0x00000002
#define SPDRP_SERVICE 0x00000004
#define SPDRP_CLASS 0x00000007
#define SPDRP_CLASSGUID 0x00000008
#define SPDRP_DRIVER 0x00000009
#define SPDRP_MFG 0x0000000B
#define SPDRP_FRIENDLYNAME 0x0000000C
#define SPDRP_LOCATION_INFORMATION 0x0000000D
#define SPDRP_ENUMERATOR_NAME 0x00000016

// SetupDiOpenDevRegKey scopes and key types.
#define DICS_FLAG_GLOBAL 0x00000001
#define DICS_FLAG_CONFIGSPECIFIC 0x00000002
#define DIREG_DEV 0x00000001
#define DIREG_DRV 0x00000002

// SetupAPI's own error codes.
#define ERROR_NO_SUCH_DEVINST ((DWORD)0xE000020BL)
#define ERROR_KEY_DOES_NOT_EXIST ((DWORD)0xE0000204L)
#define ERROR_INVALID_CLASS ((DWORD)0xE0000209L)
#ifndef ERROR_INVALID_USER_BUFFER
#define ERROR_INVALID_USER_BUFFER 1784L
#endif

// The setup classes of printers and of USB devices.
#define GUID_DEVCLASS_PRINTER_INIT {0x4d36e979, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}}
#define GUID_DEVCLASS_USB_INIT {0x36fc9e60, 0xc465, 0x11cf, {0x80, 0x56, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}}

// The devices of one class (ClassGuid), or of all classes with
// DIGCF_ALLCLASSES; only those of one enumerator when Enumerator is given
// (compared without regard to case); only present ones with DIGCF_PRESENT.
// The set is a snapshot: INVALID_HANDLE_VALUE on failure.
WINAPI_EXPORT HDEVINFO WINAPI SetupDiGetClassDevsW(const GUID *ClassGuid, PCWSTR Enumerator, HWND hwndParent,
                                                   DWORD Flags);
WINAPI_EXPORT BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet);
// FALSE with ERROR_NO_MORE_ITEMS past the last device.
WINAPI_EXPORT BOOL WINAPI SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex,
                                                PSP_DEVINFO_DATA DeviceInfoData);
// REG_SZ properties (SPDRP_HARDWAREID is REG_MULTI_SZ). A missing or short
// buffer fails with ERROR_INSUFFICIENT_BUFFER and the size in bytes in
// *RequiredSize; a property the device does not have fails with
// ERROR_INVALID_DATA.
WINAPI_EXPORT BOOL WINAPI SetupDiGetDeviceRegistryPropertyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                                            DWORD Property, PDWORD PropertyRegDataType,
                                                            PBYTE PropertyBuffer, DWORD PropertyBufferSize,
                                                            PDWORD RequiredSize);
// The device's hardware key (DIREG_DEV), opened through the registry with
// samDesired: INVALID_HANDLE_VALUE on failure (ERROR_KEY_DOES_NOT_EXIST when
// the device has none, the registry's error otherwise). Close it with
// RegCloseKey.
WINAPI_EXPORT HKEY WINAPI SetupDiOpenDevRegKey(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Scope,
                                               DWORD HwProfile, DWORD KeyType, REGSAM samDesired);
