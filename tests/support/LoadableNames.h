// The formats this build loads as the messages name them, in the table's order: BMP, PNG and
// JPEG always; GIF, TIFF, WebP, HEIF and AVIF when their readers are built (CMake's QV_WITH_GIF,
// QV_WITH_TIFF, QV_WITH_WEBP, QV_WITH_HEIF; on by default). Written out here, apart from the
// table, so that the tests check the table's lists against what the build was asked for.
#pragma once

#include <string>
#include <vector>

namespace qv::test {

inline std::vector<std::string> LoadableNameList() {
    std::vector<std::string> names = {"BMP", "PNG", "JPEG"};
#if QV_HAVE_GIF
    names.push_back("GIF");
#endif
#if QV_HAVE_TIFF
    names.push_back("TIFF");
#endif
#if QV_HAVE_WEBP
    names.push_back("WebP");
#endif
#if QV_HAVE_HEIF
    names.push_back("HEIF");
    names.push_back("AVIF");
#endif
    return names;
}

// "BMP, PNG, JPEG and GIF" and "BMP、PNG、JPEG、GIF".
inline const std::string& LoadableNamesText(bool japanese) {
    static const auto join = [](bool ja) {
        const std::vector<std::string> names = LoadableNameList();
        std::string text;
        for (size_t i = 0; i < names.size(); ++i) {
            if (i > 0) text += ja ? "、" : (i + 1 == names.size() ? " and " : ", ");
            text += names[i];
        }
        return text;
    };
    static const std::string en = join(false), ja = join(true);
    return japanese ? ja : en;
}

inline const char* const kLoadableNames = LoadableNamesText(false).c_str();
inline const char* const kLoadableNamesJa = LoadableNamesText(true).c_str();

}  // namespace qv::test
