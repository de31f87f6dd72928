// PathList: an ordered list of owned paths that keeps its count.
//
// Entries are appended or inserted before a given entry; a position (a
// Node) steps forward and backward one entry at a time and stays valid
// while other entries are added. sort() is a stable merge sort of the
// linked nodes. UI thread only.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <string_view>

namespace lumo {

class PathList {
 public:
  using Node = std::list<std::u16string>::iterator;
  using ConstNode = std::list<std::u16string>::const_iterator;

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

 private:
  std::list<std::u16string> items_;
};

}  // namespace lumo
