// A gettext catalogue (".po" file) as the translation step reads it: entries that each carry an
// identifier from their "#: " reference line, an untranslated text (msgid) and a translation
// (msgstr). Entries are found by identifier, without regard to case, or by untranslated text,
// exactly.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pictone {

class Catalogue {
  public:
    // The translation of the entry with this identifier (ASCII case ignored); null when none.
    const std::string* FindByIdentifier(std::string_view identifier) const;
    // The translation of the entry with exactly this untranslated text; null when none.
    const std::string* FindByOriginal(std::string_view original) const;

    // Keeps an entry. When an identifier or an untranslated text occurs more than once, the
    // first entry kept with it answers the lookups.
    void Add(std::string_view identifier, const std::string& original,
             const std::string& translation);
    std::size_t size() const { return byIdentifier_.size(); }

  private:
    std::unordered_map<std::string, std::string> byIdentifier_;  // lower-case identifier
    std::unordered_map<std::string, std::string> byOriginal_;
};

// Reads the text of a catalogue. Never fails: lines it does not understand only end an entry.
Catalogue ParseCatalogue(std::string_view text);

// Reads a catalogue file. Empty when the file does not exist or cannot be read as a whole (a
// directory, a device, a file without read permission).
std::optional<Catalogue> ReadCatalogueFile(const std::string& path);

}  // namespace pictone
