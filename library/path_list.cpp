#include "library/path_list.h"

#include <algorithm>
#include <new>
#include <vector>

#include "library/paths.h"

namespace lumo {

// A block of texts: the count of its texts still held, plus one while a
// list still fills it; the texts follow the header.
struct SharedPath::TextBlock {
  uint32_t live;
  uint32_t used;
  uint32_t capacity;
  uint32_t unused;
  Text* slot(uint32_t i) { return reinterpret_cast<Text*>(this + 1) + i; }
};

// A block of a list's entries; the entries follow the header.
struct PathList::EntryBlock {
  EntryBlock* next;
  uint32_t used;
  uint32_t capacity;
  Entry* slot(uint32_t i) { return reinterpret_cast<Entry*>(this + 1) + i; }
};

namespace {

// Blocks grow with the list, from a few entries (a folder's listing) to a
// size where one more allocation no longer counts.
uint32_t blockSize(int32_t count, uint32_t most) {
  return static_cast<uint32_t>(std::clamp<int32_t>(count, 16, static_cast<int32_t>(most)));
}

}  // namespace

SharedPath::SharedPath(std::u16string text) : text_(new Text{std::move(text), 1, nullptr}) {}

void SharedPath::letGo(TextBlock* b) {
  if (--b->live == 0) ::operator delete(b);
}

void SharedPath::free(Text* text) {
  static_assert(sizeof(TextBlock) % alignof(Text) == 0);
  TextBlock* block = text->block;
  if (!block) {
    delete text;
    return;
  }
  text->~Text();
  letGo(block);
}

PathList::PathList(const PathList& other) { *this = other; }

PathList::PathList(PathList&& other) noexcept { stealFrom(other); }

PathList& PathList::operator=(const PathList& other) {
  if (this == &other) return *this;
  clear();
  if (other.count_ == 0) return *this;
  // One block for all of them: a copy is never grown one entry at a time.
  const uint32_t n = static_cast<uint32_t>(other.count_);
  auto* b = static_cast<EntryBlock*>(::operator new(sizeof(EntryBlock) + n * sizeof(Entry)));
  *b = {nullptr, 0, n};
  entryBlocks_ = b;
  for (const SharedPath& p : other) appendShared(p);
  return *this;
}

PathList& PathList::operator=(PathList&& other) noexcept {
  if (this == &other) return *this;
  clear();
  stealFrom(other);
  return *this;
}

void PathList::stealFrom(PathList& other) {
  if (other.count_ > 0) {
    head_ = other.head_;
    head_.next->prev = &head_;
    head_.prev->next = &head_;
  }
  count_ = other.count_;
  entryBlocks_ = other.entryBlocks_;
  textBlock_ = other.textBlock_;
  other.head_ = {&other.head_, &other.head_};
  other.count_ = 0;
  other.entryBlocks_ = nullptr;
  other.textBlock_ = nullptr;
}

PathList::Entry* PathList::newEntry() {
  EntryBlock* b = entryBlocks_;
  if (!b || b->used == b->capacity) {
    const uint32_t n = blockSize(count_, 1024);
    b = static_cast<EntryBlock*>(::operator new(sizeof(EntryBlock) + n * sizeof(Entry)));
    *b = {entryBlocks_, 0, n};
    entryBlocks_ = b;
  }
  return b->slot(b->used++);
}

SharedPath PathList::newText(std::u16string text) {
  SharedPath::TextBlock* b = textBlock_;
  if (!b || b->used == b->capacity) {
    const uint32_t n = blockSize(count_, 256);
    b = static_cast<SharedPath::TextBlock*>(
        ::operator new(sizeof(SharedPath::TextBlock) + n * sizeof(SharedPath::Text)));
    *b = {1, 0, n, 0};
    if (textBlock_) SharedPath::letGo(textBlock_);
    textBlock_ = b;
  }
  SharedPath::Text* t = new (b->slot(b->used)) SharedPath::Text{std::move(text), 1, b};
  ++b->used;
  ++b->live;
  return SharedPath(t);
}

void PathList::linkBefore(Link* before, Entry* e) {
  e->next = before;
  e->prev = before->prev;
  before->prev->next = e;
  before->prev = e;
  ++count_;
}

PathList::Node PathList::insertBefore(Node before, std::u16string path) {
  Entry* slot = newEntry();
  Entry* e = new (slot) Entry{{nullptr, nullptr}, newText(std::move(path))};
  linkBefore(before.link_, e);
  return Node(e);
}

PathList::Node PathList::appendShared(const SharedPath& path) {
  Entry* e = new (newEntry()) Entry{{nullptr, nullptr}, path};
  linkBefore(&head_, e);
  return Node(e);
}

void PathList::appendAll(PathList& other) {
  if (&other == this || other.count_ == 0) return;
  Link* first = other.head_.next;
  Link* last = other.head_.prev;
  first->prev = head_.prev;
  head_.prev->next = first;
  last->next = &head_;
  head_.prev = last;
  count_ += other.count_;
  // Its blocks go behind this list's first one, which keeps taking new
  // entries.
  EntryBlock* tail = other.entryBlocks_;
  while (tail->next) tail = tail->next;
  if (entryBlocks_) {
    tail->next = entryBlocks_->next;
    entryBlocks_->next = other.entryBlocks_;
  } else {
    entryBlocks_ = other.entryBlocks_;
  }
  other.head_ = {&other.head_, &other.head_};
  other.count_ = 0;
  other.entryBlocks_ = nullptr;
}

void PathList::clear() {
  for (Link* l = head_.next; l != &head_;) {
    Entry* e = static_cast<Entry*>(l);
    l = l->next;
    e->~Entry();
  }
  head_ = {&head_, &head_};
  count_ = 0;
  while (EntryBlock* b = entryBlocks_) {
    entryBlocks_ = b->next;
    ::operator delete(b);
  }
  if (textBlock_) SharedPath::letGo(textBlock_);
  textBlock_ = nullptr;
}

PathList::Node PathList::at(int32_t n) {
  if (n < 0 || n >= count_) return end();
  Link* l = head_.next;
  for (; n > 0; --n) l = l->next;
  return Node(l);
}

void PathList::sort() { sortAfter(0); }

void PathList::sortAfter(size_t shared) {
  if (count_ < 2) return;
  // The entries are sorted as (text, entry) pairs, then linked again in
  // that order; a folder's few tracks on the stack.
  struct Key {
    std::u16string_view rest;
    Link* link;
  };
  constexpr int32_t kOnStack = 32;
  Key onStack[kOnStack];
  std::vector<Key> onHeap;
  const size_t n = static_cast<size_t>(count_);
  if (count_ > kOnStack) onHeap.resize(n);
  Key* keys = count_ > kOnStack ? onHeap.data() : onStack;
  size_t i = 0;
  for (Link* l = head_.next; l != &head_; l = l->next) {
    keys[i++] = {std::u16string_view(static_cast<Entry*>(l)->path.str()).substr(shared), l};
  }
  stableSortByPath(keys, keys + n, [](const Key& k) { return k.rest; });
  Link* prev = &head_;
  for (i = 0; i < n; ++i) {
    prev->next = keys[i].link;
    keys[i].link->prev = prev;
    prev = keys[i].link;
  }
  prev->next = &head_;
  head_.prev = prev;
}

}  // namespace lumo
