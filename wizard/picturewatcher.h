// Reload on save: the picture's file is watched, and its folder too (an editor that saves to a
// new file and renames it over the old one replaces the file that was watched). A change is
// looked at once the burst of writes and renames of a save is over, and told only when the file
// is no longer the one read last.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>

namespace pictone {

class PictureWatcher : public QObject {
    Q_OBJECT

  public:
    // picture answers the path of the picture now (empty: none); busy whether the picture must
    // not change now, in which case a change is looked at again after the same delay.
    PictureWatcher(std::function<QString()> picture, std::function<bool()> busy,
                   QObject* parent = nullptr);

    // Watches the picture's file and folder in place of what was watched (nothing for none).
    void Watch();
    // The file at `path` was read now: a later change is compared with what it is now.
    void Loaded(const QString& path);

  signals:
    // The picture's file has changed since it was read last.
    void pictureChanged();

  private:
    // What tells one version of a file from another.
    struct FileStamp {
        std::int64_t inode = 0;
        std::int64_t size = -1;
        std::int64_t modified = 0;  // nanoseconds
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp StampOf(const QString& path);
    void FileChanged();
    void Settled();

    std::function<QString()> picture_;
    std::function<bool()> busy_;
    QFileSystemWatcher watcher_;
    QTimer settle_;  // lets a save finish before the file is looked at
    FileStamp loaded_;
};

}  // namespace pictone
