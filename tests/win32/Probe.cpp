// Reads the Windows program's windows as another process does, for the tests that drive it: the
// boxes' texts by WM_GETTEXT, which box has the keyboard, where the windows stand, and any report
// or tooltip that is open. Prints one JSON object.
//
//   corvalin_probe state                the windows and the boxes
//   corvalin_probe end-session          asks the main window, as Windows does when the session ends
//   corvalin_probe clipboard            the text on the Windows clipboard, as a paste reads it
//   corvalin_probe frames               the frames of every main window, of every instance
//   corvalin_probe paste BOX            sends the box WM_PASTE over its whole text, as another
//                                       program (a clipboard tool, a macro) asks a box to paste
//   corvalin_probe texts                the texts of the main window's and the About box's
//                                       labels, button and note, their menus', and how much
//                                       room each text needs in its control's font
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include <commctrl.h>
#include <oleacc.h>

#include "Controls_win.h"
#include "Designs.h"
#include "Text_win.h"

namespace {

using namespace corvalin;

// A program busy with something else answers later; the probe doesn't wait for it for long.
LRESULT Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 2000, &answer) ==
        0) {
        std::fprintf(stderr, "the program did not answer message %#x\n", message);
        std::exit(3);
    }
    return static_cast<LRESULT>(answer);
}

// Another process's control answers WM_GETTEXT itself; GetWindowText would not ask it.
std::string TextOf(HWND window) {
    const auto length = static_cast<std::size_t>(Ask(window, WM_GETTEXTLENGTH, 0, 0));
    std::wstring text(length + 1, L'\0');
    const auto copied =
        static_cast<std::size_t>(Ask(window, WM_GETTEXT, static_cast<WPARAM>(text.size()),
                                     reinterpret_cast<LPARAM>(text.data())));
    text.resize(copied);
    return Narrow(text);
}

std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\r') {
            quoted += "\\r";
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string Rect(HWND window, bool client) {
    RECT r{};
    if (client) {
        GetClientRect(window, &r);
    } else {
        GetWindowRect(window, &r);
    }
    // Appended one by one: g++ 12 warns of an overlap that can't happen in "[" + a chain.
    std::string out = "[";
    out += std::to_string(r.left) + ", " + std::to_string(r.top) + ", ";
    out += std::to_string(r.right - r.left) + ", " + std::to_string(r.bottom - r.top) + "]";
    return out;
}

// The name of a control of `form` by its identifier; a drop-down's edit field is the drop-down.
std::string NameOf(const design::Form& form, HWND owner, HWND control) {
    if (control == nullptr) return "";
    for (const design::Control& designed : form.controls) {
        const HWND found = GetDlgItem(owner, DesignedId(form, designed));
        if (found != nullptr && (found == control || IsChild(found, control))) {
            return std::string(designed.name);
        }
    }
    return "";
}

// The visible top-level windows of `thread` of the class `className`.
std::vector<HWND> Shown(DWORD thread, std::wstring_view className) {
    struct Search {
        std::wstring_view className;
        std::vector<HWND> found;
    } search{className, {}};
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM into) -> BOOL {
            auto& wanted = *reinterpret_cast<Search*>(into);
            wchar_t name[32]{};
            GetClassNameW(window, name, 32);
            if (wanted.className == name && IsWindowVisible(window)) wanted.found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Message boxes are dialogs of the system's dialog class.
std::vector<HWND> Reports(DWORD thread) {
    return Shown(thread, L"#32770");
}

// The name a screen reader reads for a control, through its accessibility interface (MSAA).
std::string AccessibleName(HWND control) {
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT),
                                          IID_IAccessible,
                                          reinterpret_cast<void**>(&accessible)))) {
        return "";
    }
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    std::string text;
    if (SUCCEEDED(accessible->get_accName(self, &name)) && name != nullptr) {
        text = Narrow(std::wstring_view(name, SysStringLen(name)));
        SysFreeString(name);
    }
    accessible->Release();
    return text;
}

// The window that holds a box's text: the box itself, or a drop-down's edit field.
HWND TextFieldOf(HWND main, const design::Control& designed) {
    const HWND box = GetDlgItem(main, DesignedId(design::kMainForm, designed));
    if (box == nullptr || designed.kind != design::Kind::DropDown) return box;
    return FindWindowExW(box, nullptr, WC_EDITW, nullptr);
}

int State() {
    const HWND main = FindWindowW(L"TMainForm", nullptr);
    if (main == nullptr) {
        std::puts("{\"main\": null}");
        return 0;
    }
    const DWORD thread = GetWindowThreadProcessId(main, nullptr);
    std::string out = "{\"main\": {\"caption\": " + Quoted(TextOf((main))) +
                      ", \"frame\": " + Rect(main, false) + ", \"client\": " + Rect(main, true) +
                      ", \"dpi\": " + std::to_string(GetDpiForWindow(main)) +
                      ", \"visible\": " + (IsWindowVisible(main) ? "true" : "false") + "}";
    out += ", \"boxes\": {";
    bool first = true;
    for (const design::Control& designed : design::kMainForm.controls) {
        if (designed.kind != design::Kind::Edit && designed.kind != design::Kind::DropDown)
            continue;
        const HWND box = GetDlgItem(main, DesignedId(design::kMainForm, designed));
        out += std::string(first ? "" : ", ") + Quoted(designed.name) + ": " +
               (box == nullptr ? std::string("null") : Quoted(TextOf((box))));
        first = false;
    }
    out += "}, \"names\": {";
    first = true;
    for (const design::Control& designed : design::kMainForm.controls) {
        if (designed.kind != design::Kind::Edit && designed.kind != design::Kind::DropDown)
            continue;
        const HWND box = GetDlgItem(main, DesignedId(design::kMainForm, designed));
        out += std::string(first ? "" : ", ") + Quoted(designed.name) + ": " +
               (box == nullptr ? std::string("null") : Quoted(AccessibleName(box)));
        first = false;
    }
    // Where each box stands on the screen, and the width inside its edges, where its text is shown.
    out += "}, \"places\": {";
    first = true;
    for (const design::Control& designed : design::kMainForm.controls) {
        if (designed.kind != design::Kind::Edit && designed.kind != design::Kind::DropDown)
            continue;
        const HWND box = GetDlgItem(main, DesignedId(design::kMainForm, designed));
        out += std::string(first ? "" : ", ") + Quoted(designed.name) + ": " +
               (box == nullptr ? std::string("null") : Rect(box, false));
        first = false;
    }
    out += "}, \"widths\": {";
    first = true;
    for (const design::Control& designed : design::kMainForm.controls) {
        if (designed.kind != design::Kind::Edit && designed.kind != design::Kind::DropDown)
            continue;
        const HWND box = GetDlgItem(main, DesignedId(design::kMainForm, designed));
        RECT inside{};
        if (box != nullptr) GetClientRect(box, &inside);
        out += std::string(first ? "" : ", ") + Quoted(designed.name) + ": " +
               (box == nullptr ? std::string("null") : std::to_string(inside.right - inside.left));
        first = false;
    }
    // Where each box's text area (inside its margins; a drop-down's field's) stands on the screen.
    out += "}, \"text_areas\": {";
    first = true;
    for (const design::Control& designed : design::kMainForm.controls) {
        if (designed.kind != design::Kind::Edit && designed.kind != design::Kind::DropDown)
            continue;
        const HWND box = TextFieldOf(main, designed);
        out += std::string(first ? "" : ", ") + Quoted(designed.name) + ": ";
        first = false;
        if (box == nullptr) {
            out += "null";
            continue;
        }
        RECT area{};
        Ask(box, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
        MapWindowPoints(box, nullptr, reinterpret_cast<POINT*>(&area), 2);
        // Appended one by one, as in Rect().
        out += "[";
        out += std::to_string(area.left) + ", " + std::to_string(area.top) + ", ";
        out += std::to_string(area.right - area.left) + ", ";
        out += std::to_string(area.bottom - area.top) + "]";
    }
    // Each box's selection, whether or not it has the focus (a drop-down's field's).
    out += "}, \"selections\": {";
    first = true;
    for (const design::Control& designed : design::kMainForm.controls) {
        if (designed.kind != design::Kind::Edit && designed.kind != design::Kind::DropDown)
            continue;
        const HWND box = TextFieldOf(main, designed);
        out += std::string(first ? "" : ", ") + Quoted(designed.name) + ": ";
        first = false;
        if (box == nullptr) {
            out += "null";
            continue;
        }
        DWORD start = 0;
        DWORD end = 0;
        Ask(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        out += "[";
        out += std::to_string(start) + ", " + std::to_string(end) + "]";
    }
    // The first character each box shows: a single-line edit answers this with it.
    out += "}, \"first_shown\": {";
    first = true;
    for (const design::Control& designed : design::kMainForm.controls) {
        if (designed.kind != design::Kind::Edit && designed.kind != design::Kind::DropDown)
            continue;
        HWND box = GetDlgItem(main, DesignedId(design::kMainForm, designed));
        // A drop-down's text is in the edit field inside it.
        if (box != nullptr && designed.kind == design::Kind::DropDown) {
            box = FindWindowExW(box, nullptr, WC_EDITW, nullptr);
        }
        out += std::string(first ? "" : ", ") + Quoted(designed.name) + ": " +
               (box == nullptr ? std::string("null")
                               : std::to_string(Ask(box, EM_GETFIRSTVISIBLELINE, 0, 0)));
        first = false;
    }
    out += "}";
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    GetGUIThreadInfo(thread, &gui);
    out += ", \"focus\": " + Quoted(NameOf(design::kMainForm, main, gui.hwndFocus));
    if (gui.hwndFocus != nullptr) {
        DWORD start = 0;
        DWORD end = 0;
        Ask(gui.hwndFocus, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
            reinterpret_cast<LPARAM>(&end));
        out += ", \"selection\": [" + std::to_string(start) + ", " + std::to_string(end) + "]";
    }
    const HWND active = gui.hwndActive;
    wchar_t activeClass[32]{};
    if (active != nullptr) GetClassNameW(active, activeClass, 32);
    out += ", \"active\": " + Quoted(Narrow(activeClass));
    const HWND about = FindWindowW(L"TAboutForm", nullptr);
    out += ", \"about\": ";
    if (about == nullptr) {
        out += "null";
    } else {
        out += std::string("{\"visible\": ") + (IsWindowVisible(about) ? "true" : "false") +
               ", \"frame\": " + Rect(about, false) + ", \"client\": " + Rect(about, true) +
               ", \"caption\": " + Quoted(TextOf(about));
        for (const char* name : {"ProgramLabel", "VersionLabel", "CloseButton"}) {
            for (const design::Control& designed : design::kAboutForm.controls) {
                if (designed.name != name) continue;
                const HWND label = GetDlgItem(about, DesignedId(design::kAboutForm, designed));
                out += ", " + Quoted(name) + ": " +
                       (label == nullptr ? std::string("null") : Quoted(TextOf((label))));
            }
        }
        out += "}";
    }
    out += ", \"reports\": [";
    first = true;
    for (const HWND report : Reports(thread)) {
        // The message box shows its text in the static control with this identifier.
        const HWND text = GetDlgItem(report, 0xFFFF);
        out += std::string(first ? "" : ", ") + "{\"caption\": " + Quoted(TextOf((report))) +
               ", \"text\": " + Quoted(text == nullptr ? "" : TextOf((text))) +
               ", \"frame\": " + Rect(report, false) + "}";
        first = false;
    }
    out += "]";
    // A shown tooltip answers WM_GETTEXT with the text it shows.
    out += ", \"tips\": [";
    first = true;
    for (const HWND tip : Shown(thread, TOOLTIPS_CLASSW)) {
        out += std::string(first ? "" : ", ") + Quoted(TextOf(tip));
        first = false;
    }
    out += "]";
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    out += ", \"work_area\": [" + std::to_string(work.left) + ", " + std::to_string(work.top) +
           ", " + std::to_string(work.right - work.left) + ", " +
           std::to_string(work.bottom - work.top) + "]}";
    std::puts(out.c_str());
    return 0;
}

// How long the window took to answer both messages, and the reports it had open then: Windows
// gives a window a few seconds before it shows the user that the program holds the end up.
int EndSession() {
    const HWND main = FindWindowW(L"TMainForm", nullptr);
    if (main == nullptr) return 1;
    const DWORD thread = GetWindowThreadProcessId(main, nullptr);
    constexpr UINT kPatience = 5000;
    const ULONGLONG start = GetTickCount64();
    DWORD_PTR allowed = FALSE;
    bool answered = SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL,
                                        kPatience, &allowed) != 0;
    // Windows ends the session only when every window allows it; the window is then told so.
    if (answered && allowed != FALSE) {
        DWORD_PTR ignored = 0;
        answered = SendMessageTimeoutW(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL,
                                       kPatience, &ignored) != 0;
    }
    const ULONGLONG took = GetTickCount64() - start;
    const std::size_t reports = Reports(thread).size();
    std::printf("{\"allowed\": %s, \"answered\": %s, \"milliseconds\": %llu, \"reports\": %zu}\n",
                allowed != FALSE ? "true" : "false", answered ? "true" : "false", took, reports);
    return 0;
}

// Under wine the clipboard takes in what an X program copied shortly after the copy: a test waits
// until it reads here before it pastes.
int Clipboard() {
    std::string text = "null";
    for (int attempt = 0; attempt < 20 && !OpenClipboard(nullptr); ++attempt) Sleep(50);
    if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* unicode = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = Quoted(Narrow(unicode));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    std::printf("{\"text\": %s}\n", text.c_str());
    return 0;
}

int Frames() {
    std::vector<HWND> mains;
    EnumWindows(
        [](HWND window, LPARAM into) -> BOOL {
            wchar_t name[32]{};
            GetClassNameW(window, name, 32);
            if (std::wstring_view(name) == L"TMainForm" && IsWindowVisible(window)) {
                reinterpret_cast<std::vector<HWND>*>(into)->push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&mains));
    std::string out = "{\"frames\": [";
    for (std::size_t i = 0; i < mains.size(); ++i)
        out += (i == 0 ? "" : ", ") + Rect(mains[i], false);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    out += "], \"work_area\": [" + std::to_string(work.left) + ", " + std::to_string(work.top) +
           ", " + std::to_string(work.right - work.left) + ", " +
           std::to_string(work.bottom - work.top) + "]}";
    std::puts(out.c_str());
    return 0;
}

int Paste(std::string_view boxName) {
    const HWND main = FindWindowW(L"TMainForm", nullptr);
    if (main == nullptr) return 1;
    for (const design::Control& designed : design::kMainForm.controls) {
        if (designed.name != boxName) continue;
        HWND box = GetDlgItem(main, DesignedId(design::kMainForm, designed));
        // A drop-down pastes in the edit field inside it.
        if (box != nullptr && designed.kind == design::Kind::DropDown) {
            box = FindWindowExW(box, nullptr, WC_EDITW, nullptr);
        }
        if (box == nullptr) return 1;
        Ask(box, EM_SETSEL, 0, -1);
        Ask(box, WM_PASTE, 0, 0);
        std::puts("{\"pasted\": true}");
        return 0;
    }
    std::fprintf(stderr, "no box named %s\n", std::string(boxName).c_str());
    return 2;
}

// The room `text` takes drawn in `font`: on one line, or broken into lines `wrapWidth`
// wide where that is given. A '&' marks an access key where `accessKeys`, and takes no room.
std::string NeededRoom(HFONT font, const std::wstring& text, bool accessKeys, int wrapWidth) {
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ before = SelectObject(dc, font);
    RECT room{0, 0, wrapWidth, 0};
    UINT format = DT_CALCRECT | (accessKeys ? 0u : UINT{DT_NOPREFIX});
    format |= wrapWidth > 0 ? UINT{DT_WORDBREAK | DT_EDITCONTROL} : UINT{DT_SINGLELINE};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &room, format);
    SelectObject(dc, before);
    DeleteDC(dc);
    std::string out = "[";
    out += std::to_string(room.right - room.left) + ", " + std::to_string(room.bottom - room.top);
    return out + "]";
}

// Each control of `form` that shows a text of the design: its text, its place on the screen, the
// room inside it, and the room its text needs (a multi-line box's text broken at its width). The
// text is measured in the font the program makes for the control from the design at the window's
// DPI: the program's font handles mean nothing in this process, and wine answers no WM_GETFONT
// from another.
std::string DesignTexts(const design::Form& form, HWND window) {
    FontSet fonts;
    fonts.Rescale(Scale{GetDpiForWindow(window)});
    std::string out = "{\"caption\": " + Quoted(TextOf(window)) +
                      ", \"client\": " + Rect(window, true) + ", \"controls\": {";
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    bool first = true;
    for (const design::Control& designed : form.controls) {
        const bool shown = designed.kind == design::Kind::Label ||
                           designed.kind == design::Kind::Button ||
                           designed.kind == design::Kind::Memo;
        if (!shown) continue;
        const HWND control = GetDlgItem(window, DesignedId(form, designed));
        out += std::string(first ? "" : ", ") + Quoted(designed.name) + ": ";
        first = false;
        if (control == nullptr) {
            out += "null";
            continue;
        }
        const std::wstring text = Wide(TextOf(control));
        RECT inside{};
        GetClientRect(control, &inside);
        const bool multiLine = designed.kind == design::Kind::Memo;
        if (multiLine) Ask(control, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&inside));
        const auto style = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
        const bool accessKeys =
            designed.kind == design::Kind::Button ||
            (designed.kind == design::Kind::Label && (style & SS_NOPREFIX) == 0);
        out += "{\"text\": " + Quoted(Narrow(text)) + ", \"frame\": " + Rect(control, false);
        out += ", \"inside\": [" + std::to_string(inside.right - inside.left) + ", " +
               std::to_string(inside.bottom - inside.top) + "]";
        out += ", \"needed\": " +
               NeededRoom(fonts.Get(designed.font, form.font), text, accessKeys,
                          multiLine ? inside.right - inside.left : 0) +
               "}";
    }
    out += "}, \"origin\": [" + std::to_string(origin.x) + ", " + std::to_string(origin.y) + "]";
    // The menu bar's titles and their items, as the bar and the menus show them.
    out += ", \"menu\": ";
    const HMENU bar = GetMenu(window);
    const int titles = bar == nullptr ? -1 : GetMenuItemCount(bar);
    if (titles < 0) return out + "null}";
    auto itemText = [](HMENU menu, int at) {
        wchar_t text[256]{};
        GetMenuStringW(menu, static_cast<UINT>(at), text, 256, MF_BYPOSITION);
        return Quoted(Narrow(text));
    };
    out += "[";
    for (int title = 0; title < titles; ++title) {
        out += std::string(title == 0 ? "" : ", ") + "{\"text\": " + itemText(bar, title) +
               ", \"items\": [";
        const HMENU menu = GetSubMenu(bar, title);
        const int items = menu == nullptr ? 0 : GetMenuItemCount(menu);
        for (int item = 0; item < items; ++item) {
            out += std::string(item == 0 ? "" : ", ") + itemText(menu, item);
        }
        out += "]}";
    }
    return out + "]}";
}

int Texts() {
    const HWND main = FindWindowW(L"TMainForm", nullptr);
    if (main == nullptr) return 1;
    std::string out = "{\"MainForm\": " + DesignTexts(design::kMainForm, main);
    const HWND about = FindWindowW(L"TAboutForm", nullptr);
    out += ", \"AboutForm\": " +
           (about == nullptr ? std::string("null") : DesignTexts(design::kAboutForm, about)) + "}";
    std::puts(out.c_str());
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const std::string_view command = argc > 1 ? argv[1] : "state";
    if (command == "state") return State();
    if (command == "end-session") return EndSession();
    if (command == "clipboard") return Clipboard();
    if (command == "frames") return Frames();
    if (command == "paste" && argc > 2) return Paste(argv[2]);
    if (command == "texts") return Texts();
    std::fprintf(stderr, "unknown command: %s\n", argv[1]);
    return 2;
}
