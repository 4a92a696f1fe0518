// What every fuzz target does on a wrong result: say which rule broke, then stop
// the process in a way that libFuzzer records as a crash with the input saved.
#ifndef MIRN_TESTS_FUZZ_CHECK_H
#define MIRN_TESTS_FUZZ_CHECK_H

#include <cstdio>

#define MIRN_FUZZ_CHECK(condition)                                                       \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::fflush(stderr);                                                               \
      __builtin_trap();                                                                  \
    }                                                                                    \
  } while (0)

#endif
