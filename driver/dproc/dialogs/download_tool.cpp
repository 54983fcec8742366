// Finding and starting the colour-profile download tool; its installation
// check is also exported for the device-dependent library's dialogs.
#include "dialogs/download_tool.h"

#include <string>

#include <win/processthreadsapi.h>
#include <win/wcrt.h>

#include "dialog_helpers.h"
#include "dproc.h"
#include "text_fields.h"
#include "ui_tables.h"

namespace {

constexpr WCHAR kAppPaths[] = u"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

// The configured file name, or the default when the device data gives none.
std::u16string ToolFileName() {
  WCHAR szName[257] = {};
  const char *pszFile = g_UiDeviceSettings.szDLManagerFile;
  const int cbFile = static_cast<int>(strnlen(pszFile, sizeof g_UiDeviceSettings.szDLManagerFile));
  if (cbFile > 0) MultiByteToWideChar(CP_ACP, 0, pszFile, cbFile, szName, 256);
  return szName[0] ? std::u16string(szName) : std::u16string(DLMANAGER_DEFAULT_FILE);
}

}  // namespace

void Dlg_GetDLManagerPath(LPWSTR pszPath) {
  if (!pszPath) return;
  pszPath[0] = 0;
  const std::u16string name = ToolFileName();
  const std::u16string key = kAppPaths + name;
  HKEY hKey = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) return;
  WCHAR szDir[DLMANAGER_PATH_CCH + 1] = {};
  DWORD cb = DLMANAGER_PATH_CCH * sizeof(WCHAR);
  DWORD type = 0;
  if (RegQueryValueExW(hKey, u"Path", nullptr, &type, reinterpret_cast<LPBYTE>(szDir), &cb) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    std::u16string path(szDir, wcsnlen(szDir, DLMANAGER_PATH_CCH));
    if (path.empty() || path.back() != u'\\') path += u'\\';
    path += name;
    // A path that cannot hold the file name is no path to the tool: a
    // shortened one could name another program.
    if (path.size() < DLMANAGER_PATH_CCH) Str_CopyWide(pszPath, DLMANAGER_PATH_CCH, path.c_str());
  }
  RegCloseKey(hKey);
}

int IsInstalledDLManager(void) {
  Ui_EnsureUiLoaded();
  WCHAR szPath[DLMANAGER_PATH_CCH];
  Dlg_GetDLManagerPath(szPath);
  if (!szPath[0]) return 0;
  WIN32_FIND_DATAW found;
  HANDLE hFind = FindFirstFileW(szPath, &found);
  if (hFind == INVALID_HANDLE_VALUE) return 0;
  FindClose(hFind);
  return 1;
}

BOOL Dlg_StartDLManager(void) {
  if (!IsInstalledDLManager()) return FALSE;
  WCHAR szPath[DLMANAGER_PATH_CCH];
  Dlg_GetDLManagerPath(szPath);
  if (!szPath[0]) return FALSE;
  // The program is named on its own, so a blank in its path never lets a
  // program at a shorter prefix run; the command line only repeats it.
  std::u16string commandLine = u"\"" + std::u16string(szPath) + u"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  const BOOL bStarted = CreateProcessW(szPath, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                       &startup, &process);
  if (bStarted) {
    if (process.hThread) CloseHandle(process.hThread);
    if (process.hProcess) CloseHandle(process.hProcess);
  }
  return bStarted;
}

void Dlg_WarnDLManagerNotStarted(HWND hOwner, int nCaption, int nText) {
  WCHAR szCaption[UI_MESSAGE_CCH], szText[UI_MESSAGE_CCH], szShown[2 * UI_MESSAGE_CCH];
  Ui_GetMessageStr(nCaption, szCaption, UI_MESSAGE_CCH);
  Ui_GetMessageStr(nText, szText, UI_MESSAGE_CCH);
  DWORD n = 0;
  for (const WCHAR *p = szText; *p && n + 2 < 2 * UI_MESSAGE_CCH; ++p) {
    if (*p == u'\\' && p[1]) {
      szShown[n++] = u'\n';
      szShown[n++] = u' ';
      ++p;
    } else {
      szShown[n++] = *p;
    }
  }
  szShown[n] = 0;
  MessageBoxW(hOwner, szShown, szCaption, MB_ICONWARNING | MB_OK);
}
