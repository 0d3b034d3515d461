// When the restart cannot be done whole, and when the completion message
// may be shown: what the operator is told, and what is left running.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <thread>

#include "box_checks.h"
#include "hook_log.h"
#include "program_run.h"

namespace {

// A client placed in a folder whose name code page 936 cannot hold, started
// through the W calls; the A calls read its path with '?' in that name.
struct HangulClient {
    std::wstring dir, exe;
    Started started{0, nullptr};

    explicit HangulClient(const std::string& parent) {
        wchar_t wideParent[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, parent.c_str(), -1, wideParent, MAX_PATH);
        dir = std::wstring(wideParent) + L"\\\uC2E4\uBA85";  // Hangul "실명"
        exe = dir + L"\\AuditRealnamemain.exe";
        CreateDirectoryW(dir.c_str(), nullptr);
        wchar_t source[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, (ExeDir() + "\\fake_target.exe").c_str(), -1, source, MAX_PATH);
        if (!CopyFileW(source, exe.c_str(), FALSE)) return;
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info = {};
        std::wstring line = L"\"" + exe + L"\"";
        if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &startup, &info))
            return;
        CloseHandle(info.hThread);
        WaitForInputIdle(info.hProcess, 5000);
        started = {info.dwProcessId, info.hProcess};
    }
    ~HangulClient() {
        DeleteFileW(exe.c_str());
        RemoveDirectoryW(dir.c_str());
    }
};

// What stands at the client's path while the program runs.
enum class AtThePath {
    Nothing,         // the file renamed while the client runs
    EmptyFile,       // renamed, and an empty file put in its place
    FileHeldOpen,    // renamed, and a new file held open with no sharing
    Folder,          // renamed, and a folder of that name made
    HangulFolder,    // a folder name that code page 936 cannot hold: '?' in the A path
};

}  // namespace

// A path that names no file that can be started cannot be started again, so
// the client is not ended: an updater has renamed its file and left nothing,
// an empty file, a file it still writes, or a folder in its place, or the
// ANSI code page turns a folder's name into '?'. The client keeps running,
// nothing new starts.
TEST(RestartOutcome, ClientWhoseFileCannotBeStartedIsLeftRunning) {
    const struct {
        const char* what;
        AtThePath atThePath;
    } cases[] = {{"file renamed while it runs", AtThePath::Nothing},
                 {"empty file in its place", AtThePath::EmptyFile},
                 {"new file held open with no sharing", AtThePath::FileHeldOpen},
                 {"folder in its place", AtThePath::Folder},
                 {"folder named in Hangul", AtThePath::HangulFolder}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder("outcome nofile");
        std::unique_ptr<HangulClient> hangul;  // outlives the client, which `started` ends
        StartedSet started;
        Started client{0, nullptr};
        HANDLE heldOpen = INVALID_HANDLE_VALUE;
        if (c.atThePath == AtThePath::HangulFolder) {
            hangul = std::make_unique<HangulClient>(folder.dir);
            if (hangul->started.pid) client = started.Add(hangul->started);
        } else {
            const std::string exe = PlaceTarget(folder.dir);
            client = started.Add(StartTarget(exe));
            ASSERT_TRUE(MoveFileA(exe.c_str(), (folder.dir + "\\renamed.exe").c_str()));
            if (c.atThePath == AtThePath::EmptyFile) WriteFileText(exe, "");
            if (c.atThePath == AtThePath::Folder) ASSERT_TRUE(CreateDirectoryA(exe.c_str(), nullptr));
            if (c.atThePath == AtThePath::FileHeldOpen) {
                // What an updater writing the new file holds: the whole program, no sharing.
                ASSERT_TRUE(CopyFileTo(ExeDir() + "\\fake_target.exe", exe));
                heldOpen = CreateFileA(exe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
                ASSERT_NE(heldOpen, INVALID_HANDLE_VALUE);
            }
        }
        ASSERT_TRUE(client.pid);

        ProgramOptions shipped;
        shipped.hookLog = folder.dir + "\\hook.txt";
        const Outcome outcome = RunToTheBox(shipped, started);
        if (heldOpen != INVALID_HANDLE_VALUE) CloseHandle(heldOpen);
        EXPECT_EQ(outcome.boxText, kNoFile);
        ExpectWarningBox(outcome);
        EXPECT_EQ(outcome.exitCode, 1u);

        EXPECT_TRUE(IsRunning(client.pid));
        EXPECT_EQ(PidsNamed(kTargetName), std::vector<DWORD>{client.pid});
        // Nothing started from the client's folder (a client in the Hangul
        // folder writes no log: it has no A path).
        if (c.atThePath != AtThePath::HangulFolder) EXPECT_EQ(ReadTargetLog(folder.dir).size(), 1u);
    }
}

// A path that may have been cut (the test build makes the system's answer
// fill the path buffer, as Windows answers for a longer path) is never
// started: the client is left running and the operator told it was not found.
TEST(RestartOutcome, PathThatFillsTheBufferIsNeverStarted) {
    ScratchFolder folder("outcome fills");
    StartedSet started;
    const Started client = started.Add(StartTarget(PlaceTarget(folder.dir)));
    ASSERT_TRUE(client.pid);
    const Outcome outcome = RunToTheBox({true, "path-fills-buffer", "", "", "", folder.dir + "\\hook.txt"}, started);
    EXPECT_EQ(outcome.boxText, kNotFound);
    ExpectWarningBox(outcome);
    EXPECT_EQ(outcome.exitCode, 1u);
    EXPECT_EQ(PidsNamed(kTargetName), std::vector<DWORD>{client.pid});
    EXPECT_EQ(ReadTargetLog(folder.dir).size(), 1u);
}

// The bar can reach 100 while the sequence still waits for the restarted
// client to be ready for input (a worker that does not pause, a client busy
// for 1.5 s): the message waits until the outcome is recorded and the window
// shown, and then tells the truth. The race is run for real: the bar is seen
// full (by the message hook) before the outcome is recorded.
TEST(RestartOutcome, CompletionWaitsForTheRecordedOutcome) {
    ScratchFolder folder("outcome wait");
    const std::string trace = folder.dir + "\\trace.txt";
    const std::string hookLog = folder.dir + "\\hook.txt";
    StartedSet started;
    started.Add(StartTarget(PlaceTarget(folder.dir, "busy=1500")));
    const ProgramOptions options = {true, "worker-no-pause", trace, "", "", hookLog};
    bool fullBeforeOutcome = false;
    std::thread watcher([&] {
        WaitUntil([&] {
            const std::vector<int> positions = BarPositions(hookLog);  // read before the trace
            if (positions.empty() || positions.back() != 100) return false;
            fullBeforeOutcome = TraceLacks(trace, "outcome ");
            return true;
        }, 15000);
    });
    const Outcome outcome = RunToTheBox(options, started);
    watcher.join();
    started.AdoptTargetsStartedIn(folder.dir);
    EXPECT_TRUE(fullBeforeOutcome) << ReadFileText(trace);
    EXPECT_EQ(outcome.boxText, kDone);
    EXPECT_EQ(outcome.exitCode, 0u);

    const std::size_t lines = ReadFileLines(trace).size();
    const std::size_t recorded = TraceIndex(trace, "outcome 1 ");
    const std::size_t shown = TraceIndex(trace, "window shown");
    const std::size_t message = TraceIndex(trace, "worker box");
    ASSERT_LT(message, lines) << ReadFileText(trace);
    EXPECT_LT(recorded, shown) << ReadFileText(trace);
    EXPECT_LT(shown, message) << ReadFileText(trace);
    EXPECT_EQ(ReadTargetLog(folder.dir).size(), 2u);
}
