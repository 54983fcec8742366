// NetBIOS of NETAPI32, enough to enumerate the adapters, reset one and read
// its address status. The machine has one adapter, LANA 0, with a locally
// administered address, unless Standin_SetNetbiosAdapter says otherwise.
#include <cstring>
#include <mutex>

#include "internal.h"
#include "standin/control.h"
#include "win/nb30.h"

namespace {

// Shared adapter state; every reader and writer takes lock first, so Netbios and
// Standin_SetNetbiosAdapter can run on different threads.
struct NetbiosState {
  std::mutex lock;
  bool present = true;
  UCHAR address[6] = {0x02, 0x54, 0x41, 0x56, 0x4C, 0x4E};
};

NetbiosState &state() {
  static NetbiosState s;
  return s;
}

// Restores the same defaults as the member initialisers above: adapter present, initial address.
void resetNetbios() {
  NetbiosState &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.present = true;
  const UCHAR def[6] = {0x02, 0x54, 0x41, 0x56, 0x4C, 0x4E};
  memcpy(s.address, def, sizeof def);
}

struct Registrar {
  // Building g_registrar during static initialisation registers resetNetbios as a kern reset hook.
  Registrar() { kern::addResetHook(resetNetbios); }
} g_registrar;

// Stores the code in both result fields and returns it, so callers may read either.
UCHAR finish(PNCB pncb, UCHAR code) {
  pncb->ncb_retcode = code;
  pncb->ncb_cmd_cplt = code;
  return code;
}

}  // namespace

// A null address removes the adapter; otherwise six bytes are copied and it becomes present.
WINAPI_EXPORT void Standin_SetNetbiosAdapter(const BYTE *address) {
  NetbiosState &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.present = address != nullptr;
  if (address) memcpy(s.address, address, sizeof s.address);
}

WINAPI_EXPORT UCHAR WINAPI Netbios(PNCB pncb) {
  // With no NCB to fill, the error is only returned.
  if (pncb == nullptr) return NRC_ILLCMD;
  NetbiosState &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  switch (pncb->ncb_command) {
    case NCBENUM: {
      if (pncb->ncb_buffer == nullptr || pncb->ncb_length < 1) return finish(pncb, NRC_BUFLEN);
      LANA_ENUM list = {};
      // When absent, the list stays zeroed, reporting zero adapters.
      if (s.present) {
        list.length = 1;
        list.lana[0] = 0;
      }
      // Truncates to the caller's buffer: an ncb_length of 1 copies only the count byte.
      const WORD cb = pncb->ncb_length < sizeof list ? pncb->ncb_length : static_cast<WORD>(sizeof list);
      memcpy(pncb->ncb_buffer, &list, cb);
      return finish(pncb, NRC_GOODRET);
    }
    case NCBRESET:
      // Only LANA 0 exists; any other number, or no adapter, gives NRC_BRIDGE.
      if (!s.present || pncb->ncb_lana_num != 0) return finish(pncb, NRC_BRIDGE);
      return finish(pncb, NRC_GOODRET);
    case NCBASTAT: {
      if (!s.present || pncb->ncb_lana_num != 0) return finish(pncb, NRC_BRIDGE);
      // The adapter is checked before the buffer, so a missing adapter reports NRC_BRIDGE even
      // with a short buffer.
      if (pncb->ncb_buffer == nullptr || pncb->ncb_length < sizeof(ADAPTER_STATUS)) return finish(pncb, NRC_BUFLEN);
      // Zeroed so unset fields read zero; no name entries follow the status.
      ADAPTER_STATUS status = {};
      memcpy(status.adapter_address, s.address, sizeof s.address);
      status.rev_major = 3;
      status.adapter_type = 0xFE;
      memcpy(pncb->ncb_buffer, &status, sizeof status);
      return finish(pncb, NRC_GOODRET);
    }
    default:
      return finish(pncb, NRC_ILLCMD);
  }
}
