// Keeps Wine's desktop process of a prefix running while the tests run, and
// answers the runner's probe that the prefix still handles messages.
//   desktop_keeper <ready file>          keep the desktop up
//   desktop_keeper --probe <ready file>  exit 0 when the keeper and the desktop
//                                        window answer within 10 s, else 1
// Wine ends the desktop process a moment after the last program with a
// window has gone and starts it again with the next one; a program starting
// in that moment can hang. A hidden window held for the whole run prevents it.
// The ready file is written once the window (and so the desktop) exists, so
// that no test program is the one to start the desktop process: that
// process would keep the test's output open for as long as it runs. It holds
// the keeper's window and the desktop window, for the probe.
// The runner ends this program with the prefix's server.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr char kClassName[] = "RrDesktopKeeper";
constexpr UINT kProbeMessage = WM_APP + 0x4B;
constexpr LRESULT kProbeAnswer = 0x6B656570;  // "keep"
constexpr UINT kProbeTimeoutMs = 10000;

LRESULT CALLBACK KeeperProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kProbeMessage) return kProbeAnswer;
    return DefWindowProcA(window, message, wParam, lParam);
}

int Keep(const char* readyFile) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = KeeperProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassA(&windowClass)) return 1;
    HWND window = CreateWindowExA(0, kClassName, "desktop keeper", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    if (!window) return 1;
    char handles[64];
    const int length = std::snprintf(handles, sizeof handles, "%lu %lu\n",
                                     static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(window)),
                                     static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(GetDesktopWindow())));
    HANDLE ready = CreateFileA(readyFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (ready == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    const BOOL wrote = WriteFile(ready, handles, static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(ready);
    if (!wrote || written != static_cast<DWORD>(length)) return 1;
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    return 0;
}

// Both windows must answer: the keeper's thread and the desktop process's
// thread. The probe asks by handle, so it never needs the desktop window of
// its own (which would load the display driver into it).
int Probe(const char* readyFile) {
    HANDLE ready = CreateFileA(readyFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (ready == INVALID_HANDLE_VALUE) return 1;
    char handles[64] = {};
    DWORD read = 0;
    const BOOL gotText = ReadFile(ready, handles, sizeof handles - 1, &read, nullptr);
    CloseHandle(ready);
    unsigned long keeper = 0, desktop = 0;
    if (!gotText || std::sscanf(handles, "%lu %lu", &keeper, &desktop) != 2) return 1;
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutA(reinterpret_cast<HWND>(static_cast<ULONG_PTR>(keeper)), kProbeMessage, 0, 0,
                             SMTO_NORMAL, kProbeTimeoutMs, &answer) ||
        answer != static_cast<DWORD_PTR>(kProbeAnswer))
        return 1;
    if (!SendMessageTimeoutA(reinterpret_cast<HWND>(static_cast<ULONG_PTR>(desktop)), WM_NULL, 0, 0,
                             SMTO_NORMAL, kProbeTimeoutMs, &answer))
        return 1;
    return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    if (__argc == 3 && lstrcmpA(__argv[1], "--probe") == 0) return Probe(__argv[2]);
    if (__argc == 2) return Keep(__argv[1]);
    return 2;
}
