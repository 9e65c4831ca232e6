/*
 * Fills a sentence's numbered places in one scan from left to right; the overload for Filling
 * reduces its parts to views of their text, ignoring the translatable flag, and hands them on.
 */
#include "Wording.h"

namespace corvalin {

std::string Filled(std::string_view wording, const std::vector<std::string_view>& parts) {
    std::string filled;
    filled.reserve(wording.size() + 16);
    for (std::size_t i = 0; i < wording.size(); ++i) {
        const char next = i + 1 < wording.size() ? wording[i + 1] : '\0';
        if (wording[i] == '%' && next >= '1' && next <= '9' &&
            static_cast<std::size_t>(next - '1') < parts.size()) {
            filled += parts[static_cast<std::size_t>(next - '1')];
            // Steps over the digit, so both characters of "%1" are consumed.
            ++i;
        } else {
            filled += wording[i];
        }
    }
    return filled;
}

std::string Filled(std::string_view wording, const std::vector<Filling>& parts) {
    std::vector<std::string_view> texts;
    texts.reserve(parts.size());
    for (const Filling& part : parts) texts.emplace_back(part.text);
    return Filled(wording, texts);
}

}  // namespace corvalin
