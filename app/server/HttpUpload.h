#pragma once

#include "ServerReply.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// One multipart POST of an audio file to the sharing server's endpoint: a whole recording, or
// one numbered part of a recording still being made. The caller makes one object per upload,
// optionally switches it to part mode with setRealFile and calls uploadFileInternal once.
class HttpUpload
{
public:
    // libcurl's one-time initialisation, which every transfer runs first when it has not run
    // yet (CurlEasy::ensureGlobalInit); its result is CurlEasy::globalInitResult().
    static void globalInit();

    HttpUpload() { init(); }

    // Whole-file mode: url is the endpoint address, file the path of the file to send.
    void initWithURL(const QString &url, const QString &uid, const QString &file,
                     std::uint32_t duration);
    void init();
    // Part mode: path is the part file sent; the file name of initWithURL is then the whole
    // recording's name. The first part is numbered 0; last marks the final part (never the first).
    void setRealFile(const QString &path, const QString &guid, bool last, std::int32_t blockNumber);
    // The account's user name and password, sent in an Authorization header: a whole upload and
    // each part of a take change the account, which only its owner may do.
    void setCredentials(const QString &user, const QString &password);

    // Performs the upload: the server's reply (possibly an error reply) or a failure text.
    QString uploadFileInternal() { return upload().text; }
    // Performs the upload, with what it came to.
    ServerReply upload();

    // The address the upload goes to: the endpoint followed by the query of its mode.
    QString requestAddress() const;

    // Adds one delivered piece of the reply, cut at its first zero byte.
    void setResponse(const char *text);

private:
    QString mFileName;
    QString mURL;
    QString mUID;
    std::optional<QString> mRealFileName;
    std::optional<QString> mGUID;
    std::int32_t mBlockNumber = -1;
    bool mLast = false;
    std::uint32_t mDuration = 0;
    QString mUser;
    QString mPassword;
    // Raw bytes of the reply; decoded once whole, so a character split between two pieces
    // survives.
    QByteArray fResponse;
};
