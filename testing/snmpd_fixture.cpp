// net-snmp's snmpd as a private agent for the device tests, and snmpget as
// the independent judge of what it answers.
#include "snmpd_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

extern char **environ;

namespace {

// The subtrees the pass helper answers.
const char *const kSubtrees[] = {".1.3.6.1.2.1.1", ".1.3.6.1.2.1.25.2", ".1.3.6.1.2.1.43", ".1.3.6.1.4.1.32473"};

bool executable(const std::string &p) { return access(p.c_str(), X_OK) == 0; }

std::string findProgram(const char *name, std::initializer_list<const char *> dirs) {
  for (const char *d : dirs) {
    std::string p = std::string(d) + "/" + name;
    if (executable(p)) return p;
  }
  const char *path = getenv("PATH");
  std::string rest = path ? path : "";
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find(':', start);
    if (end == std::string::npos) end = rest.size();
    std::string p = rest.substr(start, end - start) + "/" + name;
    if (end > start && executable(p)) return p;
    start = end + 1;
  }
  return "";
}

unsigned short freeUdpPort() {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  unsigned short port = 0;
  if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

// The tools' environment: no MIB files to load, no configuration but ours.
std::vector<std::string> toolEnvironment(const std::string &workDir) {
  std::vector<std::string> env;
  for (char **e = environ; *e; ++e) {
    std::string v = *e;
    if (v.rfind("MIBS=", 0) == 0 || v.rfind("MIBDIRS=", 0) == 0 || v.rfind("SNMPCONFPATH=", 0) == 0 ||
        v.rfind("SNMP_PERSISTENT_DIR=", 0) == 0)
      continue;
    env.push_back(v);
  }
  env.push_back("MIBS=");
  env.push_back("MIBDIRS=" + workDir);
  env.push_back("SNMPCONFPATH=" + workDir);
  env.push_back("SNMP_PERSISTENT_DIR=" + workDir + "/state");
  return env;
}

std::vector<char *> pointers(std::vector<std::string> &v) {
  std::vector<char *> p;
  for (std::string &s : v) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Starts a program with stdout and stderr going to outFd (or /dev/null).
pid_t spawn(std::vector<std::string> args, std::vector<std::string> env, int outFd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (outFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, outFd, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  auto argv = pointers(args);
  auto envp = pointers(env);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

bool writeFile(const std::string &path, const std::string &text) {
  std::string tmp = path + ".new";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!(out << text)) return false;
  }
  return rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace

std::string SnmpdFixture::SnmpdPath() { return findProgram("snmpd", {"/usr/sbin", "/usr/local/sbin"}); }

bool SnmpdFixture::Start(const std::string &workDir, std::string *error) {
  Stop();
  std::string snmpd = SnmpdPath();
  if (snmpd.empty()) {
    *error = "snmpd (net-snmp's agent) is not installed";
    return false;
  }
  workDir_ = workDir;
  mkdir(workDir.c_str(), 0700);
  mkdir((workDir + "/state").c_str(), 0700);
  tablePath_ = workDir + "/agent.table";
  if (!writeFile(tablePath_, "")) {
    *error = "cannot write " + tablePath_;
    return false;
  }
  // A port found free may be taken before snmpd binds it: try a few.
  for (int attempt = 0; attempt < 3; ++attempt) {
    port_ = freeUdpPort();
    std::string conf = "agentAddress udp:127.0.0.1:" + std::to_string(port_) + "\n" +
                       "rocommunity tarnek 127.0.0.1\n";
    for (const char *subtree : kSubtrees)
      conf += std::string("pass_persist ") + subtree + " " + TAVLIN_SNMP_PASS_TABLE + " " + tablePath_ + " " +
              subtree + "\n";
    if (!writeFile(workDir + "/snmpd.conf", conf)) {
      *error = "cannot write the agent's configuration";
      return false;
    }
    int log = open((workDir + "/snmpd.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    pid_ = spawn({snmpd, "-f", "-C", "-c", workDir + "/snmpd.conf", "-I", "-system_mib,hr_storage,hrh_storage",
                  "-Lo", "-r"},
                 toolEnvironment(workDir), log);
    if (log >= 0) close(log);
    if (pid_ <= 0) {
      *error = "cannot start " + snmpd;
      return false;
    }
    if (waitUntilAnswering(10000)) return true;
    Stop();
  }
  *error = "snmpd did not answer on 127.0.0.1 (see " + workDir + "/snmpd.log)";
  return false;
}

void SnmpdFixture::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

bool SnmpdFixture::SetTable(const std::string &tableText) { return writeFile(tablePath_, tableText); }

bool SnmpdFixture::waitUntilAnswering(int ms) const {
  // A Get of sysObjectID.0, request id 1: any answer will do.
  static const unsigned char probe[] = {0x30, 0x26, 0x02, 0x01, 0x00, 0x04, 0x06, 't',  'a',  'r',  'n',  'e',
                                        'k',  0xA0, 0x19, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00,
                                        0x30, 0x0E, 0x30, 0x0C, 0x06, 0x08, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01,
                                        0x02, 0x00, 0x05, 0x00};
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port_);
  bool ok = false;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!ok && std::chrono::steady_clock::now() < end) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) break;  // it gave up (the port was taken ...)
    sendto(fd, probe, sizeof probe, 0, reinterpret_cast<sockaddr *>(&a), sizeof a);
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) == 1) {
      unsigned char buf[1500];
      ok = recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0;
    }
  }
  close(fd);
  return ok;
}

bool SnmpdFixture::SnmpGet(const std::string &oid, std::string *value) const {
  std::string snmpget = findProgram("snmpget", {"/usr/bin", "/usr/local/bin"});
  value->clear();
  if (snmpget.empty()) {
    *value = "snmpget is not installed";
    return false;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  pid_t pid = spawn({snmpget, "-v1", "-c", "tarnek", "-Oqvt", "-t", "2", "-r", "1",
                     "127.0.0.1:" + std::to_string(port_), oid},
                    toolEnvironment(workDir_), fds[1]);
  close(fds[1]);
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) value->append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  while (!value->empty() && (value->back() == '\n' || value->back() == '\r')) value->pop_back();
  return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && value->find("Error in packet") == std::string::npos;
}

void SnmpdTest::SetUp() {
  StandinTest::SetUp();
  if (SnmpdFixture::SnmpdPath().empty()) GTEST_SKIP() << "snmpd (net-snmp) is not installed; ./build.sh installs it";
  std::string error;
  ASSERT_TRUE(agent_.Start(HomeDir() + "/agent", &error)) << error;
}

void SnmpdTest::TearDown() {
  agent_.Stop();
  StandinTest::TearDown();
}
