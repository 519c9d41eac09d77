// Helpers of the headless program's tests: runs of the program in this process with their
// output caught, and the JSON they leave; each test's files go in a TempDir
// (tests/support/temp_dir.h).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "host/desktop/window/command_line.h"
#include "host/desktop/tools/headless_run.h"
#include "tests/support/temp_dir.h"

namespace pobbly::test {

// Standard output or error of a run, kept in memory.
class Captured {
 public:
  Captured() : file_(open_memstream(&buf_, &size_)) {}
  ~Captured() {
    std::fclose(file_);
    std::free(buf_);
  }
  Captured(const Captured&) = delete;
  Captured& operator=(const Captured&) = delete;
  std::FILE* file() { return file_; }
  std::string text() {
    std::fflush(file_);
    return std::string(buf_, size_);
  }

 private:
  char* buf_ = nullptr;
  size_t size_ = 0;
  std::FILE* file_;
};

inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline nlohmann::json readJson(const std::string& path) { return nlohmann::json::parse(readText(path)); }

// A headless command line.
inline CommandLine headless() {
  CommandLine cl;
  cl.headless = true;
  return cl;
}

struct RunResult {
  int code;
  std::string out, err;
};

inline RunResult run(const CommandLine& cl) {
  Captured out, err;
  int code = runHeadless(cl, out.file(), err.file());
  return {code, out.text(), err.text()};
}

}  // namespace pobbly::test
