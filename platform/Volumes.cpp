/*
 * Turns mount-table text into volume records and picks out the memory cards among them. The parser
 * touches no system state: on POSIX, sys::MountedVolumes feeds it the table and then sets the
 * removable flags. FindMemoryCards starts from that finished list, filters it and asks for each
 * card's space.
 */
#include "platform/Volumes.h"

namespace qv {

namespace {

// A field of a mounts line with "\ooo" (three octal digits) turned back into its byte.
std::string Unescaped(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    for (size_t i = 0; i < field.size(); ++i) {
        // The bound i + 3 keeps all three digits inside the field; a backslash without them is
        // copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) &&
            octal(field[i + 3])) {
            // For "\040" this gives 0 * 64 + 4 * 8 + 0 = 32, a blank.
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
            continue;
        }
        out += field[i];
    }
    return out;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

std::vector<sys::MountedVolume> ParseMountTable(std::string_view text) {
    std::vector<sys::MountedVolume> volumes;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        std::vector<std::string_view> fields;
        while (!line.empty() && fields.size() < 3) {
            const size_t start = line.find_first_not_of(" \t");
            if (start == std::string_view::npos) break;
            line = line.substr(start);
            const size_t stop = line.find_first_of(" \t");
            fields.push_back(line.substr(0, stop));
            line = stop == std::string_view::npos ? std::string_view() : line.substr(stop);
        }
        if (fields.size() < 3) continue;
        sys::MountedVolume v;
        // Unescaping must follow the split, or a blank inside a mount point would cut the field in
        // two.
        v.device = Unescaped(fields[0]);
        v.root = Unescaped(fields[1]);
        v.type = Unescaped(fields[2]);
        volumes.push_back(std::move(v));
    }
    return volumes;
}

bool IsMemoryCard(const sys::MountedVolume& volume) {
    // The closing slash keeps "/media" itself and names such as "/mediabox" from matching.
    return volume.removable || StartsWith(volume.root, "/media/") || StartsWith(volume.root, "/run/media/");
}

std::vector<MemoryCard> FindMemoryCards() {
    std::vector<MemoryCard> cards;
    for (const sys::MountedVolume& v : sys::MountedVolumes()) {
        if (!IsMemoryCard(v)) continue;
        // The zeros stand when VolumeSpace fails, so the card is still listed.
        MemoryCard card{v, 0, 0};
        (void)sys::VolumeSpace(v.root, card.freeBytes, card.totalBytes);
        cards.push_back(std::move(card));
    }
    return cards;
}

}  // namespace qv
