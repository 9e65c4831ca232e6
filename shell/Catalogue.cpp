/*
 * Looks texts up in the compiled catalogue by binary search and hands back the English wherever a
 * lookup finds nothing. UseLanguage sets the one pointer that each lookup reads, with no lock
 * around it. A failure's sentence goes through the same lookup, first for its wording and then for
 * its translatable parts.
 */
#include "Catalogue.h"

#include <algorithm>
#include <exception>

#include "Errors.h"

namespace corvalin {

namespace {

// Null means English: lookups then return at once without a search.
const CatalogueLanguage* inUse = nullptr;

constexpr char kContextEnd = '\x04';

}  // namespace

void UseLanguage(std::string_view code) {
    inUse = nullptr;
    for (const CatalogueLanguage& language : CatalogueLanguages()) {
        if (language.code == code) inUse = &language;
    }
}

std::string_view LanguageInUse() {
    return inUse == nullptr ? kEnglish : inUse->code;
}

std::optional<std::string_view> Translation(std::string_view context, std::string_view english) {
    if (inUse == nullptr) return std::nullopt;
    std::string key;
    std::string_view wanted = english;
    // Owns the joined bytes that `wanted` views, so it must outlive the search.
    if (!context.empty()) {
        key.reserve(context.size() + 1 + english.size());
        key.append(context).append(1, kContextEnd).append(english);
        wanted = key;
    }
    const auto entries = inUse->entries;
    const auto found = std::lower_bound(
        entries.begin(), entries.end(), wanted,
        [](const CatalogueEntry& entry, std::string_view key) { return entry.key < key; });
    // lower_bound gives the first key not less than `wanted`, which may be a different text, so
    // equality is checked too.
    if (found == entries.end() || found->key != wanted) return std::nullopt;
    return found->text;
}

// Without a translation the result views the caller's own `english`, which must then outlive it.
std::string_view Translated(std::string_view english) {
    return Translation({}, english).value_or(english);
}

std::string_view Translated(std::string_view context, std::string_view english) {
    return Translation(context, english).value_or(english);
}

std::string TranslatedSentence(const std::exception& failure) {
    const auto* const ours = dynamic_cast<const Exception*>(&failure);
    if (ours == nullptr) return failure.what();
    std::vector<std::string_view> parts;
    parts.reserve(ours->Parts().size());
    for (const Filling& part : ours->Parts()) {
        parts.push_back(part.translatable ? Translated(part.text) : std::string_view(part.text));
    }
    return Filled(Translated(ours->Wording()), parts);
}

}  // namespace corvalin
