// The graphics driver library: finds a printer's rendering library beside the
// printer driver's file, asks it for its drawing-hook table and keeps the rows
// for the printer device contexts that use it.
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "printer_dc.h"
#include "win/winerror.h"
#include "win/winspool.h"

namespace gdi {
namespace {

// One row of the table QueryFunctionTblPtr hands out.
struct HookTableRow {
  uint64_t iFunc;
  void *pfn;
};
static_assert(sizeof(HookTableRow) == 16);

// The library's export takes the rows untyped: it is called through this type.
typedef ULONG (*FN_QueryFunctionTblPtr)(void *pRows, ULONG cRows);

// More rows than any table of drawing hooks could have: a count beyond it is
// a fault of the library.
constexpr ULONG kMaxRows = 1024;

struct DriverCache {
  std::mutex lock;
  std::map<HMODULE, std::weak_ptr<GraphicsDriver>> drivers;
};

// Never destroyed: device contexts deleted at process exit still release
// their drivers.
DriverCache &cache() {
  static DriverCache &c = *new DriverCache;
  return c;
}

PVOID hookOf(const std::vector<DRVFN> &rows, ULONG iFunc) {
  for (const DRVFN &row : rows)
    if (row.iFunc == iFunc && row.pfn) return row.pfn;
  return nullptr;
}

template <typename Fn>
void bind(Fn &slot, const std::vector<DRVFN> &rows, ULONG iFunc) {
  slot = reinterpret_cast<Fn>(hookOf(rows, iFunc));
}

// The folder of a driver file, with its trailing backslash.
std::u16string folderOf(const std::u16string &path) {
  size_t cut = path.find_last_of(u"\\/");
  return cut == std::u16string::npos ? std::u16string() : path.substr(0, cut + 1);
}

// Asks the library for its rows and binds the hooks GDI calls. FALSE with
// ERROR_BAD_DRIVER when the table is missing, malformed or lacks a device hook.
BOOL queryHookTable(GraphicsDriver &driver) {
  auto query = reinterpret_cast<FN_QueryFunctionTblPtr>(GetProcAddress(driver.module, "QueryFunctionTblPtr"));
  if (!query) {
    SetLastError(ERROR_BAD_DRIVER);
    return FALSE;
  }
  ULONG count = query(nullptr, 0);
  if (count == 0 || count > kMaxRows) {
    SetLastError(ERROR_BAD_DRIVER);
    return FALSE;
  }
  std::vector<HookTableRow> table;
  try {
    table.assign(count, HookTableRow{~uint64_t(0), nullptr});
    ULONG got = query(table.data(), count);
    if (got == 0 || got > count) {
      SetLastError(ERROR_BAD_DRIVER);
      return FALSE;
    }
    driver.rows.clear();
    for (ULONG i = 0; i < got; ++i)
      if (table[i].iFunc <= 0xFFFFFFFFull && table[i].pfn)
        driver.rows.push_back(DRVFN{static_cast<ULONG>(table[i].iFunc), table[i].pfn});
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  const std::vector<DRVFN> &rows = driver.rows;
  bind(driver.enablePdev, rows, INDEX_DrvEnablePDEV);
  bind(driver.completePdev, rows, INDEX_DrvCompletePDEV);
  bind(driver.resetPdev, rows, INDEX_DrvResetPDEV);
  bind(driver.disablePdev, rows, INDEX_DrvDisablePDEV);
  bind(driver.enableSurface, rows, INDEX_DrvEnableSurface);
  bind(driver.disableSurface, rows, INDEX_DrvDisableSurface);
  bind(driver.disableDriver, rows, INDEX_DrvDisableDriver);
  bind(driver.startDoc, rows, INDEX_DrvStartDoc);
  bind(driver.startPage, rows, INDEX_DrvStartPage);
  bind(driver.sendPage, rows, INDEX_DrvSendPage);
  bind(driver.endDoc, rows, INDEX_DrvEndDoc);
  bind(driver.startBanding, rows, INDEX_DrvStartBanding);
  bind(driver.nextBand, rows, INDEX_DrvNextBand);
  bind(driver.escape, rows, INDEX_DrvEscape);
  if (!driver.enablePdev || !driver.completePdev || !driver.disablePdev || !driver.enableSurface ||
      !driver.disableSurface) {
    SetLastError(ERROR_BAD_DRIVER);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

GraphicsDriver::~GraphicsDriver() {
  if (!module) return;
  if (disableDriver) disableDriver();
  FreeLibrary(module);
}

std::shared_ptr<GraphicsDriver> loadGraphicsDriver(const std::u16string &driverPath) {
  std::u16string folder = folderOf(driverPath);
  if (folder.empty()) {
    WCHAR dir[MAX_PATH + 1] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir), sizeof(dir) - sizeof(WCHAR),
                                    &needed))
      return nullptr;
    folder = std::u16string(dir) + u"\\";
  }
  std::u16string path = folder + GDI_RENDERING_LIBRARY;
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) return nullptr;

  DriverCache &c = cache();
  std::lock_guard<std::mutex> g(c.lock);
  auto found = c.drivers.find(module);
  if (found != c.drivers.end()) {
    if (std::shared_ptr<GraphicsDriver> shared = found->second.lock()) {
      FreeLibrary(module);  // the shared driver holds its own reference
      return shared;
    }
    c.drivers.erase(found);
  }
  std::shared_ptr<GraphicsDriver> driver;
  try {
    driver = std::make_shared<GraphicsDriver>();
  } catch (const std::bad_alloc &) {
    FreeLibrary(module);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  driver->module = module;
  if (!queryHookTable(*driver)) {
    DWORD error = GetLastError();
    driver->disableDriver = nullptr;  // never enabled: only the library is freed
    driver.reset();
    SetLastError(error);
    return nullptr;
  }
  try {
    c.drivers[module] = driver;
  } catch (const std::bad_alloc &) {
    // Not shared: this context keeps its own.
  }
  return driver;
}

}  // namespace gdi
