/*
 * Shows a failure in a modal message box and centres it over the owner window. MessageBoxW has no
 * parameter for a position, so a hook on this thread catches the box's first activation and moves
 * it then. The owner, the hook and the count of open reports are shared by the whole file.
 */
#include "ErrorReport_win.h"

#include <string>
#include <utility>

#include "Form_win.h"
#include "ReportText.h"
#include "Text_win.h"

namespace corvalin {

namespace {

HWND reportOwner = nullptr;
// A count and not a flag, because MessageBoxW runs its own message loop, in which a second report
// can open before the first returns.
int openReports = 0;
HHOOK centring = nullptr;

std::wstring ExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A path that doesn't fit is cut and the buffer's size returned, so only a smaller length
        // means the whole path: 260 characters fill the first buffer, and the next try has 520.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// The message box places itself in the middle of the screen; it is moved over its owner, and
// into the work area, when it is first activated.
LRESULT CALLBACK CentreOverOwner(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        const auto box = reinterpret_cast<HWND>(wParam);
        UnhookWindowsHookEx(std::exchange(centring, nullptr));
        if (reportOwner != nullptr) PlaceCentredOver(box, reportOwner);
        return 0;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

void SetReportOwner(HWND owner) {
    reportOwner = owner;
}

bool ReportIsOpen() {
    return openReports > 0;
}

void ErrorReport(const std::exception& failure) {
    const ReportWords words = WordsOfReport(failure, Narrow(ExecutablePath()));
    const std::wstring text = Wide(words.sentence);
    const std::wstring caption = Wide(words.caption);
    const HWND owner = reportOwner != nullptr && IsWindow(reportOwner) ? reportOwner : nullptr;
    centring = SetWindowsHookExW(WH_CBT, CentreOverOwner, nullptr, GetCurrentThreadId());
    ++openReports;
    MessageBoxW(owner, text.c_str(), caption.c_str(),
                MB_OK | (words.warning ? UINT{MB_ICONWARNING} : UINT{MB_ICONERROR}));
    --openReports;
    // Still set only if no window was activated, as when the message box could not be opened.
    if (centring != nullptr) UnhookWindowsHookEx(std::exchange(centring, nullptr));
}

}  // namespace corvalin
