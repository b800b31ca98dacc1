// Stand-in until the decoder lands: understands nothing.
#include "system/image_decode.h"
namespace tarvik {
bool DecodeImage(const ByteSet&, int, int, DecodedImage&) { return false; }
bool ZlibInflate(const std::uint8_t*, std::size_t, std::size_t, std::vector<std::uint8_t>&) { return false; }
}  // namespace tarvik
