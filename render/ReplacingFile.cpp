/*
 * Wraps AtomicFile so that each failure becomes an Error naming the target's full path. The
 * constructor opens the file, write appends, and commit puts the finished file in the target's
 * place.
 */
#include "render/ReplacingFile.h"

#include <cstring>
#include <filesystem>

#include "core/Errors.h"

namespace zandrel {

namespace {

std::string FullPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    // If the path cannot be made absolute, messages name it as it was given.
    return error ? path : full.lexically_normal().string();
}

std::string CannotCreateMessage(const std::string& fullPath, int error) {
    return "Cannot create file \"" + fullPath + "\". " + std::strerror(error);
}

}  // namespace

std::string CannotWriteMessage(const std::string& fullPath, const std::string& reason) {
    return "Cannot write file \"" + fullPath + "\". " + reason;
}

// fullPath_ is declared before file_, so it is set first and the file opens on the normalized
// path.
ReplacingFile::ReplacingFile(const std::string& path) : fullPath_(FullPath(path)), file_(fullPath_) {
    if (!file_.isOpen()) throw Error(CannotCreateMessage(fullPath_, file_.errorNumber()));
}

void ReplacingFile::write(const void* data, size_t size) {
    if (file_.write(data, size)) return;
    const int error = file_.errorNumber();
    throw Error(
        CannotWriteMessage(fullPath_, error != 0 ? std::strerror(error) : "The data could not be written."));
}

void ReplacingFile::commit() {
    if (file_.commit()) return;
    const int error = file_.errorNumber();
    // Only a failed replace counts as "cannot create"; every other commit failure is reported as a
    // write failure.
    if (file_.failure() == AtomicFile::Failure::Replace) throw Error(CannotCreateMessage(fullPath_, error));
    throw Error(
        CannotWriteMessage(fullPath_, error != 0 ? std::strerror(error) : "The data could not be written."));
}

}  // namespace zandrel
