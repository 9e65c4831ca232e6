#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <windows.h>

#include "BoxBinding.h"
#include "BoxViews_win.h"
#include "Calculator.h"
#include "Controls_win.h"
#include "Designs.h"
#include "MainWindow.h"
#include "TypedKeys_win.h"
#include "WidenedLayout.h"
#include "WindowTimer_win.h"

namespace corvalin {

class TAboutForm;

// The main window: the price, quantity, subtotal, VAT and total boxes in one framed row, the rate
// box below them, and a menu bar with Exit and About. Its boxes are the calculator's boxes; it
// loads the rate when it is created, saves an edited rate when the user leaves the rate box, leaves
// the window or pauses (RateKeeper), and saves it once more when it is destroyed.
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

  private:
    template <class Handler>
    void Dispatch(Handler&& handler);
    void CreateControls();
    // The client width, in designed pixels, at which every box shows an everyday amount whole.
    int OpeningClientWidth();
    // What a key typed into a box types there, and the hint it brings.
    TypedText Typed(Box box, std::wstring_view typed, bool keypadDecimal);
    // A control's bounds at the window's width, in designed pixels, and its font at its scale.
    design::Bounds LaidOut(const design::Control& designed) const;
    HFONT FontOf(const design::Control& designed);
    void Layout();
    void ReadDecimalSeparator();
    void Activated(bool active);
    static LRESULT CALLBACK SeeKeyPress(int code, WPARAM wParam, LPARAM lParam);

    WindowTimer rateSaveTimer_;
    MainWindow window_;
    Scale scale_;
    // The client area's width in designed pixels.
    int clientWidth_ = kDesignedClientWidth;
    // The width and DPI the controls were last laid out for.
    struct LaidOutFor {
        int clientWidth = 0;
        UINT dpi = 0;
        friend bool operator==(const LaidOutFor&, const LaidOutFor&) = default;
    };
    LaidOutFor laidOut_;
    FontSet fonts_;
    TooltipCtrl tips_;
    HintBalloon hints_;
    HBRUSH background_ = nullptr;
    std::array<std::unique_ptr<StaticCtrl>, 9> labels_;
    EditCtrl exVatPriceBox_, subTotalBox_, vatBox_, totalPriceBox_, vatRateBox_;
    DropDownCtrl qtyCombo_;
    std::array<std::unique_ptr<EditBoxView>, kBoxCount> views_;
    // Every control with its design, for laying them out at the window's DPI.
    std::vector<std::pair<Control*, const design::Control*>> placed_;
    TAboutForm* aboutForm_ = nullptr;
    HWND focused_ = nullptr;
    bool activatedBefore_ = false;
    bool saved_ = false;
    HHOOK keyPresses_ = nullptr;
};

}  // namespace corvalin
