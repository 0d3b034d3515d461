#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "app/main_window.h"
#include "app/program_start.h"
#include "fault/fault_path.h"
#include "fault/fault_report.h"
#include "platform/shown_text.h"
#include "support/hex.h"

// Where the ANSI code page is 936 (these unit tests' usual setting), texts go
// to the A functions as they are.
TEST(ShownText, Under936TheBytesGoAsTheyAre) {
    ASSERT_EQ(GetACP(), 936u);
    const ShownText one = ShowText({OwnText(kLabelText)});
    EXPECT_EQ(one.ansi, kLabelText);  // the very bytes, not a copy
    EXPECT_FALSE(one.wide);
    const ShownText joined = ShowText({OwnText("Path:  "), SystemText("C:\\Caf\xE9"), OwnText(nullptr), OwnText("\xA3\xAC")});
    EXPECT_STREQ(joined.ansi, "Path:  C:\\Caf\xE9\xA3\xAC");
    wchar_t room[4] = L"xyz";
    EXPECT_STREQ(ShowText({OwnText("\xB4\xED")}, room, 4).ansi, "\xB4\xED");
    EXPECT_STREQ(room, L"xyz");
}

namespace {

// Run with RR_LOCALE=en_US.UTF-8: ANSI code page 1252, an English Windows.
class ShownTextWide : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(GetACP(), 1252u) << "run with RR_LOCALE=en_US.UTF-8"; }
    void TearDown() override {
        SetEnvironmentVariableA("RR_INJECT", nullptr);
        SetFaultHandler(nullptr);
    }
};

std::wstring Wide(const ShownText& text) { return text.wide ? text.wide : L"<not wide>"; }

// The bytes in each allocation of a wide text of this many characters.
std::string AllocationOf(const std::wstring& text) {
    return "alloc-fail=" + std::to_string((text.size() + 1) * sizeof(wchar_t));
}

}  // namespace

// Own texts convert from code page 936, system texts from the system's code
// page (here 1252, where 0xE9 is é and not half of a Chinese character).
TEST_F(ShownTextWide, EachPieceConvertsFromItsOwnCodePage) {
    EXPECT_EQ(Wide(ShowText({OwnText(kLabelText)})), L"正在重启实名，请稍侯...");
    EXPECT_EQ(Wide(ShowText({OwnText("Path:  "), SystemText("C:\\Caf\xE9"), OwnText("\\"), SystemText(nullptr),
                             OwnText("\xA3\xAC")})),
              L"Path:  C:\\Caf\u00E9\\，");
    EXPECT_EQ(Wide(ShowText({OwnText("")})), L"");
    EXPECT_FALSE(ShowText({OwnText("a")}).ansi);
}

// Where a piece's code page is not installed (code page 936 on a Windows
// without East Asian support), the text goes as its bytes, never empty.
TEST_F(ShownTextWide, WithoutTheCodePageTheBytesGoAsTheyAre) {
    constexpr UINT kNotInstalled = 12345;
    ASSERT_FALSE(IsValidCodePage(kNotInstalled));
    const ShownText one = ShowText({{kLabelText, kNotInstalled}});
    EXPECT_EQ(one.ansi, kLabelText);
    EXPECT_FALSE(one.wide);
    const ShownText joined = ShowText({{"Path:  ", kNotInstalled}, SystemText("C:\\Caf\xE9"), {"\xA3\xAC", kNotInstalled}});
    EXPECT_STREQ(joined.ansi, "Path:  C:\\Caf\xE9\xA3\xAC");
    EXPECT_FALSE(joined.wide);
    wchar_t room[4] = L"xyz";
    EXPECT_STREQ(ShowText({{"\xB4\xED", kNotInstalled}}, room, 4).ansi, "\xB4\xED");
}

// Fixed room takes what fits; a piece that does not fit is left out.
TEST_F(ShownTextWide, IntoFixedRoom) {
    wchar_t room[3];
    const ShownText fits = ShowText({OwnText("错误")}, room, 3);
    EXPECT_EQ(fits.wide, room);
    EXPECT_STREQ(room, L"错误");
    EXPECT_STREQ(ShowText({OwnText("a"), OwnText("错误")}, room, 3).wide, L"a");
}

// The report keeps its lines and shows through MessageBoxW; the program's
// path reads in the system's code page.
TEST_F(ShownTextWide, FaultReportGoesWide) {
    RunDirectory = CopyText("C:\\Caf\xE9");
    ExecutableName = CopyText("tool.exe");
    const std::wstring report = L"ErrorCode:  4\r\nErrorNote:  数组成员引用下标必须大于等于1\r\n67174795, 162\r\n\r\n"
                                L"Path:  C:\\Caf\u00E9\\tool.exe\r\nOS: Win7 , 9 , X86"
                                L"\r\n\r\n技术支持:   support.restart-realname.example";
    InstallFaultHandler();
    EXPECT_EXIT(RaiseFault(4, kFindProcessPathLocation, 162), testing::ExitedWithCode(-1),
                "^" + WideBoxLine(0x2010, L"程序出现了故障，请联系技术支持", report) + "\n$");

    // A memory fault while converting the report is a fault like any other:
    // raised inside the handler, it gets the default box.
    const std::string allocation = AllocationOf(report);
    SetEnvironmentVariableA("RR_INJECT", allocation.c_str());
    const std::wstring box = L"运行时出错!\r\n\r\n错误信息：分配 " + std::to_wstring((report.size() + 1) * 2) +
                             L" 字节内存失败!\r\n\r\n0, 0\r\n";
    EXPECT_EXIT(RaiseFault(4, kFindProcessPathLocation, 162), testing::ExitedWithCode(-1),
                "^" + WideBoxLine(MB_ICONERROR, L"错误", box) + "\n$");
}

// The default box converts into fixed room: even when memory of its size
// cannot be had, it shows, so that a memory fault can itself be shown.
TEST_F(ShownTextWide, DefaultBoxAsksForNoMemory) {
    const std::wstring box = L"运行时出错!\r\n\r\n错误代码：4\r\n\r\n错误信息：数组成员引用下标必须大于等于1\r\n"
                             L"\r\n67174795, 162\r\n";
    const std::string allocation = AllocationOf(box);
    SetEnvironmentVariableA("RR_INJECT", allocation.c_str());
    EXPECT_EXIT(RaiseFault(4, kFindProcessPathLocation, 162), testing::ExitedWithCode(-1),
                "^" + WideBoxLine(MB_ICONERROR, L"错误", box) + "\n$");
}
