// The commands of memory cards: cards lists them with their faces, copy writes a clock file to
// one.
#include <filesystem>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/Commands.h"
#include "clock/MemoryCard.h"
#include "platform/NamedFile.h"
#include "platform/Streams.h"
#include "platform/System.h"
#include "platform/Volumes.h"
#include "words/CliWords.h"
#include "words/Words.h"

namespace qv::cli {

// cards: each card with its space, then its faces, one a line (a face that does not read says
// why in the user's words).
int RunCards(const CommandLine&, std::ostream& out, std::ostream&) {
    const Language language = CommandLineLanguage();
    const std::vector<MemoryCard> cards = FindMemoryCards();
    if (cards.empty()) out << NoCardsMounted(language) << "\n";
    for (const MemoryCard& card : cards) {
        out << DescribeCard(card.volume.root, card.volume.type, card.freeBytes, card.totalBytes, language) << "\n";
        for (const FaceOnCard& face : FacesOnCard(card.volume.root)) {
            if (face.design)
                out << "  "
                    << DescribeCardFace(face.name, face.size, face.design->Time.x, face.design->Time.y,
                                        face.design->Date.x, face.design->Date.y, language)
                    << "\n";
            else
                out << "  " << face.name << "  " << Describe(face.failure, language) << "\n";
        }
    }
    return kExitSuccess;
}

// copy FILE.scl [--card DIR]: the clock file, checked by the reader first (the handset refuses
// a damaged one), written to the card named or to the one card mounted.
int RunCopy(const CommandLine& line, std::ostream& out, std::ostream&) {
    const std::string& file = line.operands[0];
    const Bytes bytes = ReadNamedFile(file, [](Bytes read) {
        (void)ReadClockFile(read);
        return read;
    });
    std::string root;
    if (const auto card = line.Get<std::string>("--card")) {
        root = *card;
    } else {
        const std::vector<MemoryCard> cards = FindMemoryCards();
        if (cards.empty()) throw Exception(Failure(FailureKind::NoCardFound));
        if (cards.size() > 1) {
            Failure f(FailureKind::SeveralCards);
            f.number = static_cast<int64_t>(cards.size());
            for (const MemoryCard& c : cards) f.detail += (f.detail.empty() ? "" : ", ") + c.volume.root;
            throw Exception(std::move(f));
        }
        root = cards.front().volume.root;
    }
    const std::string name = sys::Utf8Of(sys::PathOf(file).filename());
    const std::string written = WriteFaceToCard(bytes, name, root, line.Has("--force"));
    out << DescribeCopied(written, static_cast<int64_t>(bytes.size()), CommandLineLanguage()) << "\n";
    return kExitSuccess;
}

}  // namespace qv::cli
