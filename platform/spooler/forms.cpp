// The print server's forms: the built-in forms (fixed, in the order of the
// standard paper numbers) and the forms users add.
#include <algorithm>

#include "internal.h"

namespace spl {
namespace {

// seq keeps the order in which user forms were added, and AllForms lists them in that order.
// name_key is unique among user forms only; built-in names are kept out by the write functions.
const Schema kFormSchema(R"sql(
CREATE TABLE IF NOT EXISTS spl_forms(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  name_key TEXT NOT NULL UNIQUE,
  cx INTEGER NOT NULL,
  cy INTEGER NOT NULL,
  left_edge INTEGER NOT NULL,
  top_edge INTEGER NOT NULL,
  right_edge INTEGER NOT NULL,
  bottom_edge INTEGER NOT NULL);
)sql");

struct BuiltinForm {
  const char16_t *name;
  // For example, Letter is 215900 by 279400, that is 215.9 mm by 279.4 mm.
  LONG cx, cy;  // thousandths of a millimetre
};

// Positions 1 to 47 (1-based) are the standard paper numbers 1 to 47; the
// extra, transverse, rotated and Japanese sizes follow (the paper numbers 48
// and 49 are reserved and have no form, so from here on a position is the
// paper number minus 2).
constexpr BuiltinForm kBuiltinForms[] = {
    {u"Letter", 215900, 279400},
    {u"Letter Small", 215900, 279400},
    {u"Tabloid", 279400, 431800},
    {u"Ledger", 431800, 279400},
    {u"Legal", 215900, 355600},
    {u"Statement", 139700, 215900},
    {u"Executive", 184150, 266700},
    {u"A3", 297000, 420000},
    {u"A4", 210000, 297000},
    {u"A4 Small", 210000, 297000},
    {u"A5", 148000, 210000},
    {u"B4 (JIS)", 257000, 364000},
    {u"B5 (JIS)", 182000, 257000},
    {u"Folio", 215900, 330200},
    {u"Quarto", 215000, 275000},
    {u"10x14", 254000, 355600},
    {u"11x17", 279400, 431800},
    {u"Note", 215900, 279400},
    {u"Envelope #9", 98425, 225425},
    {u"Envelope #10", 104775, 241300},
    {u"Envelope #11", 114300, 263525},
    {u"Envelope #12", 120650, 279400},
    {u"Envelope #14", 127000, 292100},
    {u"C size sheet", 431800, 558800},
    {u"D size sheet", 558800, 863600},
    {u"E size sheet", 863600, 1117600},
    {u"Envelope DL", 110000, 220000},
    {u"Envelope C5", 162000, 229000},
    {u"Envelope C3", 324000, 458000},
    {u"Envelope C4", 229000, 324000},
    {u"Envelope C6", 114000, 162000},
    {u"Envelope C65", 114000, 229000},
    {u"Envelope B4", 250000, 353000},
    {u"Envelope B5", 176000, 250000},
    {u"Envelope B6", 176000, 125000},
    {u"Envelope", 110000, 230000},
    {u"Envelope Monarch", 98425, 190500},
    {u"6 3/4 Envelope", 92075, 165100},
    {u"US Std Fanfold", 377825, 279400},
    {u"German Std Fanfold", 215900, 304800},
    {u"German Legal Fanfold", 215900, 330200},
    {u"B4 (ISO)", 250000, 353000},
    {u"Japanese Postcard", 100000, 148000},
    {u"9x11", 228600, 279400},
    {u"10x11", 254000, 279400},
    {u"15x11", 381000, 279400},
    {u"Envelope Invite", 220000, 220000},
    {u"Letter Extra", 241300, 304800},
    {u"Legal Extra", 241300, 381000},
    {u"Tabloid Extra", 304800, 457200},
    {u"A4 Extra", 235458, 322326},
    {u"Letter Transverse", 215900, 279400},
    {u"A4 Transverse", 210000, 297000},
    {u"Letter Extra Transverse", 241300, 304800},
    {u"Super A", 227000, 356000},
    {u"Super B", 305000, 487000},
    {u"Letter Plus", 215900, 322326},
    {u"A4 Plus", 210000, 330000},
    {u"A5 Transverse", 148000, 210000},
    {u"B5 (JIS) Transverse", 182000, 257000},
    {u"A3 Extra", 322000, 445000},
    {u"A5 Extra", 174000, 235000},
    {u"B5 (ISO) Extra", 201000, 276000},
    {u"A2", 420000, 594000},
    {u"A3 Transverse", 297000, 420000},
    {u"A3 Extra Transverse", 322000, 445000},
    {u"Japanese Double Postcard", 200000, 148000},
    {u"A6", 105000, 148000},
    {u"Japanese Envelope Kaku #2", 240000, 332000},
    {u"Japanese Envelope Kaku #3", 216000, 277000},
    {u"Japanese Envelope Chou #3", 120000, 235000},
    {u"Japanese Envelope Chou #4", 90000, 205000},
    {u"Letter Rotated", 279400, 215900},
    {u"A3 Rotated", 420000, 297000},
    {u"A4 Rotated", 297000, 210000},
    {u"A5 Rotated", 210000, 148000},
    {u"B4 (JIS) Rotated", 364000, 257000},
    {u"B5 (JIS) Rotated", 257000, 182000},
    {u"Japanese Postcard Rotated", 148000, 100000},
    {u"Double Japan Postcard Rotated", 148000, 200000},
    {u"A6 Rotated", 148000, 105000},
    {u"Japan Envelope Kaku #2 Rotated", 332000, 240000},
    {u"Japan Envelope Kaku #3 Rotated", 277000, 216000},
    {u"Japan Envelope Chou #3 Rotated", 235000, 120000},
    {u"Japan Envelope Chou #4 Rotated", 205000, 90000},
    {u"B6 (JIS)", 128000, 182000},
    {u"B6 (JIS) Rotated", 182000, 128000},
    {u"12x11", 304800, 279400},
    {u"Japan Envelope You #4", 105000, 235000},
    {u"Japan Envelope You #4 Rotated", 235000, 105000},
};

// A form as returned to callers. flags defaults to FORM_USER, and FromBuiltin overrides it.
struct Form {
  std::u16string name;
  DWORD flags = FORM_USER;
  SIZEL size{};
  RECTL area{};
};

// A built-in form's printable area is always the whole sheet, from the origin to its size.
Form FromBuiltin(const BuiltinForm &b) {
  Form f;
  f.name = b.name;
  f.flags = FORM_BUILTIN;
  f.size = {b.cx, b.cy};
  f.area = {0, 0, b.cx, b.cy};
  return f;
}

// A linear search in table order using SameName, so case is ignored; the first match wins.
const BuiltinForm *FindBuiltin(std::u16string_view name) {
  for (const BuiltinForm &b : kBuiltinForms)
    if (SameName(name, b.name)) return &b;
  return nullptr;
}

// The columns are expected in the SELECT order used by AllForms and FindForm: name, cx, cy, then
// the left, top, right and bottom edges.
void ReadUserForm(const store::Statement &s, Form &f) {
  f.name = U16(s.Text(0));
  f.flags = FORM_USER;
  f.size = {static_cast<LONG>(s.Int(1)), static_cast<LONG>(s.Int(2))};
  f.area = {static_cast<LONG>(s.Int(3)), static_cast<LONG>(s.Int(4)), static_cast<LONG>(s.Int(5)),
            static_cast<LONG>(s.Int(6))};
}

// The built-ins come first in table order, followed by the user forms in the order they were
// added. EnumFormsW returns exactly this sequence.
std::vector<Form> AllForms() {
  std::vector<Form> out;
  for (const BuiltinForm &b : kBuiltinForms) out.push_back(FromBuiltin(b));
  store::Statement s(
      "SELECT name, cx, cy, left_edge, top_edge, right_edge, bottom_edge FROM spl_forms ORDER BY seq");
  while (s.Step()) {
    out.emplace_back();
    ReadUserForm(s, out.back());
  }
  return out;
}

bool FindForm(std::u16string_view name, Form &f) {
  // Built-ins are checked first. They can never be shadowed, since AddFormW refuses their names.
  if (const BuiltinForm *b = FindBuiltin(name)) {
    f = FromBuiltin(*b);
    return true;
  }
  store::Statement s(
      "SELECT name, cx, cy, left_edge, top_edge, right_edge, bottom_edge FROM spl_forms WHERE name_key = ?1");
  if (!s.Bind(1, NameKey(name)).Step()) return false;
  ReadUserForm(s, f);
  return true;
}

// PackRecords calls this on a scratch record to measure and then on the caller's record, placing
// only the name string each time.
void FillForm(BYTE *rec, const Form &f, Packer &p) {
  auto *i = reinterpret_cast<FORM_INFO_1W *>(rec);
  i->Flags = f.flags;
  i->pName = static_cast<LPWSTR>(p.String(f.name));
  i->Size = f.size;
  i->ImageableArea = f.area;
}

// A form a user gives: a name that fits a DEVMODE's form name, a positive size
// and a printable area inside it.
bool ValidForm(const FORM_INFO_1W *info) {
  if (!info->pName) return false;
  size_t len = 0;
  while (info->pName[len] && len < CCHFORMNAME) ++len;
  if (len == 0 || len >= CCHFORMNAME) return false;
  const RECTL &a = info->ImageableArea;
  // The area must lie within the sheet and must not be inverted; an empty area (left equal to
  // right) passes. For a 100000 by 150000 form, {5000, 5000, 95000, 145000} passes, but a right
  // edge of 100001 fails.
  return info->Size.cx > 0 && info->Size.cy > 0 && a.left >= 0 && a.top >= 0 && a.left <= a.right &&
         a.top <= a.bottom && a.right <= info->Size.cx && a.bottom <= info->Size.cy;
}

// Changing forms is an administrator's work.
bool FormWriter(HANDLE hPrinter) {
  // Printer and server handles are both accepted.
  if (!HandleOf(hPrinter, kPrinterOrServer)) return false;
  if (!CurrentCaller().admin) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  DWORD fault = 0;
  // An injected fault is consumed only after the handle and administrator checks pass, so rejected
  // calls leave it pending.
  if (TakeFormFault(&fault)) {
    SetLastError(fault);
    return false;
  }
  return true;
}

}  // namespace
}  // namespace spl

using namespace spl;

WINAPI_EXPORT BOOL WINAPI EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                                     LPDWORD pcReturned) {
  // Any printer or server handle may read the forms; no administrator check applies.
  if (!HandleOf(hPrinter, kPrinterOrServer)) return FALSE;
  if (!pcbNeeded || !pcReturned) {
    SetLastError(RPC_X_NULL_REF_POINTER);
    return FALSE;
  }
  *pcReturned = 0;
  // *pcReturned has already been zeroed, so this and every later failure report no records.
  if (Level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  std::vector<Form> forms = AllForms();
  // The count is set only when the records fit. A short buffer leaves it at 0, with *pcbNeeded and
  // ERROR_INSUFFICIENT_BUFFER set.
  if (!PackRecords(pForm, cbBuf, pcbNeeded, forms.size(), sizeof(FORM_INFO_1W), false,
                   [&](BYTE *rec, size_t i, Packer &p) { FillForm(rec, forms[i], p); }))
    return FALSE;
  *pcReturned = static_cast<DWORD>(forms.size());
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI GetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf,
                                   LPDWORD pcbNeeded) {
  if (!HandleOf(hPrinter, kPrinterOrServer)) return FALSE;
  if (!pcbNeeded) {
    SetLastError(RPC_X_NULL_REF_POINTER);
    return FALSE;
  }
  if (Level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  Form f;
  // A null name and an unknown name both give ERROR_INVALID_FORM_NAME.
  if (!pFormName || !FindForm(pFormName, f)) {
    SetLastError(ERROR_INVALID_FORM_NAME);
    return FALSE;
  }
  return PackRecords(pForm, cbBuf, pcbNeeded, 1, sizeof(FORM_INFO_1W), false,
                     [&](BYTE *rec, size_t, Packer &p) { FillForm(rec, f, p); })
             ? TRUE
             : FALSE;
}

WINAPI_EXPORT BOOL WINAPI AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm) {
  // The writer checks come before the level and argument checks, so a non-administrator is refused
  // even for a malformed call.
  if (!FormWriter(hPrinter)) return FALSE;
  if (Level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  const auto *info = reinterpret_cast<const FORM_INFO_1W *>(pForm);
  // Only FORM_USER forms may be added.
  if (!info || !ValidForm(info) || info->Flags != FORM_USER) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string name(info->pName);
  // The name of a built-in form counts as existing, in any letter case.
  if (FindBuiltin(name)) {
    SetLastError(ERROR_FILE_EXISTS);
    return FALSE;
  }
  store::Statement s(
      "INSERT OR IGNORE INTO spl_forms(name, name_key, cx, cy, left_edge, top_edge, right_edge, bottom_edge) "
      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  s.Bind(1, U8(name)).Bind(2, NameKey(name)).Bind(3, info->Size.cx).Bind(4, info->Size.cy);
  s.Bind(5, info->ImageableArea.left).Bind(6, info->ImageableArea.top);
  s.Bind(7, info->ImageableArea.right).Bind(8, info->ImageableArea.bottom);
  if (!s.Run()) return StoreFailed();
  // INSERT OR IGNORE skips a name whose key is already among the user forms. That shows up as zero
  // changed rows, reported as ERROR_FILE_EXISTS.
  if (sqlite3_changes(store::Db()) == 0) {
    SetLastError(ERROR_FILE_EXISTS);
    return FALSE;
  }
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI SetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm) {
  if (!FormWriter(hPrinter)) return FALSE;
  if (Level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  const auto *info = reinterpret_cast<const FORM_INFO_1W *>(pForm);
  if (!pFormName || !info || !ValidForm(info)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Built-in forms cannot be changed, and for them the error is ERROR_INVALID_PARAMETER rather
  // than an unknown name.
  if (FindBuiltin(pFormName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The size and the printable area change; the name stays.
  store::Statement s(
      "UPDATE spl_forms SET cx = ?1, cy = ?2, left_edge = ?3, top_edge = ?4, right_edge = ?5, bottom_edge = ?6 "
      "WHERE name_key = ?7");
  // info->pName has passed ValidForm but is not stored. The row is found by pFormName.
  s.Bind(1, info->Size.cx).Bind(2, info->Size.cy).Bind(3, info->ImageableArea.left);
  s.Bind(4, info->ImageableArea.top).Bind(5, info->ImageableArea.right).Bind(6, info->ImageableArea.bottom);
  s.Bind(7, NameKey(pFormName));
  if (!s.Run()) return StoreFailed();
  // Zero changed rows means no user form has that key. A matched row counts as changed even when
  // the new values equal the old.
  if (sqlite3_changes(store::Db()) == 0) {
    SetLastError(ERROR_INVALID_FORM_NAME);
    return FALSE;
  }
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI DeleteFormW(HANDLE hPrinter, LPWSTR pFormName) {
  if (!FormWriter(hPrinter)) return FALSE;
  if (!pFormName) {
    SetLastError(ERROR_INVALID_FORM_NAME);
    return FALSE;
  }
  // Built-in forms cannot be deleted.
  if (FindBuiltin(pFormName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  store::Statement s("DELETE FROM spl_forms WHERE name_key = ?1");
  if (!s.Bind(1, NameKey(pFormName)).Run()) return StoreFailed();
  // Zero deleted rows means the name is not a user form, reported as ERROR_INVALID_FORM_NAME.
  if (sqlite3_changes(store::Db()) == 0) {
    SetLastError(ERROR_INVALID_FORM_NAME);
    return FALSE;
  }
  return TRUE;
}
