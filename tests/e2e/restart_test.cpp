// The restart as the operator meets it: the real program against the fake
// target under Wine, from the lookup to the completion box and the exit code.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "program_run.h"

namespace {

constexpr char kTitle[] = "提示";

std::vector<int> BarSteps(const std::string& trace) {
    std::vector<int> steps;
    for (const std::string& line : ReadFileLines(trace)) {
        if (line.rfind("bar ", 0) == 0) steps.push_back(std::atoi(line.c_str() + 4));
    }
    return steps;
}

unsigned long TraceTick(const std::string& trace, const std::string& prefix) {
    for (const std::string& line : ReadFileLines(trace)) {
        if (line.rfind(prefix, 0) == 0) return std::strtoul(line.c_str() + prefix.size(), nullptr, 10);
    }
    return 0;
}

}  // namespace

// The whole run: the old instance is gone (ended with exit code 0), one new
// instance runs from the same file, started quoted, in the program's folder
// although the program was started from another current directory, while the
// main window was still hidden; the bar ran 1..100; the box says so; every
// way of confirming it ends the program with 0.
TEST(Restart, HappyPath) {
    const Dismiss ways[] = {Dismiss::OkButton, Dismiss::Enter, Dismiss::Escape, Dismiss::CloseButton};
    for (Dismiss way : ways) {
        SCOPED_TRACE(static_cast<int>(way));
        ScratchFolder folder("restart happy"), elsewhere("restart cwd");
        const std::string trace = folder.dir + "\\trace.txt";
        StartedSet started;
        const std::string exe = PlaceTarget(folder.dir);
        const Started old = started.Add(StartTarget(exe));
        ASSERT_TRUE(old.pid);

        const Started program = started.Add(StartRestartProgram({true, "", trace, "", elsewhere.dir}));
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
        EXPECT_FALSE(IsWindowEnabled(window));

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

        std::vector<int> expected(100);
        for (int i = 0; i < 100; ++i) expected[i] = i + 1;
        EXPECT_EQ(BarSteps(trace), expected);
        ASSERT_TRUE(TraceHasLineStarting(trace, "worker box")) << ReadFileText(trace);
        EXPECT_GT(TraceIndex(trace, "worker box"), TraceIndex(trace, "bar 100"));
        EXPECT_GE(TraceTick(trace, "worker box tick=") - TraceTick(trace, "worker start tick="), 1000u);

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

// What the operator is told, and what is left running, when the restart
// cannot be done.
TEST(Restart, TargetNotRunningOrOnlyUnderAnotherCase) {
    for (const char* name : {"", "auditrealnamemain.exe"}) {
        SCOPED_TRACE(name);
        ScratchFolder folder("restart missing");
        StartedSet started;
        DWORD other = 0;
        if (*name) other = started.Add(StartTarget(PlaceTarget(folder.dir, "", name))).pid;
        const Outcome outcome = RunToTheBox({}, started);
        EXPECT_EQ(outcome.boxText, kNotFound);
        EXPECT_TRUE(outcome.boxHasIcon);
        EXPECT_EQ(outcome.exitCode, 1u);
        EXPECT_TRUE(PidsNamed(kTargetName).empty());
        if (other) EXPECT_TRUE(IsRunning(other));  // left alone: it could not be started again
        EXPECT_EQ(ReadTargetLog(folder.dir).size(), *name ? 1u : 0u);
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
        const Outcome outcome = RunToTheBox({true, c.inject, trace}, started);
        started.AdoptTargetsStartedIn(folder.dir);
        EXPECT_EQ(outcome.boxText, c.text);
        EXPECT_TRUE(outcome.boxHasIcon);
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
    const Outcome outcome = RunToTheBox({true, "slow-end=30000"}, started);
    started.AdoptTargetsStartedIn(folder.dir);
    EXPECT_EQ(outcome.boxText, kNotEnded);
    EXPECT_TRUE(outcome.boxHasIcon);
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
// fault report, no hang. The window is closed at fixed times after it is
// shown, spread over the second the bar takes.
TEST(Restart, ClosingWhileSteppingEndsWithZero) {
    const DWORD delaysMs[] = {0, 10, 20, 40, 60, 80, 100, 150, 200, 250, 300, 350,
                              400, 450, 500, 550, 600, 650, 700, 750};
    for (DWORD delayMs : delaysMs) {
        const std::string run = "closed " + std::to_string(delayMs) + " ms after the window was shown";
        std::printf("%s\n", run.c_str());
        std::fflush(stdout);
        StartedSet started;
        const Started program = started.Add(StartRestartProgram({}));
        HWND window = WaitForWindow(program.pid, kMainWindowClass, 10000);
        ASSERT_TRUE(window) << run;
        Sleep(delayMs);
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
