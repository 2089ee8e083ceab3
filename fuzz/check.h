#pragma once
// A failed property names itself before the target aborts, so that a finding explains itself.

#include <cstdio>
#include <cstdlib>

#define TOLVEK_FUZZ_CHECK(condition)                                                     \
    do {                                                                                 \
        if (!(condition)) {                                                              \
            std::fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                \
        }                                                                                \
    } while (false)
