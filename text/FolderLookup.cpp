// The font lookup of a build without fontconfig: the system's font folders, indexed once per
// run.
#include <memory>
#include <mutex>

#include "platform/System.h"
#include "text/FontLookup.h"

namespace qv::fonts {

namespace {

std::mutex indexLock;
// Both callers hold indexLock while they use the slot.
std::unique_ptr<FolderFontIndex>& IndexSlot() {
    static std::unique_ptr<FolderFontIndex> index;
    return index;
}

// The first lookup scans the folders under the lock, so simultaneous first callers wait and share
// one index. If the scan throws, the slot stays empty and the next call tries again.
const FolderFontIndex& SystemIndex() {
    const std::lock_guard<std::mutex> hold(indexLock);
    std::unique_ptr<FolderFontIndex>& index = IndexSlot();
    if (!index) index = std::make_unique<FolderFontIndex>(sys::FontFolders());
    return *index;
}

}  // namespace

FontLocation Find(const std::string& name) { return SystemIndex().Find(name); }
std::vector<std::string> Families() { return SystemIndex().Families(); }
std::vector<std::string> Styles(const std::string& family) { return SystemIndex().Styles(family); }
// The character is ignored: candidates are ordered, not filtered by whether they can draw it.
std::vector<FontLocation> FallbackCandidates(const std::string& family, const std::string& style, char32_t) {
    return SystemIndex().FallbackCandidates(family, style);
}

// The next lookup after this scans the folders anew.
void Release() {
    const std::lock_guard<std::mutex> hold(indexLock);
    IndexSlot().reset();
}

}  // namespace qv::fonts
