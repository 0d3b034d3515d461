// When the restart cannot be done whole, and when the completion message
// may be shown: what the operator is told, and what is left running.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <thread>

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

}  // namespace

// A path that names no file cannot be started again, so the client is not
// ended: its file renamed while it runs, or a folder name that the ANSI code
// page turns into '?'. The client keeps running, nothing new starts.
TEST(RestartOutcome, ClientWhoseFileCannotBeStartedIsLeftRunning) {
    const struct {
        const char* what;
        bool hangulFolder;  // else: the file is renamed while the client runs
    } cases[] = {{"file renamed while it runs", false}, {"folder named in Hangul", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder("outcome nofile");
        std::unique_ptr<HangulClient> hangul;  // outlives the client, which `started` ends
        StartedSet started;
        Started client{0, nullptr};
        if (c.hangulFolder) {
            hangul = std::make_unique<HangulClient>(folder.dir);
            if (hangul->started.pid) client = started.Add(hangul->started);
        } else {
            const std::string exe = PlaceTarget(folder.dir);
            client = started.Add(StartTarget(exe));
            ASSERT_TRUE(MoveFileA(exe.c_str(), (folder.dir + "\\renamed.exe").c_str()));
        }
        ASSERT_TRUE(client.pid);

        const Outcome outcome = RunToTheBox({}, started);
        EXPECT_EQ(outcome.boxTitle, "提示");
        EXPECT_EQ(outcome.boxText, kNoFile);
        EXPECT_TRUE(outcome.boxHasIcon);
        EXPECT_EQ(outcome.exitCode, 1u);

        EXPECT_TRUE(IsRunning(client.pid));
        EXPECT_EQ(PidsNamed(kTargetName), std::vector<DWORD>{client.pid});
        EXPECT_EQ(ReadTargetLog(folder.dir).size(), c.hangulFolder ? 0u : 1u);  // the log needs an A path
    }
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
