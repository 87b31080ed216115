// Every open dialog of the program takes its default extension: a name typed
// without one opens the file with it ("table" opens table.csv), through each
// window's own command with the file dialogs answered by the test hook.
#include "frametest.h"

#include <functional>

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include "config/drvparamdlg.h"
#include "drvparamfile.h"
#include "editors/seractiondlg.h"
#include "firmware/softupgradedlg.h"
#include "motion/actionopdlg.h"
#include "motion/delayopdlg.h"
#include "motionparamfile.h"
#include "serialactionlist.h"

namespace {

const QByteArray kImage("\x01\x02\x03\xFE", 4);

// Bytes written as the firmware image; the case passes only when the dialog's Image() equals them.
struct OpenCase {
    const char* window;
    // Extension without the dot: appended to the file that write creates, and expected as the
    // dialog's default suffix.
    const char* suffix;
    // Writes what the window opens into path (which has the extension).
    std::function<bool(CMainFrame*, const QString& path)> write;
    // The window's command that shows the open dialog.
    std::function<void(CMainFrame*)> open;
    // True when the window shows what the file holds.
    std::function<bool(CMainFrame*)> loaded;
};

// Both zqd cases check that the file loaded by reading this edit's text.
QString DelayText(CMainFrame* frame)
{
    return frame->ActionOpDlg()->DelayOpDlg()->DelayEdit()->text();
}

const OpenCase kOpenCases[] = {
    {"action table editor, 导入数据", "csv",
     [](CMainFrame* frame, const QString& path) {
         // Two delays go in so that the loaded check can count two names.
         CSerialActionList* list = frame->ActionOpDlg()->ActionList();
         list->AddDelay(7);
         list->AddDelay(8);
         list->SaveToCsv(path);
         // Emptied after saving, so the check before open finds nothing loaded.
         list->ClearAll();
         return QFile::exists(path);
     },
     [](CMainFrame* frame) { frame->ActionOpDlg()->SerActionDlg()->OnCommand(1113); },
     [](CMainFrame* frame) { return frame->ActionOpDlg()->ActionList()->Model().Names().size() == 2; }},
    {"action operation window, 导入数据", "zqd",
     [](CMainFrame*, const QString& path) {
         // The loaded check compares this value with the delay edit's text.
         return motionfile::WriteDelayInfo(path, motionfile::FileKind::Parameter, 1234);
     },
     [](CMainFrame* frame) {
         // The button is found by its object name, "ctl" followed by the control id.
         frame->ActionOpDlg()->findChild<QPushButton*>(QStringLiteral("ctl%1").arg(res::IDC_AOP_LOAD_DATA))->click();
     },
     [](CMainFrame* frame) { return DelayText(frame) == QStringLiteral("1234"); }},
    {"the frame's document, Ctrl+O", "zqd",
     [](CMainFrame*, const QString& path) {
         return motionfile::WriteDelayInfo(path, motionfile::FileKind::Parameter, 4321);
     },
     [](CMainFrame* frame) { frame->OnCommand(res::ID_FILE_OPEN); },
     [](CMainFrame* frame) { return DelayText(frame) == QStringLiteral("4321"); }},
    {"driver parameter editor, 导入数据", "zqddp",
     [](CMainFrame*, const QString& path) {
         CDrvParamRecords records;
         // Index 4 is read back as axis5 by the loaded check.
         records[4].resetSpeed = 1234;
         return WriteDrvParamFile(path, records);
     },
     [](CMainFrame* frame) { frame->DrvParamDlg()->Button(CDrvParamDlg::IDC_IMPORT)->click(); },
     [](CMainFrame* frame) {
         const DriverParam axis5 = frame->DrvParamDlg()->Records()[4];
         return axis5.resetSpeed == 1234;
     }},
    {"firmware update dialog, 打开文件", "bin",
     [](CMainFrame*, const QString& path) {
         QFile f(path);
         // True only when the file opens and every byte of kImage is written.
         return f.open(QIODevice::WriteOnly) && f.write(kImage) == kImage.size();
     },
     [](CMainFrame* frame) {
         // The dialog is created here, not kept anywhere, so the loaded check looks it up among
         // the frame's children.
         auto* dlg = new CSoftUpgradeDlg(frame->Session(), frame);  // the frame's child, gone with it
         dlg->CommandAction(res::ID_SOFTUPD_OPEN_FILE)->trigger();
     },
     [](CMainFrame* frame) {
         // Before open runs there is no such child, so dlg is null and the first check is false.
         auto* dlg = frame->findChild<CSoftUpgradeDlg*>();
         return dlg && dlg->Image() == kImage;
     }},
};

class OpenDialogTest : public FrameTest {};

TEST_F(OpenDialogTest, ANameTypedWithoutExtensionOpensTheFileWithTheDefaultOne)
{
    // n gives each case its own base name: table0, table1 and so on.
    int n = 0;
    for (const OpenCase& c : kOpenCases) {
        // Each case gets a fresh frame, so nothing one case loaded is still shown in the next.
        CMainFrame* frame = NewFrame();
        // This is the name the file hook answers with, so it carries no extension.
        const QString typed = m_dir.path() + QStringLiteral("/table%1").arg(n++);
        const QString suffix = QString::fromLatin1(c.suffix);
        ASSERT_TRUE(c.write(frame, typed + QLatin1Char('.') + suffix)) << c.window;
        ASSERT_FALSE(c.loaded(frame)) << c.window;
        // Clearing here drops any dialogs or boxes from the write step, so only what open shows is
        // counted.
        m_files.clear();
        m_boxes.clear();

        m_files.queueAnswer(typed);
        c.open(frame);
        ASSERT_EQ(m_files.records().size(), 1) << c.window;
        // A record with save false is an open dialog, not a save dialog.
        EXPECT_FALSE(m_files.records()[0].save) << c.window;
        EXPECT_EQ(m_files.records()[0].defaultSuffix, suffix) << c.window;
        EXPECT_TRUE(c.loaded(frame)) << c.window;
        // No message box means the file was found and read without error.
        EXPECT_TRUE(m_boxes.records().isEmpty()) << c.window;
    }
}

}  // namespace
