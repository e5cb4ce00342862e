// The last page's line under the output path: on its left the kind of file the path will write
// ("MIDI file", "Audio, FLAC"), following the path as it changes; on its right, for a moment,
// what Export wrote, by the file's name (elided in the middle when the row is short, the full path
// in its tooltip).
#pragma once

#include <QObject>
#include <QString>
#include <string>

#include "res/resstrs.h"

class QLabel;
class QWidget;

namespace pictone {

class FadingStatus;

class OutputPageLines : public QObject {
    Q_OBJECT

  public:
    // Places the line on page under pathEdit. texts must outlive this object.
    OutputPageLines(QWidget* page, QWidget* pathEdit, const ResStrs& texts);

    // The kind of file that path names (nothing for an empty path).
    void ShowKind(const std::string& path);
    // Export wrote path (UTF-8).
    void ShowExported(const std::string& path);
    // Takes the export line away at once.
    void ClearExported();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Puts the export line beside the kind, its file name fitted into the room left.
    void Layout();
    // What the export line says of exported_ in the room it has.
    QString ExportedText() const;

    QWidget* page_;
    QWidget* pathEdit_;
    const ResStrs& texts_;
    QLabel* kind_;
    FadingStatus* status_;
    QString exported_;  // the path the export line names; empty when it shows nothing
};

}  // namespace pictone
