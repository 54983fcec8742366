// The settings-transfer result texts of section "DDVRN_ErrMsg", loaded with
// the device data and freed at detach; SPRINST_GetErrorMsg hands them out.
#include <algorithm>
#include <cstring>
#include <string>

#include "dproc.h"
#include "section_loaders.h"
#include "settings_file/settings_text.h"
#include "settings_file/settings_transfer.h"
#include "xdt_sections.h"

namespace {

struct MessageRow {
  const char *pszKey;
  char *pszText;  // SPRINST_MESSAGE_SIZE bytes, or null
};

MessageRow g_SprinstMessageTable[SPRINST_MESSAGE_ROWS] = {
    {"ERMSG_00", nullptr}, {"ERMSG_01", nullptr}, {"ERMSG_02", nullptr}, {"ERMSG_03", nullptr},
    {"ERMSG_04", nullptr}, {"ERMSG_05", nullptr}, {"ERMSG_06", nullptr}, {"ERMSG_07", nullptr},
    {"ERMSG_08", nullptr}, {"ERMSG_09", nullptr}, {"ERMSG_10", nullptr}, {"ERMSG_11", nullptr},
    {"ERMSG_12", nullptr}, {"ERMSG_13", nullptr}, {"ERMSG_14", nullptr}, {"ERMSG_XX", nullptr},
};

#define SPRINST_MAX_KEY 127

thread_local std::u16string t_notes;  // sentences, each after a blank

} // namespace

void Sprinst_ClearNotes() { t_notes.clear(); }

void Sprinst_AddNote(LPCWSTR pszText) {
  if (!pszText || !pszText[0]) return;
  // A sentence: its first letter a capital, a full stop at its end.
  std::u16string sentence(pszText);
  if (sentence[0] >= u'a' && sentence[0] <= u'z') sentence[0] = static_cast<char16_t>(sentence[0] - u'a' + u'A');
  if (sentence.back() != u'.') sentence += u'.';
  t_notes += u" " + sentence;
}

void Sprinst_LoadErrorMessages(XdtFile *pFile) {
  if (!pFile) return;
  Ui_ForEachItem(
      pFile, "DDVRN_ErrMsg",
      [](LPCSTR pszKey, DWORD dwText, void *p) {
        XdtFile *pXdt = static_cast<XdtFile *>(p);
        if (strlen(pszKey) > SPRINST_MAX_KEY) return;
        for (MessageRow &row : g_SprinstMessageTable) {
          if (row.pszText || !Xdt_NameEquals(row.pszKey, pszKey)) continue;
          WCHAR szWide[XDT_STRING_BUFFER] = {};
          Xdt_ReadTextField(pXdt, dwText, szWide, XDT_STRING_BUFFER);
          char szNarrow[XDT_STRING_BUFFER * 2] = {};
          if (WideCharToMultiByte(CP_ACP, 0, szWide, -1, szNarrow, sizeof szNarrow, nullptr, nullptr) <= 0) continue;
          row.pszText = static_cast<char *>(LocalAlloc(LPTR, SPRINST_MESSAGE_SIZE));
          if (!row.pszText) return;
          memcpy(row.pszText, szNarrow, std::min<size_t>(strlen(szNarrow), SPRINST_MESSAGE_SIZE - 1));
        }
      },
      pFile);
}

void Sprinst_FreeErrorMessages() {
  for (MessageRow &row : g_SprinstMessageTable) {
    if (row.pszText) LocalFree(row.pszText);
    row.pszText = nullptr;
  }
}

LPCSTR SPRINST_GetErrorMsg(DWORD dwResult) {
  Ui_EnsureUiLoaded();
  const int32_t nCode = static_cast<int32_t>(dwResult);
  // A refused settings file: the text, then what was wrong with the file
  // the last transfer of this thread refused. A file refused for its version
  // that lacks what gives the version is one that cannot be read.
  if ((nCode == SPRINST_E_READ_FILE || nCode == SPRINST_E_VERSION) && Stx_FileProblem()[0] &&
      g_SprinstMessageTable[SPRINST_E_READ_FILE].pszText) {
    thread_local std::string t_text;
    t_text = std::string(g_SprinstMessageTable[SPRINST_E_READ_FILE].pszText) + " " + Stx_FileProblem();
    return t_text.c_str();
  }
  // A transfer that succeeded: the text, then what it left out.
  if (nCode == SPRINST_OK && !t_notes.empty()) {
    thread_local std::string t_text;
    const char *pszText = g_SprinstMessageTable[nCode].pszText;
    const int cb = WideCharToMultiByte(CP_ACP, 0, t_notes.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string notes(cb > 0 ? static_cast<size_t>(cb) : 1, '\0');
    if (cb > 0) WideCharToMultiByte(CP_ACP, 0, t_notes.c_str(), -1, notes.data(), cb, nullptr, nullptr);
    notes.resize(strlen(notes.c_str()));
    t_text = pszText ? pszText + notes : notes.substr(notes.empty() ? 0 : 1);
    return t_text.c_str();
  }
  if (nCode >= 0 && nCode <= SPRINST_LAST_CODE && g_SprinstMessageTable[nCode].pszText)
    return g_SprinstMessageTable[nCode].pszText;
  if (g_SprinstMessageTable[SPRINST_MESSAGE_ROWS - 1].pszText) return g_SprinstMessageTable[SPRINST_MESSAGE_ROWS - 1].pszText;
  return "";
}
