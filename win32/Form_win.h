#pragma once

#include <windows.h>

#include "Controls_win.h"
#include "Designs.h"
#include "FittedPosition.h"

namespace corvalin {

// Moves `window` centred over `owner` and into the work area of the owner's monitor (CentredOver),
// keeping its size: a report or the About box as it opens.
void PlaceCentredOver(HWND window, HWND owner);

// A top-level window whose messages go to a C++ object: its class registered, its window procedure
// passing the controls' notifications on to their wrappers (Route), the focus kept and moved as in
// a dialog box, its place in the work area (beside another instance's window), and its following
// of DPI changes and of the system's colours in high contrast.
class Form {
  public:
    Form() = default;
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    virtual ~Form();

    HWND Handle() const noexcept { return handle_; }

  protected:
    static void Register(const wchar_t* className, HBRUSH background);
    void CreateForm(const wchar_t* className, const wchar_t* caption, DWORD style, DWORD exStyle,
                    HMENU menu);
    // The window's own handling; falls back to a dialog box's moves between controls
    // (WM_NEXTDLGCTL), which the dialog keys send, and to DefWindowProc.
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The frame a window is made with, which decides its size around the client area.
    struct Frame {
        DWORD style = 0;
        DWORD exStyle = 0;
        bool hasMenu = false;
        // Whether the window steps aside from another window of its class (another instance's)
        // standing where it would open, so that neither hides the other.
        bool besideOthers = false;
    };
    // Gives the window the designed client size at `scale` (its width no more than the work
    // area's), at the designed place or the nearest place where it is whole on its monitor's work
    // area; one that steps aside from others goes down and right of them by twice a caption's
    // height, as far as the work area allows.
    void PlaceInWorkArea(const design::Bounds& designed, Scale scale, const Frame& frame);
    // After WM_DPICHANGED has laid the controls out anew: the window takes the rectangle Windows
    // suggests for the new scale (`lParam`), and is painted again whole.
    void TakeSuggestedRect(LPARAM lParam);
    // The labels' access keys are not underlined until the user presses Alt, as Windows shows
    // them, unless the user has asked to see them always; a message on its way from the queue to
    // the window shows them when it is Alt.
    void HideAccessKeys();
    void SeeAccessKeyUse(const MSG& message);
    // The window keeps its focus as a dialog box does: the control that had it when the window
    // was left has it again when the window is activated again. At the first activation `first`
    // takes it once the window has been painted (under wine giving a control the focus costs as
    // much as a tenth of a start; the keys typed meanwhile wait in the queue behind it), and
    // FirstControlEntered() follows.
    void EnterOnFirstActivation(HWND first) { focused_ = first; }
    // The first control has taken the focus at the first activation.
    virtual void FirstControlEntered() {}

  private:
    void Activated(bool active);
    // Whether another visible window of this one's class has its frame's top left corner within
    // `within` pixels of `at`.
    bool AnotherStandsAt(Point at, int within) const;
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static bool Route(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Follows the system's colours in and out of high contrast (SystemColours_win.h): true when
    // the message has been handled (the background erased in the system's face colour).
    bool FollowColours(UINT message, WPARAM wParam);
    HWND handle_ = nullptr;
    // The control that takes the focus when the window is activated.
    HWND focused_ = nullptr;
    bool activatedBefore_ = false;
};

}  // namespace corvalin
