// Picture files the server places: PNG, JPEG, BMP and GIF, told by their content and sized
// from their headers.
#include "host/automation/server.h"
#include "host/base/file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace fenqar::host::automation::detail {

namespace {

// Recognises a picture by its leading bytes and reads its size from the header without decoding
// any pixels. The byte readers do no bounds checks, so each caller tests the length first.
// image_from_bytes() picks the format, refuses sizes outside 1 to 65535, and fills the Image only
// on success; read_image() loads a file and passes it through the same path.
uint32_t be16(const std::string& d, size_t at) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(d[at])) << 8) |
           static_cast<unsigned char>(d[at + 1]);
}
uint32_t be32(const std::string& d, size_t at) {
    return (be16(d, at) << 16) | be16(d, at + 2);
}
uint32_t le16(const std::string& d, size_t at) {
    return static_cast<unsigned char>(d[at]) |
           (static_cast<uint32_t>(static_cast<unsigned char>(d[at + 1])) << 8);
}
uint32_t le32(const std::string& d, size_t at) {
    return le16(d, at) | (le16(d, at + 2) << 16);
}

bool jpeg_size(const std::string& d, int& w, int& h) {
    size_t i = 2;
    // The furthest byte read below is i + 8, which this bound covers.
    while (i + 9 < d.size()) {
        if (static_cast<unsigned char>(d[i]) != 0xFF) return false;
        unsigned marker = static_cast<unsigned char>(d[i + 1]);
        // Extra 0xFF bytes may pad a marker, so only one byte is passed and the next is tried as
        // the marker.
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        // These markers stand alone and carry no length field.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        uint32_t len = be16(d, i + 2);
        // The three codes left out lie in the same range but do not start a frame.
        bool sof =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            // Two marker bytes, two length bytes and one precision byte come before the height.
            h = static_cast<int>(be16(d, i + 5));
            w = static_cast<int>(be16(d, i + 7));
            return true;
        }
        if (len < 2) return false;
        // The length counts its own two bytes but not the marker, so a segment at 2 with length 16
        // leads to 20.
        i += 2 + len;
    }
    return false;
}

} // namespace

bool image_from_bytes(std::string data, Image& image, std::string& why) {
    const std::string& d = data;
    int w = 0, h = 0;
    std::string ext;
    if (d.size() >= 24 && d.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 &&
        d.compare(12, 4, "IHDR") == 0) {
        ext = "png";
        // A value of 2^31 or more turns negative here and is refused by the range check.
        w = static_cast<int>(be32(d, 16));
        h = static_cast<int>(be32(d, 20));
    } else if (d.size() >= 4 && static_cast<unsigned char>(d[0]) == 0xFF &&
               static_cast<unsigned char>(d[1]) == 0xD8) {
        ext = "jpeg";
        // Zero sizes send an unreadable JPEG to the common refusal below.
        if (!jpeg_size(d, w, h)) w = h = 0;
    } else if (d.size() >= 26 && d.compare(0, 2, "BM") == 0) {
        ext = "bmp";
        uint32_t header = le32(d, 14);
        // The 12-byte header stores its sizes in 16 bits, the longer ones in 32.
        if (header == 12) {
            w = static_cast<int>(le16(d, 18));
            h = static_cast<int>(le16(d, 20));
        } else if (header >= 40 && d.size() >= 26) {
            w = static_cast<int>(static_cast<int32_t>(le32(d, 18)));
            // Negative for rows stored top down; in 64 bits even -2^31 turns positive (and
            // is refused below as too tall).
            const int64_t height = static_cast<int32_t>(le32(d, 22));
            h = static_cast<int>(std::min<int64_t>(height < 0 ? -height : height, 65536));
        }
    } else if (d.size() >= 10 &&
               (d.compare(0, 6, "GIF87a") == 0 || d.compare(0, 6, "GIF89a") == 0)) {
        ext = "gif";
        w = static_cast<int>(le16(d, 6));
        h = static_cast<int>(le16(d, 8));
    } else {
        why = "the file is no picture";
        return false;
    }
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535) {
        why = "the picture's size cannot be read";
        return false;
    }
    // d refers to data, so nothing may read it after this move.
    image.data = std::move(data);
    image.extension = ext;
    image.width = w;
    image.height = h;
    return true;
}

bool read_image(const std::string& path, Image& image, std::string& why) {
    std::string data;
    if (auto status = base::read_file(path, data); status != base::read_status::ok) {
        why = base::read_fault(path, status);
        return false;
    }
    if (!image_from_bytes(std::move(data), image, why)) {
        // The reason from the bytes alone does not name the file, so the path is put in front.
        why = "'" + path + "': " + why;
        return false;
    }
    return true;
}

} // namespace fenqar::host::automation::detail
