#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli/Cli.h"
#include "cli/Commands.h"
#include "cli/Outputs.h"
#include "clock/PartLoader.h"
#include "platform/AtomicFile.h"
#include "platform/BmpFile.h"
#include "platform/Colour.h"
#include "platform/Graphics.h"
#include "platform/Streams.h"
#include "platform/System.h"
#include "project/ProjectFile.h"

namespace qv::cli {

namespace {

// The six parts as BMP files under names, written as one set under the folder's lock after
// every file was checked; journal lines of the folder left alone go to notes.
void WriteExtractedSet(const CommandLine& line, const ClockDesign& design,
                       const std::array<std::string, kPartSlotCount>& names, std::vector<Failure>& notes) {
    namespace fs = std::filesystem;
    const std::string& dirName = line.operands[1];
    const fs::path dir = sys::PathOf(dirName);
    std::error_code ec;
    // What is in the folder is checked and the set written under one lock, so that another
    // extract into the folder waits for this one's whole set.
    const TFolderLock lock(dirName);
    notes = lock.Ignored();
    // Every file is checked before any is written: a refusal writes none of them.
    std::vector<std::string> existing;
    for (const PartOption& p : kPartOptions) {
        const fs::path target = sys::PathOf(names[static_cast<size_t>(p.slot)]);
        if (fs::exists(fs::symlink_status(target, ec))) existing.push_back(sys::Utf8Of(target));
        // Another picture for the slot would make --parts DIR refuse the folder.
        for (const std::string& extension : PartExtensions()) {
            const fs::path other = dir / (std::string(p.fileStem) + extension);
            if (extension != ".bmp" && fs::exists(fs::symlink_status(other, ec))) {
                Failure f = FileFailure(FailureKind::PartFileInTheWay, sys::Utf8Of(other), 0);
                f.value = sys::Utf8Of(target.filename());
                throw Exception(std::move(f));
            }
        }
    }
    if (!existing.empty() && !line.Has("--force")) {
        std::string list;
        for (const std::string& f : existing) list += (list.empty() ? "" : ", ") + f;
        Failure f(FailureKind::PartFilesExist);
        f.detail = list;
        f.number = static_cast<int64_t>(existing.size());
        throw Exception(std::move(f));
    }
    std::vector<FileOfSet> files;
    for (const PartOption& p : kPartOptions) {
        files.push_back({names[static_cast<size_t>(p.slot)], [&design, slot = p.slot](TStream& stream) {
                             TBitmap bitmap;
                             bitmap.Assign(*SharedPicture(design.Picture(slot)));
                             const std::vector<uint8_t> bytes = BmpFileBytes(bitmap);
                             stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
                         }});
    }
    // A symbolic link at a part's name is replaced itself; the file it points to is never written.
    WriteFileSetAtomically(lock, files, ReplaceOptions{.force = line.Has("--force"), .followLinks = false});
}

}  // namespace

// extract FILE DIR: the six parts of a clock file or a project (the pictures it exports) as BMP
// files under the names --parts DIR looks for, and the line of options that builds the clock
// file again from them. The six are written as one set
// under the folder's lock: the folder holds the old set or the new one, never a mixture. An
// extract that fails removes the folders it made.
int RunExtract(const CommandLine& line, std::ostream& out, std::ostream& err) {
    namespace fs = std::filesystem;
    const std::string& dirName = line.operands[1];
    const fs::path dir = sys::PathOf(dirName);
    std::array<std::string, kPartSlotCount> names;
    for (const PartOption& p : kPartOptions) {
        names[static_cast<size_t>(p.slot)] = sys::Utf8Of(dir / (std::string(p.fileStem) + ".bmp"));
        CheckOutput(line, names[static_cast<size_t>(p.slot)], {".bmp"});
    }
    const ClockDesign design = project::OpenFaceFile(line.operands[0]).project.design;
    std::error_code ec;
    // The folders this extract makes, innermost first: a failure removes them again (when
    // empty), so that a refused or failed extract leaves no folder behind.
    std::vector<fs::path> made;
    for (fs::path p = dir.lexically_normal(); !p.empty() && p != p.root_path() && !fs::exists(fs::symlink_status(p, ec));
         p = p.parent_path())
        made.push_back(p);
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir))
        throw Exception(FileFailure(FailureKind::FolderNotMade, FullPathName(dirName), ec ? ec.value() : ENOTDIR));
    std::vector<Failure> notes;
    try {
        WriteExtractedSet(line, design, names, notes);
    } catch (...) {
        PrintNotes(notes, err);
        for (const fs::path& folder : made) (void)sys::RemoveFolder(sys::Utf8Of(folder));
        throw;
    }
    const bool beyond = !design.WithinBounds(design.Time) || !design.WithinBounds(design.Date);
    out << "--transparent " << ColourText(design.TransparentColor) << " --time " << design.Time.x << ","
        << design.Time.y << " --date " << design.Date.x << "," << design.Date.y
        << (beyond ? std::string(" ") + kAllowBeyondOption : std::string()) << "\n";
    return StatusAfter(line, PrintNotes(notes, err));
}

}  // namespace qv::cli
