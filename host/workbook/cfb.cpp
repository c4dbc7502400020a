/*
 * Writes one byte stream into a new compound document. Everything besides the stream is built in
 * memory first: the sector counts settle the layout, the header, directory and allocation tables
 * are filled from the same start numbers, and only then is the file opened. After the header the
 * sectors run in a fixed order, stream, directory, FAT, DIFAT, and the writes at the end must keep
 * to it because the tables already name those positions. Numbers are appended byte by byte, so the
 * result does not depend on the machine's byte order.
 */
#include "host/workbook/cfb.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace fenqar::workbook {

namespace {

constexpr uint32_t sector_size = 512;
constexpr uint32_t ids_per_sector = sector_size / 4;
// The fixed header fields take 76 bytes, which leaves (512 - 76) / 4 = 109 ids in the header
// sector.
constexpr uint32_t header_difat_slots = 109;
// A reader looks for a shorter stream in the mini-stream, so the size stored in the directory must
// not fall below this.
constexpr uint32_t mini_stream_cutoff = 4096;

constexpr uint32_t free_sector = 0xFFFFFFFF; // also "no stream" in directory links
constexpr uint32_t end_of_chain = 0xFFFFFFFE;
constexpr uint32_t fat_sector = 0xFFFFFFFD;
constexpr uint32_t difat_sector = 0xFFFFFFFC;
constexpr uint32_t max_regular_sector = 0xFFFFFFFA;

// Appends little-endian numbers to a vector it only borrows, which must outlive it: 0xFFFE goes
// out as FE FF.
class Out {
public:
    explicit Out(std::vector<uint8_t>& v) : v_(v) {}
    void u8(uint8_t x) { v_.push_back(x); }
    void u16(uint16_t x) {
        u8(static_cast<uint8_t>(x));
        u8(static_cast<uint8_t>(x >> 8));
    }
    void u32(uint32_t x) {
        u16(static_cast<uint16_t>(x));
        u16(static_cast<uint16_t>(x >> 16));
    }
    void zeros(size_t n) { v_.insert(v_.end(), n, 0); }

private:
    std::vector<uint8_t>& v_;
};

// Appends exactly 128 bytes, so that four entries fill the one directory sector. The child is an
// entry index, the start a sector id.
void directory_entry(Out& o, std::string_view name, uint8_t type, uint32_t child, uint32_t start,
                     uint32_t size) {
    // The name is UTF-16 with its terminator, 32 units at most.
    for (size_t i = 0; i < 32; ++i)
        o.u16(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
    // Length in bytes, terminator included: "Root Entry" gives (10 + 1) * 2 = 22, an unused entry
    // 0.
    o.u16(name.empty() ? 0 : static_cast<uint16_t>((name.size() + 1) * 2));
    o.u8(type);
    o.u8(1);            // black in the red-black tree
    o.u32(free_sector); // left sibling
    o.u32(free_sector); // right sibling
    o.u32(child);
    o.zeros(16 + 4 + 8 + 8); // class id, state bits, creation and modification times
    o.u32(start);
    o.u32(size);
    o.u32(0); // high half of the size: zero in version 3
}

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};

} // namespace

bool write_compound_file(const std::string& path, std::string_view name, const uint8_t* data,
                         size_t size, std::string& why) {
    why = "the stream is larger than a compound file holds";
    if (name.size() > 31) return false;
    const uint64_t stream_size = size < mini_stream_cutoff ? mini_stream_cutoff : size;
    if (stream_size > 0x7FFFFFFFu) return false; // readers take the size as signed 32-bit
    const auto stream_sectors =
        static_cast<uint32_t>((stream_size + sector_size - 1) / sector_size);
    const uint32_t dir_sectors = 1; // root and one stream

    // FAT sectors must also map themselves and the DIFAT sectors: iterate to the fixed point.
    uint32_t fat_count = 0, difat_count = 0;
    // Both counts start at 0 and only grow, so the loop settles. For 8 stream sectors the first
    // pass gives (9 + 127) / 128 = 1 FAT sector; the second counts that sector too and gives 1
    // again.
    for (;;) {
        uint64_t total = uint64_t{stream_sectors} + dir_sectors + fat_count + difat_count;
        auto fat = static_cast<uint32_t>((total + ids_per_sector - 1) / ids_per_sector);
        // Past the header's slots, a DIFAT sector lists 127 FAT sectors and spends its last id on
        // a link: 236 FAT sectors need (127 + 126) / 127 = 1, and 237 need 2.
        uint32_t difat =
            fat > header_difat_slots
                ? (fat - header_difat_slots + ids_per_sector - 2) / (ids_per_sector - 1)
                : 0;
        if (fat == fat_count && difat == difat_count) break;
        fat_count = fat;
        difat_count = difat;
    }
    // Sector 0 follows the header, so sector n lies at byte (n + 1) * 512. With 8 stream sectors
    // the directory is sector 8 and the FAT starts at 9.
    const uint32_t dir_start = stream_sectors;
    const uint32_t fat_start = dir_start + dir_sectors;
    const uint32_t difat_start = fat_start + fat_count;
    if (uint64_t{difat_start} + difat_count >= max_regular_sector) return false;

    std::vector<uint8_t> head;
    head.reserve(sector_size);
    Out h(head);
    for (unsigned b : {0xD0u, 0xCFu, 0x11u, 0xE0u, 0xA1u, 0xB1u, 0x1Au, 0xE1u})
        h.u8(static_cast<uint8_t>(b));
    h.zeros(16);   // class id
    h.u16(0x003E); // minor version
    h.u16(0x0003); // major version: 512-byte sectors
    h.u16(0xFFFE); // little-endian
    // 1 << 9 is 512 and must agree with sector_size.
    h.u16(9);      // sector shift
    h.u16(6);      // mini sector shift
    h.zeros(6);
    h.u32(0); // directory sectors: always 0 in version 3
    h.u32(fat_count);
    h.u32(dir_start);
    h.u32(0); // transaction signature
    h.u32(mini_stream_cutoff);
    h.u32(end_of_chain); // no mini FAT
    h.u32(0);
    h.u32(difat_count ? difat_start : end_of_chain);
    h.u32(difat_count);
    for (uint32_t i = 0; i < header_difat_slots; ++i)
        h.u32(i < fat_count ? fat_start + i : free_sector);

    std::vector<uint8_t> dir;
    dir.reserve(sector_size);
    Out d(dir);
    // Child 1 is the index of the stream's entry, written next. The root's start and size describe
    // the mini-stream, hence an empty chain.
    directory_entry(d, "Root Entry", 5, 1, end_of_chain, 0);
    directory_entry(d, name, 2, free_sector, 0, static_cast<uint32_t>(stream_size));
    directory_entry(d, {}, 0, free_sector, 0, 0);
    directory_entry(d, {}, 0, free_sector, 0, 0);

    std::vector<uint8_t> tables; // FAT sectors, then DIFAT sectors
    tables.reserve(size_t{fat_count + difat_count} * sector_size);
    Out t(tables);
    const uint64_t fat_entries = uint64_t{fat_count} * ids_per_sector;
    // Each entry names the sector that follows its own. With 8 stream sectors, entries 0 to 6 hold
    // 1 to 7, entries 7 and 8 end the stream and directory chains, 9 marks the FAT itself, and the
    // rest of the 128 stay free.
    for (uint64_t i = 0; i < fat_entries; ++i) {
        uint32_t v = free_sector;
        if (i + 1 < stream_sectors)
            v = static_cast<uint32_t>(i + 1);
        else if (i + 1 == stream_sectors || i == dir_start)
            v = end_of_chain;
        else if (i >= fat_start && i < difat_start)
            v = fat_sector;
        else if (i >= difat_start && i < difat_start + difat_count)
            v = difat_sector;
        t.u32(v);
    }
    for (uint32_t s = 0; s < difat_count; ++s) {
        for (uint32_t k = 0; k < ids_per_sector - 1; ++k) {
            // The header already lists the first 109 FAT sectors, so sector s = 0 starts at index
            // 109 and s = 1 at 236.
            uint64_t fat_index = header_difat_slots + uint64_t{s} * (ids_per_sector - 1) + k;
            t.u32(fat_index < fat_count ? fat_start + static_cast<uint32_t>(fat_index)
                                        : free_sector);
        }
        t.u32(s + 1 < difat_count ? difat_start + s + 1 : end_of_chain);
    }

    // The message is built before the file handle's destructor runs, so closing the file cannot
    // change the errno reported.
    auto failed = [&] {
        why = "cannot write '" + path + "': " + std::strerror(errno != 0 ? errno : EIO);
        return false;
    };
    errno = 0;
    std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
    if (!f) return failed();
    static const uint8_t zero_block[mini_stream_cutoff] = {};
    // Fills up the last sector, or a short stream up to the cutoff: 5000 bytes take 10 sectors and
    // 120 zeros, 100 bytes take 3996 zeros.
    const size_t padding = static_cast<size_t>(uint64_t{stream_sectors} * sector_size - size);
    bool ok = std::fwrite(head.data(), 1, head.size(), f.get()) == head.size() &&
              (size == 0 || std::fwrite(data, 1, size, f.get()) == size);
    for (size_t left = padding; ok && left > 0;) {
        size_t n = left < sizeof zero_block ? left : sizeof zero_block;
        ok = std::fwrite(zero_block, 1, n, f.get()) == n;
        left -= n;
    }
    ok = ok && std::fwrite(dir.data(), 1, dir.size(), f.get()) == dir.size() &&
         std::fwrite(tables.data(), 1, tables.size(), f.get()) == tables.size();
    if (!ok) return failed();
    // Buffered bytes may reach the disk only at the close, so its result decides success.
    // Releasing first keeps the destructor from closing the file twice.
    FILE* raw = f.release();
    if (std::fclose(raw) != 0) return failed();
    why.clear();
    return true;
}

} // namespace fenqar::workbook
