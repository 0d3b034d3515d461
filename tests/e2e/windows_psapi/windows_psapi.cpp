// A psapi.dll that answers GetModuleFileNameExA as Windows' own does: it
// reads the UTF-16 path, converts it to the ANSI code page and returns the
// number of UTF-16 characters, not the bytes it wrote, so a path with
// Chinese characters comes back with a count smaller than its text. Wine
// returns the byte count. Every other export goes to kernel32's K32
// function of the same name (windows_psapi.def). Put in place of the
// prefix's system32\psapi.dll by the test that needs it, and loaded with
// WINEDLLOVERRIDES=psapi=n.
#include <windows.h>

extern "C" DWORD WINAPI K32GetModuleFileNameExW(HANDLE process, HMODULE module, LPWSTR name, DWORD size);

extern "C" DWORD WINAPI GetModuleFileNameExA(HANDLE process, HMODULE module, LPSTR name,
                                                   DWORD size) {
    if (!name || !size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    auto* wide = static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, size * sizeof(wchar_t)));
    if (!wide) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    DWORD count = K32GetModuleFileNameExW(process, module, wide, size);
    if (count) {
        // The zero too, when the path left room for it.
        const int chars = static_cast<int>(count < size ? count + 1 : count);
        if (!WideCharToMultiByte(CP_ACP, 0, wide, chars, name, static_cast<int>(size), nullptr, nullptr)) {
            name[size - 1] = '\0';
            count = size;
        }
    }
    HeapFree(GetProcessHeap(), 0, wide);
    return count;
}
