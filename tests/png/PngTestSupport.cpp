/*
 * Builds bitmaps in memory, saves them through TPNGObject and takes the resulting PNG bytes apart
 * again for comparison. The checking path runs from ParseChunks through InflateIdat to Unfilter,
 * whose raw rows have the layout that SampleRows produces straight from the bitmap. RowLength and
 * FilterOffset derive from the same bitmap the sizes Unfilter needs. Malformed data is reported as
 * a non-fatal gtest failure, and the function then returns what it has gathered, so a caller may
 * get an empty or partial result and must allow for it.
 */
#include "tests/png/PngTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "platform/Streams.h"
#include "tests/support/ByteOrder.h"

namespace qv::test {

namespace {

// Steps the caller's state in place, relying on unsigned wrap-around modulo 2^32. The result is 0
// to 255, so the casts to a byte lose nothing.
uint32_t NextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 24;  // the high bits of the sequence have the longest period
}

}  // namespace

std::unique_ptr<TBitmap> MakeNoiseBitmap(TPixelFormat format, int32_t width, int32_t height,
                                         uint32_t seed) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(format);
    bitmap->SetSize(width, height);
    uint32_t state = seed;
    // The table takes the first draws, three per entry, and the pixels take the following ones.
    // Changing this order changes the picture a given seed yields.
    for (TRGBQuad& entry : bitmap->ColorTable()) {
        entry.rgbRed = static_cast<uint8_t>(NextRandom(state));
        entry.rgbGreen = static_cast<uint8_t>(NextRandom(state));
        entry.rgbBlue = static_cast<uint8_t>(NextRandom(state));
    }
    uint8_t* bits = bitmap->Bits();
    for (int64_t i = 0; i < bitmap->BitsSize(); ++i) bits[i] = static_cast<uint8_t>(NextRandom(state));
    return bitmap;
}

std::unique_ptr<TBitmap> MakeBitmapFromRows(TPixelFormat format, int32_t width,
                                           const std::vector<Bytes>& rows) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(format);
    bitmap->SetSize(width, static_cast<int32_t>(rows.size()));
    auto& table = bitmap->ColorTable();
    for (size_t i = 0; i < table.size(); ++i) {
        // Spreads the entries evenly from 0 to 255: two entries give 0 and 255, sixteen give steps
        // of 17, and 256 give the index itself. With an empty table the loop body never runs, so
        // the divisor is not evaluated.
        const auto level = static_cast<uint8_t>(i * 255 / (table.size() - 1));
        table[i] = TRGBQuad{level, level, level, 0};
    }
    for (size_t y = 0; y < rows.size(); ++y) {
        uint8_t* line = bitmap->ScanLine(static_cast<int32_t>(y));
        // Copies only the bytes given, with no check against the line's size, so a row must not be
        // longer than the stored line.
        std::memcpy(line, rows[y].data(), rows[y].size());
    }
    return bitmap;
}

Bytes Encode(TPNGObject& png) {
    TMemoryStream stream;
    png.SaveToStream(stream);
    return stream.Data();
}

Bytes EncodeBitmap(TBitmap& bitmap, uint8_t filterSet, uint8_t level) {
    TPNGObject png;
    png.FilterSet = filterSet;
    png.CompressionLevel = level;
    png.Assign(bitmap);
    return Encode(png);
}

std::vector<Chunk> ParseChunks(const Bytes& png) {
    std::vector<Chunk> chunks;
    if (png.size() < 8 || !std::equal(kPngSignature.begin(), kPngSignature.end(), png.begin())) {
        ADD_FAILURE() << "no PNG signature";
        return chunks;
    }
    size_t pos = 8;
    while (pos < png.size()) {
        // A chunk takes at least 12 bytes: 4 of length, 4 of type and 4 of CRC. Chunks already
        // parsed are still returned after a failure.
        if (png.size() - pos < 12) {
            ADD_FAILURE() << "truncated chunk at " << pos;
            break;
        }
        const uint32_t length = BE32(&png[pos]);
        // The length field counts the body alone. Subtracting from the bytes left, known to be at
        // least 12 here, avoids the overflow that adding a huge length to the position could
        // cause.
        if (png.size() - pos - 12 < length) {
            ADD_FAILURE() << "chunk body past the end at " << pos;
            break;
        }
        Chunk chunk;
        chunk.type.assign(reinterpret_cast<const char*>(&png[pos + 4]), 4);
        chunk.body.assign(png.begin() + static_cast<std::ptrdiff_t>(pos + 8),
                          png.begin() + static_cast<std::ptrdiff_t>(pos + 8 + length));
        // The stored CRC is only read here; comparing it with a computed one is up to the caller.
        chunk.crc = BE32(&png[pos + 8 + length]);
        chunk.raw.assign(png.begin() + static_cast<std::ptrdiff_t>(pos),
                         png.begin() + static_cast<std::ptrdiff_t>(pos + 12 + length));
        chunks.push_back(std::move(chunk));
        pos += 12 + length;
    }
    return chunks;
}

std::string ChunkOrder(const std::vector<Chunk>& chunks) {
    std::string order;
    for (size_t i = 0; i < chunks.size(); ++i) {
        // Looks only at the direct predecessor, so IDAT chunks separated by another type are named
        // twice.
        if (i > 0 && chunks[i].type == "IDAT" && chunks[i - 1].type == "IDAT") continue;
        if (!order.empty()) order += ' ';
        order += chunks[i].type;
    }
    return order;
}

// Returns the first match, or null if there is none. The pointer refers into the given vector and
// is valid only while that vector lives unchanged.
const Chunk* FindChunk(const std::vector<Chunk>& chunks, const std::string& type) {
    for (const Chunk& chunk : chunks)
        if (chunk.type == type) return &chunk;
    return nullptr;
}

Bytes InflateIdat(const std::vector<Chunk>& chunks) {
    Bytes stream;
    for (const Chunk& chunk : chunks)
        if (chunk.type == "IDAT") stream.insert(stream.end(), chunk.body.begin(), chunk.body.end());
    Bytes out;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        ADD_FAILURE() << "inflateInit failed";
        return out;
    }
    zs.next_in = stream.data();
    zs.avail_in = static_cast<uInt>(stream.size());
    uint8_t buffer[16384];
    int rc = Z_OK;
    // A truncated stream also ends the loop: with no input left and no progress possible, inflate
    // returns Z_BUF_ERROR instead of Z_OK.
    while (rc == Z_OK) {
        zs.next_out = buffer;
        zs.avail_out = sizeof buffer;
        rc = inflate(&zs, Z_NO_FLUSH);
        // avail_out is the unused part of the buffer, so only the bytes produced by this call are
        // appended.
        out.insert(out.end(), buffer, buffer + (sizeof buffer - zs.avail_out));
    }
    EXPECT_EQ(rc, Z_STREAM_END) << "image data is not one complete zlib stream";
    EXPECT_EQ(zs.avail_in, 0u) << "bytes after the end of the zlib stream";
    inflateEnd(&zs);
    return out;
}

Rows Unfilter(const Bytes& data, size_t rowLength, size_t offset, size_t height) {
    Rows rows;
    // Each row carries one filter-type byte before its data. The exact size match keeps the
    // indexing below in bounds.
    if (data.size() != height * (rowLength + 1)) {
        ADD_FAILURE() << "image data has " << data.size() << " bytes, expected "
                      << height * (rowLength + 1);
        return rows;
    }
    // The row above the first one counts as all zeros.
    Bytes prior(rowLength, 0);
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* in = &data[y * (rowLength + 1)];
        const uint8_t type = in[0];
        Bytes row(rowLength);
        for (size_t i = 0; i < rowLength; ++i) {
            // a is the byte to the left, b the one above and c the one above left, all taken from
            // unfiltered rows. Bytes left of the row count as 0.
            const int a = i >= offset ? row[i - offset] : 0;
            const int b = prior[i];
            const int c = i >= offset ? prior[i - offset] : 0;
            int predictor = 0;
            switch (type) {
                case 0: predictor = 0; break;
                case 1: predictor = a; break;
                case 2: predictor = b; break;
                // The sum is formed in int, so it does not wrap at 256 before halving.
                case 3: predictor = (a + b) / 2; break;
                case 4: {
                    const int p = a + b - c;
                    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                    // Ties go to a, then b, then c, and the order of the tests matters. For a =
                    // 10, b = 20, c = 15, p is 15 and the distances are 5, 5 and 0, so c is
                    // chosen.
                    predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                    break;
                }
                default: ADD_FAILURE() << "bad filter type " << int{type}; return rows;
            }
            // The cast keeps the sum modulo 256: a stored 251 with predictor 10 gives 261, hence
            // 5.
            row[i] = static_cast<uint8_t>(in[i + 1] + predictor);
        }
        rows.filterTypes.push_back(type);
        rows.raw.push_back(row);
        prior = row;
    }
    return rows;
}

size_t RowLength(const TBitmap& bitmap) {
    const int bits = BitsPerPixel(bitmap.PixelFormat());
    const auto width = static_cast<size_t>(bitmap.GetWidth());
    // Packed rows round up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2. Wider formats
    // count 3 bytes per pixel, even when the bitmap stores 4.
    return bits <= 8 ? (width * static_cast<size_t>(bits) + 7) / 8 : width * 3;
}

size_t FilterOffset(const TBitmap& bitmap) {
    // Filters work on whole bytes, so pixels smaller than a byte still use a distance of 1.
    return BitsPerPixel(bitmap.PixelFormat()) <= 8 ? 1 : 3;
}

std::vector<Bytes> SampleRows(const TBitmap& bitmap) {
    const int bits = BitsPerPixel(bitmap.PixelFormat());
    std::vector<Bytes> rows;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        const uint8_t* line = bitmap.ScanLine(y);
        if (bits <= 8) {
            rows.emplace_back(line, line + RowLength(bitmap));
            continue;
        }
        const int step = bits / 8;
        Bytes row;
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
            const uint8_t* p = line + static_cast<ptrdiff_t>(x) * step;
            // The bitmap stores blue, green, red, so the bytes are reversed; a fourth byte is
            // skipped by the step.
            row.insert(row.end(), {p[2], p[1], p[0]});
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<uint8_t> PixelIndices(const TBitmap& bitmap) {
    const int bits = BitsPerPixel(bitmap.PixelFormat());
    std::vector<uint8_t> indices;
    if (bits > 8) return indices;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        const uint8_t* line = bitmap.ScanLine(y);
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
            const size_t bit = static_cast<size_t>(x) * static_cast<size_t>(bits);
            // The leftmost pixel sits in the highest bits. In a 1-bit row, pixel 9 is in byte 1
            // with shift 8 - 1 - 1 = 6, so a byte of 0x40 yields index 1.
            const int shift = 8 - bits - static_cast<int>(bit % 8);
            indices.push_back(static_cast<uint8_t>((line[bit / 8] >> shift) & ((1u << bits) - 1)));
        }
    }
    return indices;
}

std::vector<TColor> PixelColours(const TBitmap& bitmap) {
    const int bits = BitsPerPixel(bitmap.PixelFormat());
    std::vector<TColor> colors;
    if (bits <= 8) {
        // Going through PixelIndices gives indexed bitmaps the same top-down, left-to-right order
        // as the direct loop below.
        for (uint8_t index : PixelIndices(bitmap)) {
            const TRGBQuad& e = bitmap.ColorTable()[index];
            colors.push_back(RGB(e.rgbRed, e.rgbGreen, e.rgbBlue));
        }
        return colors;
    }
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        const uint8_t* line = bitmap.ScanLine(y);
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
            const uint8_t* p = line + static_cast<ptrdiff_t>(x) * (bits / 8);
            colors.push_back(RGB(p[2], p[1], p[0]));
        }
    }
    return colors;
}

}  // namespace qv::test
