#pragma once

#include <memory>
#include <string>

#include <QDialog>
#include <QString>

#include "AboutBox.h"
#include "Dispatch.h"
#include "ErrorReport_qt.h"

namespace Ui {
class AboutForm;
}

namespace corvalin {

// The About box: the logo, the program's title, the maker's lines and the version line. Modeless
// and of fixed size; closing it, by its close button or Escape, hides it, and it lives until the
// application ends.
class TAboutForm : public QDialog, public AboutView {
  public:
    explicit TAboutForm(Report report = ErrorReport);
    ~TAboutForm() override;

    TAboutForm(const TAboutForm&) = delete;
    TAboutForm& operator=(const TAboutForm&) = delete;

    // The box as the About command shows it. A box minimised by the window manager comes back;
    // showing a box that is shown already neither raises nor activates it.
    void Show() override;
    // The captions of the title and version lines; a new text sizes the label to it.
    void SetProgramCaption(const std::string& caption) override;
    void SetVersionCaption(const std::string& caption) override;

    // Every paint spreads the title and version lines across the box, centred on it, whatever
    // the length of their texts.
    void FormPaint();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // Widens the box where a text in the language in use is wider than the design left room for.
    void FitToTexts();
    void ShowLogo();

    std::unique_ptr<Ui::AboutForm> ui_;
    Report report_;
    bool labelsFitted_ = false;
};

}  // namespace corvalin
