// tavlin caps: what the driver's printer interface answers to the device
// capability queries (DrvDeviceCapabilities) for the printer's current
// settings.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <standin/strings.h>
#include <win/winddiui.h>

#include "printer_interface.h"
#include "tavlin.h"

namespace {

constexpr DWORD kNotAnswered = 0xFFFFFFFF;

class Capabilities {
 public:
  Capabilities(PFN_DrvDeviceCapabilities pfn, PrinterInterface &printer) : pfn_(pfn), printer_(printer) {}

  DWORD Ask(WORD index, void *output = nullptr) {
    return pfn_(printer_.printer(), printer_.name(), index, output, nullptr);
  }

  // A list capability: its count, then its entries into count * slot bytes.
  DWORD List(WORD index, size_t slot, std::vector<BYTE> &entries) {
    // The first call passes no buffer, so the driver returns only the entry count. A count that is
    // kNotAnswered, 0 or above 4096 is handed back at once and entries is left untouched; callers
    // read entries only through At and Name, which fall back to zero or "" for a short buffer.
    DWORD count = Ask(index);
    if (count == kNotAnswered || count == 0 || count > 4096) return count;
    // The buffer is zeroed at count * slot bytes before the driver fills it. For example, 3 papers
    // with a 2-byte slot give 6 bytes.
    entries.assign(count * slot, 0);
    // The second call fills the buffer. If it reports a count other than the first call's, the
    // whole list counts as unanswered, so callers never print a mix of two answers.
    DWORD again = Ask(index, entries.data());
    return again == count ? count : kNotAnswered;
  }

 private:
  PFN_DrvDeviceCapabilities pfn_;
  PrinterInterface &printer_;
};

// Converts to signed, so a driver's negative value prints with its sign. The kNotAnswered check
// comes first, so -1 itself is always shown as "not answered".
std::string Number(DWORD value) {
  return value == kNotAnswered ? "not answered" : std::to_string(static_cast<int32_t>(value));
}

std::string Hex(DWORD value) {
  if (value == kNotAnswered) return "not answered";
  char text[16];
  // Sixteen bytes hold "0x", eight hex digits and the terminator.
  snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// Entry i of a list of fixed-width UTF-16 names.
std::string Name(const std::vector<BYTE> &names, size_t i, size_t cch) {
  // When the buffer cannot hold entry i, the result is an empty quoted name instead of a read past
  // the end. With cch 64, entry 2 needs (2+1)*64*2 = 384 bytes. This also covers a name list that
  // went unanswered while its id list did not.
  if (names.size() < (i + 1) * cch * sizeof(WCHAR)) return "\"\"";
  std::u16string text;
  for (size_t k = 0; k < cch; ++k) {
    WCHAR c;
    // The character is copied out with memcpy because the byte buffer gives no WCHAR alignment. A
    // name that fills all cch characters has no terminator and is taken whole.
    memcpy(&c, names.data() + (i * cch + k) * sizeof(WCHAR), sizeof(c));
    if (!c) break;
    text += c;
  }
  return "\"" + Standin_Utf16ToUtf8(text) + "\"";
}

template <class T>
T At(const std::vector<BYTE> &entries, size_t i) {
  // Starts zeroed and stays zero when entry i lies beyond the buffer. An unanswered size list
  // therefore prints as 0 x 0, not as garbage.
  T value{};
  if (entries.size() >= (i + 1) * sizeof(T)) memcpy(&value, entries.data() + i * sizeof(T), sizeof(T));
  return value;
}

// Prints a two-LONG answer, such as the smallest or largest paper extent. The driver writes the
// pair into the zeroed array, and only the return value decides whether it counts as answered.
void PrintExtent(const char *label, Capabilities &caps, WORD index) {
  LONG pair[2] = {};
  DWORD value = caps.Ask(index, pair);
  if (value == kNotAnswered) printf("%s = not answered\n", label);
  else printf("%s = %d x %d\n", label, static_cast<int>(pair[0]), static_cast<int>(pair[1]));
}

}  // namespace

int Cmd_Caps(const std::vector<std::string> &args) {
  // Exactly one argument is required, and it must not be empty or start with '-'. This keeps an
  // option such as --help from being taken for a printer name.
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-')
    return Fail("caps needs one printer name (see tavlin caps --help)");
  PrinterInterface printer;
  std::string error;
  if (!printer.Open(args[0], error)) return Fail(error);
  auto pfn = reinterpret_cast<PFN_DrvDeviceCapabilities>(printer.Proc("DrvDeviceCapabilities", error));
  if (!pfn) return Fail(error);
  Capabilities caps(pfn, printer);
  // The field mask is asked for first as a probe. A driver that cannot answer even that is
  // reported once, instead of every line below reading "not answered".
  if (caps.Ask(DC_FIELDS) == kNotAnswered)
    return Fail("printer '" + Echo(args[0]) + "': the driver answers no capability (is TAVLIN_U.DLL beside the driver?)");

  printf("fields = %s\n", Hex(caps.Ask(DC_FIELDS)).c_str());
  printf("size = %s\n", Number(caps.Ask(DC_SIZE)).c_str());
  printf("extra = %s\n", Number(caps.Ask(DC_EXTRA)).c_str());
  printf("version = %s\n", Hex(caps.Ask(DC_VERSION)).c_str());
  printf("driver = %s\n", Hex(caps.Ask(DC_DRIVER)).c_str());

  std::vector<BYTE> ids, names, sizes;
  // The paper ids, names and sizes are three separate lists that share an index. Only the id count
  // drives the loop below, so a shorter or missing name or size list just yields "" or 0 x 0 for
  // those rows.
  DWORD papers = caps.List(DC_PAPERS, sizeof(WORD), ids);
  caps.List(DC_PAPERNAMES, DC_PAPERNAME_CCH * sizeof(WCHAR), names);
  caps.List(DC_PAPERSIZE, 2 * sizeof(LONG), sizes);
  printf("papers = %s\n", Number(papers).c_str());
  // The kNotAnswered guard is needed because that value as a count would run the loop about four
  // billion times. Paper i's width and length are LONGs 2*i and 2*i+1, so paper 3 uses LONGs 6 and
  // 7.
  for (DWORD i = 0; papers != kNotAnswered && i < papers; ++i)
    printf("  %u %s %d x %d\n", At<WORD>(ids, i), Name(names, i, DC_PAPERNAME_CCH).c_str(),
           static_cast<int>(At<LONG>(sizes, 2 * i)), static_cast<int>(At<LONG>(sizes, 2 * i + 1)));
  PrintExtent("minextent", caps, DC_MINEXTENT);
  PrintExtent("maxextent", caps, DC_MAXEXTENT);

  std::vector<BYTE> bins, binNames;
  DWORD binCount = caps.List(DC_BINS, sizeof(WORD), bins);
  caps.List(DC_BINNAMES, DC_BINNAME_CCH * sizeof(WCHAR), binNames);
  printf("bins = %s\n", Number(binCount).c_str());
  for (DWORD i = 0; binCount != kNotAnswered && i < binCount; ++i)
    printf("  %u %s\n", At<WORD>(bins, i), Name(binNames, i, DC_BINNAME_CCH).c_str());

  std::vector<BYTE> resolutions;
  DWORD resCount = caps.List(DC_ENUMRESOLUTIONS, 2 * sizeof(LONG), resolutions);
  printf("resolutions = %s\n", Number(resCount).c_str());
  for (DWORD i = 0; resCount != kNotAnswered && i < resCount; ++i)
    printf("  %d x %d\n", static_cast<int>(At<LONG>(resolutions, 2 * i)),
           static_cast<int>(At<LONG>(resolutions, 2 * i + 1)));

  std::vector<BYTE> media, mediaNames;
  DWORD mediaCount = caps.List(DC_MEDIATYPES, sizeof(DWORD), media);
  caps.List(DC_MEDIATYPENAMES, DC_MEDIATYPENAME_CCH * sizeof(WCHAR), mediaNames);
  printf("mediatypes = %s\n", Number(mediaCount).c_str());
  for (DWORD i = 0; mediaCount != kNotAnswered && i < mediaCount; ++i)
    printf("  %u %s\n", At<DWORD>(media, i), Name(mediaNames, i, DC_MEDIATYPENAME_CCH).c_str());

  std::vector<BYTE> ready;
  // The names of the media that are ready use the same fixed width as the paper names.
  DWORD readyCount = caps.List(DC_MEDIAREADY, DC_PAPERNAME_CCH * sizeof(WCHAR), ready);
  printf("mediaready = %s\n", Number(readyCount).c_str());
  for (DWORD i = 0; readyCount != kNotAnswered && i < readyCount; ++i)
    printf("  %s\n", Name(ready, i, DC_PAPERNAME_CCH).c_str());

  // A capability answered with one number and no buffer, printed under its label.
  struct Single {
    const char *label;
    WORD index;
  };
  const Single singles[] = {{"duplex", DC_DUPLEX},         {"copies", DC_COPIES},
                            {"collate", DC_COLLATE},       {"orientation", DC_ORIENTATION},
                            {"truetype", DC_TRUETYPE},     {"nup", DC_NUP},
                            {"staple", DC_STAPLE},         {"colordevice", DC_COLORDEVICE},
                            {"printrate", DC_PRINTRATE},   {"printrateunit", DC_PRINTRATEUNIT},
                            {"printrateppm", DC_PRINTRATEPPM}};
  for (const Single &s : singles) printf("%s = %s\n", s.label, Number(caps.Ask(s.index)).c_str());
  return 0;
}
