#include "CutMarks_win.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "Controls_win.h"
#include "Text_win.h"

namespace corvalin {

namespace {

// Where a character starts in the box, which may be outside it.
int StartOfCharacter(HWND box, int index) {
    const LRESULT at = SendMessageW(box, EM_POSFROMCHAR, static_cast<WPARAM>(index), 0);
    return static_cast<int>(static_cast<short>(LOWORD(at)));
}

HFONT FontOf(HWND box) {
    return reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0));
}

// Where the text's last character ends in the box.
int TextEnd(HWND box, const std::wstring& text) {
    const int last = static_cast<int>(text.size()) - 1;
    return StartOfCharacter(box, last) +
           TextExtent(FontOf(box), std::wstring_view(text).substr(text.size() - 1)).cx;
}

// Paints the marks over the box just painted; whether there were any.
bool PaintCutMarks(HWND box, bool readOnly) {
    const CutEdges cut = CutEdgesOf(box);
    if (!cut.Any()) return false;
    const bool cutLeft = cut.left;
    const bool cutRight = cut.right;
    const int length = GetWindowTextLengthW(box);
    RECT area{};
    SendMessageW(box, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    const auto font = FontOf(box);
    const auto startOf = [box](int index) { return StartOfCharacter(box, index); };
    const std::wstring text = WindowText(box);
    const int end = TextEnd(box, text);

    const HDC dc = GetDC(box);
    // The box's own colours, as its parent gives them to it.
    const UINT ask = readOnly || !IsWindowEnabled(box) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    auto brush = reinterpret_cast<HBRUSH>(SendMessageW(
        GetParent(box), ask, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(box)));
    if (brush == nullptr) brush = GetSysColorBrush(readOnly ? COLOR_3DFACE : COLOR_WINDOW);
    const HGDIOBJ before = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    const std::wstring ellipsis = Wide(kLeftCutMark);
    const int width = TextExtent(font, ellipsis).cx + 2;
    // A figure in exponent form keeps its exponent in sight beside the right mark.
    const std::wstring rightMark = cutRight ? Wide(RightCutMark(Narrow(text))) : std::wstring();
    const int rightWidth = TextExtent(font, rightMark).cx + 2;
    // A patch covers whole characters, so no part of a digit is left beside the ellipsis to be
    // read as another digit.
    const auto x = [&](int index) { return index >= length ? end : startOf(index); };
    const auto at = [&](int pixel) {
        const LPARAM point = MAKELPARAM(pixel, (area.top + area.bottom) / 2);
        return static_cast<int>(LOWORD(SendMessageW(box, EM_CHARFROMPOS, 0, point)));
    };
    const auto mark = [&](RECT patch, std::wstring_view shown, RECT dots, UINT align) {
        FillRect(dc, &patch, brush);
        DrawTextW(dc, shown.data(), static_cast<int>(shown.size()), &dots,
                  align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    };
    HideCaret(box);
    if (cutLeft) {
        int covered = at(area.left + width);
        if (x(covered) < area.left + width) ++covered;
        const int right = std::max<int>(area.left + width, std::min<int>(x(covered), area.right));
        mark({area.left, area.top, right, area.bottom}, ellipsis,
             {area.left, area.top, area.left + width, area.bottom}, DT_CENTER);
    }
    if (cutRight) {
        int covered = at(area.right - rightWidth);
        if (covered > 0 && x(covered) > area.right - rightWidth) --covered;
        // A mark wider than the box (a long exponent in the rate box) is cut at its left, so that
        // the exponent stays.
        const int markLeft = std::max<int>(area.left, area.right - rightWidth);
        const int left = std::max<int>(area.left, std::min<int>(markLeft, x(covered)));
        mark({left, area.top, area.right, area.bottom}, rightMark,
             {markLeft, area.top, area.right - 1, area.bottom}, DT_RIGHT);
    }
    ShowCaret(box);
    SelectObject(dc, before);
    ReleaseDC(box, dc);
    return true;
}

// The messages after which a box may show another part of its text. The box scrolls what it has
// painted, marks included, so a box showing marks is painted again whole after any of them.
bool MayMoveText(UINT message) {
    switch (message) {
        case WM_CHAR:
        case WM_KEYDOWN:
        case WM_SETTEXT:
        case WM_PASTE:
        case WM_CUT:
        case WM_CLEAR:
        case WM_UNDO:
        case WM_LBUTTONDOWN:
        case WM_MOUSEMOVE:
        case WM_SIZE:
        case WM_SETFONT:
        case EM_SETSEL:
        case EM_REPLACESEL:
        case EM_SCROLLCARET:
        case EM_UNDO:
            return true;
        default:
            return false;
    }
}

}  // namespace

CutEdges CutEdgesOf(HWND edit) {
    const std::wstring text = WindowText(edit);
    if (text.empty()) return {};
    RECT area{};
    SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    return CutOf(TextExtent(FontOf(edit), text).cx, StartOfCharacter(edit, 0), TextEnd(edit, text),
                 area.left, area.right);
}

void CutMarks::After(HWND box, UINT message, bool readOnly) {
    if (message == WM_PAINT) {
        shown_ = PaintCutMarks(box, readOnly);
    } else if (shown_ && MayMoveText(message)) {
        InvalidateRect(box, nullptr, TRUE);
    }
}

}  // namespace corvalin
