// PathList: an ordered list of paths that keeps its count.
//
// Entries are appended or inserted before a given entry; a position (a
// Node) steps forward and backward one entry at a time and stays valid
// while other entries are added. sort() is a stable sort by pathLess.
// UI thread only: neither a list nor a SharedPath may be used, copied or
// let go on another thread (their counts are plain integers).
//
// An entry is a SharedPath: the text is never changed once made, so a copy
// of a list (the music list's rows, the play queue, the album flow's
// folders are copies of the library's lists) shares the texts and costs an
// entry of 24 bytes, not a second copy of every path.
//
// Memory. A list keeps its entries in blocks of its own (16 to 1024
// entries), which it frees all at once when it is cleared or destroyed;
// the entries of one block never move. A text is made in a block of
// texts of the list that made it: its string is freed as soon as no list
// holds it, and the block (48 bytes a text) once none of its texts is
// held and the list no longer fills it. So a library of n tracks costs,
// per path, one string of its own and about 72 bytes, and nothing is left
// behind once the lists that hold it are cleared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace lumo {

// One immutable path, shared by the lists that hold it. It reads as the
// std::u16string it holds. Copying it counts one more holder; the text
// goes when the last holder does.
class SharedPath {
 public:
  // A text of its own, outside any list's block.
  SharedPath(std::u16string text);
  SharedPath(std::u16string_view text) : SharedPath(std::u16string(text)) {}
  SharedPath(const char16_t* text) : SharedPath(std::u16string(text)) {}
  SharedPath(const SharedPath& other) : text_(other.text_) { ++text_->holders; }
  SharedPath& operator=(const SharedPath& other) {
    ++other.text_->holders;
    release();
    text_ = other.text_;
    return *this;
  }
  ~SharedPath() { release(); }

  const std::u16string& str() const { return text_->text; }
  operator const std::u16string&() const { return text_->text; }
  operator std::u16string_view() const { return text_->text; }

  size_t size() const { return str().size(); }
  bool empty() const { return str().empty(); }
  const char16_t* c_str() const { return str().c_str(); }
  const char16_t* data() const { return str().data(); }
  char16_t operator[](size_t i) const { return str()[i]; }
  std::u16string substr(size_t pos, size_t n = std::u16string::npos) const { return str().substr(pos, n); }
  size_t find(char16_t c, size_t pos = 0) const { return str().find(c, pos); }
  size_t rfind(char16_t c, size_t pos = std::u16string::npos) const { return str().rfind(c, pos); }
  std::u16string::const_iterator begin() const { return str().begin(); }
  std::u16string::const_iterator end() const { return str().end(); }

  friend bool operator==(const SharedPath& a, const SharedPath& b) { return a.str() == b.str(); }
  friend bool operator==(const SharedPath& a, std::u16string_view b) { return std::u16string_view(a.str()) == b; }
  friend bool operator==(const SharedPath& a, const std::u16string& b) { return a.str() == b; }
  friend bool operator==(const SharedPath& a, const char16_t* b) { return a.str() == b; }

 private:
  friend class PathList;
  struct TextBlock;
  // One text and the count of its holders, in a list's block (or alone,
  // with no block).
  struct Text {
    std::u16string text;
    uint32_t holders;
    TextBlock* block;
  };
  explicit SharedPath(Text* text) : text_(text) {}
  void release() {
    if (--text_->holders == 0) free(text_);
  }
  static void free(Text* text);
  // One holder fewer of the block: the list that filled it, or a text.
  static void letGo(TextBlock* block);

  Text* text_;
};

class PathList {
  struct Link {
    Link* prev;
    Link* next;
  };
  struct Entry : Link {
    SharedPath path;
  };
  struct EntryBlock;

  template <bool Const>
  class Position {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = SharedPath;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<Const, const SharedPath&, SharedPath&>;
    using pointer = std::conditional_t<Const, const SharedPath*, SharedPath*>;

    Position() = default;
    // A position reads as a const position.
    template <bool C = Const, typename = std::enable_if_t<C>>
    Position(const Position<false>& other) : link_(other.link_) {}

    reference operator*() const { return static_cast<Entry*>(link_)->path; }
    pointer operator->() const { return &static_cast<Entry*>(link_)->path; }
    Position& operator++() {
      link_ = link_->next;
      return *this;
    }
    Position operator++(int) {
      Position was = *this;
      link_ = link_->next;
      return was;
    }
    Position& operator--() {
      link_ = link_->prev;
      return *this;
    }
    Position operator--(int) {
      Position was = *this;
      link_ = link_->prev;
      return was;
    }
    friend bool operator==(const Position& a, const Position& b) { return a.link_ == b.link_; }

   private:
    friend class PathList;
    friend class Position<true>;
    explicit Position(Link* link) : link_(link) {}
    Link* link_ = nullptr;
  };

 public:
  using Node = Position<false>;
  using ConstNode = Position<true>;

  PathList() = default;
  PathList(const PathList& other);
  PathList(PathList&& other) noexcept;
  PathList& operator=(const PathList& other);
  PathList& operator=(PathList&& other) noexcept;
  ~PathList() { clear(); }

  int32_t count() const { return count_; }
  bool empty() const { return count_ == 0; }

  // A new text, made in this list's block of texts.
  Node append(std::u16string path) { return insertBefore(end(), std::move(path)); }
  Node insertBefore(Node before, std::u16string path);
  // The same text as another list's entry, shared.
  Node appendShared(const SharedPath& path);
  // Moves every entry of `other` to the end of this list, with the blocks
  // that hold them; `other` is left empty.
  void appendAll(PathList& other);
  void clear();

  // The n-th entry, or end() when n is out of range (walks the list).
  Node at(int32_t n);
  Node begin() { return Node(head_.next); }
  Node end() { return Node(&head_); }
  ConstNode begin() const { return ConstNode(head_.next); }
  ConstNode end() const { return ConstNode(const_cast<Link*>(&head_)); }
  static Node next(Node n) { return ++n; }
  static Node previous(Node n) { return --n; }

  // Stable sort by pathLess.
  void sort();
  // The same when every entry begins with the same `shared` units (an
  // album's tracks share their folder): only the rest is compared, which
  // orders them alike.
  void sortAfter(size_t shared);

 private:
  Entry* newEntry();
  SharedPath newText(std::u16string text);
  void linkBefore(Link* before, Entry* e);
  void stealFrom(PathList& other);

  // The circle of entries closes at head_ (end()); empty, it points at
  // itself. A list's head moves with the list, so moving a list relinks
  // its first and last entries.
  Link head_{&head_, &head_};
  int32_t count_ = 0;
  EntryBlock* entryBlocks_ = nullptr;  // owned, the newest first
  SharedPath::TextBlock* textBlock_ = nullptr;  // the block new texts go to; held
};

}  // namespace lumo
