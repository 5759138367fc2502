// Throughput of the usage records' CRC-32: sixteen tables, sixteen bytes per step, beside the byte-by-byte rule
// over one table, on the same bytes.
//   scripts/wine-run.sh build/client/bench/vorn_crc32_bench.exe [MiB per run, default 64]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "Crc32.h"

namespace {

// The byte rule alone, with its own table.
uint32_t ByteByByte(const uint8_t* p, size_t count, uint32_t c) {
  static const std::vector<uint32_t> table = [] {
    std::vector<uint32_t> t(256);
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t v = i;
      for (int bit = 0; bit < 8; ++bit) v = (v & 1) ? (v >> 1) ^ 0xEDB88320u : v >> 1;
      t[i] = v;
    }
    return t;
  }();
  for (; count > 0; --count, ++p) c = (c >> 8) ^ table[(c ^ *p) & 0xFF];
  return ~c;
}

template <typename F>
double MibPerSecond(const std::vector<uint8_t>& bytes, int runs, uint32_t& result, F crc) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) result ^= crc(bytes.data(), bytes.size(), 0x5D7C3A19u + i);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return runs * (bytes.size() / 1048576.0) / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
  std::vector<uint8_t> bytes(mib * 1048576);
  std::mt19937 random(1);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  InitCrc32Table();
  uint32_t sliced = 0, plain = 0;
  const double slicedRate = MibPerSecond(bytes, 5, sliced, Crc32Slice16);
  const double plainRate = MibPerSecond(bytes, 5, plain, ByteByByte);
  std::printf("slicing-by-16: %.0f MiB/s\nbyte by byte:  %.0f MiB/s\nratio:         %.1f\nsame results:  %s\n",
              slicedRate, plainRate, slicedRate / plainRate, sliced == plain ? "yes" : "NO");
  return sliced == plain ? 0 : 1;
}
