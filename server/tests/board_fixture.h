// A fresh rank server for each test, on SQLite or on a Redis server of its own, so that every
// behaviour of the board is tested on both stores.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "server/tests/support/game_requests.h"
#include "server/tests/support/processes.h"

namespace rankd::test {

class BoardTest : public ::testing::TestWithParam<std::string> {
 protected:
  bool redis() const { return GetParam() == "redis"; }

  // Starts a server with these extra flags (rate limits off unless given).
  RankServer& startServer(std::vector<std::string> extra = {}) {
    if (redis() && !redis_) {
      redis_ = std::make_unique<RedisServer>(dir_);
      redis_->start();
    }
    std::vector<std::string> flags{"--rate-device", "0", "--rate-address", "0"};
    flags.insert(flags.end(), extra.begin(), extra.end());
    servers_.push_back(std::make_unique<RankServer>(dir_, ServerOptions{redis() ? redis_->url() : "sqlite", flags}));
    servers_.back()->start();
    return *servers_.back();
  }

  static nlohmann::json jsonAfterMarker(const std::string& body) {
    auto at = body.find("~~~~~~");
    if (at == std::string::npos) return nullptr;
    return nlohmann::json::parse(body.substr(at + 6), nullptr, false);
  }

  // The whole board through /api/top: (name, score) in order.
  static std::vector<std::pair<std::string, int64_t>> board(HttpClient& client) {
    std::vector<std::pair<std::string, int64_t>> out;
    for (size_t offset = 0;; offset += 100) {
      HttpReply reply = client.get("/api/top?offset=" + std::to_string(offset) + "&limit=100");
      EXPECT_EQ(reply.status, 200) << reply.body;
      auto page = nlohmann::json::parse(reply.body, nullptr, false);
      if (reply.status != 200 || !page.is_object() || page["entries"].empty()) break;
      for (auto& e : page["entries"]) out.emplace_back(e["name"], e["score"]);
    }
    return out;
  }

  TempDir dir_;
  std::unique_ptr<RedisServer> redis_;
  std::vector<std::unique_ptr<RankServer>> servers_;
};

inline std::string storeName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

}  // namespace rankd::test
