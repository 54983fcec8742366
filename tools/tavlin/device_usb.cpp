// tavlin device query --usb: what the device-dependent library learns from a
// USB printer through its status job: the printer's status reply, whether it
// is a supported model, the answer for each device option of the model and
// the media loaded in each input tray. The library is the one beside the
// printer's driver, bound by name as its callers bind it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ddproc_exports.h"
#include "device_model.h"
#include "device_options.h"
#include "device_query_records.h"
#include "module_path.h"
#include "printer_interface.h"
#include "tavlin.h"
#include "xdt_reader.h"

namespace {

// The status list's layout, for printing it.
struct StatusEntry {
  // Fixed 256-byte key buffer; Field reads at most 256 bytes, so a key that fills it with no
  // terminator still prints as 256 characters.
  char szKey[256];
  char szValue[256];
};
// Laid over the UsbStatusList the library returns so its entries can be printed; the two fields
// must match that list's layout in order and size.
struct StatusListView {
  const StatusEntry *pEntries;
  uint32_t cEntries;
};

// Builds a string from a fixed char field up to its first NUL or its size, whichever comes first,
// so an unterminated field is never read past its end; "ABC\0…" with size 256 gives "ABC".
std::string Field(const char *p, size_t size) { return std::string(p, strnlen(p, size)); }

// The device options and input trays of the model the driver describes
// (TAVLIN_D.XDT beside the library), in table order.
void ModelKeys(HMODULE hLibrary, std::vector<std::string> &options, std::vector<std::string> &trays) {
  WCHAR path[MAX_PATH];
  // Without the model table both vectors stay empty, and the option and tray queries below then
  // run with zero records.
  if (!Mod_GetSiblingPath(hLibrary, u"TAVLIN_D.XDT", path, MAX_PATH)) return;
  XdtFile *pFile = Xdt_Open(path);
  if (!pFile) return;
  // If the model cannot be loaded, the file is still closed below.
  if (DeviceModel *pModel = Dev_LoadDeviceModel(pFile)) {
    // The tray list ends at a null list pointer or at the first row whose key is empty.
    for (const InTrayRow *p = pModel->InTrayList; p && p->szKey[0]; ++p)
      trays.push_back(Field(p->szKey, sizeof p->szKey));
    // The option table is loaded from the model and ends at its first empty key; keys are copied
    // into the vector before the table is freed.
    if (DeviceOptionRow *pTable = Dev_LoadDeviceOptions(pFile, pModel)) {
      for (int i = 0; pTable[i].szKey[0]; ++i) options.push_back(Field(pTable[i].szKey, sizeof pTable[i].szKey));
      Dev_FreeDeviceOptions(pTable);
    }
    // Freed only after the option table, which was loaded from this model, is done with.
    Dev_FreeDeviceModel(pModel);
  }
  Xdt_Close(pFile);
}

}  // namespace

int Device_QueryUsb(const std::string &printerName) {
  PrinterInterface printer;
  std::string error;
  if (!printer.Open(printerName, error)) return Fail(error);
  // Loaded from the folder of the printer interface module that Open loaded, not from the tool's
  // own folder.
  HMODULE hDevice = Mod_LoadSibling(printer.library(), u"TAVLIN_D.DLL");
  if (!hDevice) return Fail("cannot load the device-dependent library TAVLIN_D.DLL beside the printer's driver");
  auto get = reinterpret_cast<PFN_DDProc_GetPrinterStatus_USB>(GetProcAddress(hDevice, "DDProc_GetPrinterStatus_USB"));
  auto release = reinterpret_cast<PFN_DDProc_DeletePrinterStatus_USB>(GetProcAddress(hDevice, "DDProc_DeletePrinterStatus_USB"));
  auto supported = reinterpret_cast<PFN_DDProc_IsSupportModel_USB>(GetProcAddress(hDevice, "DDProc_IsSupportModel_USB"));
  auto options = reinterpret_cast<PFN_DDProc_OptionRequest_USB>(GetProcAddress(hDevice, "DDProc_OptionRequest_USB"));
  auto trays = reinterpret_cast<PFN_DDProc_InputTrayStatus_USB>(GetProcAddress(hDevice, "DDProc_InputTrayStatus_USB"));
  // All five exports are needed; the library is freed on this path since nothing else is loaded
  // from it yet.
  if (!get || !release || !supported || !options || !trays) {
    FreeLibrary(hDevice);
    return Fail("TAVLIN_D.DLL lacks its USB query exports");
  }
  printf("printer: %s\n", printerName.c_str());
  // This one status reply is passed to the model, option and tray queries below and is handed back
  // through release before the library is unloaded.
  UsbStatusList *pList = get(printer.printer());
  if (!pList) {
    FreeLibrary(hDevice);
    return Fail("the printer \"" + printerName + "\" gave no status reply (is it a USB printer that answers?)");
  }
  const auto *pStatus = reinterpret_cast<const StatusListView *>(pList);
  printf("status: %u entries\n", pStatus->cEntries);
  for (uint32_t i = 0; i < pStatus->cEntries; ++i)
    printf("  %s=%s\n", Field(pStatus->pEntries[i].szKey, 256).c_str(), Field(pStatus->pEntries[i].szValue, 256).c_str());
  // Answered from the same status reply, not from a second read of the printer.
  printf("model: %s\n", supported(printer.printer(), pList) ? "supported" : "not the supported model");

  std::vector<std::string> optionKeys, trayKeys;
  ModelKeys(printer.library(), optionKeys, trayKeys);
  // Each record carries one option key in szFeature; snprintf cuts a longer key to fit and always
  // writes a terminator.
  std::vector<OptionQueryRecord> optionRecords(optionKeys.size());
  for (size_t i = 0; i < optionKeys.size(); ++i)
    snprintf(optionRecords[i].szFeature, sizeof optionRecords[i].szFeature, "%s", optionKeys[i].c_str());
  // The library fills szOption of each record; an option it leaves empty is printed as "(no
  // answer)".
  options(printer.printer(), pList, static_cast<DWORD>(optionRecords.size()), optionRecords.data());
  printf("options:\n");
  for (const OptionQueryRecord &r : optionRecords) {
    const std::string answer = Field(r.szOption, sizeof r.szOption);
    printf("  %s = %s\n", Field(r.szFeature, sizeof r.szFeature).c_str(), answer.empty() ? "(no answer)" : answer.c_str());
  }
  std::vector<TrayStatusRecord> trayRecords(trayKeys.size());
  for (size_t i = 0; i < trayKeys.size(); ++i)
    snprintf(trayRecords[i].szTray, sizeof trayRecords[i].szTray, "%s", trayKeys[i].c_str());
  // Trays are queried the same way, one record per tray key, with the media fields filled in by
  // the library.
  trays(printer.printer(), pList, static_cast<DWORD>(trayRecords.size()), trayRecords.data());
  printf("trays:\n");
  for (const TrayStatusRecord &r : trayRecords) {
    // Each media field is read up to DEVICE_QUERY_KEY_SIZE bytes, and an empty one prints as "-".
    auto key = [](const char *p) {
      const std::string s = Field(p, DEVICE_QUERY_KEY_SIZE);
      return s.empty() ? std::string("-") : s;
    };
    printf("  %s: %s size %s, orientation %s, type %s, weight %s, colour %s, hole %s\n",
           Field(r.szTray, sizeof r.szTray).c_str(), r.nValid ? "known" : "unknown", key(r.szSize).c_str(),
           key(r.szOrient).c_str(), key(r.szMediaType).c_str(), key(r.szWeight).c_str(), key(r.szColor).c_str(),
           key(r.szHole).c_str());
  }
  // Released before FreeLibrary, because release is code inside hDevice and the list came from it.
  release(pList);
  FreeLibrary(hDevice);
  return 0;
}
