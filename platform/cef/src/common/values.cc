// Value trees. Containers share their data with the wrappers handed out for their children, so a child list
// obtained with GetList can be changed in place. Storing an unowned container transfers it: the reference
// given becomes invalid; storing an owned one stores a copy.
#include "include/cef_values.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "src/common/values_impl.h"

namespace cefimpl {
namespace {

struct ListData;
struct DictData;

// Holds one value; only the fields matching type matter. Containers sit behind shared_ptr so that
// wrappers and nodes can point at one ListData or DictData. Binary bytes are const, so nodes and
// copies can share them.
struct Node {
  CefValueType type = VTYPE_NULL;
  bool b = false;
  int i = 0;
  double d = 0;
  CefString s;
  // Set from an existing binary wrapper's pointer, so the bytes are shared rather than copied.
  std::shared_ptr<const std::vector<uint8_t>> binary;
  std::shared_ptr<ListData> list;
  std::shared_ptr<DictData> dict;
};

struct ListData {
  std::vector<Node> items;
  // Set only by SetReadOnlyDeep; every container write goes through a Writable check that reads
  // it.
  bool read_only = false;
};
struct DictData {
  std::map<CefString, Node> items;
  bool read_only = false;
};

Node CopyNode(const Node& n);
std::shared_ptr<ListData> CopyList(const ListData& src) {
  auto out = std::make_shared<ListData>();
  for (const Node& n : src.items) out->items.push_back(CopyNode(n));
  return out;
}
std::shared_ptr<DictData> CopyDict(const DictData& src) {
  auto out = std::make_shared<DictData>();
  for (const auto& kv : src.items) out->items[kv.first] = CopyNode(kv.second);
  return out;
}
// Deep for containers, shallow for binary. The copy shares the byte vector but gets fresh ListData
// and DictData whose read_only starts false, so a copy of read-only data is writable.
Node CopyNode(const Node& n) {
  Node out = n;
  if (n.list) out.list = CopyList(*n.list);
  if (n.dict) out.dict = CopyDict(*n.dict);
  return out;
}

bool NodesEqual(const Node& a, const Node& b);
// Order matters: [1,2] differs from [2,1].
bool ListsEqual(const ListData& a, const ListData& b) {
  if (a.items.size() != b.items.size()) return false;
  for (size_t k = 0; k < a.items.size(); ++k)
    if (!NodesEqual(a.items[k], b.items[k])) return false;
  return true;
}
// Same size plus every key of a found in b with an equal value means the key sets match, whatever
// the insertion order.
bool DictsEqual(const DictData& a, const DictData& b) {
  if (a.items.size() != b.items.size()) return false;
  for (const auto& kv : a.items) {
    auto it = b.items.find(kv.first);
    if (it == b.items.end() || !NodesEqual(kv.second, it->second)) return false;
  }
  return true;
}
// Types must match first, so an int 1 never equals a double 1.0. Doubles compare with ==, so NaN
// equals nothing.
bool NodesEqual(const Node& a, const Node& b) {
  if (a.type != b.type) return false;
  switch (a.type) {
    case VTYPE_BOOL:
      return a.b == b.b;
    case VTYPE_INT:
      return a.i == b.i;
    case VTYPE_DOUBLE:
      return a.d == b.d;
    case VTYPE_STRING:
      return a.s == b.s;
    case VTYPE_BINARY:
      // Binary nodes always carry bytes here, since each SetBinary rejects an invalid wrapper.
      return *a.binary == *b.binary;
    case VTYPE_LIST:
      return ListsEqual(*a.list, *b.list);
    case VTYPE_DICTIONARY:
      return DictsEqual(*a.dict, *b.dict);
    default:
      // VTYPE_NULL and the remaining types carry no payload, so equal types suffice.
      return true;
  }
}

void SetReadOnlyDeep(Node& n);
// Marks this list and every list and dictionary below it. Nothing here clears the flag on existing
// data; only fresh copies start writable.
void SetReadOnlyDeep(ListData& l) {
  l.read_only = true;
  for (Node& n : l.items) SetReadOnlyDeep(n);
}
// A dictionary is marked here, in the node case, since there is no DictData overload.
void SetReadOnlyDeep(Node& n) {
  if (n.list) SetReadOnlyDeep(*n.list);
  if (n.dict) {
    n.dict->read_only = true;
    for (auto& kv : n.dict->items) SetReadOnlyDeep(kv.second);
  }
}

class BinaryValueImpl;
class ListValueImpl;
class DictionaryValueImpl;

// Lives on any thread (not thread-safe); owned by references.
class BinaryValueImpl : public CefBinaryValue {
 public:
  // owned only reports whether the wrapper came from a parent container; the bytes are never
  // changed in place.
  explicit BinaryValueImpl(std::shared_ptr<const std::vector<uint8_t>> data, bool owned)
      : data_(std::move(data)), owned_(owned) {}
  bool IsValid() override { return data_ != nullptr; }
  bool IsOwned() override { return owned_; }
  // Same means the same shared byte vector: two wrappers from one stored node are the same, a Copy
  // is not.
  bool IsSame(CefRefPtr<CefBinaryValue> that) override {
    auto* other = static_cast<BinaryValueImpl*>(that.get());
    return other && other->data_ == data_;
  }
  bool IsEqual(CefRefPtr<CefBinaryValue> that) override {
    auto* other = static_cast<BinaryValueImpl*>(that.get());
    // Equal means equal bytes; an invalid wrapper on either side is never equal.
    return other && data_ && other->data_ && *other->data_ == *data_;
  }
  CefRefPtr<CefBinaryValue> Copy() override {
    // The copy has fresh bytes and is not owned, so it shares nothing with any container.
    return data_ ? new BinaryValueImpl(std::make_shared<std::vector<uint8_t>>(*data_), false) : nullptr;
  }
  size_t GetSize() override { return data_ ? data_->size() : 0; }
  // Copies from data_offset to the end or until the buffer is full: 10 bytes, offset 4 and a
  // 100-byte buffer give 6; an offset at or past the end gives 0.
  size_t GetData(void* buffer, size_t buffer_size, size_t data_offset) override {
    if (!data_ || !buffer || data_offset >= data_->size()) return 0;
    size_t n = std::min(buffer_size, data_->size() - data_offset);
    std::memcpy(buffer, data_->data() + data_offset, n);
    return n;
  }
  std::shared_ptr<const std::vector<uint8_t>> data() const { return data_; }

 private:
  std::shared_ptr<const std::vector<uint8_t>> data_;
  bool owned_;
  IMPLEMENT_REFCOUNTING(BinaryValueImpl);
};

// Takes the data of a container reference for storing in another container (see the file comment).
std::shared_ptr<ListData> TakeList(CefRefPtr<CefListValue> value);
std::shared_ptr<DictData> TakeDict(CefRefPtr<CefDictionaryValue> value);
CefRefPtr<CefValue> WrapNode(const Node& n, bool read_only);
bool NodeFromValue(CefRefPtr<CefValue> value, Node* out);

// Lives on any thread (not thread-safe); owned by references.
class ListValueImpl : public CefListValue {
 public:
  // owned is true for wrappers of a child returned by a getter, and false for lists from Create or
  // Copy; it decides whether TakeList copies or moves the data.
  ListValueImpl(std::shared_ptr<ListData> data, bool owned) : data_(std::move(data)), owned_(owned) {}

  // data_ becomes null after TakeList moves the list elsewhere; every getter then reports empty
  // and every setter fails.
  bool IsValid() override { return data_ != nullptr; }
  bool IsOwned() override { return owned_; }
  bool IsReadOnly() override { return data_ && data_->read_only; }
  bool IsSame(CefRefPtr<CefListValue> that) override {
    auto* other = static_cast<ListValueImpl*>(that.get());
    // Same means one shared ListData, so two GetList calls for the same index return the same
    // list.
    return other && data_ && other->data_ == data_;
  }
  bool IsEqual(CefRefPtr<CefListValue> that) override {
    auto* other = static_cast<ListValueImpl*>(that.get());
    return other && data_ && other->data_ && ListsEqual(*data_, *other->data_);
  }
  CefRefPtr<CefListValue> Copy() override { return data_ ? new ListValueImpl(CopyList(*data_), false) : nullptr; }
  bool SetSize(size_t size) override {
    if (!Writable()) return false;
    data_->items.resize(size);
    return true;
  }
  size_t GetSize() override { return data_ ? data_->items.size() : 0; }
  bool Clear() override {
    if (!Writable()) return false;
    data_->items.clear();
    return true;
  }
  bool Remove(size_t index) override {
    // Removing shifts the later items down one index.
    if (!Writable() || index >= data_->items.size()) return false;
    data_->items.erase(data_->items.begin() + static_cast<ptrdiff_t>(index));
    return true;
  }
  // VTYPE_INVALID only beyond the end; a slot left by growing reads as VTYPE_NULL.
  CefValueType GetType(size_t index) override { return At(index) ? At(index)->type : VTYPE_INVALID; }
  CefRefPtr<CefValue> GetValue(size_t index) override {
    // The ValueImpl gets its own Node, but any list or dictionary in it is the same shared data,
    // so changes through it reach this list.
    return At(index) ? WrapNode(*At(index), IsReadOnly()) : nullptr;
  }
  bool GetBool(size_t index) override { return At(index) && At(index)->type == VTYPE_BOOL && At(index)->b; }
  int GetInt(size_t index) override { return At(index) && At(index)->type == VTYPE_INT ? At(index)->i : 0; }
  // An int widens: a stored 3 reads as 3.0; other types read as 0.
  double GetDouble(size_t index) override {
    const Node* n = At(index);
    if (!n) return 0;
    return n->type == VTYPE_DOUBLE ? n->d : (n->type == VTYPE_INT ? n->i : 0);
  }
  CefString GetString(size_t index) override {
    return At(index) && At(index)->type == VTYPE_STRING ? At(index)->s : CefString();
  }
  CefRefPtr<CefBinaryValue> GetBinary(size_t index) override {
    // Tests the binary pointer rather than the type; the wrapper is owned and shares the stored
    // bytes.
    return At(index) && At(index)->binary ? new BinaryValueImpl(At(index)->binary, true) : nullptr;
  }
  CefRefPtr<CefDictionaryValue> GetDictionary(size_t index) override;
  CefRefPtr<CefListValue> GetList(size_t index) override {
    // The wrapper shares the child's data, so edits through it change this list; storing it in
    // another container copies it, since it is owned.
    return At(index) && At(index)->list ? new ListValueImpl(At(index)->list, true) : nullptr;
  }
  bool SetValue(size_t index, CefRefPtr<CefValue> value) override {
    Node n;
    // NodeFromValue copies deeply, so later changes to value do not reach this list.
    return NodeFromValue(value, &n) && Put(index, std::move(n));
  }
  bool SetNull(size_t index) override { return Put(index, Node{}); }
  bool SetBool(size_t index, bool value) override {
    Node n;
    n.type = VTYPE_BOOL, n.b = value;
    return Put(index, std::move(n));
  }
  bool SetInt(size_t index, int value) override {
    Node n;
    n.type = VTYPE_INT, n.i = value;
    return Put(index, std::move(n));
  }
  bool SetDouble(size_t index, double value) override {
    Node n;
    n.type = VTYPE_DOUBLE, n.d = value;
    return Put(index, std::move(n));
  }
  bool SetString(size_t index, const CefString& value) override {
    Node n;
    n.type = VTYPE_STRING, n.s = value;
    return Put(index, std::move(n));
  }
  bool SetBinary(size_t index, CefRefPtr<CefBinaryValue> value) override {
    auto* impl = static_cast<BinaryValueImpl*>(value.get());
    // Only the byte pointer is stored, so the container and the caller's wrapper share the bytes,
    // which neither can change.
    if (!impl || !impl->IsValid()) return false;
    Node n;
    n.type = VTYPE_BINARY, n.binary = impl->data();
    return Put(index, std::move(n));
  }
  bool SetDictionary(size_t index, CefRefPtr<CefDictionaryValue> value) override {
    // Writable is checked before TakeDict, so a failed store does not invalidate the caller's
    // dictionary.
    if (!Writable()) return false;
    Node n;
    n.type = VTYPE_DICTIONARY, n.dict = TakeDict(value);
    // TakeDict gives null for a null or invalid source, and the store then fails.
    return n.dict && Put(index, std::move(n));
  }
  bool SetList(size_t index, CefRefPtr<CefListValue> value) override {
    // Storing an unowned list in itself would invalidate this list's own data before Put runs.
    if (!Writable() || value.get() == this) return false;
    Node n;
    n.type = VTYPE_LIST, n.list = TakeList(value);
    return n.list && Put(index, std::move(n));
  }

  std::shared_ptr<ListData> data() const { return data_; }
  void Invalidate() { data_.reset(); }

 private:
  bool Writable() const { return data_ && !data_->read_only; }
  // Null for an invalid list or an index past the end, which every getter turns into its default.
  const Node* At(size_t index) const { return data_ && index < data_->items.size() ? &data_->items[index] : nullptr; }
  bool Put(size_t index, Node n) {
    if (!Writable()) return false;
    // Growing fills with null nodes: Put(4) on a size-2 list gives size 5 with slots 2 and 3 null.
    if (index >= data_->items.size()) data_->items.resize(index + 1);  // the gap reads as nulls
    data_->items[index] = std::move(n);
    return true;
  }

  std::shared_ptr<ListData> data_;
  bool owned_;
  IMPLEMENT_REFCOUNTING(ListValueImpl);
};

// Lives on any thread (not thread-safe); owned by references.
class DictionaryValueImpl : public CefDictionaryValue {
 public:
  DictionaryValueImpl(std::shared_ptr<DictData> data, bool owned) : data_(std::move(data)), owned_(owned) {}

  bool IsValid() override { return data_ != nullptr; }
  bool IsOwned() override { return owned_; }
  bool IsReadOnly() override { return data_ && data_->read_only; }
  bool IsSame(CefRefPtr<CefDictionaryValue> that) override {
    auto* other = static_cast<DictionaryValueImpl*>(that.get());
    return other && data_ && other->data_ == data_;
  }
  bool IsEqual(CefRefPtr<CefDictionaryValue> that) override {
    auto* other = static_cast<DictionaryValueImpl*>(that.get());
    return other && data_ && other->data_ && DictsEqual(*data_, *other->data_);
  }
  // Copies deeply; with exclude_empty_children it then drops only direct children that are empty
  // lists or dictionaries: {a: [], b: {c: []}} keeps b with its empty c.
  CefRefPtr<CefDictionaryValue> Copy(bool exclude_empty_children) override {
    if (!data_) return nullptr;
    auto copy = CopyDict(*data_);
    if (exclude_empty_children) {
      for (auto it = copy->items.begin(); it != copy->items.end();) {
        bool empty =
            (it->second.list && it->second.list->items.empty()) || (it->second.dict && it->second.dict->items.empty());
        it = empty ? copy->items.erase(it) : std::next(it);
      }
    }
    return new DictionaryValueImpl(copy, false);
  }
  size_t GetSize() override { return data_ ? data_->items.size() : 0; }
  bool Clear() override {
    if (!Writable()) return false;
    data_->items.clear();
    return true;
  }
  bool HasKey(const CefString& key) override { return At(key) != nullptr; }
  // Keys come out in the map's sorted order, not insertion order.
  bool GetKeys(KeyList& keys) override {
    keys.clear();
    if (!data_) return false;
    for (const auto& kv : data_->items) keys.push_back(kv.first);
    return true;
  }
  // False both for a read-only dictionary and for an absent key.
  bool Remove(const CefString& key) override { return Writable() && data_->items.erase(key) > 0; }
  CefValueType GetType(const CefString& key) override { return At(key) ? At(key)->type : VTYPE_INVALID; }
  CefRefPtr<CefValue> GetValue(const CefString& key) override {
    return At(key) ? WrapNode(*At(key), IsReadOnly()) : nullptr;
  }
  bool GetBool(const CefString& key) override { return At(key) && At(key)->type == VTYPE_BOOL && At(key)->b; }
  int GetInt(const CefString& key) override { return At(key) && At(key)->type == VTYPE_INT ? At(key)->i : 0; }
  double GetDouble(const CefString& key) override {
    const Node* n = At(key);
    if (!n) return 0;
    return n->type == VTYPE_DOUBLE ? n->d : (n->type == VTYPE_INT ? n->i : 0);
  }
  CefString GetString(const CefString& key) override {
    return At(key) && At(key)->type == VTYPE_STRING ? At(key)->s : CefString();
  }
  CefRefPtr<CefBinaryValue> GetBinary(const CefString& key) override {
    return At(key) && At(key)->binary ? new BinaryValueImpl(At(key)->binary, true) : nullptr;
  }
  CefRefPtr<CefDictionaryValue> GetDictionary(const CefString& key) override {
    return At(key) && At(key)->dict ? new DictionaryValueImpl(At(key)->dict, true) : nullptr;
  }
  CefRefPtr<CefListValue> GetList(const CefString& key) override {
    return At(key) && At(key)->list ? new ListValueImpl(At(key)->list, true) : nullptr;
  }
  bool SetValue(const CefString& key, CefRefPtr<CefValue> value) override {
    Node n;
    return NodeFromValue(value, &n) && Put(key, std::move(n));
  }
  bool SetNull(const CefString& key) override { return Put(key, Node{}); }
  bool SetBool(const CefString& key, bool value) override {
    Node n;
    n.type = VTYPE_BOOL, n.b = value;
    return Put(key, std::move(n));
  }
  bool SetInt(const CefString& key, int value) override {
    Node n;
    n.type = VTYPE_INT, n.i = value;
    return Put(key, std::move(n));
  }
  bool SetDouble(const CefString& key, double value) override {
    Node n;
    n.type = VTYPE_DOUBLE, n.d = value;
    return Put(key, std::move(n));
  }
  bool SetString(const CefString& key, const CefString& value) override {
    Node n;
    n.type = VTYPE_STRING, n.s = value;
    return Put(key, std::move(n));
  }
  bool SetBinary(const CefString& key, CefRefPtr<CefBinaryValue> value) override {
    auto* impl = static_cast<BinaryValueImpl*>(value.get());
    if (!impl || !impl->IsValid()) return false;
    Node n;
    n.type = VTYPE_BINARY, n.binary = impl->data();
    return Put(key, std::move(n));
  }
  bool SetDictionary(const CefString& key, CefRefPtr<CefDictionaryValue> value) override {
    // Storing an unowned dictionary in itself would invalidate its own data before Put runs.
    if (!Writable() || value.get() == this) return false;
    Node n;
    n.type = VTYPE_DICTIONARY, n.dict = TakeDict(value);
    return n.dict && Put(key, std::move(n));
  }
  bool SetList(const CefString& key, CefRefPtr<CefListValue> value) override {
    // Writable comes before TakeList, so the source stays valid when the store fails.
    if (!Writable()) return false;
    Node n;
    n.type = VTYPE_LIST, n.list = TakeList(value);
    return n.list && Put(key, std::move(n));
  }

  std::shared_ptr<DictData> data() const { return data_; }
  void Invalidate() { data_.reset(); }

 private:
  bool Writable() const { return data_ && !data_->read_only; }
  const Node* At(const CefString& key) const {
    if (!data_) return nullptr;
    auto it = data_->items.find(key);
    return it == data_->items.end() ? nullptr : &it->second;
  }
  bool Put(const CefString& key, Node n) {
    if (!Writable()) return false;
    // Overwrites any value already under key; once writable, inserting cannot fail.
    data_->items[key] = std::move(n);
    return true;
  }

  std::shared_ptr<DictData> data_;
  bool owned_;
  IMPLEMENT_REFCOUNTING(DictionaryValueImpl);
};

CefRefPtr<CefDictionaryValue> ListValueImpl::GetDictionary(size_t index) {
  return At(index) && At(index)->dict ? new DictionaryValueImpl(At(index)->dict, true) : nullptr;
}

// An owned wrapper (a child of another container) or read-only data is deep-copied into writable
// data. Otherwise the data moves and the caller's reference becomes invalid. A list from
// CefListValue::Create stored with SetList therefore reads as invalid afterwards.
std::shared_ptr<ListData> TakeList(CefRefPtr<CefListValue> value) {
  auto* impl = static_cast<ListValueImpl*>(value.get());
  if (!impl || !impl->IsValid()) return nullptr;
  if (impl->IsOwned() || impl->IsReadOnly()) {
    auto copy = CopyList(*impl->data());
    copy->read_only = false;
    return copy;
  }
  // Taking the pointer before Invalidate keeps the data alive once the wrapper drops it.
  auto data = impl->data();
  impl->Invalidate();
  return data;
}

std::shared_ptr<DictData> TakeDict(CefRefPtr<CefDictionaryValue> value) {
  auto* impl = static_cast<DictionaryValueImpl*>(value.get());
  if (!impl || !impl->IsValid()) return nullptr;
  if (impl->IsOwned() || impl->IsReadOnly()) {
    auto copy = CopyDict(*impl->data());
    copy->read_only = false;
    return copy;
  }
  auto data = impl->data();
  impl->Invalidate();
  return data;
}

// Lives on any thread (not thread-safe); owned by references. Holds its own node.
class ValueImpl : public CefValue {
 public:
  // A default value holds a VTYPE_NULL node and is writable.
  ValueImpl() = default;
  // read_only comes from the container the node is wrapped from; the Node is taken by value, but
  // its containers stay shared.
  ValueImpl(Node node, bool read_only) : node_(std::move(node)), read_only_(read_only) {}

  bool IsValid() override { return true; }
  bool IsOwned() override { return false; }
  bool IsReadOnly() override { return read_only_; }
  // Same only by identity: two GetValue results for one slot are different objects and so never
  // the same.
  bool IsSame(CefRefPtr<CefValue> that) override { return that.get() == this; }
  bool IsEqual(CefRefPtr<CefValue> that) override {
    auto* other = static_cast<ValueImpl*>(that.get());
    return other && NodesEqual(node_, other->node_);
  }
  // Copy deep-copies the node and is always writable.
  CefRefPtr<CefValue> Copy() override { return new ValueImpl(CopyNode(node_), false); }
  CefValueType GetType() override { return node_.type; }
  bool GetBool() override { return node_.type == VTYPE_BOOL && node_.b; }
  int GetInt() override { return node_.type == VTYPE_INT ? node_.i : 0; }
  double GetDouble() override { return node_.type == VTYPE_DOUBLE ? node_.d : (node_.type == VTYPE_INT ? node_.i : 0); }
  CefString GetString() override { return node_.type == VTYPE_STRING ? node_.s : CefString(); }
  // The returned wrappers are owned and share the held bytes or container, so for a value from
  // GetValue they reach into the parent's child.
  CefRefPtr<CefBinaryValue> GetBinary() override {
    return node_.binary ? new BinaryValueImpl(node_.binary, true) : nullptr;
  }
  CefRefPtr<CefDictionaryValue> GetDictionary() override {
    return node_.dict ? new DictionaryValueImpl(node_.dict, true) : nullptr;
  }
  CefRefPtr<CefListValue> GetList() override { return node_.list ? new ListValueImpl(node_.list, true) : nullptr; }
  bool SetNull() override { return Set(Node{}); }
  bool SetBool(bool value) override {
    Node n;
    n.type = VTYPE_BOOL, n.b = value;
    return Set(std::move(n));
  }
  bool SetInt(int value) override {
    Node n;
    n.type = VTYPE_INT, n.i = value;
    return Set(std::move(n));
  }
  bool SetDouble(double value) override {
    Node n;
    n.type = VTYPE_DOUBLE, n.d = value;
    return Set(std::move(n));
  }
  bool SetString(const CefString& value) override {
    Node n;
    n.type = VTYPE_STRING, n.s = value;
    return Set(std::move(n));
  }
  bool SetBinary(CefRefPtr<CefBinaryValue> value) override {
    auto* impl = static_cast<BinaryValueImpl*>(value.get());
    if (!impl || !impl->IsValid()) return false;
    Node n;
    n.type = VTYPE_BINARY, n.binary = impl->data();
    return Set(std::move(n));
  }
  bool SetDictionary(CefRefPtr<CefDictionaryValue> value) override {
    Node n;
    n.type = VTYPE_DICTIONARY, n.dict = TakeDict(value);
    return n.dict && Set(std::move(n));
  }
  bool SetList(CefRefPtr<CefListValue> value) override {
    Node n;
    n.type = VTYPE_LIST, n.list = TakeList(value);
    return n.list && Set(std::move(n));
  }

  const Node& node() const { return node_; }

 private:
  // read_only_ guards only the replacement of the node; edits inside a shared list go through that
  // list's own flag.
  bool Set(Node n) {
    if (read_only_) return false;
    node_ = std::move(n);
    return true;
  }
  Node node_;
  bool read_only_ = false;
  IMPLEMENT_REFCOUNTING(ValueImpl);
};

CefRefPtr<CefValue> WrapNode(const Node& n, bool read_only) { return new ValueImpl(n, read_only); }

// Assumes a ValueImpl and copies its node deeply, so the stored node shares nothing with the value
// but its binary bytes.
bool NodeFromValue(CefRefPtr<CefValue> value, Node* out) {
  auto* impl = static_cast<ValueImpl*>(value.get());
  if (!impl) return false;
  *out = CopyNode(impl->node());
  return true;
}

}  // namespace

// Marks the list's data, so every wrapper sharing it becomes read-only, including child wrappers
// already handed out.
void MakeReadOnly(CefRefPtr<CefListValue> list) {
  auto* impl = static_cast<ListValueImpl*>(list.get());
  if (impl && impl->data()) SetReadOnlyDeep(*impl->data());
}

}  // namespace cefimpl

using cefimpl::BinaryValueImpl;
using cefimpl::DictionaryValueImpl;
using cefimpl::ListValueImpl;

CefRefPtr<CefValue> CefValue::Create() { return new cefimpl::ValueImpl(); }
CefRefPtr<CefBinaryValue> CefBinaryValue::Create(const void* data, size_t data_size) {
  // A null pointer is accepted only with size 0, giving empty data.
  if (!data && data_size) return nullptr;
  auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<const uint8_t*>(data),
                                                      static_cast<const uint8_t*>(data) + data_size);
  return new BinaryValueImpl(bytes, false);
}
// Create gives an unowned, writable container, so storing it with SetDictionary moves its data.
CefRefPtr<CefDictionaryValue> CefDictionaryValue::Create() {
  return new DictionaryValueImpl(std::make_shared<cefimpl::DictData>(), false);
}
// The same holds for lists: storing a created list with SetList moves its data.
CefRefPtr<CefListValue> CefListValue::Create() {
  return new ListValueImpl(std::make_shared<cefimpl::ListData>(), false);
}
