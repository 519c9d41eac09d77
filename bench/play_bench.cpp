// The game played by the bot, headless, as the program runs it: simulated game seconds per
// wall second over whole games, the busiest fixed step of a game (with cold and with warm
// caches), and the start-up from nothing to the first drawn frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/backend/headless/headless_backend.h"
#include "engine/core/director.h"
#include "engine/core/layer.h"
#include "host/desktop/tools/bot.h"
#include "host/desktop/tools/run_session.h"

namespace pobbly {
namespace {

using Clock = std::chrono::steady_clock;

// This thread's processor time, which a busy machine's preemption does not inflate.
double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Passed as onStep to playGames: no step is timed (reading the clocks costs more than most steps).
struct Untimed {};

// Bot games in one fresh world; `onStep(game, seconds, cpu)` sees the wall time of each fixed step
// (and its processor time) and the 1-based game it belongs to, `beforeStep` the world before
// each step. Returns the simulated seconds.
template <class OnStep, class BeforeStep = void (*)(Director&)>
double playGames(
    int games, uint64_t seed, OnStep&& onStep, BeforeStep&& beforeStep = [](Director&) {}) {
  constexpr bool timed = !std::is_same_v<std::decay_t<OnStep>, Untimed>;
  CommandLine cl;
  cl.headless = cl.autoplay = true;
  cl.games = games;
  cl.seed = seed;
  std::string error;
  int code = 0;
  auto session = RunSession::open(cl, error, code);
  if (!session) return 0;
  Director& d = session->director();
  HeadlessBackend backend(d, session->application());
  Bot bot(d, *session->settableClock(), BotOptions{games, seed, /*skipGuide=*/true, {}});
  bot.prepare();
  session->beforeLaunch();
  backend.start();
  while (!bot.finished()) {
    int game = static_cast<int>(bot.games().size()) + 1;
    bot.act();
    beforeStep(d);
    if constexpr (timed) {
      auto t0 = Clock::now();
      double c0 = threadCpuSeconds();
      d.step();
      onStep(game, std::chrono::duration<double>(Clock::now() - t0).count(), threadCpuSeconds() - c0);
    } else {
      d.step();
    }
  }
  double simulated = double(d.frameIndex()) / 60.0;
  d.end();
  return simulated;
}

// Whole games, each in a fresh world, launch included: simulated seconds per wall second.
void BM_BotGameSpeed(benchmark::State& state) {
  uint64_t seed = 1;
  double simulated = 0;
  for (auto _ : state) simulated += playGames(1, seed++, Untimed{});
  state.counters["sim_s_per_wall_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
  state.counters["sim_s_per_game"] = simulated / double(state.iterations());
}
BENCHMARK(BM_BotGameSpeed)->Unit(benchmark::kMillisecond)->Iterations(10);

// The step times of two games in one world: the first game meets every picture, sound and
// particle description for the first time (decoded in the step that first shows it), the
// second finds them cached.
void BM_BusiestStepOfABotGame(benchmark::State& state) {
  std::vector<double> steps[2];
  uint64_t seed = 1;
  for (auto _ : state) {
    steps[0].clear();
    steps[1].clear();
    playGames(2, seed++, [&](int game, double s, double) { steps[game - 1].push_back(s); });
  }
  const char* names[2] = {"cold", "warm"};
  for (int g = 0; g < 2; ++g) {
    std::vector<double>& v = steps[g];
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (double s : v) sum += s;
    state.counters[std::string(names[g]) + "_max_step_us"] = v.back() * 1e6;
    state.counters[std::string(names[g]) + "_p999_step_us"] = v[v.size() * 999 / 1000] * 1e6;
    state.counters[std::string(names[g]) + "_mean_step_us"] = sum / double(v.size()) * 1e6;
  }
}
BENCHMARK(BM_BusiestStepOfABotGame)->Unit(benchmark::kMillisecond)->Iterations(1);

// One world that plays 100 games, as `--autoplay --games 100` does: simulated game seconds per
// wall second.
void BM_BotRunOf100Games(benchmark::State& state) {
  double simulated = 0;
  for (auto _ : state) simulated += playGames(100, 1, Untimed{});
  state.counters["sim_s_per_wall_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BotRunOf100Games)->Unit(benchmark::kMillisecond)->Iterations(1);

// What a step showed: the class of the running scene's first layer, and whether a transition
// between scenes runs.
std::string screenOf(Director& d) {
  Scene* s = d.runningScene();
  std::string name = s && !s->children().empty() ? s->children().front()->className() : "none";
  if (d.isTransitioning()) name += " (in transition)";
  return name;
}

// The slowest fixed step of games 101 to 1000 of one long run: what a long session meets once
// every cache is warm (anything that grows with the session shows here).
//
// The run is played kRuns times: the games are the same in every run, so the n-th step does the
// same work each time, and what a busy machine adds (a preemption inside the step, a cold cache
// after one, another program on the same core) only adds time. The least time each step took
// over the runs is its own cost; the slowest of those is the figure to hold against the aim.
// The first run's slowest steps (wall and processor time) are given too, as one run on this
// machine meets them. The label says which step has the slowest least processor time (its game,
// its frame in that game) and which step was the first run's slowest (with the screens before
// and after it); the steps that change the screen (a new game's scene built after "play
// again", its transition ending) are also counted apart, as the heaviest work a game repeats,
// and so are the steps over 250 us of processor time.
void BM_WorstStepOfGames101To1000(benchmark::State& state) {
  constexpr int kRuns = 3;
  constexpr int kFirstGame = 101;
  std::vector<float> leastWall, leastCpu;  // per step from game 101 on, in seconds
  std::vector<long> gameStarts;            // the step index where each game from 101 on starts
  double worst = 0, worstCpu = 0, worstChangeCpu = 0, sum = 0;
  long steps = 0, over = 0;
  std::string where;
  bool same = true;
  for (auto _ : state) {
    for (int run = 0; run < kRuns; ++run) {
      int lastGame = 0;
      long frameInGame = 0, index = 0;
      Director* director = nullptr;
      std::string before;
      playGames(
          1000, 1,
          [&](int game, double s, double cpu) {
            if (game != lastGame) {
              lastGame = game, frameInGame = 0;
              if (run == 0 && game >= kFirstGame) gameStarts.push_back(index);
            }
            ++frameInGame;
            if (game < kFirstGame) return;
            if (run == 0) {
              leastWall.push_back(float(s));
              leastCpu.push_back(float(cpu));
              worst = std::max(worst, s);
              std::string after = screenOf(*director);
              if (after != before) worstChangeCpu = std::max(worstChangeCpu, cpu);
              if (cpu > 250e-6) ++over;
              if (cpu > worstCpu) {
                worstCpu = cpu;
                where = "game " + std::to_string(game) + " frame " + std::to_string(frameInGame) + ", " + before +
                        " -> " + after;
              }
              sum += s;
              ++steps;
            } else if (index < static_cast<long>(leastCpu.size())) {
              leastWall[index] = std::min(leastWall[index], float(s));
              leastCpu[index] = std::min(leastCpu[index], float(cpu));
            }
            ++index;
          },
          [&](Director& d) {
            director = &d;
            if (run == 0) before = screenOf(d);
          });
      same = same && index == static_cast<long>(leastCpu.size());
    }
  }
  if (!same || leastCpu.empty()) {
    state.SkipWithError("the runs did not play the same steps");
    return;
  }
  auto slowest = [](const std::vector<float>& v) { return std::max_element(v.begin(), v.end()) - v.begin(); };
  long atCpu = slowest(leastCpu);
  long game = std::upper_bound(gameStarts.begin(), gameStarts.end(), atCpu) - gameStarts.begin() - 1;
  long overLeast = std::count_if(leastCpu.begin(), leastCpu.end(), [](float c) { return c > 250e-6f; });
  state.counters["least_of_runs_max_step_cpu_us"] = leastCpu[atCpu] * 1e6;
  state.counters["least_of_runs_max_step_us"] = leastWall[slowest(leastWall)] * 1e6;
  state.counters["least_of_runs_steps_over_250us_cpu"] = double(overLeast);
  state.counters["max_step_us"] = worst * 1e6;
  state.counters["max_step_cpu_us"] = worstCpu * 1e6;
  state.counters["max_screen_change_step_cpu_us"] = worstChangeCpu * 1e6;
  state.counters["mean_step_us"] = steps ? sum / double(steps) * 1e6 : 0;
  state.counters["steps_over_250us_cpu"] = double(over);
  state.SetLabel("slowest least of " + std::to_string(kRuns) + " runs: game " + std::to_string(kFirstGame + game) +
                 " frame " + std::to_string(atCpu - gameStarts[game] + 1) + "; slowest of the first run: " + where);
}
BENCHMARK(BM_WorstStepOfGames101To1000)->Unit(benchmark::kMillisecond)->Iterations(1);

// From nothing to the first frame drawn: the world (settings store on disk), the launch, the
// first step and the software drawing of the first game screen, pictures decoded on the way.
void BM_StartupToFirstDrawnFrame(benchmark::State& state) {
  std::string dataDir = (std::filesystem::temp_directory_path() / "pobbly-startup-bench").string();
  for (auto _ : state) {
    CommandLine cl;
    cl.headless = true;
    cl.dataDir = dataDir;
    std::string error;
    int code = 0;
    auto session = RunSession::open(cl, error, code);
    if (!session) {
      state.SkipWithError(error.c_str());
      break;
    }
    HeadlessBackend backend(session->director(), session->application());
    backend.start();
    backend.runFrames(1);
    backend.drawFrame();
    session->director().end();
  }
  std::error_code ec;
  std::filesystem::remove_all(dataDir, ec);
}
BENCHMARK(BM_StartupToFirstDrawnFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pobbly

BENCHMARK_MAIN();
