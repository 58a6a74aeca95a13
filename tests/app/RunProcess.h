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

#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/TestUtil.h"

namespace fh::test {

struct ProcessResult {
  int exitCode = -1;  // -1: killed at the time limit or by a signal
  bool timedOut = false;
  std::string out, err;
};

inline std::filesystem::path GameExecutable() { return FORTHOLD_EXE; }

// A child started in its own process group, its output going to files.
class ChildProcess {
 public:
  // `env`: values to set; an empty value unsets the variable.
  ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
               const std::filesystem::path& workDir = {}) {
    out_ = io_.path() / "out";
    err_ = io_.path() / "err";
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      for (auto& [k, v] : env) {
        if (v.empty())
          unsetenv(k.c_str());
        else
          setenv(k.c_str(), v.c_str(), 1);
      }
      if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
      if (!freopen(out_.c_str(), "w", stdout) || !freopen(err_.c_str(), "w", stderr)) _exit(126);
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
  }
  ~ChildProcess() {
    if (pid_ > 0 && !done_) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void Signal(int sig) {
    if (pid_ > 0 && !done_) kill(pid_, sig);
  }
  // Waits up to `limitSeconds`, then kills the child's whole group.
  ProcessResult Wait(double limitSeconds) {
    ProcessResult r;
    int status = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (pid_ > 0) {
      pid_t w = waitpid(pid_, &status, WNOHANG);
      if (w == pid_) break;
      if (std::chrono::steady_clock::now() > end) {
        kill(-pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        r.timedOut = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    done_ = true;
    if (!r.timedOut && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    r.out = ReadText(out_);
    r.err = ReadText(err_);
    return r;
  }

 private:
  TempDir io_;
  std::filesystem::path out_, err_;
  pid_t pid_ = -1;
  bool done_ = false;
};

inline ProcessResult RunProcess(const std::vector<std::string>& argv,
                                const std::map<std::string, std::string>& env = {}, double limitSeconds = 120,
                                const std::filesystem::path& workDir = {}) {
  return ChildProcess(argv, env, workDir).Wait(limitSeconds);
}

// Whether a program is on the PATH.
inline bool HasProgram(const std::string& name) {
  return RunProcess({"sh", "-c", "command -v " + name}, {}, 10).exitCode == 0;
}

// `forthold ARGS...`.
inline ProcessResult RunForthold(const std::vector<std::string>& args,
                                 const std::map<std::string, std::string>& env = {}, double limitSeconds = 120) {
  std::vector<std::string> argv{GameExecutable().string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv, env, limitSeconds);
}

// The JSON objects of an event log, one a line; a half-written last line is left out.
inline std::vector<nlohmann::json> ReadJsonLines(const std::filesystem::path& file) {
  std::vector<nlohmann::json> out;
  std::istringstream in(ReadText(file));
  for (std::string line; std::getline(in, line);) {
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_object()) out.push_back(std::move(j));
  }
  return out;
}

}  // namespace fh::test
