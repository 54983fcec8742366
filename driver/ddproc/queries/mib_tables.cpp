// The SNMP device-query tables of this model.
#include "mib_tables.h"

#include <cstring>

#include "ddproc.h"

namespace {

// Writes a field as a print into it does: the characters that fit before its
// last byte, then a terminator; what follows the terminator stays as it was.
// Usable in constant initializers: the tables below are made by the compiler
// with the documentation arc, so that the library's load runs no code for
// them and touches none of their pages.
class FieldWriter {
 public:
  template <size_t N>
  constexpr explicit FieldWriter(char (&out)[N]) : out_(out), size_(N) {}
  // Copies while at_ + 1 < size_, leaving the last byte for end(). The loop still runs to the end
  // of s and drops the characters that do not fit: "ABCDE" into char[4] writes "ABC".
  constexpr FieldWriter &text(const char *s) {
    for (; *s; ++s)
      if (at_ + 1 < size_) out_[at_++] = *s;
    return *this;
  }
  // Builds the digits in reverse, then flips them and passes them through text(). For n = -42,
  // digits holds "24-" and reversed holds "-42".
  constexpr FieldWriter &number(int n) {
    char digits[12] = {};
    int count = 0;
    // The magnitude is taken in unsigned arithmetic, so INT_MIN becomes 2147483648 without signed
    // overflow. Ten digits and a sign need 11 of the 12 bytes, and the zeroed 12th byte ends the
    // string that text() reads.
    unsigned u = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
    do {
      digits[count++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u);
    if (n < 0) digits[count++] = '-';
    char reversed[12] = {};
    for (int i = 0; i < count; ++i) reversed[i] = digits[count - 1 - i];
    return text(reversed);
  }
  // at_ never passes size_ - 1, so the terminator always lands inside the array.
  constexpr void end() { out_[at_] = 0; }

 private:
  char *out_;
  size_t size_;
  size_t at_ = 0;
};

// "%s" into a field.
template <size_t N>
constexpr void put(char (&out)[N], const char *text) {
  // Text longer than N - 1 characters is cut to the first N - 1.
  FieldWriter(out).text(text).end();
}

constexpr SnmpOptionRow row(const char *option, const char *oid, const char *suffix, int32_t kind, const char *value) {
  // Starting from a value-initialized row leaves every byte after each terminator zero, which the
  // compile-time initializers below need.
  SnmpOptionRow r{};
  put(r.szOption, option);
  put(r.szOid, oid);
  put(r.szSuffix, suffix);
  r.nKind = kind;
  put(r.szValue, value);
  return r;
}

// Its object and instance are both "". Each feature below lists it after the rows that ask the
// device.
constexpr SnmpOptionRow fallback(const char *option) { return row(option, "", "", SNMP_MATCH_EXISTS, ""); }

#define SYS_DESCR "1.3.6.1.2.1.1.1"
#define MODEL_TEXT "ZERIDA PALUVEX quillaton 7210"
#define HR_STORAGE_TYPE "1.3.6.1.2.1.25.2.3.1.2"
#define HR_STORAGE_SIZE "1.3.6.1.2.1.25.2.3.1.5"
#define HR_REMOVABLE_DISK "1.3.6.1.2.1.25.2.1.5"
#define HR_FIXED_DISK "1.3.6.1.2.1.25.2.1.4"
#define PRT_INPUT_TYPE "1.3.6.1.2.1.43.8.2.1.2"
#define PRT_MEDIA_PATH_2 "1.3.6.1.2.1.43.13.4.1.2"

// A single row compares sysDescr.0 as text with the model string.
SnmpModelCheckRow g_ModelRows[] = {{SYS_DESCR ".0", SNMP_MATCH_TEXT, MODEL_TEXT}};
// The check is enabled and holds one row.
SnmpModelCheckTable g_ModelCheck = {1, 1, g_ModelRows};

// This feature has no fallback row.
constinit SnmpOptionRow g_Machine[] = {row("OpMachine1", SYS_DESCR, ".0", SNMP_MATCH_TEXT, MODEL_TEXT)};
// Each row asks the same object, hrStorageSize instance 1, and compares it as a number. Only these
// eight sizes give an answer key.
constinit SnmpOptionRow g_Memory[] = {
    row("128MB", HR_STORAGE_SIZE, ".1", SNMP_MATCH_NUMBER, "128"),
    row("256MB", HR_STORAGE_SIZE, ".1", SNMP_MATCH_NUMBER, "256"),
    row("384MB", HR_STORAGE_SIZE, ".1", SNMP_MATCH_NUMBER, "384"),
    row("512MB", HR_STORAGE_SIZE, ".1", SNMP_MATCH_NUMBER, "512"),
    row("640MB", HR_STORAGE_SIZE, ".1", SNMP_MATCH_NUMBER, "640"),
    row("768MB", HR_STORAGE_SIZE, ".1", SNMP_MATCH_NUMBER, "768"),
    row("896MB", HR_STORAGE_SIZE, ".1", SNMP_MATCH_NUMBER, "896"),
    row("1024MB", HR_STORAGE_SIZE, ".1", SNMP_MATCH_NUMBER, "1024"),
};
// Instances 3 and 5 give the COK key and instances 2 and 4 give the CNG key, each only when its
// storage type equals the removable-disk type.
constinit SnmpOptionRow g_MemoryCard[] = {
    row("EnaOpMemoryCard1COK", HR_STORAGE_TYPE, ".3", SNMP_MATCH_OID, HR_REMOVABLE_DISK),
    row("EnaOpMemoryCard1COK", HR_STORAGE_TYPE, ".5", SNMP_MATCH_OID, HR_REMOVABLE_DISK),
    row("EnaOpMemoryCard1CNG", HR_STORAGE_TYPE, ".2", SNMP_MATCH_OID, HR_REMOVABLE_DISK),
    row("EnaOpMemoryCard1CNG", HR_STORAGE_TYPE, ".4", SNMP_MATCH_OID, HR_REMOVABLE_DISK),
    fallback("DisOpMemoryCard1"),
};
// Instance 2 is also asked by the memory-card rows. Here it gives EnaOpHDD only when its type is
// the fixed-disk type.
constinit SnmpOptionRow g_Hdd[] = {row("EnaOpHDD", HR_STORAGE_TYPE, ".2", SNMP_MATCH_OID, HR_FIXED_DISK), fallback("DisOpHDD")};
// The tray rows and the duplex row only test that the instance answers; their value text stays "".
constinit SnmpOptionRow g_InTray2[] = {row("EnaOpInTray2", PRT_INPUT_TYPE, ".1.2", SNMP_MATCH_EXISTS, ""), fallback("DisOpInTray2")};
constinit SnmpOptionRow g_InTray3[] = {row("EnaOpInTray3", PRT_INPUT_TYPE, ".1.3", SNMP_MATCH_EXISTS, ""), fallback("DisOpInTray3")};
constinit SnmpOptionRow g_InTray4[] = {row("EnaOpInTray4", PRT_INPUT_TYPE, ".1.4", SNMP_MATCH_EXISTS, ""), fallback("DisOpInTray4")};
constinit SnmpOptionRow g_InTray5[] = {row("EnaOpInTray5", PRT_INPUT_TYPE, ".1.5", SNMP_MATCH_EXISTS, ""), fallback("DisOpInTray5")};
constinit SnmpOptionRow g_Duplex[] = {row("EnaOpDuplex", PRT_MEDIA_PATH_2, ".1.2", SNMP_MATCH_EXISTS, ""), fallback("DisOpDuplex")};
// The object of this row lies below the private arc (Mib_BuildTables); the
// documentation arc until the module's settings are read.
constexpr void OutTrayOid(SnmpOptionRow &r, const char *arc) {
  // The object text is the arc followed by a fixed tail. The writer cuts it to 255 characters, and
  // the row's ".1" instance stays in szSuffix.
  FieldWriter(r.szOid).text(arc).text(".1.1.1.5.6.3.1.5").end();
}
constexpr SnmpOptionRow DefaultOutTray1Row() {
  // The object starts empty and is filled in by OutTrayOid on the next line. The value is read as
  // a number, so the row matches an integer value of 11.
  SnmpOptionRow r = row("EnaOpOutTray1", "", ".1", SNMP_MATCH_NUMBER, "11");
  OutTrayOid(r, DD_DEFAULT_PRIVATE_ARC);
  return r;
}
// This array is not const because Mib_BuildTables rewrites the object of its first row.
constinit SnmpOptionRow g_OutTray1[] = {DefaultOutTray1Row(), fallback("DisOpOutTray1")};
// These three features hold only their fallback row.
constinit SnmpOptionRow g_OutTray2[] = {fallback("DisOpOutTray2")};
constinit SnmpOptionRow g_OutTray3[] = {fallback("DisOpOutTray3")};
constinit SnmpOptionRow g_OutTray4[] = {fallback("DisOpOutTray4")};

template <size_t N>
constexpr SnmpOptionFeature feature(const char *key, SnmpOptionRow (&rows)[N]) {
  SnmpOptionFeature f{};
  put(f.szFeature, key);
  // The row count comes from the array's extent, so adding a row to a table needs no count updated
  // by hand.
  f.nRows = static_cast<int32_t>(N);
  f.pRows = rows;
  return f;
}

// Thirteen features, in the order the option table presents them.
constinit SnmpOptionFeature g_Features[] = {
    feature("OpMachine", g_Machine),     feature("OpMemory", g_Memory),     feature("OpMemoryCard1", g_MemoryCard),
    feature("OpHDD", g_Hdd),             feature("OpInTray2", g_InTray2),   feature("OpInTray3", g_InTray3),
    feature("OpInTray4", g_InTray4),     feature("OpInTray5", g_InTray5),   feature("OpDuplex", g_Duplex),
    feature("OpOutTray1", g_OutTray1),   feature("OpOutTray2", g_OutTray2), feature("OpOutTray3", g_OutTray3),
    feature("OpOutTray4", g_OutTray4),
};
SnmpOptionTable g_Options = {static_cast<int32_t>(sizeof g_Features / sizeof g_Features[0]), g_Features};

constexpr ConsumableItem item(const char *name, int32_t kind, int32_t mark, int32_t waste, const char *suffix, COLORREF color) {
  ConsumableItem c{};
  put(c.szItem, name);
  c.nKind = kind;
  c.bCaptionMark = mark;
  c.bWaste = waste;
  put(c.szSuffix, suffix);
  c.crColor = color;
  return c;
}

// The last entry, with an empty name and CONSUMABLE_KIND_END, closes the list. Mib_ConsumableItems
// hands out this array without a count, and nRows below counts that entry as well: 13 in all.
constinit const ConsumableItem g_Items[] = {
    item("Consumable1", CONSUMABLE_KIND_CAPTION, 0, 0, "", 0),
    item("Consumable2", CONSUMABLE_KIND_LEVEL, 1, 0, ".1.1", RGB(0, 255, 255)),
    item("Consumable3", CONSUMABLE_KIND_LEVEL, 1, 0, ".1.2", RGB(255, 0, 255)),
    item("Consumable4", CONSUMABLE_KIND_LEVEL, 1, 0, ".1.3", RGB(255, 255, 0)),
    item("Consumable5", CONSUMABLE_KIND_LEVEL, 1, 0, ".1.4", RGB(0, 0, 0)),
    item("Consumable6", CONSUMABLE_KIND_ABSENT, 0, 0, "", 0),
    item("Consumable7", CONSUMABLE_KIND_ABSENT, 1, 0, "", 0),
    item("Consumable8", CONSUMABLE_KIND_ABSENT, 1, 0, "", 0),
    item("Consumable9", CONSUMABLE_KIND_ABSENT, 1, 0, "", 0),
    item("Consumable10", CONSUMABLE_KIND_ABSENT, 1, 0, "", 0),
    item("Consumable11", CONSUMABLE_KIND_STATE, 0, 1, ".1.8", 0),
    item("Consumable12", CONSUMABLE_KIND_ABSENT, 0, 0, "", 0),
    item("", CONSUMABLE_KIND_END, 0, 0, "", 0),
};
// The two object texts are, in the order of the struct's fields, the max-capacity column and the
// level column.
const SnmpConsumableTable g_Consumables = {"1.3.6.1.2.1.43.11.1.1.8", "1.3.6.1.2.1.43.11.1.1.9",
                                           static_cast<int32_t>(sizeof g_Items / sizeof g_Items[0]), g_Items};

constexpr SnmpCodeName code(const char *name, int32_t value) {
  SnmpCodeName c{};
  put(c.szName, name);
  c.nCode = value;
  return c;
}

constinit const SnmpCodeName g_OverlayLocations[] = {code("OvlForm_Memory", 3), code("OvlForm_HDD", 4), code("OvlForm_Flash", 5)};
// Selector 0 keeps the rows whose column-2 value is 1, and selector 1 keeps those whose value is
// 2.
const int32_t g_OverlayFilter0[] = {1};
const int32_t g_OverlayFilter1[] = {2};

constinit const SnmpCodeName g_ProfileLocations[] = {code("Prof_Memory", 3), code("Prof_HDD", 4), code("Prof_MemoryCard1", 5),
                                           code("internalROM", 1), code("internalHD", 2)};
constinit const SnmpCodeName g_ProfileSpaces[] = {code("Prof_RGB", 6), code("Prof_CMYK", 10)};
const int32_t g_ProfileClass1[] = {1, 2, 4};
const int32_t g_ProfileClass2[] = {3, 4};
const int32_t g_ProfileClass3[] = {3};

// "%s%s.%d.1" into a field.
template <size_t N>
constexpr void column(char (&out)[N], LPCSTR arc, const char *table, int col) {
  // With kOverlays and col 3 this writes "<arc>.1.1.1.1.6.12.1.1.3.1".
  FieldWriter(out).text(arc).text(table).text(".").number(col).text(".1").end();
}

template <size_t N, size_t M>
constexpr void names(SnmpNameColumn &c, const SnmpCodeName (&rows)[M], const char (&oid)[N], const char *defaultName) {
  // The object text is copied into the column, so the caller's scratch buffer may be reused or go
  // out of scope. The rows are held by pointer and must stay static.
  put(c.szOid, oid);
  c.nRows = static_cast<int32_t>(M);
  c.pRows = rows;
  put(c.szName, defaultName);
}

template <size_t N, size_t M>
constexpr void filter(SnmpValueFilter &f, const int32_t (&values)[M], const char (&oid)[N]) {
  // The object text is copied in, and the values are held by pointer as in names().
  put(f.szOid, oid);
  f.nValues = static_cast<int32_t>(M);
  f.pValues = values;
}

// The objects below the private arc, written into the overlay and profile
// tables.
constexpr void BuildArcTables(const char *arc, SnmpOverlayTable &overlays, SnmpProfileTable &profiles) {
  const char *kOverlays = ".1.1.1.1.6.12.1.1";
  // These are scratch buffers only; names() and filter() copy their text out.
  char col2[SNMP_OID_TEXT_SIZE] = {}, col5[SNMP_OID_TEXT_SIZE] = {};
  column(overlays.szNameOid, arc, kOverlays, 3);
  column(overlays.szTextOid, arc, kOverlays, 4);
  column(col5, arc, kOverlays, 5);
  // A location code not in the list takes the name "OvlForm_HDD"; the profile columns below
  // default to "".
  names(overlays.Location, g_OverlayLocations, col5, "OvlForm_HDD");
  column(col2, arc, kOverlays, 2);
  filter(overlays.Filters[0], g_OverlayFilter0, col2);
  filter(overlays.Filters[1], g_OverlayFilter1, col2);

  const char *kProfiles = ".1.1.1.1.6.13.1.1";
  char col6[SNMP_OID_TEXT_SIZE] = {};
  column(profiles.szCol3Oid, arc, kProfiles, 3);
  column(profiles.szCol4Oid, arc, kProfiles, 4);
  column(profiles.szCol5Oid, arc, kProfiles, 5);
  // col2 is rewritten here for the profile table. This comes only after the overlay filters have
  // taken their copies of the overlay column 2.
  column(col2, arc, kProfiles, 2);
  column(col6, arc, kProfiles, 6);
  names(profiles.Location, g_ProfileLocations, col2, "");
  names(profiles.ColorSpace, g_ProfileSpaces, col6, "");
  // All three class filters test column 5 and read its object from the already built szCol5Oid
  // field.
  filter(profiles.Classes[0], g_ProfileClass1, profiles.szCol5Oid);
  filter(profiles.Classes[1], g_ProfileClass2, profiles.szCol5Oid);
  filter(profiles.Classes[2], g_ProfileClass3, profiles.szCol5Oid);
}

// The tables with the documentation arc until the module's settings are read,
// as a first build into zeroed tables leaves them.
struct ArcTables {
  SnmpOverlayTable overlays;
  SnmpProfileTable profiles;
};
constexpr ArcTables DefaultArcTables() {
  ArcTables t{};
  BuildArcTables(DD_DEFAULT_PRIVATE_ARC, t.overlays, t.profiles);
  return t;
}
// Built entirely at compile time. The two constinit copies below therefore need no code to run
// when the library loads.
constexpr ArcTables kDefaultArcTables = DefaultArcTables();
constinit SnmpOverlayTable g_Overlays = kDefaultArcTables.overlays;
constinit SnmpProfileTable g_Profiles = kDefaultArcTables.profiles;

}  // namespace

void Mib_BuildTables(LPCSTR pszPrivateArc) {
  // A null or empty arc keeps the default arc. In that case the call rewrites the same texts the
  // compile-time build wrote.
  const char *arc = pszPrivateArc && pszPrivateArc[0] ? pszPrivateArc : DD_DEFAULT_PRIVATE_ARC;
  // Only these fields depend on the arc; the model, consumable and other option objects are fixed.
  // Calling this again overwrites the same fields.
  OutTrayOid(g_OutTray1[0], arc);
  BuildArcTables(arc, g_Overlays, g_Profiles);
}

// Each accessor returns a pointer to this file's static data.
const SnmpModelCheckTable *Mib_ModelCheckTable() { return &g_ModelCheck; }
const SnmpOptionTable *Mib_OptionTable() { return &g_Options; }
const SnmpConsumableTable *Mib_ConsumableTable() { return &g_Consumables; }
const SnmpOverlayTable *Mib_OverlayTable() { return &g_Overlays; }
const SnmpProfileTable *Mib_ProfileTable() { return &g_Profiles; }
// This is the same array that g_Consumables.pItems points to.
const ConsumableItem *Mib_ConsumableItems() { return g_Items; }
