// The budgets every input is held to, checked before the work, so that no file however small
// makes a command or the editor use gigabytes of memory or minutes of time. One home for the
// numbers: the readers, the fitting, the clock file reader and the front ends use these.
#pragma once

#include <cstdint>

namespace qv::budget {

// A file read as input (a picture, a clock file, a font list): at most 256 MB.
inline constexpr int64_t kMaxInputBytes = int64_t{256} << 20;
// A picture used as a part as it is (not fitted to the screen): at most 2^24 pixels (4096 x
// 4096, seventeen times the screen). Such a picture is held whole several times over (decoded,
// as the part, as the clock file's PNG): at 2^26 pixels a command took 590 to 780 MB.
inline constexpr int64_t kMaxPartPixels = int64_t{1} << 24;
// A fitted picture that a reader decodes whole before fitting it (an interlaced PNG, a turned
// JPEG, a HEIF picture, the frame of a GIF): at most 2^26 pixels.
inline constexpr int64_t kMaxWholeDecodePixels = int64_t{1} << 26;
// A picture that is fitted to the screen may declare up to 2^28 pixels; it is decoded in rows
// or at a reduced scale into the fitted size.
inline constexpr int64_t kMaxFittedPixels = int64_t{1} << 28;
// The rows a fitted picture's compressed data unpacks to (what is inflated and filtered): at
// most 1 GiB, which is 2^28 pixels of 8-bit RGBA; deeper samples allow fewer pixels.
inline constexpr int64_t kMaxFittedDataBytes = int64_t{1} << 30;
// The memory that decoding a fitted picture may use beyond its result.
inline constexpr int64_t kMaxDecodeScratchBytes = int64_t{64} << 20;
// A project's description (face.json): at most 1 MB, far beyond any face's.
inline constexpr int64_t kMaxDescriptionBytes = int64_t{1} << 20;
// A project's entries together: at most 128 MB unpacked, as their sizes declare them, checked
// before any is unpacked (the project's pictures are held in memory as they were given).
inline constexpr int64_t kMaxProjectBytes = int64_t{128} << 20;
// The pictures of a project's parts that are used as they are (not fitted), together: at most
// 2^25 pixels, counted from their headers before they are decoded where the format allows.
inline constexpr int64_t kMaxProjectPixels = int64_t{1} << 25;
// A progressive JPEG's scans: real encoders write about ten; more is refused.
inline constexpr int kMaxJpegScans = 256;

}  // namespace qv::budget
