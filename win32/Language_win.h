#pragma once

#include <string>
#include <vector>

// The language the Windows program speaks: Windows is asked for the user's display languages, the
// shell chooses among them and LANGUAGE's (Language.h).
namespace corvalin {

// The user's preferred display languages, best first, as Windows names them ("de-DE").
std::vector<std::string> PreferredUiLanguages();

// Makes the first of them that the catalogue has the language of every text from here on. Called
// before any window is made, as a window's texts are set when it is made.
void UseUsersLanguage();

}  // namespace corvalin
