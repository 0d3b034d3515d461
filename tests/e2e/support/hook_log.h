#pragma once
// What the program's own threads were sent, as message_hook.dll (next to the
// tests) saw it inside the program: the test sets the hook on the program's
// first thread before that thread runs (ProgramOptions::hookLog), and the
// hook writes to the file the test named.
#include <windows.h>

#include <string>
#include <vector>

// Sets the hook on a thread that has not run yet; false when it cannot.
bool HookThread(DWORD threadId);

// The positions the progress bar was sent (PBM_SETPOS), in order.
std::vector<int> BarPositions(const std::string& log);
// The icon handle the window was sent with WM_SETICON of `type` (ICON_BIG,
// ICON_SMALL), the last one; 0 when none was sent.
unsigned long IconSent(const std::string& log, HWND window, unsigned type);
// The style and owner the message box `box` was opened with; false when the
// hook did not see it open.
bool BoxOpened(const std::string& log, HWND box, unsigned long* style, HWND* owner);
