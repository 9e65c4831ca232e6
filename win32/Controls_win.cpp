#include "Controls_win.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "AccessibleName_win.h"
#include "SystemColours_win.h"
#include "Text_win.h"

namespace corvalin {

namespace {

// The wrapper of each control made here, by its window. A parent looks its controls' wrappers up
// at their notifications, some at every paint, where a window property would cost a round trip to
// the wine server each time. Windows are made and used on one thread only.
std::unordered_map<HWND, Control*>& Wrappers() {
    static std::unordered_map<HWND, Control*> wrappers;
    return wrappers;
}

// A child window takes its identifier where a top-level window takes its menu.
HMENU ChildId(int id) {
    return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
}

}  // namespace

RECT Scale::operator()(const design::Bounds& b) const {
    const int left = (*this)(b.left);
    const int top = (*this)(b.top);
    // The far edges are scaled, not the sizes, so that neighbours that meet at 96 dpi still meet.
    return {left, top, (*this)(b.left + b.width), (*this)(b.top + b.height)};
}

int Scale::DesignedAtLeast(int pixels) const {
    const auto perInch = static_cast<int>(dpi);
    // Edges that scale to whole pixels are exact; others are rounded, each by up to half a pixel.
    const int wanted = perInch % USER_DEFAULT_SCREEN_DPI == 0 ? pixels : pixels + 1;
    return (wanted * USER_DEFAULT_SCREEN_DPI + perInch - 1) / perInch;
}

COLORREF ColourRef(const design::Colour& colour) {
    return RGB(colour.red, colour.green, colour.blue);
}

namespace {

// A device context for measuring text, made once: the screen's own costs a round trip to the wine
// server each time it is taken and given back, and a start measures a dozen texts.
HDC MeasuringContext() {
    static const HDC context = CreateCompatibleDC(nullptr);
    return context;
}

}  // namespace

SIZE TextExtent(HFONT font, std::wstring_view text) {
    const HDC dc = MeasuringContext();
    const HGDIOBJ before = SelectObject(dc, font);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, before);
    return extent;
}

// --- FontSet -------------------------------------------------------------------------------------

FontSet::~FontSet() {
    Release();
}

void FontSet::Release() {
    for (const auto& [key, font] : fonts_) DeleteObject(font);
    fonts_.clear();
}

void FontSet::Rescale(Scale scale) {
    if (scale.dpi == scale_.dpi) return;
    Release();
    scale_ = scale;
}

HFONT FontSet::Get(const design::Font& font, const design::Font& windowFont) {
    const design::Font& chosen = font.pixelHeight == 0 ? windowFont : font;
    const auto key = std::make_tuple(std::string(chosen.family), chosen.pixelHeight, chosen.bold);
    if (const auto found = fonts_.find(key); found != fonts_.end()) return found->second;
    // A negative height asks for the character height, as the design gives it.
    const HFONT made =
        CreateFontW(-scale_(chosen.pixelHeight), 0, 0, 0, chosen.bold ? FW_BOLD : FW_NORMAL, FALSE,
                    FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, Wide(chosen.family).c_str());
    fonts_.emplace(key, made);
    return made;
}

// --- Control -------------------------------------------------------------------------------------

Control::~Control() {
    if (const auto found = Wrappers().find(handle_);
        found != Wrappers().end() && found->second == this) {
        Wrappers().erase(found);
    }
    if (brush_ != nullptr) DeleteObject(brush_);
}

Control* Control::FromHandle(HWND handle) {
    const auto found = Wrappers().find(handle);
    return found == Wrappers().end() ? nullptr : found->second;
}

void Control::Adopt(HWND handle) {
    handle_ = handle;
    Wrappers()[handle_] = this;
    if (background) brush_ = CreateSolidBrush(ColourRef(*background));
}

void Control::Watch() {
    SetWindowSubclass(handle_, Watched, 1, reinterpret_cast<DWORD_PTR>(this));
}

bool Control::Saw(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message != WM_GETOBJECT || accessibleName.empty()) return false;
    // Before the system answers this very query.
    if (!std::exchange(named_, true)) NameForScreenReaders(handle_, accessibleName);
    result = ShownWithName(window, wParam, lParam, accessibleName);
    return result != 0;
}

LRESULT CALLBACK Control::Watched(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR data) {
    LRESULT answer = 0;
    if (reinterpret_cast<Control*>(data)->Saw(window, message, wParam, lParam, answer))
        return answer;
    if (message == WM_NCDESTROY) RemoveWindowSubclass(window, Watched, 1);
    return DefSubclassProc(window, message, wParam, lParam);
}

void Control::Place(Scale scale) const {
    const RECT at = scale(bounds);
    SetWindowPos(handle_, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void Control::SetFont(HFONT font) const {
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void Control::SetText(std::wstring_view text) const {
    SetWindowTextW(handle_, std::wstring(text).c_str());
}

HBRUSH Control::ControlColour(HDC dc) {
    // The system's own colours for the control, as if none had been designed.
    if (UsesSystemColours()) return nullptr;
    if (textColour) SetTextColor(dc, ColourRef(*textColour));
    if (brush_ == nullptr) return nullptr;
    SetBkColor(dc, ColourRef(*background));
    return brush_;
}

// --- StaticCtrl ----------------------------------------------------------------------------------

SIZE StaticCtrl::Extent(HFONT font, std::wstring_view text) const {
    if (!accessKey) return TextExtent(font, text);
    // Measured as the label draws it, without the '&'.
    const HDC dc = MeasuringContext();
    const HGDIOBJ before = SelectObject(dc, font);
    RECT extent{};
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &extent, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, before);
    return {extent.right - extent.left, extent.bottom - extent.top};
}

void StaticCtrl::Create(HWND parent, std::wstring_view text, Scale scale, HFONT font) {
    const DWORD style =
        WS_CHILD | WS_VISIBLE | (accessKey ? 0 : SS_NOPREFIX) | (centred ? SS_CENTER : SS_LEFT);
    const SIZE extent = Extent(font, text);
    Adopt(CreateWindowExW(0, WC_STATICW, std::wstring(text).c_str(), style, scale(bounds.left),
                          scale(bounds.top), extent.cx, extent.cy, parent, ChildId(id), Instance(),
                          nullptr));
    SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

void StaticCtrl::FitToText(Scale scale) const {
    const SIZE extent = Extent(reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0)),
                               WindowText(Handle()));
    SetWindowPos(Handle(), nullptr, scale(bounds.left), scale(bounds.top), extent.cx, extent.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// --- ButtonCtrl ----------------------------------------------------------------------------------

void ButtonCtrl::Create(HWND parent, std::wstring_view text, Scale scale, HFONT font) {
    const RECT at = scale(bounds);
    const DWORD style =
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    Adopt(CreateWindowExW(0, WC_BUTTONW, std::wstring(text).c_str(), style, at.left, at.top,
                          at.right - at.left, at.bottom - at.top, parent, ChildId(id), Instance(),
                          nullptr));
    SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

void ButtonCtrl::Command(WORD code) {
    if (code == BN_CLICKED && onClick) onClick();
}

// --- TooltipCtrl ---------------------------------------------------------------------------------

void TooltipCtrl::SetTip(HWND tool, const std::wstring& tip) {
    const bool known = std::find(tools_.begin(), tools_.end(), tool) != tools_.end();
    if (!known && tip.empty()) return;
    if (handle_ == nullptr) {
        handle_ =
            CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                            WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, parent_, nullptr, Instance(), nullptr);
    }
    TOOLINFOW info{};
    info.cbSize = sizeof info;
    info.hwnd = parent_;
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    info.lpszText = const_cast<wchar_t*>(tip.c_str());
    if (!known) {
        info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        SendMessageW(handle_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
        tools_.push_back(tool);
        return;
    }
    SendMessageW(handle_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}

// --- BoxCtrl: what the edit box and the drop-down share ------------------------------------------

namespace {

void SetBoxMargins(HWND box) {
    const int margin = Scale{GetDpiForWindow(box)}(kBoxTextMargin);
    SendMessageW(box, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(margin, margin));
}

// Shift+Insert pastes as Ctrl+V does, but an edit control may paste it within its own key
// handling, without the WM_PASTE a paste handler waits for: it is turned into one.
bool IsShiftInsert(UINT message, WPARAM key) {
    return message == WM_KEYDOWN && key == VK_INSERT && GetKeyState(VK_SHIFT) < 0 &&
           GetKeyState(VK_CONTROL) >= 0;
}

// The clipboard's text; none where it holds no text or cannot be opened.
std::optional<std::wstring> ClipboardText(HWND owner) {
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(owner)) return std::nullopt;
    std::wstring text;
    if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* locked = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = locked;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

}  // namespace

std::string BoxCtrl::Text() const {
    return Narrow(WindowText(field_));
}

BoxView::Selection BoxCtrl::Selected() const {
    const std::wstring text = WindowText(field_);
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(field_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    start = std::min<DWORD>(start, static_cast<DWORD>(text.size()));
    end = std::min<DWORD>(std::max(start, end), static_cast<DWORD>(text.size()));
    // The box counts UTF-16 units; the binding, bytes of UTF-8.
    return {Narrow(std::wstring_view(text).substr(0, start)).size(),
            Narrow(std::wstring_view(text).substr(0, end)).size()};
}

bool BoxCtrl::Typing() const {
    return GetFocus() == field_ && !readOnly;
}

void BoxCtrl::ShowText(const std::string& text, std::size_t cursor) {
    const std::wstring shown = Wide(text);
    writing_ = true;
    SetWindowTextW(Handle(), shown.c_str());
    writing_ = false;
    PutCursor(text, cursor);
    UpdateTip();
}

void BoxCtrl::ShowEdited(const std::string& text, std::size_t cursor) {
    const std::wstring shown = Wide(text);
    // Through the control's own editing, which it can undo: the whole text replaced in one step,
    // so that one Ctrl+Z gives back the text as it was before.
    writing_ = true;
    SendMessageW(field_, EM_SETSEL, 0, -1);
    SendMessageW(field_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(shown.c_str()));
    writing_ = false;
    PutCursor(text, cursor);
    UpdateTip();
}

void BoxCtrl::PutCursor(const std::string& text, std::size_t cursor) const {
    const auto at = static_cast<WPARAM>(Wide(std::string_view(text).substr(0, cursor)).size());
    SendMessageW(field_, EM_SETSEL, at, static_cast<LPARAM>(at));
    SendMessageW(field_, EM_SCROLLCARET, 0, 0);
}

void BoxCtrl::ShowFromStart() {
    // The cursor at the start scrolls the text back to its first character.
    SendMessageW(field_, EM_SETSEL, 0, 0);
    SendMessageW(field_, EM_SCROLLCARET, 0, 0);
}

void BoxCtrl::SelectAll() {
    SendMessageW(field_, EM_SETSEL, 0, -1);
}

void BoxCtrl::Relaid() {
    // A single-line edit answers with the first character it shows.
    if (SendMessageW(field_, EM_GETFIRSTVISIBLELINE, 0, 0) != 0 && !CutEdgesOf(field_).Any()) {
        DWORD start = 0;
        DWORD end = 0;
        SendMessageW(field_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        // The cursor at the start scrolls the text back; the selection, put back, is then in view.
        ShowFromStart();
        SendMessageW(field_, EM_SETSEL, start, static_cast<LPARAM>(end));
        SendMessageW(field_, EM_SCROLLCARET, 0, 0);
    }
    UpdateTip();
}

void BoxCtrl::UpdateTip() const {
    if (tips == nullptr) return;
    const std::wstring text = WindowText(field_);
    tips->SetTip(field_, CutEdgesOf(field_).Any() ? text : std::wstring());
}

void BoxCtrl::Changed() {
    // The box's own write: the binding knows its text already.
    if (writing_) return;
    UpdateTip();
    if (onEdited) onEdited(Text());
}

bool BoxCtrl::Pasted(HWND field, UINT message, WPARAM wParam) {
    if (!onPaste) return false;
    if (IsShiftInsert(message, wParam)) {
        SendMessageW(field, WM_PASTE, 0, 0);
        return true;
    }
    if (message != WM_PASTE) return false;
    const std::optional<std::wstring> arrived = ClipboardText(field);
    if (!arrived) return false;
    onPaste(Narrow(*arrived));
    return true;
}

// --- EditCtrl ------------------------------------------------------------------------------------

void EditCtrl::Create(HWND parent, std::wstring_view text, Scale scale, HFONT font) {
    // Every box takes the focus, a result too, to be read and copied from the keyboard.
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
    if (readOnly) style |= ES_READONLY;
    if (multiLine) style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
    const DWORD exStyle = multiLine ? 0 : WS_EX_CLIENTEDGE;
    const RECT at = scale(bounds);
    Adopt(CreateWindowExW(exStyle, WC_EDITW, std::wstring(text).c_str(), style, at.left, at.top,
                          at.right - at.left, at.bottom - at.top, parent, ChildId(id), Instance(),
                          nullptr));
    AdoptField(Handle());
    SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (!multiLine) SetBoxMargins(Handle());
    SetWindowSubclass(Handle(), Subclass, 0, reinterpret_cast<DWORD_PTR>(this));
}

namespace {

// What a single-line box takes beside its text on each side: its sunken edge, the pixel the edit
// control keeps inside it, and the box's margin.
int EditFrameWidth(Scale scale) {
    return 2 * (GetSystemMetricsForDpi(SM_CXEDGE, scale.dpi) + 1 + scale(kBoxTextMargin));
}

}  // namespace

int EditCtrl::DesignedWidthFor(HFONT font, std::wstring_view text, Scale scale) {
    return scale.DesignedAtLeast(TextExtent(font, text).cx + EditFrameWidth(scale));
}

void EditCtrl::Command(WORD code) {
    if (code == EN_CHANGE) Changed();
    if (code == EN_KILLFOCUS && onKillFocus) onKillFocus();
    if (code == EN_SETFOCUS && onSetFocus) onSetFocus();
}

LRESULT CALLBACK EditCtrl::Subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR, DWORD_PTR data) {
    auto& edit = *reinterpret_cast<EditCtrl*>(data);
    if (LRESULT answer = 0; edit.Saw(window, message, wParam, lParam, answer)) return answer;
    if (edit.Pasted(window, message, wParam)) return 0;
    const LRESULT result = edit.typing.Saw(window, message, wParam, lParam)
                               ? 0
                               : DefSubclassProc(window, message, wParam, lParam);
    // A new font brings the margins the system derives from it, which can be wider than the
    // narrow rate box affords: "17.5" would not fit where the same box of the Qt window shows it.
    if (message == WM_SETFONT && !edit.multiLine) SetBoxMargins(window);
    if (edit.marksCutEdges) edit.marks_.After(window, message, edit.readOnly);
    if (message == WM_SETFOCUS && !edit.showsCaret) HideCaret(window);
    // After the box has handled the release itself, as a handler of the key-up expects.
    if (message == WM_KEYUP && edit.onKeyUp) edit.onKeyUp(wParam);
    if (message == WM_NCDESTROY) RemoveWindowSubclass(window, Subclass, 0);
    return result;
}

// --- DropDownCtrl --------------------------------------------------------------------------------

void DropDownCtrl::Create(HWND parent, std::span<const std::string_view> items,
                          std::wstring_view text, Scale scale, HFONT font) {
    items_ = items;
    const RECT at = scale(bounds);
    Adopt(CreateWindowExW(
        0, WC_COMBOBOXW, L"",
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, at.left,
        at.top, at.right - at.left, at.bottom - at.top, parent, ChildId(id), Instance(), nullptr));
    Watch();
    SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SetWindowTextW(Handle(), std::wstring(text).c_str());
    // The item heights are the list's to set once it is made; they decide the box's height.
    PlaceDropDown(scale);
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    GetComboBoxInfo(Handle(), &info);
    AdoptField(info.hwndItem);
    SetWindowSubclass(Field(), FieldSubclass, 0, reinterpret_cast<DWORD_PTR>(this));
    // The wheel over the box's button reaches the box, not the field.
    SetWindowSubclass(Handle(), BoxSubclass, 2, reinterpret_cast<DWORD_PTR>(this));
    // The field keeps the margins every single-line box keeps.
    SetBoxMargins(Field());
}

void DropDownCtrl::FillList() {
    if (std::exchange(filled_, true)) return;
    // The text stays as it is: adding items changes neither it nor the selection.
    for (const std::string_view item : items_) {
        SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
    }
}

void DropDownCtrl::MarkCurrentItem(std::size_t index) {
    current_ = index;
    // Only an open list shows it: the drop-down's own current item would rewrite the field, and
    // select its text, under the user's typing.
    if (SendMessageW(Handle(), CB_GETDROPPEDSTATE, 0, 0) != FALSE) ShowCurrentItem();
}

void DropDownCtrl::ShowCurrentItem() const {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (!current_ || !filled_ || !GetComboBoxInfo(Handle(), &info)) return;
    SendMessageW(info.hwndList, LB_SETCURSEL, static_cast<WPARAM>(*current_), 0);
}

bool DropDownCtrl::Stepped(UINT message, WPARAM wParam) const {
    const bool arrow = message == WM_KEYDOWN && (wParam == VK_DOWN || wParam == VK_UP) && onStep;
    const bool wheel = message == WM_MOUSEWHEEL && onWheel;
    // An open list takes the keys and the wheel itself; asked only then, as every message of the
    // box and its field passes here.
    if ((!arrow && !wheel) || SendMessageW(Handle(), CB_GETDROPPEDSTATE, 0, 0) != FALSE) {
        return false;
    }
    if (arrow) {
        onStep(wParam == VK_DOWN ? 1 : -1);
        return true;
    }
    const int turned = GET_WHEEL_DELTA_WPARAM(wParam);
    if (turned != 0) onWheel(turned > 0, GetFocus() == Field());
    return true;
}

LRESULT CALLBACK DropDownCtrl::BoxSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR, DWORD_PTR data) {
    const auto& dropDown = *reinterpret_cast<const DropDownCtrl*>(data);
    if (dropDown.Stepped(message, wParam)) return 0;
    if (message == WM_NCDESTROY) RemoveWindowSubclass(window, BoxSubclass, 2);
    return DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CALLBACK DropDownCtrl::FieldSubclass(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto& dropDown = *reinterpret_cast<DropDownCtrl*>(data);
    // The field, which has the keyboard, is the box a screen reader names when it is entered.
    if (LRESULT answer = 0; dropDown.Saw(window, message, wParam, lParam, answer)) return answer;
    if (dropDown.Stepped(message, wParam)) return 0;
    if (dropDown.Pasted(window, message, wParam)) return 0;
    if (dropDown.typing.Saw(window, message, wParam, lParam)) return 0;
    if (message == WM_NCDESTROY) RemoveWindowSubclass(window, FieldSubclass, 0);
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    // The drop-down passes its font on to the field, which then takes margins of the font's own.
    if (message == WM_SETFONT) SetBoxMargins(window);
    return result;
}

void DropDownCtrl::Command(WORD code) {
    if (code == CBN_SETFOCUS) {
        FillList();
        // Entered, the field's whole text is selected, ready to be typed over, as a box entered
        // by Tab is; left, it shows no selection, as a box left shows none (wine's field keeps
        // its selection highlighted while the user works in another box).
        SendMessageW(Field(), EM_SETSEL, 0, -1);
        if (onSetFocus) onSetFocus();
    } else if (code == CBN_KILLFOCUS) {
        SendMessageW(Field(), EM_SETSEL, static_cast<WPARAM>(-1), 0);
        if (onKillFocus) onKillFocus();
    } else if (code == CBN_DROPDOWN) {
        FillList();
        ShowCurrentItem();
    } else if (code == CBN_EDITCHANGE) {
        Changed();
    } else if (code == CBN_SELCHANGE && onItemChosen) {
        // The edit field takes the item's text only after this notification: the item is read
        // from the list.
        const LRESULT chosen = SendMessageW(Handle(), CB_GETCURSEL, 0, 0);
        if (chosen == CB_ERR) return;
        const LRESULT length =
            SendMessageW(Handle(), CB_GETLBTEXTLEN, static_cast<WPARAM>(chosen), 0);
        std::wstring item(static_cast<std::size_t>(length) + 1, L'\0');
        SendMessageW(Handle(), CB_GETLBTEXT, static_cast<WPARAM>(chosen),
                     reinterpret_cast<LPARAM>(item.data()));
        item.resize(static_cast<std::size_t>(length));
        onItemChosen(std::move(item));
    }
}

int DropDownCtrl::DesignedWidthFor(HFONT font, std::wstring_view text, Scale scale) {
    // The field stands one pixel inside the drop-down's sunken edges, beside its button, and
    // keeps a box's margins (the field's own edges are the drop-down's).
    const int beside = 2 * GetSystemMetricsForDpi(SM_CXEDGE, scale.dpi) + 2 +
                       GetSystemMetricsForDpi(SM_CXVSCROLL, scale.dpi) + 2 * scale(kBoxTextMargin);
    return scale.DesignedAtLeast(TextExtent(font, text).cx + beside);
}

namespace {
// The open list shows this many items, each this high in designed pixels.
constexpr int kVisibleListItems = 8;
constexpr int kListItemHeight = 20;
}  // namespace

void DropDownCtrl::PlaceDropDown(Scale scale) const {
    const RECT at = scale(bounds);
    const int boxHeight = at.bottom - at.top;
    // The field's height is the box's less its edges; the window's height includes the list.
    const int edges = 2 * GetSystemMetricsForDpi(SM_CYEDGE, scale.dpi) + 2;
    SendMessageW(Handle(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), boxHeight - edges);
    SendMessageW(Handle(), CB_SETITEMHEIGHT, 0, scale(kListItemHeight));
    const int listHeight = kVisibleListItems * scale(kListItemHeight) + 2;
    SetWindowPos(Handle(), nullptr, at.left, at.top, at.right - at.left, boxHeight + listHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace corvalin
