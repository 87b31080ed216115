// Every window's texts in the default interface, byte for byte against the
// list stored in tests/i18n/chinese_texts.txt.
//
// After a deliberate change of a window's texts, write the list anew and
// review its difference before committing it:
//   QUINTARA_WRITE_TEXTS=$PWD/tests/i18n/chinese_texts.txt sh cmake/zorv-test-env.sh
//     build/tests/i18n/i18n_windows_test
#include "../frame/frametest.h"

#include <QFile>

#include "windowtexts.h"

namespace {

QByteArray Joined(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n')).toUtf8() + '\n';
}

class WindowTextsTest : public FrameTest {
protected:
    QStringList WalkedLines()
    {
        CMainFrame* frame = NewFrame();
        QSet<QString> data;
        return i18ntest::ToSortedLines(i18ntest::WalkProgram(frame, m_boxes, m_files, &data));
    }
};

TEST_F(WindowTextsTest, DefaultInterfaceShowsTheStoredChineseTexts)
{
    const QStringList lines = WalkedLines();
    const QByteArray walked = Joined(lines);
    const QByteArray target = qgetenv("QUINTARA_WRITE_TEXTS");
    if (!target.isEmpty()) {
        QFile out(QString::fromLocal8Bit(target));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(walked), walked.size());
    }

    QFile stored(QStringLiteral(I18N_CHINESE_TEXTS));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QStringList expected = QString::fromUtf8(stored.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Line by line first, so a failure names the texts that differ.
    for (const QString& line : expected)
        EXPECT_TRUE(lines.contains(line)) << "missing: " << line.toStdString();
    for (const QString& line : lines)
        EXPECT_TRUE(expected.contains(line)) << "new: " << line.toStdString();
    EXPECT_EQ(walked, Joined(expected));
}

}  // namespace
