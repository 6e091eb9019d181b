#pragma once

#include <QObject>

#include <functional>

class Dialogs;
class QCheckBox;
class QPushButton;
class QStackedWidget;
class WzLevelController;
class WzVolumeController;

// The wizard's page flow: four pages (first page, output test, input test, button test) with
// Back, Next (titled "Finish" on the last page) and Cancel. Each test runs only while its page
// is shown; Next on the output page waits for the user to confirm hearing the sound, on the
// input page for the device to be found.
class WzTabController : public QObject
{
    Q_OBJECT

public:
    enum Page
    {
        FirstPage = 0,
        OutputPage = 1,
        InputPage = 2,
        ButtonsPage = 3
    };

    struct Outlets
    {
        QPushButton *buttonBack;
        QPushButton *buttonCancel;
        QPushButton *buttonNext;
        QStackedWidget *tabView;
        WzVolumeController *volumeController;
        WzLevelController *levelController;
        QCheckBox *soundTest;
    };

    // `terminate` ends the program (the application's quit).
    WzTabController(const Outlets &outlets, Dialogs &dialogs, std::function<void()> terminate,
                    QObject *parent);

    void next();
    void back();
    void cancel();
    void onSoundTest();

    static QString nextTitle();
    static QString finishTitle();
    static QString cancelMessage();

    // Outlets.
    QPushButton *buttonBack;
    QPushButton *buttonCancel;
    QPushButton *buttonNext;
    QStackedWidget *tabView;
    WzVolumeController *volumeController;
    WzLevelController *levelController;
    QCheckBox *soundTest;

private:
    void initializeWidgets();
    void enableNextForSoundTest();

    Dialogs &mDialogs;
    std::function<void()> mTerminate;
};
