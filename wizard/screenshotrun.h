// What the screenshot tools share: the offscreen application with Qt's own texts in the locale's
// language, the settings the wizard remembers kept in a temporary folder (never the user's), the
// records the driver owns, a catalogue's texts when one is given, the picture loaded, and a player
// that plays nothing.
//
//   TOOL OUTPUT_DIR PREFIX BITMAP [CATALOGUE.po]
#pragma once

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/bitmaploader.h"
#include "engine/converterstate.h"
#include "playback/player.h"
#include "res/qttranslations.h"
#include "res/translations.h"
#include "sound/synthesiser.h"

namespace pictone {

// Plays nothing: the window looks as it does while playing, the clock held where the tool puts it.
class StillPlayer final : public Player {
  public:
    bool Ready() const override { return true; }
    bool Available() override { return true; }
    bool Play(std::unique_ptr<NoteSource>, const MusicTiming& musicTiming,
              std::int64_t first) override {
        timing_ = musicTiming;
        clock_ = ColumnStartSample(timing_, first, kSampleRate);
        playing_ = true;
        return true;
    }
    void Stop() override { playing_ = false; }
    bool Playing() const override { return playing_; }
    std::int64_t HeardSample() const override { return clock_; }
    std::string Error() const override { return {}; }

    // Holds the clock a little into `column`.
    void HoldAt(std::int64_t column) {
        clock_ = ColumnStartSample(timing_, column, kSampleRate) + kSampleRate / 50;
    }

  private:
    MusicTiming timing_;
    std::int64_t clock_ = 0;
    bool playing_ = false;
};

class ScreenshotRun {
  public:
    // Reads the arguments; Ready() is false (the usage or the picture's error said) when they
    // cannot be used. Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
    ScreenshotRun(int& argc, char** argv) {
        if (argc < 4) {
            std::fprintf(stderr, "usage: %s OUTPUT_DIR PREFIX BITMAP [CATALOGUE.po]\n", argv[0]);
            return;
        }
        if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
        app_ = std::make_unique<QApplication>(argc, argv);
        InstallQtTranslations();  // the dialogs' buttons in the locale's language
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config_.path());
        directory = QString::fromLocal8Bit(argv[1]);
        prefix = QString::fromLocal8Bit(argv[2]);
        InitProgramState(options, settings, state);
        if (argc > 4) {
            ApplyCatalogueFile(texts, argv[4]);
        }
        loaded_ = LoadBitmap(engine, argv[3]);
    }

    bool Ready() const { return loaded_; }
    // The exit status of a run that is not ready: 2 for a wrong call, 1 for a picture that does
    // not load.
    int Status() const { return app_ == nullptr ? 2 : 1; }
    // Where a picture named `name` goes: OUTPUT_DIR/PREFIX-name.png.
    QString PathOf(const QString& name) const {
        return QDir(directory).filePath(prefix + QLatin1Char('-') + name + QStringLiteral(".png"));
    }

    QString directory;
    QString prefix;
    CommandLineOptions options;
    RunSettings settings;
    ConverterState state;
    ResStrs texts;
    ConsoleOutput console;
    Messages messages{console, settings};
    const AppContext engine{state, options, texts, messages};

  private:
    std::unique_ptr<QApplication> app_;
    QTemporaryDir config_{QDir::temp().filePath(QStringLiteral("pictone-XXXXXX"))};
    bool loaded_ = false;
};

// Saves a picture and prints where; says why not on standard error.
inline bool SavePicture(const QPixmap& shot, const QString& path) {
    if (!shot.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
        return false;
    }
    std::printf("%s\n", path.toLocal8Bit().constData());
    return true;
}

// The window with a modal box drawn over its middle, `below` pixels lower, framed, as a user
// sees it. A box wider than the window stands out over a plain desktop-coloured margin.
inline QPixmap WindowWithBox(QWidget& window, QWidget& box, int below) {
    constexpr int kMargin = 16;
    const QPixmap windowShot = window.grab();
    const QPixmap boxShot = box.grab();
    const QSize size = windowShot.size().expandedTo(boxShot.size() + QSize(2, 2) * kMargin);
    QPixmap shot(size);
    shot.fill(QColor(0x55, 0x5A, 0x64));
    QPainter painter(&shot);
    const auto centred = [&size](QSize part) {
        return QPoint((size.width() - part.width()) / 2, (size.height() - part.height()) / 2);
    };
    painter.drawPixmap(centred(windowShot.size()), windowShot);
    const QPoint at = centred(boxShot.size()) + QPoint(0, below);
    painter.drawPixmap(at, boxShot);
    painter.setPen(Qt::darkGray);
    painter.drawRect(QRect(at, boxShot.size()).adjusted(-1, -1, 0, 0));
    painter.end();
    return shot;
}

}  // namespace pictone
