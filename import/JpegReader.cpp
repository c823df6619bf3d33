#include "import/JpegReader.h"

#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "import/ColourProfile.h"
#include "platform/Budgets.h"
#include "platform/ByteOrder.h"

namespace qv::import {

namespace {

// libjpeg's working memory for one picture, beyond which it fails instead of allocating. A
// picture that is fitted and above the part budget gets the scratch budget: a progressive one
// whose coefficients do not fit it is refused (libjpeg has no backing store to swap to).
constexpr long kMaxDecoderMemory = 1L << 30;

struct Decoder;

struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    int code;  // libjpeg's message code (JERR_...)
};

struct ProgressMonitor {
    jpeg_progress_mgr base;
    Decoder* decoder;
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
    auto* error = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, error->message);
    error->code = cinfo->err->msg_code;
    std::longjmp(error->jump, 1);
}

void NoteDamage(j_decompress_ptr cinfo);

// Warnings (a file that ends early, corrupt data) do not stop a sequential picture: viewers
// show it, and so do we, noting how far it could be read. A progressive picture with corrupt
// data is refused: its scans may go on without end.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level >= 0 || !cinfo->is_decompressor) return;
    auto* c = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (c->progressive_mode) OnError(cinfo);
    NoteDamage(c);
}

uint16_t Get16(const uint8_t* p, bool little) { return little ? GetLE16(p) : GetBE16(p); }
uint32_t Get32(const uint8_t* p, bool little) { return little ? GetLE32(p) : GetBE32(p); }

// The decoder's state lives outside the function that calls setjmp, so that nothing with a
// destructor is skipped by the jump.
struct Decoder {
    jpeg_decompress_struct cinfo{};
    ErrorManager error{};
    ProgressMonitor progress{};
    bool created = false;
    FitRequest fit;
    std::vector<uint8_t> decoded;  // output rows of the decoder; one row when streamed
    std::vector<uint8_t> rgb;      // a streamed row in colour, as shown
    std::unique_ptr<RowFit> rowFit;
    Picture picture;  // the result
    std::exception_ptr refusal;
    int orientation = 1;
    std::vector<uint8_t> iccProfile;  // from the APP2 "ICC_PROFILE" markers
    // CMYK samples through the file's CMYK profile; nullptr: ToRgb's plain conversion.
    std::unique_ptr<SampleConversion> conversion;
    // The stored picture's rows whose data was read whole when the first fault of the data
    // showed (a warning of libjpeg); -1 while none did.
    int64_t damagedAt = -1;

    ~Decoder() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

// libjpeg calls this before it reads on: the scans are counted as they are read, and the
// picture is refused the moment they pass the budget.
void OnProgress(j_common_ptr cinfo) {
    auto* c = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (c->input_scan_number <= budget::kMaxJpegScans) return;
    Decoder* d = reinterpret_cast<ProgressMonitor*>(cinfo->progress)->decoder;
    Failure f(FailureKind::PictureTooManyScans);
    f.value = "JPEG";
    f.limit = budget::kMaxJpegScans;
    d->refusal = std::make_exception_ptr(EPictureError(std::move(f)));
    std::longjmp(d->error.jump, 1);
}

void NoteDamage(j_decompress_ptr cinfo) {
    Decoder* d = reinterpret_cast<ProgressMonitor*>(cinfo->progress)->decoder;
    // Only a fault in the picture's data counts: one in the headers stops the read before any
    // row (it is refused), and what follows the last row is not read.
    // The rows of the blocks read before the one at fault (libjpeg decodes ahead of the rows
    // it gives out, so the data read says more than the rows given).
    if (d->damagedAt < 0 && cinfo->global_state >= 203 /* DSTATE_PRELOAD: reading the data */)
        d->damagedAt = std::min<int64_t>(cinfo->image_height,
                                         int64_t{cinfo->input_iMCU_row} * cinfo->max_v_samp_factor * DCTSIZE);
}

// Smallest n/8 (n = 1..8) whose output is still at least twice the fitted size (of the crop,
// when framed) and at which a crop's edges fall on whole pixels, so that the crop is exact.
// `shown` is the picture's size as it shows.
unsigned ScaleNumerator(const FitRequest& fit, Size shown) {
    if (fit.mode == FitMode::None) return 8;
    const std::optional<PixelRect>& crop = fit.framing.crop;
    const Size turned = TurnedSize(fit.framing.turn, shown);
    const int64_t w = crop ? crop->width : turned.width;
    const int64_t h = crop ? crop->height : turned.height;
    const Size fitted = ScaledSize(fit, w, h);
    for (unsigned n = 1; n < 8; ++n) {
        const int64_t sw = (w * n + 7) / 8;
        const int64_t sh = (h * n + 7) / 8;
        const bool exact = !crop || (int64_t{crop->x} * n % 8 == 0 && int64_t{crop->y} * n % 8 == 0 &&
                                     w * n % 8 == 0 && h * n % 8 == 0);
        if (exact && sw >= 2 * fitted.width && sh >= 2 * fitted.height) return n;
    }
    return 8;
}

// One decoded pixel in red, green, blue. Adobe's CMYK is stored inverted (255 = no ink);
// plain CMYK is not.
void ToRgb(const uint8_t* p, int components, bool inverted, uint8_t* q) {
    if (components != 4) {
        std::memcpy(q, p, 3);
        return;
    }
    const int k = inverted ? p[3] : 255 - p[3];
    for (int i = 0; i < 3; ++i) {
        const int ink = inverted ? p[i] : 255 - p[i];
        q[i] = static_cast<uint8_t>((ink * k + 127) / 255);
    }
}

// `count` decoded pixels in red, green and blue: CMYK through the file's CMYK profile when it
// has one, otherwise as ToRgb turns them.
void RowToRgb(const Decoder& d, const uint8_t* in, uint8_t* out, size_t count) {
    if (d.conversion) {
        d.conversion->Convert(in, out, count);
        return;
    }
    const auto components = static_cast<size_t>(d.cinfo.output_components);
    for (size_t i = 0; i < count; ++i) ToRgb(in + i * components, static_cast<int>(components), d.cinfo.saw_Adobe_marker, out + 3 * i);
}

// A fitted picture whose orientation keeps rows rows (1 to 4): each scanline, turned as shown,
// goes into the fitting as it is decoded (bottom row first when the picture is upside down).
void StreamRows(Decoder& d) {
    jpeg_decompress_struct& c = d.cinfo;
    const auto w = static_cast<int32_t>(c.output_width);
    const auto h = static_cast<int32_t>(c.output_height);
    const int components = c.output_components;
    const bool mirrored = d.orientation == 2 || d.orientation == 3;
    const bool upsideDown = d.orientation == 3 || d.orientation == 4;
    Reserve(d.decoded, static_cast<size_t>(w) * static_cast<size_t>(components));
    Reserve(d.rgb, static_cast<size_t>(w) * 3 * (mirrored ? 2 : 1));
    d.rowFit = std::make_unique<RowFit>(d.fit, w, h, false);
    uint8_t* shown = d.rgb.data();
    uint8_t* stored = mirrored ? shown + 3 * static_cast<size_t>(w) : shown;
    while (c.output_scanline < c.output_height) {
        const auto y = static_cast<int32_t>(c.output_scanline);
        JSAMPROW row = d.decoded.data();
        jpeg_read_scanlines(&c, &row, 1);
        RowToRgb(d, d.decoded.data(), stored, static_cast<size_t>(w));
        if (mirrored) {
            for (int32_t x = 0; x < w; ++x)
                std::memcpy(shown + 3 * static_cast<size_t>(x), stored + 3 * static_cast<size_t>(w - 1 - x), 3);
        }
        d.rowFit->AddRow(upsideDown ? h - 1 - y : y, shown, nullptr);
    }
    d.picture = d.rowFit->Finish();
}

// The whole picture, turned as shown, into d.picture (fitted afterwards when asked).
void ReadWhole(Decoder& d) {
    jpeg_decompress_struct& c = d.cinfo;
    const int64_t w = c.output_width;
    const int64_t h = c.output_height;
    int components = c.output_components;
    const size_t rowBytes = static_cast<size_t>(w) * static_cast<size_t>(components);
    Reserve(d.decoded, rowBytes * static_cast<size_t>(h));
    while (c.output_scanline < c.output_height) {
        JSAMPROW row = d.decoded.data() + rowBytes * c.output_scanline;
        jpeg_read_scanlines(&c, &row, 1);
    }
    // CMYK with a profile: the whole picture converted first, then turned as red, green, blue.
    if (d.conversion) {
        std::vector<uint8_t> rgb;
        Reserve(rgb, static_cast<size_t>(w * h * 3));
        d.conversion->Convert(d.decoded.data(), rgb.data(), static_cast<size_t>(w * h));
        d.decoded = std::move(rgb);
        components = 3;
    }
    Picture& out = d.picture;
    const bool swapped = d.orientation >= 5;
    out.width = static_cast<int32_t>(swapped ? h : w);
    out.height = static_cast<int32_t>(swapped ? w : h);
    Reserve(out.pixels, static_cast<size_t>(w * h * 3));
    for (int64_t y = 0; y < out.height; ++y) {
        for (int64_t x = 0; x < out.width; ++x) {
            // The stored pixel shown at (x, y) for the orientation.
            int64_t sx = x, sy = y;
            switch (d.orientation) {
                case 2: sx = w - 1 - x; break;
                case 3: sx = w - 1 - x; sy = h - 1 - y; break;
                case 4: sy = h - 1 - y; break;
                case 5: sx = y; sy = x; break;
                case 6: sx = y; sy = h - 1 - x; break;
                case 7: sx = w - 1 - y; sy = h - 1 - x; break;
                case 8: sx = w - 1 - y; sy = x; break;
                default: break;
            }
            ToRgb(&d.decoded[static_cast<size_t>((sy * w + sx) * components)], components, c.saw_Adobe_marker,
                  &out.pixels[static_cast<size_t>((y * out.width + x) * 3)]);
        }
    }
    d.decoded = {};
    if (d.fit.mode != FitMode::None) d.picture = Fit(d.picture, d.fit);
}

// Everything but the jump target: libjpeg's errors jump over this function, which therefore
// holds nothing with a destructor; refusals of our own are thrown.
void DecodeBody(Decoder& d, const uint8_t* data, size_t size) {
    jpeg_decompress_struct& c = d.cinfo;
    const bool fitted = d.fit.mode != FitMode::None;
    c.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(&c, data, static_cast<unsigned long>(size));
    jpeg_save_markers(&c, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&c, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&c, TRUE);

    CheckPictureSize(c.image_width, c.image_height, PixelLimitFor(fitted));
    const int64_t pixels = static_cast<int64_t>(c.image_width) * c.image_height;
    if (fitted && pixels > budget::kMaxWholeDecodePixels) c.mem->max_memory_to_use = budget::kMaxDecodeScratchBytes;
    // A Huffman-coded sequential picture spends at least two bits on every 8 x 8 block.
    if (!c.progressive_mode && !c.arith_code) {
        const int64_t blocks = ((static_cast<int64_t>(c.image_width) + 7) / 8) * ((static_cast<int64_t>(c.image_height) + 7) / 8);
        if (blocks / 4 > static_cast<int64_t>(size)) {
            throw FileTooShort(c.image_width, c.image_height);
        }
    }
    for (jpeg_saved_marker_ptr m = c.marker_list; m != nullptr; m = m->next) {
        if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
            d.orientation = ExifOrientation(m->data + 6, m->data_length - 6);
            break;
        }
    }
    JOCTET* profile = nullptr;
    unsigned int profileSize = 0;
    if (jpeg_read_icc_profile(&c, &profile, &profileSize)) {
        try {
            d.iccProfile.assign(profile, profile + profileSize);
        } catch (...) {
            std::free(profile);
            throw;
        }
        std::free(profile);
    }
    const bool swapped = d.orientation >= 5;
    const Size shown{swapped ? c.image_height : c.image_width, swapped ? c.image_width : c.image_height};
    RequireFraming(d.fit.framing, d.fit.mode, shown);
    const bool cmyk = c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK;
    // A CMYK picture with a CMYK profile is converted through it (and is sRGB after).
    if (cmyk && !d.iccProfile.empty()) {
        d.conversion = SampleConversion::Make(
            c.saw_Adobe_marker ? SampleConversion::Space::InvertedCmyk : SampleConversion::Space::Cmyk, d.iccProfile);
        if (d.conversion) d.iccProfile.clear();
    }
    c.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    c.scale_num = ScaleNumerator(d.fit, shown);
    c.scale_denom = 8;
    // The crop in the pixels of the scaled output (whole pixels: ScaleNumerator sees to it).
    if (d.fit.framing.crop) {
        PixelRect& crop = *d.fit.framing.crop;
        const auto scaled = [&](int32_t v) { return static_cast<int32_t>(int64_t{v} * c.scale_num / 8); };
        crop = PixelRect{scaled(crop.x), scaled(crop.y), scaled(crop.width), scaled(crop.height)};
    }
    jpeg_start_decompress(&c);
    if (fitted && !swapped) StreamRows(d);
    else ReadWhole(d);
    // The picture ends with its last row: what follows it is not read.
    jpeg_abort_decompress(&c);
    if (fitted) {
        d.picture.sourceWidth = static_cast<int32_t>(shown.width);
        d.picture.sourceHeight = static_cast<int32_t>(shown.height);
    }
    if (d.damagedAt >= 0) {
        d.picture.rowsTotal = static_cast<int32_t>(c.image_height);
        d.picture.rowsRead = static_cast<int32_t>(d.damagedAt);
    }
}

bool Decode(Decoder& d, const uint8_t* data, size_t size) {
    jpeg_decompress_struct& c = d.cinfo;
    if (setjmp(d.error.jump)) return false;
    c.err = jpeg_std_error(&d.error.base);
    d.error.base.error_exit = OnError;
    d.error.base.emit_message = OnMessage;
    jpeg_create_decompress(&c);
    d.created = true;
    d.progress.base.progress_monitor = OnProgress;
    d.progress.decoder = &d;
    c.progress = &d.progress.base;
    try {
        DecodeBody(d, data, size);
    } catch (...) {
        d.refusal = std::current_exception();
        return false;
    }
    return true;
}

}  // namespace

int ExifOrientation(const uint8_t* data, size_t size) {
    // TIFF header: byte order, 42, offset of the first directory; then its entries.
    if (size < 8) return 1;
    bool little;
    if (data[0] == 'I' && data[1] == 'I') little = true;
    else if (data[0] == 'M' && data[1] == 'M') little = false;
    else return 1;
    if (Get16(data + 2, little) != 42) return 1;
    const uint32_t ifd = Get32(data + 4, little);
    if (ifd > size || size - ifd < 2) return 1;
    const uint32_t count = Get16(data + ifd, little);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = ifd + 2 + static_cast<size_t>(i) * 12;
        if (at + 12 > size) return 1;
        if (Get16(data + at, little) != 0x0112) continue;
        if (Get16(data + at + 2, little) != 3) return 1;  // SHORT
        const uint16_t value = Get16(data + at + 8, little);
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

Picture ReadJpeg(const uint8_t* data, size_t size, const FitRequest& fit) {
    Decoder d;
    d.fit = fit;
    if (!Decode(d, data, size)) {
        if (d.refusal) std::rethrow_exception(d.refusal);
        const int code = d.error.code;
        const FailureKind kind = code == JERR_NO_IMAGE                                 ? FailureKind::PictureNoImage
                                 : code == JERR_INPUT_EOF || code == JERR_INPUT_EMPTY ? FailureKind::PictureEndsEarly
                                                                                      : FailureKind::PictureDamaged;
        throw PictureFault(kind, "JPEG", d.error.message);
    }
    d.picture.iccProfile = std::move(d.iccProfile);
    return std::move(d.picture);
}

}  // namespace qv::import
