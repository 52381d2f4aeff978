#include "web/server.h"

#include <httplib.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "web/html_writer.h"
#include "web/static_assets.h"

namespace web {
namespace {

constexpr std::string_view kHtmlType = "text/html; charset=utf-8";
// Pages run only our own script and style sheet; inline style attributes
// carry the designed positions.
constexpr std::string_view kPagePolicy =
    "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "form-action 'self'; frame-ancestors 'none'; base-uri 'none'";

std::string CookieValue(const httplib::Request& req, std::string_view name) {
  for (std::size_t i = 0, n = req.get_header_value_count("Cookie"); i < n; ++i) {
    std::string value = req.get_header_value("Cookie", i);
    std::string_view header = value;
    while (!header.empty()) {
      std::size_t semi = header.find(';');
      std::string_view pair = header.substr(0, semi);
      header = semi == std::string_view::npos ? std::string_view{} : header.substr(semi + 1);
      while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
      std::size_t eq = pair.find('=');
      if (eq != std::string_view::npos && pair.substr(0, eq) == name) return std::string(pair.substr(eq + 1));
    }
  }
  return {};
}

void SetSessionCookie(httplib::Response& res, const std::string& id) {
  res.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + id + "; Path=/; HttpOnly; SameSite=Lax");
}

void ClearSessionCookie(httplib::Response& res) {
  res.set_header("Set-Cookie", std::string(kSessionCookie) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax");
}

void SetPageHeaders(httplib::Response& res) {
  res.set_header("Cache-Control", "no-store");
  res.set_header("Content-Security-Policy", std::string(kPagePolicy));
}

void RedirectToPage(httplib::Response& res) {
  res.status = 303;
  res.set_header("Location", "/");
  res.set_header("Cache-Control", "no-store");
}

// A small document holding one text (ended sessions, errors).
std::string MessageDocument(std::string_view title, std::string_view text, bool link_home) {
  HtmlWriter out;
  out.Raw("<!DOCTYPE html>\n");
  out.Open("html", {{"lang", "zh-CN"}}).Open("head");
  out.Void("meta", {{"charset", "utf-8"}});
  out.Void("meta", {{"name", "viewport"}, {"content", "width=device-width, initial-scale=1.0"}});
  out.Element("title", {}, title);
  out.Void("link", {{"rel", "stylesheet"}, {"href", StyleSheetUrl()}});
  out.Close("head").Open("body", {{"class", "wr-body"}});
  out.Element("div", {{"id", "wr-message"}, {"class", "wr-message"}}, text);
  if (link_home) {
    out.Open("div", {{"class", "wr-message"}}).Element("a", {{"href", "/"}}, "OK").Close("div");
  }
  out.Close("body").Close("html");
  return out.Take();
}

std::string FileBaseName(std::string_view path) {
  std::size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The file name for the quoted filename= form: printable ASCII only.
std::string AsciiFileName(std::string_view name) {
  std::string out;
  for (unsigned char c : name) out += c >= 0x20 && c < 0x7f && c != '"' && c != '\\' ? static_cast<char>(c) : '_';
  return out;
}

// RFC 5987 value for filename*=.
std::string PercentEncoded(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : name) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        std::strchr("!#$&+-.^_`|~", c) != nullptr) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::atomic<unsigned> download_counter{0};

void AnswerWithFile(httplib::Response& res, const FileAnswer& file, std::string_view user_agent) {
  std::ifstream in(file.path, std::ios::binary);
  if (!in) throw std::runtime_error("the file to send cannot be opened");
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("the file to send cannot be read");
  std::string filename = file.filename.empty() ? FileBaseName(file.path) : file.filename;
  std::string content_type = file.content_type.empty() ? std::string(ContentTypeForFile(filename)) : file.content_type;
  bool attachment = file.attachment || IsAndroid(user_agent);
  res.status = 200;
  res.set_header("Content-Disposition", std::string(attachment ? "attachment" : "inline") + "; filename=\"" +
                                            AsciiFileName(filename) + "\"; filename*=UTF-8''" + PercentEncoded(filename));
  res.set_header("Cache-Control", "no-store");
  res.set_header("Set-Cookie",
                 std::string(kDownloadCookie) + "=" + std::to_string(++download_counter) + "; Path=/; SameSite=Lax");
  res.set_content(bytes, content_type.c_str());
}

}  // namespace

std::string_view ContentTypeForFile(std::string_view filename) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".xls", "application/x-msexcel"},
      {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {".csv", "text/csv"},
      {".txt", "text/plain"},
      {".pdf", "application/pdf"},
      {".zip", "application/zip"},
      {".htm", "text/html"},
      {".html", "text/html"},
  };
  std::size_t dot = filename.rfind('.');
  if (dot != std::string_view::npos) {
    std::string ext(filename.substr(dot));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [extension, type] : kTypes) {
      if (ext == extension) return type;
    }
  }
  return "application/octet-stream";
}

bool IsAndroid(std::string_view user_agent) {
  std::string lower(user_agent);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("android") != std::string::npos;
}

class Server::Http : public httplib::Server {
 public:
  explicit Http(web::Server& owner) : owner_(owner) {
    const ServerOptions& options = owner_.options_;
    int pool = std::max(1, options.thread_pool_size);
    new_task_queue = [pool] { return new httplib::ThreadPool(static_cast<std::size_t>(pool)); };
    set_keep_alive_max_count(options.keep_alive_max_count);
    set_tcp_nodelay(true);
    // The library's default adds SO_REUSEPORT, which lets a second server
    // share a port that is in use instead of failing to start.
    set_socket_options([](socket_t sock) {
      int yes = 1;
      ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    set_payload_max_length(options.max_request_body);
    set_default_headers({{"X-Content-Type-Options", "nosniff"},
                         {"X-Frame-Options", "DENY"},
                         {"Referrer-Policy", "same-origin"}});

    Get("/", [this](const httplib::Request& req, httplib::Response& res) { HandlePage(req, res); });
    Post(std::string(kEventPath),
         [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
           HandleEvent(req, res, reader);
         });
    Get(std::string(kStyleSheetPath), [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Cache-Control", "public, max-age=86400");
      res.set_content(std::string(StyleSheet()), "text/css; charset=utf-8");
    });
    Get(std::string(kScriptPath), [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Cache-Control", "public, max-age=86400");
      res.set_content(std::string(Script()), "text/javascript; charset=utf-8");
    });
    // Whatever escapes a handler is logged here and answered without any
    // detail: messages of the database or the system stay on the server.
    set_exception_handler([this](const httplib::Request& req, httplib::Response& res, std::exception_ptr error) {
      std::string what = "unknown exception";
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        what = e.what();
      } catch (...) {
      }
      spdlog::error("{} {}: {}", req.method, req.path, what);
      res.status = 500;
      res.set_header("Cache-Control", "no-store");
      res.set_content(MessageDocument("Error", "The request could not be completed. Please try again.", true),
                      std::string(kHtmlType).c_str());
    });
    set_error_handler([](const httplib::Request&, httplib::Response& res) {
      if (!res.body.empty()) return;
      res.set_content(MessageDocument("Error", std::to_string(res.status), true), std::string(kHtmlType).c_str());
    });
  }

  bool RaiseBacklog(int backlog) { return ::listen(svr_sock_, backlog) == 0; }

 private:
  std::shared_ptr<Session> FindSession(const httplib::Request& req) {
    std::string id = CookieValue(req, kSessionCookie);
    return id.empty() ? nullptr : owner_.sessions_.Find(id);
  }

  std::shared_ptr<Session> CreateSession(const httplib::Request& req) {
    auto app = std::make_unique<WebApplication>(SessionList::NewSecret(), owner_.main_page_);
    app->set_client(req.remote_addr, req.get_header_value("User-Agent"));
    if (owner_.on_new_session_) {
      CurrentApplicationScope scope(app.get());
      owner_.on_new_session_(*app);
    }
    auto session = owner_.sessions_.Add(std::move(app));
    spdlog::info("session started for {}", req.remote_addr);
    return session;
  }

  void HandlePage(const httplib::Request& req, httplib::Response& res) {
    std::shared_ptr<Session> session = FindSession(req);
    bool new_session = false;
    if (!session) {
      session = CreateSession(req);
      new_session = true;
    }
    std::lock_guard lock(session->mutex);
    WebApplication& app = *session->application;
    if (app.terminated()) {
      // The ended session shows its message once; the next request starts anew.
      res.set_content(MessageDocument(owner_.options_.title, app.terminate_message(), false),
                      std::string(kHtmlType).c_str());
      SetPageHeaders(res);
      ClearSessionCookie(res);
      owner_.sessions_.Remove(*session);
      return;
    }
    app.set_client(req.remote_addr, req.get_header_value("User-Agent"));
    CurrentApplicationScope scope(&app);
    res.set_content(app.RenderPage(owner_.options_.title), std::string(kHtmlType).c_str());
    SetPageHeaders(res);
    if (new_session) SetSessionCookie(res, session->id);
    owner_.sessions_.Touch(*session);
  }

  void HandleEvent(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
    std::string body;
    if (!req.is_multipart_form_data()) {
      reader([&](const char* data, std::size_t size) {
        body.append(data, size);
        return true;
      });
    }
    std::shared_ptr<Session> session = FindSession(req);
    if (!session) {
      RedirectToPage(res);
      return;
    }
    std::lock_guard lock(session->mutex);
    WebApplication& app = *session->application;
    if (app.terminated()) {
      RedirectToPage(res);
      return;
    }
    app.set_client(req.remote_addr, req.get_header_value("User-Agent"));
    EventOutcome outcome;
    {
      CurrentApplicationScope scope(&app);
      outcome = app.HandleEvent(FormValues::Parse(body));
    }
    if (outcome == EventOutcome::kTerminated) {
      spdlog::info("session ended by its user at {}", req.remote_addr);
    } else if (app.TakeRenewRequest()) {
      app.set_token(SessionList::NewSecret());
      SetSessionCookie(res, owner_.sessions_.Renew(*session));
    }
    owner_.sessions_.Touch(*session);
    if (outcome == EventOutcome::kSendFile) {
      AnswerWithFile(res, *app.TakeFileAnswer(), app.user_agent());
    } else {
      RedirectToPage(res);
    }
  }

  web::Server& owner_;
};

Server::Server(ServerOptions options, PageFactory main_page, NewSessionHook on_new_session)
    : options_(std::move(options)),
      main_page_(std::move(main_page)),
      on_new_session_(std::move(on_new_session)),
      sessions_(options_.session_timeout),
      http_(std::make_unique<Http>(*this)) {}

Server::~Server() {
  Stop();
  std::unique_lock lock(sweep_mutex_);
  sweep_wake_.wait(lock, [this] { return !running_; });
}

int Server::Bind() {
  errno = 0;
  int port = options_.port;
  if (port == 0) {
    port = http_->bind_to_any_port(options_.bind_address);
  } else if (!http_->bind_to_port(options_.bind_address, port)) {
    port = -1;
  }
  if (port < 0) {
    std::string reason = errno != 0 ? std::string(": ") + std::strerror(errno) : std::string{};
    throw std::runtime_error("Cannot listen on " + options_.bind_address + ":" + std::to_string(options_.port) + reason);
  }
  port_ = port;
  if (!http_->RaiseBacklog(options_.listen_backlog)) spdlog::warn("the listen backlog could not be raised");
  return port_;
}

void Server::Run() {
  {
    std::lock_guard lock(sweep_mutex_);
    if (stopping_) return;
    running_ = true;
  }
  std::thread sweeper([this] { Sweeper(); });
  http_->listen_after_bind();
  {
    std::lock_guard lock(sweep_mutex_);
    stopping_ = true;
  }
  sweep_wake_.notify_all();
  sweeper.join();
  {
    std::lock_guard lock(sweep_mutex_);
    running_ = false;
  }
  sweep_wake_.notify_all();
}

void Server::Stop() {
  {
    std::lock_guard lock(sweep_mutex_);
    stopping_ = true;
    if (!running_) return;
  }
  sweep_wake_.notify_all();
  // Run() may not have reached the listening loop yet: wait until it has (or
  // has given up) so the stop is not lost.
  for (;;) {
    if (http_->is_running()) {
      http_->stop();
      return;
    }
    {
      std::lock_guard lock(sweep_mutex_);
      if (!running_) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool Server::is_running() const { return http_->is_running(); }

void Server::Sweeper() {
  auto interval = std::clamp<std::chrono::milliseconds>(options_.session_timeout / 2, std::chrono::seconds(1),
                                                        std::chrono::seconds(60));
  std::unique_lock lock(sweep_mutex_);
  while (!stopping_) {
    sweep_wake_.wait_for(lock, interval, [this] { return stopping_; });
    if (stopping_) break;
    lock.unlock();
    std::size_t removed = sessions_.Sweep();
    if (removed > 0) spdlog::info("{} idle session(s) ended", removed);
    lock.lock();
  }
}

}  // namespace web
