#include "savefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

#include "codepage.h"

namespace pictone {

namespace {

std::string CreateError(const std::string& path, const std::string& reason) {
    return "Unable to create file \"" + path + "\" (" + reason + ")";
}

std::string WriteError(const std::string& path, const std::string& reason) {
    return "Unable to write file \"" + path + "\" (" + reason + ")";
}

// Writes straight into an existing device or FIFO.
bool WriteDirect(const std::string& path, const std::string& systemPath,
                 std::span<const std::string_view> pieces, std::string& error) {
    const int fd = ::open(systemPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        error = CreateError(path, std::strerror(errno));
        return false;
    }
    for (const std::string_view bytes : pieces) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                error = WriteError(path, std::strerror(errno));
                ::close(fd);
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
    }
    if (::close(fd) != 0) {
        error = WriteError(path, std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace

bool SaveBytes(const std::string& path, std::span<const std::string_view> pieces,
               std::string& error) {
    const std::string systemPath = Utf8ToSystem(path);
    struct stat info {};
    if (!systemPath.empty() && ::stat(systemPath.c_str(), &info) == 0 && !S_ISREG(info.st_mode) &&
        !S_ISDIR(info.st_mode)) {
        return WriteDirect(path, systemPath, pieces, error);
    }

    QSaveFile file(QFile::decodeName(QByteArray::fromStdString(systemPath)));
    if (!file.open(QIODevice::WriteOnly)) {
        error = CreateError(path, file.errorString().toStdString());
        return false;
    }
    // QSaveFile reports a failed write at commit() at the latest.
    bool written = true;
    for (const std::string_view bytes : pieces) {
        if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size())) {
            written = false;
            break;
        }
    }
    if (!written || !file.commit()) {
        error = WriteError(path, file.errorString().toStdString());
        file.cancelWriting();
        return false;
    }
    return true;
}

}  // namespace pictone
