#include "ConversionFailure.h"

#include "Errors.h"
#include "Utf8.h"

namespace corvalin {

std::string NotAFloatingPointValue(std::string_view text) {
    std::size_t end = 0;
    for (std::size_t characters = 0; end < text.size() && characters < kQuotedCharacters;
         ++characters) {
        static_cast<void>(utf8::DecodeAt(text, end));
    }
    const bool cut = end < text.size();
    std::string message;
    message.reserve(end + 48);
    message.append("'").append(text.substr(0, end));
    if (cut) message.append("\xE2\x80\xA6");
    message.append("' is not a valid floating point value");
    return message;
}

void ThrowNotAFloatingPointValue(std::string_view text) {
    throw EConvertError(NotAFloatingPointValue(text));
}

}  // namespace corvalin
