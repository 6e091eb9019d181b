/*
 * Lights the picture of a device button while that button is held. The constructor builds the page
 * and then registers two observers with the default notification center; each notification is
 * logged, and pictureOf() picks the picture to switch on or off. The observers stay registered
 * until the destructor removes them.
 */
#include "WzButtonsController.h"

#include "Log.h"
#include "OmvoImageView.h"
#include "OmvoImages.h"
#include "OmvoNotification.h"
#include "OmvoNotificationCenter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

WzButtonsController::WzButtonsController(QWidget *page) : QObject(page)
{
    auto *column = new QVBoxLayout(page);
    auto *title = new QLabel(tr("Button test"), page);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    title->setFont(bold);
    column->addWidget(title);
    auto *instruction = new QLabel(tr("Press each button of the device. Its picture lights up "
                                      "while you hold the button down."),
                                   page);
    instruction->setWordWrap(true);
    column->addWidget(instruction);
    auto *row = new QHBoxLayout;
    buttonA = new OmvoImageView(page);
    buttonA->setImage(OmvoImages::named(QStringLiteral("pictBtnA")));
    buttonB = new OmvoImageView(page);
    buttonB->setImage(OmvoImages::named(QStringLiteral("pictBtnB")));
    row->addStretch();
    row->addWidget(buttonA);
    row->addSpacing(32);
    row->addWidget(buttonB);
    row->addStretch();
    column->addLayout(row);
    column->addStretch();
    initializeWidgets();
}

WzButtonsController::~WzButtonsController()
{
    // Both observers are lambdas that hold `this`, so they must be gone before the object is, or a
    // later notification would reach a destroyed controller.
    OmvoNotificationCenter &center = OmvoNotificationCenter::defaultCenter();
    center.removeObserver(mPressedObserver);
    center.removeObserver(mReleasedObserver);
}

// Needs buttonA and buttonB to exist, so the constructor calls it last.
void WzButtonsController::initializeWidgets()
{
    buttonA->setActivatedImage(QStringLiteral("pictBtnAActive"));
    buttonB->setActivatedImage(QStringLiteral("pictBtnBActive"));
    OmvoNotificationCenter &center = OmvoNotificationCenter::defaultCenter();
    // The returned number is the handle that removeObserver() needs in the destructor.
    mPressedObserver = center.addObserver(
        QLatin1String(OmvoButtonPressedNotification),
        [this](const OmvoNotification &notification) { doButtonPressed(notification); });
    mReleasedObserver = center.addObserver(
        QLatin1String(OmvoButtonReleasedNotification),
        [this](const OmvoNotification &notification) { doButtonReleased(notification); });
}

OmvoImageView *WzButtonsController::pictureOf(const OmvoNotification &notification) const
{
    // Any usage other than button A's selects B, so the result is one of the two pictures and
    // callers use it unchecked.
    return notification.usage() == kOmvoUsageButtonA ? buttonA : buttonB;
}

void WzButtonsController::doButtonPressed(const OmvoNotification &notification)
{
    Log::info(QStringLiteral("Device \"%1\" button code %2 pressed")
                  .arg(notification.deviceName())
                  .arg(notification.usage()));
    // Each button has its own picture and only its own notifications switch it: with A and B both
    // held, releasing A leaves B lit.
    pictureOf(notification)->setActivated(true);
}

void WzButtonsController::doButtonReleased(const OmvoNotification &notification)
{
    Log::info(QStringLiteral("Device \"%1\" button code %2 released")
                  .arg(notification.deviceName())
                  .arg(notification.usage()));
    pictureOf(notification)->setActivated(false);
}
