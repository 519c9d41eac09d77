#include "server/src/access_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <nlohmann/json.hpp>

namespace rankd {

namespace {
// How long closing waits for a writer whose reader has stopped before leaving it behind.
constexpr auto kCloseWait = std::chrono::seconds(2);
constexpr auto kFlushWait = std::chrono::seconds(1);
}  // namespace

AccessLog::AccessLog(const std::string& target, Metrics& metrics) : metrics_(metrics) {
  if (target.empty() || target == "off") return;
  auto queue = std::make_shared<Queue>();
  if (target == "-") {
    queue->fd = STDOUT_FILENO;
  } else {
    queue->fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
    queue->ownsFd = true;
    ok_ = queue->fd >= 0;
    if (!ok_) return;
  }
  queue_ = std::move(queue);
  writer_ = std::thread(writeLoop, queue_);
}

AccessLog::~AccessLog() {
  if (!queue_) return;
  std::unique_lock lock(queue_->mutex);
  queue_->closing = true;
  queue_->wake.notify_all();
  bool finished = queue_->drained.wait_for(lock, kCloseWait, [&] { return queue_->finished; });
  lock.unlock();
  // A writer blocked on a reader that never reads again is left to the end of the process: it
  // touches nothing but its own share of the queue.
  if (finished)
    writer_.join();
  else
    writer_.detach();
}

void AccessLog::write(const AccessRecord& r) {
  if (!queue_) return;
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
  std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  text += '\n';
  uint64_t dropped = 0;
  {
    std::lock_guard lock(queue_->mutex);
    std::swap(dropped, queue_->unwritten);
    if (queue_->bytes + text.size() <= kQueuedBytes) {
      queue_->bytes += text.size();
      queue_->lines.push_back(std::move(text));
      queue_->wake.notify_one();
    } else {
      ++dropped;
    }
  }
  if (dropped) metrics_.recordLogDropped(dropped);
}

void AccessLog::flush() {
  if (!queue_) return;
  std::unique_lock lock(queue_->mutex);
  queue_->drained.wait_for(lock, kFlushWait, [&] { return queue_->lines.empty() && !queue_->writing; });
}

void AccessLog::writeLoop(std::shared_ptr<Queue> queue) {
  std::string batch;
  std::unique_lock lock(queue->mutex);
  for (;;) {
    queue->wake.wait(lock, [&] { return queue->closing || !queue->lines.empty(); });
    if (queue->lines.empty()) break;
    size_t lines = 0;
    batch.clear();
    while (!queue->lines.empty() && batch.size() < 64 * 1024) {
      batch += queue->lines.front();
      queue->bytes -= queue->lines.front().size();
      queue->lines.pop_front();
      ++lines;
    }
    queue->writing = true;
    lock.unlock();
    size_t at = 0;
    while (at < batch.size()) {
      ssize_t n = ::write(queue->fd, batch.data() + at, batch.size() - at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    lock.lock();
    // What could not be written (a full disk, a closed reader) is dropped like a line that
    // found the queue full; the next line queued counts it.
    if (at < batch.size()) queue->unwritten += lines;
    queue->writing = false;
    queue->drained.notify_all();
  }
  if (queue->ownsFd) ::close(queue->fd);
  queue->finished = true;
  queue->drained.notify_all();
}

}  // namespace rankd
