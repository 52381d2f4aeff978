#pragma once
// Date-time texts written to the database, from the local clock.
#include <chrono>
#include <functional>
#include <string>

namespace app {

using TimePoint = std::chrono::system_clock::time_point;
// Where "now" comes from; tests give a fixed clock.
using Clock = std::function<TimePoint()>;
Clock SystemClock();

// "yyyy-MM-dd HH:nn:ss": posting and login times.
std::string LocalTimeText(TimePoint time);
// "yyyy-MM-dd hh:mm:ss " (ends with a blank): account creation times.
std::string CreationTimeText(TimePoint time);

}  // namespace app
