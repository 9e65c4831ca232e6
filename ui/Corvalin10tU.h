#pragma once

#include <functional>
#include <memory>

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include "BoxControls.h"
#include "ErrorReport_qt.h"
#include "EventTimer_qt.h"
#include "MainWindow.h"

class QPainter;

namespace Ui {
class MainForm;
}

namespace corvalin {

class TAboutForm;

// The main window: the price, quantity, subtotal, VAT and total boxes in one framed row, the rate
// box below them, and a menu bar with Exit and About: the Qt face of the window's logic
// (MainWindow), to which it forwards its events.
class TMainForm : public QMainWindow {
  public:
    // Every failure of the window's handlers goes to `report`, where the handler was entered.
    explicit TMainForm(Report report = ErrorReport);
    ~TMainForm() override;

    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    // The box that the About command shows; it is created after this window.
    void SetAboutForm(TAboutForm& aboutForm);
    // The same, made by `make` when the command is first given: a start that never shows the box
    // does not pay for its design, its fonts and its logo.
    void SetAboutForm(std::function<TAboutForm&()> make);

    QString Title() const { return QString::fromStdString(window_.Title()); }
    QString VersionText() const { return QString::fromStdString(window_.VersionText()); }

    // The window's events; each runs guarded, its failure reported.
    void FormCreate();
    void FormDestroy();
    void FormPaint(QPainter& canvas);
    void Exit1Click();
    void About1Click();

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    template <class Handler>
    void Dispatch(Handler&& handler);
    void LoadDesign();
    // The client width at which every box shows an everyday amount whole and every label its
    // text, as far as the screen allows.
    int OpeningWidth() const;
    // How wide a label's text is in its font and the language in use, in designed pixels.
    int LabelTextWidth(const design::Control& label) const;

    std::unique_ptr<Ui::MainForm> ui_;
    EventTimer rateSaveTimer_;
    MainWindow window_;
    BoxControls boxes_;
    QPointer<TAboutForm> aboutForm_;
    std::function<TAboutForm&()> makeAboutForm_;
};

}  // namespace corvalin
