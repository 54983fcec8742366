// tavlin settings: a printer's settings exported to a settings file, a file
// imported into the printer's defaults or stored as its administrator
// defaults, personal information imported; each through a printer device
// context's escape, as an application does.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <standin/control.h>
#include <standin/paths.h>
#include <standin/strings.h>
#include <win/windows.h>
#include <win/wingdi.h>

#include "escape_codes.h"
#include "tavlin.h"
#include "user_input.h"

namespace {

struct Action {
  const char *name;
  int nEscape;
};
const Action kActions[] = {
    {"export", ESC_SPRINST_SETTINGEXPORT},
    {"import", ESC_SPRINST_SETTINGIMPORT},
    {"default", ESC_SPRINST_DEFAULTSETTING},
    {"personal", ESC_SPRINST_PERSONALINFOIMPORT},
};

// A text in the ANSI code page; false when it does not convert.
bool ToAnsi(const std::u16string &text, std::string *pOut) {
  BOOL bDefault = FALSE;
  const int cb = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, &bDefault);
  if (cb <= 0 || bDefault) return false;
  pOut->assign(static_cast<size_t>(cb), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, pOut->data(), cb, nullptr, nullptr);
  pOut->resize(static_cast<size_t>(cb) - 1);
  return true;
}

// The driver's text of a result (escape 10004), as UTF-8.
std::string ResultText(HDC hdc, DWORD dwResult) {
  char szText[2048] = {};
  ExtEscape(hdc, ESC_SPRINST_GETERRORMSG, sizeof dwResult, reinterpret_cast<LPCSTR>(&dwResult), sizeof szText - 1,
            szText);
  // The driver's text is in the ANSI code page.
  WCHAR wide[2048] = {};
  MultiByteToWideChar(CP_ACP, 0, szText, -1, wide, 2048);
  return Standin_Utf16ToUtf8(wide);
}

}  // namespace

int Cmd_Settings(const std::vector<std::string> &args) {
  const char *kUsage = "usage: tavlin settings export|import|default|personal NAME FILE [--as-user]";
  std::vector<std::string> plain;
  bool asUser = false;
  for (const std::string &a : args) {
    if (a == "--as-user") asUser = true;
    else if (!a.empty() && a[0] == '-') return Fail("unexpected argument '" + a + "' (see tavlin settings --help)");
    else plain.push_back(a);
  }
  if (plain.size() != 3 || plain[1].empty() || plain[2].empty()) return Fail(kUsage);
  const Action *pAction = nullptr;
  for (const Action &a : kActions)
    if (plain[0] == a.name) pAction = &a;
  if (!pAction) return Fail(kUsage);

  // The file is read (or, for an export, replaced) by the driver: a path that
  // is no regular file (a named pipe would keep it waiting) is refused here.
  std::string error;
  if (pAction->nEscape != ESC_SPRINST_SETTINGEXPORT) {
    if (!CheckUserFile(plain[2], "the settings file", error)) return Fail(error);
  } else {
    std::error_code ecType;
    const auto type = std::filesystem::symlink_status(plain[2], ecType).type();
    if (!ecType && type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::regular &&
        !CheckUserFile(plain[2], "the settings file", error))
      return Fail(error);
  }

  std::error_code ec;
  const std::string posix = std::filesystem::absolute(plain[2], ec).lexically_normal().string();
  std::u16string winPath;
  if (ec || !Standin_PosixPathToWin(posix.c_str(), winPath)) return Fail("file '" + plain[2] + "': not a usable path");
  std::string ansiPath, ansiPrinter;
  if (!ToAnsi(winPath, &ansiPath)) return Fail("file '" + plain[2] + "': its path has characters the code page lacks");
  const std::u16string printerName = Standin_Utf8ToUtf16(plain[1]);
  if (!ToAnsi(printerName, &ansiPrinter)) return Fail("printer '" + Echo(plain[1]) + "': its name has characters the code page lacks");
  if (ansiPath.size() >= SPRINST_FIELD_SIZE || ansiPrinter.size() >= SPRINST_FIELD_SIZE)
    return Fail("the printer name or path is too long");

  Standin_SetAdministrator(asUser ? FALSE : TRUE);
  HDC hdc = CreateDCW(nullptr, printerName.c_str(), nullptr, nullptr);
  if (!hdc) return Fail("printer '" + Echo(plain[1]) + "': no device context (error " + std::to_string(GetLastError()) + ")");

  // The text of a success, to tell from it one that says what was left out.
  const std::string success = ResultText(hdc, 0);
  std::vector<char> block(SPRINST_BLOCK_SIZE, 0);
  memcpy(block.data() + SPRINST_PATH_OFFSET, ansiPath.data(), ansiPath.size());
  memcpy(block.data() + SPRINST_PRINTER_OFFSET, ansiPrinter.data(), ansiPrinter.size());
  DWORD dwResult = 0;
  const int nOk = ExtEscape(hdc, pAction->nEscape, SPRINST_BLOCK_SIZE, block.data(), sizeof dwResult,
                            reinterpret_cast<LPSTR>(&dwResult));
  if (nOk <= 0) {
    DeleteDC(hdc);
    return Fail("the printer's driver does not take settings files");
  }
  const std::string text = ResultText(hdc, dwResult);
  DeleteDC(hdc);
  if (dwResult == 0) {
    // Done, with what was left out (a form file whose header is damaged)
    // told in one line.
    if (text != success) fprintf(stderr, "tavlin: %s\n", Echo("settings " + plain[0] + ": " + text, kLineMax).c_str());
    return 0;
  }
  return Fail("settings " + plain[0] + " failed with " + std::to_string(dwResult) + ": " + text);
}
