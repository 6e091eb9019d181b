#include "WidgetDialogs.h"

#include "ModalMoment.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

// The programs live in the tray and may have no window in front: the dialog itself is raised
// and activated so that it does not open behind other applications.
int runInFront(QDialog &dialog)
{
    ModalMoment moment;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    return dialog.exec();
}

std::optional<QString> runChooser(QFileDialog &dialog, const Dialogs::Chooser &chooser)
{
    if (!chooser.prompt.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, chooser.prompt);
    if (!chooser.message.isEmpty())
        dialog.setWindowTitle(chooser.message);
    if (runInFront(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

} // namespace

void WidgetDialogs::alert(const QString &title, const QString &message, const QString &button)
{
    QMessageBox box(QMessageBox::NoIcon, title, message);
    // Messages carry the server's replies: text to read, never markup or live links.
    box.setTextFormat(Qt::PlainText);
    box.addButton(button.isEmpty() ? QCoreApplication::translate("Dialogs", "OK") : button,
                  QMessageBox::AcceptRole);
    runInFront(box);
}

bool WidgetDialogs::question(const QString &title, const QString &message, const QString &yes,
                             const QString &no)
{
    QMessageBox box(QMessageBox::Question, title, message);
    box.setTextFormat(Qt::PlainText);
    QPushButton *yesButton = box.addButton(yes, QMessageBox::YesRole);
    box.addButton(no, QMessageBox::NoRole);
    box.setDefaultButton(yesButton);
    runInFront(box);
    return box.clickedButton() == yesButton;
}

std::optional<QString> WidgetDialogs::chooseFolder(const Chooser &chooser)
{
    QFileDialog dialog(nullptr, QString(), chooser.folder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return runChooser(dialog, chooser);
}

std::optional<QString> WidgetDialogs::chooseFile(const Chooser &chooser)
{
    QFileDialog dialog(nullptr, QString(), chooser.folder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Choosing a file is not the place to make folders.
    dialog.setOption(QFileDialog::ReadOnly);
    return runChooser(dialog, chooser);
}

std::optional<QString> WidgetDialogs::chooseSaveFile(const Chooser &chooser,
                                                     const QString &fileName)
{
    QFileDialog dialog(nullptr, QString(), chooser.folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The caller settles the final name (it may add an extension) and asks about replacing.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!chooser.nameFilter.isEmpty())
        dialog.setNameFilter(chooser.nameFilter);
    dialog.selectFile(fileName);
    return runChooser(dialog, chooser);
}
