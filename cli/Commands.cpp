// The commands that write or read one file: png, build, preview, inspect.
#include "cli/Commands.h"

#include <filesystem>
#include <sstream>

#include "cli/Cli.h"
#include "cli/FaceRequest.h"
#include "cli/Inspect.h"
#include "cli/Outputs.h"
#include "clock/ClockFile.h"
#include "clock/ClockFileDesign.h"
#include "clock/PartLoader.h"
#include "clock/Preview.h"
#include "platform/AtomicFile.h"
#include "platform/System.h"
#include "project/ProjectFile.h"

namespace qv::cli {

// png INPUT OUTPUT.png: the PNG stream a clock file carries for the picture.
int RunPng(const CommandLine& line, std::ostream&, std::ostream& err) {
    CheckOutput(line, line.operands[1], {".png"});
    ClockDesign design;
    ChooseGivenColour(line, design);
    LoadNamed(design, Background, line.operands[0], "", FitOf(line));
    WriteFileAtomically(
        line.operands[1], [&](TStream& stream) { WritePartAsPng(design, Background, stream); }, ReplaceOf(line));
    return StatusAfter(line, PrintWarnings(design, line, err, false));
}

// build OUTPUT: a project for OUTPUT.quorvane (a document, not an export: only what was read is
// warned about); else the clock file, then what the window would ask about before the export.
int RunBuild(const CommandLine& line, std::ostream&, std::ostream& err) {
    const std::string& output = line.operands[0];
    CheckOutput(line, output, {".scl", project::kExtension});
    project::Project project;
    std::vector<Failure> notes;
    MakeDesign(line, project, notes);
    if (LowerExtension(output) == project::kExtension) {
        project::SaveProject(project, output, line.Has("--force"));
        const int notesPrinted = PrintNotes(notes, err);
        return StatusAfter(line, notesPrinted + PrintWarnings(project.design, line, err, false));
    }
    WriteClockFile(project.design, output, EncodePartAsPng, ReplaceOf(line));
    const int notesPrinted = PrintNotes(notes, err);
    return StatusAfter(line, notesPrinted + PrintWarnings(project.design, line, err));
}

// preview OUTPUT.png: the layout as the handset shows it. It warns only about what it read (a
// picture read in part, a journal line left alone): the picture shows the layout, and the
// window too asks about the rest only before an export.
int RunPreview(const CommandLine& line, std::ostream&, std::ostream& err) {
    CheckOutput(line, line.operands[0], {".png"});
    project::Project project;
    std::vector<Failure> notes;
    MakeDesign(line, project, notes);
    WriteFileAtomically(line.operands[0], PreviewPng(project.design, line.Get<PreviewTime>("--at").value_or(kSampleTime)),
                        ReplaceOf(line));
    const int notesPrinted = PrintNotes(notes, err);
    return StatusAfter(line, notesPrinted + PrintWarnings(project.design, line, err, false));
}

// inspect FILE: the structure of a clock file, or what a project holds, printed whole only
// after the file has read back without a fault.
int RunInspect(const CommandLine& line, std::ostream& out, std::ostream&) {
    const std::string& file = line.operands[0];
    const bool json = line.Has("--json");
    std::ostringstream text;
    if (project::IsProjectFile(file)) {
        const project::Project project = project::OpenProject(file);
        const auto size = static_cast<int64_t>(std::filesystem::file_size(sys::PathOf(file)));
        if (json)
            PrintProjectJson(project, size, text);
        else
            PrintProjectText(project, size, text);
    } else {
        const ClockFileInfo info = InspectClockFile(file);
        if (json)
            PrintClockFileJson(info, text);
        else
            PrintClockFileText(info, text);
    }
    out << text.str();
    return kExitSuccess;
}

}  // namespace qv::cli
