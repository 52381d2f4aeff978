// Page views served on the I/O thread that read them, when the server is
// told they wait on nothing: which views go there, and that a session's
// requests still run one at a time and in order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "tests/web/http_test_client.h"
#include "tests/web/test_server.h"
#include "web/controls.h"
#include "web/page.h"
#include "web/web_application.h"

namespace web {
namespace {

using testing::Browser;
using testing::TestServer;

// What the page and the hook saw, shared with the test.
struct Seen {
  std::mutex mutex;
  std::condition_variable changed;
  std::set<std::thread::id> hook_threads;  // the I/O threads that asked the hook
  std::thread::id last_render;
  bool in_event = false;
  bool release_event = false;
  bool rendered_during_event = false;
  int renders = 0;
};

class ViewProbePage : public Page {
 public:
  ViewProbePage(WebApplication& app, Seen& seen) : Page(app, "ViewProbePage"), seen_(seen) {
    // Holds its worker until the test lets it go.
    Add<Button>("hold", "Hold").on_click = [this] {
      std::unique_lock lock(seen_.mutex);
      seen_.in_event = true;
      seen_.changed.notify_all();
      seen_.changed.wait_for(lock, std::chrono::seconds(10), [this] { return seen_.release_event; });
      seen_.in_event = false;
    };
  }

  void BeforeRender() override {
    Page::BeforeRender();
    std::lock_guard lock(seen_.mutex);
    seen_.last_render = std::this_thread::get_id();
    seen_.rendered_during_event = seen_.rendered_during_event || seen_.in_event;
    ++seen_.renders;
    seen_.changed.notify_all();
  }

 private:
  Seen& seen_;
};

std::unique_ptr<TestServer> StartServer(Seen& seen, bool wait_on_nothing) {
  ServerOptions options;
  options.views_wait_on_nothing = [&seen, wait_on_nothing] {
    std::lock_guard lock(seen.mutex);
    seen.hook_threads.insert(std::this_thread::get_id());
    return wait_on_nothing;
  };
  return std::make_unique<TestServer>(
      options, [&seen](WebApplication& app) { return std::make_unique<ViewProbePage>(app, seen); });
}

TEST(ViewHereTest, AViewOfAFreeSessionIsServedOnItsIoThreadOnlyWhileItWaitsOnNothing) {
  for (const bool wait_on_nothing : {true, false}) {
    SCOPED_TRACE(wait_on_nothing ? "waits on nothing" : "may wait");
    Seen seen;
    seen.release_event = true;  // the event below does not wait
    auto server = StartServer(seen, wait_on_nothing);
    Browser browser(server->port());
    // The first view starts the session, on a worker.
    ASSERT_EQ(browser.Open()->status, 200);
    {
      std::lock_guard lock(seen.mutex);
      EXPECT_EQ(seen.hook_threads.count(seen.last_render), 0u);
    }
    for (int view = 0; view < 3; ++view) {
      ASSERT_EQ(browser.Open()->status, 200);
      std::lock_guard lock(seen.mutex);
      EXPECT_EQ(seen.hook_threads.count(seen.last_render), wait_on_nothing ? 1u : 0u);
    }
    // Events always go to a worker, and the page after one shows as before.
    ASSERT_EQ(browser.Post("hold:click")->status, 303);
    ASSERT_EQ(browser.Open()->status, 200);
  }
}

TEST(ViewHereTest, AViewWaitsBehindItsSessionsRequestUnderWay) {
  Seen seen;
  auto server = StartServer(seen, true);
  Browser first(server->port());
  ASSERT_EQ(first.Open()->status, 200);
  Browser tab(server->port());
  tab.set_cookie("wr_sid", first.cookie("wr_sid"));
  ASSERT_EQ(tab.Open()->status, 200);

  std::thread event([&] { first.Post("hold:click"); });
  {
    std::unique_lock lock(seen.mutex);
    ASSERT_TRUE(seen.changed.wait_for(lock, std::chrono::seconds(10), [&] { return seen.in_event; }));
  }
  std::atomic<int> status{0};
  std::thread view([&] { status = tab.Open()->status; });
  // Time for the view to reach the server: it must not be served while the
  // event runs, here or on a worker.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(status.load(), 0);
  {
    std::lock_guard lock(seen.mutex);
    seen.release_event = true;
  }
  seen.changed.notify_all();
  event.join();
  view.join();
  EXPECT_EQ(status.load(), 200);
  std::lock_guard lock(seen.mutex);
  EXPECT_FALSE(seen.rendered_during_event);
}

}  // namespace
}  // namespace web
