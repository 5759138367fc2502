// Conversions between the client's ANSI texts, Windows' UTF-16 and the UTF-8 of the control server's JSON.
#pragma once

#include <string>

namespace dispatch {

// Bytes that the ANSI code page cannot read come out as its replacement character.
std::string AnsiToUtf8(const std::string& ansi);

// False when the text is not valid UTF-8 or holds a character that the ANSI code page cannot write.
bool Utf8ToAnsi(const std::string& utf8, std::string& ansi);

std::string WideToUtf8(const std::wstring& wide);

}  // namespace dispatch
