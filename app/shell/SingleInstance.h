#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

// One running copy of a program per user. The first copy listens on a local socket in the
// user's runtime folder; a later start finds it there, asks it to show itself and ends.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &name);

    // True when another copy runs; it has been asked to show itself.
    bool notifiedRunningInstance();
    // Starts listening for later starts; false (with a log line) if that failed, and the
    // program then runs without the guard.
    bool listen();

    static QString socketPath(const QString &name);

signals:
    void showRequested();

private:
    void readRequest();

    QString mPath;
    QLocalServer mServer;
};
