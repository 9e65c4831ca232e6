#include "AboutU.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtMath>

#include "AboutBox.h"
#include "Designs.h"
#include "Look_qt.h"
#include "WindowPlacement_qt.h"
#include "ui_AboutForm.h"

namespace corvalin {

namespace {

const design::Form& kDesign = design::kAboutForm;

const design::Bounds& DesignedBounds(std::string_view name) {
    for (const design::Control& control : kDesign.controls) {
        if (control.name == name) return control.bounds;
    }
    throw std::logic_error("The About box's design has no " + std::string(name));
}

// Labels are sized to their text (QLabel::adjustSize) when their text or font changes: each keeps
// its left and top edges. Setting a label's bounds never re-measures it. A caption equal to the
// one shown changes nothing.
void SetLabelCaption(QLabel& label, const QString& caption) {
    if (label.text() == caption) return;
    label.setText(caption);
    label.adjustSize();
}

// How wide a control must be for its text: a label as measured, the note as its widest line with
// the document's margins, the button as it asks to be.
int TextWidthOf(const QWidget& control) {
    if (const auto* label = qobject_cast<const QLabel*>(&control)) return label->width();
    if (const auto* note = qobject_cast<const QPlainTextEdit*>(&control)) {
        int widest = 0;
        for (const QString& line : note->toPlainText().split(QLatin1Char('\n'))) {
            widest = std::max(widest, note->fontMetrics().horizontalAdvance(line));
        }
        const int margins = note->width() - note->viewport()->width() +
                            2 * qCeil(note->document()->documentMargin());
        // A line exactly as wide as the room wraps: one pixel more.
        return widest + margins + 1;
    }
    if (const auto* button = qobject_cast<const QPushButton*>(&control)) {
        return button->sizeHint().width();
    }
    return control.width();
}

void SpreadCentred(QLabel& label, int clientWidth) {
    label.resize(kCentredLabelWidth, label.height());
    label.move(CentredLabelLeft(clientWidth), label.y());
    label.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

}  // namespace

TAboutForm::TAboutForm(Report report)
    : ui_(std::make_unique<Ui::AboutForm>()), report_(std::move(report)) {
    ui_->setupUi(this);
    const QSize designed = size();
    // A fixed dialog frame: a title and a close button, nothing to minimise or maximise it with.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(designed);
    ApplyDialogLook(*this);
    // Over the main window, which the About command comes from; at the design's place on the
    // screen, which uic does not apply to a window, while there is none.
    new DesignedPlacement(*this, QPoint(kDesign.bounds.left, kDesign.bounds.top),
                          [] { return static_cast<const QWidget*>(ShownMainWindow()); });
    // owned by the box
    // Close is the default button: Enter and Space close the box, as Escape does.
    connect(ui_->CloseButton, &QPushButton::clicked, this, &QWidget::close);
    // The note can be selected and copied, but shows no caret that could be taken for a place to
    // type.
    ui_->Memo1->setCursorWidth(0);
}

TAboutForm::~TAboutForm() = default;

void TAboutForm::Show() {
    if (isMinimized()) showNormal();
    const bool opening = !isVisible();
    show();
    // Each opening starts at Close, as a message box starts at its OK.
    if (opening) ui_->CloseButton->setFocus();
}

void TAboutForm::SetProgramCaption(const std::string& caption) {
    SetLabelCaption(*ui_->ProgramLabel, QString::fromStdString(caption));
}

void TAboutForm::SetVersionCaption(const std::string& caption) {
    SetLabelCaption(*ui_->VersionLabel, QString::fromStdString(caption));
}

void TAboutForm::FormPaint() {
    SpreadCentred(*ui_->ProgramLabel, width());
    SpreadCentred(*ui_->VersionLabel, width());
}

void TAboutForm::showEvent(QShowEvent* event) {
    // Measuring a label loads its font. Three of this box's fonts serve nothing else, and loading
    // them took a tenth of the program's start-up; so the labels take their sizes when the box is
    // first shown, before anyone can see them, rather than when it is created hidden.
    // The logo is decoded then as well, for the device pixels of the screen the box is shown on.
    if (!std::exchange(labelsFitted_, true)) {
        for (QLabel* label :
             {ui_->ProgramLabel, ui_->Label2, ui_->Label3, ui_->Label4, ui_->VersionLabel}) {
            label->adjustSize();
        }
        FitToTexts();
        ShowLogo();
    }
    QDialog::showEvent(event);
}

void TAboutForm::FitToTexts() {
    const auto widget = [this](const design::Control& control) {
        return findChild<QWidget*>(
            QString::fromUtf8(control.name.data(), static_cast<qsizetype>(control.name.size())));
    };
    const auto textWidth = [&widget](const design::Control& control) {
        const QWidget* const shown = widget(control);
        return shown == nullptr ? 0 : TextWidthOf(*shown);
    };
    const int clientWidth = AboutClientWidth(textWidth);
    if (clientWidth == width()) return;  // the design's English
    setFixedSize(clientWidth, height());
    for (const design::Control& control : kDesign.controls) {
        QWidget* const shown = widget(control);
        if (shown == nullptr || control.name == kProgramLabel || control.name == kVersionLabel) {
            continue;
        }
        const Rect at = AboutLaidOut(control, TextWidthOf(*shown), clientWidth);
        shown->setGeometry(at.x, at.y, at.width, shown->height());
    }
}

void TAboutForm::ShowLogo() {
    const qreal ratio = devicePixelRatioF();
    if (LogoFor(ratio) == LogoPicture::Designed) {
        ui_->Image1->setPixmap(QPixmap(QStringLiteral(":/logo.png")));
        return;
    }
    // Brought to this screen's device pixels.
    QPixmap logo(QStringLiteral(":/logo@2x.png"));
    const design::Bounds& designed = DesignedBounds(kLogoImage);
    const QSize devicePixels = (QSizeF(designed.width, designed.height) * ratio).toSize();
    if (logo.size() != devicePixels) {
        logo = logo.scaled(devicePixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    logo.setDevicePixelRatio(ratio);
    ui_->Image1->setPixmap(logo);
}

void TAboutForm::paintEvent(QPaintEvent* event) {
    RunGuarded([this] { FormPaint(); }, report_);
    QDialog::paintEvent(event);
}

}  // namespace corvalin
