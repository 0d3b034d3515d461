#pragma once
// Texts the user sees. The program's own texts are stored in code page 936;
// texts read from the system (the program's own path) are in the system's
// ANSI code page. Where that code page is 936, both reach the A functions as
// they are. Elsewhere (an English Windows: 1252; the UTF-8 option: 65001)
// those bytes would show as garbage, so each piece is converted to UTF-16
// from its own code page and shown through the W functions.
#include <windows.h>

#include <cstddef>
#include <initializer_list>

#include "platform/text.h"

constexpr UINT kOwnCodePage = 936;

// A piece of a shown text and the code page its bytes are in; null bytes
// count as empty.
struct TextPiece {
    const char* bytes;
    UINT codePage;
};
inline TextPiece OwnText(const char* bytes) { return {bytes, kOwnCodePage}; }
inline TextPiece SystemText(const char* bytes) { return {bytes, CP_ACP}; }

// An owned UTF-16 text, its memory from AllocateBytes.
struct WideText {
    wchar_t* chars = nullptr;

    WideText() = default;
    WideText(WideText&& other) noexcept : chars(other.chars) { other.chars = nullptr; }
    WideText& operator=(WideText&& other) noexcept;
    WideText(const WideText&) = delete;
    WideText& operator=(const WideText&) = delete;
    ~WideText() { ReleaseBytes(chars); }
};

// A text ready for the system: `ansi` for the A functions, or `wide` for the
// W functions; exactly one is set. `joined` and `converted` own the memory
// behind them when they were made here.
struct ShownText {
    const char* ansi = nullptr;
    const wchar_t* wide = nullptr;
    Text joined;
    WideText converted;
};

// The one place that decides which way a text goes. Where the ANSI code page
// (GetACP) is 936, or a piece's code page is not installed: the pieces'
// bytes (a single piece as it is, several joined). Elsewhere: the pieces
// converted to UTF-16, each from its own code page, into `room` when given
// (`roomSize` characters, the closing zero included; a piece that does not
// fit is left out), else into memory from AllocateBytes, so that a request
// that cannot be met is a fault.
ShownText ShowText(std::initializer_list<TextPiece> pieces, wchar_t* room = nullptr,
                   std::size_t roomSize = 0);
