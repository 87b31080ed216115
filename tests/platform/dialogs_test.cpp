// Message boxes and file dialogs: the real box's buttons and texts, and the
// spies that answer in the operator's place so no test waits on a dialog.
#include "../support/testhooks.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "platform/msgbox_p.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QMessageBox>

#include <gtest/gtest.h>

#include "../support/qtprinters.h"

using namespace plat;

namespace {

QString accessibleName(QObject* o)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(o);
    return a ? a->text(QAccessible::Name) : QString("<none>");
}

}  // namespace

TEST(MessageBoxBuild, ButtonsTextsAndAnswersFollowTheType)
{
    struct Case {
        int type;
        QStringList buttons;
        QList<int> answers;
        int escape;
        QMessageBox::Icon icon;
    } cases[] = {
        {MB_OK, {"确定"}, {IDOK}, IDOK, QMessageBox::NoIcon},
        {MB_OKCANCEL | MB_ICONQUESTION, {"确定", "取消"}, {IDOK, IDCANCEL}, IDCANCEL, QMessageBox::Question},
        {MB_YESNOCANCEL | MB_ICONWARNING,
         {"是", "否", "取消"},
         {IDYES, IDNO, IDCANCEL},
         IDCANCEL,
         QMessageBox::Warning},
        {MB_YESNO | MB_ICONERROR, {"是", "否"}, {IDYES, IDNO}, IDNO, QMessageBox::Critical},
        {MB_OK | MB_ICONINFORMATION, {"确定"}, {IDOK}, IDOK, QMessageBox::Information},
    };
    for (const Case& c : cases) {
        detail::BuiltMessageBox built = detail::BuildMessageBox(nullptr, "无法启动设备!", QString(), c.type);
        QStringList texts;
        QList<int> answers;
        for (const auto& b : built.answers) {
            texts << b.first->text();
            answers << detail::AnswerOf(built, b.first);
            EXPECT_EQ(accessibleName(b.first), b.first->text());
        }
        EXPECT_EQ(texts, c.buttons) << c.type;
        EXPECT_EQ(answers, c.answers) << c.type;
        EXPECT_EQ(detail::AnswerOf(built, nullptr), c.escape) << c.type;
        EXPECT_EQ(built.box->icon(), c.icon) << c.type;
        EXPECT_EQ(built.box->text(), QStringLiteral("无法启动设备!"));
        EXPECT_EQ(built.box->windowTitle(), QStringLiteral("Quintara"));
        EXPECT_EQ(accessibleName(built.box.get()), QStringLiteral("无法启动设备!"));
    }
    detail::BuiltMessageBox error = detail::BuildMessageBox(nullptr, "无法创建设备状态显示对话框！", "Error", MB_OK);
    EXPECT_EQ(error.box->windowTitle(), QStringLiteral("Error"));
}

TEST(MessageBoxSpyTest, RecordsEveryBoxAndAnswersInQueueOrder)
{
    MessageBoxSpy spy;
    spy.queueAnswer(IDYES);
    spy.queueAnswer(IDNO);
    EXPECT_EQ(MessageBox(nullptr, "A?", QString(), MB_YESNO), IDYES);
    EXPECT_EQ(MessageBox(nullptr, "B?", "Error", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBox(nullptr, "C"), IDOK);  // queue empty: OK
    ASSERT_EQ(spy.records().size(), 3);
    EXPECT_EQ(spy.texts(), (QStringList{"A?", "B?", "C"}));
    EXPECT_EQ(spy.records()[0].caption, QStringLiteral("Quintara"));
    EXPECT_EQ(spy.records()[1].caption, QStringLiteral("Error"));
    EXPECT_EQ(spy.records()[1].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(spy.records()[2].type, MB_OK);
}

TEST(MessageBoxSpyTest, NestedSpyRestoresTheOuterOne)
{
    MessageBoxSpy outer;
    {
        MessageBoxSpy inner;
        MessageBox(nullptr, "inner");
        EXPECT_EQ(inner.texts(), QStringList{"inner"});
    }
    MessageBox(nullptr, "outer");
    EXPECT_EQ(outer.texts(), QStringList{"outer"});
}

TEST(MessageBoxSpyTest, LastSpyGoneRestoresRealBoxes)
{
    {
        MessageBoxSpy spy;
    }
    EXPECT_FALSE(CurrentMessageBoxHook());
    {
        FileDialogSpy spy;
    }
    EXPECT_FALSE(CurrentFileDialogHook());
}

TEST(FileDialogSpyTest, RecordsRequestsAndAnswersQueuedPathsThenCancel)
{
    FileDialogSpy spy;
    spy.queueAnswer("/tmp/a.csv");
    EXPECT_EQ(GetOpenFileName(nullptr, "打开", "CSV 文件 (*.csv)", "/tmp"), "/tmp/a.csv");
    EXPECT_EQ(GetSaveFileName(nullptr, "保存", "参数文件 (*.zqd)", QString(), "zqd"), QString());
    ASSERT_EQ(spy.records().size(), 2);
    EXPECT_FALSE(spy.records()[0].save);
    EXPECT_EQ(spy.records()[0].title, QStringLiteral("打开"));
    EXPECT_EQ(spy.records()[0].filter, QStringLiteral("CSV 文件 (*.csv)"));
    EXPECT_EQ(spy.records()[0].dir, QStringLiteral("/tmp"));
    EXPECT_TRUE(spy.records()[1].save);
    EXPECT_EQ(spy.records()[1].title, QStringLiteral("保存"));
    EXPECT_EQ(spy.records()[1].defaultSuffix, QStringLiteral("zqd"));
}

// The spy's answer is what the operator typed: a save dialog adds its
// default suffix to a file name without one, as the real dialog does.
TEST(FileDialogSpyTest, SaveAnswersGetTheDefaultSuffixWhenTheyHaveNone)
{
    const struct {
        const char* typed;
        const char* path;
    } cases[] = {
        {"/tmp/a", "/tmp/a.zqd"},
        {"/tmp/a.txt", "/tmp/a.txt"},
        {"/tmp/a.ZQD", "/tmp/a.ZQD"},
        {"/tmp/x.d/a", "/tmp/x.d/a.zqd"},
        {"", ""},
    };
    FileDialogSpy spy;
    for (const auto& c : cases) {
        spy.queueAnswer(QString::fromUtf8(c.typed));
        EXPECT_EQ(GetSaveFileName(nullptr, "保存", "*.zqd", QString(), "zqd"), QString::fromUtf8(c.path)) << c.typed;
    }
    spy.queueAnswer("/tmp/a");
    EXPECT_EQ(GetOpenFileName(nullptr, "打开", "*.zqd"), QStringLiteral("/tmp/a"));
    spy.queueAnswer("/tmp/a");
    EXPECT_EQ(GetSaveFileName(nullptr, "保存", "*"), QStringLiteral("/tmp/a"));
}

// The open dialog's default extension: a name typed without one that names
// no file opens the file with the extension; anything else stands as typed.
TEST(FileDialogSpyTest, OpenAnswersWithoutExtensionTakeTheDefaultOneWhenThatFileExists)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString d = dir.path() + QLatin1Char('/');
    for (const char* name : {"table.csv", "both", "both.csv", "a.b.csv", "dot..csv", "sub.d/x.csv"}) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(d + QString::fromUtf8(name)).path()));
        QFile f(d + QString::fromUtf8(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name;
    }
    const struct {
        const char* typed;
        const char* suffix;
        const char* opened;
    } cases[] = {
        {"table", "csv", "table.csv"},      // only the file with the extension exists
        {"both", "csv", "both"},            // the name typed exists: it is meant
        {"missing", "csv", "missing"},      // neither exists: the caller reports it
        {"table", "", "table"},             // no default extension
        {"table", "bin", "table"},          // another one
        {"a.b", "csv", "a.b"},              // typed with an extension
        {"dot.", "csv", "dot."},            // a final point: no extension wanted
        {"sub.d/x", "csv", "sub.d/x.csv"},  // a point in a folder's name counts not
    };
    FileDialogSpy spy;
    for (const auto& c : cases) {
        spy.queueAnswer(d + QString::fromUtf8(c.typed));
        EXPECT_EQ(GetOpenFileName(nullptr, "打开", "*.csv", QString(), QString::fromUtf8(c.suffix)),
                  d + QString::fromUtf8(c.opened))
            << c.typed << " / " << c.suffix;
        EXPECT_EQ(spy.records().last().defaultSuffix, QString::fromUtf8(c.suffix));
        EXPECT_FALSE(spy.records().last().save);
    }
    // Cancelled stays cancelled.
    spy.queueAnswer(QString());
    EXPECT_EQ(GetOpenFileName(nullptr, "打开", "*.csv", QString(), "csv"), QString());
}

TEST(FileFilter, WindowsFiltersBecomeQtFilters)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"CSV 文件 (*.csv)", "CSV 文件 (*.csv)"},
        {"A (*.a);;B (*.b)", "A (*.a);;B (*.b)"},
        {"CSV 文件 (*.csv)|*.csv||", "CSV 文件 (*.csv)"},
        {"CSV 文件|*.csv|所有文件 (*.*)|*.*||", "CSV 文件 (*.csv);;所有文件 (*)"},
        {"固件|*.bin;*.hex||", "固件 (*.bin *.hex)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToQtFileFilter(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(UnansweredDialogs, OffscreenRunsNoModalLoopWithoutASpy)
{
    // Without a spy a forgotten box must not hang a test run: on the
    // offscreen platform it closes at once with its close answer.
    ASSERT_FALSE(CurrentMessageBoxHook());
    ASSERT_TRUE(detail::NobodyCanAnswer());
    EXPECT_EQ(MessageBox(nullptr, "?", QString(), MB_YESNO), IDNO);
    EXPECT_EQ(MessageBox(nullptr, "?", QString(), MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(MessageBox(nullptr, "!"), IDOK);
    EXPECT_EQ(GetOpenFileName(nullptr, "打开", "*.csv"), QString());
    EXPECT_EQ(GetSaveFileName(nullptr, "保存", "*.csv"), QString());
}
