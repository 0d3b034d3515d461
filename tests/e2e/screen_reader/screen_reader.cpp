// Reads the screen for the end-to-end tests, which keep out of the display
// themselves (a test program pumps no messages). Two jobs, each writing
// width x height pixels, 32-bit BGRX rows from the top, to <file>:
//   screen_reader grab <x> <y> <width> <height> <file>
//       the screen at that rectangle, as drawn (BitBlt from the screen DC:
//       under Wine another process's window DC reads back nothing);
//   screen_reader label <width> <height> <file> <text>
//       the reference for the program's label: <text> drawn with
//       DrawTextW as the label draws its own (button face, the default GUI
//       font, black, centred, wrapped), for the test to compare.
// Exit code 0 when the file was written.
#include <windows.h>

#include <cwchar>

namespace {

bool WriteBits(const wchar_t* path, const void* bits, DWORD size) {
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bits, size, &written, nullptr) && written == size;
    CloseHandle(file);
    return ok;
}

// A top-down 32-bit DIB section selected into a new memory DC.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    void* bits = nullptr;
    Canvas(int width, int height) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap) old = SelectObject(dc, bitmap);
    }
    ~Canvas() {
        if (old) SelectObject(dc, old);
        if (bitmap) DeleteObject(bitmap);
        if (dc) DeleteDC(dc);
    }
};

int Grab(int x, int y, int width, int height, const wchar_t* path) {
    Canvas canvas(width, height);
    if (!canvas.bits) return 2;
    HDC screen = GetDC(nullptr);
    const BOOL copied = BitBlt(canvas.dc, 0, 0, width, height, screen, x, y, SRCCOPY);
    ReleaseDC(nullptr, screen);
    GdiFlush();
    if (!copied) return 3;
    return WriteBits(path, canvas.bits, static_cast<DWORD>(width * height * 4)) ? 0 : 4;
}

int Label(int width, int height, const wchar_t* path, const wchar_t* text) {
    Canvas canvas(width, height);
    if (!canvas.bits) return 2;
    RECT area = {0, 0, width, height};
    FillRect(canvas.dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    SelectObject(canvas.dc, GetStockObject(DEFAULT_GUI_FONT));
    SetTextColor(canvas.dc, RGB(0, 0, 0));
    SetBkMode(canvas.dc, TRANSPARENT);
    DrawTextW(canvas.dc, text, -1, &area, DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_NOCLIP);
    GdiFlush();
    return WriteBits(path, canvas.bits, static_cast<DWORD>(width * height * 4)) ? 0 : 4;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!args) return 1;
    auto number = [&](int i) { return static_cast<int>(std::wcstol(args[i], nullptr, 10)); };
    int result = 1;
    if (count == 7 && lstrcmpW(args[1], L"grab") == 0)
        result = Grab(number(2), number(3), number(4), number(5), args[6]);
    else if (count == 6 && lstrcmpW(args[1], L"label") == 0)
        result = Label(number(2), number(3), args[4], args[5]);
    LocalFree(args);
    return result;
}
