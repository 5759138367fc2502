/*
 * Builds the CheckData signature the way the client does and checks a request's signature by
 * recomputing it.
 */
#include "CheckDataSigner.h"

#include <cryptopp/md5.h>

#include <algorithm>
#include <cstring>

namespace dispatch {

std::string SignCheckTime(uint32_t time, const std::string& key) {
  char buffer[128] = {};
  for (int i = 0; i < 4; ++i) buffer[i] = static_cast<char>((time >> (8 * i)) & 0xFF);
  // At most 123 key bytes are copied, so the last of the 128 zeroed bytes always stays a
  // terminator for strlen.
  std::memcpy(buffer + 4, key.data(), std::min(key.size(), sizeof(buffer) - 5));
  // Example: time 0x5F3A2B1C with a 10-character key hashes 14 bytes, while a time whose lowest
  // byte is zero hashes none.
  const size_t hashed = std::strlen(buffer);

  CryptoPP::Weak::MD5 md5;
  CryptoPP::byte digest[CryptoPP::Weak::MD5::DIGESTSIZE];
  md5.CalculateDigest(digest, reinterpret_cast<const CryptoPP::byte*>(buffer), hashed);

  static const char kHex[] = "0123456789ABCDEF";
  std::string sign;
  for (CryptoPP::byte b : digest) {
    sign += kHex[b >> 4];
    sign += kHex[b & 0x0F];
  }
  return sign;
}

bool IsCheckDataValid(const CheckData& check, const std::string& key) {
  return check.sign == SignCheckTime(check.time, key);
}

}  // namespace dispatch
