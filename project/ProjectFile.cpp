#include "project/ProjectFile.h"

#include "platform/Exceptions.h"

namespace qv::project {

// Placeholders until the container is written: every call refuses.
std::vector<uint8_t> WriteProject(const Project&) { throw Exception("project files are not written yet"); }
Project ReadProject(const std::vector<uint8_t>&) { throw Exception("project files are not read yet"); }
bool IsProjectData(const std::vector<uint8_t>&) { return false; }
Project OpenProject(const std::string&) { throw Exception("project files are not read yet"); }
void SaveProject(const Project&, const std::string&, bool) { throw Exception("project files are not written yet"); }

}  // namespace qv::project
