// The GDI object table: one slot per live object, handles that carry the
// slot, the object kind and a generation count (see gdi_internal.h).
#include <mutex>
#include <new>

#include "gdi_internal.h"
#include "win/winerror.h"

namespace gdi {
namespace {

constexpr size_t kMaxSlots = 0xFFFF;  // the low 16 bits of a handle hold index + 1

struct Slot {
  BYTE kind = 0;           // 0: free
  BYTE generation = 0;     // bumped each time the slot is taken
  std::shared_ptr<void> object;
};

struct ObjectTable {
  std::mutex lock;
  std::vector<Slot> slots;
  std::vector<size_t> freeList;
};

// Never destroyed: DllMain calls at process exit may still delete objects.
ObjectTable &table() {
  static ObjectTable &t = *new ObjectTable;
  return t;
}

HANDLE makeHandle(size_t index, BYTE kind, BYTE generation) {
  return reinterpret_cast<HANDLE>(ULONG_PTR(generation) << 24 | ULONG_PTR(kind) << 16 | ULONG_PTR(index + 1));
}

// The slot of a handle when the handle names a live object of that kind.
Slot *liveSlot(ObjectTable &t, HANDLE handle, BYTE kind, size_t *indexOut) {
  ULONG_PTR value = reinterpret_cast<ULONG_PTR>(handle);
  if (value >> 32) return nullptr;
  size_t index = size_t(value & 0xFFFF);
  if (index == 0 || index > t.slots.size()) return nullptr;
  Slot &s = t.slots[index - 1];
  if (s.kind == 0 || s.kind != kind || BYTE(value >> 16) != kind || BYTE(value >> 24) != s.generation) return nullptr;
  if (indexOut) *indexOut = index - 1;
  return &s;
}

}  // namespace

HANDLE addObject(BYTE kind, std::shared_ptr<void> object) {
  ObjectTable &t = table();
  std::lock_guard<std::mutex> g(t.lock);
  try {
    size_t index;
    if (!t.freeList.empty()) {
      index = t.freeList.back();
      t.freeList.pop_back();
    } else {
      if (t.slots.size() >= kMaxSlots) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
      t.freeList.reserve(t.slots.size() + 1);  // so that removal never allocates
      t.slots.emplace_back();
      index = t.slots.size() - 1;
    }
    Slot &s = t.slots[index];
    s.kind = kind;
    s.generation = BYTE(s.generation == 0xFF ? 1 : s.generation + 1);
    s.object = std::move(object);
    return makeHandle(index, kind, s.generation);
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

BYTE handleKind(HANDLE handle) {
  ULONG_PTR value = reinterpret_cast<ULONG_PTR>(handle);
  if (!value || value >> 32) return 0;
  return BYTE(value >> 16);
}

std::shared_ptr<void> findObject(HANDLE handle, BYTE kind) {
  ObjectTable &t = table();
  std::lock_guard<std::mutex> g(t.lock);
  if (Slot *s = liveSlot(t, handle, kind, nullptr)) return s->object;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

BOOL removeObject(HANDLE handle, BYTE kind) {
  ObjectTable &t = table();
  std::shared_ptr<void> object;  // released after the lock
  std::lock_guard<std::mutex> g(t.lock);
  size_t index;
  Slot *s = liveSlot(t, handle, kind, &index);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  object = std::move(s->object);
  s->kind = 0;
  t.freeList.push_back(index);  // capacity reserved when the slot was made
  return TRUE;
}

}  // namespace gdi
