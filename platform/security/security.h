// Users of the stand-in, for its other components (registry, spooler ...).
// Internal to the stand-in library.
//
// The process runs as one user; a thread may impersonate another one. The
// "caller" of a stand-in function is the calling thread's effective user: the
// impersonated user, else the process user.
#pragma once

#include <string>

#include "win/windows.h"

namespace sec {

struct User {
  std::u16string name;
  std::u16string domain;
  std::u16string sidText;  // "S-1-5-21-...", as ConvertSidToStringSidW gives it
  bool administrator = false;
};

// The process user (domain: the computer name unless one was set).
User ProcessUser();
// The calling thread's effective user.
User Caller();
bool CallerIsAdministrator();

// While an object of this kind lives, the calling thread acts as the system
// for access checks (CallerIsAdministrator() is true): for components that
// change machine state on their own behalf, such as the spooler recording a
// printer under HKEY_LOCAL_MACHINE for a caller who is not an administrator.
class SystemContext {
 public:
  SystemContext();
  ~SystemContext();
  SystemContext(const SystemContext &) = delete;
  SystemContext &operator=(const SystemContext &) = delete;
};

// SID text <-> binary SID (bytes); false when the text or the SID is not valid.
bool ParseSidText(std::u16string_view text, std::string &sid);
bool FormatSid(const void *sid, std::u16string &text);

}  // namespace sec
