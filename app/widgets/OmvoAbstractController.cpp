/*
 * Helpers that turn the text of one button, or of each button in a group, white.
 */
#include "OmvoAbstractController.h"

#include <QAbstractButton>
#include <QButtonGroup>

void OmvoAbstractController::setControlToWhite(QAbstractButton *control)
{
    QPalette palette = control->palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText}) {
        // Active and Inactive keep the text white with or without window focus; the Disabled
        // colours stay as they were.
        palette.setColor(QPalette::Active, role, Qt::white);
        palette.setColor(QPalette::Inactive, role, Qt::white);
    }
    control->setPalette(palette);
}

void OmvoAbstractController::setMatrixToWhite(QButtonGroup *matrix)
{
    for (QAbstractButton *cell : matrix->buttons())
        setControlToWhite(cell);
}
