#include "ProgressWaitPanel.h"

#include "ModalMoment.h"
#include "WorkCancel.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {

// A progress dialog that Cancel, Escape and the title bar's close do not close: they ask the
// work to end, and the dialog goes when it has.
class WaitDialog : public QProgressDialog
{
public:
    WaitDialog(const QString &text, std::atomic<bool> &cancel)
        : QProgressDialog(text, QCoreApplication::translate("ProgressWaitPanel", "Cancel"), 0, 0),
          mCancel(cancel)
    {
        disconnect(this, &QProgressDialog::canceled, this, &QProgressDialog::cancel);
        connect(this, &QProgressDialog::canceled, this, &WaitDialog::requestCancel);
        setWindowModality(Qt::ApplicationModal);
        setWindowTitle(QCoreApplication::applicationName());
        setAutoReset(false);
        setAutoClose(false);
        setMinimumDuration(0);
    }

    void reject() override { requestCancel(); }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        event->ignore();
        requestCancel();
    }

private:
    void requestCancel()
    {
        if (mCancel.exchange(true))
            return;
        setLabelText(QCoreApplication::translate("ProgressWaitPanel", "Cancelling…"));
    }

    std::atomic<bool> &mCancel;
};

} // namespace

bool ProgressWaitPanel::run(const QString &text, const std::function<void()> &work,
                            std::chrono::milliseconds showAfter)
{
    ModalMoment moment;
    std::atomic<bool> cancel{false};
    WaitDialog dialog(text, cancel);
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        {
            WorkCancel::Scope scope(cancel);
            work();
        }
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    if (showAfter.count() > 0) {
        // Until the dialog shows, the windows take no input.
        QTimer::singleShot(showAfter, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!done) {
        dialog.show();
        dialog.raise();
        dialog.activateWindow();
        loop.exec();
    }
    worker.join();
    return !cancel.load();
}
