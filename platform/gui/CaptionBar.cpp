#include "platform/gui/CaptionBar.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QWindow>
#include <algorithm>

namespace kelvaro::platform {

namespace {

constexpr int kButtonSide = 22;
constexpr int kMargin = 4;
constexpr int kIconSide = 22;

QToolButton* MakeButton(QWidget& bar, const char* name, QStyle::StandardPixmap picture,
                        const QString& toolTip) {
  auto* button = new QToolButton(&bar);
  button->setObjectName(QLatin1String(name));
  button->setIcon(bar.style()->standardIcon(picture, nullptr, &bar));
  button->setToolTip(toolTip);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setFixedSize(kButtonSide, kButtonSide);
  return button;
}

}  // namespace

bool DrawsOwnCaption() {
  return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

CaptionBar::CaptionBar(QWidget& window, bool minimizeBox) : QWidget(&window), window_(window) {
  setObjectName(QStringLiteral("caption"));
  setAttribute(Qt::WA_StyledBackground, false);
  if (minimizeBox) {
    auto* minimize = MakeButton(*this, "captionMinimize", QStyle::SP_TitleBarMinButton,
                                QStringLiteral("最小化"));
    QObject::connect(minimize, &QToolButton::clicked, &window_, [this] {
      window_.setWindowState(window_.windowState() | Qt::WindowMinimized);
    });
    minimize_ = minimize;
  }
  auto* close =
      MakeButton(*this, "captionClose", QStyle::SP_TitleBarCloseButton, QStringLiteral("关闭"));
  // Queued: closing may destroy the window, and with it this bar and the button being clicked.
  QObject::connect(
      close, &QToolButton::clicked, &window_, [this] { window_.close(); }, Qt::QueuedConnection);
  close_ = close;
  setGeometry(0, 0, window.width(), kHeight);
}

void CaptionBar::PlaceButtons() {
  const int top = (kHeight - kButtonSide) / 2;
  int right = width() - kMargin;
  for (QWidget* button : {close_, minimize_}) {
    if (button == nullptr) continue;
    right -= kButtonSide;
    button->move(right, top);
    right -= kMargin;
  }
}

void CaptionBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceButtons();
}

bool CaptionBar::event(QEvent* event) {
  // The bar follows the window's width, caption and activation.
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
    setGeometry(0, 0, window_.width(), kHeight);
  }
  return QWidget::event(event);
}

void CaptionBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& colours = palette();
  painter.fillRect(rect(), colours.color(QPalette::Button).darker(108));
  painter.setPen(colours.color(QPalette::Mid));
  painter.drawLine(0, height() - 1, width(), height() - 1);

  int left = kMargin;
  const QIcon icon = window_.windowIcon();
  if (!icon.isNull()) {
    icon.paint(&painter, QRect(left, (kHeight - kIconSide) / 2, kIconSide, kIconSide));
    left += kIconSide + kMargin;
  }
  int right = width() - kMargin;
  for (QWidget* button : {close_, minimize_}) {
    if (button != nullptr) right = button->x() - kMargin;
  }
  painter.setPen(colours.color(window_.isActiveWindow() ? QPalette::Active : QPalette::Inactive,
                               QPalette::WindowText));
  // Centred on the bar, kept clear of the icon and the buttons.
  const int span = std::min(width() / 2 - left, right - width() / 2);
  const QRect title(width() / 2 - span, 0, span * 2, kHeight);
  painter.drawText(
      title, Qt::AlignCenter | Qt::TextSingleLine,
      painter.fontMetrics().elidedText(window_.windowTitle(), Qt::ElideRight, title.width()));
}

void CaptionBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  if (QWindow* handle = window_.windowHandle()) handle->startSystemMove();
  event->accept();
}

}  // namespace kelvaro::platform
