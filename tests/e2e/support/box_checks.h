#pragma once
// Checks of a box as the operator sees it, shared by the end-to-end tests.
#include <gtest/gtest.h>

#include <windows.h>

#include "program_run.h"

// A warning: caption "提示", the warning icon on the screen, owned by the main
// window, which it disables, and opened task-modal (as the message hook saw
// it: run with ProgramOptions::hookLog).
inline void ExpectWarningBox(const Outcome& outcome) {
    EXPECT_EQ(outcome.boxTitle, "提示");
    EXPECT_EQ(outcome.boxIcon, "warning");
    EXPECT_EQ(outcome.boxOwnerClass, kMainWindowClass);
    EXPECT_EQ(outcome.disabledWindows, std::vector<std::string>{kMainWindowClass});
    EXPECT_TRUE(outcome.boxOpened);
    EXPECT_EQ(outcome.boxStyle, static_cast<unsigned long>(MB_OK | MB_ICONWARNING | MB_TASKMODAL));
}
