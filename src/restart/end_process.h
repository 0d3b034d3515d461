#pragma once
#include "platform/owned_handle.h"

// Ends the one process found under `name`: the owner of a top-level window
// titled `name` when that process runs an executable of that name, else the
// first process of that executable name in snapshot order. Names compare
// without regard to letter case in the ANSI code page. Waits up to 3 s for
// the ended process to be gone. True when the system accepted the end request;
// `ended`, when given, then receives a handle to that process (SYNCHRONIZE),
// so the caller can tell later whether it has gone.
bool EndProcessByName(const char* name, OwnedHandle* ended = nullptr);

// Case-insensitive equality in the ANSI code page: a double-byte character
// compares as one character.
bool NamesEqualIgnoringCase(const char* a, const char* b);
