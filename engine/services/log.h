// Debugging output only: nothing the player sees goes through the log.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pobbly {

class Log {
 public:
  virtual ~Log() = default;
  virtual void write(std::string_view line) = 0;
};

class StderrLog : public Log {
 public:
  explicit StderrLog(bool enabled = true) : enabled_(enabled) {}
  void write(std::string_view line) override;

 private:
  bool enabled_;
};

class RecordingLog : public Log {
 public:
  void write(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

}  // namespace pobbly
