#pragma once
// Bytes as upper-case hex, for matching code-page-936 texts in child output.
#include <string>

inline std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char byte : bytes) {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
    }
    return out;
}

// What the recording box prints for one box.
inline std::string BoxLine(unsigned style, const std::string& caption, const std::string& text) {
    return "BOX style=" + std::to_string(style) + " caption=" + Hex(caption) + " text=" + Hex(text) + " END";
}

// The bytes of a UTF-16 text, little-endian.
inline std::string WideBytes(const std::wstring& wide) {
    return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
}

// What the recording box prints for a box shown through MessageBoxW: its
// texts as the hex of their UTF-16 bytes.
inline std::string WideBoxLine(unsigned style, const std::wstring& caption, const std::wstring& text) {
    return "WBOX style=" + std::to_string(style) + " caption=" + Hex(WideBytes(caption)) +
           " text=" + Hex(WideBytes(text)) + " END";
}

// A death test's pattern for output that is exactly these lines, each
// ending in "\n": a second box (or anything else) after them fails it.
inline std::string OnlyLines(const std::string& first, const std::string& second = "") {
    return "^" + first + "\n" + (second.empty() ? "" : second + "\n") + "$";
}
