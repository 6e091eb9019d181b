// Entry point of the test programs that build widgets: as TestMain, with a widgets application
// on the offscreen platform.
#include "TestEnvironment.h"

#include <QApplication>
#include <QFile>

#include <gmock/gmock.h>

int main(int argc, char *argv[])
{
    TestEnvironment::isolate();
    // Offscreen also when CTest lists the cases, which happens outside the test's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Single-instance sockets and Qt's runtime files stay inside the test's folder; a Wayland
    // compositor's socket stays where it is, named by its whole path.
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    if (!wayland.isEmpty() && !wayland.startsWith('/'))
        qputenv("WAYLAND_DISPLAY", qgetenv("XDG_RUNTIME_DIR") + '/' + wayland);
    const QString runtime = TestEnvironment::makeFolder(QStringLiteral("runtime"));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    QApplication app(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
