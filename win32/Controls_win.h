#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <windows.h>

#include "BoxBinding.h"
#include "CutMarks_win.h"
#include "Designs.h"
#include "TypedKeys_win.h"

// A thin layer over the Win32 controls: one wrapper per kind of control. A wrapper's fields are set
// before Create(); its events are std::function members. Windows sends a control's notifications
// (WM_COMMAND, WM_CTLCOLOR...) to its parent; the parent passes them back here (Form::Route in
// Form_win.h), so each wrapper handles its own. The window itself is Form_win.h's; the marks of a
// cut figure, CutMarks_win.h's.
namespace corvalin {

// --- Helpers -------------------------------------------------------------------------------------

// The designs are laid out at 96 pixels per inch; a window shows them at its own DPI.
struct Scale {
    UINT dpi = USER_DEFAULT_SCREEN_DPI;
    int operator()(int designed) const { return MulDiv(designed, static_cast<int>(dpi), 96); }
    RECT operator()(const design::Bounds& bounds) const;
    // The least designed width whose scaled far edge lies at least `pixels` from its scaled near
    // edge, wherever the two are rounded.
    int DesignedAtLeast(int pixels) const;
};

COLORREF ColourRef(const design::Colour& colour);

// The size of `text` in `font`, in pixels.
SIZE TextExtent(HFONT font, std::wstring_view text);

// The program's module, whose resources and window classes these are.
inline HINSTANCE Instance() {
    return GetModuleHandleW(nullptr);
}

// Each control's identifier is its place in its window's design, so that another process (a
// test's probe) finds a box by its designed name.
inline constexpr int kFirstControlId = 1000;
inline int DesignedId(const design::Form& form, const design::Control& control) {
    return kFirstControlId + static_cast<int>(&control - form.controls.data());
}

// --- Fonts ---------------------------------------------------------------------------------------

// The fonts of one window at its DPI, made when first asked for and released with the set.
class FontSet {
  public:
    FontSet() = default;
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;
    ~FontSet();

    // `font`, or the window's own font when `font` names none.
    HFONT Get(const design::Font& font, const design::Font& windowFont);
    // Every font made so far is released at the next Get after this (the old ones stay valid
    // until the controls have been given the new ones).
    void Rescale(Scale scale);

  private:
    void Release();
    Scale scale_;
    std::map<std::tuple<std::string, int, bool>, HFONT> fonts_;
};

// --- The control base ----------------------------------------------------------------------------

class Control {
  public:
    Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control();

    HWND Handle() const noexcept { return handle_; }
    // The wrapper of a control made here, or nullptr.
    static Control* FromHandle(HWND handle);

    // Set before Create(). Each control is made at its bounds at the given scale, in its font:
    // made there, it needs no second placing before the window is first shown.
    design::Bounds bounds;
    std::optional<design::Colour> textColour;
    std::optional<design::Colour> background;
    // The control's identifier among its window's children: another process finds it by this.
    int id = 0;

    void Place(Scale scale) const;
    void SetFont(HFONT font) const;
    void SetText(std::wstring_view text) const;

    // The name a screen reader reads for the control, where its text or its label is not that
    // name. Given to the system the first time a screen reader (or any accessibility client) asks
    // for the control: most starts never pay for it.
    std::wstring accessibleName;

    // Notifications that Windows sends to the parent.
    virtual void Command(WORD /*code*/) {}
    virtual HBRUSH ControlColour(HDC dc);

  protected:
    void Adopt(HWND handle);
    // Passes every message the control gets to Saw(), for a control without a subclass of its own
    // that does so.
    void Watch();
    // Called by the control's window procedure with every message it gets, before the control
    // handles it; true, with the answer in `result`, when the message has been answered here.
    // `window` is the control or a part of it (a drop-down's edit field).
    bool Saw(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

  private:
    static LRESULT CALLBACK Watched(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    HWND handle_ = nullptr;
    HBRUSH brush_ = nullptr;
    bool named_ = false;
};

// --- Label ---------------------------------------------------------------------------------------

// A static label; it paints its own background.
class StaticCtrl : public Control {
  public:
    bool centred = false;
    // The text marks an access key with '&': the '&' is not shown, the key is underlined as
    // Windows underlines access keys (once the keyboard is used), and pressing it with Alt moves
    // to the box the label stands before (the next tab stop).
    bool accessKey = false;
    // Made at the size of its text.
    void Create(HWND parent, std::wstring_view text, Scale scale, HFONT font);
    // Takes the size of its text at its font, keeping its left and top edges.
    void FitToText(Scale scale) const;

  private:
    SIZE Extent(HFONT font, std::wstring_view text) const;
};

// A push button; the default one is what Enter presses in its window.
class ButtonCtrl : public Control {
  public:
    bool isDefault = false;
    std::function<void()> onClick;
    void Create(HWND parent, std::wstring_view text, Scale scale, HFONT font);
    void Command(WORD code) override;
};

// --- Tooltip -------------------------------------------------------------------------------------

// The tooltips of one window's controls. Most starts never need one: the tooltip window is made,
// and a control made a tool, only when a control first has a tip to show.
class TooltipCtrl {
  public:
    // The window whose controls the tips are for.
    void SetParent(HWND parent) { parent_ = parent; }
    // Shows `tip` over `tool` while the pointer rests there; an empty tip shows nothing.
    void SetTip(HWND tool, const std::wstring& tip);

  private:
    HWND parent_ = nullptr;
    HWND handle_ = nullptr;
    std::vector<HWND> tools_;
};

// --- Boxes: the edit box and the drop-down -------------------------------------------------------

// A box of the calculator as a control shows it: the shell's view of it (BoxView), its user's
// edits, pastes, typed keys and moves of the focus, and the tooltip of a figure it cuts. The text
// is written through the control itself (the edit box, or the drop-down that holds the field) and
// read from its edit field, which has the keyboard. The box's own writes of the binding's texts are
// not its user's edits: they raise no event.
class BoxCtrl : public Control, public BoxView {
  public:
    bool readOnly = false;
    std::function<void(std::string text)> onEdited;  // the user changed the text
    std::function<void()> onKillFocus;               // the box lost the focus
    std::function<void()> onSetFocus;                // the box took the focus
    // A paste (Ctrl+V, Shift+Insert, the context menu) of the clipboard's text, which the box then
    // does not paste itself.
    std::function<void(std::string arrived)> onPaste;
    // The characters typed, before the box takes them.
    KeyFilter typing;
    // Where the box shows its whole text while it is too narrow to show all of it; nowhere if none.
    TooltipCtrl* tips = nullptr;

    // The edit field, which has the keyboard focus and the text.
    HWND Field() const noexcept { return field_; }

    std::string Text() const override;
    Selection Selected() const override;
    bool Typing() const override;
    void ShowText(const std::string& text, std::size_t cursor) override;
    void ShowEdited(const std::string& text, std::size_t cursor) override;
    void ShowFromStart() override;
    void SelectAll() override;

    // After the box has been laid out anew: a text that fits now is shown from its first
    // character, and only a cut one has a tooltip. The edit control keeps the scroll it had while
    // narrower, which would leave a figure that fits cut at its start, with no tooltip since it
    // fits.
    void Relaid();

  protected:
    void AdoptField(HWND field) { field_ = field; }
    // The control's notification that the field's text has changed.
    void Changed();
    // From the field's subclass procedure, before the field handles `message`: true when it was
    // a paste, taken here (the message's answer is 0).
    bool Pasted(HWND field, UINT message, WPARAM wParam);

  private:
    void UpdateTip() const;
    // The cursor before the byte `cursor` of `text`, the text the box shows, and in view.
    void PutCursor(const std::string& text, std::size_t cursor) const;
    HWND field_ = nullptr;
    // While the box writes its own text, whose notifications are not the user's.
    bool writing_ = false;
};

// A single-line edit box, or a multi-line one (a memo, which shows no calculator's box).
class EditCtrl : public BoxCtrl {
  public:
    bool multiLine = false;
    // A single-line box whose text does not fit marks the edges where the text is cut
    // (CutMarks_win.h).
    bool marksCutEdges = false;
    // A note to read and copy shows no caret that could be taken for a place to type.
    bool showsCaret = true;
    std::function<void(WPARAM key)> onKeyUp;  // a key released in the box

    void Create(HWND parent, std::wstring_view text, Scale scale, HFONT font);
    void Command(WORD code) override;
    // The width, in designed pixels, of a single-line box that shows `text` whole in `font` at
    // `scale`: the text, its margins and the box's frame.
    static int DesignedWidthFor(HFONT font, std::wstring_view text, Scale scale);

  private:
    static LRESULT CALLBACK Subclass(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    CutMarks marks_;
};

// An editable drop-down list (CBS_DROPDOWN), whose edit field is the box.
class DropDownCtrl : public BoxCtrl, public QtyListView {
  public:
    std::function<void(std::wstring item)> onItemChosen;  // a list item was chosen
    // Up (-1) or Down (1) without Alt while the list is closed: the binding steps, not the
    // drop-down (BoxBinding::StepQty).
    std::function<void(int step)> onStep;
    // The wheel over the box or its field, turned away from the user or towards, and whether the
    // box has the keyboard (BoxBinding::QtyWheel).
    std::function<void(bool away, bool focused)> onWheel;

    // Its list is filled when the box first takes the focus or drops its list: the keys and the
    // mouse reach the list only after one of these, and most starts need no list at all.
    void Create(HWND parent, std::span<const std::string_view> items, std::wstring_view text,
                Scale scale, HFONT font);
    void Command(WORD code) override;
    // Scales the box, its list and its item heights.
    void PlaceDropDown(Scale scale) const;
    // The item the list opens at; the field's text is left alone, as the item's is the same.
    void MarkCurrentItem(std::size_t index) override;
    // As EditCtrl's: the width of a drop-down whose field shows `text` whole.
    static int DesignedWidthFor(HFONT font, std::wstring_view text, Scale scale);

  private:
    void FillList();
    // The list's highlight on the current item, once the list is there.
    void ShowCurrentItem() const;
    // Whether `message` to the box or its field was a step or a turn of the wheel, taken here.
    bool Stepped(UINT message, WPARAM wParam) const;
    static LRESULT CALLBACK FieldSubclass(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    static LRESULT CALLBACK BoxSubclass(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    std::span<const std::string_view> items_;
    bool filled_ = false;
    std::optional<std::size_t> current_;
};

}  // namespace corvalin
