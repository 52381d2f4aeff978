#pragma once
// Bounds, in characters, of what the pages' boxes take. Every user's grid
// shows every task, so one task's texts must stay small; all of them lie far
// below the 32,767 characters a worksheet cell holds.
#include <cstddef>

namespace pages {

// A user name is shown in the status label and in every user's grid.
inline constexpr std::size_t kMaxUserName = 64;
// A password is only hashed: long pass phrases fit, but no more than a
// person types.
inline constexpr std::size_t kMaxPassword = 256;
// A project name is a one-line title.
inline constexpr std::size_t kMaxProjectName = 200;
// How a task was handled and what follows: a few paragraphs each.
inline constexpr std::size_t kMaxHandling = 2000;
inline constexpr std::size_t kMaxPlan = 2000;
// The time spent is a number of hours.
inline constexpr std::size_t kMaxTimeSpent = 32;
// Every other field (the grid's find box, check box markers, the event):
// ample for a search text.
inline constexpr std::size_t kMaxOtherField = 256;

}  // namespace pages
