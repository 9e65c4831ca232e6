#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "Designs.h"
#include "FittedPosition.h"

// The About box as the About command needs it, and its lines, whichever toolkit draws them.
namespace corvalin {

struct AboutView {
    virtual ~AboutView() = default;
    // Makes the box visible; nothing when it is already.
    virtual void Show() = 0;
    virtual void SetProgramCaption(const std::string& caption) = 0;
    virtual void SetVersionCaption(const std::string& caption) = 0;
};

// The controls of the design that the box fills in or draws itself.
inline constexpr std::string_view kProgramLabel = "ProgramLabel";
inline constexpr std::string_view kVersionLabel = "VersionLabel";
inline constexpr std::string_view kLogoImage = "Image1";

// The picture the logo is drawn from on a screen with `screenPixelsPerDesigned` pixels to a
// designed pixel: the one of twice the size wherever that is more than one, so it is sharp at 2x
// and smoothly scaled in between.
enum class LogoPicture { Designed, Double };
constexpr LogoPicture LogoFor(double screenPixelsPerDesigned) {
    return screenPixelsPerDesigned > 1.0 ? LogoPicture::Double : LogoPicture::Designed;
}

// The title and version lines span this width, centred on the box, whatever their texts: a longer
// title stays centred without the box being laid out again.
inline constexpr int kCentredLabelWidth = 400;

// The left edge of a centred line in a client area `clientWidth` wide (designed pixels); with the
// designed width of 392 it is -4, so the lines reach past both edges.
constexpr int CentredLabelLeft(int clientWidth) {
    return clientWidth / 2 - kCentredLabelWidth / 2;
}

// How wide a control of the About box must be to show its text whole in the language in use, in
// designed pixels: the toolkit's measurement (a label's text, the note's widest line with its
// margins, the button's text with its frame). The design's English fits as designed.
using AboutTextWidth = std::function<int(const design::Control& control)>;

// The About box's client width: as designed in English; in another language grown by as much as
// the control that needs it most is wider than designed, so that every control keeps its designed
// margins. The title and version lines and the logo are left out: they are centred on a span of
// their own.
int AboutClientWidth(const AboutTextWidth& textWidth);

// Where a control of the About box stands in a client area `clientWidth` wide, its text
// `textWidth` wide (AboutTextWidth): as wide as its text needs, or as designed where that is more;
// a line across the box grows with it, the button keeps its distance to the right edge, every
// other control its centre on the box's.
Rect AboutLaidOut(const design::Control& control, int textWidth, int clientWidth);

}  // namespace corvalin
