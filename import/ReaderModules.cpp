#include "import/ReaderModules.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/System.h"

namespace qv::import {

std::string ReaderModuleFolder() {
    const std::string program = sys::ProgramFolder();
    if (program.empty()) return {};
    return sys::Utf8Of((sys::PathOf(program) / QV_READER_MODULE_DIR).lexically_normal());
}

namespace {

[[noreturn]] void RefuseModule(const char* formatName, const std::string& file, const std::string& reason) {
    Failure failure(FailureKind::ReaderNotLoaded);
    failure.value = formatName;
    failure.file = file;
    failure.detail = reason;
    throw Exception(std::move(failure));
}

}  // namespace

Decoder ModuleDecoder(const char* module, const char* formatName) {
    // Opened modules stay open for the program's lifetime (their code is what a picture's
    // exceptions and destructors run); one lock covers the table, as parts may load on threads.
    static std::mutex lock;
    static std::map<std::string, Decoder> opened;
    const std::lock_guard<std::mutex> hold(lock);
    if (const auto found = opened.find(module); found != opened.end()) return found->second;

    const std::string folder = ReaderModuleFolder();
    const std::string file = (folder.empty() ? std::string(QV_READER_MODULE_DIR) : folder) + "/" + module + ".so";
    std::string reason;
    void* handle = sys::OpenModule(file, reason);
    if (handle == nullptr) {
        // The system's reason without the file's name, which the refusal gives already.
        if (reason.starts_with(file + ": ")) reason.erase(0, file.size() + 2);
        RefuseModule(formatName, file, reason);
    }
    const auto entry = reinterpret_cast<ReaderModuleEntry>(sys::ModuleSymbol(handle, kReaderModuleEntry));
    if (entry == nullptr) RefuseModule(formatName, file, std::string("it has no ") + kReaderModuleEntry);
    const Decoder decoder = entry(ReaderModuleStamp().c_str());
    if (decoder == nullptr) RefuseModule(formatName, file, std::string("it was built for another version than ") + kVersion);
    opened.emplace(module, decoder);
    return decoder;
}

}  // namespace qv::import
