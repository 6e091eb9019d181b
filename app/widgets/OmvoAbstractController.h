#pragma once

#include <QObject>

class QAbstractButton;
class QButtonGroup;

// The base of the page and window controllers. The pages have a dark background; the titles of
// their check boxes and radio buttons are drawn white so that they read well on it.
class OmvoAbstractController : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    static void setControlToWhite(QAbstractButton *control);
    static void setMatrixToWhite(QButtonGroup *matrix);
};
