// BIFF8 as bytes, for the .xls writer and for the automation server that reads an .xls file
// back and writes it again: little-endian fields and the record numbers both know.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace fenqar::workbook::xls {

// Largest data part of one record; longer contents go on in CONTINUE records.
constexpr std::size_t max_record_data = 8224;

namespace record {
constexpr uint16_t eof = 0x000A;
constexpr uint16_t selection = 0x001D;
constexpr uint16_t font = 0x0031;
constexpr uint16_t window1 = 0x003D;
constexpr uint16_t continued = 0x003C; // CONTINUE
constexpr uint16_t pane = 0x0041;
constexpr uint16_t defcolwidth = 0x0055;
constexpr uint16_t obj = 0x005D;
constexpr uint16_t colinfo = 0x007D;
constexpr uint16_t boundsheet = 0x0085;
constexpr uint16_t msodrawinggroup = 0x00EB;
constexpr uint16_t msodrawing = 0x00EC;
constexpr uint16_t sst = 0x00FC;
constexpr uint16_t extsst = 0x00FF;
constexpr uint16_t row = 0x0208;
constexpr uint16_t index = 0x020B;
constexpr uint16_t defaultrowheight = 0x0225;
constexpr uint16_t window2 = 0x023E;
constexpr uint16_t bof = 0x0809;
constexpr uint16_t biff8 = 0x0600; // the version a BOF record names
} // namespace record

// The field at byte `at` of `d`, which holds it whole.
inline uint16_t rd16(std::string_view d, std::size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(d[at]) |
                                 (static_cast<unsigned char>(d[at + 1]) << 8));
}
inline uint32_t rd32(std::string_view d, std::size_t at) {
    return rd16(d, at) | (static_cast<uint32_t>(rd16(d, at + 2)) << 16);
}

// Stores the field at byte `at` of `d` (a string, a byte array), which has room for it.
template <class Bytes>
void wr16(Bytes& d, std::size_t at, uint16_t v) {
    using Byte = std::remove_reference_t<decltype(d[at])>;
    d[at] = static_cast<Byte>(v & 0xFF);
    d[at + 1] = static_cast<Byte>(v >> 8);
}
template <class Bytes>
void wr32(Bytes& d, std::size_t at, uint32_t v) {
    wr16(d, at, static_cast<uint16_t>(v));
    wr16(d, at + 2, static_cast<uint16_t>(v >> 16));
}

// Appends the field to `d` (a string, a vector of bytes).
template <class Bytes>
void put16(Bytes& d, uint16_t v) {
    using Byte = typename Bytes::value_type;
    d.push_back(static_cast<Byte>(v & 0xFF));
    d.push_back(static_cast<Byte>(v >> 8));
}
template <class Bytes>
void put32(Bytes& d, uint32_t v) {
    put16(d, static_cast<uint16_t>(v));
    put16(d, static_cast<uint16_t>(v >> 16));
}

} // namespace fenqar::workbook::xls
