/*
 * Gives the program's windows their common behaviour: class registration, creation, placement,
 * focus and message routing. Procedure receives each message and finds the Form through the
 * window's user data, which it sets itself at WM_NCCREATE. The message then passes FollowColours
 * and Route, and what neither of them answers reaches the virtual HandleMessage, so a derived
 * window sees only what is left. Focus is kept in focused_, saved when the window is deactivated
 * and given back when it is activated again.
 */
#include "Form_win.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "SystemColours_win.h"
#include "resource-ids.h"

namespace corvalin {

// If either window is gone, GetWindowRect fails and nothing moves. The work area is that of the
// owner's monitor, so the window opens on the same screen as its owner.
void PlaceCentredOver(HWND window, HWND owner) {
    RECT over{};
    RECT self{};
    if (!GetWindowRect(owner, &over) || !GetWindowRect(window, &self)) return;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    const Point at =
        CentredOver({over.left, over.top, over.right - over.left, over.bottom - over.top},
                    {self.right - self.left, self.bottom - self.top},
                    {work.left, work.top, work.right - work.left, work.bottom - work.top});
    SetWindowPos(window, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

Form::~Form() {
    if (handle_ != nullptr && IsWindow(handle_)) {
        // Cleared first, because DestroyWindow sends messages while it runs and the derived part
        // of the object is already destroyed. With no Form found, Procedure hands them to
        // DefWindowProcW.
        SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
        DestroyWindow(handle_);
    }
}

void Form::Register(const wchar_t* className, HBRUSH background) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = Instance();
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = className;
    // The program's icon, from the executable's resources.
    windowClass.hIcon = LoadIconW(Instance(), MAKEINTRESOURCEW(CORVALIN_ICON));
    // And its small one, the size the title bar and the taskbar show, from the icon's own small
    // picture: left to the system, it is scaled down from the large one when the class is made.
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(Instance(), MAKEINTRESOURCEW(CORVALIN_ICON),
                                                        IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    RegisterClassExW(&windowClass);
}

void Form::CreateForm(const wchar_t* className, const wchar_t* caption, DWORD style, DWORD exStyle,
                      HMENU menu) {
    // The last argument, this, comes back in WM_NCCREATE as lpCreateParams, where Procedure stores
    // the handle and ties the window to its Form.
    CreateWindowExW(exStyle, className, caption, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, nullptr, menu, Instance(), this);
}

namespace {

// Posted at a window's first activation, for its first control to take the focus after the paint.
constexpr UINT kEnterFirstControl = WM_APP + 1;

}  // namespace

// Only a child of this window is remembered on the way out, so focused_ keeps its earlier value
// when the focus is elsewhere. The first activation posts a message instead of setting the focus
// at once; later ones restore it directly, provided the remembered control still exists.
void Form::Activated(bool active) {
    if (!active) {
        const HWND focus = GetFocus();
        if (focus != nullptr && IsChild(handle_, focus)) focused_ = focus;
    } else if (!std::exchange(activatedBefore_, true)) {
        PostMessageW(handle_, kEnterFirstControl, 0, 0);
    } else if (IsWindow(focused_)) {
        SetFocus(focused_);
    }
}

LRESULT Form::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ACTIVATE && focused_ != nullptr) {
        Activated(LOWORD(wParam) != WA_INACTIVE);
        // DefWindowProcW is passed over here, since it would give the focus to the window itself
        // and undo what Activated has set.
        return 0;
    }
    if (message == kEnterFirstControl) {
        // Unless a click has put the focus in a control already.
        if (GetActiveWindow() == handle_ && !IsChild(handle_, GetFocus())) {
            SetFocus(focused_);
            FirstControlEntered();
        }
        return 0;
    }
    if (message == WM_NEXTDLGCTL) {
        // A label's access key moves the focus to the label, then on to the control after it, as
        // in a dialog box; an edit box's whole text selected, as Tab selects it.
        const HWND to = LOWORD(lParam) != 0
                            ? reinterpret_cast<HWND>(wParam)
                            : GetNextDlgTabItem(handle_, GetFocus(), wParam != 0 ? TRUE : FALSE);
        // With a zero low word in lParam, wParam is a direction, nonzero for the previous control;
        // otherwise wParam is the control's handle. A null result leaves the focus where it is.
        if (to == nullptr) return 0;
        SetFocus(to);
        if ((SendMessageW(to, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) != 0) {
            SendMessageW(to, EM_SETSEL, 0, -1);
        }
        return 0;
    }
    return DefWindowProcW(handle_, message, wParam, lParam);
}

void Form::PlaceInWorkArea(const design::Bounds& designed, Scale scale, const Frame& frameKind) {
    // The designed size is that of the client area. The adjustment grows it outwards, which can
    // make left and top negative, so the frame's size is taken as a difference: from -8 to 408 is
    // 416 wide.
    RECT frame{0, 0, scale(designed.width), scale(designed.height)};
    AdjustWindowRectExForDpi(&frame, frameKind.style, frameKind.hasMenu ? TRUE : FALSE,
                             frameKind.exStyle, scale.dpi);
    const POINT wanted{scale(designed.left), scale(designed.top)};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromPoint(wanted, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    const Rect area{work.left, work.top, work.right - work.left, work.bottom - work.top};
    // Never wider than the work area.
    const Size size{std::min<int>(frame.right - frame.left, area.width), frame.bottom - frame.top};
    Point at = FittedPosition({wanted.x, wanted.y}, size, area);
    if (frameKind.besideOthers) {
        // The step is two caption heights, and a window counts as standing at a corner within half
        // of that. With a caption of 23 pixels the step is 46, and a window 22 pixels away both
        // across and down is in the way, one 23 away is not.
        const int step = 2 * GetSystemMetricsForDpi(SM_CYCAPTION, scale.dpi);
        at = BesideOthers(at, size, area, step,
                          [this, step](Point corner) { return AnotherStandsAt(corner, step / 2); });
    }
    SetWindowPos(handle_, nullptr, at.x, at.y, size.width, size.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Both distances have to be under the limit, so a window level with the corner but far to its side
// doesn't count. This window and hidden ones are skipped.
bool Form::AnotherStandsAt(Point at, int within) const {
    wchar_t className[64]{};
    GetClassNameW(handle_, className, 64);
    // Only the windows of this class, which the system finds by their class without a look at
    // every other program's windows.
    for (HWND window = FindWindowExW(nullptr, nullptr, className, nullptr); window != nullptr;
         window = FindWindowExW(nullptr, window, className, nullptr)) {
        RECT frame{};
        if (window == handle_ || !IsWindowVisible(window) || !GetWindowRect(window, &frame))
            continue;
        if (std::abs(frame.left - at.x) < within && std::abs(frame.top - at.y) < within)
            return true;
    }
    return false;
}

// The pointer is to a RECT in screen pixels, as WM_DPICHANGED carries it, and its size is that of
// the whole frame. Everything is repainted, even if the size stays the same.
void Form::TakeSuggestedRect(LPARAM lParam) {
    const auto* suggested = reinterpret_cast<const RECT*>(lParam);
    SetWindowPos(handle_, nullptr, suggested->left, suggested->top,
                 suggested->right - suggested->left, suggested->bottom - suggested->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(handle_, nullptr, TRUE);
}

// Where the user has asked Windows to underline access keys at all times, the state is left alone.
// Otherwise they stay hidden until SeeAccessKeyUse sees Alt pressed.
void Form::HideAccessKeys() {
    BOOL alwaysShown = FALSE;
    SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &alwaysShown, 0);
    if (alwaysShown != FALSE) return;
    SendMessageW(handle_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEACCEL), 0);
}

// Takes the message as it comes from the queue, because a key goes to the control with the focus
// and not to this window's procedure. Once the hidden flag is cleared, further presses of Alt
// change nothing.
void Form::SeeAccessKeyUse(const MSG& message) {
    if (message.message != WM_SYSKEYDOWN || message.wParam != VK_MENU) return;
    if ((SendMessageW(handle_, WM_QUERYUISTATE, 0, 0) & UISF_HIDEACCEL) == 0) return;
    SendMessageW(handle_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL), 0);
}

// Passes a control's notification or colour request back to the Control object it came from. False
// means that result is unset and the message goes on to HandleMessage, as it does for a command
// with no Control behind it or a control that gives no brush.
bool Form::Route(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_COMMAND:
            if (Control* const control = Control::FromHandle(reinterpret_cast<HWND>(lParam))) {
                control->Command(HIWORD(wParam));
                result = 0;
                return true;
            }
            return false;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
            if (Control* const control = Control::FromHandle(reinterpret_cast<HWND>(lParam))) {
                if (const HBRUSH brush = control->ControlColour(reinterpret_cast<HDC>(wParam))) {
                    result = reinterpret_cast<LRESULT>(brush);
                    return true;
                }
            }
            return false;
        default:
            return false;
    }
}

// True only when the background has been erased here. The setting messages return false even after
// a redraw, so that HandleMessage still gets them.
bool Form::FollowColours(UINT message, WPARAM wParam) {
    switch (message) {
        case WM_SYSCOLORCHANGE:
        case WM_SETTINGCHANGE:
        case WM_THEMECHANGED: {
            // A change of the system's colours shows at once while they are in use.
            const bool changed = ReadColourSetting();
            if (changed || (message == WM_SYSCOLORCHANGE && UsesSystemColours())) {
                RedrawWindow(handle_, nullptr, nullptr,
                             RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
            }
            return false;
        }
        case WM_ERASEBKGND: {
            // Without the system's colours the message goes on, and DefWindowProcW erases with the
            // brush given to Register.
            if (!UsesSystemColours()) return false;
            RECT client{};
            GetClientRect(handle_, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
            return true;
        }
        default:
            return false;
    }
}

LRESULT CALLBACK Form::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* const form =
            static_cast<Form*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->handle_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* const form = reinterpret_cast<Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Some messages, WM_GETMINMAXINFO among them, arrive before WM_NCCREATE, when no Form is tied
    // to the window yet.
    if (form == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    // A nonzero answer to WM_ERASEBKGND tells Windows that the background is done.
    if (form->FollowColours(message, wParam)) return 1;
    LRESULT routed = 0;
    if (Route(message, wParam, lParam, routed)) return routed;
    return form->HandleMessage(message, wParam, lParam);
}

}  // namespace corvalin
