/*
 * Builds a window's labels, drop-downs and edit boxes from its design, and moves them when the
 * width or the scale changes. Resize comes first, since it sets the scale and width that Make
 * reads for a control's font and bounds. Make then adds each control to one list, paired with its
 * design entry, and both the lookups by name and LayOut walk that list. The design is held by
 * reference and pointer, not copied, so it has to outlive this object.
 */
#include "DesignedControls_win.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "Catalogue.h"
#include "Text_win.h"

namespace corvalin {

DesignedControls::DesignedControls(const design::Form& form, Placement placement)
    : form_(form), placement_(std::move(placement)) {}

// Moves no control itself: it only changes what Placed, FontOf and Make go by, so controls already
// made stay as they are until LayOut goes through them.
void DesignedControls::Resize(Scale scale, int clientWidth) {
    fonts_.Rescale(scale);
    scale_ = scale;
    clientWidth_ = clientWidth;
}

design::Bounds DesignedControls::Placed(const design::Control& designed) const {
    return placement_(designed, clientWidth_);
}

HFONT DesignedControls::FontOf(const design::Control& designed) {
    return fonts_.Get(designed.font, form_.font);
}

// Each branch fills in the control's fields before Create, which is handed only the parent, text,
// scale and font.
void DesignedControls::Make(HWND parent, const design::Control& designed, std::wstring_view text) {
    std::unique_ptr<Control> made;
    const HFONT font = FontOf(designed);
    const int id = DesignedId(form_, designed);
    if (designed.kind == design::Kind::Label) {
        auto label = std::make_unique<StaticCtrl>();
        label->bounds = Placed(designed);
        label->background = form_.background;
        label->textColour = designed.textColour;
        label->centred = designed.centred;
        // A label that names a box carries the box's access key.
        label->accessKey = !designed.buddy.empty();
        label->id = id;
        label->Create(parent, text, scale_, font);
        made = std::move(label);
    } else if (designed.kind == design::Kind::DropDown) {
        auto dropDown = std::make_unique<DropDownCtrl>();
        dropDown->bounds = Placed(designed);
        dropDown->id = id;
        dropDown->accessibleName = Wide(Translated(form_.name, designed.accessibleName));
        dropDown->Create(parent, form_.items, text, scale_, font);
        made = std::move(dropDown);
    } else {
        // Any kind other than a label or a drop-down ends up here as an edit box.
        auto edit = std::make_unique<EditCtrl>();
        edit->bounds = Placed(designed);
        edit->readOnly = designed.readOnly;
        edit->marksCutEdges = true;
        edit->background = designed.base;
        edit->textColour = designed.textColour;
        edit->id = id;
        edit->accessibleName = Wide(Translated(form_.name, designed.accessibleName));
        edit->Create(parent, text, scale_, font);
        made = std::move(edit);
    }
    made_.push_back({std::move(made), &designed});
}

// The kind is compared as well as the name, which is what makes the static_casts in Edit and
// DropDown valid: Make chose the class by the same kind. Where two controls share name and kind,
// the first made is returned.
Control& DesignedControls::Find(std::string_view name, design::Kind kind) const {
    for (const Made& made : made_) {
        if (made.designed->name == name && made.designed->kind == kind) return *made.control;
    }
    throw std::logic_error("No control made for " + std::string(name));
}

EditCtrl& DesignedControls::Edit(std::string_view name) const {
    return static_cast<EditCtrl&>(Find(name, design::Kind::Edit));
}

DropDownCtrl& DesignedControls::DropDown(std::string_view name) const {
    return static_cast<DropDownCtrl&>(Find(name, design::Kind::DropDown));
}

bool DesignedControls::LayOut(Scale scale, int clientWidth) {
    // This has to be compared before Resize overwrites the old values. After Resize at 96 dpi and
    // width 400, a call with the same pair returns false, while 144 dpi or width 401 goes on.
    if (scale.dpi == scale_.dpi && clientWidth == clientWidth_) return false;
    Resize(scale, clientWidth);
    for (const Made& made : made_) {
        // Bounds and font are renewed before the switch, whose calls are given nothing but the
        // scale.
        made.control->bounds = Placed(*made.designed);
        made.control->SetFont(FontOf(*made.designed));
        switch (made.designed->kind) {
            case design::Kind::Label:
                // Labels take the size of their text, whatever the font a system gives for the
                // designed one.
                static_cast<StaticCtrl&>(*made.control).FitToText(scale_);
                break;
            case design::Kind::DropDown:
                static_cast<DropDownCtrl&>(*made.control).PlaceDropDown(scale_);
                break;
            default:
                made.control->Place(scale_);
                break;
        }
    }
    return true;
}

}  // namespace corvalin
