// Every text the wizard shows is marked for translation. The build's marked translation
// catalogue "translates" each marked text to itself behind a mark; with it installed, a text
// written without tr() is the one that shows without the mark. Run without a sound server, so
// that the alerts and the sheet show as well.
#include "AlertSound.h"
#include "InputProblem.h"
#include "NSTextViewWithLinks.h"
#include "ScriptedDialogs.h"
#include "SoundServer.h"
#include "Variant.h"
#include "WizardWindow.h"
#include "WzTabController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QTranslator>

#include <gmock/gmock.h>

#include <string>
#include <vector>

using testing::IsEmpty;

namespace {

class WizardTranslationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const QString catalogue = QStringLiteral(OMVO_TEST_BINARY_DIR "/translations/") +
                                  QLatin1String(Variant::kWizardName) +
                                  QStringLiteral("-marked.qm");
        ASSERT_TRUE(mMarked.load(catalogue)) << catalogue.toStdString();
        QCoreApplication::installTranslator(&mMarked);
    }
    void TearDown() override { QCoreApplication::removeTranslator(&mMarked); }

    void check(const QString &where, const QString &text)
    {
        static const QRegularExpression words(QStringLiteral("[A-Za-z]{2,}"));
        const QString plain = QTextDocumentFragment::fromHtml(text).toPlainText().trimmed();
        if (plain.isEmpty() || plain.startsWith(QString::fromUtf8(OMVO_TRANSLATION_MARK)) ||
            !plain.contains(words))
            return;
        unmarked.push_back((where + QStringLiteral(": ") + plain).toStdString());
    }
    void checkWidget(const QWidget *widget)
    {
        const QString where = QLatin1String(widget->metaObject()->className());
        check(where, widget->toolTip());
        if (widget->isWindow())
            check(where, widget->windowTitle());
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            check(where, label->text());
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            check(where, button->text());
        if (const auto *box = qobject_cast<const QGroupBox *>(widget))
            check(where, box->title());
        if (const auto *text = qobject_cast<const NSTextViewWithLinks *>(widget))
            check(where, text->toPlainText());
    }

    std::vector<std::string> unmarked;

private:
    QTranslator mMarked;
};

TEST_F(WizardTranslationTest, EveryPageAlertAndSentenceIsMarked)
{
    ScriptedDialogs dialogs;
    SoundServer server;
    AlertSound sound;
    WizardWindow window({dialogs, server, sound, {}, {}, [] {}});
    window.show();
    window.tabController().next();
    window.soundTest()->setChecked(true);
    window.tabController().next();
    window.tabController().next();
    window.tabController().cancel();

    int widgets = 0;
    for (const QWidget *top : QApplication::topLevelWidgets()) {
        checkWidget(top);
        for (const QWidget *widget : top->findChildren<QWidget *>()) {
            checkWidget(widget);
            ++widgets;
        }
    }
    EXPECT_GT(widgets, 30);
    ASSERT_EQ(dialogs.calls.size(), 2);
    for (const ScriptedDialogs::Call &call : dialogs.calls) {
        check(call.kind, call.title);
        check(call.kind, call.message);
        for (const QString &button : call.buttons)
            check(call.kind, button);
    }
    for (const QString &text :
         {WzLevelController::deviceNotFoundMessage(), WzLevelController::cannotSetDefaultMessage(),
          WzLevelController::instructionWithoutVolumeControl(),
          WzVolumeController::cannotSetDefaultMessage(), WzTabController::nextTitle()})
        check(QStringLiteral("message"), text);
    for (auto kind : {InputProblem::Kind::Muted, InputProblem::Kind::Suspended,
                      InputProblem::Kind::Unplugged, InputProblem::Kind::ServerGone})
        check(QStringLiteral("problem"), InputProblem::sentence(kind, QStringLiteral("device")));
    EXPECT_THAT(unmarked, IsEmpty());
}

} // namespace
