/*
 * Reads the screen through screen_reader.exe, run as a child process that writes a raw picture
 * file, and judges the pictures. Text is judged by counting dark ink pixels against a reference
 * drawing, and message-box icons by counting yellow, red and blue pixels. Window reads wait for
 * painting first, and the comparisons retry because painted output reaches the screen late.
 */
#include "screen.h"

#include <cstdlib>

#include "driver.h"

bool Painted(const std::vector<HWND>& windows) {
    for (HWND window : windows) {
        // Nonzero while the window has an area awaiting WM_PAINT.
        if (GetUpdateRect(window, nullptr, FALSE)) return false;
        for (const WindowInfo& child : ChildWindowsOf(window)) {
            if (GetUpdateRect(child.hwnd, nullptr, FALSE)) return false;
        }
    }
    return true;
}

namespace {

// Runs the reader with `job` and the picture file's name after it (and
// `text`, quoted, last); reads the picture it wrote.
Pixels RunReader(const std::wstring& job, int width, int height, const std::wstring& text = L"") {
    Pixels picture;
    if (width <= 0 || height <= 0) return picture;
    // The process id plus the counter give each read its own file, so parallel test programs and
    // successive reads do not collide.
    static unsigned counter = 0;
    const std::string file = ExeDir() + "\\screen-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(++counter) + ".bin";
    std::wstring line = L"\"" + FromAnsi(ExeDir()) + L"\\screen_reader.exe\" " + job + L" \"" + FromAnsi(file) + L"\"";
    if (!text.empty()) line += L" \"" + text + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return picture;
    CloseHandle(process.hThread);
    DWORD code = 1;
    // A reader still running after 15 s is terminated and code stays 1, so the read fails.
    if (WaitForSingleObject(process.hProcess, 15000) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
    else TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    const std::string bytes = ReadFileText(file);
    DeleteFileA(file.c_str());
    // Four bytes per pixel are expected: a 10x10 area needs 400 bytes, and a 399-byte file yields
    // an empty picture.
    if (code != 0 || bytes.size() != static_cast<std::size_t>(width) * height * 4) return picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < picture.rgb.size(); ++i) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data()) + i * 4;
        // Bytes come as blue, green, red and an unused byte, and are packed as 0x00RRGGBB: 10 20
        // 30 FF gives 0x302010.
        picture.rgb[i] = (static_cast<std::uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
    }
    return picture;
}

int Red(std::uint32_t c) { return (c >> 16) & 255; }
int Green(std::uint32_t c) { return (c >> 8) & 255; }
int Blue(std::uint32_t c) { return c & 255; }
// Integer luma at 30/59/11 percent: white gives 255, pure red gives 255*30/100 = 76.
int Brightness(std::uint32_t c) { return (Red(c) * 30 + Green(c) * 59 + Blue(c) * 11) / 100; }

}  // namespace

Pixels ReadScreen(const RECT& area) {
    const int width = area.right - area.left, height = area.bottom - area.top;
    return RunReader(L"grab " + std::to_wstring(area.left) + L" " + std::to_wstring(area.top) + L" " +
                         std::to_wstring(width) + L" " + std::to_wstring(height),
                     width, height);
}

Pixels ReadWindowOnScreen(HWND window, DWORD paintTimeoutMs) {
    // A window still unpainted after the timeout gives an empty picture, not a stale one.
    if (!WaitUntil([&] { return Painted({window}); }, paintTimeoutMs)) return Pixels();
    RECT area;
    GetWindowRect(window, &area);
    return ReadScreen(area);
}

Pixels ReferenceLabel(int width, int height, const std::wstring& text) {
    return RunReader(L"label " + std::to_wstring(width) + L" " + std::to_wstring(height), width, height, text);
}

InkComparison CompareInk(const Pixels& shown, const Pixels& reference) {
    InkComparison result;
    if (shown.rgb.empty() || shown.width != reference.width || shown.height != reference.height) {
        // -1 marks pictures that cannot be compared, an empty read or a size mismatch; SameInk
        // rejects it.
        result.differing = -1;
        return result;
    }
    // Ink is clearly darker than the background, taken from the corner.
    const int background = Brightness(reference.rgb[0]);
    for (std::size_t i = 0; i < shown.rgb.size(); ++i) {
        // With a white corner (255), ink is any brightness below 191; lighter antialiased edges
        // are not counted.
        const bool inShown = Brightness(shown.rgb[i]) < background - 64;
        const bool inReference = Brightness(reference.rgb[i]) < background - 64;
        result.shown += inShown;
        result.reference += inReference;
        result.differing += inShown != inReference;
    }
    return result;
}

bool SameInk(const InkComparison& ink) {
    // 400 reference ink pixels allow up to 20 differing; a reference with no ink never matches, so
    // a blank screen cannot pass against a blank drawing.
    return ink.reference > 0 && ink.differing >= 0 && ink.differing <= ink.reference / 20;
}

InkComparison CompareLabel(HWND label, const std::wstring& text) {
    RECT area;
    GetWindowRect(label, &area);
    const Pixels reference = ReferenceLabel(area.right - area.left, area.bottom - area.top, text);
    InkComparison last;
    // The reference is drawn once; only the screen is read again on each try.
    WaitUntil([&] {
        last = CompareInk(ReadWindowOnScreen(label), reference);
        return SameInk(last);
    }, 3000);
    return last;
}

namespace {

// The icon a picture of an icon control shows, by its colours.
BoxIcon IconIn(const Pixels& picture) {
    if (picture.rgb.empty()) return BoxIcon::Unknown;
    int yellow = 0, red = 0, blue = 0;
    for (std::uint32_t c : picture.rgb) {
        const int r = Red(c), g = Green(c), b = Blue(c);
        yellow += r >= 200 && g >= 160 && b <= 100;
        red += r >= 160 && g <= 80 && b <= 80;
        blue += b >= 160 && r <= 100;
    }
    const int enough = 20;
    // Fewer than 20 pixels in every colour means no icon; otherwise the largest count wins, with
    // ties going to warning, then to error.
    if (yellow < enough && red < enough && blue < enough) return BoxIcon::None;
    if (yellow >= red && yellow >= blue) return BoxIcon::Warning;
    if (red >= blue) return BoxIcon::Error;
    return BoxIcon::Information;
}

}  // namespace

BoxIcon ShownBoxIcon(HWND box) {
    HWND icon = nullptr;
    for (const WindowInfo& w : ChildWindowsOf(box)) {
        // Of several visible icon statics, the last in enumeration order is read.
        if (w.className == "Static" && (w.style & SS_TYPEMASK) == SS_ICON && w.visible) icon = w.hwnd;
    }
    if (!icon) return BoxIcon::None;
    BoxIcon shown = BoxIcon::Unknown;
    // After 3 s the last reading is returned, None or Unknown included.
    WaitUntil([&] {
        shown = IconIn(ReadWindowOnScreen(icon));
        return shown != BoxIcon::None && shown != BoxIcon::Unknown;
    }, 3000);
    return shown;
}

const char* BoxIconName(BoxIcon icon) {
    switch (icon) {
    case BoxIcon::None: return "none";
    case BoxIcon::Warning: return "warning";
    case BoxIcon::Error: return "error";
    case BoxIcon::Information: return "information";
    case BoxIcon::Unknown: break;
    }
    return "unknown";
}
