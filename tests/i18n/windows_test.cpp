// The program's two languages, window by window:
//   - the default interface shows the texts stored in
//     tests/i18n/chinese_texts.txt (taken from the program before its texts
//     went through the translation functions), byte for byte, with the
//     texts windows gained or lost since (tests/i18n/texts_since.txt);
//   - the English interface shows no Chinese character outside data (the
//     names of actions);
//   - what the program writes is the same in both languages.
//
// After a deliberate change of a window's texts, write the walk out, review
// its difference from the stored list and add it to texts_since.txt:
//   QUINTARA_WRITE_TEXTS=/tmp/texts.txt sh cmake/zorv-test-env.sh
//     build/tests/i18n/i18n_windows_test --gtest_filter='*Default*'
// QUINTARA_WRITE_ENGLISH_TEXTS=<file> writes the English walk the same way,
// to review the translations window by window.
#include "../frame/frametest.h"

#include <QAbstractItemModel>
#include <QDirIterator>
#include <QHeaderView>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QRegularExpression>

#include "../support/filebytes.h"
#include "config/drvparamdlg.h"
#include "editors/seractiondlg.h"
#include "editors/seractoveralleditdlg.h"
#include "frame/language.h"
#include "frame/sermotcsv.h"
#include "frame/sermotstatpane.h"
#include "motion/actionopdlg.h"
#include "motion/delayopdlg.h"
#include "motion/multmotopdlg.h"
#include "motion/portoutopdlg.h"
#include "motion/selfmotopdlg.h"
#include "platform/gbk.h"
#include "platform/profile.h"
#include "platform/reportgrid.h"
#include "serialactionlist.h"
#include "windowtexts.h"

namespace {

using language::Language;

QByteArray Joined(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n')).toUtf8() + '\n';
}

// Han characters, CJK punctuation and full-width forms.
bool HasChinese(const QString& text)
{
    static const QRegularExpression chinese(QStringLiteral(
        "[\\x{3000}-\\x{303F}\\x{3400}-\\x{4DBF}\\x{4E00}-\\x{9FFF}\\x{F900}-\\x{FAFF}\\x{FF00}-\\x{FFEF}]"));
    return chinese.match(text).hasMatch();
}

// The translations installed for one test, Chinese again afterwards.
class LanguageScope {
public:
    explicit LanguageScope(Language language) : m_ok(language::Install(language)) {}
    ~LanguageScope() { language::Install(Language::Chinese); }
    bool ok() const { return m_ok; }

private:
    bool m_ok;
};

class WindowTextsTest : public FrameTest {
protected:
    QList<i18ntest::WindowText> Walk(QSet<QString>* data)
    {
        CMainFrame* frame = NewFrame();
        return i18ntest::WalkProgram(frame, m_boxes, m_files, data);
    }
};

TEST_F(WindowTextsTest, DefaultInterfaceShowsTheStoredChineseTexts)
{
    QSet<QString> data;
    const QStringList lines = i18ntest::ToSortedLines(Walk(&data));
    const QByteArray target = qgetenv("QUINTARA_WRITE_TEXTS");
    if (!target.isEmpty()) {
        QFile out(QString::fromLocal8Bit(target));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray walked = Joined(lines);
        ASSERT_EQ(out.write(walked), walked.size());
    }

    QFile stored(QStringLiteral(I18N_CHINESE_TEXTS));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    QStringList expected = QString::fromUtf8(stored.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Texts that came or went after the list was taken (texts_since.txt:
    // "+" a text the walk now finds, "-" one it no longer does).
    if (target.isEmpty()) {
        QFile since(QStringLiteral(I18N_TEXTS_SINCE));
        EXPECT_TRUE(since.open(QIODevice::ReadOnly));
        for (const QString& line : QString::fromUtf8(since.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line.startsWith(QLatin1Char('+'))) {
                expected << line.mid(1);
            } else if (line.startsWith(QLatin1Char('-'))) {
                EXPECT_TRUE(expected.removeOne(line.mid(1))) << "not in the stored list: " << line.toStdString();
            }
        }
        std::sort(expected.begin(), expected.end());
    }
    // Line by line first, so a failure names the texts that differ.
    for (const QString& line : expected)
        EXPECT_TRUE(lines.contains(line)) << "missing: " << line.toStdString();
    for (const QString& line : lines)
        EXPECT_TRUE(expected.contains(line)) << "new: " << line.toStdString();
    EXPECT_EQ(Joined(lines), Joined(expected));
}

TEST_F(WindowTextsTest, EnglishInterfaceShowsNoChineseOutsideData)
{
    const LanguageScope english(Language::English);
    ASSERT_TRUE(english.ok());
    QSet<QString> data;
    const QList<i18ntest::WindowText> texts = Walk(&data);
    ASSERT_FALSE(data.isEmpty());
    // For a review of the English texts (as QUINTARA_WRITE_TEXTS above).
    const QByteArray target = qgetenv("QUINTARA_WRITE_ENGLISH_TEXTS");
    if (!target.isEmpty()) {
        QFile out(QString::fromLocal8Bit(target));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray walked = Joined(i18ntest::ToSortedLines(texts));
        ASSERT_EQ(out.write(walked), walked.size());
    }
    int checked = 0;
    for (const i18ntest::WindowText& t : texts) {
        if (data.contains(t.text))
            continue;
        ++checked;
        EXPECT_FALSE(HasChinese(t.text)) << t.window.toStdString() << ": " << t.text.toStdString();
    }
    // The walk reached the windows (the default interface shows about 630
    // texts).
    EXPECT_GT(checked, 500);
    // The frame's title and a message box, translated.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const i18ntest::WindowText& t) {
        return t.window == QLatin1String("MessageBox") && t.text == QLatin1String("Device started successfully!");
    }));
}

TEST_F(WindowTextsTest, BatchEditColumnsAreAsWideAsTheirEnglishHeadings)
{
    const LanguageScope english(Language::English);
    ASSERT_TRUE(english.ok());
    CMainFrame* frame = NewFrame();
    CSerActOverallEditDlg* batch = frame->ActionOpDlg()->SerActionDlg()->BatchEditDlg();
    plat::CReportGrid* grid = batch->findChild<plat::CReportGrid*>();
    ASSERT_NE(grid, nullptr);
    const QFontMetrics metrics(grid->horizontalHeader()->font());
    QAbstractItemModel* model = grid->model();
    // "Axis 1 position" is wider than the 70 pixels its Chinese heading needs.
    ASSERT_EQ(model->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Axis 1 position"));
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString heading = model->headerData(c, Qt::Horizontal).toString();
        EXPECT_GT(grid->columnWidth(c), metrics.horizontalAdvance(heading)) << heading.toStdString();
    }
}

// ---- files ----------------------------------------------------------------------------

class FilesInBothLanguagesTest : public FrameTest {
protected:
    // Composes the same tables through the windows in language, reads back
    // the action table from the controller, saves every file the program
    // writes, closes the frame, and returns every file by name: the saved
    // ones and what the frame left in AppInfo/ (auto-save files, settings).
    QMap<QString, QByteArray> FilesWrittenIn(Language language)
    {
        const LanguageScope scope(language);
        EXPECT_TRUE(scope.ok());
        zorvsim_reset();
        const QString appInfo = m_dir.path() + QStringLiteral("/AppInfo");
        QDir(appInfo).removeRecursively();
        QDir().mkpath(appInfo);
        const QString out = m_dir.path() + QStringLiteral("/out-") + language::Code(language);
        QDir().mkpath(out);

        CMainFrame* frame = NewFrame(nullptr, false);
        frame->Session().ConnectDevice();
        EXPECT_TRUE(frame->Session().IsConnected());
        CActionOpDlg* window = frame->ActionOpDlg();

        // Choices by their code, so the same entries are picked whatever
        // their texts.
        plat::CReportGrid* self = window->SelfMotOpDlg()->Grid();
        EXPECT_TRUE(self->pickChoice(0, 0, 1));  // move by
        EXPECT_TRUE(self->pickChoice(0, 1, 1));  // steps
        EXPECT_TRUE(self->enterText(0, 2, QStringLiteral("2")));
        EXPECT_TRUE(self->enterText(0, 5, QStringLiteral("800")));
        EXPECT_TRUE(self->pressButton(0, CSelfMotOpDlg::kColAddAction));
        EXPECT_TRUE(self->pickChoice(2, 0, 2));  // move to
        EXPECT_TRUE(self->pickChoice(2, 6, 0));  // negative
        EXPECT_TRUE(self->enterText(2, 2, QStringLiteral("1.5")));
        EXPECT_TRUE(self->pressButton(2, CSelfMotOpDlg::kColAddReset));
        CMultMotOpDlg* mult = window->MultMotOpDlg();
        for (int row : {0, 1}) {
            EXPECT_TRUE(mult->Grid()->pickChoice(row, 0, 8));  // arc to
            EXPECT_TRUE(mult->Grid()->enterText(row, 2, QStringLiteral("1")));
        }
        mult->Button(res::IDC_MULT_ADD_ACTION)->click();
        mult->Button(res::IDC_MULT_ADD_RESET)->click();
        window->DelayOpDlg()->DelayEdit()->setText(QStringLiteral("300"));
        window->DelayOpDlg()->AddActionButton()->click();
        window->SerActionDlg()->OnCommand(1114);  // add a pause
        window->PortOutOpDlg()->AddActionButton()->click();
        window->PortOutOpDlg()->AddResetButton()->click();
        EXPECT_EQ(window->ActionList()->GetCount(), 5);
        EXPECT_EQ(window->ResetList()->GetCount(), 3);

        QMap<QString, QByteArray> files;
        window->ActionList()->SaveToCsv(out + QStringLiteral("/composed.csv"));
        window->ResetList()->SaveToCsv(out + QStringLiteral("/reset.csv"));
        EXPECT_TRUE(window->SaveParameterFile(out + QStringLiteral("/pages.zqd")));

        // Downloaded and read back: the names the read-back gives.
        window->SerActionDlg()->OnCommand(1115);
        window->SerActionDlg()->OnCommand(32788);
        EXPECT_EQ(window->ActionList()->GetCount(), 5);
        window->ActionList()->SaveToCsv(out + QStringLiteral("/readback.csv"));

        // The sequence motion list, its "是否运行" column included.
        frame->OnCommand(res::ID_READ_SERMOT_INFO);
        EXPECT_EQ(frame->SerMotStatPane()->RowCounter(), 1);
        EXPECT_EQ(SaveSerMotCsv(out + QStringLiteral("/progress.csv"), frame->SerMotStatPane()->AllRows(), nullptr),
                  SerMotSaveResult::Saved);

        // Closing writes the auto-save files and the settings.
        frame->close();
        CloseFrame();
        for (const QString& folder : {out, appInfo}) {
            QDirIterator it(folder, QDir::Files);
            while (it.hasNext()) {
                const QString path = it.next();
                files.insert(QFileInfo(path).fileName(), ReadAll(path));
            }
        }
        return files;
    }
};

TEST_F(FilesInBothLanguagesTest, EveryFileIsTheSameInEnglishAndInChinese)
{
    const QMap<QString, QByteArray> chinese = FilesWrittenIn(Language::Chinese);
    const QMap<QString, QByteArray> english = FilesWrittenIn(Language::English);
    // The files the walk expects, each with something in it.
    for (const char* name : {"composed.csv", "reset.csv", "readback.csv", "progress.csv", "pages.zqd", "SerMotInfo.csv",
                             "RstSerInfo.csv", "MainInfo.ini"}) {
        ASSERT_TRUE(chinese.contains(QLatin1String(name))) << name;
        EXPECT_FALSE(chinese.value(QLatin1String(name)).isEmpty()) << name;
    }
    EXPECT_EQ(english.keys(), chinese.keys());
    for (auto it = chinese.begin(); it != chinese.end(); ++it)
        EXPECT_EQ(english.value(it.key()), it.value()) << it.key().toStdString();
    // The data stayed Chinese: the file heading and the read-back names.
    const QByteArray progress = chinese.value(QStringLiteral("progress.csv"));
    EXPECT_TRUE(progress.startsWith(plat::toGbk(QStringLiteral("序号,是否运行,当前运动序列号,"))));
    EXPECT_TRUE(chinese.value(QStringLiteral("readback.csv")).contains(plat::toGbk(QStringLiteral("单轴运动0,"))));
}

// ---- the choice and its keeping --------------------------------------------------------

TEST(LanguageChoice, CommandLineOverridesTheStoredChoice)
{
    struct Case {
        QStringList arguments;
        Language stored;
        Language expected;
        bool error;
    };
    const Case cases[] = {
        {{}, Language::Chinese, Language::Chinese, false},
        {{}, Language::English, Language::English, false},
        {{"--lang", "en"}, Language::Chinese, Language::English, false},
        {{"--lang=zh"}, Language::English, Language::Chinese, false},
        {{"table.zqd", "--lang", "en", "--connect"}, Language::Chinese, Language::English, false},
        {{"--lang", "en", "--lang", "zh"}, Language::Chinese, Language::Chinese, false},
        {{"--lang", "fr"}, Language::English, Language::English, true},
        {{"--lang"}, Language::Chinese, Language::Chinese, true},
        {{"--language", "en"}, Language::Chinese, Language::Chinese, false},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_EQ(language::ForRun(c.arguments, c.stored, &error), c.expected) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(!error.isEmpty(), c.error) << c.arguments.join(' ').toStdString();
    }
}

class LanguageMenuTest : public FrameTest {};

TEST_F(LanguageMenuTest, TheChoiceIsKeptForTheNextStartAndTheOperatorIsTold)
{
    const QString file = AppInfoFile(QStringLiteral("MainInfo.ini"));
    // Nothing stored: Chinese, on any system locale.
    EXPECT_EQ(language::ReadStored(file), Language::Chinese);
    CMainFrame* frame = NewFrame(nullptr, false);
    QMenu* menu = frame->LanguageMenu();
    ASSERT_NE(menu, nullptr);
    // The last entry of the application menu.
    const QList<QAction*> entries = frame->Ribbon()->applicationButton()->menu()->actions();
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_EQ(entries.last()->menu(), menu);
    const QList<QAction*> choices = menu->actions();
    ASSERT_EQ(choices.size(), 2);
    EXPECT_TRUE(choices[0]->isChecked());  // 中文

    choices[1]->trigger();  // English
    EXPECT_EQ(language::ReadStored(file), Language::English);
    EXPECT_TRUE(plat::GetPrivateProfileString(QStringLiteral("MainInfo"), QStringLiteral("Language"), QString(),
                                              file) == QLatin1String("en"));
    ASSERT_EQ(m_boxes.texts(), QStringList{QStringLiteral("下次启动程序时界面将显示为英文。")});
    // The windows made from now on (the next start) are in English.
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Velmora——外部驱动器"));
    CloseFrame();
    {
        const LanguageScope english(language::ReadStored(file));
        frame = NewFrame(nullptr, false);
        EXPECT_EQ(frame->windowTitle(), QStringLiteral("Velmora - External Driver"));
        EXPECT_TRUE(frame->LanguageMenu()->actions()[1]->isChecked());
        frame->LanguageMenu()->actions()[0]->trigger();
        EXPECT_EQ(m_boxes.texts().last(),
                  QStringLiteral("The windows will be in Chinese from the next start of the program."));
        CloseFrame();
    }
    EXPECT_EQ(language::ReadStored(file), Language::Chinese);
}

TEST_F(LanguageMenuTest, AChoiceThatCannotBeStoredIsReported)
{
    CMainFrame* frame = NewFrame(nullptr, false);
    ASSERT_TRUE(QDir(m_dir.path() + QStringLiteral("/AppInfo")).removeRecursively());
    frame->ChooseLanguage(Language::English);
    EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("无法保存语言设置。")});
}

}  // namespace
