#pragma once
// Two halves of one job on two threads, for the large-sheet passes.

#include <exception>
#include <thread>
#include <utility>

namespace xls {

// Runs `on_helper` on a helper thread while `here` runs on the calling
// thread, and returns once both are done. An error of `here` is thrown as
// it is; otherwise an error of `on_helper` is thrown after the join.
template <typename OnHelper, typename Here>
void RunAlongside(OnHelper&& on_helper, Here&& here) {
  std::exception_ptr helper_error;
  {
    std::jthread helper([&] {
      try {
        std::forward<OnHelper>(on_helper)();
      } catch (...) {
        helper_error = std::current_exception();
      }
    });
    std::forward<Here>(here)();
  }
  if (helper_error) std::rethrow_exception(helper_error);
}

}  // namespace xls
