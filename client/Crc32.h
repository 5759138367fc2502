// Reflected CRC-32 (polynomial 0xEDB88320), sixteen bytes per step. The starting register value is the caller's:
// the statistics program and the client share one that is not the usual all-ones value.
#pragma once

#include <cstddef>
#include <cstdint>

// Builds the sixteen process-wide tables once; safe to call from several threads, cheap after the first call.
void InitCrc32Table();
// The complemented register after feeding every byte in order. InitCrc32Table must have run.
uint32_t Crc32Slice16(const void* bytes, size_t count, uint32_t start);
