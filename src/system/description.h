// Window descriptions as stored in res/*.win: the frame, the controls in stored
// (stacking) order, the pop-up menus, and the names of the handlers their events call.
// The files are UTF-8; every text is converted to GBK when the description is read.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "common/text.h"

namespace tarvik {

enum class ControlKind { Edit, Label, TransparentLabel, Picture, Slider, Timer, ListView };

enum class PictureFit { Centred, TopLeft };

// The events the runtime raises, each by a window or by controls of some kinds. A
// description binds one with "on WORD HANDLER" (the words stand in description.cpp); a
// menu item names its handler itself.
enum class Event { Created, Moved, Resized, Changed, LButtonDown, LButtonUp, Clicked, RightClicked, Tick };

// The handler name bound to each event.
using EventBindings = std::map<Event, Text>;

struct ColumnDescription {
  Text title;
  int width = 0;
};

struct ControlDescription {
  Text name;
  ControlKind kind = ControlKind::Label;
  int left = 0, top = 0, width = 0, height = 0;
  bool visible = true;
  bool tabStop = false;
  bool digitsOnly = false;     // edit: typed characters other than '-' and 0-9 refused
  bool flatScrollBars = true;  // list view: "plainscroll" gives the ordinary ones
  Text text;                   // edit, labels: initial text
  unsigned textColor = 0x000000;        // RGB as written, 0xRRGGBB
  unsigned backColor = 0xFFFFFF;
  bool border = true;
  Text picture;                // resource name of the stored picture, empty for none
  Text mousePointer;           // resource name of the stored mouse pointer
  PictureFit fit = PictureFit::Centred;
  int fontHeight = 0;          // 0: the default font
  int fontWeight = 400;
  int fontCharset = -1;        // -1: default
  int interval = 0;            // timer
  int minimum = 0, maximum = 100, position = 0;  // slider
  int lineStep = 0, pageStep = 0;  // slider: 0 leaves the control's own step
  int tickEvery = 1;               // slider: a tick mark at every this many units
  std::vector<ColumnDescription> columns;        // list view
  EventBindings events;
};

struct MenuItemDescription {
  Text caption;
  Text handler;                                  // empty for a submenu head
  std::vector<MenuItemDescription> children;     // a submenu's items
  bool isSubmenu = false;
  bool isSeparator = false;
};

struct MenuDescription {
  Text caption;
  std::vector<MenuItemDescription> items;
};

enum class BorderKind { Fixed, Sizable, None };

struct WindowDescription {
  Text name;  // "MainWindow", ...
  Text caption;
  int width = 0, height = 0;  // outer size
  int left = 0, top = 0;      // stored position (the window opens centred)
  BorderKind border = BorderKind::Fixed;
  bool closeButton = true, minimizeButton = false, maximizeButton = false;
  bool taskbar = true;
  bool topmost = false;
  bool visible = true;
  unsigned backColor = 0xFFFFFF;
  Text icon;  // resource name
  std::vector<ControlDescription> controls;
  std::vector<MenuDescription> menus;
  EventBindings events;  // created, moved, resized
};

// Reads one description. On a syntax error, or an event that the window or the control's
// kind never raises, returns false and sets error to a message naming the line.
bool ParseWindowDescription(const std::string& utf8, WindowDescription& out, std::string& error);

// UTF-8 to GBK (code page 936).
Text Utf8ToGbk(const std::string& utf8);

}  // namespace tarvik
