// GIF pictures turned into PNG for the .xls picture store, which holds no GIF.
#include "host/automation/server.h"

#include <cstring>
#include <zlib.h>

namespace fenqar::host::automation::detail {

namespace {

// Decodes the first image of a GIF and writes it as an 8-bit RGBA PNG. Reader walks the bytes and
// remembers any overrun, so gif_to_png() can read several fields and test failed() once
// afterwards. The image's sub-blocks are joined, lzw() expands them to colour indexes, and these
// are painted through a palette onto a canvas that starts fully transparent. The canvas is then
// deflated with zlib and wrapped by chunk(). The output string is touched only once nothing can
// fail any more.
class Reader {
public:
    explicit Reader(const std::string& d) : d_(d) {}
    bool has(size_t n) const { return at_ + n <= d_.size(); }
    uint8_t u8() {
        if (has(1)) return static_cast<uint8_t>(d_[at_++]);
        failed_ = true;
        return 0;
    }
    uint16_t u16() {
        // The low byte is read in a statement of its own because the operands of | have no fixed
        // order of evaluation.
        uint16_t lo = u8();
        return static_cast<uint16_t>(lo | (u8() << 8));
    }
    void skip(size_t n) {
        if (!has(n)) failed_ = true;
        // The position stops at the end of the data, so it never passes d_.size() even after a
        // failed skip.
        at_ = std::min(d_.size(), at_ + n);
    }
    // The data of a run of sub-blocks, up to its empty block.
    std::string blocks() {
        std::string out;
        while (!failed_) {
            uint8_t n = u8();
            if (n == 0 || !has(n)) {
                if (n != 0) failed_ = true;
                break;
            }
            out.append(d_, at_, n);
            at_ += n;
        }
        return out;
    }
    bool failed() const { return failed_; }

private:
    const std::string& d_;
    size_t at_ = 0;
    bool failed_ = false;
};

// LZW-decoded colour indexes of one image, at most `count` of them.
bool lzw(const std::string& data, int min_size, size_t count, std::vector<uint8_t>& out) {
    if (min_size < 2 || min_size > 8) return false;
    const int clear = 1 << min_size, end = clear + 1;
    std::vector<uint16_t> prefix(4096);
    std::vector<uint8_t> suffix(4096), stack;
    stack.reserve(4096);
    int size = min_size + 1, next = end + 1, old = -1;
    uint8_t first = 0;
    uint32_t bits = 0;
    int nbits = 0;
    for (size_t i = 0; i < static_cast<size_t>(clear); ++i)
        suffix[i] = static_cast<uint8_t>(i);
    for (size_t i = 0; i < data.size() && out.size() < count;) {
        // At most 11 bits are left over before a byte is added, so the 32-bit buffer cannot
        // overflow.
        while (nbits < size && i < data.size()) {
            bits |= static_cast<uint32_t>(static_cast<uint8_t>(data[i++])) << nbits;
            nbits += 8;
        }
        if (nbits < size) break;
        int code = static_cast<int>(bits & ((1u << size) - 1));
        bits >>= size;
        nbits -= size;
        if (code == clear) {
            size = min_size + 1;
            next = end + 1;
            old = -1;
            continue;
        }
        if (code == end) break;
        // The first code after a clear has no predecessor to extend, so it must be a plain colour
        // and adds no table entry.
        if (old < 0) {
            if (code >= clear) return false;
            out.push_back(static_cast<uint8_t>(code));
            old = code;
            first = static_cast<uint8_t>(code);
            continue;
        }
        int in = code;
        stack.clear();
        // A code equal to next names the entry this very step will add: the previous string
        // followed by its own first colour. That colour is pushed first because the stack is read
        // backwards. A code beyond next cannot be valid.
        if (code >= next) {
            if (code > next) return false;
            stack.push_back(first);
            code = old;
        }
        // The prefix chain yields the string from its last colour to its first; the size check
        // bounds the walk.
        while (code >= clear) {
            if (code >= 4096 || stack.size() >= 4096) return false;
            stack.push_back(suffix[static_cast<size_t>(code)]);
            code = prefix[static_cast<size_t>(code)];
        }
        first = static_cast<uint8_t>(code);
        stack.push_back(first);
        for (auto it = stack.rbegin(); it != stack.rend() && out.size() < count; ++it)
            out.push_back(*it);
        // Once 4096 entries exist the table stays as it is until a clear code arrives.
        if (next < 4096) {
            prefix[static_cast<size_t>(next)] = static_cast<uint16_t>(old);
            suffix[static_cast<size_t>(next)] = first;
            ++next;
            // The width grows as soon as the next entry needs it: with 3-bit codes, when next
            // reaches 8.
            if (next == (1 << size) && size < 12) ++size;
        }
        // The code as read is kept, since code itself has been walked down to a root.
        old = in;
    }
    return true;
}

void chunk(std::string& png, const char* type, const std::string& data) {
    auto be32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            png += static_cast<char>((v >> s) & 0xFF);
    };
    be32(static_cast<uint32_t>(data.size()));
    // The checksum covers the type and the data, while the length written before them counts the
    // data alone.
    std::string body = std::string(type, 4) + data;
    png += body;
    be32(static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

} // namespace

bool gif_to_png(const std::string& gif, std::string& png) {
    Reader r(gif);
    r.skip(6);
    const int w = r.u16(), h = r.u16();
    const uint8_t flags = r.u8();
    r.skip(2);
    if (r.failed() || w <= 0 || h <= 0) return false;
    auto palette = [&](uint8_t f) {
        std::string p;
        // The low three bits give the table size: 7 means 3 << 8 = 768 bytes, or 256 colours of
        // three bytes. Without the high bit there is no table and the result is empty.
        size_t n = size_t{3} << ((f & 7) + 1);
        if ((f & 0x80) != 0 && r.has(n)) {
            for (size_t i = 0; i < n; ++i)
                p += static_cast<char>(r.u8());
        } else if ((f & 0x80) != 0) {
            r.skip(n);
        }
        return p;
    };
    std::string global = palette(flags);
    int transparent = -1;
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    while (!r.failed()) {
        uint8_t block = r.u8();
        if (block == 0x21) {
            uint8_t label = r.u8();
            std::string data = r.blocks();
            // Bit 0 says that the fourth byte names a transparent index. The block precedes the
            // image it applies to, so the value is kept for later.
            if (label == 0xF9 && data.size() >= 4 && (data[0] & 1) != 0)
                transparent = static_cast<uint8_t>(data[3]);
            continue;
        }
        if (block != 0x2C) return false; // the trailer before any image, or damage
        const int x0 = r.u16(), y0 = r.u16(), fw = r.u16(), fh = r.u16();
        const uint8_t f = r.u8();
        std::string local = palette(f);
        const std::string& pal = local.empty() ? global : local;
        int min_size = r.u8();
        std::string data = r.blocks();
        if (r.failed() || fw <= 0 || fh <= 0) return false;
        std::vector<uint8_t> idx;
        const size_t count = static_cast<size_t>(fw) * static_cast<size_t>(fh);
        if (!lzw(data, min_size, count, idx)) return false;
        // Pixels the data did not supply take index 0, so the painting loop can index the whole
        // frame.
        idx.resize(count, 0);
        // Rows of an interlaced image come in four passes.
        std::vector<int> rows;
        if ((f & 0x40) != 0) {
            // For a height of 10 the stored rows belong to 0, 8, then 4, then 2, 6, then 1, 3, 5,
            // 7, 9.
            for (int start : {0, 4, 2, 1})
                for (int y = start; y < fh; y += start == 0   ? 8
                                                 : start == 4 ? 8
                                                 : start == 2 ? 4
                                                              : 2)
                    rows.push_back(y);
        } else {
            for (int y = 0; y < fh; ++y)
                rows.push_back(y);
        }
        for (size_t k = 0; k < rows.size(); ++k)
            for (int x = 0; x < fw; ++x) {
                int cx = x0 + x, cy = y0 + rows[k];
                uint8_t c = idx[k * static_cast<size_t>(fw) + static_cast<size_t>(x)];
                // Pixels off the canvas, transparent ones and indexes past the palette are left as
                // they are. With no transparent index the value is -1, which no byte equals.
                if (cx >= w || cy >= h || c == transparent || size_t{c} * 3 + 2 >= pal.size())
                    continue;
                uint8_t* p = &rgba[(static_cast<size_t>(cy) * static_cast<size_t>(w) +
                                    static_cast<size_t>(cx)) *
                                   4];
                p[0] = static_cast<uint8_t>(pal[size_t{c} * 3]);
                p[1] = static_cast<uint8_t>(pal[size_t{c} * 3 + 1]);
                p[2] = static_cast<uint8_t>(pal[size_t{c} * 3 + 2]);
                p[3] = 255;
            }
        break; // the first image is the picture
    }
    if (r.failed()) return false;
    std::string raw;
    raw.reserve(rgba.size() + static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        // Each PNG row starts with its filter type; 0 means the bytes are stored unfiltered.
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(
                       &rgba[static_cast<size_t>(y) * static_cast<size_t>(w) * 4]),
                   static_cast<size_t>(w) * 4);
    }
    // packed_size goes in as the buffer's capacity and comes back as the length used, hence the
    // resize after the call.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packed_size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        return false;
    packed.resize(packed_size);
    png.assign("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    for (uint32_t v : {static_cast<uint32_t>(w), static_cast<uint32_t>(h)})
        for (int s = 24; s >= 0; s -= 8)
            ihdr += static_cast<char>((v >> s) & 0xFF);
    ihdr += '\x08'; // 8 bits
    ihdr += '\x06'; // RGBA
    // Compression method, filter method and no interlacing, all zero.
    ihdr.append(3, '\0');
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    return true;
}

} // namespace fenqar::host::automation::detail
