// Runs the host program `tavlin` as a user would, in a test's state folder,
// and reads back what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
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
inline TavlinResult RunTavlin(const std::string &home, const std::string &args,
                              const std::string &program = TAVLIN_PATH) {
  const std::string out = home + "/out.txt", err = home + "/err.txt";
  const std::string cmd =
      "TAVLIN_HOME='" + home + "' '" + program + "' " + args + " >'" + out + "' 2>'" + err + "'";
  int status = system(cmd.c_str());
  return TavlinResult{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadLines(out), ReadLines(err)};
}
