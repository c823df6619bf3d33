/*
 * Wraps lcms2 in two paths that both end in 8-bit sRGB. ConvertToSrgb rewrites a decoded picture
 * in place, going through its colour table or its pixels in chunks. SampleConversion::Make builds
 * a transform once and keeps it with its context, so that Convert can be called for one run of
 * samples after another. Each path creates its own lcms2 context and silences its log before
 * opening a profile, so a failure shows only as an early return or a nullptr. Without lcms2 the
 * same functions exist as stubs.
 */
#include "import/ColourProfile.h"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

#ifdef QV_HAVE_LCMS2
#include <lcms2.h>
#endif

namespace qv::import {

#ifdef QV_HAVE_LCMS2

namespace {

// lcms2 reports through its context's log handler: nothing is printed.
void Quiet(cmsContext, cmsUInt32Number, const char*) {}

struct ContextFree {
    void operator()(cmsContext context) const { cmsDeleteContext(context); }
};
struct ProfileClose {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
struct TransformFree {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};

// For a palette picture every table entry counts, whether or not a pixel uses it. An empty picture
// passes.
bool AllGrey(const Picture& picture) {
    if (picture.IsPalette()) {
        return std::all_of(picture.palette.begin(), picture.palette.end(),
                           [](const Rgb& c) { return c.red == c.green && c.green == c.blue; });
    }
    for (size_t i = 0; i + 2 < picture.pixels.size(); i += 3) {
        if (picture.pixels[i] != picture.pixels[i + 1] || picture.pixels[i + 1] != picture.pixels[i + 2]) return false;
    }
    return true;
}

// Converts `count` pixels of red, green and blue in place. A grey input reads the red sample.
void Apply(cmsHTRANSFORM transform, bool grey, uint8_t* rgb, size_t count) {
    // 5000 pixels go as 4096 and then 904, so the grey buffer stays small and the count passed to
    // lcms2 fits its 32 bits.
    constexpr size_t kChunk = 4096;
    std::vector<uint8_t> in(grey ? kChunk : 0);
    for (size_t done = 0; done < count; done += kChunk) {
        const size_t n = std::min(kChunk, count - done);
        uint8_t* p = rgb + 3 * done;
        if (grey) {
            // Grey input takes one byte a pixel and output three, so converting in place would
            // overwrite samples not yet read; they are copied out first.
            for (size_t i = 0; i < n; ++i) in[i] = p[3 * i];
            cmsDoTransform(transform, in.data(), p, static_cast<cmsUInt32Number>(n));
        } else {
            cmsDoTransform(transform, p, p, static_cast<cmsUInt32Number>(n));
        }
    }
}

}  // namespace

void ConvertToSrgb(Picture& picture) {
    if (picture.iccProfile.empty()) return;
    // Taking the bytes out first means that each return below leaves the picture without a
    // profile, converted or not.
    const std::vector<uint8_t> bytes = std::move(picture.iccProfile);
    picture.iccProfile.clear();
    // Declared before the profiles and the transform, so that it is destroyed after them: they
    // belong to this context.
    std::unique_ptr<std::remove_pointer_t<cmsContext>, ContextFree> context(cmsCreateContext(nullptr, nullptr));
    if (!context) return;
    cmsSetLogErrorHandlerTHR(context.get(), Quiet);
    std::unique_ptr<void, ProfileClose> source(
        cmsOpenProfileFromMemTHR(context.get(), bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
    if (!source) return;
    const cmsColorSpaceSignature space = cmsGetColorSpace(source.get());
    const bool grey = space == cmsSigGrayData;
    if (space != cmsSigRgbData && !grey) return;
    if (grey && !AllGrey(picture)) return;
    std::unique_ptr<void, ProfileClose> srgb(cmsCreate_sRGBProfileTHR(context.get()));
    if (!srgb) return;
    std::unique_ptr<void, TransformFree> transform(cmsCreateTransformTHR(
        context.get(), source.get(), grey ? TYPE_GRAY_8 : TYPE_RGB_8, srgb.get(), TYPE_RGB_8, INTENT_PERCEPTUAL, 0));
    if (!transform) return;
    if (picture.IsPalette()) {
        // The table is handed over as packed red, green, blue bytes; padding in Rgb would shift
        // every entry after the first.
        static_assert(sizeof(Rgb) == 3);
        Apply(transform.get(), grey, reinterpret_cast<uint8_t*>(picture.palette.data()), picture.palette.size());
    } else {
        Apply(transform.get(), grey, picture.pixels.data(), picture.pixels.size() / 3);
    }
}

// The transform is declared after the context, so it is deleted first. The profiles need not be
// kept: lcms2 allows closing them once the transform exists.
struct SampleConversion::State {
    std::unique_ptr<std::remove_pointer_t<cmsContext>, ContextFree> context;
    std::unique_ptr<void, TransformFree> transform;
};

std::unique_ptr<SampleConversion> SampleConversion::Make(Space space, const std::vector<uint8_t>& profile) {
    auto state = std::make_unique<State>();
    state->context.reset(cmsCreateContext(nullptr, nullptr));
    if (!state->context) return nullptr;
    cmsContext context = state->context.get();
    cmsSetLogErrorHandlerTHR(context, Quiet);
    std::unique_ptr<void, ProfileClose> source;
    if (space == Space::Lab) {
        source.reset(cmsCreateLab4ProfileTHR(context, cmsD50_xyY()));
    } else {
        if (profile.empty()) return nullptr;
        source.reset(cmsOpenProfileFromMemTHR(context, profile.data(), static_cast<cmsUInt32Number>(profile.size())));
        // A profile that failed to open skips this test and is caught by the null check below.
        if (source && cmsGetColorSpace(source.get()) != cmsSigCmykData) return nullptr;
    }
    std::unique_ptr<void, ProfileClose> srgb(cmsCreate_sRGBProfileTHR(context));
    if (!source || !srgb) return nullptr;
    // The reversed format makes lcms2 flip the ink values itself, so inverted samples need no
    // copy.
    const cmsUInt32Number input = space == Space::Lab ? TYPE_Lab_8 : space == Space::Cmyk ? TYPE_CMYK_8 : TYPE_CMYK_8_REV;
    state->transform.reset(
        cmsCreateTransformTHR(context, source.get(), input, srgb.get(), TYPE_RGB_8, INTENT_PERCEPTUAL,
                              space == Space::Lab ? cmsFLAGS_HIGHRESPRECALC : 0));
    if (!state->transform) return nullptr;
    // The constructor is private, which std::make_unique could not call.
    std::unique_ptr<SampleConversion> conversion(new SampleConversion);
    conversion->state_ = std::move(state);
    return conversion;
}

void SampleConversion::Convert(const uint8_t* samples, uint8_t* rgb, size_t count) const {
    cmsDoTransform(state_->transform.get(), samples, rgb, static_cast<cmsUInt32Number>(count));
}

#else

void ConvertToSrgb(Picture& picture) { picture.iccProfile.clear(); }

// Still defined, because the destructor below needs a complete type to delete.
struct SampleConversion::State {};

std::unique_ptr<SampleConversion> SampleConversion::Make(Space, const std::vector<uint8_t>&) { return nullptr; }

void SampleConversion::Convert(const uint8_t*, uint8_t*, size_t) const {}

#endif

SampleConversion::~SampleConversion() = default;

}  // namespace qv::import
