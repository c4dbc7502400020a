// Fonts realised the way GDI realises them, with FreeType for the metrics and fontconfig for the
// faces.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace fenqar::win32::detail {

struct FontRequest {
    int32_t height = 0; // as CreateFont takes it
    int32_t weight = 400;
    bool italic = false;
    uint32_t char_set = 0;
    std::string face;
};

class RealizedFont {
public:
    // nullptr when no face at all can be opened.
    static std::unique_ptr<RealizedFont> create(const FontRequest& request);

    int32_t ppem() const { return ppem_; }
    int32_t ascent() const { return ascent_; }
    int32_t descent() const { return descent_; }
    int32_t height() const { return ascent_ + descent_; }
    int32_t external_leading() const { return external_leading_; }
    int32_t average_char_width() const { return average_width_; }
    const std::string& file() const { return file_; }
    // Whole-pixel advance of one character; control characters take no room.
    int32_t advance(char32_t c);

    struct Face; // an opened font file, shared by every font realised from it

private:
    Face* face_for(char32_t c, uint32_t* glyph);

    Face* primary_ = nullptr;
    std::string family_;
    std::string lang_;
    std::string file_;
    int32_t weight_ = 400;
    bool italic_ = false;
    bool synthetic_bold_ = false;
    int32_t ppem_ = 0;
    int32_t ascent_ = 0, descent_ = 0, external_leading_ = 0, average_width_ = 0;
    std::map<char32_t, int32_t> advances_;
};

} // namespace fenqar::win32::detail
