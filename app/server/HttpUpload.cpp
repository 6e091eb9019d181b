/*
 * Posts one file as a multipart form, either whole or as a numbered block, with every parameter in
 * the query of the address. initWithURL comes first because it resets what setRealFile sets;
 * upload() then builds the address from the fields, runs the transfer through CurlEasy and blocks
 * until it ends. The reply gathers in fResponse through write_cb and becomes the ServerReply.
 */
#include "HttpUpload.h"

#include "CurlEasy.h"
#include "HttpClient.h"

#include <QFile>

#include <curl/curl.h>

#include <memory>

namespace {

// Lets a unique_ptr free the form on every way out of upload().
struct MimeFree
{
    void operator()(curl_mime *mime) const { curl_mime_free(mime); }
};

} // namespace

void HttpUpload::globalInit()
{
    CurlEasy::globalInit();
}

void HttpUpload::initWithURL(const QString &url, const QString &uid, const QString &file,
                             std::uint32_t duration)
{
    mURL = url;
    mUID = uid;
    mFileName = file;
    mDuration = duration;
    // -1 stands for a whole-file upload and stays unless setRealFile gives a block number.
    mBlockNumber = -1;
    mLast = false;
    mRealFileName.reset();
    mGUID.reset();
    // Emptied here because setResponse only appends. The credentials are left as they were.
    fResponse.clear();
}

void HttpUpload::init()
{
    initWithURL(QString(), QString(), QString(), 0);
}

void HttpUpload::setRealFile(const QString &path, const QString &guid, bool last,
                             std::int32_t blockNumber)
{
    mGUID = guid;
    mRealFileName = path;
    mLast = last;
    mBlockNumber = blockNumber;
}

// Chooses among four forms by block number, then by mLast. For example, -1 gives mode=upl_rec with
// the duration; block 0 carries the user ID and num=0; block 2 carries file name, number and guid;
// block 3 with mLast set adds status=last and the duration.
QString HttpUpload::requestAddress() const
{
    // Values are percent-encoded, so that a "&" or "=" in a name cannot add a parameter. The
    // address is put together by concatenation: an escape such as "%3D" must not be taken for
    // a placeholder.
    const QString uid = HttpClient::queryValue(mUID);
    const QString fileName = HttpClient::queryValue(mFileName);
    const QString guid = HttpClient::queryValue(mGUID.value_or(QString()));
    const QString duration = QString::number(mDuration);
    const QString num = QString::number(mBlockNumber);
    if (mBlockNumber == -1)
        return mURL + QLatin1String("?mode=upl_rec&userid=") + uid + QLatin1String("&duration=") +
               duration;
    if (mBlockNumber == 0) {
        return mURL + QLatin1String("?mode=upl_rec_part&UserID=") + uid +
               QLatin1String("&filename=") + fileName + QLatin1String("&num=0&guid=") + guid;
    }
    if (!mLast)
        return mURL + QLatin1String("?mode=upl_rec_part&filename=") + fileName +
               QLatin1String("&num=") + num + QLatin1String("&guid=") + guid;
    return mURL + QLatin1String("?mode=upl_rec_part&filename=") + fileName +
           QLatin1String("&num=") + num + QLatin1String("&status=last&duration=") + duration +
           QLatin1String("&guid=") + guid;
}

void HttpUpload::setCredentials(const QString &user, const QString &password)
{
    mUser = user;
    mPassword = password;
}

ServerReply HttpUpload::upload()
{
    // Without a separate path, mFileName is also the file to read. With one, the query still
    // carries mFileName while the data comes from mRealFileName.
    if (!mRealFileName || mRealFileName->isEmpty())
        mRealFileName = mFileName;
    const QByteArray address = requestAddress().toUtf8();

    CurlEasy curl;
    if (!curl.isValid())
        return ServerReply::failure(ServerReply::Kind::Local,
                                    QLatin1String(CurlEasy::kInitFailedText));

    // One "sendfile" part; libcurl reads the file from disk while it sends it and names the
    // part after the file's last path component.
    std::unique_ptr<curl_mime, MimeFree> form(curl_mime_init(curl.handle()));
    curl_mimepart *part = curl_mime_addpart(form.get());
    curl_mime_name(part, "sendfile");
    curl_mime_filedata(part, QFile::encodeName(*mRealFileName).constData());

    curl.setCommonOptions(address);
    curl.setCredentials(mUser, mPassword);
    curl_easy_setopt(curl.handle(), CURLOPT_MIMEPOST, form.get());
    curl_easy_setopt(curl.handle(), CURLOPT_WRITEFUNCTION, &HttpUpload::write_cb);
    // The callback gets this object back as its last argument and adds to its fResponse.
    curl_easy_setopt(curl.handle(), CURLOPT_WRITEDATA, this);
    if (auto failure = curl.perform("[HttpUpload]"))
        return *std::move(failure);
    return ServerReply::fromBody(QString::fromLocal8Bit(fResponse));
}

// Adds to what is already there, so the pieces of one reply join in order of arrival.
void HttpUpload::setResponse(const char *text)
{
    fResponse.append(text);
}

std::size_t HttpUpload::write_cb(char *data, std::size_t size, std::size_t count, void *upload)
{
    const std::size_t length = size * count;
    // The piece as zero-terminated text: a zero byte inside it ends it.
    QByteArray piece(data, qsizetype(length));
    static_cast<HttpUpload *>(upload)->setResponse(piece.constData());
    // The full length is reported even if a zero byte cut the text short; a smaller count would
    // make libcurl fail the transfer.
    return length;
}
