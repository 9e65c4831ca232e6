#include "ErrorReport_qt.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>

#include "WindowPlacement_qt.h"

namespace corvalin {

namespace {

// The window a report opens centred over: the main window while there is one, whatever window is
// active at that moment (the About box, or none while a report before it is closing).
QWidget* Owner() {
    QWidget* const main = ShownMainWindow();
    return main != nullptr ? main : QApplication::activeWindow();
}

// The reports open now, the innermost last: one can open while another waits for its OK.
std::vector<QMessageBox*>& OpenReports() {
    static std::vector<QMessageBox*> reports;
    return reports;
}

}  // namespace

void ErrorReport(const std::exception& failure) {
    if (QCoreApplication::instance() == nullptr) {
        // Without an application there is no message box; the failure still must not vanish.
        ReportOnStandardError(failure);
        return;
    }
    const ReportWords words =
        WordsOfReport(failure, QCoreApplication::applicationFilePath().toStdString());
    const QString text = QString::fromStdString(words.sentence);
    const QString caption = QString::fromStdString(words.caption);
    QMessageBox box(words.warning ? QMessageBox::Warning : QMessageBox::Critical, caption, text,
                    QMessageBox::Ok, Owner());
    // A message quotes what the user typed, which must never be read as markup.
    box.setTextFormat(Qt::PlainText);
    OpenReports().push_back(&box);
    box.exec();
    std::erase(OpenReports(), &box);
}

void CloseReportsOnQuit() {
    for (QMessageBox* box : OpenReports()) {
        if (!box->isVisible()) continue;
        std::cerr << box->text().toStdString() << std::endl;
        box->done(QMessageBox::Ok);
    }
}

void ReportOnStandardError(const std::exception& failure) {
    std::cerr << WithFullStop(failure.what()) << std::endl;
}

}  // namespace corvalin
