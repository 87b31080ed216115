// The firmware update dialog as a window: tool bar, hex grid, status text
// and progress bar and their layout, the hex view of an image, file errors,
// the link-open copy at opening, and the ribbon command that runs the dialog
// modally. Updates and their threads: softupgrade_threads_test.cpp.
#include "softupgradetest.h"

#include <QAccessible>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cerrno>
#include <cstring>

namespace {

// ---- the window ----------------------------------------------------------------------

TEST_F(SoftUpgradeTest, TheWindowHasItsToolBarGridStatusAndProgressBar)
{
    // With the default arguments both the frame and the dialog are shown, so widgetForAction and
    // the widget geometries below are real.
    NewFrame();
    CSoftUpgradeDlg* dlg = NewDialog();
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("软件更新"));
    // The id is read from a dynamic property; toInt gives 0 when it is missing, so a missing
    // property fails here too.
    EXPECT_EQ(dlg->property("dialogId").toInt(), 336);

    QToolBar* bar = dlg->ToolBar();
    EXPECT_EQ(bar->objectName(), QStringLiteral("MainToolBar"));
    EXPECT_FALSE(bar->isMovable());
    EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(bar->iconSize(), QSize(16, 16));
    // Entries are in tool bar order, and the loop compares action i with entry i, so the test also
    // fixes the order of the three buttons.
    const struct {
        int id;
        const char* caption;
    } buttons[] = {{33151, "打开文件"}, {33152, "更新软件"}, {33153, "连接USB"}};
    ASSERT_EQ(bar->actions().size(), 3);
    for (int i = 0; i < 3; ++i) {
        QAction* action = bar->actions().at(i);
        EXPECT_EQ(action->data().toInt(), buttons[i].id);
        EXPECT_EQ(action->text(), QString::fromUtf8(buttons[i].caption));
        EXPECT_FALSE(action->icon().isNull());
        // widgetForAction is null for an action that is not on this bar; the accessible name is
        // checked on the tool button Qt made for the action.
        QWidget* button = bar->widgetForAction(action);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->accessibleName(), QString::fromUtf8(buttons[i].caption));
    }

    QTableView* grid = dlg->HexGrid();
    EXPECT_EQ(grid->objectName(), QStringLiteral("ctl1101"));
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("地址"));
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("数据"));
    EXPECT_EQ(grid->columnWidth(0), 90);
    EXPECT_EQ(grid->columnWidth(1), 410);
    EXPECT_EQ(grid->horizontalHeader()->height(), 30);
    EXPECT_TRUE(grid->horizontalHeader()->isVisible());
    EXPECT_FALSE(grid->verticalHeader()->isVisible());
    // Base is the background role of item views, so this is the grid's cell background.
    EXPECT_EQ(grid->palette().color(QPalette::Base), QColor(255, 255, 224));
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(grid->accessibleName().isEmpty());

    EXPECT_EQ(dlg->StatusLabel()->objectName(), QStringLiteral("ctl1104"));
    QProgressBar* progress = dlg->ProgressBar();
    EXPECT_EQ(progress->objectName(), QStringLiteral("ctl1102"));
    EXPECT_EQ(progress->minimum(), 0);
    EXPECT_EQ(progress->maximum(), 100);
    EXPECT_FALSE(progress->accessibleName().isEmpty());
}

TEST_F(SoftUpgradeTest, LayoutStacksToolBarGridTextAndBarAndFollowsEverySize)
{
    NewFrame();
    CSoftUpgradeDlg* dlg = NewDialog();
    // The three sizes are wide, short and tall, so the layout must be redone on every resize
    // rather than keep its first geometry.
    for (const QSize size : {QSize(560, 460), QSize(700, 300), QSize(400, 600)}) {
        dlg->resize(size);
        const QRect bar = dlg->ToolBar()->geometry();
        const QRect grid = dlg->HexGrid()->geometry();
        const QRect text = dlg->StatusLabel()->geometry();
        const QRect progress = dlg->ProgressBar()->geometry();
        EXPECT_EQ(bar.top(), 0);
        // QRect::bottom() is top + height - 1, hence the + 1. For example, a bar at 0..29 puts the
        // grid's top at 30. The text and the progress bar each leave a further 5-pixel gap.
        EXPECT_EQ(grid.top(), bar.bottom() + 1);
        EXPECT_EQ(text.top(), grid.bottom() + 1 + 5);
        EXPECT_EQ(progress.top(), text.bottom() + 1 + 5);
        // The progress bar ends on the dialog's bottom edge, and every widget spans the full
        // width. The grid therefore takes whatever height the other three leave.
        EXPECT_EQ(progress.bottom() + 1, size.height());
        for (const QRect& r : {bar, grid, text, progress}) {
            EXPECT_EQ(r.left(), 0);
            EXPECT_EQ(r.width(), size.width());
        }
    }
}

TEST_F(SoftUpgradeTest, AHundredByteImageShowsTheHeaderAndSevenLines)
{
    NewFrame();
    CSoftUpgradeDlg* dlg = NewDialog();
    Open(WriteImage(QStringLiteral("fw.bin"), Counting(100)));
    // Exactly one file dialog was asked for, as an open dialog (save is false), with this filter
    // string.
    ASSERT_EQ(m_files.records().size(), 1);
    EXPECT_FALSE(m_files.records().at(0).save);
    EXPECT_EQ(m_files.records().at(0).filter, QStringLiteral("Data Files(*.bin)|*.bin||"));

    QAbstractItemModel* model = dlg->HexGrid()->model();
    // Eight grid rows: the header row and seven lines of 16 bytes.
    EXPECT_EQ(model->rowCount(), 7);
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("00000000"));
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"));
    EXPECT_EQ(model->index(6, 0).data().toString(), QStringLiteral("00000060"));
    // The line at 0x60 = 96 holds bytes 96..99, which Counting wrote as 0x60..0x63. Each byte is
    // followed by a space, so a trailing space remains after the last one.
    EXPECT_EQ(model->index(6, 1).data().toString(), QStringLiteral("60 61 62 63 "));
    EXPECT_TRUE(m_boxes.records().isEmpty());

    // A cancelled file dialog changes nothing.
    Open(QString());
    // The 100-byte image from the previous Open stays loaded, together with its grid.
    EXPECT_EQ(model->rowCount(), 7);
    EXPECT_EQ(dlg->Image().size(), 100);
}

TEST_F(SoftUpgradeTest, OpenedOverAConnectedFrameConnectUsbIsDisabled)
{
    // The link-open copy is taken when the dialog is made. The frame is
    // shown, but its polling threads are not running: nothing posts events
    // beside this thread.
    CMainFrame* frame = NewFrame();
    frame->OnCommand(res::ID_CONNECT_DEVICE);
    ASSERT_TRUE(frame->Session().IsConnected());
    // Stopping the watch thread leaves the session connected. The dialog built next reads that
    // connected state into its link-open copy.
    frame->Session().Poller().StopWatchDeviceThread();
    CSoftUpgradeDlg* dlg = NewDialog();
    EXPECT_EQ(dlg->LinkOpenCopy(), 1);
    EXPECT_FALSE(dlg->CommandAction(res::ID_SOFTUPD_CONNECT_USB)->isEnabled());
    EXPECT_TRUE(dlg->CommandAction(res::ID_SOFTUPD_OPEN_FILE)->isEnabled());
    EXPECT_TRUE(dlg->CommandAction(res::ID_SOFTUPD_UPDATE)->isEnabled());
    m_dlg.reset();
}

// ---- file errors ---------------------------------------------------------------------

TEST_F(SoftUpgradeTest, AnUnreadableFileNamesTheReasonAndKeepsTheImageShown)
{
    NewFrame();
    CSoftUpgradeDlg* dlg = NewDialog();
    Open(WriteImage(QStringLiteral("good.bin"), Counting(40)));
    // 40 bytes make two lines of 16 and one line of 8, giving 3 rows.
    ASSERT_EQ(dlg->HexGrid()->model()->rowCount(), 3);

    const QString folder = m_dir.path() + QStringLiteral("/folder.bin");
    // A directory with a .bin name cannot be read as a file, so loading it fails with EISDIR.
    ASSERT_TRUE(QDir().mkdir(folder));
    QFile huge(m_dir.path() + QStringLiteral("/huge.bin"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // Resizing the newly opened empty file extends it to 4194309 bytes, the size the message
    // quotes.
    ASSERT_TRUE(huge.resize(4194304 + 5));  // sparse; the loader takes 4194304 bytes at most
    huge.close();

    const struct {
        QString path;
        QString message;
    } cases[] = {
        {m_dir.path() + QStringLiteral("/missing.bin"),
         QStringLiteral("文件操作失败的原因是:2（%1）").arg(QString::fromLocal8Bit(std::strerror(ENOENT)))},
        {folder, QStringLiteral("文件操作失败的原因是:21（%1）").arg(QString::fromLocal8Bit(std::strerror(EISDIR)))},
        {huge.fileName(), QStringLiteral("文件太大，无法更新：4194309 字节，固件最多 4194304 字节。")},
    };
    // For each failing path exactly one box appears. The image and grid still hold the good
    // 40-byte file, so a failed load replaces nothing.
    for (const auto& c : cases) {
        m_boxes.clear();
        Open(c.path);
        ASSERT_EQ(m_boxes.records().size(), 1) << c.path.toStdString();
        EXPECT_EQ(m_boxes.records().at(0).text, c.message);
        // All three errors use the same box caption.
        EXPECT_EQ(m_boxes.records().at(0).caption, QStringLiteral("Quintara"));
        EXPECT_EQ(dlg->Image(), Counting(40));
        EXPECT_EQ(dlg->HexGrid()->model()->rowCount(), 3);
    }
}

// ---- the ribbon command ----------------------------------------------------------------

TEST_F(SoftUpgradeTest, DeviceSoftwareUpdateRunsANewModalDialogEachTime)
{
    CMainFrame* frame = NewFrame();
    // Two rounds show that no dialog is kept between commands.
    for (int round = 0; round < 2; ++round) {
        CSoftUpgradeDlg* seen = nullptr;
        bool modal = false;
        // OnCommand blocks in the dialog's modal loop. The timer fires inside that loop every 5
        // ms, and it is the only way to reach the dialog and reject it so that OnCommand returns.
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<CSoftUpgradeDlg*>(QApplication::activeModalWidget());
            // Ticks that come before the dialog is shown, or that find no dialog at all, are
            // skipped.
            if (!dlg || !dlg->isVisible())
                return;
            seen = dlg;
            // The dialog counts as modal only when it is both modal and parented to the frame.
            modal = dlg->isModal() && dlg->parentWidget() == frame;
            dlg->reject();
        });
        poll.start();
        frame->OnCommand(res::ID_SOFT_UPDATE);
        poll.stop();
        EXPECT_NE(seen, nullptr) << "round " << round;
        EXPECT_TRUE(modal) << "round " << round;
        // Gone with the command: the next one makes a new dialog.
        EXPECT_TRUE(frame->findChildren<CSoftUpgradeDlg*>().isEmpty());
    }
    // Neither round showed a message box.
    EXPECT_TRUE(m_boxes.records().isEmpty());
}

}  // namespace
