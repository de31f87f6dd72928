// PathList: an ordered list of paths that keeps its count.
//
// Entries are appended or inserted before a given entry; a position (a
// Node) steps forward and backward one entry at a time and stays valid
// while other entries are added. sort() is a stable merge sort of the
// linked nodes. UI thread only.
//
// An entry is a SharedPath: the text is never changed once made, so a copy
// of a list (the music list's rows, the play queue, the album flow's
// folders are copies of the library's lists) shares the texts and costs a
// pointer per entry, not a second copy of every path.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>

namespace lumo {

// One immutable path, shared by the lists that hold it. It reads as the
// std::u16string it holds.
class SharedPath {
 public:
  SharedPath(std::u16string text) : text_(std::make_shared<const std::u16string>(std::move(text))) {}
  SharedPath(std::u16string_view text) : SharedPath(std::u16string(text)) {}
  SharedPath(const char16_t* text) : SharedPath(std::u16string(text)) {}

  const std::u16string& str() const { return *text_; }
  operator const std::u16string&() const { return *text_; }
  operator std::u16string_view() const { return *text_; }

  size_t size() const { return text_->size(); }
  bool empty() const { return text_->empty(); }
  const char16_t* c_str() const { return text_->c_str(); }
  const char16_t* data() const { return text_->data(); }
  char16_t operator[](size_t i) const { return (*text_)[i]; }
  std::u16string substr(size_t pos, size_t n = std::u16string::npos) const { return text_->substr(pos, n); }
  size_t find(char16_t c, size_t pos = 0) const { return text_->find(c, pos); }
  size_t rfind(char16_t c, size_t pos = std::u16string::npos) const { return text_->rfind(c, pos); }
  std::u16string::const_iterator begin() const { return text_->begin(); }
  std::u16string::const_iterator end() const { return text_->end(); }

  friend bool operator==(const SharedPath& a, const SharedPath& b) { return a.str() == b.str(); }
  friend bool operator==(const SharedPath& a, std::u16string_view b) { return std::u16string_view(a.str()) == b; }
  friend bool operator==(const SharedPath& a, const std::u16string& b) { return a.str() == b; }
  friend bool operator==(const SharedPath& a, const char16_t* b) { return a.str() == b; }

 private:
  std::shared_ptr<const std::u16string> text_;
};

class PathList {
 public:
  using Node = std::list<SharedPath>::iterator;
  using ConstNode = std::list<SharedPath>::const_iterator;

  int32_t count() const { return static_cast<int32_t>(items_.size()); }
  bool empty() const { return items_.empty(); }

  Node append(std::u16string path) {
    items_.push_back(std::move(path));
    return std::prev(items_.end());
  }
  Node insertBefore(Node before, std::u16string path) {
    return items_.insert(before, std::move(path));
  }
  // Moves every entry of `other` to the end of this list.
  void appendAll(PathList& other) { items_.splice(items_.end(), other.items_); }
  void clear() { items_.clear(); }

  // The n-th entry, or end() when n is out of range (walks the list).
  Node at(int32_t n);
  Node begin() { return items_.begin(); }
  Node end() { return items_.end(); }
  ConstNode begin() const { return items_.begin(); }
  ConstNode end() const { return items_.end(); }
  static Node next(Node n) { return std::next(n); }
  static Node previous(Node n) { return std::prev(n); }

  // Stable sort by pathLess.
  void sort();
  // The same when every entry begins with the same `shared` units (an
  // album's tracks share their folder): only the rest is compared, which
  // orders them alike.
  void sortAfter(size_t shared);

 private:
  std::list<SharedPath> items_;
};

}  // namespace lumo
