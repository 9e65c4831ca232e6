#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "Dispatch.h"
#include "Extended.h"

namespace corvalin {

// The main window's boxes, in the order of the table on screen, the rate box last.
enum class Box : std::size_t { ExVatPrice, Qty, SubTotal, Vat, TotalPrice, VatRate };
inline constexpr std::size_t kBoxCount = 6;

// The logic behind the main window: six box texts and the VAT rate, and what happens when a text
// changes. It knows no windowing code; a window mirrors the texts (see SetBoxWritten) and feeds the
// user's events in through the three entry points.
//
// The box contract, kept here for every box:
//  - writing a box's current text again does nothing;
//  - writing a different text replaces it and runs the box's change handler at once, nested
//    inside the write; a failure in that handler is reported there and the write returns normally;
//  - a user's edit replaces the text and runs the handler once; its failure is reported too.
//
// One user event has one source. Only an edit of the total works the price back; and no handler
// writes a computed text into the box the user is editing (only that box's own filter may change
// it), so each event settles after one pass each way and a typed amount stays as it was typed.
// Figures pass from step to step at their computed values, never read back from the 15 digits a
// box shows: the VAT and the total are worked from the subtotal as computed, and a price worked
// back from a total is held at its value for as long as the price box shows the text it was
// written with, so a later quantity or rate multiplies no digit that the text dropped.
// A pass that can't produce its figures (an input empty or only a sign, a step failing) empties
// the figures it has not written before the failure is reported, so no box shows a figure of
// earlier inputs.
class Calculator {
  public:
    using BoxWritten = std::function<void(Box, const std::string&)>;

    explicit Calculator(Report report);

    // The user's events. Each runs its handler as the event loop would and never throws.
    void UserEdit(Box box, std::string text);
    void ChooseQtyItem(std::string item);  // a choice from the quantity list, same text or not
    void VatRateBoxKeyRelease();           // any key released while the rate box has the focus

    // A program's write into a box, under the box contract.
    void Assign(Box box, std::string text);
    const std::string& Text(Box box) const noexcept { return texts_[Index(box)]; }

    double VatRate() const noexcept { return vatRate_; }
    // For the rate file; the rate box keeps its text.
    void SetVatRate(double rate) noexcept { vatRate_ = rate; }

    // Called after every write that changed a box, before the box's handler runs, so that a window
    // shows the new text while the handler works (and while it reports a failure).
    void SetBoxWritten(BoxWritten observer) { boxWritten_ = std::move(observer); }

    // The user's decimal separator, used by the filter and both number conversions.
    void SetDecimalSeparator(char separator) noexcept { separator_ = separator; }
    char DecimalSeparator() const noexcept { return separator_; }

    // The change and key handlers, bound to the boxes. They throw; the entry points and writes
    // above run them guarded.
    void ExVatPriceBoxChange();
    void QtyComboChange();
    void TotalPriceBoxChange();
    void VatRateBoxChange();
    void VatRateBoxKeyUp();

    // How deeply handlers have nested inside one another since the last reset; a settled chain
    // stays shallow.
    int DeepestNesting() const noexcept { return deepestNesting_; }
    void ResetDeepestNesting() noexcept { deepestNesting_ = 0; }

  private:
    static constexpr std::size_t Index(Box box) noexcept { return static_cast<std::size_t>(box); }

    using Handler = void (Calculator::*)();
    static Handler HandlerOf(Box box) noexcept;
    void RunHandler(Handler handler);
    void RunUserEvent(Box source, Handler handler);
    void Filter(Box box);

    // A pass from the inputs to its figures; false when an input holds no number yet (empty or a
    // lone sign) and nothing follows.
    using Pass = bool (Calculator::*)();
    using WrittenBoxes = std::array<bool, kBoxCount>;
    using Figures = std::array<Box, 3>;
    static constexpr Figures kPriceFigures = {Box::SubTotal, Box::Vat, Box::TotalPrice};
    static constexpr Figures kWorkBackFigures = {Box::ExVatPrice, Box::SubTotal, Box::Vat};
    void Produce(Pass pass, const Figures& figures);
    void EmptyUnwritten(const WrittenBoxes& written, const Figures& figures);
    bool RecalculateFromPrice();
    bool WorkBackFromTotal();
    void TakeRate();
    double Number(Box box) const;
    double PriceNumber() const;
    Extended RateFraction() const;

    // In the order of Box: a price of 0 and one item, the rest empty until the user types.
    std::array<std::string, kBoxCount> texts_{"0", "1", "", "", "", ""};
    double vatRate_ = 0;
    char separator_ = '.';
    std::optional<Box> editedBox_;
    // The last price a total wrote into the price box, with the text and separator it was written
    // with. The user's own edit of the price drops it, even one that leaves the same text: what the
    // user types is read from what they typed.
    struct HeldPrice {
        double value;
        std::string text;
        char separator;
    };
    std::optional<HeldPrice> heldPrice_;
    Report report_;
    BoxWritten boxWritten_;
    WrittenBoxes* pass_ = nullptr;  // the boxes the innermost running pass has written
    int nesting_ = 0;
    int deepestNesting_ = 0;
};

}  // namespace corvalin
