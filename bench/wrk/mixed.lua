-- wrk: logged-in sessions, each alone on its thread and connection (wrk -tN
-- -cN), each going round: report page, post a task, report page. The post
-- carries the event token and page id of the page before it; the server
-- acknowledges it with 303, and its project goes to
-- OUT_DIR/acked-<thread>.txt. (The page after it need not show it: the other
-- sessions' posts may have pushed it off the first page.) A session is the
-- Cookie header on line <thread>+1 of COOKIE_FILE. Whatever else is answered
-- (a status, or a page that is not the report page) counts as failed, and
-- the round starts again.
--   wrk -tN -cN -s mixed.lua URL -- COOKIE_FILE OUT_DIR TAG
-- Prints RESULT ... posted acked failed (see sessions.lua).
dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "sessions.lua")

function init(args)
  cookie = lines_of_thread(args[1], 1e9)[1]
  assert(cookie, "no session for thread " .. index)
  acked_file = io.open(args[2] .. "/acked-" .. index .. ".txt", "w")
  acked_file:setvbuf("line")
  tag = args[3] .. "-" .. index .. "-"
  step = "page"  -- page, post, after (the page after the post)
  posted = 0
  acked = 0
  failed = 0
end

function request()
  if step == "post" then
    project = tag .. (posted + 1)
    local form = "_t=" .. token .. "&_p=" .. page_id .. "&_ev=btnpost%3Aclick&edt1=" .. project
    return wrk.format("POST", "/event",
      { ["Cookie"] = cookie, ["Content-Type"] = "application/x-www-form-urlencoded" }, form)
  end
  return wrk.format("GET", "/", { ["Cookie"] = cookie })
end

-- The form fields of a report page; false when it is not one.
local function take_form(status, body)
  if status ~= 200 or not body:find('id="grid1"', 1, true) then return false end
  token = body:match('name="_t" value="([0-9a-f]*)"')
  page_id = body:match('name="_p" value="([0-9]*)"')
  return token ~= nil and page_id ~= nil
end

function response(status, headers, body)
  if step == "post" then
    posted = posted + 1
    if status == 303 then
      acked = acked + 1
      acked_file:write(project, "\n")
      step = "after"
    else
      failed = failed + 1
      step = "page"
    end
    return
  end
  local was = step
  if not take_form(status, body) then failed = failed + 1; step = "page"; return end
  step = was == "after" and "page" or "post"
end

function done(summary, latency, requests)
  print_result(summary, latency, { summed("posted", "acked", "failed") })
end
