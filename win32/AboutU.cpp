/*
 * Builds and runs the About box from the design kAboutForm. The first Show creates the window,
 * measures the translated texts, widens the box to fit them and makes the controls; later calls
 * show the same window again, as closing it just hides it. The caption setters act on labels that
 * exist, so they take effect once that first Show has run. A changed caption fits its label to the
 * new text, and the next paint spreads the label across the centred width again. A change of DPI
 * replaces scale_, from which fonts and positions are worked out.
 */
#include "AboutU.h"

#include <algorithm>
#include <stdexcept>

#include "AboutBox.h"
#include "Catalogue.h"
#include "SystemColours_win.h"
#include "Text_win.h"

namespace corvalin {

namespace {

constexpr wchar_t kClassName[] = L"TAboutForm";
// A fixed dialog frame: a title and a close button, nothing to resize, minimise or maximise it.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME;

const design::Form& kDesign = design::kAboutForm;

// What a button's and a note's frames and margins take beside their text, in designed pixels.
constexpr int kButtonMargins = 2 * 6;
constexpr int kNoteMargins = 2 * 6;

// The logo, 32 bits a pixel with its transparency, as AlphaBlend wants it: premultiplied.
HBITMAP LoadLogo(const wchar_t* name) {
    // LR_CREATEDIBSECTION keeps the pixels within reach through bmBits, in the picture's own
    // format. The caller owns the bitmap.
    const auto bitmap = static_cast<HBITMAP>(
        LoadImageW(GetModuleHandleW(nullptr), name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    DIBSECTION section{};
    // GetObjectW fills a whole DIBSECTION only for a DIB section. A bitmap of another depth has no
    // alpha byte to multiply by and is returned as it was loaded; a failed load returns null.
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof section, &section) != sizeof section ||
        section.dsBm.bmBitsPixel != 32 || section.dsBm.bmBits == nullptr) {
        return bitmap;
    }
    auto* pixel = static_cast<BYTE*>(section.dsBm.bmBits);
    const auto count = static_cast<std::size_t>(section.dsBm.bmWidth) *
                       static_cast<std::size_t>(std::abs(section.dsBm.bmHeight));
    for (std::size_t i = 0; i < count; ++i, pixel += 4) {
        for (int channel = 0; channel < 3; ++channel) {
            // The fourth byte is the alpha and stays as it is: a channel of 200 at alpha 128
            // becomes 200 * 128 / 255 = 100.
            pixel[channel] = static_cast<BYTE>(pixel[channel] * pixel[3] / 255);
        }
    }
    return bitmap;
}

}  // namespace

TAboutForm::TAboutForm(HWND owner) : owner_(owner) {}

// The order matters: the DPI is asked of an existing window, the fonts follow from the scale, the
// texts are measured in those fonts, and Placed needs clientWidth_ before a control is created.
void TAboutForm::CreateBox() {
    background_ =
        CreateSolidBrush(ColourRef(kDesign.background.value_or(design::Colour{192, 192, 192})));
    Register(kClassName, background_);
    const std::wstring caption = Wide(Translated(kDesign.name, kDesign.caption));
    CreateForm(kClassName, caption.c_str(), kStyle, kExStyle, nullptr);
    // For a window without WS_CHILD this sets the owner, not a parent: the box stays above its
    // owner and is hidden while that is minimised.
    SetWindowLongPtrW(Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner_));
    scale_ = {GetDpiForWindow(Handle())};
    fonts_.Rescale(scale_);
    // As wide as its widest text needs, in the language in use.
    clientWidth_ = AboutClientWidth([this](const design::Control& c) { return NeededWidth(c); });
    design::Bounds bounds = kDesign.bounds;
    bounds.width = clientWidth_;
    PlaceInWorkArea(bounds, scale_, {kStyle, kExStyle, false});
    CreateControls();
    logo_ = LoadLogo(L"LOGO");
    logo2x_ = LoadLogo(L"LOGO2X");
}

TAboutForm::~TAboutForm() {
    if (Handle() != nullptr) DestroyWindow(Handle());
    if (logo_ != nullptr) DeleteObject(logo_);
    if (logo2x_ != nullptr) DeleteObject(logo2x_);
    DeleteObject(background_);
}

int TAboutForm::NeededWidth(const design::Control& designed) {
    if (designed.text.empty()) return designed.bounds.width;
    const std::wstring text = Wide(Translated(kDesign.name, designed.text));
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ before = SelectObject(dc, fonts_.Get(designed.font, kDesign.font));
    int widest = 0;
    // The note's widest line, another control's one line.
    for (std::size_t start = 0; start <= text.size();) {
        // A text of 5 characters with its break at index 2 is measured from 0 to 2, then from 3 to
        // 5; start becomes 6 and the loop ends.
        std::size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        RECT extent{};
        // A button's ampersand marks its access key and takes no width, so DT_NOPREFIX is left off
        // there; for other controls it is measured as a character.
        DrawTextW(dc, text.c_str() + start, static_cast<int>(end - start), &extent,
                  DT_CALCRECT | DT_SINGLELINE |
                      (designed.kind == design::Kind::Button ? 0u : UINT{DT_NOPREFIX}));
        widest = std::max(widest, static_cast<int>(extent.right - extent.left));
        start = end + 1;
    }
    SelectObject(dc, before);
    DeleteDC(dc);
    const int margins = designed.kind == design::Kind::Button ? kButtonMargins
                        : designed.kind == design::Kind::Memo ? kNoteMargins
                                                              : 0;
    // The text was measured in device pixels but the margins are designed ones, so the conversion
    // comes before the sum.
    return scale_.DesignedAtLeast(widest) + margins;
}

design::Bounds TAboutForm::Placed(const design::Control& designed) {
    const Rect at = AboutLaidOut(designed, NeededWidth(designed), clientWidth_);
    return {at.x, at.y, at.width, at.height};
}

void TAboutForm::CreateControls() {
    for (const design::Control& designed : kDesign.controls) {
        if (designed.kind == design::Kind::Memo) {
            memoDesign_ = &designed;
            memo_.bounds = Placed(designed);
            memo_.multiLine = true;
            memo_.readOnly = designed.readOnly;
            memo_.showsCaret = false;
            memo_.background = designed.base;
            memo_.id = DesignedId(kDesign, designed);
            std::wstring text;
            for (const wchar_t c : Wide(Translated(kDesign.name, designed.text))) {
                // A multi-line edit control starts a new line at a carriage return and line feed
                // together, not at a line feed alone.
                if (c == L'\n') text += L'\r';
                text += c;
            }
            memo_.Create(Handle(), text, scale_, fonts_.Get(designed.font, kDesign.font));
        } else if (designed.kind == design::Kind::Button) {
            close_.bounds = Placed(designed);
            close_.isDefault = true;
            close_.id = DesignedId(kDesign, designed);
            close_.onClick = [this] { ShowWindow(Handle(), SW_HIDE); };
            close_.Create(Handle(), Wide(Translated(kDesign.name, designed.text)), scale_,
                          fonts_.Get(designed.font, kDesign.font));
        } else if (designed.kind == design::Kind::Label && !designed.text.empty()) {
            // Held by pointer, so that programLabel_ and versionLabel_ stay valid while labels_
            // grows.
            auto label = std::make_unique<Label>();
            label->designed = &designed;
            label->control.bounds = Placed(designed);
            label->control.centred = designed.centred;
            label->control.textColour = designed.textColour;
            label->control.background = kDesign.background;
            label->control.id = DesignedId(kDesign, designed);
            label->control.Create(Handle(), Wide(Translated(kDesign.name, designed.text)), scale_,
                                  fonts_.Get(designed.font, kDesign.font));
            if (designed.name == kProgramLabel) programLabel_ = label.get();
            if (designed.name == kVersionLabel) versionLabel_ = label.get();
            labels_.push_back(std::move(label));
        }
    }
    // FormPaint, Layout and Show use these without asking again, so a design that lacks one ends
    // here.
    if (programLabel_ == nullptr || versionLabel_ == nullptr || memoDesign_ == nullptr ||
        close_.Handle() == nullptr) {
        throw std::logic_error("The About box's design lacks its title, version, note or Close");
    }
}

void TAboutForm::Layout() {
    fonts_.Rescale(scale_);
    for (const auto& label : labels_) {
        label->control.SetFont(fonts_.Get(label->designed->font, kDesign.font));
        if (label->spread) {
            // Spread returns at once for a label marked as spread, so the mark is cleared to make
            // it run again.
            label->spread = false;
            Spread(*label);
        } else {
            FitToText(*label);
        }
    }
    memo_.SetFont(fonts_.Get(memoDesign_->font, kDesign.font));
    memo_.Place(scale_);
    close_.SetFont(fonts_.Get(design::Font{}, kDesign.font));
    close_.Place(scale_);
}

void TAboutForm::FitToText(Label& label) {
    label.control.FitToText(scale_);
    label.spread = false;
}

void TAboutForm::Spread(Label& label) {
    if (label.spread) return;
    RECT client{};
    GetClientRect(Handle(), &client);
    RECT at{};
    GetWindowRect(label.control.Handle(), &at);
    // CentredLabelLeft is given the client width in designed pixels: 750 device pixels at 120 DPI
    // are 750 * 96 / 120 = 600.
    const int designedLeft = CentredLabelLeft(
        MulDiv(client.right, USER_DEFAULT_SCREEN_DPI, static_cast<int>(scale_.dpi)));
    const int left = scale_(designedLeft);
    // Centred across its whole width, whatever alignment its design gives it.
    const HWND handle = label.control.Handle();
    // A static control's type is a number in the low style bits, not a set of flags, so the old
    // one is masked out before SS_CENTER goes in.
    SetWindowLongPtrW(handle, GWL_STYLE,
                      (GetWindowLongPtrW(handle, GWL_STYLE) & ~LONG_PTR{SS_TYPEMASK}) | SS_CENTER);
    // The width is the scaled right edge less the scaled left one, so the right edge lands where
    // scaling puts it, with no second rounding. The height stays the control's present one.
    SetWindowPos(handle, nullptr, left, scale_(label.designed->bounds.top),
                 scale_(designedLeft + kCentredLabelWidth) - left, at.bottom - at.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    InvalidateRect(handle, nullptr, TRUE);
    label.spread = true;
}

void TAboutForm::SetCaption(Label& label, const std::string& caption) {
    const std::wstring text = Wide(caption);
    // A label changes its size only when its text changes.
    if (WindowText(label.control.Handle()) == text) return;
    label.control.SetText(text);
    if (Handle() != nullptr) FitToText(label);
    InvalidateRect(Handle(), nullptr, TRUE);
}

void TAboutForm::SetProgramCaption(const std::string& caption) {
    if (programLabel_ != nullptr) SetCaption(*programLabel_, caption);
}

void TAboutForm::SetVersionCaption(const std::string& caption) {
    if (versionLabel_ != nullptr) SetCaption(*versionLabel_, caption);
}

void TAboutForm::Show() {
    // The box, its fonts and its logo are made when it is first shown, not at every start of the
    // program: three of its fonts serve nothing else.
    if (Handle() == nullptr) CreateBox();
    if (IsWindowVisible(Handle())) return;
    // Placed while still hidden, so the box doesn't appear in one place and jump to another.
    PlaceOverOwner();
    ShowWindow(Handle(), SW_SHOW);
    // Each opening starts at Close, as a message box starts at its OK.
    SetFocus(close_.Handle());
}

void TAboutForm::PlaceOverOwner() {
    if (owner_ != nullptr) PlaceCentredOver(Handle(), owner_);
}

void TAboutForm::PaintLogo(HDC canvas, const design::Control& image) {
    const double ratio = static_cast<double>(scale_.dpi) / USER_DEFAULT_SCREEN_DPI;
    // Without the double-size picture the plain one is stretched instead; when that is missing
    // too, no logo is drawn.
    const HBITMAP logo =
        LogoFor(ratio) == LogoPicture::Double && logo2x_ != nullptr ? logo2x_ : logo_;
    if (logo == nullptr) return;
    BITMAP size{};
    GetObjectW(logo, sizeof size, &size);
    const HDC source = CreateCompatibleDC(canvas);
    const HGDIOBJ before = SelectObject(source, logo);
    const RECT at = scale_(Placed(image));
    SetStretchBltMode(canvas, HALFTONE);
    // Each pixel's own alpha decides the mix, and 255 fades it no further. AC_SRC_ALPHA expects
    // colours already multiplied by their alpha, as LoadLogo leaves them in a 32-bit picture.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    GdiAlphaBlend(canvas, at.left, at.top, at.right - at.left, at.bottom - at.top, source, 0, 0,
                  size.bmWidth, size.bmHeight, blend);
    // A bitmap can be selected into one DC at a time, so it is taken out to be free for the next
    // paint.
    SelectObject(source, before);
    DeleteDC(source);
}

void TAboutForm::FormPaint(HDC canvas) {
    // Must follow CreateControls, which sets both pointers. Done at painting, so a label whose
    // caption has changed gets its centred width back before it is seen.
    Spread(*programLabel_);
    Spread(*versionLabel_);
    for (const design::Control& designed : kDesign.controls) {
        if (designed.kind == design::Kind::Rule) {
            const RECT rule = scale_(Placed(designed));
            // At least one pixel high at every scale.
            const RECT band{rule.left, rule.top, rule.right, std::max(rule.bottom, rule.top + 1)};
            if (UsesSystemColours()) {
                FillRect(canvas, &band, LineBrush());
            } else {
                const HBRUSH brush = CreateSolidBrush(
                    ColourRef(designed.background.value_or(design::Colour{0, 0, 0})));
                FillRect(canvas, &band, brush);
                DeleteObject(brush);
            }
        } else if (designed.name == kLogoImage) {
            PaintLogo(canvas, designed);
        }
    }
}

bool TAboutForm::PreTranslate(MSG& message) {
    if (Handle() == nullptr) return false;
    if (message.hwnd != Handle() && !IsChild(Handle(), message.hwnd)) return false;
    // Tested before IsDialogMessageW sees the message, so these keys work whichever control has
    // the focus.
    if (message.message == WM_KEYDOWN &&
        (message.wParam == VK_ESCAPE || message.wParam == VK_RETURN)) {
        ShowWindow(Handle(), SW_HIDE);
        return true;
    }
    // IsDialogMessageW dispatches what it handles itself, so after true the caller must not
    // dispatch the message again.
    return IsDialogMessageW(Handle(), &message) != FALSE;
}

LRESULT TAboutForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            const HDC canvas = BeginPaint(Handle(), &paint);
            FormPaint(canvas);
            EndPaint(Handle(), &paint);
            return 0;
        }
        // Windows' default handling would destroy the window, and the captions set so far with it.
        case WM_CLOSE:
            // Closing hides the box; it lives on until the program ends.
            ShowWindow(Handle(), SW_HIDE);
            return 0;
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
