#include "restart/find_process_path.h"

#include <windows.h>

#include <cstring>

#include "fault/fault_path.h"
#include "platform/system_function_table.h"
#include "platform/test_points.h"
#include "restart/process_list.h"

namespace {

CallSite At(std::uint32_t position) { return {kFindProcessPathLocation, position}; }

// The path a system function wrote into `buffer` with answer `count`, or
// empty when it is not surely whole.
Text WholePath(char* buffer, DWORD count) {
    TestOverlongPath(buffer, kPathBufferSize, &count);
    const DWORD length = WholePathLength(buffer, count);
    return length ? CopyText(buffer, length) : Text();
}

// A 64-bit process's modules cannot be listed from a 32-bit one; where the
// system has QueryFullProcessImageNameA, it names the image anyway.
Text QueryImagePath(HANDLE process) {
    using QueryImageName = BOOL(WINAPI*)(HANDLE, DWORD, LPSTR, PDWORD);
    auto query = reinterpret_cast<QueryImageName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "QueryFullProcessImageNameA")));
    if (!query) return Text();
    char buffer[kPathBufferSize];
    std::memset(buffer, ' ', sizeof buffer);
    DWORD count = kPathBufferSize;
    if (!query(process, 0, buffer, &count)) count = 0;
    return WholePath(buffer, count);
}

Text ReadModulePath(HANDLE process) {
    char buffer[kPathBufferSize];
    std::memset(buffer, ' ', sizeof buffer);
    const auto count = static_cast<DWORD>(CallSystemFunction(
        kGetModuleFileNameExA,
        {reinterpret_cast<std::uint32_t>(process), 0, reinterpret_cast<std::uint32_t>(buffer),
         kPathBufferSize},
        At(560)));
    return count ? WholePath(buffer, count) : QueryImagePath(process);
}

}  // namespace

DWORD WholePathLength(const char* buffer, DWORD reportedCount) {
    if (reportedCount == 0) return 0;
    const void* end = std::memchr(buffer, '\0', kPathBufferSize);
    const auto length = end ? static_cast<DWORD>(static_cast<const char*>(end) - buffer) : kPathBufferSize;
    return length > 0 && length < MAX_PATH ? length : 0;
}

Text FindProcessPath(const char* name) {
    const ProcessList list = ListProcesses();
    const int count = list.size();
    int match = 0;
    for (int i = 1; i <= count && !match; ++i) {
        if (TextsEqual(EntryAt(list, i, kFindProcessPathLocation, 162).exeName.c_str(), name)) match = i;
    }
    if (!match) return CopyText("");

    const DWORD processId = EntryAt(list, match, kFindProcessPathLocation, 262).processId;
    const auto process = reinterpret_cast<HANDLE>(
        CallSystemFunction(kOpenProcess, {0x1F0FFF, FALSE, processId}, At(382)));
    if (reinterpret_cast<LONG_PTR>(process) <= 0) return Text();
    Text path = ReadModulePath(process);
    CallSystemFunction(kCloseHandle, {reinterpret_cast<std::uint32_t>(process)}, At(671));
    return path;
}
