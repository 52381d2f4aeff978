/*
 * Counts requests and exports as they happen and turns the counts into Prometheus text for a
 * scrape. Record and Observe only add to atomics, so threads may call them at once while another
 * is writing the text. The writing goes through MetricsText, which appends to one string: Family
 * puts down a heading and the Sample calls after it add the lines, so samples must follow their
 * own family's heading. Histogram buckets are counted apart and added up only in Samples.
 */
#include "web/metrics.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace web {
namespace {

// Must rise, because Observe does a binary search, and must not exceed kMaxBuckets, or the
// constructor drops the tail.
constexpr std::array kLatencyBounds = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                       0.1,    0.25,  0.5,    1.0,   2.5,  5.0,   10.0};
constexpr std::array kSizeBounds = {4096.0,     16384.0,     65536.0,     262144.0,
                                    1048576.0,  4194304.0,   16777216.0,  67108864.0, 268435456.0};
// In the order of RouteKind, whose value is the index here. A kind added to the enum without a
// name still compiles: the names after it shift and the last one is empty.
constexpr std::array<std::string_view, static_cast<std::size_t>(RouteKind::kCount)> kRouteNames = {
    "page", "event", "static", "health", "metrics", "bench", "other"};

// Infinity is spelled out because fmt would print "inf", while Prometheus writes the last bucket's
// bound as "+Inf".
std::string Number(double value) {
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  return fmt::format("{}", value);
}

// With route="page" and le="0.005" this gives route="page",le="0.005"; without labels there must
// be no leading comma.
std::string Joined(std::string_view labels, std::string_view more) {
  if (labels.empty()) return std::string(more);
  return std::string(labels) + "," + std::string(more);
}

}  // namespace

// Cutting the bounds to kMaxBuckets keeps the overflow index, bounds_.size(), inside buckets_,
// which has one place more than that.
Histogram::Histogram(std::span<const double> bounds)
    : bounds_(bounds.first(std::min(bounds.size(), kMaxBuckets))) {}

// The first bound not below the value picks the bucket, so a value equal to a bound counts under
// it, as "le" demands. With the latency bounds 0.003 goes to index 3 (0.005) and 12 to index 14,
// the overflow. The sum is rounded to the nearest millionth, 0.0025 adding 2500; a zero or
// negative value is counted but adds nothing to it.
void Histogram::Observe(double value) {
  auto at = std::lower_bound(bounds_.begin(), bounds_.end(), value);
  buckets_[static_cast<std::size_t>(at - bounds_.begin())].fetch_add(1, std::memory_order_relaxed);
  count_.Add();
  sum_micro_.Add(value > 0 ? static_cast<std::uint64_t>(value * 1e6 + 0.5) : 0);
}

double Histogram::sum() const { return static_cast<double>(sum_micro_.value()) / 1e6; }

std::span<const double> LatencyBuckets() { return kLatencyBounds; }
std::span<const double> SizeBuckets() { return kSizeBounds; }

void MetricsText::Family(std::string_view name, std::string_view type, std::string_view help) {
  fmt::format_to(std::back_inserter(text_), "# HELP {} {}\n# TYPE {} {}\n", name, help, name, type);
}

void MetricsText::Sample(std::string_view name, std::string_view labels, double value) {
  if (labels.empty()) {
    fmt::format_to(std::back_inserter(text_), "{} {}\n", name, Number(value));
  } else {
    // Doubled braces print one literal brace. The labels go in as they are, so a caller must
    // already have escaped quotes and backslashes in their values.
    fmt::format_to(std::back_inserter(text_), "{}{{{}}} {}\n", name, labels, Number(value));
  }
}

// Counts stay whole numbers: passed through a double, those above 2^53 could lose their last
// digits.
void MetricsText::Sample(std::string_view name, std::string_view labels, std::uint64_t value) {
  if (labels.empty()) {
    fmt::format_to(std::back_inserter(text_), "{} {}\n", name, value);
  } else {
    fmt::format_to(std::back_inserter(text_), "{}{{{}}} {}\n", name, labels, value);
  }
}

// Prometheus wants each bucket to include all smaller ones, so the separate counts are added up on
// the way: 2, 0, 3 come out as 2, 2, 5. The round past the last bound takes the overflow bucket
// and labels it "+Inf".
void MetricsText::Samples(std::string_view name, std::string_view labels, const Histogram& histogram) {
  const std::string bucket = std::string(name) + "_bucket";
  std::uint64_t cumulative = 0;
  for (std::size_t i = 0; i <= histogram.bounds().size(); ++i) {
    cumulative += histogram.bucket(i);
    double bound = i < histogram.bounds().size() ? histogram.bounds()[i] : INFINITY;
    Sample(bucket, Joined(labels, "le=\"" + Number(bound) + "\""), cumulative);
  }
  Sample(std::string(name) + "_sum", labels, histogram.sum());
  Sample(std::string(name) + "_count", labels, histogram.count());
}

void ExportMetrics::Write(MetricsText& out) const {
  out.Family("weekly_report_exports_running", "gauge", "Exports being written now.");
  // A Gauge's signed value would fit both Sample overloads equally well, so the cast is needed to
  // choose one.
  out.Sample("weekly_report_exports_running", "", static_cast<double>(running.value()));
  out.Family("weekly_report_exports_queued", "gauge", "Exports waiting for their turn.");
  out.Sample("weekly_report_exports_queued", "", static_cast<double>(queued.value()));
  out.Family("weekly_report_exports_refused_total", "counter", "Exports refused for lack of room.");
  out.Sample("weekly_report_exports_refused_total", "", refused.value());
  out.Family("weekly_report_export_size_bytes", "histogram", "Size of the written workbooks.");
  out.Samples("weekly_report_export_size_bytes", "", bytes);
  out.Family("weekly_report_export_duration_seconds", "histogram", "Time to write a workbook.");
  out.Samples("weekly_report_export_duration_seconds", "", seconds);
}

std::string_view RouteName(RouteKind route) { return kRouteNames[static_cast<std::size_t>(route)]; }

RequestMetrics::RequestMetrics() = default;

void RequestMetrics::Record(RouteKind route, unsigned status, double seconds) {
  Route& counted = routes_[static_cast<std::size_t>(route)];
  // Codes of 600 and above share the last place, so 700 is reported as 599 instead of indexing
  // past the array.
  counted.by_code[std::min(status, kCodes - 1)].Add();
  counted.latency.Observe(seconds);
}

// Record observes exactly one latency per request, so the histogram counts give the total without
// walking every status code.
std::uint64_t RequestMetrics::total() const {
  std::uint64_t sum = 0;
  for (const Route& route : routes_) sum += route.latency.count();
  return sum;
}

void RequestMetrics::Write(MetricsText& out) const {
  out.Family("weekly_report_http_requests_total", "counter", "Requests answered, by route and status code.");
  for (std::size_t r = 0; r < routes_.size(); ++r) {
    for (unsigned code = 0; code < kCodes; ++code) {
      std::uint64_t count = routes_[r].by_code[code].value();
      // Without this, 7 routes of 600 codes would print 4200 lines at each scrape. A series
      // therefore first appears with its first request.
      if (count == 0) continue;
      out.Sample("weekly_report_http_requests_total",
                 fmt::format("route=\"{}\",code=\"{}\"", kRouteNames[r], code), count);
    }
  }
  out.Family("weekly_report_http_request_duration_seconds", "histogram",
             "Time from a request's arrival to its answer being handed to the connection.");
  for (std::size_t r = 0; r < routes_.size(); ++r) {
    if (routes_[r].latency.count() == 0) continue;
    out.Samples("weekly_report_http_request_duration_seconds", fmt::format("route=\"{}\"", kRouteNames[r]),
                routes_[r].latency);
  }
}

std::uint64_t ResidentMemoryBytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages_total = 0;
  std::uint64_t pages_resident = 0;
  // The first two fields of statm are the total and the resident size, both in pages: 2560
  // resident pages of 4096 bytes make 10485760.
  if (!(statm >> pages_total >> pages_resident)) return 0;
  return pages_resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace web
