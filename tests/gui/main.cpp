/*
 * Runs the GoogleTest suite, with testsupport::g_pump set to tarvik::DoEvents before the first
 * test.
 */
#include <gtest/gtest.h>

#include "support/gui_driver.h"
#include "system/runtime.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testsupport::g_pump = tarvik::DoEvents;
  return RUN_ALL_TESTS();
}
