// The main window's logic below both front ends, with fake views: its texts, the About command, the
// rate kept through the binding's edits, the lines it draws, and its boxes by their design names.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "Catalogue.h"
#include "Designs.h"
#include "MainWindow.h"
#include "RateFile.h"
#include "fake_timer.h"
#include "temporary_directory.h"

namespace corvalin {
namespace {

using testing_support::FakeTimer;
using testing_support::ReadBytes;
using testing_support::TemporaryWorkingDirectory;
using testing_support::WriteBytes;

class RecordedAbout : public AboutView {
  public:
    void Show() override { calls.push_back("Show"); }
    void SetProgramCaption(const std::string& caption) override {
        calls.push_back("Program " + caption);
    }
    void SetVersionCaption(const std::string& caption) override {
        calls.push_back("Version " + caption);
    }
    std::vector<std::string> calls;
};

class MainWindowLogicTest : public testing::Test {
  protected:
    TemporaryWorkingDirectory directory_;
    std::vector<std::string> reports_;
    FakeTimer timer_;
    MainWindow window_{
        [this](const std::exception& failure) { reports_.emplace_back(failure.what()); }, timer_};
};

TEST_F(MainWindowLogicTest, CreatedItNamesTheVersionAndShowsTheSavedRate) {
    WriteBytes(kRateFileName, "17.5\r\n");
    window_.FormCreate();
    // "Corvalin - v<major>.<minor>", and the version line names the same number.
    const std::string prefix = "Corvalin - v";
    ASSERT_TRUE(window_.Title().starts_with(prefix)) << window_.Title();
    const std::string number = window_.Title().substr(prefix.size());
    const std::size_t point = number.find('.');
    ASSERT_NE(point, std::string::npos) << number;
    const auto digits = [](std::string_view text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    EXPECT_TRUE(digits(std::string_view(number).substr(0, point))) << number;
    EXPECT_TRUE(digits(std::string_view(number).substr(point + 1))) << number;
    EXPECT_EQ(window_.VersionText(), "Version " + number);
    EXPECT_EQ(window_.Boxes().Text(Box::VatRate), "17.5");
    EXPECT_TRUE(reports_.empty());
}

// A box's view that records the selections asked of it.
class SelectedView : public BoxView {
  public:
    std::string Text() const override { return text; }
    Selection Selected() const override { return selection; }
    bool Typing() const override { return false; }
    void ShowText(const std::string& shown, std::size_t) override { text = shown; }
    void ShowEdited(const std::string& shown, std::size_t) override { text = shown; }
    void ShowFromStart() override { selection = {}; }
    void SelectAll() override { selection = {0, text.size()}; }
    std::string text;
    Selection selection;
};

// The window opens ready for a price to be typed over the one shown; a later return to the window
// leaves the user's selection alone.
TEST_F(MainWindowLogicTest, TheFirstActivationSelectsTheFirstBoxWholeAndNoLaterOne) {
    EXPECT_EQ(MainWindow::FirstFocus(), Box::ExVatPrice);
    window_.FormCreate();
    SelectedView price;
    window_.Binding().Attach(Box::ExVatPrice, price);
    price.text = "12.5";
    window_.Binding().UserEdit(Box::ExVatPrice, price.text);
    window_.WindowActivated();
    EXPECT_EQ(price.selection.start, 0u);
    EXPECT_EQ(price.selection.end, 4u);
    price.selection = {2, 2};
    window_.WindowDeactivated();
    window_.WindowActivated();
    EXPECT_EQ(price.selection.start, 2u);
    EXPECT_EQ(price.selection.end, 2u);
}

// A change of the user's locale changes the decimal mark that the boxes read and write.
TEST_F(MainWindowLogicTest, ALocaleChangeTakesItsDecimalSeparator) {
    window_.FormCreate();
    window_.LocaleChanged(',');
    window_.Binding().UserEdit(Box::ExVatPrice, "1,5");
    window_.Binding().UserEdit(Box::Qty, "3");
    EXPECT_EQ(window_.Boxes().Text(Box::SubTotal), "4,5");
    EXPECT_TRUE(reports_.empty());
}

// The designed size is the least: below it a column would be cut. A language whose label is wider
// than its column leaves room needs a wider window, and keeps it when narrowed.
TEST_F(MainWindowLogicTest, TheLeastSizeIsTheDesignedOneOrWhatTheLabelsNeed) {
    const auto designed = [](const design::Control& label) { return label.bounds.width; };
    EXPECT_EQ(MainWindow::LeastClientSize(designed),
              (Size{design::kMainForm.bounds.width, design::kMainForm.bounds.height}));
    const auto wideQty = [](const design::Control& label) {
        return label.name == "Label3" ? 100 : label.bounds.width;
    };
    const Size least = MainWindow::LeastClientSize(wideQty);
    EXPECT_GT(least.width, design::kMainForm.bounds.width);
    EXPECT_EQ(least.height, design::kMainForm.bounds.height);
    const design::Control& qty = MainWindow::Designed("Label3");
    const Rect at{qty.bounds.left, qty.bounds.top, 100, qty.bounds.height};
    const Rect placed = MainWindow::LaidOut(qty, at, least.width);
    EXPECT_LE(placed.x + placed.width + kLabelGap, WidenedX(185, least.width));
}

TEST_F(MainWindowLogicTest, AboutShowsTheBoxThenItsTitleAndVersion) {
    window_.FormCreate();
    RecordedAbout about;
    window_.About1Click(about);
    EXPECT_EQ(about.calls, (std::vector<std::string>{"Show", "Program " + window_.Title(),
                                                     "Version " + window_.VersionText()}));
}

TEST_F(MainWindowLogicTest, ARateTypedIntoItsBoxIsSavedWhenTheWaitIsOverOrTheBoxIsLeft) {
    WriteBytes(kRateFileName, "17.5\r\n");
    window_.FormCreate();
    window_.Binding().UserEdit(Box::VatRate, "21");
    ASSERT_TRUE(timer_.running.has_value());
    window_.RateSaveTimeElapsed();
    EXPECT_EQ(ReadBytes(kRateFileName), "21\r\n");

    window_.Binding().UserEdit(Box::VatRate, "22");
    // Leaving another box is no reason to save; leaving the rate box is.
    window_.Binding().BoxLeft(Box::ExVatPrice);
    EXPECT_EQ(ReadBytes(kRateFileName), "21\r\n");
    window_.Binding().BoxLeft(Box::VatRate);
    EXPECT_EQ(ReadBytes(kRateFileName), "22\r\n");
    // A price typed meanwhile is no reason to save.
    window_.Binding().UserEdit(Box::ExVatPrice, "100");
    EXPECT_FALSE(timer_.running.has_value());
    EXPECT_TRUE(reports_.empty());
}

TEST_F(MainWindowLogicTest, TheFrameIsTheDesignedOneAndSpreadsWithTheColumns) {
    const int designed = design::kMainForm.bounds.width;
    const auto frame = MainWindow::FramePath(designed);
    // Four sides of a closed rectangle from (25, 25) to (505, 105)...
    for (std::size_t side = 0; side < 4; ++side) {
        EXPECT_EQ(frame[side].to.x, frame[(side + 1) % 4].from.x);
        EXPECT_EQ(frame[side].to.y, frame[(side + 1) % 4].from.y);
    }
    EXPECT_EQ(frame[0].from.x, 25);
    EXPECT_EQ(frame[0].from.y, 25);
    EXPECT_EQ(frame[1].to.x, 505);
    EXPECT_EQ(frame[1].to.y, 105);
    // ...and four lines across it between the columns, each left of the column it opens.
    std::vector<int> columns;
    for (std::size_t line = 4; line < frame.size(); ++line) {
        EXPECT_EQ(frame[line].from.x, frame[line].to.x);
        EXPECT_EQ(frame[line].from.y, 25);
        EXPECT_EQ(frame[line].to.y, 105);
        columns.push_back(frame[line].from.x);
    }
    EXPECT_EQ(columns, (std::vector<int>{125, 185, 290, 390}));

    const auto twice = MainWindow::FramePath(2 * designed);
    for (std::size_t line = 0; line < frame.size(); ++line) {
        EXPECT_EQ(twice[line].from.x, 2 * frame[line].from.x);
        EXPECT_EQ(twice[line].from.y, frame[line].from.y);
    }
}

TEST_F(MainWindowLogicTest, EveryBoxOfTheDesignIsOneOfTheCalculatorsBoxes) {
    std::vector<Box> found;
    for (const design::Control& control : design::kMainForm.controls) {
        if (control.kind != design::Kind::Edit && control.kind != design::Kind::DropDown) continue;
        const std::optional<Box> box = BoxNamed(control.name);
        ASSERT_TRUE(box.has_value()) << control.name;
        found.push_back(*box);
    }
    EXPECT_EQ(found.size(), kBoxCount);
    std::sort(found.begin(), found.end());
    EXPECT_TRUE(std::adjacent_find(found.begin(), found.end()) == found.end());
    EXPECT_FALSE(BoxNamed("Label1").has_value());
}

// Tab reads the window as a person does: the row of amounts from the left, then the rate below.
// The design's own tab stops (which uic applies) say the same.
TEST_F(MainWindowLogicTest, TabFollowsTheReadingOrderAndTheDesignAgrees) {
    const std::array<Box, kBoxCount> reading{Box::ExVatPrice, Box::Qty,        Box::SubTotal,
                                             Box::Vat,        Box::TotalPrice, Box::VatRate};
    EXPECT_EQ(MainWindow::TabOrder(), reading);
    std::vector<Box> designed;
    for (const std::string_view name : design::kMainForm.tabOrder)
        designed.push_back(*BoxNamed(name));
    EXPECT_EQ(designed, std::vector<Box>(reading.begin(), reading.end()));
    // The results are read-only, not disabled: the design gives them no way to refuse the focus.
    EXPECT_TRUE(MainWindow::Designed("SubTotalBox").readOnly);
    EXPECT_TRUE(MainWindow::Designed("VatBox").readOnly);
}

// Each control is made once: every box in Tab order right after the labels that name it, so that
// a screen reader and the label's access key find the box by the label before it; then the rest.
TEST_F(MainWindowLogicTest, EachBoxIsMadeRightAfterItsLabelInTabOrder) {
    std::vector<std::string_view> made;
    for (const design::Control* control : MainWindow::CreationOrder())
        made.push_back(control->name);
    const std::vector<std::string_view> expected{"Label1", "ExVatPriceBox", "Label3", "QtyCombo",
                                                 "Label4", "SubTotalBox",   "Label6", "VatBox",
                                                 "Label7", "TotalPriceBox", "Label8", "VatRateBox",
                                                 "Label2", "Label5",        "Label9"};
    EXPECT_EQ(made, expected);
    EXPECT_EQ(made.size(), design::kMainForm.controls.size());
}

// Every label's access key moves to a box of its own and none is taken twice, the menu's
// included.
TEST_F(MainWindowLogicTest, EachLabelOfABoxHasAnAccessKeyOfItsOwn) {
    const auto accessKey = [](std::string_view text) {
        const std::size_t at = text.find('&');
        return at == std::string_view::npos || at + 1 == text.size()
                   ? '\0'
                   : static_cast<char>(std::toupper(static_cast<unsigned char>(text[at + 1])));
    };
    std::string keys;
    for (const design::Menu& menu : design::kMainForm.menu) keys += accessKey(menu.title);
    for (const design::Control& control : design::kMainForm.controls) {
        if (control.kind != design::Kind::Label || control.buddy.empty()) continue;
        keys += accessKey(control.text);
    }
    EXPECT_EQ(keys, "FHPQSVTR");
}

}  // namespace
}  // namespace corvalin

namespace {

// A text of the About box wider than designed, in another language: the box grows by as much, and
// every control keeps its designed margins.
TEST(AboutBoxFit, GrowsByTheWidestOverflowAndKeepsEveryMargin) {
    using corvalin::design::kAboutForm;
    corvalin::UseLanguage("qps-ploc");
    const auto& note = *std::find_if(kAboutForm.controls.begin(), kAboutForm.controls.end(),
                                     [](const auto& control) { return control.name == "Memo1"; });
    const auto textWidth = [&note](const corvalin::design::Control& control) {
        return &control == &note ? note.bounds.width + 60 : control.bounds.width - 10;
    };
    const int width = corvalin::AboutClientWidth(textWidth);
    EXPECT_EQ(width, kAboutForm.bounds.width + 60);
    for (const corvalin::design::Control& control : kAboutForm.controls) {
        const corvalin::Rect at = corvalin::AboutLaidOut(control, textWidth(control), width);
        EXPECT_GE(at.x, 0) << control.name;
        EXPECT_LE(at.x + at.width, width) << control.name;
    }
    // The note that needed the room keeps its designed margins on both sides.
    const corvalin::Rect wide = corvalin::AboutLaidOut(note, note.bounds.width + 60, width);
    EXPECT_EQ(wide.x, note.bounds.left);
    EXPECT_EQ(width - wide.x - wide.width,
              kAboutForm.bounds.width - note.bounds.left - note.bounds.width);
    // The design's English keeps the designed box, whatever the toolkit measured; where nothing
    // is wider than designed, nothing moves.
    const auto designed = [](const corvalin::design::Control& control) {
        return control.bounds.width;
    };
    EXPECT_EQ(corvalin::AboutClientWidth(designed), kAboutForm.bounds.width);
    corvalin::UseLanguage(corvalin::kEnglish);
    EXPECT_EQ(corvalin::AboutClientWidth(textWidth), kAboutForm.bounds.width);
    EXPECT_EQ(
        corvalin::AboutLaidOut(note, note.bounds.width, kAboutForm.bounds.width),
        (corvalin::Rect{note.bounds.left, note.bounds.top, note.bounds.width, note.bounds.height}));
}

}  // namespace
