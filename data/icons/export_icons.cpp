// SPDX-License-Identifier: MIT
// Writes Lumeto's icons into a hicolor theme tree at build time, from the same drawing data and
// renderer the tray and the windows use:
//   <out>/hicolor/<n>x<n>/apps/org.lumeto.Lumeto.png   for each size of kPixelSizes
//   <out>/hicolor/scalable/apps/org.lumeto.Lumeto.svg
//   <out>/hicolor/symbolic/apps/org.lumeto.Lumeto-symbolic.svg
// Usage: lumeto_export_icons <out>. Exits 1 when a file cannot be written.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <array>
#include <cstdio>
#include <string>

#include "ui/menubar/icon_svg.h"
#include "ui/qt/app_icon_renderer.h"

namespace {

constexpr std::array kPixelSizes{16, 24, 32, 48, 64, 128, 256};
const QString kIconName = QStringLiteral("org.lumeto.Lumeto");

bool makeFolderFor(const QString& file) {
    return QDir().mkpath(QFileInfo(file).path());
}

bool writeText(const QString& file, const std::string& text) {
    QFile out(file);
    if (!makeFolderFor(file) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    const auto size = static_cast<qint64>(text.size());
    return out.write(text.data(), size) == size;
}

bool writePng(const QString& file, int pixels) {
    const QImage image = lumeto::ui::renderApplicationIcon(pixels);
    return !image.isNull() && makeFolderFor(file) && image.save(file, "PNG");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: lumeto_export_icons <output folder>\n", stderr);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/hicolor/");
    bool written = true;
    for (const int pixels : kPixelSizes) {
        const QString size = QString::number(pixels);
        written =
            writePng(root + size + 'x' + size + "/apps/" + kIconName + ".png", pixels) && written;
    }
    written =
        writeText(root + "scalable/apps/" + kIconName + ".svg", lumeto::ui::applicationIconSvg()) &&
        written;
    written = writeText(root + "symbolic/apps/" + kIconName + "-symbolic.svg",
                        lumeto::ui::symbolicIconSvg()) &&
              written;
    if (!written) {
        std::fprintf(stderr, "lumeto_export_icons: cannot write the icons under %s\n", argv[1]);
        return 1;
    }
    return 0;
}
