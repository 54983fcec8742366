// A check of a PJL job header written for a job whose names hold hostile
// text: against the header of the same job with plain names, it must hold
// the same lines in the same order, and a line may differ only in the value
// of a named text field, which stays within its length and holds no quote,
// no control character and only well-formed UTF-8; the line of a field whose
// empty value leaves it out may be missing.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct PjlTextField {
  const char *pszPrefix;  // the line up to its value, e.g. "@PJL SET JOBNAME=\""
  size_t cbMax;           // the field's length in bytes
  bool bOmit;             // the line is left out when its value is empty
};

// The lines of a header, each without its CR LF; text after the last CR LF
// is a line of its own.
inline std::vector<std::string> PjlHeader_Lines(const std::string &header) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < header.size()) {
    const size_t end = header.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(header.substr(at));
      break;
    }
    lines.push_back(header.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Empty when the value could stand in a quoted PJL text of cbMax bytes, else
// what is wrong with it.
inline std::string PjlHeader_CheckValue(const std::string &value, size_t cbMax) {
  if (value.size() > cbMax) return "longer than " + std::to_string(cbMax) + " bytes";
  for (size_t i = 0; i < value.size();) {
    const unsigned char b = static_cast<unsigned char>(value[i]);
    if (b < 0x20 || b == 0x7F) return "control character at " + std::to_string(i);
    if (b == '"') return "quote at " + std::to_string(i);
    if (b < 0x80) {
      ++i;
      continue;
    }
    const size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > value.size()) return "malformed UTF-8 at " + std::to_string(i);
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(value[i + k]) & 0xC0) != 0x80) return "malformed UTF-8 at " + std::to_string(i);
    const unsigned char second = static_cast<unsigned char>(value[i + 1]);
    if ((b == 0xE0 && second < 0xA0) || (b == 0xED && second >= 0xA0) || (b == 0xF0 && second < 0x90) ||
        (b == 0xF4 && second >= 0x90))
      return "malformed UTF-8 at " + std::to_string(i);
    if (b == 0xC2 && second < 0xA0) return "C1 control character at " + std::to_string(i);
    i += n;
  }
  return {};
}

// Empty when the header written for hostile names keeps to the clean
// header's lines, else what differs.
inline std::string PjlHeader_CheckAgainstClean(const std::string &clean, const std::string &hostile,
                                               const std::vector<PjlTextField> &fields) {
  const std::vector<std::string> a = PjlHeader_Lines(clean), b = PjlHeader_Lines(hostile);
  size_t j = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (j < b.size() && a[i] == b[j]) {
      ++j;
      continue;
    }
    const PjlTextField *pField = nullptr;
    for (const PjlTextField &f : fields)
      if (a[i].rfind(f.pszPrefix, 0) == 0) pField = &f;
    if (pField == nullptr)
      return "line " + std::to_string(j) + " is not the clean job's \"" + a[i] + "\": " + (j < b.size() ? b[j] : "");
    const std::string prefix = pField->pszPrefix;
    if (j >= b.size() || b[j].rfind(prefix, 0) != 0) {
      if (pField->bOmit) continue;
      return "line " + std::to_string(j) + " is not a line of " + prefix + ": " + (j < b.size() ? b[j] : "");
    }
    if (b[j].size() < prefix.size() + 1 || b[j].back() != '"') return "line " + std::to_string(j) + " lost its form: " + b[j];
    const std::string value = b[j].substr(prefix.size(), b[j].size() - prefix.size() - 1);
    const std::string fault = PjlHeader_CheckValue(value, pField->cbMax);
    if (!fault.empty()) return "line " + std::to_string(j) + ": " + fault;
    ++j;
  }
  if (j != b.size()) return "line " + std::to_string(j) + " added: " + b[j];
  return {};
}
