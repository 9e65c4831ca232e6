// The binding of the boxes to the calculator, through controls that only show text.
#include <gtest/gtest.h>

#include <array>
#include <exception>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "BoxBinding.h"
#include "Calculator.h"
#include "Errors.h"

namespace {

using corvalin::ArrivalFrom;
using corvalin::Box;
using corvalin::BoxBinding;
using corvalin::BoxView;
using corvalin::Calculator;
using corvalin::kBoxCount;

// A control as a windowing system makes one: showing a text notifies a change, as a Win32 edit
// control's EN_CHANGE does, and the wrapper passes it on to the binding.
class FakeControl : public BoxView {
  public:
    std::string Text() const override { return text; }
    Selection Selected() const override { return selection; }
    bool Typing() const override { return typing; }
    void ShowText(const std::string& shown, std::size_t at) override {
        ++shows;
        text = shown;
        cursor = at;
        selection = {at, at};
        if (binding != nullptr) binding->UserEdit(box, text);
    }
    void ShowEdited(const std::string& shown, std::size_t at) override { ShowText(shown, at); }
    void ShowFromStart() override {
        cursor = 0;
        selection = {};
    }
    void SelectAll() override { selection = {0, text.size()}; }

    // The user's edit, as the control reports it.
    void Type(const std::string& typed) {
        text = typed;
        binding->UserEdit(box, typed);
    }

    BoxBinding* binding = nullptr;
    Box box = Box::ExVatPrice;
    std::string text;
    std::size_t cursor = 0;
    Selection selection;
    bool typing = false;
    int shows = 0;
};

class BoxBindingTest : public ::testing::Test {
  protected:
    BoxBindingTest() {
        // The rate a first start shows.
        calculator.Assign(Box::VatRate, "0");
        for (std::size_t i = 0; i < kBoxCount; ++i) {
            controls[i].box = static_cast<Box>(i);
            controls[i].binding = &binding;
            binding.Attach(static_cast<Box>(i), controls[i]);
        }
    }

    FakeControl& operator[](Box box) { return controls[static_cast<std::size_t>(box)]; }

    std::vector<std::string> reports;
    corvalin::Report report = [this](const std::exception& e) { reports.emplace_back(e.what()); };
    Calculator calculator{report};
    BoxBinding binding{calculator, report};
    std::array<FakeControl, kBoxCount> controls;
};

TEST_F(BoxBindingTest, EachControlShowsItsBoxFromTheStart) {
    EXPECT_EQ((*this)[Box::ExVatPrice].text, "0");
    EXPECT_EQ((*this)[Box::Qty].text, "1");
    EXPECT_EQ((*this)[Box::VatRate].text, "0");
    EXPECT_EQ((*this)[Box::ExVatPrice].shows, 1);
    // A control that shows its box's text already is not written.
    EXPECT_EQ((*this)[Box::SubTotal].shows, 0);
}

TEST_F(BoxBindingTest, AnEditRunsTheCalculatorAndItsWritesAreShownOnceEachWithoutReenteringIt) {
    (*this)[Box::VatRate].Type("20");
    binding.KeyReleasedInRateBox('0', false);
    calculator.ResetDeepestNesting();
    const int totalShownBefore = (*this)[Box::TotalPrice].shows;
    (*this)[Box::ExVatPrice].Type("100");

    EXPECT_EQ(calculator.Text(Box::ExVatPrice), "100");
    EXPECT_EQ((*this)[Box::SubTotal].text, "100");
    EXPECT_EQ((*this)[Box::Vat].text, "20");
    EXPECT_EQ((*this)[Box::TotalPrice].text, "120");
    EXPECT_EQ((*this)[Box::TotalPrice].shows, totalShownBefore + 1);
    // The total's write ran its handler once, inside the write: the control's own notification of
    // the write did not run it a second time.
    EXPECT_LE(calculator.DeepestNesting(), 2);
    EXPECT_TRUE(reports.empty());
}

TEST_F(BoxBindingTest, AControlsNotificationOfTheBindingsOwnWriteIsNoUserEdit) {
    // Written, the total runs its handler as a write, which works nothing back; taken for the
    // user's edit of the total, it would work the price back from a total of 0 at a rate of -100%
    // and fail.
    (*this)[Box::ExVatPrice].Type("100");
    EXPECT_EQ((*this)[Box::TotalPrice].text, "100");
    (*this)[Box::VatRate].Type("-100");
    binding.KeyReleasedInRateBox('0', false);
    EXPECT_EQ((*this)[Box::TotalPrice].text, "0");
    EXPECT_EQ((*this)[Box::ExVatPrice].text, "100");
    EXPECT_EQ(reports, std::vector<std::string>{});
}

TEST_F(BoxBindingTest, AFilteredEditIsShownBackInTheEditedControl) {
    (*this)[Box::ExVatPrice].Type("1x2");
    EXPECT_EQ((*this)[Box::ExVatPrice].text, "12");
    EXPECT_EQ(calculator.Text(Box::ExVatPrice), "12");
}

TEST_F(BoxBindingTest, AFailingEditIsReportedAndNothingEscapes) {
    (*this)[Box::ExVatPrice].Type("5");
    (*this)[Box::Qty].Type("1e400");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "Floating point overflow");
}

TEST_F(BoxBindingTest, AChoiceFromTheQuantityListRecalculates) {
    (*this)[Box::ExVatPrice].Type("3");
    binding.ChooseQtyItem("5");
    EXPECT_EQ((*this)[Box::SubTotal].text, "15");
    EXPECT_EQ(calculator.Text(Box::Qty), "5");
}

// A typed quantity whose figures overflow is reported once: the list's choice of the same
// quantity, as a box left for the report makes it, changes nothing and reports nothing again.
TEST_F(BoxBindingTest, TheListsChoiceOfTheQuantityShownIsNoSecondEdit) {
    (*this)[Box::ExVatPrice].Type("1e4000");
    reports.clear();
    (*this)[Box::Qty].Type("5");
    ASSERT_EQ(reports, std::vector<std::string>{"Floating point overflow"});
    binding.ChooseQtyItem("5");
    EXPECT_EQ(reports.size(), 1u);
    binding.ChooseQtyItem("1");
    EXPECT_EQ(calculator.Text(Box::Qty), "1");
}

// The quantity's list as a toolkit keeps it: a current item of its own.
struct FakeQtyList : corvalin::QtyListView {
    void MarkCurrentItem(std::size_t index) override { current = index; }
    std::optional<std::size_t> current;
};

// Down and Up step through the listed quantities from the one the box shows, however it got
// there, and the list's current item follows the box's text, so the list opens at it.
TEST_F(BoxBindingTest, UpAndDownStepFromTheQuantityShownAndTheListFollowsTheText) {
    constexpr std::string_view kItems[] = {"1", "2", "3", "5", "10"};
    FakeQtyList list;
    binding.AttachQtyList(kItems, list);
    EXPECT_EQ(list.current, 0u);  // "1", the first text
    binding.UserEdit(Box::ExVatPrice, "2");
    struct Step {
        const char* typed;  // nullptr: no typing before the step
        int step;
        const char* shown;
        std::optional<std::size_t> current;
    };
    const Step steps[] = {
        {nullptr, 1, "2", 1},  // from the first item
        {"4", 1, "5", 3},      // a typed quantity between two items
        {"4", -1, "3", 2},
        {"12", 1, "12", 2},  // beyond the list: Down leaves it, and the list where it was
        {"12", -1, "10", 4},
        {"1.5", 1, "2", 1},  // between items by a decimal
        {"", 1, "1", 0},     // no quantity stands before the list
        {"", -1, "", 0},
        {nullptr, -1, "", 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.typed ? s.typed : "(no typing)") + " " + std::to_string(s.step));
        if (s.typed != nullptr) (*this)[Box::Qty].Type(s.typed);
        binding.StepQty(s.step);
        EXPECT_EQ((*this)[Box::Qty].text, s.shown);
        EXPECT_EQ(calculator.Text(Box::Qty), s.shown);
        EXPECT_EQ(list.current, s.current);
    }
    // A stepped quantity is a choice: the figures follow it.
    (*this)[Box::Qty].Type("2");
    binding.StepQty(1);
    EXPECT_EQ((*this)[Box::SubTotal].text, "6");
    // The wheel steps as the keys do, away from the user as Up, but only in a box with the
    // keyboard.
    binding.QtyWheel(true, false);
    EXPECT_EQ((*this)[Box::Qty].text, "3");
    binding.QtyWheel(true, true);
    EXPECT_EQ((*this)[Box::Qty].text, "2");
    binding.QtyWheel(false, true);
    EXPECT_EQ((*this)[Box::Qty].text, "3");
    EXPECT_TRUE(reports.empty());
}

TEST_F(BoxBindingTest, ARateTakesEffectOnTheReleaseOfAKeyThatWasNotPressedUnderAReport) {
    (*this)[Box::ExVatPrice].Type("100");
    binding.KeyPressed('0', false, false, true);
    (*this)[Box::VatRate].Type("10");  // while the key is down
    EXPECT_EQ((*this)[Box::Vat].text, "0");

    // The Enter that closed a report lets go in the rate box: nothing happens.
    binding.KeyPressed(0x0d, false, true, false);
    binding.KeyReleasedInRateBox(0x0d, false);
    EXPECT_EQ((*this)[Box::Vat].text, "0");
    // An auto-repeat release does not count either.
    binding.KeyReleasedInRateBox('0', true);
    EXPECT_EQ((*this)[Box::Vat].text, "0");

    binding.KeyPressed('0', false, false, false);
    binding.KeyReleasedInRateBox('0', false);
    EXPECT_EQ((*this)[Box::Vat].text, "10");
}

// --- text that arrives at once ---------------------------------------------------------------

struct ArrivalCase {
    const char* before;  // the box's text before the selection or the cursor
    const char* arrived;
    const char* after;  // after it
    char separator;
    const char* price;  // what the price box then holds; nullptr where the paste is refused
    const char* total;  // at a rate of 20 and one item
};

void PrintTo(const ArrivalCase& c, std::ostream* out) {
    *out << '"' << c.before << '[' << c.arrived << ']' << c.after << "\" with '" << c.separator
         << '\'';
}

class TextArrivingInThePriceBox : public BoxBindingTest,
                                  public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(TextArrivingInThePriceBox, IsReadAsAnAmountBeforeTheFilter) {
    const ArrivalCase& c = GetParam();
    calculator.SetDecimalSeparator(c.separator);
    binding.KeyPressed('0', false, false, true);
    (*this)[Box::VatRate].Type("20");
    binding.KeyReleasedInRateBox('0', false);
    (*this)[Box::ExVatPrice].Type(std::string(c.before) + c.after);
    const std::string total = (*this)[Box::TotalPrice].text;

    const bool taken =
        binding.Arrive(Box::ExVatPrice, c.before, c.arrived, c.after, ArrivalFrom::Clipboard);
    if (c.price == nullptr) {
        EXPECT_FALSE(taken);
        EXPECT_EQ(reports,
                  std::vector<std::string>{std::string("The clipboard holds no single amount: '") +
                                           c.arrived + "'."});
        EXPECT_EQ((*this)[Box::ExVatPrice].text, std::string(c.before) + c.after);
        EXPECT_EQ((*this)[Box::TotalPrice].text, total);
        return;
    }
    EXPECT_TRUE(taken);
    EXPECT_EQ(reports, std::vector<std::string>{});
    EXPECT_EQ(calculator.Text(Box::ExVatPrice), c.price);
    EXPECT_EQ((*this)[Box::ExVatPrice].text, c.price);
    EXPECT_EQ((*this)[Box::TotalPrice].text, c.total);
}

// A paste or a drop that holds no amount is no fault of the user's typing: it is refused in
// plain words, as a warning; an input method's commit is read as typed, and refused so.
TEST_F(BoxBindingTest, ARefusedArrivalSaysWhereItCameFromAndOnlyEntriesAreErrors) {
    struct Refusal {
        ArrivalFrom from;
        const char* message;
        bool warning;
    };
    const Refusal refusals[] = {
        {ArrivalFrom::Clipboard, "The clipboard holds no single amount: '2 x 3'.", true},
        {ArrivalFrom::Drop, "The dropped text holds no single amount: '2 x 3'.", true},
        {ArrivalFrom::Entry, "'2 x 3' is not a valid floating point value", false},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.message);
        std::vector<bool> warnings;
        corvalin::Report sink = [&](const std::exception& e) {
            reports.emplace_back(e.what());
            warnings.push_back(dynamic_cast<const corvalin::ENoSingleAmount*>(&e) != nullptr);
        };
        BoxBinding watched(calculator, sink);
        reports.clear();
        EXPECT_FALSE(watched.Arrive(Box::ExVatPrice, "", "2 x 3", "", r.from));
        EXPECT_EQ(reports, std::vector<std::string>{r.message});
        EXPECT_EQ(warnings, std::vector<bool>{r.warning});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TextArrivingInThePriceBox,
    ::testing::Values(ArrivalCase{"", "\xE2\x82\xAC 99,90", "", '.', "99.90", "119.88"},
                      ArrivalCase{"", "1.234,56", "", '.', "1234.56", "1481.472"},
                      ArrivalCase{"", "1,234.56", "", ',', "1234,56", "1481,472"},
                      ArrivalCase{"", "-1.234,5 EUR", "", '.', "-1234.5", "-1481.4"},
                      // Pasted at the cursor, between the digits typed before and after it.
                      ArrivalCase{"1", "2,5", "0", '.', "12.50", "15"},
                      ArrivalCase{"", "12 34", "", '.', nullptr, nullptr},
                      ArrivalCase{"5", "3 x 4", "", '.', nullptr, nullptr}));

// An empty clipboard pastes nothing, in every front end alike: no report, no edit.
TEST_F(BoxBindingTest, AnEmptyArrivalChangesNothingAndSaysNothing) {
    FakeControl& price = (*this)[Box::ExVatPrice];
    price.Type("12");
    const int shows = price.shows;
    EXPECT_FALSE(binding.ArriveAtSelection(Box::ExVatPrice, "", ArrivalFrom::Clipboard));
    EXPECT_FALSE(binding.Arrive(Box::ExVatPrice, "1", "", "2", ArrivalFrom::Clipboard));
    EXPECT_EQ(price.text, "12");
    EXPECT_EQ(price.shows, shows);
    EXPECT_EQ(reports, std::vector<std::string>{});
}

TEST_F(BoxBindingTest, TheControlShowsAnArrivalWithTheCursorAfterTheAmount) {
    EXPECT_TRUE(binding.Arrive(Box::ExVatPrice, "1", "1.234,5", "9", ArrivalFrom::Clipboard));
    EXPECT_EQ((*this)[Box::ExVatPrice].text, "11234.59");
    EXPECT_EQ((*this)[Box::ExVatPrice].cursor, 7u);
}

// A pasted amount is a new amount: with nothing selected it replaces the box's figure wherever
// the cursor stands, and where part of the figure is selected the result must still read as one
// amount, or the paste is refused and the figure kept.
TEST_F(BoxBindingTest, AnArrivalReplacesTheFigureOrTheSelectedPartOfIt) {
    FakeControl& price = (*this)[Box::ExVatPrice];
    const struct {
        const char* text;
        BoxView::Selection selection;
        const char* arrived;
        const char* result;  // nullptr: refused
    } cases[] = {
        {"19.99", {5, 5}, "5.00", "5.00"},                      // the cursor at the end
        {"19.99", {0, 0}, "\xE2\x82\xAC 1,234.56", "1234.56"},  // at the start
        {"12345", {1, 3}, "9", "1945"},
        {"19.99", {3, 5}, "5", "19.5"},
        {"19.99", {3, 5}, "5.00", nullptr},  // "19.5.00"
        {"-5", {1, 2}, "-3", nullptr},       // "--3"
    };
    for (const auto& c : cases) {
        reports.clear();
        price.Type(c.text);
        price.selection = c.selection;
        const bool taken =
            binding.ArriveAtSelection(Box::ExVatPrice, c.arrived, ArrivalFrom::Clipboard);
        EXPECT_EQ(taken, c.result != nullptr) << c.text << " + " << c.arrived;
        EXPECT_EQ(price.text, c.result != nullptr ? c.result : c.text) << c.arrived;
        EXPECT_EQ(reports.size(), c.result != nullptr ? 0u : 1u) << c.arrived;
    }
}

// A key the filter would take out again never reaches the control, so its undo history stays as
// it was; the keypad's decimal key types the locale's separator, and the other mark is refused
// with a hint.
TEST_F(BoxBindingTest, AKeyTypesOnlyWhatTheFilterKeeps) {
    FakeControl& price = (*this)[Box::ExVatPrice];
    const struct {
        char separator;
        const char* text;
        std::size_t cursor;
        const char* typed;
        bool keypad;
        const char* types;
        bool hint;
    } cases[] = {
        {'.', "12", 2, "5", false, "5", false},
        {'.', "12", 2, "x", false, "", false},
        {'.', "12", 2, ".", false, ".", false},
        // The other mark types, with the hint, where the text then reads as one amount.
        {'.', "12", 2, ",", false, ",", true},
        {',', "12", 2, ".", false, ".", true},
        {',', "", 0, ".", false, "", true},
        {'.', "1,2,", 4, "3", false, "", false},  // "1,2,3": groups of one digit
        {',', "12.5", 4, "x", false, "", false},
        {',', "12", 2, ".", true, ",", false},  // the keypad's key under a US layout
        {'.', "12", 2, ",", true, ".", false},
        {'.', "1.2", 3, ".", false, "", false},  // a second point: no hint, it is the right mark
        {'.', "12", 0, "-", false, "-", false},
        {'.', "12", 1, "-", false, "", false},
        {'.', "12", 2, "e", false, "e", false},
    };
    for (const auto& c : cases) {
        calculator.SetDecimalSeparator(c.separator);
        price.text = c.text;
        price.selection = {c.cursor, c.cursor};
        const BoxBinding::TypedKey key = binding.KeyTyped(Box::ExVatPrice, c.typed, c.keypad);
        EXPECT_EQ(key.text, c.types) << c.text << " + " << c.typed;
        EXPECT_EQ(key.hint, c.hint ? corvalin::SeparatorHint(c.separator) : std::string())
            << c.text << " + " << c.typed;
    }
    EXPECT_EQ(corvalin::SeparatorHint(','), "Use \",\" for decimals");
}

// The decimal mark of another keyboard never changes an amount by a factor: a text holding it is
// read as a pasted amount is, and the box shows that amount in the locale's form once it is left.
TEST_F(BoxBindingTest, ATextTypedWithTheOtherMarkIsReadAsAnAmountAndShownSoOnceLeft) {
    const struct {
        char separator;
        const char* typed;
        const char* read;
    } cases[] = {
        {',', "12.5", "12,5"},
        {'.', "40,376.1", "40376.1"},
        {',', "1.234,5", "1234,5"},
        {'.', "12,5", "12.5"},
        {'.', "1,234", "1234"},  // a comma before three digits groups them
                                 // where "." is the mark
        {',', "-0.5", "-0,5"},
    };
    FakeControl& price = (*this)[Box::ExVatPrice];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        calculator.SetDecimalSeparator(c.separator);
        const std::string typed = c.typed;
        for (std::size_t length = 1; length <= typed.size(); ++length) {
            price.selection = {length - 1, length - 1};
            const std::string key = typed.substr(length - 1, 1);
            EXPECT_EQ(binding.KeyTyped(Box::ExVatPrice, key, false).text, key);
            price.Type(typed.substr(0, length));
        }
        EXPECT_EQ(price.text, typed);  // as typed while the box is being typed in
        EXPECT_EQ(calculator.Text(Box::ExVatPrice), c.read);
        EXPECT_EQ((*this)[Box::SubTotal].text, c.read);
        binding.BoxLeft(Box::ExVatPrice);
        EXPECT_EQ(price.text, c.read);
    }
    EXPECT_TRUE(reports.empty());
}

// Filtered while the user types, a text keeps its cursor where the typing left it; written by
// the calculator into a box nobody types in, a figure is shown from its first digit.
TEST_F(BoxBindingTest, AFilteredTextKeepsTheCursorOnlyWhereTheUserTypes) {
    FakeControl& price = (*this)[Box::ExVatPrice];
    price.typing = true;
    price.selection = {2, 2};
    price.Type("1x2");  // "1x|2"
    EXPECT_EQ(price.text, "12");
    EXPECT_EQ(price.cursor, 1u);  // "1|2"

    FakeControl& total = (*this)[Box::TotalPrice];
    total.selection = {3, 3};
    price.Type("123");
    EXPECT_EQ(total.text, "123");
    EXPECT_EQ(total.cursor, 0u);
}

// The box the user typed in, once they go on to another, shows its figure from the first digit
// and nothing selected; the box they enter is left to select itself as its control does.
TEST_F(BoxBindingTest, EnteringABoxShowsEveryOtherFromItsFirstDigit) {
    FakeControl& price = (*this)[Box::ExVatPrice];
    price.typing = true;
    price.Type("0.0933706816059757");
    price.cursor = price.text.size();  // where the last key left it
    price.selection = {price.cursor, price.cursor};
    FakeControl& subTotal = (*this)[Box::SubTotal];
    subTotal.selection = {0, subTotal.text.size()};
    subTotal.cursor = subTotal.text.size();
    FakeControl& quantity = (*this)[Box::Qty];
    quantity.selection = {0, 1};
    quantity.cursor = 1;

    price.typing = false;
    binding.BoxEntered(Box::Qty);
    EXPECT_EQ(price.cursor, 0u);
    EXPECT_EQ(subTotal.cursor, 0u);
    EXPECT_EQ(subTotal.selection.end, 0u);
    EXPECT_EQ(quantity.cursor, 1u);
    EXPECT_EQ(quantity.selection.end, 1u);
    // Only where the cursor stands: the texts are the same.
    EXPECT_EQ(price.text, "0.0933706816059757");
    EXPECT_EQ(reports, std::vector<std::string>{});
}

// One rule for both front ends: which keys a box is given to judge, which are its own editing, and
// which belong to the menu and the labels.
TEST(KindOfKeyPress, TellsTypingFromEditingAndAccessKeys) {
    using corvalin::HeldModifiers;
    using corvalin::KeyPressKind;
    using corvalin::KindOfKeyPress;
    const struct {
        char32_t character;
        HeldModifiers held;
        KeyPressKind kind;
    } cases[] = {
        {U'5', {}, KeyPressKind::Judged},
        {U'x', {}, KeyPressKind::Judged},
        {U'\u20AC', {true, true, false}, KeyPressKind::Judged},  // AltGr+E where it is Ctrl+Alt
        {U'a', {true, false, false}, KeyPressKind::NotTyped},    // Alt+A: About, types nothing
        {U'\b', {}, KeyPressKind::BoxOwn},                       // Backspace
        {U'\x16', {false, true, false}, KeyPressKind::BoxOwn},   // Ctrl+V
        {U'\x7F', {false, true, false}, KeyPressKind::BoxOwn},   // Ctrl+Backspace
        {U'\u0085', {}, KeyPressKind::BoxOwn},                   // a C1 control
        {U'\0', {}, KeyPressKind::BoxOwn},                       // a cursor key types nothing
        {U'v', {false, true, false}, KeyPressKind::BoxOwn},      // Ctrl+V with its letter
        {U'v', {false, false, true}, KeyPressKind::BoxOwn},      // the logo key's
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KindOfKeyPress(c.character, c.held), c.kind)
            << "U+" << std::hex << static_cast<unsigned>(c.character);
    }
}

struct CursorCase {
    const char* before;
    std::size_t cursor;
    const char* shown;
    std::size_t expected;
};

TEST(CursorAfterFilter, KeepsTheCharactersAfterItCountedInCharactersNotBytes) {
    const CursorCase cases[] = {
        {"1x2", 2, "12", 1},
        {"12x", 3, "12", 2},
        {"x12", 1, "12", 0},
        {"1\xE2\x82\xAC"
         "2",
         4, "12", 1},  // "1€|2": one character after the cursor
        {"1\xE2\x82\xAC"
         "2",
         1, "12", 0},  // "1|€2": two
        {"abc", 0, "", 0},
        {"12", 9, "12", 2},
    };
    for (const CursorCase& c : cases) {
        EXPECT_EQ(corvalin::CursorAfterFilter(c.before, c.cursor, c.shown), c.expected)
            << c.before << " at " << c.cursor;
    }
}

// A paste with the mouse, an undo from the context menu or an insert by assistive technology is
// followed by no key release: the rate box recalculates at once, so no figure belongs to an old
// rate. A paste by the keyboard waits for its key's release, as typing does.
TEST_F(BoxBindingTest, AnEditOfTheRateWithoutAKeyRecalculatesAtOnce) {
    binding.KeyPressed('2', false, false, true);
    (*this)[Box::VatRate].Type("20");
    binding.KeyReleasedInRateBox('2', false);
    (*this)[Box::ExVatPrice].Type("100");
    EXPECT_EQ((*this)[Box::TotalPrice].text, "120");

    EXPECT_TRUE(binding.Arrive(Box::VatRate, "", "5", "",
                               ArrivalFrom::Clipboard));  // from the context menu
    EXPECT_EQ((*this)[Box::Vat].text, "5");
    EXPECT_EQ((*this)[Box::TotalPrice].text, "105");

    (*this)[Box::VatRate].Type("20");  // the context menu's undo
    EXPECT_EQ((*this)[Box::TotalPrice].text, "120");

    binding.KeyPressed('C', false, false, true);  // Ctrl, then V
    binding.KeyPressed('V', false, false, true);
    EXPECT_TRUE(binding.Arrive(Box::VatRate, "", "7,5 %", "", ArrivalFrom::Clipboard));
    EXPECT_EQ((*this)[Box::VatRate].text, "7.5");
    EXPECT_EQ((*this)[Box::TotalPrice].text, "120");
    binding.KeyReleasedInRateBox('V', false);
    EXPECT_EQ((*this)[Box::TotalPrice].text, "107.5");
    binding.KeyReleasedInRateBox('C', false);
    EXPECT_EQ(reports, std::vector<std::string>{});
}

TEST_F(BoxBindingTest, KeysLetGoElsewhereOrInAnotherProgramAreNoLongerWaitedFor) {
    (*this)[Box::ExVatPrice].Type("100");
    binding.KeyPressed('1', false, false, false);  // typed in the price box, never let go here
    binding.KeyPressed('2', false, false, true);
    binding.KeyReleasedElsewhere('2', false);  // Tab into the price box, then let go
    binding.KeyPressed('A', false, false, true);
    binding.KeyboardLost();  // Alt+Tab: the releases go to the other program
    EXPECT_TRUE(binding.Arrive(Box::VatRate, "", "10", "", ArrivalFrom::Clipboard));
    EXPECT_EQ((*this)[Box::TotalPrice].text, "110");
}

}  // namespace
