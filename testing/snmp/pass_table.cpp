// snmpd's persistent pass helper for the device tests: answers get and
// getnext from a table file of lines "OID TYPE VALUE" (TYPE as snmpd's pass
// protocol names it: integer, gauge, counter, timeticks, objectid, string,
// octet, ipaddress; '#' starts a comment). The file is read again whenever
// it changed, so that each test case can give the agent its own table.
//
//   pass_table TABLE_FILE [PREFIX]
//
// With PREFIX (the subtree snmpd handed to this helper) getnext never walks
// out of that subtree.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Oid = std::vector<unsigned long>;

bool parseOid(const std::string &text, Oid *out) {
  out->clear();
  std::string t = text;
  if (!t.empty() && t[0] == '.') t.erase(0, 1);
  if (t.empty()) return false;
  std::stringstream in(t);
  std::string part;
  while (std::getline(in, part, '.')) {
    if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos) return false;
    out->push_back(std::stoul(part));
  }
  return true;
}

std::string oidText(const Oid &oid) {
  std::string s;
  for (unsigned long v : oid) s += "." + std::to_string(v);
  return s;
}

struct Entry {
  std::string type, value;
};

class Table {
 public:
  explicit Table(std::string path) : path_(std::move(path)) {}

  const std::map<Oid, Entry> &rows() {
    struct stat st{};
    if (stat(path_.c_str(), &st) == 0 &&
        (st.st_mtim.tv_sec != stamp_.tv_sec || st.st_mtim.tv_nsec != stamp_.tv_nsec || st.st_size != size_)) {
      stamp_ = st.st_mtim;
      size_ = st.st_size;
      load();
    }
    return rows_;
  }

 private:
  void load() {
    rows_.clear();
    std::ifstream in(path_);
    std::string line;
    while (std::getline(in, line)) {
      size_t hash = line.find('#');
      if (hash == 0) continue;
      std::istringstream words(line);
      std::string oidWord, type;
      if (!(words >> oidWord >> type)) continue;
      std::string value;
      std::getline(words, value);
      value.erase(0, std::min(value.find_first_not_of(" \t"), value.size()));
      Oid oid;
      if (parseOid(oidWord, &oid)) rows_[oid] = Entry{type, value};
    }
  }

  std::string path_;
  timespec stamp_{};
  off_t size_ = -1;
  std::map<Oid, Entry> rows_;
};

void reply(const Oid &oid, const Entry &e) {
  std::cout << oidText(oid) << "\n" << e.type << "\n" << e.value << "\n";
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2 && argc != 3) {
    std::cerr << "usage: pass_table TABLE_FILE [PREFIX]\n";
    return 2;
  }
  Table table(argv[1]);
  Oid prefix;
  if (argc == 3 && !parseOid(argv[2], &prefix)) return 2;
  std::string command;
  while (std::getline(std::cin, command)) {
    if (command == "PING") {
      std::cout << "PONG" << std::endl;
    } else if (command == "get" || command == "getnext") {
      std::string oidLine;
      std::getline(std::cin, oidLine);
      Oid oid;
      const auto &rows = table.rows();
      if (!parseOid(oidLine, &oid)) {
        std::cout << "NONE" << std::endl;
        continue;
      }
      auto it = command == "get" ? rows.find(oid) : rows.upper_bound(oid);
      if (it != rows.end() && (it->first.size() < prefix.size() ||
                               !std::equal(prefix.begin(), prefix.end(), it->first.begin())))
        it = rows.end();
      if (it == rows.end()) std::cout << "NONE" << std::endl;
      else {
        reply(it->first, it->second);
        std::cout.flush();
      }
    } else if (command == "set") {
      std::string ignored;
      std::getline(std::cin, ignored);
      std::getline(std::cin, ignored);
      std::cout << "not-writable" << std::endl;
    } else if (command.empty()) {
      break;
    }
  }
  return 0;
}
