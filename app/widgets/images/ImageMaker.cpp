// Draws the named images of the programs as PNG files at build time:
//     omvo_image_maker OUTPUT_FOLDER NAME...
// Every name must be one this tool knows; an unknown name fails the build, so the list in
// CMake and the drawings here cannot drift apart. Shapes only (no text), so that no font is
// needed while building.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QString>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace {

// The ink colours are for glyphs: kInk on coloured faces, kDimInk on disabled buttons and the
// missing-device picture.
const QColor kInk(0xf2, 0xf4, 0xf7);
const QColor kDimInk(0x9a, 0xa0, 0xa8);
const QColor kBlue(0x2f, 0x7d, 0xd1);
const QColor kRed(0xe0, 0x3a, 0x3a);
const QColor kGreen(0x3c, 0xb3, 0x71);
const QColor kGrey(0x5c, 0x63, 0x6e);

using Glyph = std::function<void(QPainter &, const QColor &)>;

QImage canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so without this fill the pixels around the shapes
    // would be garbage instead of transparent.
    image.fill(Qt::transparent);
    return image;
}

// Sets the painter up for outlines: the brush is cleared so that closed shapes stay hollow. The
// width is in glyph units and scales with the box, so 1.4 becomes 1.75 pixels in a 20-pixel box.
// Pen and brush stay set afterwards.
void strokeWith(QPainter &p, const QColor &color, qreal width)
{
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
}

// Glyphs are drawn in a 16 x 16 box.
void microphone(QPainter &p, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(5.5, 1, 5, 9), 2.5, 2.5);
    strokeWith(p, color, 1.4);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
    // Starting at 180 and turning 180 gives the lower half, from (3.5, 8) through (8, 12) to
    // (12.5, 8), and the stand below starts at that lowest point.
    p.drawArc(QRectF(3.5, 4, 9, 8), 180 * 16, 180 * 16);
    p.drawLine(QPointF(8, 12), QPointF(8, 14.5));
    p.drawLine(QPointF(5.5, 14.5), QPointF(10.5, 14.5));
}

void folder(QPainter &p, const QColor &color)
{
    QPainterPath path;
    path.moveTo(1.5, 3.5);
    path.lineTo(6, 3.5);
    path.lineTo(7.5, 5);
    path.lineTo(14.5, 5);
    path.lineTo(14.5, 13);
    path.lineTo(1.5, 13);
    path.closeSubpath();
    strokeWith(p, color, 1.4);
    p.drawPath(path);
}

void cross(QPainter &p, const QColor &color)
{
    strokeWith(p, color, 2.2);
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
}

void check(QPainter &p, const QColor &color)
{
    strokeWith(p, color, 2.2);
    p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
}

void arrow(QPainter &p, const QColor &color, bool up)
{
    strokeWith(p, color, 2);
    // The y axis points down, so the up arrow has the smaller tip value. The two forms mirror each
    // other about y = 8: 2.5 becomes 13.5 and 7.5 becomes 8.5, which keeps the wings 5 units
    // behind the tip in both.
    const qreal tip = up ? 2.5 : 13.5;
    const qreal tail = up ? 13.5 : 2.5;
    const qreal wing = up ? 7.5 : 8.5;
    p.drawLine(QPointF(8, tail), QPointF(8, tip));
    p.drawPolyline(QPolygonF({QPointF(3.5, wing), QPointF(8, tip), QPointF(12.5, wing)}));
}

void trash(QPainter &p, const QColor &color)
{
    strokeWith(p, color, 1.4);
    p.drawLine(QPointF(2.5, 4), QPointF(13.5, 4));
    p.drawLine(QPointF(6, 2), QPointF(10, 2));
    p.drawRoundedRect(QRectF(4, 4, 8, 10), 1, 1);
    p.drawLine(QPointF(6.5, 6.5), QPointF(6.5, 11.5));
    p.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 11.5));
}

void chain(QPainter &p, const QColor &color)
{
    strokeWith(p, color, 1.6);
    // The links are laid out flat around the origin and then turned by the transform, so that they
    // run from lower left to upper right. They overlap between x = -0.5 and 0.5, which makes them
    // look joined. The save and restore keep the rotation from reaching later drawing.
    p.save();
    p.translate(8, 8);
    p.rotate(-45);
    p.drawRoundedRect(QRectF(-7, -2.5, 7.5, 5), 2.5, 2.5);
    p.drawRoundedRect(QRectF(-0.5, -2.5, 7.5, 5), 2.5, 2.5);
    p.restore();
}

void cloud(QPainter &p, const QColor &color)
{
    QPainterPath path;
    path.addEllipse(QRectF(1.5, 6, 6, 6));
    path.addEllipse(QRectF(4.5, 3, 7, 7));
    path.addEllipse(QRectF(8.5, 6, 6, 6));
    path.addRect(QRectF(4.5, 8, 7, 4));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(path.simplified());
}

void circularArrows(QPainter &p, const QColor &color, bool both)
{
    strokeWith(p, color, 1.6);
    // Runs from 30 to 180 degrees, over the top; the arrowhead sits near its starting end.
    p.drawArc(QRectF(3, 3, 10, 10), 30 * 16, 150 * 16);
    p.drawPolyline(QPolygonF({QPointF(10, 2.5), QPointF(12.5, 4.5), QPointF(10.5, 7)}));
    if (both) {
        // The second arrow is the first one turned by half a circle: the arc starts at 30 + 180 =
        // 210, and each point (x, y) of the head becomes (16 - x, 16 - y), so (10, 2.5) turns into
        // (6, 13.5).
        p.drawArc(QRectF(3, 3, 10, 10), 210 * 16, 150 * 16);
        p.drawPolyline(QPolygonF({QPointF(6, 13.5), QPointF(3.5, 11.5), QPointF(5.5, 9)}));
    } else {
        // Carries on from where the first arc ended, from 180 to 300 degrees. Together they cover
        // 270 degrees and leave a quarter open before the arrowhead.
        p.drawArc(QRectF(3, 3, 10, 10), 180 * 16, 120 * 16);
    }
}

void pencil(QPainter &p, const QColor &color)
{
    strokeWith(p, color, 1.4);
    p.drawPolygon(QPolygonF(
        {QPointF(3, 13), QPointF(3.5, 10), QPointF(11, 2.5), QPointF(13.5, 5), QPointF(6, 12.5)}));
}

void person(QPainter &p, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(5, 1.5, 6, 6));
    // The ellipse reaches down to y = 20.5, outside the 16-unit box, but only its upper half is
    // drawn. The shoulders therefore end at its centre line, y = 14.5.
    p.drawChord(QRectF(2, 8.5, 12, 12), 0, 180 * 16);
}

void key(QPainter &p, const QColor &color)
{
    strokeWith(p, color, 1.6);
    p.drawEllipse(QRectF(1.5, 5, 6, 6));
    p.drawLine(QPointF(7.5, 8), QPointF(14.5, 8));
    p.drawLine(QPointF(12, 8), QPointF(12, 11));
    p.drawLine(QPointF(14.5, 8), QPointF(14.5, 11));
}

void paperclip(QPainter &p, const QColor &color)
{
    strokeWith(p, color, 1.4);
    QPainterPath path;
    path.moveTo(10.5, 5);
    path.lineTo(10.5, 11.5);
    // A negative sweep runs clockwise on screen: from the right side at (10.5, 11.5) through the
    // bottom to (5.5, 11.5). The second arc turns over the top in the same way, ending at (9.5,
    // 3), so the wire is one unbroken line.
    path.arcTo(QRectF(5.5, 9, 5, 5), 0, -180);
    path.lineTo(5.5, 3.5);
    path.arcTo(QRectF(5.5, 1, 4, 4), 180, -180);
    path.lineTo(9.5, 11);
    p.drawPath(path);
}

// A letter A or B made of strokes, in a 16 x 16 box.
void letter(QPainter &p, const QColor &color, char which)
{
    strokeWith(p, color, 2);
    if (which == 'A') {
        p.drawPolyline(QPolygonF({QPointF(3.5, 14), QPointF(8, 2), QPointF(12.5, 14)}));
        // The ends lie on the slanting legs: at y = 9.5 the left leg is at x = 3.5 + 4.5 * 4.5 /
        // 12, about 5.2, and the right leg mirrors it at 10.8. Moving the bar up or down means
        // recomputing both.
        p.drawLine(QPointF(5.2, 9.5), QPointF(10.8, 9.5));
        return;
    }
    // Any character other than 'A' ends up here and is drawn as B. The stem and the lower bowl
    // form one stroke that closes at the middle bar, y = 8; the upper bowl starts again at the top
    // and comes down to the same bar at (9, 8).
    QPainterPath path;
    path.moveTo(4.5, 2);
    path.lineTo(4.5, 14);
    path.lineTo(9.5, 14);
    path.arcTo(QRectF(7, 8, 5.5, 6), -90, 180);
    path.lineTo(4.5, 8);
    path.moveTo(4.5, 2);
    path.lineTo(9, 2);
    path.arcTo(QRectF(6.5, 2, 5, 6), 90, -180);
    p.drawPath(path);
}

// The glyph scaled into a square of `size`, centred.
void drawGlyph(QPainter &p, const Glyph &glyph, const QColor &color, const QRectF &box)
{
    // Glyphs change the pen, the brush and, in one case, the composition mode. Saving and
    // restoring here undoes all of that along with the transform, so callers may go on with the
    // settings they had before the call.
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 16, box.height() / 16);
    glyph(p, color);
    p.restore();
}

// An image button: a rounded face with a glyph. The disabled form is flat grey with dim ink,
// drawn as its own picture because the buttons switch off the toolkit's automatic dimming.
QImage button(const Glyph &glyph, bool disabled)
{
    QImage image = canvas(72, 28);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1-pixel border on the outermost pixels. With the edge at 0
    // the outer half of the line would be cut off.
    const QRectF face(0.5, 0.5, 71, 27);
    if (disabled) {
        p.setPen(QPen(kGrey, 1));
        p.setBrush(QColor(0x3a, 0x3f, 0x47));
    } else {
        QLinearGradient gradient(0, 0, 0, 28);
        gradient.setColorAt(0, kBlue.lighter(125));
        gradient.setColorAt(1, kBlue.darker(115));
        p.setPen(QPen(kBlue.darker(150), 1));
        p.setBrush(gradient);
    }
    p.drawRoundedRect(face, 6, 6);
    // The 20-pixel glyph box is centred on the 72 x 28 face: (72 - 20) / 2 = 26 and (28 - 20) / 2
    // = 4. A change of the canvas size has to be carried over to the face and to this box.
    drawGlyph(p, glyph, disabled ? kDimInk : kInk, QRectF(26, 4, 20, 20));
    return image;
}

// A small picture for menus and table cells.
QImage icon(const Glyph &glyph, const QColor &color, int size = 16)
{
    QImage image = canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // At the default size of 16 the scale is 1, so glyph coordinates are pixels.
    drawGlyph(p, glyph, color, QRectF(0, 0, size, size));
    return image;
}

// A round badge with a glyph on it (menu items).
QImage badge(const Glyph &glyph, const QColor &fill)
{
    QImage image = canvas(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    // The diagonal of a 10-pixel square is about 14.1, less than the disc's 15, so a glyph that
    // keeps to its box cannot stick out over the round edge.
    drawGlyph(p, glyph, kInk, QRectF(3, 3, 10, 10));
    return image;
}

// The tray icon: a microphone on a dark disc, red while recording, readable on light and dark
// panels alike.
QImage trayIcon(bool recording)
{
    QImage image = canvas(22, 22);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 0, 120), 1));
    p.setBrush(recording ? kRed : QColor(0x2b, 0x30, 0x37));
    p.drawEllipse(QRectF(1, 1, 20, 20));
    // The box is 16 pixels wide, so the microphone is drawn unscaled and centred in the 22-pixel
    // canvas.
    drawGlyph(p, microphone, kInk, QRectF(3, 3, 16, 16));
    return image;
}

// The pictures of the device buttons A and B, dark when idle and lit while their take runs.
QImage deviceButton(char which, bool lit)
{
    QImage image = canvas(64, 64);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (lit) {
        // The gradient reaches 32 pixels from the centre while the disc ends at 29, so the rim
        // gets about nine tenths of the way to the outer colour.
        QRadialGradient glow(32, 32, 32);
        glow.setColorAt(0, QColor(0xff, 0x8a, 0x3d));
        glow.setColorAt(1, QColor(0xd0, 0x40, 0x20));
        p.setBrush(glow);
    } else {
        p.setBrush(QColor(0x40, 0x46, 0x50));
    }
    p.setPen(QPen(QColor(0x1c, 0x1f, 0x24), 2));
    p.drawEllipse(QRectF(3, 3, 58, 58));
    // A Glyph takes only a painter and a colour, so the lambda carries the letter along. The
    // 32-pixel box doubles the scale, making the strokes 4 pixels wide.
    drawGlyph(
        p, [which](QPainter &q, const QColor &c) { letter(q, c, which); }, kInk,
        QRectF(16, 16, 32, 32));
    return image;
}

QImage recordButton(bool active)
{
    QImage image = canvas(48, 48);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x1c, 0x1f, 0x24), 2));
    // Only colours depend on the state. Both pictures share their size and circles, so swapping
    // one for the other moves nothing on screen.
    p.setBrush(active ? QColor(0x70, 0x20, 0x20) : QColor(0x48, 0x4e, 0x58));
    p.drawEllipse(QRectF(2, 2, 44, 44));
    p.setPen(Qt::NoPen);
    p.setBrush(active ? QColor(0xff, 0x40, 0x40) : QColor(0xa0, 0x30, 0x30));
    p.drawEllipse(QRectF(14, 14, 20, 20));
    return image;
}

// The pointing hand; its hot spot is the top-left pixel, where the finger tip is.
QImage fingerCursor()
{
    QImage image = canvas(24, 24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath hand;
    // The outline starts at the centre of pixel (0, 0), which is the hot spot. Moving this point
    // would make clicks land beside the visible finger tip.
    hand.moveTo(0.5, 0.5);
    hand.lineTo(9, 3.5);
    hand.lineTo(7, 6);
    hand.lineTo(16, 13);
    hand.lineTo(15, 18);
    hand.lineTo(10, 20);
    hand.lineTo(5, 14);
    hand.lineTo(5.5, 8);
    hand.lineTo(3.5, 9.5);
    hand.closeSubpath();
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(Qt::white);
    p.drawPath(hand);
    return image;
}

QImage deviceNotFound()
{
    QImage image = canvas(64, 64);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawGlyph(p, microphone, kDimInk, QRectF(8, 8, 48, 48));
    p.setPen(QPen(kRed, 5, Qt::SolidLine, Qt::RoundCap));
    // No brush has been set on this painter, so the ring stays open and the microphone shows
    // through. The slash passes through the centre, and its ends, about 25.5 pixels out, meet the
    // ring of radius 26.
    p.drawEllipse(QRectF(6, 6, 52, 52));
    p.drawLine(QPointF(14, 50), QPointF(50, 14));
    return image;
}

QImage applicationIcon()
{
    QImage image = canvas(256, 256);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, 256);
    gradient.setColorAt(0, QColor(0x3a, 0x41, 0x4c));
    gradient.setColorAt(1, QColor(0x1e, 0x22, 0x28));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 48, 48);
    drawGlyph(p, microphone, kInk, QRectF(48, 40, 160, 160));
    // The pen is still off here because drawGlyph restored it; the microphone itself finishes with
    // a light stroking pen, which would otherwise outline the red dot.
    p.setBrush(kRed);
    p.drawEllipse(QRectF(176, 176, 48, 48));
    return image;
}

using Maker = std::function<QImage()>;

// Maps each image name to a function that draws it. Building the table draws nothing; a picture is
// made when its entry is called, so names that were not asked for cost no rendering.
std::map<std::string, Maker> makers()
{
    std::map<std::string, Maker> table = {
        {"menubaricon", [] { return trayIcon(false); }},
        {"menubarrecicon", [] { return trayIcon(true); }},
        {"settings", [] { return badge(microphone, kGrey); }},
        {"about",
         [] {
             return badge(
                 [](QPainter &p, const QColor &c) {
                     p.setPen(Qt::NoPen);
                     p.setBrush(c);
                     p.drawEllipse(QRectF(6.5, 1.5, 3, 3));
                     p.drawRect(QRectF(6.7, 6.5, 2.6, 8));
                 },
                 kBlue);
         }},
        {"help",
         [] {
             return badge(
                 [](QPainter &p, const QColor &c) {
                     strokeWith(p, c, 2.4);
                     // The hook of the question mark starts at the lower right, 60 degrees below
                     // three o'clock, and turns 240 degrees over the top to end at the left side.
                     p.drawArc(QRectF(4, 1.5, 8, 7), -60 * 16, 240 * 16);
                     p.drawLine(QPointF(8, 9), QPointF(8, 10.5));
                     // With the round cap a single point comes out as a dot as wide as the pen,
                     // 2.4 units or 1.5 pixels in the badge's 10-pixel box.
                     p.drawPoint(QPointF(8, 14));
                 },
                 kGreen);
         }},
        {"exit", [] { return badge(cross, kRed); }},
        {"fingerCursor", fingerCursor},
        {"pictBtnA", [] { return deviceButton('A', false); }},
        {"pictBtnAActive", [] { return deviceButton('A', true); }},
        {"pictBtnB", [] { return deviceButton('B', false); }},
        {"pictBtnBActive", [] { return deviceButton('B', true); }},
        {"btnRec", [] { return recordButton(false); }},
        {"btnRecActive", [] { return recordButton(true); }},
        {"pictUpload", [] { return icon(cloud, kBlue); }},
        {"pictCheck", [] { return icon(check, kGreen); }},
        {"pictUpArrow",
         [] { return icon([](QPainter &p, const QColor &c) { arrow(p, c, true); }, kBlue); }},
        {"pictDownArrow",
         [] { return icon([](QPainter &p, const QColor &c) { arrow(p, c, false); }, kBlue); }},
        {"pictDelete", [] { return icon(cross, kRed); }},
        {"pictDeviceNotFound", deviceNotFound},
        {"applicationIcon", applicationIcon},
    };
    // Image buttons come in pairs: btnX and btnXDisabled.
    const std::map<std::string, Glyph> buttons = {
        {"btnChoose", folder},
        {"btnBrowse", folder},
        {"btnAttach", paperclip},
        {"btnDelete", trash},
        {"btnCopyLink", chain},
        {"btnDeleteUpload",
         [](QPainter &p, const QColor &c) {
             cloud(p, c);
             // Clear mode erases to transparency wherever the strokes fall, through the cloud and
             // the button face alike, so the colour passed to cross() has no effect.
             p.setCompositionMode(QPainter::CompositionMode_Clear);
             cross(p, c);
         }},
        {"btnRefresh", [](QPainter &p, const QColor &c) { circularArrows(p, c, false); }},
        {"btnSync", [](QPainter &p, const QColor &c) { circularArrows(p, c, true); }},
        {"btnUpload", [](QPainter &p, const QColor &c) { arrow(p, c, true); }},
        {"btnEdit", pencil},
        {"btnLogin", key},
        {"btnProfile", person},
        {"btnCancel", cross},
        {"btnOK", check},
        {"btnClose", cross},
    };
    for (const auto &[name, glyph] : buttons) {
        // The lambdas hold their own copy of the glyph, since the local map is gone by the time
        // they run. emplace keeps an existing entry, so a button name that is also in the table
        // above would not replace it.
        table.emplace(name, [glyph] { return button(glyph, false); });
        table.emplace(name + "Disabled", [glyph] { return button(glyph, true); });
    }
    return table;
}

} // namespace

int main(int argc, char *argv[])
{
    // At least one image name is required. Wrong usage returns 2 and a failure while working
    // returns 1, so either stops a build that checks the exit status.
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER NAME...\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // mkpath also succeeds when the folder already exists, so repeated runs can use the same one.
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    const auto table = makers();
    // The first unknown name or failed write ends the run; pictures written before it stay in the
    // folder. Names are matched exactly, case included, and the same name becomes the file name:
    // "btnOK" is written as "btnOK.png".
    for (int i = 2; i < argc; ++i) {
        const auto maker = table.find(argv[i]);
        if (maker == table.end()) {
            std::fprintf(stderr, "no drawing for image %s\n", argv[i]);
            return 1;
        }
        const QString path =
            folder + QLatin1Char('/') + QString::fromLocal8Bit(argv[i]) + QStringLiteral(".png");
        if (!maker->second().save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
