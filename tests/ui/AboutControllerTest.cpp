/*
 * Builds the about page on a bare widget and checks its version line and the link format of its
 * text.
 */
#include "LinkTextView.h"
#include "OmvoAboutController.h"
#include "Variant.h"

#include <QLabel>
#include <QTextBlock>

#include <gmock/gmock.h>

TEST(AboutPage, ShowsTheVersionAndLinksTheWholeLameText)
{
    QWidget page;
    OmvoAboutController about(&page);
    EXPECT_EQ(about.versionInfo->text(),
              QString("%1 version %2").arg(Variant::kMonitorName, Variant::kVersion));

    const QTextDocument *text = about.lameURL->document();
    // With an empty document the loops below would pass without checking anything.
    ASSERT_FALSE(text->isEmpty());
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
        // A fragment is a run of text in one format, so a stretch left without the link shows up
        // as a fragment of its own.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            EXPECT_EQ(format.anchorHref(), OmvoAboutController::kLameAddress);
            EXPECT_EQ(format.foreground().color(), QColor(Qt::blue));
            EXPECT_TRUE(format.fontUnderline());
        }
    }
}
