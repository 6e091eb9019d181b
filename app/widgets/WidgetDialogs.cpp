#include "WidgetDialogs.h"

#include "ModalMoment.h"
#include "QuitWatch.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

// A dialog on screen, the modal moment it makes, and whether a quit closed it.
struct WidgetDialogs::Open
{
    std::unique_ptr<QDialog> dialog;
    ModalMoment moment;
    QuitWatch quit;
};

WidgetDialogs::WidgetDialogs() = default;

// The moments end with their dialogs.
WidgetDialogs::~WidgetDialogs() = default;

void WidgetDialogs::open(std::unique_ptr<QDialog> dialog, QObject *context,
                         std::function<void(QDialog &)> finished)
{
    QDialog *shown = dialog.get();
    auto entry = std::make_unique<Open>();
    entry->dialog = std::move(dialog);
    mOpen.push_back(std::move(entry));
    QObject::connect(shown, &QDialog::finished, &mContext,
                     [this, shown, guard = QPointer<QObject>(context),
                      hasContext = context != nullptr, finished = std::move(finished)] {
                         const auto it =
                             std::find_if(mOpen.begin(), mOpen.end(), [shown](const auto &open) {
                                 return open->dialog.get() == shown;
                             });
                         if (it == mOpen.end())
                             return;
                         std::unique_ptr<Open> open = std::move(*it);
                         mOpen.erase(it);
                         // The dialog is still in its own signal: it goes afterwards.
                         open->dialog.release()->deleteLater();
                         const bool quitting = open->quit.quitRequested();
                         open.reset();
                         if (!quitting && (!hasContext || guard))
                             finished(*shown);
                     });
    // The programs live in the tray and may have no window in front: the dialog itself is
    // raised and activated so that it does not open behind other applications.
    shown->setWindowModality(Qt::ApplicationModal);
    shown->show();
    shown->raise();
    shown->activateWindow();
}

void WidgetDialogs::alert(const QString &title, const QString &message, const QString &button,
                          QObject *context, std::function<void()> closed)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, title, message);
    // Messages carry the server's replies: text to read, never markup or live links.
    box->setTextFormat(Qt::PlainText);
    box->addButton(button.isEmpty() ? QCoreApplication::translate("Dialogs", "OK") : button,
                   QMessageBox::AcceptRole);
    open(std::move(box), context, [closed = std::move(closed)](QDialog &) { closed(); });
}

void WidgetDialogs::question(const QString &title, const QString &message, const QString &yes,
                             const QString &no, QObject *context, Answered answered)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, title, message);
    box->setTextFormat(Qt::PlainText);
    QPushButton *yesButton = box->addButton(yes, QMessageBox::YesRole);
    box->addButton(no, QMessageBox::NoRole);
    box->setDefaultButton(yesButton);
    QMessageBox *shown = box.get();
    open(std::move(box), context, [shown, yesButton, answered = std::move(answered)](QDialog &) {
        answered(shown->clickedButton() == yesButton);
    });
}

void WidgetDialogs::openChooser(std::unique_ptr<QFileDialog> dialog, const Chooser &chooser,
                                QObject *context, Chosen chosen)
{
    if (!chooser.prompt.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, chooser.prompt);
    if (!chooser.message.isEmpty())
        dialog->setWindowTitle(chooser.message);
    open(std::move(dialog), context, [chosen = std::move(chosen)](QDialog &finished) {
        auto &fileDialog = static_cast<QFileDialog &>(finished);
        const QStringList files = fileDialog.selectedFiles();
        if (fileDialog.result() != QDialog::Accepted || files.isEmpty())
            chosen(std::nullopt);
        else
            chosen(files.first());
    });
}

void WidgetDialogs::chooseFolder(const Chooser &chooser, QObject *context, Chosen chosen)
{
    auto dialog = std::make_unique<QFileDialog>(nullptr, QString(), chooser.folder);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    openChooser(std::move(dialog), chooser, context, std::move(chosen));
}

void WidgetDialogs::chooseFile(const Chooser &chooser, QObject *context, Chosen chosen)
{
    auto dialog = std::make_unique<QFileDialog>(nullptr, QString(), chooser.folder);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // Choosing a file is not the place to make folders.
    dialog->setOption(QFileDialog::ReadOnly);
    openChooser(std::move(dialog), chooser, context, std::move(chosen));
}

void WidgetDialogs::chooseSaveFile(const Chooser &chooser, const QString &fileName,
                                   QObject *context, Chosen chosen)
{
    auto dialog = std::make_unique<QFileDialog>(nullptr, QString(), chooser.folder);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The caller settles the final name (it may add an extension) and asks about replacing.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    if (!chooser.nameFilter.isEmpty())
        dialog->setNameFilter(chooser.nameFilter);
    dialog->selectFile(fileName);
    openChooser(std::move(dialog), chooser, context, std::move(chosen));
}
