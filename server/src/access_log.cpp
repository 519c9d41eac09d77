/*
 * Turns each request record into one line of JSON and appends it to a file or standard output,
 * under a mutex so that threads can share the log.
 */
#include "server/src/access_log.h"

#include <chrono>
#include <nlohmann/json.hpp>

namespace rankd {

AccessLog::AccessLog(const std::string& target) {
  // With no file, ok() stays true and write() does nothing: a disabled log is not an error.
  if (target.empty() || target == "off") return;
  if (target == "-") {
    file_ = stdout;
  } else {
    file_ = std::fopen(target.c_str(), "a");
    // Marks the file for closing in the destructor; standard output is left open.
    owned_ = true;
    ok_ = file_ != nullptr;
  }
}

AccessLog::~AccessLog() {
  flush();
  if (owned_ && file_) std::fclose(file_);
}

void AccessLog::write(const AccessRecord& r) {
  if (!file_) return;
  using namespace std::chrono;
  nlohmann::json line = {{"ts", duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() / 1000.0},
                         {"remote", r.remote},
                         {"method", r.method},
                         {"path", r.path},
                         {"status", r.httpCode},
                         {"outcome", r.outcome},
                         {"ms", r.seconds * 1000.0}};
  if (!r.imei.empty()) line["imei"] = r.imei;
  if (!r.time.empty()) line["t"] = r.time;
  if (r.upload) {
    line["name"] = r.name;
    line["score"] = r.score;
  }
  // Without the replace handler, dump() would throw on invalid UTF-8 in a path or name.
  std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  text += '\n';
  std::lock_guard lock(mutex_);
  std::fwrite(text.data(), 1, text.size(), file_);
}

void AccessLog::flush() {
  std::lock_guard lock(mutex_);
  if (file_) std::fflush(file_);
}

}  // namespace rankd
