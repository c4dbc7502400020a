// Cell positions of a sheet from its column widths and row heights, and small file helpers.
#include "host/automation/server.h"
#include "host/win32/fonts.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fenqar::host::automation::detail {

// Maps cell indexes to pixel positions along an axis and back, and turns character and point sizes
// into pixels. Runs of equally sized indexes are recorded in ascending order: a new run is clipped
// to 1 and the count in force, loses whatever lies up to the end of the last run, and merges with
// it when they touch and agree in size. finish() must follow the last set(), since start() and
// at() depend on the offsets it fills in.
void Axis::set(int64_t first, int64_t last, int32_t pixels) {
    first = std::max<int64_t>(first, 1);
    last = std::min(last, count_);
    if (last < first) return;
    if (!runs_.empty() && runs_.back().last >= first) first = runs_.back().last + 1;
    if (last < first) return;
    if (!runs_.empty() && runs_.back().last + 1 == first && runs_.back().pixels == pixels) {
        runs_.back().last = last;
        return;
    }
    runs_.push_back({first, last, pixels, 0});
}

void Axis::finish() {
    int64_t at = 1, pos = 0;
    // With a default of 64 and indexes 2 to 3 at 100, before becomes 64; start(3) is then 164 and
    // start(5) is 264 + 64 = 328.
    for (Run& r : runs_) {
        pos += (r.first - at) * default_;
        r.before = pos;
        pos += (r.last - r.first + 1) * static_cast<int64_t>(r.pixels);
        at = r.last + 1;
    }
}

void Axis::set_count(int64_t count) {
    count_ = count;
}

int64_t Axis::start(int64_t i) const {
    // The last run that starts at or before i.
    auto it = std::upper_bound(runs_.begin(), runs_.end(), i,
                               [](int64_t v, const Run& r) { return v < r.first; });
    if (it == runs_.begin()) return (i - 1) * default_;
    const Run& r = *(it - 1);
    if (i <= r.last) return r.before + (i - r.first) * static_cast<int64_t>(r.pixels);
    int64_t end = r.before + (r.last - r.first + 1) * static_cast<int64_t>(r.pixels);
    return end + (i - r.last - 1) * default_;
}

int32_t Axis::size(int64_t i) const {
    auto it = std::upper_bound(runs_.begin(), runs_.end(), i,
                               [](int64_t v, const Run& r) { return v < r.first; });
    if (it != runs_.begin() && i <= (it - 1)->last) return (it - 1)->pixels;
    return default_;
}

int64_t Axis::at(int64_t pixels) const {
    // The last index whose start is at or before `pixels`, skipping zero-sized ones.
    int64_t lo = 1, hi = count_;
    while (lo < hi) {
        int64_t mid = lo + (hi - lo + 1) / 2;
        if (start(mid) <= pixels)
            lo = mid;
        else
            hi = mid - 1;
    }
    // This matters when the axis ends in hidden indexes: they share one start, so the search lands
    // on the last of them. It stops at 1 even if that is hidden too.
    while (lo > 1 && size(lo) == 0)
        --lo;
    return lo;
}

double max_digit_width(const std::string& face, double points) {
    // Realised at 64 times the size, the hinted advance is the design's to a 64th of a pixel.
    constexpr int32_t scale = 64;
    const double pixels = points * 96.0 / 72.0;
    const int32_t big = static_cast<int32_t>(std::lround(pixels * scale));
    if (big <= 0) return 7;
    win32::detail::FontRequest req;
    req.face = face;
    // A negative height asks for the character height rather than the cell height.
    req.height = -big;
    auto font = win32::detail::RealizedFont::create(req);
    if (font == nullptr) return 7;
    int32_t widest = 0;
    for (char32_t c = U'0'; c <= U'9'; ++c)
        widest = std::max(widest, font->advance(c));
    // Dividing by the rounded size actually realised, not by pixels * 64, keeps the rounding out
    // of the result.
    return widest > 0 ? static_cast<double>(widest) / big * pixels : 7;
}

int32_t column_pixels(double chars, double digit) {
    return chars <= 0 ? 0 : static_cast<int32_t>(std::lround(chars * digit));
}

int32_t default_column_pixels(double chars, double digit) {
    return chars <= 0 ? 0 : static_cast<int32_t>(std::lround(chars * digit + 5));
}

int32_t row_pixels(double points) {
    // Whole pixels, the fraction dropped.
    return points <= 0 ? 0 : static_cast<int32_t>(std::floor(points * 96.0 / 72.0 + 1e-9));
}

std::string cell_ref(int64_t row, int64_t column) {
    std::string letters;
    // There is no zero digit, hence the c - 1: column 28 gives B, then A, so "AB", while 26 stays
    // "Z".
    for (int64_t c = column; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters + std::to_string(row);
}

} // namespace fenqar::host::automation::detail
