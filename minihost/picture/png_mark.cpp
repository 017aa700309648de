/*
 * Adds a tEXt chunk holding the file writer's keyword and text to an in-memory PNG, right after
 * the IHDR chunk. The chunk is built whole (length, type, data, CRC) and spliced in at a fixed
 * offset.
 */
#include "picture/png_mark.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>

#include "core/file_writer.h"

namespace mh {

namespace {

// Appends v big-endian, as PNG stores lengths and CRCs: 13 becomes 00 00 00 0D.
void put_u32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

}  // namespace

bool mark_png(std::string& png) {
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    // Signature (8), then IHDR: length (4), type (4), 13 bytes, CRC (4).
    const size_t header_end = 8 + 4 + 4 + 13 + 4;
    // Anything shorter than 33 bytes, or not starting with the signature and IHDR, is left
    // untouched.
    if (png.size() < header_end || png.compare(0, 8, signature, 8) != 0 || png.compare(12, 4, "IHDR") != 0)
        return false;
    std::string data = std::string(kPictureSoftwareKeyword) + '\0' + kPictureSoftwareText;
    std::string chunk;
    put_u32(chunk, static_cast<uint32_t>(data.size()));
    chunk += "tEXt";
    chunk += data;
    uLong crc = crc32(0L, Z_NULL, 0);
    // The CRC covers type and data but not the length, hence the four skipped bytes.
    crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.data() + 4), static_cast<uInt>(chunk.size() - 4));
    put_u32(chunk, static_cast<uint32_t>(crc));
    png.insert(header_end, chunk);
    return true;
}

}  // namespace mh
