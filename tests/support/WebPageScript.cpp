/*
 * Turns the page's asynchronous script answers into return values by running the event loop while
 * it waits, and polls a condition by evaluating its script repeatedly.
 */
#include "WebPageScript.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QWebEnginePage>

#include <memory>
#include <optional>

QVariant WebPageScript::evaluate(QWebEnginePage &page, const QString &script)
{
    // Kept where a late answer, after the wait gave up, still has somewhere to go.
    auto answer = std::make_shared<std::optional<QVariant>>();
    page.runJavaScript(script, [answer](const QVariant &value) { *answer = value; });
    QDeadlineTimer deadline(10000);
    while (!answer->has_value() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return answer->value_or(QVariant());
}

bool WebPageScript::eventually(QWebEnginePage &page, const QString &script)
{
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        // An unanswered script counts as false. The deadline is looked at only between
        // evaluations, so one begun just before it can prolong the wait by about ten seconds.
        if (evaluate(page, script).toBool())
            return true;
        QTest::qWait(50);
    }
    return false;
}
