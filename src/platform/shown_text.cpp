#include "platform/shown_text.h"

#include <cstring>

namespace {

std::size_t ByteCount(const TextPiece& piece) { return piece.bytes ? std::strlen(piece.bytes) : 0; }

// The one conversion: writes the piece as UTF-16 into `out` (room for `room`
// characters) and returns the characters written; with no `out`, returns the
// characters it needs. 0 when it does not fit.
std::size_t WidenPiece(const TextPiece& piece, wchar_t* out, std::size_t room) {
    const int count = static_cast<int>(ByteCount(piece));
    if (count == 0 || (out && room == 0)) return 0;
    const int written = MultiByteToWideChar(piece.codePage, 0, piece.bytes, count, out, static_cast<int>(room));
    return written > 0 ? static_cast<std::size_t>(written) : 0;
}

// Converts every piece into `out` in order and closes it with a zero.
void WidenPieces(std::initializer_list<TextPiece> pieces, wchar_t* out, std::size_t room) {
    if (room == 0) return;
    std::size_t length = 0;
    for (const TextPiece& piece : pieces) length += WidenPiece(piece, out + length, room - 1 - length);
    out[length] = L'\0';
}

// A piece whose code page this system cannot convert from: code page 936 is
// not installed on a Windows XP or Server 2003 without East Asian support.
bool Unconvertible(const TextPiece& piece) { return piece.codePage != CP_ACP && !IsValidCodePage(piece.codePage); }

Text JoinPieces(std::initializer_list<TextPiece> pieces) {
    std::size_t total = 0;
    for (const TextPiece& piece : pieces) total += ByteCount(piece);
    Text text;
    text.bytes = static_cast<char*>(AllocateBytes(total + 1));
    char* end = text.bytes;
    for (const TextPiece& piece : pieces) {
        const std::size_t count = ByteCount(piece);
        std::memcpy(end, piece.bytes, count);
        end += count;
    }
    *end = '\0';
    return text;
}

}  // namespace

WideText& WideText::operator=(WideText&& other) noexcept {
    if (this != &other) {
        ReleaseBytes(chars);
        chars = other.chars;
        other.chars = nullptr;
    }
    return *this;
}

ShownText ShowText(std::initializer_list<TextPiece> pieces, wchar_t* room, std::size_t roomSize) {
    ShownText text;
    bool asBytes = GetACP() == kOwnCodePage;
    // A text that cannot be converted goes as its bytes: garbled, but never empty.
    for (const TextPiece& piece : pieces) asBytes = asBytes || Unconvertible(piece);
    if (asBytes) {
        if (pieces.size() == 1) {
            text.ansi = pieces.begin()->bytes ? pieces.begin()->bytes : "";
        } else {
            text.joined = JoinPieces(pieces);
            text.ansi = text.joined.c_str();
        }
        return text;
    }
    if (!room) {
        roomSize = 1;
        for (const TextPiece& piece : pieces) roomSize += WidenPiece(piece, nullptr, 0);
        text.converted.chars = static_cast<wchar_t*>(AllocateBytes(roomSize * sizeof(wchar_t)));
        room = text.converted.chars;
    }
    WidenPieces(pieces, room, roomSize);
    text.wide = room;
    return text;
}
