// The open face: the project (the design and the preview's choice), the files it came from and
// goes to, the history of design snapshots with the moves of one gesture merged, and the clean
// mark; open, save, save as, export (by file name, or as bytes for a front end that keeps the
// files itself: the page) and restoring autosaved work. Every change is announced once to
// whoever follows the document (the window shows it, the autosave writes it).
//
// The history holds whole designs: copies are cheap, since pictures are shared and never
// change in place. Steps of one gesture (a drag, a hold of an arrow button, a burst of arrow
// keys or wheel turns) merge into one; a gesture that ends where it started leaves none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "clock/ClockDesign.h"
#include "clock/DesignCheck.h"
#include "project/ProjectFile.h"

namespace qv::project {

// What changed, for those who follow the document.
enum class DocumentChange {
    Design,    // a step, an undo or a redo changed the design
    Preview,   // the preview's choice of time
    Marked,    // saved or exported: the clean mark and the file names
    Replaced,  // another face is the document (fresh, opened, restored, made anew)
};

class Document {
public:
    // Steps with the same gesture number merge; kNoGesture: a step of its own.
    static constexpr int64_t kNoGesture = -1;
    using Listener = std::function<void(DocumentChange)>;

    // A fresh design, untitled, clean, with no history.
    Document() = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // ---- The project ----
    // The design stays at one address for the document's life (pages may hold it).
    const ClockDesign& Design() const { return design_; }
    const PreviewChoice& Preview() const { return preview_; }
    Project AsProject() const { return Project{design_, preview_}; }
    // The preview's choice (kept in the project, no step of the history).
    void SetPreview(const PreviewChoice& preview);
    // The design to set up outside the history, with no notice (tests, made screenshots).
    ClockDesign& DesignInPlace() { return design_; }

    // ---- Its files (UTF-8) ----
    // The project file it was opened from or saved to; empty for an untitled document (fresh,
    // made from a photo, opened from a clock file, restored).
    const std::string& ProjectFileName() const { return projectFile_; }
    // The clock file it was opened from or exported to; empty when there is none.
    const std::string& ClockFileName() const { return clockFile_; }
    // Where a save as proposes to write: the project's file; for a document from a clock file,
    // a project of the clock file's name beside it; else nothing.
    std::string ProposedProjectFile() const;
    // Where an export proposes to write: the clock file last opened or exported; else a clock
    // file of the project's name beside it; else nothing.
    std::string ProposedClockFile() const;

    // ---- The history ----
    // Makes `after` the design as one step, or as part of the last step when it is of the same
    // gesture (and the last step is not the clean one). Nothing is recorded when `after` equals
    // the design. Steps undone are dropped. True when the design changed.
    bool Change(ClockDesign after, int64_t gesture = kNoGesture);
    bool CanUndo() const { return done_ > 0; }
    bool CanRedo() const { return done_ < steps_.size(); }
    // Nothing happens when there is nothing to undo or redo.
    void Undo();
    void Redo();
    // The steps kept, and how many of them are done.
    size_t StepCount() const { return steps_.size(); }
    size_t StepsDone() const { return done_; }
    // True when the project differs from what was last opened, saved or exported, and for
    // restored work (nothing on disk holds it but the autosave).
    bool IsModified() const { return !clean_ || *clean_ != done_; }

    // ---- The whole document ----
    // A fresh design in place of the document: untitled, clean, no history (the clock file
    // name and the preview's choice stay).
    void StartFresh();
    // Opens a project or a clock file (told apart by its bytes, project::OpenFaceFile) in place
    // of the document: a project brings its preview choice and is the document's file from then
    // on; a clock file gives an untitled document made from it. Clean, no history. True for a
    // project. Raises what OpenFaceFile raises; the document is then as it was.
    bool Open(const std::string& fileName);
    // Writes the project to its file (there must be one: EAssertionFailed otherwise) / to the
    // file, which is the document's from then on. Clean afterwards. Raises what SaveProject
    // raises; the document is then as it was.
    void Save();
    void SaveAs(const std::string& fileName);
    // What looks wrong before an export (CheckDesign): a front end asks about it first.
    std::vector<DesignWarning> ExportChecks() const;
    // Writes the design as a clock file; the file is the document's clock file and the design
    // clean.
    void Export(const std::string& fileName);
    // Makes restored work the document: the files it had (none: untitled), no history, modified
    // until saved.
    void Restore(const Project& restored, std::string projectFile = {}, std::string clockFile = {});
    // A face made anew in place of the document (a face from a photo): untitled, no files, one
    // step that undo takes back to the face before.
    void StartAnew(ClockDesign made);

    // ---- The same with files as bytes, for a front end that reads and writes them itself ----
    // As Open, from a file's bytes with its name (the document's file from then on, and what
    // tells a project by its name); raises the reader's failure, naming no file, and the parts
    // name no file. The document is then as it was.
    bool OpenData(const std::string& fileName, const std::vector<uint8_t>& bytes);
    // The project file's bytes for a save: clean afterwards; the file names stay as they are.
    std::vector<uint8_t> SaveData();
    // The clock file's bytes (its inner name from fileName): as Export, without the writing.
    std::vector<uint8_t> ExportData(const std::string& fileName);

    // ---- Who follows it ----
    // The listener is called after every change, in the order they were added, until Unfollow
    // with the number Follow gave.
    int Follow(Listener listener);
    void Unfollow(int follower);

private:
    struct Step {
        ClockDesign before, after;
        int64_t gesture;
    };
    // Change without the notice.
    bool Record(ClockDesign after, int64_t gesture);
    void Announce(DocumentChange change);
    void ReplaceWith(Project project, std::string projectFile, std::string clockFile, bool clean);
    // The opened face in place of the document (Open, OpenData).
    bool Opened(OpenedFace opened, const std::string& fileName);
    // The project as it is on disk from now on: the clean mark set, and the notice.
    void MarkClean();

    ClockDesign design_;
    PreviewChoice preview_;
    std::string projectFile_, clockFile_;
    std::vector<Step> steps_;
    size_t done_ = 0;
    // The number of steps done when the project was last as on disk; none: never (restored work).
    std::optional<size_t> clean_ = 0;
    std::vector<std::pair<int, Listener>> listeners_;
    int lastFollower_ = 0;
};

}  // namespace qv::project
