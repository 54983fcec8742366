// The GDI calls a job file's page may hold.
#include "print_job.h"

bool PlayPageCalls(HDC, const nlohmann::json &calls, const std::string &, std::string &error) {
  if (calls.is_null()) return true;
  if (!calls.is_array()) {
    error = "a page's \"calls\" must be an array";
    return false;
  }
  if (calls.empty()) return true;
  const nlohmann::json &first = calls.front();
  std::string name = first.is_object() && first.contains("call") && first["call"].is_string()
                         ? first["call"].get<std::string>()
                         : first.dump();
  error = "unknown call " + name;
  return false;
}
