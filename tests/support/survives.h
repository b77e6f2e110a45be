#pragma once
// Input that used to crash the process is tried in a fresh copy of the test
// executable (gtest's death-test machinery, re-run style): the test fails
// when that copy dies by a signal, as well as when the check returns false.
//
//   EXPECT_SURVIVES([&] { ...; return everythingAsExpected; });
//
// The check runs in the child only, so it reports with its return value and
// its own lines on stderr (shown when it fails), not with EXPECT_*.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#define EXPECT_SURVIVES(check)                                                                                         \
    do {                                                                                                               \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                                                \
        EXPECT_EXIT(                                                                                                   \
            {                                                                                                          \
                const bool survivedOk = (check)();                                                                     \
                std::fflush(nullptr);                                                                                  \
                std::_Exit(survivedOk ? 0 : 1);                                                                        \
            },                                                                                                         \
            ::testing::ExitedWithCode(0), "");                                                                         \
    } while (0)
