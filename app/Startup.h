// Start-up of the editor: what runs before the window exists.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qv {

// --help and --version, answered before any window or display is needed: the text goes to out
// and the exit status comes back. Nothing when the arguments hold neither (the first one wins).
std::optional<int> AnswerInfoOption(const std::vector<std::string>& args, std::ostream& out);

// The texts that --help and --version print.
std::string EditorHelpText();
std::string EditorVersionText();

// Registers the picture formats of the PNG and the DIB units, in that order, so that the
// open-picture dialog lists them. Once per process.
void RegisterPictureFormats();

// After the application object exists: the title "Quorvane" and the version, the translations
// of the window's language, the widget style the window is laid out for, and the stand-in for
// the window's font face where it is not installed.
void SetUpApplication();

}  // namespace qv
