// Memory cards among the mounted file systems. A card is a file system that the system mounted
// under /media or /run/media (where desktops and udisks2 put what is plugged in, whatever driver
// mounted it), or one on a drive the system calls removable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/System.h"

namespace qv {

// The lines of a mounts table as /proc/self/mounts writes them (device, mount point, type,
// options, ...), with the kernel's octal escapes ("\040" for a blank) undone. Lines of fewer
// than three fields are skipped; removable is left false.
std::vector<sys::MountedVolume> ParseMountTable(std::string_view text);

// True when the volume is a memory card by the rule above.
bool IsMemoryCard(const sys::MountedVolume& volume);

struct MemoryCard {
    sys::MountedVolume volume;
    uint64_t freeBytes = 0;
    uint64_t totalBytes = 0;
};
// The memory cards mounted now, in the order the system lists them, with their space (0 when
// it cannot be read).
std::vector<MemoryCard> FindMemoryCards();

}  // namespace qv
