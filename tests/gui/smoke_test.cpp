/*
 * Checks that the tests run with a screen of nonzero width.
 */
#include <gtest/gtest.h>
#include <windows.h>
TEST(Smoke, Screen) { EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0); }
