#include "ReportText.h"

#include "Catalogue.h"
#include "Errors.h"

namespace corvalin {

std::string WithFullStop(std::string message) {
    // Compared as unsigned bytes, so every non-ASCII last character sorts after '.' as well.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
    return message;
}

std::string ApplicationTitle(std::string_view executablePath) {
#ifdef _WIN32
    constexpr std::string_view kFolderEnds = "/\\";
#else
    constexpr std::string_view kFolderEnds = "/";
#endif
    const std::size_t folderEnd = executablePath.find_last_of(kFolderEnds);
    std::string_view stem =
        folderEnd == std::string_view::npos ? executablePath : executablePath.substr(folderEnd + 1);
    stem = stem.substr(0, stem.find('.'));
    std::string title(stem);
    // Only ASCII letters change case: a byte of a multi-byte character is not a letter of its own.
    for (std::size_t i = 1; i < title.size(); ++i) {
        if (title[i] >= 'A' && title[i] <= 'Z') title[i] = static_cast<char>(title[i] - 'A' + 'a');
    }
    return title;
}

ReportWords WordsOfReport(const std::exception& failure, std::string_view executablePath) {
    return {ApplicationTitle(executablePath), WithFullStop(TranslatedSentence(failure)),
            dynamic_cast<const ENoSingleAmount*>(&failure) != nullptr};
}

}  // namespace corvalin
