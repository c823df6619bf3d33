// Clock faces on a memory card: the handset reads them from the folder PRIVATE/AU_INOUT of the
// card. The faces there are listed with their designs read back by the clock file reader, and
// a clock file is written there through the one file replace, flushed to the card before the
// write returns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "clock/ClockDesign.h"
#include "clock/ClockFile.h"
#include "platform/Exceptions.h"

namespace qv {

// The folder's names from the card's root down, as the handset spells them.
inline constexpr const char* kCardFaceFolders[] = {"PRIVATE", "AU_INOUT"};

// The faces' folder on the card at root. A folder there of the same name in other letter case
// is taken as it is spelled (FAT matches names whatever their case). When make, missing folders
// are made (raising EFolderNotMade, a FolderNotMade failure naming the folder); otherwise the
// path is given whether it exists or not.
std::string CardFaceFolder(const std::string& root, bool make);

struct FaceOnCard {
    std::string name;                   // the file's name in the folder: "night.scl"
    std::string path;                   // its full path
    int64_t size = 0;                   // bytes
    std::optional<ClockDesign> design;  // what it holds, when the reader takes it
    Failure failure;                    // why it could not be read, when not
};
// The clock files (.scl, in any letter case) in the faces' folder of the card, by name; none
// when the folder is missing.
std::vector<FaceOnCard> FacesOnCard(const std::string& root);

// Raised when the card has less space than a write needs: a CardFull failure of the file to be
// written, with the bytes needed (number) and free (limit).
class ECardFull : public Exception {
public:
    ECardFull(const std::string& fileName, int64_t needed, int64_t free);
};
// Raised when a face of the name is on the card and the write was not told to replace it: a
// CardFaceExists failure of the file on the card.
class ECardFaceExists : public Exception {
public:
    explicit ECardFaceExists(const std::string& fileName);
};

// The room a file of that many bytes takes on a card, with what the file system needs beside
// it (its last cluster, a directory entry): what a write checks against the free space.
int64_t CardRoomFor(int64_t bytes);

// Writes the clock file bytes as `name` into the card's faces' folder (made when missing) and
// returns the file's full path. A face already there under the name in any letter case is
// replaced only when replace (keeping its spelling), else ECardFaceExists; a card with less
// free space than CardRoomFor(bytes) raises ECardFull before anything is written; a write that
// fails raises EFileWriteError naming the file and leaves what was there.
std::string WriteFaceToCard(const Bytes& clockFile, const std::string& name, const std::string& root, bool replace);

}  // namespace qv
