// Fuzz target: an SNMP agent's reply datagram, as the own manager reads it.
// The decoder checks the community and the request identifier first; a
// reply for another request is decoded again as if it were the one asked
// for, so that the whole message is read. The value then becomes a binding
// value and is freed.
#include <span>

#include "ber.h"
#include "fuzz_support.h"
#include "snmp_api.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const BYTE kCommunity[] = {'t', 'a', 'r', 'n', 'e', 'k'};
  std::span<const BYTE> reply(data, size);
  SnmpResponseView view;
  SnmpDecodeResult r = Snmp_DecodeResponse(reply, kCommunity, 257, &view);
  if (r == SNMP_DECODE_STALE) r = Snmp_DecodeResponse(reply, kCommunity, view.requestId, &view);
  if (r != SNMP_DECODE_OK) return 0;
  SnmpVarBind binding{};
  if (Snmp_ValueToAny(view.valueTag, view.value, &binding.value) == 0) Snmp_OwnVarBindFree(&binding);
  return 0;
}
