#pragma once

#include <string>
#include <string_view>
#include <vector>

// The program's own sentences as the catalogue of texts knows them: in English, with "%1", "%2"
// standing for the parts filled in at run time (a quoted amount, a file name, the system's
// reason). A sentence keeps its wording and its parts apart until it is shown, so that a front end
// can put it in the user's language whole, never glued from translated pieces.
namespace corvalin {

// Marks an English text as one of the catalogue's: the catalogue's template is gathered from the
// places marked so. The text itself is returned; it is translated where it is shown.
constexpr std::string_view Translatable(std::string_view english) {
    return english;
}

// A part filled into a sentence: either as it stands (an amount, a file name, the system's own
// reason, already in the system's language), or a text of the catalogue's, translated with the
// sentence it fills.
struct Filling {
    std::string text;
    bool translatable = false;
};

// `wording` with each "%n" (n from 1 to 9) replaced by the n-th of `parts`, in one pass: a part
// that holds "%1" itself is never filled again. A "%" before anything else, or before a number
// with no part, stays as it is.
std::string Filled(std::string_view wording, const std::vector<std::string_view>& parts);

// The English sentence: every part as it stands.
std::string Filled(std::string_view wording, const std::vector<Filling>& parts);

}  // namespace corvalin
