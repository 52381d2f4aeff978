#pragma once
// The HTTP server of the application: one listener, cookie sessions, the
// page of each session rendered on GET and its events taken on POST.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "web/session_list.h"
#include "web/web_application.h"

namespace web {

struct ServerOptions {
  std::string bind_address = "0.0.0.0";
  int port = 86;  // 0 takes any free port
  std::chrono::milliseconds session_timeout = std::chrono::minutes(10);
  std::string title = "MyApp";  // title of pages that set none
  int thread_pool_size = 64;
  std::size_t keep_alive_max_count = 100;
  int listen_backlog = 1024;
  std::size_t max_request_body = 1 << 20;
};

// Called for every new session before its first page is shown; it sets the
// application's session data. An exception stops the session from being
// created and reaches the browser as an error page.
using NewSessionHook = std::function<void(WebApplication&)>;

inline constexpr std::string_view kSessionCookie = "wr_sid";

class Server {
 public:
  Server(ServerOptions options, PageFactory main_page, NewSessionHook on_new_session);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Opens the listener; returns the port. Throws std::runtime_error naming
  // the address when the port cannot be taken.
  int Bind();
  // Serves until Stop(); Bind() must have succeeded.
  void Run();
  // Ends Run() (from any thread).
  void Stop();
  bool is_running() const;
  int port() const { return port_; }

  SessionList& sessions() { return sessions_; }

 private:
  class Http;
  void Sweeper();

  ServerOptions options_;
  PageFactory main_page_;
  NewSessionHook on_new_session_;
  SessionList sessions_;
  std::unique_ptr<Http> http_;
  int port_ = 0;
  std::mutex sweep_mutex_;
  std::condition_variable sweep_wake_;
  bool stopping_ = false;
  bool running_ = false;
};

// The content type a file answer gets for a file name (by its extension).
std::string_view ContentTypeForFile(std::string_view filename);

// True for the User-Agent of an Android browser.
bool IsAndroid(std::string_view user_agent);

}  // namespace web
