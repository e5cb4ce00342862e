/*
 * Asks the user for a file through a modal Qt dialog, and prepares the values such a dialog needs.
 * QtFilters makes the list that a request carries as filters, and SplitDirectoryAndName makes the
 * parts for its directory and file name. RunFileDialog applies the request to a fresh dialog and
 * blocks until the user closes it.
 */
#include "wizard/filedialogs.h"

#include <QFileDialog>

namespace pictone {

std::optional<QString> RunFileDialog(QWidget* parent, const FileDialogRequest& request) {
    QFileDialog dialog(parent, request.title);
    dialog.setObjectName(request.kind == FileDialogRequest::Kind::Open
                             ? QStringLiteral("BitmapPathOpenDialog")
                             : QStringLiteral("MusPathSaveDialog"));
    if (request.kind == FileDialogRequest::Kind::Open) {
        // The path and the file must exist.
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        // Qt's save dialog asks before overwriting an existing file and needs an existing
        // directory.
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    }
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setSizeGripEnabled(true);
    dialog.setNameFilters(request.filters);
    // Calling first() on an empty list is not allowed, hence the check.
    if (!request.filters.isEmpty()) {
        dialog.selectNameFilter(request.filters.first());
    }
    dialog.setDefaultSuffix(request.defaultSuffix);
    // Set before the file name, so that a bare name is selected within this directory.
    if (!request.directory.isEmpty()) {
        dialog.setDirectory(request.directory);
    }
    if (!request.fileName.isEmpty()) {
        dialog.selectFile(request.fileName);
    }
    // An accepted dialog without a selection counts as cancelled, which also keeps first() below
    // from meeting an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().first();
}

QStringList QtFilters(const std::string& filter) {
    const QStringList parts =
        QString::fromUtf8(filter.data(), static_cast<qsizetype>(filter.size()))
            .split(QLatin1Char('|'));
    QStringList filters;
    // Steps through pairs of description and patterns. With "A|*.a|B" there are three parts, so
    // the loop ends at i = 2 and the lone B is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString trimmed = pattern.trimmed();
            // A plain star also matches names without a dot.
            patterns.append(trimmed == QStringLiteral("*.*") ? QStringLiteral("*") : trimmed);
        }
        if (patterns.isEmpty()) {
            continue;
        }
        filters.append(parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')'));
    }
    return filters;
}

std::pair<std::string, std::string> SplitDirectoryAndName(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/:");
    if (cut == std::string::npos) {
        return {std::string(), path};
    }
    // The separator stays with the directory, so "/a.bmp" gives "/" and "a.bmp", not an empty
    // directory. A path ending in a separator gives an empty name.
    return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

}  // namespace pictone
