/*
 * CMd5 keeps the four-word state and a 2048-byte work buffer. Hash resets the state, copies full
 * 1984-byte chunks through the buffer into Transform, then pads the remaining bytes into one or
 * two final blocks. HexDigest writes the state as text. Transform drives all 64 steps of a block
 * from tables: the step picks the round function, the message word, the shift and the constant.
 */
#include "Md5.h"

#include <cstring>

namespace {

// Every shift taken from kShift lies between 4 and 23, so neither part shifts by 32.
uint32_t RotateLeft(uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

uint32_t LoadLittleEndian(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Shift amounts and sine-derived constants of RFC 1321, by round.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Message-word order of each step: round r takes word (first + step * stride) mod 16.
constexpr int kWordFirst[4] = {0, 1, 5, 0};
constexpr int kWordStride[4] = {1, 5, 3, 7};

}  // namespace

void CMd5::Init() {
  m_a = 0x67452301;
  m_b = 0xefcdab89;
  m_c = 0x98badcfe;
  m_d = 0x10325476;
  memset(m_hexDigest, 0, sizeof(m_hexDigest));
  // Clearing the buffer here means later padding starts from zeros.
  memset(m_work, 0, sizeof(m_work));
}

uint32_t CMd5::RoundF(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t) {
  // Takes c's bit wherever b's bit is 1, else d's bit.
  return b + RotateLeft(a + ((b & c) | (~b & d)) + x + t, s);
}

uint32_t CMd5::RoundG(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t) {
  return b + RotateLeft(a + ((b & d) | (c & ~d)) + x + t, s);
}

uint32_t CMd5::RoundH(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t) {
  return b + RotateLeft(a + (b ^ c ^ d) + x + t, s);
}

uint32_t CMd5::RoundI(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t) {
  return b + RotateLeft(a + (c ^ (b | ~d)) + x + t, s);
}

void CMd5::Transform(size_t byteCount) {
  using Round = uint32_t (*)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, int, uint32_t);
  static constexpr Round kRounds[4] = {RoundF, RoundG, RoundH, RoundI};
  for (size_t block = 0; block < byteCount; block += 64) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = LoadLittleEndian(m_work + block + 4 * i);
    uint32_t a = m_a, b = m_b, c = m_c, d = m_d;
    for (int step = 0; step < 64; ++step) {
      const int round = step / 16, i = step % 16;
      // Example: round 1, i = 1 takes word (1 + 5) % 16 = 6; round 3, i = 3 takes word (0 + 21) %
      // 16 = 5.
      const uint32_t word = x[(kWordFirst[round] + i * kWordStride[round]) % 16];
      // Each step updates one word and the four rotate: a <- d <- c <- b <- new.
      const uint32_t next = kRounds[round](a, b, c, d, word, kShift[round][i % 4], kSine[step]);
      a = d;
      d = c;
      c = b;
      b = next;
    }
    // The block's result is added to the state before the next block is compressed.
    m_a += a;
    m_b += b;
    m_c += c;
    m_d += d;
  }
}

bool CMd5::Hash(const void* bytes, size_t length) {
  Init();
  const unsigned char* input = static_cast<const unsigned char*>(bytes);
  size_t left = length;
  // 1984 is 31 × 64, so each chunk is a whole number of blocks and leaves nothing behind.
  while (left >= kChunk) {
    memcpy(m_work, input, kChunk);
    Transform(kChunk);
    input += kChunk;
    left -= kChunk;
  }
  // The tail block needs zeros between the 0x80 byte and the length, so the buffer is cleared
  // before the remaining bytes are copied in.
  memset(m_work, 0, sizeof(m_work));
  memcpy(m_work, input, left);
  m_work[left] = 0x80;
  // The bit length takes the last 8 bytes of a block; one more block when fewer than 9 bytes remain.
  const size_t padded = (left + 8) / 64 * 64 + 64;
  // The bit count is taken modulo 2^64 and stored least significant byte first.
  const uint64_t bits = static_cast<uint64_t>(length) * 8;
  for (int i = 0; i < 8; ++i) m_work[padded - 8 + i] = static_cast<unsigned char>(bits >> (8 * i));
  Transform(padded);
  return true;
}

const char* CMd5::HexDigest() {
  static const char kDigits[] = "0123456789ABCDEF";
  const uint32_t words[4] = {m_a, m_b, m_c, m_d};
  for (int i = 0; i < 16; ++i) {
    // Bytes are written from each word's low end, m_a first; the initial m_a would print as
    // "01234567".
    const unsigned byte = (words[i / 4] >> (8 * (i % 4))) & 0xFF;
    m_hexDigest[2 * i] = kDigits[byte >> 4];
    m_hexDigest[2 * i + 1] = kDigits[byte & 0x0F];
  }
  m_hexDigest[32] = '\0';
  return m_hexDigest;
}
