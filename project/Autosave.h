// The editors' autosaves. Each running editor keeps its unsaved work as a project file in a
// folder of its own under the autosave folder, and holds that folder's lock (TFolderLock) for as
// long as it runs. The kernel ends a lock with its process, a crash or a kill -9 included, so a
// folder whose lock is free belongs to an editor that is gone: its work is offered back at the
// next start. Process ids are never trusted for this; they are reused.
//
// A photo of a few megabytes stays the same while the layout changes around it, so the whole
// project is written only when a picture (or the face style's font file) changes; the writes
// between carry only the small entries, beside it:
//
//   <root>/editor-XXXXXX/autosave.quorvane   the work of one editor (running or gone) as it was
//                                            at its last change of a picture: a whole project
//   <root>/editor-XXXXXX/autosave-small.zip  the small entries of its latest write (face.json,
//                                            the parts made from text, the thumbnail), and the
//                                            SHA-256 of the autosave.quorvane they belong to
//   <root>/editor-XXXXXX/document.json       where that work came from (AutosaveNote)
//   <root>/editor-XXXXXX/damaged.quorvane    a left autosave that could not be read, kept
//   <root>/editor-XXXXXX/damaged-small.zip   (with the small file it had)
//
// Each file is replaced whole (the one file replace, flushed), so a kill at any moment leaves
// an old or a new one. A small file that does not name the project beside it (a kill after a
// new project and before its small file was taken away) or cannot be read is passed over: the
// project alone is then the work, whole though older.
#pragma once

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Exceptions.h"
#include "project/ProjectFile.h"

namespace qv::project {

inline constexpr char kAutosaveFileName[] = "autosave.quorvane";
inline constexpr char kAutosaveSmallFileName[] = "autosave-small.zip";
inline constexpr char kDamagedAutosaveFileName[] = "damaged.quorvane";
inline constexpr char kDamagedSmallFileName[] = "damaged-small.zip";
inline constexpr char kAutosaveNoteFileName[] = "document.json";

// What an autosave says about its work beside the project: the files the document had (empty
// for none) and the page of the editor it was on, so that restored work comes back as it was
// left. A note that is missing or cannot be read is an untitled document on the first page.
struct AutosaveNote {
    std::string projectFile, clockFile;
    int32_t page = 0;
    friend bool operator==(const AutosaveNote&, const AutosaveNote&) = default;
};

// $XDG_STATE_HOME/quorvane/autosave, where XDG_STATE_HOME unset, empty or not an absolute path
// counts as $HOME/.local/state (the XDG base directory rules).
std::string AutosaveFolder();

// An autosave whose editor is gone, claimed by this process: its folder's lock is held, so an
// editor starting at the same time does not offer it too. Releasing the lock (destroying it)
// leaves the autosave for the next start.
struct LeftAutosave {
    std::string folder;
    std::string file;                   // folder/autosave.quorvane
    std::string smallFile;              // folder/autosave-small.zip (there or not)
    int64_t modifiedSeconds = 0;        // when it was last written, seconds since 1970 (UTC)
    AutosaveNote note;
    std::unique_ptr<TFolderLock> lock;
};

// The autosaves under root whose editors are gone, newest first, each claimed. The folders of
// gone editors that hold nothing are removed on the way; a folder that cannot be looked at is
// passed over. No root: none.
std::vector<LeftAutosave> ClaimLeftAutosaves(const std::string& root);

// The work the autosave in the folder holds (an editor's folder, as LeftAutosave::folder): its
// project with the small file's entries in place of its own when the small file names the
// project's bytes and can be read, else the project alone. Raises the project's failure, naming
// its file (as OpenProject does).
Project OpenAutosave(const std::string& folder);

// Removes the left autosave and its folder.
void DiscardLeftAutosave(LeftAutosave& left);

// Keeps a left autosave that cannot be read out of the way: renamed to damaged.quorvane in its
// folder (its small file to damaged-small.zip), where it is no longer offered. Returns the
// project's new name. Raises EFileReplaceError when the rename fails.
std::string SetAsideLeftAutosave(LeftAutosave& left);

// One editor's autosave, written in the background. Write hands over a copy of the project (the
// design's pictures are shared, so the copy is cheap); a worker thread makes its entries
// (PicturePacking::StoreCompressed: no picture deflated whose format compresses already). When
// the pictures and the font file are those of the project on disk, only the small file is
// replaced; otherwise the whole project is, and the small file of the project before is taken
// away after it. A write not yet begun is replaced by a newer one. Remove takes the autosave
// away at once and drops every write asked for before it, also one in progress.
class AutosaveWriter {
public:
    // What a finished write reports, on the worker thread: nothing, or why it failed.
    using Written = std::function<void(const std::optional<Failure>&)>;

    // Makes the editor's folder under root (root too, readable only by the user, when missing)
    // and locks it. Raises EFileReplaceError naming the folder that cannot be made or locked.
    explicit AutosaveWriter(const std::string& root, Written written = {});
    // Drops a write not yet begun and waits for the one in progress. The autosave stays as it
    // is (as after a crash) unless it was removed; the folder goes when nothing is left in it.
    ~AutosaveWriter();
    AutosaveWriter(const AutosaveWriter&) = delete;
    AutosaveWriter& operator=(const AutosaveWriter&) = delete;

    // The note goes beside the project, written after it.
    void Write(Project project, AutosaveNote note = {});
    void Remove();
    // Makes a left autosave this editor's own (after its work was restored): its file is
    // renamed over this editor's autosave and its folder removed. Writes asked for before are
    // dropped. Raises EFileReplaceError when the rename fails.
    void Adopt(LeftAutosave& left);
    // Returns when no write is waiting or in progress.
    void Wait();
    // The bytes this writer has put into files so far (projects, small files, notes).
    uint64_t BytesWritten() const { return bytesWritten_.load(); }

    const std::string& Folder() const { return folder_; }
    const std::string& FileName() const { return file_; }
    const std::string& SmallFileName() const { return smallFile_; }

private:
    void Run();
    // Replaces the file with the bytes, counted.
    void Put(const std::string& fileName, const std::vector<uint8_t>& bytes);

    std::string folder_, file_, smallFile_, noteFile_;
    std::unique_ptr<TFolderLock> lock_;
    Written written_;

    std::mutex mutex_;  // guards the fields below
    std::condition_variable wake_, idle_;
    std::optional<Project> pending_;
    AutosaveNote pendingNote_;
    uint64_t generation_ = 0;  // raised by Remove and Adopt: writes of an older one are dropped
    bool busy_ = false, stop_ = false;

    std::mutex fileMutex_;  // held while the autosave's files are replaced, removed or adopted
    // The project on disk (guarded by fileMutex_): the SHA-256 of its bytes and its entries of
    // given files, or none (nothing written yet, removed, or adopted unread).
    std::optional<std::string> fullId_;
    std::vector<ProjectEntry> fullGiven_;
    std::atomic<uint64_t> bytesWritten_{0};
    std::thread worker_;
};

}  // namespace qv::project
