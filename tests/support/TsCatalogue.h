#pragma once

#include <QFile>
#include <QHash>
#include <QString>
#include <QXmlStreamReader>

// A shipped translation (a Qt Linguist .ts file): each English text with its translation.
class TsCatalogue
{
public:
    explicit TsCatalogue(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        QXmlStreamReader xml(&file);
        QString source;
        while (xml.readNextStartElement() || !xml.atEnd()) {
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("source"))
                source = xml.readElementText();
            else if (xml.name() == QLatin1String("translation"))
                mTranslations.insert(source, xml.readElementText());
        }
    }

    int size() const { return int(mTranslations.size()); }
    // Whether text is an English text that the catalogue puts otherwise.
    bool isUntranslated(const QString &text) const
    {
        const auto found = mTranslations.constFind(text);
        return found != mTranslations.constEnd() && *found != text;
    }
    bool isTranslation(const QString &text) const
    {
        for (const QString &translation : mTranslations) {
            if (translation == text)
                return true;
        }
        return false;
    }

private:
    QHash<QString, QString> mTranslations;
};
