#pragma once

#include "OmvoAbstractController.h"

class LinkTextView;
class QLabel;
class QWidget;

// The About page: the version of the program and a link to the MP3 encoder's project.
class OmvoAboutController : public OmvoAbstractController
{
    Q_OBJECT

public:
    static inline const QString kLameAddress = QStringLiteral("https://lame.sourceforge.io/");

    // Builds the page's controls into `page`, which owns the controller.
    explicit OmvoAboutController(QWidget *page);

    // The program's name and version, as the build gives them.
    static QString getInfoString();

    // Outlets.
    LinkTextView *lameURL = nullptr;
    QLabel *versionInfo = nullptr;

private:
    void initializeWidgets();
};
