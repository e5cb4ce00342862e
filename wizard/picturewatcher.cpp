#include "wizard/picturewatcher.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <utility>

namespace pictone {

namespace {

// How long a changed picture file is left alone before it is read: an editor's save is one burst
// of writes and renames, and the file is read once after it.
constexpr int kReloadDelayMilliseconds = 20;

}  // namespace

PictureWatcher::PictureWatcher(std::function<QString()> picture, std::function<bool()> busy,
                               QObject* parent)
    : QObject(parent), picture_(std::move(picture)), busy_(std::move(busy)) {
    settle_.setSingleShot(true);
    settle_.setInterval(kReloadDelayMilliseconds);
    connect(&settle_, &QTimer::timeout, this, &PictureWatcher::Settled);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &PictureWatcher::FileChanged);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &PictureWatcher::FileChanged);
}

void PictureWatcher::Watch() {
    if (!watcher_.files().isEmpty()) {
        watcher_.removePaths(watcher_.files());
    }
    if (!watcher_.directories().isEmpty()) {
        watcher_.removePaths(watcher_.directories());
    }
    const QString path = picture_();
    if (path.isEmpty()) {
        return;
    }
    watcher_.addPath(path);
    watcher_.addPath(QFileInfo(path).absolutePath());
}

void PictureWatcher::Loaded(const QString& path) {
    loaded_ = StampOf(path);
}

PictureWatcher::FileStamp PictureWatcher::StampOf(const QString& path) {
    FileStamp stamp;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
        stamp.inode = static_cast<std::int64_t>(info.st_ino);
        stamp.size = static_cast<std::int64_t>(info.st_size);
        stamp.modified =
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    }
    return stamp;
}

void PictureWatcher::FileChanged() {
    if (!picture_().isEmpty()) {
        settle_.start();
    }
}

void PictureWatcher::Settled() {
    const QString path = picture_();
    if (path.isEmpty()) {
        return;
    }
    if (busy_()) {
        settle_.start();
        return;
    }
    // A file replaced by a rename is no longer watched: the new one is.
    if (!watcher_.files().contains(path) && QFileInfo::exists(path)) {
        watcher_.addPath(path);
    }
    const FileStamp stamp = StampOf(path);
    if (stamp == loaded_) {
        return;  // another file of the folder changed
    }
    loaded_ = stamp;
    emit pictureChanged();
}

}  // namespace pictone
