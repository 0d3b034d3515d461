#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "restart/find_process_path.h"

// What a path function can leave in the program's buffer of MAX_PATH + 1
// bytes, and the count it can return. The path is the text up to its zero
// byte; the count only tells success from failure. Only a path shorter than
// MAX_PATH is surely whole.
TEST(PathLength, ThePathIsTheTextUpToItsZeroByte) {
    // "D:\实名\AuditRealnamemain.exe": 29 bytes in code page 936, 27 UTF-16
    // characters, the count Windows' GetModuleFileNameExA returns.
    const std::string chinese = "D:\\实名\\AuditRealnamemain.exe";
    const std::string longest(MAX_PATH - 1, 'p'), filling(MAX_PATH, 'p');
    const struct {
        const char* what;
        std::string text;
        bool closed;  // a zero byte follows the text
        DWORD count;
        DWORD length;
    } cases[] = {
        {"count of UTF-16 characters, smaller than the text", chinese, true, 27, 29},
        {"count equal to the text", chinese, true, 29, 29},
        {"count larger than the text", "C:\\a.exe", true, 200, 8},
        {"shortest path", "C", true, 1, 1},
        {"longest whole path", longest, true, MAX_PATH - 1, MAX_PATH - 1},
        {"failure, text left behind", chinese, true, 0, 0},
        {"success with an empty text", "", true, 5, 0},
        {"text fills a MAX_PATH buffer", filling, true, MAX_PATH + 1, 0},
        {"text fills a MAX_PATH buffer, count of a whole path", filling, true, 27, 0},
        {"text fills the whole buffer, without its zero", filling + "p", false, MAX_PATH + 1, 0},
    };
    EXPECT_EQ(kPathBufferSize, static_cast<DWORD>(MAX_PATH + 1));
    for (const auto& c : cases) {
        char buffer[kPathBufferSize];
        std::memset(buffer, ' ', sizeof buffer);
        std::memcpy(buffer, c.text.data(), c.text.size());
        if (c.closed) buffer[c.text.size()] = '\0';
        EXPECT_EQ(WholePathLength(buffer, c.count), c.length) << c.what;
    }
}
