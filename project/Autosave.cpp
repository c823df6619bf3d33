#include "project/Autosave.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "platform/Json.h"
#include "platform/Sha256.h"
#include "platform/Streams.h"
#include "platform/System.h"

namespace qv::project {

namespace {

// The name a new editor's folder has until it is locked, so that no other editor looks into
// it before: folders whose names start with "." are never offered or removed.
constexpr char kNewFolderPattern[] = "/.new-XXXXXX";
constexpr char kFolderPrefix[] = "editor-";
// The small file's first entry: the SHA-256 of the project it belongs to, in hexadecimal.
constexpr char kBaseEntry[] = "base";

const ReplaceOptions kOwnFile{.force = true, .followLinks = false};

// Makes the folder and the ones above it that are missing, each readable only by the user;
// the path is split at the system's separators (on Windows "\" as well as "/").
void MakeFolders(const std::string& path) {
    std::filesystem::path step;
    for (const std::filesystem::path& part : sys::PathOf(path)) {
        step /= part;
        if (!step.has_relative_path()) continue;  // the root: "/", "C:", "C:\"
        const std::string name = sys::Utf8Of(step);
        if (const int error = sys::MakeFolder(name); error != 0 && error != EEXIST) throw EFileReplaceError(name, error);
    }
}

Failure FailureOf(const std::exception& error) {
    if (const auto* e = dynamic_cast<const Exception*>(&error)) return e->Data();
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return Failure(FailureKind::OutOfMemory);
    return TextFailure(error.what());
}

std::vector<uint8_t> NoteBytes(const AutosaveNote& note) {
    json::Value object = json::Value::MakeObject();
    object.Set("project", note.projectFile);
    object.Set("clock", note.clockFile);
    object.Set("page", note.page);
    const std::string text = json::Write(object);
    return {text.begin(), text.end()};
}

// The note in the folder; an untitled one on the first page when it is missing or unreadable.
AutosaveNote ReadNote(const std::string& fileName) {
    AutosaveNote note;
    try {
        const std::vector<uint8_t> bytes = ReadWholeFile(fileName);
        const json::Value object = json::Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        const json::Value* project = object.Find("project");
        const json::Value* clock = object.Find("clock");
        const json::Value* page = object.Find("page");
        if (project && project->GetType() == json::Value::Type::String) note.projectFile = project->AsString();
        if (clock && clock->GetType() == json::Value::Type::String) note.clockFile = clock->AsString();
        if (page && page->GetType() == json::Value::Type::Integer && page->AsInteger() >= 0 && page->AsInteger() < 100)
            note.page = static_cast<int32_t>(page->AsInteger());
    } catch (const std::exception&) {
        return {};
    }
    return note;
}

// The entries of given files (pictures, the font file) of a project's entries.
std::vector<ProjectEntry> GivenEntries(const std::vector<ProjectEntry>& entries) {
    std::vector<ProjectEntry> given;
    for (const ProjectEntry& e : entries)
        if (IsGivenFileEntry(e.name)) given.push_back(e);
    return given;
}

bool SameEntries(const std::vector<ProjectEntry>& a, const std::vector<ProjectEntry>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ProjectEntry& x, const ProjectEntry& y) {
        return x.name == y.name && x.deflate == y.deflate && (x.bytes == y.bytes || *x.bytes == *y.bytes);
    });
}

// The small file's bytes: the project's identity, then its entries but the mimetype and those of
// given files.
std::vector<uint8_t> SmallFileBytes(const std::vector<ProjectEntry>& entries, const std::string& fullId) {
    std::vector<ProjectEntry> small{{kBaseEntry, std::make_shared<const std::vector<uint8_t>>(fullId.begin(), fullId.end()), false}};
    for (size_t i = 1; i < entries.size(); ++i)
        if (!IsGivenFileEntry(entries[i].name)) small.push_back(entries[i]);
    return PackEntries(small);
}

// The project's bytes with the small file's entries in place of its own, when the small file
// can be read and names these bytes; nothing otherwise.
std::optional<std::vector<uint8_t>> WithSmallEntries(const std::vector<uint8_t>& full, const std::string& smallFile) {
    if (!sys::IsRegularFile(smallFile)) return std::nullopt;
    try {
        const std::vector<ProjectEntry> small = UnpackEntries(ReadWholeFile(smallFile));
        if (small.empty() || small[0].name != kBaseEntry) return std::nullopt;
        const std::string id = Sha256Hex(full);
        if (std::string(small[0].bytes->begin(), small[0].bytes->end()) != id) return std::nullopt;
        const std::vector<ProjectEntry> entries = UnpackEntries(full);
        if (entries.empty()) return std::nullopt;
        std::vector<ProjectEntry> merged{entries[0]};  // the mimetype
        merged.insert(merged.end(), small.begin() + 1, small.end());
        for (const ProjectEntry& e : GivenEntries(entries)) merged.push_back(e);
        return PackEntries(merged);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::string AutosaveFolder() {
    return sys::UserStateFolder() + "/quorvane/autosave";
}

std::vector<LeftAutosave> ClaimLeftAutosaves(const std::string& root) {
    std::vector<LeftAutosave> left;
    std::vector<std::string> folders;
    for (const std::string& entry : sys::ListFolder(root))
        if (entry[0] != '.') folders.push_back(root + "/" + entry);
    for (const std::string& folder : folders) {
        sys::NameState state;
        if (sys::Inspect(folder, state) != 0 || !state.folder || state.link) continue;
        std::unique_ptr<TFolderLock> lock;
        try {
            lock = TFolderLock::TryExclusive(folder);
        } catch (const EFileReplaceError&) {
            continue;
        }
        if (!lock) continue;  // its editor runs
        const std::string file = folder + "/" + kAutosaveFileName;
        const std::string smallFile = folder + "/" + kAutosaveSmallFileName;
        const std::string noteFile = folder + "/" + kAutosaveNoteFileName;
        int64_t modified = 0;
        if (!sys::RegularFileTime(file, modified)) {
            // Without its project the small file and the note hold no work.
            (void)sys::Remove(smallFile);
            (void)sys::Remove(noteFile);
            (void)lock->EndAndRemoveFolder();  // stays when anything is in it (a damaged autosave)
            continue;
        }
        if (int64_t small = 0; sys::RegularFileTime(smallFile, small)) modified = std::max(modified, small);
        left.push_back({folder, file, smallFile, modified, ReadNote(noteFile), std::move(lock)});
    }
    std::sort(left.begin(), left.end(), [](const LeftAutosave& a, const LeftAutosave& b) {
        return a.modifiedSeconds != b.modifiedSeconds ? a.modifiedSeconds > b.modifiedSeconds : a.folder < b.folder;
    });
    return left;
}

Project OpenAutosave(const std::string& folder) {
    const std::string smallFile = folder + "/" + kAutosaveSmallFileName;
    return OpenProject(folder + "/" + kAutosaveFileName, [&smallFile](const std::vector<uint8_t>& full) {
        if (const std::optional<std::vector<uint8_t>> merged = WithSmallEntries(full, smallFile)) {
            try {
                return ReadProject(*merged);
            } catch (const std::exception&) {
                // A small file that names the project but does not read with it: the project alone.
            }
        }
        return ReadProject(full);
    });
}

void DiscardLeftAutosave(LeftAutosave& left) {
    // The small file first: a project without it is still whole work.
    (void)sys::Remove(left.smallFile);
    (void)sys::Remove(left.file);
    (void)sys::Remove(left.folder + "/" + kAutosaveNoteFileName);
    (void)left.lock->EndAndRemoveFolder();
    left.lock.reset();
}

std::string SetAsideLeftAutosave(LeftAutosave& left) {
    const std::string aside = left.folder + "/" + kDamagedAutosaveFileName;
    if (const int error = sys::Replace(left.file, aside); error != 0) throw EFileReplaceError(aside, error);
    if (sys::IsRegularFile(left.smallFile)) (void)sys::Replace(left.smallFile, left.folder + "/" + kDamagedSmallFileName);
    left.lock.reset();
    return aside;
}

AutosaveWriter::AutosaveWriter(const std::string& root, Written written) : written_(std::move(written)) {
    MakeFolders(root);
    std::string fresh = root + kNewFolderPattern;
    if (const int error = sys::MakeUniqueFolder(fresh); error != 0) throw EFileReplaceError(fresh, error);
    try {
        lock_ = std::make_unique<TFolderLock>(fresh);
    } catch (...) {
        (void)sys::RemoveFolder(fresh);
        throw;
    }
    // Locked: now it may be seen (the lock stays with the folder when it is renamed).
    folder_ = root + "/" + kFolderPrefix + fresh.substr(fresh.size() - 6);
    if (const int error = lock_->MoveFolder(folder_); error != 0) {
        lock_.reset();
        (void)sys::RemoveFolder(fresh);
        throw EFileReplaceError(folder_, error);
    }
    file_ = folder_ + "/" + kAutosaveFileName;
    smallFile_ = folder_ + "/" + kAutosaveSmallFileName;
    noteFile_ = folder_ + "/" + kAutosaveNoteFileName;
    worker_ = std::thread([this] { Run(); });
}

AutosaveWriter::~AutosaveWriter() {
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        stop_ = true;
        pending_.reset();
    }
    wake_.notify_all();
    worker_.join();
    (void)lock_->EndAndRemoveFolder();  // only when nothing is left in it
}

void AutosaveWriter::Write(Project project, AutosaveNote note) {
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        pending_ = std::move(project);
        pendingNote_ = std::move(note);
    }
    wake_.notify_all();
}

void AutosaveWriter::Remove() {
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        ++generation_;
        pending_.reset();
    }
    const std::lock_guard<std::mutex> file(fileMutex_);
    fullId_.reset();
    fullGiven_.clear();
    // The small file first: a kill between leaves the older work whole, never a small file
    // without its project.
    (void)sys::Remove(smallFile_);
    (void)sys::Remove(noteFile_);
    if (sys::Remove(file_) == 0) sys::SyncFolder(folder_);
}

void AutosaveWriter::Adopt(LeftAutosave& left) {
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        ++generation_;
        pending_.reset();
    }
    {
        const std::lock_guard<std::mutex> file(fileMutex_);
        // Which pictures the adopted project holds is not known here: the next write is whole.
        fullId_.reset();
        fullGiven_.clear();
        // This editor's own small file goes first, so that it is never read over the adopted
        // project; the left one comes after that project.
        (void)sys::Remove(smallFile_);
        if (const int error = sys::Replace(left.file, file_); error != 0) throw EFileReplaceError(file_, error);
        (void)sys::Replace(left.smallFile, smallFile_);
        // The note comes along; without one this editor has none either.
        if (sys::Replace(left.folder + "/" + kAutosaveNoteFileName, noteFile_) != 0) (void)sys::Remove(noteFile_);
        sys::SyncFolder(folder_);
    }
    (void)left.lock->EndAndRemoveFolder();
    left.lock.reset();
}

void AutosaveWriter::Put(const std::string& fileName, const std::vector<uint8_t>& bytes) {
    WriteFileAtomically(fileName, bytes, kOwnFile);
    bytesWritten_ += bytes.size();
}

void AutosaveWriter::Wait() {
    std::unique_lock<std::mutex> hold(mutex_);
    idle_.wait(hold, [this] { return !pending_ && !busy_; });
}

void AutosaveWriter::Run() {
    for (;;) {
        std::unique_lock<std::mutex> hold(mutex_);
        wake_.wait(hold, [this] { return stop_ || pending_.has_value(); });
        if (stop_) return;
        Project project = std::move(*pending_);
        const AutosaveNote note = std::move(pendingNote_);
        pending_.reset();
        const uint64_t generation = generation_;
        busy_ = true;
        hold.unlock();

        std::optional<Failure> failure;
        bool wrote = false;
        try {
            const std::vector<ProjectEntry> entries = ProjectEntries(project, PicturePacking::StoreCompressed);
            std::vector<ProjectEntry> given = GivenEntries(entries);
            // What is on disk, as it was when this write began: Remove and Adopt change it only
            // with the generation, and a write of an older generation is dropped below.
            std::optional<std::string> fullId;
            {
                const std::lock_guard<std::mutex> file(fileMutex_);
                if (fullId_ && SameEntries(given, fullGiven_)) fullId = fullId_;
            }
            const std::vector<uint8_t> bytes = fullId ? SmallFileBytes(entries, *fullId) : PackEntries(entries);
            const std::string id = fullId ? *fullId : Sha256Hex(bytes);
            const std::lock_guard<std::mutex> file(fileMutex_);
            bool current = false;
            {
                const std::lock_guard<std::mutex> check(mutex_);
                current = generation == generation_;
            }
            if (current && fullId) {
                Put(smallFile_, bytes);
            } else if (current) {
                // The old small file names the old project, so it is passed over once the new
                // project is in place, and taken away after.
                fullId_.reset();
                Put(file_, bytes);
                fullId_ = id;
                fullGiven_ = std::move(given);
                if (sys::Remove(smallFile_) == 0) sys::SyncFolder(folder_);
            }
            if (current) {
                Put(noteFile_, NoteBytes(note));
                wrote = true;
            }
        } catch (const std::exception& error) {
            failure = FailureOf(error);
        }
        if ((wrote || failure) && written_) written_(failure);

        hold.lock();
        busy_ = false;
        if (!pending_) idle_.notify_all();
    }
}

}  // namespace qv::project
