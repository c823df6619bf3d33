#include "project/Autosave.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "platform/Json.h"
#include "platform/Streams.h"
#include "platform/System.h"

namespace qv::project {

namespace {

// The name a new editor's folder has until it is locked, so that no other editor looks into
// it before: folders whose names start with "." are never offered or removed.
constexpr char kNewFolderPattern[] = "/.new-XXXXXX";
constexpr char kFolderPrefix[] = "editor-";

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
        int64_t modified = 0;
        if (!sys::RegularFileTime(file, modified)) {
            (void)sys::RemoveFolder(folder);  // stays when anything is in it (a damaged autosave)
            continue;
        }
        left.push_back({folder, file, modified, ReadNote(folder + "/" + kAutosaveNoteFileName), std::move(lock)});
    }
    std::sort(left.begin(), left.end(), [](const LeftAutosave& a, const LeftAutosave& b) {
        return a.modifiedSeconds != b.modifiedSeconds ? a.modifiedSeconds > b.modifiedSeconds : a.folder < b.folder;
    });
    return left;
}

void DiscardLeftAutosave(LeftAutosave& left) {
    (void)sys::Remove(left.file);
    (void)sys::Remove(left.folder + "/" + kAutosaveNoteFileName);
    (void)sys::RemoveFolder(left.folder);
    left.lock.reset();
}

std::string SetAsideLeftAutosave(LeftAutosave& left) {
    const std::string aside = left.folder + "/" + kDamagedAutosaveFileName;
    if (const int error = sys::Replace(left.file, aside); error != 0) throw EFileReplaceError(aside, error);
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
    if (const int error = sys::Replace(fresh, folder_); error != 0) {
        lock_.reset();
        (void)sys::RemoveFolder(fresh);
        throw EFileReplaceError(folder_, error);
    }
    file_ = folder_ + "/" + kAutosaveFileName;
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
    (void)sys::RemoveFolder(folder_);  // only when nothing is left in it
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
        if (const int error = sys::Replace(left.file, file_); error != 0) throw EFileReplaceError(file_, error);
        // The note comes along; without one this editor has none either.
        if (sys::Replace(left.folder + "/" + kAutosaveNoteFileName, noteFile_) != 0) (void)sys::Remove(noteFile_);
        sys::SyncFolder(folder_);
    }
    (void)sys::RemoveFolder(left.folder);
    left.lock.reset();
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
            const std::vector<uint8_t> bytes = WriteProject(project, PicturePacking::StoreCompressed);
            const std::lock_guard<std::mutex> file(fileMutex_);
            bool current = false;
            {
                const std::lock_guard<std::mutex> check(mutex_);
                current = generation == generation_;
            }
            if (current) {
                WriteFileAtomically(file_, bytes, ReplaceOptions{.force = true, .followLinks = false});
                WriteFileAtomically(noteFile_, NoteBytes(note), ReplaceOptions{.force = true, .followLinks = false});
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
