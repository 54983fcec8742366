// GoogleTest base fixture for code running on the Windows stand-in.
//
// Each test gets a fresh, owner-only temporary state folder (under $TMPDIR or
// /tmp) and every stand-in setting back at its default; the folder is removed
// afterwards.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

class StandinTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The state folder of this test (POSIX path).
  const std::string &HomeDir() const { return home_; }

 private:
  std::string home_;
};

// The output folder of the deliverables: $TAVLIN_BIN_DIR when set, else the
// build's bin folder.
std::string TestBinDir();

// The same folder as a Windows path ("Z:\...\bin\"), with a trailing backslash.
std::u16string TestBinDirWin();

// A POSIX path as the stand-in's Windows path ("Z:\...").
std::u16string TestWinPath(const std::string &posix);

// Removes a POSIX directory tree; true when it is gone.
bool RemoveTree(const std::string &dir);

// How a child process of RunKilledAtStoreWrite ended.
struct StoreKillRun {
  bool killed = false;  // by the kill at the store write
  int exitCode = -1;    // what `body` returned when the child ran to its end; -1 for any other end
};

// Runs `body` in a child process (fork) that kills itself with SIGKILL at the
// `writes`-th store write from the fork on, and waits for it: a kill at a
// chosen point of what `body` writes.
StoreKillRun RunKilledAtStoreWrite(int writes, const std::function<int()> &body);
