/*
 * Answers the alerts, questions and file choosers of WidgetDialogs as a user would, and counts the
 * modal moments they begin and end. A test first arms whenModal, whose timer looks for an active
 * modal widget, then opens the dialog and turns the event loop with qWaitFor until the callback
 * has run. The callback is tied to a context object, which has to live until the answer comes. The
 * last test checks the nesting of ModalMoment without a dialog.
 */
#include "ModalMoment.h"
#include "TestEnvironment.h"
#include "WidgetDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>

#include <functional>
#include <optional>

namespace {

// Runs `answer` on the dialog once it is up.
void whenModal(std::function<void(QWidget *)> answer)
{
    // Has no parent because it must outlive this function; it deletes itself once it has found a
    // dialog. One call therefore answers one dialog.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            // Stopped before the answer runs, so that events handled during the answer cannot
            // start it a second time.
            poll->stop();
            poll->deleteLater();
            answer(modal);
        }
    });
    poll->start(10);
}

class DialogsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The observer is shared by the whole process and refers to this fixture, so TearDown has
        // to remove it before the fixture goes.
        ModalMoment::setObserver({[this] { ++began; }, [this] { ++ended; }});
    }
    void TearDown() override { ModalMoment::setObserver({}); }

    WidgetDialogs widgetDialogs;
    Dialogs &dialogs = widgetDialogs;
    int began = 0;
    int ended = 0;
};

TEST_F(DialogsTest, AlertShowsItsTextsAndIsAModalMoment)
{
    QString title, text;
    bool activeInside = false;
    whenModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        ASSERT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->buttons()[0]->text(), "OK");
        activeInside = ModalMoment::active();
        // Clicked last, since the click closes the box whose texts are read above.
        box->buttons()[0]->click();
    });
    QObject context;
    bool closed = false;
    // No button text is given, yet the box must show one button named OK.
    dialogs.alert("Upload failed", "The server did not answer.", {}, &context,
                  [&closed] { closed = true; });
    EXPECT_FALSE(closed) << "the alert does not wait for the user";
    ASSERT_TRUE(QTest::qWaitFor([&closed] { return closed; }, 10000));
    EXPECT_EQ(title, "Upload failed");
    EXPECT_EQ(text, "The server did not answer.");
    EXPECT_TRUE(activeInside);
    EXPECT_FALSE(ModalMoment::active());
    EXPECT_EQ(began, 1);
    EXPECT_EQ(ended, 1);
}

TEST_F(DialogsTest, QuestionAnswersWhichButtonWasChosen)
{
    for (const bool yes : {true, false}) {
        whenModal([yes](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            ASSERT_NE(box, nullptr);
            for (QAbstractButton *button : box->buttons()) {
                // Chosen by text, because the order of a message box's buttons differs between
                // platforms.
                if (button->text() == (yes ? "Remove" : "Keep"))
                    button->click();
            }
        });
        QObject context;
        // Stays empty until an answer comes, so the answer false is not taken for none.
        std::optional<bool> answer;
        dialogs.question("Missing file", "Remove it?", "Remove", "Keep", &context,
                         [&answer](bool chosen) { answer = chosen; });
        ASSERT_TRUE(QTest::qWaitFor([&answer] { return answer.has_value(); }, 10000));
        EXPECT_EQ(answer, yes);
    }
}

TEST_F(DialogsTest, AnAnswerForAContextThatWentIsNotDelivered)
{
    bool answered = false;
    {
        // Goes out of scope while the question is still unanswered; the dialog is dismissed
        // afterwards.
        QObject context;
        dialogs.question("Missing file", "Remove it?", "Remove", "Keep", &context,
                         [&answered](bool) { answered = true; });
    }
    bool dismissed = false;
    whenModal([&dismissed](QWidget *modal) {
        static_cast<QDialog *>(modal)->reject();
        dismissed = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&dismissed] { return dismissed; }, 10000));
    // Gives an answer that was queued by mistake the chance to arrive before the check that none
    // did.
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
    EXPECT_FALSE(ModalMoment::active()) << "the moment ends with the dialog";
}

TEST_F(DialogsTest, FileChooserAnswersTheChosenFileOrNothing)
{
    const QString folder = TestEnvironment::makeFolder("encoders");
    const QString lame = TestEnvironment::writeFile(folder + "/lame", "#!/bin/sh\n");
    Dialogs::Chooser chooser{"Choose", "Choose the external MP3 encoder", folder};

    whenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Choose");
        EXPECT_EQ(dialog->windowTitle(), "Choose the external MP3 encoder");
        dialog->selectFile(lame);
        // QFileDialog's accept() is protected; called through QDialog, where it is public, it
        // still runs the override.
        static_cast<QDialog *>(dialog)->accept();
    });
    QObject context;
    const auto choose = [&] {
        // The outer optional tells whether an answer came, the inner one whether a file was
        // chosen. A cancelled dialog fills the outer with an empty inner, which ends the wait.
        std::optional<std::optional<QString>> chosen;
        dialogs.chooseFile(chooser, &context,
                           [&chosen](const std::optional<QString> &path) { chosen = path; });
        EXPECT_TRUE(QTest::qWaitFor([&chosen] { return chosen.has_value(); }, 10000));
        return chosen.value_or(std::nullopt);
    };
    EXPECT_EQ(choose(), std::optional<QString>(lame));

    whenModal([](QWidget *modal) { qobject_cast<QDialog *>(modal)->reject(); });
    EXPECT_EQ(choose(), std::nullopt);
    EXPECT_EQ(began, 2);
    EXPECT_EQ(ended, 2);
}

TEST(ModalMoment, NestedMomentsAreOneForTheObserver)
{
    int began = 0, ended = 0;
    // Refers to the two locals, so it is removed again before they go.
    ModalMoment::setObserver({[&] { ++began; }, [&] { ++ended; }});
    {
        ModalMoment outer;
        {
            ModalMoment inner;
        }
        EXPECT_TRUE(ModalMoment::active());
        // The inner moment has ended here, but the outer one still holds, so the observer has
        // heard of no end.
        EXPECT_EQ(ended, 0);
    }
    ModalMoment::setObserver({});
    EXPECT_EQ(began, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(ModalMoment::active());
}

} // namespace
