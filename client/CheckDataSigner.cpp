/*
 * Signs a check time with the shared key by taking MD5 over a zero-filled 128-byte buffer;
 * FillCheckData stamps the current time and signs it.
 */
#include "CheckDataSigner.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "Md5.h"
#include "SharedKeys.h"

std::string SignCheckTime(uint32_t time, const std::string& key) {
  unsigned char buffer[128] = {};
  for (int i = 0; i < 4; ++i) buffer[i] = static_cast<unsigned char>(time >> (8 * i));
  // The key is cut to 123 bytes so that the last byte stays zero and strlen stops inside the
  // buffer.
  memcpy(buffer + 4, key.data(), std::min(key.size(), sizeof(buffer) - 5));
  CMd5 md5;
  md5.Hash(buffer, strlen(reinterpret_cast<const char*>(buffer)));
  return md5.HexDigest();
}

void FillCheckData(CheckData& check) {
  check.time = static_cast<uint32_t>(_time64(nullptr));
  check.sign = SignCheckTime(check.time, ReadCheckDataKey());
}
