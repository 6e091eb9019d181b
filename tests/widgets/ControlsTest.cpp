/*
 * Checks the image lookup, the button and image view that swap pictures with their state, and the
 * text view that changes the cursor over its links. Pictures are compared by content with a lookup
 * by name. The link tests share a fixture whose view is shown and unwrapped: they fill it, then
 * compare its cursor rectangles with font metrics, or send mouse moves to the viewport and read
 * the cursor back.
 */
#include "AttachLink.h"
#include "LinkTextView.h"
#include "OmvoButton.h"
#include "OmvoImageView.h"
#include "OmvoImages.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <gmock/gmock.h>

namespace {

// Two null images compare equal, so a lookup that failed on both sides would pass; the null check
// turns that into a failure.
bool sameImage(const QPixmap &a, const QPixmap &b)
{
    return !a.isNull() && a.toImage() == b.toImage();
}

// Asks the icon itself for the given mode, because QIcon makes a dimmed copy for Disabled when it
// holds only a normal picture.
QPixmap iconAs(const OmvoButton &button, QIcon::Mode mode)
{
    return button.icon().pixmap(button.iconSize(), mode);
}

} // namespace

// Every image the windows of both programs name, in the spelling the windows use.
TEST(OmvoImages, EveryNamedImageExists)
{
    // Some names carry an extension and some do not, and "pictBtnAActive" comes both ways, so the
    // lookup has to accept either spelling.
    const QStringList names = {"menubaricon",
                               "menubarrecicon",
                               "settings",
                               "about",
                               "help",
                               "exit",
                               "fingerCursor",
                               "btnBrowseDisabled.tif",
                               "btnRecActive.tif",
                               "pictBtnAActive.tif",
                               "pictBtnBActive.tif",
                               "pictBtnAActive",
                               "pictBtnBActive",
                               "btnAttachDisabled.tif",
                               "btnDeleteDisabled.tif",
                               "btnCopyLinkDisabled.bmp",
                               "btnDeleteUploadDisabled.bmp",
                               "btnRefreshDisabled.bmp",
                               "btnSyncDisabled.bmp",
                               "btnUploadDisabled.bmp",
                               "btnEditDisabled.bmp",
                               "pictUpload.tif",
                               "btnCancelDisabled.bmp",
                               "btnOKDisabled.bmp",
                               "pictCheck.tif",
                               "pictDownArrow.tif",
                               "pictUpArrow.tif",
                               "pictDelete.tif",
                               "btnLoginDisabled.bmp",
                               "btnProfileDisabled.bmp",
                               "btnCloseDisabled.bmp",
                               "btnChooseDisabled.tif",
                               "pictDeviceNotFound",
                               "applicationIcon"};
    for (const QString &name : names)
        EXPECT_FALSE(OmvoImages::named(name).isNull()) << name.toStdString();
    // An unknown name must give a null pixmap and no placeholder, or the loop above would prove
    // nothing.
    EXPECT_TRUE(OmvoImages::named("noSuchImage").isNull());
}

TEST(OmvoButton, ShowsItsOwnUndimmedImageWhileDisabled)
{
    OmvoButton button;
    const QPixmap normal = OmvoImages::named("btnChoose");
    const QPixmap disabled = OmvoImages::named("btnChooseDisabled.tif");
    button.setImage(normal);
    button.setDisabledImage("btnChooseDisabled.tif");

    button.setEnabled(false);
    EXPECT_TRUE(sameImage(button.image(), disabled));
    // What the style draws for a disabled button is that picture, not a dimmed copy.
    EXPECT_TRUE(sameImage(iconAs(button, QIcon::Disabled), disabled));

    // Disabling twice must not make the disabled picture the one that enabling brings back.
    button.setEnabled(false);
    button.setEnabled(true);
    EXPECT_TRUE(sameImage(button.image(), normal));
    EXPECT_TRUE(sameImage(iconAs(button, QIcon::Normal), normal));
}

TEST(OmvoButton, DisabledBeforeTheImageIsSetShowsTheDisabledImage)
{
    OmvoButton button;
    button.setImage(OmvoImages::named("btnChoose"));
    button.setEnabled(false);
    // The button is already disabled here and no state change follows, so the setter itself has to
    // update the picture.
    button.setDisabledImage("btnChooseDisabled");
    EXPECT_TRUE(sameImage(button.image(), OmvoImages::named("btnChooseDisabled")));
    button.setEnabled(true);
    EXPECT_TRUE(sameImage(button.image(), OmvoImages::named("btnChoose")));
}

TEST(OmvoImageView, SwitchesBetweenNormalAndActivatedImage)
{
    OmvoImageView view;
    const QPixmap normal = OmvoImages::named("pictBtnA");
    view.setImage(normal);
    view.setActivatedImage("pictBtnAActive.tif");
    // Giving the view its second picture must not switch to it.
    EXPECT_FALSE(view.activated());

    view.setActivated(true);
    EXPECT_TRUE(view.activated());
    EXPECT_TRUE(sameImage(view.pixmap(), OmvoImages::named("pictBtnAActive")));
    view.setActivated(false);
    EXPECT_TRUE(sameImage(view.pixmap(), normal));
}

TEST(OmvoImageView, BlankActivatedImageHidesThePicture)
{
    OmvoImageView view;
    const QPixmap normal = OmvoImages::named("pictDeviceNotFound");
    view.setImage(normal);
    // Blank is a state of its own: activation shows a null pixmap, and the normal picture must
    // survive it to come back afterwards.
    view.setBlankActivatedImage();
    view.setActivated(true);
    EXPECT_TRUE(view.pixmap().isNull());
    view.setActivated(false);
    EXPECT_TRUE(sameImage(view.pixmap(), normal));
}

class LinkViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        view.resize(300, 120);
        // Without wrapping, a paragraph stays on one line, so x positions can be worked out from
        // font metrics and long text scrolls sideways.
        view.setLineWrapMode(QTextEdit::NoWrap);
        view.show();
        // The rectangles depend on the viewport's real size, which is settled once the window is
        // shown. A failure here skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // Plain text, then a link, then plain text, on one line.
    void setLinkLine(const QString &before, const QString &link, const QString &after)
    {
        // The three texts go in as HTML without escaping, so callers must not pass characters such
        // as < or &.
        view.setHtml(QStringLiteral("<p>%1<a href=\"https://example.org/\">%2</a>%3</p>")
                         .arg(before, link, after));
        view.resetCursorRects();
    }

    QRect linkRect() const
    {
        // A wrong count is reported without stopping, and value(0) gives a default entry for an
        // empty list where an index would be out of range.
        EXPECT_EQ(view.cursorRects().size(), 1);
        return view.cursorRects().value(0).rect;
    }

    Qt::CursorShape shapeAfterMoveTo(const QPoint &pos)
    {
        QMouseEvent move(QEvent::MouseMove, pos, view.viewport()->mapToGlobal(pos), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers before it returns, so the cursor can be read at once; pos is in
        // viewport coordinates and the real pointer stays put.
        QCoreApplication::sendEvent(view.viewport(), &move);
        return view.viewport()->cursor().shape();
    }

    LinkTextView view;
};

TEST_F(LinkViewTest, HandOverLinksOnlyAndPlainTextLeftAlone)
{
    setLinkLine("plain text ", "the link", " more plain");
    const QRect rect = linkRect();
    ASSERT_FALSE(rect.isEmpty());
    // Read before any move, as the shape that plain text must have again after the pointer has
    // left the link.
    const Qt::CursorShape plain = view.viewport()->cursor().shape();

    // A cursor made from a pixmap reports BitmapCursor whatever it shows, so the picture is
    // compared as well.
    EXPECT_EQ(shapeAfterMoveTo(rect.center()), Qt::BitmapCursor);
    EXPECT_EQ(view.viewport()->cursor().pixmap().toImage(),
              LinkTextView::fingerCursor().pixmap().toImage());
    EXPECT_EQ(LinkTextView::fingerCursor().hotSpot(), QPoint(0, 0));
    EXPECT_EQ(shapeAfterMoveTo(QPoint(rect.left() - 20, rect.center().y())), plain);
}

TEST_F(LinkViewTest, OnlyLinkTextGetsARectangle)
{
    // No spaces separate the three parts, so the rectangle has to end at the link's own letters
    // and not at a word boundary.
    setLinkLine("aaaaaaaaaa", "link", "bbbbbbbbbb");
    const QRect rect = linkRect();
    const QFontMetrics metrics(view.document()->defaultFont());
    EXPECT_NEAR(rect.width(), metrics.horizontalAdvance("link"), 2);
    // Text starts after the document margin, so that is taken off before comparing with the ten
    // letters in front. The tolerance of 2 allows for rounding.
    EXPECT_NEAR(rect.left() - view.document()->documentMargin(),
                metrics.horizontalAdvance("aaaaaaaaaa"), 2);
}

TEST_F(LinkViewTest, DelegateCursorWinsOverTheHand)
{
    struct OwnCursor : LinkCursorDelegate
    {
        std::optional<QCursor> cursorForLink(const QUrl &link, int index, LinkTextView *) override
        {
            seen = link;
            seenIndex = index;
            return QCursor(Qt::CrossCursor);
        }
        QUrl seen;
        // No text position is -1, so a delegate that was never asked fails the index check.
        int seenIndex = -1;
    } delegate;
    view.setLinkCursorDelegate(&delegate);
    setLinkLine("abc", "link", "");
    EXPECT_EQ(shapeAfterMoveTo(linkRect().center()), Qt::CrossCursor);
    EXPECT_EQ(delegate.seen, QUrl("https://example.org/"));
    // "abc" takes positions 0 to 2, so the link starts at 3. The pointer is over the middle of the
    // word, so the index is the link's start and not the character under the pointer.
    EXPECT_EQ(delegate.seenIndex, 3);
}

TEST_F(LinkViewTest, PartlyScrolledLinkGetsOnlyItsVisiblePart)
{
    const QString before(20, 'x');
    const QString link = "a rather long link text that runs past the edge of the view";
    // The 80 letters behind the link give the scroll bar enough range to move the link wholly out
    // of view.
    setLinkLine(before, link, QString(80, 'x'));
    const QFontMetrics metrics(view.document()->defaultFont());
    const int start = view.document()->documentMargin() + metrics.horizontalAdvance(before);
    const int width = metrics.horizontalAdvance(link);
    // The link must cross the right edge, or the clipping checks below would test nothing.
    ASSERT_GT(start + width, view.viewport()->width());

    // Cut off at the right edge.
    QRect rect = linkRect();
    EXPECT_NEAR(rect.left(), start, 2);
    // QRect::right() is the last column inside, so in a viewport 298 wide a clipped link ends at
    // 297.
    EXPECT_EQ(rect.right(), view.viewport()->width() - 1);

    // Scrolled so that its start is out of view on the left.
    view.horizontalScrollBar()->setValue(start + 40);
    // Nothing calls resetCursorRects() after scrolling; the rectangles have to follow the scroll
    // bar by themselves.
    rect = linkRect();
    EXPECT_EQ(rect.left(), 0);
    // Scrolled to start + 40, the link ends at width - 40. In a viewport 298 wide, a link of 300
    // ends at 260, while one of 400 would end at 360 and is cut to 297.
    EXPECT_NEAR(
        rect.right(),
        std::min(start + width - view.horizontalScrollBar()->value(), view.viewport()->width() - 1),
        2);

    // Scrolled past it.
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());
    // A link with no visible part gets no entry at all, not an empty rectangle.
    EXPECT_TRUE(view.cursorRects().isEmpty());
}

TEST_F(LinkViewTest, LinkOverSeveralLinesGetsOneRectanglePerLine)
{
    view.setHtml("<p>one<a href=\"https://example.org/\">two<br>three</a>four</p>");
    view.resetCursorRects();
    ASSERT_EQ(view.cursorRects().size(), 2);
    // The + 1 lets the lines touch: a bottom of 20 passes with a next top of 20 but fails with 19.
    EXPECT_LT(view.cursorRects()[0].rect.bottom(), view.cursorRects()[1].rect.top() + 1);
}

TEST_F(LinkViewTest, PasteFromAnEmptyClipboardDoesNothing)
{
    // Made editable so that a refused paste can only come from the clipboard's content.
    view.setReadOnly(false);
    view.setPlainText("kept");
    view.moveCursor(QTextCursor::End);
    // The clipboard takes ownership of the object, which holds no format at all.
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
    EXPECT_FALSE(view.canPaste());
    view.paste();
    EXPECT_EQ(view.toPlainText(), "kept");

    // The same call with text on the clipboard shows that the first paste was not ignored for some
    // other reason.
    QGuiApplication::clipboard()->setText(" and pasted");
    view.paste();
    EXPECT_EQ(view.toPlainText(), "kept and pasted");
}

TEST_F(LinkViewTest, AttachLinkMakesTheWholeTextABlueUnderlinedLink)
{
    view.setPlainText("The LAME project");
    AttachLink(&view, "https://lame.sourceforge.io/");
    const QTextBlock block = view.document()->firstBlock();
    int covered = 0;
    // Formatting can split a block into several fragments, so each is checked. Their lengths must
    // add up to the 16 characters of the text; without that sum, a block with no fragments would
    // pass.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        EXPECT_TRUE(format.isAnchor());
        EXPECT_EQ(format.anchorHref(), "https://lame.sourceforge.io/");
        EXPECT_EQ(format.foreground().color(), QColor(Qt::blue));
        EXPECT_TRUE(format.fontUnderline());
        covered += it.fragment().length();
    }
    EXPECT_EQ(covered, QString("The LAME project").size());
    // The hand is there at once, without a scroll or resize.
    EXPECT_EQ(view.cursorRects().size(), 1);
}
