// The register of engine objects that drivers see by pointer (see
// engine_internal.h). Lookups are frequent (XLATEOBJ_iXlate runs once a
// pixel in some drivers), so each thread remembers its last hit for as long
// as nothing has been unregistered since.
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "engine_internal.h"

namespace gdi {
namespace {

struct Register {
  std::mutex lock;
  std::unordered_map<const void *, std::shared_ptr<EngineObject>> objects;
  std::atomic<ULONG> generation{1};  // changes whenever an object leaves
};

// Never destroyed: objects may still be deleted at process exit.
Register &reg() {
  static Register &r = *new Register;
  return r;
}

struct LastHit {
  const void *pub = nullptr;
  EngineObject *object = nullptr;
  ULONG generation = 0;
};
thread_local LastHit t_lastHit;

}  // namespace

BOOL registerObject(const void *pub, std::shared_ptr<EngineObject> object) {
  Register &r = reg();
  std::lock_guard<std::mutex> g(r.lock);
  try {
    r.objects[pub] = std::move(object);
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}

EngineObject *lookupObject(const void *pub, BYTE kind) {
  if (!pub) return nullptr;
  Register &r = reg();
  ULONG generation = r.generation.load(std::memory_order_acquire);
  LastHit &hit = t_lastHit;
  if (hit.pub == pub && hit.generation == generation) return hit.object->kind == kind ? hit.object : nullptr;
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.objects.find(pub);
  if (it == r.objects.end()) return nullptr;
  hit.pub = pub;
  hit.object = it->second.get();
  hit.generation = r.generation.load(std::memory_order_relaxed);
  return hit.object->kind == kind ? hit.object : nullptr;
}

std::shared_ptr<EngineObject> unregisterObject(const void *pub, BYTE kind) {
  if (!pub) return nullptr;
  Register &r = reg();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.objects.find(pub);
  if (it == r.objects.end() || it->second->kind != kind) return nullptr;
  std::shared_ptr<EngineObject> object = std::move(it->second);
  r.objects.erase(it);
  r.generation.fetch_add(1, std::memory_order_acq_rel);
  return object;
}

}  // namespace gdi
