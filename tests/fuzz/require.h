// How a fuzz target stops on a broken rule: one line "broken: WHAT" on standard error, then an
// abort, which libFuzzer takes for a crash and keeps the input of.
#ifndef QUIB_TESTS_FUZZ_REQUIRE_H_
#define QUIB_TESTS_FUZZ_REQUIRE_H_

#include <cstdio>
#include <cstdlib>

// Stops the run as above unless condition holds.
inline void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

#endif  // QUIB_TESTS_FUZZ_REQUIRE_H_
