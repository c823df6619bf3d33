// Fuzz target: a project file read into a design (the container, its description, every part
// through the part loading path) and written again.
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "project/ProjectFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const qv::project::Project project = qv::project::ReadProject(std::vector<uint8_t>(data, data + size));
        (void)qv::project::WriteProject(project);
    } catch (const qv::Exception&) {
    }
    return 0;
}
