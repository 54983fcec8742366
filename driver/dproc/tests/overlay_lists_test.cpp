// The overlay form lists: client form files in the per-user key and in the
// INI file of Windows NT 4.0, device forms with their stored entries, the
// header check and the form file dialog's folder.
#include <gtest/gtest.h>
#include <standin/control.h>
#include <win/strsafe.h>
#include <win/winreg.h>

#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "overlay/form_lists.h"
#include "ui_fixture.h"
#include "user_key.h"

namespace {

constexpr char16_t kPrinter[] = u"Office";
constexpr const char16_t *kDriver = kSettingsDriver;

std::string Narrow(const std::u16string &s) { return std::string(s.begin(), s.end()); }

class OverlayListsTest : public UiModuleTest {
 protected:
  void SetUp() override {
    UiModuleTest::SetUp();
    dir_ = HomeDir() + "/forms";
    mkdir(dir_.c_str(), 0700);
  }

  // A form file: header of the given version and size field, ANSI name,
  // paper, then a few body bytes; cbFile cuts the file.
  std::u16string Form(const std::string &name, uint16_t version = 2, uint16_t size = 224,
                      const char *formName = "Letterhead", size_t cbFile = 0) {
    const size_t cbHeader = version == 1 ? 96 : 224;
    std::vector<unsigned char> b(cbHeader + 16, 0xAB);  // the body follows the header
    std::fill(b.begin(), b.begin() + cbHeader, 0);
    memcpy(b.data(), "WFD1", 4);
    b[4] = uint8_t(version);
    b[6] = uint8_t(size);
    strncpy(reinterpret_cast<char *>(b.data() + 16), formName, 63);
    const int32_t cx = 2100, cy = 2970;
    memcpy(b.data() + 80, &cx, 4);
    memcpy(b.data() + 84, &cy, 4);
    b[88] = 2, b[90] = 1, b[92] = 600 & 0xFF, b[93] = 600 >> 8;
    if (cbFile) b.resize(cbFile);
    std::ofstream(dir_ + "/" + name, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), b.size());
    return TestWinPath(dir_ + "/" + name);
  }

  HKEY UserKey() {
    WCHAR szPath[512];
    StringCchPrintfW(szPath, 512, u"Software\\%s\\%s\\%s", CompanyName, kDriver, kPrinter);
    HKEY h = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, szPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), 0);
    return h;
  }
  void SetText(LPCWSTR name, const std::u16string &value) {
    HKEY h = UserKey();
    RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                   DWORD((value.size() + 1) * 2));
    RegCloseKey(h);
  }
  void SetCount(DWORD n) {
    HKEY h = UserKey();
    RegSetValueExW(h, u"FormCount", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&n), 4);
    RegCloseKey(h);
  }
  // The stored text of a value; "<none>" when it is missing.
  std::u16string Text(LPCWSTR name) {
    HKEY h = UserKey();
    WCHAR sz[600] = {};
    DWORD cb = sizeof sz - 2;
    const LONG err = RegQueryValueExW(h, name, nullptr, nullptr, reinterpret_cast<BYTE *>(sz), &cb);
    RegCloseKey(h);
    return err == ERROR_SUCCESS ? std::u16string(sz) : u"<none>";
  }
  DWORD Count() {
    HKEY h = UserKey();
    DWORD n = 0xFFFF, cb = 4;
    RegQueryValueExW(h, u"FormCount", nullptr, nullptr, reinterpret_cast<BYTE *>(&n), &cb);
    RegCloseKey(h);
    return n;
  }

  static std::vector<std::u16string> Paths(const FormFileList *p) {
    std::vector<std::u16string> v;
    for (FormFileNode *n = p->pFirst; n; n = n->pNext) v.push_back(n->pszPath);
    return v;
  }
  static std::string Devices(const DeviceFormList *p) {
    std::string s;
    for (DeviceFormNode *n = p->pFirst; n; n = n->pNext)
      s += std::string(s.empty() ? "" : "|") + n->szName + "/" + n->szComment + "/" + std::to_string(n->nLocation);
    return s;
  }

  std::string dir_;
};

TEST_F(OverlayListsTest, HeaderCheckAcceptsVersionsOneAndTwoOnly) {
  struct Case {
    const char *file;
    uint16_t version, size;
    size_t cbFile;
    bool accepted;
  } cases[] = {
      {"v1.wfd", 1, 96, 0, true},       {"v2.wfd", 2, 224, 0, true},     {"v3.wfd", 3, 224, 0, false},
      {"v2size.wfd", 2, 96, 0, false},  {"short1.wfd", 1, 96, 60, false}, {"short2.wfd", 2, 224, 150, false},
  };
  for (const Case &c : cases) {
    BYTE header[224];
    memset(header, 0x55, sizeof header);
    EXPECT_EQ(Ovl_ReadFormFileHeader(Form(c.file, c.version, c.size, "Logo", c.cbFile).c_str(), header),
              c.accepted ? 1 : 0)
        << c.file;
    if (c.accepted && c.version == 1) {
      for (int i = 96; i < 224; ++i) ASSERT_EQ(header[i], 0) << i;
    }
    if (c.accepted) {
      FormHeaderInfo info;
      Form_GetHeaderInfo(header, &info);
      EXPECT_EQ(std::u16string(info.szName), u"Logo");
      EXPECT_EQ(info.nPaperWidth, 2100);
      EXPECT_EQ(info.wResolution, 600);
    }
  }
  BYTE header[224];
  EXPECT_EQ(Ovl_ReadFormFileHeader(Form("null.wfd").c_str(), nullptr), 0);
  EXPECT_EQ(Ovl_ReadFormFileHeader(u"Z:\\no\\such\\form.wfd", header), 0);
}

TEST_F(OverlayListsTest, HeaderNameFallsBackToTheWideName) {
  const std::u16string path = Form("wide.wfd", 2, 224, "");
  {
    std::fstream f(dir_ + "/wide.wfd", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(96);
    f.write("M\0e\0m\0o\0", 8);
  }
  BYTE header[224];
  ASSERT_EQ(Ovl_ReadFormFileHeader(path.c_str(), header), 1);
  FormHeaderInfo info;
  Form_GetHeaderInfo(header, &info);
  EXPECT_EQ(std::u16string(info.szName), u"Memo");
}

TEST_F(OverlayListsTest, IniListDropsAMissingFileAndSavesRenumbered) {
  Standin_SetOsVersion(4, 0, 1381, VER_PLATFORM_WIN32_NT);
  WCHAR szIni[OVL_PATH_CCH];
  ASSERT_TRUE(Ovl_GetIniPath(szIni));
  EXPECT_NE(std::u16string(szIni).find(u"\\QDFORM.INI"), std::u16string::npos);
  const std::u16string a = Form("a.wfd"), c = Form("c.wfd");
  WritePrivateProfileStringW(kPrinter, u"FormCount", u"3", szIni);
  WritePrivateProfileStringW(kPrinter, u"Form1", a.c_str(), szIni);
  WritePrivateProfileStringW(kPrinter, u"Form2", TestWinPath(dir_ + "/gone.wfd").c_str(), szIni);
  WritePrivateProfileStringW(kPrinter, u"Form3", c.c_str(), szIni);

  FormFileList *pList = Ovl_OpenFormFileList(kPrinter, kDriver);
  ASSERT_NE(pList, nullptr);
  EXPECT_EQ(pList->bIni, 1);
  EXPECT_EQ(pList->hKey, nullptr);
  EXPECT_EQ(Paths(pList), (std::vector<std::u16string>{a, c}));
  ASSERT_EQ(Ovl_SaveFormFileList(pList), 1);
  WCHAR sz[OVL_PATH_CCH];
  GetPrivateProfileStringW(kPrinter, u"FormCount", u"", sz, OVL_PATH_CCH, szIni);
  EXPECT_EQ(std::u16string(sz), u"2");
  GetPrivateProfileStringW(kPrinter, u"Form2", u"", sz, OVL_PATH_CCH, szIni);
  EXPECT_EQ(std::u16string(sz), c);
  GetPrivateProfileStringW(kPrinter, u"Form3", u"<none>", sz, OVL_PATH_CCH, szIni);
  EXPECT_EQ(std::u16string(sz), u"<none>");
  Ovl_CloseFormFileList(pList);
}

TEST_F(OverlayListsTest, RegistryListKeepsOrderAndRemovesTheOnlyNode) {
  const std::u16string a = Form("a.wfd"), v1 = Form("v1.wfd", 1, 96), v3 = Form("v3.wfd", 3, 224);
  SetText(u"Form1", v3);
  SetText(u"Form2", v1);
  SetText(u"Form3", a);
  SetCount(3);
  FormFileList *pList = Ovl_OpenFormFileList(kPrinter, kDriver);
  ASSERT_NE(pList, nullptr);
  EXPECT_EQ(pList->bIni, 0);
  EXPECT_EQ(Paths(pList), (std::vector<std::u16string>{v1, a}));
  EXPECT_EQ(Ovl_CountFormFiles(pList), 2);
  EXPECT_EQ(Ovl_GetFormFileAt(pList, 1), pList->pLast);
  EXPECT_EQ(Ovl_GetFormFileAt(pList, 2), nullptr);
  // An import that fails the check is not added.
  EXPECT_EQ(Ovl_AddFormFile(v3.c_str(), pList), nullptr);
  EXPECT_EQ(Ovl_RemoveFormFile(pList, nullptr), 0);
  ASSERT_EQ(Ovl_RemoveFormFile(pList, pList->pFirst), 1);
  ASSERT_EQ(Ovl_SaveFormFileList(pList), 1);
  EXPECT_EQ(Count(), 1u);
  EXPECT_EQ(Text(u"Form1"), a);
  EXPECT_EQ(Text(u"Form2"), u"<none>");
  EXPECT_EQ(Text(u"Form3"), u"<none>");
  // The only node.
  ASSERT_EQ(Ovl_RemoveFormFile(pList, pList->pFirst), 1);
  EXPECT_EQ(pList->pFirst, nullptr);
  EXPECT_EQ(pList->pLast, nullptr);
  ASSERT_EQ(Ovl_SaveFormFileList(pList), 1);
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(Text(u"Form1"), u"<none>");
  Ovl_CloseFormFileList(pList);
}

TEST_F(OverlayListsTest, StoredCountAndPathsAreBoundedByWhatTheKeyHolds) {
  const std::u16string a = Form("a.wfd");
  SetText(u"Form1", a);
  SetText(u"Form2", std::u16string(400, u'x'));  // longer than a path: read cut, not past its buffer
  SetCount(0x7FFFFFFF);
  FormFileList *pList = Ovl_OpenFormFileList(kPrinter, kDriver);
  ASSERT_NE(pList, nullptr);
  EXPECT_EQ(Paths(pList), std::vector<std::u16string>{a});
  ASSERT_EQ(Ovl_SaveFormFileList(pList), 1);
  EXPECT_EQ(Count(), 1u);
  EXPECT_EQ(Text(u"Form2"), u"<none>");
  Ovl_CloseFormFileList(pList);

  Standin_SetOsVersion(4, 0, 1381, VER_PLATFORM_WIN32_NT);
  WCHAR szIni[OVL_PATH_CCH];
  ASSERT_TRUE(Ovl_GetIniPath(szIni));
  WritePrivateProfileStringW(kPrinter, u"FormCount", u"2000000000", szIni);
  WritePrivateProfileStringW(kPrinter, u"Form1", a.c_str(), szIni);
  pList = Ovl_OpenFormFileList(kPrinter, kDriver);
  ASSERT_NE(pList, nullptr);
  EXPECT_EQ(Paths(pList), std::vector<std::u16string>{a});
  Ovl_CloseFormFileList(pList);
}

TEST_F(OverlayListsTest, DeviceEntriesLoadWithoutDuplicates) {
  struct Case {
    const char16_t *stored;
    const char *loaded;  // what the list holds after the entry
  } cases[] = {
      {u"Logo,Company logo,2", "Logo/Company logo/2"},
      {u"LOGO,Other,2", "Logo/Company logo/2"},
      {u"Logo,x,3", "Logo/Company logo/2|Logo/x/3"},
      {u"Memo,,Flash", "Logo/Company logo/2|Logo/x/3|Memo//3"},  // a letter keeps the previous location
      {u"Bare", "Logo/Company logo/2|Logo/x/3|Memo//3|Bare//0"},
  };
  int n = 0;
  for (const Case &c : cases) {
    WCHAR szName[16];
    StringCchPrintfW(szName, 16, u"Form%d", ++n);
    SetText(szName, c.stored);
    SetCount(DWORD(n));
    DeviceFormList *pList = Ovl_OpenDeviceFormList(kPrinter, kDriver);
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(Devices(pList), c.loaded) << Narrow(c.stored);
    for (DeviceFormNode *p = pList->pFirst; p; p = p->pNext) {
      EXPECT_EQ(p->bListed, 1);
      EXPECT_EQ(p->bOnDevice, 0);
    }
    Ovl_CloseDeviceFormList(pList);
  }
}

TEST_F(OverlayListsTest, DeviceListAddFindRemoveAndSave) {
  SetText(u"Form1", u"Old,entry,1");
  SetText(u"Form2", u"Older,entry,1");
  SetCount(2);
  DeviceFormList *pList = Ovl_OpenDeviceFormList(kPrinter, kDriver);
  ASSERT_NE(pList, nullptr);
  EXPECT_EQ(Ovl_AddDeviceForm(nullptr, "X", 1), nullptr);
  EXPECT_EQ(Ovl_AddDeviceForm(pList, "OLD", 1), nullptr);
  DeviceFormNode *pLong = Ovl_AddDeviceForm(pList, std::string(50, 'n').c_str(), 2);
  ASSERT_NE(pLong, nullptr);
  EXPECT_EQ(std::string(pLong->szName), std::string(40, 'n'));
  EXPECT_EQ(pLong->bListed, 0);
  EXPECT_EQ(Ovl_FindDeviceForm(pList, "older", 1), pList->pFirst->pNext);
  EXPECT_EQ(Ovl_FindDeviceForm(pList, "older", 2), nullptr);
  // Only listed nodes are stored.
  ASSERT_EQ(Ovl_SaveDeviceFormList(pList), 1);
  EXPECT_EQ(Count(), 2u);
  pLong->bListed = 1;
  ASSERT_EQ(Ovl_RemoveDeviceForm(pList, pList->pFirst), 1);
  ASSERT_EQ(Ovl_SaveDeviceFormList(pList), 1);
  EXPECT_EQ(Count(), 2u);
  EXPECT_EQ(Text(u"Form1"), u"Older,entry,1");
  EXPECT_EQ(Narrow(Text(u"Form2")), std::string(40, 'n') + ",,2");
  ASSERT_EQ(Ovl_RemoveDeviceForm(pList, pList->pFirst), 1);
  ASSERT_EQ(Ovl_RemoveDeviceForm(pList, pList->pFirst), 1);
  EXPECT_EQ(pList->pFirst, nullptr);
  EXPECT_EQ(pList->pLast, nullptr);
  ASSERT_EQ(Ovl_SaveDeviceFormList(pList), 1);
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(Text(u"Form1"), u"<none>");
  Ovl_CloseDeviceFormList(pList);
}

// Texts with commas reload intact; texts without are stored as they always were.
TEST_F(OverlayListsTest, DeviceEntriesWithCommasRoundTrip) {
  struct Case {
    const char *name, *comment;
    int location;
    const char16_t *stored;  // null: not checked
  } cases[] = {
      {"Logo", "Company logo", 2, u"Logo,Company logo,2"},
      {"Path\\Form", "back\\slash", 1, u"Path\\Form,back\\slash,1"},
      {"A,B", "", 3, u"A\\,B,,3"},
      {"Memo", "Head, body, foot", 4, nullptr},
      {"x,\\", ",\\,", 5, nullptr},
      {"trail\\", "c,d", 6, nullptr},
  };
  DeviceFormList *pList = Ovl_OpenDeviceFormList(kPrinter, kDriver);
  ASSERT_NE(pList, nullptr);
  for (const Case &c : cases) {
    DeviceFormNode *p = Ovl_AddDeviceForm(pList, c.name, c.location);
    ASSERT_NE(p, nullptr) << c.name;
    strcpy(p->szComment, c.comment);
    p->bListed = 1;
  }
  ASSERT_EQ(Ovl_SaveDeviceFormList(pList), 1);
  const std::string before = Devices(pList);
  Ovl_CloseDeviceFormList(pList);
  for (size_t i = 0; i < std::size(cases); ++i) {
    if (!cases[i].stored) continue;
    WCHAR szName[16];
    StringCchPrintfW(szName, 16, u"Form%d", int(i + 1));
    EXPECT_EQ(Text(szName), cases[i].stored);
  }
  pList = Ovl_OpenDeviceFormList(kPrinter, kDriver);
  ASSERT_NE(pList, nullptr);
  EXPECT_EQ(Devices(pList), before);
  Ovl_CloseDeviceFormList(pList);
}

TEST_F(OverlayListsTest, FormFolderFallsBackToTheWindowsDrive) {
  WCHAR szDir[OVL_PATH_CCH];
  Ovl_GetFormInitialDir(CompanyName, kPrinter, kDriver, szDir);
  WCHAR szWindows[OVL_PATH_CCH];
  GetWindowsDirectoryW(szWindows, OVL_PATH_CCH);
  EXPECT_EQ(std::u16string(szDir), std::u16string(szWindows, 3));
  EXPECT_EQ(std::u16string(szDir), u"C:\\");
  Ovl_SetFormInitialDir(CompanyName, kPrinter, kDriver, u"Z:\\tmp\\forms\\");
  Ovl_GetFormInitialDir(CompanyName, kPrinter, kDriver, szDir);
  EXPECT_EQ(std::u16string(szDir), u"Z:\\tmp\\forms\\");
  EXPECT_EQ(Text(u"FormInitialDir"), u"Z:\\tmp\\forms\\");

  Standin_SetOsVersion(4, 0, 1381, VER_PLATFORM_WIN32_NT);
  Ovl_GetFormInitialDir(CompanyName, kPrinter, kDriver, szDir);
  EXPECT_EQ(std::u16string(szDir), u"C:\\");
  Ovl_SetFormInitialDir(CompanyName, kPrinter, kDriver, u"C:\\Forms\\");
  Ovl_GetFormInitialDir(CompanyName, kPrinter, kDriver, szDir);
  EXPECT_EQ(std::u16string(szDir), u"C:\\Forms\\");
}

}  // namespace
