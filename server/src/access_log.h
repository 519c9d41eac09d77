// One JSON line per request. The signature and the raw query are never written: the line names
// the path, the outcome and the checked values that identify the request.
//
// Lines go through a bounded queue to a writer thread of their own, so a reader that stops
// reading (a full pipe, a stalled terminal, a full disk) never holds up a request: when the
// queue is full a line is dropped and counted.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/src/metrics.h"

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
  // Bytes of lines held for the writer at most; past this lines are dropped.
  static constexpr size_t kQueuedBytes = 1024 * 1024;

  // "-" is standard output, "off" (or "") writes nothing.
  AccessLog(const std::string& target, Metrics& metrics);
  ~AccessLog();
  AccessLog(const AccessLog&) = delete;
  AccessLog& operator=(const AccessLog&) = delete;
  bool ok() const { return ok_; }
  // Queues the record's line; never waits for the writer.
  void write(const AccessRecord& record);
  // Waits a moment for the lines queued so far to be written.
  void flush();

 private:
  // Shared with the writer thread, which may outlive the log when its reader never reads again.
  struct Queue {
    std::mutex mutex;
    std::condition_variable wake, drained;
    std::deque<std::string> lines;
    size_t bytes = 0;  // in `lines`
    bool writing = false;
    bool closing = false;
    bool finished = false;
    uint64_t unwritten = 0;  // lines the writer could not write, not yet counted
    int fd = -1;
    bool ownsFd = false;
  };
  static void writeLoop(std::shared_ptr<Queue> queue);

  Metrics& metrics_;
  std::shared_ptr<Queue> queue_;
  std::thread writer_;
  bool ok_ = true;
};

}  // namespace rankd
