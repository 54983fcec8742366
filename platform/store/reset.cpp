// The store's faults go with the other defaults at Standin_ResetDefaults.
// Apart from store.cpp, which the store's own tests compile without the
// kernel part.
#include "../kernel/internal.h"
#include "standin/control.h"

namespace {

void ResetStoreFaults() { Standin_KillAfterStoreWrites(0); }

struct RegisterStoreReset {
  RegisterStoreReset() { kern::addResetHook(ResetStoreFaults); }
} g_registerStoreReset;

}  // namespace
