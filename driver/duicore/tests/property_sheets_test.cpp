// The document and printer property sheets: their state, page table and
// titles, the compstui reasons against a recording compstui callback, the
// page trampolines, and whole sheets run by the stand-in's compstui with a
// scripted user. The user-interface library is a double whose page
// procedures count their messages.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <standin/strings.h>
#include <standin/ui_common.h>
#include <win/commctrl.h>
#include <win/compstui.h>

#include "device_double.h"
#include "printer_interface_fixture.h"
#include "ui_state.h"

namespace {

// Signatures of the exports that InstallSheets binds by name. The state constructor gets a
// document header or a printer header; the tests pass exactly one and expect null when both are
// null. Both sheet entries take compstui's info block plus a parameter that depends on the reason.
typedef UiState *(*PFN_CreateUiState)(const DOCUMENTPROPERTYHEADER *, const DEVICEPROPERTYHEADER *);
typedef void (*PFN_DestroyUiState)(UiState *);
typedef LONG (*PFN_PropertySheets)(PPROPSHEETUI_INFO, LPARAM);

// compstui as the entries see it: pages are recorded (one is refused when
// asked) and so are the results the pages report.
struct FakeComPropSheet {
  // Each page handle the entry passed with CPSFUNC_ADD_HPROPSHEETPAGE, kept in order. TearDown
  // destroys them because nothing else owns them.
  std::vector<HPROPSHEETPAGE> pages;
  // Index of the add call to refuse. The default -1 never matches, because the page count is never
  // negative.
  int refuseAt = -1;
  // Each CPSFUNC_SET_RESULT as the pair (page handle, result), in call order.
  std::vector<std::pair<LPARAM, LPARAM>> results;
};
// The recorder reads this global and not the handle it is passed, so there is one recording per
// process. SetUp and TearDown reset it so that no case sees another's pages.
FakeComPropSheet g_fake;
// The full DriverDevMode size. The document entry also reports it for a size query without a
// PROPSHEETUI_INFO.
constexpr LONG kDevModeSize = sizeof(DriverDevMode);
// Handle returned for the first accepted page; later pages get consecutive values, so the third
// page gets kFirstPageHandle + 2.
constexpr LONG_PTR kFirstPageHandle = 0x700;

// Answers the two compstui functions the entries use and returns 0 for any other. An accepted page
// gets kFirstPageHandle plus its index, a refused one gets 0, and a result is recorded and
// acknowledged with 1.
LONG_PTR CALLBACK RecordingComPropSheet(HANDLE, UINT function, LPARAM lParam1, LPARAM lParam2) {
  if (function == CPSFUNC_ADD_HPROPSHEETPAGE) {
    // The count is checked before the push. With refuseAt = 2 the adds at counts 0 and 1 succeed,
    // the third sees 2 and is refused, and pages keeps two entries.
    if (static_cast<int>(g_fake.pages.size()) == g_fake.refuseAt) return 0;
    g_fake.pages.push_back(reinterpret_cast<HPROPSHEETPAGE>(lParam1));
    // The page was just pushed, so size() - 1 is its index: the first page gets kFirstPageHandle
    // itself.
    return kFirstPageHandle + static_cast<LONG_PTR>(g_fake.pages.size()) - 1;
  }
  if (function == CPSFUNC_SET_RESULT) {
    g_fake.results.emplace_back(lParam1, lParam2);
    return 1;
  }
  return 0;
}

// A dialog template with no controls, for windows the trampolines run in.
std::vector<WORD> EmptyTemplate() {
  // Twelve zeroed WORDs hold the fixed DLGTEMPLATE header and then the zero words that mean no
  // menu, the default class and an empty title. The item count stays 0, so the dialog has no
  // controls.
  std::vector<WORD> t(12, 0);
  DWORD style = WS_POPUP;
  // The style DWORD opens the template. memcpy writes it into the first two WORDs without an
  // unaligned DWORD store.
  memcpy(t.data(), &style, 4);
  t[5] = 100;  // cx
  t[6] = 50;   // cy
  return t;
}

// Returns TRUE only for WM_INITDIALOG and FALSE otherwise. A window with this procedure has no
// page state of its own, so a message sent to it reaches only the procedure under test.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT uMsg, WPARAM, LPARAM) { return uMsg == WM_INITDIALOG; }

class PropertySheetsTest : public PrinterInterfaceTest {
 protected:
  void SetUp() override {
    PrinterInterfaceTest::SetUp();
    // A fresh recording per test, so refuseAt and earlier pages never carry over.
    g_fake = FakeComPropSheet{};
  }
  void TearDown() override {
    // Recorded pages are destroyed here, before the base TearDown frees TAVLIN_C, whose procedures
    // the pages were made with.
    for (HPROPSHEETPAGE p : g_fake.pages) DestroyPropertySheetPage(p);
    g_fake = FakeComPropSheet{};
    Standin_UiReset();
    PrinterInterfaceTest::TearDown();
  }

  void InstallSheets(Ui ui = Ui::Full) {
    // TAVLIN_S goes into the driver folder before Install, which ends by loading TAVLIN_C from
    // that folder.
    std::filesystem::copy_file(TestBinDir() + "/TAVLIN_S.DLL", dir_ + "/TAVLIN_S.DLL",
                               std::filesystem::copy_options::overwrite_existing);
    Install(ui);
    // The two sheet entries, PrinterProperties and the state constructor and destructor are bound
    // from TAVLIN_C like the exports Load binds.
    Bind(docSheets_, "DrvDocumentPropertySheets");
    Bind(devSheets_, "DrvDevicePropertySheets");
    Bind(printerProps_, "PrinterProperties");
    Bind(create_, "Drv_CreateUiState");
    Bind(destroy_, "Drv_DestroyUiState");
  }

  // Builds the block compstui would pass. Its compstui calls go to RecordingComPropSheet. Reason
  // is set by Call, and UserData is left for the entry to fill at INIT.
  PROPSHEETUI_INFO Info(LPARAM lParamInit) {
    PROPSHEETUI_INFO info{};
    info.cbSize = sizeof(info);
    info.Version = PROPSHEETUI_INFO_VERSION;
    info.Flags = PSUIINFO_UNICODE;
    info.hComPropSheet = reinterpret_cast<HANDLE>(&g_fake);
    info.pfnComPropSheet = RecordingComPropSheet;
    info.lParamInit = lParamInit;
    return info;
  }
  // The same info is reused across reasons, so the state the entry keeps in UserData at INIT is
  // found again at SET_RESULT and DESTROY.
  LONG Call(PFN_PropertySheets entry, PROPSHEETUI_INFO &info, WORD reason, LPARAM lParam) {
    info.Reason = reason;
    return entry(&info, lParam);
  }
  // Reports the result for the page whose compstui handle is kFirstPageHandle, the handle the
  // recorder gave the first page. The tests then read it back from info.Result.
  LONG SetResult(PFN_PropertySheets entry, PROPSHEETUI_INFO &info, LRESULT result) {
    SETRESULT_INFO sr{};
    sr.cbSize = sizeof(sr);
    sr.hSetResult = reinterpret_cast<HANDLE>(kFirstPageHandle);
    sr.Result = result;
    return Call(entry, info, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&sr));
  }
  // The entry keeps its state in UserData from INIT until DESTROY clears it to 0.
  static UiState *StateOf(const PROPSHEETUI_INFO &info) { return reinterpret_cast<UiState *>(info.UserData); }

  DOCUMENTPROPERTYHEADER DocHeader(HANDLE h, DWORD fMode, void *pIn = nullptr, void *pOut = nullptr,
                                   DWORD cbOut = 0) {
    // pdmIn and pdmOut default to null and cbOut to 0, which is the form of a header that asks
    // only for the size.
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof(header);
    header.hPrinter = h;
    header.pszPrinterName = Name();
    header.pdmIn = static_cast<PDEVMODEW>(pIn);
    header.pdmOut = static_cast<PDEVMODEW>(pOut);
    header.cbOut = cbOut;
    header.fMode = fMode;
    return header;
  }

  PFN_PropertySheets docSheets_ = nullptr, devSheets_ = nullptr;
  PFN_PrinterProperties printerProps_ = nullptr;
  PFN_CreateUiState create_ = nullptr;
  PFN_DestroyUiState destroy_ = nullptr;
};

TEST_F(PropertySheetsTest, TheStateByHeader) {
  InstallSheets();
  HANDLE h = Open();
  // Each row gives the header's kind, its mode bits, and the state fields expected of it;
  // printerDefaults and canChange are 0 or 1.
  struct Case {
    const char *what;
    bool printer;
    DWORD mode;  // fMode, or the printer header's Flags
    int kind;
    uint16_t hostKind;
    int printerDefaults, canChange, pages;
  };
  const Case cases[] = {
      {"document", false, DM_COPY | DM_PROMPT, SHEET_KIND_DOCUMENT, 0, 0, 1, 7},
      {"advanced", false, DM_ADVANCED | DM_PROMPT, SHEET_KIND_DOCUMENT_ADVANCED, 0, 0, 1, 7},
      {"advanced defaults", false, DM_ADVANCED | DM_USER_DEFAULT, SHEET_KIND_DOCUMENT_ADVANCED, 0, 0, 1, 7},
      {"printer defaults", false, DM_USER_DEFAULT | DM_NOPERMISSION, SHEET_KIND_PRINTER_DEFAULTS, 0, 1, 0, 7},
      {"printer", true, 0, SHEET_KIND_PRINTER, 0x0100, 1, 1, 2},
      {"printer without rights", true, DPS_NOPERMISSION, SHEET_KIND_PRINTER, 0x0100, 1, 0, 2},
  };
  // One state per row, each destroyed before the next, against the same open printer handle.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    DOCUMENTPROPERTYHEADER doc = DocHeader(h, c.mode);
    // With no name in the header, the state must take the printer name from the handle; the name
    // check below proves it.
    doc.pszPrinterName = nullptr;  // the name comes from the printer
    // Fields in order: cbSize, Flags (the row's mode cut to a WORD), the printer handle and no
    // name.
    DEVICEPROPERTYHEADER dev{sizeof(DEVICEPROPERTYHEADER), static_cast<WORD>(c.mode), h, nullptr};
    UiState *s = c.printer ? create_(nullptr, &dev) : create_(&doc, nullptr);
    ASSERT_NE(s, nullptr);
    // Both self-pointers and cbState are what the sheet entries check. Later tests show that a
    // state whose pSelfEnd or cbState differs is refused by every reason.
    EXPECT_EQ(s->pSelf, s);
    EXPECT_EQ(s->pSelfEnd, s);
    EXPECT_EQ(s->cbState, sizeof(UiState));
    EXPECT_EQ(s->nSheetKind, c.kind);
    EXPECT_EQ(s->wHostKind, c.hostKind);
    EXPECT_EQ(s->bPrinterDefaults, c.printerDefaults);
    EXPECT_EQ(s->bCanChange, c.canChange);
    // Only document headers carry an fMode, so a printer state keeps 0.
    EXPECT_EQ(s->dwMode, c.printer ? 0u : c.mode);
    EXPECT_EQ(std::u16string(s->szPrinterName), kPrinterName);
    EXPECT_EQ(s->nPages, c.pages);
    EXPECT_EQ(s->pWorkSettings, &s->WorkSettings);
    // At creation the working copy and the original settings are byte for byte equal.
    EXPECT_EQ(memcmp(&s->WorkSettings, &s->OrigSettings, sizeof(JobSettings)), 0);
    EXPECT_TRUE(Odm_IsAcceptedRecord(&s->WorkSettings.DriverDM.OemDev));
    // The shipped model turns on the tray-media information and the stamps;
    // no device library lies beside, so there is no printer picture.
    const uint32_t docIds[] = {100, 101, 110, 112, 104, 105, 187}, prnIds[] = {177, 107};
    // Only the first c.pages rows are checked: 7 for a document state, 2 for a printer state.
    for (int i = 0; i < c.pages; ++i) {
      EXPECT_EQ(s->PageRows[i].dwTemplateId, c.printer ? prnIds[i] : docIds[i]);
      EXPECT_EQ(s->PageRows[i].dwFlags, UI_PAGE_HAS_HELP);
      EXPECT_NE(s->PageRows[i].pfnDlgProc, nullptr);
    }
    destroy_(s);
  }
  // With neither header there is nothing to build from, so the constructor returns null.
  EXPECT_EQ(create_(nullptr, nullptr), nullptr);
  ClosePrinter(h);
}

// The Configure and Stamp/Composition pages are shown in the template the
// model calls for: 156 with the tray-media information or the encryption key
// (177 without the printer picture's library beside), else 102; 104 with a
// stamp feature, else 190. Each is titled.
TEST_F(PropertySheetsTest, TheModelChoosesTheConfigureAndStampTemplates) {
  // picture says whether TAVLIN_D.DLL is copied in; configure and stamps are the template ids
  // expected for printer row 0 and document row 4.
  struct Case {
    const char *what;
    const char *fixture;  // null: the shipped description
    bool picture;         // the device library lies beside
    uint32_t configure, stamps;
  } cases[] = {
      {"shipped, picture", nullptr, true, 156, 104},
      {"shipped, no picture", nullptr, false, 177, 104},
      // The tray-media information is on unless the description turns it off.
      {"plain", "section FeatureSetting table\n  MediaTypeInfo = Disable\nend\n", true, 102, 190},
      {"plain, no picture", "section FeatureSetting table\n  MediaTypeInfo = Disable\nend\n", false, 102, 190},
      {"encryption key", "section FeatureSetting table\n  MediaTypeInfo = Disable\n  EncryptionKey = Enable\nend\n",
       true, 156, 190},
      {"media information, no picture", "section FeatureSetting table\n  Overlay = Enable\nend\n", false, 177, 190},
      {"date stamp", "section FeatureSetting table\n  MediaTypeInfo = Disable\n  DateTimePage = Enable\nend\n", true,
       102, 104},
      {"copy protection", "section FeatureSetting table\n  MediaTypeInfo = Disable\n  CopyProtect = Enable\nend\n",
       true, 102, 104},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs its own set of files. TearDown frees TAVLIN_C and SetUp starts the driver
    // folder over, so the next Install sees only this case's description and libraries.
    TearDown();
    SetUp();
    // The picture library must be present before Install loads TAVLIN_C, so it is copied first.
    if (c.picture)
      std::filesystem::copy_file(TestBinDir() + "/TAVLIN_D.DLL", dir_ + "/TAVLIN_D.DLL",
                                 std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(TestBinDir() + "/TAVLIN_S.DLL", dir_ + "/TAVLIN_S.DLL",
                               std::filesystem::copy_options::overwrite_existing);
    // A null fixture copies the shipped TAVLIN_D.XDT; otherwise the fixture text is written as the
    // description.
    ASSERT_NO_FATAL_FAILURE(Install(Ui::Full, Data{true, c.fixture}));
    // Install binds only the common exports, so the state constructor and destructor are bound
    // again for this load.
    Bind(create_, "Drv_CreateUiState");
    Bind(destroy_, "Drv_DestroyUiState");
    HANDLE h = Open();
    DOCUMENTPROPERTYHEADER doc = DocHeader(h, DM_PROMPT);
    DEVICEPROPERTYHEADER dev{sizeof(DEVICEPROPERTYHEADER), 0, h, nullptr};
    UiState *docState = create_(&doc, nullptr);
    UiState *prnState = create_(nullptr, &dev);
    ASSERT_NE(docState, nullptr);
    ASSERT_NE(prnState, nullptr);
    // For example, "media information, no picture" enables Overlay with no picture library, and
    // the table expects 177 here and 190 for the stamp page.
    EXPECT_EQ(prnState->PageRows[0].dwTemplateId, c.configure);
    EXPECT_EQ(std::u16string(prnState->PageRows[0].szTitle), u"Prop_Configure");
    EXPECT_EQ(docState->PageRows[4].dwTemplateId, c.stamps);
    EXPECT_EQ(std::u16string(docState->PageRows[4].szTitle), u"Prop_WatermarksForms");
    destroy_(docState);
    destroy_(prnState);
    ClosePrinter(h);
  }
}

TEST_F(PropertySheetsTest, TitlesComeFromTheDisplayStringsCutToTheirField) {
  InstallSheets();
  HANDLE h = Open();
  DOCUMENTPROPERTYHEADER doc = DocHeader(h, DM_PROMPT);
  UiState *s = create_(&doc, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::u16string(s->PageRows[0].szTitle), u"Prop_Basic");
  EXPECT_EQ(std::u16string(s->PageRows[2].szTitle), u"Prop_Finisher");
  EXPECT_EQ(std::u16string(s->PageRows[4].szTitle), u"Prop_WatermarksForms");
  // The display string for row 6 is longer than the title field, so the text is cut to the 47
  // characters expected here.
  EXPECT_EQ(std::u16string(s->PageRows[6].szTitle).size(), 47u);  // a 60-character text
  destroy_(s);
  ClosePrinter(h);
}

TEST_F(PropertySheetsTest, WithoutTheDisplayStringsOrPageProceduresThePagesStayBare) {
  // The minimal user-interface library lacks the display strings and page procedures, so titles
  // stay empty and each row's procedure is the default one.
  InstallSheets(Ui::Minimal);
  HANDLE h = Open();
  DOCUMENTPROPERTYHEADER doc = DocHeader(h, DM_PROMPT);
  UiState *s = create_(&doc, nullptr);
  ASSERT_NE(s, nullptr);
  for (int i = 0; i < s->nPages; ++i) {
    EXPECT_EQ(s->PageRows[i].szTitle[0], 0) << i;
    // A missing page procedure answers every message with TRUE.
    EXPECT_EQ(s->PageRows[i].pfnDlgProc(nullptr, WM_COMMAND, 0, 0), TRUE) << i;
  }
  destroy_(s);

  // The sheet shows the templates' own captions: no page has a title of its own.
  std::vector<std::u16string> tabs;
  // Captureless, so that it can be handed to UiCallback with &tabs as its context. It reads every
  // tab's text through the sheet's tab control into a 64-character buffer.
  auto readTabs = [](HWND sheet, void *context) {
    HWND tab = GetDlgItem(sheet, IDC_PROPSHEET_TAB);
    int n = static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      WCHAR text[64] = {};
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = text;
      item.cchTextMax = 64;
      SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      static_cast<std::vector<std::u16string> *>(context)->push_back(text);
    }
  };
  // The script reads the tabs once the sheet is up and then cancels it, so nothing is written to
  // out.
  UI_ACTION actions[] = {UiCallback(readTabs, &tabs), UiClick(IDCANCEL)};
  ASSERT_TRUE(Standin_UiSetDialogScript(UI_PROPERTY_SHEET_TEMPLATE, actions, 2));
  std::vector<BYTE> out(kDevModeSize);
  EXPECT_EQ(docProps_(nullptr, h, Name(), reinterpret_cast<PDEVMODEW>(out.data()), nullptr, DM_PROMPT | DM_COPY),
            IDCANCEL);
  // With empty titles, the tab captions are those of the dialog templates.
  EXPECT_EQ(tabs, (std::vector<std::u16string>{u"Basics", u"Layout", u"Finish", u"Cover Page", u"Stamp/Composition",
                                                u"Quality", u"Other"}));
  // OK still hands the settings back through pages without procedures.
  UI_ACTION ok[] = {UiClick(IDOK)};
  ASSERT_TRUE(Standin_UiSetDialogScript(UI_PROPERTY_SHEET_TEMPLATE, ok, 1));
  EXPECT_EQ(docProps_(nullptr, h, Name(), reinterpret_cast<PDEVMODEW>(out.data()), nullptr, DM_PROMPT | DM_COPY),
            IDOK);
  // The signature in the private part shows that the full driver DEVMODE reached the caller.
  EXPECT_EQ(SignatureOf(out), DRIVERDEVMODE_SIGNATURE);
  ClosePrinter(h);
}

TEST_F(PropertySheetsTest, DocumentSheetCopiesBackOnlyOnOkWithinTheCallersBuffer) {
  InstallSheets();
  // Read before any sheet runs; at the end the printer's stored part must still equal it.
  const std::vector<BYTE> storedPart = PrinterData(u"Private DevMode01");
  HANDLE h = Open();
  struct Case {
    const char *what;
    DWORD mode;
    bool withOut, outIsIn;
    DWORD cbBuffer, cbOut;
    LRESULT result;
    // kAll means the whole DriverDevMode, and 220 means only the public DEVMODEW, whose size is
    // 220 bytes.
    DWORD cbWritten;  // bytes of the output expected written: 0, 220 or all
  };
  constexpr DWORD kAll = kDevModeSize;
  const Case cases[] = {
      {"OK with DM_COPY", DM_COPY | DM_PROMPT, true, false, kAll, kAll, CPSUI_OK, kAll},
      {"OK with DM_UPDATE", DM_UPDATE | DM_PROMPT, true, false, kAll, kAll, CPSUI_OK, kAll},
      {"OK without DM_UPDATE or DM_COPY", DM_PROMPT, true, false, kAll, kAll, CPSUI_OK, 0},
      {"OK without an output", DM_COPY | DM_PROMPT, false, false, kAll, kAll, CPSUI_OK, 0},
      {"Cancel", DM_COPY | DM_PROMPT, true, false, kAll, kAll, CPSUI_CANCEL, 0},
      {"an output of the public part only", DM_COPY | DM_PROMPT, true, false, 220, 220, CPSUI_OK, 220},
      {"no output size", DM_COPY | DM_PROMPT, true, false, kAll, 0, CPSUI_OK, 0},
      {"explorer: the input's own size", DM_COPY | DM_PROMPT, true, true, 220, 0, CPSUI_OK, 220},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Filled with 0xCD, so any byte the sheet writes differs from the copy in before.
    std::vector<BYTE> out(c.cbBuffer, 0xCD);
    // In the explorer case the same buffer is both input and output and holds only a zeroed public
    // DEVMODE. With cbOut 0 the sheet must use the input's dmSize, 220, as the output size.
    if (c.outIsIn) {
      // A bare public DEVMODE as input and output.
      memset(out.data(), 0, out.size());
      PublicOf(out)->dmSpecVersion = DM_SPECVERSION;
      PublicOf(out)->dmSize = sizeof(DEVMODEW);
    }
    std::vector<BYTE> before = out;
    void *pOut = c.withOut ? out.data() : nullptr;
    // pdmIn is given only in the explorer case; otherwise the sheet starts from the printer's
    // settings.
    DOCUMENTPROPERTYHEADER doc = DocHeader(h, c.mode, c.outIsIn ? out.data() : nullptr, pOut, c.cbOut);
    PROPSHEETUI_INFO info = Info(reinterpret_cast<LPARAM>(&doc));
    ASSERT_EQ(Call(docSheets_, info, PROPSHEETUI_REASON_INIT, reinterpret_cast<LPARAM>(&doc)), 1);
    // The first page reports OK or Cancel, and the entry stores that in info.Result.
    EXPECT_EQ(SetResult(docSheets_, info, c.result), 1);
    EXPECT_EQ(info.Result, static_cast<ULONG_PTR>(c.result));
    // The copy decision is checked only after DESTROY; when cbWritten is 0 no byte of out may
    // change.
    EXPECT_EQ(Call(docSheets_, info, PROPSHEETUI_REASON_DESTROY, TRUE), 1);
    if (c.cbWritten == 0) {
      EXPECT_EQ(out, before);
    } else {
      // A written output always has the public part: the printer name and the driver-extra size.
      EXPECT_EQ(std::u16string(PublicOf(out)->dmDeviceName), kPrinterName);
      EXPECT_EQ(PublicOf(out)->dmDriverExtra, 10596);
      // The private checks run only when the whole DriverDevMode fit; a 220-byte output has no
      // private part.
      if (c.cbWritten == kAll) {
        EXPECT_TRUE(Odm_IsAcceptedRecord(OemDevOf(out)));
        EXPECT_EQ(SignatureOf(out), DRIVERDEVMODE_SIGNATURE);
      }
    }
  }
  // The document sheet stores nothing in the printer: its printer-wide part
  // is the one its set-up stored.
  EXPECT_EQ(storedPart.size(), 1024u);
  EXPECT_EQ(PrinterData(u"Private DevMode01"), storedPart);
  ClosePrinter(h);
}

TEST_F(PropertySheetsTest, PrinterSheetStoresAtOkEvenWhenTheSpoolerRefuses) {
  InstallSheets();
  // The printer is set up: opening its sheet stores nothing of itself.
  DWORD one = 1;
  // With InitializeData at 1 the sheet's INIT runs no set-up, so any stored part comes from OK
  // alone.
  SetPrinterData(u"InitializeData", REG_DWORD, &one, sizeof(one));
  struct Case {
    const char *what;
    ACCESS_MASK access;
    WORD flags;
    LRESULT result;
    bool stored;
  };
  const Case cases[] = {
      {"Cancel", PRINTER_ALL_ACCESS, 0, CPSUI_CANCEL, false},
      {"OK", PRINTER_ALL_ACCESS, 0, CPSUI_OK, true},
      {"OK without rights", 0, DPS_NOPERMISSION, CPSUI_OK, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    HANDLE admin = Open(PRINTER_ALL_ACCESS);
    // The stored part is deleted before each case, so a 1024-byte value afterwards can only come
    // from this case.
    DeletePrinterDataW(admin, const_cast<LPWSTR>(u"Private DevMode01"));
    ClosePrinter(admin);
    // Baselines, so that each case counts only its own broadcasts and publishes.
    const int broadcasts = Standin_UiBroadcastCount(), publishes = Standin_PublishCount();
    HANDLE h = Open(c.access);
    DEVICEPROPERTYHEADER dev{sizeof(DEVICEPROPERTYHEADER), c.flags, h, nullptr};
    PROPSHEETUI_INFO info = Info(reinterpret_cast<LPARAM>(&dev));
    ASSERT_EQ(Call(devSheets_, info, PROPSHEETUI_REASON_INIT, reinterpret_cast<LPARAM>(&dev)), 1);
    // Rights are taken from the header: DPS_NOPERMISSION alone makes the state read-only.
    EXPECT_EQ(StateOf(info)->bCanChange, c.flags ? 0 : 1);
    EXPECT_EQ(SetResult(devSheets_, info, c.result), 1);
    EXPECT_EQ(Call(devSheets_, info, PROPSHEETUI_REASON_DESTROY, TRUE), 1);
    ClosePrinter(h);

    DWORD error = 0;
    EXPECT_EQ(PrinterData(u"Private DevMode01", &error).size(), c.stored ? 1024u : 0u);
    // Every OK announces the change and publishes the printer, even when the store is refused.
    // Cancel does neither.
    const bool attempted = c.result == CPSUI_OK;
    ASSERT_EQ(Standin_UiBroadcastCount(), broadcasts + (attempted ? 1 : 0));
    ASSERT_EQ(Standin_PublishCount(), publishes + (attempted ? 1 : 0));
    if (!attempted) continue;
    UI_BROADCAST_RECORD b{};
    ASSERT_TRUE(Standin_UiGetBroadcast(broadcasts, &b));
    EXPECT_EQ(b.message, UINT(WM_DEVMODECHANGE));
    EXPECT_EQ(std::u16string(b.text), kPrinterName);
    STANDIN_PUBLISH_RECORD p{};
    ASSERT_TRUE(Standin_GetPublish(publishes, &p));
    EXPECT_EQ(p.action, DWORD(DSPRINT_UPDATE));
    EXPECT_EQ(std::u16string(p.printer), kPrinterName);
    // The publish result follows the store. The case without rights records ERROR_ACCESS_DENIED,
    // which the refused write gave.
    EXPECT_EQ(p.result, c.stored ? TRUE : FALSE);
    if (!c.stored) {
      EXPECT_EQ(p.error, DWORD(ERROR_ACCESS_DENIED));
    }
  }
}

// The printer sheet runs the set-up when "InitializeData" is 0 or missing
// (created as 0 first) and marks the printer when it completes; a printer
// marked, or one whose data cannot be written, is left alone.
TEST_F(PropertySheetsTest, PrinterSheetSetsUpAPrinterNotMarkedAsSetUp) {
  InstallSheets();
  struct Case {
    const char *what;
    // -1 means the value is deleted and not written again before the sheet opens.
    int stored;  // -1: no value
    bool failWrites;
    int setUps;  // set-ups the sheet ran
    // The raw bytes of InitializeData after the sheet: {1, 0, 0, 0} is the DWORD 1, and empty
    // means it could not be read.
    std::vector<BYTE> after;
  };
  const Case cases[] = {
      {"marked", 1, false, 0, {1, 0, 0, 0}},
      {"0", 0, false, 1, {1, 0, 0, 0}},
      {"missing", -1, false, 1, {1, 0, 0, 0}},
      {"missing, not writable", -1, true, 0, {}},
  };
  // The user-interface library stays loaded, so that its counts go on.
  HMODULE hUi = LoadLibraryW(WinPath(dir_ + "/TAVLIN_U.DLL").c_str());
  ASSERT_NE(hUi, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    HANDLE admin = Open(PRINTER_ALL_ACCESS);
    // Each case starts with no InitializeData; only a stored value of 0 or more is written back.
    DeletePrinterDataW(admin, const_cast<LPWSTR>(u"InitializeData"));
    ClosePrinter(admin);
    if (c.stored >= 0) SetPrinterData(u"InitializeData", REG_DWORD, &c.stored, sizeof(c.stored));
    // Calls to Prc_RegDefWMarkW in the user-interface library are what this test counts as
    // set-ups.
    const int before = UiCalls("Prc_RegDefWMarkW");
    HANDLE h = Open(PRINTER_ALL_ACCESS);
    DEVICEPROPERTYHEADER dev{sizeof(DEVICEPROPERTYHEADER), 0, h, nullptr};
    PROPSHEETUI_INFO info = Info(reinterpret_cast<LPARAM>(&dev));
    // Writes fail only during INIT. The call that follows turns the failure off again before
    // DESTROY and the reads below.
    if (c.failWrites) Standin_FailPrinterDataWrites(1000, ERROR_ACCESS_DENIED);
    ASSERT_EQ(Call(devSheets_, info, PROPSHEETUI_REASON_INIT, reinterpret_cast<LPARAM>(&dev)), 1);
    Standin_FailPrinterDataWrites(0, ERROR_SUCCESS);
    EXPECT_EQ(Call(devSheets_, info, PROPSHEETUI_REASON_DESTROY, TRUE), 1);
    ClosePrinter(h);
    EXPECT_EQ(UiCalls("Prc_RegDefWMarkW") - before, c.setUps);
    // In "missing, not writable" the value cannot even be created as 0, so no set-up runs and it
    // stays unreadable.
    EXPECT_EQ(PrinterData(u"InitializeData"), c.after);
  }
  FreeLibrary(hUi);
}

TEST_F(PropertySheetsTest, ReasonsRefuseABrokenStateAndARefusedPageEndsTheSheet) {
  InstallSheets();
  HANDLE h = Open();
  DOCUMENTPROPERTYHEADER doc = DocHeader(h, DM_PROMPT);
  PROPSHEETUI_INFO info = Info(reinterpret_cast<LPARAM>(&doc));
  ASSERT_EQ(Call(docSheets_, info, PROPSHEETUI_REASON_INIT, reinterpret_cast<LPARAM>(&doc)), 1);
  // A document sheet adds its seven pages one by one through the recorder.
  EXPECT_EQ(g_fake.pages.size(), 7u);
  UiState *s = StateOf(info);
  // The state keeps the handles the recorder returned, kFirstPageHandle through kFirstPageHandle +
  // 6.
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(s->CompstuiPages[i], reinterpret_cast<HANDLE>(kFirstPageHandle + i));
  EXPECT_EQ(s->pfnComPropSheet, RecordingComPropSheet);
  EXPECT_NE(s->PageRows[0].dwFlags & UI_PAGE_OWN_MODULE, 0u);
  EXPECT_NE(s->PageRows[0].hModule, nullptr);

  PROPSHEETUI_INFO_HEADER header{};
  header.cbSize = sizeof(header);
  EXPECT_EQ(Call(docSheets_, info, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header)), 1);
  // The header comes from TAVLIN_C's own module, as hInst shows, with the flags and icon id the
  // table expects.
  EXPECT_EQ(header.Flags, PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE);
  EXPECT_EQ(header.IconID, 64062u);
  EXPECT_EQ(header.hInst, hC_);
  // 7 is not one of the reasons the entry answers, so it returns -1.
  EXPECT_EQ(Call(docSheets_, info, 7, 0), -1);  // an unknown reason

  // A state failing its check: every reason refuses it.
  s->pSelfEnd = nullptr;
  EXPECT_EQ(Call(docSheets_, info, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header)), -1);
  EXPECT_EQ(SetResult(docSheets_, info, CPSUI_OK), -1);
  EXPECT_EQ(Call(docSheets_, info, PROPSHEETUI_REASON_DESTROY, TRUE), -1);
  s->pSelfEnd = s;
  // A wrong cbState is refused like a wrong self-pointer.
  s->cbState = 12;
  EXPECT_EQ(Call(docSheets_, info, PROPSHEETUI_REASON_DESTROY, TRUE), -1);
  s->cbState = sizeof(UiState);
  EXPECT_EQ(Call(docSheets_, info, PROPSHEETUI_REASON_DESTROY, TRUE), 1);
  // A successful DESTROY frees the state and clears UserData.
  EXPECT_EQ(info.UserData, 0u);

  // compstui refuses the third page: the state goes and INIT fails.
  for (HPROPSHEETPAGE p : g_fake.pages) DestroyPropertySheetPage(p);
  g_fake = FakeComPropSheet{};
  g_fake.refuseAt = 2;
  PROPSHEETUI_INFO refused = Info(reinterpret_cast<LPARAM>(&doc));
  // Refusing page index 2 fails INIT, frees the state and leaves only the two pages accepted
  // before it. TearDown destroys those.
  EXPECT_EQ(Call(docSheets_, refused, PROPSHEETUI_REASON_INIT, reinterpret_cast<LPARAM>(&doc)), -1);
  EXPECT_EQ(refused.UserData, 0u);
  EXPECT_EQ(g_fake.pages.size(), 2u);

  // The printer sheet needs its header; the document sheet without a
  // PROPSHEETUI_INFO answers as DrvDocumentProperties without a prompt.
  PROPSHEETUI_INFO none = Info(0);
  // The printer entry needs a device header as its parameter and a PROPSHEETUI_INFO; missing
  // either gives -1.
  EXPECT_EQ(Call(devSheets_, none, PROPSHEETUI_REASON_INIT, 0), -1);
  EXPECT_EQ(devSheets_(nullptr, 0), -1);
  DOCUMENTPROPERTYHEADER sizeQuery = DocHeader(h, 0);
  // A header with fMode 0 and no output is a size query: the full size is returned and also
  // written to cbOut.
  EXPECT_EQ(docSheets_(nullptr, reinterpret_cast<LPARAM>(&sizeQuery)), kDevModeSize);
  EXPECT_EQ(sizeQuery.cbOut, DWORD(kDevModeSize));
  ClosePrinter(h);
}

TEST_F(PropertySheetsTest, TrampolinesKeepThePageAndReportOk) {
  InstallSheets();
  HANDLE h = Open();
  DOCUMENTPROPERTYHEADER doc = DocHeader(h, DM_PROMPT);
  PROPSHEETUI_INFO info = Info(reinterpret_cast<LPARAM>(&doc));
  ASSERT_EQ(Call(docSheets_, info, PROPSHEETUI_REASON_INIT, reinterpret_cast<LPARAM>(&doc)), 1);
  UiState *s = StateOf(info);
  // Row 0's procedure wraps the basics page procedure, which the double counts as
  // Prc_DocPaper1Proc.
  DLGPROC basics = s->PageRows[0].pfnDlgProc;
  std::vector<WORD> tpl = EmptyTemplate();
  PSHNOTIFY apply{};
  apply.hdr.code = PSN_APPLY;

  // A WM_NOTIFY before WM_INITDIALOG reaches the page procedure and nothing else.
  HWND early = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tpl.data()), nullptr,
                                          PlainDialogProc, 0);
  ASSERT_NE(early, nullptr);
  // The message is still forwarded to the page procedure, but no result goes to compstui.
  basics(early, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply));
  EXPECT_EQ(UiCalls("Prc_DocPaper1Proc:notify"), 1);
  EXPECT_TRUE(g_fake.results.empty());
  DestroyWindow(early);

  // The page's lParam carries the state, and its template id 100 is that of row 0.
  PROPSHEETPAGEW page{};
  page.dwSize = sizeof(page);
  page.pszTemplate = MAKEINTRESOURCEW(100);
  page.lParam = reinterpret_cast<LPARAM>(s);
  HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tpl.data()), nullptr, basics,
                                        reinterpret_cast<LPARAM>(&page));
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(UiCalls("Prc_DocPaper1Proc:init"), 1);
  // The dialog id is taken from the page's template id.
  EXPECT_EQ(GetWindowLongPtrW(dlg, GWLP_ID), 100);
  // The trampoline keeps the page in DWLP_USER for later messages.
  EXPECT_EQ(GetWindowLongPtrW(dlg, DWLP_USER), reinterpret_cast<LONG_PTR>(&page));

  int refreshes = UiCalls("Prc_UpdateCmnDModeArea");
  PSHNOTIFY leave{};
  leave.hdr.code = PSN_KILLACTIVE;
  // Leaving the page refreshes the common DEVMODE area once but reports no result.
  SendMessageW(dlg, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&leave));
  EXPECT_EQ(UiCalls("Prc_UpdateCmnDModeArea"), refreshes + 1);
  EXPECT_TRUE(g_fake.results.empty());

  // Apply reports CPSUI_OK for the first page's compstui handle.
  SendMessageW(dlg, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply));
  ASSERT_EQ(g_fake.results.size(), 1u);
  EXPECT_EQ(g_fake.results[0].first, kFirstPageHandle);
  EXPECT_EQ(g_fake.results[0].second, CPSUI_OK);
  PSHNOTIFY reset{};
  reset.hdr.code = PSN_RESET;
  // Reset reports nothing, so only the one Apply result is recorded.
  SendMessageW(dlg, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&reset));
  EXPECT_EQ(g_fake.results.size(), 1u);
  // Four notifications reached the page procedure: the early one, leave, apply and reset.
  EXPECT_EQ(UiCalls("Prc_DocPaper1Proc:notify"), 4);
  DestroyWindow(dlg);
  EXPECT_EQ(Call(docSheets_, info, PROPSHEETUI_REASON_DESTROY, TRUE), 1);
  ClosePrinter(h);
}

TEST_F(PropertySheetsTest, AMissingExcelJobCtrlIsCreatedWithTheModelDefault) {
  InstallSheets();
  const char16_t key[] = u"Software\\ZERIDA PALUVEX\\ZT7210 PCL XL\\P1";
  // Removing the vendor tree makes ExcelJobCtrl missing when the state is built.
  RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\ZERIDA PALUVEX");
  HANDLE h = Open();
  DOCUMENTPROPERTYHEADER doc = DocHeader(h, DM_PROMPT);
  UiState *s = create_(&doc, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->PageWorkArea.ExcelJobCtrl, 0);
  destroy_(s);
  // Preset to 7, so a successful read proves the value was written as 0.
  DWORD value = 7, cb = sizeof(value);
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, key, u"ExcelJobCtrl", RRF_RT_REG_DWORD, nullptr, &value, &cb),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 0u);

  // A stored value is taken as it is.
  value = 1;
  HKEY hKey = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_ALL_ACCESS, &hKey), ERROR_SUCCESS);
  RegSetValueExW(hKey, u"ExcelJobCtrl", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof(value));
  RegCloseKey(hKey);
  s = create_(&doc, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->PageWorkArea.ExcelJobCtrl, 1);
  destroy_(s);
  ClosePrinter(h);
}

TEST_F(PropertySheetsTest, WholeSheetsThroughTheSpooler) {
  InstallSheets();
  HANDLE h = Open(PRINTER_ALL_ACCESS);
  // DocumentProperties with a prompt: OK hands back this driver's DEVMODE.
  UI_ACTION ok[] = {UiClick(IDOK)};
  ASSERT_TRUE(Standin_UiSetDialogScript(UI_PROPERTY_SHEET_TEMPLATE, ok, 1));
  std::vector<BYTE> out(kDevModeSize, 0xCD);
  // The spooler routes the call to the driver. The scripted OK closes the sheet, and the full
  // DEVMODE comes back.
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, Name(), reinterpret_cast<PDEVMODEW>(out.data()), nullptr,
                                DM_PROMPT | DM_COPY),
            IDOK);
  EXPECT_TRUE(Odm_IsAcceptedRecord(OemDevOf(out)));
  // The page procedure is run only for the page on screen, so init is counted once.
  EXPECT_EQ(UiCalls("Prc_DocPaper1Proc:init"), 1);  // only the page shown was made
  // A document sheet announces nothing.
  EXPECT_EQ(Standin_UiBroadcastCount(), 0);

  // The printers folder's printer properties: the rights probe, then the sheet.
  ASSERT_TRUE(Standin_UiSetDialogScript(UI_PROPERTY_SHEET_TEMPLATE, ok, 1));
  // With full access the probe writes Permission as 1, and OK stores the private part and
  // broadcasts once.
  EXPECT_TRUE(PrinterPropertiesW(nullptr, h));
  EXPECT_EQ(PrinterData(u"Permission"), (std::vector<BYTE>{1, 0, 0, 0}));
  EXPECT_EQ(PrinterData(u"Private DevMode01").size(), 1024u);
  EXPECT_EQ(Standin_UiBroadcastCount(), 1);
  // The script was used up by the first sheet, so this one is cancelled and FALSE is returned.
  EXPECT_FALSE(PrinterPropertiesW(nullptr, h));  // nobody answers: cancelled
  ClosePrinter(h);

  // Without the rights the probe fails and the sheet opens read-only.
  HANDLE user = Open();
  // A handle opened without access rights fails the probe, so the call returns FALSE.
  EXPECT_FALSE(printerProps_(nullptr, user));
  ClosePrinter(user);
}

// With automatic acquisition on, both sheets ask the device as they open:
// the document sheet takes the answers into its settings, the printer sheet
// stores them in the printer when something changed.
TEST_F(PropertySheetsTest, ASheetOpenedWithAutomaticAcquisitionAsksTheDevice) {
  InstallSheets();
  // No overwrite option is passed: this test's driver folder has no picture library yet.
  std::filesystem::copy_file(std::string(DUICORE_DOUBLES_DIR) + "/device/TAVLIN_D.DLL", dir_ + "/TAVLIN_D.DLL");
  // Loaded here too, so that what its device answers stays set.
  HMODULE hDevice = LoadLibraryW(WinPath(dir_ + "/TAVLIN_D.DLL").c_str());
  ASSERT_NE(hDevice, nullptr);
  // The device library's answers are set through its own export before any sheet asks it.
  DeviceDoubleConfig config{};
  strcpy(config.szAddress, "192.0.2.7");
  strcpy(config.options[0].szKey, "OpInTray3");
  strcpy(config.options[0].szValue, "EnaOpInTray3");
  reinterpret_cast<PFN_DeviceDouble_Set>(GetProcAddress(hDevice, "DeviceDouble_Set"))(&config);
  // The printer's own DEVMODE, and its printer-wide part with acquisition on.
  std::vector<BYTE> dm = DriverDefault();
  HANDLE admin = Open(PRINTER_ALL_ACCESS);
  // The printer's own DEVMODE is set to the driver default through level 8, so both sheets start
  // from known settings.
  PRINTER_INFO_8W global = {reinterpret_cast<LPDEVMODEW>(dm.data())};
  ASSERT_TRUE(SetPrinterW(admin, 8, reinterpret_cast<LPBYTE>(&global), 0));
  ClosePrinter(admin);
  DWORD one = 1;
  // InitializeData at 1 keeps the set-up from rewriting the stored part that is patched below.
  SetPrinterData(u"InitializeData", REG_DWORD, &one, sizeof(one));
  std::vector<BYTE> part1 = PrinterData(u"Private DevMode01");
  ASSERT_EQ(part1.size(), 1024u);
  const size_t kOption = offsetof(DevDMode, Option);
  const int16_t on = 1;
  // Turns automatic acquisition on in the stored printer-wide part.
  memcpy(&part1[kOption + offsetof(DevOption, bAutoAcquisition)], &on, sizeof on);
  int32_t tray3 = 1;
  // Sets option value 2 to 1. An acquisition that takes the device's answers shows up as a change
  // to 0.
  memcpy(&part1[kOption + offsetof(DevOption, nOptionValue) + 2 * sizeof(int32_t)], &tray3, sizeof tray3);
  SetPrinterData(u"Private DevMode01", REG_BINARY, part1.data(), DWORD(part1.size()));

  HANDLE h = Open(PRINTER_ALL_ACCESS);
  DOCUMENTPROPERTYHEADER doc = DocHeader(h, DM_PROMPT);
  PROPSHEETUI_INFO info = Info(reinterpret_cast<LPARAM>(&doc));
  ASSERT_EQ(Call(docSheets_, info, PROPSHEETUI_REASON_INIT, reinterpret_cast<LPARAM>(&doc)), 1);
  // The document sheet asked the device at INIT and took option 2 as 0 into its working settings.
  EXPECT_EQ(StateOf(info)->AcquiredDevice.bValid, 1);
  EXPECT_EQ(StateOf(info)->AcquiredDevice.nOptionValue[2], 0);
  EXPECT_EQ(StateOf(info)->pWorkSettings->DevDM.Option.nOptionValue[2], 0);
  EXPECT_EQ(Call(docSheets_, info, PROPSHEETUI_REASON_DESTROY, TRUE), 1);
  // Though its settings changed, the document sheet leaves the printer's stored part untouched.
  EXPECT_EQ(PrinterData(u"Private DevMode01"), part1);  // the document sheet stores nothing

  const int broadcasts = Standin_UiBroadcastCount();
  DEVICEPROPERTYHEADER dev{sizeof(DEVICEPROPERTYHEADER), 0, h, nullptr};
  PROPSHEETUI_INFO printerInfo = Info(reinterpret_cast<LPARAM>(&dev));
  ASSERT_EQ(Call(devSheets_, printerInfo, PROPSHEETUI_REASON_INIT, reinterpret_cast<LPARAM>(&dev)), 1);
  EXPECT_EQ(StateOf(printerInfo)->AcquiredDevice.bValid, 1);
  EXPECT_EQ(Call(devSheets_, printerInfo, PROPSHEETUI_REASON_DESTROY, TRUE), 1);
  ClosePrinter(h);
  int32_t stored = -1;
  // Offset 8 is option value 2 again. The printer sheet stored the acquired 0 and broadcast once,
  // because the value changed.
  memcpy(&stored, &PrinterData(u"Private DevMode01")[kOption + offsetof(DevOption, nOptionValue) + 8], sizeof stored);
  EXPECT_EQ(stored, 0);
  EXPECT_EQ(Standin_UiBroadcastCount(), broadcasts + 1);
  FreeLibrary(hDevice);
}

}  // namespace
