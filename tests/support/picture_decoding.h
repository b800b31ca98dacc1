// A test fixture for decoding pictures: Windows' decoders need COM on the thread, as the
// runtime's user-interface thread has it.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <memory>

#include "system/image_decode.h"

namespace testsupport {

class PictureDecodingTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr))); }
  void TearDown() override {
    decoder_.reset();
    OleUninitialize();
  }
  bool Decode(const tarvik::ByteSet& bytes, int fitWidth, int fitHeight, tarvik::DecodedImage& out) {
    if (!decoder_) decoder_ = std::make_unique<tarvik::PictureDecoder>();
    return decoder_->Decode(bytes, fitWidth, fitHeight, out);
  }

 private:
  std::unique_ptr<tarvik::PictureDecoder> decoder_;
};

}  // namespace testsupport
