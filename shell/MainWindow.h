#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AboutBox.h"
#include "BoxBinding.h"
#include "Calculator.h"
#include "Designs.h"
#include "Dispatch.h"
#include "FittedPosition.h"
#include "ProgramTitle.h"
#include "RateKeeper.h"
#include "WidenedLayout.h"

// What the main window does, whichever toolkit draws it: the calculator behind its boxes, the
// binding of the boxes to it, the title and version texts, keeping the rate file, the About
// command, and the lines it draws. A front end makes the controls from the design, implements the
// views, forwards its events here, and draws.
namespace corvalin {

// A line of the window's frame, drawn from `from` up to but not including `to`, as a one-pixel
// pen draws it; in designed pixels.
struct Line {
    Point from;
    Point to;
};

// The box that each control of the design shows, by the control's name there.
struct DesignedBox {
    Box box;
    std::string_view name;
};
inline constexpr std::array<DesignedBox, kBoxCount> kDesignedBoxes{{
    {Box::ExVatPrice, "ExVatPriceBox"},
    {Box::Qty, "QtyCombo"},
    {Box::SubTotal, "SubTotalBox"},
    {Box::Vat, "VatBox"},
    {Box::TotalPrice, "TotalPriceBox"},
    {Box::VatRate, "VatRateBox"},
}};
// The box a control of that name shows, if any; and the name of the control that shows a box.
std::optional<Box> BoxNamed(std::string_view name);
std::string_view DesignedName(Box box);

class MainWindow {
  public:
    // Every failure of a handler goes to `report` where the handler was entered; `rateSaveTimer`
    // runs RateSaveTimeElapsed() when an edited rate has waited long enough.
    MainWindow(Report report, OneShotTimer& rateSaveTimer);
    // The same, through the given file operations (a test watches or fails them there).
    MainWindow(Report report, OneShotTimer& rateSaveTimer, FileOperations& files);

    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    Calculator& Boxes() noexcept { return calculator_; }
    BoxBinding& Binding() noexcept { return binding_; }
    const Report& Reporter() const noexcept { return report_; }

    const std::string& Title() const noexcept { return title_; }
    const std::string& VersionText() const noexcept { return versionText_; }

    // The window's events. Each throws its failure, for the front end's guard to report.
    // Sets the title and version texts, and reads the rate file into the rate box.
    void FormCreate();
    // Saves a rate the user edited and that is not saved yet (RateKeeper::SaveAtExit).
    void FormDestroy();
    void About1Click(AboutView& about) const;

    // The user has left the rate box (BoxBinding::BoxLeft), or the window; or an edited rate has
    // waited long enough. Saves an edited rate (RateKeeper::SaveChanged), reporting a failure
    // itself.
    void RateBoxLeft();
    void WindowDeactivated();
    void RateSaveTimeElapsed();
    // The window has been activated, its focus given back to the control that had it. The first
    // time, that is the first box of the Tab order, and its whole text is selected, ready to be
    // typed over.
    void WindowActivated();
    // The user's locale has changed: the boxes read and write its decimal separator from now on
    // (the texts they show stay as they are until written again).
    void LocaleChanged(char decimalSeparator);
    // The quantity's list, as designed, shown by `list`.
    void AttachQtyList(QtyListView& list);

    // The box that has the focus when the window first opens.
    static Box FirstFocus() { return TabOrder().front(); }
    // The least client size the window takes, in designed pixels: the designed one, below which
    // a column would be cut (the height without a menu bar).
    static Size LeastClientSize();

    // The lines the window draws around its five columns, in a client area `clientWidth` wide
    // (designed pixels): they spread with the columns.
    static std::array<Line, 8> FramePath(int clientWidth);

    // The boxes in the order Tab visits them: the order they are read in, row by row from the
    // top, each row from the left. The results take the focus too, so that they can be read and
    // copied from the keyboard.
    static std::array<Box, kBoxCount> TabOrder();
    // The design's controls in the order a front end makes them: the boxes in their Tab order,
    // each just after the labels that name it (a screen reader that finds no name of a box's own
    // takes the name of the control before it, and a label's access key moves on to the next
    // control that takes the focus), then every other control of the design.
    static std::vector<const design::Control*> CreationOrder();

    // The design's control of that name; std::logic_error when the design has none.
    static const design::Control& Designed(std::string_view name);
    // Where a control stands in a client area `clientWidth` wide, given where it stands in the
    // designed one (its designed bounds, or a label's as the toolkit measured its text there, in
    // the language in use): the columns spread in proportion, the boxes widen with them, the
    // labels keep the width of their text, and a label left of its box keeps its distance to it,
    // never running into it (WidenedLabel).
    static Rect LaidOut(const design::Control& control, const Rect& atDesignedWidth,
                        int clientWidth);
    // How a label of the design follows a wider window, by where it stands to the box it names.
    static Widening LabelWidening(const design::Control& label);
    // Where the box a label names starts, as designed; 0 for a label that names none.
    static int BoxLeftOf(const design::Control& label);

  private:
    // The rate keeper follows the user's edits of the rate box, and its leaving.
    void Follow();

    Report report_;
    Calculator calculator_;
    BoxBinding binding_;
    RateKeeper rateKeeper_;
    std::string title_;
    std::string versionText_;
    bool activatedBefore_ = false;
};

}  // namespace corvalin
