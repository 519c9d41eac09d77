-- wrk script: each thread sends the pre-signed requests of its own file (PREFIX<n>.txt) in
-- order, once each, and the run prints one RESULT line of JSON, with the count of every HTTP
-- status among the answers ("codes").
--   wrk ... -s requests.lua URL -- PREFIX
local threads = {}
local counter = 0

function setup(thread)
  thread:set("id", counter)
  counter = counter + 1
  table.insert(threads, thread)
end

function init(args)
  paths = {}
  for line in io.lines(args[1] .. id .. ".txt") do
    paths[#paths + 1] = line
  end
  next_path = 0
  wrapped = 0
  codes = {}
end

function request()
  next_path = next_path + 1
  if next_path > #paths then
    -- Past the end the requests repeat and become replays; counted and reported.
    next_path = 1
    wrapped = wrapped + 1
  end
  return wrk.format("GET", paths[next_path])
end

function response(status, headers, body)
  codes[status] = (codes[status] or 0) + 1
end

function done(summary, latency, requests)
  local wraps = 0
  local all = {}
  for _, thread in ipairs(threads) do
    wraps = wraps + (thread:get("wrapped") or 0)
    for status, n in pairs(thread:get("codes") or {}) do
      all[status] = (all[status] or 0) + n
    end
  end
  local statuses = {}
  for status, _ in pairs(all) do statuses[#statuses + 1] = status end
  table.sort(statuses)
  local parts = {}
  for _, status in ipairs(statuses) do parts[#parts + 1] = string.format('"%d":%d', status, all[status]) end
  io.write(string.format(
    'RESULT {"requests":%d,"seconds":%.3f,"rps":%.0f,"p50_ms":%.3f,"p99_ms":%.3f,"non2xx":%d,"socket_errors":%d,"wrapped":%d,"codes":{%s}}\n',
    summary.requests, summary.duration / 1e6, summary.requests / (summary.duration / 1e6),
    latency:percentile(50) / 1000, latency:percentile(99) / 1000, summary.errors.status,
    summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.timeout,
    wraps, table.concat(parts, ",")))
end
