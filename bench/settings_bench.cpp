// Cost of one settings flush of one changed key on the SQLite store, as the game pays it on
// every frame while the score ticker runs. Google Benchmark reports means only, so each flush
// is timed on its own and the median, p99, p99.9 and worst case are reported as counters.
//
// The store lives in a fresh folder under $POBBLY_BENCH_DIR, or the system temp folder; put it
// on the disk the game's data directory is on (a tmpfs makes every fsync free).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/backend/desktop/sqlite_settings_store.h"
#include "engine/services/log.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Where the store's folder goes: $POBBLY_BENCH_DIR, or the system's temporary folder (empty).
fs::path benchBase() {
  const char* base = std::getenv("POBBLY_BENCH_DIR");
  return (base && *base) ? fs::path(base) : fs::path();
}

struct Sample {
  double wallUs;
  double cpuUs;      // this thread's CPU time over the same flush
  long switchedOut;  // context switches: involuntary ones are preemption by other processes
  long blocked;      // voluntary ones: the flush waited on a lock or the disk
};

double threadCpuUs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// state.range(0): microseconds of idle time after each flush, the rest of a frame in the game
// (0 flushes back to back, the worst case for the checkpoint thread, which then never finds a
// pause and must run beside the flushes).
void BM_SettingsFlushOneKey(benchmark::State& state) {
  const auto gap = std::chrono::microseconds(state.range(0));
  // A folder of its own, removed with the store however the benchmark ends.
  std::optional<pobbly::TempDir> dir;
  try {
    dir.emplace("pobbly-settings-bench", benchBase());
  } catch (const std::runtime_error& failed) {
    state.SkipWithError(failed.what());
    return;
  }
  pobbly::RecordingLog log;
  std::string error;
  auto store = pobbly::SqliteSettingsStore::open(dir->file("settings.db"), &error, &log);
  if (!store) {
    state.SkipWithError(error.c_str());
    return;
  }
  // A settings file of the game's size around the key that changes.
  for (int i = 0; i < 40; ++i) store->setInt("key" + std::to_string(i), i);
  store->setString("Name", "Jim");
  store->flush();

  std::vector<Sample> samples;
  samples.reserve(static_cast<size_t>(state.max_iterations));
  int32_t score = 0;
  for (auto _ : state) {
    store->setInt("Fenshu", ++score);
    rusage before{}, after{};
    getrusage(RUSAGE_THREAD, &before);
    const double cpu = threadCpuUs();
    const auto start = Clock::now();
    store->flush();
    const auto end = Clock::now();
    const double cpuEnd = threadCpuUs();
    getrusage(RUSAGE_THREAD, &after);
    samples.push_back({std::chrono::duration<double, std::micro>(end - start).count(), cpuEnd - cpu,
                       after.ru_nivcsw - before.ru_nivcsw, after.ru_nvcsw - before.ru_nvcsw});
    if (gap.count() > 0) {
      state.PauseTiming();
      std::this_thread::sleep_for(gap);
      state.ResumeTiming();
    }
  }
  const auto stats = store->stats();
  store->close();

  std::vector<double> sorted;
  for (const auto& s : samples) sorted.push_back(s.wallUs);
  std::sort(sorted.begin(), sorted.end());
  auto at = [&](double q) { return sorted[static_cast<size_t>(q * static_cast<double>(sorted.size() - 1))]; };
  state.counters["median_us"] = at(0.5);
  state.counters["p99_us"] = at(0.99);
  state.counters["p999_us"] = at(0.999);
  state.counters["max_us"] = sorted.back();
  // Why the slow ones were slow: preempted by another process, blocked, or busy on the CPU
  // (in a virtual machine, time the host took the CPU away also counts as busy).
  double over = 0, preempted = 0, blocked = 0, maxCpu = 0;
  for (const auto& s : samples) {
    maxCpu = std::max(maxCpu, s.cpuUs);
    if (s.wallUs <= 1000.0) continue;
    ++over;
    if (s.blocked > 0) {
      ++blocked;
    } else if (s.switchedOut > 0) {
      ++preempted;
    }
  }
  state.counters["over_1ms"] = over;
  state.counters["over_1ms_preempted"] = preempted;
  state.counters["over_1ms_blocked"] = blocked;
  state.counters["max_cpu_us"] = maxCpu;
  state.counters["checkpoints"] = static_cast<double>(stats.checkpoints);
  state.counters["wal_restarts"] = static_cast<double>(stats.walRestarts);
  state.counters["failed"] = static_cast<double>(stats.failedFlushes);
  if (!log.lines.empty()) state.SetLabel(log.lines.front());
}
BENCHMARK(BM_SettingsFlushOneKey)->Arg(0)->Iterations(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SettingsFlushOneKey)->Arg(1000)->Iterations(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
