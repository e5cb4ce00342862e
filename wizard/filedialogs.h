// The open and save dialogs of the wizard's two browse buttons: what a dialog is asked to show,
// the turning of a "Name|pattern|Name|pattern" filter into Qt's form, and the split of a path into
// the directory and file name the dialog starts with.
//
// The wizard runs its dialogs through a FileDialogRunner, so that tests can answer them without
// a modal loop.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <utility>

class QWidget;

namespace pictone {

struct FileDialogRequest {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    QString title;
    QStringList filters;    // Qt's form, such as "Bitmap File (*.bmp)"; the first is selected
    QString defaultSuffix;  // appended, with a dot, to a typed name without extension
    QString directory;      // empty: no initial directory
    QString fileName;       // empty: no initial file name
};

// Shows the dialog and answers the chosen path, or nothing when the user cancelled.
using FileDialogRunner =
    std::function<std::optional<QString>(QWidget* parent, const FileDialogRequest& request)>;

// The runner of the real program: a modal QFileDialog owned by parent, released on every path.
std::optional<QString> RunFileDialog(QWidget* parent, const FileDialogRequest& request);

// "Bitmap File|*.bmp|All Files|*.*" -> {"Bitmap File (*.bmp)", "All Files (*)"}. Several patterns
// of one entry are separated by ';'; "*.*" means every file. A description without a pattern is
// left out.
QStringList QtFilters(const std::string& filter);

// The directory part of path (everything up to and including its last '\', '/' or ':') and the
// file name after it; an empty directory when there is no such character.
std::pair<std::string, std::string> SplitDirectoryAndName(const std::string& path);

}  // namespace pictone
