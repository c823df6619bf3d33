// Fuzz target: a project file read into a design (the container, its description, every part
// through the part loading path), its face style drawn with the fonts the style names (looked
// up among the installed fonts, never opened from a path the project gives), and written again.
//
// Its mutator works on the container's contents as well as its bytes: every other input has
// one entry's unpacked bytes mutated and is zipped again, so that mutations reach the
// description and the pictures past the container's CRCs and compression.
#include <zip.h>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "clock/FaceStyle.h"
#include "project/ProjectFile.h"
#include "text/TextStrip.h"

// Fontconfig's configuration and the opened fonts are let go at the end of the run, so that the
// leak checker sees only what a project's reading leaves.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Once first, so that what the release uses is made before the handler is registered and is
    // therefore still there when the handler runs.
    qv::ReleaseFontLookup();
    std::atexit([] { qv::ReleaseFontLookup(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const qv::project::Project project = qv::project::ReadProject(std::vector<uint8_t>(data, data + size));
        (void)qv::project::WriteProject(project);
        if (project.design.Style) {
            qv::ClockDesign design = project.design;
            qv::ApplyFaceStyle(design, *project.design.Style);
        }
    } catch (const qv::Exception&) {
    }
    return 0;
}

// libFuzzer's own mutation; absent in the replay driver, which never calls the mutator below.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize) __attribute__((weak));

namespace {

struct Entry {
    std::string name;
    std::vector<uint8_t> bytes;
    bool deflate = false;
};

// The entries of the archive, unpacked (at most 1 MB each); false when it is none.
bool Unzip(const uint8_t* data, size_t size, std::vector<Entry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
    zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (zip == nullptr) {
        if (source) zip_source_free(source);
        return false;
    }
    bool ok = true;
    for (zip_int64_t i = 0; ok && i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        ok = zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat) == 0 && stat.size <= (1u << 20);
        if (!ok) break;
        Entry e{stat.name, std::vector<uint8_t>(static_cast<size_t>(stat.size)), stat.comp_method == ZIP_CM_DEFLATE};
        zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        ok = file != nullptr && zip_fread(file, e.bytes.data(), e.bytes.size()) == static_cast<zip_int64_t>(e.bytes.size());
        if (file) zip_fclose(file);
        entries.push_back(std::move(e));
    }
    zip_discard(zip);
    return ok && !entries.empty();
}

std::vector<uint8_t> Zip(const std::vector<Entry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* zip = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    std::vector<uint8_t> out;
    if (zip == nullptr) {
        if (buffer) zip_source_free(buffer);
        return out;
    }
    zip_source_keep(buffer);
    for (const Entry& e : entries) {
        zip_source_t* source = zip_source_buffer(zip, e.bytes.data(), e.bytes.size(), 0);
        const zip_int64_t index = zip_file_add(zip, e.name.c_str(), source, ZIP_FL_ENC_RAW);
        if (index < 0) {
            zip_source_free(source);
            continue;
        }
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), e.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 1);
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        zip_source_free(buffer);
        return out;
    }
    zip_stat_t stat;
    if (zip_source_stat(buffer, &stat) == 0 && zip_source_open(buffer) == 0) {
        out.resize(static_cast<size_t>(stat.size));
        if (zip_source_read(buffer, out.data(), out.size()) != static_cast<zip_int64_t>(out.size())) out.clear();
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    return out;
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    std::vector<Entry> entries;
    if (seed % 2 == 0 || !Unzip(data, size, entries)) return LLVMFuzzerMutate(data, size, maxSize);
    Entry& entry = entries[(seed / 2) % entries.size()];
    if (entry.bytes.empty()) entry.bytes.push_back(0);
    const size_t room = entry.bytes.size() + 256;
    entry.bytes.resize(room);
    entry.bytes.resize(LLVMFuzzerMutate(entry.bytes.data(), room - 256, room));
    const std::vector<uint8_t> zipped = Zip(entries);
    if (zipped.empty() || zipped.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, zipped.data(), zipped.size());
    return zipped.size();
}
