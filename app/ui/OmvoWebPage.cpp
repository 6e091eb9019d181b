#include "OmvoWebPage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace {

// An element's "error" event does not bubble; a listener on the window in the capture phase
// sees them all. Media elements say why in their error's message.
constexpr const char *kFailureScript = R"(
(function () {
    var marker = '%1';
    window.addEventListener('error', function (event) {
        var element = event.target;
        if (!element || element === window || !element.tagName)
            return;
        var address = element.currentSrc || element.src || element.href || '';
        var reason = element.error && element.error.message ? element.error.message : '';
        console.error(marker + JSON.stringify({ address: String(address), reason: reason }));
    }, true);
})();
)";

} // namespace

OmvoWebPage::OmvoWebPage(QObject *parent)
    : QWebEnginePage(parent),
      mMarker(QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char(' '))
{
    QWebEngineScript script;
    script.setName(QStringLiteral("omvo-resource-failures"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    // The marker is a UUID and a space: nothing in it needs quoting.
    script.setSourceCode(QString::fromLatin1(kFailureScript).arg(mMarker));
    scripts().insert(script);
}

void OmvoWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                           const QString &message, int lineNumber,
                                           const QString &sourceID)
{
    if (level != ErrorMessageLevel || !message.startsWith(mMarker)) {
        QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceID);
        return;
    }
    const QJsonObject failure =
        QJsonDocument::fromJson(message.mid(mMarker.size()).toUtf8()).object();
    emit resourceFailed(failure.value(QStringLiteral("address")).toString(),
                        failure.value(QStringLiteral("reason")).toString());
}
