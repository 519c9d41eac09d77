// The SQLite settings store against a process that dies: a child process writes and flushes,
// the test kills it with SIGKILL (or fills its disk) and reopens the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "engine/backend/desktop/sqlite_settings_store.h"
#include "engine/services/log.h"
#include "tests/support/temp_dir.h"

namespace pobbly {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A child process running `body` with the write end of a pipe; it ends with _exit(body's
// result) and never returns into the test.
struct Child {
  pid_t pid = -1;
  int reports = -1;  // read end of the child's pipe

  explicit Child(const std::function<int(int fd)>& body) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      _exit(body(fds[1]));
    }
    close(fds[1]);
    reports = fds[0];
  }
  ~Child() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (reports >= 0) close(reports);
  }

  // Kills the child and returns how it ended, as waitpid's status.
  int killNow() {
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return status;
  }
  int wait() {
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return status;
  }
  // Reads one int the child reported; false at end of file.
  bool read(int32_t* value) {
    size_t got = 0;
    while (got < sizeof *value) {
      ssize_t n = ::read(reports, reinterpret_cast<char*>(value) + got, sizeof *value - got);
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
    }
    return true;
  }
};

bool report(int fd, int32_t value) { return write(fd, &value, sizeof value) == sizeof value; }

std::string describe(int status) {
  if (WIFEXITED(status)) return "exited with " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "died of signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// The text flushed beside each counter value: its length changes with the value, so the
// pages of the table change shape from one flush to the next.
std::string textFor(int32_t i) {
  return "第" + std::to_string(i) + "局 " + std::string(static_cast<size_t>(i % 300), 'x');
}

TEST(SettingsKillTest, AKilledStoreKeepsWhatItFlushedAndNothingWrittenAfter) {
  TempDir dir;
  const std::string file = dir.file("settings.db");
  Child child([&](int fd) {
    auto store = SqliteSettingsStore::open(file, nullptr);
    if (!store) return 2;
    store->setInt("Jinb", 1);
    store->setString("Name", "flushed");
    store->flush();
    store->setInt("Jinb", 2);
    store->setString("Name", "not flushed");
    store->setBool("Fresh", true);
    if (store->getInt("Jinb", 0) != 2) return 3;
    report(fd, 0);
    pause();  // killed here, store still open
    return 4;
  });
  int32_t ready = -1;
  ASSERT_TRUE(child.read(&ready));
  int status = child.killNow();
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << describe(status);

  std::string error;
  auto store = SqliteSettingsStore::open(file, &error);
  ASSERT_TRUE(store) << error;
  EXPECT_EQ(store->getInt("Jinb", 0), 1);
  EXPECT_EQ(store->getString("Name", ""), "flushed");
  EXPECT_EQ(store->values().count("Fresh"), 0u);
}

// Kills a child that writes and flushes in a loop, `rounds` times (most of them after at least
// minFlushes flushes, at a random moment up to maxDelayUs later), and checks after each kill
// that no flushed value was lost and none was torn. Returns the flushes made; *largestWal is
// the largest WAL the kills left behind.
int64_t killWhileFlushing(const SqliteSettingsOptions& options, bool pauses, int rounds, int maxDelayUs,
                          int minFlushes, uintmax_t* largestWal) {
  TempDir dir;
  const std::string file = dir.file("settings.db");
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> delayUs(0, maxDelayUs);

  int32_t next = 0;
  int64_t totalFlushes = 0;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int32_t start = next;
    Child child([&](int fd) {
      auto store = SqliteSettingsStore::open(file, nullptr, options);
      if (!store) return 2;
      for (int32_t i = start;; ++i) {
        store->setInt("counter", i);
        store->setString("text", textFor(i));
        store->flush();
        if (store->stats().failedFlushes != 0) return 3;
        if (!report(fd, i)) return 4;  // only after flush() returned
        // Bursts with pauses, like frames: the checkpoint thread catches up in the pauses and
        // the log restarts from the top over old frames, so kills land in that too.
        if (pauses && i % 16 == 15) std::this_thread::sleep_for(3ms);
      }
    });
    EXPECT_GT(child.pid, 0);
    if (child.pid <= 0) return totalFlushes;

    int32_t last = start - 1;
    int32_t value = 0;
    if (round % 4 == 0) {  // kill while the store is still opening (and recovering the WAL)
      std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng) / 10));
    } else if (round % 4 == 1) {  // kill right after the first flush
      if (!child.read(&value)) {
        ADD_FAILURE() << "the child ended before its first flush";
        return totalFlushes;
      }
      last = value;
    } else {  // kill at a random moment of the loop, once it flushed at least minFlushes times
      do {
        if (!child.read(&value)) {
          ADD_FAILURE() << "the child ended before its first flush";
          return totalFlushes;
        }
        last = value;
      } while (last - start + 1 < minFlushes);
      std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
    }
    int status = child.killNow();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << describe(status);
    while (child.read(&value)) last = value;  // everything reported before the kill
    totalFlushes += last - start + 1;

    std::error_code ec;
    if (auto wal = fs::file_size(file + "-wal", ec); !ec) *largestWal = std::max(*largestWal, wal);
    std::string error;
    auto store = SqliteSettingsStore::open(file, &error);
    if (!store) {
      ADD_FAILURE() << error;
      return totalFlushes;
    }
    const int32_t counter = store->getInt("counter", -1);
    EXPECT_GE(counter, last) << "a flushed value was lost";
    EXPECT_LE(counter, last + 1) << "a value that was never written";
    EXPECT_GE(counter, start - 1) << "an earlier round's value was lost";
    if (counter >= 0) {
      EXPECT_EQ(store->getString("text", ""), textFor(counter)) << "torn flush";
    }
    next = counter + 1;
  }
  return totalFlushes;
}

TEST(SettingsKillTest, SigkillInAWriteAndFlushLoopNeverLosesAFlushedValue) {
  SqliteSettingsOptions options;
  options.checkpointFrames = 8;  // checkpoints and WAL truncations all the time: kill inside them
  options.quietDelay = 1ms;
  uintmax_t largestWal = 0;
  int64_t totalFlushes = killWhileFlushing(options, true, 40, 60000, 0, &largestWal);
  EXPECT_GT(totalFlushes, 40) << "the child hardly flushed; the kills tested little";
  RecordProperty("flushes", std::to_string(totalFlushes));
}

// Flushes back to back with the default options: the flusher copies the WAL itself past its
// bound, and kills inside that lose nothing either, while the WAL stays small.
TEST(SettingsKillTest, SigkillAmidBackToBackFlushesNeverLosesAFlushedValueAndTheWalStaysSmall) {
  uintmax_t largestWal = 0;
  int64_t totalFlushes = killWhileFlushing(SqliteSettingsOptions{}, false, 30, 100000, 1500, &largestWal);
  // Half the rounds flush 1500 times or more before the kill: the WAL's bound (1024 frames, a
  // flush writes one or two) is passed in each.
  EXPECT_GE(totalFlushes, 15 * 1500) << "the child hardly flushed; the kills tested little";
  EXPECT_LT(largestWal, 2u * 1024 * 1024) << "a killed run left a WAL of " << largestWal << " bytes";
  RecordProperty("flushes", std::to_string(totalFlushes));
  RecordProperty("largest_wal", std::to_string(largestWal));
}

TEST(SettingsKillTest, AFlushThatHitsAFullDiskLeavesTheFileAsItWas) {
  TempDir dir;
  const std::string file = dir.file("settings.db");
  Child child([&](int fd) {
    RecordingLog log, notices;
    auto store = SqliteSettingsStore::open(file, nullptr, &log);
    if (!store) return 2;
    store->setNotices(&notices);
    store->setInt("Jinb", 1);
    store->flush();
    // Files may not grow past 64 KiB from here: the big value's pages cannot reach the WAL.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64 * 1024, 64 * 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
    store->setInt("Jinb", 2);
    store->setString("Big", std::string(256 * 1024, 'b'));
    store->flush();
    store->flush();
    if (store->stats().failedFlushes != 2) return 4;
    if (store->getInt("Jinb", 0) != 2 || store->dirtyKeys().size() != 2) return 5;
    if (log.lines.size() != 1 || log.lines[0].find("flush failed") == std::string::npos) return 6;
    store->close();  // tries once more, fails again, and still closes cleanly
    if (store->isOpen()) return 7;
    // The player hears of the failed run once, and of the keys lost at the close.
    if (notices.lines.size() != 2 || notices.lines[0].find("the disk is full for this program") == std::string::npos ||
        notices.lines[1].find("2 changed keys are lost") == std::string::npos)
      return 8;
    return 0;
  });
  ASSERT_GT(child.pid, 0);
  int status = child.wait();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describe(status);

  std::string error;
  auto store = SqliteSettingsStore::open(file, &error);
  ASSERT_TRUE(store) << error;
  EXPECT_EQ(store->getInt("Jinb", 0), 1);
  EXPECT_EQ(store->values().count("Big"), 0u);
}

}  // namespace
}  // namespace pobbly
