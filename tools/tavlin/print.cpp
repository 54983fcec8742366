// tavlin print JOB.json [-o OUT.prn] [--printer NAME]: plays a job file
// through a printer device context as an application does (CreateDCW with the
// job's DEVMODE, StartDocW, StartPage ... EndPage per page, ResetDCW before a
// page that changes the settings, EndDoc) and hands over the spool file the
// job produced.
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <standin/control.h>
#include <standin/strings.h>
#include <win/wingdi.h>
#include <win/winnls.h>
#include <win/winddiui.h>

#include "oemdev.h"
#include "oemdev_members.h"
#include "job_file.h"
#include "print_job.h"
#include "user_input.h"
#include "print_output.h"
#include "printer_interface.h"
#include "printer_setup.h"
#include "tavlin.h"

using nlohmann::json;

namespace {

// The DEVMODE fields a job file may set, with the dmFields bit each sets.
struct PublicField {
  const char *name;
  size_t offset;
  size_t size;  // 2 or 4 bytes; 0 for the form name
  DWORD flag;
};

#define FIELD(member, flag) {#member, offsetof(DEVMODEW, member), sizeof(DEVMODEW::member), flag}
const PublicField kPublicFields[] = {
    FIELD(dmOrientation, DM_ORIENTATION),
    FIELD(dmPaperSize, DM_PAPERSIZE),
    FIELD(dmPaperLength, DM_PAPERLENGTH),
    FIELD(dmPaperWidth, DM_PAPERWIDTH),
    FIELD(dmScale, DM_SCALE),
    FIELD(dmCopies, DM_COPIES),
    FIELD(dmDefaultSource, DM_DEFAULTSOURCE),
    FIELD(dmPrintQuality, DM_PRINTQUALITY),
    FIELD(dmColor, DM_COLOR),
    FIELD(dmDuplex, DM_DUPLEX),
    FIELD(dmYResolution, DM_YRESOLUTION),
    FIELD(dmTTOption, DM_TTOPTION),
    FIELD(dmCollate, DM_COLLATE),
    {"dmFormName", offsetof(DEVMODEW, dmFormName), 0, DM_FORMNAME},
    FIELD(dmNup, DM_NUP),
    FIELD(dmICMMethod, DM_ICMMETHOD),
    FIELD(dmICMIntent, DM_ICMINTENT),
    FIELD(dmMediaType, DM_MEDIATYPE),
    FIELD(dmDitherType, DM_DITHERTYPE),
};
#undef FIELD

// The bytes the job header gives the notification address, in UTF-8.
constexpr size_t kAddressHeaderBytes = 128;

// A text in the ANSI code page, a character at a time; false with the first
// character the code page lacks (a character is never replaced by another).
bool ToAnsiCodePage(const std::u16string &wide, std::string *ansi, std::u16string *lacking) {
  ansi->clear();
  for (size_t i = 0; i < wide.size();) {
    const bool pair = wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
                      wide[i + 1] <= 0xDFFF;
    const int cch = pair ? 2 : 1;
    char bytes[8];
    BOOL used = FALSE;
    const int cb = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data() + i, cch, bytes, sizeof bytes,
                                       nullptr, &used);
    if (cb <= 0 || used) {
      *lacking = wide.substr(i, size_t(cch));
      return false;
    }
    ansi->append(bytes, size_t(cb));
    i += size_t(cch);
  }
  return true;
}

// "U+XXXX" of a character (one UTF-16 unit or a surrogate pair).
std::string CodePointName(const std::u16string &ch) {
  uint32_t code = ch.empty() ? 0 : ch[0];
  if (ch.size() == 2) code = 0x10000 + ((code - 0xD800) << 10) + (ch[1] - 0xDC00u);
  char name[16];
  snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
  return name;
}

bool IntegerIn(const json &value, int64_t lo, int64_t hi, int64_t *out) {
  int64_t v = 0;
  if (!JobInteger(value, &v) || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// The values an integer member of the settings record holds.
bool MemberRange(const RecordMember &member, int64_t *lo, int64_t *hi) {
  switch (member.type) {
    case RMT_INT8: *lo = INT8_MIN, *hi = INT8_MAX; return true;
    case RMT_UINT8: *lo = 0, *hi = UINT8_MAX; return true;
    case RMT_INT16: *lo = INT16_MIN, *hi = INT16_MAX; return true;
    case RMT_UINT16: *lo = 0, *hi = UINT16_MAX; return true;
    case RMT_INT32: *lo = INT32_MIN, *hi = INT32_MAX; return true;
    case RMT_UINT32: *lo = 0, *hi = UINT32_MAX; return true;
    default: return false;
  }
}

bool ApplyPublicFields(const json &fields, DEVMODEW *dm, std::string &error) {
  if (fields.is_null()) return true;
  if (!fields.is_object()) {
    error = "\"devmode\" must be an object of DEVMODE fields";
    return false;
  }
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    const PublicField *field = nullptr;
    for (const PublicField &f : kPublicFields)
      if (it.key() == f.name) field = &f;
    if (!field) {
      error = "\"devmode\": unknown field " + Echo(it.key());
      return false;
    }
    BYTE *p = reinterpret_cast<BYTE *>(dm) + field->offset;
    if (field->size == 0) {
      if (!it.value().is_string()) {
        error = "\"devmode\": " + it.key() + " must be a string";
        return false;
      }
      std::u16string text = Standin_Utf8ToUtf16(it.value().get<std::string>());
      if (text.size() >= CCHFORMNAME) {
        error = "\"devmode\": " + it.key() + " is longer than " + std::to_string(CCHFORMNAME - 1) + " characters";
        return false;
      }
      memset(p, 0, CCHFORMNAME * sizeof(WCHAR));
      memcpy(p, text.data(), text.size() * sizeof(WCHAR));
    } else {
      int64_t v = 0;
      const bool ok = field->size == 2 ? IntegerIn(it.value(), INT16_MIN, INT16_MAX, &v)
                                       : IntegerIn(it.value(), 0, UINT32_MAX, &v);
      if (!ok) {
        error = "\"devmode\": " + it.key() + " must be an integer that fits the field";
        return false;
      }
      if (field->size == 2) {
        const int16_t s = static_cast<int16_t>(v);
        memcpy(p, &s, 2);
      } else {
        const uint32_t d = static_cast<uint32_t>(v);
        memcpy(p, &d, 4);
      }
    }
    dm->dmFields |= field->flag;
  }
  return true;
}

// The paper the job file's public fields ask for must be one the printer
// takes, as the driver would otherwise print on another paper without a
// word: dmPaperSize one of its papers (or 0, a size given by width and
// length), and a size given by width and length (dmPaperSize 256 or 0)
// within its smallest and largest paper. A paper that the driver kept when
// it merged the fields (takenPaper, the merged DEVMODE's) is one it takes:
// only another one is looked up in its list of papers.
bool CheckPaper(PrinterInterface &printer, const DEVMODEW &dm, int takenPaper, std::string &error) {
  constexpr DWORD kNone = 0xFFFFFFFF;
  constexpr int kUserPaper = 256;  // the size dmPaperWidth and dmPaperLength give
  const int paper = dm.dmPaperSize;
  if ((dm.dmFields & DM_PAPERSIZE) && paper != 0 && (paper != takenPaper || paper == kUserPaper)) {
    const DWORD count = printer.Capability(DC_PAPERS, nullptr);
    std::vector<WORD> papers(count == kNone || count > 4096 ? 0 : count);
    bool known = false;
    if (!papers.empty() && printer.Capability(DC_PAPERS, papers.data()) == count)
      for (WORD id : papers) known = known || id == paper;
    if (!known) {
      error = "\"devmode\": dmPaperSize " + std::to_string(paper) + " is not a paper of printer '" +
              printer.shownName() + "'";
      return false;
    }
  }
  const bool bySize = (dm.dmFields & DM_PAPERSIZE) && (paper == 0 || paper == kUserPaper);
  if (!bySize || !(dm.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH))) return true;
  LONG least[2] = {}, most[2] = {};
  if (printer.Capability(DC_MINEXTENT, least) == kNone || printer.Capability(DC_MAXEXTENT, most) == kNone)
    return true;
  const bool widthOk = !(dm.dmFields & DM_PAPERWIDTH) || (dm.dmPaperWidth >= least[0] && dm.dmPaperWidth <= most[0]);
  const bool lengthOk =
      !(dm.dmFields & DM_PAPERLENGTH) || (dm.dmPaperLength >= least[1] && dm.dmPaperLength <= most[1]);
  if (widthOk && lengthOk) return true;
  error = "\"devmode\": a paper of " + std::to_string(dm.dmPaperWidth) + " x " + std::to_string(dm.dmPaperLength) +
          " (0.1 mm) is outside the sizes printer '" + printer.shownName() + "' takes: width " +
          std::to_string(least[0]) + " to " + std::to_string(most[0]) + ", length " + std::to_string(least[1]) +
          " to " + std::to_string(most[1]);
  return false;
}

// The job's DEVMODE: the printer's default from its driver, the job's public
// fields merged in by the driver, then the job's settings-record members. For
// a page that changes the settings (page not null), the page's public fields
// and members are applied after the job's, so that the page's DEVMODE is the
// job's with those fields changed. When members were written, the driver
// merges the job file's public fields once more into the changed record, so
// that a public field wins over a member saying the same thing and the
// DEVMODE's other public fields follow the record (a member that no public
// field of the job file names takes effect).
bool BuildDevmode(PrinterInterface &printer, const json &job, const json *page, std::vector<BYTE> &devmode,
                  std::string &error) {
  std::vector<BYTE> defaults;
  LONG cb = 0;
  if (!printer.ReadDevmode(nullptr, defaults, &cb, error)) return false;
  auto *dm = reinterpret_cast<DEVMODEW *>(defaults.data());
  dm->dmFields = 0;
  if (!ApplyPublicFields(job.value("devmode", json()), dm, error)) return false;
  if (page && !ApplyPublicFields(page->value("devmode", json()), dm, error)) return false;
  const DWORD named = dm->dmFields;
  if (!printer.ReadDevmode(dm, devmode, &cb, error)) return false;
  if (!CheckPaper(printer, *dm, reinterpret_cast<const DEVMODEW *>(devmode.data())->dmPaperSize, error)) return false;
  bool written = false;
  for (const json *source : {&job, page}) {
    if (!source) continue;
    const json members = source->value("oemdev", json());
    if (members.is_null()) continue;
    OEMDEV *record = DriverSettingsRecord(devmode, cb);
    if (!record) {
      error = "printer '" + printer.shownName() + "': its DEVMODE holds no settings record for \"oemdev\"";
      return false;
    }
    if (!ApplyRecordMembers(members, record, error)) return false;
    written = true;
  }
  if (!written) return true;
  reinterpret_cast<DEVMODEW *>(devmode.data())->dmFields = named;
  std::vector<BYTE> merged;
  if (!printer.ReadDevmode(reinterpret_cast<const DEVMODEW *>(devmode.data()), merged, &cb, error)) return false;
  devmode.swap(merged);
  return true;
}

// Whether a page changes the settings before it is printed.
bool ChangesSettings(const json &page) {
  return page.is_object() && ((page.contains("devmode") && !page["devmode"].is_null()) ||
                              (page.contains("oemdev") && !page["oemdev"].is_null()));
}

std::string DirectoryOf(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string DocumentNameOf(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Plays the pages through a printer DC as the job file is read again; the
// spooler's job id in *jobId. pageCount: the pages the first reading found.
bool PlayJob(PrinterInterface &printer, const DEVMODEW *dm, const json &job, const std::string &jobPath,
             size_t pageCount, DWORD *jobId, std::string &error) {
  HDC hdc = CreateDCW(nullptr, Standin_Utf8ToUtf16(printer.nameUtf8()).c_str(), nullptr, dm);
  if (!hdc) {
    error = "cannot create a device context for the printer (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  const std::u16string docName = Standin_Utf8ToUtf16(job.value("document", DocumentNameOf(jobPath)));
  DOCINFOW di = {};
  di.cbSize = sizeof(di);
  di.lpszDocName = docName.c_str();
  const int id = StartDocW(hdc, &di);
  bool ok = id > 0;
  if (!ok) error = "StartDoc failed: " + Setup_ErrorText(GetLastError());
  const std::string directory = DirectoryOf(jobPath);
  size_t played = 0;
  auto playPage = [&](size_t i, json &page, std::string &pageError) {
    const std::string number = std::to_string(i + 1);
    played = i + 1;
    // A page with settings of its own changes the context's DEVMODE between
    // pages, as an application does with ResetDC; the change stays for the
    // pages after it.
    if (ChangesSettings(page)) {
      std::vector<BYTE> devmode;
      if (!BuildDevmode(printer, job, &page, devmode, pageError)) {
        pageError = "page " + number + ": " + pageError;
        return false;
      }
      if (!ResetDCW(hdc, reinterpret_cast<const DEVMODEW *>(devmode.data()))) {
        pageError = "ResetDC before page " + number + " failed (error " + std::to_string(GetLastError()) + ")";
        return false;
      }
    }
    if (StartPage(hdc) <= 0) {
      pageError = "StartPage of page " + number + " failed: " + Setup_ErrorText(GetLastError());
      return false;
    }
    const json *calls = nullptr;
    if (page.is_object()) {
      auto it = page.find("calls");
      if (it != page.end()) calls = &*it;
    }
    if (calls && !PlayPageCalls(hdc, *calls, directory, pageError)) {
      pageError = "page " + number + ": " + pageError;
      return false;
    }
    if (EndPage(hdc) <= 0) {
      pageError = "EndPage of page " + number + " failed: " + Setup_ErrorText(GetLastError());
      return false;
    }
    return true;
  };
  json unused;
  bool pagesArray = false;
  if (ok) ok = ReadJobFile(jobPath, JobReadOptions{false, true}, &unused, &pagesArray, playPage, error);
  if (ok && played != pageCount) {
    error = "job file '" + jobPath + "' changed while it was printed";
    ok = false;
  }
  if (ok) {
    if (EndDoc(hdc) <= 0) {
      error = "EndDoc failed: " + Setup_ErrorText(GetLastError());
      ok = false;
    }
  } else if (id > 0) {
    AbortDoc(hdc);
  }
  DeleteDC(hdc);
  *jobId = id > 0 ? static_cast<DWORD>(id) : 0;
  return ok;
}

}  // namespace

bool ApplyRecordMembers(const json &members, OEMDEV *record, std::string &error, const std::string &label) {
  if (members.is_null()) return true;
  if (!members.is_object()) {
    error = label + " must be an object of settings-record members";
    return false;
  }
  for (auto it = members.begin(); it != members.end(); ++it) {
    const RecordMember *member = Rec_FindMember(&g_OemDevLayout, it.key().c_str());
    if (!member) {
      error = label + ": unknown member " + Echo(it.key());
      return false;
    }
    BYTE *p = reinterpret_cast<BYTE *>(record) + member->dwOffset;
    if (member->type == RMT_CHAR || member->type == RMT_WCHAR) {
      if (!it.value().is_string()) {
        error = label + ": " + it.key() + " must be a string";
        return false;
      }
      const std::u16string wide = Standin_Utf8ToUtf16(it.value().get<std::string>());
      // A text member holds the ANSI code page's bytes, as the pages store
      // them.
      std::string ansi;
      if (member->type == RMT_CHAR) {
        std::u16string lacking;
        if (!ToAnsiCodePage(wide, &ansi, &lacking)) {
          error = label + ": " + it.key() + " holds \"" + Echo(Standin_Utf16ToUtf8(lacking)) + "\" (" +
                  CodePointName(lacking) + "), a character that code page " + std::to_string(GetACP()) + " lacks";
          return false;
        }
      }
      const size_t cb = member->type == RMT_CHAR ? ansi.size() : wide.size() * sizeof(WCHAR);
      if (cb + (member->type == RMT_CHAR ? 1 : 2) > member->cbSize) {
        error = label + ": " + it.key() + " is too long for the member";
        return false;
      }
      // The notification address goes whole into the job header, or the
      // driver leaves the notification out: the pages refuse a longer one.
      const size_t cbUtf8 = it.value().get_ref<const std::string &>().size();
      if (it.key() == "szEmailAddress" && cbUtf8 > kAddressHeaderBytes) {
        error = label + ": szEmailAddress takes " + std::to_string(cbUtf8) + " bytes in UTF-8, more than the " +
                std::to_string(kAddressHeaderBytes) + " the job header gives it";
        return false;
      }
      memset(p, 0, member->cbSize);
      memcpy(p, member->type == RMT_CHAR ? static_cast<const void *>(ansi.data()) : wide.data(), cb);
      continue;
    }
    int64_t lo = 0, hi = 0, v = 0;
    if (!MemberRange(*member, &lo, &hi) || !IntegerIn(it.value(), lo, hi, &v) ||
        !Rec_SetInteger(member, record, sizeof(OEMDEV), v)) {
      error = label + ": " + it.key() + " must be an integer that fits the member";
      return false;
    }
  }
  Odm_StoreChecksum(record);
  return true;
}

int Cmd_Print(const std::vector<std::string> &args) {
  std::string jobPath, outPath, printerArg, uiScript, uiOut;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string *value = args[i] == "-o"            ? &outPath
                         : args[i] == "--printer"   ? &printerArg
                         : args[i] == "--ui-script" ? &uiScript
                         : args[i] == "--ui-out"    ? &uiOut
                                                    : nullptr;
    if (value && i + 1 < args.size()) {
      *value = args[i + 1];
      ++i;
    } else if (value) {
      return Fail("print: " + args[i] + " needs a value");
    } else if (!args[i].empty() && args[i][0] != '-' && jobPath.empty()) {
      jobPath = args[i];
    } else {
      return Fail("print: unexpected argument '" + args[i] + "' (see tavlin print --help)");
    }
  }
  if (jobPath.empty()) return Fail("print needs a job file (see tavlin print --help)");
  if (!uiOut.empty() && uiScript.empty()) return Fail("print: --ui-out goes with --ui-script");

  // A first reading, without the pages' calls: the job's own keys, and
  // whether any page changes the settings.
  json job;
  std::string error;
  bool pagesArray = false;
  size_t pageCount = 0;
  bool pagesChangeSettings = false;
  auto scanPage = [&](size_t, json &page, std::string &) {
    ++pageCount;
    pagesChangeSettings = pagesChangeSettings || ChangesSettings(page);
    return true;
  };
  if (!ReadJobFile(jobPath, JobReadOptions{true, false}, &job, &pagesArray, scanPage, error)) return Fail(error);
  if (!pagesArray || pageCount == 0)
    return Fail("job file '" + jobPath + "' has no \"pages\" array with at least one page");
  if (job.contains("printer") && !job["printer"].is_string()) return Fail("\"printer\" must be a string");
  if (job.contains("document") && !job["document"].is_string()) return Fail("\"document\" must be a string");

  // The driver's files are the deliverables beside this program: a driver
  // recorded from another folder (an earlier build, a moved checkout) is
  // pointed here first, as installing the package again would.
  const std::u16string programDirectory = Setup_ProgramDirectory();
  if (!Setup_InstallDriver(programDirectory, error)) return Fail(error);

  // The printer: named on the command line, else by the job, else the
  // default printer, made on a first use.
  std::string printerName = !printerArg.empty() ? printerArg : job.value("printer", std::string());
  if (printerName.empty()) {
    std::u16string name;
    if (!Setup_EnsureDefaultPrinter(programDirectory, &name, error)) return Fail(error);
    printerName = Standin_Utf16ToUtf8(name);
  }

  // A printer an add left half done (in an earlier version) is completed
  // before its first job, or the job is refused.
  bool completed = false;
  if (!Setup_CompletePrinter(Standin_Utf8ToUtf16(printerName), programDirectory, &completed, nullptr, error))
    return Fail(error);
  if (completed)
    fprintf(stderr, "tavlin: printer '%s' was completed (an add had left it half done)\n",
            Echo(printerName).c_str());

  PrinterInterface printer;
  if (!printer.Open(printerName, error)) return Fail(error);
  // The job is this process's last work: its printer interface stays loaded
  // to the end (the loader detaches it at exit) rather than being unmapped
  // just before the process goes.
  printer.KeepLibraryUntilExit();
  std::vector<BYTE> devmode;
  if (!BuildDevmode(printer, job, nullptr, devmode, error)) return Fail(error);
  // The settings of every page that changes them are built in a reading of
  // their own before the job starts, so that a bad field stops it before
  // anything is spooled; the pages are then played as they are read again.
  if (pagesChangeSettings) {
    json unused;
    auto checkPage = [&](size_t i, json &page, std::string &pageError) {
      std::vector<BYTE> pageDevmode;
      if (!ChangesSettings(page) || BuildDevmode(printer, job, &page, pageDevmode, pageError)) return true;
      pageError = "page " + std::to_string(i + 1) + ": " + pageError;
      return false;
    };
    if (!ReadJobFile(jobPath, JobReadOptions{false, false}, &unused, &pagesArray, checkPage, error))
      return Fail(error);
  }

  // A job that failed leaves nothing behind; a job copied out is delivered
  // and leaves the queue. Without an output file the spool file is the
  // result: the job stays, and its path is printed.
  //
  // The dialogs and message boxes the driver opens while the job runs are
  // answered by the script's user when one is given; without one, a dialog
  // is cancelled as a user closing it would.
  if (!uiScript.empty() && !Ui_StartScriptedUser(uiScript, uiOut.empty() ? "." : uiOut, error)) return Fail(error);
  DWORD jobId = 0;
  SetLastError(ERROR_SUCCESS);
  bool played =
      PlayJob(printer, reinterpret_cast<const DEVMODEW *>(devmode.data()), job, jobPath, pageCount, &jobId, error);
  const DWORD playError = GetLastError();
  if (!uiScript.empty()) {
    std::vector<std::string> notes;
    std::string scriptError;
    const bool scripted = Ui_StopScriptedUser(&notes, scriptError);
    for (const std::string &line : notes) fprintf(stderr, "tavlin: %s\n", Echo(line, kLineMax).c_str());
    if (!scripted) {
      Print_DeleteJob(printer.printer(), jobId);
      return Fail(scriptError);
    }
  }
  // A job the driver cancelled (a user who gave up at its dialog) has left
  // the queue, with its spool file; nothing is handed over.
  if (jobId && (!played ? playError == ERROR_PRINT_CANCELLED : !Print_JobExists(printer.printer(), jobId))) {
    Print_DeleteJob(printer.printer(), jobId);
    return Fail("printer '" + printer.shownName() + "': the driver cancelled the job");
  }
  // What the driver told of the job: where a form-creation job's page went,
  // an overlay form it left out, or why the job failed.
  const std::string status = Print_JobStatusText(printer.printer(), jobId);
  if (!played) {
    Print_DeleteJob(printer.printer(), jobId);
    return Fail(status.empty() ? error : status);
  }
  if (!status.empty()) fprintf(stderr, "tavlin: %s\n", Echo(status, kLineMax).c_str());
  char spoolFile[4096];
  if (!Standin_GetJobSpoolFile(jobId, spoolFile, sizeof(spoolFile)))
    return Fail("the spooler has no spool file for job " + std::to_string(jobId));
  if (outPath.empty()) {
    printf("%s\n", spoolFile);
    return 0;
  }
  const bool copied = Print_CopyOut(spoolFile, outPath, error);
  Print_DeleteJob(printer.printer(), jobId);
  return copied ? 0 : Fail(error);
}
