#pragma once

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include "Controls_win.h"
#include "Designs.h"
#include "Form_win.h"
#include "MainWindow.h"

namespace corvalin {

// The About box: the program's logo, title and version line, the maker's notice and contact
// lines. Modeless; closing it (its close button or Escape) hides it until the About command shows
// it again.
class TAboutForm : public Form, public AboutView {
  public:
    explicit TAboutForm(HWND owner);
    ~TAboutForm() override;

    // Shows the box; a box shown already is neither raised nor activated.
    void Show() override;
    void SetProgramCaption(const std::string& caption) override;
    void SetVersionCaption(const std::string& caption) override;
    void FormPaint(HDC canvas);

    // Escape and Enter, pressed anywhere in the box, close it, as its default button Close does;
    // Tab moves between Close and the note. True when the message has been handled.
    bool PreTranslate(MSG& message);

  protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    struct Label {
        StaticCtrl control;
        const design::Control* designed = nullptr;
        bool spread = false;  // spans the centred width, not its text's
    };
    // The box and its controls are made when it is first shown.
    void CreateBox();
    void CreateControls();
    void Layout();
    void FitToText(Label& label);
    void Spread(Label& label);
    void SetCaption(Label& label, const std::string& caption);
    void PaintLogo(HDC canvas, const design::Control& image);
    // How wide a control must be for its text in the language in use, in designed pixels; and
    // where it stands in the box grown to the widest (AboutBox.h).
    int NeededWidth(const design::Control& designed);
    design::Bounds Placed(const design::Control& designed);
    // Centred over the owner, as it is each time it opens.
    void PlaceOverOwner();

    HWND owner_;
    Scale scale_;
    int clientWidth_ = design::kAboutForm.bounds.width;
    FontSet fonts_;
    HBRUSH background_ = nullptr;
    std::vector<std::unique_ptr<Label>> labels_;
    Label* programLabel_ = nullptr;
    Label* versionLabel_ = nullptr;
    EditCtrl memo_;
    ButtonCtrl close_;
    const design::Control* memoDesign_ = nullptr;
    HBITMAP logo_ = nullptr;
    HBITMAP logo2x_ = nullptr;
};

}  // namespace corvalin
