#include "ProgressWaitPanel.h"

#include "BackgroundJob.h"
#include "ModalMoment.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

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

// Until the dialog shows, the windows take no input: a short wait shows nothing, and nothing
// the user does meanwhile acts behind the work's back.
class InputBlock : public QObject
{
public:
    InputBlock() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputBlock() override { QCoreApplication::instance()->removeEventFilter(this); }
    InputBlock(const InputBlock &) = delete;
    InputBlock &operator=(const InputBlock &) = delete;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ShortcutOverride:
            return true;
        default:
            return false;
        }
    }
};

// One wait: the work's job, the dialog once it shows, and the modal moment they make. It
// belongs to the caller's context object, so that a context that goes ends the wait.
class WaitSession : public QObject
{
public:
    WaitSession(const QString &text, std::function<void()> work,
                std::chrono::milliseconds showAfter, QObject *context, WaitPanel::Done done)
        : QObject(context), mText(text), mDone(std::move(done))
    {
        mJob = BackgroundJob::start<bool>(
            [work = std::move(work)] {
                work();
                return true;
            },
            [this](bool) { finish(); });
        if (showAfter.count() > 0) {
            mInputBlock = std::make_unique<InputBlock>();
            QTimer::singleShot(showAfter, this, &WaitSession::showDialog);
        } else {
            showDialog();
        }
    }

private:
    void showDialog()
    {
        mInputBlock.reset();
        if (mFinished)
            return;
        mDialog = std::make_unique<WaitDialog>(mText, mCancel, [this] { mJob->cancel(); });
        mDialog->show();
        mDialog->raise();
        mDialog->activateWindow();
    }

    void finish()
    {
        mFinished = true;
        mInputBlock.reset();
        mDialog.reset();
        const bool finished = !mCancel.load();
        WaitPanel::Done done = std::move(mDone);
        // The moment ends before the caller goes on, as it would after a modal dialog.
        deleteLater();
        mMoment.reset();
        done(finished);
    }

    QString mText;
    WaitPanel::Done mDone;
    std::optional<ModalMoment> mMoment{std::in_place};
    std::atomic<bool> mCancel{false};
    std::unique_ptr<InputBlock> mInputBlock;
    std::unique_ptr<WaitDialog> mDialog;
    std::unique_ptr<BackgroundJob> mJob;
    bool mFinished = false;
};

} // namespace

void ProgressWaitPanel::start(const QString &text, std::function<void()> work,
                              std::chrono::milliseconds showAfter, QObject *context, Done done)
{
    Q_ASSERT(context);
    // Owned by the context: gone with it, or by its own deleteLater at the work's end.
    new WaitSession(text, std::move(work), showAfter, context, std::move(done));
}
