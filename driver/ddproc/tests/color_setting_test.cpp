// The Color Setting dialog's procedures over a sheet's state, each template
// run from the shipped package through the dispatcher as the user-interface
// library offers it the messages: refused changes, resident profiles found
// again by name, destination choices, values a list does not offer, the
// graphics radio pair, the rights, Default and Cancel.
#include <gtest/gtest.h>

#include <standin/control.h>
#include <standin/ui_script.h>
#include <win/windows.h>
#include <win/winuser.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ddproc.h"
#include "dialogs/color_setting_procs.h"
#include "dialog_fixture.h"
#include "testing/ui_sheet.h"

namespace {

int g_nTemplate = 0;

// The user-interface library's side: every message offered first.
INT_PTR CALLBACK Forward(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  BOOL bHandled = FALSE;
  const INT_PTR result = DDProc_DlgProc(g_nTemplate, hDlg, uMsg, wParam, lParam, &bHandled);
  if (bHandled) return result;
  return uMsg == WM_INITDIALOG;
}

ColorProfileEntry Profile(const char16_t *pszDownload, const char16_t *pszName, int nLocation) {
  ColorProfileEntry e = {};
  for (int i = 0; pszDownload[i] && i < 40; ++i) e.szDownloadName[i] = pszDownload[i];
  for (int i = 0; pszName[i] && i < 40; ++i) e.szProfileName[i] = pszName[i];
  e.dwSrcType = nLocation;
  return e;
}

bool SameProfile(const ColorProfileEntry &a, const ColorProfileEntry &b) { return memcmp(&a, &b, sizeof a) == 0; }

// What a callback saw in the open dialog.
struct Seen {
  std::vector<int> selections;  // of the watched lists
  std::vector<std::u16string> texts;  // items of the first watched list
  std::vector<LRESULT> data;
  std::vector<bool> enabled, visible;
};
struct Watch {
  std::vector<int> lists;
  std::vector<int> controls;  // enabled and visible
  Seen seen;
};

void Look(HWND hDlg, void *pContext) {
  auto *w = static_cast<Watch *>(pContext);
  w->seen = {};
  for (int nId : w->lists)
    w->seen.selections.push_back(int(SendDlgItemMessageW(hDlg, nId, CB_GETCURSEL, 0, 0)));
  if (!w->lists.empty()) {
    const int n = int(SendDlgItemMessageW(hDlg, w->lists[0], CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      WCHAR szText[200] = {};
      SendDlgItemMessageW(hDlg, w->lists[0], CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(szText));
      w->seen.texts.emplace_back(szText);
      w->seen.data.push_back(SendDlgItemMessageW(hDlg, w->lists[0], CB_GETITEMDATA, WPARAM(i), 0));
    }
  }
  for (int nId : w->controls) {
    w->seen.enabled.push_back(IsWindowEnabled(GetDlgItem(hDlg, nId)));
    w->seen.visible.push_back(IsWindowVisible(GetDlgItem(hDlg, nId)));
  }
}

class ColorSettingTest : public DdDialogTest {
 protected:
  // The module data of the shipped package; the user-interface library
  // bound is the one beside moduleDir's TAVLIN_D.DLL.
  void Attach(const std::string &moduleDir) {
    AttachLibrary(moduleDir);
    // Two resident profiles of each kind.
    for (int k = 0; k < 3; ++k) {
      memset(blocks_[k], 0, sizeof blocks_[k]);
      blocks_[k][0] = Profile(u"PROFA.ICC", u"Press A", 4);
      blocks_[k][1] = Profile(u"PROFB.ICC", u"", 3);
    }
    SetResident(sheet_.workArea());
  }
  void SetResident(PageWorkArea &area) {
    for (int k = 0; k < 3; ++k) {
      area.Profiles[PROFILES_RESIDENT_RGB + k].pEntries = reinterpret_cast<ResidentProfileEntry *>(blocks_[k]);
      area.Profiles[PROFILES_RESIDENT_RGB + k].nCount = 2;
    }
  }
  INT_PTR Run(int nTemplate, const std::vector<UI_ACTION> &actions, PageContext *pPage = nullptr) {
    g_nTemplate = nTemplate;
    EXPECT_TRUE(Standin_UiSetDialogScript(nTemplate, actions.data(), UINT(actions.size())));
    return DialogBoxParamW(g_DdModule.hDlgRes, MAKEINTRESOURCEW(nTemplate), nullptr, Forward,
                           reinterpret_cast<LPARAM>(pPage ? pPage : sheet_.page()));
  }
  OEMDEV &Rec() { return sheet_.record(); }

  UiSheet sheet_;
  ColorProfileEntry blocks_[3][12];
};

// A change the rules refuse (100 or 101) leaves the list on its previous
// choice and the member on its previous value; another change stays.
TEST_F(ColorSettingTest, ARefusedChangeKeepsTheSelectionAndTheValue) {
  Attach(DdDoubleDir());
  for (const char *pszResult : {"100", "101"}) {
    SCOPED_TRACE(pszResult);
    Rec().ColorChar.nScreen = 0;
    Rec().ColorImage.nScreen = 0;
    setenv("TAVLIN_TEST_REFUSED_CONTROL", "1330", 1);
    setenv("TAVLIN_TEST_DO_CONSTRAINTS", pszResult, 1);
    Watch w{{1330, 1332}, {}, {}};
    EXPECT_EQ(Run(123, {UiChooseMouse(1330, 2), UiChooseMouse(1332, 2), UiCallback(Look, &w), UiClick(IDOK)}), IDOK);
    EXPECT_EQ(w.seen.selections, (std::vector<int>{0, 2}));
    EXPECT_EQ(Rec().ColorChar.nScreen, 0);
    EXPECT_EQ(Rec().ColorImage.nScreen, 2);
  }
}

// A resident simulation profile chosen when it was fourth (131) is found
// again by its download name where it now stands, and OK stores its new
// number with a copy of the entry; a destination stores 128 and the record,
// and is found again by name.
TEST_F(ColorSettingTest, ResidentProfilesAreFoundByDownloadName) {
  Attach(TestBinDir());
  const int nSimRows = 6;  // None ... DIC
  Rec().nSimProfileMode = 131;
  Rec().SimProfile = Profile(u"profb.icc", u"old name", 3);
  Rec().nImageDestColor = 128;
  Rec().ImageDestSc = Profile(u"PROFA.ICC", u"", 4);
  Watch w{{1524, 1599}, {}, {}};
  EXPECT_EQ(Run(128, {UiCallback(Look, &w), UiClick(IDOK)}), IDOK);
  EXPECT_EQ(w.seen.selections, (std::vector<int>{nSimRows + 1, 1}));
  ASSERT_EQ(int(w.seen.texts.size()), nSimRows + 2);
  EXPECT_EQ(w.seen.texts[nSimRows], u"PROFA.ICC (Press A) Hard Disk");
  EXPECT_EQ(w.seen.texts[nSimRows + 1], u"PROFB.ICC Printer Memory");
  EXPECT_EQ(w.seen.data[nSimRows + 1], 129);
  EXPECT_EQ(Rec().nSimProfileMode, 129);
  EXPECT_TRUE(SameProfile(Rec().SimProfile, blocks_[1][1]));
  EXPECT_EQ(Rec().nImageDestColor, 128);
  EXPECT_TRUE(SameProfile(Rec().ImageDestSc, blocks_[2][0]));

  // Choosing the second destination profile stores 128 (not 129) and that
  // entry; a profile no longer on the printer falls back to the first item,
  // read back.
  Rec().nCharDestColor = 128;
  Rec().CharDestSc = Profile(u"GONE.ICC", u"", 4);
  Watch after{{1599, 1592}, {}, {}};
  EXPECT_EQ(Run(128, {UiChooseMouse(1599, 2), UiCallback(Look, &after), UiClick(IDOK)}), IDOK);
  EXPECT_EQ(after.seen.selections, (std::vector<int>{2, 0}));
  EXPECT_EQ(Rec().nImageDestColor, 128);
  EXPECT_TRUE(SameProfile(Rec().ImageDestSc, blocks_[2][1]));
  EXPECT_EQ(Rec().nCharDestColor, 0);
  EXPECT_TRUE(SameProfile(Rec().CharDestSc, ColorProfileEntry{}));
  Watch again{{1599}, {}, {}};
  EXPECT_EQ(Run(128, {UiCallback(Look, &again), UiClick(IDCANCEL)}), IDCANCEL);
  EXPECT_EQ(again.seen.selections, (std::vector<int>{2}));
}

// A halftone the Text list does not offer leaves it without a selection and
// OK keeps the value; with "same as image" checked, OK copies the Image
// intent, gray and halftone into the Graphics members.
TEST_F(ColorSettingTest, UnofferedValuesStayAndGraphicsFollowTheImage) {
  Attach(TestBinDir());
  Rec().ColorChar.nScreen = 7;
  Rec().ColorImage = {2, 1, 2, 0};  // intent, halftone, gray
  Rec().ColorGraphics = {0, 0, 0, 9};
  Rec().nColorGraphics = 0;
  Watch w{{1330}, {}, {}};
  EXPECT_EQ(Run(123, {UiCallback(Look, &w), UiClick(1477), UiClick(IDOK)}), IDOK);
  EXPECT_EQ(w.seen.selections, (std::vector<int>{-1}));
  EXPECT_EQ(Rec().ColorChar.nScreen, 7);
  EXPECT_EQ(Rec().nColorGraphics, 1);
  EXPECT_EQ(Rec().ColorGraphics.nColorChg, 2);
  EXPECT_EQ(Rec().ColorGraphics.nScreen, 1);
  EXPECT_EQ(Rec().ColorGraphics.nMkBlack, 2);
  EXPECT_EQ(Rec().ColorGraphics.nDestProfile, 9);
  EXPECT_EQ(Rec().nGraphicsRGBColor, Rec().nImageRGBColor);
}

// Without the right to change the settings the lists are filled and
// selected but disabled; in 122 the Text label stays enabled, the buttons
// OK, Cancel and Help too; variant 3's 123 disables only its own list.
TEST_F(ColorSettingTest, WithoutRightsTheControlsAreDisabled) {
  Attach(TestBinDir());
  sheet_.state().bCanChange = 0;
  struct Case {
    int nTemplate;
    std::vector<int> controls;
    std::vector<bool> enabled;
  } cases[] = {
      {122, {1509, 1507, 1502, 1524, 1528, 1032, IDOK, IDCANCEL, 9}, {false, true, false, false, false, false, true, true, true}},
      {123, {1509, 1507, 1477, 1032, IDOK}, {false, true, false, false, true}},
      {2506, {1513, 1511, 2511, 1032, IDOK}, {false, false, false, false, true}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.nTemplate);
    Watch w{{1509}, c.controls, {}};
    if (c.nTemplate == 2506) w.lists = {1513};
    EXPECT_EQ(Run(c.nTemplate, {UiCallback(Look, &w), UiClick(IDCANCEL)}), IDCANCEL);
    EXPECT_EQ(w.seen.enabled, c.enabled);
    EXPECT_GT(w.seen.texts.size(), 1u) << "filled";
    EXPECT_GE(w.seen.selections[0], 0) << "selected";
  }
}

// 2505 hides Manage Profiles and its stop button without the model's
// capability; 128 shows it whatever the capability.
TEST_F(ColorSettingTest, ManageProfilesFollowsTheCapabilityIn2505Only) {
  Attach(TestBinDir());
  for (const int bCapability : {0, 1}) {
    g_DdModule.pModel->ColorSetting_MngProf = bCapability;
    for (const int nTemplate : {2505, 128}) {
      SCOPED_TRACE(nTemplate * 10 + bCapability);
      Watch w{{}, {1528, 1529}, {}};
      EXPECT_EQ(Run(nTemplate, {UiCallback(Look, &w), UiClick(IDCANCEL)}), IDCANCEL);
      const bool bShown = nTemplate == 128 || bCapability;
      EXPECT_EQ(w.seen.visible, (std::vector<bool>{bShown, bShown}));
      EXPECT_EQ(w.seen.enabled[0], bShown);
    }
  }
}

// The Download Manager button of the plug-in templates follows the tool's
// installation; the stand-alone templates have none.
TEST_F(ColorSettingTest, DownloadManagerFollowsTheToolsInstallation) {
  Attach(DdDoubleDir());
  for (const char *pszInstalled : {"0", "1"}) {
    setenv("TAVLIN_TEST_DLMANAGER", pszInstalled, 1);
    for (const int nTemplate : {122, 124, 128, 2505, 2507}) {
      SCOPED_TRACE(std::to_string(nTemplate) + " " + pszInstalled);
      Watch w{{}, {1393, 1528}, {}};
      EXPECT_EQ(Run(nTemplate, {UiCallback(Look, &w), UiClick(IDCANCEL)}), IDCANCEL);
      EXPECT_EQ(w.seen.enabled, (std::vector<bool>{pszInstalled[0] == '1', true}));
    }
  }
}

// Default copies the template's members from the default record: 2506
// leaves every destination member, 125 the Graphics record (which OK then
// takes from the radio pair's group).
TEST_F(ColorSettingTest, DefaultCopiesTheTemplatesMembersOnly) {
  Attach(TestBinDir());
  const OEMDEV &d = g_DefaultOemDev;
  auto scramble = [this] {
    const OEMDEV &d = g_DefaultOemDev;
    Rec().nImageDestColor = 128;
    Rec().ImageDestSc = Profile(u"KEEP.ICC", u"", 4);
    Rec().nDestProfileMode = 128;
    Rec().ColorImage = {uint8_t(d.ColorImage.nColorChg ^ 1), uint8_t(d.ColorImage.nScreen ^ 1), 0, 0};
    Rec().ColorChar = {uint8_t(d.ColorChar.nColorChg ^ 1), 0, 0, 0};
    Rec().ColorGraphics = {3, 3, 3, 3};
    Rec().byImgEdge = uint8_t(!d.byImgEdge);
    Rec().nCommonRGBColor = int16_t(!d.nCommonRGBColor);
  };
  scramble();
  EXPECT_EQ(Run(2506, {UiClick(1032), UiClick(IDOK)}), IDOK);
  EXPECT_EQ(Rec().nImageDestColor, 128);
  EXPECT_EQ(Rec().nDestProfileMode, 128);
  EXPECT_TRUE(SameProfile(Rec().ImageDestSc, Profile(u"KEEP.ICC", u"", 4)));
  EXPECT_EQ(memcmp(&Rec().ColorImage, &d.ColorImage, 4), 0);
  EXPECT_EQ(Rec().byImgEdge, d.byImgEdge);

  scramble();
  OEMDEV seen = {};
  struct Snap {
    OEMDEV *pFrom, *pTo;
  } snap{&Rec(), &seen};
  EXPECT_EQ(Run(125, {UiClick(1032),
                      UiCallback([](HWND, void *p) {
                        auto *s = static_cast<Snap *>(p);
                        memcpy(s->pTo, s->pFrom, sizeof(OEMDEV));
                      }, &snap),
                      UiClick(IDOK)}),
            IDOK);
  EXPECT_EQ(seen.nCommonRGBColor, d.nCommonRGBColor);
  EXPECT_EQ(memcmp(&seen.ColorChar, &d.ColorChar, 4), 0);
  EXPECT_EQ(seen.ColorGraphics.nColorChg, 3) << "Default leaves the Graphics record";
  EXPECT_TRUE(SameProfile(seen.ImageDestSc, Profile(u"KEEP.ICC", u"", 4)));
  const ObjectColorInfo &group = d.nColorGraphics == 1 ? d.ColorImage : d.ColorChar;
  EXPECT_EQ(Rec().ColorGraphics.nColorChg, group.nColorChg) << "OK takes it from the chosen group";
  EXPECT_EQ(Rec().ColorGraphics.nScreen, group.nScreen);
}

// Default takes the defaults the administrator stored for the printer, not
// the built-in ones; a stored record that is not usable (its checksum does
// not match) leaves the built-in ones.
TEST_F(ColorSettingTest, DefaultTakesThePrintersStoredDefaults) {
  Attach(TestBinDir());
  Standin_SetAdministrator(TRUE);  // the administrator installs the printer and stores its defaults
  ASSERT_TRUE(AddPackageDriver(u"Colour Driver"));
  HANDLE hPrinter = AddPackagePrinter(u"Stored Defaults", u"Colour Driver");
  ASSERT_NE(hPrinter, nullptr);
  sheet_.state().hPrinter = hPrinter;
  const OEMDEV builtIn = g_DefaultOemDev;
  auto stored = std::make_unique<OEMDEV>(builtIn);
  stored->ColorImage.nColorChg = uint8_t(builtIn.ColorImage.nColorChg ^ 1);
  stored->ColorImage.nScreen = uint8_t(builtIn.ColorImage.nScreen ^ 1);
  stored->byImgEdge = uint8_t(!builtIn.byImgEdge);
  ASSERT_TRUE(Odm_StoreChecksum(stored.get()));
  struct Case {
    const char *what;
    bool bUsable;
  } cases[] = {{"a usable stored record", true}, {"a bad checksum", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    OEMDEV value = *stored;
    if (!c.bUsable) value.dwCheckSum ^= 1;
    ASSERT_EQ(SetPrinterDataW(hPrinter, const_cast<LPWSTR>(u"DefaultOEMDEV"), REG_BINARY,
                              reinterpret_cast<BYTE *>(&value), sizeof value),
              DWORD(ERROR_SUCCESS));
    const OEMDEV &want = c.bUsable ? *stored : builtIn;
    Rec().ColorImage = {uint8_t(want.ColorImage.nColorChg ^ 2), uint8_t(want.ColorImage.nScreen ^ 2), 0, 0};
    Rec().byImgEdge = 2;  // neither default's
    OEMDEV seen = {};
    struct Snap {
      OEMDEV *pFrom, *pTo;
    } snap{&Rec(), &seen};
    EXPECT_EQ(Run(2506, {UiClick(1032),
                         UiCallback([](HWND, void *p) {
                           auto *s = static_cast<Snap *>(p);
                           memcpy(s->pTo, s->pFrom, sizeof(OEMDEV));
                         }, &snap),
                         UiClick(IDCANCEL)}),
              IDCANCEL);
    EXPECT_EQ(memcmp(&seen.ColorImage, &want.ColorImage, sizeof want.ColorImage), 0);
    EXPECT_EQ(seen.byImgEdge, want.byImgEdge);
  }
  sheet_.state().hPrinter = nullptr;
  ClosePrinter(hPrinter);
}

// Cancel after several changes puts back the whole record.
TEST_F(ColorSettingTest, CancelRestoresTheWholeRecord) {
  Attach(TestBinDir());
  Rec().nSimProfileMode = 0;
  for (size_t i = 0; i < sizeof(OEMDEV); i += 97) reinterpret_cast<BYTE *>(&Rec())[i] ^= BYTE(i);
  OEMDEV before;
  memcpy(&before, &Rec(), sizeof before);
  EXPECT_EQ(Run(128, {UiChooseMouse(1524, 7), UiChooseMouse(1599, 1), UiClick(1526), UiChooseMouse(1330, 1),
                      UiChooseMouse(1504, 0), UiClick(IDCANCEL)}),
            IDCANCEL);
  EXPECT_EQ(memcmp(&before, &Rec(), sizeof before), 0);
}

// On a core driver's sheet the plug-in templates offer the resident RGB
// source profiles (256 + i) after the full table, and a choice copies the
// entry into the object's record; the driver's own sheet offers neither.
TEST_F(ColorSettingTest, PluginSheetsOfferResidentRgbProfiles) {
  Attach(TestBinDir());
  auto *pPlugin = static_cast<PluginSheetState *>(calloc(1, sizeof(PluginSheetState)));
  pPlugin->byForm = 1;
  pPlugin->byKind = PLUGIN_STATE_PRIMARY;
  OEMDEV record = Rec();
  OEMUIPSPARAM param = {};
  param.cbSize = sizeof(param);
  param.pOEMDM = &record;
  pPlugin->pUiParam = &param;
  SetResident(pPlugin->PageWorkArea);
  PageContext page = {};
  page.lParam = reinterpret_cast<LPARAM>(pPlugin);
  Watch w{{1504}, {}, {}};
  EXPECT_EQ(Run(128, {UiCallback(Look, &w), UiChooseMouse(1504, 8), UiClick(IDOK)}, &page), IDOK);
  ASSERT_EQ(w.seen.data.size(), 9u);  // seven table rows, two profiles
  EXPECT_EQ(w.seen.data[7], 256);
  EXPECT_EQ(w.seen.texts[8], u"PROFB.ICC Printer Memory");
  EXPECT_EQ(record.nImageRGBColor, 257);
  EXPECT_TRUE(SameProfile(record.ImageRGBSc, blocks_[0][1]));
  free(pPlugin);

  Watch own{{1504}, {}, {}};
  EXPECT_EQ(Run(128, {UiCallback(Look, &own), UiClick(IDCANCEL)}), IDCANCEL);
  EXPECT_EQ(own.seen.data, (std::vector<LRESULT>{0, 1}));
}

// After the management dialog's OK (WM_USER+100) the templates with its
// button fill their lists again from the changed resident lists, and the
// choice is found again by its download name.
struct Reload {
  PageWorkArea *pArea;
};
void ChangeAndReload(HWND hDlg, void *p) {
  auto *r = static_cast<Reload *>(p);
  // A new profile before the chosen one.
  r->pArea->Profiles[PROFILES_RESIDENT_SIMULATION].nCount = 3;
  ColorProfileEntry *pEntries = reinterpret_cast<ColorProfileEntry *>(r->pArea->Profiles[PROFILES_RESIDENT_SIMULATION].pEntries);
  pEntries[2] = pEntries[1];
  pEntries[1] = pEntries[0];
  pEntries[0] = Profile(u"NEW.ICC", u"", 5);
  SendMessageW(hDlg, DD_COLOR_PROFILES_RELOAD, 0, 0);
}

TEST_F(ColorSettingTest, TheProfilesReloadAfterTheManagementDialog) {
  Attach(TestBinDir());
  for (const int nTemplate : {128, 2505, 2507}) {
    SCOPED_TRACE(nTemplate);
    SetResident(sheet_.workArea());
    blocks_[1][0] = Profile(u"PROFA.ICC", u"Press A", 4);
    blocks_[1][1] = Profile(u"PROFB.ICC", u"", 3);
    Rec().nSimProfileMode = 129;
    Rec().SimProfile = blocks_[1][1];
    Reload reload{&sheet_.workArea()};
    Watch w{{1524}, {}, {}};
    EXPECT_EQ(Run(nTemplate, {UiCallback(ChangeAndReload, &reload), UiCallback(Look, &w), UiClick(IDOK)}), IDOK);
    ASSERT_EQ(w.seen.texts.size(), 9u);
    EXPECT_EQ(w.seen.texts[6], u"NEW.ICC Memory Card");
    EXPECT_EQ(w.seen.selections, (std::vector<int>{8}));
    EXPECT_EQ(Rec().nSimProfileMode, 130);
    EXPECT_TRUE(SameProfile(Rec().SimProfile, blocks_[1][2]));
  }
}

// The templates: each has the lists, check boxes and radio pair its
// procedure works with, a stop button beside each, owner-drawn lists with
// strings in 122-125 and 128 and plain drop-down lists in the others, stop
// buttons owner-drawn 14 x 14 units and created disabled from 2505 on.
INT_PTR CALLBACK Plain(HWND, UINT uMsg, WPARAM, LPARAM) { return uMsg == WM_INITDIALOG; }

TEST_F(ColorSettingTest, TemplatesCarryTheirControls) {
  Attach(TestBinDir());
  const std::vector<int> full = {1504, 1354, 1335, 1332, 1509, 1353, 1334, 1330};
  const std::vector<int> simulation = {1524, 1526, 1627, 1528, 1393, 1482, 1527, 1629, 1529, 1530};
  auto join = [](std::vector<int> a, const std::vector<int> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<int> perObject = {1504, 1354, 1335, 1599, 1332, 1509, 1353, 1334, 1592, 1330,
                                      1513, 1516, 1519, 1584, 1522};
  struct Case {
    int nTemplate;
    std::vector<int> present, absent;
  } cases[] = {
      {122, join(join(full, simulation), {1477, 1475, 1525, 1486}), {1513, 1599, 1634}},
      {123, join(full, {1477, 1475, 1503, 1510}), {1524, 1528, 1393, 1513, 1634}},
      {124, join(join({1504, 1354, 1332, 1509, 1353, 1334, 1330}, simulation), {1477, 1475}), {1335, 1525}},
      {125, {1634, 1636, 1354, 1332, 1353, 1334, 1330, 1477, 1475}, {1504, 1509, 1335, 1524}},
      {128, join(perObject, simulation), {1477, 1525, 2509}},
      {2505, join(join(perObject, simulation), {2509, 2510, 2511, 2513, 2514, 2515}), {1477, 1525}},
      {2506, {1504, 1354, 1335, 1332, 2509, 1509, 1353, 1334, 1330, 2510, 1513, 1516, 1519, 1522, 2511},
       {1599, 1524, 1528, 1477}},
      {2507, join(join(full, simulation), {1477, 1475}), {1525, 1513}},
      {2508, {1634, 1354, 1335, 1332, 1353, 1334, 1330, 1477, 1475}, {1504, 1509, 1524}},
      {2529, {1332, 1330, 1522, 1505, 1510, 1521}, {1504, 1354, 1477, 1524}},
      {2530, {1332, 1330, 1522}, {1504, 1354, 1477, 1524}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.nTemplate);
    HWND hDlg = CreateDialogParamW(g_DdModule.hDlgRes, MAKEINTRESOURCEW(c.nTemplate), nullptr, Plain, 0);
    ASSERT_NE(hDlg, nullptr);
    for (int nId : c.present) EXPECT_NE(GetDlgItem(hDlg, nId), nullptr) << nId;
    for (int nId : c.absent) EXPECT_EQ(GetDlgItem(hDlg, nId), nullptr) << nId;
    const bool bOwnerDrawn = c.nTemplate < 2505;
    for (HWND h = GetWindow(hDlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
      const DWORD dwStyle = DWORD(GetWindowLongW(h, GWL_STYLE));
      WCHAR szClass[32] = {};
      GetClassNameW(h, szClass, 32);
      const int nId = GetDlgCtrlID(h);
      if (std::u16string(szClass) == u"ComboBox") {
        EXPECT_EQ(dwStyle & 3, DWORD(CBS_DROPDOWNLIST)) << nId;
        EXPECT_EQ(bool(dwStyle & CBS_OWNERDRAWFIXED), bOwnerDrawn) << nId;
        EXPECT_EQ(bool(dwStyle & CBS_HASSTRINGS), bOwnerDrawn) << nId;
      } else if (std::u16string(szClass) == u"Button" && (dwStyle & BS_TYPEMASK) == BS_OWNERDRAW) {
        RECT rc = {0, 0, 14, 14};
        MapDialogRect(hDlg, &rc);
        RECT own = {};
        GetWindowRect(h, &own);
        EXPECT_EQ(own.right - own.left, rc.right) << nId;
        EXPECT_EQ(own.bottom - own.top, rc.bottom) << nId;
        EXPECT_EQ(bool(IsWindowEnabled(h)), bOwnerDrawn) << nId;
      }
    }
    DestroyWindow(hDlg);
  }
}

}  // namespace
