// Picture headers as files give them: sizes read from each format's header, and headers whose
// size is no picture's refused, whatever numbers they hold.
#include "host/automation/server.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace fenqar::host::automation::detail {
namespace {

void put_le32(std::string& d, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        d[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A BMP file header with a 40-byte information header, as the painter's pictures have.
std::string bmp(uint32_t width, uint32_t height) {
    std::string d(66, '\0');
    d[0] = 'B';
    d[1] = 'M';
    put_le32(d, 14, 40);
    put_le32(d, 18, width);
    put_le32(d, 22, height);
    return d;
}

TEST(AutomationImage, BmpSizesFromTheirHeaders) {
    const struct {
        uint32_t width, height;
        int expected_height; // 0: refused
    } cases[] = {
        {10, 20, 20},         {10, static_cast<uint32_t>(-20), 20}, // rows stored top down
        {10, 0x80000000u, 0}, // -2^31: no size, and no overflow reading it
        {10, 0x7FFFFFFFu, 0}, {0x80000000u, 20, 0},
        {0, 20, 0},           {65535, 65535, 65535},
        {65536, 20, 0},
    };
    for (const auto& c : cases) {
        Image image;
        std::string why;
        const bool read = image_from_bytes(bmp(c.width, c.height), image, why);
        EXPECT_EQ(read, c.expected_height > 0) << c.width << " x " << c.height;
        if (read) {
            EXPECT_EQ(image.extension, "bmp");
            EXPECT_EQ(image.width, static_cast<int>(c.width));
            EXPECT_EQ(image.height, c.expected_height);
        } else {
            EXPECT_EQ(why, "the picture's size cannot be read");
        }
    }
}

} // namespace
} // namespace fenqar::host::automation::detail
