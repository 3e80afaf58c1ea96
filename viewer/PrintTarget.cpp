/*
 * Copies a finished PDF onto the file the user named, with plain POSIX calls. writePrintTarget
 * first has finalPrintTarget follow symbolic links by hand, so that a link to a file that is not
 * there yet also leads to a name to create. Then it opens that name, copies, cuts to length, syncs
 * and closes, and a failure in one of these steps turns the result to false.
 */
#include "viewer/PrintTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int maxLinks = 40;

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Copies from in to out; the number of bytes in total.
bool copy(int in, int out, off_t& total)
{
    char buffer[1 << 16];
    total = 0;
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!writeAll(out, buffer, static_cast<std::size_t>(got)))
            return false;
        total += got;
    }
}

}  // namespace

std::string finalPrintTarget(const std::string& path)
{
    std::string current = path;
    for (int hop = 0; hop < maxLinks; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        std::string link(4096, '\0');
        const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
        // A link text that fills the buffer may have been cut off, so it counts as a failure.
        if (length <= 0 || static_cast<std::size_t>(length) >= link.size())
            return std::string();
        link.resize(static_cast<std::size_t>(length));
        // A relative link counts from the directory of the link itself: /a/b/druck.pdf pointing to
        // ../x.pdf becomes /a/b/../x.pdf.
        if (link[0] != '/') {
            const std::size_t slash = current.rfind('/');
            link = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + link;
        }
        current = link;
    }
    return std::string();
}

bool writePrintTarget(const std::string& source, const std::string& target)
{
    const std::string file = finalPrintTarget(target);
    if (file.empty())
        return false;
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat info {};
    const bool exists = ::stat(file.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) {
        ::close(in);
        return false;
    }
    // In place: the printout is complete already, so only the copy can fail.
    const int out = exists ? ::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW)
                           : ::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_CREAT | O_EXCL, 0666);
    if (out < 0) {
        ::close(in);
        return false;
    }
    off_t total = 0;
    bool ok = copy(in, out, total);
    // Opened without O_TRUNC, a longer existing file keeps its old tail: after 300 KB written over
    // 500 KB, this drops the last 200.
    ok = ok && ::ftruncate(out, total) == 0;
    ok = ok && ::fsync(out) == 0;
    // close stands on the left so that it runs even after a failure, and its own error counts too.
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok && !exists)
        ::unlink(file.c_str());
    return ok;
}
