// The entry of a picture reader built as a module (ReaderModules.h): compiled into each module
// with QV_MODULE_READER naming the reader function and QV_MODULE_HEADER its header.
#include QV_MODULE_HEADER
#include "import/ReaderModules.h"

extern "C" __attribute__((visibility("default"))) qv::import::Decoder qv_picture_reader(const char* stamp) {
    // A module built otherwise may disagree with the program on the layout of a picture.
    return qv::import::ReaderModuleStamp() == stamp ? &qv::import::QV_MODULE_READER : nullptr;
}
