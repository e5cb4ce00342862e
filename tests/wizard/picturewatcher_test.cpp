// The picture watcher: a save, in place or by a rename over the file, is told once its writes are
// over; other files of the folder, a file touched but unchanged, and changes during a build are
// not told until they matter.
#include "wizard/picturewatcher.h"

#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace pictone {

namespace {

// Longer than the watcher's settling delay, with room for a loaded machine.
constexpr int kQuietMilliseconds = 300;
constexpr int kWaitMilliseconds = 5000;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

class PictureWatcherTest : public QObject {
    Q_OBJECT

  private slots:
    void savesInPlaceAndByRenameAreToldOnceEach();
    void otherFilesAndAnUnchangedPictureAreNotTold();
    void aChangeDuringABuildIsToldAfterIt();
    void noPictureIsNeverTold();
};

void PictureWatcherTest::savesInPlaceAndByRenameAreToldOnceEach() {
    test::TempDir dir;
    const std::string picture = dir.Write("picture.bmp", "first");
    PictureWatcher watcher([&] { return Q(picture); }, [] { return false; });
    watcher.Loaded(Q(picture));
    watcher.Watch();
    QSignalSpy changed(&watcher, &PictureWatcher::pictureChanged);

    dir.Write("picture.bmp", "second, longer");
    QVERIFY(changed.wait(kWaitMilliseconds));
    QTest::qWait(kQuietMilliseconds);
    QCOMPARE(changed.count(), 1);

    // An editor's save: a new file renamed over the old one, which is then watched in its place,
    // so that a save in place after it is told too.
    std::filesystem::rename(dir.Write("picture.tmp", "third"), picture);
    QVERIFY(changed.wait(kWaitMilliseconds));
    QTest::qWait(kQuietMilliseconds);
    QCOMPARE(changed.count(), 2);
    dir.Write("picture.bmp", "fourth, in place");
    QVERIFY(changed.wait(kWaitMilliseconds));
    QTest::qWait(kQuietMilliseconds);
    QCOMPARE(changed.count(), 3);
}

void PictureWatcherTest::otherFilesAndAnUnchangedPictureAreNotTold() {
    test::TempDir dir;
    const std::string picture = dir.Write("picture.bmp", "first");
    PictureWatcher watcher([&] { return Q(picture); }, [] { return false; });
    watcher.Loaded(Q(picture));
    watcher.Watch();
    QSignalSpy changed(&watcher, &PictureWatcher::pictureChanged);

    dir.Write("other.bmp", "not the picture");
    std::filesystem::permissions(picture, std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    QTest::qWait(kQuietMilliseconds);
    QCOMPARE(changed.count(), 0);

    // What was loaded anew is what a later change is compared with.
    dir.Write("picture.bmp", "second, longer");
    watcher.Loaded(Q(picture));
    QTest::qWait(kQuietMilliseconds);
    QCOMPARE(changed.count(), 0);
}

void PictureWatcherTest::aChangeDuringABuildIsToldAfterIt() {
    test::TempDir dir;
    const std::string picture = dir.Write("picture.bmp", "first");
    bool building = true;
    PictureWatcher watcher([&] { return Q(picture); }, [&] { return building; });
    watcher.Loaded(Q(picture));
    watcher.Watch();
    QSignalSpy changed(&watcher, &PictureWatcher::pictureChanged);

    dir.Write("picture.bmp", "second, longer");
    QTest::qWait(kQuietMilliseconds);
    QCOMPARE(changed.count(), 0);
    building = false;
    QVERIFY(changed.wait(kWaitMilliseconds));
    QCOMPARE(changed.count(), 1);
}

void PictureWatcherTest::noPictureIsNeverTold() {
    test::TempDir dir;
    const std::string picture = dir.Write("picture.bmp", "first");
    QString shown = Q(picture);
    PictureWatcher watcher([&] { return shown; }, [] { return false; });
    watcher.Loaded(shown);
    watcher.Watch();
    QSignalSpy changed(&watcher, &PictureWatcher::pictureChanged);

    // The picture is gone from the window (a file that did not load) while its file is watched.
    shown.clear();
    dir.Write("picture.bmp", "second, longer");
    QTest::qWait(kQuietMilliseconds);
    QCOMPARE(changed.count(), 0);
}

}  // namespace pictone

QTEST_GUILESS_MAIN(pictone::PictureWatcherTest)
#include "picturewatcher_test.moc"
