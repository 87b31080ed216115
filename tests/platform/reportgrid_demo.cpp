// Shows report grids laid out as the motion page, the driver parameter
// editor and the batch edit dialog lay out theirs, to look at them.
//   reportgrid_demo            shows the window
//   reportgrid_demo out.png    saves a picture of it and quits
//   reportgrid_demo out.png edit   the same with a choice list and a text
//                                  editor open (a picture of the screen)
// Not a test: run it by hand (under Xvfb for the picture).
#include "platform/ddx.h"
#include "platform/reportgrid.h"

#include <QApplication>
#include <QComboBox>
#include <QScreen>
#include <QElapsedTimer>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

using namespace plat;

namespace {

// Builds a column with a UTF-8 header and a width in pixels. The kind defaults to plain text.
GridColumn col(const char* header, int width, GridCellKind kind = GridCellKind::Text)
{
    GridColumn c;
    c.header = QString::fromUtf8(header);
    c.width = width;
    c.kind = kind;
    return c;
}

GridColumn choice(const char* header, int width, const QStringList& list)
{
    GridColumn c = col(header, width, GridCellKind::Choice);
    c.choices = list;
    return c;
}

GridColumn button(const char* header, int width, const char* caption)
{
    GridColumn c = col(header, width, GridCellKind::Button);
    c.buttonCaption = QString::fromUtf8(caption);
    return c;
}

CReportGrid* motionGrid()
{
    auto* g = new CReportGrid;
    g->setAccessibleName(QStringLiteral("单轴运动"));
    // The button captions hold "%d". The grid fills in the row number, counted from 1, for each
    // row.
    g->setColumns({choice("运动模式", 116, {"移动", "移动距离", "移动到", "复位"}),
                   choice("数值类型", 116, {"毫米", "步进值"}), col("目标位置", 116), col("加速度", 116),
                   col("减速度", 116), col("速度", 116), choice("运动方向", 116, {"反向", "正向"}),
                   button("执行运动", 116, "执行轴%d"), button("停止", 116, "停止轴%d"),
                   button("软停止", 116, "软停止轴%d"), button("添加到动作表", 120, "添加轴%d"),
                   button("添加到复位表", 120, "添加轴%d")});
    g->setRowCount(6);
    for (int r = 0; r < 6; ++r) {
        g->setIndex(r, 0, 2);
        // Row 4 gets code 7 in a two-entry list, so the grid keeps the code and shows it as
        // unknown.
        g->setIndex(r, 1, r == 4 ? 7 : 0);  // a damaged value type: kept, shown as unknown
        g->setFloat(r, 2, r * 1.23456);
        g->setInt(r, 3, 100);
        g->setInt(r, 4, 100);
        g->setInt(r, 5, 100);
        g->setIndex(r, 6, 1);
    }
    g->setCurrentCell(4, 1);
    return g;
}

CReportGrid* driverGrid()
{
    auto* g = new CReportGrid;
    g->setAccessibleName(QStringLiteral("驱动参数"));
    GridColumn steps = choice("细分模式", 115, {"800", "1600", "3200", "6400", "12800", "25600", "51200"});
    // The list holds codes 0 to 6. Codes 7 to 14 map to more[code - 7], so code 9 gives more[2] =
    // 4000, and any other code gets the "未知(%1)" text with its number.
    steps.outsideText = [](int, int code) {
        static const int more[] = {1000, 2000, 4000, 5000, 8000, 10000, 20000, 40000};
        return code >= 7 && code <= 14 ? QString::number(more[code - 7]) : QStringLiteral("未知(%1)").arg(code);
    };
    g->setColumns({button("轴序号", 116, "轴%d设置"), col("驱动开启", 115, GridCellKind::Check),
                   col("控制方向相反", 160, GridCellKind::Check), col("到达反向限位停止", 210, GridCellKind::Check),
                   col("到达正向限位停止", 210, GridCellKind::Check), col("反向限位极性反转", 210, GridCellKind::Check),
                   col("正向限位极性反转", 210, GridCellKind::Check), steps, col("最大行程", 160),
                   col("转一圈行程", 160), col("开机复位速度", 160), col("复位缓冲", 115)});
    g->setRowCount(6);
    for (int r = 0; r < 6; ++r) {
        g->setChecked(r, 1, r % 2 == 0);
        g->setChecked(r, 3, true);
        g->setChecked(r, 4, true);
        g->setIndex(r, 7, r == 2 ? 9 : 5);  // code 9: 4000 steps, outside the list
        g->setFloat(r, 8, 1800.0);
        g->setFloat(r, 9, 100.0);
        g->setInt(r, 10, 100);
        g->setInt(r, 11, 2);
    }
    // In row 5 the first two cells are made read-only, and the others stay editable.
    g->setCellReadOnly(5, 1, true);
    g->setCellReadOnly(5, 0, true);
    return g;
}

CReportGrid* batchGrid(int rows)
{
    auto* g = new CReportGrid;
    g->setAccessibleName(QStringLiteral("动作列表"));
    QList<GridColumn> cols;
    // Copies the column and turns it into read-only text drawn centred.
    const auto centred = [](GridColumn c) {
        c.kind = GridCellKind::ReadOnlyText;
        c.alignment = Qt::AlignCenter;
        return c;
    };
    // After the three columns of 序号, 序列名称 and 动作类型, each of the six axes adds a mode column and a
    // position column, 15 columns in all.
    cols << centred(col("序号", 50)) << centred(col("序列名称", 120)) << centred(col("动作类型", 80));
    for (int k = 1; k <= 6; ++k) {
        cols << centred(col(QStringLiteral("轴%1模式").arg(k).toUtf8().constData(), 120));
        cols << centred(col(QStringLiteral("轴%1位置").arg(k).toUtf8().constData(), 70));
    }
    g->setColumns(cols);
    // Whole rows are selected, several at a time, and the selection is hidden while the grid lacks
    // focus. Rows 1 and 3 are highlighted separately from the selection.
    g->setSelectionMode(QAbstractItemView::ExtendedSelection);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionHiddenWithoutFocus(true);
    g->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        g->setInt(r, 0, r);
        g->setText(r, 1, QStringLiteral("多轴运动%1").arg(r + 1));
        g->setText(r, 2, QStringLiteral("多轴运动"));
        for (int k = 0; k < 6; ++k) {
            g->setText(r, 3 + 2 * k, QStringLiteral("移动到"));
            g->setFloat(r, 4 + 2 * k, 10.0 * k + r);
        }
    }
    g->setRowHighlighted(1, true);
    g->setRowHighlighted(3, true);
    return g;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("报表网格"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("单轴运动")));
    CReportGrid* motion = motionGrid();
    layout->addWidget(motion);
    layout->addWidget(new QLabel(QStringLiteral("驱动参数")));
    layout->addWidget(driverGrid());
    layout->addWidget(new QLabel(QStringLiteral("系列动作整体编辑 (1200 行)")));
    // The timer covers building and filling the 1200-row grid.
    QElapsedTimer timer;
    timer.start();
    CReportGrid* batch = batchGrid(1200);
    // The layout items are label, motion grid, label and driver grid, so item 3 is the driver
    // grid.
    CReportGrid* driver = static_cast<CReportGrid*>(layout->itemAt(3)->widget());
    std::printf("1200 rows x 15 columns filled in %lld ms\n", static_cast<long long>(timer.elapsed()));
    layout->addWidget(batch);
    window.resize(1280, 800);

    // With no file argument the window just runs until closed.
    if (argc < 2) {
        window.show();
        return app.exec();
    }
    window.show();
    const QString path = QString::fromLocal8Bit(argv[1]);
    const bool editing = argc > 2 && QByteArray(argv[2]) == "edit";
    if (editing) {
        // After 100 ms, editors are opened in the driver grid (row 1, column 9) and on the motion
        // grid's choice cell (row 2, column 0). The choice list is dropped open so that it shows.
        QTimer::singleShot(100, &window, [&] {
            driver->edit(driver->model()->index(1, 9));
            motion->setFocus();
            motion->setCurrentCell(2, 0);
            motion->edit(motion->model()->index(2, 0));
            if (auto* combo = motion->viewport()->findChild<QComboBox*>())
                combo->showPopup();
        });
    }
    // After 400 ms the picture is taken. In edit mode it grabs the whole screen, because the popup
    // list is its own window and grabbing the widget would leave it out. The exit code is 0 only
    // if the image was saved.
    QTimer::singleShot(400, &window, [&] {
        timer.restart();
        const QPixmap shot = editing ? window.screen()->grabWindow(0) : window.grab();
        std::printf("window painted in %lld ms\n", static_cast<long long>(timer.elapsed()));
        app.exit(shot.save(path) ? 0 : 1);
    });
    return app.exec();
}
