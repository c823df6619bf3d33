/*
 * Resolves the faces' folder below a card's root, lists the clock files in it and writes new ones
 * there. Listing and writing both go through CardFaceFolder, but only writing lets it make
 * folders. Names are matched through Folded and then used as the card spells them, so the code
 * behaves alike on file systems that do and do not tell letter case apart. Nothing is kept between
 * calls: each one lists the card afresh.
 */
#include "clock/MemoryCard.h"

#include <algorithm>
#include <cerrno>

#include "clock/ClockFileDesign.h"
#include "platform/NamedFile.h"
#include "platform/Streams.h"
#include "platform/System.h"

namespace qv {

namespace {

// ASCII letters folded to upper case: how FAT compares short names, and near enough for the
// handset's folder names and the faces' file names.
std::string Folded(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return name;
}

std::string Joined(const std::string& folder, const std::string& name) {
    if (folder.empty() || sys::IsSeparator(folder.back())) return folder + name;
    return folder + "/" + name;
}

// The entry of the folder whose name is `name` in any letter case, or empty.
std::string Spelled(const std::string& folder, const std::string& name) {
    const std::string wanted = Folded(name);
    std::vector<std::string> names = sys::ListFolder(folder);
    // Sorted so that the choice does not hang on the listing's order: where both "PRIVATE" and
    // "private" exist, "PRIVATE" is taken, since capitals sort first.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names)
        if (Folded(n) == wanted) return n;
    return {};
}

// The length test keeps substr within the name and leaves out a file called just ".scl".
bool EndsWithScl(const std::string& name) { return name.size() > 4 && Folded(name.substr(name.size() - 4)) == ".SCL"; }

Failure CardFailure(FailureKind kind, const std::string& fileName) {
    Failure f(kind);
    f.file = FullPathName(fileName);
    return f;
}

Failure CardFullFailure(const std::string& fileName, int64_t needed, int64_t free) {
    Failure f = CardFailure(FailureKind::CardFull, fileName);
    f.number = needed;
    f.limit = free;
    return f;
}

}  // namespace

ECardFull::ECardFull(const std::string& fileName, int64_t needed, int64_t free)
    : Exception(CardFullFailure(fileName, needed, free)) {}

ECardFaceExists::ECardFaceExists(const std::string& fileName)
    : Exception(CardFailure(FailureKind::CardFaceExists, fileName)) {}

std::string CardFaceFolder(const std::string& root, bool make) {
    std::string folder = root;
    for (const char* name : kCardFaceFolders) {
        const std::string existing = Spelled(folder, name);
        folder = Joined(folder, existing.empty() ? std::string(name) : existing);
        // Each name is looked up inside the folder found or made for the one before it, so a
        // missing folder has to be made before the next turn of the loop.
        if (!existing.empty() || !make) continue;
        const int error = sys::MakeFolder(folder);
        // EEXIST counts as success: the folder may have appeared since it was looked for.
        if (error != 0 && error != EEXIST)
            throw Exception(FileFailure(FailureKind::FolderNotMade, FullPathName(folder), error));
    }
    return folder;
}

std::vector<FaceOnCard> FacesOnCard(const std::string& root) {
    const std::string folder = CardFaceFolder(root, false);
    std::vector<std::string> names = sys::ListFolder(folder);
    std::sort(names.begin(), names.end());
    std::vector<FaceOnCard> faces;
    for (const std::string& name : names) {
        const std::string path = Joined(folder, name);
        if (!EndsWithScl(name) || !sys::IsRegularFile(path)) continue;
        FaceOnCard face;
        face.name = name;
        face.path = FullPathName(path);
        // A failure stays with its own entry, so one bad file does not end the listing. The size
        // is set before the design is read, so a file that reads but does not parse still shows
        // its size.
        try {
            const std::vector<uint8_t> bytes = ReadWholeFile(path);
            face.size = static_cast<int64_t>(bytes.size());
            face.design = ReadClockDesign(bytes);
        } catch (const Exception& e) {
            face.failure = e.Data();
        } catch (const std::bad_alloc&) {
            face.failure = Failure(FailureKind::OutOfMemory);
        }
        faces.push_back(std::move(face));
    }
    return faces;
}

int64_t CardRoomFor(int64_t bytes) {
    // FAT's clusters are at most 64 KiB; a new name may need one more cluster of its folder.
    constexpr int64_t kCluster = 64 * 1024;
    // Rounds up to whole clusters, then adds one: 100000 bytes take 2 clusters, so 3 * 65536 =
    // 196608 is asked for; 0 bytes still ask for 65536.
    return (bytes + kCluster - 1) / kCluster * kCluster + kCluster;
}

std::string WriteFaceToCard(const Bytes& clockFile, const std::string& name, const std::string& root, bool replace) {
    const std::string folder = CardFaceFolder(root, true);
    const std::string existing = Spelled(folder, name);
    const std::string path = Joined(folder, existing.empty() ? name : existing);
    if (!existing.empty() && !replace) throw ECardFaceExists(path);
    uint64_t free = 0, total = 0;
    const int64_t needed = CardRoomFor(static_cast<int64_t>(clockFile.size()));
    // When the free space cannot be told, the write goes ahead and reports its own failure. The
    // room of a face about to be replaced is not counted as free.
    if (sys::VolumeSpace(folder, free, total) == 0 && static_cast<int64_t>(free) < needed)
        throw ECardFull(path, needed, static_cast<int64_t>(free));
    WriteNamedFile(path, [&](TStream& out) { out.WriteBuffer(clockFile.data(), static_cast<int64_t>(clockFile.size())); });
    return FullPathName(path);
}

}  // namespace qv
