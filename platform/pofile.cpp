#include "platform/pofile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pictone {

namespace {

std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The text between the opening double quote (just before `start`) and the closing one, which
// ends the line (blanks and tabs after it are tolerated), with its escapes resolved: a backslash
// before a double quote or a backslash gives that character, \n gives CR LF, \t a tab, and a
// backslash before anything else is dropped.
std::string QuotedText(std::string_view line, std::size_t start) {
    std::size_t end = line.size();
    while (end > start && (line[end - 1] == ' ' || line[end - 1] == '\t')) {
        --end;
    }
    if (end > start && line[end - 1] == '"') {
        --end;
    }
    std::string text;
    text.reserve(end - start);
    for (std::size_t i = start; i < end; ++i) {
        if (line[i] != '\\') {
            text += line[i];
            continue;
        }
        if (++i == end) {
            break;  // a backslash with nothing after it
        }
        switch (line[i]) {
            case 'n':
                text += "\r\n";
                break;
            case 't':
                text += '\t';
                break;
            default:
                text += line[i];
                break;
        }
    }
    return text;
}

// The entry being collected while the lines are read.
class EntryReader {
  public:
    explicit EntryReader(Catalogue& catalogue) : catalogue_(catalogue) {}

    void Line(std::string_view line) {
        if (StartsWith(line, "#: ")) {
            Finish();
            identifier_.assign(line.substr(3));
            for (char& c : identifier_) {
                if (c == ':') {
                    c = '.';
                }
            }
        } else if (StartsWith(line, "msgctxt \"")) {
            // The context plays no part in the lookups; its lines are only kept apart.
            StartField(Field::Context);
        } else if (StartsWith(line, "msgid \"")) {
            StartField(Field::Original);
            original_ = QuotedText(line, 7);
        } else if (StartsWith(line, "msgstr \"")) {
            field_ = Field::Translation;
            hasTranslation_ = true;
            translation_ = QuotedText(line, 8);
        } else if (StartsWith(line, "\"")) {
            Continue(QuotedText(line, 1));
        } else if (StartsWith(line, "#")) {
            // A comment, flags such as "#, fuzzy" included: it neither ends nor changes the entry.
        } else {
            Finish();
        }
    }

    void Finish() {
        if (!identifier_.empty()) {
            if (!translation_.empty()) {
                catalogue_.Add(identifier_, original_, translation_);
            } else if (const std::string* earlier = catalogue_.FindByOriginal(original_)) {
                // An empty translation takes over that of an earlier entry with the same msgid.
                const std::string translation = *earlier;
                catalogue_.Add(identifier_, original_, translation);
            }
        }
        identifier_.clear();
        original_.clear();
        translation_.clear();
        hasTranslation_ = false;
        field_ = Field::None;
    }

  private:
    enum class Field { None, Context, Original, Translation };

    // A msgctxt or msgid line after the msgstr of the entry belongs to the next entry, one
    // without a reference line: it must not change the translation of the entry before it.
    void StartField(Field field) {
        if (hasTranslation_) {
            Finish();
        }
        field_ = field;
    }

    void Continue(const std::string& text) {
        switch (field_) {
            case Field::Original:
                original_ += text;
                break;
            case Field::Translation:
                translation_ += text;
                break;
            case Field::Context:
            case Field::None:
                break;
        }
    }

    Catalogue& catalogue_;
    std::string identifier_;
    std::string original_;
    std::string translation_;
    bool hasTranslation_ = false;
    Field field_ = Field::None;
};

}  // namespace

const std::string* Catalogue::FindByIdentifier(std::string_view identifier) const {
    const auto found = byIdentifier_.find(LowerAscii(identifier));
    return found == byIdentifier_.end() ? nullptr : &found->second;
}

const std::string* Catalogue::FindByOriginal(std::string_view original) const {
    const auto found = byOriginal_.find(std::string(original));
    return found == byOriginal_.end() ? nullptr : &found->second;
}

void Catalogue::Add(std::string_view identifier, const std::string& original,
                    const std::string& translation) {
    byIdentifier_.emplace(LowerAscii(identifier), translation);
    byOriginal_.emplace(original, translation);
}

Catalogue ParseCatalogue(std::string_view text) {
    if (StartsWith(text, "\xEF\xBB\xBF")) {
        text.remove_prefix(3);  // a UTF-8 byte-order mark
    }
    Catalogue catalogue;
    EntryReader reader(catalogue);
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (end > pos) {
            reader.Line(text.substr(pos, end - pos));
        }
        pos = end + 1;
    }
    reader.Finish();
    return catalogue;
}

std::optional<Catalogue> ReadCatalogueFile(const std::string& path) {
    // Non-blocking, so that a FIFO in place of the file cannot hold up the program; only a
    // regular file is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    std::string text;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok) {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n == 0) {
                break;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                ok = false;
                break;
            }
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    if (!ok) {
        return std::nullopt;
    }
    return ParseCatalogue(text);
}

}  // namespace pictone
