#pragma once
// Runs the forthold executable (or another program) as a child process for
// tests of the command line: arguments, environment changes, captured
// output, and a time limit after which the child is killed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/TestUtil.h"

namespace fh::test {

struct ProcessResult {
  int exitCode = -1;  // -1: killed at the time limit or by a signal
  bool timedOut = false;
  std::string out, err;
};

inline std::filesystem::path GameExecutable() { return FORTHOLD_EXE; }

// `env`: values to set; an empty value unsets the variable.
inline ProcessResult RunProcess(const std::vector<std::string>& argv,
                                const std::map<std::string, std::string>& env = {}, double limitSeconds = 120,
                                const std::filesystem::path& workDir = {}) {
  TempDir io;
  auto outPath = io.path() / "out", errPath = io.path() / "err";
  pid_t pid = fork();
  if (pid == 0) {
    for (auto& [k, v] : env) {
      if (v.empty())
        unsetenv(k.c_str());
      else
        setenv(k.c_str(), v.c_str(), 1);
    }
    if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
    if (!freopen(outPath.c_str(), "w", stdout) || !freopen(errPath.c_str(), "w", stderr)) _exit(126);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    setpgid(0, 0);
    execvp(args[0], args.data());
    _exit(127);
  }
  ProcessResult r;
  int status = 0;
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
  while (true) {
    pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    if (std::chrono::steady_clock::now() > end) {
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      r.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!r.timedOut && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  r.out = ReadText(outPath);
  r.err = ReadText(errPath);
  return r;
}

// `forthold ARGS...`.
inline ProcessResult RunForthold(const std::vector<std::string>& args,
                                 const std::map<std::string, std::string>& env = {}, double limitSeconds = 120) {
  std::vector<std::string> argv{GameExecutable().string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv, env, limitSeconds);
}

}  // namespace fh::test
