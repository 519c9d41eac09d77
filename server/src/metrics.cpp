/*
 * Counts requests, proofs and connection events in atomics and writes them out in the Prometheus
 * text format. The record methods add to the counters without a lock, and render() loads them one
 * by one while recording goes on, so its text is not a snapshot of one instant. Enum values serve
 * directly as array indexes, both for the counters and for the names that become label values.
 * Durations are summed as whole microseconds and turned back into seconds when rendered.
 */
#include "server/src/metrics.h"

#include <cstdio>

namespace rankd {

namespace {
// Indexed by Endpoint, so the order must follow the enum's. A list with too few names would still
// compile, leaving empty views at the end. The names are string literals, hence null-terminated,
// which lets render() pass data() to %s.
constexpr std::array<std::string_view, static_cast<size_t>(Endpoint::Count)> kEndpointNames{
    "getrank", "setrank", "proof", "ticket", "api_top", "api_game", "page", "play", "healthz", "metrics", "other"};

// Indexed by ProofResult under the same rule: a new result needs its name at the matching
// position, or the counts after it appear under wrong labels.
constexpr std::array<std::string_view, static_cast<size_t>(ProofResult::Count)> kProofResultNames{
    "verified",     "continued", "start_score", "start_guide", "unknown_setting", "setting_out_of_range",
    "other_device", "bad_clock", "no_end",      "wrong_end",   "wrong_score",     "seen_game", "too_large",
    "malformed",    "unknown_version", "old_version", "busy", "no_ticket", "bad_ticket", "ticket_other_device",
    "ticket_used",  "ticket_clock"};
}  // namespace

std::string_view proofResultName(ProofResult r) { return kProofResultNames[static_cast<size_t>(r)]; }

void Metrics::recordProof(ProofResult result, double seconds) {
  proofs_[static_cast<size_t>(result)].fetch_add(1, std::memory_order_relaxed);
  // Whole microseconds keep the sum an integer: 0.25 s adds 250000, and any fraction of a
  // microsecond is dropped.
  proofMicros_.fetch_add(static_cast<uint64_t>(seconds * 1e6), std::memory_order_relaxed);
}

void Metrics::recordRequest(Endpoint endpoint, Status status, double seconds) {
  auto e = static_cast<size_t>(endpoint);
  requests_[e][static_cast<size_t>(status)].fetch_add(1, std::memory_order_relaxed);
  Histogram& h = latency_[e];
  // Finds the first bound that is not below the duration, so a duration equal to a bound falls in
  // that bound's bucket, as the format's "le" (less or equal) asks. One above every bound ends at
  // index kBuckets.size(), the overflow bucket. This relies on the bounds rising.
  size_t bucket = 0;
  while (bucket < kBuckets.size() && seconds > kBuckets[bucket]) ++bucket;
  // Only the one bucket is raised here; render() makes the running totals.
  h.buckets[bucket].fetch_add(1, std::memory_order_relaxed);
  h.count.fetch_add(1, std::memory_order_relaxed);
  h.sumMicros.fetch_add(static_cast<uint64_t>(seconds * 1e6), std::memory_order_relaxed);
}

// Uses nothing but its arguments: the caller supplies both figures, and render() does not include
// this text.
std::string Metrics::renderKeptGames(int64_t count, int64_t bytes) {
  char text[512];
  std::snprintf(text, sizeof text,
                "# HELP pobbly_kept_games Games kept to be watched: the proof of each device's proven score.\n"
                "# TYPE pobbly_kept_games gauge\n"
                "pobbly_kept_games %lld\n"
                "# HELP pobbly_kept_game_bytes The kept games' proofs, in bytes as posted.\n"
                "# TYPE pobbly_kept_game_bytes gauge\n"
                "pobbly_kept_game_bytes %lld\n",
                static_cast<long long>(count), static_cast<long long>(bytes));
  return text;
}

std::string Metrics::render() const {
  std::string out;
  char line[256];
  out +=
      "# HELP pobbly_requests_total Requests answered, by endpoint and outcome.\n"
      "# TYPE pobbly_requests_total counter\n";
  for (size_t e = 0; e < kEndpoints; ++e)
    for (size_t s = 0; s < kStatuses; ++s) {
      uint64_t n = requests_[e][s].load(std::memory_order_relaxed);
      // Pairs of endpoint and outcome that never occurred are left out, so a series first appears
      // with its first request.
      if (n == 0) continue;
      std::snprintf(line, sizeof line, "pobbly_requests_total{endpoint=\"%s\",outcome=\"%s\"} %llu\n",
                    kEndpointNames[e].data(), kStatusTable[s].word.data(), static_cast<unsigned long long>(n));
      out += line;
    }
  out +=
      "# HELP pobbly_request_duration_seconds Time from a request read to its answer.\n"
      "# TYPE pobbly_request_duration_seconds histogram\n";
  for (size_t e = 0; e < kEndpoints; ++e) {
    const Histogram& h = latency_[e];
    uint64_t count = h.count.load(std::memory_order_relaxed);
    // An endpoint without requests gets no histogram at all, rather than a row of zero buckets.
    if (count == 0) continue;
    uint64_t cumulative = 0;
    // Runs one past the last bound to take in the overflow bucket, written as le="+Inf". Buckets
    // are stored apart but the format wants them cumulative: stored counts of 3, 2 and 1 come out
    // as 3, 5 and 6.
    for (size_t b = 0; b <= kBuckets.size(); ++b) {
      cumulative += h.buckets[b].load(std::memory_order_relaxed);
      if (b < kBuckets.size())
        std::snprintf(line, sizeof line, "pobbly_request_duration_seconds_bucket{endpoint=\"%s\",le=\"%g\"} %llu\n",
                      kEndpointNames[e].data(), kBuckets[b], static_cast<unsigned long long>(cumulative));
      else
        std::snprintf(line, sizeof line, "pobbly_request_duration_seconds_bucket{endpoint=\"%s\",le=\"+Inf\"} %llu\n",
                      kEndpointNames[e].data(), static_cast<unsigned long long>(cumulative));
      out += line;
    }
    std::snprintf(line, sizeof line,
                  "pobbly_request_duration_seconds_sum{endpoint=\"%s\"} %.6f\n"
                  "pobbly_request_duration_seconds_count{endpoint=\"%s\"} %llu\n",
                  kEndpointNames[e].data(), h.sumMicros.load(std::memory_order_relaxed) / 1e6, kEndpointNames[e].data(),
                  static_cast<unsigned long long>(count));
    out += line;
  }
  std::snprintf(line, sizeof line,
                "# HELP pobbly_store_errors_total Store operations that failed.\n"
                "# TYPE pobbly_store_errors_total counter\n"
                "pobbly_store_errors_total %llu\n"
                "# HELP pobbly_open_connections Connections open now.\n"
                "# TYPE pobbly_open_connections gauge\n"
                "pobbly_open_connections %lld\n",
                static_cast<unsigned long long>(storeErrors_.load(std::memory_order_relaxed)),
                static_cast<long long>(connections_.load(std::memory_order_relaxed)));
  out += line;
  // Writes a counter without labels, with its HELP and TYPE lines; it shares the line buffer and
  // appends to out, so the order of the calls is the order in the text.
  auto counter = [&](const char* name, const char* help, const std::atomic<uint64_t>& value) {
    std::snprintf(line, sizeof line, "# HELP %s %s\n# TYPE %s counter\n%s %llu\n", name, help, name, name,
                  static_cast<unsigned long long>(value.load(std::memory_order_relaxed)));
    out += line;
  };
  counter("pobbly_access_log_dropped_total", "Access log lines dropped (the log's reader fell behind).", logDropped_);
  counter("pobbly_accept_errors_total", "Connections not accepted for want of file descriptors.", acceptErrors_);
  counter("pobbly_connections_shed_total", "Idle connections closed to make room for new ones.", shed_);
  counter("pobbly_store_data_lost_total", "Times the store came back without its data.", storeDataLost_);
  // Two labelled samples share one HELP and TYPE header here, which the counter lambda cannot
  // write.
  out +=
      "# HELP pobbly_connections_refused_total Connections refused at once, by which bound was reached.\n"
      "# TYPE pobbly_connections_refused_total counter\n";
  std::snprintf(line, sizeof line,
                "pobbly_connections_refused_total{bound=\"total\"} %llu\n"
                "pobbly_connections_refused_total{bound=\"address\"} %llu\n",
                static_cast<unsigned long long>(refusedTotal_.load(std::memory_order_relaxed)),
                static_cast<unsigned long long>(refusedPerAddress_.load(std::memory_order_relaxed)));
  out += line;
  out +=
      "# HELP pobbly_proofs_total Game proofs, by what became of them.\n"
      "# TYPE pobbly_proofs_total counter\n";
  // Unlike the request counts, results that never occurred are written too, as 0, so each series
  // exists from the start.
  for (size_t r = 0; r < proofs_.size(); ++r) {
    std::snprintf(line, sizeof line, "pobbly_proofs_total{result=\"%s\"} %llu\n", kProofResultNames[r].data(),
                  static_cast<unsigned long long>(proofs_[r].load(std::memory_order_relaxed)));
    out += line;
  }
  std::snprintf(line, sizeof line,
                "# HELP pobbly_proof_replay_seconds_total Time spent playing proofs again.\n"
                "# TYPE pobbly_proof_replay_seconds_total counter\n"
                "pobbly_proof_replay_seconds_total %.6f\n",
                proofMicros_.load(std::memory_order_relaxed) / 1e6);
  out += line;
  // A gauge, since the number falls again as proofs are answered; it is loaded as a signed value.
  std::snprintf(line, sizeof line,
                "# HELP pobbly_proofs_waiting Proofs taken and not yet answered: queued or being played again.\n"
                "# TYPE pobbly_proofs_waiting gauge\n"
                "pobbly_proofs_waiting %lld\n",
                static_cast<long long>(proofsWaiting_.load(std::memory_order_relaxed)));
  out += line;
  return out;
}

}  // namespace rankd
