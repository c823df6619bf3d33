#include "cli/Outputs.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <stdexcept>
#include <vector>

#include "cli/Cli.h"
#include "cli/FaceRequest.h"
#include "clock/DesignCheck.h"
#include "platform/Exceptions.h"
#include "platform/System.h"
#include "words/CliWords.h"
#include "words/Words.h"

namespace qv::cli {

namespace {

// The extensions of the formats this tool writes (compared without regard to case).
constexpr std::array<std::string_view, 4> kWrittenExtensions = {".scl", ".quorvane", ".png", ".bmp"};

// The value of a file option when the command takes it and it was given.
std::optional<std::string> FileOption(const CommandLine& line, std::string_view option) {
    const OptionRow* row = FindOption(option);
    if (row == nullptr || (row->commands & line.Command().bit) == 0) return std::nullopt;
    return line.Get<std::string>(option);
}

// The files the command line reads: the input operand of png and extract, --from, --font and
// the part pictures, named or found in --parts.
std::vector<std::string> InputFiles(const CommandLine& line) {
    std::vector<std::string> inputs;
    if (line.Command().bit == kPng || line.Command().bit == kExtract) inputs.push_back(line.operands[0]);
    for (const char* option : {"--from", "--font", "--text-font"})
        if (const auto file = FileOption(line, option)) inputs.push_back(*file);
    if ((FindOption("--parts")->commands & line.Command().bit) != 0) {
        try {
            for (const auto& file : PartFiles(line))
                if (file) inputs.push_back(*file);
        } catch (const Exception&) {
            // a --parts folder that cannot be read is reported when the command reads it
        }
    }
    return inputs;
}

const PartOption& OptionOfSlot(PartSlot slot) {
    for (const PartOption& p : kPartOptions)
        if (p.slot == slot) return p;
    throw std::logic_error("no option for a part slot");
}

}  // namespace

// The extension of a file's name in lower case, with its dot; empty when it has none.
std::string LowerExtension(const std::string& fileName) {
    const std::string name = sys::Utf8Of(sys::PathOf(fileName).filename());
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) return {};
    std::string extension = name.substr(dot);
    for (char& ch : extension) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return extension;
}

// Refuses, as a usage error, an output whose extension is that of another format the tool
// writes than the command's `extensions`, and an output that is one of the command's own inputs
// (the same file, by device and inode, whatever name reaches it).
void CheckOutput(const CommandLine& line, const std::string& output, std::initializer_list<std::string_view> extensions) {
    if (sys::Exists(output)) {  // every input exists
        for (const std::string& input : InputFiles(line)) {
            if (sys::SameFile(input, output))
                throw UsageError{
                    .kind = UsageProblemKind::OutputIsInput, .command = line.Command().name, .value = output};
        }
    }
    const std::string given = LowerExtension(output);
    if (std::find(extensions.begin(), extensions.end(), given) == extensions.end() &&
        std::find(kWrittenExtensions.begin(), kWrittenExtensions.end(), given) != kWrittenExtensions.end()) {
        std::string forms;
        for (const std::string_view e : extensions) forms += (forms.empty() ? "" : " ") + std::string(e);
        throw UsageError{.kind = UsageProblemKind::OutputExtension,
                         .command = line.Command().name,
                         .value = output,
                         .form = forms,
                         .detail = given};
    }
}

ReplaceOptions ReplaceOf(const CommandLine& line) { return ReplaceOptions{.force = line.Has("--force")}; }

// What the window asks about before an export, in the command line's language; a part is named by
// its option, and a background larger than the screen points to --fit-background unless it was given.
int PrintWarnings(const ClockDesign& design, const CommandLine& line, std::ostream& err, bool all) {
    const Language language = CommandLineLanguage();
    int count = 0;
    for (const DesignWarning& w : CheckDesign(design)) {
        if (!all && w.kind != DesignWarningKind::PictureReadInPart) continue;
        err << kProgram << ": " << WarningLabel(language) << ": "
            << DescribeWarning(w, OptionOfSlot(w.slot).option, !line.Has("--fit-background"), language) << "\n";
        ++count;
    }
    return count;
}

int PrintNotes(const std::vector<Failure>& notes, std::ostream& err) {
    const Language language = CommandLineLanguage();
    for (const Failure& note : notes)
        err << kProgram << ": " << WarningLabel(language) << ": " << OneLine(Describe(note, language)) << "\n";
    return static_cast<int>(notes.size());
}

int StatusAfter(const CommandLine& line, int warnings) {
    return warnings > 0 && line.Has("--strict") ? kExitFailure : kExitSuccess;
}

std::string OneLine(std::string text) {
    for (char& ch : text)
        if (ch == '\n' || ch == '\r') ch = ' ';
    return text;
}

}  // namespace qv::cli
