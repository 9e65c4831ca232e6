#include "UiTest.h"

#include <QFile>

#include "ErrorReport_qt.h"

namespace corvalin::test {

void WindowTestCase::init() {
    fixture_ = std::make_unique<WindowTestFixture>();
}

void WindowTestCase::cleanup() {
    const QStringList unexpected = fixture_->watchdog.Unexpected();
    fixture_.reset();
    QVERIFY2(unexpected.isEmpty(), qPrintable("unexpected message box: " + unexpected.join(" | ")));
}

void UseOffscreenPlatformUnlessChosen() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

Report ReportLog::Sink() {
    return [this](const std::exception& failure) {
        texts_.append(QString::fromStdString(WithFullStop(failure.what())));
    };
}

QStringList ReportLog::Take() {
    return std::exchange(texts_, {});
}

ModalWatchdog::ModalWatchdog() {
    connect(&timer_, &QTimer::timeout, this, &ModalWatchdog::Look);
    timer_.start(20);
}

void ModalWatchdog::Look() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        auto* const box = qobject_cast<QMessageBox*>(window);
        if (box == nullptr || !box->isVisible()) continue;
        if (expected_) {
            std::exchange(expected_, {})(*box);
        } else {
            unexpected_.append(box->text());
            box->done(0);
        }
    }
}

QByteArray ReadFileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

}  // namespace corvalin::test
