// Internal to the Windows GUI layer: the Windows headers, the record behind each Window, and the
// helpers the layer's files share.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/gui/Window.h"
#include "platform/gui/WindowDefinition.h"
#include "platform/gui/WindowInternals.h"
#include "text/Text.h"

// First: the Windows headers below need its settings.
#include "text/win32/Win32Headers.h"

// After windows.h, which it needs.
#include <shellapi.h>

namespace kelvaro::platform {

// The message the tray icon's mouse notifications arrive with.
inline constexpr UINT kTrayCallbackMessage = WM_APP + 1;
// The tray icon's identifier within its window (a window holds at most one).
inline constexpr UINT kTrayIconId = 1;

// Owns one icon handle; destroys it when replaced or destroyed. Movable, not copyable.
class IconHandle {
 public:
  IconHandle() = default;
  explicit IconHandle(HICON icon) : icon_(icon) {}
  IconHandle(IconHandle&& other) noexcept : icon_(other.release()) {}
  IconHandle& operator=(IconHandle&& other) noexcept;
  IconHandle(const IconHandle&) = delete;
  IconHandle& operator=(const IconHandle&) = delete;
  ~IconHandle() { reset(); }

  HICON get() const { return icon_; }
  explicit operator bool() const { return icon_ != nullptr; }
  HICON release();
  void reset();

 private:
  HICON icon_ = nullptr;
};

// Owns one GDI object (a font or a brush). Movable, not copyable.
class GdiObject {
 public:
  GdiObject() = default;
  explicit GdiObject(HGDIOBJ object) : object_(object) {}
  GdiObject(GdiObject&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
  GdiObject& operator=(GdiObject&&) = delete;
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  ~GdiObject() {
    if (object_ != nullptr) DeleteObject(object_);
  }
  HGDIOBJ get() const { return object_; }

 private:
  HGDIOBJ object_ = nullptr;
};

// The icon made from .ico data (IconData.h's selection rule: the chosen image at its own size,
// then a second try preferring a 32-pixel image); an empty handle when none can be made.
IconHandle MakeIconHandle(std::span<const std::uint8_t> iconData, int preferredWidth);

// A Text (code page 936) as a zero-terminated wide string, and back.
std::wstring ToWide(const Text& text);
Text FromWide(std::wstring_view wide);

// The record behind a Window: the window handle, the definition, the controls and the tray icon.
// It is made by LoadWindow and deleted when its window handle is destroyed (WM_NCDESTROY).
class WindowWidget {
 public:
  struct Control {
    const ControlDefinition* definition = nullptr;
    HWND handle = nullptr;
    Text text;               // the text as last set (labels and buttons)
    HBRUSH brush = nullptr;  // the background's brush (held by the window) when one is set
  };

  struct TrayRecord {
    bool installed = false;
    Text tooltip;
    IconHandle icon;
    int iconWidth = 0;
    int iconHeight = 0;
  };

  // Creates the window (invisible) and its controls; nullptr when the window cannot be created.
  static WindowWidget* Create(const WindowDefinition& definition, HWND owner);
  // The record of a window handle made by Create; nullptr for any other handle.
  static WindowWidget* FromHandle(HWND handle);
  static const std::vector<WindowWidget*>& Live();
  // True while `widget` is a record that still exists.
  static bool IsLive(const WindowWidget* widget);

  WindowWidget(const WindowWidget&) = delete;
  WindowWidget& operator=(const WindowWidget&) = delete;

  HWND handle() const { return handle_; }
  Window& window() { return window_; }
  const WindowDefinition& definition() const { return definition_; }
  Control* FindControl(std::string_view name);
  const Control* FindControl(std::string_view name) const;
  TrayRecord& tray() { return tray_; }
  const TrayRecord& tray() const { return tray_; }
  void SetIcons(IconHandle large, IconHandle small);

  // Adds, modifies or removes the tray icon as the record says (Tray.cpp).
  bool NotifyTray(DWORD message);
  // Closes as the close box does: hidden now, destroyed once no handler of the layer is running.
  void Close();

 private:
  explicit WindowWidget(const WindowDefinition& definition);
  ~WindowWidget();
  static LRESULT CALLBACK Procedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  HBRUSH ControlColours(HWND control, HDC dc);

  WindowDefinition definition_;
  Window window_;
  HWND handle_ = nullptr;
  std::vector<Control> controls_;
  std::vector<GdiObject> fonts_;
  std::vector<GdiObject> brushes_;
  IconHandle largeIcon_;
  IconHandle smallIcon_;
  TrayRecord tray_;
};

// Runs a handler of the layer. A window closed while any such handler runs is only hidden; it is
// destroyed when the outermost one returns, so that no handler loses its Window underneath it.
void RunHandler(const WindowHandler& handler, WindowWidget& widget);
void RunTrayHandler(const TrayHandler& handler, WindowWidget& widget, int action);

// Dispatches one message taken off the thread's queue, with the windows' keyboard handling (Esc
// and Enter do nothing; Tab moves between the controls).
void DispatchOne(MSG& message);

}  // namespace kelvaro::platform
