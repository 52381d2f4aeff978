/*
 * Answers scrapes and measures the answers of other requests. Serve checks the client's address on
 * the calling thread and leaves building the text to the worker pool, where Text joins the
 * request, server and export families and then those of the optional extra writer. Separately,
 * Metered wraps a responder so that sending an answer records its route, status and duration
 * before passing it on. Metrics, sessions, listener and pool are held by reference and must
 * outlive the route and its queued jobs.
 */
#include "web/metrics_route.h"

#include <chrono>

#include "web/responses.h"

namespace web {
namespace {

// Replaces the type of a plain text answer, since Prometheus chooses its parser by the content
// type.
constexpr std::string_view kExpositionType = "text/plain; version=0.0.4; charset=utf-8";

// The clock starts at construction, so a request should be wrapped as it arrives. The time ends
// when the answer is handed on, not when the client has taken it, and a request dropped without
// Send is not counted at all.
class MeteredResponder : public Responder {
 public:
  MeteredResponder(std::shared_ptr<Responder> inner, RequestMetrics& requests, RouteKind route)
      : inner_(std::move(inner)), requests_(requests), route_(route), start_(std::chrono::steady_clock::now()) {}

  void Send(HttpResponse response) override {
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
    // Recorded first, because the move below gives the response away.
    requests_.Record(route_, response.result_int(), elapsed.count());
    inner_->Send(std::move(response));
  }

  void Send(HttpFileResponse response) override {
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
    requests_.Record(route_, response.result_int(), elapsed.count());
    inner_->Send(std::move(response));
  }

 private:
  std::shared_ptr<Responder> inner_;
  RequestMetrics& requests_;
  RouteKind route_;
  std::chrono::steady_clock::time_point start_;
};

void WriteGauge(MetricsText& out, std::string_view name, std::string_view help, double value) {
  out.Family(name, "gauge", help);
  out.Sample(name, "", value);
}

void WriteServer(MetricsText& out, const MetricsSources& sources) {
  out.Family("weekly_report_sessions", "gauge", "Live sessions, by whether their user has logged in.");
  // The two sizes come from separate calls, and sessions may change in between. With 5 anonymous
  // and then 4 in all, the subtraction below would wrap to a huge number, so it falls back to 0.
  std::size_t anonymous = sources.sessions.anonymous();
  std::size_t all = sources.sessions.size();
  out.Sample("weekly_report_sessions", "state=\"anonymous\"", static_cast<double>(anonymous));
  out.Sample("weekly_report_sessions", "state=\"logged_in\"", static_cast<double>(all > anonymous ? all - anonymous : 0));
  WriteGauge(out, "weekly_report_connections_open", "Open client connections.",
        static_cast<double>(sources.listener.caps().total()));
  out.Family("weekly_report_connections_refused_total", "counter", "Connections refused over the connection caps.");
  out.Sample("weekly_report_connections_refused_total", "", sources.listener.refused());
  // Pending is taken to include the running jobs: 7 pending with 4 running leaves 3 waiting. As
  // with the sessions, the readings may disagree for a moment, and then 0 is shown.
  std::size_t running = sources.pool.running();
  std::size_t pending = sources.pool.pending();
  WriteGauge(out, "weekly_report_workers_busy", "Workers running a job.", static_cast<double>(running));
  WriteGauge(out, "weekly_report_requests_queued", "Jobs waiting for a worker.",
        static_cast<double>(pending > running ? pending - running : 0));
  WriteGauge(out, "weekly_report_requests_queued_max", "Jobs that may wait or run at once.",
        static_cast<double>(sources.max_queued_requests));
  const auto& refusals = sources.metrics.refusals;
  out.Family("weekly_report_requests_refused_total", "counter", "Requests answered busy before any page work.");
  out.Sample("weekly_report_requests_refused_total", "reason=\"workers_full\"",
             refusals[static_cast<std::size_t>(RefusalKind::kWorkersFull)].value());
  out.Sample("weekly_report_requests_refused_total", "reason=\"session_queue_full\"",
             refusals[static_cast<std::size_t>(RefusalKind::kSessionQueueFull)].value());
  WriteGauge(out, "weekly_report_resident_memory_bytes", "Resident memory of the process.",
        static_cast<double>(ResidentMemoryBytes()));
}

}  // namespace

MetricsRoute::MetricsRoute(TrustedProxies clients, MetricsSources sources, WorkerPool& pool)
    : clients_(std::move(clients)), sources_(std::move(sources)), pool_(pool) {}

std::string MetricsRoute::Text() const {
  MetricsText out;
  sources_.metrics.requests.Write(out);
  WriteServer(out, sources_);
  sources_.metrics.exports.Write(out);
  // The writer may be left empty, and calling an empty std::function throws. It must bring family
  // names not used above, as a family may appear only once in a scrape.
  if (sources_.more) sources_.more(out);
  return out.text();
}

void MetricsRoute::Serve(const IncomingRequest& request, std::shared_ptr<Responder> responder) const {
  if (!clients_.Contains(request.client_address)) {
    return Send(*responder, PlainText(HttpStatus::forbidden, "forbidden\n"));
  }
  // The job outlives this call, so it holds its own share of the responder and nothing of the
  // request, which is only a reference here.
  auto job = [this, responder] {
    HttpResponse response = PlainText(HttpStatus::ok, Text());
    response.set(boost::beast::http::field::content_type, std::string(kExpositionType));
    Send(*responder, std::move(response));
  };
  // The job copied the responder rather than taking it, so the pointer is still good for a 503
  // when the pool takes no more work.
  if (!pool_.TryPost(std::move(job))) Send(*responder, PlainText(HttpStatus::service_unavailable, "unavailable\n"));
}

std::shared_ptr<Responder> Metered(std::shared_ptr<Responder> responder, RequestMetrics& requests, RouteKind route) {
  return std::make_shared<MeteredResponder>(std::move(responder), requests, route);
}

}  // namespace web
