#pragma once

#include <QString>
#include <QWebEnginePage>

// The page of the web preview window. The engine reports only the failure of the page itself;
// a script of ours, run in every document before the page's own, reports each element whose
// resource (an image, a script, a style sheet, a sound) failed, through the console.
class OmvoWebPage : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit OmvoWebPage(QObject *parent = nullptr);

signals:
    // address: the resource that failed; reason: the engine's words for it, when it gave any.
    void resourceFailed(const QString &address, const QString &reason);

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceID) override;

private:
    // Starts the messages of our script, so that the page's own messages are not taken for them.
    QString mMarker;
};
