// Clock faces on a memory card: written into the handset's folder (made, or taken as the card
// spells it), listed with their designs read back, a name clash refused unless asked, and on a
// real FAT file system (mkfs.vfat, mounted through FUSE) a full card and a read-only one refused
// without leaving anything behind, the written face still there after the card is mounted again.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "clock/ClockFile.h"
#include "clock/MemoryCard.h"
#include "platform/NamedFile.h"
#include "platform/Volumes.h"
#include "tests/support/TestBmp.h"
#include "tests/support/TestDesign.h"
#include "tests/support/TestFiles.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Builds a complete clock file with a picture in every slot. The last pattern argument changes
// with the slot, so the slots do not all get the same one. Only timeX varies between calls: the
// clash test relies on equal arguments giving equal bytes, and on 5 and 10 giving different ones.
Bytes ClockFileBytes(int32_t timeX) {
    ClockDesign d;
    for (int s = 0; s < kPartSlotCount; ++s) {
        const auto slot = static_cast<PartSlot>(s);
        test::LoadPattern(test::Into(d, slot), s == Background ? 240 : 110, s == Background ? 320 : 20, 24, 0,
                          static_cast<uint32_t>(s) * 31u);
    }
    d.Time = {timeX, 20};
    d.Date = {30, 40};
    return BuildClockFile(d, "night.scl");
}

TEST(MemoryCard, AFaceGoesIntoTheHandsetsFolderAndIsListedWithItsDesign) {
    test::ScratchDir card;
    const Bytes face = ClockFileBytes(10);
    const std::string written = WriteFaceToCard(face, "night.scl", card.Path().string(), false);
    EXPECT_EQ(written, card / "PRIVATE/AU_INOUT/night.scl");
    EXPECT_EQ(test::ReadFile(written), face);
    // Only the first 40 bytes are kept, so the design cannot be read. The file must still be
    // listed, with a failure in place of a design, and its upper-case extension must count as a
    // face too.
    test::WriteFile(card / "PRIVATE/AU_INOUT/broken.SCL", Bytes(face.begin(), face.begin() + 40));
    test::WriteFile(card / "PRIVATE/AU_INOUT/notes.txt", Bytes{'h', 'i'});

    const std::vector<FaceOnCard> faces = FacesOnCard(card.Path().string());
    ASSERT_EQ(faces.size(), 2u);  // the .txt is no face
    // The checks go by index, so they also fix the order of the list: broken.SCL before night.scl.
    EXPECT_EQ(faces[0].name, "broken.SCL");
    EXPECT_FALSE(faces[0].design.has_value());
    EXPECT_NE(faces[0].failure.kind, FailureKind::Text);
    EXPECT_EQ(faces[1].name, "night.scl");
    EXPECT_EQ(faces[1].size, static_cast<int64_t>(face.size()));
    ASSERT_TRUE(faces[1].design.has_value());
    EXPECT_EQ(faces[1].design->Time, (Point{10, 20}));
    EXPECT_EQ(faces[1].design->Date, (Point{30, 40}));
}

TEST(MemoryCard, TheFoldersAreTakenAsTheCardSpellsThem) {
    test::ScratchDir card;
    // On a file system that tells case apart, a writer using its own spelling would make a second
    // PRIVATE folder beside this one; the List check below would show both.
    fs::create_directories(card.Path() / "Private" / "au_inout");
    const std::string written = WriteFaceToCard(ClockFileBytes(10), "night.scl", card.Path().string(), false);
    EXPECT_EQ(written, card / "Private/au_inout/night.scl");
    EXPECT_EQ(card.List(), std::vector<std::string>{"Private"});
    // A root that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(FacesOnCard((card.Path() / "nothing-here").string()).empty());
}

TEST(MemoryCard, AFaceOfTheSameNameIsReplacedOnlyWhenAsked) {
    test::ScratchDir card;
    fs::create_directories(card.Path() / "PRIVATE" / "AU_INOUT");
    // The old face differs from the requested name only in case, so the clash has to be found
    // without regard to case even where the file system would hold both names.
    const std::string old = card / "PRIVATE/AU_INOUT/NIGHT.SCL";
    test::WriteFile(old, ClockFileBytes(5));
    try {
        (void)WriteFaceToCard(ClockFileBytes(10), "night.scl", card.Path().string(), false);
        ADD_FAILURE() << "a clash was written";
    } catch (const ECardFaceExists& e) {
        // The exception names the file already on the card, in the card's spelling, not the name
        // asked for.
        EXPECT_EQ(e.Data().file, old);
    }
    EXPECT_EQ(test::ReadFile(old), ClockFileBytes(5));
    // Replacing keeps the existing spelling, so the returned path is the old one.
    EXPECT_EQ(WriteFaceToCard(ClockFileBytes(10), "night.scl", card.Path().string(), true), old);
    EXPECT_EQ(test::ReadFile(old), ClockFileBytes(10));
    EXPECT_EQ(test::ScratchDir::ListOf(card.Path() / "PRIVATE" / "AU_INOUT"), std::vector<std::string>{"NIGHT.SCL"});
}

// ---- a real FAT file system ----

bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A FAT image of the size made with mkfs.vfat and mounted through FUSE (fusefat) at a new folder
// under /media, as a desktop mounts a card; unmounted at the end. Needs root and both tools.
class FatCard {
public:
    // The steps run in order and stop at the first that fails, leaving mounted_ false for the test
    // to check. create_directories returns true only when it makes the folder, so a mount folder
    // that already exists counts as a failure.
    FatCard(const test::ScratchDir& scratch, const std::string& size, bool readOnly)
        : image_(scratch / "card.img"), mount_("/media/qv-card-" + scratch.Path().filename().string()) {
        mounted_ = Run("truncate -s " + size + " '" + image_ + "'") && Run("mkfs.vfat -n QVCARD '" + image_ + "'") &&
                   fs::create_directories(mount_) &&
                   Run(std::string("fusefat -o ") + (readOnly ? "ro" : "rw+") + " '" + image_ + "' '" + mount_ + "'");
    }
    ~FatCard() { Unmount(); }
    bool Mounted() const { return mounted_; }
    const std::string& Root() const { return mount_; }
    // Tries for about two seconds, 20 times with 0.1 s between. A second call, such as the
    // destructor's after a test's own, skips the unmounting because mounted_ is already false.
    void Unmount() {
        // The FUSE server may still be busy with the last write: tried again, then detached.
        for (int attempt = 0; mounted_ && attempt < 20; ++attempt) {
            if (Run("fusermount -u '" + mount_ + "'")) mounted_ = false;
            else Run("sleep 0.1");
        }
        if (mounted_) (void)Run("fusermount -uz '" + mount_ + "'");
        mounted_ = false;
        std::error_code ec;
        // Removes only an empty folder, never its contents, and the error code keeps a failure
        // from throwing out of the destructor.
        fs::remove(mount_, ec);
    }
    // Mounts the same image without formatting it, so earlier writes remain. The folder is made
    // anew because Unmount removed it, and the mount is writable whatever the constructor was
    // given.
    bool MountAgain() {
        fs::create_directories(mount_);
        mounted_ = Run("fusefat -o rw+ '" + image_ + "' '" + mount_ + "'");
        return mounted_;
    }

private:
    std::string image_, mount_;
    bool mounted_ = false;
};

bool CanMountFat() {
#ifdef _WIN32
    return false;
#else
    return ::geteuid() == 0 && Run("command -v mkfs.vfat") && Run("command -v fusefat") && fs::exists("/dev/fuse");
#endif
}

TEST(MemoryCardOnFat, AWrittenFaceIsOnTheCardWhenItIsMountedAgain) {
    if (!CanMountFat()) GTEST_SKIP() << "needs root, mkfs.vfat, fusefat and /dev/fuse";
    test::ScratchDir scratch;
    // Declared after scratch, so it is destroyed first: the image is unmounted before the folder
    // holding it goes.
    FatCard card(scratch, "4M", false);
    ASSERT_TRUE(card.Mounted());
    bool listed = false;
    for (const MemoryCard& c : FindMemoryCards())
        if (c.volume.root == card.Root()) listed = c.freeBytes > 0 && c.totalBytes >= c.freeBytes;
    EXPECT_TRUE(listed) << "a FAT card mounted under /media is a memory card";
    const Bytes face = ClockFileBytes(10);
    (void)WriteFaceToCard(face, "night.scl", card.Root(), false);
    // Unmounting first means the face is read back from the image, not from what the first mount
    // still held in memory.
    card.Unmount();
    ASSERT_TRUE(card.MountAgain());
    const std::vector<FaceOnCard> faces = FacesOnCard(card.Root());
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(test::ReadFile(faces[0].path), face);
}

TEST(MemoryCardOnFat, AFullOrReadOnlyCardIsRefusedAndKeepsWhatItHad) {
    if (!CanMountFat()) GTEST_SKIP() << "needs root, mkfs.vfat, fusefat and /dev/fuse";
    struct Case {
        const char* name;
        const char* size;
        bool readOnly;
        size_t bytes;
        FailureKind refusal;
    };
    // 2,000,000 bytes cannot fit in a 1 MiB image (1,048,576 bytes), while 20,000 would, so the
    // second refusal comes from the read-only mount and not from lack of space.
    for (const Case& c : {Case{"full", "1M", false, 2'000'000, FailureKind::CardFull},
                          Case{"read-only", "1M", true, 20'000, FailureKind::CannotWriteFile}}) {
        SCOPED_TRACE(c.name);
        test::ScratchDir scratch;
        FatCard card(scratch, c.size, c.readOnly);
        ASSERT_TRUE(card.Mounted());
        try {
            (void)WriteFaceToCard(Bytes(c.bytes, 0x5A), "big.scl", card.Root(), false);
            ADD_FAILURE() << "written";
        } catch (const Exception& e) {
            // A freshly formatted card has no PRIVATE folder, so a read-only one may already fail
            // at making it, before any file is opened.
            EXPECT_TRUE(e.Data().kind == c.refusal || (c.readOnly && e.Data().kind == FailureKind::FolderNotMade))
                << Summary(e.Data());
            EXPECT_NE(e.Data().file.find(card.Root()), std::string::npos) << Summary(e.Data());
        }
        const fs::path folder = fs::path(card.Root()) / "PRIVATE" / "AU_INOUT";
        std::error_code ec;
        // The folders may have been made before the write failed, so an empty one is accepted; a
        // partly written face is not.
        EXPECT_TRUE(!fs::exists(folder, ec) || fs::is_empty(folder, ec)) << "nothing is left on the card";
    }
}

}  // namespace
}  // namespace qv
