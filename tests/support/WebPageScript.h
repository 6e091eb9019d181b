#pragma once

#include <QString>
#include <QVariant>

class QWebEnginePage;

// Scripts run on a page of Qt WebEngine, for the tests that look at pages in a browser.
namespace WebPageScript {

// The script's result, waited for in an event loop of its own (at most ten seconds); an
// invalid value when none came.
QVariant evaluate(QWebEnginePage &page, const QString &script);
// Asks the page until the script gives true, for at most twenty seconds.
bool eventually(QWebEnginePage &page, const QString &script);

} // namespace WebPageScript
