// MD5 (RFC 1321) with an upper-case hexadecimal digest.
#pragma once

#include <cstddef>
#include <cstdint>

// Lives on the caller's stack; keeps no shared state.
class CMd5 {
 public:
  CMd5() { Init(); }

  void Init();
  // Restarts and digests length bytes; always true.
  bool Hash(const void* bytes, size_t length);
  // 32 upper-case hexadecimal digits of the last digest.
  const char* HexDigest();

 private:
  // Compresses byteCount bytes (a multiple of 64) of the work buffer into the state.
  void Transform(size_t byteCount);
  static uint32_t RoundF(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t);
  static uint32_t RoundG(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t);
  static uint32_t RoundH(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t);
  static uint32_t RoundI(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t);

  // Full chunks pass through the work buffer unchanged; 31 blocks leave room for the final padding.
  static constexpr size_t kChunk = 1984;

  uint32_t m_a, m_b, m_c, m_d;
  char m_hexDigest[33];
  unsigned char m_work[2048];
};
