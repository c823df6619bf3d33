// quorvane-cli: builds, previews and inspects clock files without the window.
#include <iostream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "text/TextStrip.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status = qv::RunCli(args, std::cout, std::cerr);
    qv::ReleaseFontLookup();
    return status;
}
