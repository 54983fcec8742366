// Runs the host program `tavlin` as a user would, in a test's state folder,
// and reads back what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

struct TavlinResult {
  int exitCode;
  std::vector<std::string> out, err;
};

// The lines of a text file, without their line feeds.
inline std::vector<std::string> ReadLines(const std::string &path) {
  std::vector<std::string> lines;
  FILE *f = fopen(path.c_str(), "r");
  if (!f) return lines;
  std::string line;
  for (int c; (c = fgetc(f)) != EOF;) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  fclose(f);
  return lines;
}

// `tavlin ARGS` (shell words) with TAVLIN_HOME set to home; its output and
// errors are kept in files of that folder. program: another copy of tavlin
// (whose deliverables are those beside it), by default the build's.
// In the sanitizer build the run goes without the exit-time leak scan unless
// the caller's environment asks for one: the leak checker's own tracer can
// crash at the exit of a run started from a test program under load. The
// libraries' leaks are still found by the tests that call them in process.
inline TavlinResult RunTavlin(const std::string &home, const std::string &args,
                              const std::string &program = TAVLIN_PATH) {
  const std::string out = home + "/out.txt", err = home + "/err.txt";
  const std::string cmd = "ASAN_OPTIONS=\"${ASAN_OPTIONS:-detect_leaks=0}\" TAVLIN_HOME='" + home + "' '" + program +
                          "' " + args + " >'" + out + "' 2>'" + err + "'";
  int status = system(cmd.c_str());
  return TavlinResult{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadLines(out), ReadLines(err)};
}

// A copy of the package in folder `package` (made once) whose device
// description is the file `xdt`: tavlin copied, the other deliverables
// linked from binDir. replaced: deliverables (by file name) taken from
// other files, such as a double of a library. Returns the copy's tavlin.
inline std::string MakeTavlinPackage(const std::string &package, const std::string &binDir, const std::string &xdt,
                                     const std::vector<std::pair<std::string, std::string>> &replaced = {}) {
  namespace fs = std::filesystem;
  if (fs::exists(package)) return package + "/tavlin";
  fs::create_directory(package);
  for (const fs::directory_entry &e : fs::directory_iterator(binDir)) {
    const std::string name = e.path().filename().string();
    const fs::path to = fs::path(package) / name;
    std::string from;
    for (const auto &r : replaced)
      if (r.first == name) from = r.second;
    if (!from.empty()) fs::copy_file(from, to);
    else if (name == "TAVLIN_D.XDT") fs::copy_file(xdt, to);
    else if (name == "tavlin") fs::copy_file(e.path(), to);
    else fs::create_symlink(e.path(), to);
  }
  return package + "/tavlin";
}
