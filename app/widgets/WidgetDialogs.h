#pragma once

#include "Dialogs.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QDialog;

// The dialogs of the programs as Qt windows: each one brings the application to the front,
// is application-modal, and is a modal moment while it is open. They open with show() and
// answer from their finished signal; the open ones close with this object.
class WidgetDialogs : public Dialogs
{
public:
    WidgetDialogs();
    ~WidgetDialogs() override;

    using Dialogs::alert;
    void alert(const QString &title, const QString &message, const QString &button,
               QObject *context, std::function<void()> closed) override;
    void question(const QString &title, const QString &message, const QString &yes,
                  const QString &no, QObject *context, Answered answered) override;
    void chooseFolder(const Chooser &chooser, QObject *context, Chosen chosen) override;
    void chooseFile(const Chooser &chooser, QObject *context, Chosen chosen) override;
    void chooseSaveFile(const Chooser &chooser, const QString &fileName, QObject *context,
                        Chosen chosen) override;

private:
    struct Open;
    // Shows the dialog in front and calls `finished` with it once the user closed it.
    void open(std::unique_ptr<QDialog> dialog, QObject *context,
              std::function<void(QDialog &)> finished);
    void openChooser(std::unique_ptr<class QFileDialog> dialog, const Chooser &chooser,
                     QObject *context, Chosen chosen);

    std::vector<std::unique_ptr<Open>> mOpen;
    QObject mContext;
};
