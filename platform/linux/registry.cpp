/*
 * Keeps three registry hives as trees in memory and serves handle-based calls on them, with an
 * optional store per hive to load from and save to. A handle stands for a hive and a path of
 * names, not for a node, so calls look the node up afresh and a key deleted meanwhile gives
 * ERROR_FILE_NOT_FOUND, not a dangling pointer. Within a node, vectors keep insertion order while
 * maps from folded names to positions find entries; both must change together. The helpers
 * resolve, resolveHandle and keyOf expect their caller to hold mutex_.
 */
#include "platform/registry.h"

#include <cstring>

#include "platform/text_codec.h"

namespace lumo::platform {

namespace {

// Builds the lookup key for the index maps. It folds with foldCase, which covers ASCII and the
// Latin-1 letters, so names differing in the case of other scripts stay distinct.
std::u16string folded(std::u16string_view n) {
  std::u16string out(n);
  for (char16_t& c : out) c = foldCase(c);
  return out;
}

}  // namespace

RegKeyNode::~RegKeyNode() {
  // Takes the subtree apart level by level, so that no destructor below
  // this one has children left to destroy.
  std::vector<std::unique_ptr<RegKeyNode>> pending = std::move(children_);
  // Each node taken here hands its children to pending before it goes out of scope, so destruction
  // needs no deep call stack even for a long chain of keys.
  while (!pending.empty()) {
    std::unique_ptr<RegKeyNode> n = std::move(pending.back());
    pending.pop_back();
    for (auto& c : n->children_) pending.push_back(std::move(c));
    n->children_.clear();
  }
}

RegKeyNode* RegKeyNode::child(std::u16string_view n) const {
  const auto it = childIndex_.find(folded(n));
  return it == childIndex_.end() ? nullptr : children_[it->second].get();
}

// The position stored for a new entry is children_.size() before the push, which is where the push
// puts it. An existing child keeps the spelling it was created with. The returned node stays put
// when children_ grows, since the vector holds owning pointers.
RegKeyNode* RegKeyNode::childOrNew(std::u16string_view n) {
  const auto [it, inserted] = childIndex_.try_emplace(folded(n), children_.size());
  if (inserted) children_.push_back(std::make_unique<RegKeyNode>(std::u16string(n)));
  return children_[it->second].get();
}

// An empty path, or one of separators alone, gives this node itself.
RegKeyNode* RegKeyNode::makePath(std::u16string_view path) {
  RegKeyNode* n = this;
  for (const auto& part : splitKeyPath(path)) n = n->childOrNew(part);
  return n;
}

// Overwriting keeps the value's position, its first spelling and its comments; just type and data
// change. The reference points into values_, so it holds until the next insertion or removal
// there.
RegValue& RegKeyNode::setValue(std::u16string_view n, DWORD type, std::vector<uint8_t> data) {
  const auto [it, inserted] = valueIndex_.try_emplace(folded(n), values_.size());
  if (inserted) {
    values_.push_back(RegValue{std::u16string(n), type, std::move(data), {}});
  } else {
    values_[it->second].type = type;
    values_[it->second].data = std::move(data);
  }
  return values_[it->second];
}

RegValue* RegKeyNode::value(std::u16string_view n) {
  const auto it = valueIndex_.find(folded(n));
  return it == valueIndex_.end() ? nullptr : &values_[it->second];
}

const RegValue* RegKeyNode::value(std::u16string_view n) const {
  return const_cast<RegKeyNode*>(this)->value(n);
}

bool RegKeyNode::removeValue(std::u16string_view n) {
  const auto it = valueIndex_.find(folded(n));
  if (it == valueIndex_.end()) return false;
  const size_t at = it->second;
  valueIndex_.erase(it);
  values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(at));
  // Erasing from the vector moves the later values down one place, so their stored positions must
  // follow. With values at 0, 1 and 2, removing 1 leaves 0 alone and turns 2 into 1.
  for (auto& [key, index] : valueIndex_) {
    if (index > at) --index;
  }
  return true;
}

// Drops the child with its whole subtree, then closes the gap in the positions as removeValue
// does.
bool RegKeyNode::removeChild(std::u16string_view n) {
  const auto it = childIndex_.find(folded(n));
  if (it == childIndex_.end()) return false;
  const size_t at = it->second;
  childIndex_.erase(it);
  children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(at));
  for (auto& [key, index] : childIndex_) {
    if (index > at) --index;
  }
  return true;
}

// Moves over everything but the name. The other node must be neither this one nor one below it,
// because assigning children_ destroys the old children.
void RegKeyNode::takeContents(RegKeyNode& other) {
  values_ = std::move(other.values_);
  children_ = std::move(other.children_);
  valueIndex_ = std::move(other.valueIndex_);
  childIndex_ = std::move(other.childIndex_);
  comments = std::move(other.comments);
  // A moved-from container has no promised content, so clearing them leaves the other node empty,
  // with vectors and maps in agreement.
  other.values_.clear();
  other.children_.clear();
  other.valueIndex_.clear();
  other.childIndex_.clear();
  other.comments.clear();
}

namespace {

// Recognises the three predefined handles, which need no entry in open_. For other handles *hive
// is left unwritten.
bool hiveOf(HKEY h, Hive* hive) {
  switch (h) {
    case HKEY_CLASSES_ROOT: *hive = Hive::ClassesRoot; return true;
    case HKEY_CURRENT_USER: *hive = Hive::CurrentUser; return true;
    case HKEY_LOCAL_MACHINE: *hive = Hive::LocalMachine; return true;
    default: return false;
  }
}

// Both walk the trees with a stack of their own, not by recursion.
std::unique_ptr<RegKeyNode> deepCopy(const RegKeyNode& from) {
  auto out = std::make_unique<RegKeyNode>(from.name);
  // The node pointers kept here survive later insertions, as children are held through unique_ptr
  // and do not move when the vector grows.
  std::vector<std::pair<const RegKeyNode*, RegKeyNode*>> todo{{&from, out.get()}};
  while (!todo.empty()) {
    const auto [src, dst] = todo.back();
    todo.pop_back();
    dst->comments = src->comments;
    for (const auto& v : src->values()) dst->setValue(v.name, v.type, v.data).comments = v.comments;
    for (const auto& c : src->children()) todo.emplace_back(c.get(), dst->childOrNew(c->name));
  }
  return out;
}

// On a clash the value from the source tree wins, while keys and values it lacks stay. Comments
// are not carried over: existing ones remain and new entries start without.
void mergeInto(RegKeyNode& into, const RegKeyNode& from) {
  std::vector<std::pair<const RegKeyNode*, RegKeyNode*>> todo{{&from, &into}};
  while (!todo.empty()) {
    const auto [src, dst] = todo.back();
    todo.pop_back();
    for (const auto& v : src->values()) dst->setValue(v.name, v.type, v.data);
    for (const auto& c : src->children()) todo.emplace_back(c.get(), dst->childOrNew(c->name));
  }
}

}  // namespace

std::vector<std::u16string> splitKeyPath(std::u16string_view path) {
  std::vector<std::u16string> parts;
  std::u16string cur;
  for (char16_t c : path) {
    if (c == u'\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

std::u16string_view hiveName(Hive hive) {
  switch (hive) {
    case Hive::ClassesRoot: return u"HKEY_CLASSES_ROOT";
    case Hive::CurrentUser: return u"HKEY_CURRENT_USER";
    case Hive::LocalMachine: return u"HKEY_LOCAL_MACHINE";
  }
  return u"";
}

// Low byte first, with a two-byte terminator that counts in the size: the text A becomes 41 00 00
// 00.
std::vector<uint8_t> regString(std::u16string_view text) {
  std::vector<uint8_t> out;
  out.reserve((text.size() + 1) * 2);
  for (char16_t c : text) {
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

// Low byte first, whatever the host's order: 0x12345678 becomes 78 56 34 12. queryDword puts it
// together the same way.
std::vector<uint8_t> regDword(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

std::vector<uint8_t> regByte(uint8_t v) { return {v}; }

// With a root in place for each hive, resolve and provide can dereference it without a null check.
Registry::Registry() {
  for (auto& r : roots_) r = std::make_unique<RegKeyNode>();
}

Registry::~Registry() = default;

// Attaching discards the hive's present tree, including values provided earlier, so attach first
// and provide afterwards. A null store leaves an empty hive held in memory alone.
void Registry::attachStore(Hive hive, std::unique_ptr<HiveStore> store) {
  std::lock_guard lock(mutex_);
  const int i = static_cast<int>(hive);
  roots_[i] = std::make_unique<RegKeyNode>();
  stores_[i] = std::move(store);
  if (stores_[i] && !stores_[i]->load(hive, *roots_[i])) {
    // A failed load may have filled part of the tree, so it is thrown away and the hive starts
    // empty.
    roots_[i] = std::make_unique<RegKeyNode>();
  }
}

RegKeyNode* Registry::resolve(Hive hive, const std::vector<std::u16string>& path) const {
  RegKeyNode* n = roots_[static_cast<int>(hive)].get();
  for (const auto& p : path) {
    n = n->child(p);
    if (!n) return nullptr;
  }
  return n;
}

bool Registry::resolveHandle(HKEY h, Hive* hive, std::vector<std::u16string>* path) const {
  if (hiveOf(h, hive)) {
    path->clear();
    return true;
  }
  auto it = open_.find(h);
  if (it == open_.end()) return false;
  *hive = it->second.hive;
  *path = it->second.path;
  return true;
}

// Turns a handle into its node, checking in order the handle, write access and the key's
// existence. A valid handle can still fail with ERROR_FILE_NOT_FOUND if its key was deleted after
// opening.
LONG Registry::keyOf(HKEY h, bool write, RegKeyNode** out) const {
  Hive hive;
  std::vector<std::u16string> path;
  if (!resolveHandle(h, &hive, &path)) return ERROR_INVALID_HANDLE;
  if (write && readOnly(hive)) return ERROR_ACCESS_DENIED;
  *out = resolve(hive, path);
  return *out ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LONG Registry::createKey(HKEY parent, std::u16string_view subKey, HKEY* out, bool* created) {
  std::lock_guard lock(mutex_);
  Hive hive;
  std::vector<std::u16string> path;
  if (!resolveHandle(parent, &hive, &path)) return ERROR_INVALID_HANDLE;
  RegKeyNode* n = resolve(hive, path);
  if (!n) return ERROR_FILE_NOT_FOUND;
  const std::vector<std::u16string> parts = splitKeyPath(subKey);
  // The limit counts the parent's depth too, and is checked before anything is created, so a path
  // that is too deep leaves no partial branch.
  if (path.size() + parts.size() > kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
  bool made = false;
  for (const auto& part : parts) {
    RegKeyNode* c = n->child(part);
    if (!c) {
      // Existing keys of a read-only hive can still be opened through createKey; the refusal comes
      // at the first missing part, before the tree changes.
      if (readOnly(hive)) return ERROR_ACCESS_DENIED;
      c = n->childOrNew(part);
      made = true;
    } else {
      // The flag ends up telling about the last part. Once one part is new, those below it are new
      // as well, so creating A\B with A present reports true.
      made = false;
    }
    // Stores the spelling the tree has, not the one the caller used.
    path.push_back(c->name);
    n = c;
  }
  const HKEY h = nextHandle_++;
  open_[h] = OpenKey{hive, path};
  *out = h;
  if (created) *created = made;
  return ERROR_SUCCESS;
}

LONG Registry::openKey(HKEY parent, std::u16string_view subKey, HKEY* out) {
  std::lock_guard lock(mutex_);
  Hive hive;
  std::vector<std::u16string> path;
  if (!resolveHandle(parent, &hive, &path)) return ERROR_INVALID_HANDLE;
  for (auto& part : splitKeyPath(subKey)) path.push_back(std::move(part));
  if (!resolve(hive, path)) return ERROR_FILE_NOT_FOUND;
  const HKEY h = nextHandle_++;
  open_[h] = OpenKey{hive, path};
  *out = h;
  return ERROR_SUCCESS;
}

LONG Registry::closeKey(HKEY key) {
  std::lock_guard lock(mutex_);
  Hive hive;
  // Closing a predefined handle succeeds and changes nothing, as it has no entry to erase.
  if (hiveOf(key, &hive)) return ERROR_SUCCESS;
  return open_.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// The type is written before the sizes are compared, so a caller gets it even with
// ERROR_MORE_DATA. A null data pointer asks for the size. For a 4-byte value and *size of 2, *size
// becomes 4 and data is left untouched.
LONG Registry::queryValue(HKEY key, std::u16string_view name, DWORD* type, void* data,
                          DWORD* size) {
  std::lock_guard lock(mutex_);
  RegKeyNode* n;
  if (const LONG r = keyOf(key, false, &n); r != ERROR_SUCCESS) return r;
  const RegValue* v = n->value(name);
  if (!v) return ERROR_FILE_NOT_FOUND;
  if (type) *type = v->type;
  const auto needed = static_cast<DWORD>(v->data.size());
  if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  if (!data) {
    *size = needed;
    return ERROR_SUCCESS;
  }
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (needed) std::memcpy(data, v->data.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

// Takes no lock itself, as queryValue does. The zeroed buffer pads short data: a REG_DWORD holding
// the single byte 05 reads as 5. Data over four bytes, empty data or another type gives
// ERROR_INVALID_PARAMETER.
LONG Registry::queryDword(HKEY key, std::u16string_view name, uint32_t* out) {
  uint8_t buf[4] = {0, 0, 0, 0};
  DWORD size = sizeof buf;
  DWORD type = REG_NONE;
  const LONG r = queryValue(key, name, &type, buf, &size);
  if (r == ERROR_MORE_DATA) return ERROR_INVALID_PARAMETER;
  if (r != ERROR_SUCCESS) return r;
  if (type != REG_DWORD || size == 0) return ERROR_INVALID_PARAMETER;
  *out = buf[0] | (buf[1] << 8) | (buf[2] << 16) | (static_cast<uint32_t>(buf[3]) << 24);
  return ERROR_SUCCESS;
}

LONG Registry::setValue(HKEY key, std::u16string_view name, DWORD type, const void* data,
                        DWORD size) {
  std::lock_guard lock(mutex_);
  RegKeyNode* n;
  if (const LONG r = keyOf(key, true, &n); r != ERROR_SUCCESS) return r;
  // A null pointer is accepted with size zero and stores an empty value.
  if (size && !data) return ERROR_INVALID_PARAMETER;
  const auto* bytes = static_cast<const uint8_t*>(data);
  n->setValue(name, type, std::vector<uint8_t>(bytes, bytes + size));
  return ERROR_SUCCESS;
}

LONG Registry::deleteValue(HKEY key, std::u16string_view name) {
  std::lock_guard lock(mutex_);
  RegKeyNode* n;
  if (const LONG r = keyOf(key, true, &n); r != ERROR_SUCCESS) return r;
  return n->removeValue(name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

// Removes the named key with everything below it. Handles opened on those keys stay in open_ and
// find a key again if one is created at the same path.
LONG Registry::deleteKey(HKEY parent, std::u16string_view subKey) {
  std::lock_guard lock(mutex_);
  Hive hive;
  std::vector<std::u16string> path;
  if (!resolveHandle(parent, &hive, &path)) return ERROR_INVALID_HANDLE;
  if (readOnly(hive)) return ERROR_ACCESS_DENIED;
  auto parts = splitKeyPath(subKey);
  // An empty subKey would name the parent itself, which cannot be deleted this way.
  if (parts.empty()) return ERROR_INVALID_PARAMETER;
  const std::u16string last = parts.back();
  parts.pop_back();
  for (auto& p : parts) path.push_back(std::move(p));
  RegKeyNode* n = resolve(hive, path);
  if (!n) return ERROR_FILE_NOT_FOUND;
  return n->removeChild(last) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

// Saves the whole hive, whichever of its keys the handle names. While flushes are held, success
// means noted and not written; a failed write then shows in the result of releaseFlushes. A hive
// without a store has nothing to write and succeeds.
LONG Registry::flushKey(HKEY key) {
  std::lock_guard lock(mutex_);
  Hive hive;
  std::vector<std::u16string> path;
  if (!resolveHandle(key, &hive, &path)) return ERROR_INVALID_HANDLE;
  const int i = static_cast<int>(hive);
  if (!stores_[i]) return ERROR_SUCCESS;
  if (holding_) {
    flushPending_[i] = true;
    return ERROR_SUCCESS;
  }
  return stores_[i]->save(hive, *roots_[i]) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

void Registry::holdFlushes() {
  std::lock_guard lock(mutex_);
  holding_ = true;
}

LONG Registry::releaseFlushes() {
  std::lock_guard lock(mutex_);
  holding_ = false;
  LONG result = ERROR_SUCCESS;
  // Several flushes of one hive during the hold cost a single save. A failure does not stop the
  // remaining hives, but makes the overall result ERROR_CANTWRITE.
  for (int i = 0; i < 3; ++i) {
    if (!flushPending_[i]) continue;
    flushPending_[i] = false;
    if (stores_[i] && !stores_[i]->save(static_cast<Hive>(i), *roots_[i])) result = ERROR_CANTWRITE;
  }
  return result;
}

// Works on the tree directly, without a handle and without the readOnly test, so it can fill hives
// that setValue refuses to change. Missing keys on the path are created.
void Registry::provide(Hive hive, std::u16string_view keyPath, std::u16string_view name,
                       DWORD type, std::vector<uint8_t> data) {
  std::lock_guard lock(mutex_);
  roots_[static_cast<int>(hive)]->makePath(keyPath)->setValue(name, type, std::move(data));
}

void Registry::provideString(Hive hive, std::u16string_view keyPath, std::u16string_view name,
                             std::u16string_view text) {
  provide(hive, keyPath, name, REG_SZ, regString(text));
}

void Registry::provideDword(Hive hive, std::u16string_view keyPath, std::u16string_view name,
                            DWORD v) {
  provide(hive, keyPath, name, REG_DWORD, regDword(v));
}

void Registry::withdraw(Hive hive, std::u16string_view keyPath, std::u16string_view name) {
  std::lock_guard lock(mutex_);
  RegKeyNode* key = roots_[static_cast<int>(hive)]->makePath(keyPath);
  key->removeValue(name);
}

void Registry::merge(Hive hive, const RegKeyNode& tree) {
  std::lock_guard lock(mutex_);
  mergeInto(*roots_[static_cast<int>(hive)], tree);
}

// The copy belongs to the caller, who can walk it without the lock while the hive goes on
// changing.
std::unique_ptr<RegKeyNode> Registry::snapshot(Hive hive) const {
  std::lock_guard lock(mutex_);
  return deepCopy(*roots_[static_cast<int>(hive)]);
}

template <>
Registry& fallbackService<Registry>() {
  // Created by the first call and not deleted, so it stays usable while other static objects are
  // destroyed at exit.
  static Registry* const fallback = new Registry;
  return *fallback;
}

}  // namespace lumo::platform
