// The stored descriptions of the transparency and snapshot windows: the slider's steps
// and ticks as written, and every event bound to a handler of the program.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "inspector/startup.h"
#include "system/description.h"
#include "system/runtime.h"

using namespace tarvik;

namespace {

WindowDescription Described(const char* resource) {
  const ByteSet bytes = LoadResourceBytes(resource);
  WindowDescription d;
  std::string error;
  EXPECT_FALSE(bytes.empty()) << resource;
  EXPECT_TRUE(ParseWindowDescription(std::string(bytes.begin(), bytes.end()), d, error)) << resource << " " << error;
  return d;
}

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

TEST(ViewerDescriptions, EveryEventIsBound) {
  int n = 0;
  const HandlerBinding* b = ProgramHandlers(n);
  std::set<std::string> bound;
  for (int i = 0; i < n; ++i) bound.insert(b[i].name);
  for (const char* resource : {"WIN_TRANSPARENCY", "WIN_SNAPSHOT"}) {
    const WindowDescription d = Described(resource);
    for (const auto& e : d.events) EXPECT_EQ(1u, bound.count(e.second)) << resource << ": " << e.second;
    for (const auto& c : d.controls)
      for (const auto& e : c.events) EXPECT_EQ(1u, bound.count(e.second)) << resource << ": " << e.second;
  }
  EXPECT_EQ(1u, bound.count("OnHandleMenuTransparency"));
  EXPECT_EQ(1u, bound.count("OnPreviewPicturePressed"));
}
