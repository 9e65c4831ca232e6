// The main window driven as a person drives it: keys, mouse clicks, the quantity list, the menu.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <tuple>

#include <QAbstractItemView>
#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMimeData>
#include <QScreen>
#include <QSet>
#include <QPainter>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <QToolTip>

#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QWheelEvent>

#include "AboutU.h"
#include "Corvalin10tU.h"
#include "Designs.h"
#include "ErrorReport_qt.h"
#include "Look_qt.h"
#include "MainWindow.h"
#include "ReadableBox_qt.h"
#include "SystemDecimalSeparator_qt.h"
#include "UiTest.h"
#include "Version.h"
#include "WidenedLayout.h"

using corvalin::TMainForm;
using corvalin::test::Find;
using corvalin::test::KeyClickOnFocus;
using corvalin::test::ReadFileBytes;
using corvalin::test::WriteFileBytes;

namespace {

const QString kRateFile = QStringLiteral("Vat.dat");
const QString kEmptyRateReport = QStringLiteral("'' is not a valid floating point value.");

QLineEdit& Box(const TMainForm& form, const char* name) {
    return Find<QLineEdit>(form, name);
}
QComboBox& QtyCombo(const TMainForm& form) {
    return Find<QComboBox>(form, "QtyCombo");
}

// The texts of the price, quantity, subtotal, VAT and total boxes, in the order on screen.
QStringList Amounts(const TMainForm& form) {
    return {Box(form, "ExVatPriceBox").text(), QtyCombo(form).currentText(),
            Box(form, "SubTotalBox").text(), Box(form, "VatBox").text(),
            Box(form, "TotalPriceBox").text()};
}

// The largest difference of one colour channel between two pictures of one size.
int MostChannelDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 255;
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return most;
}

// A click into the box, Ctrl+A and the keys of `text`, one press and release each.
void TypeOver(QLineEdit& box, const QString& text) {
    QTest::mouseClick(&box, Qt::LeftButton);
    QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&box, text);
}

// The pixels the frame lines set in a client area `clientWidth` wide. Each line runs up to, not
// including, its end point; but every line ends on another (the outline is closed, the columns end
// on its bottom line), so together they set every point of every line, its ends included.
bool OnFrameLine(int x, int y, int clientWidth) {
    for (const corvalin::Line& line : corvalin::MainWindow::FramePath(clientWidth)) {
        if (x >= std::min(line.from.x, line.to.x) && x <= std::max(line.from.x, line.to.x) &&
            y >= std::min(line.from.y, line.to.y) && y <= std::max(line.from.y, line.to.y))
            return true;
    }
    return false;
}

// Every pixel of the client area that no control covers: black on the frame lines, the window's
// colour everywhere else. Returns the first wrong pixel.
std::optional<QString> FirstWrongPixel(const QImage& client, const QWidget& area) {
    const QRgb black = qRgb(0, 0, 0);
    const QRgb window = qRgb(248, 249, 204);
    for (int y = 0; y < client.height(); ++y) {
        for (int x = 0; x < client.width(); ++x) {
            const QWidget* const control = area.childAt(x, y);
            if (control != nullptr) continue;
            const QRgb expected = OnFrameLine(x, y, area.width()) ? black : window;
            const QRgb actual = client.pixel(x, y) | 0xff000000u;
            if (actual != expected) {
                return QStringLiteral("pixel (%1, %2) is %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(actual, 8, 16)
                    .arg(expected, 8, 16);
            }
        }
    }
    return std::nullopt;
}

// The contrast of the text in a picture of a control against the control's own background: the
// background is the picture's commonest colour, the text the colour furthest from it (the core of
// a glyph's stroke keeps the text's own colour).
double TextContrast(const QImage& picture) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) ++counts[picture.pixel(x, y) | 0xff000000u];
    }
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) std::tie(background, most) = std::pair(it.key(), it.value());
    }
    double contrast = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        contrast =
            std::max(contrast, corvalin::ContrastRatio(QColor(it.key()), QColor(background)));
    }
    return contrast;
}

// A desktop theme's dark palette: light text on dark grounds, as GTK's dark Adwaita gives Qt.
QPalette DarkThemePalette() {
    QPalette dark(QColor(238, 238, 236), QColor(53, 53, 53), QColor(70, 70, 70), QColor(30, 30, 30),
                  QColor(45, 45, 45), QColor(238, 238, 236), QColor(255, 255, 255),
                  QColor(45, 45, 45), QColor(53, 53, 53));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(145, 145, 145));
    return dark;
}

// The application's palette for as long as it lives: the desktop's theme in a test.
class ThemePalette {
  public:
    explicit ThemePalette(const QPalette& palette) : previous_(QApplication::palette()) {
        QApplication::setPalette(palette);
    }
    ~ThemePalette() { QApplication::setPalette(previous_); }

    ThemePalette(const ThemePalette&) = delete;
    ThemePalette& operator=(const ThemePalette&) = delete;

  private:
    QPalette previous_;
};

// Whether the frame line from window pixel `from` to window pixel `to` (both included) is black
// without a break in `picture`, drawn at `ratio` device pixels to a window pixel: every device
// pixel is checked under the middle of each window pixel of the line, the ends included, where
// the line meets the lines across it.
// The device pixel under the middle of a window pixel, at `ratio` device pixels to a window pixel.
int MiddleDevicePixel(int windowPixel, qreal ratio) {
    return static_cast<int>(std::floor((windowPixel + 0.5) * ratio));
}

bool BlackAlong(const QImage& picture, qreal ratio, QPoint from, QPoint to) {
    const auto device = [ratio](int windowPixel) { return MiddleDevicePixel(windowPixel, ratio); };
    for (int y = device(std::min(from.y(), to.y())); y <= device(std::max(from.y(), to.y())); ++y) {
        for (int x = device(std::min(from.x(), to.x())); x <= device(std::max(from.x(), to.x()));
             ++x) {
            if ((picture.pixel(x, y) | 0xff000000u) != qRgb(0, 0, 0)) {
                qWarning("not black at device pixel (%d, %d)", x, y);
                return false;
            }
        }
    }
    return true;
}

bool IsBlack(const QImage& picture, int x, int y) {
    return picture.valid(x, y) && (picture.pixel(x, y) | 0xff000000u) == qRgb(0, 0, 0);
}

// The first and last device pixel of the run of black across a frame line in `picture`, drawn at
// `ratio` device pixels to a window pixel, through the middle of window pixel `at`: a run along x
// across a vertical line, along y across a horizontal one. Nothing where that pixel is not black.
std::optional<std::pair<int, int>> BlackRunAcross(const QImage& picture, qreal ratio, QPoint at,
                                                  bool acrossVertical) {
    const int along = MiddleDevicePixel(acrossVertical ? at.y() : at.x(), ratio);
    const auto black = [&](int device) {
        return acrossVertical ? IsBlack(picture, device, along) : IsBlack(picture, along, device);
    };
    int low = MiddleDevicePixel(acrossVertical ? at.x() : at.y(), ratio);
    int high = low;
    if (!black(low)) return std::nullopt;
    while (black(low - 1)) --low;
    while (black(high + 1)) ++high;
    return std::pair(low, high);
}

// The widths in device pixels that a frame line of the designed width has in `picture`, a picture
// of the whole window at `ratio` device pixels to a window pixel, its client area at `client`: at
// each window pixel along the line, the run of black device pixels across it through the middle
// of that window pixel. Where another line crosses it, the two run together, so the window pixels
// next to a crossing are left out.
QSet<int> WidthsAcross(const QImage& picture, qreal ratio, QPoint client,
                       const corvalin::Line& line) {
    const bool vertical = line.from.x == line.to.x;
    QList<int> crossings;
    for (const corvalin::Line& other :
         corvalin::MainWindow::FramePath(corvalin::kDesignedClientWidth)) {
        if ((other.from.x == other.to.x) != vertical) {
            crossings.append(vertical ? other.from.y : other.from.x);
        }
    }
    const auto [first, last] =
        vertical ? std::minmax(line.from.y, line.to.y) : std::minmax(line.from.x, line.to.x);
    QSet<int> widths;
    for (int along = first; along <= last; ++along) {
        if (std::any_of(crossings.cbegin(), crossings.cend(),
                        [along](int crossing) { return std::abs(crossing - along) <= 1; })) {
            continue;
        }
        const QPoint at =
            client + (vertical ? QPoint(line.from.x, along) : QPoint(along, line.from.y));
        const auto run = BlackRunAcross(picture, ratio, at, vertical);
        widths.insert(run ? run->second - run->first + 1 : 0);
    }
    return widths;
}

// The device pixel row of the client area just below the foot of an H that `control` draws in
// place of its text: the baseline its text stands on, as the window paints it. A label and a line
// edit set the baseline of a line of text in the same place whatever the text.
template <class Control>
int BaselineOnScreen(Control& control) {
    const QString text = control.text();
    control.setText(QStringLiteral("H"));
    const QImage picture = control.grab().toImage();
    control.setText(text);
    int lowestInk = -1;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // The text is black; a box's frame is lighter, its focus mark blue.
            const QRgb pixel = picture.pixel(x, y);
            if (std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) < 100) lowestInk = y;
        }
    }
    if (lowestInk < 0) qFatal("%s draws no text", qPrintable(control.objectName()));
    return qRound(control.y() * picture.devicePixelRatio()) + lowestInk + 1;
}

// The menu bar as it is on screen: what the window last painted, not a fresh paint of it.
QImage BarOnScreen(const QMainWindow& window) {
    const QMenuBar& bar = *window.menuBar();
    const QPoint origin = bar.mapTo(&window, QPoint(0, 0));
    return window.screen()
        ->grabWindow(window.winId(), origin.x(), origin.y(), bar.width(), bar.height())
        .toImage();
}

}  // namespace

class MainWindowTest : public corvalin::test::WindowTestCase {
    Q_OBJECT

  private:
    std::unique_ptr<TMainForm> ShowMainForm() {
        auto form = std::make_unique<TMainForm>(fixture_->reports.Sink());
        form->show();
        if (!QTest::qWaitForWindowActive(form.get()))
            qWarning("the main window never became active");
        return form;
    }
    // The same, brought back to its least size, the design's, as a user can.
    std::unique_ptr<TMainForm> ShowMainFormAtDesignedSize() {
        auto form = ShowMainForm();
        form->resize(form->minimumSize());
        if (!QTest::qWaitFor(
                [&] { return form->centralWidget()->width() == corvalin::kDesignedClientWidth; }))
            qWarning("the main window did not take its designed size");
        return form;
    }
    QStringList Reports() { return fixture_->reports.Take(); }

    static void VerifyFrameLineWidths(const TMainForm& form, const QImage& picture, qreal ratio) {
        const QPoint client = form.centralWidget()->mapTo(&form, QPoint(0, 0));
        const int width = std::max(1, qRound(ratio));
        QStringList wrong;
        for (const corvalin::Line& line :
             corvalin::MainWindow::FramePath(corvalin::kDesignedClientWidth)) {
            QList<int> widths = WidthsAcross(picture, ratio, client, line).values();
            if (widths == QList<int>{width}) continue;
            std::sort(widths.begin(), widths.end());
            QStringList texts;
            for (const int each : widths) texts.append(QString::number(each));
            wrong.append(QStringLiteral("(%1, %2)-(%3, %4): %5")
                             .arg(line.from.x)
                             .arg(line.from.y)
                             .arg(line.to.x)
                             .arg(line.to.y)
                             .arg(texts.join(QLatin1Char('/'))));
        }
        QVERIFY2(wrong.isEmpty(),
                 qPrintable(QStringLiteral("%1 device pixels wanted, but ").arg(width) +
                            wrong.join(QStringLiteral("; "))));
    }

  private slots:
    void a_first_start_without_a_rate_file_shows_the_design_texts_and_rate_0_and_writes_none() {
        auto form = ShowMainForm();
        QCOMPARE(form->windowTitle(),
                 QStringLiteral("Corvalin - v") + QLatin1String(corvalin::kVersionNumber));
        QCOMPARE(Amounts(*form), (QStringList{"0", "1", "", "", ""}));
        QCOMPARE(Box(*form, "VatRateBox").text(), QStringLiteral("0"));
        // As high as designed, wider for everyday amounts (the test below), the design's size the
        // least it takes.
        const corvalin::design::Bounds& designed = corvalin::design::kMainForm.bounds;
        QCOMPARE(form->centralWidget()->height(), designed.height);
        QVERIFY(form->centralWidget()->width() > designed.width);
        form->resize(1, 1);
        QTRY_COMPARE(form->centralWidget()->size(), QSize(designed.width, designed.height));
        QVERIFY(form->screen()->availableGeometry().contains(form->frameGeometry()));

        // Nobody typed a rate: closing writes none.
        form.reset();
        QCOMPARE(Reports(), QStringList{});
        QVERIFY(!QFileInfo::exists(kRateFile));
    }

    void typing_100_with_rate_17_5_fills_the_amounts_and_keeps_the_rate_file() {
        WriteFileBytes(kRateFile, "17.5\r\n");
        auto form = ShowMainForm();
        QCOMPARE(Box(*form, "VatRateBox").text(), QStringLiteral("17.5"));

        TypeOver(Box(*form, "ExVatPriceBox"), "100");
        QCOMPARE(Amounts(*form), (QStringList{"100", "1", "100", "17.5", "117.5"}));

        form.reset();
        QCOMPARE(Reports(), QStringList{});
        QCOMPARE(ReadFileBytes(kRateFile), QByteArray("17.5\r\n"));
    }

    void a_rate_typed_into_the_rate_box_is_saved_on_exit() {
        WriteFileBytes(kRateFile, "17.5\r\n");
        auto form = ShowMainForm();
        TypeOver(Box(*form, "VatRateBox"), "20");
        form.reset();
        QCOMPARE(Reports(), QStringList{});
        QCOMPARE(ReadFileBytes(kRateFile), QByteArray("20\r\n"));
    }

    void a_typed_rate_is_saved_when_the_box_is_left_or_after_a_pause() {
        WriteFileBytes(kRateFile, "17.5\r\n");
        auto form = ShowMainForm();
        TypeOver(Box(*form, "VatRateBox"), "20");
        QCOMPARE(ReadFileBytes(kRateFile), QByteArray("17.5\r\n"));  // not at every key
        QTest::mouseClick(&Box(*form, "ExVatPriceBox"), Qt::LeftButton);
        QCOMPARE(ReadFileBytes(kRateFile), QByteArray("20\r\n"));

        // Typed and left in the box: saved a second later.
        TypeOver(Box(*form, "VatRateBox"), "21");
        QTRY_COMPARE_WITH_TIMEOUT(ReadFileBytes(kRateFile), QByteArray("21\r\n"), 5000);
        QCOMPARE(Reports(), QStringList{});
    }

    void a_rate_file_that_cannot_be_read_is_reported_at_start_and_kept() {
        QVERIFY(QDir().mkdir(kRateFile));
        auto form = ShowMainForm();
        QCOMPARE(Reports(),
                 QStringList{"The VAT rate could not be read from Vat.dat: Is a directory."});
        QCOMPARE(Box(*form, "VatRateBox").text(), QStringLiteral("0"));
        form.reset();
        QCOMPARE(Reports(), QStringList{});
        QVERIFY(QFileInfo(kRateFile).isDir());
    }

    void exit_with_an_empty_rate_box_reports_it_and_leaves_the_rate_file_as_it_was() {
        WriteFileBytes(kRateFile, "17.5\r\n");
        auto form = ShowMainForm();
        QLineEdit& rate = Box(*form, "VatRateBox");
        QTest::mouseClick(&rate, Qt::LeftButton);
        QTest::keyClick(&rate, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&rate, Qt::Key_Backspace);
        QCOMPARE(rate.text(), QString());

        form.reset();
        QCOMPARE(Reports(), QStringList{kEmptyRateReport});
        QCOMPARE(ReadFileBytes(kRateFile), QByteArray("17.5\r\n"));
    }

    void every_paint_draws_the_frame_lines_pixel_for_pixel() {
        auto form = ShowMainForm();
        QWidget& client = *form->centralWidget();

        const std::optional<QString> first = FirstWrongPixel(client.grab().toImage(), client);
        QVERIFY2(!first, qPrintable(first.value_or(QString())));

        // Covered by another window and uncovered: the window paints its client area afresh, and
        // what reaches the screen is checked this time.
        corvalin::TAboutForm cover(fixture_->reports.Sink());
        cover.move(form->pos());
        cover.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cover));
        cover.hide();
        client.repaint();
        const QPoint origin = client.mapTo(form.get(), QPoint(0, 0));
        const QImage onScreen =
            form->screen()
                ->grabWindow(form->winId(), origin.x(), origin.y(), client.width(), client.height())
                .toImage();
        QCOMPARE(onScreen.size(), client.size());
        const std::optional<QString> again = FirstWrongPixel(onScreen, client);
        QVERIFY2(!again, qPrintable(again.value_or(QString())));
    }

    void the_price_box_has_the_focus_with_its_text_selected_on_first_activation() {
        auto form = ShowMainForm();
        QLineEdit& price = Box(*form, "ExVatPriceBox");
        QCOMPARE(QApplication::focusWidget(), &price);
        QCOMPARE(price.selectedText(), QStringLiteral("0"));
    }

    void tab_moves_through_every_box_in_reading_order_selecting_each_whole_text() {
        WriteFileBytes(kRateFile, "17.5\r\n");
        auto form = ShowMainForm();
        TypeOver(Box(*form, "ExVatPriceBox"), "100");
        QTest::keyClick(&QtyCombo(*form), Qt::Key_Down);  // quantity 2: every box shows a text

        QLineEdit* const cycle[] = {QtyCombo(*form).lineEdit(), &Box(*form, "SubTotalBox"),
                                    &Box(*form, "VatBox"),      &Box(*form, "TotalPriceBox"),
                                    &Box(*form, "VatRateBox"),  &Box(*form, "ExVatPriceBox")};
        QTest::mouseClick(&Box(*form, "ExVatPriceBox"), Qt::LeftButton);
        for (QLineEdit* const next : cycle) {
            KeyClickOnFocus(Qt::Key_Tab);
            QVERIFY2(next->hasFocus(), qPrintable(QApplication::focusWidget()->objectName()));
            QVERIFY(!next->text().isEmpty());
            QCOMPARE(next->selectedText(), next->text());
        }
        // And back.
        KeyClickOnFocus(Qt::Key_Backtab);
        QVERIFY(Box(*form, "VatRateBox").hasFocus());
        QCOMPARE(Reports(), QStringList{});
    }

    void a_box_entered_by_a_mouse_click_has_nothing_selected() {
        WriteFileBytes(kRateFile, "17.5\r\n");
        auto form = ShowMainForm();
        QLineEdit& rate = Box(*form, "VatRateBox");
        QTest::mouseClick(&rate, Qt::LeftButton);
        QVERIFY(rate.hasFocus());
        QCOMPARE(rate.selectedText(), QString());
    }

    void choosing_5_from_the_quantity_list_recalculates_with_quantity_5() {
        WriteFileBytes(kRateFile, "17.5\r\n");
        auto form = ShowMainForm();
        TypeOver(Box(*form, "ExVatPriceBox"), "12.5");
        ChooseFromTheList(QtyCombo(*form), "5");
        QCOMPARE(Amounts(*form), (QStringList{"12.5", "5", "62.5", "10.9375", "73.4375"}));
    }

    void choosing_from_the_quantity_list_recalculates_once_and_leaving_the_box_not_again() {
        auto form = ShowMainForm();
        // A price of 1e308 overflows at any quantity above 1, so every recalculation reports
        // once: the reports count the recalculations.
        TypeOver(Box(*form, "ExVatPriceBox"), "1e308");
        QCOMPARE(Reports().size(), 0);

        ChooseFromTheList(QtyCombo(*form), "5");
        QCOMPARE(Reports().size(), 1);
        KeyClickOnFocus(Qt::Key_Tab);
        QCOMPARE(Reports().size(), 0);
    }

    void typing_a_listed_quantity_and_leaving_the_box_recalculates_once() {
        auto form = ShowMainForm();
        TypeOver(Box(*form, "ExVatPriceBox"), "1e308");
        QCOMPARE(Reports().size(), 0);

        TypeOver(*QtyCombo(*form).lineEdit(), "5");
        QCOMPARE(Reports().size(), 1);
        KeyClickOnFocus(Qt::Key_Tab);
        QVERIFY(Box(*form, "SubTotalBox").hasFocus());
        QCOMPARE(Reports().size(), 0);
        QCOMPARE(QtyCombo(*form).currentText(), QStringLiteral("5"));
    }

    void a_typed_rate_takes_effect_when_its_key_is_released_but_not_on_a_repeat() {
        WriteFileBytes(kRateFile, "17.5\r\n");
        auto form = ShowMainForm();
        TypeOver(Box(*form, "ExVatPriceBox"), "100");
        QLineEdit& rate = Box(*form, "VatRateBox");
        QTest::mouseClick(&rate, Qt::LeftButton);
        QTest::keyClick(&rate, Qt::Key_A, Qt::ControlModifier);

        QTest::keyPress(&rate, Qt::Key_2, Qt::NoModifier);
        QCOMPARE(rate.text(), QStringLiteral("2"));
        QCOMPARE(Box(*form, "VatBox").text(), QStringLiteral("17.5"));

        // A held key repeats as press and release pairs that are marked as repeats.
        QKeyEvent repeated(QEvent::KeyRelease, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"),
                           true);
        QApplication::sendEvent(&rate, &repeated);
        QCOMPARE(Box(*form, "VatBox").text(), QStringLiteral("17.5"));

        QTest::keyRelease(&rate, Qt::Key_2, Qt::NoModifier);
        QCOMPARE(Amounts(*form), (QStringList{"100", "1", "100", "2", "102"}));
    }

    // No key release follows a paste with the mouse: the rate takes effect at once, so no figure
    // belongs to the old rate; the Tab that then enters the box changes nothing.
    void a_rate_pasted_with_the_mouse_takes_effect_at_once() {
        WriteFileBytes(kRateFile, "17.5\r\n");
        auto form = ShowMainForm();
        TypeOver(Box(*form, "ExVatPriceBox"), "100");

        QLineEdit& rate = Box(*form, "VatRateBox");
        QGuiApplication::clipboard()->setText(QStringLiteral("20"));
        rate.selectAll();
        rate.paste();  // Qt's own paste, as a control's own menu makes it: a change, but no key
        QCOMPARE(rate.text(), QStringLiteral("20"));
        QCOMPARE(Amounts(*form), (QStringList{"100", "1", "100", "20", "120"}));

        QTest::mouseClick(&Box(*form, "TotalPriceBox"), Qt::LeftButton);
        KeyClickOnFocus(Qt::Key_Tab);
        QVERIFY(rate.hasFocus());
        QCOMPARE(Amounts(*form), (QStringList{"100", "1", "100", "20", "120"}));
        QCOMPARE(Reports(), QStringList{});
    }

    // A lone sign is not yet a number: no report, the figures emptied, and the next key completes
    // it; a letter after it vanishes as anywhere else.
    void a_minus_typed_before_a_price_waits_for_its_digits() {
        WriteFileBytes(kRateFile, "20\r\n");
        auto form = ShowMainForm();
        QLineEdit& price = Box(*form, "ExVatPriceBox");
        TypeOver(price, "100");
        TypeOver(price, "-");
        QCOMPARE(Amounts(*form), (QStringList{"-", "1", "", "", ""}));
        QTest::keyClicks(&price, "a");
        QCOMPARE(price.text(), QStringLiteral("-"));
        QTest::keyClicks(&price, "5");
        QCOMPARE(Amounts(*form), (QStringList{"-5", "1", "-5", "-1", "-6"}));
        QCOMPARE(Reports(), QStringList{});
    }

    void a_letter_typed_inside_a_price_vanishes_and_the_cursor_stays_where_it_was() {
        auto form = ShowMainForm();
        QLineEdit& price = Box(*form, "ExVatPriceBox");
        TypeOver(price, "12");
        QTest::keyClick(&price, Qt::Key_Left);
        QTest::keyClicks(&price, "x");
        QCOMPARE(price.text(), QStringLiteral("12"));
        QCOMPARE(price.cursorPosition(), 1);
        QTest::keyClicks(&price, "5");
        QCOMPARE(price.text(), QStringLiteral("152"));
    }

    void closing_ends_the_event_loop_and_leaves_the_window_until_it_is_destroyed_data() {
        QTest::addColumn<bool>("byTheExitCommand");
        QTest::newRow("the Exit command") << true;
        QTest::newRow("the close button") << false;
    }

    void closing_ends_the_event_loop_and_leaves_the_window_until_it_is_destroyed() {
        QFETCH(const bool, byTheExitCommand);
        auto form = ShowMainForm();
        QTimer::singleShot(0, form.get(), [&form, byTheExitCommand] {
            if (byTheExitCommand) {
                Find<QAction>(*form, "Exit1").trigger();
            } else {
                form->close();
            }
        });
        QTimer overdue;
        overdue.setSingleShot(true);
        connect(&overdue, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        overdue.start(5000);
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(form->isVisible());
    }

    // The rate reads as one line with the words around it: "VAT rate = 17.5 %".
    void the_rate_stands_on_the_baseline_of_the_labels_beside_it() {
        auto form = ShowMainForm();
        const int rateBaseline = BaselineOnScreen(Box(*form, "VatRateBox"));
        for (const char* name : {"Label8", "Label9"}) {
            const int labelBaseline = BaselineOnScreen(Find<QLabel>(*form, name));
            QVERIFY2(labelBaseline == rateBaseline,
                     qPrintable(QStringLiteral("%1 stands on device pixel row %2, the rate on %3")
                                    .arg(QLatin1String(name))
                                    .arg(labelBaseline)
                                    .arg(rateBaseline)));
        }
    }

    void no_label_and_no_quantity_is_clipped() {
        auto form = ShowMainForm();
        for (const QLabel* label : form->findChildren<QLabel*>()) {
            const QSize needed = label->sizeHint();
            QVERIFY2(label->width() >= needed.width() && label->height() >= needed.height(),
                     qPrintable(label->objectName()));
        }
        // A line edit keeps a margin of 2 pixels on either side of its text.
        const QLineEdit& quantity = *QtyCombo(*form).lineEdit();
        QVERIFY(quantity.fontMetrics().horizontalAdvance(QStringLiteral("10")) + 4 <=
                quantity.contentsRect().width());
    }

    void a_locale_decimal_point_is_the_separator_when_it_is_one_8_bit_character_data() {
        QTest::addColumn<QString>("decimalPoint");
        QTest::addColumn<char>("separator");
        QTest::newRow("point") << "." << '.';
        QTest::newRow("comma") << "," << ',';
        QTest::newRow("empty") << "" << '.';
        QTest::newRow("two characters") << ",," << '.';
        QTest::newRow("Arabic decimal separator") << QString(QChar(0x066B)) << '.';
    }

    void a_locale_decimal_point_is_the_separator_when_it_is_one_8_bit_character() {
        QFETCH(const QString, decimalPoint);
        QFETCH(const char, separator);
        QCOMPARE(corvalin::DecimalSeparatorOf(decimalPoint), separator);
    }

    // Runs where the user's locale writes a decimal comma (ctest starts it under de_DE).
    void a_comma_locale_shows_and_reads_amounts_with_a_comma() {
        if (QLocale::system().decimalPoint() != QStringLiteral(",")) {
            QSKIP("the user's locale here has no decimal comma");
        }
        WriteFileBytes(kRateFile, "17.5\r\n");
        auto form = ShowMainForm();
        QCOMPARE(Box(*form, "VatRateBox").text(), QStringLiteral("17,5"));
        TypeOver(Box(*form, "ExVatPriceBox"), "12,5");
        QTest::keyClick(&QtyCombo(*form), Qt::Key_Down);
        QCOMPARE(Amounts(*form), (QStringList{"12,5", "2", "25", "4,375", "29,375"}));
        form.reset();
        QCOMPARE(ReadFileBytes(kRateFile), QByteArray("17.5\r\n"));
    }

    void a_result_too_long_for_its_box_shows_its_first_digits_and_the_whole_text_as_a_tip() {
        WriteFileBytes(kRateFile, "15.6\r\n");
        auto form = ShowMainForm();
        TypeOver(Box(*form, "TotalPriceBox"), "1");
        QCOMPARE(Amounts(*form), (QStringList{"0.865051903114187", "1", "0.865051903114187",
                                              "0.134948096885813", "1"}));
        for (const char* name : {"ExVatPriceBox", "SubTotalBox", "VatBox"}) {
            const QLineEdit& box = Box(*form, name);
            // Shown from the cursor, which stands before the first character.
            QCOMPARE(box.cursorPosition(), 0);
            QCOMPARE(box.toolTip(), box.text());
        }
        // The box being typed in keeps its cursor after what was typed, and "1" fits.
        QLineEdit& total = Box(*form, "TotalPriceBox");
        QCOMPARE(total.cursorPosition(), 1);
        QCOMPARE(total.toolTip(), QString());

        // Typed back to a short price, the tips go: a text that fits needs none.
        TypeOver(Box(*form, "ExVatPriceBox"), "2");
        for (const char* name : {"ExVatPriceBox", "SubTotalBox", "VatBox", "TotalPriceBox"}) {
            QCOMPARE(Box(*form, name).toolTip(), QString());
        }
    }

    void the_subtotal_and_vat_are_read_only_text_that_can_be_selected_and_copied_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("subtotal") << "SubTotalBox";
        QTest::newRow("VAT") << "VatBox";
    }

    void the_subtotal_and_vat_are_read_only_text_that_can_be_selected_and_copied() {
        QFETCH(const QString, name);
        WriteFileBytes(kRateFile, "17.5\r\n");
        auto form = ShowMainForm();
        TypeOver(Box(*form, "ExVatPriceBox"), "12.5");
        QLineEdit& box = Box(*form, qPrintable(name));
        QVERIFY(box.isEnabled());
        QVERIFY(box.isReadOnly());
        QCOMPARE(box.focusPolicy(), Qt::StrongFocus);  // in the Tab order, for the keyboard

        QTest::mouseClick(&box, Qt::LeftButton);
        QVERIFY(box.hasFocus());
        QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), box.text());
        QVERIFY(!box.text().isEmpty());
        // Typing changes nothing.
        QTest::keyClicks(&box, "9");
        QCOMPARE(Amounts(*form), (QStringList{"12.5", "1", "12.5", "2.1875", "14.6875"}));

        QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(&box);
        QVERIFY(accessible->state().readOnly);
        QVERIFY(!accessible->state().editable);
        QVERIFY(!accessible->state().disabled);
        QVERIFY(accessible->state().focusable);
        QCOMPARE(accessible->role(), QAccessible::EditableText);
        QCOMPARE(
            accessible->textInterface()->text(0, accessible->textInterface()->characterCount()),
            box.text());
        QCOMPARE(Reports(), QStringList{});
    }

    void every_text_reads_at_4_5_to_1_or_more_against_its_background_on_a_dark_theme() {
        const ThemePalette theme(DarkThemePalette());
        WriteFileBytes(kRateFile, "17.5\r\n");
        auto form = ShowMainForm();
        TypeOver(Box(*form, "ExVatPriceBox"), "12.5");
        QWidgetList texts;
        for (QLabel* label : form->findChildren<QLabel*>()) texts.append(label);
        for (QLineEdit* box : form->findChildren<QLineEdit*>()) texts.append(box);
        texts.append(form->menuBar());
        corvalin::TAboutForm about(fixture_->reports.Sink());
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        for (QLabel* label : about.findChildren<QLabel*>()) {
            if (label->objectName() != QLatin1String("Image1")) texts.append(label);
        }
        texts.append(&Find<QWidget>(about, "Memo1"));
        for (QWidget* text : std::as_const(texts)) {
            // Away from a box's frame, which is no text.
            const QImage picture = text->grab(text->rect().adjusted(3, 3, -3, -3)).toImage();
            const double contrast = TextContrast(picture);
            QVERIFY2(contrast >= 4.5,
                     qPrintable(QStringLiteral("%1: %2:1").arg(text->objectName()).arg(contrast)));
        }
        // The colours the windows are designed with, whatever the theme.
        QCOMPARE(form->centralWidget()->palette().color(QPalette::Window), QColor(248, 249, 204));
        QCOMPARE(Box(*form, "SubTotalBox").palette().color(QPalette::Base), QColor(236, 235, 232));
        QCOMPARE(Box(*form, "ExVatPriceBox").palette().color(QPalette::Base), QColor(Qt::white));
        QCOMPARE(Find<QLabel>(*form, "Label1").palette().color(QPalette::WindowText),
                 QColor(Qt::black));
        QCOMPARE(about.palette().color(QPalette::Window), QColor(192, 192, 192));
    }

    void the_frame_lines_meet_at_the_corners_at_every_scale_data() {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("1") << 1.0;
        QTest::newRow("1.25") << 1.25;
        QTest::newRow("1.5") << 1.5;
        QTest::newRow("2") << 2.0;
    }

    void the_frame_lines_meet_at_the_corners_at_every_scale() {
        QFETCH(const qreal, ratio);
        auto form = ShowMainForm();
        QWidget& client = *form->centralWidget();
        QImage picture((QSizeF(client.size()) * ratio).toSize(), QImage::Format_RGB32);
        picture.setDevicePixelRatio(ratio);
        client.render(&picture);
        // The outline, corner to corner, and each column line down to the bottom line.
        for (const corvalin::Line& line : corvalin::MainWindow::FramePath(client.width())) {
            QVERIFY(BlackAlong(picture, ratio, {line.from.x, line.from.y}, {line.to.x, line.to.y}));
        }
    }

    void every_frame_line_is_as_many_device_pixels_wide_as_the_scale_rounds_to_data() {
        QTest::addColumn<qreal>("ratio");
        for (const qreal ratio : {1.0, 1.25, 1.5, 1.75, 2.0, 2.5}) {
            QTest::newRow(qPrintable(QString::number(ratio))) << ratio;
        }
    }

    // The whole window is drawn, as it reaches the screen: below the menu bar, the client area
    // starts part of the way into a device pixel at most of these scales.
    void every_frame_line_is_as_many_device_pixels_wide_as_the_scale_rounds_to() {
        QFETCH(const qreal, ratio);
        // The frame's places as designed: at the designed size.
        auto form = ShowMainFormAtDesignedSize();
        QImage picture((QSizeF(form->size()) * ratio).toSize(), QImage::Format_RGB32);
        picture.setDevicePixelRatio(ratio);
        form->render(&picture);
        VerifyFrameLineWidths(*form, picture, ratio);
    }

    void the_frame_lines_meet_without_a_gap_or_an_overhang_at_every_scale_data() {
        every_frame_line_is_as_many_device_pixels_wide_as_the_scale_rounds_to_data();
    }

    // Where a vertical line meets a horizontal one, the device pixels the two share are black,
    // each runs on unbroken from there, and neither reaches past the other.
    void the_frame_lines_meet_without_a_gap_or_an_overhang_at_every_scale() {
        QFETCH(const qreal, ratio);
        // The frame's places as designed: at the designed size.
        auto form = ShowMainFormAtDesignedSize();
        QImage picture((QSizeF(form->size()) * ratio).toSize(), QImage::Format_RGB32);
        picture.setDevicePixelRatio(ratio);
        form->render(&picture);
        const QPoint client = form->centralWidget()->mapTo(form.get(), QPoint(0, 0));

        const auto path = corvalin::MainWindow::FramePath(corvalin::kDesignedClientWidth);
        const int left = path[0].from.x;
        const int right = path[0].to.x;
        const int top = path[0].from.y;
        const int bottom = path[2].from.y;
        // Where the lines meet, and which way each runs on from there (0: both ways).
        struct Meeting {
            QPoint at;
            int horizontalRuns;
            int verticalRuns;
        };
        QList<Meeting> meetings{{{left, top}, 1, 1},
                                {{right, top}, -1, 1},
                                {{right, bottom}, -1, -1},
                                {{left, bottom}, 1, -1}};
        for (std::size_t i = 4; i < path.size(); ++i) {
            meetings.append({{path[i].from.x, top}, 0, 1});
            meetings.append({{path[i].from.x, bottom}, 0, -1});
        }
        constexpr int kAway = 3;  // window pixels from the meeting, where each line is measured
        for (const Meeting& meeting : meetings) {
            const QPoint at = client + meeting.at;
            const QString where = QStringLiteral("the lines meeting at (%1, %2)")
                                      .arg(meeting.at.x())
                                      .arg(meeting.at.y());
            const QPoint onHorizontal =
                at +
                QPoint(meeting.horizontalRuns == 0 ? kAway : kAway * meeting.horizontalRuns, 0);
            const QPoint onVertical = at + QPoint(0, kAway * meeting.verticalRuns);
            const auto rows = BlackRunAcross(picture, ratio, onHorizontal, false);
            const auto columns = BlackRunAcross(picture, ratio, onVertical, true);
            QVERIFY2(rows && columns, qPrintable(where));
            const auto [firstRow, lastRow] = *rows;
            const auto [firstColumn, lastColumn] = *columns;
            // The horizontal line, up to where it is measured on each side it runs to.
            const int fromColumn =
                meeting.horizontalRuns < 0   ? MiddleDevicePixel(onHorizontal.x(), ratio)
                : meeting.horizontalRuns > 0 ? firstColumn
                                             : MiddleDevicePixel(at.x() - kAway, ratio);
            const int toColumn = meeting.horizontalRuns < 0
                                     ? lastColumn
                                     : MiddleDevicePixel(onHorizontal.x(), ratio);
            // The vertical line, from the horizontal one to where it is measured.
            const int fromRow =
                meeting.verticalRuns > 0 ? firstRow : MiddleDevicePixel(onVertical.y(), ratio);
            const int toRow =
                meeting.verticalRuns > 0 ? MiddleDevicePixel(onVertical.y(), ratio) : lastRow;
            for (int y = firstRow; y <= lastRow; ++y) {
                for (int x = fromColumn; x <= toColumn; ++x)
                    QVERIFY2(IsBlack(picture, x, y), qPrintable(where + " (horizontal)"));
            }
            for (int y = fromRow; y <= toRow; ++y) {
                for (int x = firstColumn; x <= lastColumn; ++x)
                    QVERIFY2(IsBlack(picture, x, y), qPrintable(where + " (vertical)"));
            }
            // Nothing past the meeting: the vertical line stops at the horizontal one, and at a
            // corner, the horizontal line stops at the vertical one.
            const int pastRow = meeting.verticalRuns > 0 ? firstRow - 1 : lastRow + 1;
            for (int x = firstColumn; x <= lastColumn; ++x)
                QVERIFY2(!IsBlack(picture, x, pastRow), qPrintable(where + " (past vertical)"));
            if (meeting.horizontalRuns != 0) {
                const int pastColumn =
                    meeting.horizontalRuns > 0 ? firstColumn - 1 : lastColumn + 1;
                for (int y = firstRow; y <= lastRow; ++y)
                    QVERIFY2(!IsBlack(picture, pastColumn, y),
                             qPrintable(where + " (past horizontal)"));
            }
        }
    }

    // At the scale of the screen the window is on (QT_SCALE_FACTOR), as the window paints itself.
    void every_frame_line_is_as_many_device_pixels_wide_as_the_screen_scale_rounds_to() {
        auto form = ShowMainFormAtDesignedSize();
        const QImage picture = form->grab().toImage();
        QCOMPARE(picture.devicePixelRatio(), form->screen()->devicePixelRatio());
        VerifyFrameLineWidths(*form, picture, picture.devicePixelRatio());
    }

    void the_key_that_closes_a_report_does_not_raise_it_again_when_released_in_the_rate_box_data() {
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("Enter") << Qt::Key_Return;
        QTest::newRow("Escape") << Qt::Key_Escape;
    }

    void the_key_that_closes_a_report_does_not_raise_it_again_when_released_in_the_rate_box() {
        QFETCH(const Qt::Key, key);
        QStringList reported;
        bool modal = false;
        // Reports go to the log; once `modal` is set they also open the real message box.
        auto form = std::make_unique<TMainForm>([&](const std::exception& failure) {
            reported.append(QString::fromStdString(failure.what()));
            if (modal) corvalin::ErrorReport(failure);
        });
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        TypeOver(*QtyCombo(*form).lineEdit(), "1e400");  // every recalculation now fails
        QCOMPARE(reported.size(), 1);

        QLineEdit& rate = Box(*form, "VatRateBox");
        QTest::mouseClick(&rate, Qt::LeftButton);
        modal = true;
        fixture_->watchdog.ExpectBox([key](QMessageBox& box) { QTest::keyPress(&box, key); });
        QTest::keyClick(&rate, Qt::Key_End);  // its release recalculates, which fails
        QVERIFY(fixture_->watchdog.ExpectedBoxCame());
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(reported.size(), 2);

        // The key that closed the report lets go in the rate box: no new report.
        QTest::keyRelease(&rate, key);
        QCOMPARE(reported.size(), 2);
        // The next key pressed in the box counts again.
        modal = false;
        QTest::keyClick(&rate, Qt::Key_End);
        QCOMPARE(reported.size(), 3);
    }

    void alt_and_f10_put_the_keyboard_on_the_first_menu_item_and_show_it_data() {
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("Alt") << Qt::Key_Alt;
        QTest::newRow("F10") << Qt::Key_F10;
    }

    void alt_and_f10_put_the_keyboard_on_the_first_menu_item_and_show_it() {
        QFETCH(const Qt::Key, key);
        auto form = ShowMainForm();
        QMenuBar& bar = *form->menuBar();
        QAction& file = *Find<QMenu>(*form, "File1").menuAction();
        QAction& help = *Find<QMenu>(*form, "Help1").menuAction();
        const QRect exitItem = bar.actionGeometry(&file);
        const QColor selection = bar.palette().color(QPalette::Highlight);
        const auto selectedPixels = [&] {
            const QImage picture = bar.grab(exitItem).toImage();
            int count = 0;
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x)
                    count += QColor(picture.pixel(x, y)) == selection;
            }
            return count;
        };
        QCOMPARE(selectedPixels(), 0);
        const QRect aboutItem = bar.actionGeometry(&help);
        const QImage aboutBefore = bar.grab(aboutItem).toImage();

        KeyClickOnFocus(key);
        QCOMPARE(bar.activeAction(), &file);
        // Most of the item is drawn in the selection colour.
        QVERIFY(selectedPixels() > exitItem.width() * exitItem.height() / 2);
        // With the keyboard in the bar, the other item shows its access key as well.
        QVERIFY(bar.grab(aboutItem).toImage() != aboutBefore);

        // Right goes on to the Help menu.
        KeyClickOnFocus(Qt::Key_Right);
        QCOMPARE(bar.activeAction(), &help);

        // Escape takes the keyboard out of the bar, and the underlines with it.
        KeyClickOnFocus(Qt::Key_Escape);
        QCOMPARE(bar.activeAction(), nullptr);
        QCOMPARE(bar.grab(aboutItem).toImage(), aboutBefore);

        // The key and Enter open the File menu; they run no command, so a slip quits nothing.
        QSignalSpy commands(&Find<QAction>(*form, "Exit1"), &QAction::triggered);
        KeyClickOnFocus(key);
        KeyClickOnFocus(Qt::Key_Return);
        QMenu& fileMenu = Find<QMenu>(*form, "File1");
        QTRY_VERIFY(fileMenu.isVisible());
        QCOMPARE(commands.count(), 0);
        fileMenu.close();
    }

    void the_underlines_of_an_access_key_go_once_alt_is_let_go_and_its_command_has_run_data() {
        QTest::addColumn<bool>("altLetGoFirst");
        QTest::newRow("Alt let go before Q") << true;
        QTest::newRow("Q let go before Alt") << false;
    }

    // What reaches the screen is checked, not a fresh paint: the bar repaints one item at a time
    // as its items change, so a stale underline stays on screen until the window is covered.
    void the_underlines_of_an_access_key_go_once_alt_is_let_go_and_its_command_has_run() {
        QFETCH(const bool, altLetGoFirst);
        auto form = ShowMainForm();
        const QMenuBar& bar = *form->menuBar();
        const auto barOnScreen = [&form] { return BarOnScreen(*form); };
        const QImage before = barOnScreen();

        QTest::keyPress(static_cast<QWidget*>(nullptr), Qt::Key_Alt);
        QTRY_VERIFY2(barOnScreen() != before, "Alt held down underlines the access keys");
        QTest::keyPress(static_cast<QWidget*>(nullptr), Qt::Key_Q, Qt::AltModifier);
        QTRY_VERIFY(QtyCombo(*form).hasFocus());
        if (altLetGoFirst) {
            QTest::keyRelease(static_cast<QWidget*>(nullptr), Qt::Key_Alt);
            QTest::keyRelease(static_cast<QWidget*>(nullptr), Qt::Key_Q);
        } else {
            // The Q, then the Alt with it.
            QTest::keyRelease(static_cast<QWidget*>(nullptr), Qt::Key_Q, Qt::AltModifier);
        }
        // The item shows itself pressed for a moment after its command, then the bar is as it was.
        QTRY_VERIFY(bar.activeAction() == nullptr);
        QTRY_VERIFY(barOnScreen() == before);
        QVERIFY(QtyCombo(*form).hasFocus());
        QCOMPARE(Reports(), QStringList{});
    }

    // Exit with a rate that can't be saved reports it while Alt may still be down. The report
    // takes the keyboard, and Qt drops the Alt release that reaches the window it blocks.
    void the_underlines_go_when_a_report_opens_while_alt_is_down() {
        auto form = ShowMainForm();
        const QImage before = BarOnScreen(*form);
        QTest::keyPress(static_cast<QWidget*>(nullptr), Qt::Key_Alt);
        QTRY_VERIFY2(BarOnScreen(*form) != before, "Alt held down underlines the access keys");

        bool underlinesWent = false;
        fixture_->watchdog.ExpectBox([&](QMessageBox& report) {
            QTest::keyRelease(form->windowHandle(), Qt::Key_Alt);
            underlinesWent = QTest::qWaitFor([&] { return BarOnScreen(*form) == before; });
            report.done(QMessageBox::Ok);
        });
        corvalin::ErrorReport(std::runtime_error("The VAT rate could not be saved"));
        QVERIFY(fixture_->watchdog.ExpectedBoxCame());
        QVERIFY(underlinesWent);
    }

    void the_wheel_changes_the_quantity_only_while_the_quantity_box_has_the_focus() {
        auto form = ShowMainForm();
        QComboBox& quantity = QtyCombo(*form);
        const auto wheelDown = [&quantity] {
            const QPointF centre = QRectF(quantity.rect()).center();
            QWheelEvent wheel(centre, quantity.mapToGlobal(centre), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&quantity, &wheel);
        };
        QVERIFY(Box(*form, "ExVatPriceBox").hasFocus());
        wheelDown();
        QCOMPARE(quantity.currentText(), QStringLiteral("1"));
        QVERIFY(!quantity.hasFocus());

        QTest::mouseClick(quantity.lineEdit(), Qt::LeftButton);
        wheelDown();
        QCOMPARE(quantity.currentText(), QStringLiteral("2"));
    }

    void every_box_tells_a_screen_reader_its_name_and_its_label_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        QTest::newRow("price") << "ExVatPriceBox"
                               << "Price (Ex Vat)"
                               << "Label1";
        QTest::newRow("quantity") << "QtyCombo"
                                  << "Quantity"
                                  << "Label3";
        QTest::newRow("subtotal") << "SubTotalBox"
                                  << "Sub Total (Ex Vat)"
                                  << "Label4";
        QTest::newRow("VAT") << "VatBox"
                             << "VAT"
                             << "Label6";
        QTest::newRow("total") << "TotalPriceBox"
                               << "Total Price"
                               << "Label7";
        QTest::newRow("rate") << "VatRateBox"
                              << "VAT rate"
                              << "Label8";
    }

    // Each box is heard by its name and by its label, and the quantity by its name as well.
    void every_box_tells_a_screen_reader_its_name_and_its_label() {
        QFETCH(const QString, control);
        QFETCH(const QString, name);
        QFETCH(const QString, label);
        auto form = ShowMainForm();
        QWidget& box = Find<QWidget>(*form, qPrintable(control));

        // An editable drop-down is read through its edit field.
        QWidget* read = &box;
        if (auto* const combo = qobject_cast<QComboBox*>(read)) read = combo->lineEdit();
        QAccessibleInterface* const readAs = QAccessible::queryAccessibleInterface(read);
        QVERIFY(readAs != nullptr);
        QCOMPARE(readAs->text(QAccessible::Name), name);

        QCOMPARE(Find<QLabel>(*form, qPrintable(label)).buddy(), &box);
        QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(&box);
        const auto labels = accessible->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.front().first->object(), &Find<QLabel>(*form, qPrintable(label)));
        if (control == QLatin1String("QtyCombo")) {
            QCOMPARE(accessible->role(), QAccessible::ComboBox);
            QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Quantity"));
            QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("1"));
        }
    }

    // --- text that arrives at once ---------------------------------------------------------

    void an_amount_pasted_with_the_keyboard_is_read_as_meant_data() {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QStringList>("amounts");
        QTest::newRow("euro and a decimal comma")
            << QStringLiteral("\u20AC 99,90")
            << QStringList{"99.90", "1", "99.9", "19.98", "119.88"};
        QTest::newRow("groups of a decimal comma")
            << QStringLiteral("1.234,56")
            << QStringList{"1234.56", "1", "1234.56", "246.912", "1481.472"};
        QTest::newRow("narrow no-break spaces")
            << QStringLiteral("-1\u202F234,5 EUR")
            << QStringList{"-1234.5", "1", "-1234.5", "-246.9", "-1481.4"};
    }

    void an_amount_pasted_with_the_keyboard_is_read_as_meant() {
        QFETCH(const QString, pasted);
        QFETCH(const QStringList, amounts);
        WriteFileBytes(kRateFile, "20\r\n");
        auto form = ShowMainForm();
        QLineEdit& price = Box(*form, "ExVatPriceBox");
        QGuiApplication::clipboard()->setText(pasted);
        price.selectAll();
        QTest::keyClick(&price, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Amounts(*form), amounts);
        QCOMPARE(Reports(), QStringList{});
        // One step of the box's undo takes the paste back, as an edit.
        QTest::keyClick(&price, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Amounts(*form), (QStringList{"0", "1", "0", "0", "0"}));
    }

    void a_paste_that_is_not_one_amount_changes_nothing_and_is_reported() {
        WriteFileBytes(kRateFile, "20\r\n");
        auto form = ShowMainForm();
        QLineEdit& price = Box(*form, "ExVatPriceBox");
        TypeOver(price, "100");
        QGuiApplication::clipboard()->setText(QStringLiteral("12 34"));
        price.selectAll();
        QTest::keyClick(&price, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Reports(), QStringList{"The clipboard holds no single amount: '12 34'."});
        QCOMPARE(Amounts(*form), (QStringList{"100", "1", "100", "20", "120"}));
    }

    // An input method's commit of several characters arrives at once; in the rate box no key
    // release follows it, so the figures follow at once.
    void an_input_method_commit_in_the_rate_box_is_read_and_takes_effect_at_once() {
        WriteFileBytes(kRateFile, "20\r\n");
        auto form = ShowMainForm();
        TypeOver(Box(*form, "ExVatPriceBox"), "100");
        QLineEdit& rate = Box(*form, "VatRateBox");
        rate.setFocus();
        rate.selectAll();
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("7,5 %"));
        QApplication::sendEvent(&rate, &commit);
        QCOMPARE(Amounts(*form), (QStringList{"100", "1", "100", "7.5", "107.5"}));
        QCOMPARE(rate.text(), QStringLiteral("7.5"));
    }

    // Dictation and voice control edit through the accessibility interface; the box's handler
    // runs as for a typed edit, and an insert is read as an amount.
    void edits_through_the_accessibility_interface_run_the_box_handler() {
        WriteFileBytes(kRateFile, "20\r\n");
        auto form = ShowMainForm();
        QLineEdit& price = Box(*form, "ExVatPriceBox");
        QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(&price);
        QVERIFY(accessible != nullptr);
        QAccessibleEditableTextInterface* const editable = accessible->editableTextInterface();
        QVERIFY(editable != nullptr);
        QVERIFY(accessible->state().editable);

        // Each edit runs once the call has returned.
        editable->replaceText(0, static_cast<int>(price.text().size()), QStringLiteral("50"));
        QTRY_COMPARE(Amounts(*form), (QStringList{"50", "1", "50", "10", "60"}));
        // An insert where nothing is selected is a new amount, as a paste is.
        editable->insertText(2, QStringLiteral("1.000,5"));
        QTRY_COMPARE(Amounts(*form), (QStringList{"1000.5", "1", "1000.5", "200.1", "1200.6"}));
        editable->deleteText(4, 6);
        QTRY_COMPARE(Amounts(*form), (QStringList{"1000", "1", "1000", "200", "1200"}));
        QCOMPARE(Reports(), QStringList{});

        // The rate box recalculates at once: no key release follows.
        QAccessibleInterface* const rate =
            QAccessible::queryAccessibleInterface(&Box(*form, "VatRateBox"));
        rate->editableTextInterface()->replaceText(0, 2, QStringLiteral("10"));
        QTRY_COMPARE(Amounts(*form), (QStringList{"1000", "1", "1000", "100", "1100"}));

        // A failing edit returns before its report opens, which a screen reader would wait on.
        QAccessibleInterface* const quantity =
            QAccessible::queryAccessibleInterface(QtyCombo(*form).lineEdit());
        quantity->editableTextInterface()->replaceText(0, 1, QStringLiteral("1e400"));
        QCOMPARE(Reports(), QStringList{});
        QStringList reported;
        QTRY_VERIFY((reported += Reports(), !reported.isEmpty()));
        QCOMPARE(reported, QStringList{"Floating point overflow."});
        // A result box stays read-only to assistive technology.
        QAccessibleInterface* const vat =
            QAccessible::queryAccessibleInterface(&Box(*form, "VatBox"));
        QVERIFY(vat->editableTextInterface() == nullptr);
    }

    // Alt with a letter belongs to the menu bar and the labels, and types nothing; F1 opens the
    // About box from a box, and the commands read as a desktop's do.
    void an_alt_combination_never_types_into_a_box() {
        auto form = ShowMainForm();
        corvalin::TAboutForm about(fixture_->reports.Sink());
        form->SetAboutForm(about);
        QLineEdit& quantity = *QtyCombo(*form).lineEdit();
        TypeOver(quantity, "2");
        for (const Qt::Key letter : {Qt::Key_A, Qt::Key_B, Qt::Key_X}) {
            QTest::keyClick(&quantity, letter, Qt::AltModifier);
            Find<QMenu>(*form, "File1").close();
            Find<QMenu>(*form, "Help1").close();
        }
        QCOMPARE(quantity.text(), QStringLiteral("2"));
        QVERIFY(!about.isVisible());
        QTest::keyClick(&quantity, Qt::Key_F1);
        QTRY_VERIFY(about.isVisible());
        QCOMPARE(Reports(), QStringList{});
        QCOMPARE(Find<QMenu>(*form, "File1").title(), QStringLiteral("&File"));
        QCOMPARE(Find<QMenu>(*form, "Help1").title(), QStringLiteral("&Help"));
        QCOMPARE(Find<QAction>(*form, "Exit1").text(), QStringLiteral("E&xit"));
        QCOMPARE(Find<QAction>(*form, "Exit1").shortcut(), QKeySequence(QKeySequence::Quit));
        QCOMPARE(Find<QAction>(*form, "About1").text(), QStringLiteral("&About Corvalin"));
        QCOMPARE(Find<QAction>(*form, "About1").shortcut(), QKeySequence(Qt::Key_F1));
    }

    // A paste is a new amount: it replaces the figure wherever the cursor stands, never glues
    // onto it, and one step of undo brings the figure back.
    void a_paste_replaces_the_figure_and_is_undone_in_one_step() {
        WriteFileBytes(kRateFile, "20\r\n");
        auto form = ShowMainForm();
        QLineEdit& price = Box(*form, "ExVatPriceBox");
        TypeOver(price, "19.99");
        QGuiApplication::clipboard()->setText(QStringLiteral("5.00"));
        price.end(false);
        QTest::keyClick(&price, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Amounts(*form), (QStringList{"5.00", "1", "5", "1", "6"}));
        QTest::keyClick(&price, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Amounts(*form), (QStringList{"19.99", "1", "19.99", "3.998", "23.988"}));
        // A drop, wherever it lands in the box, the same.
        TypeOver(price, "100");
        QMimeData dropped;
        dropped.setText(QStringLiteral("\u20AC 1.234,56"));
        const QPoint at(price.width() - 4, price.height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&price, &enter);
        QDropEvent drop(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&price, &drop);
        QCOMPARE(Amounts(*form), (QStringList{"1234.56", "1", "1234.56", "246.912", "1481.472"}));
        // A middle click on the rate box pastes the selection as a new rate.
        QLineEdit& rate = Box(*form, "VatRateBox");
        if (QGuiApplication::clipboard()->supportsSelection()) {
            QGuiApplication::clipboard()->setText(QStringLiteral("7"), QClipboard::Selection);
            QTest::mouseClick(&rate, Qt::MiddleButton);
            QCOMPARE(rate.text(), QStringLiteral("7"));
        }
        QCOMPARE(Reports(), QStringList{});
    }

    // A key the filter would drop never reaches the box: the box's undo history is kept, and the
    // decimal mark the locale doesn't use shows a hint near the cursor instead of vanishing
    // unseen. The keypad's decimal key types the locale's.
    void keys_the_filter_drops_keep_the_undo_history_and_the_other_mark_shows_a_hint() {
        auto form = ShowMainForm();
        QLineEdit& price = Box(*form, "ExVatPriceBox");
        TypeOver(price, "12");
        QTest::keyClick(&price, Qt::Key_X);
        QCOMPARE(price.text(), QStringLiteral("12"));
        QVERIFY(price.isUndoAvailable());
        QTest::keyClick(&price, Qt::Key_Comma);
        QCOMPARE(price.text(), QStringLiteral("12,"));
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Use \".\" for decimals"));
        // A letter after it is dropped as any is.
        QTest::keyClick(&price, Qt::Key_X);
        QCOMPARE(price.text(), QStringLiteral("12,"));
        QTest::keyClick(&price, Qt::Key_Backspace);
        QTest::keyClick(&price, Qt::Key_Comma, Qt::KeypadModifier);
        QTest::keyClick(&price, Qt::Key_5);
        QCOMPARE(price.text(), QStringLiteral("12.5"));
        // The quantity filters its keys too, and no key opens a report.
        QLineEdit& quantity = *QtyCombo(*form).lineEdit();
        TypeOver(quantity, "2x ");
        QCOMPARE(Amounts(*form), (QStringList{"12.5", "2", "25", "0", "25"}));
        QCOMPARE(Reports(), QStringList{});
    }

    // Each label's access key moves the focus to its box, and with the keyboard alone a result
    // can be reached.
    void the_labels_access_keys_move_to_their_boxes() {
        auto form = ShowMainForm();
        const struct {
            Qt::Key key;
            QWidget* box;
        } keys[] = {
            {Qt::Key_Q, QtyCombo(*form).lineEdit()}, {Qt::Key_S, &Box(*form, "SubTotalBox")},
            {Qt::Key_V, &Box(*form, "VatBox")},      {Qt::Key_T, &Box(*form, "TotalPriceBox")},
            {Qt::Key_R, &Box(*form, "VatRateBox")},  {Qt::Key_P, &Box(*form, "ExVatPriceBox")}};
        for (const auto& k : keys) {
            QTest::keyClick(QApplication::focusWidget(), k.key, Qt::AltModifier);
            QVERIFY2(k.box->hasFocus(), qPrintable(QApplication::focusWidget()->objectName()));
        }
        QCOMPARE(Find<QLabel>(*form, "Label8").text(), QStringLiteral("VAT &rate = "));
        // Underlined while Alt is held, as the menu's are.
        const QLabel& price = Find<QLabel>(*form, "Label1");
        const auto underlined = [&price] {
            return price.style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, &price) != 0;
        };
        QVERIFY(!underlined());
        QTest::keyPress(QApplication::focusWidget(), Qt::Key_Alt);
        QVERIFY(underlined());
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Alt);
        QVERIFY(!underlined());
        QCOMPARE(Reports(), QStringList{});
    }

    // --- long figures and a wider window --------------------------------------------------

    // The window opens wide enough for everyday amounts: four decimals, as amounts are never
    // rounded to cents, and a quantity of three digits.
    void everyday_amounts_show_whole_at_the_opening_size() {
        WriteFileBytes(kRateFile, "19\r\n");
        auto form = ShowMainForm();
        // ctest runs this on a screen wide enough (main_window_test_on_a_wide_screen).
        if (form->screen()->availableGeometry().width() < 1000) QSKIP("the screen is too narrow");
        TypeOver(Box(*form, "ExVatPriceBox"), "1999.99");
        TypeOver(*QtyCombo(*form).lineEdit(), "100");
        QCOMPARE(Amounts(*form),
                 (QStringList{"1999.99", "100", "199999", "37999.81", "237998.81"}));
        TypeOver(*QtyCombo(*form).lineEdit(), "1");
        TypeOver(Box(*form, "ExVatPriceBox"), "1999999.99");
        QCOMPARE(Box(*form, "TotalPriceBox").text(), QStringLiteral("2379999.9881"));
        for (const char* name : {"ExVatPriceBox", "SubTotalBox", "VatBox", "TotalPriceBox"}) {
            QVERIFY2(!corvalin::MarkedEdges(Box(*form, name)).Any(),
                     qPrintable(Box(*form, name).text()));
        }
        TypeOver(*QtyCombo(*form).lineEdit(), "1000");
        QVERIFY(!corvalin::MarkedEdges(*QtyCombo(*form).lineEdit()).Any());
    }

    // Only the box being edited follows the cursor: one the user has typed in, or passed through
    // with Tab (which selects its whole text and so shows its end), shows its first digits again
    // once the keyboard has gone on to another box.
    void a_box_left_shows_its_first_digits_however_it_was_typed_or_passed() {
        WriteFileBytes(kRateFile, "20\r\n");
        auto form = ShowMainFormAtDesignedSize();
        QLineEdit& price = Box(*form, "ExVatPriceBox");
        TypeOver(price, "0.0933706816059757");
        price.repaint();                             // the box scrolls its text as it paints
        QVERIFY(corvalin::MarkedEdges(price).left);  // typing: the end in view
        KeyClickOnFocus(Qt::Key_Tab);
        QVERIFY(QtyCombo(*form).hasFocus());
        price.repaint();
        QVERIFY(!corvalin::MarkedEdges(price).left);
        QVERIFY(corvalin::MarkedEdges(price).right);

        TypeOver(price, "1234567.8901");
        TypeOver(*QtyCombo(*form).lineEdit(), "1234");
        QLineEdit& subTotal = Box(*form, "SubTotalBox");
        QCOMPARE(subTotal.text(), QStringLiteral("1523456776.3834"));
        KeyClickOnFocus(Qt::Key_Tab);
        QVERIFY(subTotal.hasFocus());
        subTotal.repaint();
        QVERIFY(corvalin::MarkedEdges(subTotal).left);  // selected whole, its end in view
        KeyClickOnFocus(Qt::Key_Tab);
        subTotal.repaint();
        QVERIFY(!corvalin::MarkedEdges(subTotal).left);
        QVERIFY(corvalin::MarkedEdges(subTotal).right);
        QVERIFY(!subTotal.hasSelectedText());
        QCOMPARE(Reports(), QStringList{});
    }

    void a_figure_cut_by_its_box_is_marked_at_the_cut_edge() {
        WriteFileBytes(kRateFile, "20\r\n");
        auto form = ShowMainFormAtDesignedSize();
        TypeOver(*QtyCombo(*form).lineEdit(), "3");
        TypeOver(Box(*form, "TotalPriceBox"), "123456789");
        QLineEdit& subTotal = Box(*form, "SubTotalBox");
        QCOMPARE(subTotal.text(), QStringLiteral("102880657.5"));
        QVERIFY(corvalin::MarkedEdges(subTotal).right);
        QVERIFY(!corvalin::MarkedEdges(subTotal).left);
        QCOMPARE(subTotal.toolTip(), subTotal.text());
        QVERIFY(!corvalin::MarkedEdges(Box(*form, "VatRateBox")).right);

        // Twice as wide: the frame lines, the columns and the boxes double, and the figure fits.
        form->resize(2 * form->width(), form->height());
        QTRY_COMPARE(subTotal.width(), 2 * 77);
        QCOMPARE(subTotal.x(), 2 * 200);
        QVERIFY(!corvalin::MarkedEdges(subTotal).right);
        QCOMPARE(subTotal.toolTip(), QString());
        QWidget& client = Find<QWidget>(*form, "ClientArea");
        QImage picture(client.size(), QImage::Format_RGB32);
        client.render(&picture);
        // Every line spread with the columns.
        for (const corvalin::Line& line :
             corvalin::MainWindow::FramePath(2 * corvalin::kDesignedClientWidth)) {
            QVERIFY(BlackAlong(picture, 1.0, {line.from.x, line.from.y}, {line.to.x, line.to.y}));
        }

        // Never narrower than designed.
        form->resize(100, form->height());
        QCOMPARE(form->width(), corvalin::kDesignedClientWidth);
    }

    // The boxes' frames are painted from pictures drawn once (BoxPanelStyle). Each state a box
    // takes has a picture of its own, which looks as the desktop's style draws the frame: painted
    // twice over the window's colour, once as it is drawn and once from the picture kept, it
    // matches the style's own drawing. At a scale of 1.5 the style draws it itself. A picture of
    // the wrong state would differ by a whole line: the focus frame is blue, the plain one grey.
    void a_box_frame_painted_from_its_picture_looks_as_the_style_draws_it_data() {
        QTest::addColumn<qreal>("scale");
        QTest::newRow("1x") << 1.0;
        QTest::newRow("2x") << 2.0;
        QTest::newRow("1.5x") << 1.5;
    }
    void a_box_frame_painted_from_its_picture_looks_as_the_style_draws_it() {
        QFETCH(qreal, scale);
        TMainForm form;
        const QLineEdit& box = Box(form, "ExVatPriceBox");
        QStyle* const desktops = QStyleFactory::create(QApplication::style()->name());
        const std::unique_ptr<QStyle> owned(desktops);
        corvalin::BoxPanelStyle kept;
        const auto paint = [&](QStyle& style, const QStyleOptionFrame& option) {
            QImage picture((box.size() + QSize(6, 6)) * scale, QImage::Format_RGB32);
            picture.setDevicePixelRatio(scale);
            picture.fill(QColor(255, 255, 153));
            QPainter painter(&picture);
            style.drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, &box);
            return picture;
        };
        struct State {
            const char* name;
            QStyle::State extra;
            QPalette::ColorGroup colours;
        };
        const State states[] = {
            {"plain", {}, QPalette::Active},
            {"with the keyboard", QStyle::State_HasFocus, QPalette::Active},
            {"read-only", QStyle::State_ReadOnly, QPalette::Active},
            {"in an inactive window", QStyle::State_HasFocus, QPalette::Inactive}};
        for (const State& state : states) {
            QStyleOptionFrame option;
            option.initFrom(&box);
            option.rect.moveTo(3, 3);
            option.state |= QStyle::State_Sunken | state.extra;
            option.palette.setCurrentColorGroup(state.colours);
            option.lineWidth = desktops->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &box);
            const QImage wanted = paint(*desktops, option);
            // Drawn first on a clear picture, a smoothed edge's colour is rounded once more than
            // on the window: a corner pixel of the focus frame may be one step off.
            QVERIFY2(MostChannelDifference(paint(kept, option), wanted) <= 1, state.name);
            QVERIFY2(MostChannelDifference(paint(kept, option), wanted) <= 1, state.name);
        }
    }

  private:
    // Opens the list with F4, walks to the item with the arrow keys and takes it with Enter.
    static void ChooseFromTheList(QComboBox& combo, const QString& item) {
        QTest::mouseClick(combo.lineEdit(), Qt::LeftButton);
        QTest::keyClick(&combo, Qt::Key_F4);
        QAbstractItemView& list = *combo.view();
        QVERIFY(QTest::qWaitForWindowExposed(list.window()));
        const int row = combo.findText(item);
        while (list.currentIndex().row() < row) KeyClickOnFocus(Qt::Key_Down);
        KeyClickOnFocus(Qt::Key_Return);
        QCOMPARE(combo.currentText(), item);
    }
};

CORVALIN_UI_TEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
