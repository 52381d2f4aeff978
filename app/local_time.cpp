/*
 * Turns clock times into local date-time text. Both public formats go through one helper and
 * differ only in the trailing blank.
 */
#include "app/local_time.h"

#include <ctime>

namespace app {
namespace {

std::string Format(TimePoint time, const char* pattern) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  // The longest text, 20 characters with its blank, fits along with the terminating NUL.
  char buffer[32];
  std::size_t length = std::strftime(buffer, sizeof buffer, pattern, &local);
  return std::string(buffer, length);
}

}  // namespace

Clock SystemClock() {
  return [] { return std::chrono::system_clock::now(); };
}

std::string LocalTimeText(TimePoint time) { return Format(time, "%Y-%m-%d %H:%M:%S"); }

std::string CreationTimeText(TimePoint time) { return Format(time, "%Y-%m-%d %H:%M:%S "); }

}  // namespace app
