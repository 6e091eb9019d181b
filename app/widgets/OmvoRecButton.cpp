/*
 * Turns left-button presses and releases into a pushed state, the matching picture and an action
 * signal, with the mode and the click style deciding which of them happen.
 */
#include "OmvoRecButton.h"

#include <QMouseEvent>

OmvoRecButton::OmvoRecButton(QWidget *parent) : OmvoImageView(parent)
{
}

void OmvoRecButton::setMode(int mode)
{
    mMode = mode;
    mPushed = false;
    setActivated(false);
}

void OmvoRecButton::setActivated(bool flag)
{
    mPushed = flag;
    OmvoImageView::setActivated(flag);
}

void OmvoRecButton::mouseDown()
{
    if (!isEnabled() || !isUsableMode(mMode) || mClickMode)
        return;
    // The state changes before the signal, so a receiver that calls setActivated() itself has the
    // last word.
    setActivated(true);
    emit action(this);
}

void OmvoRecButton::mouseUp()
{
    if (!isEnabled())
        return;
    if (isUsableMode(mMode))
        setActivated(mClickMode ? !mPushed : false);
    // Sent also when the button takes no presses: the controller finds no take to stop.
    emit action(this);
}

void OmvoRecButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return OmvoImageView::mousePressEvent(event);
    mouseDown();
}

void OmvoRecButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return OmvoImageView::mouseReleaseEvent(event);
    mouseUp();
}
