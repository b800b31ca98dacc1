// The program's stored window descriptions, read as the runtime reads them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "system/description.h"
#include "system/runtime.h"

namespace testsupport {

inline tarvik::WindowDescription Described(const char* resource) {
  const tarvik::ByteSet bytes = tarvik::LoadResourceBytes(resource);
  tarvik::WindowDescription d;
  std::string error;
  EXPECT_FALSE(bytes.empty()) << resource;
  EXPECT_TRUE(tarvik::ParseWindowDescription(std::string(bytes.begin(), bytes.end()), d, error))
      << resource << " " << error;
  return d;
}

}  // namespace testsupport
