#pragma once
// Fault-injection points. They exist only in the test build of the program
// (RR_TEST_BUILD), where the RR_INJECT environment variable names them, e.g.
//   RR_INJECT=main-window-fails,alloc-fail=64,declare=1:5
// The shipped program compiles every point to "not set" and every trace to
// nothing.

#ifdef RR_TEST_BUILD
// True when RR_INJECT names the point.
bool TestPoint(const char* name);
// The number after "name=" in RR_INJECT, or `fallback` when absent.
int TestPointValue(const char* name, int fallback);
// The two numbers of "name=a:b", or false when absent.
bool TestPointPair(const char* name, int* first, int* second);
// Appends a line to the file named by RR_TRACE (no-op when unset).
void TestTrace(const char* format, ...);
// Traces "<what> tick=<GetTickCount>".
void TestTraceTick(const char* what);
// The number of handles the process holds, for leak checks.
unsigned long TestHandleCount();
// "slow-end=<ms>": ends the process (a handle with PROCESS_TERMINATE) from a
// helper thread that long after the call, as a process that is slow to die
// goes on Windows; under Wine TerminateProcess ends it at once. False when
// the point is not set or the end could not be handed over.
bool TestEndLater(void* process);
// The access that ending a process asks OpenProcess for: `access`, less
// PROCESS_TERMINATE with "terminate-refused", so that the system refuses
// TerminateProcess on that handle.
unsigned long TestEndAccess(unsigned long access);
// "path-fills-buffer": turns a path that the system wrote into `buffer`
// (`size` bytes, `*count` its answer, 0 for a failure) into Windows' answer
// for a path longer than the buffer: its first size - 1 bytes and a zero,
// with a count of `size`. The path is made longer by a folder inserted
// before the file name.
void TestOverlongPath(char* buffer, unsigned long size, unsigned long* count);
#else
// The shipped program: every point reads "not set" and every trace vanishes,
// its arguments included, so no call made only for a trace is compiled in.
#define TestPoint(...) false
#define TestPointValue(name, fallback) (fallback)
#define TestPointPair(...) false
#define TestTrace(...) static_cast<void>(0)
#define TestTraceTick(...) static_cast<void>(0)
#define TestHandleCount() 0UL
#define TestEndLater(...) false
#define TestOverlongPath(...) static_cast<void>(0)
#define TestEndAccess(access) (access)
#endif
