#pragma once
#include <windows.h>

#include "platform/text.h"

// The full executable path of the first running process (in snapshot order)
// whose executable name equals `name` byte for byte. Empty when there is
// none, it cannot be opened, or its path cannot be read whole. The caller
// owns the result.
Text FindProcessPath(const char* name);

// Paths are read into a buffer of this many bytes, one more than MAX_PATH.
constexpr DWORD kPathBufferSize = MAX_PATH + 1;

// The length of the path that GetModuleFileNameExA or
// QueryFullProcessImageNameA wrote into `buffer` (kPathBufferSize bytes),
// or 0 when it is not surely whole. `reportedCount` is the count the system
// returned, 0 for a failure. The path is the buffer's text up to its zero
// byte: Windows reports UTF-16 characters, not the bytes written, so for a
// path with Chinese characters the count is smaller than the text. A text of
// MAX_PATH bytes or more fills a MAX_PATH buffer and so may have been cut by
// the system: a cut path can name another program.
DWORD WholePathLength(const char* buffer, DWORD reportedCount);
