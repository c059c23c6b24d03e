// The caption bar the layer draws itself where the window system leaves a window's frame to the
// program (Wayland without server-side decorations). The toolkit's own bar there always offers a
// maximize button, and maximizing a fixed-size window breaks the Wayland protocol (the compositor
// ends the program); this bar offers exactly the window's own caption-bar buttons.
//
// The bar spans the top of the window, kHeight pixels high: the window icon, the caption centred,
// then the minimize button (when the definition has a minimize box) and the close button. A left
// press elsewhere on the bar moves the window (the window system's move); a double click does
// nothing. Buttons bear the object names "captionMinimize" and "captionClose".
#pragma once

#include <QWidget>

namespace kelvaro::platform {

// True when windows get this layer's caption bar: on Wayland.
bool DrawsOwnCaption();

class CaptionBar final : public QWidget {
 public:
  static constexpr int kHeight = 30;

  CaptionBar(QWidget& window, bool minimizeBox);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void PlaceButtons();

  QWidget& window_;
  QWidget* minimize_ = nullptr;
  QWidget* close_ = nullptr;
};

}  // namespace kelvaro::platform
