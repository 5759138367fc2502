// Binary encoding of message fields: little-endian integers, UTF-16 strings with a length, and value trees.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "include/cef_values.h"

namespace cefimpl {

// Appends fields to a byte buffer. Lives on the thread that builds the message.
class PickleWriter {
 public:
  void WriteBool(bool value) { WriteInt32(value ? 1 : 0); }
  void WriteInt32(int32_t value) { WriteRaw(&value, sizeof value); }
  void WriteUInt32(uint32_t value) { WriteRaw(&value, sizeof value); }
  void WriteInt64(int64_t value) { WriteRaw(&value, sizeof value); }
  void WriteDouble(double value) { WriteRaw(&value, sizeof value); }
  void WriteString(const CefString& value);
  void WriteBytes(const void* data, size_t size);
  // Deep copy of a value tree (null references are written as VTYPE_NULL values).
  void WriteValue(CefRefPtr<CefValue> value);
  void WriteList(CefRefPtr<CefListValue> list);
  void WriteDictionary(CefRefPtr<CefDictionaryValue> dictionary);

  const std::vector<uint8_t>& data() const { return data_; }
  std::vector<uint8_t> Take() { return std::move(data_); }

 private:
  void WriteRaw(const void* data, size_t size);
  std::vector<uint8_t> data_;
};

// Reads fields in the order they were written; every read fails (returns false) past the end.
class PickleReader {
 public:
  PickleReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool ReadBool(bool* value);
  bool ReadInt32(int32_t* value) { return ReadRaw(value, sizeof *value); }
  bool ReadUInt32(uint32_t* value) { return ReadRaw(value, sizeof *value); }
  bool ReadInt64(int64_t* value) { return ReadRaw(value, sizeof *value); }
  bool ReadDouble(double* value) { return ReadRaw(value, sizeof *value); }
  bool ReadString(CefString* value);
  bool ReadBytes(std::vector<uint8_t>* value);
  bool ReadValue(CefRefPtr<CefValue>* value);
  bool ReadList(CefRefPtr<CefListValue>* list);
  bool ReadDictionary(CefRefPtr<CefDictionaryValue>* dictionary);
  bool AtEnd() const { return offset_ == size_; }

 private:
  bool ReadRaw(void* out, size_t size);
  bool ReadValueOfType(int32_t type, CefRefPtr<CefValue>* value, int depth);
  bool ReadListBody(CefRefPtr<CefListValue> list, int depth);
  bool ReadDictionaryBody(CefRefPtr<CefDictionaryValue> dictionary, int depth);
  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
};

}  // namespace cefimpl
