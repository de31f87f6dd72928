/*
 * Turns registry-editor text into key trees and back. The parser works on trimmed lines: a section
 * line selects the current key, a value line is split into name and data and stored there, and
 * comment lines collect until the next key or value claims them. The writer walks a tree with its
 * own stack and gives each value the most readable form that keeps its type and bytes. Parsing
 * stops at the first fault, but sections handled before it stay in the caller's trees, so a caller
 * that wants all or nothing must pass scratch trees.
 */
#include "platform/linux/reg_file.h"

#include <cstdio>

#include "platform/text_codec.h"

namespace lumo::platform {
namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";

// The match ignores case. *hive is left untouched when no name fits.
bool hiveFromName(std::u16string_view name, Hive* hive) {
  for (Hive h : {Hive::ClassesRoot, Hive::CurrentUser, Hive::LocalMachine}) {
    if (equalsIgnoreCase(name, hiveName(h))) {
      *hive = h;
      return true;
    }
  }
  return false;
}

// '\r' is stripped at the end only, which is what lets files with CRLF line ends parse. The result
// is a view into the caller's text.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted string at s[0] == '"'. Sets *rest to what follows.
bool readQuoted(std::string_view s, std::string* out, std::string_view* rest) {
  if (s.empty() || s[0] != '"') return false;
  out->clear();
  for (size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\\') {
      if (i + 1 >= s.size()) return false;
      const char e = s[++i];
      if (e != '\\' && e != '"') return false;
      out->push_back(e);
    } else if (c == '"') {
      *rest = s.substr(i + 1);
      return true;
    } else {
      out->push_back(c);
    }
  }
  // The text ran out before a closing quote; *out holds a partial string and *rest was not set.
  return false;
}

// Reads two-digit bytes separated by commas, with blanks allowed around each: "19, 00" gives 0x19
// and 0x00. An empty list is valid and means a value of zero bytes.
bool parseHexBytes(std::string_view s, std::vector<uint8_t>* out) {
  out->clear();
  s = trim(s);
  if (s.empty()) return true;
  size_t i = 0;
  while (true) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    // The end of the text is reached here only after a comma, so "19," fails.
    if (i + 1 >= s.size() + 0 && i >= s.size()) return false;
    const int hi = i < s.size() ? hexDigit(s[i]) : -1;
    const int lo = i + 1 < s.size() ? hexDigit(s[i + 1]) : -1;
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<uint8_t>(hi * 16 + lo));
    i += 2;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i == s.size()) return true;
    if (s[i] != ',') return false;
    ++i;
  }
}

// Picks the form by its prefix, which is case-sensitive: "DWORD:1" is an unknown form. After a
// failure *v may hold part of the data and must be dropped.
bool parseData(std::string_view s, RegValue* v, std::string* fault) {
  s = trim(s);
  if (!s.empty() && s[0] == '"') {
    std::string text;
    std::string_view rest;
    // Anything but blanks after the closing quote makes the value malformed.
    if (!readQuoted(s, &text, &rest) || !trim(rest).empty()) {
      *fault = "unterminated or malformed string";
      return false;
    }
    v->type = REG_SZ;
    v->data = regString(utf8ToUtf16(text));
    return true;
  }
  if (s.substr(0, 6) == "dword:") {
    const std::string_view digits = s.substr(6);
    // Eight hex digits fill 32 bits, so the sum below cannot overflow. Shorter forms are accepted:
    // "dword:50" is 0x50, or 80. The digits are not trimmed, so a blank after the colon is a
    // fault.
    if (digits.empty() || digits.size() > 8) {
      *fault = "dword needs 1 to 8 hex digits";
      return false;
    }
    uint32_t value = 0;
    for (char c : digits) {
      const int d = hexDigit(c);
      if (d < 0) {
        *fault = "dword holds a character that is not a hex digit";
        return false;
      }
      value = value * 16 + static_cast<uint32_t>(d);
    }
    v->type = REG_DWORD;
    v->data = regDword(value);
    return true;
  }
  if (s.substr(0, 4) == "hex:" || s.substr(0, 4) == "hex(") {
    size_t colon;
    DWORD type = REG_BINARY;
    // s[3] exists because one of the four-character prefixes has just matched.
    if (s[3] == ':') {
      colon = 3;
    } else {
      // In "hex(4):19" close is 5, the type becomes 4, colon is 6 and the bytes start at index 7.
      // close == 4 means empty parentheses.
      const size_t close = s.find(')');
      if (close == std::string_view::npos || close + 1 >= s.size() || s[close + 1] != ':' ||
          close == 4) {
        *fault = "malformed hex(N): type";
        return false;
      }
      type = 0;
      for (size_t i = 4; i < close; ++i) {
        const int d = hexDigit(s[i]);
        // close - 4 is the number of type digits. More than eight are refused at the first one,
        // before the type could overflow.
        if (d < 0 || close - 4 > 8) {
          *fault = "malformed hex(N): type";
          return false;
        }
        type = type * 16 + static_cast<DWORD>(d);
      }
      colon = close + 1;
    }
    if (!parseHexBytes(s.substr(colon + 1), &v->data)) {
      *fault = "malformed hex byte list";
      return false;
    }
    v->type = type;
    return true;
  }
  *fault = "unknown value form (expected \"text\", dword:, hex: or hex(N):)";
  return false;
}

void appendEscaped(std::string& out, std::u16string_view text) {
  out.push_back('"');
  for (char c : utf16ToUtf8(text)) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
}

// A REG_SZ can be written as a quoted string only when that round-trips:
// even length, one terminator at the end, no control characters other than
// the tab and no lone surrogates.
bool cleanString(const std::vector<uint8_t>& d, std::u16string* text) {
  if (d.size() < 2 || d.size() % 2 != 0) return false;
  const size_t n = d.size() / 2;
  if (d[d.size() - 2] != 0 || d[d.size() - 1] != 0) return false;
  text->clear();
  // Stops short of the terminator: "Hi" is stored in 6 bytes, so n is 3 and units 0 and 1 are
  // checked. A null among them is below 0x20 and fails too.
  for (size_t i = 0; i + 1 < n; ++i) {
    const char16_t c = static_cast<char16_t>(d[2 * i] | (d[2 * i + 1] << 8));
    if (c < 0x20 && c != u'\t') return false;  // a tab stays readable inside quotes
    text->push_back(c);
  }
  // A lone surrogate has no valid UTF-8 form and would not come back from the file, so each high
  // one must be followed by a low one.
  for (size_t i = 0; i < text->size(); ++i) {
    const char16_t c = (*text)[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text->size() || (*text)[i + 1] < 0xDC00 || (*text)[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

void appendHex(std::string& out, const char* prefix, const std::vector<uint8_t>& d) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += prefix;
  // Counted from the end of the prefix, so the length of the value's name does not move the line
  // breaks.
  size_t col = out.size();
  for (size_t i = 0; i < d.size(); ++i) {
    out.push_back(kDigits[d[i] >> 4]);
    out.push_back(kDigits[d[i] & 0xF]);
    if (i + 1 < d.size()) {
      out.push_back(',');
      // Each byte takes three characters with its comma, so a line breaks after 26 bytes, at 78.
      // Breaking only when another byte follows keeps the last line free of a '\', which the
      // parser would take as a continuation.
      if (out.size() - col > 76) {
        out += "\\\n  ";
        col = out.size();
      }
    }
  }
}

void appendValue(std::string& out, const RegValue& v) {
  out += v.comments;
  if (v.name.empty()) out += "@";
  else appendEscaped(out, v.name);
  out += "=";
  std::u16string text;
  // Both formats below need at most 15 characters, terminator included.
  char prefix[24];
  if (v.type == REG_SZ && cleanString(v.data, &text)) {
    appendEscaped(out, text);
  } else if (v.type == REG_DWORD && v.data.size() == 4) {
    // The bytes are stored lowest first: 50 00 00 00 is written as dword:00000050. The top byte is
    // made unsigned before its shift because a value such as 0x80 shifted by 24 does not fit an
    // int.
    std::snprintf(prefix, sizeof prefix, "dword:%08x",
                  v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) |
                      (static_cast<uint32_t>(v.data[3]) << 24));
    out += prefix;
  } else if (v.type == REG_BINARY) {
    appendHex(out, "hex:", v.data);
  } else {
    // Also takes a REG_SZ that would not round-trip and a REG_DWORD that is not four bytes long.
    std::snprintf(prefix, sizeof prefix, "hex(%x):", v.type);
    appendHex(out, prefix, v.data);
  }
  out += "\n";
}

// One line of the text at a time, with its number.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}
  bool next(std::string_view* line) {
    // A position equal to the size still yields a line: text that ends in '\n' gives one last
    // empty line, and empty text gives one empty line.
    if (pos_ > text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    *line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    ++number_;
    return true;
  }
  size_t number() const { return number_; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  size_t number_ = 0;
};

}  // namespace

// roots needs a valid pointer for each hive in allowed; the other entries are not used. error must
// not be null.
bool parseRegFile(std::string_view text, RegKeyNode* roots[3], unsigned allowed,
                  std::string* error) {
  // A UTF-8 byte order mark would otherwise make the header comparison fail.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  LineReader lines(text);
  RegKeyNode* current = nullptr;
  RegKeyNode* currentRoot = nullptr;
  std::string pendingComments;  // kept for the value or section that follows
  bool sawHeader = false;
  size_t lineNo = 0;
  auto fail = [&](const std::string& fault) {
    *error = "line " + std::to_string(lineNo) + ": " + fault;
    return false;
  };
  std::string_view raw;
  std::string joined;  // a hex list gathered from its continuation lines
  while (lines.next(&raw)) {
    lineNo = lines.number();
    const std::string_view line = trim(raw);
    if (line.empty()) continue;
    // Tested before the header check, so comments above the header are accepted and go to the
    // first section.
    if (line[0] == ';') {
      pendingComments += line;
      pendingComments += '\n';
      continue;
    }
    if (!sawHeader) {
      if (line != kHeader && line != "REGEDIT4") return fail("missing header \"" + std::string(kHeader) + "\"");
      sawHeader = true;
      continue;
    }
    if (line[0] == '[') {
      if (line.back() != ']') return fail("section name lacks its closing ']'");
      if (line.size() > 1 && line[1] == '-') return fail("deleting keys is not supported here");
      const std::u16string full = utf8ToUtf16(line.substr(1, line.size() - 2));
      const size_t slash = full.find(u'\\');
      const std::u16string hiveText = full.substr(0, slash);
      Hive hive;
      if (!hiveFromName(hiveText, &hive)) return fail("unknown hive \"" + utf16ToUtf8(hiveText) + "\"");
      if (!(allowed & (1u << static_cast<unsigned>(hive)))) {
        return fail("hive " + utf16ToUtf8(hiveText) + " does not belong in this file");
      }
      // For [HKEY_CURRENT_USER\Software\Tavik\Lumo] this is Software\Tavik\Lumo. A bare hive name
      // gives an empty path and is refused below.
      const std::u16string keyPath = slash == std::u16string::npos ? u"" : full.substr(slash + 1);
      const size_t depth = splitKeyPath(keyPath).size();
      if (depth == 0) return fail("values cannot sit at a hive's root");
      if (depth > kMaxKeyDepth) {
        return fail("key nested " + std::to_string(depth) + " levels deep (at most " +
                    std::to_string(kMaxKeyDepth) + ")");
      }
      currentRoot = roots[static_cast<int>(hive)];
      current = currentRoot->makePath(keyPath);
      // Appended, because a key may appear in more than one section and the earlier comments must
      // stay.
      current->comments += pendingComments;
      pendingComments.clear();
      continue;
    }
    if (!current) return fail("value before any [key] section");
    RegValue v;
    std::string_view rest;
    if (line[0] == '@') {
      rest = line.substr(1);
    } else {
      std::string name;
      if (!readQuoted(line, &name, &rest)) return fail("malformed value name");
      v.name = utf8ToUtf16(name);
    }
    rest = trim(rest);
    if (rest.empty() || rest[0] != '=') return fail("expected '=' after the value name");
    std::string_view data = trim(rest.substr(1));
    if (data == "-") return fail("deleting values is not supported here");
    // A hex list goes on over the lines that end in '\'. Each piece is
    // appended once, so a long list costs no more than its length.
    if (data.substr(0, 3) == "hex" && !data.empty() && data.back() == '\\') {
      joined.assign(data.substr(0, data.size() - 1));
      std::string_view piece;
      while (lines.next(&piece)) {
        // Blank and comment lines are not skipped inside a list. A blank one ends it, which is a
        // fault if the piece before ended in a comma; a comment becomes part of the list and fails
        // as hex. lineNo stays at the value's first line.
        piece = trim(piece);
        const bool more = !piece.empty() && piece.back() == '\\';
        joined.append(more ? piece.substr(0, piece.size() - 1) : piece);
        if (!more) break;
      }
      // data now points into joined, which is declared outside the loop and stays unchanged until
      // parseData has read it.
      data = joined;
    }
    std::string fault;
    if (!parseData(data, &v, &fault)) return fail(fault);
    RegValue& stored = current->setValue(v.name, v.type, std::move(v.data));
    stored.comments += pendingComments;
    pendingComments.clear();
  }
  if (!sawHeader) {
    // Only blank lines and comments were found, so the fault is reported at the top of the file.
    lineNo = 1;
    return fail("missing header \"" + std::string(kHeader) + "\"");
  }
  // Comments after the last section go to that section's hive. If the file has no section at all,
  // they are dropped.
  if (currentRoot) currentRoot->comments += pendingComments;
  return true;
}

std::string serializeRegFile(Hive hive, const RegKeyNode& root) {
  std::string out(kHeader);
  out += "\n";
  const std::string hiveText = utf16ToUtf8(hiveName(hive));
  // Depth first, in the order the keys were created, with a stack of our
  // own rather than recursion. `path` holds the path of the key being
  // written; each entry remembers how long its parent's path was.
  std::string path = hiveText;
  std::vector<std::pair<const RegKeyNode*, size_t>> todo;
  // Starts below the root, so values at the root itself are not written; the parser refuses them
  // as well.
  for (auto it = root.children().rbegin(); it != root.children().rend(); ++it) {
    todo.emplace_back(it->get(), path.size());
  }
  while (!todo.empty()) {
    // Copied, not referenced, because pop_back destroys the entry.
    const auto [n, parentLength] = todo.back();
    todo.pop_back();
    // Cuts the path back to the parent. After HKEY_CURRENT_USER\A\B, a sibling of A has a
    // parentLength of 17, which leaves HKEY_CURRENT_USER.
    path.resize(parentLength);
    path += '\\';
    path += utf16ToUtf8(n->name);
    // A key that only leads to others needs no section of its own, unless
    // a person wrote comments above it.
    if (!n->values().empty() || n->children().empty() || !n->comments.empty()) {
      out += "\n";
      out += n->comments;
      out += "[";
      out += path;
      out += "]\n";
      for (const auto& v : n->values()) appendValue(out, v);
    }
    for (auto it = n->children().rbegin(); it != n->children().rend(); ++it) {
      todo.emplace_back(it->get(), path.size());
    }
  }
  // Written last, where the parser assigns them to the root again.
  if (!root.comments.empty()) {
    out += "\n";
    out += root.comments;
  }
  return out;
}

}  // namespace lumo::platform
