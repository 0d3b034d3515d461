// A WH_CALLWNDPROC hook that a test sets on the first thread of the program
// it starts (started suspended, hooked, then resumed). Inside the program it
// writes the messages the tests look at, as its windows receive them, to the
// file named by the program's RR_HOOK_LOG variable, one line each:
//   seticon hwnd=<hex> class=<name> type=<ICON_BIG|ICON_SMALL> icon=<hex>
//   setpos hwnd=<hex> pos=<n>                (to a progress bar)
//   msgbox hwnd=<hex> style=<hex> owner=<hex> (a message box as it opens)
// Threads the program starts later are hooked too, from the first thread's
// next message, so that a box shown on another thread is seen as well.
#include <windows.h>

#include <commctrl.h>

namespace {

HMODULE gModule = nullptr;
DWORD gFirstThread = 0;

// Threads started since the DLL was loaded, not hooked yet.
constexpr LONG kMaxPending = 32;
volatile LONG gClaimed = 0;    // slots taken
volatile LONG gPublished = 0;  // slots written, in order
DWORD gPending[kMaxPending];
LONG gHooked = 0;

void Append(const char* line) {
    char path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("RR_HOOK_LOG", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(lstrlenA(line)), &written, nullptr);
    CloseHandle(file);
}

LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);

// Runs on a hooked thread of the program.
void HookNewThreads() {
    const LONG count = gPublished < kMaxPending ? gPublished : kMaxPending;
    for (; gHooked < count; ++gHooked) SetWindowsHookExA(WH_CALLWNDPROC, Hook, gModule, gPending[gHooked]);
}

LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
        if (GetCurrentThreadId() == gFirstThread || !gFirstThread) {
            gFirstThread = GetCurrentThreadId();
            HookNewThreads();
        }
        const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        char name[64] = "";
        GetClassNameA(sent->hwnd, name, sizeof name);
        char line[256] = "";
        const unsigned long window = static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(sent->hwnd));
        if (sent->message == WM_SETICON) {
            wsprintfA(line, "seticon hwnd=%08lX class=%s type=%u icon=%08lX\r\n", window, name,
                      static_cast<unsigned>(sent->wParam), static_cast<unsigned long>(sent->lParam));
        } else if (sent->message == PBM_SETPOS && lstrcmpA(name, PROGRESS_CLASSA) == 0) {
            wsprintfA(line, "setpos hwnd=%08lX pos=%u\r\n", window, static_cast<unsigned>(sent->wParam));
        } else if (sent->message == WM_INITDIALOG && lstrcmpA(name, "#32770") == 0 && sent->lParam) {
            // Wine's message box hands its dialog the MSGBOXPARAMSW it was given.
            const MSGBOXPARAMSW* box = reinterpret_cast<const MSGBOXPARAMSW*>(sent->lParam);
            if (box->cbSize == sizeof(MSGBOXPARAMSW))
                wsprintfA(line, "msgbox hwnd=%08lX style=%08lX owner=%08lX\r\n", window, box->dwStyle,
                          static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(box->hwndOwner)));
        }
        if (line[0]) Append(line);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK MessageHook(int code, WPARAM wParam, LPARAM lParam) {
    return Hook(code, wParam, lParam);
}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) gModule = module;
    if (reason == DLL_THREAD_ATTACH) {
        const LONG slot = InterlockedIncrement(&gClaimed) - 1;
        if (slot < kMaxPending) {
            gPending[slot] = GetCurrentThreadId();
            while (InterlockedCompareExchange(&gPublished, slot + 1, slot) != slot) Sleep(0);
        }
    }
    return TRUE;
}
