/*
 * Builds the fixtures the end-to-end tests share: self-removing scratch folders, a set of started
 * processes ended on destruction, placing and starting the fake target, starting the program with
 * its environment switches, trace queries, and RunToTheBox. RunToTheBox chains the start, the wait
 * for the box, reading it, dismissing it and the wait for the exit. Functions returning Started
 * hand back copies; only StartedSet's destructor ends the processes.
 */
#include "program_run.h"

#include <algorithm>
#include <cstdio>

#include "hook_log.h"
#include "screen.h"

ScratchFolder::ScratchFolder(const std::string& name) : dir(MakeTempDir(name)) {}

namespace {

// Depth-first, since RemoveDirectoryA fails on a folder that still holds entries; a file that
// cannot be deleted leaves it and its parent folders in place.
void RemoveTree(const std::string& dir) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(dir + "\\" + name);
            else DeleteFileA((dir + "\\" + name).c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(dir.c_str());
}

}  // namespace

ScratchFolder::~ScratchFolder() {
    if (!dir.empty()) RemoveTree(dir);
}

StartedSet::~StartedSet() {
    for (Started& started : list) EndStarted(started);
}

Started StartedSet::Add(const Started& started) {
    list.push_back(started);
    return list.back();
}

Started StartedSet::AdoptPid(DWORD pid) {
    // A pid already held returns that entry, so no process is added, or ended, twice.
    for (const Started& each : list) {
        if (each.pid == pid) return each;
    }
    // Terminate and synchronize rights let the set end the process and wait for it.
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid);
    return process ? Add({pid, process}) : Started{0, nullptr};
}

void StartedSet::AdoptTargetsStartedIn(const std::string& folder) {
    // A start the test made itself is already held, and AdoptPid skips it.
    for (const TargetStart& start : ReadTargetLog(folder)) AdoptPid(start.pid);
}

std::string PlaceTarget(const std::string& folder, const std::string& config, const std::string& name,
                        bool x64) {
    const std::string exe = folder + "\\" + name;
    CopyFileTo(ExeDir() + (x64 ? "\\fake_target64.exe" : "\\fake_target.exe"), exe);
    if (!config.empty()) WriteFileText(folder + "\\fake_target.cfg", config);
    return exe;
}

Started StartTarget(const std::string& exe) {
    // The working directory is the exe's folder: C:\t\a.exe gives C:\t.
    const std::string folder = exe.substr(0, exe.rfind('\\'));
    Started started = StartProgram(exe, "", folder);
    // Lets the target's first thread reach its message loop before the caller looks for its
    // windows; a 5 s timeout is not treated as a failure.
    if (started.process) WaitForInputIdle(started.process, 5000);
    return started;
}

Started StartRestartProgram(const ProgramOptions& options) {
    std::string exe = options.exe;
    if (exe.empty()) exe = ExeDir() + (options.testBuild ? "\\RestartRealname-test.exe" : "\\RestartRealname.exe");
    // Set in this process so the child inherits them, and deleted (nullptr) right after the start
    // so later starts do not get them.
    SetEnvironmentVariableA("RR_INJECT", options.inject.empty() ? nullptr : options.inject.c_str());
    SetEnvironmentVariableA("RR_TRACE", options.trace.empty() ? nullptr : options.trace.c_str());
    SetEnvironmentVariableA("RR_HOOK_LOG", options.hookLog.empty() ? nullptr : options.hookLog.c_str());
    // HookThread runs while the program's first thread is suspended; a false answer makes
    // StartProgram end the process and report failure.
    Started started = StartProgram(exe, "", options.cwd,
                                   options.hookLog.empty() ? std::function<bool(DWORD)>() : HookThread);
    SetEnvironmentVariableA("RR_INJECT", nullptr);
    SetEnvironmentVariableA("RR_TRACE", nullptr);
    SetEnvironmentVariableA("RR_HOOK_LOG", nullptr);
    return started;
}

bool TraceHas(const std::string& path, const std::string& line) {
    for (const std::string& each : ReadFileLines(path)) {
        if (each == line) return true;
    }
    return false;
}

namespace {

// Index of the first line starting with `prefix`; the line count when none does.
std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& prefix) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(prefix, 0) == 0) return i;
    }
    return lines.size();
}

}  // namespace

std::size_t TraceIndex(const std::string& path, const std::string& prefix) {
    return IndexOf(ReadFileLines(path), prefix);
}

// Each reads the trace once: the program may still be writing it.
bool TraceHasLineStarting(const std::string& path, const std::string& prefix) {
    const std::vector<std::string> lines = ReadFileLines(path);
    return IndexOf(lines, prefix) < lines.size();
}

bool TraceLacks(const std::string& path, const std::string& prefix) {
    const std::vector<std::string> lines = ReadFileLines(path);
    // A missing or empty trace gives no lines and so false, not a vacuous true.
    return !lines.empty() && IndexOf(lines, prefix) == lines.size();
}

bool ShutdownRanOnUiThread(const std::string& trace) {
    for (const std::string& line : ReadFileLines(trace)) {
        unsigned long thread = 0, ui = 1;
        // Only the first line carrying both numbers decides.
        if (std::sscanf(line.c_str(), "shutdown thread=%lu ui=%lu", &thread, &ui) == 2) return thread == ui;
    }
    return false;
}

std::vector<std::string> DisabledWindowsBehind(HWND box) {
    DWORD pid = 0;
    GetWindowThreadProcessId(box, &pid);
    std::vector<std::string> disabled;
    for (const WindowInfo& w : TopWindowsOf(pid)) {
        // Wine gives each thread with windows a hidden "IME" window, made disabled.
        if (w.hwnd != box && !w.enabled && w.className != "IME") disabled.push_back(w.className);
    }
    std::sort(disabled.begin(), disabled.end());
    return disabled;
}

HWND WaitBox(DWORD pid, DWORD timeoutMs) { return WaitForWindow(pid, "#32770", timeoutMs); }

DWORD ExitCodeOf(const Started& started, DWORD timeoutMs) {
    // 0xDEAD is also returned on timeout, so a real exit code of 0xDEAD reads as not ended.
    DWORD code = 0xDEAD;
    return WaitExit(started.process, timeoutMs, &code) ? code : 0xDEAD;
}

Outcome RunToTheBox(const ProgramOptions& options, StartedSet& started) {
    Outcome outcome;
    // Added before the wait, so the program is ended at scope exit even when no box comes within
    // 30 s and the outcome keeps its defaults.
    const Started program = started.Add(StartRestartProgram(options));
    HWND box = WaitBox(program.pid, 30000);
    if (!box) return outcome;
    outcome.boxTitle = DescribeWindow(box).title;
    outcome.boxText = BoxText(box);
    outcome.boxHasIcon = BoxHasIcon(box);
    // A box without an icon keeps an empty icon control: only an icon is read.
    outcome.boxIcon = BoxIconName(outcome.boxHasIcon ? ShownBoxIcon(box) : BoxIcon::None);
    if (HWND owner = GetWindow(box, GW_OWNER)) outcome.boxOwnerClass = DescribeWindow(owner).className;
    outcome.disabledWindows = DisabledWindowsBehind(box);
    HWND openedOwner = nullptr;
    if (!options.hookLog.empty())
        outcome.boxOpened = BoxOpened(options.hookLog, box, &outcome.boxStyle, &openedOwner);
    // DismissBox only posts IDOK; the 10 s wait below is what lets the program close the box and
    // end.
    DismissBox(box, Dismiss::OkButton);
    outcome.exitCode = ExitCodeOf(program, 10000);
    return outcome;
}
