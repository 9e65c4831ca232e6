#include "AboutU.h"

#include <utility>

#include <QLabel>
#include <QPlainTextEdit>

#include "AutoSizeLabel.h"
#include "Fonts.h"
#include "Resources.h"
#include "ui_AboutForm.h"

namespace corvalin {

namespace {

constexpr int kCentredLabelWidth = 400;

void SpreadCentred(QLabel& label, int clientWidth) {
    label.resize(kCentredLabelWidth, label.height());
    label.move(clientWidth / 2 - kCentredLabelWidth / 2, label.y());
    label.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

}  // namespace

TAboutForm::TAboutForm(Report report)
    : ui_(std::make_unique<Ui::AboutForm>()), report_(std::move(report)) {
    InstallFontSubstitutes();
    InitResources();
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(392, 274);
    move(294, 243);

    const QString sansSerif = QStringLiteral("MS Sans Serif");
    setFont(PixelFont(sansSerif, 11));
    ui_->ProgramLabel->setFont(PixelFont(sansSerif, 21, true));
    for (QLabel* label : {ui_->Label2, ui_->Label3, ui_->Label4}) {
        label->setFont(PixelFont(sansSerif, 13, true));
    }
    ui_->VersionLabel->setFont(PixelFont(QStringLiteral("Arial"), 29, true));
}

TAboutForm::~TAboutForm() = default;

void TAboutForm::SetProgramCaption(const QString& caption) {
    SetLabelCaption(*ui_->ProgramLabel, caption);
}

void TAboutForm::SetVersionCaption(const QString& caption) {
    SetLabelCaption(*ui_->VersionLabel, caption);
}

void TAboutForm::FormPaint() {
    SpreadCentred(*ui_->ProgramLabel, width());
    SpreadCentred(*ui_->VersionLabel, width());
}

void TAboutForm::showEvent(QShowEvent* event) {
    // Measuring a label loads its font. Three of this box's fonts serve nothing else, and loading
    // them took a tenth of the program's start-up; so the labels take their sizes when the box is
    // first shown, before anyone can see them, rather than when it is created hidden.
    if (!std::exchange(labelsFitted_, true)) {
        for (QLabel* label :
             {ui_->ProgramLabel, ui_->Label2, ui_->Label3, ui_->Label4, ui_->VersionLabel}) {
            FitLabelToText(*label);
        }
    }
    QWidget::showEvent(event);
}

void TAboutForm::paintEvent(QPaintEvent* event) {
    RunGuarded([this] { FormPaint(); }, report_);
    QWidget::paintEvent(event);
}

}  // namespace corvalin
