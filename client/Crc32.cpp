/*
 * Table-driven CRC-32. InitCrc32Table fills table 0 bit by bit. Each table k is then built from
 * table k-1, so table k gives a byte's effect on the register after k more zero bytes.
 * Crc32Slice16 folds sixteen input bytes per step through all sixteen tables, then feeds the
 * leftover bytes one at a time through table 0.
 */
#include "Crc32.h"

#include <mutex>

namespace {

uint32_t g_crcTables[16][256];
std::once_flag g_crcTablesOnce;

uint32_t ReadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

void InitCrc32Table() {
  std::call_once(g_crcTablesOnce, [] {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
      g_crcTables[0][i] = c;
    }
    for (int k = 1; k < 16; ++k) {
      for (int i = 0; i < 256; ++i) {
        const uint32_t previous = g_crcTables[k - 1][i];
        g_crcTables[k][i] = (previous >> 8) ^ g_crcTables[0][previous & 0xFF];
      }
    }
  });
}

uint32_t Crc32Slice16(const void* bytes, size_t count, uint32_t start) {
  const uint32_t(&T)[16][256] = g_crcTables;
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  uint32_t c = start;
  for (; count >= 16; count -= 16, p += 16) {
    // In the reflected form the register lines up with the next four input bytes read
    // little-endian, so it is folded into the first word only.
    const uint32_t w0 = ReadLe32(p) ^ c;
    const uint32_t w1 = ReadLe32(p + 4);
    const uint32_t w2 = ReadLe32(p + 8);
    const uint32_t w3 = ReadLe32(p + 12);
    // The first byte of the step is furthest from the end, so it goes through table 15 and the
    // last byte through table 0.
    c = T[15][w0 & 0xFF] ^ T[14][(w0 >> 8) & 0xFF] ^ T[13][(w0 >> 16) & 0xFF] ^ T[12][w0 >> 24] ^ T[11][w1 & 0xFF] ^
        T[10][(w1 >> 8) & 0xFF] ^ T[9][(w1 >> 16) & 0xFF] ^ T[8][w1 >> 24] ^ T[7][w2 & 0xFF] ^ T[6][(w2 >> 8) & 0xFF] ^
        T[5][(w2 >> 16) & 0xFF] ^ T[4][w2 >> 24] ^ T[3][w3 & 0xFF] ^ T[2][(w3 >> 8) & 0xFF] ^ T[1][(w3 >> 16) & 0xFF] ^
        T[0][w3 >> 24];
  }
  for (; count > 0; --count, ++p) c = (c >> 8) ^ T[0][(c ^ *p) & 0xFF];
  // Only the result is complemented; start is used exactly as given.
  return ~c;
}
