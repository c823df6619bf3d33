// Fuzz target (fuzz_png and fuzz_jpeg, each with its own corpus): a picture file through the part
// loading path (reader, fitting when the input's size asks for it, alpha flattening and the key
// choice) and on into the part's PNG encoding; when fitted, also framed by hand (a turn and a
// crop taken from the input's last bytes).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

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
    if (size % 3 == 0 || size < 4) return 0;
    qv::PartSource source;
    source.kind = qv::PartSource::Kind::Picture;
    source.bytes = std::make_shared<const std::vector<uint8_t>>(data, data + size);
    source.fit = kModes[size % 3];
    const uint8_t* tail = data + size - 4;
    source.framing = {static_cast<int32_t>(90 * (size / 3 % 4)),
                      qv::import::PixelRect{tail[0] % 64, tail[1] % 64, 1 + tail[2], 1 + tail[3]}};
    try {
        qv::LoadPartSource(design, qv::Background, *source.bytes, source, "");
    } catch (const qv::Exception&) {
    }
    return 0;
}
