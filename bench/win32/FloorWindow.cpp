// A bare Win32 window with the Windows program's controls at their designed places, in its fonts,
// with its menu: what any program with this window pays to start, against which the program's
// own start-up is measured. No calculator, no rate file: of the design only the width the window
// opens at, as the program's.
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <string_view>

#include "OpeningWidth.h"
#include "ProgramTitle.h"
#include "StartupProbe_win.h"

namespace {

struct Placed {
    const wchar_t* className;
    const wchar_t* text;
    int left, top, width, height;
    DWORD style;
    bool large;
    DWORD exStyle = 0;
};

constexpr DWORD kLabel = WS_CHILD | WS_VISIBLE | SS_NOPREFIX;
constexpr DWORD kEdit = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;

const Placed kControls[] = {
    {WC_STATICW, L"Price", 40, 30, 41, 20, kLabel, true},
    {WC_STATICW, L"(Ex Vat)", 40, 52, 37, 13, kLabel, false},
    {WC_STATICW, L"Qty", 140, 30, 28, 20, kLabel, true},
    {WC_STATICW, L"Sub Total", 200, 30, 78, 20, kLabel, true},
    {WC_STATICW, L"(Ex Vat)", 200, 52, 37, 13, kLabel, false},
    {WC_STATICW, L"VAT", 305, 30, 35, 20, kLabel, true},
    {WC_STATICW, L"Total Price", 405, 30, 86, 20, kLabel, true},
    {WC_STATICW, L"VAT rate = ", 185, 130, 92, 20, kLabel, true},
    {WC_STATICW, L"%", 333, 130, 16, 20, kLabel, true},
    {WC_EDITW, L"0", 36, 68, 77, 28, kEdit, true, WS_EX_CLIENTEDGE},
    {WC_EDITW, L"", 200, 68, 77, 28, kEdit | ES_READONLY, true, WS_EX_CLIENTEDGE},
    {WC_EDITW, L"", 305, 68, 76, 28, kEdit | ES_READONLY, true, WS_EX_CLIENTEDGE},
    {WC_EDITW, L"", 405, 68, 76, 28, kEdit, true, WS_EX_CLIENTEDGE},
    {WC_EDITW, L"0", 285, 128, 44, 28, kEdit, true, WS_EX_CLIENTEDGE},
    {WC_COMBOBOXW, L"1", 132, 68, 49, 190, WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN, true},
};

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            BeginPaint(window, &paint);
            EndPaint(window, &paint);
            corvalin::NoteFirstPaint(window);
            return 0;
        }
        case WM_CLOSE:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    corvalin::NoteEntry();
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = CreateSolidBrush(RGB(248, 249, 204));
    windowClass.lpszClassName = L"FloorWindow";
    RegisterClassExW(&windowClass);
    // The program's title, converted as the program converts it: every character is ASCII.
    const std::string programTitle = corvalin::ProgramTitle();
    const std::wstring title(programTitle.begin(), programTitle.end());
    HMENU menu = CreateMenu();
    AppendMenuW(menu, MF_STRING, 101, L"Exit");
    AppendMenuW(menu, MF_STRING, 102, L"About");
    const HFONT small = CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                    DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
    const HFONT large = CreateFontW(-16, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                    DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
    // As wide as the program opens, where each box shows an everyday amount whole: the floor
    // paints as large a window. Its boxes share one font; an edit control keeps 2 pixels of
    // margin, a client edge of 2 and an inset of 1 on either side of its text.
    const HDC screen = GetDC(nullptr);
    const HGDIOBJ before = SelectObject(screen, large);
    const int width = corvalin::OpeningClientWidth(
        [screen](const corvalin::design::Control&, std::string_view sample) {
            const std::wstring text(sample.begin(), sample.end());
            SIZE extent{};
            GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &extent);
            return static_cast<int>(extent.cx) + 2 * (2 + 2 + 1);
        },
        [](const corvalin::design::Control& label) { return label.bounds.width; },
        GetSystemMetrics(SM_CXMAXIMIZED), std::nullopt);
    SelectObject(screen, before);
    ReleaseDC(nullptr, screen);
    RECT frame{0, 0, width, 159};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, TRUE, 0);
    const HWND window = CreateWindowExW(0, L"FloorWindow", title.c_str(), WS_OVERLAPPEDWINDOW, 190,
                                        220, frame.right - frame.left, frame.bottom - frame.top,
                                        nullptr, menu, instance, nullptr);
    for (const Placed& placed : kControls) {
        const HWND control = CreateWindowExW(placed.exStyle, placed.className, placed.text,
                                             placed.style, placed.left, placed.top, placed.width,
                                             placed.height, window, nullptr, instance, nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(placed.large ? large : small),
                     FALSE);
    }
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
