/*
 * Keeps a list of rectangles covering the visible links and uses it to switch the mouse cursor.
 * resetCursorRects() rebuilds the list in two steps: visibleLinkRuns() finds the character ranges,
 * runRects() turns them into rectangles. Mouse moves only look the list up, so it must be rebuilt
 * whenever text, layout, size or scroll position changes. Opening a link is separate: it takes a
 * press and a release on the same link, found through anchorAt().
 */
#include "LinkTextView.h"

#include "OmvoImages.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <utility>

LinkTextView::LinkTextView(QWidget *parent) : QTextEdit(parent)
{
    // Without tracking, move events arrive only while a button is held, and hovering would not
    // change the cursor.
    viewport()->setMouseTracking(true);
    connect(document(), &QTextDocument::contentsChanged, this, &LinkTextView::resetCursorRects);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &LinkTextView::resetCursorRects);
}

const QCursor &LinkTextView::fingerCursor()
{
    // Created at the first call, not at program start, because a pixmap needs the application
    // object to exist. The hot spot is the image's top left corner.
    static const QCursor cursor(OmvoImages::named(QStringLiteral("fingerCursor")), 0, 0);
    return cursor;
}

QCursor LinkTextView::cursorForLink(const QUrl &link, int index)
{
    if (mDelegate) {
        if (std::optional<QCursor> own = mDelegate->cursorForLink(link, index, this))
            return *own;
    }
    return fingerCursor();
}

void LinkTextView::resetCursorRects()
{
    mCursorRects.clear();
    const QRect visible = viewport()->rect();
    // Layout works in document coordinates, the mouse in viewport ones. With the view scrolled
    // down by 100, a link at document y 130 is clipped there and then stored at y 30.
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const int first = cursorForPosition(visible.topLeft()).position();
    const int last = cursorForPosition(visible.bottomRight()).position();
    for (const LinkRun &run : visibleLinkRuns(first, last)) {
        const QCursor cursor = cursorForLink(run.link, run.start);
        for (const QRect &rect : runRects(run, visible.translated(offset)))
            mCursorRects.append({rect.translated(-offset), cursor});
    }
}

// Consecutive fragments with the same link form one run.
QList<LinkTextView::LinkRun> LinkTextView::visibleLinkRuns(int first, int last) const
{
    QList<LinkRun> runs;
    for (QTextBlock block = document()->findBlock(first); block.isValid(); block = block.next()) {
        if (block.position() > last)
            break;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = std::max(fragment.position(), first);
            // The end is exclusive, hence last + 1: with first 10 and last 20, a fragment covering
            // 5 to 35 is cut to 10 to 21.
            const int end = std::min(fragment.position() + fragment.length(), last + 1);
            const QTextCharFormat format = fragment.charFormat();
            if (start >= end || !format.isAnchor() || format.anchorHref().isEmpty())
                continue;
            const QUrl link(format.anchorHref());
            // A link with one bold word is several fragments, say 10 to 14 and 14 to 18, joined
            // here into 10 to 18. Links in neighbouring paragraphs stay apart, as the paragraph
            // separator takes up a position between them.
            if (!runs.isEmpty() && runs.last().end == start && runs.last().link == link)
                runs.last().end = end;
            else
                runs.append({start, end, link});
        }
    }
    return runs;
}

// The rectangles the run's characters occupy, line by line, in document coordinates.
QList<QRect> LinkTextView::runRects(const LinkRun &run, const QRect &visible) const
{
    QList<QRect> rects;
    for (QTextBlock block = document()->findBlock(run.start); block.isValid();
         block = block.next()) {
        if (block.position() >= run.end)
            break;
        const QTextLayout *layout = block.layout();
        const QPointF origin = document()->documentLayout()->blockBoundingRect(block).topLeft();
        const int from = std::max(run.start - block.position(), 0);
        // Layout positions count from the start of the block, and block.length() includes the
        // separator, hence the - 1. A run 25 to 30 in a block at 20 becomes 5 to 10; if the first
        // line ends at 8, the run gives 5 to 8 there and 8 to 10 on the next.
        const int to = std::min(run.end - block.position(), block.length() - 1);
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int lineStart = std::max(from, line.textStart());
            const int lineEnd = std::min(to, line.textStart() + line.textLength());
            if (lineStart >= lineEnd)
                continue;
            const qreal x1 = line.cursorToX(lineStart);
            const qreal x2 = line.cursorToX(lineEnd);
            // In right-to-left text the end lies left of the start, so the smaller x is the left
            // edge.
            const QRectF rect(origin.x() + std::min(x1, x2), origin.y() + line.y(),
                              std::abs(x2 - x1), line.height());
            const QRect clipped = rect.toAlignedRect() & visible;
            if (!clipped.isEmpty())
                rects.append(clipped);
        }
    }
    return rects;
}

const LinkTextView::CursorRect *LinkTextView::cursorRectAt(const QPoint &pos) const
{
    for (const CursorRect &entry : mCursorRects) {
        if (entry.rect.contains(pos))
            return &entry;
    }
    return nullptr;
}

void LinkTextView::updateCursor(const QPoint &pos)
{
    const CursorRect *entry = cursorRectAt(pos);
    if (entry) {
        // Saved only on entering from plain text. Moving straight from one link to another would
        // otherwise save the link's cursor as the plain one.
        if (!mOverLink)
            mPlainCursor = viewport()->cursor();
        mOverLink = true;
        viewport()->setCursor(entry->cursor);
    } else if (mOverLink) {
        mOverLink = false;
        viewport()->setCursor(mPlainCursor);
    }
}

void LinkTextView::mouseMoveEvent(QMouseEvent *event)
{
    QTextEdit::mouseMoveEvent(event);
    updateCursor(event->position().toPoint());
}

void LinkTextView::mousePressEvent(QMouseEvent *event)
{
    const QString anchor = anchorAt(event->position().toPoint());
    // A press with another button or outside a link clears whatever an earlier press left.
    mPressedLink = event->button() == Qt::LeftButton && !anchor.isEmpty() ? QUrl(anchor) : QUrl();
    QTextEdit::mousePressEvent(event);
}

void LinkTextView::mouseReleaseEvent(QMouseEvent *event)
{
    QTextEdit::mouseReleaseEvent(event);
    // Taken and cleared in one step, so one press opens at most one link. The selection test keeps
    // a drag that selects text within the link from opening it.
    const QUrl pressed = std::exchange(mPressedLink, QUrl());
    if (event->button() == Qt::LeftButton && !pressed.isEmpty() &&
        QUrl(anchorAt(event->position().toPoint())) == pressed && !textCursor().hasSelection())
        QDesktopServices::openUrl(pressed);
}

void LinkTextView::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    // Comes after the base class, which lays the text out for the new size.
    resetCursorRects();
}

void LinkTextView::scrollContentsBy(int dx, int dy)
{
    QTextEdit::scrollContentsBy(dx, dy);
    resetCursorRects();
}

// Qt 6.4 crashes inserting from a clipboard that has no owner (its data has no formats).
bool LinkTextView::canInsertFromMimeData(const QMimeData *source) const
{
    return source && !source->formats().isEmpty() && QTextEdit::canInsertFromMimeData(source);
}

void LinkTextView::insertFromMimeData(const QMimeData *source)
{
    // Checked again because a paste can get here without canInsertFromMimeData() being asked.
    if (!source || source->formats().isEmpty())
        return;
    QTextEdit::insertFromMimeData(source);
}
