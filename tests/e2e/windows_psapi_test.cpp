// The client installed in a folder with a Chinese name, found through a psapi
// that answers as Windows' own does. Run with WINEDLLOVERRIDES=psapi=n, so
// that the psapi.dll in the prefix's system directory is the one loaded.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

#include "program_run.h"

namespace {

// windows_psapi.dll stands in the prefix's system32\psapi.dll while this
// lives; the original is kept beside it and put back at the end. A run that
// ended before putting it back left the original kept: it is taken from there.
struct WindowsPsapi {
    std::string system, kept;
    bool placed = false;

    WindowsPsapi() {
        char dir[MAX_PATH];
        GetSystemDirectoryA(dir, MAX_PATH);
        system = std::string(dir) + "\\psapi.dll";
        kept = system + ".wine";
        if (GetFileAttributesA(kept.c_str()) == INVALID_FILE_ATTRIBUTES && !MoveFileA(system.c_str(), kept.c_str()))
            return;
        placed = CopyFileTo(ExeDir() + "\\windows_psapi.dll", system);
    }
    ~WindowsPsapi() {
        DeleteFileA(system.c_str());
        MoveFileA(kept.c_str(), system.c_str());
    }
};

// What the system's psapi answers for the process: its count and its text.
struct ModuleName {
    DWORD count = 0;
    std::string text;
};
ModuleName AskPsapi(HANDLE process) {
    using Function = DWORD(WINAPI*)(HANDLE, HMODULE, LPSTR, DWORD);
    ModuleName name;
    HMODULE psapi = LoadLibraryExA("psapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    auto function = psapi ? reinterpret_cast<Function>(
                                reinterpret_cast<void*>(GetProcAddress(psapi, "GetModuleFileNameExA")))
                          : nullptr;
    char buffer[MAX_PATH + 1] = "";
    if (function) name.count = function(process, nullptr, buffer, sizeof buffer);
    name.text = buffer;
    if (psapi) FreeLibrary(psapi);
    return name;
}

}  // namespace

// The client is restarted from exactly its path, whether its folder's name
// is English or Chinese. The psapi answers a count of UTF-16 characters:
// the text's length for the English folder, fewer for the Chinese one.
TEST(WindowsPsapi, ClientInAChineseFolderIsRestarted) {
    WindowsPsapi psapi;
    ASSERT_TRUE(psapi.placed) << psapi.system;
    const struct {
        const char* folder;
        DWORD fewerCharactersThanBytes;
    } cases[] = {{"Audit Client", 0}, {"实名认证系统", 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        ScratchFolder base("windows psapi");
        const std::string folder = base.dir + "\\" + c.folder;
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        const std::string exe = PlaceTarget(folder);
        StartedSet started;
        const Started client = started.Add(StartTarget(exe));
        ASSERT_TRUE(client.pid);

        const ModuleName asked = AskPsapi(client.process);
        ASSERT_EQ(asked.text, exe);
        ASSERT_EQ(asked.count, exe.size() - c.fewerCharactersThanBytes);

        const Outcome outcome = RunToTheBox({}, started);
        started.AdoptTargetsStartedIn(folder);
        EXPECT_EQ(outcome.boxText, kDone);
        EXPECT_EQ(outcome.exitCode, 0u);
        EXPECT_FALSE(IsRunning(client.pid));
        const std::vector<TargetStart> starts = ReadTargetLog(folder);
        ASSERT_EQ(starts.size(), 2u);
        EXPECT_EQ(starts[1].path, exe);
        EXPECT_EQ(starts[1].cmdline, "\"" + exe + "\"");
    }
}
