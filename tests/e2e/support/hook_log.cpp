/*
 * Puts message_hook.dll's hook on a started program's thread and reads back what the hook logged.
 * HookThread serves as StartProgram's before-resume callback. Each reader parses the log with
 * sscanf, keeps only lines that fill every field of its format, and matches windows by their
 * handle written in hex.
 */
#include "hook_log.h"

#include <cstdio>
#include <cstring>

#include "driver.h"

bool HookThread(DWORD threadId) {
    // Static, so the DLL is loaded on the first call only and never freed, which keeps the hook
    // procedure mapped; a failed load makes every call return false.
    static HMODULE hookModule = LoadLibraryA((ExeDir() + "\\message_hook.dll").c_str());
    HOOKPROC procedure =
        hookModule ? reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(hookModule, "MessageHook")))
                   : nullptr;
    // Kept for the life of this test program: the program's threads stay hooked.
    return procedure && SetWindowsHookExA(WH_CALLWNDPROC, procedure, hookModule, threadId);
}

namespace {

// Widens the handle the way the log writes it, so a parsed hex value compares equal.
unsigned long Handle(HWND window) { return static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(window)); }

}  // namespace

std::vector<int> BarPositions(const std::string& log) {
    std::vector<int> positions;
    for (const std::string& line : ReadFileLines(log)) {
        unsigned long window = 0;
        int position = 0;
        if (std::sscanf(line.c_str(), "setpos hwnd=%lx pos=%d", &window, &position) == 2)
            positions.push_back(position);
    }
    return positions;
}

unsigned long IconSent(const std::string& log, HWND window, unsigned type) {
    unsigned long icon = 0;
    for (const std::string& line : ReadFileLines(log)) {
        unsigned long to = 0, handle = 0;
        unsigned kind = 0;
        char name[64] = "";
        // Later matching lines overwrite icon, so the last WM_SETICON of that type to that window
        // is the one returned.
        if (std::sscanf(line.c_str(), "seticon hwnd=%lx class=%63s type=%u icon=%lx", &to, name, &kind, &handle) ==
                4 &&
            to == Handle(window) && kind == type)
            icon = handle;
    }
    return icon;
}

bool BoxOpened(const std::string& log, HWND box, unsigned long* style, HWND* owner) {
    for (const std::string& line : ReadFileLines(log)) {
        unsigned long window = 0, boxStyle = 0, boxOwner = 0;
        if (std::sscanf(line.c_str(), "msgbox hwnd=%lx style=%lx owner=%lx", &window, &boxStyle, &boxOwner) == 3 &&
            window == Handle(box)) {
            *style = boxStyle;
            *owner = reinterpret_cast<HWND>(static_cast<UINT_PTR>(boxOwner));
            return true;
        }
    }
    return false;
}
