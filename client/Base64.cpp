/*
 * Encodes each three-byte group as four alphabet characters; a final group of one or two bytes is
 * zero-filled, and its missing characters become '='.
 */
#include "Base64.h"

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64Encode(const unsigned char* bytes, size_t count) {
  std::string encoded;
  encoded.reserve((count + 2) / 3 * 4);
  for (size_t i = 0; i < count; i += 3) {
    const size_t left = count - i;
    const unsigned group = (bytes[i] << 16) | (left > 1 ? bytes[i + 1] << 8 : 0) | (left > 2 ? bytes[i + 2] : 0);
    encoded += kBase64Alphabet[(group >> 18) & 0x3F];
    encoded += kBase64Alphabet[(group >> 12) & 0x3F];
    // For the single byte 'M' the group is 0x4D0000, giving "TQ==".
    encoded += left > 1 ? kBase64Alphabet[(group >> 6) & 0x3F] : '=';
    encoded += left > 2 ? kBase64Alphabet[group & 0x3F] : '=';
  }
  return encoded;
}
