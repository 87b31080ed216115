// `cmake --install` into a temporary prefix, checked as a user and a
// desktop would see it: every file where the table says and nothing else,
// nothing but programs in bin/, programs that find libzorvlink from any
// prefix, valid desktop entry and AppStream data, file types that resolve to
// ours with the installed shared-mime-info data and that open in the
// installed program from the desktop, a window that names itself as its
// desktop entry expects, working pkg-config and CMake packages, and an
// installed program that keeps its settings in the user's folder.
#include <csignal>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "installtest.h"

using namespace installtest;

namespace {

class InstallTree : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir();
        ASSERT_TRUE(s_dir->isValid());
        s_install = new RunResult(RunCommand(
            QStringLiteral(ZORV_CMAKE_COMMAND),
            {QStringLiteral("--install"), QStringLiteral(ZORV_BINARY_DIR), QStringLiteral("--prefix"), Prefix()}));
    }

    static void TearDownTestSuite()
    {
        delete s_install;
        s_install = nullptr;
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(s_install->Ok()) << s_install->Describe(); }

    static QString Prefix() { return s_dir->path() + QStringLiteral("/prefix"); }
    static QString Installed(const QString& layoutPath) { return Prefix() + QLatin1Char('/') + Layout(layoutPath); }
    // A fresh folder of this test inside the suite's folder.
    static QString NewFolder(const QString& name)
    {
        const QString path = s_dir->path() + QLatin1Char('/') + name;
        EXPECT_TRUE(QDir().mkpath(path)) << path.toStdString();
        return path;
    }

    // The environment of a desktop of its own that knows only the installed
    // data: a copy of the installed share/ (the install itself stays as it
    // is) with the caches the system's triggers would build, the installed
    // programs first on PATH.
    static QProcessEnvironment DesktopEnvironment()
    {
        const QString data = s_dir->path() + QStringLiteral("/desktop-data");
        if (!QFileInfo::exists(data)) {
            const RunResult copy =
                RunCommand(QStringLiteral("cp"), {QStringLiteral("-a"), Installed(QStringLiteral("{share}")), data});
            EXPECT_TRUE(copy.Ok()) << copy.Describe();
            const RunResult mime = RunCommand(QStringLiteral("update-mime-database"), {data + QStringLiteral("/mime")});
            EXPECT_TRUE(mime.Ok()) << mime.Describe();
            const RunResult apps =
                RunCommand(QStringLiteral("update-desktop-database"), {data + QStringLiteral("/applications")});
            EXPECT_TRUE(apps.Ok()) << apps.Describe();
        }
        QProcessEnvironment env = CleanEnvironment();
        env.insert(QStringLiteral("XDG_DATA_DIRS"), data);
        env.insert(QStringLiteral("XDG_DATA_HOME"), NewFolder(QStringLiteral("desktop-data-home")));
        env.insert(QStringLiteral("PATH"),
                   Installed(QStringLiteral("{bin}")) + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        return env;
    }

    static QTemporaryDir* s_dir;
    static RunResult* s_install;
};

QTemporaryDir* InstallTree::s_dir = nullptr;
RunResult* InstallTree::s_install = nullptr;

TEST_F(InstallTree, HoldsEveryFileOfTheTable)
{
    for (const Expected& e : kTree) {
        const QString path = Installed(QString::fromLatin1(e.path));
        const QFileInfo info(path);
        SCOPED_TRACE(e.path);
        switch (e.kind) {
        case kProgram:
            EXPECT_TRUE(info.isFile() && !info.isSymLink() && info.isExecutable());
            EXPECT_TRUE(ReadFile(path).startsWith("\x7f"
                                                  "ELF"));
            break;
        case kFile:
            EXPECT_TRUE(info.isFile() && !info.isSymLink());
            EXPECT_GT(info.size(), 0);
            break;
        case kLink:
            EXPECT_TRUE(info.isSymLink());
            EXPECT_TRUE(info.exists());  // the target is there too
            break;
        }
    }
    // And nothing else: no test, look or benchmark program, no AppInfo/.
    EXPECT_EQ(TreeEntries(Prefix()), ExpectedTree());
    // The rule is the source's, byte for byte.
    EXPECT_EQ(ReadFile(Installed(QStringLiteral("lib/udev/rules.d/60-zorv-controller.rules"))),
              ReadFile(QStringLiteral(ZORV_SOURCE_DIR "/packaging/60-zorv-controller.rules")));
}

TEST_F(InstallTree, BinHoldsNothingButTheProgramsAndNoLibusbIsOnTheLoadersPath)
{
    EXPECT_EQ(
        QDir(Installed(QStringLiteral("{bin}"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList{"quintara", "zorvctl", "zorvsim"}));
    // The simulator's libusb-0.1.so.4 must never be found by a plain search.
    const QStringList inLib = QDir(Installed(QStringLiteral("{lib}"))).entryList({QStringLiteral("libusb*")});
    EXPECT_TRUE(inLib.isEmpty()) << inLib.join(QLatin1Char(' ')).toStdString();
}

TEST_F(InstallTree, ProgramsFindTheLibraryRelativeToThemselvesAndLibrariesCarryNoRunPath)
{
    const QString toLib = QDir(Installed(QStringLiteral("{bin}"))).relativeFilePath(Installed(QStringLiteral("{lib}")));
    const QStringList expected{QStringLiteral("$ORIGIN/") + toLib};
    for (const char* program : {"{bin}/quintara", "{bin}/zorvctl"}) {
        SCOPED_TRACE(program);
        const QString file = Installed(QString::fromLatin1(program));
        EXPECT_EQ(DynamicEntries(file, QStringLiteral("RUNPATH")), expected);
        EXPECT_TRUE(DynamicEntries(file, QStringLiteral("RPATH")).isEmpty());
        EXPECT_TRUE(DynamicEntries(file, QStringLiteral("NEEDED")).contains(QStringLiteral("libzorvlink.so.2")));
    }
    for (const char* library : {"{lib}/libzorvlink.so.2", "{lib}/quintara/sim/libusb-0.1.so.4", "{bin}/zorvsim"}) {
        SCOPED_TRACE(library);
        const QString file = Installed(QString::fromLatin1(library));
        EXPECT_TRUE(DynamicEntries(file, QStringLiteral("RUNPATH")).isEmpty());
        EXPECT_TRUE(DynamicEntries(file, QStringLiteral("RPATH")).isEmpty());
    }
    // libzorvlink binds whatever libusb-0.1.so.4 the loader picks.
    EXPECT_TRUE(DynamicEntries(Installed(QStringLiteral("{lib}/libzorvlink.so.2")), QStringLiteral("NEEDED"))
                    .contains(QStringLiteral("libusb-0.1.so.4")));
}

TEST_F(InstallTree, InstalledProgramsRunFromAnyPrefix)
{
    // The tree as installed, and a copy of it under another name.
    const QString moved = s_dir->path() + QStringLiteral("/moved/elsewhere");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(moved).path()));
    const RunResult copy = RunCommand(QStringLiteral("cp"), {QStringLiteral("-a"), Prefix(), moved});
    ASSERT_TRUE(copy.Ok()) << copy.Describe();

    for (const QString& prefix : {Prefix(), moved}) {
        SCOPED_TRACE(prefix.toStdString());
        const QString bin = prefix + QLatin1Char('/') + Layout(QStringLiteral("{bin}"));
        const RunResult ctl = RunCommand(bin + QStringLiteral("/zorvctl"), {QStringLiteral("--version")});
        EXPECT_TRUE(ctl.Ok()) << ctl.Describe();
        EXPECT_EQ(ctl.out, QByteArray("zorvctl 2.0.1\n"));

        const RunResult version = RunCommand(bin + QStringLiteral("/quintara"), {QStringLiteral("--version")});
        EXPECT_TRUE(version.Ok()) << version.Describe();
        EXPECT_EQ(version.out, QByteArray("quintara 2.0.1\n"));

        const RunResult help = RunCommand(bin + QStringLiteral("/quintara"), {QStringLiteral("--help")});
        EXPECT_TRUE(help.Ok()) << help.Describe();
        EXPECT_TRUE(help.out.startsWith("usage: quintara [--sim] [--connect] [--lang zh|en] [FILE.zqd | FILE.zqddp]\n"))
            << help.out.constData();

        // The library comes from this prefix, not from anywhere else.
        QProcessEnvironment env = CleanEnvironment();
        env.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
        const RunResult trace = RunCommand(bin + QStringLiteral("/zorvctl"), {}, env);
        const QRegularExpressionMatch found = QRegularExpression(QStringLiteral("libzorvlink\\.so\\.2 => (\\S+) "))
                                                  .match(QString::fromLocal8Bit(trace.out));
        ASSERT_TRUE(found.hasMatch()) << trace.Describe();
        EXPECT_EQ(QDir::cleanPath(found.captured(1)),
                  QDir::cleanPath(prefix + QLatin1Char('/') + Layout(QStringLiteral("{lib}/libzorvlink.so.2"))));
    }
}

TEST_F(InstallTree, InstalledProgramKeepsItsSettingsInTheUsersConfigurationFolder)
{
    // The window comes up on the offscreen platform; SIGTERM closes it the
    // way the operator would, which writes MainInfo.ini.
    const QString config = NewFolder(QStringLiteral("settings-config"));
    QProcessEnvironment env = CleanEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    WindowedRun run(Installed(QStringLiteral("{bin}/quintara")), {}, env);
    ASSERT_TRUE(run.Shown()) << run.Err().constData();
    EXPECT_EQ(run.Close(), 0) << run.Err().constData();

    EXPECT_EQ(ReadFile(config + QStringLiteral("/quintara/AppInfo/MainInfo.ini")),
              QByteArray("[MainInfo]\r\nMainFrameInfo=0000\r\n"));
    EXPECT_FALSE(QFileInfo::exists(Installed(QStringLiteral("{bin}/AppInfo"))));
}

TEST_F(InstallTree, InstalledSimModeUsesTheInstalledSimulatorAndItsDaemon)
{
    // A runtime folder of this test's own: the daemon's socket goes there.
    const QString runtime = NewFolder(QStringLiteral("sim-runtime"));
    ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment env = CleanEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), NewFolder(QStringLiteral("sim-config")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), NewFolder(QStringLiteral("sim-state")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    WindowedRun run(Installed(QStringLiteral("{bin}/quintara")), {QStringLiteral("--sim")}, env);
    ASSERT_TRUE(run.Shown()) << run.Err().constData();

    // The re-executed program maps the installed simulator's libusb ...
    QFile maps(QStringLiteral("/proc/%1/maps").arg(run.ProcessId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QString simLib =
        QFileInfo(Installed(QStringLiteral("{lib}/quintara/sim/libusb-0.1.so.4.4.4"))).canonicalFilePath();
    EXPECT_TRUE(QString::fromLocal8Bit(maps.readAll()).contains(simLib)) << simLib.toStdString();
    // ... and started the installed zorvsim, which answers on the socket.
    const RunResult status = RunCommand(Installed(QStringLiteral("{bin}/zorvsim")), {QStringLiteral("status")}, env);
    EXPECT_TRUE(status.Ok()) << status.Describe() << run.Err().constData();

    EXPECT_EQ(run.Close(), 0) << run.Err().constData();
    EXPECT_FALSE(run.Err().contains("使用进程内的模拟控制器")) << run.Err().constData();
}

TEST_F(InstallTree, DesktopEntryAndAppStreamDataAreValidAndPointAtTheInstalledFiles)
{
    const QString desktop = Installed(QStringLiteral("{share}/applications/quintara.desktop"));
    const RunResult validate = RunCommand(QStringLiteral("desktop-file-validate"), {desktop});
    EXPECT_TRUE(validate.Ok() && validate.out.isEmpty()) << validate.Describe();

    const QString metainfo = Installed(QStringLiteral("{share}/metainfo/com.velmora.quintara.metainfo.xml"));
    const RunResult appstream =
        RunCommand(QStringLiteral("appstreamcli"),
                   {QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--pedantic"), metainfo});
    EXPECT_TRUE(appstream.Ok()) << appstream.Describe();

    // What the validators cannot see: the names point at installed files.
    const QString entry = QString::fromUtf8(ReadFile(desktop));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=quintara %f\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nIcon=quintara\n")));
    EXPECT_TRUE(
        entry.contains(QStringLiteral("\nMimeType=application/x-quintara-zqd;application/x-quintara-zqddp;\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nName=Velmora-外部驱动器\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nGenericName=Stepper Motor Controller\n")));
    EXPECT_TRUE(QString::fromUtf8(ReadFile(metainfo))
                    .contains(QStringLiteral("<launchable type=\"desktop-id\">quintara.desktop</launchable>")));

    // Each PNG is drawn at the size of its folder.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString png = Installed(QStringLiteral("{share}/icons/hicolor/%1x%1/apps/quintara.png").arg(size));
        QImageReader reader(png);
        EXPECT_EQ(reader.format(), QByteArray("png")) << png.toStdString();
        EXPECT_EQ(reader.size(), QSize(size, size)) << png.toStdString();
    }
}

TEST_F(InstallTree, ParameterFilesResolveToOurTypesAndOpenInQuintara)
{
    const QProcessEnvironment env = DesktopEnvironment();
    const QString files = NewFolder(QStringLiteral("mime-files"));
    const QByteArray ini("[MotionInfo]\r\n");
    for (const char* name : {"a.zqd", "b.zqddp", "C.ZQD", "d.ZQDDP", "e.zqd.txt"})
        ASSERT_TRUE(WriteFile(files + QLatin1Char('/') + QLatin1String(name), ini));

    const struct {
        const char* file;
        const char* type;
    } cases[] = {
        {"a.zqd", "application/x-quintara-zqd"},
        {"b.zqddp", "application/x-quintara-zqddp"},
        // The program takes lower-case extensions only; so does the desktop.
        {"C.ZQD", "text/plain"},
        {"d.ZQDDP", "text/plain"},
        {"e.zqd.txt", "text/plain"},
    };
    for (const auto& c : cases) {
        const RunResult info =
            RunCommand(QStringLiteral("gio"),
                       {QStringLiteral("info"), QStringLiteral("-a"), QStringLiteral("standard::content-type"),
                        files + QLatin1Char('/') + QLatin1String(c.file)},
                       env);
        ASSERT_TRUE(info.Ok()) << info.Describe();
        EXPECT_TRUE(info.out.contains(QByteArray("standard::content-type: ") + c.type + "\n")) << c.file << "\n"
                                                                                               << info.out.constData();
    }

    for (const char* type : {"application/x-quintara-zqd", "application/x-quintara-zqddp"}) {
        const RunResult def = RunCommand(
            QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), QLatin1String(type)}, env);
        EXPECT_TRUE(def.Ok()) << def.Describe();
        EXPECT_EQ(def.out, QByteArray("quintara.desktop\n")) << type;
        const RunResult registered =
            RunCommand(QStringLiteral("gio"), {QStringLiteral("mime"), QLatin1String(type)}, env);
        EXPECT_TRUE(registered.out.contains("quintara.desktop")) << type << "\n" << registered.Describe();
    }
}

// The record of one axis in a driver parameter file, written out by hand:
// driver on, subdivision code 3, maximum travel 250.0, spare 0.0, 5.0 per
// revolution, reset speed 1234, reset buffer 2, direction not reversed, both
// limit stops on, no inversions, both switches off (24 bytes, sum 635).
const char kAxisRecord[] = "0103"
                           "00007A43"
                           "00000000"
                           "0000A040"
                           "D204"
                           "02000101"
                           "00000000";

// The child processes of this one, given as (process id, executable).
QList<QPair<pid_t, QString>> ChildProcesses()
{
    QList<QPair<pid_t, QString>> children;
    const QString self = QString::number(::getpid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number)
            continue;
        // "pid (comm) state ppid ...": the fields after the last ')'.
        const QByteArray stat = ReadFile(QStringLiteral("/proc/%1/stat").arg(entry));
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == self.toLatin1())
            children << qMakePair(pid, QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).canonicalFilePath());
    }
    return children;
}

// Opening a file on the desktop, as a double click does: gio, knowing only
// the installed data, runs the desktop entry's "quintara %f" on it. The
// installed program takes the file's values, and keeps them in the user's
// settings when it is closed.
TEST_F(InstallTree, OpeningAParameterFileOnTheDesktopStartsQuintaraOnIt)
{
    // gio leaves the program it starts to run on its own; as a subreaper
    // this test becomes its parent and can end it and collect its status.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const QString program = QFileInfo(Installed(QStringLiteral("{bin}/quintara"))).canonicalFilePath();
    const QByteArray axes = QByteArray(kAxisRecord).repeated(7);
    const struct {
        const char* file;
        QByteArray content;
        const char* settings;
        QByteArray kept;
    } cases[] = {
        // A delay of 1234 ms (D2 04, sum D6) for the delay page; the
        // settings file keeps the whole 32-bit delay.
        {"plan.zqd", "[MotionInfo]\r\nDelayInfo=D204D6\r\n", "SetInfo.ini", "\r\nDelayInfo=D2040000D6\r\n"},
        // Seven axis records (sum 7 x 635 = 0x5D mod 256) for the driver
        // parameter window; its settings file has the same layout.
        {"axes.zqddp", "[MotionInfo]\r\nDrviverParam=" + axes + "5D\r\n", "DriverInfo.ini",
         "[MotionInfo]\r\nDrviverParam=" + axes + "5D\r\n"},
    };
    const QString files = NewFolder(QStringLiteral("open-files"));
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = files + QLatin1Char('/') + QLatin1String(c.file);
        ASSERT_TRUE(WriteFile(file, c.content));
        const QString config = NewFolder(QStringLiteral("open-config-%1").arg(n));
        const QString trace = s_dir->path() + QStringLiteral("/open-trace-%1.txt").arg(n++);
        QProcessEnvironment env = DesktopEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QUINTARA_STARTUP_TRACE"), QStringLiteral("1"));

        // The program inherits gio's output, which goes to the trace file.
        QProcess gio;
        gio.setProcessEnvironment(env);
        gio.setProcessChannelMode(QProcess::MergedChannels);
        gio.setStandardOutputFile(trace);
        gio.start(QStringLiteral("gio"), {QStringLiteral("open"), file});
        ASSERT_TRUE(gio.waitForFinished(60000));
        ASSERT_EQ(gio.exitCode(), 0) << ReadFile(trace).constData();

        pid_t pid = 0;
        (void)zorvtest::WaitUntil(
            [&] {
                for (const auto& child : ChildProcesses()) {
                    if (child.second == program)
                        pid = child.first;
                }
                return pid != 0 && ReadFile(trace).contains("main window shown");
            },
            zorvtest::Events::Leave, std::chrono::seconds(120));
        ASSERT_NE(pid, 0) << ReadFile(trace).constData();
        const QByteArray shown = ReadFile(trace);
        // The command line the desktop entry made: the program and the file.
        const QByteArray commandLine = ReadFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
        ::kill(pid, SIGTERM);
        int status = -1;
        if (!zorvtest::WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) != 0; }, zorvtest::Events::Leave,
                                 std::chrono::seconds(60))) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        ASSERT_TRUE(shown.contains("main window shown")) << shown.constData();
        EXPECT_EQ(commandLine, QByteArray("quintara\0", 9) + QFile::encodeName(file) + '\0');
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << ReadFile(trace).constData();
        const QByteArray kept = ReadFile(config + QStringLiteral("/quintara/AppInfo/") + QLatin1String(c.settings));
        EXPECT_TRUE(kept.contains(c.kept)) << kept.constData();
    }
}

// On X11 the window names itself as the desktop expects: the title, an
// icon, and the window class that the desktop entry's StartupWMClass names,
// by which the desktop puts the window under the entry's name and icon.
TEST_F(InstallTree, OnX11TheWindowCarriesItsTitleIconAndTheClassOfItsDesktopEntry)
{
    for (const char* tool : {"xvfb-run", "xauth", "xprop", "xwininfo"}) {
        if (!HaveProgram(tool))
            GTEST_SKIP() << tool << " is missing (scripts/deps.sh installs it)";
    }
    // Waits (at most about two minutes) for the window, prints its
    // properties, then closes the program.
    const char script[] = R"sh(
"$1" & pid=$!
win= tries=0
while [ -z "$win" ]; do
  kill -0 "$pid" 2>/dev/null || { echo "program ended"; exit 3; }
  tries=$((tries + 1)); [ $tries -le 1200 ] || { kill -KILL "$pid"; echo "no window"; exit 4; }
  win=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "Velmora——外部驱动器": .*/\1/p' | head -n 1)
  [ -n "$win" ] || sleep 0.1
done
xprop -id "$win" WM_CLASS _NET_WM_NAME
xprop -id "$win" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)'
kill -TERM "$pid"; wait "$pid"; echo "exit $?"
)sh";
    QProcessEnvironment env = DesktopEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), NewFolder(QStringLiteral("x11-config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // On X11 Qt looks for a session bus; libdbus keeps a buffer of that
    // attempt to the end, which a sanitized build's leak check would count
    // against the program. Only allocations made inside libdbus are spared.
    const QString suppressions = s_dir->path() + QStringLiteral("/lsan-x11.supp");
    ASSERT_TRUE(WriteFile(suppressions, "leak:libdbus-1.so\n"));
    env.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=") + suppressions);
    const RunResult r = RunCommand(QStringLiteral("xvfb-run"),
                                   {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x800x24"),
                                    QStringLiteral("sh"), QStringLiteral("-c"), QString::fromUtf8(script),
                                    QStringLiteral("sh"), Installed(QStringLiteral("{bin}/quintara"))},
                                   env);
    ASSERT_TRUE(r.Ok()) << r.Describe();
    const QString out = QString::fromUtf8(r.out);

    const QRegularExpressionMatch wmClass =
        QRegularExpression(QStringLiteral("WM_CLASS\\(STRING\\) = \"([^\"]*)\", \"([^\"]*)\"\n")).match(out);
    ASSERT_TRUE(wmClass.hasMatch()) << r.Describe();
    EXPECT_EQ(wmClass.captured(1), QStringLiteral("quintara"));  // the program's name
    const QRegularExpressionMatch startupClass =
        QRegularExpression(QStringLiteral("\nStartupWMClass=(\\S+)\n"))
            .match(QString::fromUtf8(ReadFile(Installed(QStringLiteral("{share}/applications/quintara.desktop")))));
    ASSERT_TRUE(startupClass.hasMatch());
    EXPECT_EQ(wmClass.captured(2), startupClass.captured(1));

    EXPECT_TRUE(out.contains(QStringLiteral("_NET_WM_NAME(UTF8_STRING) = \"Velmora——外部驱动器\"\n"))) << r.Describe();
    EXPECT_TRUE(out.contains(QStringLiteral("Icon (32 x 32)"))) << r.Describe();
    EXPECT_TRUE(out.endsWith(QStringLiteral("exit 0\n"))) << r.Describe();
}

TEST_F(InstallTree, PkgConfigAndCMakePackagesBuildAProgramAgainstTheInstalledLibrary)
{
    const QString work = NewFolder(QStringLiteral("consumer"));
    ASSERT_TRUE(WriteFile(work + QStringLiteral("/main.cpp"),
                          "#include <zorvlink.h>\n"
                          "#include <cstdio>\n"
                          "int main()\n"
                          "{\n"
                          "    DevVersion v = {};\n"
                          "    std::printf(\"%d\\n\", ZORV_USB_GetDevVersion(&v));\n"
                          "    return 0;\n"
                          "}\n"));
    ASSERT_TRUE(WriteFile(work + QStringLiteral("/CMakeLists.txt"),
                          "cmake_minimum_required(VERSION 3.22)\n"
                          "project(consumer CXX)\n"
                          "find_package(zorvlink 2 REQUIRED)\n"
                          "add_executable(consumer main.cpp)\n"
                          "target_link_libraries(consumer PRIVATE zorv::zorvlink)\n"));

    QProcessEnvironment env = CleanEnvironment();
    env.insert(QStringLiteral("PKG_CONFIG_PATH"), Installed(QStringLiteral("{lib}/pkgconfig")));
    const RunResult flags =
        RunCommand(QStringLiteral("pkg-config"),
                   {QStringLiteral("--cflags"), QStringLiteral("--libs"), QStringLiteral("zorvlink")}, env);
    ASSERT_TRUE(flags.Ok()) << flags.Describe();
    const QString includeDir = QDir::cleanPath(Installed(QStringLiteral("{include}/zorvlink")));
    const QString libDir = QDir::cleanPath(Installed(QStringLiteral("{lib}")));
    // pkg-config keeps the "lib/pkgconfig/../.." of a relocatable file.
    QStringList cleaned;
    for (const QString& flag : QString::fromLocal8Bit(flags.out).simplified().split(QLatin1Char(' ')))
        cleaned << (flag.startsWith(QLatin1String("-I")) || flag.startsWith(QLatin1String("-L"))
                        ? flag.left(2) + QDir::cleanPath(flag.mid(2))
                        : flag);
    EXPECT_EQ(cleaned, (QStringList{QStringLiteral("-I") + includeDir, QStringLiteral("-L") + libDir,
                                    QStringLiteral("-lzorvlink")}));
    const RunResult version =
        RunCommand(QStringLiteral("pkg-config"), {QStringLiteral("--modversion"), QStringLiteral("zorvlink")}, env);
    EXPECT_EQ(version.out, QByteArray("2.0.1\n"));

    QStringList compile{QStringLiteral("-o"), work + QStringLiteral("/by-pkgconfig"),
                        work + QStringLiteral("/main.cpp")};
    if (!QStringLiteral(ZORV_SANITIZER_FLAGS).isEmpty())
        compile << QStringLiteral(ZORV_SANITIZER_FLAGS);
    compile << QString::fromLocal8Bit(flags.out).simplified().split(QLatin1Char(' '));
    const RunResult cc = RunCommand(QStringLiteral(ZORV_CXX_COMPILER), compile, env);
    ASSERT_TRUE(cc.Ok()) << cc.Describe();

    const RunResult configure = RunCommand(
        QStringLiteral(ZORV_CMAKE_COMMAND),
        {QStringLiteral("-S"), work, QStringLiteral("-B"), work + QStringLiteral("/build"),
         QStringLiteral("-DCMAKE_PREFIX_PATH=") + Prefix(), QStringLiteral("-DCMAKE_CXX_COMPILER=" ZORV_CXX_COMPILER),
         QStringLiteral("-DCMAKE_CXX_FLAGS=" ZORV_SANITIZER_FLAGS)},
        env);
    ASSERT_TRUE(configure.Ok()) << configure.Describe();
    const RunResult build = RunCommand(QStringLiteral(ZORV_CMAKE_COMMAND),
                                       {QStringLiteral("--build"), work + QStringLiteral("/build")}, env);
    ASSERT_TRUE(build.Ok()) << build.Describe();

    // Both run against the installed library and the simulated controller
    // (no controller plugged in: the query reports a failed transfer).
    QProcessEnvironment runEnv = CleanEnvironment();
    runEnv.insert(QStringLiteral("LD_LIBRARY_PATH"),
                  Installed(QStringLiteral("{lib}/quintara/sim")) + QLatin1Char(':') + libDir);
    for (const QString& program : {work + QStringLiteral("/by-pkgconfig"), work + QStringLiteral("/build/consumer")}) {
        const RunResult r = RunCommand(program, {}, runEnv);
        EXPECT_TRUE(r.Ok()) << program.toStdString() << "\n" << r.Describe();
        EXPECT_EQ(r.out, QByteArray("-1\n")) << program.toStdString();
    }
}

TEST_F(InstallTree, ManualPagesAreCompressedAndFormatWithoutWarnings)
{
    for (const char* name : {"quintara", "zorvctl", "zorvsim"}) {
        SCOPED_TRACE(name);
        const QString page = Installed(QStringLiteral("{man}/man1/%1.1.gz").arg(QLatin1String(name)));
        const RunResult text = RunCommand(QStringLiteral("gzip"), {QStringLiteral("-dc"), page});
        ASSERT_TRUE(text.Ok()) << text.Describe();
        EXPECT_TRUE(QRegularExpression(
                        QStringLiteral("(^|\\n)\\.TH \"?%1\"? \"?1\"? ").arg(QString::fromLatin1(name).toUpper()))
                        .match(QString::fromUtf8(text.out))
                        .hasMatch());

        QProcessEnvironment env = CleanEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
        const RunResult man = RunCommand(
            QStringLiteral("man"),
            {QStringLiteral("--warnings"), QStringLiteral("-E"), QStringLiteral("UTF-8"), QStringLiteral("-l"), page},
            env);
        EXPECT_TRUE(man.Ok()) << man.Describe();
        EXPECT_TRUE(man.err.isEmpty()) << man.err.constData();
        EXPECT_FALSE(man.out.isEmpty());
    }
}

}  // namespace
