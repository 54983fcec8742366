// The capabilities that follow the installed options: bins and their names
// without the trays that are not installed, duplex, and stapling under the
// model's Staple flag.
#include <gtest/gtest.h>

#include <standin/strings.h>

#include <cstring>
#include <string>
#include <vector>

#include <win/winddiui.h>

#include "ddproc.h"

namespace {

OptionValueRow Value(const char *key) {
  OptionValueRow row = {};
  strcpy(row.szKey, key);
  return row;
}

// A model of five trays and the option table and block that go with it.
struct Fixture {
  InTrayRow trays[6] = {};
  OptionValueRow tray3[3] = {Value("DisOpInTray3"), Value("EnaOpInTray3"), {}};
  OptionValueRow tray4[3] = {Value("DisOpInTray4"), Value("enaopintray4"), {}};
  OptionValueRow duplex[3] = {Value("DisOpDuplex"), Value("EnaOpDuplex"), {}};
  OptionValueRow out1[3] = {Value("DisOpOutTray1"), Value("ENAOPOUTTRAY1"), {}};
  DeviceOptionRow options[5] = {};
  DevOption block = {};
  DeviceModel model = {};

  Fixture() {
    const struct {
      const char *key;
      int id;
      const char16_t *name;
    } kTrays[] = {{"InTray1", 257, u"Tray 1"},
                  {"InTray2", 258, u"Tray 2"},
                  {"InTray3", 259, u"Tray 3 (the large capacity unit below)"},
                  {"InTray4", 260, u"Tray 4"},
                  {"InTrayManual", 261, u"Bypass"}};
    for (int i = 0; i < 5; ++i) {
      strcpy(trays[i].szKey, kTrays[i].key);
      trays[i].nValue = kTrays[i].id;
      Str(trays[i].szText, kTrays[i].name);
    }
    const char *kOptions[] = {"OpInTray3", "opintray4", "OpDuplex", "OpOutTray1"};
    OptionValueRow *kValues[] = {tray3, tray4, duplex, out1};
    for (int i = 0; i < 4; ++i) {
      strcpy(options[i].szKey, kOptions[i]);
      options[i].nIndex = i;
      options[i].pValues = kValues[i];
    }
    model.InTrayList = trays;
  }
  // Str copies at most 31 characters and always writes the terminator, so a longer name is cut;
  // tray 3's name of 38 characters is stored as its first 31.
  static void Str(WCHAR (&out)[32], const char16_t *in) {
    size_t i = 0;
    for (; in[i] && i < 31; ++i) out[i] = in[i];
    out[i] = 0;
  }
  // Set stores the value index for an option slot: 0 picks the first row of that option's value
  // list and 1 the second.
  void Set(int option, int value) { block.nOptionValue[option] = value; }
};

// Bins calls twice: first with no buffer to get the count, then into a buffer one slot longer,
// filled with 0xEEEE so that a write past the count would show in the last slot.
std::vector<WORD> Bins(Fixture &f) {
  DWORD n = 0;
  EXPECT_TRUE(DDProc_DeviceCapabilities(&f.model, f.options, nullptr, &f.block, DC_BINS, nullptr, &n));
  std::vector<WORD> bins(n + 1, 0xEEEE);
  DWORD again = 0;
  EXPECT_TRUE(DDProc_DeviceCapabilities(&f.model, f.options, nullptr, &f.block, DC_BINS, bins.data(), &again));
  EXPECT_EQ(again, n);
  EXPECT_EQ(bins[n], 0xEEEE);  // nothing written past the count
  bins.resize(n);
  return bins;
}

// Trays 3 (259) and 4 (260) appear only when their option selects the second value row; indexes 5
// and -1 fall outside the list and count as not installed.
TEST(DdDeviceCapsTest, BinsFollowTheInstalledTrays) {
  struct Case {
    const char *name;
    int tray3, tray4;
    std::vector<WORD> bins;
  } cases[] = {
      {"both optional trays out", 0, 0, {257, 258, 261}},
      {"both in (value keys in any case)", 1, 1, {257, 258, 259, 260, 261}},
      {"only tray 4", 0, 1, {257, 258, 260, 261}},
      {"a value index past the list", 5, -1, {257, 258, 261}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.Set(0, c.tray3);
    f.Set(1, c.tray4);
    EXPECT_EQ(Bins(f), c.bins);
  }
}

// Each name takes a 24-character slot. With tray 3 in and tray 4 out, the count is 4 (Tray 1, Tray
// 2, Tray 3, Bypass), so index 2 holds tray 3's name, cut again to 23 characters.
TEST(DdDeviceCapsTest, BinNamesInTheSameOrderCutTo23) {
  Fixture f;
  f.Set(0, 1);  // tray 3 in, tray 4 out
  DWORD n = 0;
  ASSERT_TRUE(DDProc_DeviceCapabilities(&f.model, f.options, nullptr, &f.block, DC_BINNAMES, nullptr, &n));
  ASSERT_EQ(n, 4u);
  std::vector<WCHAR> names(24 * n, u'#');
  ASSERT_TRUE(DDProc_DeviceCapabilities(&f.model, f.options, nullptr, &f.block, DC_BINNAMES, names.data(), &n));
  auto name = [&](int i) { return Standin_Utf16ToUtf8(std::u16string(&names[24 * i])); };
  EXPECT_EQ(name(0), "Tray 1");
  EXPECT_EQ(name(2), "Tray 3 (the large capac");  // 23 characters and the terminator
  EXPECT_EQ(name(3), "Bypass");
}

// Stapling is reported only when the output tray is installed and the model's Staple flag is set;
// with no option table, both duplex and stapling are reported as 0.
TEST(DdDeviceCapsTest, DuplexAndStaple) {
  struct Case {
    const char *name;
    int duplex, out1, staple;
    bool noTable;
    DWORD expectDuplex, expectStaple;
  } cases[] = {
      {"both installed, model staples", 1, 1, 1, false, 1, 1},
      {"output tray installed, model without stapling", 1, 1, 0, false, 1, 0},
      {"nothing installed", 0, 0, 1, false, 0, 0},
      {"no option table", 1, 1, 1, true, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.Set(2, c.duplex);
    f.Set(3, c.out1);
    f.model.Staple = c.staple;
    const DeviceOptionRow *pTable = c.noTable ? nullptr : f.options;
    // Both start at 9 so that a result the call never writes would fail the comparison.
    DWORD duplex = 9, staple = 9;
    EXPECT_TRUE(DDProc_DeviceCapabilities(&f.model, pTable, nullptr, &f.block, DC_DUPLEX, nullptr, &duplex));
    EXPECT_TRUE(DDProc_DeviceCapabilities(&f.model, pTable, nullptr, &f.block, DC_STAPLE, nullptr, &staple));
    EXPECT_EQ(duplex, c.expectDuplex);
    EXPECT_EQ(staple, c.expectStaple);
  }
}

// The listed indexes return false and leave the result at 77; DC_BINS with no model still succeeds
// and reports 0.
TEST(DdDeviceCapsTest, OtherCapabilitiesAreLeftToTheCaller) {
  Fixture f;
  DWORD result = 77;
  for (WORD index : {DC_FIELDS, DC_PAPERS, DC_COPIES, DC_COLORDEVICE})
    EXPECT_FALSE(DDProc_DeviceCapabilities(&f.model, f.options, nullptr, &f.block, index, nullptr, &result));
  EXPECT_EQ(result, 77u);
  // Without a model there are no trays to report.
  EXPECT_TRUE(DDProc_DeviceCapabilities(nullptr, f.options, nullptr, &f.block, DC_BINS, nullptr, &result));
  EXPECT_EQ(result, 0u);
}

}  // namespace
