#include "EventLogReport_win.h"

#include <string>

#include <windows.h>

#include "Catalogue.h"
#include "ReportText.h"
#include "Text_win.h"

namespace corvalin {

void EventLogReport(const std::exception& failure) {
    const std::wstring sentence = Wide(WithFullStop(TranslatedSentence(failure)));
    // An unregistered source is accepted: the Event Viewer then shows the sentence as the event's
    // data, beside a note that it has no message file for the source.
    const HANDLE log = RegisterEventSourceW(nullptr, L"Corvalin");
    if (log == nullptr) return;
    const wchar_t* strings[] = {sentence.c_str()};
    ReportEventW(log, EVENTLOG_ERROR_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr);
    DeregisterEventSource(log);
}

}  // namespace corvalin
