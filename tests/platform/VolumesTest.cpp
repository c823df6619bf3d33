// Memory cards among the mounted file systems: the mounts table read as the kernel writes it, and
// the rule that makes a volume a card.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Volumes.h"

namespace qv {
namespace {

// Feeds literal mount-table text to the parser, then hand-built volumes to the card rule, so
// neither test depends on what is mounted on the machine running it.
TEST(Volumes, TheMountsTableIsReadWithItsEscapesUndone) {
    const std::vector<sys::MountedVolume> v = ParseMountTable(
        "/dev/sdb1 /media/anna/MY\\040CARD vfat rw,nosuid 0 0\n"
        "proc /proc proc rw 0 0\n"
        "\n"
        "broken-line\n"
        "/dev/loop3 /run/media/bob/tab\\011and\\134slash fuseblk rw 0 0");
    // Five lines give three volumes: the blank line and the one-field line are dropped, while the
    // last is read without a closing newline.
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].device, "/dev/sdb1");
    EXPECT_EQ(v[0].root, "/media/anna/MY CARD");
    EXPECT_EQ(v[0].type, "vfat");
    EXPECT_EQ(v[1].root, "/proc");
    // Escapes are octal: \011 is 9, a tab, and \134 is 92, a backslash.
    EXPECT_EQ(v[2].root, "/run/media/bob/tab\tand\\slash");
    EXPECT_EQ(v[2].type, "fuseblk");
    EXPECT_FALSE(v[0].removable);
}

TEST(Volumes, ACardIsMountedUnderMediaOrOnARemovableDrive) {
    struct Case {
        const char* root;
        bool removable;
        bool card;
    };
    // /mnt/sd appears with both flags, so there the flag alone decides; /media itself and a media
    // folder deeper in the path do not count.
    for (const Case& c : {Case{"/media/anna/CARD", false, true}, Case{"/run/media/bob/SD", false, true},
                          Case{"/mnt/sd", true, true}, Case{"E:\\", true, true}, Case{"/mnt/sd", false, false},
                          Case{"/media", false, false}, Case{"/home/media/x", false, false}, Case{"C:\\", false, false}}) {
        sys::MountedVolume v;
        v.root = c.root;
        v.removable = c.removable;
        EXPECT_EQ(IsMemoryCard(v), c.card) << c.root;
    }
}

}  // namespace
}  // namespace qv
