// tavlin record: prints a settings record member by member, as "name = value"
// lines in offset order, under the member names of the settings text.
#include <cstdio>
#include <cstring>
#include <string>

#include <standin/control.h>
#include <standin/strings.h>

#include <climits>
#include <cstdlib>

#include <standin/paths.h>

#include "default_oemdev.h"
#include "devdmode.h"
#include "module_path.h"
#include "user_input.h"
#include "oemdev.h"
#include "oemdev_members.h"
#include "tavlin.h"

namespace {

// Quotes text for one output line: backslash, quote and control characters
// are escaped, everything else is kept as UTF-8.
std::string Quote(const std::string &utf8) {
  // Each byte is looked at alone, so the bytes of a multibyte UTF-8 character (0x80 and up) are
  // copied unchanged. Only the quote, the backslash, bytes below 0x20 and 0x7F are escaped; a tab,
  // for example, becomes \x09.
  std::string out = "\"";
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      // "\x%02X" writes four characters plus the terminator, which fits in eight.
      char esc[8];
      snprintf(esc, sizeof(esc), "\\x%02X", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The value is read at the member's offset inside the record. Only the integer case passes
// cbRecord on, to Rec_GetInteger.
std::string FormatValue(const RecordMember &m, const BYTE *pRecord, size_t cbRecord) {
  const BYTE *p = pRecord + m.dwOffset;
  switch (m.type) {
    case RMT_CHAR: {
      // strnlen stops at cbSize, so a field filled to its end without a terminator still ends
      // there. The bytes are in the ANSI code page (the one --codepage set, if given) and go to
      // UTF-16, then to UTF-8.
      size_t len = strnlen(reinterpret_cast<const char *>(p), m.cbSize);
      return Quote(Standin_Utf16ToUtf8(Standin_AnsiToUtf16(std::string(reinterpret_cast<const char *>(p), len))));
    }
    case RMT_WCHAR: {
      std::u16string text;
      // The units are built from byte pairs, low byte first, instead of being read as char16_t.
      // With an odd cbSize the last byte is skipped. For example, 41 00 42 00 00 00 reads as "AB".
      for (size_t i = 0; i + 1 < m.cbSize; i += 2) {  // the field may sit at an odd offset
        char16_t unit = static_cast<char16_t>(p[i] | p[i + 1] << 8);
        if (unit == 0) break;
        text += unit;
      }
      return Quote(Standin_Utf16ToUtf8(text));
    }
    case RMT_BYTES: {
      std::string hex;
      char pair[3];
      // Two uppercase digits per byte with no separator: the bytes 01 0A FF print as "010AFF".
      // pair holds the two digits and the terminator.
      for (uint32_t i = 0; i < m.cbSize; ++i) {
        snprintf(pair, sizeof(pair), "%02X", p[i]);
        hex += pair;
      }
      return hex;
    }
    default: {
      int64_t value = 0;
      if (!Rec_GetInteger(&m, pRecord, cbRecord, &value)) return "?";
      // Handles are shown unsigned, so an int64 value of -1 prints as 18446744073709551615.
      return m.type == RMT_HANDLE ? std::to_string(static_cast<uint64_t>(value)) : std::to_string(value);
    }
  }
}

// Builds the library defaults (the default settings record and the default
// device-option block) from a device description, as the user-interface
// library does when it starts.
BOOL BuildDefaults(const std::string &xdtPath, std::string *pError) {
  std::u16string path;
  // With no --xdt, the device description beside this program is used. A given POSIX path is
  // checked, resolved by realpath and turned into a Windows path.
  if (xdtPath.empty()) {
    WCHAR szPath[MAX_PATH];
    if (!Mod_GetSiblingPath(nullptr, u"TAVLIN_D.XDT", szPath, MAX_PATH)) {
      *pError = "cannot find this program's folder";
      return FALSE;
    }
    path = szPath;
  } else {
    if (!CheckUserFile(xdtPath, "the device description", *pError)) return FALSE;
    char szReal[PATH_MAX];
    if (!realpath(xdtPath.c_str(), szReal) || !Standin_PosixPathToWin(szReal, path)) {
      *pError = "cannot open " + xdtPath;
      return FALSE;
    }
  }
  XdtFile *pFile = Xdt_Open(path.c_str());
  if (!pFile) {
    *pError = "cannot open " + Standin_Utf16ToUtf8(path);
    return FALSE;
  }
  DeviceModel *pModel = Dev_LoadDeviceModel(pFile);
  // The defaults are built only when a device model loaded. The file is closed and the model freed
  // on both outcomes.
  if (pModel) Ui_BuildDefaultSettings(pFile, pModel, GetModuleHandleW(nullptr));
  Xdt_Close(pFile);
  Dev_FreeDeviceModel(pModel);
  if (!pModel) *pError = "out of memory building the device model";
  return pModel != nullptr;
}

}  // namespace

void PrintRecordMembers(const RecordLayout &layout, const void *pRecord) {
  const BYTE *p = static_cast<const BYTE *>(pRecord);
  // Members print in the layout's own order, one line each.
  for (uint32_t i = 0; i < layout.cMembers; ++i) {
    const RecordMember &m = layout.pMembers[i];
    printf("%s = %s\n", m.szName, FormatValue(m, p, layout.cbRecord).c_str());
  }
}

int Cmd_Record(const std::vector<std::string> &args) {
  std::string name, xdtPath;
  // 0 keeps the current ANSI code page.
  UINT codePage = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--codepage") {
      if (i + 1 >= args.size()) return Fail("--codepage needs 1252 or 932");
      const std::string &cp = args[++i];
      if (cp != "1252" && cp != "932") return Fail("unknown code page '" + cp + "' (1252 or 932)");
      // stoul cannot fail here, because only "1252" and "932" get this far.
      codePage = static_cast<UINT>(std::stoul(cp));
    } else if (args[i] == "--xdt") {
      if (i + 1 >= args.size()) return Fail("--xdt needs a device-description file");
      xdtPath = args[++i];
    } else if (!args[i].empty() && args[i][0] == '-') {
      return Fail("unknown option '" + args[i] + "' (see tavlin record --help)");
    } else if (name.empty()) {
      name = args[i];
    } else {
      return Fail("one record name only (see tavlin record --help)");
    }
  }
  if (name.empty()) return Fail("a record name is required: OEMDEV, DevDMode or DevOption");
  const RecordLayout *pLayout = Rec_FindLayout(name.c_str());
  if (!pLayout) return Fail("unknown record '" + name + "' (OEMDEV, DevDMode or DevOption)");
  // The code page is set before the defaults are built and printed, so the ANSI texts of RMT_CHAR
  // members convert through it.
  if (codePage && !Standin_SetAnsiCodePage(codePage)) return Fail("cannot use code page " + std::to_string(codePage));
  std::string error;
  if (!BuildDefaults(xdtPath, &error)) return Fail(error);

  // The layout found by name picks the record. OEMDEV and DevOption use the defaults just built;
  // DevDMode is a fresh local record reset first.
  if (pLayout == &g_OemDevLayout) {
    PrintRecordMembers(*pLayout, &g_DefaultOemDev);
  } else if (pLayout == &g_DevOptionLayout) {
    PrintRecordMembers(*pLayout, &g_DefaultDevOption);
  } else {
    DevDMode devDMode;
    Dom_ResetDevDMode(&devDMode);
    PrintRecordMembers(*pLayout, &devDMode);
  }
  return 0;
}
