// What one keystroke costs in the window, from the key event to the repainted window, against
// the floor: the same controls in a bare window, where the price box writes the three others.
// Offscreen, so that no X server's latency is in the figures.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "Application_qt.h"
#include "Corvalin10tU.h"
#include "FloorWindow.h"

namespace {

// One keystroke and the repaint it causes. Never inlined, so that a profile can count its
// instructions alone: valgrind --tool=callgrind --toggle-collect='*Keystroke*' (Ir / calls).
[[gnu::noinline]] void Keystroke(QLineEdit& box, bool typeDigit) {
    QTest::keyClick(&box, typeDigit ? Qt::Key_5 : Qt::Key_Backspace);
    // Delivers the posted update requests: the window repaints before the next keystroke.
    QApplication::processEvents();
}

// Types '5' and Backspace in turn, so every keystroke changes the text and the boxes it feeds.
void TypeAndRepaint(benchmark::State& state, QWidget& window, QLineEdit& box) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) state.SkipWithError("the window was never shown");
    box.setFocus();
    box.end(false);
    bool typeDigit = true;
    for (auto _ : state) {
        Keystroke(box, typeDigit);
        typeDigit = !typeDigit;
    }
}

void BM_WindowKeystrokeInPrice(benchmark::State& state) {
    corvalin::TMainForm window([](const std::exception& failure) {
        std::fprintf(stderr, "unexpected report: %s\n", failure.what());
        std::abort();
    });
    auto* price = window.findChild<QLineEdit*>(QStringLiteral("ExVatPriceBox"));
    auto* rate = window.findChild<QLineEdit*>(QStringLiteral("VatRateBox"));
    rate->selectAll();
    QTest::keyClicks(rate, QStringLiteral("17.5"));
    TypeAndRepaint(state, window, *price);
}
BENCHMARK(BM_WindowKeystrokeInPrice);

void BM_WindowKeystrokeInTotal(benchmark::State& state) {
    corvalin::TMainForm window([](const std::exception& failure) {
        std::fprintf(stderr, "unexpected report: %s\n", failure.what());
        std::abort();
    });
    auto* total = window.findChild<QLineEdit*>(QStringLiteral("TotalPriceBox"));
    // At 17.5 % the price worked back, the subtotal and the VAT are longer than their boxes.
    // Set here, not left to the rate file that the price benchmark saves when it runs first.
    auto* rate = window.findChild<QLineEdit*>(QStringLiteral("VatRateBox"));
    rate->selectAll();
    QTest::keyClicks(rate, QStringLiteral("17.5"));
    QTest::keyClicks(total, QStringLiteral("100"));
    TypeAndRepaint(state, window, *total);
}
BENCHMARK(BM_WindowKeystrokeInTotal);

// The floors: the same controls in a bare window, where an edit of one box writes its text into
// the three others that the window's keystroke changes, and nothing else. A keystroke in the price
// changes the price, subtotal, VAT and total; one in the total changes the total, the price
// worked back from it, the subtotal and the VAT: each floor sets the same four texts.
void FloorKeystroke(benchmark::State& state, QLineEdit* corvalin::floor::FloorBoxes::*typedIn) {
    QMainWindow window;
    const corvalin::floor::FloorBoxes boxes = corvalin::floor::BuildFloorWindow(window);
    QLineEdit* const typed = boxes.*typedIn;
    QObject::connect(typed, &QLineEdit::textEdited, [&](const QString& text) {
        for (QLineEdit* edit : {boxes.price, boxes.subTotal, boxes.vat, boxes.total}) {
            if (edit != typed) edit->setText(text);
        }
    });
    TypeAndRepaint(state, window, *typed);
}

void BM_FloorKeystroke(benchmark::State& state) {
    FloorKeystroke(state, &corvalin::floor::FloorBoxes::price);
}
BENCHMARK(BM_FloorKeystroke);

void BM_FloorKeystrokeInTotal(benchmark::State& state) {
    FloorKeystroke(state, &corvalin::floor::FloorBoxes::total);
}
BENCHMARK(BM_FloorKeystrokeInTotal);

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window reads and writes Vat.dat where it runs; keep that out of the caller's folder.
    const QTemporaryDir workdir;
    QDir::setCurrent(workdir.path());
    QApplication application(argc, argv);
    corvalin::SetUpApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
