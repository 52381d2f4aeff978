#pragma once
// For tests that read the shared corpus: without it they are skipped on a
// developer's machine, but fail under CI (CI=true), where it must be there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

inline bool RunningUnderCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

// Ends the test: failed under CI, else skipped.
#define WR_CORPUS_MISSING(what)                                                  \
  do {                                                                           \
    if (RunningUnderCi()) GTEST_FAIL() << "the corpus is missing under CI: " << (what); \
    GTEST_SKIP() << "no corpus: " << (what);                                     \
  } while (0)
