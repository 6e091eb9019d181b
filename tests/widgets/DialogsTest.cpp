/*
 * Runs real modal dialogs without a user and checks what they show, what they return and how they
 * are reported as modal moments. A dialog call blocks in its own event loop, so a test first arms
 * a poll that will act on the dialog, then makes the call, and checks the results once it has
 * returned.
 */
#include "ModalMoment.h"
#include "TestEnvironment.h"
#include "WidgetDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gmock/gmock.h>

#include <functional>

namespace {

// Runs `answer` on the dialog once it is up, from inside its modal loop.
void whenModal(std::function<void(QWidget *)> answer)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            // Stopped before answering, so that a timeout during the answer cannot answer twice.
            // The timer is in the middle of its own signal, hence deleteLater().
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
        ModalMoment::setObserver({[this] { ++began; }, [this] { ++ended; }});
    }
    // The observer captures the fixture, so it must be gone before the fixture is destroyed.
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
        // Noted while the dialog is up, since the moment is over by the time alert() returns.
        activeInside = ModalMoment::active();
        box->buttons()[0]->click();
    });
    dialogs.alert("Upload failed", "The server did not answer.");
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
                // Found by text, because the order of the buttons depends on the platform's style.
                if (button->text() == (yes ? "Remove" : "Keep"))
                    button->click();
            }
        });
        EXPECT_EQ(dialogs.question("Missing file", "Remove it?", "Remove", "Keep"), yes);
    }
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
        // accept() is protected in QFileDialog but public in QDialog; being virtual, it still runs
        // the file dialog's version.
        static_cast<QDialog *>(dialog)->accept();
    });
    EXPECT_EQ(dialogs.chooseFile(chooser), std::optional<QString>(lame));

    whenModal([](QWidget *modal) { qobject_cast<QDialog *>(modal)->reject(); });
    EXPECT_EQ(dialogs.chooseFile(chooser), std::nullopt);
    // The cancelled chooser counts as a modal moment too, so two calls give two of each.
    EXPECT_EQ(began, 2);
    EXPECT_EQ(ended, 2);
}

TEST(ModalMoment, NestedMomentsAreOneForTheObserver)
{
    int began = 0, ended = 0;
    ModalMoment::setObserver({[&] { ++began; }, [&] { ++ended; }});
    {
        ModalMoment outer;
        {
            ModalMoment inner;
        }
        EXPECT_TRUE(ModalMoment::active());
        // The inner moment has ended but the outer one lives on, so the observer must not have
        // heard of an end yet.
        EXPECT_EQ(ended, 0);
    }
    // Cleared before the counters that its lambdas refer to go out of scope.
    ModalMoment::setObserver({});
    EXPECT_EQ(began, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(ModalMoment::active());
}

} // namespace
