// Shared internals of the stand-in's spooler (not exported).
//
// The spooler keeps everything in the state database: printers, their data
// and per-user DEVMODEs, drivers, ports and their transceive answers, user
// forms, jobs and the default printers. Printer handles are entries of the
// kernel's handle table holding a SplHandle.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "store.h"
#include "win/windows.h"
#include "win/winspool.h"

namespace spl {

using store::KeptValues;

// ---- names ------------------------------------------------------------------
std::string U8(std::u16string_view s);
std::u16string U16(const std::string &s);
// The comparison key of a name: upper-cased as Windows compares names, UTF-8.
std::string NameKey(std::u16string_view s);
bool SameName(std::u16string_view a, std::u16string_view b);
std::u16string Str(LPCWSTR s);  // empty for null
std::u16string StrA(LPCSTR s);  // through the ANSI code page; empty for null

// ---- the caller -------------------------------------------------------------
struct Caller {
  std::u16string userName;
  std::string sid;  // string SID
  bool admin = false;
};
Caller CurrentCaller();
std::string CurrentCallerSid();  // CurrentCaller().sid alone
std::u16string ComputerName();

// ---- printers ---------------------------------------------------------------
struct PrinterRow {
  long long id = 0;
  std::u16string name, shareName, port, driver, comment, location, sepFile, printProcessor, datatype, parameters;
  DWORD attributes = 0, priority = 0, defaultPriority = 0, startTime = 0, untilTime = 0, status = 0;
  std::string devmode;  // global default DEVMODE bytes; empty: none
  std::u16string objectGuid;
  std::string nameKey;  // the name's comparison key, as the table keeps it
};
// A printer's row as read, shared by its readers and never changed: a change
// of the printer is a new row.
using PrinterPtr = std::shared_ptr<const PrinterRow>;
// The printer of that id; null when there is none (or the store failed).
PrinterPtr LoadPrinter(long long id);
// The printer of that name; null when there is none.
PrinterPtr FindPrinter(std::u16string_view name);
// The id of the printer of that name; 0 when there is none.
long long FindPrinterId(std::u16string_view name);
std::vector<PrinterPtr> AllPrinters(bool *pOk = nullptr);  // *pOk: false when the store failed
DWORD JobCount(long long printerId);
// The caller's own default DEVMODE of a printer (empty: none); never null.
std::shared_ptr<const std::string> UserDevMode(long long printerId, const std::string &sid);

struct DriverRow {
  std::u16string name, driverFile, dataFile, configFile, helpFile, monitor, defaultDatatype;
  std::vector<std::u16string> dependentFiles;
};
// The driver of that name; null when there is none.
std::shared_ptr<const DriverRow> FindDriver(std::u16string_view name);
// The directory of the drivers' files (Windows path, no trailing backslash).
std::u16string DriverDirectory();
// Tells the configuration library of the printer's driver about an event of
// the printer (DrvPrinterEvent), as the spooler does; a library without the
// export hears nothing. The caller's last error is kept.
void SendPrinterEvent(HANDLE hPrinter, int nEvent);

bool PortExists(std::u16string_view name);
// The status reply of the printer on a USB port (null: none), and the
// printer answering a finished job's status request with it (true when it
// answered: the job has been printed).
bool SetUsbReply(const std::u16string &port, const BYTE *reply, DWORD cb);
bool PlayUsbPrinter(DWORD jobId, const std::u16string &port);

// A DEVMODE given by a caller: its size (dmSize + dmDriverExtra) when it is
// plausible, else 0.
size_t DevModeSize(const DEVMODEW *dm);

// ---- handles ----------------------------------------------------------------
// The spool file of the document a handle writes: open from StartDocPrinter
// to EndDocPrinter, appended to through a buffer. The job's record is only
// written at the document's start, at each page and at its end.
struct SpoolWriter {
  int fd = -1;
  std::vector<BYTE> buffer;      // accepted bytes not yet in the file
  unsigned long long inFile = 0; // bytes in the file
  // The first failure of the file (a write or the close), or the job's
  // cancellation: the document has failed and takes no more bytes.
  DWORD error = ERROR_SUCCESS;
  unsigned deletionsSeen = 0;    // the process's job deletions when last checked
};

enum HandleKind { kPrinterHandle = 1, kServerHandle = 2, kXcvHandle = 3 };

struct SplHandle {
  DWORD magic = 0x4C505348;  // checked before any use
  HandleKind kind = kPrinterHandle;
  long long printerId = 0;  // printer handles
  std::u16string xcvPort;   // xcv handles: the port ("" for a monitor)
  std::u16string xcvMonitor;
  ACCESS_MASK access = 0;
  std::string devmode;  // from PRINTER_DEFAULTS
  // The document this handle writes.
  DWORD jobId = 0;
  SpoolWriter spool;
  bool inPage = false;
};

constexpr DWORD kPrinterHandleKind = 0x53504C48;  // handle-table tag of printer handles

// The handle's object when it is one of the kinds in kindMask (bit 1 << kind),
// else null with ERROR_INVALID_HANDLE.
SplHandle *HandleOf(HANDLE h, unsigned kindMask);
inline constexpr unsigned kAnyHandle = (1u << kPrinterHandle) | (1u << kServerHandle) | (1u << kXcvHandle);
inline constexpr unsigned kPrinterOnly = 1u << kPrinterHandle;
inline constexpr unsigned kPrinterOrServer = (1u << kPrinterHandle) | (1u << kServerHandle);

// The printer of a printer handle as it is now; null with
// ERROR_INVALID_PRINTER_NAME when it was deleted meanwhile.
PrinterPtr HandlePrinter(SplHandle *h);

// Ends the handle's document, if any (close and abort paths).
void DropDocument(SplHandle *h, bool deleteJob);

// ---- jobs -------------------------------------------------------------------
std::string SpoolDir();
std::string SpoolPath(DWORD jobId);
void DeleteJobFiles(long long printerId);  // before a printer's jobs go
// The printer's jobs of ids up to lastJobId: the queue up to that job, or the
// whole queue for the largest id. False when the store failed.
bool CountJobs(long long printerId, long long lastJobId, DWORD &count);
// Puts the bytes written so far into the spool file of a job a handle of
// this process is writing.
void FlushOpenJob(DWORD jobId);

// ---- the state database ---------------------------------------------------------
// A store call failed: the store's cause as the last error; false.
bool StoreFailed();

// ---- faults -----------------------------------------------------------------
// Consumes one injected fault; true (with the error and the short flag) when
// this call must fail.
bool TakeWriteFault(bool *shortWrite, DWORD *error);
bool TakeDataFault(DWORD *error);
// A form write (AddFormW, SetFormW, DeleteFormW) to fail, with its error.
bool TakeFormFault(DWORD *error);
// A pending fault of SetPrinterW levels 8 and 9 (Standin_FailDevModeWrites).
bool TakeDevModeFault(DWORD *error);

// ---- buffers ------------------------------------------------------------------
// Lays out records with their strings in a caller's buffer. Records come first
// (fixed area), then the variable parts in the order they are added. Run once
// without a buffer to measure, then with the buffer to write.
class Packer {
 public:
  Packer(BYTE *buf, size_t fixedSize, bool ansi) : buf_(buf), end_(fixedSize), ansi_(ansi) {}
  // A string (null for a null source): UTF-16, or ANSI in the A forms.
  void *String(const std::u16string *s);
  void *String(const std::u16string &s) { return String(&s); }
  // A DEVMODE (null when empty); converted to DEVMODEA in the A forms.
  void *DevMode(const std::string &bytes);
  // Raw bytes with an alignment.
  void *Bytes(const void *data, size_t size, size_t align);
  size_t size() const { return end_; }
  bool writing() const { return buf_ != nullptr; }

 private:
  void *Place(const void *data, size_t size, size_t align);
  BYTE *buf_;
  size_t end_;
  bool ansi_;
};

// Runs a layout twice (measure, then write) and applies the size protocol:
// fills count records of recordSize each through fill(record, index, packer).
// False with ERROR_INSUFFICIENT_BUFFER (and *pcbNeeded) when the buffer is
// short. The caller has checked pcbNeeded.
template <class Fill>
bool PackRecords(BYTE *buf, DWORD cbBuf, DWORD *pcbNeeded, size_t count, size_t recordSize, bool ansi, Fill fill) {
  const size_t fixed = count * recordSize;
  std::vector<BYTE> scratch(recordSize ? recordSize : 1);
  Packer measure(nullptr, fixed, ansi);
  for (size_t i = 0; i < count; ++i) fill(scratch.data(), i, measure);
  if (measure.size() > 0xFFFFFFFFu) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  *pcbNeeded = static_cast<DWORD>(measure.size());
  if (measure.size() > cbBuf) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  if (!buf) {
    if (measure.size() == 0) return true;
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return false;
  }
  memset(buf, 0, fixed);
  Packer write(buf, fixed, ansi);
  for (size_t i = 0; i < count; ++i) fill(buf + i * recordSize, i, write);
  return true;
}

// DEVMODEW bytes <-> DEVMODEA bytes (the two names become ANSI).
std::string DevModeWToA(const std::string &w);
std::string DevModeAToW(const void *a);

// ---- schema -------------------------------------------------------------------
// Registers a component's tables at static initialisation.
struct Schema {
  explicit Schema(const char *sql) { store::RegisterSchema(sql); }
};

}  // namespace spl
