#pragma once

#include <QCursor>
#include <QList>
#include <QRect>
#include <QTextEdit>
#include <QUrl>

#include <optional>

class LinkTextView;

// Lets the owner of a text view choose the cursor shown over one of its links.
class LinkCursorDelegate
{
public:
    virtual ~LinkCursorDelegate() = default;
    // A cursor for the link starting at character `index`, or nothing for the default hand.
    virtual std::optional<QCursor> cursorForLink(const QUrl &link, int index,
                                                 LinkTextView *view) = 0;
};

// The text view of every window of both programs: it shows a pointing hand over the visible part
// of each link of its text and leaves the cursor alone elsewhere. Clicking a link opens it with
// the desktop's handler. Pasting guards against a clipboard without data.
class LinkTextView : public QTextEdit
{
    Q_OBJECT

public:
    explicit LinkTextView(QWidget *parent = nullptr);

    // The process-wide pointing hand, made from the image "fingerCursor" on first use.
    static const QCursor &fingerCursor();

    void setLinkCursorDelegate(LinkCursorDelegate *delegate) { mDelegate = delegate; }
    QCursor cursorForLink(const QUrl &link, int index);

    struct CursorRect
    {
        QRect rect; // in viewport coordinates
        QCursor cursor;
    };
    // Registers a cursor rectangle for every visible stretch of every link, clipped to the
    // visible area. Called whenever the text, the size or the scroll position changes.
    void resetCursorRects();
    const QList<CursorRect> &cursorRects() const { return mCursorRects; }

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    struct LinkRun
    {
        int start;
        int end;
        QUrl link;
    };
    QList<LinkRun> visibleLinkRuns(int first, int last) const;
    QList<QRect> runRects(const LinkRun &run, const QRect &visible) const;
    const CursorRect *cursorRectAt(const QPoint &pos) const;
    void updateCursor(const QPoint &pos);

    LinkCursorDelegate *mDelegate = nullptr;
    QList<CursorRect> mCursorRects;
    bool mOverLink = false;
    QCursor mPlainCursor;
    QUrl mPressedLink;
};
