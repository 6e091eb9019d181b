#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

// One recording: a local audio file (path, creation date, size) and what the sharing server
// returned for it (host, user id, link) with its title there. The path is its identity.
class OmvoRecording
{
public:
    OmvoRecording() = default;
    explicit OmvoRecording(const QString &path) { initWithFileName(path); }
    // A take that was uploaded while it was recorded: all three texts are known.
    OmvoRecording(const QString &path, const QString &url, const QString &uid, const QString &link);

    void initWithFileName(const QString &path);
    void reloadFileAttr();
    void setUrl(const QString &url, const QString &uid, const QString &link);
    void clearLink();
    void clearDate() { mFileDate.reset(); }
    void setTitle(const std::optional<QString> &title) { mTitle = title; }

    const QString &fpath() const { return mFilePath; }
    const std::optional<QDateTime> &fileDate() const { return mFileDate; }
    std::optional<QString> fdate() const;
    QString fsize() const { return QString::number(mFileSize); }
    int32_t fileSize() const { return mFileSize; }
    const std::optional<QString> &furl() const { return mUploadUrl; }
    const std::optional<QString> &fUID() const { return mUploadID; }
    const std::optional<QString> &flink() const { return mLink; }
    const std::optional<QString> &ftitle() const { return mTitle; }

    // The stored form: one JSON object with the seven values in their order, each of its own
    // kind (text, date, 32-bit integer, or null for none).
    QByteArray encode() const;
    // None when the text is not such an object; *error then says why.
    static std::shared_ptr<OmvoRecording> decode(const QByteArray &json, QString *error = nullptr);

    bool operator==(const OmvoRecording &) const = default;

    // The creation time of a file without following a symbolic link: its birth time where the
    // file system records one, else its modification time. None for a missing file.
    static std::optional<QDateTime> creationDate(const QString &path, int64_t *size = nullptr);

private:
    QString mFilePath;
    std::optional<QDateTime> mFileDate;
    int32_t mFileSize = 0;
    std::optional<QString> mUploadUrl;
    std::optional<QString> mUploadID;
    std::optional<QString> mLink;
    std::optional<QString> mTitle;
};

using OmvoRecordingPtr = std::shared_ptr<OmvoRecording>;
