/*
 * Serializes message fields into a flat byte buffer and reads them back in the same order.
 * PickleWriter appends each field's raw bytes, puts a 32-bit count before strings, byte blocks,
 * lists and dictionaries, and writes a value tree as a type tag followed by its payload, recursing
 * into containers. PickleReader walks the buffer with an offset and refuses any read that would
 * pass the end. It rebuilds value trees under a depth limit, and after a false return the rest of
 * the buffer cannot be used.
 */
#include "src/ipc/pickle.h"

#include <cstring>

namespace cefimpl {
namespace {
// Deeper trees are refused on reading, so a hostile or broken peer cannot exhaust the stack.
constexpr int kMaxDepth = 64;
// Largest string length accepted on reading, counted in char16 units and checked before anything
// is allocated.
constexpr uint32_t kMaxString = 64u << 20;
}  // namespace

// Copies bytes as they sit in memory, so integers and doubles go out in the host's byte order.
void PickleWriter::WriteRaw(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  data_.insert(data_.end(), p, p + size);
}

// The length prefix counts characters, not bytes, and the payload is length * sizeof(char16)
// bytes: "ab" becomes a 4-byte count of 2 followed by 4 payload bytes.
void PickleWriter::WriteString(const CefString& value) {
  WriteUInt32(static_cast<uint32_t>(value.length()));
  WriteRaw(value.c_str(), value.length() * sizeof(char16));
}

void PickleWriter::WriteBytes(const void* data, size_t size) {
  WriteUInt32(static_cast<uint32_t>(size));
  WriteRaw(data, size);
}

// VTYPE_NULL, and any type not listed below, writes only the type tag with no payload.
void PickleWriter::WriteValue(CefRefPtr<CefValue> value) {
  CefValueType type = value ? value->GetType() : VTYPE_NULL;
  WriteInt32(type);
  switch (type) {
    case VTYPE_BOOL:
      WriteBool(value->GetBool());
      break;
    case VTYPE_INT:
      WriteInt32(value->GetInt());
      break;
    case VTYPE_DOUBLE:
      WriteDouble(value->GetDouble());
      break;
    case VTYPE_STRING:
      WriteString(value->GetString());
      break;
    case VTYPE_BINARY: {
      CefRefPtr<CefBinaryValue> binary = value->GetBinary();
      // The binary payload is copied out first, and GetData is skipped for an empty value, which
      // still writes a zero count.
      std::vector<uint8_t> bytes(binary->GetSize());
      if (!bytes.empty()) binary->GetData(bytes.data(), bytes.size(), 0);
      WriteBytes(bytes.data(), bytes.size());
      break;
    }
    case VTYPE_DICTIONARY:
      WriteDictionary(value->GetDictionary());
      break;
    case VTYPE_LIST:
      WriteList(value->GetList());
      break;
    default:
      break;
  }
}

// A null list writes a zero count, so it reads back as an empty list.
void PickleWriter::WriteList(CefRefPtr<CefListValue> list) {
  size_t size = list ? list->GetSize() : 0;
  WriteUInt32(static_cast<uint32_t>(size));
  for (size_t i = 0; i < size; ++i) WriteValue(list->GetValue(i));
}

// Keys go out in the order GetKeys returns them, each followed by its value tree; a null
// dictionary writes a zero count.
void PickleWriter::WriteDictionary(CefRefPtr<CefDictionaryValue> dictionary) {
  CefDictionaryValue::KeyList keys;
  if (dictionary) dictionary->GetKeys(keys);
  WriteUInt32(static_cast<uint32_t>(keys.size()));
  for (const CefString& key : keys) {
    WriteString(key);
    WriteValue(dictionary->GetValue(key));
  }
}

bool PickleReader::ReadRaw(void* out, size_t size) {
  // Every advance is checked here first, so offset_ never exceeds size_ and size_ - offset_ cannot
  // wrap, while offset_ + size could.
  if (size > size_ - offset_) return false;
  std::memcpy(out, data_ + offset_, size);
  offset_ += size;
  return true;
}

bool PickleReader::ReadBool(bool* value) {
  int32_t v;
  if (!ReadInt32(&v)) return false;
  *value = v != 0;
  return true;
}

bool PickleReader::ReadString(CefString* value) {
  uint32_t length;
  // The byte count is checked against what remains before the string is built, so a forged length
  // cannot cause a large allocation; with 10 bytes left, a length of 8 needs 16 bytes and is
  // refused.
  if (!ReadUInt32(&length) || length > kMaxString || length * sizeof(char16) > size_ - offset_) return false;
  std::wstring text(length, L'\0');
  if (!ReadRaw(&text[0], length * sizeof(char16))) return false;
  *value = text;
  return true;
}

bool PickleReader::ReadBytes(std::vector<uint8_t>* value) {
  uint32_t size;
  // On success the bytes are copied and the offset is moved past them, without going through
  // ReadRaw.
  if (!ReadUInt32(&size) || size > size_ - offset_) return false;
  value->assign(data_ + offset_, data_ + offset_ + size);
  offset_ += size;
  return true;
}

bool PickleReader::ReadValue(CefRefPtr<CefValue>* value) {
  int32_t type;
  // The tag is read here, and the top-level value starts at depth 0.
  return ReadInt32(&type) && ReadValueOfType(type, value, 0);
}

// A value nested n containers deep is read with depth n, so anything 65 or more containers down is
// refused whatever its type. On any failure *value is left untouched and the partly built tree is
// dropped.
bool PickleReader::ReadValueOfType(int32_t type, CefRefPtr<CefValue>* value, int depth) {
  if (depth > kMaxDepth) return false;
  CefRefPtr<CefValue> v = CefValue::Create();
  switch (type) {
    case VTYPE_NULL:
      v->SetNull();
      break;
    case VTYPE_BOOL: {
      bool b;
      if (!ReadBool(&b)) return false;
      v->SetBool(b);
      break;
    }
    case VTYPE_INT: {
      int32_t i;
      if (!ReadInt32(&i)) return false;
      v->SetInt(i);
      break;
    }
    case VTYPE_DOUBLE: {
      double d;
      if (!ReadDouble(&d)) return false;
      v->SetDouble(d);
      break;
    }
    case VTYPE_STRING: {
      CefString s;
      if (!ReadString(&s)) return false;
      v->SetString(s);
      break;
    }
    case VTYPE_BINARY: {
      std::vector<uint8_t> bytes;
      if (!ReadBytes(&bytes)) return false;
      v->SetBinary(CefBinaryValue::Create(bytes.data(), bytes.size()));
      break;
    }
    case VTYPE_DICTIONARY: {
      CefRefPtr<CefDictionaryValue> d = CefDictionaryValue::Create();
      if (!ReadDictionaryBody(d, depth + 1)) return false;
      v->SetDictionary(d);
      break;
    }
    case VTYPE_LIST: {
      CefRefPtr<CefListValue> l = CefListValue::Create();
      if (!ReadListBody(l, depth + 1)) return false;
      v->SetList(l);
      break;
    }
    default:
      return false;
  }
  *value = v;
  return true;
}

bool PickleReader::ReadListBody(CefRefPtr<CefListValue> list, int depth) {
  uint32_t size;
  // Each element needs at least its 4-byte tag, so a count above the remaining bytes cannot be
  // genuine; this also bounds the SetSize call below.
  if (!ReadUInt32(&size) || size > size_ - offset_) return false;
  // Slots are sized up front and then filled by index.
  list->SetSize(size);
  for (uint32_t i = 0; i < size; ++i) {
    int32_t type;
    CefRefPtr<CefValue> v;
    if (!ReadInt32(&type) || !ReadValueOfType(type, &v, depth)) return false;
    list->SetValue(i, v);
  }
  return true;
}

bool PickleReader::ReadDictionaryBody(CefRefPtr<CefDictionaryValue> dictionary, int depth) {
  uint32_t size;
  // Same bound as for lists, since each entry needs at least a key length and a tag.
  if (!ReadUInt32(&size) || size > size_ - offset_) return false;
  for (uint32_t i = 0; i < size; ++i) {
    CefString key;
    int32_t type;
    CefRefPtr<CefValue> v;
    if (!ReadString(&key) || !ReadInt32(&type) || !ReadValueOfType(type, &v, depth)) return false;
    dictionary->SetValue(key, v);
  }
  return true;
}

// Bodies read from here start at depth 0, so their elements get one more level of nesting than
// under ReadValue. The container is assigned before reading, so after a false return the caller
// holds whatever entries were read.
bool PickleReader::ReadList(CefRefPtr<CefListValue>* list) {
  *list = CefListValue::Create();
  return ReadListBody(*list, 0);
}

bool PickleReader::ReadDictionary(CefRefPtr<CefDictionaryValue>* dictionary) {
  *dictionary = CefDictionaryValue::Create();
  return ReadDictionaryBody(*dictionary, 0);
}

}  // namespace cefimpl
