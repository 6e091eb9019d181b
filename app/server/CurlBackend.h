#pragma once

#include "NetworkBackend.h"

#include <QObject>

// The plugin that performs the server client's transfers with libcurl.
class CurlBackend : public QObject, public NetworkBackend
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID NetworkBackend_iid)
    Q_INTERFACES(NetworkBackend)

public:
    int globalInit() override;
    HttpOutcome perform(const HttpTransfer &transfer) override;
    QString resultText(int code) override;
    bool findProxyCredentials(const QString &host, QString &account, QString &password) override;
};
