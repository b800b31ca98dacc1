#include "system/version_info.h"

#include <cwctype>

namespace tarvik {
namespace {

struct Reader {
  const std::uint8_t* data;
  std::size_t size;

  bool Word(std::size_t at, std::uint16_t& v) const {
    if (at + 2 > size) return false;
    v = static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
    return true;
  }
  // A zero-terminated UTF-16 string at 'at', within [at, end); returns the offset after it.
  bool String(std::size_t at, std::size_t end, std::wstring& s, std::size_t& after) const {
    s.clear();
    for (std::size_t p = at; p + 2 <= end; p += 2) {
      std::uint16_t c = 0;
      if (!Word(p, c)) return false;
      if (c == 0) {
        after = p + 2;
        return true;
      }
      s.push_back(static_cast<wchar_t>(c));
    }
    return false;
  }
};

std::size_t Align4(std::size_t v) { return (v + 3) & ~static_cast<std::size_t>(3); }

// One node: length, value length, type, key, value, children.
struct Node {
  std::size_t start = 0, end = 0;
  std::uint16_t valueLength = 0, type = 0;
  std::wstring key;
  std::size_t valueStart = 0, childrenStart = 0;
};

bool ReadNode(const Reader& r, std::size_t at, std::size_t limit, Node& n) {
  std::uint16_t length;
  if (!r.Word(at, length) || !r.Word(at + 2, n.valueLength) || !r.Word(at + 4, n.type)) return false;
  if (length < 6 || at + length > limit) return false;
  n.start = at;
  n.end = at + length;
  std::size_t after;
  if (!r.String(at + 6, n.end, n.key, after)) return false;
  n.valueStart = Align4(after);
  // Text values count their length in characters, binary ones in bytes.
  const std::size_t valueBytes = n.type == 1 ? std::size_t{n.valueLength} * 2 : n.valueLength;
  n.childrenStart = Align4(n.valueStart + valueBytes);
  if (n.valueStart > n.end) n.valueStart = n.end;
  if (n.childrenStart > n.end) n.childrenStart = n.end;
  return true;
}

template <class F>
void ForEachChild(const Reader& r, const Node& parent, F f) {
  std::size_t at = parent.childrenStart;
  while (at + 6 <= parent.end) {
    Node child;
    if (!ReadNode(r, at, parent.end, child)) return;
    f(child);
    at = Align4(child.end);
  }
}

bool SameKey(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

}  // namespace

bool ParseVersionBlock(const std::uint8_t* data, std::size_t size, VersionBlock& out) {
  out = VersionBlock{};
  const Reader r{data, size};
  Node root;
  if (!ReadNode(r, 0, size, root) || root.key != L"VS_VERSION_INFO") return false;
  ForEachChild(r, root, [&](const Node& section) {
    if (section.key == L"StringFileInfo") {
      ForEachChild(r, section, [&](const Node& table) {
        ForEachChild(r, table, [&](const Node& str) {
          std::wstring value;
          std::size_t after;
          const std::size_t end = str.end;
          if (str.valueLength == 0 || !r.String(str.valueStart, end, value, after)) {
            // A value may lack its terminating zero at the node's end.
            value.clear();
            for (std::size_t p = str.valueStart; p + 2 <= end; p += 2) {
              std::uint16_t c = 0;
              r.Word(p, c);
              if (c == 0) break;
              value.push_back(static_cast<wchar_t>(c));
            }
          }
          out.strings.push_back({table.key, str.key, value});
        });
      });
    } else if (section.key == L"VarFileInfo") {
      ForEachChild(r, section, [&](const Node& var) {
        if (var.key != L"Translation") return;
        for (std::size_t p = var.valueStart; p + 4 <= var.valueStart + var.valueLength && p + 4 <= var.end; p += 4) {
          std::uint16_t lang = 0, cp = 0;
          r.Word(p, lang);
          r.Word(p + 2, cp);
          out.translations.emplace_back(lang, cp);
        }
      });
    }
  });
  return true;
}

const std::wstring* FindVersionString(const VersionBlock& block, const std::wstring& table,
                                      const std::wstring& key) {
  for (const auto& e : block.strings)
    if (SameKey(e.table, table) && SameKey(e.key, key)) return &e.value;
  return nullptr;
}

}  // namespace tarvik
