// The sheet's default settings, n-up list, printer address and list
// selections, and the setters that keep a hosting core driver's items in
// step, driven against the fake core-driver host.
#include <gtest/gtest.h>
#include <standin/control.h>
#include <win/winddiui.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/sheet_state.h"
#include "core/ui_tables.h"
#include "tools/tavlin/plugin_host.h"
#include "testing/ui_sheet.h"
#include "ui_fixture.h"

namespace {

PageContext PageOf(void *state) {
  PageContext page = {};
  page.lParam = reinterpret_cast<LPARAM>(state);
  return page;
}

std::unique_ptr<PluginSheetStateSecondary> Secondary(PluginHost &host) {
  auto second = std::make_unique<PluginSheetStateSecondary>();
  second->byForm = 1;
  second->byKind = PLUGIN_STATE_SECONDARY;
  second->pPrimary = reinterpret_cast<PluginSheetState *>(host.state());
  return second;
}

const DeviceOptionRow *Row(const char *key) {
  for (const DeviceOptionRow *row = g_pDeviceOptionTable; row && row->szKey[0]; ++row)
    if (strcmp(row->szKey, key) == 0) return row;
  return nullptr;
}

// The value index of a value key of an option.
int32_t ValueIndex(const char *option, const char *value) {
  const DeviceOptionRow *row = Row(option);
  for (int32_t i = 0; row && row->pValues[i].szKey[0]; ++i)
    if (strcmp(row->pValues[i].szKey, value) == 0) return i;
  ADD_FAILURE() << option << " has no " << value;
  return -1;
}

using SheetDefaultsTest = UiModuleTest;

// A record stored under DefaultOEMDEV counts only when it is exactly 10,584 bytes with a good
// checksum; every other case must fall back to the built-in default.
TEST_F(SheetDefaultsTest, AStoredDefaultIsTakenOnlyWhenItIsAUsableRecord) {
  // The locale is applied to g_DefaultOemDev before it is copied, so builtIn matches what the
  // loader falls back to.
  Ui_ApplyLocaleToDefaultOemDev(g_pDeviceModel, nullptr);
  OEMDEV builtIn = g_DefaultOemDev;
  auto stored = std::make_unique<OEMDEV>(builtIn);
  // Seven copies mark a taken record apart from the built-in one, and the checksum is stored after
  // the change so the record stays valid.
  stored->nCopies = 7;
  ASSERT_TRUE(Odm_StoreChecksum(stored.get()));
  std::vector<BYTE> bytes(reinterpret_cast<BYTE *>(stored.get()), reinterpret_cast<BYTE *>(stored.get()) + 10584);
  std::vector<BYTE> longer = bytes;
  longer.push_back(0);
  std::vector<BYTE> badSum = bytes;
  // Flipping one bit keeps the size at 10,584 bytes but breaks the checksum.
  badSum[100] ^= 1;
  struct Case {
    const char *what;
    const std::vector<BYTE> *value;  // null: none stored
    int copies;
  } cases[] = {
      {"nothing stored", nullptr, builtIn.nCopies},
      {"a usable record", &bytes, 7},
      {"10,583 bytes", &bytes, builtIn.nCopies},  // stored one byte short below
      {"10,585 bytes", &longer, builtIn.nCopies},
      {"a bad checksum", &badSum, builtIn.nCopies},
  };
  for (const Case &c : cases) {
    // Each case starts with nothing stored, so a value written by the previous case cannot leak
    // in.
    DeletePrinterDataW(hPrinter_, const_cast<LPWSTR>(u"DefaultOEMDEV"));
    if (c.value) {
      // The short case reuses the usable bytes and writes one byte fewer: 10,584 - 1 = 10,583.
      DWORD cb = static_cast<DWORD>(c.value->size()) - (strcmp(c.what, "10,583 bytes") == 0 ? 1 : 0);
      SetPrinterBinary(hPrinter_, u"DefaultOEMDEV", c.value->data(), cb);
    }
    UiSheet sheet(hPrinter_);
    // 99 is put in first so the checks prove the loader overwrites the buffer in every case, not
    // just when a record is taken.
    sheet.state().DefaultOemDev.nCopies = 99;
    OEMDEV *pDefault = Ui_LoadDefaultOemDev(sheet.page());
    // Every case must return the sheet state's own DefaultOemDev buffer, never a copy elsewhere.
    ASSERT_EQ(pDefault, &sheet.state().DefaultOemDev) << c.what;
    EXPECT_EQ(pDefault->nCopies, c.copies) << c.what;
    // A rejected record must leave the whole buffer equal to the built-in default byte for byte,
    // not only nCopies.
    if (c.copies != 7) {
      EXPECT_EQ(memcmp(pDefault, &g_DefaultOemDev, sizeof(OEMDEV)), 0) << c.what;
    }
  }
}

TEST_F(SheetDefaultsTest, TheBuiltInDefaultOfAMonochromeDriverPrintsInMonochrome) {
  InstallSettingsDriver(kSettingsMonoDriver);
  AddSettingsPrinter(u"Grey", kSettingsMonoDriver);
  HANDLE hGrey = OpenSettingsPrinter(u"Grey");
  // The built-in default is set to colour mode 2: the colour printer's sheet keeps 2, while the
  // mono driver's sheet is expected to get 1.
  g_DefaultOemDev.nColorMode = 2;
  UiSheet colour(hPrinter_), grey(hGrey);
  EXPECT_EQ(Ui_LoadDefaultOemDev(colour.page())->nColorMode, 2);
  EXPECT_EQ(Ui_LoadDefaultOemDev(grey.page())->nColorMode, 1);
  ClosePrinter(hGrey);
}

// A primary and its secondary both load into the primary's buffer, and a secondary without a
// primary gets nothing.
TEST_F(SheetDefaultsTest, ThePlugInFormsFillTheirPrimarysBuffer) {
  PluginHost host;
  host.uiParam().hPrinter = hPrinter_;
  auto *primary = reinterpret_cast<PluginSheetState *>(host.state());
  auto second = Secondary(host);
  PageContext primaryPage = PageOf(primary), secondPage = PageOf(second.get());
  EXPECT_EQ(Ui_LoadDefaultOemDev(&primaryPage), &primary->DefaultOemDev);
  EXPECT_EQ(Ui_LoadDefaultOemDev(&secondPage), &primary->DefaultOemDev);
  // After a load, dwSize holds the same 10,584 bytes that the stored-record test writes.
  EXPECT_EQ(primary->DefaultOemDev.dwSize, 10584);
  second->pPrimary = nullptr;
  // With pPrimary cleared the secondary has no buffer to fill, and a null page behaves the same
  // way.
  EXPECT_EQ(Ui_LoadDefaultOemDev(&secondPage), nullptr);
  EXPECT_EQ(Ui_LoadDefaultOemDev(nullptr), nullptr);
  // A window not yet initialised: the zero context's buffer gets the built-in default.
  OEMDEV *pZero = Ui_LoadDefaultOemDev(Ui_GetPageContext(nullptr));
  // Ui_GetPageContext(nullptr) still yields a context with a buffer, and the loader fills it with
  // the built-in default.
  ASSERT_NE(pZero, nullptr);
  EXPECT_EQ(memcmp(pZero, &g_DefaultOemDev, sizeof(OEMDEV)), 0);
}

TEST_F(SheetDefaultsTest, OnlyACoreDriversSheetOnWindowsNT4GetsTheSecondNupList) {
  PluginHost host;
  auto second = Secondary(host);
  UiSheet sheet;
  PageContext primaryPage = PageOf(host.state()), secondPage = PageOf(second.get());
  EXPECT_EQ(Ui_GetNupOptionTable(nullptr, nullptr), nullptr);
  // On NT 4.0 (build 1381) both plug-in states get the plug-in list, while UiSheet's own state
  // keeps g_Opt_Nup.
  Standin_SetOsVersion(4, 0, 1381, VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(Ui_GetNupOptionTable(&primaryPage, nullptr), g_Opt_Nup_Plugin);
  EXPECT_EQ(Ui_GetNupOptionTable(&secondPage, nullptr), g_Opt_Nup_Plugin);
  EXPECT_EQ(Ui_GetNupOptionTable(sheet.page(), nullptr), g_Opt_Nup);
  Standin_SetOsVersion(5, 1, 2600, VER_PLATFORM_WIN32_NT);
  // On 5.1 even the plug-in primary gets g_Opt_Nup, so the choice depends on both the state kind
  // and the OS version.
  EXPECT_EQ(Ui_GetNupOptionTable(&primaryPage, nullptr), g_Opt_Nup);
  // Both lists hold the same rows.
  ASSERT_EQ(g_OptRows_Nup_Plugin, g_OptRows_Nup);
  // The two lists hold identical rows, so only the pointer comparisons above tell them apart.
  EXPECT_EQ(memcmp(g_Opt_Nup_Plugin, g_Opt_Nup, g_OptRows_Nup * sizeof(NupOptionRow)), 0);
}

TEST_F(SheetDefaultsTest, ThePrinterHostFollowsTheAddressMode) {
  auto option = std::make_unique<DevOption>();
  // put zeroes the whole name before copying characters without a terminator; the zeroing supplies
  // the terminator.
  auto put = [&](const std::u16string &address) {
    memset(option->szDestPrinterName, 0, sizeof(option->szDestPrinterName));
    memcpy(option->szDestPrinterName, address.c_str(), address.size() * sizeof(WCHAR));
  };
  struct Case {
    const char *what;
    BYTE mode;
    std::u16string stored;
    std::string expected;
  } cases[] = {
      {"the stored address", 2, u"printer7.example", "printer7.example"},
      {"62 characters", 2, std::u16string(62, u'a'), std::string(62, 'a')},
      {"63 characters are none", 2, std::u16string(63, u'a'), ""},
      {"an empty stored address", 2, u"", ""},
      {"the port of a local printer has none", 0, u"printer7.example", ""},
      {"another mode leaves it", 1, u"printer7.example", "previous"},
  };
  for (const Case &c : cases) {
    // Mode 2 copies the stored address, mode 0 clears the host, and mode 1 leaves the previous
    // text in place.
    option->byDestCustomize = c.mode;
    put(c.stored);
    char host[WORKAREA_PRINTER_HOST_SIZE];
    // The bytes past "previous" are filled with 'x' so the check below catches any byte that is
    // not cleared.
    memset(host, 'x', sizeof(host));
    strcpy(host, "previous");
    Ui_GetPrinterHost(nullptr, hPrinter_, option.get(), host);
    EXPECT_EQ(std::string(host), c.expected) << c.what;
    // The expected string is padded with zeros to 63 bytes, the buffer's size: for example,
    // "printer7.example" is 16 characters, followed by 47 zeros. A 62-character address fits with
    // its terminator; 63 characters do not, and the result is empty.
    if (c.mode != 1) {
      EXPECT_EQ(std::string(host, sizeof(host)), c.expected + std::string(63 - c.expected.size(), '\0'))
          << c.what << ": the rest is cleared";
    }
  }
  char host[WORKAREA_PRINTER_HOST_SIZE] = "previous";
  // With no options the host buffer is left untouched.
  Ui_GetPrinterHost(nullptr, hPrinter_, nullptr, host);
  EXPECT_STREQ(host, "previous");

  // Into the sheet's work area, from the sheet's own options.
  UiSheet sheet(hPrinter_);
  DevOption &sheetOption = sheet.state().WorkSettings.DevDM.Option;
  sheetOption.byDestCustomize = 2;
  memcpy(sheetOption.szDestPrinterName, u"10.0.0.9", 18);
  // The sheet's own WorkSettings options are read and the narrow text lands in the work area's
  // szPrinterHost.
  Ui_FetchPrinterHost(nullptr, sheet.page());
  EXPECT_STREQ(sheet.workArea().szPrinterHost, "10.0.0.9");
  // A null page must return without touching anything.
  Ui_FetchPrinterHost(nullptr, nullptr);
}

// A parent window with a list box of the given id.
class ListWindow {
 public:
  // The list's control id is passed as its HMENU, so code that looks a child up by id under the
  // parent finds it; destroying the parent also destroys the list.
  explicit ListWindow(int id) {
    parent_ = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    list_ = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | LBS_NOTIFY, 0, 0, 100, 100, parent_,
                            reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(id)), nullptr, nullptr);
  }
  ~ListWindow() { DestroyWindow(parent_); }
  // Each row carries the given value as item data, which is what the functions under test read;
  // the row text is the same for every row.
  void add(LPARAM data) {
    LRESULT i = SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"row"));
    SendMessageW(list_, LB_SETITEMDATA, i, data);
  }
  void select(int i) { SendMessageW(list_, LB_SETCURSEL, i, 0); }
  HWND parent() const { return parent_; }
  HWND list() const { return list_; }

 private:
  HWND parent_, list_;
};

TEST_F(SheetDefaultsTest, TheAuthenticationOptionsAreFoundByTheirRowIndex) {
  ListWindow w(UI_DEVICE_OPTION_LIST);
  ASSERT_NE(w.list(), nullptr);
  // An empty list has no selection to test.
  EXPECT_FALSE(Ui_IsAuthOptionSelected(w.parent())) << "nothing in the list";
  w.add(Row("DevUserAuthentication")->nIndex);
  w.add(Row("DevAccountTrack")->nIndex);
  w.add(Row("OpDuplex")->nIndex);
  // 1000 and -5 match no row's nIndex.
  w.add(1000);  // no row
  w.add(-5);
  EXPECT_FALSE(Ui_IsAuthOptionSelected(w.parent())) << "nothing selected";
  // Only the DevUserAuthentication and DevAccountTrack rows count; OpDuplex and the unknown
  // indexes do not.
  const BOOL expected[] = {1, 1, 0, 0, 0};
  for (int i = 0; i < 5; ++i) {
    w.select(i);
    EXPECT_EQ(Ui_IsAuthOptionSelected(w.parent()), expected[i]) << i;
  }
  // A list under any other id, here 1079, is not looked at, so nothing is selected.
  ListWindow other(1079);
  EXPECT_FALSE(Ui_IsAuthOptionSelected(other.parent()));
}

// The entry comes from g_nCustomPaperSelection, not from the list's own selection, and the item
// data is read back as the entry pointer.
TEST_F(SheetDefaultsTest, TheCustomPaperBeingEditedIsTheRememberedEntry) {
  CustomPaperEntry entries[2] = {};
  ListWindow w(UI_CUSTOM_PAPER_LIST);
  w.add(reinterpret_cast<LPARAM>(&entries[0]));
  w.add(reinterpret_cast<LPARAM>(&entries[1]));
  g_nCustomPaperSelection = 1;
  EXPECT_EQ(Ui_GetSelectedCustomPaper(w.parent()), &entries[1]);
  // Index 5 past the two rows and -1 both give null.
  g_nCustomPaperSelection = 5;  // past the list
  EXPECT_EQ(Ui_GetSelectedCustomPaper(w.parent()), nullptr);
  g_nCustomPaperSelection = -1;
  EXPECT_EQ(Ui_GetSelectedCustomPaper(w.parent()), nullptr);
  g_nCustomPaperSelection = 0;
  // A valid index still gives null when the parent has no UI_CUSTOM_PAPER_LIST child.
  ListWindow other(UI_DEVICE_OPTION_LIST);
  EXPECT_EQ(Ui_GetSelectedCustomPaper(other.parent()), nullptr);
  // The global is put back to -1 so later tests start without a selection.
  g_nCustomPaperSelection = -1;
}

// ---------------------------------------------------------------------------
// The core driver's items
// ---------------------------------------------------------------------------

class PluginSetterTest : public UiModuleTest {
 protected:
  void SetUp() override {
    UiModuleTest::SetUp();
    host_ = std::make_unique<PluginHost>();
    // page_ carries the new host's primary state, so every setter in these tests reaches this
    // host's items.
    page_ = PageOf(host_->state());
  }
  void TearDown() override {
    host_.reset();
    UiModuleTest::TearDown();
  }
  // item(i) indexes the host's item array directly, so the tests read the Sel and Flags that the
  // setters wrote back.
  OPTITEM &item(int i) { return host_->items()[i]; }
  // The one update the host saw: the item, its selection, mode 1 or 2, the
  // item shown as changed during the call and hidden again afterwards.
  void ExpectOneUpdate(int i, LONG sel, DWORD mode) {
    ASSERT_EQ(host_->calls().size(), 1u);
    const PluginHostCall &c = host_->calls()[0];
    EXPECT_EQ(c.kind, PluginHostCall::UPDATE_UI_SETTING);
    EXPECT_EQ(c.item, i);
    EXPECT_EQ(c.sel, sel);
    // The update call passes 0 as its previous value.
    EXPECT_EQ(c.previous, 0u);
    EXPECT_EQ(c.mode, mode);
    // During the call the item shows as changed but not hidden; afterwards both flags are set on
    // the item.
    EXPECT_EQ(c.flags & (OPTIF_HIDE | OPTIF_CHANGED), DWORD(OPTIF_CHANGED));
    EXPECT_EQ(item(i).Flags & (OPTIF_HIDE | OPTIF_CHANGED), DWORD(OPTIF_HIDE | OPTIF_CHANGED));
    // The calls are cleared so the next update is counted from zero.
    host_->clearCalls();
  }
  std::unique_ptr<PluginHost> host_;
  PageContext page_;
};

TEST_F(PluginSetterTest, EachSetterChangesOneItemThroughTheCoreDriver) {
  const int duplex = host_->itemByPubId(DMPUB_DUPLEX);
  Ui_PluginSetItemSel(&page_, DMPUB_DUPLEX, 2);
  // The item is found by its DMPUB id, and the selection goes to the core driver in
  // document-property mode.
  ExpectOneUpdate(duplex, 2, OEMCUIP_DOCPROP);

  const int nup = host_->itemByResource(464);
  Ui_PluginSetNupItemSel(&page_, nullptr, 1);
  ExpectOneUpdate(nup, 1, OEMCUIP_DOCPROP);

  const int form = host_->itemByPubId(DMPUB_FORMNAME);
  Ui_PluginSelectLastForm(&page_);
  // The last form is index 2 of the three choices A4, Letter and Custom Size.
  ExpectOneUpdate(form, 2, OEMCUIP_DOCPROP);

  const int collate = host_->itemByPubId(DMPUB_COPIES_COLLATE);
  Ui_PluginSetCollateCheck(&page_, nullptr, TRUE);
  // The collate item is a check box: its selection stays 0 and the checked state travels in the
  // flags.
  EXPECT_TRUE(host_->calls()[0].flags & OPTIF_ECB_CHECKED);
  ExpectOneUpdate(collate, 0, OEMCUIP_DOCPROP);
  Ui_PluginSetCollateCheck(&page_, nullptr, FALSE);
  EXPECT_FALSE(item(collate).Flags & OPTIF_ECB_CHECKED);
  ExpectOneUpdate(collate, 0, OEMCUIP_DOCPROP);
}

TEST_F(PluginSetterTest, AValueIsSelectedByItsTextOrResourceNumber) {
  const int form = host_->itemByPubId(DMPUB_FORMNAME);      // texts A4, Letter, Custom Size
  const int media = host_->itemByPubId(DMPUB_MEDIATYPE);    // resource numbers 1, 2, 3
  struct Case {
    const char *what;
    int itemIndex;
    BYTE pubId;
    LPCWSTR value;
    LONG expected;
  } cases[] = {
      {"a text", form, DMPUB_FORMNAME, u"Letter", 1},
      {"a text no choice has", form, DMPUB_FORMNAME, u"Legal", 0},
      {"texts compare exactly", form, DMPUB_FORMNAME, u"letter", 0},
      {"a resource number", media, DMPUB_MEDIATYPE, MAKEINTRESOURCEW(3), 2},
      {"a resource number no choice has", media, DMPUB_MEDIATYPE, MAKEINTRESOURCEW(9), 0},
      {"a resource number against texts", form, DMPUB_FORMNAME, MAKEINTRESOURCEW(2), 0},
      {"a text against resource numbers", media, DMPUB_MEDIATYPE, u"2", 0},
  };
  for (const Case &c : cases) {
    // Sel is preset to 1 so each case proves the setter wrote the expected value, including 0 when
    // no choice matches.
    item(c.itemIndex).Sel = 1;
    // A text matches only a text choice, compared exactly, and a resource number matches only a
    // resource choice: MAKEINTRESOURCEW(3) gives index 2, while "2" matches nothing among the
    // numbers.
    Ui_PluginSelectItemValue(&page_, c.pubId, c.value);
    ASSERT_EQ(host_->calls().size(), 1u) << c.what;
    EXPECT_EQ(host_->calls()[0].sel, c.expected) << c.what;
    EXPECT_EQ(item(c.itemIndex).Sel, c.expected) << c.what;
    host_->clearCalls();
  }
}

TEST_F(PluginSetterTest, OnlyAHostWithItemsIsChanged) {
  UiSheet sheet(hPrinter_);
  auto second = Secondary(*host_);
  PageContext secondPage = PageOf(second.get());
  Ui_PluginSetItemSel(sheet.page(), DMPUB_DUPLEX, 2);
  Ui_PluginSaveFreeMem(sheet.page());
  Ui_PluginApplyNow(sheet.page(), CPSUICB_REASON_APPLYNOW);
  // UiSheet's own state is not a plug-in state, so none of these three calls reaches the host.
  EXPECT_TRUE(host_->calls().empty()) << "the printer interface's own sheet";
  // A secondary state changes its primary's host items.
  Ui_PluginSetItemSel(&secondPage, DMPUB_DUPLEX, 2);
  ExpectOneUpdate(host_->itemByPubId(DMPUB_DUPLEX), 2, OEMCUIP_DOCPROP);
  second->pPrimary = nullptr;
  // A secondary with a cleared primary is ignored.
  Ui_PluginSetItemSel(&secondPage, DMPUB_DUPLEX, 1);
  // With cDrvOptItems at 0 the host offers no items, so every setter does nothing; duplex keeps
  // the 2 set through the secondary.
  host_->cuiParam().cDrvOptItems = 0;
  Ui_PluginSetItemSel(&page_, DMPUB_DUPLEX, 1);
  Ui_PluginSelectItemValue(&page_, DMPUB_FORMNAME, u"A4");
  Ui_PluginSetItemSel(nullptr, DMPUB_DUPLEX, 1);
  EXPECT_TRUE(host_->calls().empty());
  EXPECT_EQ(item(host_->itemByPubId(DMPUB_DUPLEX)).Sel, 2);
  // An item the host does not offer.
  host_->cuiParam().cDrvOptItems = static_cast<DWORD>(host_->items().size());
  Ui_PluginSetItemSel(&page_, DMPUB_COLOR, 1);
  EXPECT_TRUE(host_->calls().empty());
}

TEST_F(PluginSetterTest, InstalledOptionsReachTheInstallableItemsAndTheMemoryItem) {
  // The image resource library supplies the item names used to match the installable items; the
  // test's end shows nothing matches without it.
  g_UiModule.hImgRes = LoadLibraryW((TestBinDirWin() + u"TAVLIN_R.DLL").c_str());
  ASSERT_NE(g_UiModule.hImgRes, nullptr);
  host_->uiParam().hPrinter = hPrinter_;
  auto option = std::make_unique<DevOption>();
  option->nOptionValue[Row("OpDuplex")->nIndex] = ValueIndex("OpDuplex", "EnaOpDuplex");
  option->nOptionValue[Row("OpHDD")->nIndex] = ValueIndex("OpHDD", "DisOpHDD");
  option->nOptionValue[Row("OpInTray3")->nIndex] = ValueIndex("OpInTray3", "EnaOpInTray3");
  // 50 is outside OpInTray4's values, so its item is expected to be set to 0.
  option->nOptionValue[Row("OpInTray4")->nIndex] = 50;  // no such value
  option->nOptionValue[Row("OpMemoryCard1")->nIndex] = ValueIndex("OpMemoryCard1", "EnaOpMemoryCard1CNG");
  struct Memory {
    int32_t index;
    DWORD freeMem;
  } memories[] = {{0, 11534}, {1, 12582}, {8, 12582}, {9, 0}};
  for (const Memory &m : memories) {
    option->nOptionValue[Row("OpMemory")->nIndex] = m.index;
    // Every Sel is preset to 1, so items left alone stay 1 and those cleared show 0.
    for (OPTITEM &it : host_->items()) it.Sel = 1;
    Ui_PluginSyncInstallableOptions(&page_, option.get());
    // The installable items are updated in printer-property mode, unlike the document setters
    // above.
    for (const PluginHostCall &c : host_->calls()) EXPECT_EQ(c.mode, DWORD(OEMCUIP_PRNPROP));
    auto sel = [&](const char16_t *name) { return item(host_->itemByName(name)).Sel; };
    EXPECT_EQ(sel(u"InstalledMemory"), m.index);
    EXPECT_EQ(item(host_->itemByResource(400)).Sel, LONG(m.freeMem));
    EXPECT_EQ(sel(u"OptionalDuplexer"), 1);
    EXPECT_EQ(sel(u"HardDisk"), 0);
    EXPECT_EQ(sel(u"PaperCassette3"), 1);
    EXPECT_EQ(sel(u"PaperCassette4"), 0) << "a value index outside the option's values";
    EXPECT_EQ(sel(u"MemoryCard1"), 1) << "any value whose key begins with Ena";
    // The model has no such options: their items are skipped.
    EXPECT_EQ(sel(u"PaperCassette1"), 1);
    EXPECT_EQ(sel(u"ManualFeeder"), 1);
    // Memory, its printer memory, card, trays 3 to 5, duplexer and disk.
    EXPECT_EQ(host_->calls().size(), 8u);
    host_->clearCalls();

    // The free-memory item's value is written to the printer data FreeMem as a 4-byte REG_DWORD;
    // value is preset to 0xFFFF so a short or missing write shows.
    Ui_PluginSaveFreeMem(&page_);
    DWORD type = 0, value = 0xFFFF, cb = 0;
    ASSERT_EQ(GetPrinterDataW(hPrinter_, const_cast<LPWSTR>(u"FreeMem"), &type, reinterpret_cast<BYTE *>(&value),
                              sizeof(value), &cb),
              DWORD(ERROR_SUCCESS));
    EXPECT_EQ(type, DWORD(REG_DWORD));
    EXPECT_EQ(cb, 4u);
    EXPECT_EQ(value, m.freeMem);
  }
  FreeLibrary(g_UiModule.hImgRes);
  g_UiModule.hImgRes = nullptr;
  // Without the image library's names no item is recognised.
  Ui_PluginSyncInstallableOptions(&page_, option.get());
  EXPECT_TRUE(host_->calls().empty());
}

TEST_F(PluginSetterTest, ApplyNowHandsTheHostItsApplyRecord) {
  auto *primary = reinterpret_cast<PluginSheetState *>(host_->state());
  // The two host values come back as words 0 and 3 of the apply record.
  primary->HostValue1 = 0x1111;
  primary->HostValue2 = 0x2222;
  auto second = Secondary(*host_);
  PageContext secondPage = PageOf(second.get());
  struct Case {
    PageContext *page;
    int32_t sheetMode;
    ULONG_PTR devOption, hostArea;
    int32_t *applied;
  } cases[] = {
      {&page_, 0, 0, 0, &primary->bApplied},
      {&page_, 1, 0, 0, &primary->bApplied},
      {&secondPage, 0, reinterpret_cast<ULONG_PTR>(&second->DevOption),
       reinterpret_cast<ULONG_PTR>(second->HostArea), &second->bApplied},
      {&secondPage, 4, reinterpret_cast<ULONG_PTR>(&second->DevOption),
       reinterpret_cast<ULONG_PTR>(second->HostArea), &second->bApplied},
  };
  for (const Case &c : cases) {
    // Both states get the same mode so the sum check below shows that only the state on the page
    // was marked applied.
    primary->nSheetModeFlag = second->nSheetModeFlag = c.sheetMode;
    primary->bApplied = second->bApplied = 0;
    Ui_PluginApplyNow(c.page, CPSUICB_REASON_APPLYNOW);
    ASSERT_EQ(host_->calls().size(), 1u);
    const PluginHostCall &call = host_->calls()[0];
    EXPECT_EQ(call.kind, PluginHostCall::CALLBACK_CALL);
    EXPECT_EQ(call.reason, CPSUICB_REASON_APPLYNOW);
    // Six ULONG_PTR words fill the 48 bytes exactly where a pointer is 8 bytes.
    ASSERT_EQ(call.userData.size(), 48u);
    ULONG_PTR words[6];
    memcpy(words, call.userData.data(), sizeof(words));
    EXPECT_EQ(words[0], 0x1111u);
    EXPECT_EQ(words[1], 0u);
    // Word 2 is the address of the host's uiParam; words 4 and 5 are zero for the primary and the
    // secondary's own DevOption and HostArea for the secondary.
    EXPECT_EQ(words[2], reinterpret_cast<ULONG_PTR>(&host_->uiParam()));
    EXPECT_EQ(words[3], 0x2222u);
    EXPECT_EQ(words[4], c.devOption);
    EXPECT_EQ(words[5], c.hostArea);
    // bApplied becomes 1 for any nonzero sheet mode, 1 or 4 here, and stays 0 for mode 0.
    EXPECT_EQ(*c.applied, c.sheetMode ? 1 : 0);
    EXPECT_EQ(primary->bApplied + second->bApplied, c.sheetMode ? 1 : 0) << "only the state that applied";
    host_->clearCalls();
  }
  // Without a callback nothing is called, and the applied flag still follows the mode.
  host_->cuiParam().OEMCUIPCallback = nullptr;
  primary->nSheetModeFlag = 1;
  primary->bApplied = 0;
  Ui_PluginApplyNow(&page_, CPSUICB_REASON_APPLYNOW);
  EXPECT_TRUE(host_->calls().empty());
  EXPECT_EQ(primary->bApplied, 1);
}

TEST_F(PluginSetterTest, EmfSpoolingIsAskedOfTheCoreDriversItem) {
  auto second = Secondary(*host_);
  UiSheet sheet;
  const int emf = host_->itemByResource(419);
  for (LONG sel : {0, 1, 2}) {
    item(emf).Sel = sel;
    // Selection 1 reports EMF off (0); 0 and 2 report on. A secondary reads its primary's host
    // item.
    EXPECT_EQ(Ui_PluginIsEmfEnabled(host_->state()), sel == 1 ? 0 : 1) << sel;
    EXPECT_EQ(Ui_PluginIsEmfEnabled(second.get()), sel == 1 ? 0 : 1) << sel;
  }
  // A state with no core-driver item, and a null state, report EMF on.
  EXPECT_EQ(Ui_PluginIsEmfEnabled(&sheet.state()), 1);
  EXPECT_EQ(Ui_PluginIsEmfEnabled(nullptr), 1);
}

}  // namespace
