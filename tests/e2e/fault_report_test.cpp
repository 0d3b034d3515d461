// The program's own fault report, read off the real program under Wine.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

#include "hook_log.h"
#include "program_run.h"
#include "screen.h"

namespace {

constexpr char kReportTitle[] = "程序出现了故障，请联系技术支持";
constexpr char kSupport[] = "技术支持:   support.restart-realname.example";

// The report's OS line, e.g. "OS: Win7 , 9 , X86".
std::string OsLine(const std::string& report) {
    const std::size_t start = report.find("\r\nOS: ");
    if (start == std::string::npos) return "";
    return report.substr(start + 2, report.find("\r\n", start + 2) - start - 2);
}

// Gives one copy of the test build its own Windows version, as Wine lets
// a program be configured by its file name.
void SetWindowsVersionFor(const std::string& exeName, const char* version) {
    HKEY key;
    const std::string path = "Software\\Wine\\AppDefaults\\" + exeName;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                   static_cast<DWORD>(std::strlen(version) + 1));
    RegCloseKey(key);
}

void ForgetWindowsVersionFor(const std::string& exeName) {
    RegDeleteKeyA(HKEY_CURRENT_USER, ("Software\\Wine\\AppDefaults\\" + exeName).c_str());
}

std::string OsLineUnder(const char* version) {
    ScratchFolder folder("report os");
    const std::string name = std::string("os-") + version + ".exe";
    const std::string exe = folder.dir + "\\" + name;
    CopyFileTo(ExeDir() + "\\RestartRealname-test.exe", exe);
    SetWindowsVersionFor(name, version);
    StartedSet started;
    const Outcome report = RunToTheBox({true, "main-window-fails", "", exe}, started);
    ForgetWindowsVersionFor(name);
    EXPECT_EQ(report.boxTitle, kReportTitle) << version;
    EXPECT_EQ(report.exitCode, 0xFFFFFFFFu) << version;
    return OsLine(report.boxText);
}

}  // namespace

// The OS line names the Windows version that the program reads from its own
// process block, under each version Wine can pretend to be.
TEST(OsLine32, EachWindowsVersion) {
    const struct {
        const char* version;
        const char* line;
    } cases[] = {
        {"win7", "OS: Win7 , 9 , X86"},       {"vista", "OS: Vista , 8 , X86"},
        {"win2003", "OS: Win2003 , 7 , X86"}, {"winxp", "OS: WinXP , 6 , X86"},
        {"win2k", "OS: Win2000 , 5 , X86"},   {"nt40", "OS: WinNT , 4 , X86"},
        {"win10", "OS: 未知 , 0 , X86"},
    };
    for (const auto& c : cases) EXPECT_EQ(OsLineUnder(c.version), c.line) << c.version;
}

TEST(OsLine64, Windows7UnderWow64) {
    EXPECT_EQ(OsLineUnder("win7"), "OS: Win7 , 9 , X64");
}

// Run with WINEDLLOVERRIDES=psapi=d and the target running: the binding fault
// inside the restart sequence is reported in full, with the error icon,
// unowned and task-modal (every other window of the program's thread is
// disabled under it); the worker's finished steps behind it claim no
// success, and the program ends with -1.
TEST(ReportInRestart, BindingFaultIsReportedByteForByte) {
    ScratchFolder folder("report psapi");
    const std::string trace = folder.dir + "\\trace.txt";
    const std::string hookLog = folder.dir + "\\hook.txt";
    StartedSet started;
    started.Add(StartTarget(PlaceTarget(folder.dir)));
    const Started program = started.Add(StartRestartProgram({true, "", trace, "", "", hookLog}));
    HWND box = WaitBox(program.pid, 15000);
    ASSERT_TRUE(box);
    EXPECT_EQ(DescribeWindow(box).title, kReportTitle);
    EXPECT_EQ(BoxText(box), std::string("ErrorCode:  0\r\n") +
                                "ErrorNote:  无法找到指定DLL库文件“Psapi”中的输出命令“GetModuleFileNameExA”\r\n" +
                                "0, 0\r\n\r\nPath:  " + ExeDir() + "\\RestartRealname-test.exe\r\n" +
                                "OS: Win7 , 9 , X86\r\n\r\n" + kSupport);
    EXPECT_STREQ(BoxIconName(ShownBoxIcon(box)), "error");
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
    EXPECT_EQ(DisabledWindowsBehind(box), (std::vector<std::string>{"RestartRealnameOwner", kMainWindowClass}));
    unsigned long style = 0;
    HWND owner = box;
    ASSERT_TRUE(BoxOpened(hookLog, box, &style, &owner)) << ReadFileText(hookLog);
    EXPECT_EQ(style, static_cast<unsigned long>(MB_ICONERROR | MB_TASKMODAL));
    EXPECT_EQ(owner, nullptr);

    // The worker steps on behind the open report, yet shows nothing and ends
    // nothing: it says it stopped, or shows its box.
    ASSERT_TRUE(WaitUntil([&] {
        return TraceHas(trace, "worker stopped after a fault") || TraceHasLineStarting(trace, "worker box");
    }, 10000)) << ReadFileText(trace);
    const std::vector<int> positions = BarPositions(hookLog);
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back(), 100);
    EXPECT_TRUE(TraceLacks(trace, "worker box")) << ReadFileText(trace);
    std::size_t boxes = 0;
    for (const WindowInfo& w : TopWindowsOf(program.pid)) boxes += w.className == "#32770";
    EXPECT_EQ(boxes, 1u);
    EXPECT_EQ(WaitForSingleObject(program.process, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(PidsNamed(kTargetName).size(), 1u);
    DismissBox(box, Dismiss::OkButton);
    EXPECT_EQ(ExitCodeOf(program, 10000), 0xFFFFFFFFu);
}

// The Path line of a program in a drive's root, started from another
// folder, has one backslash; a fault raised while the report is composed
// gets the default box instead.
TEST(ReportInRestart, RootPathAndFaultWhileComposing) {
    const std::string root = "C:\\RestartRealname.exe";
    ASSERT_TRUE(CopyFileTo(ExeDir() + "\\RestartRealname-test.exe", root));
    StartedSet started;
    const Outcome report = RunToTheBox({true, "main-window-fails", "", root, "C:\\windows"}, started);
    EXPECT_NE(report.boxText.find("\r\nPath:  C:\\RestartRealname.exe\r\n"), std::string::npos) << report.boxText;
    EXPECT_EQ(report.exitCode, 0xFFFFFFFFu);

    const Outcome box = RunToTheBox({true, "main-window-fails,declare=3:3", "", root}, started);
    EXPECT_EQ(box.boxTitle, "错误");
    EXPECT_EQ(box.boxText,
              "运行时出错!\r\n\r\n错误代码：6\r\n\r\n错误信息：调用DLL命令后发现堆栈错误\r\n\r\n67174816, 114\r\n");
    EXPECT_EQ(box.exitCode, 0xFFFFFFFFu);
    DeleteFileA(root.c_str());
}

// A memory request that cannot be met, made to fail at its size: raised in
// the restart sequence (the room for its first process list), it gets the
// report, and the running target is left alone; raised while the report of
// another fault is composed (the text of the report's first number), it gets
// the default box. Both end with -1.
TEST(MemoryFault, RaisedThroughARealAllocation) {
    const struct {
        const char* inject;
        const char* title;
        std::string text;
    } cases[] = {
        {"alloc-fail=24576", kReportTitle,
         std::string("ErrorCode:  0\r\nErrorNote:  分配 24576 字节内存失败!\r\n0, 0\r\n\r\nPath:  ") + ExeDir() +
             "\\RestartRealname-test.exe\r\nOS: Win7 , 9 , X86\r\n\r\n" + kSupport},
        {"main-window-fails,alloc-fail=2", "错误", "运行时出错!\r\n\r\n错误信息：分配 2 字节内存失败!\r\n\r\n0, 0\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inject);
        ScratchFolder folder("report memory");
        StartedSet started;
        const Started target = started.Add(StartTarget(PlaceTarget(folder.dir)));
        ASSERT_TRUE(target.pid);
        const Outcome outcome = RunToTheBox({true, c.inject}, started);
        started.AdoptTargetsStartedIn(folder.dir);
        EXPECT_EQ(outcome.boxText, c.text);
        EXPECT_EQ(outcome.boxTitle, c.title);
        EXPECT_EQ(outcome.boxIcon, "error");
        EXPECT_EQ(outcome.boxOwnerClass, "");
        EXPECT_EQ(outcome.exitCode, 0xFFFFFFFFu);
        EXPECT_TRUE(IsRunning(target.pid));
        EXPECT_EQ(ReadTargetLog(folder.dir).size(), 1u);
    }
}
