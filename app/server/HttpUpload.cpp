#include "HttpUpload.h"

#include "CurlEasy.h"
#include "HttpClient.h"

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
    if (!mRealFileName || mRealFileName->isEmpty())
        mRealFileName = mFileName;

    CurlEasy curl;
    if (!curl.isValid())
        return ServerReply::failure(ServerReply::Kind::Local,
                                    QLatin1String(CurlEasy::kInitFailedText));
    HttpTransfer transfer = CurlEasy::transferOf(requestAddress().toUtf8());
    transfer.user = mUser;
    transfer.password = mPassword;
    transfer.uploadFile = *mRealFileName;
    transfer.received = [this](const char *data, std::size_t size) {
        // The piece as zero-terminated text: a zero byte inside it ends it.
        const QByteArray piece(data, qsizetype(size));
        setResponse(piece.constData());
        return true;
    };
    if (auto failure = curl.perform(transfer, "[HttpUpload]"))
        return *std::move(failure);
    return ServerReply::fromBody(QString::fromLocal8Bit(fResponse));
}

// Adds to what is already there, so the pieces of one reply join in order of arrival.
void HttpUpload::setResponse(const char *text)
{
    fResponse.append(text);
}
