/*
 * Forces the loopback address and port 0, so the system picks a free port, binds before the thread
 * starts so that port() is final once construction ends, and on destruction stops the server
 * before joining its thread.
 */
#pragma once
// Runs a web::Server on a free loopback port for the length of a test.
#include <memory>
#include <thread>

#include "web/server.h"

namespace web::testing {

class TestServer {
 public:
  TestServer(ServerOptions options, PageFactory main_page, NewSessionHook on_new_session = {}) {
    options.bind_address = "127.0.0.1";
    options.port = 0;
    options.worker_threads = 8;
    server_ = std::make_unique<Server>(std::move(options), std::move(main_page), std::move(on_new_session));
    port_ = server_->Bind();
    // Started last, since the thread uses server_ as soon as it runs.
    thread_ = std::thread([this] { server_->Run(); });
  }
  ~TestServer() {
    server_->Stop();
    thread_.join();
  }
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  int port() const { return port_; }
  Server& server() { return *server_; }

 private:
  std::unique_ptr<Server> server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace web::testing
