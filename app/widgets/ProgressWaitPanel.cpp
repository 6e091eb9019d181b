#include "ProgressWaitPanel.h"

#include "BackgroundJob.h"
#include "ModalMoment.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

namespace {

// A progress dialog that Cancel, Escape and the title bar's close do not close: they ask the
// work to end, and the dialog goes when it has.
class WaitDialog : public QProgressDialog
{
public:
    WaitDialog(const QString &text, std::atomic<bool> &cancel, std::function<void()> cancelWork)
        : QProgressDialog(text, QCoreApplication::translate("ProgressWaitPanel", "Cancel"), 0, 0),
          mCancel(cancel), mCancelWork(std::move(cancelWork))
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
        mCancelWork();
        setLabelText(QCoreApplication::translate("ProgressWaitPanel", "Cancelling…"));
    }

    std::atomic<bool> &mCancel;
    std::function<void()> mCancelWork;
};

} // namespace

bool ProgressWaitPanel::run(const QString &text, const std::function<void()> &work,
                            std::chrono::milliseconds showAfter)
{
    ModalMoment moment;
    QEventLoop loop;
    // The work runs as all background work does; its end is delivered through this loop.
    const std::unique_ptr<BackgroundJob> job = BackgroundJob::start<bool>(
        [&work] {
            work();
            return true;
        },
        [&loop](bool) { loop.quit(); });
    std::atomic<bool> cancel{false};
    WaitDialog dialog(text, cancel, [&job] { job->cancel(); });
    if (showAfter.count() > 0) {
        // Until the dialog shows, the windows take no input.
        QTimer::singleShot(showAfter, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!job->isFinished()) {
        dialog.show();
        dialog.raise();
        dialog.activateWindow();
        loop.exec();
    }
    // The work uses the caller's objects: it has ended before they go.
    job->waitForFinished();
    return !cancel.load();
}
