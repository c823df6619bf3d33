#include "clock/PartLoader.h"

#include <algorithm>
#include <memory>

#include "clock/ClockDesign.h"
#include "dib/NkDIB.h"
#include "import/PictureFormats.h"
#include "platform/Streams.h"

namespace qv {

namespace {

constexpr size_t kColorCount = size_t{1} << 24;

// A picture decoded for a part: either a BMP's own picture, kept as read, or a decoded one.
struct Decoded {
    std::unique_ptr<TNkDIB> dib;  // set: the BMP as read, to be put in place unchanged
    import::Picture picture;
};

// The picture of the stream's format (import/PictureFormats): a format with a decoder gives a
// neutral picture; BMP goes to the BMP reader of dib/, whose picture is kept as read when
// nothing changes it.
Decoded Decode(TStream& stream, import::FitMode fit) {
    const import::PictureFormat& format = import::SniffLoadable(stream);
    const import::FitRequest request{fit, kScreenWidth, kScreenHeight};
    Decoded d;
    if (format.decode != nullptr) {
        d.picture = import::DecodeStream(format, stream, request);
    } else {
        auto dib = std::make_unique<TNkDIB>();
        dib->LoadFromStream(stream);
        if (dib->Alpha().empty() && fit == import::FitMode::None) {
            d.dib = std::move(dib);
        } else {
            d.picture = PartPixels(*dib);
            d.picture.alpha = dib->Alpha();
        }
    }
    if (!d.dib) d.picture = import::Fit(d.picture, request);
    return d;
}

// One bit a colour (0x00BBGGRR).
class ColorSet {
public:
    ColorSet() : bits_(kColorCount / 64, 0) {}
    void Add(TColor c) { bits_[(c & 0xFFFFFF) >> 6] |= uint64_t{1} << (c & 63); }
    bool Has(TColor c) const { return (bits_[(c & 0xFFFFFF) >> 6] >> (c & 63)) & 1; }
    // The colours of the picture's pixels that the mask leaves opaque.
    void AddPicture(const import::Picture& p, const std::vector<uint8_t>& mask) {
        const size_t count = static_cast<size_t>(p.width) * static_cast<size_t>(p.height);
        for (size_t i = 0; i < count; ++i) {
            if (!mask.empty() && mask[i] != 0) continue;
            const import::Rgb c = p.ColorAt(i);
            Add(RGB(c.red, c.green, c.blue));
        }
    }
    const std::vector<uint64_t>& Bits() const { return bits_; }

private:
    std::vector<uint64_t> bits_;
};

// The DIB bit count that holds a palette picture's indices.
int32_t DibBitCount(int32_t bitDepth) { return bitDepth == 1 ? 1 : bitDepth <= 4 ? 4 : 8; }

// Puts the picture into the part: a palette picture as one of its bit count, everything else
// as 24 bits with the masked pixels in the key colour.
void Install(TNkDIB& part, const import::Picture& p, const std::vector<uint8_t>& mask, TColor key) {
    const auto width = static_cast<size_t>(p.width);
    if (p.IsPalette() && mask.empty()) {
        std::vector<TRGBQuad> colors;
        for (const import::Rgb& c : p.palette) colors.push_back(TRGBQuad{c.blue, c.green, c.red, 0});
        const int32_t bits = DibBitCount(p.bitDepth);
        part.LoadFromPixels(p.width, p.height, bits, colors, [&](int32_t y, uint8_t* row) {
            PackIndexRow(&p.pixels[static_cast<size_t>(y) * width], width, bits, row);
            // The file's bits after the last pixel, where its rows are packed as the part's are.
            if (!p.rowTails.empty() && p.bitDepth == bits)
                row[(width * static_cast<size_t>(bits) - 1) / 8] |= p.rowTails[static_cast<size_t>(y)];
        });
        return;
    }
    part.LoadFromPixels(p.width, p.height, 24, {}, [&](int32_t y, uint8_t* row) {
        const size_t base = static_cast<size_t>(y) * width;
        for (size_t x = 0; x < width; ++x) {
            import::Rgb c = p.ColorAt(base + x);
            if (!mask.empty() && mask[base + x] != 0) c = {GetRValue(key), GetGValue(key), GetBValue(key)};
            row[3 * x] = c.blue;
            row[3 * x + 1] = c.green;
            row[3 * x + 2] = c.red;
        }
    });
}

// Recolours the pixels of a part that alpha made transparent.
void Rekey(TNkDIB& part, const std::vector<uint8_t>& mask, TColor key) {
    if (mask.empty()) return;
    Install(part, PartPixels(part), mask, key);
}

bool HasKeyMasks(const ClockDesign& design, int32_t except) {
    for (int32_t s = 0; s < kPartSlotCount; ++s) {
        if (s != except && !design.KeyMasks[static_cast<size_t>(s)].empty()) return true;
    }
    return false;
}

}  // namespace

import::Picture DecodePictureFile(const std::string& fileName, import::FitMode fit) {
    TFileStream stream(fileName, FileMode::OpenRead);
    Decoded d = Decode(stream, fit);
    return d.dib ? PartPixels(*d.dib) : std::move(d.picture);
}

TColor PickKey(const std::vector<uint64_t>& used) {
    auto isUsed = [&](TColor c) { return (used[c >> 6] >> (c & 63)) & 1; };
    for (TColor c : kAutomaticKeys) {
        if (!isUsed(c)) return c;
    }
    // Then the lowest unused value written red first (RRGGBB).
    for (uint32_t rgb = 0; rgb < kColorCount; ++rgb) {
        const TColor c = RGB(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
        if (!isUsed(c)) return c;
    }
    return kAutomaticKeys[0];  // every colour is used: nothing better exists
}

import::Picture PartPixels(const TNkDIB& dib) {
    TBitmap bitmap;
    bitmap.Assign(const_cast<TNkDIB&>(dib));
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    import::Picture p;
    p.width = bitmap.GetWidth();
    p.height = bitmap.GetHeight();
    const auto width = static_cast<size_t>(p.width);
    import::Reserve(p.pixels, width * static_cast<size_t>(p.height) * 3);
    for (int32_t y = 0; y < p.height; ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        uint8_t* out = &p.pixels[static_cast<size_t>(y) * width * 3];
        for (size_t x = 0; x < width; ++x) {
            out[3 * x] = row[3 * x + 2];
            out[3 * x + 1] = row[3 * x + 1];
            out[3 * x + 2] = row[3 * x];
        }
    }
    return p;
}

PartLoadReport LoadPartFile(ClockDesign& design, PartSlot slot, const std::string& fileName,
                            import::FitMode fit) {
    TFileStream stream(fileName, FileMode::OpenRead);
    return LoadPartStream(design, slot, stream, fileName, fit);
}

PartLoadReport LoadPartStream(ClockDesign& design, PartSlot slot, TStream& stream,
                              const std::string& fileName, import::FitMode fit) {
    Decoded d = Decode(stream, fit);
    PartLoadReport report;
    const auto index = static_cast<size_t>(slot);

    std::vector<uint8_t> mask;
    if (!d.dib && !d.picture.alpha.empty()) {
        mask.resize(d.picture.alpha.size());
        bool any = false;
        for (size_t i = 0; i < mask.size(); ++i) {
            mask[i] = d.picture.alpha[i] < 128 ? 1 : 0;
            any = any || mask[i] != 0;
        }
        if (!any) mask.clear();
    }
    // An automatic key is in use when parts hold pixels that alpha made transparent and the
    // user has not chosen a colour; a new part must then not use it either.
    const bool automaticKey = !design.TransparentChosen && HasKeyMasks(design, slot);
    const bool keyMatters = !mask.empty() || automaticKey;

    TColor key = design.TransparentColor;
    bool rekeyOthers = false;
    if (keyMatters) {
        // The colours of the new part's opaque pixels.
        ColorSet used;
        used.AddPicture(d.dib ? PartPixels(*d.dib) : d.picture, mask);
        if (design.TransparentChosen) {
            report.chosenKeyInPicture = used.Has(key);
        } else {
            // Every other part's opaque pixels too: the key must be unused by all of them.
            for (int32_t s = 0; s < kPartSlotCount; ++s) {
                if (s == slot) continue;
                used.AddPicture(PartPixels(design.Part(static_cast<PartSlot>(s))),
                                design.KeyMasks[static_cast<size_t>(s)]);
            }
            if (!automaticKey || used.Has(key)) {
                key = PickKey(used.Bits());
                rekeyOthers = automaticKey && key != design.TransparentColor;
            }
        }
    }

    TNkDIB& part = design.Part(slot);
    if (d.dib) part.Assign(*d.dib);
    else Install(part, d.picture, mask, key);
    design.KeyMasks[index] = std::move(mask);
    design.PartFiles[index] = fileName;
    design.PartLoaded[index] = true;
    if (keyMatters && !design.TransparentChosen) design.TransparentColor = key;
    if (rekeyOthers) {
        for (int32_t s = 0; s < kPartSlotCount; ++s) {
            if (s != slot) Rekey(design.Part(static_cast<PartSlot>(s)), design.KeyMasks[static_cast<size_t>(s)], key);
        }
    }
    return report;
}

void ChooseTransparentColor(ClockDesign& design, TColor color) {
    design.TransparentColor = color & 0xFFFFFF;
    design.TransparentChosen = true;
    for (int32_t s = 0; s < kPartSlotCount; ++s) {
        Rekey(design.Part(static_cast<PartSlot>(s)), design.KeyMasks[static_cast<size_t>(s)], design.TransparentColor);
    }
}

}  // namespace qv
