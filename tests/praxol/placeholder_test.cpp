/*
 * Passes whenever the test program builds and starts, asserting nothing itself.
 */
#include <gtest/gtest.h>
TEST(Praxol, Builds) {}
