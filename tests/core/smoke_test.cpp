/*
 * Runs a single frame with one object present and expects the frame count to be one.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"

TEST(EngineSmoke, Boots) {
  sl::Engine e;
  e.create("a");
  e.frame(1.0 / 60);
  EXPECT_EQ(e.clock().frameCount(), 1u);
}
