// PNG encoder: chunk model, assignment from a bitmap, chunk framing with CRC-32 and the IDAT
// writer (row extraction, filtering, filter choice, zlib compression split into IDAT chunks).

#include "png/pngimage.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <new>
#include <numeric>
#include <optional>
#include <utility>

#include "platform/ByteOrder.h"
#include "platform/Memory.h"

namespace qv {

// ---- CRC-32 ----

namespace {


// Allocation failures inside the module surface as the toolkit's out-of-memory error.
template <class F>
void WithOutOfMemoryMapping(F&& body) {
    try {
        body();
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

}  // namespace

// zlib's crc32 presets the register to all ones and complements it at the end; the register
// form complements on the way in and out to cancel both.
uint32_t PngUpdateCrc(uint32_t crc, const uint8_t* data, size_t size) {
    // A running register of 0xFFFFFFFF enters crc32_z as 0, its normal start value, so calls can
    // be chained over pieces by passing each result back in as crc.
    return ~static_cast<uint32_t>(crc32_z(~crc, data, size));
}

// The type bytes are summed before the body, as PNG requires; the length field stays outside the
// sum.
uint32_t PngChunkCrc(const char type[4], const uint8_t* body, size_t size) {
    uLong crc = crc32_z(0, reinterpret_cast<const Bytef*>(type), 4);
    // The guard matters: given a null buffer, crc32_z returns its start value 0, which would throw
    // away the sum over the type, and an empty vector may hand over null.
    if (size != 0) crc = crc32_z(crc, body, size);
    return static_cast<uint32_t>(crc);
}

// Writes length, type, body and CRC, so a chunk takes 12 bytes more than its body: 100 body bytes
// give 112 in the stream. The length counts the body alone.
void WritePngChunk(TStream& stream, const char type[4], const uint8_t* body, size_t size) {
    uint8_t head[8];
    PutBE32(head, static_cast<uint32_t>(size));
    std::memcpy(head + 4, type, 4);
    stream.WriteBuffer(head, 8);
    if (size != 0) stream.WriteBuffer(body, static_cast<int64_t>(size));
    uint8_t tail[4];
    PutBE32(tail, PngChunkCrc(type, body, size));
    stream.WriteBuffer(tail, 4);
}

// ---- TChunk ----

TChunk::TChunk(TPNGObject& owner, std::string_view type) : owner_(&owner) {
    // A type longer than four characters is cut to four; a shorter one leaves the remaining places
    // at their initial value.
    std::copy_n(type.begin(), std::min<size_t>(type.size(), 4), type_.begin());
}

TChunk::TChunk(TPNGObject& owner, FromClassName, std::string_view className) : owner_(&owner) {
    const std::string_view type = ChunkTypeFromClassName(className);
    if (type.size() == 4) std::copy_n(type.begin(), 4, type_.begin());
}

void TChunk::CopyFrom(const TChunk& source) {
    type_ = source.type_;
    body_ = source.body_;
}

// Makes a chunk of the same kind for another owner, without its contents; AssignPng fills it
// through CopyFrom. Subclasses override this because their CopyFrom casts the source to their own
// class, and a reference dynamic_cast throws on a mismatch.
std::unique_ptr<TChunk> TChunk::CreateSibling(TPNGObject& owner) const {
    return std::make_unique<TChunk>(owner, std::string_view(type_.data(), type_.size()));
}

void TChunk::WriteChunk(TStream& stream) {
    WritePngChunk(stream, type_.data(), body_.data(), body_.size());
}

// Other chunks reach the size, colour type, pixels and palette colours through here, so a list
// whose first chunk is no IHDR fails the assertion.
TChunkIHDR& TChunk::Header() const {
    TChunkIHDR* header = owner_->Header();
    Assert(header != nullptr, kPngNoHeaderText);
    return *header;
}

// ---- TChunkIHDR ----

void TChunkIHDR::CopyFrom(const TChunk& source) {
    TChunk::CopyFrom(source);
    const auto& src = dynamic_cast<const TChunkIHDR&>(source);
    Width = src.Width;
    Height = src.Height;
    BitDepth = src.BitDepth;
    ColorType = src.ColorType;
    CompressionMethod = src.CompressionMethod;
    FilterMethod = src.FilterMethod;
    InterlaceMethod = src.InterlaceMethod;
    // The old pixels go even when the source has none, so this chunk never pairs the new
    // dimensions with an earlier buffer. The source must be another chunk, or its pixels would be
    // gone before they are adopted.
    ReleasePixels();
    // The buffer is shared read-only: nothing writes to it after it was filled.
    if (!src.pixels_.Empty()) AdoptPixels(src.pixels_, *src.info_, src.stride_, src.indexed_);
}

std::unique_ptr<TChunk> TChunkIHDR::CreateSibling(TPNGObject& owner) const {
    return std::make_unique<TChunkIHDR>(owner);
}

// Rebuilds the 13-byte body from the fields on each save: 640 by 480 begins 00 00 02 80 00 00 01
// E0. The compression and filter bytes are written as 0 whatever the fields hold, and the
// interlace byte comes from the owner, not from this chunk's own field.
void TChunkIHDR::WriteChunk(TStream& stream) {
    body_.assign(13, 0);
    PutBE32(body_.data(), Width);
    PutBE32(body_.data() + 4, Height);
    body_[8] = BitDepth;
    body_[9] = ColorType;
    body_[10] = 0;
    body_[11] = 0;
    body_[12] = Owner().InterlaceMethod;
    TChunk::WriteChunk(stream);
}

void TChunkIHDR::AdoptPixels(PixelBlock pixels, const TBitmapInfo& info, int64_t stride,
                             bool indexed) {
    // The parameter is a block of its own, so releasing the member first cannot take it away. The
    // info argument must not be this chunk's own record, because the release clears that before it
    // is copied.
    ReleasePixels();
    pixels_ = std::move(pixels);
    *info_ = info;
    stride_ = stride;
    indexed_ = indexed;
}

void TChunkIHDR::ReleasePixels() {
    pixels_.Reset();
    *info_ = TBitmapInfo{};
    stride_ = 0;
    indexed_ = false;
}

// ---- TChunkPLTE ----

void TChunkPLTE::CopyFrom(const TChunk& source) {
    TChunk::CopyFrom(source);
    PaletteCount = dynamic_cast<const TChunkPLTE&>(source).PaletteCount;
}

std::unique_ptr<TChunk> TChunkPLTE::CreateSibling(TPNGObject& owner) const {
    return std::make_unique<TChunkPLTE>(owner);
}

// The chunk keeps only the entry count; the colours live in the header's bitmap info and pass
// through the output translation here, at save time. A count of 16 gives a 48-byte body, red first
// in each triple.
void TChunkPLTE::WriteChunk(TStream& stream) {
    Assert(PaletteCount >= 0 && PaletteCount <= 256, kPngPaletteCountText);
    const TRGBQuad* colors = Header().BitmapInfo().bmiColors;
    const auto& out = Owner().OutputTranslation();
    body_.resize(static_cast<size_t>(PaletteCount) * 3);
    for (int32_t i = 0; i < PaletteCount; ++i) {
        body_[static_cast<size_t>(i) * 3] = out[colors[i].rgbRed];
        body_[static_cast<size_t>(i) * 3 + 1] = out[colors[i].rgbGreen];
        body_[static_cast<size_t>(i) * 3 + 2] = out[colors[i].rgbBlue];
    }
    TChunk::WriteChunk(stream);
}

// ---- TChunktRNS ----

void TChunktRNS::CopyFrom(const TChunk& source) {
    TChunk::CopyFrom(source);
    const auto& src = dynamic_cast<const TChunktRNS&>(source);
    SingleColor = src.SingleColor;
    Data = src.Data;
}

std::unique_ptr<TChunk> TChunktRNS::CreateSibling(TPNGObject& owner) const {
    return std::make_unique<TChunktRNS>(owner);
}

// Works out the table in Data and sizes body_ to the number of bytes to be written; the zeros put
// into body_ are placeholders that WriteChunk overwrites. The header's colour type and colours and
// the palette's count must be set before the call.
void TChunktRNS::FillFromColor(TColor color) {
    Data.fill(0);
    SingleColor = true;
    const TChunkIHDR& header = Header();
    const uint8_t red = GetRValue(color), green = GetGValue(color), blue = GetBValue(color);
    if (header.ColorType == 2) {
        // Truecolour transparency is three 16-bit big-endian samples. With 8-bit samples the high
        // bytes stay 0, so red 255, green 128, blue 0 becomes 00 FF 00 80 00 00.
        body_.assign(6, 0);
        Data[1] = red;
        Data[3] = green;
        Data[5] = blue;
    } else if (header.ColorType == 3) {
        const TChunkPLTE* palette = Owner().ChunkList().FindChunk<TChunkPLTE>();
        const int32_t count = palette != nullptr ? std::clamp(palette->PaletteCount, 0, 256) : 0;
        const TRGBQuad* colors = header.BitmapInfo().bmiColors;
        int32_t found = 0;
        for (int32_t i = 0; i < count; ++i) {
            if (colors[i].rgbRed == red && colors[i].rgbGreen == green &&
                colors[i].rgbBlue == blue) {
                // With duplicate colours the first matching entry is the one made transparent.
                found = i;
                break;
            }
        }
        // Entries before the transparent one are opaque; the transparent one is 0.
        std::fill_n(Data.begin(), found, uint8_t{255});
        // A match at index 3 gives 255, 255, 255, 0 and a body of four bytes. Palette entries past
        // the end of the table count as opaque in PNG, so the rest need not be written.
        Data[static_cast<size_t>(found)] = 0;
        body_.assign(static_cast<size_t>(found) + 1, 0);
    } else {
        body_.clear();
    }
}

void TChunktRNS::WriteChunk(TStream& stream) {
    // body_ supplies only the length here, limited to the size of Data so that the copy cannot
    // read past the table.
    const size_t length = std::min<size_t>(body_.size(), Data.size());
    body_.assign(Data.begin(), Data.begin() + static_cast<std::ptrdiff_t>(length));
    TChunk::WriteChunk(stream);
}

// ---- IDAT writer ----

namespace {

// Size of the pieces in which filtered rows are handed to zlib: rows are gathered in a buffer
// of this size (or one row, when a row is longer), so that images with short rows do not cost
// one compressor call per row.
constexpr size_t kFeedPieceSize = 64 * 1024;

// The compression record: a zlib stream whose output buffer is written out as one IDAT chunk
// every time it is full.
class TZStreamRec {
public:
    TZStreamRec(int level, uInt outputSize, TStream& target) : target_(target), size_(outputSize) {
        // Zeroed allocator fields make zlib use its own default allocation functions.
        std::memset(&zs_, 0, sizeof zs_);
        out_.reset(new uint8_t[outputSize]);  // left unset: deflate fills it
        zs_.next_out = out_.get();
        zs_.avail_out = size_;
        // Window bits of 15 select a 32 KB window with the zlib header and checksum that PNG
        // expects around the compressed data.
        const int rc = deflateInit2(&zs_, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
        if (rc == Z_MEM_ERROR) throw EOutOfMemory();
        if (rc != Z_OK) throw EPngError(kPngZlibInitText);
    }
    // Also runs when Feed, Finish or the target stream throws, so zlib's state is freed on those
    // paths too. The output buffer is a member and outlives this call.
    ~TZStreamRec() { deflateEnd(&zs_); }
    // A copy would share zlib's internal state and end it twice.
    TZStreamRec(const TZStreamRec&) = delete;
    TZStreamRec& operator=(const TZStreamRec&) = delete;

    // Compresses the bytes; writes an IDAT chunk whenever the output buffer fills.
    void Feed(const uint8_t* data, size_t size) {
        while (size > 0) {
            // zlib counts its input in a uInt, so a larger size is passed on in several pieces.
            const uInt piece = static_cast<uInt>(std::min<size_t>(size, UINT_MAX));
            zs_.next_in = const_cast<Bytef*>(data);
            zs_.avail_in = piece;
            while (zs_.avail_in > 0) {
                if (deflate(&zs_, Z_NO_FLUSH) != Z_OK) throw EPngError(kPngZlibDeflateText);
                // Emptying a full buffer at once means that each deflate call, including the first
                // one in Finish, starts with room for output; without room zlib would report an
                // error instead of Z_OK.
                if (zs_.avail_out == 0) WriteOutput();
            }
            data += piece;
            size -= piece;
        }
    }

    // Ends the zlib stream, writing every remaining byte; no IDAT chunk is ever empty.
    void Finish() {
        zs_.next_in = nullptr;
        zs_.avail_in = 0;
        // Starting from an empty 8192-byte buffer, 20000 remaining bytes leave as two full chunks
        // on Z_OK, and the last 3616 are written after the loop on Z_STREAM_END.
        for (;;) {
            const int rc = deflate(&zs_, Z_FINISH);
            if (rc == Z_STREAM_END) break;
            // Z_OK means zlib stopped for want of room and produced bytes; anything else (or no
            // progress at all) would repeat forever.
            if (rc != Z_OK || zs_.avail_out == size_) throw EPngError(kPngZlibDeflateText);
            WriteOutput();
        }
        if (zs_.avail_out < size_) WriteOutput();
    }

private:
    void WriteOutput() {
        // The difference is the number of bytes filled so far. The buffer is free for reuse right
        // after, since the chunk has already gone to the stream.
        WritePngChunk(target_, "IDAT", out_.get(), size_ - zs_.avail_out);
        zs_.next_out = out_.get();
        zs_.avail_out = size_;
    }

    z_stream zs_;
    TStream& target_;
    uInt size_;
    std::unique_ptr<uint8_t[]> out_;
};

// Number of positions k >= 2 at which the byte equals one of the two bytes before it.
uint64_t ScoreRow(const uint8_t* row, size_t length) {
    uint64_t score = 0;
    // For 5 5 5 7 5 the score is 2: the third and the fifth byte count, the 7 does not. A byte
    // equal to both predecessors counts once, and rows shorter than three bytes score 0.
    for (size_t k = 2; k < length; ++k) score += (row[k] == row[k - 1]) | (row[k] == row[k - 2]);
    return score;
}

// The offset is the distance in bytes to the same sample of the pixel on the left. The first pixel
// has no left neighbour, which counts as zero, so it is copied.
void FilterSub(const uint8_t* raw, uint8_t* out, size_t length, size_t offset) {
    const size_t head = std::min(offset, length);
    for (size_t i = 0; i < head; ++i) out[i] = raw[i];
    // Differences wrap modulo 256: 10 after 250 is stored as 16, and a decoder's 250 + 16 wraps
    // back to 10. The neighbour is read from raw, not from out, so the two buffers must be
    // separate.
    for (size_t i = head; i < length; ++i) out[i] = static_cast<uint8_t>(raw[i] - raw[i - offset]);
}

void FilterUp(const uint8_t* raw, const uint8_t* prior, uint8_t* out, size_t length) {
    for (size_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>(raw[i] - prior[i]);
}

// The sum is formed in int, so it cannot overflow a byte: left 200 and above 100 give 150, and a
// raw 160 is stored as 10. For the first pixel the left value is zero, which leaves half of the
// byte above.
void FilterAverage(const uint8_t* raw, const uint8_t* prior, uint8_t* out, size_t length,
                   size_t offset) {
    const size_t head = std::min(offset, length);
    for (size_t i = 0; i < head; ++i) out[i] = static_cast<uint8_t>(raw[i] - (prior[i] >> 1));
    for (size_t i = head; i < length; ++i)
        out[i] = static_cast<uint8_t>(raw[i] - ((raw[i - offset] + prior[i]) >> 1));
}

void FilterPaeth(const uint8_t* raw, const uint8_t* prior, uint8_t* out, size_t length,
                 size_t offset) {
    for (size_t i = 0; i < length; ++i) {
        const int a = i >= offset ? raw[i - offset] : 0;
        const int b = prior[i];
        const int c = i >= offset ? prior[i - offset] : 0;
        const int p = a + b - c;
        const int pa = p > a ? p - a : a - p;
        const int pb = p > b ? p - b : b - p;
        const int pc = p > c ? p - c : c - p;
        // Picks the neighbour closest to a + b - c. With a = 100, b = 120, c = 110 the estimate is
        // 110 and the distances are 10, 10 and 0, so c is taken. Ties must go to a, then b, then
        // c, because decoders repeat the same choice.
        const int predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        out[i] = static_cast<uint8_t>(raw[i] - predictor);
    }
}

// Turns the header's stored rows into filtered PNG rows and compresses them for one save. Run
// checks the layout, settles the filter mode and sizes the buffers; WriteRow then puts each row
// into feed_, which passes to the compressor when the next row no longer fits. The PNG object,
// header and stream are held by reference and must outlive the writer.
class TIdatWriter {
public:
    TIdatWriter(const TPNGObject& png, const TChunkIHDR& header, TStream& stream)
        : png_(png), header_(header), stream_(stream) {}

    void Run() {
        const TBitmapInfoHeader& bi = header_.BitmapInfo().bmiHeader;
        Assert(header_.PixelBuffer() != nullptr, kPngNoPixelsText);
        width_ = header_.Width;
        height_ = header_.Height;
        truecolor_ = header_.ColorType == 2;
        if (truecolor_) {
            Assert(header_.BitDepth == 8 && bi.biBitCount == 24, kPngBadHeaderText);
            rowLength_ = static_cast<size_t>(width_) * 3;
            offset_ = 3;
        } else {
            Assert(header_.ColorType == 3 && bi.biBitCount == header_.BitDepth, kPngBadHeaderText);
            // Rounds up to whole bytes: 10 pixels of 4 bits take 5 bytes, 5 pixels of 1 bit take
            // 1. The 64-bit product keeps a large width from overflowing.
            rowLength_ = static_cast<size_t>(
                (static_cast<uint64_t>(width_) * header_.BitDepth + 7) / 8);
            // For pixels of a byte or less PNG filters against the previous byte, not the previous
            // pixel.
            offset_ = 1;
        }
        // The rows read from the buffer must lie inside it.
        const auto needed = CheckedMul(header_.RowStride(), height_);
        // The multiplication yields no value on overflow, so it is tested before being
        // dereferenced. Requiring biHeight to equal the height also refuses a negative one, which
        // would mean top-down rows, while the loop below reads bottom-up.
        Assert(static_cast<int64_t>(bi.biWidth) == static_cast<int64_t>(width_) &&
                   static_cast<int64_t>(bi.biHeight) == static_cast<int64_t>(height_) &&
                   static_cast<int64_t>(rowLength_) <= header_.RowStride() && needed &&
                   *needed <= header_.PixelBufferSize(),
               kPngBadHeaderText);

        const auto& table = png_.OutputTranslation();
        // Noted once so that SubFromStored can skip the table lookups when the translation changes
        // nothing.
        identity_ = true;
        for (size_t i = 0; i < table.size(); ++i) identity_ = identity_ && table[i] == i;

        // Bit t of the set stands for PNG filter type t. One bit alone fixes that filter for the
        // image: 0x08 gives type 3. Several bits make the filters compete row by row: 0x12 lets
        // types 1 and 4 compete. Higher bits are ignored, and an empty set is treated as no
        // filtering.
        const uint8_t set = png_.FilterSet & 0x1F;
        if (set == 0 || set == pfNone) {
            fixedType_ = 0;
        } else if ((set & (set - 1)) == 0) {
            fixedType_ = std::countr_zero(set);
        } else {
            fixedType_ = -1;
        }
        set_ = set;

        // Row buffers: the raw row and the row above (zero before the first row); a candidate
        // buffer only for the filters that compete. A filter that is chosen alone is computed
        // straight into the feed buffer.
        const bool needRaw = fixedType_ != 1;
        if (needRaw) {
            raw_.assign(rowLength_, 0);
            prior_.assign(rowLength_, 0);
        }
        if (fixedType_ < 0)
            for (int t = 1; t <= 4; ++t)
                if (set & (1 << t)) candidates_[t].assign(rowLength_, 0);
        // At least one whole row with its type byte always fits, which ReserveRow relies on after
        // it has emptied the buffer.
        feed_.resize(std::max(kFeedPieceSize, rowLength_ + 1));
        used_ = 0;

        const uint32_t level = png_.CompressionLevel;
        // The cap is the largest chunk length PNG permits, 2^31 - 1; it also keeps the conversion
        // to uInt from losing bits.
        const uint64_t bufferSize = std::min<uint64_t>(png_.MaxIdatSize(), 0x7FFFFFFF);
        TZStreamRec zrec(static_cast<int>(level), static_cast<uInt>(bufferSize), stream_);
        // The compressor is local to Run, so the pointer is valid only while the rows are being
        // written.
        zrec_ = &zrec;

        // Image rows top to bottom; the buffer stores them bottom-up.
        const uint8_t* base = header_.PixelBuffer();
        const int64_t stride = header_.RowStride();
        // The index is signed so that it can reach -1 and end the loop; an unsigned one would wrap
        // around after row 0.
        for (int64_t y = static_cast<int64_t>(height_) - 1; y >= 0; --y) WriteRow(base + y * stride);
        // The rows still gathered must reach the compressor before the stream is ended.
        if (used_ > 0) zrec.Feed(feed_.data(), used_);
        zrec.Finish();
        zrec_ = nullptr;
    }

private:
    // Room for one filtered row (its filter-type byte first) in the feed buffer.
    uint8_t* ReserveRow() {
        // With rows of 3000 bytes, 21 of them at 3001 bytes each fit into 65536; the 22nd first
        // sends those on. The returned row may hold bytes of an earlier one, so the caller has to
        // fill all of it, and the pointer is good only until the next call.
        if (used_ + rowLength_ + 1 > feed_.size()) {
            zrec_->Feed(feed_.data(), used_);
            used_ = 0;
        }
        uint8_t* row = feed_.data() + used_;
        used_ += rowLength_ + 1;
        return row;
    }

    // The stored row in PNG sample layout: indices copied, blue-green-red turned into
    // red-green-blue through the output translation.
    void ExtractRaw(const uint8_t* src, uint8_t* raw) const {
        if (!truecolor_) {
            // Only the row's own bytes are copied; padding up to the stride stays behind.
            std::memcpy(raw, src, rowLength_);
            return;
        }
        const auto& table = png_.OutputTranslation();
        for (size_t x = 0; x < width_; ++x, src += 3, raw += 3) {
            raw[0] = table[src[2]];
            raw[1] = table[src[1]];
            raw[2] = table[src[0]];
        }
    }

    // Sub filter straight from the stored row, in one pass, without keeping the raw row.
    void SubFromStored(const uint8_t* src, uint8_t* out) const {
        // The result must equal ExtractRaw followed by FilterSub, since a row of type 1 can come
        // from either route.
        if (!truecolor_) {
            out[0] = src[0];
            for (size_t i = 1; i < rowLength_; ++i) out[i] = static_cast<uint8_t>(src[i] - src[i - 1]);
            return;
        }
        // The previous pixel's translated samples, zero to the left of the first pixel.
        uint8_t r0 = 0, g0 = 0, b0 = 0;
        if (identity_) {
            for (size_t x = 0; x < width_; ++x, src += 3, out += 3) {
                const uint8_t r = src[2], g = src[1], b = src[0];
                out[0] = static_cast<uint8_t>(r - r0);
                out[1] = static_cast<uint8_t>(g - g0);
                out[2] = static_cast<uint8_t>(b - b0);
                r0 = r;
                g0 = g;
                b0 = b;
            }
        } else {
            const auto& table = png_.OutputTranslation();
            for (size_t x = 0; x < width_; ++x, src += 3, out += 3) {
                // Translation comes before the subtraction: the decoder adds up differences, so
                // they have to be taken between the final sample values.
                const uint8_t r = table[src[2]], g = table[src[1]], b = table[src[0]];
                out[0] = static_cast<uint8_t>(r - r0);
                out[1] = static_cast<uint8_t>(g - g0);
                out[2] = static_cast<uint8_t>(b - b0);
                r0 = r;
                g0 = g;
                b0 = b;
            }
        }
    }

    // Works on raw_ and prior_, so ExtractRaw must have run for the current row, and prior_ must
    // still hold the row above it, unfiltered. The output gets the filtered bytes without the type
    // byte.
    void Candidate(int type, uint8_t* out) const {
        const uint8_t* raw = raw_.data();
        const uint8_t* prior = prior_.data();
        switch (type) {
            case 0: std::memcpy(out, raw, rowLength_); break;
            case 1: FilterSub(raw, out, rowLength_, offset_); break;
            case 2: FilterUp(raw, prior, out, rowLength_); break;
            case 3: FilterAverage(raw, prior, out, rowLength_, offset_); break;
            default: FilterPaeth(raw, prior, out, rowLength_, offset_); break;
        }
    }

    void WriteRow(const uint8_t* src) {
        // Sub needs nothing from the row above, so this route touches neither raw_ nor prior_,
        // which Run leaves empty in this mode.
        if (fixedType_ == 1) {
            uint8_t* row = ReserveRow();
            row[0] = 1;
            SubFromStored(src, row + 1);
            return;
        }
        ExtractRaw(src, raw_.data());
        if (fixedType_ >= 0) {
            uint8_t* row = ReserveRow();
            row[0] = static_cast<uint8_t>(fixedType_);
            Candidate(fixedType_, row + 1);
        } else {
            for (int t = 1; t <= 4; ++t)
                if (set_ & (1 << t)) Candidate(t, candidates_[t].data());
            // The best score wins, the earlier type on a tie; None when nothing scores.
            int best = 0;
            uint64_t bestScore = 0;
            for (int t = 0; t <= 4; ++t) {
                // Only filters in the set compete. With scores of 40 for type 1 and 55 for types 2
                // and 4, type 2 is written. If each score is 0, type 0 is written even when it is
                // not in the set, which needs no candidate buffer.
                if (!(set_ & (1 << t))) continue;
                const uint8_t* candidate = t == 0 ? raw_.data() : candidates_[t].data();
                const uint64_t score = ScoreRow(candidate, rowLength_);
                if (score > bestScore) {
                    best = t;
                    bestScore = score;
                }
            }
            uint8_t* row = ReserveRow();
            row[0] = static_cast<uint8_t>(best);
            std::memcpy(row + 1, best == 0 ? raw_.data() : candidates_[best].data(), rowLength_);
        }
        // The raw row becomes the row above of the next one.
        raw_.swap(prior_);
    }

    const TPNGObject& png_;
    const TChunkIHDR& header_;
    TStream& stream_;
    size_t width_ = 0;
    uint32_t height_ = 0;
    bool truecolor_ = false;
    bool identity_ = true;
    // Bytes of one row without the filter-type byte and without stride padding.
    size_t rowLength_ = 0;
    size_t offset_ = 1;
    uint8_t set_ = 0;
    // 0 to 4 applies that filter to the whole image; -1 chooses one for each row.
    int fixedType_ = -1;
    std::vector<uint8_t> raw_, prior_;
    // Indexed by filter type. Entry 0 stays empty because the unfiltered candidate is raw_ itself.
    std::vector<uint8_t> candidates_[5];
    std::vector<uint8_t> feed_;
    size_t used_ = 0;
    TZStreamRec* zrec_ = nullptr;
};

}  // namespace

std::unique_ptr<TChunk> TChunkIDAT::CreateSibling(TPNGObject& owner) const {
    return std::make_unique<TChunkIDAT>(owner);
}

void TChunkIDAT::WriteChunk(TStream& stream) {
    // This one chunk object can put several IDAT chunks into the stream, one for each filled
    // output buffer; its own body_ is not used.
    TIdatWriter(Owner(), Header(), stream).Run();
}

// ---- TPNGList ----

TChunk& TPNGList::Add(std::unique_ptr<TChunk> chunk) {
    items_.push_back(std::move(chunk));
    // The list holds pointers, so the returned reference stays valid while further chunks are
    // added; AssignBitmapHandle keeps several such references at once.
    return *items_.back();
}

// ---- TPNGObject ----

TPNGObject::TPNGObject() = default;

TPNGObject::~TPNGObject() = default;

const std::vector<std::unique_ptr<TChunk>>& TPNGObject::Chunks() const { return chunks_.Items(); }

// Only the first chunk is looked at, so the IHDR has to be added before the others.
TChunkIHDR* TPNGObject::Header() const { return dynamic_cast<TChunkIHDR*>(chunks_.Item(0)); }

void TPNGObject::ClearChunks() {
    chunks_.Clear();
    // The translation table maps each byte to itself again, so a table set for the former picture
    // does not alter the next one.
    std::iota(outputTranslation_.begin(), outputTranslation_.end(), uint8_t{0});
}

void TPNGObject::Assign(TPersistent& source) {
    if (auto* bitmap = dynamic_cast<TBitmap*>(&source)) {
        AssignBitmapHandle(*bitmap, bitmap->Transparent, bitmap->TransparentColor);
    } else if (auto* png = dynamic_cast<TPNGObject*>(&source)) {
        // AssignPng clears this object's chunks before it reads the source's, so assigning an
        // object to itself would lose the picture.
        if (png != this) WithOutOfMemoryMapping([&] { AssignPng(*png); });
    } else {
        TGraphic::Assign(source);
    }
}

void TPNGObject::AssignPng(const TPNGObject& source) {
    InterlaceMethod = source.InterlaceMethod;
    CompressionLevel = source.CompressionLevel;
    FilterSet = source.FilterSet;
    ClearChunks();
    // Copying in list order keeps the IHDR first. Each copy belongs to this object, so its later
    // lookups of header and palette find the copies, not the source's chunks.
    for (const auto& chunk : source.Chunks()) {
        std::unique_ptr<TChunk> copy = chunk->CreateSibling(*this);
        TChunk& added = chunks_.Add(std::move(copy));
        added.CopyFrom(*chunk);
    }
    Changed();
}

void TPNGObject::AssignBitmapHandle(const TBitmap& bitmap, bool transparent,
                                    TColor transparentColor) {
    WithOutOfMemoryMapping([&] {
        const TBitmapDescription description = GetObject(bitmap);
        const int64_t width = description.bmWidth;
        // The height is widened before it is negated, because the lowest 32-bit value has no
        // positive counterpart in 32 bits.
        const int64_t height = description.bmHeight < 0 ? -static_cast<int64_t>(description.bmHeight)
                                                        : description.bmHeight;
        if (width <= 0 || height <= 0) throw EPngError(kPngEmptyBitmapText);
        // Below 16 bits per pixel the bitmap keeps its depth and gets a palette; 16, 24 and 32
        // bits all become 24-bit rows with 8-bit samples.
        const bool indexed = description.bmBitsPixel < 16;
        const uint8_t bitDepth = indexed ? static_cast<uint8_t>(description.bmBitsPixel) : 8;
        const uint16_t bufferBits = indexed ? bitDepth : 24;

        // The pixel buffer is made and filled before the chunk list changes, so a bitmap too
        // large for memory leaves the object as it was.
        const auto stride = DibStride(width, bufferBits);
        const auto size = stride ? CheckedMul(*stride, height) : std::nullopt;
        // A size that overflows the arithmetic is reported like memory that cannot be had, before
        // the chunk list is touched.
        if (!size) throw EOutOfMemory();
        auto info = std::make_unique<TBitmapInfo>();
        info->bmiHeader.biWidth = static_cast<int32_t>(width);
        info->bmiHeader.biHeight = static_cast<int32_t>(height);
        info->bmiHeader.biBitCount = bufferBits;
        info->bmiHeader.biCompression = BI_RGB;
        PixelBlock pixels;
        // Depth, stride and total size must all agree before the memory is shared. A 32-bit bitmap
        // therefore takes the other branch, where GetDIBits converts it to 24 bits.
        if (description.bmBitsPixel == bufferBits && bitmap.Stride() == *stride &&
            bitmap.BitsSize() == *size) {
            // The bitmap's memory already is a buffer of this layout (bottom-up rows of the
            // same stride): share it instead of copying, which keeps a large picture from
            // being held three times during an export.
            pixels = bitmap.SharedBits();
            const auto& table = bitmap.ColorTable();
            for (size_t i = 0; i < table.size() && i < 256; ++i) info->bmiColors[i] = table[i];
        } else {
            pixels = PixelBlock::Make(*size, PixelBlock::Source::Mapping);
            GetDIBits(bitmap, 0, static_cast<int32_t>(height), pixels.Writable(), pixels.Size(),
                      *info, DIB_RGB_COLORS);
        }

        ClearChunks();
        // SaveToStream writes the chunks in list order, so they are added in the order PNG
        // demands: the palette before the transparency, and both before the image data.
        auto& header = static_cast<TChunkIHDR&>(chunks_.Add(std::make_unique<TChunkIHDR>(*this)));
        TChunkPLTE* palette = nullptr;
        if (indexed)
            palette = &static_cast<TChunkPLTE&>(chunks_.Add(std::make_unique<TChunkPLTE>(*this)));
        TChunktRNS* trns = nullptr;
        if (transparent)
            trns = &static_cast<TChunktRNS&>(chunks_.Add(std::make_unique<TChunktRNS>(*this)));
        chunks_.Add(std::make_unique<TChunkIDAT>(*this));
        chunks_.Add(std::make_unique<TChunkIEND>(*this));

        header.Width = static_cast<uint32_t>(width);
        header.Height = static_cast<uint32_t>(height);
        header.BitDepth = bitDepth;
        header.ColorType = indexed ? 3 : 2;
        header.CompressionMethod = 0;
        header.FilterMethod = 0;
        header.InterlaceMethod = 0;
        header.AdoptPixels(std::move(pixels), *info, *stride, indexed);
        // A depth of 4 gives 16 entries, a depth of 8 gives 256.
        if (palette != nullptr) palette->PaletteCount = int32_t{1} << bitDepth;
        // Must come after the colour type, the adopted colours and the palette count are set,
        // since the search for the transparent entry reads all three.
        if (trns != nullptr) trns->FillFromColor(transparentColor);
        Changed();
    });
}

int32_t TPNGObject::GetWidth() const {
    const TChunkIHDR* header = Header();
    return header != nullptr ? static_cast<int32_t>(header->Width) : 0;
}

int32_t TPNGObject::GetHeight() const {
    const TChunkIHDR* header = Header();
    return header != nullptr ? static_cast<int32_t>(header->Height) : 0;
}

bool TPNGObject::GetEmpty() const { return Header() == nullptr; }

void TPNGObject::Draw(TCanvas&, const TRect&) {}

void TPNGObject::LoadFromStream(TStream&) { throw EPngUnsupported(kPngLoadNotSupportedText); }

void TPNGObject::SaveToStream(TStream& stream) {
    // Checked before the signature goes out, so a refused save leaves the stream untouched. The
    // property on this object decides, not the header's field.
    if (Header() != nullptr && InterlaceMethod != 0)
        throw EPngUnsupported(kPngInterlaceNotSupportedText);
    WithOutOfMemoryMapping([&] {
        stream.WriteBuffer(kPngSignature.data(), static_cast<int64_t>(kPngSignature.size()));
        // Saving changes the chunks: several rebuild their body_ from their fields as they are
        // written.
        for (const auto& chunk : chunks_.Items()) chunk->WriteChunk(stream);
    });
}

}  // namespace qv
