// Standard Base64 encoding (with '=' padding).
#pragma once

#include <cstddef>
#include <string>

extern const char kBase64Alphabet[];

std::string Base64Encode(const unsigned char* bytes, size_t count);
