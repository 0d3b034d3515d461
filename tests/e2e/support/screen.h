#pragma once
// What the screen shows, read through screen_reader.exe (next to the tests):
// the test programs themselves pump no messages and so keep out of the
// display (see platform-notes on the prefix stall).
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;  // 0x00RRGGBB, rows from the top; empty when not read
};

// True once none of the windows, nor any of their children, waits to be painted.
bool Painted(const std::vector<HWND>& windows);
// Waits until the windows are painted, then reads their screen rectangle.
Pixels ReadScreen(const RECT& area);
Pixels ReadWindowOnScreen(HWND window, DWORD paintTimeoutMs = 5000);
// The label's text drawn by the reader as the program's label draws it.
Pixels ReferenceLabel(int width, int height, const std::wstring& text);

// Dark pixels (text) of two pictures of the same size: how many each has,
// and at how many places one has ink and the other not.
struct InkComparison {
    int reference = 0, shown = 0, differing = 0;
};
InkComparison CompareInk(const Pixels& shown, const Pixels& reference);
// The same text: the reference has ink, and the two differ at no more than
// one in twenty of its ink pixels.
bool SameInk(const InkComparison& ink);
// The label as painted on the screen against the reference drawing of
// `text` at the label's size. The screen is read again for up to 3 s until
// it shows the same ink (what Wine painted reaches the screen a little
// later); the last comparison is returned.
InkComparison CompareLabel(HWND label, const std::wstring& text);

// The icon a message box shows, told by the colours of its icon control on
// the screen: the warning icon is yellow, the error icon red, the
// information icon blue; None when the box has no icon. The screen is read
// again for up to 3 s while it shows no icon.
enum class BoxIcon { None, Warning, Error, Information, Unknown };
BoxIcon ShownBoxIcon(HWND box);
const char* BoxIconName(BoxIcon icon);
