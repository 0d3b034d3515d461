// The program on an English Windows (ANSI code page 1252) and on a Windows
// set to UTF-8 (code page 65001): every text it shows is read back through
// the W functions and must read as written, and the label as painted must
// match the text drawn by the test. CTest runs the CodePage1252 suites with
// RR_LOCALE=en_US.UTF-8 and the CodePage65001 ones with RR_LOCALE=ka_GE.UTF-8
// (a locale without an ANSI code page of its own), so this test program and
// the programs it starts all get that code page.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "hook_log.h"
#include "program_run.h"
#include "screen.h"

namespace {

class CodePage1252 : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(GetACP(), 1252u) << "run with RR_LOCALE=en_US.UTF-8"; }
};

class CodePage65001 : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(GetACP(), 65001u) << "run with RR_LOCALE=ka_GE.UTF-8"; }
};

// The same with psapi disabled (WINEDLLOVERRIDES=psapi=d), for the report.
class CodePage1252NoPsapi : public CodePage1252 {};
class CodePage65001NoPsapi : public CodePage65001 {};

std::vector<std::wstring> Lines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

void Unite(RECT& area, HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    if (IsRectEmpty(&area)) area = rect;
    else UnionRect(&area, &area, &rect);
}

// Saves a picture of the screen around the windows, once they are painted,
// as <this folder>\pictures\<name> (build/tests/e2e/pictures), for people to
// look at. ImageMagick's import takes it: Wine starts a Unix program given by
// its Unix path, without a process handle, so the picture is awaited by its
// file, which appears only when import has written it whole.
bool Picture(const std::vector<HWND>& windows, const std::string& name) {
    if (!WaitUntil([&] { return Painted(windows); }, 5000)) return false;
    using UnixNameRoutine = char*(CDECL*)(const WCHAR*);
    const auto unixName = reinterpret_cast<UnixNameRoutine>(
        GetProcAddress(GetModuleHandleA("kernel32"), "wine_get_unix_file_name"));
    if (!unixName) return false;
    const std::string folder = ExeDir() + "\\pictures";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string file = folder + "\\" + name;
    DeleteFileA(file.c_str());
    char* unixFolder = unixName(FromAnsi(folder).c_str());
    if (!unixFolder) return false;
    const std::string target = std::string(unixFolder) + "/" + name;
    HeapFree(GetProcessHeap(), 0, unixFolder);

    RECT area = {};
    for (HWND window : windows) Unite(area, window);
    InflateRect(&area, 8, 8);
    char crop[64];
    wsprintfA(crop, "%ldx%ld+%ld+%ld", area.right - area.left, area.bottom - area.top, area.left, area.top);
    std::string command = "/bin/sh -c \"timeout 20 import -window root -crop " + std::string(crop) + " 'png:" +
                          target + ".part' && mv '" + target + ".part' '" + target + "'\"";
    STARTUPINFOA startup = {sizeof startup};
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    return WaitUntil([&] { return GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES; }, 25000);
}

constexpr wchar_t kLabel[] = L"正在重启实名，请稍侯...";

// A text in the system's code page: what the A functions take.
std::string ToAnsi(const std::wstring& wide) {
    std::string bytes(wide.size() * 4, '\0');
    const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), &bytes[0],
                                           static_cast<int>(bytes.size()), nullptr, nullptr);
    bytes.resize(length > 0 ? length : 0);
    return bytes;
}

// The label holds its text in UTF-16 and paints it: the screen shows the
// same text as the test draws, and the picture (when named) shows it.
// Closing the window ends the program with 0.
void LabelReadsRight(const char* picture) {
    StartedSet started;
    const Started program = started.Add(StartRestartProgram({true, "worker-fails"}));
    HWND window = WaitForWindow(program.pid, kMainWindowClass, 10000);
    ASSERT_TRUE(window);
    HWND label = GetDlgItem(window, kLabelId);
    EXPECT_EQ(WindowTextW(label), kLabel);
    const InkComparison ink = CompareLabel(label, kLabel);
    EXPECT_GT(ink.reference, 100);
    EXPECT_TRUE(SameInk(ink)) << "ink shown " << ink.shown << ", drawn " << ink.reference << ", differing "
                              << ink.differing;
    if (picture) EXPECT_TRUE(Picture({window}, picture));
    PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(ExitCodeOf(program, 10000), 0u);
}

// The label, the completion and warning boxes and the default fault box read
// right, and each run ends with the exit code it has on a Chinese Windows.
void WindowAndBoxesReadRight(const char* warningPicture) {
    const struct {
        const char* what;
        bool targetRunning;
        const char* inject;  // for the test build; null runs the shipped program
        bool mainWindow;     // the main window is up behind the box
        const wchar_t* caption;
        const wchar_t* text;
        DWORD exitCode;
        const char* picture;
    } cases[] = {
        {"restarted", true, nullptr, true, L"提示", L"重启完成", 0, nullptr},
        {"not running", false, nullptr, true, L"提示", L"未找到正在运行的实名程序，未能重启", 1, warningPicture},
        {"default box", false, "main-window-fails,no-fault-handler", false, L"错误",
         L"运行时出错!\r\n\r\n错误信息：载入启动窗口失败\r\n\r\n1375797249, 0\r\n未找到所指定的窗口\r\n",
         0xFFFFFFFF, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder("code page");
        StartedSet started;
        if (c.targetRunning) ASSERT_TRUE(started.Add(StartTarget(PlaceTarget(folder.dir))).pid);
        const Started program = started.Add(StartRestartProgram({c.inject != nullptr, c.inject ? c.inject : ""}));
        HWND box = WaitBox(program.pid, 15000);
        started.AdoptTargetsStartedIn(folder.dir);
        ASSERT_TRUE(box);
        EXPECT_EQ(WindowTextW(box), c.caption);
        EXPECT_EQ(BoxTextW(box), c.text);
        HWND window = WaitForWindow(program.pid, kMainWindowClass, 0);
        if (c.mainWindow) {
            EXPECT_TRUE(window);
            EXPECT_EQ(WindowTextW(GetDlgItem(window, kLabelId)), kLabel);
        } else {
            EXPECT_FALSE(window);
        }
        if (c.picture) EXPECT_TRUE(Picture({window, box}, c.picture));
        DismissBox(box, Dismiss::OkButton);
        EXPECT_EQ(ExitCodeOf(program, 10000), c.exitCode);
    }
}

// Run with psapi disabled and the target running: the binding fault of the
// lookup gets the report. Its lines read right, the program's own path
// (in a folder whose name code page 936 would misread) included.
void FaultReportReadsRightLineByLine(const std::wstring& folderName, const char* picture) {
    ScratchFolder targetFolder("code page target");
    ScratchFolder programFolder(ToAnsi(folderName));
    ASSERT_FALSE(programFolder.dir.empty());
    const std::string exe = programFolder.dir + "\\RestartRealname-test.exe";
    ASSERT_TRUE(CopyFileTo(ExeDir() + "\\RestartRealname-test.exe", exe));
    const std::wstring path = FromAnsi(exe);
    ASSERT_NE(path.find(folderName), std::wstring::npos);

    StartedSet started;
    started.Add(StartTarget(PlaceTarget(targetFolder.dir)));
    const Started program = started.Add(StartRestartProgram({true, "", "", exe}));
    HWND box = WaitBox(program.pid, 15000);
    ASSERT_TRUE(box);
    EXPECT_EQ(WindowTextW(box), L"程序出现了故障，请联系技术支持");
    const std::vector<std::wstring> expected = {
        L"ErrorCode:  0",
        L"ErrorNote:  无法找到指定DLL库文件“Psapi”中的输出命令“GetModuleFileNameExA”",
        L"0, 0",
        L"",
        L"Path:  " + path,
        L"OS: Win7 , 9 , X86",
        L"",
        L"技术支持:   support.restart-realname.example",
    };
    const std::vector<std::wstring> lines = Lines(BoxTextW(box));
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
    if (picture) EXPECT_TRUE(Picture({box}, picture));
    DismissBox(box, Dismiss::OkButton);
    EXPECT_EQ(ExitCodeOf(program, 10000), 0xFFFFFFFFu);
}

}  // namespace

TEST_F(CodePage1252, LabelReadsRight) { LabelReadsRight("main-window-cp1252.png"); }
TEST_F(CodePage65001, LabelReadsRight) { LabelReadsRight(nullptr); }

TEST_F(CodePage1252, WindowAndBoxesReadRight) { WindowAndBoxesReadRight("warning-cp1252.png"); }
TEST_F(CodePage65001, WindowAndBoxesReadRight) { WindowAndBoxesReadRight(nullptr); }

// A memory fault on the worker thread, as it converts the text of its
// warning "未找到正在运行的实名程序，未能重启" (17 characters and the closing
// zero: 36 bytes) for its box: the report comes instead, after the bar was
// full. Closing the main window behind it ends nothing: the report stays,
// and once it is confirmed the program ends with -1.
TEST_F(CodePage1252, FaultOnTheWorkerThreadEndsWithMinusOne) {
    ScratchFolder folder("code page worker fault");
    const std::string trace = folder.dir + "\\trace.txt";
    const std::string hookLog = folder.dir + "\\hook.txt";
    StartedSet started;
    const Started program = started.Add(StartRestartProgram({true, "alloc-fail=36", trace, "", "", hookLog}));
    HWND box = WaitBox(program.pid, 15000);
    ASSERT_TRUE(box);
    EXPECT_EQ(WindowTextW(box), L"程序出现了故障，请联系技术支持");
    EXPECT_EQ(Lines(BoxTextW(box)).at(1), L"ErrorNote:  分配 36 字节内存失败!");
    const std::vector<int> positions = BarPositions(hookLog);
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back(), 100);
    HWND window = WaitForWindow(program.pid, kMainWindowClass, 0);
    ASSERT_TRUE(window);
    EXPECT_NE(GetWindowThreadProcessId(box, nullptr), GetWindowThreadProcessId(window, nullptr));
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
    EXPECT_STREQ(BoxIconName(ShownBoxIcon(box)), "error");
    // Task-modal on the worker's thread: the main window, on another, stays usable.
    EXPECT_EQ(DisabledWindowsBehind(box), std::vector<std::string>{});

    PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(window); }, 10000));
    // The user-interface thread has left its message loop and holds there
    // (its trace says so), or the program ended.
    ASSERT_TRUE(WaitUntil([&] {
        return TraceHas(trace, "awaiting the fault's end") || WaitForSingleObject(program.process, 0) == WAIT_OBJECT_0;
    }, 10000)) << ReadFileText(trace);
    EXPECT_EQ(WaitForSingleObject(program.process, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(IsWindowVisible(box));
    DismissBox(box, Dismiss::OkButton);
    EXPECT_EQ(ExitCodeOf(program, 10000), 0xFFFFFFFFu);
}

TEST_F(CodePage1252NoPsapi, FaultReportReadsRightLineByLine) {
    FaultReportReadsRightLineByLine(L"code page Caf\u00E9", "fault-report-cp1252.png");
}
// A folder named in Chinese, which code page 65001 holds.
TEST_F(CodePage65001NoPsapi, FaultReportReadsRightLineByLine) {
    FaultReportReadsRightLineByLine(L"code page 实名工具", nullptr);
}
