// The compound document container (structured storage, version 3, 512-byte sectors) that
// holds an .xls file's workbook stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fenqar::workbook {

// Writes `path` as a compound document whose only stream is `name` (ASCII, at most 31
// characters) holding `size` bytes of `data`. A stream under the 4096-byte cutoff is padded with
// zeros to 4096 bytes, so that it lives in regular sectors and the file needs no mini-stream.
// False, with the reason in `why`, when the file cannot be written or the stream is too large
// for the format.
bool write_compound_file(const std::string& path, std::string_view name, const uint8_t* data,
                         size_t size, std::string& why);

} // namespace fenqar::workbook
