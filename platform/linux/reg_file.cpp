#include "platform/linux/reg_file.h"

#include <cstdio>

#include "platform/text_codec.h"

namespace lumo::platform {
namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";

bool hiveFromName(std::u16string_view name, Hive* hive) {
  for (Hive h : {Hive::ClassesRoot, Hive::CurrentUser, Hive::LocalMachine}) {
    if (equalsIgnoreCase(name, hiveName(h))) {
      *hive = h;
      return true;
    }
  }
  return false;
}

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
  return false;
}

bool parseHexBytes(std::string_view s, std::vector<uint8_t>* out) {
  out->clear();
  s = trim(s);
  if (s.empty()) return true;
  size_t i = 0;
  while (true) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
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

bool parseData(std::string_view s, RegValue* v, std::string* fault) {
  s = trim(s);
  if (!s.empty() && s[0] == '"') {
    std::string text;
    std::string_view rest;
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
    if (s[3] == ':') {
      colon = 3;
    } else {
      const size_t close = s.find(')');
      if (close == std::string_view::npos || close + 1 >= s.size() || s[close + 1] != ':' ||
          close == 4) {
        *fault = "malformed hex(N): type";
        return false;
      }
      type = 0;
      for (size_t i = 4; i < close; ++i) {
        const int d = hexDigit(s[i]);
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
// even length, one terminator at the end, no control characters and no
// lone surrogates.
bool cleanString(const std::vector<uint8_t>& d, std::u16string* text) {
  if (d.size() < 2 || d.size() % 2 != 0) return false;
  const size_t n = d.size() / 2;
  if (d[d.size() - 2] != 0 || d[d.size() - 1] != 0) return false;
  text->clear();
  for (size_t i = 0; i + 1 < n; ++i) {
    const char16_t c = static_cast<char16_t>(d[2 * i] | (d[2 * i + 1] << 8));
    if (c < 0x20) return false;
    text->push_back(c);
  }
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
  out += prefix;
  char buf[4];
  size_t col = out.size();
  for (size_t i = 0; i < d.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02x", d[i]);
    out += buf;
    if (i + 1 < d.size()) {
      out.push_back(',');
      if (out.size() - col > 76) {
        out += "\\\n  ";
        col = out.size();
      }
    }
  }
}

void writeKey(std::string& out, std::u16string_view hive, const std::u16string& path,
              const RegKeyNode& n) {
  if (!path.empty() && (!n.values.empty() || n.children.empty())) {
    out += "\n[";
    out += utf16ToUtf8(hive);
    out += "\\";
    out += utf16ToUtf8(path);
    out += "]\n";
    for (const auto& v : n.values) {
      if (v.name.empty()) out += "@";
      else appendEscaped(out, v.name);
      out += "=";
      std::u16string text;
      char prefix[24];
      if (v.type == REG_SZ && cleanString(v.data, &text)) {
        appendEscaped(out, text);
      } else if (v.type == REG_DWORD && v.data.size() == 4) {
        std::snprintf(prefix, sizeof prefix, "dword:%08x",
                      v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) |
                          (static_cast<uint32_t>(v.data[3]) << 24));
        out += prefix;
      } else if (v.type == REG_BINARY) {
        appendHex(out, "hex:", v.data);
      } else {
        std::snprintf(prefix, sizeof prefix, "hex(%x):", v.type);
        appendHex(out, prefix, v.data);
      }
      out += "\n";
    }
  }
  for (const auto& c : n.children) {
    writeKey(out, hive, path.empty() ? c->name : path + u"\\" + c->name, *c);
  }
}

}  // namespace

bool parseRegFile(std::string_view text, RegKeyNode* roots[3], unsigned allowed,
                  std::string* error) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  RegKeyNode* current = nullptr;
  bool sawHeader = false;
  size_t lineNo = 0;
  size_t pos = 0;
  auto fail = [&](const std::string& fault) {
    *error = "line " + std::to_string(lineNo) + ": " + fault;
    return false;
  };
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string logical(text.substr(pos, end - pos));
    ++lineNo;
    const size_t firstLine = lineNo;
    pos = end + 1;
    // Hex lists continue over lines ending in '\' (outside quotes).
    while (!logical.empty() && trim(logical).size() > 0 && trim(logical).back() == '\\' &&
           logical.find("=hex") != std::string::npos && pos <= text.size()) {
      logical = std::string(trim(logical));
      logical.pop_back();
      size_t e2 = text.find('\n', pos);
      if (e2 == std::string_view::npos) e2 = text.size();
      logical += std::string(text.substr(pos, e2 - pos));
      pos = e2 + 1;
      ++lineNo;
    }
    std::string_view line = trim(logical);
    const size_t reportLine = lineNo;
    lineNo = firstLine;
    if (line.empty() || line[0] == ';') {
      lineNo = reportLine;
      continue;
    }
    if (!sawHeader) {
      if (line != kHeader && line != "REGEDIT4") return fail("missing header \"" + std::string(kHeader) + "\"");
      sawHeader = true;
      lineNo = reportLine;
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
      const std::u16string keyPath = slash == std::u16string::npos ? u"" : full.substr(slash + 1);
      if (splitKeyPath(keyPath).empty()) return fail("values cannot sit at a hive's root");
      current = roots[static_cast<int>(hive)]->makePath(keyPath);
      lineNo = reportLine;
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
    std::string fault;
    if (trim(rest.substr(1)) == "-") return fail("deleting values is not supported here");
    if (!parseData(rest.substr(1), &v, &fault)) return fail(fault);
    current->setValue(v.name, v.type, std::move(v.data));
    lineNo = reportLine;
  }
  if (!sawHeader) {
    lineNo = 1;
    return fail("missing header \"" + std::string(kHeader) + "\"");
  }
  return true;
}

std::string serializeRegFile(Hive hive, const RegKeyNode& root) {
  std::string out(kHeader);
  out += "\n";
  writeKey(out, hiveName(hive), u"", root);
  return out;
}

}  // namespace lumo::platform
