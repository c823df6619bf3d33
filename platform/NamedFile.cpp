/*
 * Turns whatever stops the replacing of a file into one error that carries the full path and the
 * reason. WriteNamedFile lets the callback fill the stream of a TAtomicFile, commits it, and
 * translates exceptions on the way out.
 */
#include "platform/NamedFile.h"

namespace qv {

EFileReadError::EFileReadError(const std::string& fileName, const Failure& cause)
    : Exception(FileFailure(FailureKind::CannotReadFile, FullPathName(fileName), cause)) {}

EFileWriteError::EFileWriteError(const std::string& fileName, int error)
    : Exception(FileFailure(FailureKind::CannotWriteFile, FullPathName(fileName), error)) {}

EFileWriteError::EFileWriteError(const std::string& fileName, const Failure& cause)
    : Exception(FileFailure(FailureKind::CannotWriteFile, FullPathName(fileName), cause)) {}

void WriteNamedFile(const std::string& fileName, const std::function<void(TStream&)>& write,
                    ReplaceOptions options) {
    try {
        TAtomicFile file(fileName, options);
        write(file.Stream());
        // Reached only when write returned normally; otherwise file is destroyed uncommitted
        // before a handler runs.
        file.Commit();
    } catch (const EReadOnlyFile&) {
        throw;  // refused before anything was written: said as it is
    } catch (const EFileReplaceError& e) {
        throw EFileWriteError(fileName, e.Error());
    } catch (const Exception& e) {
        // The caught failure's data becomes the cause, so its details survive.
        throw EFileWriteError(fileName, e.Data());
    } catch (const std::bad_alloc&) {
        throw EFileWriteError(fileName, Failure(FailureKind::OutOfMemory));
    }
}

}  // namespace qv
