// PNG encoder: a graphic that holds one PNG image as a list of chunks, built from a bitmap and
// written as a PNG stream.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/FileHeaders.h"
#include "platform/Graphics.h"
#include "platform/PixelBlock.h"
#include "png/pnglang.h"

namespace qv {

class TPNGObject;
class TChunk;
class TChunkIHDR;

// Filter set bits: 1 None, 2 Sub, 4 Up, 8 Average, 16 Paeth.
enum TFilter : uint8_t { pfNone = 1, pfSub = 2, pfUp = 4, pfAverage = 8, pfPaeth = 16 };


// ---- CRC-32 of the chunk framing ----
//
// The standard PNG CRC (reflected polynomial 0xEDB88320), computed by zlib's crc32.

// Runs the CRC register over the bytes: no preset, no final complement.
uint32_t PngUpdateCrc(uint32_t crc, const uint8_t* data, size_t size);
// The CRC field of a chunk: register preset to all ones, over the 4 type bytes and the body,
// complemented at the end.
uint32_t PngChunkCrc(const char type[4], const uint8_t* body, size_t size);

// The chunk type behind the prefix "TChunk" of a chunk class name when that remainder is
// exactly four characters ("TChunkIHDR" -> "IHDR"), else empty.
constexpr std::string_view ChunkTypeFromClassName(std::string_view className) {
    constexpr std::string_view prefix = "TChunk";
    if (className.size() != prefix.size() + 4 || className.substr(0, prefix.size()) != prefix)
        return {};
    return className.substr(prefix.size());
}

// ---- Chunks ----

// Base of all chunks: a type code and a body, owned by one TPNGObject.
class TChunk {
public:
    static constexpr const char* kClassName = "TChunk";

    // A chunk of no particular class; the type is given (only its first 4 characters count).
    TChunk(TPNGObject& owner, std::string_view type);
    virtual ~TChunk() = default;
    TChunk(const TChunk&) = delete;
    TChunk& operator=(const TChunk&) = delete;

    virtual std::string ClassName() const { return kClassName; }
    // The 4-character chunk type.
    std::string TypeCode() const { return std::string(type_.data(), type_.size()); }
    // Copies the type and body (and, in the chunk classes, their own fields) of a chunk of the
    // same class.
    virtual void CopyFrom(const TChunk& source);
    // A new, empty chunk of the same class for another owner.
    virtual std::unique_ptr<TChunk> CreateSibling(TPNGObject& owner) const;
    // Writes the complete chunk: length, type, body (when not empty), CRC.
    virtual void WriteChunk(TStream& stream);

    const std::vector<uint8_t>& Body() const { return body_; }
    uint32_t BodyLength() const { return static_cast<uint32_t>(body_.size()); }
    TPNGObject& Owner() const { return *owner_; }

protected:
    struct FromClassName {};
    // Takes the type from the class name (see ChunkTypeFromClassName).
    TChunk(TPNGObject& owner, FromClassName, std::string_view className);
    // The owner's header chunk (first item of its list); an assertion when there is none.
    TChunkIHDR& Header() const;

    std::vector<uint8_t> body_;

private:
    TPNGObject* owner_;
    std::array<char, 4> type_{' ', ' ', ' ', ' '};
};

// Writes a chunk frame around the body: big-endian length, type, body (when not empty),
// big-endian CRC. A write that moves fewer bytes than asked raises EWriteError.
void WritePngChunk(TStream& stream, const char type[4], const uint8_t* body, size_t size);

// The image: pixel buffer in DIB layout (bottom-up rows, colour table for indexed buffers) and
// the seven IHDR fields.
class TChunkIHDR : public TChunk {
public:
    static constexpr const char* kClassName = "TChunkIHDR";
    explicit TChunkIHDR(TPNGObject& owner) : TChunk(owner, FromClassName{}, kClassName) {}
    std::string ClassName() const override { return kClassName; }
    void CopyFrom(const TChunk& source) override;
    std::unique_ptr<TChunk> CreateSibling(TPNGObject& owner) const override;
    // Rebuilds the 13-byte body from the fields (interlace byte: the owner's setting), writes it.
    void WriteChunk(TStream& stream) override;

    uint32_t Width = 0;
    uint32_t Height = 0;
    uint8_t BitDepth = 0;
    uint8_t ColorType = 0;
    uint8_t CompressionMethod = 0;
    uint8_t FilterMethod = 0;
    uint8_t InterlaceMethod = 0;

    // Takes over a pixel buffer described by info (rows of stride bytes, bottom-up); the
    // previous buffer is released.
    void AdoptPixels(PixelBlock pixels, const TBitmapInfo& info, int64_t stride, bool indexed);
    void ReleasePixels();

    bool Indexed() const { return indexed_; }
    const TBitmapInfo& BitmapInfo() const { return *info_; }
    int64_t RowStride() const { return stride_; }
    const uint8_t* PixelBuffer() const { return pixels_.Bytes(); }
    int64_t PixelBufferSize() const { return pixels_.Size(); }

private:
    bool indexed_ = false;
    std::unique_ptr<TBitmapInfo> info_ = std::make_unique<TBitmapInfo>();
    int64_t stride_ = 0;
    // A block of its own, or the pixel memory of a bitmap shared read-only when the bitmap
    // already has the buffer's layout.
    PixelBlock pixels_;
};

// The palette: its entry count; the entries are the first count entries of the header's
// colour table.
class TChunkPLTE : public TChunk {
public:
    static constexpr const char* kClassName = "TChunkPLTE";
    explicit TChunkPLTE(TPNGObject& owner) : TChunk(owner, FromClassName{}, kClassName) {}
    std::string ClassName() const override { return kClassName; }
    void CopyFrom(const TChunk& source) override;
    std::unique_ptr<TChunk> CreateSibling(TPNGObject& owner) const override;
    // Rebuilds the body (red, green, blue per entry through the output translation), writes it.
    void WriteChunk(TStream& stream) override;

    int32_t PaletteCount = 0;
};

// Transparency: one alpha byte per palette entry (indexed) or the transparent colour as three
// 16-bit big-endian samples (truecolour).
class TChunktRNS : public TChunk {
public:
    static constexpr const char* kClassName = "TChunktRNS";
    explicit TChunktRNS(TPNGObject& owner) : TChunk(owner, FromClassName{}, kClassName) {}
    std::string ClassName() const override { return kClassName; }
    void CopyFrom(const TChunk& source) override;
    std::unique_ptr<TChunk> CreateSibling(TPNGObject& owner) const override;
    // Writes the first body-length bytes of the transparency data.
    void WriteChunk(TStream& stream) override;

    // Makes the colour the single transparent one, by the header's colour type.
    void FillFromColor(TColor color);

    bool SingleColor = false;
    std::array<uint8_t, 256> Data{};
};

// The image data: compresses the header's pixel buffer while writing; its own body stays empty.
class TChunkIDAT : public TChunk {
public:
    static constexpr const char* kClassName = "TChunkIDAT";
    explicit TChunkIDAT(TPNGObject& owner) : TChunk(owner, FromClassName{}, kClassName) {}
    std::string ClassName() const override { return kClassName; }
    std::unique_ptr<TChunk> CreateSibling(TPNGObject& owner) const override;
    // Writes one or more IDAT chunks of at most MaxIdatSize() bytes each.
    void WriteChunk(TStream& stream) override;
};

// Chunk classes that only hold their body.
#define QV_DECLARE_BODY_CHUNK(Name)                                                          \
    class Name : public TChunk {                                                             \
    public:                                                                                  \
        static constexpr const char* kClassName = #Name;                                     \
        explicit Name(TPNGObject& owner) : TChunk(owner, FromClassName{}, kClassName) {}     \
        std::string ClassName() const override { return kClassName; }                        \
        std::unique_ptr<TChunk> CreateSibling(TPNGObject& owner) const override {            \
            return std::make_unique<Name>(owner);                                            \
        }                                                                                    \
    };
QV_DECLARE_BODY_CHUNK(TChunkIEND)
#undef QV_DECLARE_BODY_CHUNK

// The chunks of an image in file order, owned by the list.
class TPNGList {
public:
    uint32_t Count() const { return static_cast<uint32_t>(items_.size()); }
    // The chunk at the index, nullptr at or past the count.
    TChunk* Item(uint32_t index) const {
        return index < items_.size() ? items_[index].get() : nullptr;
    }
    TChunk& Add(std::unique_ptr<TChunk> chunk);
    void Clear() { items_.clear(); }
    // The first chunk of class T (subclasses included), nullptr when there is none.
    template <class T>
    T* FindChunk() const {
        for (const auto& item : items_)
            if (auto* found = dynamic_cast<T*>(item.get())) return found;
        return nullptr;
    }
    const std::vector<std::unique_ptr<TChunk>>& Items() const { return items_; }

private:
    std::vector<std::unique_ptr<TChunk>> items_;
};

// ---- The PNG graphic ----

class TPNGObject : public TGraphic {
public:
    TPNGObject();
    ~TPNGObject() override;
    TPNGObject(const TPNGObject&) = delete;
    TPNGObject& operator=(const TPNGObject&) = delete;

    std::string ClassName() const override { return "TPNGObject"; }
    // TBitmap source: AssignBitmapHandle(bitmap, bitmap.Transparent, bitmap.TransparentColor).
    // TPNGObject source: copies the settings and every chunk. Others: EConvertError.
    void Assign(TPersistent& source) override;
    // Builds the chunk list and the pixel buffer from the bitmap. Raises EOutOfMemory (leaving
    // the object as it was) when the pixel buffer cannot be allocated, EPngError for a bitmap
    // without pixels.
    void AssignBitmapHandle(const TBitmap& bitmap, bool transparent, TColor transparentColor);

    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    bool GetEmpty() const override;
    void Draw(TCanvas& canvas, const TRect& rect) override;   // not used: draws nothing
    void LoadFromStream(TStream& stream) override;           // not used: raises EPngUnsupported
    // Writes the signature and every chunk in list order. Raises EPngUnsupported for an image
    // with an interlace method other than 0 (before writing anything).
    void SaveToStream(TStream& stream) override;

    uint8_t FilterSet = pfSub;
    uint8_t CompressionLevel = 7;
    uint8_t InterlaceMethod = 0;
    // The largest IDAT chunk body written: the image data is split into chunks of this size.
    static constexpr uint32_t MaxIdatSize() { return 65535; }

    // The chunks in file order.
    const std::vector<std::unique_ptr<TChunk>>& Chunks() const;
    const TPNGList& ChunkList() const { return chunks_; }
    // The header chunk (first item of the list), nullptr when there is none.
    TChunkIHDR* Header() const;
    // Frees every chunk and sets the output translation table to the identity.
    void ClearChunks();

    // Maps each colour component before it is written (identity after ClearChunks).
    const std::array<uint8_t, 256>& OutputTranslation() const { return outputTranslation_; }
    std::array<uint8_t, 256>& OutputTranslation() { return outputTranslation_; }

private:
    void AssignPng(const TPNGObject& source);

    std::array<uint8_t, 256> outputTranslation_{};
    TPNGList chunks_;
};

}  // namespace qv
