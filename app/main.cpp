// weekly-report: the web application's server. Until the web layer lands it
// only answers GET /health.
#include <httplib.h>

#include <CLI/CLI.hpp>
#include <cstdio>

int main(int argc, char** argv) {
  CLI::App cli{"weekly-report: the team's weekly task report server"};
  int port = 86;
  cli.add_option("--port", port, "TCP port of the HTTP listener");
  CLI11_PARSE(cli, argc, argv);
  httplib::Server server;
  server.Get("/health", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok\n", "text/plain"); });
  if (!server.listen("0.0.0.0", port)) {
    std::fprintf(stderr, "Error: cannot listen on port %d\n", port);
    return 1;
  }
  return 0;
}
