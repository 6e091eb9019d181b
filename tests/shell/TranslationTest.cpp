// Every text the main window and its dialogs show is marked for translation. The build's marked
// translation catalogue "translates" each marked text to itself behind a mark; with it installed, a
// text written without tr() is the one that shows without the mark.
#include "MonitorShell.h"
#include "OmvoAdvancedController.h"
#include "OmvoGeneralController.h"
#include "OmvoPrefs.h"
#include "OmvoTabController.h"
#include "ScriptedDialogs.h"
#include "TakeControl.h"
#include "TestEnvironment.h"
#include "Variant.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QTranslator>

#include <gmock/gmock.h>

#include <string>
#include <vector>

using testing::IsEmpty;

namespace {

class TranslationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const QString catalogue = QStringLiteral(OMVO_TEST_BINARY_DIR "/translations/") +
                                  QLatin1String(Variant::kMonitorName) +
                                  QStringLiteral("-marked.qm");
        ASSERT_TRUE(mMarked.load(catalogue)) << catalogue.toStdString();
        QCoreApplication::installTranslator(&mMarked);
        OmvoPrefs::prefs().clear();
        shell = std::make_unique<MonitorShell>(dialogs);
    }
    void TearDown() override
    {
        shell.reset();
        QCoreApplication::removeTranslator(&mMarked);
    }

    // A text that shows without the mark, unless it is data rather than words: numbers,
    // paths, addresses, host names, the program's name.
    void check(const QString &where, const QString &text)
    {
        static const QRegularExpression words(QStringLiteral("[A-Za-z]{2,}"));
        const QString plain = QTextDocumentFragment::fromHtml(text).toPlainText().trimmed();
        if (plain.isEmpty() || plain.startsWith(QString::fromUtf8(OMVO_TRANSLATION_MARK)) ||
            !plain.contains(words) || plain.startsWith(QStringLiteral("http")) ||
            (plain.contains(QLatin1Char('.')) && !plain.contains(QLatin1Char(' '))) ||
            plain.startsWith(QLatin1Char('/')) || plain.startsWith(QLatin1Char('~')) ||
            plain == QLatin1String(Variant::kMonitorName))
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
        if (const auto *box = qobject_cast<const QComboBox *>(widget)) {
            for (int i = 0; i < box->count(); ++i)
                check(where, box->itemText(i));
        }
        if (const auto *menu = qobject_cast<const QMenu *>(widget)) {
            for (const QAction *action : menu->actions())
                check(where, action->text());
        }
        const auto *view = qobject_cast<const QAbstractItemView *>(widget);
        if (view && view->model()) {
            for (int column = 0; column < view->model()->columnCount(); ++column)
                check(where, view->model()->headerData(column, Qt::Horizontal).toString());
        }
    }

    ScriptedDialogs dialogs;
    std::unique_ptr<MonitorShell> shell;
    std::vector<std::string> unmarked;

private:
    QTranslator mMarked;
};

TEST_F(TranslationTest, everyTextOfTheMainWindowAndTrayMenuIsMarked)
{
    int widgets = 0;
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        checkWidget(window);
        for (const QWidget *widget : window->findChildren<QWidget *>()) {
            checkWidget(widget);
            ++widgets;
        }
    }
    // The whole window was walked, not an empty one.
    EXPECT_GT(widgets, 50);
    EXPECT_THAT(unmarked, IsEmpty());
}

TEST_F(TranslationTest, everyTextOfTheAlertsAndChoosersIsMarked)
{
    const QString file =
        TestEnvironment::writeFile(QDir::homePath() + QStringLiteral("/file"), "x");
    dialogs.paths = {file};
    shell->generalController().browseDestinationFolder();
    shell->advancedController().choosePathToExecutable();
    shell->tabController().showHelp();
    for (int encoding : {0, 1}) {
        OmvoPrefs::setInt(encoding, OmvoPrefs::kAudioEncoding);
        shell->generalController().canRecAndUploadMode();
    }

    ASSERT_EQ(dialogs.calls.size(), 6);
    for (const ScriptedDialogs::Call &call : dialogs.calls) {
        for (const QString &text :
             {call.title, call.message, call.chooser.prompt, call.chooser.message})
            check(call.kind, text);
        for (const QString &button : call.buttons)
            check(call.kind, button);
    }
    check(QStringLiteral("take"), TakeControl::deviceNotFoundMessage());
    check(QStringLiteral("take"), TakeControl::deviceUnpluggedMessage());
    EXPECT_THAT(unmarked, IsEmpty());
}

} // namespace
