// Printer data: typed values under named keys of each printer; the plain
// functions use the "PrinterDriverData" key. Values are kept byte for byte as
// they were written and enumerate in the order they were first written.
#include <optional>
#include <tuple>

#include "internal.h"

namespace spl {
namespace {

// Keeps typed values for each printer in spl_printer_data, one row per printer, key and value
// name, and serves the Win32 printer data calls from it. Rows match on the NameKey forms of the
// key and value names, while key_name and value_name keep the spelling of the first write. Each
// exported call goes through GetData, SetData or DeleteData, or reads a whole key with ReadKey,
// after DataPrinter has turned the handle into a printer id. Single-value reads are cached by
// ReadValue against the table's group stamp, so any write to the table makes them stale. Rows go
// with their printer through the cascading reference.
const Schema kDataSchema(R"sql(
CREATE TABLE IF NOT EXISTS spl_printer_data(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  printer_id INTEGER NOT NULL REFERENCES spl_printers(id) ON DELETE CASCADE,
  key_name TEXT NOT NULL,
  key_key TEXT NOT NULL,
  value_name TEXT NOT NULL,
  value_key TEXT NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  UNIQUE(printer_id, key_key, value_key));
)sql");

// The key that GetPrinterDataW, SetPrinterDataW, DeletePrinterDataW and EnumPrinterDataW work in;
// EnumPrinterDataExW treats it as present even while it holds no values.
const std::u16string kDriverKey = SPLDS_DRIVER_KEY;

// One stored value; name is filled by ReadKey only, ReadValue leaves it empty.
struct Value {
  std::u16string name;
  DWORD type = 0;
  // The raw bytes, held in a std::string so an empty value is simply size 0.
  std::string data;
};

// The printer of a handle for the data functions: a Win32 error code.
DWORD DataPrinter(HANDLE hPrinter, bool write, long long &printerId) {
  // Only printer handles qualify; server and Xcv handles fail here with ERROR_INVALID_HANDLE.
  SplHandle *h = HandleOf(hPrinter, kPrinterOnly);
  if (!h) return ERROR_INVALID_HANDLE;
  // Reading needs no particular right, but any write needs PRINTER_ACCESS_ADMINISTER on the
  // handle.
  if (write && !(h->access & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
  // The row is loaded again, so a handle whose printer has been deleted gets
  // ERROR_INVALID_PRINTER_NAME; printerId is set only on success.
  const PrinterPtr row = LoadPrinter(h->printerId);
  if (!row) return ERROR_INVALID_PRINTER_NAME;
  printerId = row->id;
  return ERROR_SUCCESS;
}

// The values read, found or not (nullopt), kept while nothing has been
// written to their table since: a job asks for the same values again.
KeptValues<std::tuple<long long, std::string, std::string>, std::optional<Value>> &keptValues() {
  // Allocated once and never freed, so the cache stays usable until the process ends.
  static auto *kept = new KeptValues<std::tuple<long long, std::string, std::string>, std::optional<Value>>;
  return *kept;
}

// The type and data of a value of a printer (not its name); null when it has
// none of that name.
std::shared_ptr<const Value> ReadValue(long long printerId, const std::u16string &key, const std::u16string &name) {
  // The loader handed to the cache: it runs the query for one (printer, key, value) triple and
  // wraps the outcome, found or not.
  auto read = [](const std::tuple<long long, std::string, std::string> &which, bool &keep) {
    store::Statement s(
        "SELECT type, data FROM spl_printer_data WHERE printer_id = ?1 AND key_key = ?2 AND value_key = ?3");
    auto outcome = std::make_shared<std::optional<Value>>();
    if (s.Bind(1, std::get<0>(which)).Bind(2, std::get<1>(which)).Bind(3, std::get<2>(which)).Step())
      *outcome = Value{std::u16string(), static_cast<DWORD>(s.Int(0)), s.Blob(1)};
    // A lookup that found nothing is kept as nullopt, but a failed statement is not kept, so the
    // next call queries again.
    keep = s.Succeeded();
    return outcome;
  };
  static const store::TableSet tables = store::Tables({"spl_printer_data"});  // the one they are read from
  const std::shared_ptr<const std::optional<Value>> outcome =
      keptValues().Get(store::GroupStamp(tables), {printerId, NameKey(key), NameKey(name)}, read);
  // The aliasing constructor points at the Value inside the cached optional but shares its
  // ownership, so the Value stays alive while the caller holds it, even if the cache drops the
  // entry.
  return *outcome ? std::shared_ptr<const Value>(outcome, &**outcome) : nullptr;
}

// Every value of one key in the order its rows were inserted, uncached; an unknown key and a
// failed read both give an empty list.
std::vector<Value> ReadKey(long long printerId, const std::u16string &key) {
  std::vector<Value> out;
  store::Statement s(
      "SELECT value_name, type, data FROM spl_printer_data WHERE printer_id = ?1 AND key_key = ?2 ORDER BY seq");
  s.Bind(1, printerId).Bind(2, NameKey(key));
  while (s.Step()) out.push_back(Value{U16(s.Text(0)), static_cast<DWORD>(s.Int(1)), s.Blob(2)});
  return out;
}

DWORD GetData(HANDLE hPrinter, const std::u16string &key, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData,
              DWORD nSize, LPDWORD pcbNeeded) {
  // The size pointer is checked before anything else and fails with the RPC null-reference code.
  if (!pcbNeeded) return RPC_X_NULL_REF_POINTER;
  if (!pValueName || key.empty()) return ERROR_INVALID_PARAMETER;
  // Held across the handle check and the value read so both see the same database state.
  store::ReadScope reads;
  long long id;
  if (DWORD err = DataPrinter(hPrinter, false, id)) return err;
  const std::shared_ptr<const Value> v = ReadValue(id, key, pValueName);
  if (!v) return ERROR_FILE_NOT_FOUND;
  *pcbNeeded = static_cast<DWORD>(v->data.size());
  if (pType) *pType = v->type;
  // A null buffer is accepted only for an empty value; pType is written even when the data does
  // not fit.
  if (v->data.size() > nSize || (!pData && !v->data.empty())) return ERROR_MORE_DATA;
  // The copy is skipped for an empty value, so pData may be null then.
  if (!v->data.empty()) memcpy(pData, v->data.data(), v->data.size());
  return ERROR_SUCCESS;
}

DWORD SetData(HANDLE hPrinter, const std::u16string &key, LPCWSTR pValueName, DWORD type, const BYTE *pData,
              DWORD cbData) {
  // A null pData is allowed only with cbData 0, which stores an empty value.
  if (!pValueName || key.empty() || (!pData && cbData)) return ERROR_INVALID_PARAMETER;
  long long id;
  if (DWORD err = DataPrinter(hPrinter, true, id)) return err;
  DWORD fault;
  // When TakeDataFault yields a code, that code is returned and nothing is written.
  if (TakeDataFault(&fault)) return fault;
  std::u16string name(pValueName);
  // On a clash of printer, key and value name only type and data change, so the row keeps its seq
  // and the spellings of its first write.
  store::Statement s(
      "INSERT INTO spl_printer_data(printer_id, key_name, key_key, value_name, value_key, type, data) "
      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(printer_id, key_key, value_key) "
      "DO UPDATE SET type = excluded.type, data = excluded.data");
  s.Bind(1, id).Bind(2, U8(key)).Bind(3, NameKey(key)).Bind(4, U8(name)).Bind(5, NameKey(name)).Bind(6, type);
  s.BindBlob(7, pData, cbData);
  return s.Run() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

DWORD DeleteData(HANDLE hPrinter, const std::u16string &key, LPCWSTR pValueName) {
  if (!pValueName || key.empty()) return ERROR_INVALID_PARAMETER;
  long long id;
  if (DWORD err = DataPrinter(hPrinter, true, id)) return err;
  DWORD fault;
  if (TakeDataFault(&fault)) return fault;
  store::Statement s("DELETE FROM spl_printer_data WHERE printer_id = ?1 AND key_key = ?2 AND value_key = ?3");
  if (!s.Bind(1, id).Bind(2, NameKey(key)).Bind(3, NameKey(pValueName)).Run()) return ERROR_CANTWRITE;
  // Whether a row matched is read from the connection's change count; no match gives
  // ERROR_FILE_NOT_FOUND.
  return sqlite3_changes(store::Db()) > 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

}  // namespace
}  // namespace spl

using namespace spl;

WINAPI_EXPORT DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData,
                                           DWORD nSize, LPDWORD pcbNeeded) {
  // The plain call works in the driver key; an empty key name passed to the Ex calls fails with
  // ERROR_INVALID_PARAMETER in the helpers.
  return GetData(hPrinter, kDriverKey, pValueName, pType, pData, nSize, pcbNeeded);
}

WINAPI_EXPORT DWORD WINAPI GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType,
                                             LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded) {
  return GetData(hPrinter, Str(pKeyName), pValueName, pType, pData, nSize, pcbNeeded);
}

WINAPI_EXPORT DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData,
                                           DWORD cbData) {
  return SetData(hPrinter, kDriverKey, pValueName, Type, pData, cbData);
}

WINAPI_EXPORT DWORD WINAPI SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type,
                                             LPBYTE pData, DWORD cbData) {
  return SetData(hPrinter, Str(pKeyName), pValueName, Type, pData, cbData);
}

WINAPI_EXPORT DWORD WINAPI DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName) {
  return DeleteData(hPrinter, kDriverKey, pValueName);
}

WINAPI_EXPORT DWORD WINAPI DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName) {
  return DeleteData(hPrinter, Str(pKeyName), pValueName);
}

WINAPI_EXPORT DWORD WINAPI EnumPrinterDataW(HANDLE hPrinter, DWORD dwIndex, LPWSTR pValueName, DWORD cbValueName,
                                            LPDWORD pcbValueName, LPDWORD pType, LPBYTE pData, DWORD cbData,
                                            LPDWORD pcbData) {
  // Both size pointers are required even for a size query.
  if (!pcbValueName || !pcbData) return RPC_X_NULL_REF_POINTER;
  long long id;
  std::vector<Value> values;
  {
    store::ReadScope reads;
    if (DWORD err = DataPrinter(hPrinter, false, id)) return err;
    values = ReadKey(id, kDriverKey);
  }
  // Checked before the size query, so a key with no values gives ERROR_NO_MORE_ITEMS even when
  // both sizes are 0.
  if (dwIndex >= values.size()) return ERROR_NO_MORE_ITEMS;
  // With both buffer sizes 0 the call reports the largest sizes over all values: for names "A" and
  // "Paper" the name size is (5 + 1) × 2 = 12 bytes.
  if (cbValueName == 0 && cbData == 0) {
    // The sizes a caller needs for any value: the largest name and data.
    size_t name = 0, data = 0;
    for (const Value &v : values) {
      name = std::max(name, (v.name.size() + 1) * sizeof(WCHAR));
      data = std::max(data, v.data.size());
    }
    *pcbValueName = static_cast<DWORD>(name);
    *pcbData = static_cast<DWORD>(data);
    return ERROR_SUCCESS;
  }
  const Value &v = values[dwIndex];
  // The size of the name in bytes, terminator included, as the caller's cbValueName counts it.
  const DWORD cbName = static_cast<DWORD>((v.name.size() + 1) * sizeof(WCHAR));
  *pcbValueName = cbName;
  *pcbData = static_cast<DWORD>(v.data.size());
  if (pType) *pType = v.type;
  // Both needed sizes and the type are written before this check, so ERROR_MORE_DATA still tells
  // the caller what to allocate.
  if (cbName > cbValueName || !pValueName || v.data.size() > cbData || (!pData && !v.data.empty()))
    return ERROR_MORE_DATA;
  // c_str supplies the terminator that cbName counts.
  memcpy(pValueName, v.name.c_str(), cbName);
  if (!v.data.empty()) memcpy(pData, v.data.data(), v.data.size());
  return ERROR_SUCCESS;
}

WINAPI_EXPORT DWORD WINAPI EnumPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPBYTE pEnumValues,
                                              DWORD cbEnumValues, LPDWORD pcbEnumValues, LPDWORD pnEnumValues) {
  if (!pcbEnumValues || !pnEnumValues) return RPC_X_NULL_REF_POINTER;
  *pnEnumValues = 0;
  std::u16string key = Str(pKeyName);
  if (key.empty()) return ERROR_INVALID_PARAMETER;
  long long id;
  std::vector<Value> values;
  {
    store::ReadScope reads;
    if (DWORD err = DataPrinter(hPrinter, false, id)) return err;
    values = ReadKey(id, key);
  }
  // An unknown key is an error, but the driver key with no values succeeds with an empty array.
  if (values.empty() && !SameName(key, kDriverKey)) return ERROR_FILE_NOT_FOUND;
  // Packs one PRINTER_ENUM_VALUESW per value, with the names and data placed by the Packer in the
  // same buffer and pointed to from the records.
  bool fits = PackRecords(pEnumValues, cbEnumValues, pcbEnumValues, values.size(), sizeof(PRINTER_ENUM_VALUESW),
                          false, [&](BYTE *rec, size_t i, Packer &p) {
                            auto *e = reinterpret_cast<PRINTER_ENUM_VALUESW *>(rec);
                            const Value &v = values[i];
                            e->pValueName = static_cast<LPWSTR>(p.String(v.name));
                            e->cbValueName = static_cast<DWORD>((v.name.size() + 1) * sizeof(WCHAR));
                            e->dwType = v.type;
                            // The data is placed at 8-byte alignment.
                            e->pData = static_cast<LPBYTE>(p.Bytes(v.data.data(), v.data.size(), 8));
                            e->cbData = static_cast<DWORD>(v.data.size());
                          });
  // When PackRecords fails with ERROR_INSUFFICIENT_BUFFER the call maps it to ERROR_MORE_DATA; any
  // other error is returned as it is.
  if (!fits) return GetLastError() == ERROR_INSUFFICIENT_BUFFER ? ERROR_MORE_DATA : GetLastError();
  *pnEnumValues = static_cast<DWORD>(values.size());
  return ERROR_SUCCESS;
}
