// The question Finish asks before it replaces an existing file that the user has not already
// agreed to replace in the save dialog.
#pragma once

#include <QString>
#include <string>

class QWidget;

namespace pictone {

// Whether saving to path (UTF-8) would replace an existing regular file. A directory or a device
// is not replaced: saving reports or writes it as it does any other target.
bool WouldReplaceFile(const std::string& path);

// Asks text with Yes and No; No is the default button and Escape's answer. Answers true for Yes.
bool AskToReplaceFile(QWidget* parent, const QString& text);

}  // namespace pictone
