// The one loading path for part pictures, used by the editor and the command-line tool.
//
// A file is recognised by its first bytes through the table of picture formats
// (import/PictureFormats.h): BMP goes to the BMP reader (its checks and texts unchanged), the
// other formats that load to their decoders; anything else is refused with
// import::EUnsupportedPicture, which names what the file is. A picture with alpha is flattened (alpha >= 128 keeps the colour, below
// becomes the transparent colour), and the design's transparent colour is chosen so that the
// transparency reaches the clock file: the user's colour when they chose one, otherwise a
// colour that no opaque pixel of any part uses (FF00FF first, then 00FF00, 00FFFF, FF0000,
// then any unused colour). A background can be fitted to the screen on the way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "import/Fit.h"
#include "import/Framing.h"
#include "import/Picture.h"
#include "platform/Colour.h"
#include "platform/Exceptions.h"
#include "platform/Graphics.h"
#include "platform/Streams.h"

namespace qv {

class ClockDesign;
class TNkDIB;
enum PartSlot : int32_t;
struct PartSource;


// The automatic transparent colours, in the order they are tried: magenta, green, cyan, red.
inline constexpr TColor kAutomaticKeys[] = {FromRrggbb(0xFF00FF), FromRrggbb(0x00FF00), FromRrggbb(0x00FFFF),
                                            FromRrggbb(0xFF0000)};

// The first of kAutomaticKeys, else the lowest RRGGBB value, whose bit (0x00BBGGRR) is clear
// in usedColours (2^24 bits).
TColor PickKey(const std::vector<uint64_t>& usedColours);

// What a load found that the user should hear about.
struct PartLoadReport {
    // The design's transparent colour is the user's, and opaque pixels of the new part have it.
    bool chosenKeyInPicture = false;
    // The file holds the picture only in part (PictureReadInPart, naming the file): it loaded as
    // far as it could be read.
    std::optional<Failure> damage;
};

// The colours of a part picture, one RGB colour a pixel (top row first), as it shows.
import::Picture PartPixels(const TNkDIB& dib);

// The file's picture as the loader sees it before flattening: colours (palette pictures keep
// their table) and alpha, fitted as asked. Raises what loading the file raises.
import::Picture DecodePictureFile(const std::string& fileName, import::FitMode fit);

// The file's picture as the loader reads it (every format that loads, its colour profile
// applied), scaled by one factor to fit within width x height (contain, without a border),
// for showing it small (the photo dialog's preview). Alpha is kept. Raises what loading the
// file raises.
import::Picture PictureFileWithin(const std::string& fileName, int32_t width, int32_t height);

// The quick copy of a picture file part's photo for framing it by hand: decoded once, with its
// orientation, at FramingPreview::CopyBox of the screen, knowing the photo's full size. The
// copy is kept with the bytes' photo (the last one decoded), so that it is made again from
// memory; a HEIF or AVIF photo is made from its whole decode, which loading keeps. Raises what
// loading the bytes raises.
import::FramingPreview MakeFramingPreview(const PartSource& source);

// A decoded picture as a part picture is held (a palette picture keeps its table, any other
// becomes 24 bits; alpha is not looked at): for drawing a picture made beside the design, as
// the quick copy of a photo being framed, with the design's preview.
std::shared_ptr<const TNkDIB> PictureAsPart(const import::Picture& picture);

// Loads the file into the slot's picture through the one path; on failure the design is
// unchanged and the reader's exception passes on. The file is read once, whole
// (ReadWholeFile: a regular file within the input budget); the part keeps its bytes, its leaf
// name, the fit and the framing as its source (kind Picture).
PartLoadReport LoadPartFile(ClockDesign& design, PartSlot slot, const std::string& fileName,
                            import::FitMode fit, import::Framing framing = {});

// Loads the picture that the bytes hold (a whole picture file, or a part's PNG), fitted as the
// source says, into the slot through the same path; the part keeps the source as given (for
// a picture file or a clock file's part, source.bytes are these bytes). fileName is what the
// design remembers. On failure the design is unchanged.
PartLoadReport LoadPartSource(ClockDesign& design, PartSlot slot, const std::vector<uint8_t>& bytes,
                              PartSource source, const std::string& fileName);

// The same from the stream's current position, with no source kept (kind None); fileName is
// what the design remembers.
PartLoadReport LoadPartStream(ClockDesign& design, PartSlot slot, TStream& stream,
                              const std::string& fileName, import::FitMode fit);

// Puts a picture that is already decoded (no alpha) into the slot as a loaded BMP file's picture
// goes in: unchanged, with the transparent colour kept clear of it as loading does.
PartLoadReport LoadPartPicture(ClockDesign& design, PartSlot slot, std::shared_ptr<const TNkDIB> picture,
                               const std::string& fileName);

// Makes the colour the design's transparent colour as the user's choice, and recolours the
// pixels that alpha made transparent.
void ChooseTransparentColour(ClockDesign& design, TColor color);

// The colours that the opaque pixels (those no key mask covers) of the parts for which `counts`
// is true use, and the colours `also` names, one bit a colour as PickKey takes them.
std::vector<uint64_t> UsedColours(const ClockDesign& design, const std::function<bool(PartSlot)>& counts,
                                  const std::vector<TColor>& also = {});
// Whether the colour's bit is set in such a set.
bool ColourUsed(const std::vector<uint64_t>& used, TColor colour);

// Makes the colour the design's transparent colour, chosen or not as before, and recolours the
// pixels that key masks cover.
void SetTransparentColour(ClockDesign& design, TColor color);

// Gives the part a key mask of its pixels that equal the design's transparent colour (none when
// none do), so that they follow when the transparent colour changes: for pictures drawn on the
// transparent colour, whose drawing never puts it on an opaque pixel.
void MaskKeyPixels(ClockDesign& design, PartSlot slot);

}  // namespace qv
