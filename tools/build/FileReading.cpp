/*
 * Reads a regular file completely into a string and turns failures into German reasons, where an
 * empty reason means success. The file type is checked on the open descriptor, so it belongs to
 * the very file that is then read.
 */
#include "tools/build/FileReading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace normaris::build {

namespace {

std::string openFailure(const std::filesystem::path& path, int error) {
    std::error_code ec;
    switch (error) {
    case ENOENT:
        // symlink_status does not follow the link, so a link found here means that its target is
        // missing.
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec)))
            return "Die Verknüpfung zeigt ins Leere";
        return "Die Datei gibt es nicht";
    case ELOOP:
        return "Die Verknüpfung zeigt im Kreis";
    case EACCES:
    case EPERM:
        return "Die Datei darf nicht gelesen werden (keine Berechtigung)";
    default:
        return "Die Datei kann nicht gelesen werden (Fehlercode " + std::to_string(error) + ")";
    }
}

}  // namespace

std::string readRegularFile(const std::filesystem::path& path, std::string& bytes) {
    // O_NONBLOCK keeps the open from waiting for a writer on a FIFO, and O_NOCTTY keeps a terminal
    // from becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return openFailure(path, errno);
    struct stat info {};
    // Opening a folder for reading succeeds, so it is only caught here.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return S_ISDIR(info.st_mode) ? "Hier steht ein Ordner, keine Datei"
                                     : "Die Datei ist keine gewöhnliche Datei (etwa eine FIFO oder ein Gerät)";
    }
    bytes.clear();
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            bytes.append(chunk, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            // Saved first, because close may overwrite errno.
            const int error = errno;
            ::close(fd);
            return "Die Datei kann nicht gelesen werden (Fehlercode " + std::to_string(error) + ")";
        }
    }
    ::close(fd);
    return std::string();
}

}  // namespace normaris::build
