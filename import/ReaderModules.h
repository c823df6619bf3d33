// Picture readers built as modules: on Linux the readers that pull in large libraries (HEIF and
// AVIF through libheif, TIFF, WebP) are shared objects installed beside the program, so that a
// run that reads none of their formats neither loads those libraries nor runs their start-up.
// A module is opened on the first picture of its format and stays open; the picture-format
// table (PictureFormats.cpp) calls its decoder through ModuleDecoder.
#pragma once

#include <string>

#include "QuorvaneVersion.h"
#include "import/PictureFormats.h"

namespace qv::import {

// The folder the modules are looked for in: the one named by the build (QV_READER_MODULE_DIR,
// relative to the program's folder) below the program's folder.
std::string ReaderModuleFolder();

// The decoder of the module file `module` (a name such as "heif"), opened on first use. Raises
// an Exception of kind ReaderNotLoaded naming the format (formatName) and the module's file
// when the module is missing, cannot be opened or is of another version than the program.
Decoder ModuleDecoder(const char* module, const char* formatName);

// What a module and the program must agree on: the version, and the sizes of what passes
// between them ("0.1/152/40").
inline std::string ReaderModuleStamp() {
    return std::string(kVersion) + "/" + std::to_string(sizeof(Picture)) + "/" + std::to_string(sizeof(FitRequest));
}

// The symbol a module exports: given the program's stamp, its decoder (nullptr when the
// module was built otherwise).
inline constexpr const char* kReaderModuleEntry = "qv_picture_reader";
using ReaderModuleEntry = Decoder (*)(const char* stamp);

}  // namespace qv::import
