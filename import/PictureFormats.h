// The picture formats the program knows, in one table: the name people see, the file name
// extensions, the test on the first bytes that recognises a file, and how a file is read (or
// that it is not). Everything that lists or recognises formats is made from this table: the
// part loader's detection and its refusal, the open dialog's filter, the command line's
// --parts lookup and its help, and the checks of the completion and manual pages.
//
// Adding a format: one row here (and a reader in import/ when it is to load).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "import/Fit.h"
#include "import/Picture.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

namespace qv::import {

// Decodes a whole file of the format, fitted to the request (a reader that fits does so as it
// decodes, so that a fitted picture is never held whole at its full size).
using Decoder = Picture (*)(const uint8_t* data, size_t size, const FitRequest& fit);

struct PictureFormat {
    const char* name;                     // "PNG": in lists of formats and in the dialog
    const char* what;                     // "PNG picture": what a refusal calls such a file
    std::vector<std::string> extensions;  // lower case, no dot, the usual one first
    bool (*matches)(const uint8_t* data, size_t size);  // the first kSniffSize bytes or fewer
    bool loads;                           // parts are made from it
    // The reader that makes a neutral picture; nullptr for a format that loads through the
    // BMP reader in dib/ (which keeps the file's own picture) and for one that does not load.
    Decoder decode;
    // The reader decodes the whole picture before it fits it (libheif has no row output and
    // no reduced scale), so that fitting its whole picture gives what its fitted decode
    // gives: a picture of the format can be decoded once and fitted again from memory.
    bool fitsWhole;
};

// How many first bytes detection looks at.
inline constexpr size_t kSniffSize = 256;

// Every known format, in the order detection tries them (the loadable ones first).
const std::vector<PictureFormat>& PictureFormats();

// The format whose test the first bytes pass, or nullptr: not a picture. Fewer than two bytes
// count as BMP, whose reader reports the file cut short.
const PictureFormat* SniffPicture(const uint8_t* data, size_t size);

// The size a PNG or BMP file's header declares, from its first 26 bytes or more; 0 x 0 for
// another format or a header too short to say.
Size DeclaredSize(const uint8_t* data, size_t size);

// The formats that load, in table order.
std::vector<const PictureFormat*> LoadableFormats();
// "BMP, PNG and JPEG".
std::string LoadableFormatNames();
// The formats that are recognised but do not load (in this build), "GIF, TIFF, ... and TGA".
std::string UnloadableFormatNames();
// The extensions of the formats that load, in table order: bmp, dib, png, jpg, jpeg.
std::vector<std::string> LoadableExtensions();
// Whether a file name extension (lower case, no dot) is one of a format that loads.
bool IsLoadableExtension(const std::string& extension);

// A file in a format that does not load. Carries the format (nullptr: not a picture), so that
// a front end can word the refusal; the message is "TGA picture: only BMP, PNG and JPEG
// pictures load" (the formats this build loads) or "not a picture: only ...".
class EUnsupportedPicture : public Exception {
public:
    explicit EUnsupportedPicture(const PictureFormat* format);
    const PictureFormat* Format() const { return format_; }

private:
    const PictureFormat* format_;
};

// The format of the picture at the stream's position, the stream left where it was. Raises
// EUnsupportedPicture for a file that does not load.
const PictureFormat& SniffLoadable(TStream& stream);

// The rest of the stream decoded by the format's decoder (which it must have).
Picture DecodeStream(const PictureFormat& format, TStream& stream, const FitRequest& fit);

// A picture of a format that fits whole (PictureFormat::fitsWhole) decoded whole, as it
// shows, in the file's own colours (its profile kept): FitWhole makes from it, for any
// request, what DecodeStream gives, without decoding the file again. Raises what the reader
// raises for a picture used as it is (kMaxPartPixels).
Picture DecodeWhole(const PictureFormat& format, const uint8_t* data, size_t size);
Picture FitWhole(const Picture& whole, const FitRequest& fit);

}  // namespace qv::import
