#include <gtest/gtest.h>

#include <string>

#include "app/program_start.h"
#include "fault/fault_path.h"
#include "fault/fault_report.h"
#include "support/hex.h"

namespace {

// The OS line of the unit tests' prefix: a 32-bit Windows 7 (the other
// versions are checked end to end under differently configured prefixes).
const char kOsLine[] = "OS: Win7 , 9 , X86\r\n";

const char kSupport[] = "\r\n技术支持:   support.restart-realname.example";

}  // namespace

TEST(FaultReport, ComposesTheLinesInOrder) {
    const struct {
        int code;
        const char* note;
        const char* directory;
        const char* expectedHead;  // up to the OS line
    } cases[] = {
        {4, "数组成员引用下标必须大于等于1\r\n67174795, 162\r\n", "D:\\Apps",
         "ErrorCode:  4\r\nErrorNote:  数组成员引用下标必须大于等于1\r\n67174795, 162\r\n\r\n"
         "Path:  D:\\Apps\\tool.exe\r\n"},
        {0, "", "C:", "ErrorCode:  0\r\nErrorNote:  \r\nPath:  C:\\tool.exe\r\n"},
        {-1, nullptr, "C:", "ErrorCode:  -1\r\nErrorNote:  \r\nPath:  C:\\tool.exe\r\n"},
    };
    ExecutableName = CopyText("tool.exe");
    for (const auto& c : cases) {
        RunDirectory = CopyText(c.directory);
        const ShownText report = ComposeFaultReport(c.code, c.note);
        ASSERT_TRUE(report.ansi);
        EXPECT_EQ(std::string(report.ansi), std::string(c.expectedHead) + kOsLine + kSupport) << c.code;
    }
}

TEST(FaultReport, HandlerShowsTheReportAloneAndEndsWithMinusOne) {
    RunDirectory = CopyText("C:");
    ExecutableName = CopyText("tool.exe");
    InstallFaultHandler();
    const std::string report = std::string("ErrorCode:  4\r\nErrorNote:  数组成员引用下标必须大于等于1\r\n") +
                               "67174795, 162\r\n\r\nPath:  C:\\tool.exe\r\n" + kOsLine + kSupport;
    EXPECT_EXIT(RaiseFault(4, kFindProcessPathLocation, 162), testing::ExitedWithCode(-1),
                "^" + BoxLine(0x2010, "程序出现了故障，请联系技术支持", report) + "\n$");
    SetFaultHandler(nullptr);
}

// A fault while the report is composed gets the default box, never a second
// report: here a stack fault at each checked call of the Windows-kind test
// that a wrongly declared entry can reach (the test build's "declare" point:
// entry and argument count; extra arguments are pushed as zero).
TEST(FaultReport, FaultWhileComposingGetsTheDefaultBox) {
    const struct {
        const char* inject;
        int position;
    } cases[] = {
        {"declare=3:3", 114},  // GetSystemDirectoryA
        {"declare=4:2", 298},  // LoadLibraryA of the system directory's kernel32.dll
        {"declare=5:3", 525},  // GetProcAddress
        {"declare=6:1", 682},  // GetCurrentProcess
        {"declare=7:3", 682},  // IsWow64Process
    };
    InstallFaultHandler();
    for (const auto& c : cases) {
        SetEnvironmentVariableA("RR_INJECT", c.inject);
        EXPECT_EXIT(RaiseFault(4, kFindProcessPathLocation, 162), testing::ExitedWithCode(-1),
                    "^" +
                        BoxLine(MB_ICONERROR, "错误",
                                "运行时出错!\r\n\r\n错误代码：6\r\n\r\n错误信息：调用DLL命令后发现堆栈错误\r\n"
                                "\r\n67174816, " + std::to_string(c.position) + "\r\n") +
                        "\n$")
            << c.inject;
    }
    SetEnvironmentVariableA("RR_INJECT", nullptr);
    SetFaultHandler(nullptr);
}
