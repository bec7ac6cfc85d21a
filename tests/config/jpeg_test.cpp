/*
 * Tests readJpegSize, which is expected to return the frame's width and height, or nothing when
 * the bytes are not a JPEG, are cut short, are malformed, hold a zero size or start a scan before
 * any frame header. Cases are made from the fixture header in three ways: bytes are overwritten in
 * place, bytes are inserted ahead of the SOF marker at SOF_AT, or the header is truncated. A sweep
 * over every prefix shows exactly where a size becomes readable. A file test covers
 * readJpegSizeOfFile on a picture, on text, on a missing path and on a folder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/JpegInfo.h"
#include "jpeg_fixture.h"
#include "support/Fakes.h"
#include "support/TempFolder.h"

namespace kor {
namespace {

using Bytes = std::vector<std::uint8_t>;
using kor::testing::jpegHeader;

// Overwrites consecutive bytes from index at. Because vector::at throws std::out_of_range, a wrong
// offset fails loudly instead of writing past the end.
Bytes withBytes(Bytes bytes, std::size_t at, std::initializer_list<std::uint8_t> replace) {
    for (std::uint8_t b : replace) bytes.at(at++) = b;
    return bytes;
}

// Offset of the SOF marker's 0xFF in jpegHeader().
constexpr std::size_t SOF_AT = 30;

// One table row, where nullopt in size means the reader must report no size.
struct JpegCase {
    const char* name;
    Bytes bytes;
    std::optional<JpegSize> size;
};

std::vector<JpegCase> jpegCases() {
    const Bytes good = jpegHeader(700, 500);
    Bytes fill = good;
    // Every insert goes just ahead of the SOF marker, so the frame header must still be found
    // after the extra bytes.
    fill.insert(fill.begin() + SOF_AT, {0xFF, 0xFF});  // fill bytes before a marker
    Bytes restart = good;
    restart.insert(restart.begin() + SOF_AT, {0xFF, 0xD3});  // a marker without length
    Bytes sosFirst = good;
    // A scan marker with its own length field comes before any frame header, and the reader is
    // expected to stop with no size instead of looking past it.
    sosFirst.insert(sosFirst.begin() + SOF_AT, {0xFF, 0xDA, 0x00, 0x02});
    // Offset 4 is the APP0 length field: 0x0001 is smaller than the length field itself, and
    // 0xFFF0 runs past the data. SOF_AT + 2 is the frame length, shrunk to 7. The truncations stop
    // after the marker's 0xFF, inside the length field, or inside the frame.
    return {
        {"Baseline", good, JpegSize{700, 500}},
        {"Progressive", jpegHeader(1, 65535, 0xC2), JpegSize{1, 65535}},
        {"Lossless", jpegHeader(256, 3, 0xC3), JpegSize{256, 3}},
        {"ArithmeticSof15", jpegHeader(9, 8, 0xCF), JpegSize{9, 8}},
        {"FillBytes", fill, JpegSize{700, 500}},
        {"StandaloneMarker", restart, JpegSize{700, 500}},
        // JPG and DAC are not frame headers: skipped, then no SOF follows.
        {"JpgMarkerIsNotAFrame", jpegHeader(700, 500, 0xC8), std::nullopt},
        {"DacMarkerIsNotAFrame", jpegHeader(700, 500, 0xCC), std::nullopt},
        {"ScanBeforeFrame", sosFirst, std::nullopt},
        {"Empty", {}, std::nullopt},
        {"OnlySoi", {0xFF, 0xD8}, std::nullopt},
        {"NotJpeg", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, std::nullopt},
        {"SoiThenEoi", {0xFF, 0xD8, 0xFF, 0xD9}, std::nullopt},
        {"GarbageBetweenSegments", withBytes(good, SOF_AT, {0x00}), std::nullopt},
        {"ZeroHeight", jpegHeader(700, 0), std::nullopt},
        {"ZeroWidth", jpegHeader(0, 500), std::nullopt},
        {"LengthBelowTwo", withBytes(good, 4, {0x00, 0x01}), std::nullopt},
        {"LengthPastTheEnd", withBytes(good, 4, {0xFF, 0xF0}), std::nullopt},
        {"ShortFrameHeader", withBytes(good, SOF_AT + 2, {0x00, 0x07}), std::nullopt},
        {"TruncatedInFrame", Bytes(good.begin(), good.begin() + SOF_AT + 8), std::nullopt},
        {"TruncatedAtMarker", Bytes(good.begin(), good.begin() + SOF_AT + 1), std::nullopt},
        {"TruncatedInLength", Bytes(good.begin(), good.begin() + SOF_AT + 3), std::nullopt},
        {"AllFill", {0xFF, 0xD8, 0xFF, 0xFF, 0xFF}, std::nullopt},
    };
}

class JpegSizeTest : public ::testing::TestWithParam<JpegCase> {};

TEST_P(JpegSizeTest, ReadsSizeOrNothing) {
    const JpegCase& c = GetParam();
    // Comparing optionals checks presence first, and then the JpegSize values when both hold one.
    EXPECT_EQ(readJpegSize(c.bytes), c.size);
}

// The row name becomes the test name, so names must be unique valid identifiers.
std::string jpegName(const ::testing::TestParamInfo<JpegCase>& p) {
    return p.param.name;
}

INSTANTIATE_TEST_SUITE_P(Headers, JpegSizeTest, ::testing::ValuesIn(jpegCases()), jpegName);

TEST(JpegSizeTest, EveryPrefixOfAGoodHeaderIsSafe) {
    // Cut anywhere before the end of the frame header: nothing; from there on: the size.
    const Bytes good = jpegHeader(320, 240);
    for (std::size_t n = 0; n <= good.size(); ++n) {
        const Bytes prefix(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        const auto size = readJpegSize(prefix);
        // 30 + 2 + 0x11 = 49. The first 49 bytes are the marker plus the 17 bytes its length field
        // counts, and the bytes after that up to EOI are not needed.
        if (n < SOF_AT + 2 + 0x11) {  // marker, then a segment of 0x11 bytes
            EXPECT_EQ(size, std::nullopt) << n;
        } else {
            EXPECT_EQ(size, (JpegSize{320, 240})) << n;
        }
    }
}

TEST(JpegSizeTest, ReadsFiles) {
    kor::test::TempFolder folder;
    // asText builds the string from the byte range rather than as a C string, so the zero bytes in
    // the header are kept.
    const auto jpeg = folder.write("main_mask.jpg", kor::testing::asText(jpegHeader(640, 480)));
    const auto text = folder.write("notes.jpg", "not a picture");
    EXPECT_EQ(readJpegSizeOfFile(jpeg), (JpegSize{640, 480}));
    EXPECT_EQ(readJpegSizeOfFile(text), std::nullopt);
    // Both a missing path and a folder must give nullopt rather than an error.
    EXPECT_EQ(readJpegSizeOfFile(folder.path() / "missing.jpg"), std::nullopt);
    EXPECT_EQ(readJpegSizeOfFile(folder.path()), std::nullopt);  // a folder
}

}  // namespace
}  // namespace kor
