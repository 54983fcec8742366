// The device model and device-option table one library of the process read
// from TAVLIN_D.XDT, copied by another library instead of reading the file
// again: the printer interface library keeps what its attach read, with the
// state of the file it read, and hands out copies for the same state only.
#pragma once

#include <win/windows.h>

#include "devdmode.h"
#include "device_model.h"
#include "device_options.h"
#include "xdt_reader.h"

// The state of a device-description file: its path, size and creation and
// last-write times. A file replaced or written since has another state.
struct XdtFileStamp {
  WCHAR szPath[MAX_PATH];
  DWORD dwSize;
  FILETIME ftCreated;
  FILETIME ftWritten;
};

// The state of an open file whose content is loaded; FALSE when it is read
// from disk piecewise or its times cannot be had.
BOOL Xdt_GetFileStamp(const XdtFile *pFile, XdtFileStamp *pStamp);
// The same state: the same path (the same units), size and times.
BOOL Xdt_SameFileStamp(const XdtFileStamp &a, const XdtFileStamp &b);

// What a library's load left for the others to copy: the state of the file it
// read and the option count and default value indexes its device-option load
// wrote into the built-in default block. bReady is FALSE when there is
// nothing to copy.
struct DeviceDataSource {
  BOOL bReady;
  XdtFileStamp Stamp;
  int32_t nOptionCount;
  int32_t nOptionValue[DEVOPTION_MAX_OPTIONS];
};

// The exchange: the asking library fills the sizes and the state of the file
// it opened; a copy fills the rest, which then belongs to the asking library.
struct DeviceDataCopy {
  DWORD cbSize;   // sizeof(DeviceDataCopy)
  DWORD cbModel;  // sizeof(DeviceModel)
  XdtFileStamp Stamp;
  DeviceModel *pModel;
  DeviceOptionRow *pOptions;
  int32_t nOptionCount;
  int32_t nOptionValue[DEVOPTION_MAX_OPTIONS];
};

// TAVLIN_C's export: copies of the model and table its attach read, when they
// were read from the state of the file the request names; FALSE and nothing
// copied otherwise.
#define DEV_COPY_DEVICE_DATA_EXPORT "Drv_CopyDeviceData"
typedef BOOL (*PFN_Drv_CopyDeviceData)(DeviceDataCopy *pCopy);

// Records after a load what others may copy: only a model read as every
// library reads it (bLibraryDependent FALSE) with its device-option table,
// from a file whose state was taken before the read (pStamp not null). The
// option defaults are this library's as the option load left them.
void Dev_KeepDeviceDataSource(DeviceDataSource *pSource, const XdtFileStamp *pStamp, BOOL bLibraryDependent,
                              const DeviceModel *pModel, const DeviceOptionRow *pOptions);

// The export's work: the copies, when the source is ready, the request's
// sizes are this library's and its state is the source's.
BOOL Dev_CopyDeviceDataFrom(const DeviceDataSource &source, const DeviceModel *pModel,
                            const DeviceOptionRow *pOptions, DeviceDataCopy *pCopy);

// The asking side: copies from the printer interface library beside hModule,
// when that library is loaded in this process and read the state of pFile.
// A copy completes this library's input-tray table from the file as a model
// load does. FALSE when nothing was copied: the caller reads the file. The
// last error is left as it was.
BOOL Dev_CopyLoadedDeviceData(HMODULE hModule, XdtFile *pFile, DeviceDataCopy *pCopy);

// The copied table made this library's own (Dev_TakeDeviceOptions).
DeviceOptionRow *Dev_TakeCopiedDeviceOptions(const DeviceDataCopy &copy);
