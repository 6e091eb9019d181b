#pragma once

#include <QLabel>
#include <QPixmap>

// An image view that switches between its own image and an "activated" one (the pictures of the
// device buttons, the record buttons). It starts deactivated. The activated image is set once,
// after the view has its own image, which is captured at that moment.
class OmvoImageView : public QLabel
{
    Q_OBJECT

public:
    explicit OmvoImageView(QWidget *parent = nullptr);

    void setImage(const QPixmap &image);
    QPixmap image() const { return pixmap(); }

    // Loads the named image as `activatedImage`; the current image becomes `normalImage`.
    void setActivatedImage(const QString &name);
    // An empty activated image: activating hides the picture.
    void setBlankActivatedImage();

    bool activated() const { return mActivated; }
    // Shows the activated or the normal image and repaints at once.
    void setActivated(bool flag);

private:
    QPixmap mNormalImage;
    QPixmap mActivatedImage;
    bool mActivated = false;
};
