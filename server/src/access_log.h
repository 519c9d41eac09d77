// One JSON line per request. The signature and the raw query are never written: the line names
// the path, the outcome and the checked values that identify the request.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace rankd {

struct AccessRecord {
  std::string remote;
  std::string method;
  std::string path;
  unsigned httpCode = 0;
  std::string_view outcome;
  std::string imei;
  std::string time;
  std::string name;
  std::string score;
  bool upload = false;
  double seconds = 0;
};

class AccessLog {
 public:
  // "-" is standard output, "off" (or "") writes nothing.
  explicit AccessLog(const std::string& target);
  ~AccessLog();
  bool ok() const { return ok_; }
  void write(const AccessRecord& record);
  void flush();

 private:
  std::mutex mutex_;
  FILE* file_ = nullptr;
  bool owned_ = false;
  bool ok_ = true;
};

}  // namespace rankd
