// quorvane-cli: builds, previews and inspects clock files without the window.
#include <iostream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "platform/System.h"
#include "text/TextStrip.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args = qv::sys::Arguments(argc, argv);
    qv::sys::PrepareStandardStreams();
    const int status = qv::RunCli(args, std::cout, std::cerr, qv::sys::CommandLineText());
    qv::ReleaseFontLookup();
    return status;
}
