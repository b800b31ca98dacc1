// The stored description of the transparency window: the slider's steps and ticks as
// written.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "inspector/startup.h"
#include "system/description.h"
#include "system/runtime.h"
#include "support/descriptions.h"

using namespace tarvik;
using testsupport::Described;

namespace {

}  // namespace

TEST(ViewerDescriptions, SliderStepsAndTicks) {
  const WindowDescription d = Described("WIN_TRANSPARENCY");
  ASSERT_EQ(1u, d.controls.size());
  const ControlDescription& slider = d.controls[0];
  EXPECT_EQ(ControlKind::Slider, slider.kind);
  EXPECT_EQ(1, slider.lineStep);
  EXPECT_EQ(5, slider.pageStep);
  EXPECT_EQ(5, slider.tickEvery);
  // A slider described without them keeps the control's own steps and marks every unit.
  WindowDescription plain;
  std::string error;
  ASSERT_TRUE(ParseWindowDescription("window W\ncontrol s slider 0 0 10 10\n", plain, error)) << error;
  EXPECT_EQ(0, plain.controls[0].lineStep);
  EXPECT_EQ(0, plain.controls[0].pageStep);
  EXPECT_EQ(1, plain.controls[0].tickEvery);
}
