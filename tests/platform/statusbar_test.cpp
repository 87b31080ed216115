// The captioned status bar panes.
#include "platform/statusbar.h"

#include <QAccessible>
#include <QLayout>

#include <gtest/gtest.h>

#include "../support/qtprinters.h"

using namespace plat;

namespace {

QString accessible(QObject* o, QAccessible::Text t)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(o);
    return a ? a->text(t) : QString("<none>");
}

}  // namespace

TEST(CaptionStatusBar, PanesKeepCaptionWidthPaddingAndText)
{
    CCaptionStatusBar bar;
    bar.addCaptionPane(296, "状态", 200, QMargins(8, 0, 8, 0));
    bar.addCaptionPane(297, "版本信息", 500, QMargins(8, 0, 8, 0));
    // The id 296 is already taken, so the loop below expects id 296 to keep its first caption,
    // width and margins.
    bar.addCaptionPane(296, "重复", 50, QMargins());  // ignored
    bar.show();

    struct Case {
        int id;
        const char* caption;
        int width;
    } cases[] = {{296, "状态", 200}, {297, "版本信息", 500}};
    for (const Case& c : cases) {
        QWidget* pane = bar.paneWidget(c.id);
        ASSERT_NE(pane, nullptr) << c.id;
        EXPECT_EQ(bar.paneCaption(c.id), QString::fromUtf8(c.caption));
        EXPECT_EQ(bar.paneText(c.id), QString());
        EXPECT_EQ(pane->width(), c.width);
        // Both kept panes carry the 8-pixel left and right margins they were added with.
        EXPECT_EQ(pane->layout()->contentsMargins(), QMargins(8, 0, 8, 0));
        EXPECT_EQ(accessible(pane, QAccessible::Name), QString::fromUtf8(c.caption));
    }

    bar.setPaneText(296, "设备断开，重新连接");
    bar.setPaneText(297, "软件版本V2.1.5 主板版本V1.0.0 ");
    // An unknown id: the checks below expect no pane for it and an empty text read back.
    bar.setPaneText(999, "nobody");
    EXPECT_EQ(bar.paneText(296), QStringLiteral("设备断开，重新连接"));
    EXPECT_EQ(bar.paneText(297), QStringLiteral("软件版本V2.1.5 主板版本V1.0.0 "));
    EXPECT_EQ(bar.paneText(999), QString());
    EXPECT_EQ(bar.paneWidget(999), nullptr);
    EXPECT_EQ(accessible(bar.paneWidget(296), QAccessible::Description), QStringLiteral("设备断开，重新连接"));
    EXPECT_EQ(bar.paneWidget(296)->width(), 200);  // a long text does not widen it
}
