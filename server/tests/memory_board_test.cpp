// The compact in-memory board against a plain model of it (records sorted afresh for every
// question), under random uploads and proofs over enough devices that its blocks split and
// merge: places, the rank query's top, pages and name searches must agree, on both rankings,
// whether the board was built by uploads or loaded at once.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "server/src/memory_board.h"

namespace rankd {
namespace {

struct ModelDevice {
  std::string imei;
  std::optional<Record> record;
  std::optional<int64_t> proven;
};

// The board as the store defines it, by brute force. Devices keep the order they first came
// in, which is how the board orders records of equal score and equal "reached".
class Model {
 public:
  explicit Model(Ranking ranking) : ranking_(ranking) {}
  ModelDevice& device(const std::string& imei) {
    auto [at, added] = index_.try_emplace(imei, devices_.size());
    if (added) devices_.push_back({imei, std::nullopt, std::nullopt});
    return devices_[at->second];
  }
  void put(const std::string& imei, const Record& record) { device(imei).record = record; }
  void prove(const std::string& imei, int64_t score) {
    auto& d = device(imei);
    if (!d.proven || *d.proven < score) d.proven = score;
  }
  static bool verified(const ModelDevice& d) { return d.record && d.proven && *d.proven == d.record->score; }
  bool ranks(const ModelDevice& d) const { return d.record && (ranking_ == Ranking::All || verified(d)); }
  // Indexes into devices_, in the board's order.
  std::vector<size_t> ranked() const {
    std::vector<size_t> out;
    for (size_t i = 0; i < devices_.size(); ++i)
      if (ranks(devices_[i])) out.push_back(i);
    std::stable_sort(out.begin(), out.end(), [&](size_t a, size_t b) {
      const Record &x = *devices_[a].record, &y = *devices_[b].record;
      if (x.score != y.score) return x.score > y.score;
      return x.reached < y.reached;
    });
    return out;
  }
  const std::vector<ModelDevice>& devices() const { return devices_; }

 private:
  Ranking ranking_;
  std::map<std::string, size_t> index_;
  std::vector<ModelDevice> devices_;
};

std::string imeiOf(int n) {
  // A few ids of another form than 32 hex digits, which the board keeps apart.
  if (n % 97 == 0) return "device-" + std::to_string(n);
  char text[33];
  std::snprintf(text, sizeof text, "%032x", n * 2654435761u);
  return text;
}

std::string nameOf(std::mt19937& random) {
  static const std::vector<std::string> stems = {
      "Ann", "ann", "ANNA", "bob", "Bobby", "z", "\xc3\xa9l\xc3\xa9na",  // UTF-8 bytes sort after ASCII
      "longname_sharing_sixteen_bytes_a", "longname_sharing_sixteen_bytes_B", "longname_sharing_sixteen"};
  std::string name = stems[random() % stems.size()];
  if (random() % 2) name += static_cast<char>('a' + random() % 3);
  return name;
}

std::string entryText(const BoardEntry& e) {
  return std::to_string(e.place) + " " + e.name + " " + std::to_string(e.score) + (e.verified ? " v" : "");
}

// Every question the board answers, against the model: the places of some devices, the rank
// query's top ten, pages, and searches (in mixed case) with their totals.
void expectSame(const MemoryBoard& board, const Model& model, std::mt19937& random) {
  const std::vector<size_t> ranked = model.ranked();
  const auto& devices = model.devices();
  auto expected = [&](size_t at, int64_t place) {
    const ModelDevice& d = devices[ranked[at]];
    return std::to_string(place) + " " + d.record->name + " " + std::to_string(d.record->score) +
           (Model::verified(d) ? " v" : "");
  };
  ASSERT_EQ(board.size(), ranked.size());
  std::vector<int64_t> placeOf(devices.size(), 0);
  for (size_t i = 0; i < ranked.size(); ++i) placeOf[ranked[i]] = static_cast<int64_t>(i) + 1;
  for (int probe = 0; probe < 40 && !devices.empty(); ++probe) {
    const size_t d = random() % devices.size();
    RankAnswer answer = board.rank(devices[d].imei, 10);
    if (placeOf[d] > 0)
      EXPECT_EQ(answer.place, placeOf[d]) << devices[d].imei;
    else
      EXPECT_FALSE(answer.place) << devices[d].imei;
  }
  auto top = nlohmann::json::parse(*board.rank("nobody", 10).topJson);
  ASSERT_EQ(top.size(), std::min<size_t>(10, ranked.size()));
  for (size_t i = 0; i < top.size(); ++i) {
    EXPECT_EQ(top[i]["name"], devices[ranked[i]].record->name);
    EXPECT_EQ(top[i]["score"], devices[ranked[i]].record->score);
  }
  for (size_t offset : {size_t{0}, size_t{7}, ranked.size() / 2, ranked.size() - std::min<size_t>(3, ranked.size()),
                        ranked.size() + 5}) {
    TopPage page = board.top(offset, 25, "");
    EXPECT_EQ(page.total, static_cast<int64_t>(ranked.size()));
    std::vector<std::string> want, got;
    for (size_t i = offset; i < std::min(ranked.size(), offset + 25); ++i)
      want.push_back(expected(i, static_cast<int64_t>(i) + 1));
    for (const BoardEntry& e : page.entries) got.push_back(entryText(e));
    EXPECT_EQ(got, want) << "page at " << offset;
  }
  for (std::string search : {"a", "AN", "annA", "b", "Bobbya", "z", "\xc3\xa9", "longname_sharing_sixteen",
                             "longname_sharing_sixteen_bytes_b", "q", "\xff"}) {
    // The model's matches: by folded name, then by place.
    auto fold = [](std::string s) {
      for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      return s;
    };
    std::vector<size_t> matches;
    for (size_t i = 0; i < ranked.size(); ++i)
      if (fold(devices[ranked[i]].record->name).starts_with(fold(search))) matches.push_back(i);
    std::stable_sort(matches.begin(), matches.end(), [&](size_t a, size_t b) {
      return fold(devices[ranked[a]].record->name) < fold(devices[ranked[b]].record->name);
    });
    for (size_t offset : {size_t{0}, size_t{30}}) {
      TopPage page = board.top(offset, 20, search);
      EXPECT_EQ(page.total, static_cast<int64_t>(matches.size())) << search;
      std::vector<std::string> want, got;
      for (size_t i = offset; i < std::min(matches.size(), offset + 20); ++i)
        want.push_back(expected(matches[i], static_cast<int64_t>(matches[i]) + 1));
      for (const BoardEntry& e : page.entries) got.push_back(entryText(e));
      EXPECT_EQ(got, want) << "search " << search << " from " << offset;
    }
  }
}

// Uploads and proofs as the stores make them: a better score is reached anew, a worse one
// keeps the record's score and changes its name. Scores are few, so many records tie.
void change(MemoryBoard& board, Model& model, std::mt19937& random, uint64_t& reached, int devices) {
  const std::string imei = imeiOf(static_cast<int>(random() % devices) + 1);
  const int64_t score = static_cast<int64_t>(random() % 60);
  if (random() % 5 == 0) {
    board.prove(imei, score);
    model.prove(imei, score);
    return;
  }
  Record record = model.device(imei).record.value_or(Record{});
  record.name = nameOf(random);
  if (!model.device(imei).record || score > record.score) {
    record.score = score;
    // Now and then a sequence number used before: equal keys must not hide each other.
    record.reached = random() % 50 == 0 ? reached : ++reached;
  }
  board.put(imei, record);
  model.put(imei, record);
}

class MemoryBoardTest : public ::testing::TestWithParam<Ranking> {};

TEST_P(MemoryBoardTest, AgreesWithAPlainSortUnderRandomUploadsAndProofs) {
  std::mt19937 random(7);
  MemoryBoard board(GetParam());
  Model model(GetParam());
  uint64_t reached = 0;
  expectSame(board, model, random);  // empty
  for (int step = 1; step <= 12000; ++step) {
    change(board, model, random, reached, 3000);
    if (step % 2000 == 0) expectSame(board, model, random);
  }
}

TEST_P(MemoryBoardTest, ALoadedBoardAgreesAndKeepsChanging) {
  std::mt19937 random(11);
  Model model(GetParam());
  {
    MemoryBoard scratch(GetParam());
    uint64_t reached = 0;
    for (int step = 0; step < 8000; ++step) change(scratch, model, random, reached, 2500);
  }
  MemoryBoard board(GetParam());
  // As a store reads its tables: the records, then the proven scores.
  board.reserve(model.devices().size());
  for (const ModelDevice& d : model.devices())
    if (d.record) board.load(d.imei, d.record->name, d.record->score, d.record->reached);
  for (const ModelDevice& d : model.devices())
    if (d.proven) board.loadProven(d.imei, *d.proven);
  board.finishLoading();
  expectSame(board, model, random);
  uint64_t reached = 100000;
  for (int step = 1; step <= 3000; ++step) {
    change(board, model, random, reached, 3000);
    if (step % 1000 == 0) expectSame(board, model, random);
  }
}

TEST_P(MemoryBoardTest, RecordsLeavingOnePartOfTheBoardForAnother) {
  // Most of the low scores move to the top: the blocks they leave empty or merge.
  std::mt19937 random(13);
  MemoryBoard board(GetParam());
  Model model(GetParam());
  uint64_t reached = 0;
  for (int n = 1; n <= 5000; ++n) {
    const Record record{nameOf(random), n % 10, ++reached};
    board.put(imeiOf(n), record);
    model.put(imeiOf(n), record);
    if (n % 3 == 0) {
      board.prove(imeiOf(n), 1000 + n);
      model.prove(imeiOf(n), 1000 + n);
    }
  }
  expectSame(board, model, random);
  for (int n = 1; n <= 5000; ++n) {
    if (n % 20 == 0) continue;
    const Record record{nameOf(random), 1000 + n, ++reached};
    board.put(imeiOf(n), record);
    model.put(imeiOf(n), record);
  }
  expectSame(board, model, random);
}

INSTANTIATE_TEST_SUITE_P(Rankings, MemoryBoardTest, ::testing::Values(Ranking::All, Ranking::VerifiedOnly),
                         [](const auto& info) { return info.param == Ranking::All ? "All" : "VerifiedOnly"; });

TEST(MemoryBoard, NamesRewrittenOftenAreKeptRightAsTheirSpaceIsReclaimed) {
  // Names that grow take new room in the arena; after a few megabytes of them it is compacted.
  MemoryBoard board;
  for (int round = 0; round < 60; ++round)
    for (int n = 1; n <= 2000; ++n) {
      std::string name = std::string(round % 2 ? 40 : 1 + n % 9, static_cast<char>('a' + n % 26));
      name += std::to_string(round);
      board.put(imeiOf(n), Record{name, n, static_cast<uint64_t>(n)});
    }
  for (int n = 1; n <= 2000; ++n) {
    auto record = board.find(imeiOf(n));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->name, std::string(40, static_cast<char>('a' + n % 26)) + "59");
    EXPECT_EQ(record->score, n);
  }
  EXPECT_FALSE(board.find(imeiOf(2001)));
  EXPECT_FALSE(board.proven(imeiOf(1)));
  board.prove(imeiOf(1), 5);
  EXPECT_EQ(board.proven(imeiOf(1)), 5);
}

// The game kept for each device's proven score: a better score brings its game and drops the
// old one, a lower score or a second game of the proven score changes nothing, a score proven
// without a game takes the next game of that score, and a game that goes leaves the others' in
// place. A page names the game on verified entries only; a game kept is a change of the board.
TEST(MemoryBoard, EachProvenScoreKeepsTheGameThatProvedIt) {
  MemoryBoard board;
  const std::string devices[] = {std::string(31, '0') + "a", std::string(31, '0') + "b", std::string(31, '0') + "c"};
  auto id = [](int n) {
    GameId game{};
    game[15] = static_cast<uint8_t>(n);
    return game;
  };
  struct Step {
    const char* what;
    int device;
    int64_t score;
    int game;                 // 0: none
    std::array<int, 3> kept;  // each device's kept game after it, 0 for none
    bool changes;             // of the board's version
  };
  const Step steps[] = {
      {"a first game", 0, 100, 1, {1, 0, 0}, true},
      {"another device's", 1, 100, 2, {1, 2, 0}, true},
      {"a score proven without a game", 2, 100, 0, {1, 2, 0}, true},
      {"a second game of the proven score", 0, 100, 3, {1, 2, 0}, false},
      {"the first game of a score proven without one", 2, 100, 4, {1, 2, 4}, true},
      {"a lower score's game", 0, 90, 5, {1, 2, 4}, false},
      {"a better score's game", 0, 200, 6, {6, 2, 4}, true},
      {"a better score without a game", 0, 300, 0, {0, 2, 4}, true},
      {"a better game after that", 1, 300, 7, {0, 7, 4}, true},
      {"a game again where one went", 0, 300, 8, {8, 7, 4}, true},
  };
  for (const Step& step : steps) {
    const uint64_t before = board.version();
    board.prove(devices[step.device], step.score,
                step.game ? std::optional<GameId>(id(step.game)) : std::nullopt);
    for (int d = 0; d < 3; ++d) {
      std::optional<GameId> kept = board.keptGame(devices[d]);
      EXPECT_EQ(kept ? (*kept)[15] : 0, step.kept[d]) << step.what << ", device " << d;
    }
    EXPECT_EQ(board.version() != before, step.changes) << step.what;
  }
  board.put(devices[0], {"a", 300, 1});
  board.put(devices[1], {"b", 100, 2});  // proven 300: unverified
  board.put(devices[2], {"c", 100, 3});
  std::vector<std::pair<std::string, std::string>> page;
  for (const BoardEntry& entry : board.top(0, 10, "").entries) page.emplace_back(entry.name, entry.game);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"a", gameIdText(id(8))}, {"b", ""}, {"c", gameIdText(id(4))}};
  EXPECT_EQ(page, expected);
}

// An offset so large that the search's start plus it passes the end of size_t: the page is
// empty, as for any offset past the names found, and never holds names the search does not find.
TEST(MemoryBoard, ASearchPagedPastTheEndOfItsCountFindsNothing) {
  MemoryBoard board;
  const char* names[] = {"ann", "bob", "bo", "cat", "dan"};
  for (size_t i = 0; i < std::size(names); ++i)
    board.put(std::string(31, '0') + char('a' + i), {names[i], static_cast<int64_t>(100 + i), i + 1});
  const size_t huge = std::numeric_limits<size_t>::max();
  for (size_t offset : {size_t{2}, size_t{3}, huge, huge - 1, huge - 2}) {
    TopPage page = board.top(offset, 10, "bo");
    EXPECT_EQ(page.total, 2) << offset;
    EXPECT_TRUE(page.entries.empty()) << offset << ": " << page.entries.front().name;
  }
  ASSERT_EQ(board.top(1, 10, "bo").entries.size(), 1u);
  EXPECT_EQ(board.top(1, 10, "bo").entries[0].name, "bob");
}

}  // namespace
}  // namespace rankd
