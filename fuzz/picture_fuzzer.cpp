// Fuzz target (fuzz_png, fuzz_jpeg, fuzz_gif and fuzz_tiff, each with its own corpus): a picture file through the part
// loading path (reader, fitting when the input's size asks for it, alpha flattening and the key
// choice) and on into the part's PNG encoding.
#include <cstddef>
#include <cstdint>

#include "clock/ClockFile.h"
#include "clock/PartLoader.h"
#include "import/Picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const qv::import::FitMode kModes[] = {qv::import::FitMode::None, qv::import::FitMode::Cover,
                                                 qv::import::FitMode::Contain};
    qv::ClockDesign design;
    qv::TReadOnlyMemoryStream stream(data, static_cast<int64_t>(size));
    try {
        qv::LoadPartStream(design, qv::Background, stream, "", kModes[size % 3]);
    } catch (const qv::Exception&) {
        return 0;
    }
    try {
        (void)qv::EncodePartAsPng(design, qv::Background);
    } catch (const qv::Exception&) {
    }
    return 0;
}
