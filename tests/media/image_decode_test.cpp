/*
 * Encodes small test pictures to PNG and JPEG in memory and checks what decodeImage makes of them,
 * first whole and then damaged. Good bytes must give back the size and the pixels, exactly for PNG
 * and closely for JPEG. The bad inputs are mostly good encodings cut short or patched, and each
 * must yield no image plus a reason containing an expected phrase. The last checks tighten one
 * limit at a time against a good PNG.
 */
#include "engine/media/image_decode.h"

#include <gtest/gtest.h>

#include "media/media_fixtures.h"

namespace {

using sl::media::decodeImage;

std::span<const uint8_t> span(const std::vector<uint8_t>& v) { return {v.data(), v.size()}; }

TEST(ImageDecode, ReadsPngAndJpegBytesWhateverTheirName) {
  const auto pic = testmedia::solid(20, 12, 10, 200, 30);
  const auto png = sl::media::encodePng(pic);
  const auto jpg = sl::media::encodeJpeg(pic);
  ASSERT_FALSE(png.empty());
  ASSERT_FALSE(jpg.empty());
  auto a = decodeImage(span(png));
  auto b = decodeImage(span(jpg));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->width, 20);
  EXPECT_EQ(a->height, 12);
  EXPECT_EQ(a->rgba, pic.rgba);  // lossless
  EXPECT_EQ(b->width, 20);
  EXPECT_EQ(b->height, 12);
  // Row 5, column 15 lies outside the lighter corner, which covers x below 5 and y below 3, so the
  // plain green of 200 is expected.
  EXPECT_NEAR(b->rgba[(5 * 20 + 15) * 4 + 1], 200, 12);  // green, within JPEG's loss
  int w = 0, h = 0;
  EXPECT_TRUE(sl::media::imageHeaderSize(span(jpg), w, h));
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 12);
}

TEST(ImageDecode, OutsideBytesThatAreNoGoodImageReadAsMissing) {
  const auto png = sl::media::encodePng(testmedia::solid(16, 16, 1, 2, 3));
  const auto jpg = sl::media::encodeJpeg(testmedia::solid(16, 16, 1, 2, 3));
  // Patches width and height as big-endian numbers. The 8 signature bytes, 4 of chunk length and 4
  // of chunk type put the width at byte 16 and the height at byte 20. The header's checksum is
  // left as it was.
  auto withSize = [&](uint32_t w, uint32_t h) {
    auto b = png;
    for (int i = 0; i < 4; ++i) {
      b[16 + i] = static_cast<uint8_t>(w >> (24 - 8 * i));
      b[20 + i] = static_cast<uint8_t>(h >> (24 - 8 * i));
    }
    return b;
  };
  // A chunk after the header that claims almost 2 GB: the decoder would
  // checksum past the end of the bytes for minutes.
  std::vector<uint8_t> hugeChunk(png.begin(), png.begin() + 33);
  // The length field 0x7ffffff0 claims 2147483632 bytes, yet only four follow the chunk type.
  const uint8_t kChunk[] = {0x7f, 0xff, 0xff, 0xf0, 't', 'E', 'X', 't', 'a', 'b', 'c', 'd'};
  hugeChunk.insert(hugeChunk.end(), std::begin(kChunk), std::end(kChunk));
  std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
  std::vector<uint8_t> text(std::begin("<html>not found</html>"), std::end("<html>not found</html>"));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  std::vector<Case> cases = {
      {"empty", {}, "no bytes"},
      {"html error page", text, "neither PNG nor JPEG"},
      {"another format", gif, "neither PNG nor JPEG"},
      {"png signature only", std::vector<uint8_t>(png.begin(), png.begin() + 8), "damaged"},
      {"huge claimed size", withSize(100000, 100000), "out of bounds"},
      {"zero size", withSize(0, 16), "out of bounds"},
      {"lying size", withSize(17, 16), "decoder"},
      {"truncated png", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2), "cut short"},
      {"chunk longer than the bytes", hugeChunk, "cut short"},
      {"jpeg without a frame header", std::vector<uint8_t>(jpg.begin(), jpg.begin() + 4), "damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    EXPECT_FALSE(decodeImage(span(c.bytes), &why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
  sl::media::ImageLimits small;
  small.maxBytes = png.size() - 1;
  std::string why;
  EXPECT_FALSE(decodeImage(span(png), &why, small));
  EXPECT_NE(why.find("larger than"), std::string::npos);
  // Resets the byte limit, so that only the side limit, 15 against 16 pixels, can refuse the
  // picture.
  small = {};
  small.maxSide = 15;
  EXPECT_FALSE(decodeImage(span(png), &why, small));
}

}  // namespace
