#pragma once

#include <string>
#include <string_view>

// The words of a report, whichever front end shows it.
namespace corvalin {

// The message as the report shows it: a full stop is appended when the last character sorts after
// '.' (so "... value" gains one, while "... value." and "... done!" stay as they are).
std::string WithFullStop(std::string message);

// The caption of every report: the executable's file name without its folder, cut at its first
// '.', the first character as it is and every other one in lower case. A folder ends at '/', and
// on Windows at '\' as well.
std::string ApplicationTitle(std::string_view executablePath);

}  // namespace corvalin
