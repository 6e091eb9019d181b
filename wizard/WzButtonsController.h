#pragma once

#include <QObject>

class OmvoImageView;
class OmvoNotification;
class QWidget;

// The button test: the pictures of buttons A and B light while the device's buttons are held,
// from the moment the window is built, whichever page is shown.
class WzButtonsController : public QObject
{
    Q_OBJECT

public:
    // Builds the pictures into `page`, which owns the controller, and starts observing the
    // device's button notifications.
    explicit WzButtonsController(QWidget *page);
    ~WzButtonsController() override;

    void doButtonPressed(const OmvoNotification &notification);
    void doButtonReleased(const OmvoNotification &notification);

    // Outlets.
    OmvoImageView *buttonA = nullptr;
    OmvoImageView *buttonB = nullptr;

private:
    void initializeWidgets();
    OmvoImageView *pictureOf(const OmvoNotification &notification) const;

    int mPressedObserver = 0;
    int mReleasedObserver = 0;
};
