#include "platform/gui/IconData.h"
#include "platform/gui/win32/Win32Gui.h"

namespace kelvaro::platform {

namespace {

// The image the directory selects for `preferredWidth`, created at its own size.
IconHandle TryMakeIcon(std::span<const std::uint8_t> data, int preferredWidth) {
  const auto directory = ReadIconDirectory(data);
  if (!directory || directory->empty()) return IconHandle();
  const IconDirectoryEntry& entry = (*directory)[SelectIconImage(*directory, preferredWidth)];
  // The image must lie inside the data; the system reads only the bytes it is given.
  if (entry.byteSize == 0 || entry.offset > data.size() ||
      entry.byteSize > data.size() - entry.offset) {
    return IconHandle();
  }
  // The system's own check that the image is a bitmap it understands; decoding with the layer's
  // reader as well keeps the two in agreement about what is readable.
  if (!DecodeIconImage(data, entry)) return IconHandle();
  auto* bits = const_cast<PBYTE>(data.data() + entry.offset);
  // Size 0 x 0 without LR_DEFAULTSIZE: the image's own size.
  return IconHandle(
      CreateIconFromResourceEx(bits, entry.byteSize, TRUE, 0x00030000, 0, 0, LR_DEFAULTCOLOR));
}

}  // namespace

IconHandle MakeIconHandle(std::span<const std::uint8_t> iconData, int preferredWidth) {
  IconHandle icon = TryMakeIcon(iconData, preferredWidth);
  if (!icon && preferredWidth != 32) icon = TryMakeIcon(iconData, 32);
  return icon;
}

}  // namespace kelvaro::platform
