-- wrk: the report page of logged-in sessions. The sessions are Cookie
-- headers, one a line, in the file named after "--"; thread i of T takes
-- turns over lines i, i+T, i+2T..., so a session rarely has more than one
-- request under way. A 200 that is not the report page (the login page of a
-- lost session) is counted as wrong.
--   wrk -tT -cC -s report_page.lua URL -- COOKIE_FILE T
-- Prints RESULT ... wrong (see sessions.lua).
dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "sessions.lua")

function init(args)
  sessions = lines_of_thread(args[1], tonumber(args[2]))
  turn = 0
  wrong = 0
end

function request()
  turn = turn % #sessions + 1
  return wrk.format("GET", "/", { ["Cookie"] = sessions[turn] })
end

function response(status, headers, body)
  if status ~= 200 or not body:find('id="grid1"', 1, true) then wrong = wrong + 1 end
end

function done(summary, latency, requests)
  print_result(summary, latency, { summed("wrong") })
end
