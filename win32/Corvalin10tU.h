#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <windows.h>

#include "BoxControls.h"
#include "Controls_win.h"
#include "DesignedControls_win.h"
#include "Form_win.h"
#include "MainWindow.h"
#include "WindowTimer_win.h"

namespace corvalin {

class TAboutForm;

// The main window: the price, quantity, subtotal, VAT and total boxes in one framed row, the rate
// box below them, and a menu bar with Exit and About: the Win32 face of the window's logic
// (MainWindow), to which it forwards its events.
class TMainForm : public Form {
  public:
    // Every failure of the window's handlers goes to `report`, where the handler was entered.
    explicit TMainForm(Report report);
    ~TMainForm() override;

    void SetAboutForm(TAboutForm& aboutForm) { aboutForm_ = &aboutForm; }
    void Show();

    const std::string& Title() const noexcept { return window_.Title(); }
    const std::string& VersionText() const noexcept { return window_.VersionText(); }

    // The window's events; each runs guarded, its failure reported.
    void FormCreate();
    void FormDestroy();
    void FormPaint(HDC canvas);
    void Exit1Click();
    void About1Click();

    // A message on its way from the queue: the keyboard's moves between the boxes (Tab) are taken
    // here. True when the message has been handled.
    bool PreTranslate(MSG& message);

  protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void FirstControlEntered() override;

  private:
    template <class Handler>
    void Dispatch(Handler&& handler);
    // The client width, in designed pixels, at which every box shows an everyday amount whole.
    int OpeningClientWidth();
    // How wide a label's text is in its font, in designed pixels.
    int LabelTextWidth(const design::Control& label);
    void CreateControls();
    // The frame of the least client size (MainWindow::LeastClientSize, leastClientWidth_) at the
    // window's scale.
    SIZE LeastFrameSize() const;
    // The menu bar of the design's menus, each command numbered by its place in Commands().
    static HMENU MakeMenu();
    static std::span<const design::MenuItem* const> Commands();
    // Runs the command of that name in the design.
    void Command(std::string_view name);
    // The controls laid out for a client area `clientWidth` designed pixels wide at `scale`.
    void LayOut(Scale scale, int clientWidth);

    WindowTimer rateSaveTimer_;
    MainWindow window_;
    Scale scale_;
    // The client area's width in designed pixels.
    int clientWidth_ = 0;
    // The least client width, in designed pixels: the designed one, or what the labels' texts need
    // in the language in use.
    int leastClientWidth_ = 0;
    HBRUSH background_ = nullptr;
    DesignedControls controls_;
    std::unique_ptr<BoxControls> boxes_;
    TAboutForm* aboutForm_ = nullptr;
    bool saved_ = false;
    // Whether Alt, held now or last, has been held with no other key.
    bool altAlone_ = false;
};

}  // namespace corvalin
