-- Shared by the wrk scripts beside it (loaded with dofile, in wrk's main
-- state and in each thread's): every thread learns its index, and the main
-- state keeps the threads to sum their counts in done().
threads = {}

function setup(thread)
  thread:set("index", #threads)
  table.insert(threads, thread)
end

-- The lines of FILE whose number (from 0) is `index` modulo `every`.
function lines_of_thread(file, every)
  local mine = {}
  local line_number = 0
  for line in io.lines(file) do
    if line_number % every == index then table.insert(mine, line) end
    line_number = line_number + 1
  end
  return mine
end

-- The sum over the threads of each named global.
function summed(...)
  local sums = {}
  for i, name in ipairs({...}) do
    sums[i] = 0
    for _, thread in ipairs(threads) do sums[i] = sums[i] + thread:get(name) end
  end
  return unpack(sums)
end

-- One line: RESULT requests seconds req/s p50_us p99_us socket_errors non_2xx_3xx, then `counts`.
function print_result(summary, latency, counts)
  local e = summary.errors
  local seconds = summary.duration / 1e6
  io.write(string.format("RESULT %d %.3f %.1f %.0f %.0f %d %d", summary.requests, seconds,
    summary.requests / seconds, latency:percentile(50), latency:percentile(99),
    e.connect + e.read + e.write + e.timeout, e.status))
  for _, n in ipairs(counts) do io.write(" ", n) end
  io.write("\n")
end
