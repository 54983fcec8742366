// Devices of the engine: a driver's hook table and its device record, entries
// of the GDI object table (HDEV).
#include "engine_internal.h"
#include "standin/engine.h"

namespace gdi {

// More rows than any driver's table could hold: a count beyond it is a fault.
constexpr ULONG kMaxHookRows = 1024;

std::shared_ptr<Device> findDevice(HDEV hdev) {
  return std::static_pointer_cast<Device>(findObject(reinterpret_cast<HANDLE>(hdev), OBJ_KIND_DEVICE));
}

PVOID deviceHook(const Device &device, ULONG iFunc) {
  for (const DRVFN &row : device.rows)
    if (row.iFunc == iFunc) return row.pfn;
  return nullptr;
}

}  // namespace gdi

using namespace gdi;

HDEV Standin_EngCreateDevice(const DRVFN *pdrvfn, ULONG c) {
  if (!pdrvfn || c == 0 || c > kMaxHookRows) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::shared_ptr<Device> device;
  try {
    device = std::make_shared<Device>();
    device->rows.assign(pdrvfn, pdrvfn + c);
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return reinterpret_cast<HDEV>(addObject(OBJ_KIND_DEVICE, device));
}

BOOL Standin_EngSetDevicePdev(HDEV hdev, DHPDEV dhpdev) {
  std::shared_ptr<Device> device = findDevice(hdev);
  if (!device) return FALSE;
  device->dhpdev = dhpdev;
  return TRUE;
}

PVOID Standin_EngGetDeviceHook(HDEV hdev, ULONG iFunc) {
  std::shared_ptr<Device> device = findDevice(hdev);
  return device ? deviceHook(*device, iFunc) : nullptr;
}

BOOL Standin_EngDeleteDevice(HDEV hdev) {
  return removeObject(reinterpret_cast<HANDLE>(hdev), OBJ_KIND_DEVICE);
}
