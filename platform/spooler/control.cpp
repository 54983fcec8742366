// Test and host-program controls of the spooler (standin/control.h).
#include "../kernel/internal.h"
#include "internal.h"
#include "standin/control.h"

namespace spl {

void ResetFaults();
void ResetPublishLog();
int PublishCount();
bool GetPublish(int index, STANDIN_PUBLISH_RECORD *record);
void SetWriteFaults(int count, bool shortWrite, DWORD error);
void SetDataFaults(int skip, int count, DWORD error);
void SetFormFaults(int count, DWORD error);
void SetDevModeFaults(int count, DWORD error);
bool SetDriverDirectory(std::u16string dir);
bool AddPort(const std::u16string &name, const std::u16string &monitor);
bool SetXcvAnswer(const std::u16string &port, const std::u16string &dataName, const WCHAR *text);

namespace {
// Its constructor runs when the program loads and adds ResetFaults and ResetPublishLog to kern's
// reset hooks.
struct RegisterReset {
  RegisterReset() {
    kern::addResetHook(ResetFaults);
    kern::addResetHook(ResetPublishLog);
  }
} g_registerReset;
}  // namespace

}  // namespace spl

using namespace spl;

WINAPI_EXPORT void Standin_FailPrinterWrites(int count, BOOL shortWrite, DWORD error) {
  // The BOOL is mapped to bool. A count of zero or less turns write failures off.
  SetWriteFaults(count, shortWrite != FALSE, error);
}

// No calls are skipped, so the failures start with the next data write.
WINAPI_EXPORT void Standin_FailPrinterDataWrites(int count, DWORD error) { SetDataFaults(0, count, error); }

WINAPI_EXPORT void Standin_FailPrinterDataWritesAfter(int skip, int count, DWORD error) {
  SetDataFaults(skip, count, error);
}

WINAPI_EXPORT void Standin_FailFormWrites(int count, DWORD error) { SetFormFaults(count, error); }

WINAPI_EXPORT void Standin_FailDevModeWrites(int count, DWORD error) { SetDevModeFaults(count, error); }

WINAPI_EXPORT BOOL Standin_SetPrinterDriverDirectory(LPCWSTR directory) {
  // A null or empty directory is refused before SetDriverDirectory is called.
  if (!directory || !*directory) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return SetDriverDirectory(directory) ? TRUE : FALSE;
}

WINAPI_EXPORT BOOL Standin_AddPort(LPCWSTR portName, LPCWSTR monitorName) {
  // Null names are passed on as empty strings, because Str maps null to empty.
  return AddPort(Str(portName), Str(monitorName)) ? TRUE : FALSE;
}

WINAPI_EXPORT BOOL Standin_SetXcvAnswer(LPCWSTR portName, LPCWSTR dataName, LPCWSTR text) {
  return SetXcvAnswer(Str(portName), Str(dataName), text) ? TRUE : FALSE;
}

WINAPI_EXPORT BOOL Standin_GetJobSpoolFile(DWORD jobId, LPSTR posixPath, DWORD size) {
  std::string path = SpoolPath(jobId);
  // The path is built first, because the size check needs its length. The size must exceed the
  // path length to leave room for the NUL: a 20-character path needs a size of 21. A job ID of 0,
  // no spool directory and a null buffer also fail, with ERROR_INSUFFICIENT_BUFFER.
  if (!jobId || SpoolDir().empty() || !posixPath || size <= path.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // The open job is flushed before its path is handed out.
  FlushOpenJob(jobId);
  memcpy(posixPath, path.c_str(), path.size() + 1);
  return TRUE;
}

WINAPI_EXPORT BOOL Standin_SetUsbStatusReply(LPCWSTR portName, const BYTE *reply, DWORD cb) {
  // Only the port name is checked here; reply and cb are passed on as given.
  if (!portName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return SetUsbReply(portName, reply, cb) ? TRUE : FALSE;
}

WINAPI_EXPORT int Standin_PublishCount(void) { return PublishCount(); }

WINAPI_EXPORT BOOL Standin_GetPublish(int index, STANDIN_PUBLISH_RECORD *record) {
  return GetPublish(index, record) ? TRUE : FALSE;
}
