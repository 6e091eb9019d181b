#pragma once

#include <QPixmap>
#include <QPushButton>

// An image button that shows a picture of its own while disabled instead of a dimmed copy of
// its image. The disabled image is set once, after the button has its normal image; a later
// change of the normal image is not picked up unless the disabled image is set again.
class OmvoButton : public QPushButton
{
    Q_OBJECT

public:
    explicit OmvoButton(QWidget *parent = nullptr);

    // Shows `image` as the button's picture, at its own size.
    void setImage(const QPixmap &image);
    QPixmap image() const { return mShown; }

    // Loads the named image as `disabledImage` and captures the current image as `normalImage`.
    void setDisabledImage(const QString &name);

    QPixmap normalImage() const { return mNormalImage; }
    QPixmap disabledImage() const { return mDisabledImage; }

protected:
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void showImageForState();

    QPixmap mShown;
    QPixmap mNormalImage;
    QPixmap mDisabledImage;
    bool mHasDisabledImage = false;
};
