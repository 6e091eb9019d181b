// omvo_front_window: the application in front on a Wayland desktop, a plain window that takes
// the keyboard focus. Says "ready" once it has the focus, "focus lost" and "focus back" as it
// goes and comes; ends when its input closes.
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

class Window : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(QRect(QPoint(), size()), Qt::darkCyan);
    }
};

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    Window window;
    window.setTitle(QStringLiteral("Front"));
    window.resize(400, 300);
    bool hadFocus = false;
    QObject::connect(&app, &QGuiApplication::focusWindowChanged, [&](QWindow *focus) {
        if (focus && !hadFocus)
            say("ready");
        else
            say(focus ? "focus back" : "focus lost");
        hadFocus = hadFocus || focus;
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    window.show();
    return app.exec();
}
