#include "AttachLink.h"

#include "LinkTextView.h"

#include <QTextCursor>

void AttachLink(LinkTextView *view, const QString &address)
{
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(address);
    link.setForeground(Qt::blue);
    link.setFontUnderline(true);
    QTextCursor cursor(view->document());
    cursor.select(QTextCursor::Document);
    cursor.mergeCharFormat(link);
    // The hand must show over the new link at once, not after the next scroll or resize.
    view->resetCursorRects();
}
