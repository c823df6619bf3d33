#include "clock/PartLoader.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "clock/ClockDesign.h"
#include "clock/Screen.h"
#include "dib/NkDIB.h"
#include "import/PictureFormats.h"
#include "platform/Streams.h"
#include "platform/System.h"

namespace qv {

namespace {

constexpr size_t kColourCount = size_t{1} << 24;

// A picture decoded for a part: either a BMP's own picture, kept as read, or a decoded one.
struct Decoded {
    std::shared_ptr<const TNkDIB> dib;  // set: the BMP as read, to be put in place unchanged
    import::Picture picture;
};

// The request that fits a picture to the screen as asked, with no framing.
import::FitRequest ScreenFit(import::FitMode fit) { return import::FitRequest{fit, kScreenWidth, kScreenHeight}; }

// The picture of the stream's format (import/PictureFormats): a format with a decoder gives a
// neutral picture; BMP goes to the BMP reader of dib/, whose picture is kept as read when
// nothing changes it.
Decoded Decode(TStream& stream, const import::FitRequest& request) {
    const import::PictureFormat& format = import::SniffLoadable(stream);
    const import::FitMode fit = request.mode;
    if (fit == import::FitMode::None && !request.framing.IsPlain())
        throw import::EPictureError(import::FramingFailure(import::FramingFault::NeedsFit, request.framing, {}));
    Decoded d;
    if (format.decode != nullptr) {
        // The reader fits as it decodes.
        d.picture = import::DecodeStream(format, stream, request);
    } else if (fit != import::FitMode::None) {
        // A BMP that is fitted goes to the fitting row by row, never held whole.
        std::optional<import::RowFit> fitted;
        ReadBmpRows(stream, {[&](int32_t width, int32_t height, bool hasAlpha) {
                                 fitted.emplace(request, width, height, hasAlpha);
                             },
                             [&](int32_t y, const uint8_t* rgb, const uint8_t* alpha) { fitted->AddRow(y, rgb, alpha); }});
        d.picture = fitted->Finish();
        return d;
    } else {
        auto dib = std::make_shared<TNkDIB>();
        dib->LoadFromStream(stream);
        if (dib->Alpha().empty()) {
            d.dib = std::move(dib);
        } else {
            d.picture = PartPixels(*dib);
            d.picture.alpha = dib->Alpha();
        }
    }
    return d;
}

// The photo last decoded from the bytes a part keeps, kept for those bytes: its whole picture,
// for a format that fits whole (import::PictureFormat::fitsWhole: HEIF and AVIF, whose decode
// is the slow part), and its quick copy for framing by hand, each once made. A refit, every
// framing by hand and the quick copy are then made from memory instead of decoding the file
// again. One photo at a time; the loading threads share it.
class KeptPhoto {
public:
    struct Held {
        std::shared_ptr<const import::Picture> whole;
        std::shared_ptr<const import::Picture> quick;
    };
    Held Find(const std::shared_ptr<const std::vector<uint8_t>>& bytes) {
        const std::lock_guard<std::mutex> lock(mutex_);
        // A photo whose bytes no part keeps any more is let go.
        if (bytes_.expired()) held_ = {};
        return Same(bytes) ? held_ : Held{};
    }
    void Keep(const std::shared_ptr<const std::vector<uint8_t>>& bytes, std::shared_ptr<const import::Picture> picture,
              std::shared_ptr<const import::Picture> Held::*which) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!Same(bytes)) {
            bytes_ = bytes;
            held_ = {};
        }
        held_.*which = std::move(picture);
    }

private:
    bool Same(const std::shared_ptr<const std::vector<uint8_t>>& bytes) const {
        return bytes_.lock() == bytes;
    }
    std::mutex mutex_;
    std::weak_ptr<const std::vector<uint8_t>> bytes_;
    Held held_;
};

KeptPhoto& Kept() {
    static KeptPhoto kept;
    return kept;
}

// The bytes a part keeps, decoded for the request: a format that fits whole from the photo
// decoded whole once (the same pixels as its fitted decode), any other as Decode decodes it.
Decoded DecodeKept(const std::shared_ptr<const std::vector<uint8_t>>& bytes, const import::FitRequest& request) {
    TReadOnlyMemoryStream stream(bytes->data(), static_cast<int64_t>(bytes->size()), bytes);
    const import::PictureFormat& format = import::SniffLoadable(stream);
    if (!format.fitsWhole || (request.mode == import::FitMode::None && !request.framing.IsPlain()))
        return Decode(stream, request);
    std::shared_ptr<const import::Picture> whole = Kept().Find(bytes).whole;
    if (!whole) {
        try {
            whole = std::make_shared<const import::Picture>(import::DecodeWhole(format, bytes->data(), bytes->size()));
        } catch (const import::EPictureError& error) {
            // Too large to be held whole, though not to be fitted: decoded for the request alone.
            if (error.Data().kind != FailureKind::PictureTooLarge || request.mode == import::FitMode::None) throw;
            return Decode(stream, request);
        }
        Kept().Keep(bytes, whole, &KeptPhoto::Held::whole);
    }
    Decoded d;
    d.picture = import::FitWhole(*whole, request);
    return d;
}

// A picture fitted with contain, without the black border contain centres it on: the photo's
// own part of the box, scaled by one factor across and down.
import::Picture WithoutBorder(import::Picture boxed, const import::FitRequest& request) {
    const import::FitPlacement place = import::PlaceFit(request, boxed.sourceWidth, boxed.sourceHeight);
    import::Picture copy;
    copy.width = place.columns;
    copy.height = place.rows;
    copy.sourceWidth = boxed.sourceWidth;
    copy.sourceHeight = boxed.sourceHeight;
    const auto rowBytes = static_cast<size_t>(place.columns) * 3;
    for (int32_t y = 0; y < place.rows; ++y) {
        const size_t from = (static_cast<size_t>(place.oy + y) * static_cast<size_t>(boxed.width) + static_cast<size_t>(place.ox));
        copy.pixels.insert(copy.pixels.end(), boxed.pixels.begin() + static_cast<ptrdiff_t>(from * 3),
                           boxed.pixels.begin() + static_cast<ptrdiff_t>(from * 3 + rowBytes));
        if (!boxed.alpha.empty()) {
            copy.alpha.insert(copy.alpha.end(), boxed.alpha.begin() + static_cast<ptrdiff_t>(from),
                              boxed.alpha.begin() + static_cast<ptrdiff_t>(from + static_cast<size_t>(place.columns)));
        }
    }
    return copy;
}

// One bit a colour (0x00BBGGRR).
class ColourSet {
public:
    ColourSet() : bits_(kColourCount / 64, 0) {}
    void Add(TColor c) { bits_[(c & 0xFFFFFF) >> 6] |= uint64_t{1} << (c & 63); }
    bool Has(TColor c) const { return (bits_[(c & 0xFFFFFF) >> 6] >> (c & 63)) & 1; }
    // The colours of the picture's pixels that the mask leaves opaque.
    void AddPicture(const import::Picture& p, const std::vector<uint8_t>& mask) {
        const size_t count = static_cast<size_t>(p.width) * static_cast<size_t>(p.height);
        for (size_t i = 0; i < count; ++i) {
            if (!mask.empty() && mask[i] != 0) continue;
            const import::Rgb c = p.ColourAt(i);
            Add(RGB(c.red, c.green, c.blue));
        }
    }
    const std::vector<uint64_t>& Bits() const { return bits_; }

private:
    std::vector<uint64_t> bits_;
};

// The DIB bit count that holds a palette picture's indices.
int32_t DibBitCount(int32_t bitDepth) { return bitDepth == 1 ? 1 : bitDepth <= 4 ? 4 : 8; }

// The picture as a part picture: a palette picture as one of its bit count, everything else
// as 24 bits with the masked pixels in the key colour.
std::shared_ptr<const TNkDIB> PartPicture(const import::Picture& p, const std::vector<uint8_t>& mask, TColor key) {
    auto made = std::make_shared<TNkDIB>();
    TNkDIB& part = *made;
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
        return made;
    }
    part.LoadFromPixels(p.width, p.height, 24, {}, [&](int32_t y, uint8_t* row) {
        const size_t base = static_cast<size_t>(y) * width;
        for (size_t x = 0; x < width; ++x) {
            import::Rgb c = p.ColourAt(base + x);
            if (!mask.empty() && mask[base + x] != 0) c = {GetRValue(key), GetGValue(key), GetBValue(key)};
            row[3 * x] = c.blue;
            row[3 * x + 1] = c.green;
            row[3 * x + 2] = c.red;
        }
    });
    return made;
}

// Recolours the pixels of a part that alpha made transparent (a new picture in its place).
void Rekey(ClockDesign& design, PartSlot slot, TColor key) {
    const DesignPart& part = design.Part(slot);
    if (!part.keyMask) return;
    design.SetPicture(slot, PartPicture(PartPixels(*part.picture), *part.keyMask, key));
}

bool HasKeyMasks(const ClockDesign& design, int32_t except) {
    for (int32_t s = 0; s < kPartSlotCount; ++s) {
        if (s != except && design.Part(static_cast<PartSlot>(s)).keyMask) return true;
    }
    return false;
}

// Puts the decoded picture into the slot: its key mask from alpha, and the transparent colour
// chosen so that the transparency reaches the clock file (see PartLoader.h).
PartLoadReport Put(ClockDesign& design, PartSlot slot, Decoded d, const std::string& fileName,
                   PartSource source = {}) {
    PartLoadReport report;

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
        ColourSet used;
        used.AddPicture(d.dib ? PartPixels(*d.dib) : d.picture, mask);
        if (design.TransparentChosen) {
            report.chosenKeyInPicture = used.Has(key);
        } else {
            // Every other part's opaque pixels too: the key must be unused by all of them.
            for (int32_t s = 0; s < kPartSlotCount; ++s) {
                if (s == slot) continue;
                const DesignPart& other = design.Part(static_cast<PartSlot>(s));
                used.AddPicture(PartPixels(*other.picture), other.keyMask ? *other.keyMask : std::vector<uint8_t>());
            }
            if (!automaticKey || used.Has(key)) {
                key = PickKey(used.Bits());
                rekeyOthers = automaticKey && key != design.TransparentColor;
            }
        }
    }

    DesignPart part;
    part.picture = d.dib ? std::move(d.dib) : PartPicture(d.picture, mask, key);
    if (!mask.empty()) part.keyMask = std::make_shared<const std::vector<uint8_t>>(std::move(mask));
    part.file = fileName;
    part.loaded = true;
    part.source = std::move(source);
    if (!d.dib && d.picture.rowsTotal > 0) {
        Failure damage(FailureKind::PictureReadInPart);
        damage.file = fileName.empty() ? part.source.name : FullPathName(fileName);
        damage.number = d.picture.rowsRead;
        damage.second = d.picture.rowsTotal;
        part.damage = damage;
        report.damage = std::move(damage);
    }
    design.SetPart(slot, std::move(part));
    if (keyMatters && !design.TransparentChosen) design.TransparentColor = key;
    if (rekeyOthers) {
        for (int32_t s = 0; s < kPartSlotCount; ++s) {
            if (s != slot) Rekey(design, static_cast<PartSlot>(s), key);
        }
    }
    return report;
}

}  // namespace

import::Picture DecodePictureFile(const std::string& fileName, import::FitMode fit) {
    TFileStream stream(fileName, FileMode::OpenRead);
    Decoded d = Decode(stream, ScreenFit(fit));
    return d.dib ? PartPixels(*d.dib) : std::move(d.picture);
}

import::Picture PictureFileWithin(const std::string& fileName, int32_t width, int32_t height) {
    TFileStream stream(fileName, FileMode::OpenRead);
    const import::FitRequest request{import::FitMode::Contain, width, height};
    return WithoutBorder(Decode(stream, request).picture, request);
}

std::shared_ptr<const TNkDIB> PictureAsPart(const import::Picture& picture) {
    return PartPicture(picture, {}, clBlack);
}

import::FramingPreview MakeFramingPreview(const PartSource& source) {
    Assert(source.kind == PartSource::Kind::Picture && source.bytes != nullptr,
           "MakeFramingPreview: the part is not a picture file");
    const import::Size screen{kScreenWidth, kScreenHeight};
    if (const std::shared_ptr<const import::Picture> quick = Kept().Find(source.bytes).quick)
        return import::FramingPreview(*quick, {quick->sourceWidth, quick->sourceHeight}, screen);
    const import::Size box = import::FramingPreview::CopyBox(screen);
    const import::FitRequest request{import::FitMode::Contain, static_cast<int32_t>(box.width),
                                     static_cast<int32_t>(box.height)};
    import::Picture copy = WithoutBorder(DecodeKept(source.bytes, request).picture, request);
    const import::Size photo{copy.sourceWidth, copy.sourceHeight};
    auto quick = std::make_shared<const import::Picture>(std::move(copy));
    Kept().Keep(source.bytes, quick, &KeptPhoto::Held::quick);
    return import::FramingPreview(*quick, photo, screen);
}

bool ColourUsed(const std::vector<uint64_t>& used, TColor colour) {
    colour &= 0xFFFFFF;
    return (used[colour >> 6] >> (colour & 63)) & 1;
}

TColor PickKey(const std::vector<uint64_t>& used) {
    auto isUsed = [&](TColor c) { return ColourUsed(used, c); };
    for (TColor c : kAutomaticKeys) {
        if (!isUsed(c)) return c;
    }
    // Then the lowest unused value written red first (RRGGBB).
    for (uint32_t rgb = 0; rgb < kColourCount; ++rgb) {
        const TColor c = FromRrggbb(rgb);
        if (!isUsed(c)) return c;
    }
    return kAutomaticKeys[0];  // every colour is used: nothing better exists
}

import::Picture PartPixels(const TNkDIB& dib) {
    TBitmap bitmap;
    bitmap.Assign(*SharedPicture(dib));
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
                            import::FitMode fit, import::Framing framing) {
    // Read once, whole: the part keeps the file's bytes, so that it can be fitted again or
    // saved in a project without the file.
    PartSource source;
    source.kind = PartSource::Kind::Picture;
    source.bytes = std::make_shared<const std::vector<uint8_t>>(ReadWholeFile(fileName));
    source.name = sys::Utf8Of(sys::PathOf(fileName).filename());
    source.fit = fit;
    source.framing = std::move(framing);
    const std::vector<uint8_t>& bytes = *source.bytes;
    return LoadPartSource(design, slot, bytes, std::move(source), fileName);
}

PartLoadReport LoadPartSource(ClockDesign& design, PartSlot slot, const std::vector<uint8_t>& bytes,
                              PartSource source, const std::string& fileName) {
    const import::FitRequest request{source.fit, kScreenWidth, kScreenHeight, source.framing};
    // Bytes the part keeps are lent to the reader (a BMP's pixel rows are used where they lie)
    // and their photo may be decoded already.
    if (source.bytes.get() == &bytes) {
        Decoded d = DecodeKept(source.bytes, request);
        return Put(design, slot, std::move(d), fileName, std::move(source));
    }
    TReadOnlyMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    Decoded d = Decode(stream, request);
    return Put(design, slot, std::move(d), fileName, std::move(source));
}

PartLoadReport LoadPartStream(ClockDesign& design, PartSlot slot, TStream& stream,
                              const std::string& fileName, import::FitMode fit) {
    return Put(design, slot, Decode(stream, ScreenFit(fit)), fileName);
}

PartLoadReport LoadPartPicture(ClockDesign& design, PartSlot slot, std::shared_ptr<const TNkDIB> picture,
                               const std::string& fileName) {
    Decoded d;
    d.dib = std::move(picture);
    return Put(design, slot, std::move(d), fileName);
}

void ChooseTransparentColour(ClockDesign& design, TColor color) {
    SetTransparentColour(design, color);
    design.TransparentChosen = true;
}

void SetTransparentColour(ClockDesign& design, TColor color) {
    design.TransparentColor = color & 0xFFFFFF;
    for (int32_t s = 0; s < kPartSlotCount; ++s) Rekey(design, static_cast<PartSlot>(s), design.TransparentColor);
}

std::vector<uint64_t> UsedColours(const ClockDesign& design, const std::function<bool(PartSlot)>& counts,
                                  const std::vector<TColor>& also) {
    ColourSet used;
    for (const TColor colour : also) used.Add(colour);
    for (int32_t s = 0; s < kPartSlotCount; ++s) {
        const auto slot = static_cast<PartSlot>(s);
        if (!counts(slot)) continue;
        const DesignPart& part = design.Part(slot);
        used.AddPicture(PartPixels(*part.picture), part.keyMask ? *part.keyMask : std::vector<uint8_t>());
    }
    return used.Bits();
}

void MaskKeyPixels(ClockDesign& design, PartSlot slot) {
    const import::Picture pixels = PartPixels(design.Picture(slot));
    const TColor key = design.TransparentColor & 0xFFFFFF;
    const size_t count = static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height);
    std::vector<uint8_t> mask(count, 0);
    bool any = false;
    for (size_t i = 0; i < count; ++i) {
        const import::Rgb c = pixels.ColourAt(i);
        mask[i] = RGB(c.red, c.green, c.blue) == key ? 1 : 0;
        any = any || mask[i] != 0;
    }
    DesignPart part = design.Part(slot);
    part.keyMask = any ? std::make_shared<const std::vector<uint8_t>>(std::move(mask)) : nullptr;
    design.SetPart(slot, std::move(part));
}

}  // namespace qv
