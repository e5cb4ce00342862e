// Loading a picture file into a Bitmap.
// TEMPORARY: reads through QImageReader until the strict BMP decoder lands.
#include <QImage>
#include <QImageReader>

#include "bitmap.h"

namespace pictone {

bool Bitmap::LoadFromFile(const std::string& path) {
    Clear();
    QImageReader reader(QString::fromStdString(path));
    QImage image;
    if (!reader.read(&image)) {
        return false;
    }
    // The loop below reads each pixel as a 32-bit QRgb, which holds only after this conversion.
    image = image.convertToFormat(QImage::Format_RGB32);
    std::vector<Colour> pixels(static_cast<std::size_t>(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y) {
        // Rows are fetched one by one, so the copy does not depend on how QImage spaces them in
        // memory.
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            // Red goes into the lowest byte: a QRgb of 0xFF102030 becomes 0x302010.
            pixels[static_cast<std::size_t>(y) * image.width() + x] =
                static_cast<Colour>(qRed(p)) | (static_cast<Colour>(qGreen(p)) << 8) |
                (static_cast<Colour>(qBlue(p)) << 16);
        }
    }
    Assign(image.width(), image.height(), pixels);
    return true;
}

}  // namespace pictone
