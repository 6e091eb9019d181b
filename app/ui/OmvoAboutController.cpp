/*
 * Builds the About page once, in the constructor: the controls are laid out first, then
 * initializeWidgets fills in the version and attaches the link to the encoder's project.
 */
#include "OmvoAboutController.h"

#include "AttachLink.h"
#include "LinkTextView.h"
#include "OmvoImages.h"
#include "Variant.h"

#include <QLabel>
#include <QVBoxLayout>

OmvoAboutController::OmvoAboutController(QWidget *page) : OmvoAbstractController(page)
{
    auto *picture = new QLabel(page);
    picture->setPixmap(OmvoImages::named(QStringLiteral("applicationIcon"))
                           .scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    versionInfo = new QLabel(page);
    QFont bigger = versionInfo->font();
    // Scales the font the label already has, so 10 points become 13 and a larger desktop font
    // keeps the proportion.
    bigger.setPointSizeF(bigger.pointSizeF() * 1.3);
    bigger.setBold(true);
    versionInfo->setFont(bigger);
    auto *credit = new QLabel(tr("MP3 encoding uses the LAME encoder:"), page);
    lameURL = new LinkTextView(page);
    lameURL->setReadOnly(true);
    lameURL->setFrameShape(QFrame::NoFrame);
    lameURL->setFixedHeight(32);
    lameURL->setPlainText(tr("The LAME MP3 encoder project"));

    auto *column = new QVBoxLayout(page);
    column->addWidget(picture, 0, Qt::AlignHCenter);
    column->addWidget(versionInfo, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    column->addWidget(credit);
    column->addWidget(lameURL);
    column->addStretch();

    initializeWidgets();
}

QString OmvoAboutController::getInfoString()
{
    // Both values go into one arg call, which replaces the two markers together; a percent marker
    // inside the name would not be filled by the version.
    return tr("%1 version %2")
        .arg(QLatin1String(Variant::kMonitorName), QLatin1String(Variant::kVersion));
}

void OmvoAboutController::initializeWidgets()
{
    AttachLink(lameURL, kLameAddress);
    versionInfo->setText(getInfoString());
}
