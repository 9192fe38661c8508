-- wrk script: GET one path with the apikey and a bearer token per request, taken in turn from BENCH_TOKENS
-- (one token per line; a file of one line sends the same token every time). Each thread starts at its own
-- offset, so no two requests in a run share a token while the file is longer than the run.
local apikey = os.getenv("BENCH_APIKEY")
local path = os.getenv("BENCH_PATH")
local threads = {}
local thread_count = 0

function setup(thread)
  thread:set("index", thread_count)
  thread_count = thread_count + 1
  table.insert(threads, thread)
end

function init(args)
  tokens = {}
  for line in io.lines(os.getenv("BENCH_TOKENS")) do
    tokens[#tokens + 1] = "Bearer " .. line
  end
  local share = math.floor(#tokens / tonumber(os.getenv("BENCH_THREADS")))
  next_token = (index * share) % #tokens
end

function request()
  next_token = next_token % #tokens + 1
  return wrk.format("GET", path, { ["apikey"] = apikey, ["Authorization"] = tokens[next_token] })
end

function done(summary, latency, requests)
  local e = summary.errors
  io.write(string.format(
    'WRK {"requests":%d,"duration_us":%d,"p95_us":%d,"p50_us":%d,"connect":%d,"read":%d,"write":%d,"status":%d,"timeout":%d}\n',
    summary.requests, summary.duration, latency:percentile(95), latency:percentile(50), e.connect, e.read, e.write,
    e.status, e.timeout))
end
