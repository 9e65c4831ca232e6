#include "Corvalin10tU.h"

#include <string_view>
#include <utility>

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>

#include "AboutU.h"
#include "ClientArea_qt.h"
#include "Designs.h"
#include "Dispatch.h"
#include "Look_qt.h"
#include "OpeningWidth.h"
#include "ReadableBox_qt.h"
#include "SystemDecimalSeparator_qt.h"
#include "TextBaseline_qt.h"
#include "WindowPlacement_qt.h"
#include "ui_MainForm.h"

namespace corvalin {

template <class Handler>
void TMainForm::Dispatch(Handler&& handler) {
    RunGuarded(std::forward<Handler>(handler), window_.Reporter());
}

TMainForm::TMainForm(Report report)
    : ui_(std::make_unique<Ui::MainForm>()),
      rateSaveTimer_([this] { window_.RateSaveTimeElapsed(); }),
      window_(std::move(report), rateSaveTimer_),
      boxes_(window_.Binding()) {
    LoadDesign();
    window_.Boxes().SetDecimalSeparator(SystemDecimalSeparator());

    // The Tab order is the window logic's, as the Windows window takes it: each box after the one
    // before it. The first takes the focus when the window opens.
    QWidget* first = nullptr;
    QWidget* previous = nullptr;
    for (const Box box : MainWindow::TabOrder()) {
        const QString name = QString::fromLatin1(DesignedName(box));
        QWidget* control = nullptr;
        if (auto* combo = ui_->ClientArea->findChild<QComboBox*>(name)) {
            window_.AttachQtyList(boxes_.BindQtyCombo(*combo));
            control = combo;
        } else {
            auto* const edit = ui_->ClientArea->findChild<QLineEdit*>(name);
            boxes_.BindEdit(box, *edit);
            control = edit;
        }
        if (previous != nullptr) QWidget::setTabOrder(previous, control);
        if (box == MainWindow::FirstFocus()) first = control;
        previous = control;
    }
    boxes_.BindRateKeys(*ui_->VatRateBox);

    connect(ui_->Exit1, &QAction::triggered, this, [this] { Dispatch([this] { Exit1Click(); }); });
    // The desktop's own key to quit a program (Ctrl+Q); the design has none, as a Windows window
    // closes by its frame's Alt+F4.
    ui_->Exit1->setShortcut(QKeySequence::Quit);
    connect(ui_->About1, &QAction::triggered, this,
            [this] { Dispatch([this] { About1Click(); }); });
    ui_->ClientArea->SetPaint(
        [this](QPainter& canvas) { Dispatch([this, &canvas] { FormPaint(canvas); }); });

    Dispatch([this] { FormCreate(); });
    first->setFocus();
}

TMainForm::~TMainForm() {
    // The boxes still stand here: a report shown now sits over the window it is about.
    Dispatch([this] { FormDestroy(); });
}

void TMainForm::LoadDesign() {
    ui_->setupUi(this);
    ApplyMainWindowLook(*this);
    for (QLabel* label : ui_->ClientArea->findChildren<QLabel*>()) label->adjustSize();
    StandLabelsOnTheirBoxesBaseline(*ui_->ClientArea);
    // The controls spread from where they stand at the designed width, the labels measured in
    // this font.
    ui_->ClientArea->KeepPlaced([](const QWidget& control, const Rect& designed, int width) {
        return MainWindow::LaidOut(MainWindow::Designed(control.objectName().toStdString()),
                                   designed, width);
    });

    // The designed size is the smallest the window can take; it opens wide enough for everyday
    // amounts, as far as the screen allows.
    const design::Bounds& designed = design::kMainForm.bounds;
    const Size least = MainWindow::LeastClientSize();
    const int height = menuBar()->sizeHint().height() + least.height;
    setMinimumSize(least.width, height);
    resize(OpeningWidth(), height);
    // The design's place on the screen, which uic does not apply to a window.
    new DesignedPlacement(*this, QPoint(designed.left, designed.top));  // owned by the window
}

int TMainForm::OpeningWidth() const {
    const auto sampleWidth = [this](const design::Control& box, std::string_view sample) {
        const auto text = [](std::string_view utf8) {
            return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
        };
        return WidthToShowPolished(*ui_->ClientArea->findChild<const QWidget*>(text(box.name)),
                                   text(sample));
    };
    // The labels are sized to their texts in the language in use (LoadDesign).
    const auto labelWidth = [this](const design::Control& label) {
        const auto* const shown = ui_->ClientArea->findChild<const QWidget*>(
            QString::fromUtf8(label.name.data(), static_cast<qsizetype>(label.name.size())));
        return shown == nullptr ? 0 : shown->width();
    };
    return corvalin::OpeningClientWidth(sampleWidth, labelWidth,
                                        screen()->availableGeometry().width(), std::nullopt);
}

void TMainForm::SetAboutForm(TAboutForm& aboutForm) {
    aboutForm_ = &aboutForm;
}

void TMainForm::SetAboutForm(std::function<TAboutForm&()> make) {
    makeAboutForm_ = std::move(make);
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

void TMainForm::Exit1Click() {
    close();
}

void TMainForm::About1Click() {
    if (aboutForm_ == nullptr && makeAboutForm_) {
        aboutForm_ = &makeAboutForm_();
        makeAboutForm_ = nullptr;
    }
    if (aboutForm_ != nullptr) window_.About1Click(*aboutForm_);
}

bool TMainForm::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::LocaleChange:
            Dispatch([this] { window_.LocaleChanged(SystemDecimalSeparator()); });
            break;
        case QEvent::WindowActivate:
            window_.WindowActivated();
            break;
        case QEvent::WindowDeactivate:
            window_.WindowDeactivated();
            break;
        default:
            break;
    }
    return QMainWindow::event(event);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Closing the main window is always allowed and ends the event loop; the window stays as it
    // is until it is destroyed, so a report raised on the way out is shown over it.
    event->ignore();
    QCoreApplication::exit(0);
}

}  // namespace corvalin
