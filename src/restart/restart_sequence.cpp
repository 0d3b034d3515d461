#include "restart/restart_sequence.h"

#include <windows.h>

#include <atomic>

#include "app/progress_worker.h"
#include "platform/owned_handle.h"
#include "platform/test_points.h"
#include "platform/text.h"
#include "restart/end_process.h"
#include "restart/find_process_path.h"
#include "restart/launch_program.h"

const char TargetProcessName[] = "AuditRealnamemain.exe";

namespace {

std::atomic<RestartOutcome> gOutcome{RestartOutcome::Pending};

// The file at `path` can be started now: it opens for reading and execution
// with the sharing a running program's file allows, and begins as a program
// does, with "MZ". An updater can have renamed the running client's file and
// left an empty file in its place, or still hold the new one open while it
// writes; a folder, a removed file and a name that the ANSI code page cannot
// hold ('?' in its place) fail too. Starting any of them would fail after the
// client was ended.
bool IsStartableFile(const char* path) {
    const HANDLE opened = CreateFileA(path, GENERIC_READ | GENERIC_EXECUTE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return false;
    OwnedHandle file(opened);
    char start[2] = {};
    DWORD read = 0;
    return ReadFile(file.get(), start, sizeof start, &read, nullptr) && read == sizeof start &&
           start[0] == 'M' && start[1] == 'Z';
}

RestartOutcome Restart(const Text& path) {
    // What could not be started again is left alone.
    if (path.empty()) return RestartOutcome::NotFound;
    if (!IsStartableFile(path.c_str())) return RestartOutcome::FileMissing;
    OwnedHandle ended[3];
    int endedCount = 0;
    for (OwnedHandle& instance : ended) endedCount += EndProcessByName(TargetProcessName, &instance) ? 1 : 0;
    if (endedCount == 0) return RestartOutcome::NotEnded;
    // An instance still going down after its wait counts as not ended: a
    // single-instance client started next to it would quit at once.
    for (const OwnedHandle& instance : ended) {
        if (instance && WaitForSingleObject(instance.get(), 0) != WAIT_OBJECT_0) return RestartOutcome::NotEnded;
    }
    if (TestPoint("delete-target")) DeleteFileA(path.c_str());
    // Quoted, so that a path with spaces starts exactly that file.
    Text commandLine = JoinTexts({"\"", path.c_str(), "\""});
    return LaunchProgram(commandLine.c_str(), false) ? RestartOutcome::Restarted
                                                     : RestartOutcome::LaunchFailed;
}

}  // namespace

void OnMainWindowCreated() {
    [[maybe_unused]] const unsigned long handlesBefore = TestHandleCount();
    StartProgressWorker();
    {
        Text path = FindProcessPath(TargetProcessName);
        gOutcome = Restart(path);
    }
    TestTrace("outcome %d handles before=%lu after=%lu", static_cast<int>(gOutcome.load()), handlesBefore,
              TestHandleCount());
}

RestartOutcome LastRestartOutcome() { return gOutcome; }
