#include "Corvalin10tU.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>

#include "AboutU.h"
#include "ClientArea.h"
#include "SystemDecimalSeparator.h"
#include "TextBaseline.h"
#include "Dispatch.h"
#include "FocusedWheel.h"
#include "Look.h"
#include "OpeningWidth.h"
#include "ReadableBox.h"
#include "Designs.h"
#include "WidenedLayout.h"
#include "WindowPlacement.h"
#include "ui_MainForm.h"

namespace corvalin {

template <class Handler>
void TMainForm::Dispatch(Handler&& handler) {
    RunGuarded(std::forward<Handler>(handler), window_.Reporter());
}

// The About box as the window's logic asks for it.
class TMainForm::AboutBoxView : public AboutView {
  public:
    explicit AboutBoxView(TAboutForm& about) : about_(about) {}
    void Show() override {
        // A box minimised by the window manager all the same comes back; showing a box that is
        // shown already neither raises nor activates it.
        if (about_.isMinimized()) about_.showNormal();
        about_.show();
    }
    void SetProgramCaption(const std::string& caption) override {
        about_.SetProgramCaption(QString::fromStdString(caption));
    }
    void SetVersionCaption(const std::string& caption) override {
        about_.SetVersionCaption(QString::fromStdString(caption));
    }

  private:
    TAboutForm& about_;
};

TMainForm::TMainForm(Report report)
    : ui_(std::make_unique<Ui::MainForm>()),
      rateSaveTimer_([this] { window_.RateSaveTimeElapsed(); }),
      window_(std::move(report), rateSaveTimer_),
      boxes_(window_.Binding()) {
    LoadDesign();
    window_.Boxes().SetDecimalSeparator(SystemDecimalSeparator());

    boxes_.BindEdit(Box::ExVatPrice, *ui_->ExVatPriceBox);
    boxes_.BindQtyCombo(*ui_->QtyCombo);
    boxes_.BindEdit(Box::SubTotal, *ui_->SubTotalBox);
    boxes_.BindEdit(Box::Vat, *ui_->VatBox);
    boxes_.BindEdit(Box::TotalPrice, *ui_->TotalPriceBox);
    boxes_.BindEdit(Box::VatRate, *ui_->VatRateBox);
    boxes_.BindRateKeys(*ui_->VatRateBox);
    ui_->VatRateBox->installEventFilter(this);

    connect(ui_->Exit1, &QAction::triggered, this, [this] { Dispatch([this] { Exit1Click(); }); });
    connect(ui_->About1, &QAction::triggered, this,
            [this] { Dispatch([this] { About1Click(); }); });
    ui_->ClientArea->SetPaint(
        [this](QPainter& canvas) { Dispatch([this, &canvas] { FormPaint(canvas); }); });

    Dispatch([this] { FormCreate(); });
    ui_->ExVatPriceBox->setFocus();
}

TMainForm::~TMainForm() {
    // The boxes still stand here: a report shown now sits over the window it is about.
    Dispatch([this] { FormDestroy(); });
    // The box loses the focus as the window goes, after the rate keeper has gone.
    ui_->VatRateBox->removeEventFilter(this);
}

void TMainForm::LoadDesign() {
    ui_->setupUi(this);
    ApplyMainWindowLook(*this);
    for (QLabel* label : ui_->ClientArea->findChildren<QLabel*>()) label->adjustSize();
    StandLabelsOnTheirBoxesBaseline(*ui_->ClientArea);
    // On Linux a screen reader reads an editable drop-down's edit field, not the drop-down, and
    // would announce the quantity by its number alone.
    // Qt 6.4: a later Qt no longer needs this when, without it, AT-SPI names the edit field of the
    // quantity "Quantity" (tests/e2e/screen_reader_session.py).
    ui_->QtyCombo->lineEdit()->setAccessibleName(ui_->QtyCombo->accessibleName());

    new FocusedWheel(*ui_->QtyCombo);  // owned by the combo

    // Where each control stands at the designed width, its labels measured in this font.
    for (QWidget* control : ui_->ClientArea->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect g = control->geometry();
        designed_.push_back({control, {g.x(), g.y(), g.width(), g.height()},
                             &MainWindow::Designed(control->objectName().toStdString())});
    }
    ui_->ClientArea->SetResize([this](int width) { Widen(width); });

    // The designed size is the smallest the window can take; it opens wide enough for everyday
    // amounts, as far as the screen allows.
    const design::Bounds& designed = design::kMainForm.bounds;
    const int height = menuBar()->sizeHint().height() + designed.height;
    setMinimumSize(designed.width, height);
    resize(OpeningWidth(), height);
    // The design's place on the screen, which uic does not apply to a window.
    new DesignedPlacement(*this, QPoint(designed.left, designed.top));  // owned by the window
}

int TMainForm::OpeningWidth() const {
    const auto sampleWidth = [this](const design::Control& box, std::string_view sample) {
        const QString text = QString::fromUtf8(sample.data(), static_cast<qsizetype>(sample.size()));
        const QString name = QString::fromUtf8(box.name.data(), static_cast<qsizetype>(box.name.size()));
        // Measured in the font and style the box will be shown with, which it takes on when it is
        // polished.
        if (const auto* combo = ui_->ClientArea->findChild<const QComboBox*>(name)) {
            combo->ensurePolished();
            combo->lineEdit()->ensurePolished();
            return WidthToShow(*combo, text);
        }
        const auto& edit = *ui_->ClientArea->findChild<const QLineEdit*>(name);
        edit.ensurePolished();
        return WidthToShow(edit, text);
    };
    return corvalin::OpeningClientWidth(sampleWidth, screen()->availableGeometry().width());
}

void TMainForm::SetAboutForm(TAboutForm& aboutForm) {
    aboutForm_ = &aboutForm;
}

void TMainForm::FormCreate() {
    window_.FormCreate();
    setWindowTitle(Title());
}

void TMainForm::FormDestroy() {
    window_.FormDestroy();
}

void TMainForm::FormPaint(QPainter& canvas) {
    PenPath pen(canvas);
    for (const Line& line : MainWindow::FramePath(ui_->ClientArea->width())) {
        pen.MoveTo({line.from.x, line.from.y});
        pen.LineTo({line.to.x, line.to.y});
    }
}

void TMainForm::Widen(int width) {
    for (const DesignedControl& designed : designed_) {
        const Rect laidOut = MainWindow::LaidOut(*designed.design, designed.atDesignedWidth, width);
        designed.control->setGeometry(laidOut.x, laidOut.y, laidOut.width, laidOut.height);
    }
}

void TMainForm::Exit1Click() {
    close();
}

void TMainForm::About1Click() {
    if (aboutForm_ == nullptr) return;
    AboutBoxView about(*aboutForm_);
    window_.About1Click(about);
}

bool TMainForm::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::LocaleChange:
            Dispatch([this] { window_.Boxes().SetDecimalSeparator(SystemDecimalSeparator()); });
            break;
        case QEvent::WindowActivate:
            // The price box has the focus from the start; on the first activation its whole text
            // is selected, ready to be typed over.
            if (!std::exchange(activatedBefore_, true)) ui_->ExVatPriceBox->selectAll();
            break;
        case QEvent::WindowDeactivate:
            window_.WindowDeactivated();
            break;
        default:
            break;
    }
    return QMainWindow::event(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // The rate box only: the user has left it, so an edited rate is done with.
    if (event->type() == QEvent::FocusOut) window_.RateBoxLeft();
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
    // F10 takes the keyboard into the menu bar, as a tap of Alt does: the bar listens for Alt.
    // Qt 6.4: a later Qt no longer needs this when, without it, F10 alone shows the first bar item
    // selected (alt_and_f10_put_the_keyboard_on_the_first_menu_item_and_show_it).
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::NoModifier) {
        QKeyEvent altOverride(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
        QCoreApplication::sendEvent(this, &altOverride);
        QKeyEvent altRelease(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        QCoreApplication::sendEvent(this, &altRelease);
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Closing the main window is always allowed and ends the event loop; the window stays as it
    // is until it is destroyed, so a report raised on the way out is shown over it.
    event->ignore();
    QCoreApplication::exit(0);
}

}  // namespace corvalin
