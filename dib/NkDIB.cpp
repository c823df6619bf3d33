// The part picture TNkDIB: sharing of its storage, pixel access, drawing and conversion into a
// platform bitmap.
#include "dib/NkDIB.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

#include "dib/NkInternalDIB.h"
#include "platform/Exceptions.h"
#include "platform/Memory.h"

namespace qv {

using namespace nkdib_text;

namespace {

// Texts for the Assert that guards internal_ before each use. Some are shared: Header, Colors,
// Bits, BitsSize, Alpha and GetUseFMO all fail with kNilAccess, and LoadFromPixels uses the
// LoadFromStream text, so the method named in a message need not be the one that was called.
constexpr const char* kNilGetWidth = "TNkDIB.GetWidth: InternalDIB Should not be Nil";
constexpr const char* kNilGetHeight = "TNkDIB.GetHeight: InternalDIB Should not be Nil";
constexpr const char* kNilGetPixels = "TNkDIB.GetPixels: InternalDIB Should not be Nil";
constexpr const char* kNilGetPixelFormat = "TNkDIB.GetPixelFormat: InternalDIB Should not be Nil";
constexpr const char* kNilGetPalette = "TNkDIB.GetPalette: InternalDIB Should not be Nil";
constexpr const char* kNilDraw = "TNkDIB.Draw: InternalDIB Should not be Nil";
constexpr const char* kNilAssign = "TNkDIB.Assign: InternalDIB Should not be Nil";
constexpr const char* kNilAssignTo = "TNkDIB.AssignTo: InternalDIB Should not be Nil";
constexpr const char* kNilLoadFromStream = "TNkDIB.LoadFromStream: InternalDIB Should not be Nil";
constexpr const char* kNilUniqueDIB = "TNkDIB.UniqueDIB: InternalDIB Should not be Nil";
constexpr const char* kNilAccess = "TNkDIB.Header: InternalDIB Should not be Nil";

// A 64-bit extent clamped into the platform's 32-bit coordinates.
int32_t Clamp32(int64_t v) {
    // For example, Left = -2147483648 and Right = 2147483647 give an extent of 4294967295, which
    // becomes 2147483647 instead of wrapping to -1.
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace

TNkDIB::TNkDIB() {
    internal_ = std::make_shared<TNkInternalDIB>(true);
    UpdatePaletteModified();
}

TNkDIB::~TNkDIB() { ReleaseInternalDIB(); }

// Gives up only this picture's share. The storage lives on while another picture assigned from or
// to this one still holds it.
void TNkDIB::ReleaseInternalDIB() { internal_.reset(); }

// Copy on write: Assign lets several pictures share one storage, so code that changes the storage
// in place must call this first, or the change shows in all of them. A sole owner keeps its
// storage and pays for no copy.
void TNkDIB::UniqueDIB() {
    Assert(internal_ != nullptr, kNilUniqueDIB);
    if (internal_->RefCount() == 1) return;
    internal_ = internal_->Clone();
}

// Moves the palette flag from the storage to this graphic. Clearing it in a shared storage would
// hide the change from the other holders, hence the demand for a sole owner.
void TNkDIB::UpdatePaletteModified() {
    Assert(internal_->RefCount() == 1, kUpdatePaletteModifiedRefCount);
    if (internal_->PaletteChanged) {
        internal_->PaletteChanged = false;
        SetPaletteModified(true);
    }
}

void TNkDIB::Assign(TPersistent& source) {
    if (auto* other = dynamic_cast<TNkDIB*>(&source)) {
        if (other == this) return;
        Assert(other->internal_ != nullptr, kNilAssign);
        // Only the pointer is copied, so the cost does not depend on the picture's size, and both
        // pictures show the same storage until one of them replaces its own.
        internal_ = other->internal_;
        return;
    }
    TNkGraphic::Assign(source);
}

void TNkDIB::AssignTo(TPersistent& dest) {
    if (auto* other = dynamic_cast<TNkDIB*>(&dest)) {
        // Handed back to Assign so that sharing is done in one place.
        other->Assign(*this);
        return;
    }
    auto* bitmap = dynamic_cast<TBitmap*>(&dest);
    if (bitmap == nullptr) {
        TNkGraphic::AssignTo(dest);
        return;
    }
    Assert(internal_ != nullptr, kNilAssignTo);
    TNkInternalDIB& dib = *internal_;

    bitmap->SetHeight(GetHeight());
    bitmap->SetWidth(GetWidth());
    TPixelFormat format = TPixelFormat::pf24bit;
    // RLE pictures take the uncompressed format of the same depth, because the transfer below
    // writes expanded pixels.
    switch (dib.GetPixelFormat()) {
        case Dib1Bit: format = TPixelFormat::pf1bit; break;
        case Dib4Bit:
        case Dib4BitRLE: format = TPixelFormat::pf4bit; break;
        case Dib8Bit:
        case Dib8BitRLE: format = TPixelFormat::pf8bit; break;
        case Dib24Bit: format = TPixelFormat::pf24bit; break;
    }
    // An uncompressed bottom-up picture whose block holds all of its rows already is a bitmap's
    // pixel memory: the bitmap shares the block instead of copying it. (A palette picture needs
    // its own colour table for that; its indices then stay as they are, as the transfer keeps
    // them.)
    const TBitmapInfoHeader& h = dib.Dib.Header;
    // A stride that cannot be computed counts as -1, which makes the product negative and fails
    // the rowBytes > 0 test, so such a picture goes to the transfer. With rows padded to 4 bytes,
    // a 24-bit picture 10 wide and 5 high needs 32 * 5 = 160 bytes.
    const int64_t rowBytes = DibStride(dib.Width, h.biBitCount).value_or(-1) * dib.Height;
    if (h.biCompression == BI_RGB && h.biHeight > 0 && rowBytes > 0 &&
        (h.biBitCount == 24 || h.biClrUsed != 0) &&
        dib.Dib.BitsSize >= rowBytes && dib.Dib.Block.Size() >= rowBytes) {
        bitmap->AdoptPixels(dib.Width, dib.Height, format, dib.Dib.Block);
        bitmap->SetPalette(CopyPalette(GetPalette()));
        return;
    }
    // Format and palette must be in place before the transfer, which writes the pixels in the
    // bitmap's own depth.
    bitmap->SetPixelFormat(format);
    bitmap->SetPalette(CopyPalette(GetPalette()));
    StretchDIBits(bitmap->Canvas(), 0, 0, dib.Width, dib.Height, 0, 0, dib.Width, dib.Height,
                  dib.Dib.Bits(), dib.Dib.BitsSize, dib.Dib.Header, dib.Dib.Colors, DIB_RGB_COLORS,
                  SRCCOPY);
}

int32_t TNkDIB::GetWidth() const {
    Assert(internal_ != nullptr, kNilGetWidth);
    return internal_->Width;
}

int32_t TNkDIB::GetHeight() const {
    Assert(internal_ != nullptr, kNilGetHeight);
    return internal_->Height;
}

HPALETTE TNkDIB::GetPalette() {
    Assert(internal_ != nullptr, kNilGetPalette);
    return internal_->GetPalette();
}

void TNkDIB::Draw(TCanvas& canvas, const TRect& rect) {
    Assert(internal_ != nullptr, kNilDraw);
    // The palette is made (or its failure raised) as for a palette device. Our canvas draws
    // into a bitmap without a device context, so there is no palette to select and realize,
    // and its transfer always stretches colour on colour (nearest neighbour).
    (void)GetPalette();
    const TNkInternalDIB& dib = *internal_;
    // Subtracted in 64 bits because the difference of two 32-bit edges can overflow. A mirrored
    // rectangle keeps its sign: Left 10 and Right 4 give -6.
    const int32_t width = Clamp32(static_cast<int64_t>(rect.Right) - rect.Left);
    const int32_t height = Clamp32(static_cast<int64_t>(rect.Bottom) - rect.Top);
    StretchDIBits(canvas, rect.Left, rect.Top, width, height, 0, 0, dib.Width, dib.Height,
                  dib.Dib.Bits(), dib.Dib.BitsSize, dib.Dib.Header, dib.Dib.Colors, DIB_RGB_COLORS,
                  canvas.CopyMode);
}

void TNkDIB::LoadFromStream(TStream& stream) {
    Assert(internal_ != nullptr, kNilLoadFromStream);
    // The stream is read into a new storage, so an exception leaves the current picture as it was,
    // and pictures sharing the old storage keep it. Only the UseFMO setting carries over.
    auto loaded = std::make_shared<TNkInternalDIB>(internal_->UseFMO);
    loaded->LoadFromStream(stream);
    // Moved, not copied: a second reference left in the local would break the sole owner check in
    // UpdatePaletteModified.
    internal_ = std::move(loaded);
    UpdatePaletteModified();
    Changed();
}

void TNkDIB::LoadFromPixels(int32_t width, int32_t height, int32_t bitCount,
                            const std::vector<TRGBQuad>& colors,
                            const std::function<void(int32_t, uint8_t*)>& fillRow) {
    Assert(internal_ != nullptr, kNilLoadFromStream);
    // Checked before anything is made, since a colour table of at most 8-bit indices has no use
    // for more entries.
    if (colors.size() > 256) throw ENkDIBInvalidDIBPara(kCreateDIBInvalid);
    auto made = std::make_shared<TNkInternalDIB>(internal_->UseFMO);
    made->ReleaseDIB();
    made->CreateDIB(width, height, bitCount, static_cast<int32_t>(colors.size()));
    std::copy(colors.begin(), colors.end(), made->Dib.Colors);
    const int64_t stride = DibStride(width, bitCount).value_or(0);
    uint8_t* bits = made->Dib.Block.Writable();
    // Callers count rows from the top, while the block stores the bottom row first. With height 3
    // and stride 32, row 0 goes to offset 64 and row 2 to offset 0. fillRow must stay within one
    // stride, and if it throws, the old picture remains.
    for (int32_t y = 0; y < height; ++y) fillRow(y, bits + (height - 1 - y) * stride);
    internal_ = std::move(made);
    UpdatePaletteModified();
    Changed();
}

void TNkDIB::SaveToStream(TStream&) { throw ENkDIBError(kSaveNotSupported); }

uint32_t TNkDIB::GetPixels(int32_t x, int32_t y) const {
    Assert(internal_ != nullptr, kNilGetPixels);
    const TNkInternalDIB& dib = *internal_;
    const TBitmapInfoHeader& h = dib.Dib.Header;
    // Tested before the position, so a compressed picture reports its type even for a pixel out of
    // range. ReadColours in the preview calls this method just to raise that error.
    if (h.biCompression != BI_RGB) throw ENkDIBBadDIBType(kBadDIBType);
    // y is compared with the storage's Height and not with biHeight, whose sign tells the row
    // order and is negative for top-down pictures.
    if (x < 0 || x >= h.biWidth || y < 0 || y >= dib.Height) {
        throw ENkDIBPixelPositionRange(kPixelOutOfRange);
    }
    // Loading and creation only ever store 1, 4, 8 or 24 bits uncompressed here.
    const std::optional<uint32_t> value =
        DibPixelValue(h, dib.Dib.Bits(), dib.Dib.BitsSize, x, y);
    if (!value) throw ENkDIBBadDIBType(kBadDIBType);
    return *value;
}

TNkDIBPixelFormat TNkDIB::GetPixelFormat() const {
    Assert(internal_ != nullptr, kNilGetPixelFormat);
    return internal_->GetPixelFormat();
}

// The reference points into the current storage, as do the results of Colors, Bits and Alpha.
// Fetch them again after a load or an Assign, which can free that storage.
const TBitmapInfoHeader& TNkDIB::Header() const {
    Assert(internal_ != nullptr, kNilAccess);
    return internal_->Dib.Header;
}

const TRGBQuad* TNkDIB::Colors() const {
    Assert(internal_ != nullptr, kNilAccess);
    return internal_->Dib.Colors;
}

const uint8_t* TNkDIB::Bits() const {
    Assert(internal_ != nullptr, kNilAccess);
    return internal_->Dib.Bits();
}

// The number of bytes that go with Bits(); hand both to a transfer together, as Draw does.
int64_t TNkDIB::BitsSize() const {
    Assert(internal_ != nullptr, kNilAccess);
    return internal_->Dib.BitsSize;
}

const std::vector<uint8_t>& TNkDIB::Alpha() const {
    Assert(internal_ != nullptr, kNilAccess);
    return internal_->Alpha;
}

bool TNkDIB::GetUseFMO() const {
    Assert(internal_ != nullptr, kNilAccess);
    return internal_->UseFMO;
}

}  // namespace qv
