/*
 * Keeps one design under edit with its undo history, its project and clock file names, and the
 * listeners told of changes. Edits pass through Record, which adds to steps_, while opening,
 * restoring and starting fresh pass through ReplaceWith, which empties it. done_ counts the steps
 * in effect, and clean_ holds the done_ of the last saved or exported state, or nothing when no
 * step count leads to it. Members are updated before Announce runs, so listeners see the new
 * state.
 */
#include "project/Document.h"

#include <utility>

#include "clock/ClockFile.h"
#include "platform/Exceptions.h"
#include "platform/System.h"

namespace qv::project {

namespace {

// The file's name with its extension replaced by suffix (".quorvane"), in the same folder.
std::string BesideWithSuffix(const std::string& file, const std::string& suffix) {
    // Only the last extension is replaced: "a/b.c.d" with ".quorvane" gives "a/b.c.quorvane".
    std::filesystem::path path = sys::PathOf(file);
    path.replace_extension(sys::PathOf(suffix));
    return sys::Utf8Of(path);
}

}  // namespace

void Document::SetPreview(const PreviewChoice& preview) {
    // The preview is no undo step; an equal choice ends here, unannounced.
    if (preview == preview_) return;
    preview_ = preview;
    Announce(DocumentChange::Preview);
}

std::string Document::ProposedProjectFile() const {
    if (!projectFile_.empty()) return projectFile_;
    if (!clockFile_.empty()) return BesideWithSuffix(clockFile_, kExtension);
    return {};
}

std::string Document::ProposedClockFile() const {
    if (!clockFile_.empty()) return clockFile_;
    if (!projectFile_.empty()) return BesideWithSuffix(projectFile_, std::string(".") + kClockFileSuffix);
    return {};
}

bool Document::Change(ClockDesign after, int64_t gesture) {
    if (!Record(std::move(after), gesture)) return false;
    Announce(DocumentChange::Design);
    return true;
}

// Announces nothing itself, so each caller picks the kind of change to report.
bool Document::Record(ClockDesign after, int64_t gesture) {
    if (after == design_) return false;
    // The steps undone go; with them, a clean mark among them.
    if (done_ < steps_.size()) {
        steps_.resize(done_);
        // With done_ 1 and the mark at 3, the saved state was among the steps just cut; a mark at
        // 1 still fits.
        if (clean_ && *clean_ > done_) clean_.reset();
    }
    // Merging into a step that ends at the clean mark would alter the saved state under the mark,
    // so a new step starts there.
    const bool merge = gesture != kNoGesture && !steps_.empty() && steps_.back().gesture == gesture &&
                       (!clean_ || *clean_ != done_);
    if (merge) {
        steps_.back().after = after;
        // A gesture back where it started leaves no step.
        if (steps_.back().after == steps_.back().before) {
            // If done_ falls from 3 to 2 here and the mark is 2, the document is back at its saved
            // state.
            steps_.pop_back();
            --done_;
        }
    } else {
        steps_.push_back(Step{design_, after, gesture});
        ++done_;
    }
    design_ = std::move(after);
    return true;
}

void Document::Undo() {
    if (!CanUndo()) return;
    // With done_ 2 this takes steps_[1].before; Redo reads the same step before counting up.
    --done_;
    design_ = steps_[done_].before;
    Announce(DocumentChange::Design);
}

void Document::Redo() {
    if (!CanRedo()) return;
    design_ = steps_[done_].after;
    ++done_;
    Announce(DocumentChange::Design);
}

void Document::ReplaceWith(Project project, std::string projectFile, std::string clockFile, bool clean) {
    design_ = std::move(project.design);
    preview_ = project.preview;
    projectFile_ = std::move(projectFile);
    clockFile_ = std::move(clockFile);
    steps_.clear();
    done_ = 0;
    clean_ = clean ? std::optional<size_t>(0) : std::nullopt;
    Announce(DocumentChange::Replaced);
}

void Document::StartFresh() {
    // The preview and clock file name survive, so a project name can still be proposed from the
    // latter.
    ReplaceWith(Project{ClockDesign(), preview_}, {}, clockFile_, true);
}

bool Document::Open(const std::string& fileName) {
    return Opened(OpenFaceFile(fileName), fileName);
}

bool Document::OpenData(const std::string& fileName, const std::vector<uint8_t>& bytes) {
    return Opened(ReadFace(bytes, fileName), fileName);
}

bool Document::Opened(OpenedFace opened, const std::string& fileName) {
    if (!opened.isProject) opened.project.preview = preview_;
    const bool isProject = opened.isProject;
    ReplaceWith(std::move(opened.project), isProject ? fileName : std::string(),
                isProject ? std::string() : fileName, true);
    return isProject;
}

void Document::Save() {
    Assert(!projectFile_.empty(), "an untitled document is saved with a name");
    SaveAs(std::string(projectFile_));
}

void Document::SaveAs(const std::string& fileName) {
    // Written first: if this throws, the old name and mark stay.
    SaveProject(AsProject(), fileName);
    projectFile_ = fileName;
    MarkClean();
}

std::vector<uint8_t> Document::SaveData() {
    std::vector<uint8_t> bytes = WriteProject(AsProject());
    MarkClean();
    return bytes;
}

void Document::MarkClean() {
    clean_ = done_;
    Announce(DocumentChange::Marked);
}

std::vector<DesignWarning> Document::ExportChecks() const {
    return CheckDesign(design_);
}

void Document::Export(const std::string& fileName) {
    WriteClockFile(design_, fileName);
    clockFile_ = fileName;
    MarkClean();
}

std::vector<uint8_t> Document::ExportData(const std::string& fileName) {
    std::vector<uint8_t> bytes = BuildClockFile(design_, fileName);
    clockFile_ = fileName;
    MarkClean();
    return bytes;
}

void Document::Restore(const Project& restored, std::string projectFile, std::string clockFile) {
    // Not clean, since restored work has yet to be saved.
    ReplaceWith(restored, std::move(projectFile), std::move(clockFile), false);
}

void Document::StartAnew(ClockDesign made) {
    projectFile_.clear();
    clockFile_.clear();
    // The history is kept, so Undo brings back the former design, but not the file names, which no
    // step holds.
    Record(std::move(made), kNoGesture);
    Announce(DocumentChange::Replaced);
}

int Document::Follow(Listener listener) {
    listeners_.emplace_back(++lastFollower_, std::move(listener));
    return lastFollower_;
}

void Document::Unfollow(int follower) {
    std::erase_if(listeners_, [follower](const auto& entry) { return entry.first == follower; });
}

void Document::Announce(DocumentChange change) {
    // A copy: a listener may follow or unfollow on the way.
    const std::vector<std::pair<int, Listener>> listeners = listeners_;
    // A listener removed during this round is still called in it; one added waits for the next
    // change.
    for (const auto& [follower, listener] : listeners) listener(change);
}

}  // namespace qv::project
