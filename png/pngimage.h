// PNG encoder: a graphic that holds one PNG image as a list of chunks, built from a bitmap and
// written as a PNG stream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Graphics.h"

namespace qv {

QV_DECLARE_EXCEPTION(EPngError, Exception)

class TPNGObject;
class TChunk;
class TChunkIHDR;

// Filter set bits: 1 None, 2 Sub, 4 Up, 8 Average, 16 Paeth.
enum TFilter : uint8_t { pfNone = 1, pfSub = 2, pfUp = 4, pfAverage = 8, pfPaeth = 16 };

class TPNGObject : public TGraphic {
public:
    TPNGObject();
    ~TPNGObject() override;
    TPNGObject(const TPNGObject&) = delete;
    TPNGObject& operator=(const TPNGObject&) = delete;

    std::string ClassName() const override { return "TPNGObject"; }
    // TBitmap source: AssignBitmapHandle(bitmap, bitmap.Transparent, bitmap.TransparentColor).
    void Assign(TPersistent& source) override;
    void AssignBitmapHandle(const TBitmap& bitmap, bool transparent, TColor transparentColor);

    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    bool GetEmpty() const override;
    void Draw(TCanvas& canvas, const TRect& rect) override;   // not used: draws nothing
    void LoadFromStream(TStream& stream) override;           // not used: raises EPngError
    void SaveToStream(TStream& stream) override;

    uint8_t FilterSet = pfSub;
    uint8_t CompressionLevel = 7;
    uint8_t InterlaceMethod = 0;
    uint32_t MaxIdatSize() const { return maxIdatSize_; }
    void SetMaxIdatSize(uint32_t size) { maxIdatSize_ = size < 65535 ? 65535 : size; }

    // The chunks in file order.
    const std::vector<std::unique_ptr<TChunk>>& Chunks() const;

private:
    uint32_t maxIdatSize_ = 65535;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Registers the "png" picture format ("Portable Network Graphics"); call once at start-up,
// before the DIB unit's registration.
void RegisterPngFormats();

}  // namespace qv
