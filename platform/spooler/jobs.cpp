// Jobs: RAW documents written through a printer handle into a spool file in
// the state folder ("spool/<job id>.SPL"), the queue of each printer, and the
// job information and control functions. A job records the process writing
// it; at start-up (each newly opened state database) the spooler removes the
// jobs whose writer is gone before it ended them, and spool files without a
// job.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "../kernel/internal.h"
#include "internal.h"
#include "standin/paths.h"

namespace spl {
namespace {

const Schema kJobSchema(R"sql(
CREATE TABLE IF NOT EXISTS spl_jobs(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  printer_id INTEGER NOT NULL REFERENCES spl_printers(id) ON DELETE CASCADE,
  document TEXT NOT NULL,
  datatype TEXT NOT NULL,
  user_name TEXT NOT NULL,
  user_sid TEXT NOT NULL,
  machine TEXT NOT NULL,
  status INTEGER NOT NULL,
  priority INTEGER NOT NULL,
  pages INTEGER NOT NULL DEFAULT 0,
  size INTEGER NOT NULL DEFAULT 0,
  submitted BLOB NOT NULL,
  devmode BLOB,
  output_file TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS spl_job_devmodes(
  job_id INTEGER PRIMARY KEY REFERENCES spl_jobs(id) ON DELETE CASCADE,
  devmode BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS spl_job_writers(
  job_id INTEGER PRIMARY KEY REFERENCES spl_jobs(id) ON DELETE CASCADE,
  pid INTEGER NOT NULL,
  started INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS spl_job_status_texts(
  job_id INTEGER PRIMARY KEY REFERENCES spl_jobs(id) ON DELETE CASCADE,
  text TEXT NOT NULL);
)sql");

struct JobRow {
  DWORD id = 0;
  long long printerId = 0;
  std::u16string document, datatype, userName, machine, outputFile;
  std::u16string statusText;  // what SetJob last gave as pStatus; empty: none
  std::string userSid, devmode;
  DWORD status = 0, priority = 0, pages = 0, size = 0, position = 0;
  SYSTEMTIME submitted{};
};

// The columns of a job's row that every reader of a job reads.
constexpr const char *kJobColumns =
    "id, printer_id, document, datatype, user_name, user_sid, machine, status, priority, pages, size, submitted, "
    "output_file, (SELECT text FROM spl_job_status_texts WHERE job_id = spl_jobs.id)";

// A job keeps its DEVMODE packed in its own row. Jobs spooled by the
// version before kept theirs unpacked apart from the row (spl_job_devmodes),
// where a DEVMODE of a few kilobytes took a chain of overflow pages; those
// spooled by an earlier one kept theirs unpacked in the row. One kept apart
// (at most one: job_id is that table's key) is read before the row's, by a
// subquery: cheaper to prepare than a join, as plain column names are cheaper
// than qualified ones. Read after kJobColumns, by the readers that show it.
constexpr const char *kJobDevMode =
    "COALESCE((SELECT devmode FROM spl_job_devmodes WHERE job_id = spl_jobs.id), devmode)";

// A DEVMODE's private part is mostly zeros; packed, it fits the job's row,
// which changes with every page and at the end of the document, without
// overflow pages written at every job and freed again at its end, nor a row
// of another table written and deleted with it. The packed form holds the
// public part as it is (dmSize bytes, with dmSize and dmDriverExtra), then
// records of (16-bit zeros, 16-bit count, count bytes), little-endian, that
// rebuild the private part. A DEVMODE as given is always dmSize +
// dmDriverExtra bytes long; the packed form is kept only when it is shorter,
// so a stored value of any other length is a packed one. Values stored
// unpacked (by earlier versions, or because packing did not pay) are read as
// they are.
constexpr size_t kDevModeSizeAt = offsetof(DEVMODEW, dmSize);
static_assert(offsetof(DEVMODEW, dmDriverExtra) == kDevModeSizeAt + sizeof(WORD));
constexpr size_t kDevModeHeader = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
// A zero run shorter than a record's header stays in the bytes around it.
constexpr size_t kPackedRunHeader = 4;

// The public part's size and the whole size a stored value names; false when
// it names none.
bool DevModeSizes(const std::string &bytes, size_t &publicSize, size_t &wholeSize) {
  if (bytes.size() < kDevModeHeader) return false;
  const auto *p = reinterpret_cast<const unsigned char *>(bytes.data()) + kDevModeSizeAt;
  publicSize = size_t(p[0]) | size_t(p[1]) << 8;
  wholeSize = publicSize + (size_t(p[2]) | size_t(p[3]) << 8);
  return publicSize >= kDevModeHeader && publicSize <= sizeof(DEVMODEW) && publicSize <= bytes.size();
}

void PutWord(std::string &out, size_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8 & 0xFF);
}

// The number of zero bytes from at on, up to end.
size_t ZeroRun(const std::string &bytes, size_t at, size_t end) {
  size_t i = at;
  for (uint64_t word; i + sizeof word <= end; i += sizeof word) {
    memcpy(&word, bytes.data() + i, sizeof word);
    if (word != 0) break;
  }
  while (i < end && bytes[i] == 0) ++i;
  return i - at;
}

// The value a job keeps for this DEVMODE: packed when that is shorter.
std::string PackDevMode(const std::string &devmode) {
  size_t publicSize = 0, wholeSize = 0;
  if (!DevModeSizes(devmode, publicSize, wholeSize) || wholeSize != devmode.size()) return devmode;
  std::string out(devmode, 0, publicSize);
  const size_t end = devmode.size();
  size_t at = publicSize;
  size_t zeros = ZeroRun(devmode, at, end);
  while (at < end) {
    // The bytes after the zeros up to the next run of zeros long enough for
    // a record of its own, or up to the end.
    const size_t start = at + zeros;
    size_t count = 0, next = 0;
    for (size_t i = start; i < end;) {
      if (devmode[i] != 0) {
        count = ++i - start;
        continue;
      }
      const size_t run = ZeroRun(devmode, i, end);
      if (run >= kPackedRunHeader || i + run == end) {
        next = run;
        break;
      }
      i += run;
    }
    PutWord(out, zeros);
    PutWord(out, count);
    out.append(devmode, start, count);
    if (out.size() >= devmode.size()) return devmode;
    at = start + count;
    zeros = next;
  }
  return out;
}

// A DEVMODE as a job keeps it, rebuilt; a value that is not a packed one as
// it is.
std::string UnpackDevMode(std::string stored) {
  size_t publicSize = 0, wholeSize = 0;
  if (!DevModeSizes(stored, publicSize, wholeSize) || wholeSize == stored.size()) return stored;
  std::string out(wholeSize, '\0');
  memcpy(out.data(), stored.data(), publicSize);
  const auto *p = reinterpret_cast<const unsigned char *>(stored.data());
  size_t at = publicSize, filled = publicSize;
  while (at + 4 <= stored.size()) {
    const size_t zeros = size_t(p[at]) | size_t(p[at + 1]) << 8;
    const size_t count = size_t(p[at + 2]) | size_t(p[at + 3]) << 8;
    at += 4;
    if (count > stored.size() - at || zeros + count > wholeSize - filled) return stored;
    memcpy(out.data() + filled + zeros, stored.data() + at, count);
    filled += zeros + count;
    at += count;
  }
  if (at != stored.size() || filled != wholeSize) return stored;
  return out;
}

// A job's row as kJobColumns reads it, and, where whole asks for them (the
// statement reads kJobDevMode after kJobColumns), its DEVMODE and the size
// of a job being written, which is its spool file's. Only JOB_INFO_2 shows
// either: the other readers leave the DEVMODE, which is rebuilt from its
// packed form at every read, and the spool file alone.
void ReadJob(const store::Statement &s, JobRow &j, bool whole) {
  j.id = static_cast<DWORD>(s.Int(0));
  j.printerId = s.Int(1);
  j.document = U16(s.Text(2));
  j.datatype = U16(s.Text(3));
  j.userName = U16(s.Text(4));
  j.userSid = s.Text(5);
  j.machine = U16(s.Text(6));
  j.status = static_cast<DWORD>(s.Int(7));
  j.priority = static_cast<DWORD>(s.Int(8));
  j.pages = static_cast<DWORD>(s.Int(9));
  j.size = static_cast<DWORD>(s.Int(10));
  std::string t = s.Blob(11);
  if (t.size() == sizeof(SYSTEMTIME)) memcpy(&j.submitted, t.data(), sizeof(SYSTEMTIME));
  j.outputFile = U16(s.Text(12));
  j.statusText = s.IsNull(13) ? std::u16string() : U16(s.Text(13));
  if (!whole) return;
  j.devmode = s.IsNull(14) ? std::string() : UnpackDevMode(s.Blob(14));
  if (j.status & JOB_STATUS_SPOOLING) {
    // A job being written: its size is what its spool file holds so far.
    struct stat st;
    if (stat(SpoolPath(j.id).c_str(), &st) == 0) j.size = static_cast<DWORD>(st.st_size);
  }
}

// The printer's queue in order, with 1-based positions.
std::vector<JobRow> Queue(long long printerId) {
  std::vector<JobRow> out;
  static const std::string sql =
      std::string("SELECT ") + kJobColumns + ", " + kJobDevMode + " FROM spl_jobs WHERE printer_id = ?1 ORDER BY id";
  store::Statement s(sql.c_str());
  s.Bind(1, printerId);
  while (s.Step()) {
    out.emplace_back();
    ReadJob(s, out.back(), true);
    out.back().position = static_cast<DWORD>(out.size());
  }
  return out;
}

// A job read by its key (whole as ReadJob takes it); false when there is
// none or the store failed. One job is answered without reading the queue.
bool ReadJobById(DWORD jobId, JobRow &j, bool whole) {
  static const std::string withDevMode =
      std::string("SELECT ") + kJobColumns + ", " + kJobDevMode + " FROM spl_jobs WHERE id = ?1";
  static const std::string withoutDevMode = std::string("SELECT ") + kJobColumns + " FROM spl_jobs WHERE id = ?1";
  store::Statement s(whole ? withDevMode.c_str() : withoutDevMode.c_str());
  if (!s.Bind(1, jobId).Step()) return false;
  ReadJob(s, j, whole);
  return true;
}

// A job of the printer (whole as ReadJob takes it), without its position.
bool FindJob(long long printerId, DWORD jobId, JobRow &j, bool whole) {
  return ReadJobById(jobId, j, whole) && j.printerId == printerId;
}

// The bytes a document collects before they go to its spool file.
constexpr size_t kSpoolBufferSize = 64 * 1024;

// Jobs deleted by this process: a writing handle looks its job up again
// only after one, to find out whether it was cancelled. A job cancelled by
// another process loses its spool file, which the next flush notices.
std::atomic<unsigned> g_jobDeletions{0};

// The handles of this process with an open document, by job.
struct OpenJobs {
  std::mutex lock;
  std::map<DWORD, SplHandle *> handles;
};

OpenJobs &openJobs() {
  static OpenJobs *o = new OpenJobs;
  return *o;
}

// When a process started (clock ticks since boot, from /proc), so that a
// process id used again is not taken for the writer; -1 when unknown.
long long ProcessStart(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  // Read with the descriptor itself: the file is one short line, which a
  // stream's buffer would only copy again.
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char line[1024];
  size_t got = 0;
  // Read until the line's end: the system gives the whole line at once.
  while (got < sizeof line - 1 && !memchr(line, '\n', got)) {
    const ssize_t n = ::read(fd, line + got, sizeof line - 1 - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  close(fd);
  line[got] = 0;
  if (char *end = strchr(line, '\n')) end[1] = 0;  // the first line only
  const bool read = got > 0;
  // The name in parentheses may hold spaces: the fields after it count from
  // its closing parenthesis; the start time is the 20th of them.
  const char *p = read ? strrchr(line, ')') : nullptr;
  if (!p) return -1;
  for (int field = 0; field < 20 && p; ++field) p = strchr(p + 1, ' ');
  return p ? strtoll(p + 1, nullptr, 10) : -1;
}

// This process's id and start. The start is read from /proc once: it does not
// change while the process lives, and a child (made by fork or otherwise)
// has an id of its own, so reads its own start again.
struct OwnStart {
  pid_t pid;
  long long started;
};
OwnStart OwnProcessStart() {
  static std::mutex lock;
  static OwnStart known{0, -1};
  const pid_t pid = getpid();
  std::lock_guard<std::mutex> g(lock);
  if (known.pid != pid || known.started < 0) known = {pid, ProcessStart(pid)};
  return known;
}

// Whether the process that started writing a job still runs.
bool WriterAlive(pid_t pid, long long started) {
  if (pid <= 0 || (kill(pid, 0) != 0 && errno != EPERM)) return false;
  const long long now = ProcessStart(pid);
  return now < 0 || started < 0 || now == started;
}

bool JobExists(DWORD jobId) {
  store::Statement s("SELECT 1 FROM spl_jobs WHERE id = ?1");
  return s.Bind(1, jobId).Step();
}

bool DeleteJob(DWORD jobId) {
  unlink(SpoolPath(jobId).c_str());
  g_jobDeletions.fetch_add(1, std::memory_order_relaxed);
  store::Statement s("DELETE FROM spl_jobs WHERE id = ?1");
  return s.Bind(1, jobId).Run();
}

// Writes all bytes; false with errno set when the file takes no more.
bool WriteAll(int fd, const BYTE *data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

// Hands the writer's buffer to its spool file. False, with the writer's
// error set, when the file refused it or the job lost its file.
bool FlushSpool(SpoolWriter &w) {
  if (w.error != ERROR_SUCCESS) return false;
  if (w.buffer.empty()) return true;
  const bool written = WriteAll(w.fd, w.buffer.data(), w.buffer.size());
  if (!written) w.error = kern::errnoToWin(errno);
  else w.inFile += w.buffer.size();
  w.buffer.clear();
  struct stat st;
  if (written && fstat(w.fd, &st) == 0 && st.st_nlink == 0) w.error = ERROR_PRINT_CANCELLED;
  return w.error == ERROR_SUCCESS;
}

// Appends bytes to the document: through the buffer, or straight to the file
// for a block at least the buffer's size.
bool AppendSpool(SpoolWriter &w, const BYTE *data, size_t size) {
  if (w.buffer.size() + size > kSpoolBufferSize) {
    if (!FlushSpool(w)) return false;
    if (size >= kSpoolBufferSize) {
      if (!WriteAll(w.fd, data, size)) {
        w.error = kern::errnoToWin(errno);
        return false;
      }
      w.inFile += size;
      return true;
    }
  }
  w.buffer.insert(w.buffer.end(), data, data + size);
  return true;
}

// Closes the handle's spool file; the writer's error when the document failed.
DWORD CloseSpool(SplHandle *h, bool flush) {
  SpoolWriter &w = h->spool;
  if (flush) FlushSpool(w);
  if (w.fd >= 0 && close(w.fd) != 0 && w.error == ERROR_SUCCESS) w.error = kern::errnoToWin(errno);
  const DWORD error = w.error;
  {
    OpenJobs &o = openJobs();
    std::lock_guard<std::mutex> g(o.lock);
    o.handles.erase(h->jobId);
  }
  h->spool = SpoolWriter{};
  h->jobId = 0;
  h->inPage = false;
  return error;
}

// Copies a finished job's spool file to the output file the document named.
// The copy is made under a temporary name beside the output file and renamed
// to it once whole, so that a failed copy leaves no file that looks complete.
bool CopyToOutput(DWORD jobId, const std::u16string &outputFile) {
  std::string target;
  if (!Standin_WinPathToPosix(outputFile.c_str(), target)) return false;
  int in = open(SpoolPath(jobId).c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  std::string temp = target + ".partXXXXXX";
  int out = mkstemp(temp.data());
  DWORD error = out < 0 ? kern::errnoToWin(errno, ERROR_PATH_NOT_FOUND) : ERROR_SUCCESS;
  BYTE buf[65536];
  for (ssize_t n; error == ERROR_SUCCESS && (n = read(in, buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = ERROR_READ_FAULT;
    else if (!WriteAll(out, buf, size_t(n))) error = kern::errnoToWin(errno);
  }
  close(in);
  if (out >= 0) {
    if (error == ERROR_SUCCESS && fchmod(out, 0644) != 0) error = kern::errnoToWin(errno);
    if (close(out) != 0 && error == ERROR_SUCCESS) error = kern::errnoToWin(errno);
    if (error == ERROR_SUCCESS && rename(temp.c_str(), target.c_str()) != 0) error = kern::errnoToWin(errno);
    if (error != ERROR_SUCCESS) unlink(temp.c_str());
  }
  if (error != ERROR_SUCCESS) SetLastError(error);
  return error == ERROR_SUCCESS;
}

// Writes a job's progress to its row: pages more pages and, at the end of its
// document, its state (clear's bits off, set's on) and its size (none: a
// negative size). One statement for a page and for the end, so that a
// process that prints prepares one. *found tells whether the job was there.
bool RecordJobProgress(DWORD jobId, long long pages, DWORD clear, DWORD set, long long size, bool *found = nullptr) {
  store::Statement s(
      "UPDATE spl_jobs SET pages = pages + ?1, status = (status & ~?2) | ?3, size = COALESCE(?4, size) WHERE id = ?5");
  s.Bind(1, pages).Bind(2, clear).Bind(3, set);
  if (size < 0) s.BindNull(4);
  else s.Bind(4, size);
  if (!s.Bind(5, jobId).Run()) return false;
  if (found) *found = sqlite3_changes(sqlite3_db_handle(s.raw())) > 0;
  return true;
}

// Ends the handle's document: its last bytes go to the spool file, and the
// job's size and state are written. The job then waits in the queue or,
// printed to a file, leaves it. False when a write of the spool file failed
// (the job stays, marked with an error, and the last error names the cause)
// or the output file could not be written.
bool FinishDocument(SplHandle *h) {
  const DWORD jobId = h->jobId;
  const unsigned long long size = h->spool.buffer.size() + h->spool.inFile;
  DWORD error = CloseSpool(h, true);
  std::u16string outputFile;
  bool printed = false;
  {
    store::ReadScope reads;
    {
      // By the statement that answers a job's information: one fewer to
      // prepare in a process that prints.
      JobRow job;
      if (!ReadJobById(jobId, job, false)) return true;  // cancelled meanwhile
      outputFile = std::move(job.outputFile);
    }
    // A status request the USB printer answered has been printed: nobody
    // reads it any more.
    if (error == ERROR_SUCCESS && outputFile.empty()) {
      const PrinterPtr printer = HandlePrinter(h);
      printed = printer && PlayUsbPrinter(jobId, printer->port);
    }
  }
  if (error == ERROR_SUCCESS && !outputFile.empty()) {
    if (CopyToOutput(jobId, outputFile)) return DeleteJob(jobId);
    error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
  }
  const DWORD status =
      error != ERROR_SUCCESS ? JOB_STATUS_ERROR : printed ? JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE : 0;
  const bool recorded = RecordJobProgress(jobId, 0, JOB_STATUS_SPOOLING, status, static_cast<long long>(size));
  if (error == ERROR_SUCCESS && !recorded) error = store::FailureError();
  if (error == ERROR_SUCCESS) return true;
  SetLastError(error);
  return false;
}

SplHandle *DocumentHandle(HANDLE hPrinter) {
  SplHandle *h = HandleOf(hPrinter, kPrinterOnly);
  if (h && !h->jobId) {
    SetLastError(ERROR_SPL_NO_STARTDOC);
    return nullptr;
  }
  return h;
}

size_t JobRecordSize(DWORD level) {
  return level == 1 ? sizeof(JOB_INFO_1W) : level == 2 ? sizeof(JOB_INFO_2W) : 0;
}

void FillJob(BYTE *rec, DWORD level, const JobRow &j, const PrinterRow &printer, Packer &p) {
  static const std::u16string processor = u"winprint", empty;
  if (level == 1) {
    auto *i = reinterpret_cast<JOB_INFO_1W *>(rec);
    i->JobId = j.id;
    i->pPrinterName = static_cast<LPWSTR>(p.String(printer.name));
    i->pMachineName = static_cast<LPWSTR>(p.String(j.machine));
    i->pUserName = static_cast<LPWSTR>(p.String(j.userName));
    i->pDocument = static_cast<LPWSTR>(p.String(j.document));
    i->pDatatype = static_cast<LPWSTR>(p.String(j.datatype));
    i->pStatus = j.statusText.empty() ? nullptr : static_cast<LPWSTR>(p.String(j.statusText));
    i->Status = j.status;
    i->Priority = j.priority;
    i->Position = j.position;
    i->TotalPages = j.pages;
    i->PagesPrinted = 0;
    i->Submitted = j.submitted;
    return;
  }
  auto *i = reinterpret_cast<JOB_INFO_2W *>(rec);
  i->JobId = j.id;
  i->pDevMode = static_cast<LPDEVMODEW>(p.DevMode(j.devmode));
  i->pPrinterName = static_cast<LPWSTR>(p.String(printer.name));
  i->pMachineName = static_cast<LPWSTR>(p.String(j.machine));
  i->pUserName = static_cast<LPWSTR>(p.String(j.userName));
  i->pDocument = static_cast<LPWSTR>(p.String(j.document));
  i->pNotifyName = static_cast<LPWSTR>(p.String(j.userName));
  i->pDatatype = static_cast<LPWSTR>(p.String(j.datatype));
  i->pPrintProcessor = static_cast<LPWSTR>(p.String(processor));
  i->pParameters = static_cast<LPWSTR>(p.String(empty));
  i->pDriverName = static_cast<LPWSTR>(p.String(printer.driver));
  i->pStatus = j.statusText.empty() ? nullptr : static_cast<LPWSTR>(p.String(j.statusText));
  i->pSecurityDescriptor = nullptr;
  i->Status = j.status;
  i->Priority = j.priority;
  i->Position = j.position;
  i->StartTime = printer.startTime;
  i->UntilTime = printer.untilTime;
  i->TotalPages = j.pages;
  i->Size = j.size;
  i->Submitted = j.submitted;
  i->Time = 0;
  i->PagesPrinted = 0;
}

}  // namespace

std::string SpoolDir() {
  std::string state = Standin_StateDir();
  return state.empty() ? std::string() : state + "/spool";
}

namespace {

// Removes the jobs of processes that are gone which nobody will read: those
// left spooling (killed while they wrote them) and those the printer has
// printed (a status request it answered); and spool files that belong to no
// job.
void RemoveOrphanJobs() {
  // The spool folder is listed before the jobs are read: a file listed then
  // belongs to a job recorded before it, or to none.
  std::vector<DWORD> files;
  const std::string dir = SpoolDir();
  if (DIR *d = dir.empty() ? nullptr : opendir(dir.c_str())) {
    while (const dirent *e = readdir(d)) {
      char *end = nullptr;
      const unsigned long id = strtoul(e->d_name, &end, 10);
      if (id > 0 && id <= 0xFFFFFFFFul && end && strcmp(end, ".SPL") == 0) files.push_back(DWORD(id));
    }
    closedir(d);
  }
  std::vector<DWORD> orphans;
  std::vector<DWORD> known;
  {
    // The jobs and their writers as one state. Most starts find no job left
    // spooling or printed: the writers are looked up for those only, by two
    // plain statements that cost less to prepare than a join.
    store::ReadScope reads;
    std::vector<DWORD> ended;  // spooling or printed
    {
      store::Statement s("SELECT id, status FROM spl_jobs");
      while (s.Step()) {
        const DWORD id = static_cast<DWORD>(s.Int(0));
        known.push_back(id);
        if (s.Int(1) & (JOB_STATUS_SPOOLING | JOB_STATUS_PRINTED)) ended.push_back(id);
      }
      if (!s.ok()) return;
    }
    for (DWORD id : ended) {
      store::Statement w("SELECT pid, started FROM spl_job_writers WHERE job_id = ?1");
      if (w.Bind(1, id).Step() ? !WriterAlive(pid_t(w.Int(0)), w.Int(1)) : w.Succeeded()) orphans.push_back(id);
      if (!w.Succeeded()) break;  // the rest is unknown, as a failed step of one statement leaves it
    }
  }
  for (DWORD id : orphans) DeleteJob(id);
  std::sort(known.begin(), known.end());
  for (DWORD id : files)
    if (!std::binary_search(known.begin(), known.end(), id)) unlink(SpoolPath(id).c_str());
}

struct RegisterStartUp {
  RegisterStartUp() { store::RegisterOpenHook(RemoveOrphanJobs); }
} g_registerStartUp;

}  // namespace

std::string SpoolPath(DWORD jobId) {
  std::string dir = SpoolDir();
  return dir.empty() ? std::string() : dir + "/" + std::to_string(jobId) + ".SPL";
}

bool CountJobs(long long printerId, long long lastJobId, DWORD &count) {
  store::Statement s("SELECT COUNT(*) FROM spl_jobs WHERE printer_id = ?1 AND id <= ?2");
  count = s.Bind(1, printerId).Bind(2, lastJobId).Step() ? static_cast<DWORD>(s.Int(0)) : 0;
  return s.Succeeded();
}

void DeleteJobFiles(long long printerId) {
  store::Statement s("SELECT id FROM spl_jobs WHERE printer_id = ?1");
  s.Bind(1, printerId);
  while (s.Step()) unlink(SpoolPath(static_cast<DWORD>(s.Int(0))).c_str());
}

void FlushOpenJob(DWORD jobId) {
  OpenJobs &o = openJobs();
  std::lock_guard<std::mutex> g(o.lock);
  auto it = o.handles.find(jobId);
  if (it != o.handles.end()) FlushSpool(it->second->spool);
}

void DropDocument(SplHandle *h, bool deleteJob) {
  if (!h->jobId) return;
  if (!deleteJob) {
    FinishDocument(h);
    return;
  }
  const DWORD jobId = h->jobId;
  CloseSpool(h, false);
  DeleteJob(jobId);
}

}  // namespace spl

using namespace spl;

WINAPI_EXPORT DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
  SplHandle *h = HandleOf(hPrinter, kPrinterOnly);
  if (!h) return 0;
  if (Level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return 0;
  }
  const auto *info = reinterpret_cast<const DOC_INFO_1W *>(pDocInfo);
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (h->jobId) {
    SetLastError(ERROR_INVALID_PRINTER_STATE);
    return 0;
  }
  // The printer and the caller's DEVMODE are read in one group, which the
  // job's write transaction ends.
  store::ReadScope reads;
  const PrinterPtr printer = HandlePrinter(h);
  if (!printer) return 0;
  std::u16string datatype = info->pDatatype && *info->pDatatype ? std::u16string(info->pDatatype) : printer->datatype;
  if (!SameName(datatype, u"RAW")) {
    SetLastError(ERROR_INVALID_DATATYPE);
    return 0;
  }
  std::u16string outputFile = Str(info->pOutputFile);
  if (!outputFile.empty()) {
    std::string posix;
    if (!Standin_WinPathToPosix(outputFile.c_str(), posix)) return 0;  // the path's error
  }
  std::string dir = SpoolDir();
  if (dir.empty() || !Standin_MakeDirs(dir)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  Caller caller = CurrentCaller();
  std::string devmode = h->devmode;
  if (devmode.empty()) devmode = *UserDevMode(printer->id, caller.sid);
  if (devmode.empty()) devmode = printer->devmode;
  SYSTEMTIME now;
  GetSystemTime(&now);
  store::Transaction t;
  if (!t.ok()) {
    StoreFailed();
    return 0;
  }
  store::Statement s(
      "INSERT INTO spl_jobs(printer_id, document, datatype, user_name, user_sid, machine, status, priority, "
      "submitted, output_file, devmode) VALUES(?1, ?2, 'RAW', ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
  s.Bind(1, printer->id).Bind(2, U8(Str(info->pDocName))).Bind(3, U8(caller.userName)).Bind(4, caller.sid);
  s.Bind(5, U8(u"\\\\" + ComputerName())).Bind(6, JOB_STATUS_SPOOLING).Bind(7, DEF_PRIORITY);
  s.BindBlob(8, &now, sizeof now);
  s.Bind(9, U8(outputFile));
  const std::string kept = devmode.empty() ? std::string() : PackDevMode(devmode);
  if (kept.empty()) s.BindNull(10);
  else s.BindBlob(10, kept.data(), kept.size());
  if (!s.Run()) {
    StoreFailed();
    return 0;
  }
  DWORD jobId = static_cast<DWORD>(store::LastInsertId());
  store::Statement writer("INSERT INTO spl_job_writers(job_id, pid, started) VALUES(?1, ?2, ?3)");
  const OwnStart self = OwnProcessStart();
  if (!writer.Bind(1, jobId).Bind(2, self.pid).Bind(3, self.started).Run() || !t.Commit()) {
    StoreFailed();
    return 0;
  }
  int fd = open(SpoolPath(jobId).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    DeleteJob(jobId);
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  h->jobId = jobId;
  h->spool = SpoolWriter{};
  h->spool.fd = fd;
  h->spool.buffer.reserve(kSpoolBufferSize);
  h->spool.deletionsSeen = g_jobDeletions.load(std::memory_order_relaxed);
  h->inPage = false;
  {
    OpenJobs &o = openJobs();
    std::lock_guard<std::mutex> g(o.lock);
    o.handles[jobId] = h;
  }
  return jobId;
}

WINAPI_EXPORT DWORD WINAPI StartDocPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
  if (Level != 1 || !pDocInfo) return StartDocPrinterW(hPrinter, Level, pDocInfo);
  const auto *a = reinterpret_cast<const DOC_INFO_1A *>(pDocInfo);
  std::u16string doc = StrA(a->pDocName), out = StrA(a->pOutputFile), type = StrA(a->pDatatype);
  DOC_INFO_1W w = {a->pDocName ? doc.data() : nullptr, a->pOutputFile ? out.data() : nullptr,
                   a->pDatatype ? type.data() : nullptr};
  return StartDocPrinterW(hPrinter, 1, reinterpret_cast<LPBYTE>(&w));
}

WINAPI_EXPORT BOOL WINAPI StartPagePrinter(HANDLE hPrinter) {
  SplHandle *h = DocumentHandle(hPrinter);
  if (!h) return FALSE;
  bool found = false;
  if (!RecordJobProgress(h->jobId, 1, 0, 0, -1, &found)) return StoreFailed();
  if (!found) {
    SetLastError(ERROR_PRINT_CANCELLED);
    return FALSE;
  }
  h->inPage = true;
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI EndPagePrinter(HANDLE hPrinter) {
  SplHandle *h = DocumentHandle(hPrinter);
  if (!h) return FALSE;
  h->inPage = false;
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  SplHandle *h = HandleOf(hPrinter, kPrinterOnly);
  if (!h) return FALSE;
  if (!pcWritten) {
    SetLastError(RPC_X_NULL_REF_POINTER);
    return FALSE;
  }
  *pcWritten = 0;
  if (!h->jobId) {
    SetLastError(ERROR_SPL_NO_STARTDOC);
    return FALSE;
  }
  if (!pBuf && cbBuf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // No look-up of the job per call: only after a deletion in this process.
  SpoolWriter &w = h->spool;
  const unsigned deletions = g_jobDeletions.load(std::memory_order_relaxed);
  if (w.error == ERROR_SUCCESS && deletions != w.deletionsSeen) {
    w.deletionsSeen = deletions;
    if (!JobExists(h->jobId)) w.error = ERROR_PRINT_CANCELLED;
  }
  if (w.error != ERROR_SUCCESS) {
    SetLastError(w.error);
    return FALSE;
  }
  DWORD count = cbBuf;
  bool shortWrite = false;
  DWORD error = 0;
  if (TakeWriteFault(&shortWrite, &error)) {
    if (!shortWrite) {
      SetLastError(error);
      return FALSE;
    }
    count = cbBuf / 2;
  }
  if (!AppendSpool(w, static_cast<const BYTE *>(pBuf), count)) {
    SetLastError(w.error);
    return FALSE;
  }
  *pcWritten = count;
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI EndDocPrinter(HANDLE hPrinter) {
  SplHandle *h = DocumentHandle(hPrinter);
  if (!h) return FALSE;
  SetLastError(ERROR_SUCCESS);
  return FinishDocument(h) ? TRUE : FALSE;
}

WINAPI_EXPORT BOOL WINAPI AbortPrinter(HANDLE hPrinter) {
  SplHandle *h = DocumentHandle(hPrinter);
  if (!h) return FALSE;
  DropDocument(h, true);
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                                  LPDWORD pcbNeeded) {
  SplHandle *h = HandleOf(hPrinter, kPrinterOnly);
  if (!h) return FALSE;
  if (!pcbNeeded) {
    SetLastError(RPC_X_NULL_REF_POINTER);
    return FALSE;
  }
  size_t size = JobRecordSize(Level);
  if (!size) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  PrinterPtr printer;
  JobRow job;
  {
    store::ReadScope reads;
    if (!(printer = HandlePrinter(h))) return FALSE;
    // Its position: the printer's jobs up to it.
    if (!FindJob(printer->id, JobId, job, Level == 2) || !CountJobs(printer->id, JobId, job.position) ||
        !job.position) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  return PackRecords(pJob, cbBuf, pcbNeeded, 1, size, false,
                     [&](BYTE *rec, size_t, Packer &p) { FillJob(rec, Level, job, *printer, p); })
             ? TRUE
             : FALSE;
}

WINAPI_EXPORT BOOL WINAPI EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob,
                                    DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  SplHandle *h = HandleOf(hPrinter, kPrinterOnly);
  if (!h) return FALSE;
  if (!pcbNeeded || !pcReturned) {
    SetLastError(RPC_X_NULL_REF_POINTER);
    return FALSE;
  }
  *pcReturned = 0;
  size_t size = JobRecordSize(Level);
  if (!size) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  PrinterPtr printer;
  std::vector<JobRow> queue, jobs;
  {
    store::ReadScope reads;
    if (!(printer = HandlePrinter(h))) return FALSE;
    queue = Queue(printer->id);
  }
  for (size_t i = FirstJob; i < queue.size() && jobs.size() < NoJobs; ++i) jobs.push_back(queue[i]);
  if (!PackRecords(pJob, cbBuf, pcbNeeded, jobs.size(), size, false,
                   [&](BYTE *rec, size_t i, Packer &p) { FillJob(rec, Level, jobs[i], *printer, p); }))
    return FALSE;
  *pcReturned = static_cast<DWORD>(jobs.size());
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command) {
  SplHandle *h = HandleOf(hPrinter, kPrinterOnly);
  if (!h) return FALSE;
  if (Level > 2 || (Level != 0 && !pJob)) {
    SetLastError(Level > 2 ? ERROR_INVALID_LEVEL : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (Command > JOB_CONTROL_RELEASE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  store::Transaction t;
  if (!t.ok()) return StoreFailed();
  const PrinterPtr printer = HandlePrinter(h);
  if (!printer) return FALSE;
  JobRow job;
  if (!FindJob(printer->id, JobId, job, false)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Users manage their own jobs; other users' jobs take administer rights.
  if (job.userSid != CurrentCaller().sid && !(h->access & PRINTER_ACCESS_ADMINISTER)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (Level != 0) {
    // JOB_INFO_1 and JOB_INFO_2 share JobId and the string pointers up to
    // pDocument; the priorities sit at their own offsets.
    const auto *one = reinterpret_cast<const JOB_INFO_1W *>(pJob);
    const auto *two = reinterpret_cast<const JOB_INFO_2W *>(pJob);
    LPCWSTR document = one->pDocument;
    DWORD priority = Level == 1 ? one->Priority : two->Priority;
    if (priority != NO_PRIORITY && (priority < MIN_PRIORITY || priority > MAX_PRIORITY)) {
      SetLastError(1800 /* ERROR_INVALID_PRIORITY */);
      return FALSE;
    }
    store::Statement s("UPDATE spl_jobs SET document = ?1, priority = ?2 WHERE id = ?3");
    s.Bind(1, document ? U8(document) : U8(job.document)).Bind(2, priority ? priority : job.priority);
    if (!s.Bind(3, JobId).Run()) return StoreFailed();
    // The status text the queue shows for the job: a text replaces the one
    // before, an empty one clears it, a null one leaves it.
    LPCWSTR statusText = Level == 1 ? one->pStatus : two->pStatus;
    if (statusText && *statusText) {
      store::Statement st(
          "INSERT INTO spl_job_status_texts(job_id, text) VALUES(?1, ?2) "
          "ON CONFLICT(job_id) DO UPDATE SET text = excluded.text");
      if (!st.Bind(1, JobId).Bind(2, U8(statusText)).Run()) return StoreFailed();
    } else if (statusText) {
      store::Statement st("DELETE FROM spl_job_status_texts WHERE job_id = ?1");
      if (!st.Bind(1, JobId).Run()) return StoreFailed();
    }
  }
  bool ok = true;
  switch (Command) {
    case 0: break;
    case JOB_CONTROL_PAUSE:
    case JOB_CONTROL_RESUME: {
      DWORD status = Command == JOB_CONTROL_PAUSE ? job.status | JOB_STATUS_PAUSED : job.status & ~JOB_STATUS_PAUSED;
      store::Statement s("UPDATE spl_jobs SET status = ?1 WHERE id = ?2");
      ok = s.Bind(1, status).Bind(2, JobId).Run();
      break;
    }
    case JOB_CONTROL_CANCEL:
    case JOB_CONTROL_DELETE:
    case JOB_CONTROL_SENT_TO_PRINTER:
    case JOB_CONTROL_LAST_PAGE_EJECTED: ok = DeleteJob(JobId); break;
    case JOB_CONTROL_RESTART: break;  // nothing has been printed yet
    default:  // retain and release apply to retained jobs only
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  if (!ok) return StoreFailed();
  return t.Commit() ? TRUE : StoreFailed();
}
