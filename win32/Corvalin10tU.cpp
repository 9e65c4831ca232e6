#include "Corvalin10tU.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "AboutU.h"
#include "Designs.h"
#include "ErrorReport_win.h"
#include "EventLogReport_win.h"
#include "FrameLines_win.h"
#include "OpeningWidth.h"
#include "StartupProbe_win.h"
#include "SystemDecimalSeparator_win.h"
#include "Text_win.h"

namespace corvalin {

namespace {

constexpr wchar_t kClassName[] = L"TMainForm";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
// The menu's commands, by their place in the design's menu.
constexpr UINT_PTR kFirstCommand = 101;
// The timer after which an edited rate is saved.
constexpr UINT_PTR kRateSaveTimer = 1;

const design::Form& kDesign = design::kMainForm;

// The virtual key of a shortcut that is a function key ("F1"), or 0: the design's shortcuts are
// function keys alone.
WPARAM FunctionKey(std::string_view shortcut) {
    if (shortcut.size() < 2 || shortcut.size() > 3 || shortcut[0] != 'F') return 0;
    int number = 0;
    for (const char digit : shortcut.substr(1)) {
        if (digit < '0' || digit > '9') return 0;
        number = number * 10 + (digit - '0');
    }
    return number >= 1 && number <= 24 ? static_cast<WPARAM>(VK_F1 + number - 1) : 0;
}

// The client area's width in designed pixels, from its width in pixels at `scale`.
int DesignedWidth(int pixels, Scale scale) {
    return MulDiv(pixels, USER_DEFAULT_SCREEN_DPI, static_cast<int>(scale.dpi));
}

}  // namespace

template <class Handler>
void TMainForm::Dispatch(Handler&& handler) {
    RunGuarded(std::forward<Handler>(handler), window_.Reporter());
}

TMainForm::TMainForm(Report report)
    : rateSaveTimer_(kRateSaveTimer),
      window_(std::move(report), rateSaveTimer_),
      controls_(kDesign, [](const design::Control& designed, int clientWidth) {
          const design::Bounds& b = designed.bounds;
          const Rect at =
              MainWindow::LaidOut(designed, {b.left, b.top, b.width, b.height}, clientWidth);
          return design::Bounds{at.x, at.y, at.width, at.height};
      }) {
    background_ =
        CreateSolidBrush(ColourRef(kDesign.background.value_or(design::Colour{255, 255, 255})));
    Register(kClassName, background_);
    CreateForm(kClassName, Wide(kDesign.caption).c_str(), kStyle, 0, MakeMenu());
    SetReportOwner(Handle());
    rateSaveTimer_.SetWindow(Handle());
    scale_ = {GetDpiForWindow(Handle())};
    controls_.Resize(scale_, kDesign.bounds.width);
    window_.Boxes().SetDecimalSeparator(SystemDecimalSeparator());
    // Placed before its controls are made, so that they are made where they stay: under wine
    // every later move of a control costs a round trip to the server. It opens as wide as its
    // boxes need for everyday amounts, as far as the work area allows.
    design::Bounds opening = kDesign.bounds;
    opening.width = OpeningClientWidth();
    PlaceInWorkArea(opening, scale_, {kStyle, 0, true, true});
    RECT client{};
    GetClientRect(Handle(), &client);
    clientWidth_ = DesignedWidth(client.right, scale_);
    controls_.Resize(scale_, clientWidth_);
    // The rate is read before the boxes are made, so that each is made with the text it shows:
    // under wine every write of a box's text costs round trips to the server.
    Dispatch([this] { FormCreate(); });
    CreateControls();
    HideAccessKeys();
}

TMainForm::~TMainForm() {
    // The boxes still stand here: a report shown now sits over the window it is about.
    if (!saved_) Dispatch([this] { FormDestroy(); });
    SetReportOwner(nullptr);
    DestroyWindow(Handle());
    DeleteObject(background_);
}

int TMainForm::OpeningClientWidth() {
    // The frame is the program's own here, known before the window is shown; the work area is
    // the one of the monitor at the designed place.
    RECT frame{};
    AdjustWindowRectExForDpi(&frame, kStyle, TRUE, 0, scale_.dpi);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    const POINT designed{scale_(kDesign.bounds.left), scale_(kDesign.bounds.top)};
    GetMonitorInfoW(MonitorFromPoint(designed, MONITOR_DEFAULTTONEAREST), &monitor);
    const int workArea = (monitor.rcWork.right - monitor.rcWork.left) * USER_DEFAULT_SCREEN_DPI /
                         static_cast<int>(scale_.dpi);
    return corvalin::OpeningClientWidth(
        [this](const design::Control& box, std::string_view sample) {
            const HFONT font = controls_.FontOf(box);
            return box.kind == design::Kind::DropDown
                       ? DropDownCtrl::DesignedWidthFor(font, Wide(sample), scale_)
                       : EditCtrl::DesignedWidthFor(font, Wide(sample), scale_);
        },
        [](const design::Control& label) { return label.bounds.width; }, workArea,
        scale_.DesignedAtLeast(frame.right - frame.left));
}

void TMainForm::CreateControls() {
    for (const design::Control* designed : MainWindow::CreationOrder()) {
        const std::optional<Box> box = BoxNamed(designed->name);
        // A box is made with the text the calculator holds once the rate has been read, which the
        // binding then need not write.
        controls_.Make(Handle(), *designed,
                       Wide(box ? window_.Boxes().Text(*box) : designed->text));
    }
    boxes_ = std::make_unique<BoxControls>(window_.Binding(), Handle());
    for (const Box box : MainWindow::TabOrder()) {
        if (box == Box::Qty) {
            DropDownCtrl& combo = controls_.DropDown(DesignedName(box));
            boxes_->BindQtyCombo(combo);
            window_.AttachQtyList(combo);
        } else {
            boxes_->Bind(box, controls_.Edit(DesignedName(box)));
        }
    }
    boxes_->BindRateKeys(controls_.Edit(DesignedName(Box::VatRate)));
    EnterOnFirstActivation(controls_.Edit(DesignedName(MainWindow::FirstFocus())).Handle());
}

void TMainForm::FirstControlEntered() {
    window_.WindowActivated();
}

void TMainForm::LayOut(Scale scale, int clientWidth) {
    // The window is sized before its controls are made.
    if (controls_.LayOut(scale, clientWidth) && boxes_) boxes_->Relaid();
}

void TMainForm::Show() {
    ShowWindow(Handle(), SW_SHOWNORMAL);
    UpdateWindow(Handle());
}

void TMainForm::FormCreate() {
    window_.FormCreate();
    SetWindowTextW(Handle(), Wide(window_.Title()).c_str());
}

void TMainForm::FormDestroy() {
    window_.FormDestroy();
}

void TMainForm::FormPaint(HDC canvas) {
    DrawLines(canvas, scale_, MainWindow::FramePath(clientWidth_));
}

void TMainForm::Exit1Click() {
    SendMessageW(Handle(), WM_CLOSE, 0, 0);
}

SIZE TMainForm::LeastFrameSize() const {
    const Size least = MainWindow::LeastClientSize();
    RECT frame{0, 0, scale_(least.width), scale_(least.height)};
    AdjustWindowRectExForDpi(&frame, kStyle, TRUE, 0, scale_.dpi);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

HMENU TMainForm::MakeMenu() {
    const HMENU bar = CreateMenu();
    UINT_PTR id = kFirstCommand;
    for (const design::Menu& pulled : kDesign.menu) {
        const HMENU menu = CreatePopupMenu();
        for (const design::MenuItem& command : pulled.items) {
            // Exit closes the window as its frame's Alt+F4 does, which Windows users know it by.
            std::wstring text = Wide(command.text);
            if (command.name == "Exit1") text += L"\tAlt+F4";
            if (!command.shortcut.empty()) text += L"\t" + Wide(command.shortcut);
            AppendMenuW(menu, MF_STRING, id++, text.c_str());
        }
        AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), Wide(pulled.title).c_str());
    }
    return bar;
}

std::span<const design::MenuItem* const> TMainForm::Commands() {
    static const std::vector<const design::MenuItem*> commands = [] {
        std::vector<const design::MenuItem*> all;
        for (const design::Menu& pulled : kDesign.menu) {
            for (const design::MenuItem& command : pulled.items) all.push_back(&command);
        }
        return all;
    }();
    return commands;
}

void TMainForm::Command(std::string_view name) {
    if (name == "Exit1") Dispatch([this] { Exit1Click(); });
    if (name == "About1") Dispatch([this] { About1Click(); });
}

void TMainForm::About1Click() {
    if (aboutForm_ == nullptr) return;
    window_.About1Click(*aboutForm_);
}

bool TMainForm::PreTranslate(MSG& message) {
    // The keys of every window of the program's, the quantity's dropped list among them (a
    // window of its own, not the main window's child), are watched for Alt.
    const bool pressed = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
    if (pressed && message.wParam == VK_MENU) {
        if ((message.lParam & (1 << 30)) == 0) altAlone_ = true;
    } else if (pressed) {
        altAlone_ = false;
    }
    // Alt let go after another key (Alt+Down, which drops the quantity's list down) does not
    // open the menu bar, as it would where the control took the key without the system seeing
    // it: a Down and an Enter more would then run the menu's first command.
    const bool released = message.message == WM_KEYUP || message.message == WM_SYSKEYUP;
    if (released && message.wParam == VK_MENU && !altAlone_) return true;
    if (message.hwnd != Handle() && !IsChild(Handle(), message.hwnd)) return false;
    SeeAccessKeyUse(message);
    // The commands' shortcuts, from wherever the keyboard is in the window.
    if (message.message == WM_KEYDOWN && GetKeyState(VK_CONTROL) >= 0 &&
        GetKeyState(VK_SHIFT) >= 0) {
        for (const design::MenuItem* command : Commands()) {
            if (FunctionKey(command->shortcut) == message.wParam) {
                Command(command->name);
                return true;
            }
        }
    }
    // Tab and Shift+Tab move between the boxes that take the focus, selecting the whole text of
    // the box entered.
    return IsDialogMessageW(Handle(), &message) != FALSE;
}

LRESULT TMainForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            const HDC canvas = BeginPaint(Handle(), &paint);
            Dispatch([this, canvas] { FormPaint(canvas); });
            EndPaint(Handle(), &paint);
            NoteFirstPaint(Handle());
            return 0;
        }
        case WM_COMMAND:
            // Apart from the menu's commands, IDOK and IDCANCEL come, which the dialog keys send.
            if (const UINT_PTR id = LOWORD(wParam);
                lParam == 0 && HIWORD(wParam) == 0 && id - kFirstCommand < Commands().size()) {
                Command(Commands()[id - kFirstCommand]->name);
            }
            return 0;
        case WM_TIMER:
            if (wParam != rateSaveTimer_.Id()) break;
            window_.RateSaveTimeElapsed();
            return 0;
        case WM_ACTIVATE:
            // Left for another window: an edited rate is done with. The focus is kept (Form).
            if (LOWORD(wParam) == WA_INACTIVE) window_.WindowDeactivated();
            break;
        case WM_ACTIVATEAPP:
            // The keys held now are let go in another program.
            if (wParam == FALSE) window_.Binding().KeyboardLost();
            break;
        case WM_SIZE:
            if (wParam == SIZE_MINIMIZED) return 0;
            clientWidth_ = DesignedWidth(LOWORD(lParam), scale_);
            LayOut(scale_, clientWidth_);
            InvalidateRect(Handle(), nullptr, TRUE);
            return 0;
        case WM_GETMINMAXINFO: {
            const SIZE least = LeastFrameSize();
            reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {least.cx, least.cy};
            return 0;
        }
        case WM_WINDOWPOSCHANGING: {
            // A window manager that sizes the window itself (wine's X11 desktops) asks no least
            // size of it: the size it gives is held to the least here, so no column is cut.
            auto* position = reinterpret_cast<WINDOWPOS*>(lParam);
            if ((position->flags & SWP_NOSIZE) == 0 && !IsIconic(Handle())) {
                const SIZE least = LeastFrameSize();
                position->cx = std::max(position->cx, static_cast<int>(least.cx));
                position->cy = std::max(position->cy, static_cast<int>(least.cy));
            }
            break;
        }
        case WM_CLOSE:
            // Closing the main window is always allowed and ends the message loop; the window
            // stays as it is until it is destroyed, so a report raised on the way out is shown
            // over it.
            PostQuitMessage(0);
            return 0;
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_ENDSESSION:
            // The session ends once this returns: the rate is saved now, as Exit saves it. A
            // failure goes to the event log, as a box would hold the end up and then vanish
            // unread with the program.
            if (wParam != FALSE && !std::exchange(saved_, true)) {
                RunGuarded([this] { FormDestroy(); }, EventLogReport);
                PostQuitMessage(0);
            }
            return 0;
        case WM_SETTINGCHANGE:
            if (lParam != 0 &&
                std::wstring_view(reinterpret_cast<const wchar_t*>(lParam)) == L"intl") {
                Dispatch([this] { window_.LocaleChanged(SystemDecimalSeparator()); });
            }
            break;
        case WM_DPICHANGED:
            scale_ = {HIWORD(wParam)};
            LayOut(scale_, clientWidth_);
            TakeSuggestedRect(lParam);
            return 0;
        default:
            break;
    }
    return Form::HandleMessage(message, wParam, lParam);
}

}  // namespace corvalin
