// Draws the brand mark into host/icons: the bundle icons and the raw 32 x 32 RGBA window icon.
// Run by hand when the mark changes: zev-draw-icons <host/icons>
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <cstdio>
#include <vector>

namespace {

// A rounded tile with a "Z" cut from two bars and a diagonal. `opaque` fills the corners too,
// since the window icon must have no transparent pixel.
QImage draw_mark(int size, bool opaque) {
    QImage image(size, size, QImage::Format_RGBA8888);
    // A new QImage holds uninitialised pixels, so the fill is needed in both cases. The dark
    // colour remains visible only outside the tile's rounded corners.
    image.fill(opaque ? QColor(0x12, 0x14, 0x1c) : QColor(0, 0, 0, 0));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QLinearGradient gradient(0, 0, s, s);
    gradient.setColorAt(0, QColor(0x4f, 0x7c, 0xff));
    gradient.setColorAt(1, QColor(0x8a, 0x3f, 0xfc));
    // Without this the default pen would outline both the tile and the letter.
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(0, 0, s, s), s * 0.22, s * 0.22);

    // All lengths scale with the size. At 32 pixels m is 8 and bar is 4.16: the outline runs along
    // the top bar to (24, 12.16), down the diagonal to (13.41, 19.84), around the bottom bar, and
    // back up from (8, 19.84) to (18.59, 12.16). The factor 1.3 sets the width of the diagonal.
    QPainterPath z;
    const qreal m = s * 0.25;
    const qreal bar = s * 0.13;
    z.moveTo(m, m);
    z.lineTo(s - m, m);
    z.lineTo(s - m, m + bar);
    z.lineTo(m + bar * 1.3, s - m - bar);
    z.lineTo(s - m, s - m - bar);
    z.lineTo(s - m, s - m);
    z.lineTo(m, s - m);
    z.lineTo(m, s - m - bar);
    z.lineTo(s - m - bar * 1.3, m + bar);
    z.lineTo(m, m + bar);
    z.closeSubpath();
    painter.setBrush(QColor(0xff, 0xff, 0xff));
    painter.drawPath(z);
    painter.end();
    return image;
}

QByteArray png(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool write(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    // Comparing the count with the full size also catches a short write, not just an error result
    // of -1.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

void append_be32(QByteArray &out, quint32 value) {
    char raw[4];
    qToBigEndian(value, raw);
    out.append(raw, 4);
}

// Lowest byte first: value 32 in 2 bytes gives 20 00. `bytes` must not exceed 4, as the shift
// would pass the width of a quint32.
void append_le(QByteArray &out, quint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.append(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

// Apple icon image: PNG-bearing entries ic07 (128), ic08 (256), ic09 (512).
QByteArray icns() {
    QByteArray entries;
    const std::pair<const char *, int> types[] = {{"ic07", 128}, {"ic08", 256}, {"ic09", 512}};
    for (const auto &[type, size] : types) {
        const auto data = png(draw_mark(size, false));
        entries.append(type, 4);
        // The length counts the entry's own 8-byte header (type and length), so a 1000-byte PNG is
        // stored as 1008. The file header below follows the same rule.
        append_be32(entries, static_cast<quint32>(data.size() + 8));
        entries.append(data);
    }
    QByteArray out("icns");
    append_be32(out, static_cast<quint32>(entries.size() + 8));
    out.append(entries);
    return out;
}

// Windows icon with PNG entries (16, 32, 48, 256).
QByteArray ico() {
    const int sizes[] = {16, 32, 48, 256};
    std::vector<QByteArray> images;
    for (const int size : sizes) {
        images.push_back(png(draw_mark(size, false)));
    }
    QByteArray out;
    // The 6-byte header: a reserved zero, type 1 for an icon, then the number of images.
    append_le(out, 0, 2);
    append_le(out, 1, 2);
    append_le(out, static_cast<quint32>(images.size()), 2);
    // Image data starts after the header and one 16-byte directory entry per image: 6 + 16 * 4 =
    // 70. If the first PNG has 500 bytes, the second begins at 570.
    quint32 offset = 6 + 16 * static_cast<quint32>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const auto size = sizes[i];
        // Width and height have one byte each, so 256 doesn't fit and the format writes it as 0.
        append_le(out, size >= 256 ? 0 : static_cast<quint32>(size), 1);
        append_le(out, size >= 256 ? 0 : static_cast<quint32>(size), 1);
        // No palette colours, a reserved byte, one colour plane and 32 bits per pixel.
        append_le(out, 0, 1);
        append_le(out, 0, 1);
        append_le(out, 1, 2);
        append_le(out, 32, 2);
        append_le(out, static_cast<quint32>(images[i].size()), 4);
        append_le(out, offset, 4);
        offset += static_cast<quint32>(images[i].size());
    }
    // Must keep the order of the directory loop, since the offsets were summed in it.
    for (const auto &image : images) {
        out.append(image);
    }
    return out;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <icons folder>\n", argv[0]);
        return 2;
    }
    // The folder has to exist already, because QFile doesn't create directories.
    const QString dir = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    const auto window_icon = draw_mark(32, true);
    // A row is 32 * 4 = 128 bytes, already a multiple of the 4 bytes QImage aligns rows to, so
    // there is no padding and the pixels can be copied as one 4096-byte block.
    const QByteArray raw(reinterpret_cast<const char *>(window_icon.constBits()), 32 * 32 * 4);
    // The chain stops at the first failed write; files written before it stay in place. The "@2x"
    // file is drawn at 256 pixels, twice its nominal size.
    const bool ok = write(dir + QStringLiteral("32x32.png"), png(draw_mark(32, false))) &&
                    write(dir + QStringLiteral("128x128.png"), png(draw_mark(128, false))) &&
                    write(dir + QStringLiteral("128x128@2x.png"), png(draw_mark(256, false))) &&
                    write(dir + QStringLiteral("icon.icns"), icns()) &&
                    write(dir + QStringLiteral("icon.ico"), ico()) &&
                    write(dir + QStringLiteral("window-icon.rgba"), raw);
    return ok ? 0 : 1;
}
