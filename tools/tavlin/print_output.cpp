// Handing a printed job over: the output file and the job's removal.
#include "print_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <win/winspool.h>

#include <standin/strings.h>

#include "job_status.h"

namespace {

// Writes all bytes; false with errno set.
bool WriteAll(int fd, const char *data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Copies what is left of in to out; 0, or the errno of the failure (and
// whether it was reading).
int CopyStream(int in, int out, bool *reading) {
  // Left uninitialised: only what a read fills is written, and a short job
  // touches only the first page of it.
  constexpr size_t kBufferSize = 1 << 16;
  std::unique_ptr<char[]> buffer(new char[kBufferSize]);
  for (;;) {
    const ssize_t n = read(in, buffer.get(), kBufferSize);
    if (n == 0) return 0;
    if (n < 0 && errno == EINTR) continue;
    *reading = n < 0;
    if (n < 0 || !WriteAll(out, buffer.get(), static_cast<size_t>(n))) return errno;
  }
}

}  // namespace

bool Print_CopyOut(const std::string &spoolFile, const std::string &outPath, std::string &error) {
  auto fail = [&](const std::string &what, int code) {
    error = what + ": " + strerror(code);
    return false;
  };
  const int in = open(spoolFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail("cannot read the spool file '" + spoolFile + "'", errno);
  // A device or a pipe is written as it is; a link is followed, so that the
  // file it names is replaced, not the link.
  std::string target = outPath;
  struct stat st;
  // What the path names: the link's own status, then what a link leads to.
  bool present = lstat(outPath.c_str(), &st) == 0;
  const bool link = present && S_ISLNK(st.st_mode);
  if (link) present = stat(outPath.c_str(), &st) == 0;
  if (present && !S_ISREG(st.st_mode)) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CLOEXEC);
    if (out < 0) {
      const int code = errno;
      close(in);
      return fail("cannot write '" + outPath + "'", code);
    }
    bool reading = false;
    int code = CopyStream(in, out, &reading);
    if (close(out) != 0 && code == 0) code = errno;
    close(in);
    return code == 0 || fail(reading ? "cannot read the spool file '" + spoolFile + "'" : "cannot write '" + outPath + "'", code);
  }
  char resolved[PATH_MAX];
  if (link && realpath(outPath.c_str(), resolved)) target = resolved;

  std::string temp = target + ".partXXXXXX";
  const int out = mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) {
    const int code = errno;
    close(in);
    return fail("cannot write '" + outPath + "'", code);
  }
  const mode_t mask = umask(0);
  umask(mask);
  bool reading = false;
  int code = CopyStream(in, out, &reading);
  close(in);
  if (code == 0 && fchmod(out, 0666 & ~mask) != 0) code = errno;
  // Every write and the close are checked, so a full disk, a quota or a size
  // limit fails the copy before the rename. The copy is not flushed to the
  // disk first: like the spool file and the store's latest commits, it
  // reaches the disk through the system's own write-back.
  if (close(out) != 0 && code == 0) code = errno;
  if (code == 0 && rename(temp.c_str(), target.c_str()) != 0) code = errno;
  if (code == 0) return true;
  unlink(temp.c_str());
  return fail(reading ? "cannot read the spool file '" + spoolFile + "'" : "cannot write '" + outPath + "'", code);
}

void Print_DeleteJob(HANDLE hPrinter, DWORD jobId) {
  if (hPrinter && jobId) SetJobW(hPrinter, jobId, 0, nullptr, JOB_CONTROL_DELETE);
}

bool Print_JobExists(HANDLE hPrinter, DWORD jobId) {
  DWORD cbNeeded = 0;
  if (GetJobW(hPrinter, jobId, 1, nullptr, 0, &cbNeeded)) return true;
  return GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

std::string Print_JobStatusText(HANDLE hPrinter, DWORD jobId) {
  WCHAR text[JOB_STATUS_TEXT_CCH];
  return Job_GetStatusText(hPrinter, jobId, text, JOB_STATUS_TEXT_CCH) ? Standin_Utf16ToUtf8(text) : std::string();
}
