// The restart as the operator meets it: the real program against the fake
// target under Wine, from the lookup to the completion box and the exit code.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "box_checks.h"
#include "hook_log.h"
#include "program_run.h"

namespace {

constexpr char kTitle[] = "提示";

// The tick of the first trace line starting with `prefix` ("<what> tick=");
// false when there is none.
bool TraceTick(const std::string& trace, const std::string& prefix, unsigned long* tick) {
    for (const std::string& line : ReadFileLines(trace)) {
        if (line.rfind(prefix, 0) == 0) {
            *tick = std::strtoul(line.c_str() + prefix.size(), nullptr, 10);
            return true;
        }
    }
    return false;
}

}  // namespace

// The whole run: the old instance is gone (ended with exit code 0), one new
// instance runs from the same file, started quoted, in the program's folder
// although the program was started from another current directory, while the
// main window was still hidden; the bar was sent 1..100 and shows 100; the
// box says so, without an icon, owned by the main window, which it disables;
// every way of confirming it ends the program with 0.
TEST(Restart, HappyPath) {
    const Dismiss ways[] = {Dismiss::OkButton, Dismiss::Enter, Dismiss::Escape, Dismiss::CloseButton};
    for (Dismiss way : ways) {
        SCOPED_TRACE(static_cast<int>(way));
        ScratchFolder folder("restart happy"), elsewhere("restart cwd");
        const std::string trace = folder.dir + "\\trace.txt";
        const std::string hookLog = folder.dir + "\\hook.txt";
        StartedSet started;
        const std::string exe = PlaceTarget(folder.dir);
        const Started old = started.Add(StartTarget(exe));
        ASSERT_TRUE(old.pid);

        const Started program = started.Add(StartRestartProgram({true, "", trace, "", elsewhere.dir, hookLog}));
        HWND box = WaitBox(program.pid, 15000);
        started.AdoptTargetsStartedIn(folder.dir);
        ASSERT_TRUE(box);
        HWND window = WaitForWindow(program.pid, kMainWindowClass, 1000);
        ASSERT_TRUE(window);
        const WindowInfo boxInfo = DescribeWindow(box);
        EXPECT_EQ(boxInfo.title, kTitle);
        EXPECT_EQ(BoxText(box), kDone);
        EXPECT_EQ(BoxButtons(box).size(), 1u);
        EXPECT_FALSE(BoxHasIcon(box));
        EXPECT_EQ(boxInfo.owner, window);
        EXPECT_EQ(DisabledWindowsBehind(box), std::vector<std::string>{kMainWindowClass});
        unsigned long style = 0;
        HWND owner = nullptr;
        ASSERT_TRUE(BoxOpened(hookLog, box, &style, &owner)) << ReadFileText(hookLog);
        EXPECT_EQ(style, static_cast<unsigned long>(MB_OK | MB_TASKMODAL));
        EXPECT_EQ(owner, window);
        DWORD_PTR position = 0;
        EXPECT_TRUE(SendMessageTimeoutA(GetDlgItem(window, kProgressBarId), PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 3000,
                                        &position));
        EXPECT_EQ(position, 100u);

        DWORD oldExitCode = 0xDEAD;
        EXPECT_TRUE(WaitExit(old.process, 0, &oldExitCode));
        EXPECT_EQ(oldExitCode, 0u);
        const std::vector<DWORD> now = PidsNamed(kTargetName);
        ASSERT_EQ(now.size(), 1u);
        const std::vector<TargetStart> starts = ReadTargetLog(folder.dir);
        ASSERT_EQ(starts.size(), 2u);
        const TargetStart& relaunched = starts[1];
        EXPECT_EQ(relaunched.pid, now[0]);
        EXPECT_EQ(relaunched.path, starts[0].path);
        EXPECT_EQ(relaunched.cmdline, "\"" + starts[0].path + "\"");
        EXPECT_EQ(relaunched.cwd, ExeDir());
        EXPECT_EQ(relaunched.show, SW_SHOWNORMAL);
        EXPECT_NE(relaunched.mainVisible, 1);

        // Set to 0 as it is made, then stepped by the worker.
        std::vector<int> expected(101);
        for (int i = 0; i <= 100; ++i) expected[i] = i;
        EXPECT_EQ(BarPositions(hookLog), expected);
        unsigned long start = 0, shown = 0;
        ASSERT_TRUE(TraceTick(trace, "worker start tick=", &start)) << ReadFileText(trace);
        ASSERT_TRUE(TraceTick(trace, "worker box tick=", &shown)) << ReadFileText(trace);
        EXPECT_GE(shown - start, 1000u);

        DismissBox(box, way);
        EXPECT_EQ(ExitCodeOf(program, 10000), 0u);
        EXPECT_TRUE(TraceHasLineStarting(trace, "outcome 1 ")) << ReadFileText(trace);
        EXPECT_EQ(TraceIndex(trace, "outcome 1 "), TraceIndex(trace, "outcome"));
        // The worker's end request was carried out on the user-interface thread.
        EXPECT_TRUE(ShutdownRanOnUiThread(trace));
    }
}

// The shipped program, once, as an operator starts it; and its branded,
// signed build: the signature appended to the file does not keep it from loading.
TEST(Restart, ShippedProgramRestartsTheTarget) {
    for (const char* exe : {"RestartRealname.exe", "RestartRealname-signed.exe"}) {
        SCOPED_TRACE(exe);
        ScratchFolder folder("restart shipped");
        StartedSet started;
        const DWORD old = started.Add(StartTarget(PlaceTarget(folder.dir))).pid;
        ProgramOptions options;
        options.exe = ExeDir() + "\\" + exe;
        const Outcome outcome = RunToTheBox(options, started);
        started.AdoptTargetsStartedIn(folder.dir);
        EXPECT_EQ(outcome.boxTitle, kTitle);
        EXPECT_EQ(outcome.boxText, kDone);
        EXPECT_EQ(outcome.exitCode, 0u);
        EXPECT_FALSE(IsRunning(old));
        EXPECT_EQ(PidsNamed(kTargetName).size(), 1u);
    }
}


// What the operator is told when the target is not running, and that a
// process of the name in another case is left alone (it could not be started
// again from its name).
TEST(Restart, TargetNotRunningOrOnlyUnderAnotherCase) {
    for (bool otherCase : {false, true}) {
        SCOPED_TRACE(otherCase ? "running as auditrealnamemain.exe" : "not running");
        ScratchFolder folder("restart missing");
        const std::string hookLog = folder.dir + "\\hook.txt";
        StartedSet started;
        DWORD other = 0;
        if (otherCase) {
            other = started.Add(StartTarget(PlaceTarget(folder.dir, "", "auditrealnamemain.exe"))).pid;
            ASSERT_TRUE(other);
        }
        const Outcome outcome = RunToTheBox({true, "", "", "", "", hookLog}, started);
        EXPECT_EQ(outcome.boxText, kNotFound);
        ExpectWarningBox(outcome);
        EXPECT_EQ(outcome.exitCode, 1u);
        EXPECT_TRUE(PidsNamed(kTargetName).empty());
        if (otherCase) {
            EXPECT_TRUE(IsRunning(other));
            EXPECT_EQ(ReadTargetLog(folder.dir).size(), 1u);
        }
    }
}

// A path with spaces is started quoted: the planted "<folder>\Audit.exe" that
// an unquoted command line would run never starts.
TEST(Restart, PathWithSpacesStartsExactlyThatFile) {
    ScratchFolder folder("restart spaces");
    const std::string inner = folder.dir + "\\Audit Client";
    ASSERT_TRUE(CreateDirectoryA(inner.c_str(), nullptr));
    PlaceTarget(folder.dir, "", "Audit.exe");
    StartedSet started;
    started.Add(StartTarget(PlaceTarget(inner)));
    const Outcome outcome = RunToTheBox({}, started);
    started.AdoptTargetsStartedIn(inner);
    started.AdoptTargetsStartedIn(folder.dir);
    EXPECT_EQ(outcome.boxText, kDone);
    EXPECT_TRUE(ReadTargetLog(folder.dir).empty());
    EXPECT_EQ(ReadTargetLog(inner).size(), 2u);
}

// A window titled like the target but owned by another program is passed
// over: that program keeps running, and the target is restarted.
TEST(Restart, UnrelatedWindowWithTheTargetsTitleSurvives) {
    ScratchFolder folder("restart title"), other("restart other");
    StartedSet started;
    const DWORD unrelated =
        started.Add(StartTarget(PlaceTarget(other.dir, "title=AuditRealnamemain.exe", "Unrelated.exe"))).pid;
    ASSERT_TRUE(FindWindowA(nullptr, kTargetName));
    const DWORD old = started.Add(StartTarget(PlaceTarget(folder.dir))).pid;
    const Outcome outcome = RunToTheBox({}, started);
    started.AdoptTargetsStartedIn(folder.dir);
    EXPECT_EQ(outcome.boxText, kDone);
    EXPECT_TRUE(IsRunning(unrelated));
    EXPECT_FALSE(IsRunning(old));
    EXPECT_EQ(PidsNamed(kTargetName).size(), 1u);
}

// How the ended instances go down: at once, as Wine ends a process (the
// shipped program), or each some 300 ms after its end request, as a process
// that is slow to die goes on Windows (the test build's helper thread). Only
// the program's wait for each ended instance makes the second kind pass.
const struct {
    const char* what;
    ProgramOptions options;
} kEndings[] = {{"ended at once", {}}, {"ended 300 ms late", {true, "slow-end=300"}}};

// Up to three instances are ended, each a different one (with exit code 0),
// and one is started.
TEST(Restart, SeveralInstances) {
    for (const auto& ending : kEndings) {
        for (std::size_t count : {2u, 3u, 4u}) {
            SCOPED_TRACE(std::string(ending.what) + ", instances: " + std::to_string(count));
            std::vector<std::unique_ptr<ScratchFolder>> folders;
            StartedSet started;
            std::vector<DWORD> old;
            for (std::size_t i = 0; i < count; ++i) {
                folders.push_back(std::make_unique<ScratchFolder>("restart many"));
                old.push_back(started.Add(StartTarget(PlaceTarget(folders.back()->dir))).pid);
            }
            const std::vector<DWORD> order = PidsNamed(kTargetName);
            const Outcome outcome = RunToTheBox(ending.options, started);
            for (const auto& folder : folders) started.AdoptTargetsStartedIn(folder->dir);
            EXPECT_EQ(outcome.boxText, kDone);
            const std::size_t survivors = count > 3 ? count - 3 : 0;
            EXPECT_EQ(PidsNamed(kTargetName).size(), survivors + 1);
            std::size_t stillRunning = 0;
            for (std::size_t i = 0; i < count; ++i) {
                DWORD exitCode = 0xDEAD;
                if (WaitExit(started.list[i].process, 0, &exitCode)) EXPECT_EQ(exitCode, 0u);
                else ++stillRunning;
            }
            EXPECT_EQ(stillRunning, survivors);
            // The new instance comes from the first instance's file, in snapshot order.
            std::size_t first = std::find(old.begin(), old.end(), order[0]) - old.begin();
            EXPECT_EQ(ReadTargetLog(folders[first]->dir).size(), 2u);
        }
    }
}

// A target that refuses a second copy while one runs: the old one is gone
// before the new one starts, so exactly one runs afterwards.
TEST(Restart, SingleInstanceTarget) {
    for (const auto& ending : kEndings) {
        SCOPED_TRACE(ending.what);
        ScratchFolder folder("restart single");
        StartedSet started;
        started.Add(StartTarget(PlaceTarget(folder.dir, "single")));
        const Outcome outcome = RunToTheBox(ending.options, started);
        started.AdoptTargetsStartedIn(folder.dir);
        EXPECT_EQ(outcome.boxText, kDone);
        EXPECT_EQ(PidsNamed(kTargetName).size(), 1u);
        EXPECT_EQ(ReadFileText(folder.dir + "\\fake_target.log").find("refused"), std::string::npos)
            << ReadFileText(folder.dir + "\\fake_target.log");
    }
}

// The outcomes that start nothing, in the test build: the file is gone after
// the lookup, or no end request is accepted: the system refuses to open the
// process to end (a guarded twin, which the end requests pick by its window
// title and the case-sensitive lookup passes over, denies the right to end
// it), or to end it (the handle lacks the right). A failed start leaves its
// error code in the trace (2: the file is gone).
TEST(Restart, LaunchFailsOrNothingEnded) {
    const struct {
        const char* what;
        const char* inject;
        bool guardedTwin;
        const char* text;
        std::size_t runningAfter;
        bool launchTried;
    } cases[] = {{"file gone before the launch", "delete-target", false, kNotStarted, 0, true},
                 {"OpenProcess refused", "", true, kNotEnded, 1, false},
                 {"TerminateProcess refused", "terminate-refused", false, kNotEnded, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder("restart fails"), twinFolder("restart twin");
        const std::string trace = folder.dir + "\\trace.txt";
        StartedSet started;
        const Started client = started.Add(StartTarget(PlaceTarget(folder.dir)));
        ASSERT_TRUE(client.pid);
        Started twin{0, nullptr};
        if (c.guardedTwin) {
            twin = started.Add(StartTarget(PlaceTarget(twinFolder.dir, std::string("guarded\ntitle=") + kTargetName,
                                                       "auditrealnamemain.exe")));
            ASSERT_TRUE(twin.pid);
            ASSERT_FALSE(OpenProcess(PROCESS_TERMINATE, FALSE, twin.pid)) << "the twin is not guarded";
        }
        const Outcome outcome = RunToTheBox({true, c.inject, trace, "", "", folder.dir + "\\hook.txt"}, started);
        started.AdoptTargetsStartedIn(folder.dir);
        EXPECT_EQ(outcome.boxText, c.text);
        ExpectWarningBox(outcome);
        EXPECT_EQ(outcome.exitCode, 1u);
        EXPECT_EQ(PidsNamed(kTargetName).size(), c.runningAfter);
        EXPECT_EQ(IsRunning(client.pid), c.runningAfter == 1);
        if (twin.pid) EXPECT_TRUE(IsRunning(twin.pid));
        EXPECT_EQ(ReadTargetLog(folder.dir).size(), 1u);
        ASSERT_TRUE(TraceHasLineStarting(trace, "outcome ")) << ReadFileText(trace);
        EXPECT_EQ(TraceHas(trace, "launch failed error=2"), c.launchTried) << ReadFileText(trace);
    }
}

// An ended instance that is still going down after every end request's wait
// (each request finds it again and waits 3 s) counts as not ended: a
// single-instance client started next to it would quit at once, so nothing
// is started and the operator is told it could not be ended. (A delay shorter
// than one wait restarts it: SingleInstanceTarget.)
TEST(Restart, InstanceThatOutlivesTheWaitsIsNotStartedNextTo) {
    ScratchFolder folder("restart outlives");
    StartedSet started;
    const Started client = started.Add(StartTarget(PlaceTarget(folder.dir, "single")));
    ASSERT_TRUE(client.pid);
    // Ended 30 s after the first request: long after the three waits of 3 s.
    const Outcome outcome = RunToTheBox({true, "slow-end=30000", "", "", "", folder.dir + "\\hook.txt"}, started);
    started.AdoptTargetsStartedIn(folder.dir);
    EXPECT_EQ(outcome.boxText, kNotEnded);
    ExpectWarningBox(outcome);
    EXPECT_EQ(outcome.exitCode, 1u);
    EXPECT_EQ(PidsNamed(kTargetName), std::vector<DWORD>{client.pid});
    EXPECT_EQ(ReadFileText(folder.dir + "\\fake_target.log").find("refused"), std::string::npos)
        << ReadFileText(folder.dir + "\\fake_target.log");
    EXPECT_EQ(ReadTargetLog(folder.dir).size(), 1u);
}

// Without a worker the bar stays at 0 and no box comes; closing the window
// ends the program with 0.
TEST(Restart, WorkerThreadCannotBeCreated) {
    ScratchFolder folder("restart noworker");
    StartedSet started;
    started.Add(StartTarget(PlaceTarget(folder.dir)));
    const Started program = started.Add(StartRestartProgram({true, "worker-fails"}));
    HWND window = WaitForWindow(program.pid, kMainWindowClass, 10000);
    started.AdoptTargetsStartedIn(folder.dir);
    ASSERT_TRUE(window);
    EXPECT_FALSE(WaitBox(program.pid, 2000));
    DWORD_PTR position = 99;
    SendMessageTimeoutA(GetDlgItem(window, kProgressBarId), PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 3000, &position);
    EXPECT_EQ(position, 0u);
    PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(ExitCodeOf(program, 10000), 0u);
}

// Closing the window while the bar moves always ends with 0: no box, no
// fault report, no hang. The window is closed as soon as it is shown, and
// as soon as the bar (read from outside) shows each position of a fixed
// table. The last is 75: the worker still has 25 steps, each with a pause
// of 10 ms, before its box, so a slow machine makes the close come no later
// in the bar's run.
TEST(Restart, ClosingWhileSteppingEndsWithZero) {
    const int positions[] = {0, 1, 5, 10, 20, 30, 40, 50, 60, 70, 75};
    for (int position : positions) {
        const std::string run = "closed once the bar showed " + std::to_string(position);
        std::printf("%s\n", run.c_str());
        std::fflush(stdout);
        StartedSet started;
        const Started program = started.Add(StartRestartProgram({}));
        HWND window = WaitForWindow(program.pid, kMainWindowClass, 10000);
        ASSERT_TRUE(window) << run;
        HWND bar = GetDlgItem(window, kProgressBarId);
        ASSERT_TRUE(WaitUntil([&] {
            DWORD_PTR shown = 0;
            return SendMessageTimeoutA(bar, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 1000, &shown) &&
                   static_cast<int>(shown) >= position;
        }, 10000)) << run;
        PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        bool boxSeen = false;
        WaitUntil([&] {
            boxSeen = boxSeen || WaitBox(program.pid, 0);
            return WaitForSingleObject(program.process, 0) == WAIT_OBJECT_0;
        }, 10000);
        EXPECT_FALSE(boxSeen) << run;
        EXPECT_EQ(ExitCodeOf(program, 1000), 0u) << run;
    }
}
