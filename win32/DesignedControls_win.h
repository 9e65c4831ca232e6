#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include <windows.h>

#include "Controls_win.h"
#include "Designs.h"

namespace corvalin {

// A window's controls as its design has them: labels, edit boxes and drop-downs, each made where
// it stands at the window's width and in its font at the window's scale, and laid out again when
// the width or the scale changes. Every box takes the focus, and a single-line box marks the
// edges where its figure is cut.
class DesignedControls {
  public:
    // Where a control stands in a client area `clientWidth` designed pixels wide.
    using Placement = std::function<design::Bounds(const design::Control&, int clientWidth)>;
    DesignedControls(const design::Form& form, Placement placement);

    // The scale and width the controls are made for.
    void Resize(Scale scale, int clientWidth);
    // Makes the control `designed` in `parent`, showing `text`. Tab visits the controls in the
    // order they are made.
    void Make(HWND parent, const design::Control& designed, std::wstring_view text);
    // A control made, by its designed name; std::logic_error when none of that kind is.
    EditCtrl& Edit(std::string_view name) const;
    DropDownCtrl& DropDown(std::string_view name) const;
    // The control's font at the current scale.
    HFONT FontOf(const design::Control& designed);

    // Lays the controls out at `scale` for a client area `clientWidth` designed pixels wide; false,
    // with nothing moved, where they stand so already (showing the window sends the size it has).
    bool LayOut(Scale scale, int clientWidth);

  private:
    design::Bounds Placed(const design::Control& designed) const;
    Control& Find(std::string_view name, design::Kind kind) const;

    struct Made {
        std::unique_ptr<Control> control;
        const design::Control* designed;
    };
    const design::Form& form_;
    Placement placement_;
    FontSet fonts_;
    Scale scale_;
    int clientWidth_ = 0;
    std::vector<Made> made_;
};

}  // namespace corvalin
