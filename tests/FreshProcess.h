// Checks what holds when the process starts. A test program run whole has
// run other tests before this one, so the check runs in a new run of the
// test program that runs only the current test: gtest's "threadsafe" death
// test style starts the program again instead of forking this process.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <unistd.h>

// The statements run in the new process; their failures fail the test.
#define EXPECT_IN_FRESH_PROCESS(statements)                                                                            \
    do {                                                                                                               \
        const std::string previousStyle = GTEST_FLAG_GET(death_test_style);                                            \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                                                \
        EXPECT_EXIT(                                                                                                   \
            {                                                                                                          \
                statements;                                                                                            \
                fflush(stdout);                                                                                        \
                fflush(stderr);                                                                                        \
                _exit(::testing::Test::HasFailure() ? 1 : 0);                                                          \
            },                                                                                                         \
            ::testing::ExitedWithCode(0), "");                                                                         \
        GTEST_FLAG_SET(death_test_style, previousStyle);                                                               \
    } while (0)
