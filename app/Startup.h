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

// The project or clock file named on the command line (after Qt took its own options): the first
// argument after the program's name that is not an option, or after "--" any argument.
std::optional<std::string> FileArgument(const std::vector<std::string>& arguments);

class MainWindow;
// Opens the project or clock file named among the program's arguments (FileArgument) in the window as soon
// as the event loop runs, so that the window is on screen and an error box stands in front of it.
void OpenFileArgument(MainWindow& form, const std::vector<std::string>& arguments);

// The texts that --help and --version print.
std::string EditorHelpText();
std::string EditorVersionText();

// After the application object exists: the title "Quorvane" and the version, the translations
// of the window's language, the widget style the window is laid out for, and the stand-in for
// the window's font face where it is not installed.
void SetUpApplication();

}  // namespace qv
