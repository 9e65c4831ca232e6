#pragma once

#include <memory>
#include <vector>

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include "BoxControls.h"
#include "Calculator.h"
#include "ErrorReport.h"
#include "EventTimer.h"
#include "RateKeeper.h"
#include "WidenedLayout.h"

class QPainter;

namespace Ui {
class MainForm;
}

namespace corvalin {

class TAboutForm;

// The main window: the price, quantity, subtotal, VAT and total boxes in one framed row, the rate
// box below them, and a menu bar with Exit and About. Its boxes are the calculator's boxes; it
// loads the rate when it is created, saves an edited rate when the user leaves the rate box, leaves
// the window or pauses (RateKeeper), and saves it once more when it is destroyed.
class TMainForm : public QMainWindow {
  public:
    // Every failure of the window's handlers goes to `report`, where the handler was entered.
    explicit TMainForm(Report report = ErrorReport);
    ~TMainForm() override;

    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    // The box that the About command shows; it is created after this window.
    void SetAboutForm(TAboutForm& aboutForm);

    const QString& Title() const noexcept { return title_; }
    const QString& VersionText() const noexcept { return versionText_; }

    // The window's events; each runs guarded, its failure reported.
    void FormCreate();
    void FormDestroy();
    void FormPaint(QPainter& canvas);
    void Exit1Click();
    void About1Click();

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    template <class Handler>
    void Dispatch(Handler&& handler);
    void LoadDesign();
    // Spreads the controls over a client area `width` wide, in proportion to the design.
    void Widen(int width);

    struct DesignedControl {
        QWidget* control;
        QRect geometry;
        Widening widening;
    };

    std::unique_ptr<Ui::MainForm> ui_;
    Report report_;
    Calculator calculator_;
    EventTimer rateSaveTimer_;
    RateKeeper rateKeeper_;
    BoxControls boxes_;
    QString title_;
    QString versionText_;
    QPointer<TAboutForm> aboutForm_;
    std::vector<DesignedControl> designed_;
    bool activatedBefore_ = false;
};

}  // namespace corvalin
