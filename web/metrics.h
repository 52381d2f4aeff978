#pragma once
// The server's metrics: counters, gauges and histograms kept in relaxed
// atomics, so that counting costs a request no lock, and written out in
// Prometheus's text exposition format when scraped. Names carry the
// weekly_report_ prefix, values are in base units (seconds, bytes) and
// counters end in _total.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace web {

class Counter {
 public:
  void Add(std::uint64_t n = 1) { value_.fetch_add(n, std::memory_order_relaxed); }
  std::uint64_t value() const { return value_.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::uint64_t> value_{0};
};

class Gauge {
 public:
  void Add(std::int64_t n) { value_.fetch_add(n, std::memory_order_relaxed); }
  void Set(std::int64_t n) { value_.store(n, std::memory_order_relaxed); }
  std::int64_t value() const { return value_.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::int64_t> value_{0};
};

// Buckets fixed at construction; `bounds` must outlive it and rise.
class Histogram {
 public:
  static constexpr std::size_t kMaxBuckets = 24;

  explicit Histogram(std::span<const double> bounds);
  void Observe(double value);

  std::span<const double> bounds() const { return bounds_; }
  // Observations up to bounds()[i] alone (not cumulative); the last one
  // (index bounds().size()) holds those above every bound.
  std::uint64_t bucket(std::size_t i) const { return buckets_[i].load(std::memory_order_relaxed); }
  std::uint64_t count() const { return count_.value(); }
  double sum() const;

 private:
  std::span<const double> bounds_;
  std::array<std::atomic<std::uint64_t>, kMaxBuckets + 1> buckets_{};
  Counter count_;
  // The sum in millionths, so that it can be one atomic integer.
  Counter sum_micro_;
};

// Seconds, from half a millisecond to ten seconds.
std::span<const double> LatencyBuckets();
// Bytes, from 4 KiB to 256 MiB.
std::span<const double> SizeBuckets();

// The text a scrape answers with, one metric family after another.
class MetricsText {
 public:
  // Starts a family; `type` is "counter", "gauge" or "histogram".
  void Family(std::string_view name, std::string_view type, std::string_view help);
  // One sample; `labels` is "" or the text between the braces, such as
  // route="page",code="200".
  void Sample(std::string_view name, std::string_view labels, double value);
  void Sample(std::string_view name, std::string_view labels, std::uint64_t value);
  // The _bucket, _sum and _count samples of a histogram family `name`.
  void Samples(std::string_view name, std::string_view labels, const Histogram& histogram);

  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// What the pages layer counts of its exports; the export code adds to it.
struct ExportMetrics {
  Gauge running;
  Gauge queued;
  Counter refused;
  Histogram bytes{SizeBuckets()};
  Histogram seconds{LatencyBuckets()};

  void Write(MetricsText& out) const;
};

// The routes requests are counted under.
enum class RouteKind : std::size_t { kPage, kEvent, kStatic, kHealth, kMetrics, kBench, kOther, kCount };
std::string_view RouteName(RouteKind route);

// The requests of each route: a count per status code and a latency histogram.
class RequestMetrics {
 public:
  RequestMetrics();
  void Record(RouteKind route, unsigned status, double seconds);
  void Write(MetricsText& out) const;
  // Requests counted over every route.
  std::uint64_t total() const;

 private:
  static constexpr unsigned kCodes = 600;
  struct Route {
    Route() : latency(LatencyBuckets()) {}
    std::array<Counter, kCodes> by_code;
    Histogram latency;
  };
  std::array<Route, static_cast<std::size_t>(RouteKind::kCount)> routes_;
};

// Why a request was answered "busy" before any page work.
enum class RefusalKind : std::size_t { kWorkersFull, kSessionQueueFull, kCount };

struct Metrics {
  RequestMetrics requests;
  std::array<Counter, static_cast<std::size_t>(RefusalKind::kCount)> refusals;
  ExportMetrics exports;
};

// Resident memory of this process, in bytes (0 when it cannot be read).
std::uint64_t ResidentMemoryBytes();

}  // namespace web
