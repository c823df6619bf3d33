// The formats this build loads as the messages name them: BMP, PNG and JPEG always, GIF and
// TIFF when their readers are built (CMake's QV_WITH_GIF, QV_WITH_TIFF; on by default).
#pragma once

namespace qv::test {

#if defined(QV_HAVE_GIF) && defined(QV_HAVE_TIFF)
inline constexpr const char* kLoadableNames = "BMP, PNG, JPEG, GIF and TIFF";
inline constexpr const char* kLoadableNamesJa = "BMP、PNG、JPEG、GIF、TIFF";
#elif defined(QV_HAVE_GIF)
inline constexpr const char* kLoadableNames = "BMP, PNG, JPEG and GIF";
inline constexpr const char* kLoadableNamesJa = "BMP、PNG、JPEG、GIF";
#elif defined(QV_HAVE_TIFF)
inline constexpr const char* kLoadableNames = "BMP, PNG, JPEG and TIFF";
inline constexpr const char* kLoadableNamesJa = "BMP、PNG、JPEG、TIFF";
#else
inline constexpr const char* kLoadableNames = "BMP, PNG and JPEG";
inline constexpr const char* kLoadableNamesJa = "BMP、PNG、JPEG";
#endif

}  // namespace qv::test
