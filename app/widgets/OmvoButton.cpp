#include "OmvoButton.h"

#include "OmvoImages.h"

#include <QEvent>
#include <QIcon>

OmvoButton::OmvoButton(QWidget *parent) : QPushButton(parent)
{
}

void OmvoButton::setImage(const QPixmap &image)
{
    mShown = image;
    // The same picture for every mode: the style must not dim it when the button is disabled.
    QIcon icon;
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
        icon.addPixmap(image, mode);
    setIcon(icon);
    setIconSize(image.size() / image.devicePixelRatio());
}

void OmvoButton::setDisabledImage(const QString &name)
{
    mDisabledImage = OmvoImages::named(name);
    mNormalImage = mShown;
    mHasDisabledImage = true;
    showImageForState();
}

void OmvoButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        showImageForState();
    QPushButton::changeEvent(event);
}

bool OmvoButton::event(QEvent *event)
{
    // A button that shows only its picture is named for screen readers by its tool tip.
    if (event->type() == QEvent::ToolTipChange && text().isEmpty())
        setAccessibleName(toolTip());
    return QPushButton::event(event);
}

void OmvoButton::showImageForState()
{
    if (mHasDisabledImage)
        setImage(isEnabled() ? mNormalImage : mDisabledImage);
}
