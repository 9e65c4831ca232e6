#include "AboutBox.h"

#include <algorithm>

#include "Catalogue.h"

namespace corvalin {

namespace {

bool CentredOnItsOwnSpan(const design::Control& control) {
    return control.name == kProgramLabel || control.name == kVersionLabel ||
           control.name == kLogoImage;
}

}  // namespace

int AboutClientWidth(const AboutTextWidth& textWidth) {
    // The box was drawn for its English: that keeps the designed box whatever a toolkit's fonts
    // make of it (a button's own least width is more than the design's 75 pixels in some).
    if (LanguageInUse() == kEnglish) return design::kAboutForm.bounds.width;
    int growth = 0;
    for (const design::Control& control : design::kAboutForm.controls) {
        if (CentredOnItsOwnSpan(control) || control.kind == design::Kind::Rule) continue;
        growth = std::max(growth, textWidth(control) - control.bounds.width);
    }
    return design::kAboutForm.bounds.width + growth;
}

Rect AboutLaidOut(const design::Control& control, int textWidth, int clientWidth) {
    const design::Bounds& b = control.bounds;
    const int growth = std::max(0, clientWidth - design::kAboutForm.bounds.width);
    if (control.kind == design::Kind::Rule) return {b.left, b.top, b.width + growth, b.height};
    const int shown = CentredOnItsOwnSpan(control) ? b.width : std::max(b.width, textWidth);
    const int wider = shown - b.width;
    if (control.kind == design::Kind::Button) {
        return {b.left + growth - wider, b.top, shown, b.height};
    }
    return {b.left + growth / 2 - wider / 2, b.top, shown, b.height};
}

}  // namespace corvalin
