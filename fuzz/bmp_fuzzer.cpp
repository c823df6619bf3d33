// Fuzz target: a BMP file through everything a part picture goes through — the reader, the
// pixel reader over the picture, drawing, conversion to a bitmap, PNG encoding and the
// layout preview.
#include <cstddef>
#include <cstdint>

#include "clock/ClockFile.h"
#include "clock/Preview.h"
#include "clock/Screen.h"
#include "png/pngimage.h"

namespace {

// Work per input is bounded so that the fuzzer keeps its pace; the reader and the drawing
// still see every size a file can describe.
constexpr int64_t kMaxPixelsRead = 1 << 16;
constexpr int64_t kMaxPixelsConverted = 1 << 18;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qv::ClockDesign design;
    auto picture = std::make_shared<qv::TNkDIB>();
    qv::TNkDIB& dib = *picture;
    {
        qv::TReadOnlyMemoryStream stream(data, static_cast<int64_t>(size));
        try {
            dib.LoadFromStream(stream);
        } catch (const qv::Exception&) {
            return 0;
        }
    }
    design.SetPicture(qv::Background, picture);
    const int64_t width = dib.GetWidth();
    const int64_t height = dib.GetHeight();
    try {
        int64_t budget = kMaxPixelsRead;
        for (int32_t y = 0; y < height && budget > 0; ++y)
            for (int32_t x = 0; x < width && budget > 0; ++x, --budget) (void)dib.GetPixels(x, y);
    } catch (const qv::Exception&) {
    }
    try {
        qv::TBitmap target;
        target.SetSize(64, 48);
        target.Canvas().Draw(-3, -2, dib);
        target.Canvas().Draw(5, 7, dib);
    } catch (const qv::Exception&) {
    }
    try {
        qv::TBitmap swatch, preview;
        swatch.SetSize(qv::kSwatchSize, qv::kSwatchSize);
        preview.SetSize(qv::kScreenWidth, qv::kScreenHeight);
        design.TransparentColor = 0;
        qv::UpdatePreview(design, swatch, preview);
    } catch (const qv::Exception&) {
    }
    if (width * height <= kMaxPixelsConverted) {
        try {
            (void)qv::EncodePartAsPng(design, qv::Background);
        } catch (const qv::Exception&) {
        }
    }
    return 0;
}
