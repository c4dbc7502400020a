// The byte buffer the .xls writer fills: little-endian values and BIFF8 records, one growing
// allocation for the whole workbook stream.
#pragma once

#include "host/workbook/xls_records.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace fenqar::workbook::xls {

class Biff {
public:
    void reserve(size_t n) {
        if (n > cap_) regrow(n);
    }
    size_t size() const { return size_; }
    const uint8_t* data() const { return buf_.get(); }

    void u8(uint8_t v) {
        grow(1);
        buf_[size_++] = v;
    }
    void u16(uint16_t v) {
        grow(2);
        wr16(buf_, size_, v);
        size_ += 2;
    }
    void u32(uint32_t v) {
        grow(4);
        wr32(buf_, size_, v);
        size_ += 4;
    }
    void f64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(static_cast<uint32_t>(bits));
        u32(static_cast<uint32_t>(bits >> 32));
    }
    void bytes(const void* p, size_t n) {
        grow(n);
        std::memcpy(buf_.get() + size_, p, n);
        size_ += n;
    }
    void zeros(size_t n) {
        grow(n);
        std::memset(buf_.get() + size_, 0, n);
        size_ += n;
    }

    // A record: begin() writes the header and answers where its data starts; end() fills in
    // the length.
    size_t begin(uint16_t id) {
        u16(id);
        u16(0);
        return size_;
    }
    void end(size_t start) { wr16(buf_, start - 2, static_cast<uint16_t>(size_ - start)); }
    // A record of fixed length whose data follows at once.
    void header(uint16_t id, uint16_t len) {
        u16(id);
        u16(len);
    }

    void patch_u32(size_t pos, uint32_t v) { wr32(buf_, pos, v); }

private:
    void grow(size_t n) {
        if (size_ + n > cap_) regrow(size_ + n);
    }
    void regrow(size_t need) {
        size_t cap = cap_ ? cap_ : 65536;
        while (cap < need)
            cap *= 2;
        std::unique_ptr<uint8_t[]> b(new uint8_t[cap]);
        if (size_) std::memcpy(b.get(), buf_.get(), size_);
        buf_ = std::move(b);
        cap_ = cap;
    }

    std::unique_ptr<uint8_t[]> buf_;
    size_t size_ = 0;
    size_t cap_ = 0;
};

// A record of one 16-bit field.
inline void u16_record(Biff& b, uint16_t id, uint16_t v) {
    b.header(id, 2);
    b.u16(v);
}

// A record that may run past the size limit: its data goes on in CONTINUE records.
class ContinuedRecord {
public:
    ContinuedRecord(Biff& b, uint16_t id) : b_(b), start_(b.begin(id)) {}
    size_t room() const { return max_record_data - (b_.size() - start_); }
    void next() {
        b_.end(start_);
        start_ = b_.begin(record::continued);
    }
    void finish() { b_.end(start_); }
    // Offset of the current write position from the current record's header.
    uint16_t offset_in_record() const { return static_cast<uint16_t>(b_.size() - start_ + 4); }

private:
    Biff& b_;
    size_t start_;
};

// UTF-8 (valid, as the model stores it) to UTF-16, at most `max_units` code units, never
// splitting a surrogate pair. Answers whether every unit fits in one byte (Latin-1), which lets
// the string go out in the format's compressed form.
bool to_utf16(std::string_view utf8, std::u16string& out, size_t max_units);

// Strings of the format: a length (8 or 16 bits, in characters), an option byte, then the
// characters compressed to one byte each when they all fit.
void put_short_string(Biff& b, std::string_view utf8, size_t max_units, std::u16string& scratch);
void put_string(Biff& b, std::string_view utf8, size_t max_units, std::u16string& scratch);

} // namespace fenqar::workbook::xls
