// The preset dialogs on the shipped templates over a sheet's presets: Edit
// Easy Set's rights, greyed fixed presets, remaining capacity and special
// hint, Cancel after changes, the import's refusals and version question,
// export then import, the shipped preset files, the Save dialog's stores and
// names, and the Option dialog's "Sharing too." for a user.
#include <gtest/gtest.h>

#include <standin/control.h>
#include <standin/ui_common.h>
#include <standin/ui_script.h>
#include <win/commctrl.h>
#include <win/commdlg.h>
#include <win/windows.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <list>
#include <string>
#include <vector>

#include "dialog_helpers.h"
#include "hints.h"
#include "presets/preset_dialogs.h"
#include "presets/preset_store.h"
#include "text_fields.h"
#include "ui_fixture.h"
#include "ui_tables.h"
#include "user_key.h"

namespace {

constexpr char16_t kPrinter[] = u"Office";
constexpr int kList = 1907, kUp = 1908, kDown = 1909, kDelete = 1910, kImport = 1911, kExport = 1912, kName = 1901,
              kIconBox = 1902, kSharing = 1904, kComment = 1906, kOption = 1913, kCapacity = 1918, kHintText = 1016,
              kSaveSharing = 1904;

std::string U8(const std::u16string &s) { return std::string(s.begin(), s.end()); }

template <size_t N>
std::u16string Field(const WCHAR (&field)[N]) {
  WCHAR sz[N + 1] = {};
  memcpy(sz, field, sizeof field);
  return sz;
}

// A preset's store, name and flags: "p:Name" / "s:Name" / "d:Name", with
// " fixed", " icon", " mask=..." when set.
std::string Describe(const PresetNode *p) {
  std::string s = std::string(p->bDefault ? "d:" : p->bPrivate ? "p:" : "s:") + U8(Field(p->Header.szName));
  if (p->Header.nFixed) s += " fixed";
  if (p->Header.nIconShown) s += " icon";
  BYTE mask[8];
  memcpy(mask, p->Header.RestoreMask, sizeof mask);
  std::string bytes;
  for (BYTE b : mask) bytes += char('0' + (b ? 1 : 0));
  if (bytes != "00000000") s += " mask=" + bytes;
  return s;
}

std::string Describe(const PresetList *pList) {
  std::string s;
  for (const PresetNode *p = pList ? pList->pFirst : nullptr; p; p = p->pNext)
    s += (s.empty() ? "" : ",") + Describe(p) + (p == pList->pCurrent ? " current" : "");
  return s;
}

// The same without the current preset's mark.
std::string Names(const PresetList *pList) {
  std::string s = Describe(pList);
  for (size_t at; (at = s.find(" current")) != std::string::npos;) s.erase(at, 8);
  return s;
}

class PresetDialogTest : public UiModuleTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SetUpForDialogs());
    Standin_UiReset();
    Hint_AllocHintLists();  // as the library's start-up makes them
    Standin_SetAdministrator(TRUE);
    PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &hAdmin_, &all));
    // The printer as its administrator left it: no factory presets yet.
    DeletePrinterDataW(hAdmin_, const_cast<LPWSTR>(ES_INSTALLED_VALUE));
    PresetList *pNone = Es_NewPresetList();
    ASSERT_EQ(Es_SaveSharedPresets(pNone, hAdmin_), 1);
    Es_DestroyPresetList(pNone);
    OpenSheet(hPrinter_);
    Es_LoadSheetStores(sheet_->page());
  }
  void TearDown() override {
    if (sheet_) Es_FreeSheetStores(sheet_->page());
    if (hAdmin_) ClosePrinter(hAdmin_);
    Standin_UiReset();
    Hint_FreeHintLists();
    Ui_FreeMessageTables();
    UiModuleTest::TearDown();
  }

  OEMDEV &Rec() { return sheet_->record(); }
  PageWorkArea &Area() { return sheet_->workArea(); }

  // A preset of the sheet's settings.
  PresetNode *Preset(const char16_t *name, int nFixed = 0, std::initializer_list<int> groups = {}) {
    BYTE mask[8] = {};
    for (int g : groups) mask[g] = 1;
    return Es_BuildPresetFromSettings(name, u"", mask, nFixed, 0, 0, hPrinter_, &Rec(), sheet_->page());
  }
  // The stores written with these presets (a name starting with '!' is a
  // factory preset), then the sheet's list loaded from them as the preset
  // control loads it.
  void Stores(std::initializer_list<const char16_t *> shared, std::initializer_list<const char16_t *> priv) {
    PresetList *pList = Es_NewPresetList();
    for (const char16_t *n : shared) {
      const bool factory = n[0] == u'!';
      PresetNode *p = Preset(factory ? n + 1 : n, factory ? 1 : 0);
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(Es_AppendPreset(pList, p, 0), 1);
    }
    for (const char16_t *n : priv) {
      PresetNode *p = Preset(n);
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(Es_AppendPreset(pList, p, 1), 1);
    }
    ASSERT_EQ(Es_SaveSharedPresets(pList, hAdmin_), 1);
    ASSERT_EQ(Es_SavePrivatePresets(pList, CompanyName, kPrinter, kSettingsDriver), 1);
    Es_DestroyPresetList(pList);
    LoadList();
  }
  void LoadList() {
    if (Area().pPresetList) Es_DestroyPresetList(Area().pPresetList);
    Area().pPresetList = Es_LoadPresetList(sheet_->page());
    ASSERT_NE(+Area().pPresetList, nullptr);
  }
  // What the three stores hold now.
  std::string StoresNow() {
    PresetList *pList = Es_NewPresetList();
    Es_LoadSharedPresets(hAdmin_, pList);
    Es_LoadPrivatePresets(CompanyName, kPrinter, kSettingsDriver, pList);
    std::string s = Describe(pList);
    Es_DestroyPresetList(pList);
    PresetOrderTable order;
    Es_LoadPresetOrder(CompanyName, kPrinter, kSettingsDriver, &order);
    s += " order";
    for (int i = 0; i < order.nCount; ++i) s += " " + std::to_string(order.Entries[i].bPrivate) + "," + U8(order.Entries[i].szName);
    return s;
  }

  INT_PTR Run(int nTemplate, DLGPROC pfn, std::vector<UI_ACTION> script, LPARAM lParam = 0) {
    EXPECT_TRUE(Standin_UiSetDialogScript(nTemplate, script.data(), UINT(script.size())));
    return MyDialogBox(templates_, nullptr, nTemplate, pfn, lParam ? lParam : reinterpret_cast<LPARAM>(sheet_->page()));
  }
  INT_PTR RunEdit(std::vector<UI_ACTION> script) {
    return Run(DLG_TEMPLATE_EDIT_EASY_SET, Es_EditDlgProc, std::move(script));
  }
  UI_ACTION Check(std::function<void(HWND)> fn) {
    checks_.push_back(std::move(fn));
    return UiCallback([](HWND h, void *p) { (*static_cast<std::function<void(HWND)> *>(p))(h); }, &checks_.back());
  }
  UI_ACTION Set(int nId, const char16_t *text) {
    return Check([nId, text](HWND h) { SetDlgItemTextW(h, nId, text); });
  }
  // The steps of the next file dialog, registered when the script gets here.
  UI_ACTION FileSteps(std::vector<UI_FILE_STEP> steps) {
    return Check([steps](HWND) { ASSERT_TRUE(Standin_UiSetFileDialogScript(steps.data(), UINT(steps.size()))); });
  }
  // A file dialog step typing into the name field of template 169.
  UI_FILE_STEP TypeName(const char16_t *name) {
    fileChecks_.push_back([name](HWND hFileDlg) {
      for (HWND h = GetWindow(hFileDlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (GetDlgItem(h, kName)) SetDlgItemTextW(h, kName, name);
    });
    return UiFileCallback([](HWND h, void *p) { (*static_cast<std::function<void(HWND)> *>(p))(h); },
                          &fileChecks_.back());
  }

  static bool Enabled(HWND h, int nId) { return IsWindowEnabled(GetDlgItem(h, nId)) != FALSE; }
  static std::u16string Text(HWND h, int nId) {
    WCHAR sz[1024] = {};
    GetDlgItemTextW(h, nId, sz, 1024);
    return sz;
  }
  // The hint area's text while the area is shown (it is moved to nothing
  // when it has no hint).
  static std::u16string ShownHint(HWND h) {
    RECT rc = {};
    GetWindowRect(GetDlgItem(h, kHintText), &rc);
    return rc.right > rc.left && rc.bottom > rc.top ? Text(h, kHintText) : u"";
  }
  static int Count(HWND h) { return int(SendDlgItemMessageW(h, kList, LB_GETCOUNT, 0, 0)); }
  static const PresetEditItem *ItemAt(HWND h, int n) {
    return reinterpret_cast<const PresetEditItem *>(SendDlgItemMessageW(h, kList, LB_GETITEMDATA, WPARAM(n), 0));
  }
  // The items of the Edit dialog's list.
  static std::string Items(HWND h) {
    std::string s;
    for (int i = 0; i < Count(h); ++i) s += (s.empty() ? "" : ",") + Describe(ItemAt(h, i)->pNode);
    return s;
  }
  static std::u16string Hint(int nEntry) {
    WCHAR sz[512] = {};
    Ui_CopyMessageEntry(MSG_HINT, nEntry, sz, 512);
    return sz;
  }
  // The message boxes shown since box nFrom: their texts.
  static std::vector<std::u16string> Boxes(int nFrom) {
    std::vector<std::u16string> texts;
    for (int i = nFrom; i < Standin_UiMessageBoxCount(); ++i) {
      UI_MESSAGEBOX_RECORD box = {};
      if (Standin_UiGetMessageBox(i, &box)) texts.push_back(box.text);
    }
    return texts;
  }
  // A preset file as another driver, version or language may have written it.
  // With a text of its own, the file is that text alone.
  struct FileHeader {
    std::string name = "Imported", model = "ZT7210 PCL XL", version = "1.2.6", versionnum = "1",
                system = "Windows NT x64", language = "EN-US", text;
  };
  std::u16string PresetFile(const std::string &file, const FileHeader &h) {
    const std::string path = HomeDir() + "/" + file;
    if (!h.text.empty()) {
      std::ofstream(path, std::ios::binary) << h.text;
      return TestWinPath(path);
    }
    std::ofstream(path, std::ios::binary)
        << "\xEF\xBB\xBF[DriverInfo]\r\nmodel=\"" << h.model << "\"\r\nversion=\"" << h.version
        << "\"\r\nversionnum=" << h.versionnum << "\r\nsystem=\"" << h.system << "\"\r\nlanguage=\"" << h.language
        << "\"\r\n\r\n[EasySetName]\r\nname=\"" << h.name << "\"\r\ncomment=\"From a file\"\r\n\r\n[OEMDEV]\r\nnCopies=3\r\n";
    return TestWinPath(path);
  }

  HANDLE hAdmin_ = nullptr;
  std::list<std::function<void(HWND)>> checks_, fileChecks_;
};

// ---- Edit Easy Set

// Who may change which preset: the default preset and factory presets are
// greyed for everybody (but move), shared presets for a user; the Sharing
// box needs an administrator; the special hint names the reason.
TEST_F(PresetDialogTest, TheEditDialogGreysWhatTheUserMayNotChangeAndSaysWhy) {
  ASSERT_NO_FATAL_FAILURE(Stores({u"!Factory", u"Team"}, {u"Mine"}));
  ASSERT_EQ(Describe(Area().pPresetList).substr(0, 2), "d:");
  struct Case {
    bool admin;
    int item;  // 0 default, 1 Factory, 2 Team, 3 Mine
    bool editable, sharing;
    int hint;  // the rights line of the hint area, 0 none
  } cases[] = {
      {true, 0, false, false, 33},  {true, 1, false, false, 33}, {true, 2, true, true, 0},
      {true, 3, true, true, 0},     {false, 0, false, false, 34}, {false, 1, false, false, 34},
      {false, 2, false, false, 34}, {false, 3, true, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.admin ? "administrator" : "user") + ", item " + std::to_string(c.item));
    Standin_SetAdministrator(c.admin ? TRUE : FALSE);
    const INT_PTR r = RunEdit({UiChooseMouse(kList, c.item), Check([&](HWND h) {
                                 ASSERT_EQ(int(SendDlgItemMessageW(h, kList, LB_GETCURSEL, 0, 0)), c.item);
                                 for (int nId : {kName, kComment, kIconBox, kDelete, kOption})
                                   EXPECT_EQ(Enabled(h, nId), c.editable) << nId;
                                 EXPECT_EQ(Enabled(h, kSharing), c.sharing);
                                 // Every preset moves, whoever may change it.
                                 EXPECT_EQ(Enabled(h, kUp), c.item > 0);
                                 EXPECT_EQ(Enabled(h, kDown), c.item < 3);
                                 const std::u16string hint = ShownHint(h);
                                 for (int n : {33, 34})
                                   EXPECT_EQ(hint.find(Hint(n)) != std::u16string::npos, n == c.hint)
                                       << n << ": " << U8(hint);
                                 EXPECT_EQ(hint.find(Hint(35)), std::u16string::npos);
                               }),
                               UiClick(IDCANCEL)});
    EXPECT_EQ(r, 2);
  }
  // An emptied name adds its own line, takes OK and the list away, and
  // keeps the item selected when another one is clicked.
  Standin_SetAdministrator(TRUE);
  const INT_PTR r = RunEdit({UiChooseMouse(kList, 3), Set(kName, u""), Check([&](HWND h) {
                               EXPECT_NE(ShownHint(h).find(Hint(35)), std::u16string::npos);
                               EXPECT_FALSE(Enabled(h, IDOK));
                               EXPECT_FALSE(Enabled(h, kList));
                               // The list comes back for the click below, as a user's
                               // click on the list would find it.
                               EnableWindow(GetDlgItem(h, kList), TRUE);
                             }),
                             UiChooseMouse(kList, 2), Check([&](HWND h) {
                               EXPECT_EQ(int(SendDlgItemMessageW(h, kList, LB_GETCURSEL, 0, 0)), 3);
                               EXPECT_EQ(GetFocus(), GetDlgItem(h, kName));
                               EXPECT_EQ(Count(h), 4);
                             }),
                             UiClick(IDCANCEL)});
  EXPECT_EQ(r, 2);
}

// The remaining capacity: 50 less every item for an administrator, 20 less
// the private items for a user; "Import..." needs room for a private preset.
TEST_F(PresetDialogTest, TheRemainingCapacityCountsWhatTheUserMayAdd) {
  struct Case {
    bool admin;
    int nShared, nPrivate;
    const char16_t *capacity;
    bool import;
  } cases[] = {
      {true, 5, 3, u"Remaining: 41", true},
      {false, 5, 3, u"Remaining: 17", true},
      {true, 0, 0, u"Remaining: 49", true},
      {false, 1, 20, u"Remaining: 0", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(U8(c.capacity) + (c.admin ? " administrator" : " user"));
    Standin_SetAdministrator(TRUE);
    std::vector<std::u16string> shared, priv;
    for (int i = 0; i < c.nShared; ++i) shared.push_back(u"S" + std::u16string(1, char16_t(u'A' + i)));
    for (int i = 0; i < c.nPrivate; ++i) priv.push_back(u"P" + std::u16string(1, char16_t(u'A' + i)));
    PresetList *pList = Es_NewPresetList();
    PresetNode *pModel = Preset(u"Model");
    ASSERT_NE(pModel, nullptr);
    for (size_t i = 0; i < shared.size() + priv.size(); ++i) {
      PresetNode *p = Es_ClonePreset(pModel);
      const std::u16string &name = i < shared.size() ? shared[i] : priv[i - shared.size()];
      Str_CopyWide(p->Header.szName, ES_NAME_CCH, name.c_str());
      ASSERT_EQ(Es_AppendPreset(pList, p, i < shared.size() ? 0 : 1), 1);
    }
    Es_FreePresetNode(pModel);
    ASSERT_EQ(Es_SaveSharedPresets(pList, hAdmin_), 1);
    ASSERT_EQ(Es_SavePrivatePresets(pList, CompanyName, kPrinter, kSettingsDriver), 1);
    Es_DestroyPresetList(pList);
    ASSERT_NO_FATAL_FAILURE(LoadList());
    Standin_SetAdministrator(c.admin ? TRUE : FALSE);
    const INT_PTR r = RunEdit({Check([&](HWND h) {
                                 EXPECT_EQ(Count(h), 1 + c.nShared + c.nPrivate);
                                 EXPECT_EQ(Text(h, kCapacity), c.capacity);
                                 EXPECT_EQ(Enabled(h, kImport), c.import);
                               }),
                               UiClick(IDCANCEL)});
    EXPECT_EQ(r, 2);
  }
}

// Deleting, moving, importing and renaming, then Cancel: the stores, the
// sheet's list and its settings are as before; the same steps with OK
// change them.
TEST_F(PresetDialogTest, CancelAfterChangesWritesNothingAndOkWritesThemAll) {
  ASSERT_NO_FATAL_FAILURE(Stores({u"Team"}, {u"Mine", u"Other"}));
  const std::u16string file = PresetFile("IMPORT.VQS", {});
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    const std::string stores = StoresNow(), list = Describe(Area().pPresetList);
    ASSERT_EQ(Names(Area().pPresetList), "d:Default fixed,s:Team,p:Mine,p:Other");
    const bool defaultCurrent = list.find("d:Default fixed current") != std::string::npos;
    const OEMDEV before = Rec();
    Standin_UiAnswerMessageBox(nullptr, u"Mine", IDYES, nullptr, nullptr);
    const INT_PTR r = RunEdit({
        UiChooseMouse(kList, 2),  // Mine
        UiClick(kDelete),
        UiChooseMouse(kList, 1),  // Team
        UiClick(kDown),
        FileSteps({UiFileSelect(file.c_str()), UiFileOk()}),
        UiClick(kImport),
        Set(kName, u"Renamed"),
        Check([&](HWND h) { EXPECT_EQ(Items(h), "d:Default fixed,p:Other,s:Team,p:Renamed"); }),
        UiClick(ok ? IDOK : IDCANCEL),
    });
    EXPECT_EQ(r, ok ? 1 : 2);
    EXPECT_EQ(memcmp(&before, &Rec(), sizeof(OEMDEV)), 0) << "the previews' changes are undone";
    if (!ok) {
      EXPECT_EQ(StoresNow(), stores);
      EXPECT_EQ(Describe(Area().pPresetList), list);
    } else {
      EXPECT_EQ(StoresNow(), "s:Team,p:Other,p:Renamed order 0,Default 1,Other 0,Team 1,Renamed");
      // The preset that was current stays so.
      EXPECT_EQ(Describe(Area().pPresetList),
                std::string("d:Default fixed") + (defaultCurrent ? " current" : "") + ",p:Other,s:Team,p:Renamed");
    }
  }
}

// ---- import and export

// Each refusal of a preset file keeps the file dialog open with its message
// and adds nothing; another driver version asks, and Yes imports it.
TEST_F(PresetDialogTest, AnImportIsRefusedWithTheMessageOfItsFaultOrAsked) {
  ASSERT_NO_FATAL_FAILURE(Stores({u"Team"}, {u"Mine"}));
  auto with = [](std::function<void(FileHeader &)> change) {
    FileHeader h;
    change(h);
    return h;
  };
  struct Case {
    const char *name;
    FileHeader header;
    const char16_t *typed;     // typed over the file's name, or null
    const char16_t *message;   // the text of the box shown, or null
    int answer;                // the answer to it
    bool imported;
  } cases[] = {
      {"another language", with([](FileHeader &h) { h.language = "DE-DE"; }), nullptr,
       u"The file is not an Easy Set file of this printer, or it cannot be read.", IDOK, false},
      {"no language", with([](FileHeader &h) { h.language = ""; }), nullptr,
       u"The file is not an Easy Set file of this printer, or it cannot be read.", IDOK, false},
      {"another format version", with([](FileHeader &h) { h.versionnum = "2"; }), nullptr,
       u"The file is not an Easy Set file of this printer, or it cannot be read.", IDOK, false},
      {"no name", with([](FileHeader &h) { h.name = ""; }), nullptr, u"Enter a name for the Easy Set.", IDOK, false},
      {"no name, one typed", with([](FileHeader &h) { h.name = ""; }), u"Typed", nullptr, 0, true},
      // A text without the preset's sections has no name to ask for.
      {"a settings text without the preset's sections",
       with([](FileHeader &h) { h.text = "\xEF\xBB\xBF[OEMDEV]\r\nnCopies=3\r\n"; }), nullptr,
       u"The file is not an Easy Set file of this printer, or it cannot be read.", IDOK, false},
      {"a plain text", with([](FileHeader &h) { h.text = "Meeting notes\r\nBring the handouts.\r\n"; }), nullptr,
       u"The file is not an Easy Set file of this printer, or it cannot be read.", IDOK, false},
      {"a private preset's name", with([](FileHeader &h) { h.name = "Mine"; }), nullptr,
       u"A private Easy Set of this name exists.\r\nEnter another name.", IDOK, false},
      {"a shared preset's name", with([](FileHeader &h) { h.name = "Team"; }), nullptr, nullptr, 0, true},
      {"another model", with([](FileHeader &h) { h.model = "ZT9000 PCL XL"; }), nullptr,
       u"The file was made for the printer model ZT9000 PCL XL; this printer's model is ZT7210 PCL XL.\r\n"
       u"The Easy Set cannot be imported.",
       IDOK, false},
      {"another system", with([](FileHeader &h) { h.system = "Windows NT x86"; }), nullptr,
       u"The file was made for Windows NT x86; this driver runs on Windows NT x64.\r\nThe Easy Set cannot be imported.",
       IDOK, false},
      {"another driver version, No", with([](FileHeader &h) { h.version = "1.0.0"; }), nullptr,
       u"The file was made by driver version 1.0.0; this driver is version 1.2.6.\r\nDo you want to import it?", IDNO,
       false},
      {"another driver version, Yes", with([](FileHeader &h) { h.version = "1.0.0"; }), nullptr,
       u"The file was made by driver version 1.0.0; this driver is version 1.2.6.\r\nDo you want to import it?", IDYES,
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string file = PresetFile("CASE.VQS", c.header);
    std::vector<UI_FILE_STEP> steps = {UiFileSelect(file.c_str())};
    if (c.typed) steps.push_back(TypeName(c.typed));
    steps.push_back(UiFileOk());
    if (c.message) Standin_UiAnswerMessageBox(nullptr, c.message, c.answer, nullptr, nullptr);
    const int nBoxes = Standin_UiMessageBoxCount();
    const int nDialogs = Standin_UiFileDialogCount();
    const INT_PTR r = RunEdit({FileSteps(steps), UiClick(kImport), Check([&](HWND h) {
                                 EXPECT_EQ(Count(h), c.imported ? 4 : 3);
                                 if (c.imported) {
                                   const PresetEditItem *p = Es_GetEditItem(h);
                                   ASSERT_NE(p, nullptr);
                                   EXPECT_EQ(Describe(p->pNode), "p:" + U8(c.typed ? c.typed : u"") +
                                                                     (c.typed ? "" : c.header.name));
                                 }
                               }),
                               UiClick(IDCANCEL)});
    EXPECT_EQ(r, 2);
    const std::vector<std::u16string> boxes = Boxes(nBoxes);
    if (c.message) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(U8(boxes[0]), U8(c.message));
      UI_MESSAGEBOX_RECORD box = {};
      ASSERT_TRUE(Standin_UiGetMessageBox(nBoxes, &box));
      EXPECT_EQ(std::u16string(box.caption), u"Import Easy Set");
      EXPECT_TRUE(box.scripted);
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    UI_FILEDIALOG_RECORD dialog = {};
    ASSERT_EQ(Standin_UiFileDialogCount(), nDialogs + 1);
    ASSERT_TRUE(Standin_UiGetFileDialog(nDialogs, &dialog));
    EXPECT_EQ(dialog.result, c.imported ? TRUE : FALSE) << "a refusal keeps the dialog open until Cancel";
  }
  // A file that is missing or not a settings file.
  for (const char *content : {static_cast<const char *>(nullptr), "\x01\x02 not a settings text"}) {
    SCOPED_TRACE(content ? "not a settings file" : "missing");
    const std::string path = HomeDir() + "/BROKEN.VQS";
    if (content) std::ofstream(path, std::ios::binary) << content;
    const std::u16string file = TestWinPath(path);
    const int nBoxes = Standin_UiMessageBoxCount();
    // A name typed for it does not make it one.
    RunEdit({FileSteps({UiFileTypeName(file.c_str()), TypeName(u"Typed"), UiFileOk()}), UiClick(kImport),
             Check([&](HWND h) { EXPECT_EQ(Count(h), 3); }), UiClick(IDCANCEL)});
    const std::vector<std::u16string> boxes = Boxes(nBoxes);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(U8(boxes[0]), "The file is not an Easy Set file of this printer, or it cannot be read.");
  }
}

// A preset exported and imported again comes back private, unfixed, without
// its icon and restoring nothing; the file holds the preset's sections.
// The factory presets of the shipped description and the shipped preset
// files import as they are.
TEST_F(PresetDialogTest, AnExportedPresetAndTheShippedFilesImport) {
  ASSERT_NO_FATAL_FAILURE(Stores({}, {}));
  // A shared preset of an administrator's, with an icon and a full mask.
  PresetNode *pTeam = Es_BuildPresetFromSettings(u"Team", u"Our settings", std::vector<BYTE>(8, 1).data(), 0, 1, 7,
                                                 hPrinter_, &Rec(), sheet_->page());
  ASSERT_NE(pTeam, nullptr);
  ASSERT_EQ(Es_AppendPreset(Area().pPresetList, pTeam, 0), 1);
  // The shipped factory presets.
  DeletePrinterDataW(hAdmin_, const_cast<LPWSTR>(ES_INSTALLED_VALUE));
  ASSERT_EQ(Es_InstallFactoryPresets(hAdmin_, (TestBinDirWin() + u"TAVLIN_D.XDT").c_str()), 1);
  PresetList *pFactory = Es_NewPresetList();
  Es_LoadSharedPresets(hAdmin_, pFactory);
  ASSERT_EQ(Describe(pFactory), "s:Standard fixed,s:Eco Duplex fixed");
  while (PresetNode *p = pFactory->pFirst) {
    Es_UnlinkPreset(pFactory, p);
    ASSERT_EQ(Es_AppendPreset(Area().pPresetList, p, 0), 1);
  }
  Es_DestroyPresetList(pFactory);
  ASSERT_EQ(Names(Area().pPresetList),
            "d:Default fixed,s:Team icon mask=11111111,s:Standard fixed,s:Eco Duplex fixed");

  struct Case {
    int item;  // exported from the list, or -1: a shipped file imported
    const char *shipped;
    const char16_t *typed;
    std::string imported;
  } cases[] = {
      {1, nullptr, nullptr, "p:Team"},
      {2, nullptr, nullptr, "p:Standard"},
      {3, nullptr, nullptr, "p:Eco Duplex"},
      {-1, "EASYSET_ECO.VQS", nullptr, "p:Eco Duplex"},
      {-1, "EASYSET_STANDARD.VQS", u"Standard", "p:Standard"},  // its name comes from the description
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.shipped ? c.shipped : std::to_string(c.item));
    const std::u16string file = c.shipped ? TestBinDirWin() + std::u16string(c.shipped, c.shipped + strlen(c.shipped))
                                          : TestWinPath(HomeDir() + "/EXPORT" + std::to_string(c.item) + ".VQS");
    std::vector<UI_ACTION> script;
    if (!c.shipped)
      script = {UiChooseMouse(kList, c.item), FileSteps({UiFileTypeName(file.c_str()), UiFileOk()}), UiClick(kExport)};
    std::vector<UI_FILE_STEP> steps = {UiFileSelect(file.c_str())};
    if (c.typed) steps.push_back(TypeName(c.typed));
    steps.push_back(UiFileOk());
    const int nBoxes = Standin_UiMessageBoxCount();
    std::string imported;
    script.insert(script.end(), {FileSteps(steps), UiClick(kImport), Check([&](HWND h) {
                                   EXPECT_EQ(Count(h), 5);
                                   if (const PresetEditItem *p = Es_GetEditItem(h)) imported = Describe(p->pNode);
                                 }),
                                 UiClick(IDCANCEL)});
    EXPECT_EQ(RunEdit(script), 2);
    EXPECT_TRUE(Boxes(nBoxes).empty()) << U8(Boxes(nBoxes)[0]);
    EXPECT_EQ(imported, c.imported);
    if (c.item == 1) {
      // The exported file: the body's sections, the mask and icon left out.
      std::ifstream in(HomeDir() + "/EXPORT1.VQS", std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
      for (const char *section : {"[DriverInfo]", "[EasySetName]", "[OEMDEV]", "[InterSheet1]", "[InterSheet10]",
                                  "[Overlay]", "[Watermark_Private]", "[Watermark_Public]", "[Watermark_Order]"})
        EXPECT_NE(text.find(section), std::string::npos) << section;
      EXPECT_NE(text.find("comment=\"Our settings\""), std::string::npos);
    }
  }
}

// ---- Save Easy Set

// The Sharing box by rights and room, and the names each store refuses: a
// name is unique within its store only, the default preset's counting as a
// shared one.
TEST_F(PresetDialogTest, TheSaveDialogKeepsEachStoresLimitAndNames) {
  struct Room {
    bool admin;
    int nShared, nPrivate;  // presets besides the default preset
    bool checked, enabled;
  } rooms[] = {
      {true, 0, 0, true, true},   {true, 29, 0, false, false}, {true, 0, 20, true, false},
      {true, 28, 19, true, true}, {false, 0, 0, false, false}, {false, 29, 19, false, false},
  };
  PresetNode *pModel = Preset(u"Model");
  ASSERT_NE(pModel, nullptr);
  for (const Room &c : rooms) {
    SCOPED_TRACE(std::string(c.admin ? "administrator" : "user") + " " + std::to_string(c.nShared) + "/" +
                 std::to_string(c.nPrivate));
    if (Area().pPresetList) Es_DestroyPresetList(Area().pPresetList);
    Area().pPresetList = Es_NewPresetList();
    ASSERT_EQ(Es_AppendPreset(Area().pPresetList, Es_BuildDefaultPreset(hPrinter_), 0), 1);
    for (int i = 0; i < c.nShared + c.nPrivate; ++i) {
      PresetNode *p = Es_ClonePreset(pModel);
      Str_CopyWide(p->Header.szName, ES_NAME_CCH, (u"N" + std::u16string(1, char16_t(u'A' + i))).c_str());
      ASSERT_EQ(Es_AppendPreset(Area().pPresetList, p, i < c.nShared ? 0 : 1), 1);
    }
    Standin_SetAdministrator(c.admin ? TRUE : FALSE);
    Run(DLG_TEMPLATE_SAVE_EASY_SET, Es_SaveDlgProc, {Check([&](HWND h) {
                                                       EXPECT_EQ(IsDlgButtonChecked(h, kSaveSharing) == BST_CHECKED,
                                                                 c.checked);
                                                       EXPECT_EQ(Enabled(h, kSaveSharing), c.enabled);
                                                     }),
                                                     UiClick(IDCANCEL)});
  }
  Es_FreePresetNode(pModel);

  Standin_SetAdministrator(TRUE);
  ASSERT_NO_FATAL_FAILURE(Stores({u"Team"}, {u"Mine"}));
  struct Name {
    const char16_t *name;
    bool shared;
    const char16_t *refused;  // the message's name line, or null when saved
  } names[] = {
      {u"Team", true, u" \nAn Easy Set named \"Team\" exists. Enter another name."},
      {u"Default", true, u" \nAn Easy Set named \"Default\" exists. Enter another name."},
      {u"Mine", false, u" \nAn Easy Set named \"Mine\" exists. Enter another name."},
      {u"Team", false, nullptr},
      {u"Default", false, nullptr},
      {u"Mine", true, nullptr},
  };
  for (const Name &c : names) {
    SCOPED_TRACE(U8(c.name) + (c.shared ? " shared" : " private"));
    const int nBoxes = Standin_UiMessageBoxCount();
    const std::string before = StoresNow();
    const INT_PTR r = Run(DLG_TEMPLATE_SAVE_EASY_SET, Es_SaveDlgProc,
                          {Set(kName, c.name), Check([&](HWND h) {
                             CheckDlgButton(h, kSaveSharing, c.shared ? BST_CHECKED : BST_UNCHECKED);
                           }),
                           UiClick(IDOK), UiClick(IDCANCEL)});
    const std::vector<std::u16string> boxes = Boxes(nBoxes);
    if (c.refused) {
      EXPECT_EQ(r, 2);
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(U8(boxes[0]), "This name is already used." + U8(c.refused));
      EXPECT_EQ(StoresNow(), before);
    } else {
      EXPECT_EQ(r, 1);
      EXPECT_TRUE(boxes.empty());
      const std::string preset = std::string(c.shared ? "s:" : "p:") + U8(c.name);
      const std::string stored = StoresNow(), list = Describe(Area().pPresetList);
      EXPECT_TRUE(stored.find(preset + ",") != std::string::npos || stored.find(preset + " order") != std::string::npos)
          << stored;
      EXPECT_NE(list.find(preset + " current"), std::string::npos) << list;
    }
    ASSERT_NO_FATAL_FAILURE(LoadList());
  }
}

// A save killed at any of its store writes leaves the stores and the
// listing order as they were; one that runs to its end leaves both new.
TEST_F(PresetDialogTest, ASaveKilledAtAnyWriteLeavesTheOldStoresOrTheNewWhole) {
  ASSERT_NO_FATAL_FAILURE(Stores({u"Team"}, {u"Mine"}));
  const std::string before = StoresNow();
  int nKilled = 0;
  bool bSaved = false;
  for (int nWrites : {1, 2, 3, 5, 8, 13, 1000000}) {
    SCOPED_TRACE("killed at write " + std::to_string(nWrites));
    const StoreKillRun run = RunKilledAtStoreWrite(nWrites, [&] {
      Run(DLG_TEMPLATE_SAVE_EASY_SET, Es_SaveDlgProc,
          {Set(kName, u"Fresh"), Check([](HWND h) { CheckDlgButton(h, kSaveSharing, BST_UNCHECKED); }), UiClick(IDOK),
           UiClick(IDCANCEL)});
      return 0;
    });
    const std::string now = StoresNow();
    if (run.killed) {
      ++nKilled;
      EXPECT_EQ(now, before);
    } else {
      ASSERT_EQ(run.exitCode, 0);
      bSaved = true;
      EXPECT_TRUE(now.find("p:Fresh,") != std::string::npos || now.find("p:Fresh order") != std::string::npos) << now;
      EXPECT_NE(now.find(" 1,Fresh"), std::string::npos) << now;
      break;
    }
  }
  EXPECT_GE(nKilled, 3);
  EXPECT_TRUE(bSaved);
}

// ---- Easy Set Option Setting

// A user's "Sharing too." is unchecked and greyed and OK never changes byte
// 6 (nor anybody byte 7); an administrator's follows the box.
TEST_F(PresetDialogTest, TheOptionDialogLeavesByteSixToTheAdministrator) {
  struct Case {
    bool admin;
    const char *mask;  // before
    int button;        // Select All, Default, or 0
    const char *after;
  } cases[] = {
      {false, "00000011", 1034, "11111111"}, {false, "00000011", 1032, "00000011"},
      {false, "10000010", 0, "10000010"},    {false, "00000000", 1034, "11111100"},
      {true, "00000011", 1032, "00000001"},  {true, "00000000", 1034, "11111110"},
      {true, "00000010", 0, "00000010"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.admin ? "administrator " : "user ") + c.mask + " " + std::to_string(c.button));
    Standin_SetAdministrator(c.admin ? TRUE : FALSE);
    BYTE mask[8];
    for (int i = 0; i < 8; ++i) mask[i] = BYTE(c.mask[i] - '0');
    PresetOptionRequest request = {sheet_->page(), mask};
    std::vector<UI_ACTION> script = {Check([&](HWND h) {
      EXPECT_EQ(Enabled(h, 1926), c.admin);
      EXPECT_EQ(IsDlgButtonChecked(h, 1926) == BST_CHECKED, c.admin && c.mask[6] == '1');
    })};
    if (c.button) script.push_back(UiClick(c.button));
    script.push_back(UiClick(IDOK));
    EXPECT_EQ(Run(DLG_TEMPLATE_EASY_SET_OPT, Es_OptionDlgProc, script, reinterpret_cast<LPARAM>(&request)), 1);
    std::string after;
    for (BYTE b : mask) after += char('0' + b);
    EXPECT_EQ(after, c.after);
  }
}

}  // namespace
