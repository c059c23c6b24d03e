// Writes the program's icon: as .ico data (committed as app/AppIcon.ico), or as PNG files for the
// desktop's hicolor icon theme, each size painted from the same drawing.
//   kelvaro_icon_generator <output.ico>
//   kelvaro_icon_generator --hicolor <folder> <icon name>
//     writes <folder>/<n>x<n>/apps/<icon name>.png for each size of kHicolorSizes
#include <QDir>
#include <QString>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "tools/icon-generator/IconPainter.h"

namespace {

int WriteIco(const char* path) {
  const std::vector<std::uint8_t> ico = kelvaro::tools::EncodeIco(kelvaro::tools::PaintAppIcon());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the stream writes bytes as char.
  out.write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "icon-generator: cannot write %s\n", path);
    return 1;
  }
  std::printf("icon-generator: wrote %zu bytes to %s\n", ico.size(), path);
  return 0;
}

int WriteHicolor(const char* folder, const char* iconName) {
  for (int side : kelvaro::tools::kHicolorSizes) {
    const QString directory =
        QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(folder)).arg(side);
    const QString path =
        directory + QLatin1Char('/') + QString::fromLocal8Bit(iconName) + QStringLiteral(".png");
    if (!QDir().mkpath(directory) || !kelvaro::tools::PaintAppIcon(side).save(path, "PNG")) {
      std::fprintf(stderr, "icon-generator: cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) return WriteIco(argv[1]);
  if (argc == 4 && std::strcmp(argv[1], "--hicolor") == 0) return WriteHicolor(argv[2], argv[3]);
  std::fprintf(stderr, "usage: %s <output.ico>\n       %s --hicolor <folder> <icon name>\n",
               argv[0], argv[0]);
  return 2;
}
