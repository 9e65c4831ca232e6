#pragma once

#include <exception>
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

// What a report says of `failure`, in a program started from `executablePath`: its caption and
// its sentence. A report at the end of a session opens no box, which nobody would read before the
// program is gone: it goes where a failure is kept without the user (standard error, the system's
// log), the sentence alone.
// A paste that holds no amount (ENoSingleAmount) is a warning: nothing went wrong but the text.
struct ReportWords {
    std::string caption;
    std::string sentence;
    bool warning = false;
};
ReportWords WordsOfReport(const std::exception& failure, std::string_view executablePath);

}  // namespace corvalin
