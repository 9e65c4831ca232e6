/*
 * Joins the calculator, its box binding and the rate keeper into one window's behaviour, and
 * derives geometry and control order from the design. An edit of the rate box reaches the keeper
 * through the callbacks set in Follow, and leaving the box, deactivating the window and the timer
 * all end in the same SaveChanged. The static functions need no window, only the design and their
 * arguments. FormCreate has to run before the title or the About box is used, since both texts are
 * empty until then.
 */
#include "MainWindow.h"

#include <algorithm>
#include <span>
#include <stdexcept>
#include <utility>

#include "NumberToText.h"
#include "WidenedLayout.h"

namespace corvalin {

std::string_view DesignedName(Box box) {
    for (const DesignedBox& designed : kDesignedBoxes) {
        if (designed.box == box) return designed.name;
    }
    return {};
}

std::optional<Box> BoxNamed(std::string_view name) {
    for (const DesignedBox& designed : kDesignedBoxes) {
        if (designed.name == name) return designed.box;
    }
    return std::nullopt;
}

// The parameter is moved into report_ first, and the later members are built from report_, not
// from the emptied parameter. This relies on the order in which the class declares them.
MainWindow::MainWindow(Report report, OneShotTimer& rateSaveTimer)
    : report_(std::move(report)),
      calculator_(report_),
      binding_(calculator_, report_),
      rateKeeper_(calculator_, report_, rateSaveTimer) {
    Follow();
}

MainWindow::MainWindow(Report report, OneShotTimer& rateSaveTimer, FileOperations& files)
    : report_(std::move(report)),
      calculator_(report_),
      binding_(calculator_, report_),
      rateKeeper_(calculator_, report_, rateSaveTimer, files) {
    Follow();
}

// Both callbacks hold this window's address, so the object must stay where it was built; the
// deleted copy operations see to that.
void MainWindow::Follow() {
    binding_.SetUserEdited([this](Box box) {
        if (box == Box::VatRate) rateKeeper_.RateEdited();
    });
    // The user has left the rate box, so an edited rate is done with.
    binding_.SetLeft([this](Box box) {
        if (box == Box::VatRate) RateBoxLeft();
    });
}

void MainWindow::FormCreate() {
    title_ = ProgramTitle();
    versionText_ = VersionLine();
    // Loaded before the box is written, so that the text shows the file's rate.
    rateKeeper_.Load();
    // The box is empty until now, so this write runs its change handler, which takes the rate
    // back from the text.
    calculator_.Assign(Box::VatRate,
                       NumberToText(calculator_.VatRate(), calculator_.DecimalSeparator()));
}

void MainWindow::FormDestroy() {
    rateKeeper_.SaveAtExit();
}

void MainWindow::About1Click(AboutView& about) const {
    about.Show();
    about.SetProgramCaption(title_);
    about.SetVersionCaption(versionText_);
}

void MainWindow::RateBoxLeft() {
    RunGuarded([this] { rateKeeper_.SaveChanged(); }, report_);
}

void MainWindow::WindowDeactivated() {
    RunGuarded([this] { rateKeeper_.SaveChanged(); }, report_);
}

void MainWindow::RateSaveTimeElapsed() {
    RunGuarded([this] { rateKeeper_.SaveChanged(); }, report_);
}

void MainWindow::WindowActivated() {
    // exchange sets the flag and returns its old value, so later activations leave the user's own
    // caret and selection alone.
    if (!std::exchange(activatedBefore_, true)) binding_.SelectAll(FirstFocus());
}

void MainWindow::LocaleChanged(char decimalSeparator) {
    calculator_.SetDecimalSeparator(decimalSeparator);
}

void MainWindow::AttachQtyList(QtyListView& list) {
    binding_.AttachQtyList(design::kMainForm.items, list);
}

Size MainWindow::LeastClientSize() {
    const design::Bounds& designed = design::kMainForm.bounds;
    return {designed.width, designed.height};
}

std::array<Line, 8> MainWindow::FramePath(int clientWidth) {
    // A frame around the five columns, and the four lines between them.
    const auto x = [clientWidth](int designed) { return WidenedX(designed, clientWidth); };
    const int left = x(kFrameLines.front());
    const int right = x(kFrameLines.back());
    // The frame runs round as one closed path: each line leaves out its end point, which the next
    // one paints as its start.
    std::array<Line, 8> path{{
        {{left, kFrameTop}, {right, kFrameTop}},
        {{right, kFrameTop}, {right, kFrameBottom}},
        {{right, kFrameBottom}, {left, kFrameBottom}},
        {{left, kFrameBottom}, {left, kFrameTop}},
    }};
    // The first and last entries are the frame's sides. With six entries, i runs from 1 to 4 and
    // fills path[4] to path[7]; another column needs a larger array.
    for (std::size_t i = 1; i + 1 < kFrameLines.size(); ++i) {
        const int between = x(kFrameLines[i]);
        path[3 + i] = {{between, kFrameTop}, {between, kFrameBottom}};
    }
    return path;
}

std::array<Box, kBoxCount> MainWindow::TabOrder() {
    std::array<Box, kBoxCount> order{};
    for (std::size_t i = 0; i < kBoxCount; ++i) order[i] = kDesignedBoxes[i].box;
    // A box whose top lies above another's middle stands in an earlier row.
    const auto readBefore = [](Box a, Box b) {
        const design::Bounds& first = Designed(DesignedName(a)).bounds;
        const design::Bounds& second = Designed(DesignedName(b)).bounds;
        // The earlier row is the one whose bottom edge is no lower than the other's middle. A box
        // at top 10, height 20, ends at 30: it precedes one at top 24, height 20 (middle 34), but
        // shares a row with one at top 16 (middle 26), where the left edge decides.
        if (first.top + first.height <= second.top + second.height / 2) return true;
        if (second.top + second.height <= first.top + first.height / 2) return false;
        return first.left < second.left;
    };
    std::stable_sort(order.begin(), order.end(), readBefore);
    return order;
}

std::vector<const design::Control*> MainWindow::CreationOrder() {
    const std::span<const design::Control> controls = design::kMainForm.controls;
    std::vector<const design::Control*> order;
    for (const Box box : TabOrder()) {
        const std::string_view name = DesignedName(box);
        for (const design::Control& control : controls) {
            if (control.kind == design::Kind::Label && control.buddy == name)
                order.push_back(&control);
        }
        order.push_back(&Designed(name));
    }
    for (const design::Control& control : controls) {
        // The pointers lead into the design's own table, so comparing addresses shows which
        // controls are already placed; the rest follow in design order.
        if (std::find(order.begin(), order.end(), &control) == order.end())
            order.push_back(&control);
    }
    return order;
}

const design::Control& MainWindow::Designed(std::string_view name) {
    for (const design::Control& control : design::kMainForm.controls) {
        if (control.name == name) return control;
    }
    throw std::logic_error("The main window's design has no " + std::string(name));
}

Rect MainWindow::LaidOut(const design::Control& control, const Rect& atDesignedWidth,
                         int clientWidth) {
    if (control.kind != design::Kind::Label) {
        return Widened(atDesignedWidth, clientWidth, Widening::Stretch);
    }
    const design::Bounds& b = control.bounds;
    Rect placed = WidenedLabel({b.left, b.top, b.width, b.height}, atDesignedWidth.width,
                               clientWidth, LabelWidening(control), BoxLeftOf(control));
    // Widening moves a label only sideways, so its top and height stay as the toolkit gave them.
    placed.y = atDesignedWidth.y;
    placed.height = atDesignedWidth.height;
    return placed;
}

// Judged by the designed bounds, not the measured ones, so a longer translation can't change how
// the label follows the window.
Widening MainWindow::LabelWidening(const design::Control& label) {
    std::optional<Rect> buddy;
    if (!label.buddy.empty()) {
        const design::Bounds& named = Designed(label.buddy).bounds;
        buddy = Rect{named.left, named.top, named.width, named.height};
    }
    const design::Bounds& b = label.bounds;
    return WideningOf(true, {b.left, b.top, b.width, b.height}, buddy);
}

int MainWindow::BoxLeftOf(const design::Control& label) {
    return label.buddy.empty() ? 0 : Designed(label.buddy).bounds.left;
}

}  // namespace corvalin
