// What recordings of calls (sounds, host calls, HTTP requests) keep: the most recent records,
// at most a bound, so a session that runs for hours holds a bounded amount. At the bound the
// older half goes and is counted, which keeps a record's cost constant on average.
#pragma once

#include <cstddef>
#include <vector>

namespace pobbly {

// The records a recording keeps unless told otherwise: far more than one game makes, so a
// dump of a script or a single game lists every call.
inline constexpr size_t kRecordsKept = 4096;

// Makes room for one more record in records, which keeps at most `keep`: false (counting the
// record in dropped) when it keeps none.
template <class T>
bool makeRoomForRecord(std::vector<T>& records, size_t keep, size_t& dropped) {
  if (keep == 0) {
    ++dropped;
    return false;
  }
  if (records.size() >= keep) {
    const size_t gone = records.size() - keep / 2;
    records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(gone));
    dropped += gone;
  }
  return true;
}

}  // namespace pobbly
