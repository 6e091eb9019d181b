#pragma once

#include "OmvoAbstractController.h"

class Dialogs;
class OmvoButton;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QWidget;

// The Advanced page: external MP3 encoder, file naming and minimum recording time. Every control
// writes its setting as soon as the user changes it. The page is disabled while a take runs.
class OmvoAdvancedController : public OmvoAbstractController
{
    Q_OBJECT

public:
    // Builds the page's controls into `page`, which owns the controller, and loads them from the
    // settings.
    OmvoAdvancedController(QWidget *page, Dialogs &dialogs);

    void setExternalEncoder(bool flag);
    void enableExternalEncoder(bool flag);
    void batchEnable(bool flag);

    // Actions of the controls.
    void useExternalEncoder();
    void choosePathToExecutable();
    void additionalParameters();
    void filenamePrefix();
    void filenameFormat();
    void minRecordingTime();

    // Outlets.
    QCheckBox *checkboxUseExternalEncoder = nullptr;
    OmvoButton *buttonChoose = nullptr;
    QLineEdit *textPathToExecutable = nullptr;
    QLineEdit *textAdditionalParameters = nullptr;
    QLineEdit *textPrefix = nullptr;
    QButtonGroup *radioNameFormat = nullptr;
    QLineEdit *textMinRecordingTime = nullptr;

public slots:
    void onRecordingStarted() { batchEnable(false); }
    void onRecordingStopped() { batchEnable(true); }

private:
    void buildPage(QWidget *page);
    void initializeWidgets();
    void enableEncoderFields(bool flag);

    Dialogs &mDialogs;
};
