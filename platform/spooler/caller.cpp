// The caller of a spooler function, as the security part sees it: the calling
// thread's effective user and whether that user is an administrator.
#include "../kernel/internal.h"
#include "../security/security.h"
#include "internal.h"

namespace spl {

Caller CurrentCaller() {
  sec::User user = sec::Caller();
  Caller c;
  c.userName = user.name;
  c.sid = U8(user.sidText);
  c.admin = sec::CallerIsAdministrator();
  return c;
}

std::string CurrentCallerSid() { return U8(sec::Caller().sidText); }

}  // namespace spl
