// Shared by the editor benchmarks (bench/editors, bench/undo): the
// multi-axis action they fill their tables with, and their main.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstring>

#include "platform/appfolder.h"
#include "serialactionlist.h"
#include "zorvrecords.h"

namespace editorbench {

// Axes 1, 3, 5 "直线移动到", axes 2, 4, 6 "移动到", targets i + axis.
inline SynMotion Syn(int i)
{
    SynMotion s;
    std::memset(&s, 0, sizeof s);
    for (int a = 0; a < ZORV_AXIS_COUNT; ++a) {
        SelfMotion& m = s.axis[a];
        m.mode = static_cast<uint8_t>(a % 2 ? ZORV_SYN_MOVE_TO : ZORV_SYN_LINE_TO);
        m.targetPos = static_cast<float>(i + a);
        m.acc = m.dec = m.speed = 100;
        m.direction = 1;
    }
    s.syncAxisX = 0;
    s.syncAxisY = 1;
    return s;
}

// Replaces the list's items with n multi-axis actions ("序列多轴运动1" …)
// and lays out their rows, which the view would otherwise do later, inside
// a timing.
inline void Fill(CSerialActionList* list, int n)
{
    CSerialActionModel& m = list->Model();
    m.ClearAll();
    for (int i = 0; i < n; ++i)
        m.AppendRaw(QStringLiteral("序列多轴运动%1").arg(i + 1), MakeSynAction(Syn(i)));
    list->Refresh();
    list->doItemsLayout();
    QApplication::processEvents();
}

// Runs the benchmarks on Qt's offscreen platform (unless QT_QPA_PLATFORM
// names another) with an application folder of their own; registerMore
// registers those made at run time.
inline int Run(int argc, char** argv, void (*registerMore)() = nullptr)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir appFolder;  // nothing of the operator's is read or written
    plat::SetAppFolderForTesting(appFolder.path());
    if (registerMore)
        registerMore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace editorbench
