#include "QuitWatch.h"

#include <QCoreApplication>
#include <QEvent>

// Every quit reaches the application object as a Quit event, whichever way it was asked for.
QuitWatch::QuitWatch()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
}

QuitWatch::~QuitWatch()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool QuitWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit)
        mQuitRequested = true;
    return false;
}
