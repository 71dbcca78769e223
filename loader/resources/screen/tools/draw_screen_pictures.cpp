// Draws the device's screen pictures as 1-bit PBM files (white = lit) into
// the folder given as argument. The PBM files are kept in the repository and
// may be edited by hand afterwards; this tool only gives them a start.
// Build: cmake --build <dir> --target draw_screen_pictures
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "loader/image/pictures/screen_graphics.h"

namespace {

// Every picture starts all black, the unlit state; only the white pixels drawn on it become lit.
QImage blank(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::black);
    return img;
}

void setupPainter(QPainter& p, qreal width = 1) {
    // Antialiasing is off so every drawn pixel is pure white, and the 1-bit conversion in writePbm
    // keeps exactly the pixels drawn.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::white, width));
    p.setBrush(Qt::NoBrush);
}

QFont smallFont(int px, bool bold = false) {
    QFont f;
    f.setFamilies({"Arial", "Liberation Sans"});
    f.setPixelSize(px);
    f.setBold(bold);
    // Glyphs drawn without antialiasing are already one-bit; Arial is asked for first, Liberation
    // Sans after it.
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// Pictures shown beside the large digits lie on their side like the digits:
// drawn upright, then turned a quarter turn clockwise.
QImage lyingOnSide(const QImage& upright) {
    // The turn swaps width and height: the 13 by 16 bell becomes 16 by 13.
    return upright.transformed(QTransform().rotate(90));
}

QImage label(const QString& word) {
    QImage img = blank(64, 32);
    QPainter p(&img);
    setupPainter(p);
    // A 1-pixel pen draws a rectangle one pixel wider and taller than its size, so 63 by 31
    // reaches the edges of the 64 by 32 picture.
    p.drawRoundedRect(QRect(0, 0, 63, 31), 6, 6);
    // The function names are set in the same face as the voices' names, as
    // large as fits between the frame's sides.
    int px = 12;
    QFont f = loader::image::ScreenFont(px);
    // The size steps down from 12 px while the word is wider than 61 px, but stops at 8 px even if
    // the word still does not fit.
    while (QFontMetrics(f).horizontalAdvance(word) > 61 && px > 8)
        f = loader::image::ScreenFont(--px);
    p.setFont(f);
    p.drawText(QRect(1, 1, 62, 30), Qt::AlignCenter, word);
    return img;
}

QImage bellUpright(int w, int h) {
    QImage img = blank(w, h);
    QPainter p(&img);
    setupPainter(p);
    p.setBrush(Qt::white);
    QPainterPath bell;
    bell.moveTo(6.5, 1);
    bell.cubicTo(2.5, 1, 2.5, 5, 2.5, 8);
    bell.lineTo(2.5, 11);
    bell.lineTo(0.5, 13);
    bell.lineTo(12.5, 13);
    bell.lineTo(10.5, 11);
    bell.lineTo(10.5, 8);
    bell.cubicTo(10.5, 5, 10.5, 1, 6.5, 1);
    p.drawPath(bell);
    p.drawEllipse(QRectF(5, 13.5, 3, 2));
    p.drawPoint(6, 0);
    return img;
}

QImage noRingUpright() {
    QImage img = bellUpright(13, 16);
    QPainter p(&img);
    setupPainter(p, 1);
    // A wide black stroke first cuts a dark gap through the filled bell, so the thin white slash
    // drawn over it stays visible.
    p.setPen(QPen(Qt::black, 3));
    p.drawLine(0, 15, 12, 0);
    p.setPen(QPen(Qt::white, 1));
    p.drawLine(0, 15, 12, 0);
    return img;
}

void hourglass(QPainter& p, QRect r) {
    const int l = r.left(), t = r.top(), rr = r.right(), b = r.bottom();
    // QRect's right() and bottom() are left + width - 1 and top + height - 1: for QRect(0, 0, 13,
    // 22) that is 12 and 21, putting the neck at cx 6, cy 10.
    const int cx = (l + rr) / 2, cy = (t + b) / 2;
    p.drawLine(l, t, rr, t);
    p.drawLine(l, b, rr, b);
    p.drawLine(l + 1, t + 1, cx - 1, cy);
    p.drawLine(rr - 1, t + 1, cx + 1, cy);
    p.drawLine(cx - 1, cy, l + 1, b - 1);
    p.drawLine(cx + 1, cy, rr - 1, b - 1);
    // sand: a little left on top, a heap below
    p.setBrush(Qt::white);
    QPolygon heap;
    // For that rect the heap's top is at 21 - (21 - 10) / 2 = 16, its base runs from x 3 to 9 on
    // row 20, and the falling stream reaches row 19.
    heap << QPoint(cx, b - (b - cy) / 2) << QPoint(l + 3, b - 1) << QPoint(rr - 3, b - 1);
    p.drawPolygon(heap);
    p.drawLine(cx, cy, cx, b - 2);
    // The brush is reset so shapes the caller draws afterwards are not filled.
    p.setBrush(Qt::NoBrush);
}

QImage timerUpright() {
    QImage img = blank(13, 22);
    QPainter p(&img);
    setupPainter(p);
    hourglass(p, QRect(0, 0, 13, 22));
    return img;
}

QImage stopwatchUpright() {
    QImage img = blank(15, 23);
    QPainter p(&img);
    setupPainter(p);
    p.drawRect(5, 0, 4, 1);
    p.drawLine(7, 2, 7, 4);
    p.drawLine(12, 4, 14, 6);
    p.drawEllipse(QRect(0, 6, 14, 16));
    p.drawLine(7, 14, 7, 9);
    p.drawLine(7, 14, 10, 17);
    return img;
}

QImage infinity() {
    QImage img = blank(35, 15);
    QPainter p(&img);
    setupPainter(p, 2);
    QPainterPath path;
    path.moveTo(17.5, 7.5);
    path.cubicTo(23, 0, 33, 1, 33, 7.5);
    path.cubicTo(33, 14, 23, 15, 17.5, 7.5);
    path.cubicTo(12, 0, 2, 1, 2, 7.5);
    path.cubicTo(2, 14, 12, 15, 17.5, 7.5);
    p.drawPath(path);
    return img;
}

QImage pauseWord() {
    QImage img = blank(35, 8);
    QPainter p(&img);
    setupPainter(p);
    QFont f = smallFont(10);
    p.setFont(f);
    QFontMetrics fm(f);
    const QString word = QStringLiteral("пауза");
    const int x = (35 - fm.horizontalAdvance(word)) / 2;
    // lower-case letters only: put the baseline on the bottom row
    p.drawText(x, 7, word);
    return img;
}

QImage logo() {
    QImage img = blank(64, 128);
    QPainter p(&img);
    setupPainter(p);
    p.drawRoundedRect(QRect(0, 0, 63, 127), 6, 6);
    p.drawRoundedRect(QRect(2, 2, 59, 123), 5, 5);
    // emblem: a loudspeaker sending out sound waves
    p.setBrush(Qt::white);
    QPolygon speaker;
    speaker << QPoint(12, 22) << QPoint(18, 22) << QPoint(27, 13) << QPoint(27, 43)
            << QPoint(18, 34) << QPoint(12, 34);
    p.drawPolygon(speaker);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 2));
    for (int i = 0; i < 3; ++i) {
        const int r = 8 + 7 * i;
        // Angles are in sixteenths of a degree: each wave spans from -50° to +50°, facing right,
        // with radii 8, 15 and 22 around the point (26, 28).
        p.drawArc(QRect(26 - r, 28 - r, 2 * r, 2 * r), -50 * 16, 100 * 16);
    }
    p.setPen(QPen(Qt::white, 1));
    p.drawLine(8, 54, 55, 54);
    QFont big = smallFont(13, true);
    p.setFont(big);
    p.drawText(QRect(2, 58, 60, 20), Qt::AlignHCenter | Qt::AlignVCenter, "ТАРВЕЛ");
    QFont small = smallFont(10);
    p.setFont(small);
    p.drawText(QRect(2, 80, 60, 12), Qt::AlignHCenter | Qt::AlignVCenter, "звуко-");
    p.drawText(QRect(2, 92, 60, 12), Qt::AlignHCenter | Qt::AlignVCenter, "имитатор");
    p.drawLine(8, 108, 55, 108);
    // Ticks every 6 px from x 12 to 48; (x / 6) % 3 cycles their lower end, so x 12 ends at 114,
    // 18 at 118 and 24 at 116.
    for (int x = 12; x <= 51; x += 6) p.drawLine(x, 113, x, 118 - (x / 6) % 3 * 2);
    return img;
}

QImage badPower() {
    QImage img = blank(48, 90);
    QPainter p(&img);
    setupPainter(p);
    p.fillRect(QRect(17, 4, 14, 6), Qt::white);
    p.setPen(QPen(Qt::white, 3));
    p.drawRect(QRect(7, 11, 33, 74));
    p.setPen(QPen(Qt::white, 1));
    p.fillRect(QRect(12, 74, 24, 7), Qt::white);
    // the large cross, with a dark edge where it crosses the battery
    p.setPen(QPen(Qt::black, 9));
    p.drawLine(2, 14, 45, 84);
    p.drawLine(45, 14, 2, 84);
    p.setPen(QPen(Qt::white, 5));
    p.drawLine(2, 14, 45, 84);
    p.drawLine(45, 14, 2, 84);
    return img;
}

QImage timerEndWork() {
    QImage upright = blank(43, 37);
    QPainter p(&upright);
    setupPainter(p);
    hourglass(p, QRect(12, 8, 19, 22));
    // rays around the glass
    const QPoint c(21, 18);
    for (int i = 0; i < 12; ++i) {
        // Twelve rays, one every 30°; the vertical part is scaled by 0.85, so the rays lie on an
        // ellipse, running from 14 to 19 px out from (21, 18).
        const double a = i * 3.14159265 / 6;
        const QPointF d(std::cos(a), std::sin(a) * 0.85);
        p.drawLine((c + d * 14).toPoint(), (c + d * 19).toPoint());
    }
    // Painting is ended before the image is turned, so the copy made by lyingOnSide holds every
    // stroke.
    p.end();
    return lyingOnSide(upright);
}

QImage ruledLabel(bool framed) {
    QImage img = blank(64, 32);
    auto lit = [&](int x, int y) { img.setPixel(x, y, qRgb(255, 255, 255)); };
    if (!framed) {
        // The top row uses odd x and the bottom row even x, so the two rows of dots are one pixel
        // out of step.
        for (int x = 1; x < 64; x += 2) lit(x, 0);
        for (int x = 0; x < 64; x += 2) lit(x, 31);
        return img;
    }
    for (int x = 4; x < 64; ++x) lit(x, 0);
    // Only the top-left corner is cut: a diagonal through (3, 1), (2, 2) and (1, 3) joins the top
    // edge, which starts at x 4, to the left side, which starts at y 4.
    for (int y = 1; y <= 3; ++y) {
        lit(4 - y, y);
        lit(63, y);
    }
    for (int y = 4; y <= 30; ++y) {
        lit(0, y);
        lit(63, y);
    }
    for (int x = 0; x < 64; ++x) lit(x, 31);
    return img;
}

bool writePbm(const QImage& img, const QString& path) {
    // ThresholdDither maps each pixel to black or white by brightness alone, with no dither
    // pattern added.
    QImage mono = img.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    // PBM stores 1 for black; QImage's PBM writer handles the colour table.
    return mono.save(path, "PBM");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_screen_pictures OUTDIR\n");
        return 2;
    }
    // Unless a platform is already set, Qt runs offscreen so the tool needs no display; this has
    // to happen before the QGuiApplication, which font and text drawing need, is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // Each name is both the picture's resource name and its file name, NAME.pbm in the folder
    // given.
    const std::pair<const char*, std::function<QImage()>> pictures[] = {
        {"LABEL0", [] { return ruledLabel(false); }},
        {"LABEL1", [] { return ruledLabel(true); }},
        {"LIGHTLABEL", [] { return label("Фонарь"); }},
        {"CLOCKLABEL", [] { return label("Часы"); }},
        {"ALARMLABEL", [] { return label("Будильник"); }},
        {"STOPWATCHLABEL", [] { return label("Секундомер"); }},
        {"TIMERLABEL", [] { return label("Таймер"); }},
        {"RING", [] { return lyingOnSide(bellUpright(13, 16)); }},
        {"NORING", [] { return lyingOnSide(noRingUpright()); }},
        {"TIMER", [] { return lyingOnSide(timerUpright()); }},
        {"STOPWATCH", [] { return lyingOnSide(stopwatchUpright()); }},
        {"INFINITY", infinity},
        {"PAUSE", pauseWord},
        {"LOGO", logo},
        {"BADPOWER", badPower},
        {"TIMERENDWORK", timerEndWork},
    };
    int failed = 0;
    for (const auto& [name, draw] : pictures) {
        const QString path = dir + "/" + QString::fromLatin1(name) + ".pbm";
        // A file that cannot be written is reported and the rest are still drawn; any failure
        // makes the exit status 1.
        if (!writePbm(draw(), path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
