#pragma once

// The About box's lines, whichever toolkit draws them.
namespace corvalin {

// The title and version lines span this width, centred on the box, whatever their texts: a longer
// title stays centred without the box being laid out again.
inline constexpr int kCentredLabelWidth = 400;

// The left edge of a centred line in a client area `clientWidth` wide (designed pixels); with the
// designed width of 392 it is -4, so the lines reach past both edges.
constexpr int CentredLabelLeft(int clientWidth) {
    return clientWidth / 2 - kCentredLabelWidth / 2;
}

}  // namespace corvalin
