#include "system/description.h"

#include <windows.h>

#include <cstdlib>
#include <sstream>

#include "system/code_page.h"

namespace tarvik {
namespace {

// Splits a line into words; "double quoted" words may hold blanks, and \" and \\ stand
// for themselves inside them. A '#' outside quotes starts a comment.
bool SplitWords(const std::string& line, std::vector<std::string>& words) {
  words.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      std::string w;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        // A backslash before any other character is kept as it is: a\"b gives a"b, while a\b stays
        // a\b.
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
          w.push_back(line[i + 1]);
          i += 2;
        } else if (line[i] == '"') {
          closed = true;
          ++i;
          break;
        } else {
          w.push_back(line[i++]);
        }
      }
      if (!closed) return false;
      // Pushed even when empty, so that "" counts as a value.
      words.push_back(w);
    } else {
      // Only a blank ends a bare word, so a#b is one word, whereas a word that begins with '#' is
      // dropped as a comment.
      std::string w;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') w.push_back(line[i++]);
      words.push_back(w);
    }
  }
  return true;
}

// The whole word must be a decimal number: "-12" passes, "12px" fails because strtol stops at the
// 'p'. v is left alone on failure.
bool ToInt(const std::string& s, int& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  const long n = std::strtol(s.c_str(), &end, 10);
  if (*end) return false;
  v = static_cast<int>(n);
  return true;
}

// Takes exactly six characters, so "FF8000" gives 0xFF8000. A word of the right length with a bad
// digit fails too, but v has been overwritten by then.
bool ToColour(const std::string& s, unsigned& v) {
  if (s.size() != 6) return false;
  char* end = nullptr;
  v = static_cast<unsigned>(std::strtoul(s.c_str(), &end, 16));
  return *end == 0;
}

bool ToBool(const std::string& s, bool& v) {
  // The comma operator stores the value and then yields true, so "no" also reports success.
  if (s == "yes") return v = true, true;
  if (s == "no") return v = false, true;
  return false;
}

const struct {
  const char* word;
  ControlKind kind;
} kKinds[] = {{"edit", ControlKind::Edit},       {"label", ControlKind::Label},
              {"hint", ControlKind::TransparentLabel}, {"picture", ControlKind::Picture},
              {"slider", ControlKind::Slider},   {"timer", ControlKind::Timer},
              {"listview", ControlKind::ListView}};

bool ToKind(const std::string& s, ControlKind& k) {
  for (const auto& e : kKinds)
    if (s == e.word) return k = e.kind, true;
  return false;
}

std::string KindWord(ControlKind k) {
  for (const auto& e : kKinds)
    if (e.kind == k) return e.word;
  return std::string();
}

constexpr unsigned KindBit(ControlKind k) { return 1u << static_cast<unsigned>(k); }
// Every kind but the timer has a window of its own, which the mouse can press.
constexpr unsigned kWindowedKinds = KindBit(ControlKind::Edit) | KindBit(ControlKind::Label) |
                                    KindBit(ControlKind::TransparentLabel) | KindBit(ControlKind::Picture) |
                                    KindBit(ControlKind::Slider) | KindBit(ControlKind::ListView);

// Every event by its word, and what raises it: the window itself, or controls of these
// kinds.
const struct {
  const char* word;
  Event event;
  bool byWindow;
  unsigned kinds;
} kEvents[] = {
    {"created", Event::Created, true, 0},
    {"moved", Event::Moved, true, 0},
    {"resized", Event::Resized, true, 0},
    {"changed", Event::Changed, false, KindBit(ControlKind::Edit) | KindBit(ControlKind::Slider)},
    {"lbuttondown", Event::LButtonDown, false, kWindowedKinds},
    {"lbuttonup", Event::LButtonUp, false, kWindowedKinds},
    {"clicked", Event::Clicked, false, KindBit(ControlKind::ListView)},
    {"rightclicked", Event::RightClicked, false, KindBit(ControlKind::ListView)},
    {"tick", Event::Tick, false, KindBit(ControlKind::Timer)},
};

class Parser {
 public:
  Parser(WindowDescription& out, std::string& error) : out_(out), error_(error) {}

  // Needs at least one word. Menu words are tested before the current control, so they mean the
  // same wherever they stand; other words go to the control last started, or to the window when
  // there is none.
  bool Line(int number, const std::vector<std::string>& w) {
    line_ = number;
    const std::string& key = w[0];
    if (key == "window") return Need(w, 2) && (out_.name = w[1], true);
    if (key == "menu") return StartMenu(w);
    if (key == "submenu" || key == "item" || key == "separator" || key == "end") return MenuLine(w);
    if (key == "control") return StartControl(w);
    if (control_ >= 0) return ControlLine(w);
    return WindowLine(w);
  }

  bool Finish() {
    // line_ still holds the last line that had words, so that is the line the message names.
    if (!menuStack_.empty()) return Fail("menu without end");
    if (out_.name.empty()) return Fail("no window line");
    return true;
  }

 private:
  bool Fail(const std::string& what) {
    std::ostringstream s;
    s << "line " << line_ << ": " << what;
    error_ = s.str();
    return false;
  }
  // n counts the keyword as well: Need(w, 3) asks for two values.
  bool Need(const std::vector<std::string>& w, std::size_t n) {
    return w.size() == n ? true : Fail("'" + w[0] + "' takes " + std::to_string(n - 1) + " value(s)");
  }

  bool WindowLine(const std::vector<std::string>& w) {
    const std::string& k = w[0];
    if (k == "caption") return Need(w, 2) && (out_.caption = Utf8ToGbk(w[1]), true);
    if (k == "size") return Need(w, 3) && ToInt(w[1], out_.width) && ToInt(w[2], out_.height);
    if (k == "position") return Need(w, 3) && ToInt(w[1], out_.left) && ToInt(w[2], out_.top);
    if (k == "border") {
      if (!Need(w, 2)) return false;
      if (w[1] == "fixed") out_.border = BorderKind::Fixed;
      else if (w[1] == "sizable") out_.border = BorderKind::Sizable;
      else if (w[1] == "none") out_.border = BorderKind::None;
      else return Fail("unknown border");
      return true;
    }
    if (k == "buttons") {
      out_.closeButton = out_.minimizeButton = out_.maximizeButton = false;
      for (std::size_t i = 1; i < w.size(); ++i) {
        if (w[i] == "close") out_.closeButton = true;
        else if (w[i] == "minimize") out_.minimizeButton = true;
        else if (w[i] == "maximize") out_.maximizeButton = true;
        else return Fail("unknown button");
      }
      return true;
    }
    if (k == "taskbar") return Need(w, 2) && ToBool(w[1], out_.taskbar);
    if (k == "topmost") return Need(w, 2) && ToBool(w[1], out_.topmost);
    if (k == "visible") return Need(w, 2) && ToBool(w[1], out_.visible);
    if (k == "background") return Need(w, 2) && ToColour(w[1], out_.backColor);
    if (k == "icon") return Need(w, 2) && (out_.icon = w[1], true);
    if (k == "on") return Bind(w, out_.events, nullptr);
    return Fail("unknown window property '" + k + "'");
  }

  bool StartControl(const std::vector<std::string>& w) {
    if (!menuStack_.empty()) return Fail("control inside a menu");
    // Three words leave the rectangle at zero; seven give it in full.
    if (w.size() != 3 && w.size() != 7) return Fail("control NAME KIND [LEFT TOP WIDTH HEIGHT]");
    ControlDescription c;
    c.name = Utf8ToGbk(w[1]);
    if (!ToKind(w[2], c.kind)) return Fail("unknown control kind '" + w[2] + "'");
    if (w.size() == 7 && !(ToInt(w[3], c.left) && ToInt(w[4], c.top) && ToInt(w[5], c.width) &&
                           ToInt(w[6], c.height)))
      return Fail("bad rectangle");
    if (c.kind == ControlKind::Timer) c.visible = false;
    out_.controls.push_back(c);
    // An index, not a pointer, because a later push_back may move the controls.
    control_ = static_cast<int>(out_.controls.size()) - 1;
    return true;
  }

  bool ControlLine(const std::vector<std::string>& w) {
    ControlDescription& c = out_.controls[static_cast<std::size_t>(control_)];
    const std::string& k = w[0];
    if (k == "flags") {
      c.visible = false;
      for (std::size_t i = 1; i < w.size(); ++i) {
        if (w[i] == "visible") c.visible = true;
        else if (w[i] == "tabstop") c.tabStop = true;
        else if (w[i] == "digits") c.digitsOnly = true;
        else if (w[i] == "noborder") c.border = false;
        else if (w[i] == "plainscroll") c.flatScrollBars = false;
        else return Fail("unknown flag '" + w[i] + "'");
      }
      return true;
    }
    if (k == "text") return Need(w, 2) && (c.text = Utf8ToGbk(w[1]), true);
    if (k == "color") return Need(w, 2) && ToColour(w[1], c.textColor);
    if (k == "background") return Need(w, 2) && ToColour(w[1], c.backColor);
    if (k == "picture") return Need(w, 2) && (c.picture = w[1], true);
    if (k == "pointer") return Need(w, 2) && (c.mousePointer = w[1], true);
    if (k == "fit") {
      if (!Need(w, 2)) return false;
      if (w[1] == "centred") c.fit = PictureFit::Centred;
      else if (w[1] == "topleft") c.fit = PictureFit::TopLeft;
      else return Fail("unknown fit");
      return true;
    }
    if (k == "font")
      return Need(w, 4) && ToInt(w[1], c.fontHeight) && ToInt(w[2], c.fontWeight) &&
             ToInt(w[3], c.fontCharset);
    if (k == "interval") return Need(w, 2) && ToInt(w[1], c.interval);
    if (k == "range") return Need(w, 3) && ToInt(w[1], c.minimum) && ToInt(w[2], c.maximum);
    if (k == "value") return Need(w, 2) && ToInt(w[1], c.position);
    if (k == "steps") return Need(w, 3) && ToInt(w[1], c.lineStep) && ToInt(w[2], c.pageStep);
    if (k == "ticks") return Need(w, 2) && ToInt(w[1], c.tickEvery) && c.tickEvery > 0;
    if (k == "column") {
      ColumnDescription col;
      if (!Need(w, 3) || !ToInt(w[2], col.width)) return Fail("column TITLE WIDTH");
      col.title = Utf8ToGbk(w[1]);
      c.columns.push_back(col);
      return true;
    }
    if (k == "on") return Bind(w, c.events, &c.kind);
    return Fail("unknown control property '" + k + "'");
  }

  // "on WORD HANDLER" of the window (no kind) or of a control of that kind. A handler
  // bound to an event that is never raised, a misspelt one among them, would never run.
  bool Bind(const std::vector<std::string>& w, EventBindings& events, const ControlKind* kind) {
    if (!Need(w, 3)) return false;
    for (const auto& e : kEvents) {
      if (w[1] != e.word) continue;
      if (kind ? (e.kinds & KindBit(*kind)) == 0 : !e.byWindow) break;
      events[e.event] = w[2];
      return true;
    }
    const std::string raiser = kind ? "a control of kind '" + KindWord(*kind) + "'" : std::string("the window");
    return Fail(raiser + " raises no event '" + w[1] + "'");
  }

  bool StartMenu(const std::vector<std::string>& w) {
    if (!menuStack_.empty()) return Fail("menu inside a menu");
    if (!Need(w, 2)) return false;
    // Property lines after the menu belong to the window again, until another control starts.
    control_ = -1;
    out_.menus.push_back(MenuDescription{Utf8ToGbk(w[1]), {}});
    // The pointer stays good because no menu can be added to out_.menus while this one is open.
    menuStack_.push_back(&out_.menus.back().items);
    return true;
  }

  bool MenuLine(const std::vector<std::string>& w) {
    if (menuStack_.empty()) return Fail("'" + w[0] + "' outside a menu");
    if (w[0] == "end") {
      // Closes the innermost list only, so a submenu and its menu each need their own "end".
      menuStack_.pop_back();
      return Need(w, 1);
    }
    MenuItemDescription item;
    if (w[0] == "separator") {
      item.isSeparator = true;
      menuStack_.back()->push_back(item);
      return Need(w, 1);
    }
    if (w[0] == "submenu") {
      if (!Need(w, 2)) return false;
      item.caption = Utf8ToGbk(w[1]);
      item.isSubmenu = true;
      menuStack_.back()->push_back(item);
      // The new head is the last element of its parent list, which cannot grow until this level is
      // popped, so the pointer to its children holds. For menu, submenu, item, end, end the stack
      // depth runs 1, 2, 2, 1, 0.
      menuStack_.push_back(&menuStack_.back()->back().children);
      return true;
    }
    if (!Need(w, 3)) return false;
    item.caption = Utf8ToGbk(w[1]);
    item.handler = w[2];
    menuStack_.back()->push_back(item);
    return true;
  }

  WindowDescription& out_;
  std::string& error_;
  int line_ = 0;
  int control_ = -1;  // the control whose lines are being read
  // The item lists still open, outermost first; new items go to the last. Empty outside a menu.
  std::vector<std::vector<MenuItemDescription>*> menuStack_;
};

}  // namespace

Text Utf8ToGbk(const std::string& utf8) {
  // Goes through UTF-16, the form both Windows conversions share. Empty input, or a refused
  // conversion, gives an empty text.
  const std::wstring wide = CodePageToWide(utf8, CP_UTF8);
  return WideToCodePage(wide.data(), wide.size(), 936);
}

bool ParseWindowDescription(const std::string& utf8, WindowDescription& out, std::string& error) {
  // Starts from the defaults, so nothing of an earlier description survives. After a failure the
  // record holds whatever was read up to that point.
  out = WindowDescription{};
  Parser parser(out, error);
  std::istringstream in(utf8);
  std::string line;
  std::vector<std::string> words;
  int number = 0;
  while (std::getline(in, line)) {
    // Counted before blank and comment lines are skipped, so messages match the line numbers of
    // the text.
    ++number;
    // A UTF-8 byte order mark would otherwise stick to the first keyword and make it unknown.
    if (number == 1 && line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    if (!SplitWords(line, words)) {
      error = "line " + std::to_string(number) + ": unclosed quote";
      return false;
    }
    // Line reads the first word unchecked, so lines without words must stop here.
    if (words.empty()) continue;
    if (!parser.Line(number, words)) {
      if (error.empty()) error = "line " + std::to_string(number) + ": bad value";
      return false;
    }
  }
  return parser.Finish();
}

}  // namespace tarvik
