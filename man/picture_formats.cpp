// Writes the lists of the picture formats that load, made from the one picture-format table, as
// CMake set() lines: the manual pages and the bash completion are filled in from them at build
// time, so that they name what this build loads.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "import/PictureFormats.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.cmake\n", argv[0]);
        return 2;
    }
    using qv::import::PictureFormat;
    const std::vector<const PictureFormat*> loadable = qv::import::LoadableFormats();
    // "BMP, PNG or JPEG" as the pages write it.
    std::string names;
    for (size_t i = 0; i < loadable.size(); ++i)
        names += (i == 0 ? "" : i + 1 == loadable.size() ? " or " : ", ") + std::string(loadable[i]->name);
    // "bmp|dib|png|jpg|jpeg" for the completion's _filedir.
    const std::vector<std::string> extensions = qv::import::LoadableExtensions();
    std::string pattern;
    for (const std::string& e : extensions) pattern += (pattern.empty() ? "" : "|") + e;
    // The other endings of a part's file name (the names end in .bmp), one roff line each:
    // ".IR .dib ," ... ".I .jpg", "or", ".IR .jpeg ;".
    std::string endings;
    for (size_t i = 1; i < extensions.size(); ++i) {
        const bool last = i + 1 == extensions.size();
        const bool beforeLast = i + 2 == extensions.size();
        if (last && extensions.size() > 2) endings += "or\n";
        endings += (beforeLast ? ".I ." : ".IR .") + extensions[i] + (last ? " ;" : beforeLast ? "" : " ,") + (last ? "" : "\n");
    }
    std::ofstream out(argv[1]);
    out << "set(QV_PICTURE_NAMES [==[" << names << "]==])\n"
        << "set(QV_PICTURE_PATTERN [==[" << pattern << "]==])\n"
        << "set(QV_PART_ENDINGS [==[" << endings << "]==])\n";
    return out ? 0 : 1;
}
