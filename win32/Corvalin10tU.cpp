#include "Corvalin10tU.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

#include "AboutU.h"
#include "DecimalSeparator.h"
#include "Designs.h"
#include "ErrorReport_win.h"
#include "EventLogReport_win.h"
#include "OpeningWidth.h"
#include "StartupProbe_win.h"
#include "SystemColours_win.h"
#include "Text_win.h"
#include "WidenedLayout.h"

namespace corvalin {

namespace {

constexpr wchar_t kClassName[] = L"TMainForm";
// As a dialog box: the boxes are erased and painted after the window, not before its first paint.
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
// The menu's commands; apart from IDOK and IDCANCEL, which the dialog keys send.
constexpr UINT_PTR kExit1 = 101;
constexpr UINT_PTR kAbout1 = 102;
// Posted at the window's first activation: the first box takes the focus once the window has been
// painted, not before (under wine giving a box the focus costs as much as a tenth of the start).
constexpr UINT kEnterFirstBox = WM_APP + 1;
// The timer after which an edited rate is saved.
constexpr UINT_PTR kRateSaveTimer = 1;

const design::Form& kDesign = design::kMainForm;

// The window whose keys are being watched for the rate box; one main window per program.
TMainForm* keyWatcher = nullptr;

// The frame lines are drawn as a one-pixel pen draws them at 96 dpi, and as bands as wide as one
// designed pixel at other scales; each band reaches over the end point, so the lines meet at
// every scale.
class Pen {
  public:
    Pen(HDC canvas, Scale scale) : canvas_(canvas), scale_(scale), width_(std::max(1, scale(1))) {}

    // Points in designed pixels.
    void MoveTo(POINT to) { at_ = to; }
    void LineTo(POINT to) {
        const RECT band{std::min(scale_(at_.x), scale_(to.x)), std::min(scale_(at_.y), scale_(to.y)),
                        std::max(scale_(at_.x), scale_(to.x)) + width_,
                        std::max(scale_(at_.y), scale_(to.y)) + width_};
        FillRect(canvas_, &band, LineBrush());
        at_ = to;
    }

  private:
    HDC canvas_;
    Scale scale_;
    int width_;
    POINT at_{};
};

}  // namespace

template <class Handler>
void TMainForm::Dispatch(Handler&& handler) {
    RunGuarded(std::forward<Handler>(handler), window_.Reporter());
}

TMainForm::TMainForm(Report report)
    : rateSaveTimer_(kRateSaveTimer), window_(std::move(report), rateSaveTimer_) {
    const design::Colour colour = kDesign.background.value_or(design::Colour{255, 255, 255});
    background_ = CreateSolidBrush(ColourRef(colour));
    Register(kClassName, background_);
    HMENU menu = CreateMenu();
    for (const design::MenuItem& item : kDesign.menu) {
        AppendMenuW(menu, MF_STRING, item.name == "Exit1" ? kExit1 : kAbout1,
                    Wide(item.text).c_str());
    }
    CreateForm(kClassName, Wide(kDesign.caption).c_str(), kStyle, 0, menu);
    SetReportOwner(Handle());
    rateSaveTimer_.SetWindow(Handle());
    scale_ = {GetDpiForWindow(Handle())};
    fonts_.Rescale(scale_);
    ReadDecimalSeparator();
    // Placed before its controls are made, so that they are made where they stay: under wine
    // every later move of a control costs a round trip to the server. It opens as wide as its
    // boxes need for everyday amounts, as far as the work area allows.
    design::Bounds opening = kDesign.bounds;
    opening.width = OpeningClientWidth();
    PlaceInWorkArea(opening, scale_, {kStyle, 0, true, true});
    RECT client{};
    GetClientRect(Handle(), &client);
    clientWidth_ = MulDiv(client.right, USER_DEFAULT_SCREEN_DPI, static_cast<int>(scale_.dpi));
    CreateControls();
    laidOut_ = {clientWidth_, scale_.dpi};
    HideAccessKeys();

    keyWatcher = this;
    keyPresses_ = SetWindowsHookExW(WH_GETMESSAGE, SeeKeyPress, nullptr, GetCurrentThreadId());

    Dispatch([this] { FormCreate(); });
}

TMainForm::~TMainForm() {
    if (keyPresses_ != nullptr) UnhookWindowsHookEx(keyPresses_);
    keyWatcher = nullptr;
    // The boxes still stand here: a report shown now sits over the window it is about.
    if (!saved_) Dispatch([this] { FormDestroy(); });
    SetReportOwner(nullptr);
    DestroyWindow(Handle());
    DeleteObject(background_);
}

int TMainForm::OpeningClientWidth() {
    return corvalin::OpeningClientWidth(
        [this](const design::Control& box, std::string_view sample) {
            const HFONT font = FontOf(box);
            return box.kind == design::Kind::DropDown
                       ? DropDownCtrl::DesignedWidthFor(font, Wide(sample), scale_)
                       : EditCtrl::DesignedWidthFor(font, Wide(sample), scale_);
        });
}

TypedText TMainForm::Typed(Box box, std::wstring_view typed, bool keypadDecimal) {
    const BoxBinding::TypedKey key = window_.Binding().KeyTyped(box, Narrow(typed), keypadDecimal);
    return {Wide(key.text), Wide(key.hint)};
}

void TMainForm::CreateControls() {
    tips_.SetParent(Handle());
    hints_.SetParent(Handle());
    const HWND parent = Handle();
    const auto makeLabel = [&](const design::Control& designed) {
        auto label = std::make_unique<StaticCtrl>();
        label->bounds = LaidOut(designed);
        label->background = kDesign.background;
        label->textColour = designed.textColour;
        label->centred = designed.centred;
        // A label that names a box carries the box's access key.
        label->accessKey = !designed.buddy.empty();
        label->id = DesignedId(kDesign, designed);
        label->Create(parent, Wide(designed.text), scale_, FontOf(designed));
        placed_.emplace_back(label.get(), &designed);
        return label;
    };
    std::size_t labelCount = 0;
    const auto labelOf = [&](std::string_view box) {
        for (const design::Control& designed : kDesign.controls) {
            if (designed.kind == design::Kind::Label && designed.buddy == box) {
                labels_.at(labelCount++) = makeLabel(designed);
            }
        }
    };
    struct EditBox {
        Box box;
        EditCtrl& edit;
    };
    // The edit control that shows a box of the design, by the box the design's name stands for.
    const auto editOf = [&](std::string_view name) -> std::optional<EditBox> {
        const std::optional<Box> box = BoxNamed(name);
        if (!box) return std::nullopt;
        switch (*box) {
            case Box::ExVatPrice: return EditBox{*box, exVatPriceBox_};
            case Box::SubTotal: return EditBox{*box, subTotalBox_};
            case Box::Vat: return EditBox{*box, vatBox_};
            case Box::TotalPrice: return EditBox{*box, totalPriceBox_};
            case Box::VatRate: return EditBox{*box, vatRateBox_};
            case Box::Qty: return std::nullopt;
        }
        return std::nullopt;
    };

    // The boxes are made in their Tab order, which is the order Tab visits them in; each just
    // after the label that names it, from which a screen reader that finds no name of the box's
    // own takes it, and from which the label's access key moves on to it.
    for (const Box tabStop : MainWindow::TabOrder()) {
        const std::string_view name = DesignedName(tabStop);
        labelOf(name);
        const design::Control& designed = MainWindow::Designed(name);
        if (const std::optional<EditBox> found = editOf(name)) {
            EditCtrl& edit = found->edit;
            const Box box = found->box;
            edit.bounds = LaidOut(designed);
            edit.readOnly = designed.readOnly;
            // A result takes the focus too, to be read and copied from the keyboard.
            edit.tabStop = true;
            edit.marksCutEdges = true;
            edit.background = designed.base;
            edit.textColour = designed.textColour;
            edit.id = DesignedId(kDesign, designed);
            // With the text the calculator starts it with, which it then need not write.
            edit.Create(parent, Wide(window_.Boxes().Text(box)), scale_, FontOf(designed));
            placed_.emplace_back(&edit, &designed);
            auto view = std::make_unique<EditBoxView>(edit.Handle(), edit.Handle(), tips_,
                                                      designed.readOnly);
            EditBoxView& shown = *view;
            views_[static_cast<std::size_t>(box)] = std::move(view);
            edit.onChange = [this, box, &edit, &shown] {
                shown.UpdateTip();
                window_.Binding().UserEdit(box, Narrow(WindowText(edit.Handle())));
            };
            if (!designed.readOnly) {
                edit.onPaste = [this, box, &shown] { return shown.Paste(window_.Binding(), box); };
                edit.typing.onTyped = [this, box](std::wstring_view typed, bool keypadDecimal) {
                    return Typed(box, typed, keypadDecimal);
                };
                edit.typing.hints = &hints_;
            }
            edit.accessibleName = Wide(designed.accessibleName);
        } else if (name == "QtyCombo") {
            qtyCombo_.bounds = LaidOut(designed);
            qtyCombo_.id = DesignedId(kDesign, designed);
            qtyCombo_.Create(parent, kDesign.items, Wide(window_.Boxes().Text(Box::Qty)), scale_,
                             FontOf(designed));
            placed_.emplace_back(&qtyCombo_, &designed);
            const HWND field = qtyCombo_.EditHandle();
            auto view = std::make_unique<EditBoxView>(qtyCombo_.Handle(), field, tips_, false);
            EditBoxView& shown = *view;
            views_[static_cast<std::size_t>(Box::Qty)] = std::move(view);
            qtyCombo_.onEditChange = [this, field, &shown] {
                shown.UpdateTip();
                window_.Binding().UserEdit(Box::Qty, Narrow(WindowText(field)));
            };
            qtyCombo_.onItemChosen = [this](std::wstring item) {
                window_.Binding().ChooseQtyItem(Narrow(item));
            };
            qtyCombo_.onPaste = [this, &shown] { return shown.Paste(window_.Binding(), Box::Qty); };
            qtyCombo_.typing.onTyped = [this](std::wstring_view typed, bool keypadDecimal) {
                return Typed(Box::Qty, typed, keypadDecimal);
            };
            qtyCombo_.typing.hints = &hints_;
            qtyCombo_.accessibleName = Wide(designed.accessibleName);
        }
    }
    for (const design::Control& designed : kDesign.controls) {
        if (designed.kind == design::Kind::Label && designed.buddy.empty()) {
            labels_.at(labelCount++) = makeLabel(designed);
        }
    }
    vatRateBox_.onKeyUp = [this](WPARAM key) {
        window_.Binding().KeyReleasedInRateBox(static_cast<int>(key), false);
    };
    // The user has left the rate box, so an edited rate is done with.
    vatRateBox_.onKillFocus = [this] { window_.RateBoxLeft(); };
    for (const Box box : {Box::ExVatPrice, Box::Qty, Box::SubTotal, Box::Vat, Box::TotalPrice,
                          Box::VatRate}) {
        window_.Binding().Attach(box, *views_[static_cast<std::size_t>(box)]);
    }
}

design::Bounds TMainForm::LaidOut(const design::Control& designed) const {
    const design::Bounds& b = designed.bounds;
    const Rect laidOut =
        MainWindow::LaidOut(designed, {b.left, b.top, b.width, b.height}, clientWidth_);
    return {laidOut.x, laidOut.y, laidOut.width, laidOut.height};
}

HFONT TMainForm::FontOf(const design::Control& designed) {
    return fonts_.Get(designed.font, kDesign.font);
}

void TMainForm::Layout() {
    // Showing the window sends the size it already has: nothing moves then.
    if (std::exchange(laidOut_, LaidOutFor{clientWidth_, scale_.dpi}) ==
        LaidOutFor{clientWidth_, scale_.dpi}) {
        return;
    }
    fonts_.Rescale(scale_);
    for (const auto& [control, designed] : placed_) {
        control->bounds = LaidOut(*designed);
        control->SetFont(FontOf(*designed));
        if (designed->kind == design::Kind::Label) {
            // Labels take the size of their text, whatever the font a system gives for the
            // designed one.
            static_cast<StaticCtrl*>(control)->FitToText(scale_);
        } else if (control == &qtyCombo_) {
            qtyCombo_.PlaceDropDown(scale_);
        } else {
            control->Place(scale_);
        }
    }
    for (const auto& view : views_) {
        if (!view) continue;
        view->ShowWholeFromStart();
        view->UpdateTip();
    }
}

void TMainForm::Show() {
    ShowWindow(Handle(), SW_SHOWNORMAL);
    UpdateWindow(Handle());
}

void TMainForm::ReadDecimalSeparator() {
    wchar_t separator[8]{};
    const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8);
    window_.Boxes().SetDecimalSeparator(DecimalSeparatorOf(
        std::u16string_view(reinterpret_cast<const char16_t*>(separator),
                            length > 0 ? static_cast<std::size_t>(length - 1) : 0)));
}

void TMainForm::FormCreate() {
    window_.FormCreate();
    SetWindowTextW(Handle(), Wide(window_.Title()).c_str());
}

void TMainForm::FormDestroy() {
    window_.FormDestroy();
}

void TMainForm::FormPaint(HDC canvas) {
    Pen pen(canvas, scale_);
    for (const Line& line : MainWindow::FramePath(clientWidth_)) {
        pen.MoveTo({line.from.x, line.from.y});
        pen.LineTo({line.to.x, line.to.y});
    }
}

void TMainForm::Exit1Click() {
    SendMessageW(Handle(), WM_CLOSE, 0, 0);
}

void TMainForm::About1Click() {
    if (aboutForm_ == nullptr) return;
    window_.About1Click(*aboutForm_);
}

void TMainForm::Activated(bool active) {
    if (!active) {
        window_.WindowDeactivated();
        const HWND focus = GetFocus();
        if (focus != nullptr && IsChild(Handle(), focus)) focused_ = focus;
        return;
    }
    if (!std::exchange(activatedBefore_, true)) {
        // The price box has the focus from the start, its whole text selected, ready to be typed
        // over. The keys typed meanwhile wait in the queue behind the posted message.
        focused_ = exVatPriceBox_.Handle();
        PostMessageW(Handle(), kEnterFirstBox, 0, 0);
    } else if (focused_ != nullptr && IsWindow(focused_)) {
        SetFocus(focused_);
    }
}

bool TMainForm::PreTranslate(MSG& message) {
    if (message.hwnd != Handle() && !IsChild(Handle(), message.hwnd)) return false;
    SeeAccessKeyUse(message);
    // Tab and Shift+Tab move between the boxes that take the focus, selecting the whole text of
    // the box entered.
    return IsDialogMessageW(Handle(), &message) != FALSE;
}

LRESULT CALLBACK TMainForm::SeeKeyPress(int code, WPARAM wParam, LPARAM lParam) {
    // Every press the program takes from its queue, in any of its windows, a report's among them.
    const auto* message = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && keyWatcher != nullptr) {
        const auto key = static_cast<int>(message->wParam);
        const bool repeat = (message->lParam & (1 << 30)) != 0;
        if (message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN) {
            keyWatcher->window_.Binding().KeyPressed(key, repeat, ReportIsOpen());
        } else if ((message->message == WM_KEYUP || message->message == WM_SYSKEYUP) &&
                   message->hwnd != keyWatcher->vatRateBox_.Handle()) {
            // The rate box's own releases come from the box itself, after it has handled them.
            keyWatcher->window_.Binding().KeyReleasedElsewhere(key, false);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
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
            if (lParam == 0 && HIWORD(wParam) == 0) {
                if (LOWORD(wParam) == kExit1) Dispatch([this] { Exit1Click(); });
                if (LOWORD(wParam) == kAbout1) Dispatch([this] { About1Click(); });
            }
            return 0;
        case WM_TIMER:
            if (wParam == rateSaveTimer_.Id()) {
                window_.RateSaveTimeElapsed();
                return 0;
            }
            break;
        case kEnterFirstBox:
            // Unless a click has put the focus in a box already.
            if (GetActiveWindow() == Handle() && !IsChild(Handle(), GetFocus())) {
                SetFocus(exVatPriceBox_.Handle());
                SendMessageW(exVatPriceBox_.Handle(), EM_SETSEL, 0, -1);
            }
            return 0;
        case WM_ACTIVATE:
            Activated(LOWORD(wParam) != WA_INACTIVE);
            return 0;
        case WM_ACTIVATEAPP:
            // The keys held now are let go in another program.
            if (wParam == FALSE) window_.Binding().KeyboardLost();
            break;
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED) {
                clientWidth_ = MulDiv(LOWORD(lParam), USER_DEFAULT_SCREEN_DPI,
                                      static_cast<int>(scale_.dpi));
                Layout();
                InvalidateRect(Handle(), nullptr, TRUE);
            }
            return 0;
        case WM_GETMINMAXINFO: {
            // The designed size is the least the window takes.
            RECT frame{0, 0, scale_(kDesign.bounds.width), scale_(kDesign.bounds.height)};
            AdjustWindowRectExForDpi(&frame, kStyle, TRUE, 0, scale_.dpi);
            auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
            limits->ptMinTrackSize = {frame.right - frame.left, frame.bottom - frame.top};
            return 0;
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
            if (lParam != 0 && std::wstring_view(reinterpret_cast<const wchar_t*>(lParam)) == L"intl") {
                Dispatch([this] { ReadDecimalSeparator(); });
            }
            break;
        case WM_DPICHANGED: {
            scale_ = {HIWORD(wParam)};
            Layout();
            TakeSuggestedRect(lParam);
            return 0;
        }
        default:
            break;
    }
    return Form::HandleMessage(message, wParam, lParam);
}

}  // namespace corvalin
