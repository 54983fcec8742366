// What the device-dependent library double answers and what it was asked.
#pragma once

#include <cstdint>

enum DeviceDoubleFailure {
  DEVICE_FAIL_NONE,
  DEVICE_FAIL_STATUS,     // no status (network: no communication; USB: no status list)
  DEVICE_FAIL_NO_ANSWER,  // the device does not answer or is not the model
  DEVICE_FAIL_DISABLED,   // communication not enabled
  DEVICE_FAIL_OPTIONS,    // the option request fails
  DEVICE_FAIL_TRAYS       // the tray request fails
};

struct DeviceDoubleAnswer {
  char szKey[32];
  char szValue[32];
};

struct DeviceDoubleConfig {
  char szAddress[64];  // empty: the printer has no network address
  int fail;            // DeviceDoubleFailure
  DeviceDoubleAnswer options[4];
  char szTraySize[32];  // what every tray holds
  char szTrayType[32];
};

struct DeviceDoubleLog {
  int nAddressQueries, nCommunicate, nOptionRequests, nTrayRequests, nStatusFreed;
  int nTraysAsked;
  char szLastTray[32];
};

typedef void (*PFN_DeviceDouble_Set)(const DeviceDoubleConfig *pConfig);
typedef const DeviceDoubleLog *(*PFN_DeviceDouble_Log)(void);
