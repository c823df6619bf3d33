// Fuzz target: a BMP file through everything a part picture goes through — the reader, the
// pixel reader over the whole picture, drawing, conversion to a bitmap, PNG encoding and the
// layout preview. Nothing is bounded here beyond what the reader allows, so that a small file
// that costs too much shows up under the fuzzer's memory and time limits.
#include <cstddef>
#include <cstdint>

#include "clock/ClockFile.h"
#include "clock/Preview.h"
#include "clock/Screen.h"
#include "png/pngimage.h"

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
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) (void)dib.GetPixels(x, y);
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
    try {
        (void)qv::EncodePartAsPng(design, qv::Background);
    } catch (const qv::Exception&) {
    }
    return 0;
}
