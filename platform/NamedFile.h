// Reading and replacing a whole named file for every document the core reads and writes (a
// clock file, a project), with one pair of errors that name the file and say why.
#pragma once

#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

namespace qv {

// A file that was opened but not read as what it must be: a CannotReadFile failure of the
// full path whose cause is the failure that stopped the reading (a reader's damage with its
// offset, a read error, out of memory).
class EFileReadError : public Exception {
public:
    EFileReadError(const std::string& fileName, const Failure& cause);
    // The offset of the first fault in the file; -1 when the file could not be read.
    int64_t Offset() const { return Data().cause ? Data().cause->offset : -1; }
};

// A file that could not be written: a CannotWriteFile failure of the full path whose reason is
// the system's (error) or the failure that stopped the writing (cause).
class EFileWriteError : public Exception {
public:
    EFileWriteError(const std::string& fileName, int error);
    EFileWriteError(const std::string& fileName, const Failure& cause);
};

// What read(bytes) gives from the file's whole bytes (ReadWholeFile), every failure naming the
// file: one that cannot be opened, is no regular file or is over the input budget raises
// EFOpenError as it is (CannotOpen, NotRegularFile, InputTooLarge); anything read refuses
// raises EFileReadError whose cause is its failure.
template <class Read>
auto ReadNamedFile(const std::string& fileName, Read read) {
    try {
        return read(ReadWholeFile(fileName));
    } catch (const EFOpenError&) {
        throw;  // names the file and why it is not read already
    } catch (const Exception& e) {
        throw EFileReadError(fileName, e.Data());
    } catch (const std::bad_alloc&) {
        throw EFileReadError(fileName, Failure(FailureKind::OutOfMemory));
    }
}

// Replaces the file with what write puts into its stream, through a TAtomicFile: the target is
// replaced only when the file is complete, keeps its permission bits, and a symbolic link is
// written through to the file it points to. A failure leaves an existing file unchanged and no
// temporary file, and raises EFileWriteError naming the file; a read-only file is refused with
// EReadOnlyFile unless options.force.
void WriteNamedFile(const std::string& fileName, const std::function<void(TStream&)>& write,
                    ReplaceOptions options = {});

}  // namespace qv
