#pragma once

#include <QObject>

// Notes whether the application is asked to quit while it lives: a termination signal, the end
// of the desktop session or the Quit item. A quit closes the open windows, so a dialog that it
// closes finishes as if the user had cancelled it; this tells the two apart.
class QuitWatch : public QObject
{
public:
    QuitWatch();
    ~QuitWatch() override;

    bool quitRequested() const { return mQuitRequested; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool mQuitRequested = false;
};
