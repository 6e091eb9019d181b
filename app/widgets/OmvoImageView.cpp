#include "OmvoImageView.h"

#include "OmvoImages.h"

OmvoImageView::OmvoImageView(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
}

void OmvoImageView::setImage(const QPixmap &image)
{
    setPixmap(image);
}

void OmvoImageView::setActivatedImage(const QString &name)
{
    mActivatedImage = OmvoImages::named(name);
    mNormalImage = pixmap();
}

void OmvoImageView::setBlankActivatedImage()
{
    mActivatedImage = QPixmap();
    mNormalImage = pixmap();
}

void OmvoImageView::setActivated(bool flag)
{
    mActivated = flag;
    const QPixmap &image = flag ? mActivatedImage : mNormalImage;
    if (image.isNull())
        clear();
    else
        setPixmap(image);
    // Take state is shown the moment it changes, not at the next idle paint.
    repaint();
}
