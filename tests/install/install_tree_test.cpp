// `cmake --install` into a temporary prefix, checked as a user and a
// desktop would see it: every file where the table says, nothing but
// programs in bin/, programs that find libzorvlink from any prefix, valid
// desktop entry and AppStream data, file types that resolve to ours with
// the installed shared-mime-info data, working pkg-config and CMake
// packages, and an installed program that keeps its settings in the user's
// folder.
#include <csignal>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "installtest.h"

using namespace installtest;

namespace {

QString Layout(QString path)
{
    path.replace(QStringLiteral("{bin}"), QStringLiteral(ZORV_INSTALL_BINDIR));
    path.replace(QStringLiteral("{lib}"), QStringLiteral(ZORV_INSTALL_LIBDIR));
    path.replace(QStringLiteral("{include}"), QStringLiteral(ZORV_INSTALL_INCLUDEDIR));
    path.replace(QStringLiteral("{share}"), QStringLiteral(ZORV_INSTALL_DATADIR));
    path.replace(QStringLiteral("{man}"), QStringLiteral(ZORV_INSTALL_MANDIR));
    path.replace(QStringLiteral("{doc}"), QStringLiteral(ZORV_INSTALL_DOCDIR));
    return path;
}

enum Kind { kProgram, kFile, kLink };

struct Expected {
    const char* path;
    Kind kind;
};

// Every file the install must hold ({lib} etc.: the folders the build was
// configured with; the tree itself is relocatable).
const Expected kTree[] = {
    {"{bin}/quintara", kProgram},
    {"{bin}/zorvctl", kProgram},
    {"{bin}/zorvsim", kProgram},
    {"{lib}/libzorvlink.so.2.0.1", kFile},
    {"{lib}/libzorvlink.so.2", kLink},
    {"{lib}/libzorvlink.so", kLink},
    {"{lib}/quintara/sim/libusb-0.1.so.4.4.4", kFile},
    {"{lib}/quintara/sim/libusb-0.1.so.4", kLink},
    {"{include}/zorvlink/zorvlink.h", kFile},
    {"{include}/zorvlink/zorvrecords.h", kFile},
    {"{lib}/cmake/zorvlink/zorvlinkConfig.cmake", kFile},
    {"{lib}/cmake/zorvlink/zorvlinkConfigVersion.cmake", kFile},
    {"{lib}/cmake/zorvlink/zorvlinkTargets.cmake", kFile},
    {"{lib}/pkgconfig/zorvlink.pc", kFile},
    {"lib/udev/rules.d/60-zorv-controller.rules", kFile},
    {"{share}/applications/quintara.desktop", kFile},
    {"{share}/icons/hicolor/scalable/apps/quintara.svg", kFile},
    {"{share}/icons/hicolor/16x16/apps/quintara.png", kFile},
    {"{share}/icons/hicolor/22x22/apps/quintara.png", kFile},
    {"{share}/icons/hicolor/24x24/apps/quintara.png", kFile},
    {"{share}/icons/hicolor/32x32/apps/quintara.png", kFile},
    {"{share}/icons/hicolor/48x48/apps/quintara.png", kFile},
    {"{share}/icons/hicolor/64x64/apps/quintara.png", kFile},
    {"{share}/icons/hicolor/128x128/apps/quintara.png", kFile},
    {"{share}/icons/hicolor/256x256/apps/quintara.png", kFile},
    {"{share}/mime/packages/quintara.xml", kFile},
    {"{share}/metainfo/com.velmora.quintara.metainfo.xml", kFile},
    {"{man}/man1/quintara.1.gz", kFile},
    {"{man}/man1/zorvctl.1.gz", kFile},
    {"{man}/man1/zorvsim.1.gz", kFile},
    {"{share}/bash-completion/completions/zorvctl", kFile},
    {"{doc}/copyright", kFile},
    {"{doc}/changelog.gz", kFile},
};

class InstallTree : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir();
        ASSERT_TRUE(s_dir->isValid());
        s_install = new RunResult(RunCommand(QStringLiteral(ZORV_CMAKE_COMMAND),
                                      {QStringLiteral("--install"), QStringLiteral(ZORV_BINARY_DIR),
                                       QStringLiteral("--prefix"), Prefix()}));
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
            EXPECT_TRUE(ReadFile(path).startsWith("\x7f" "ELF"));
            break;
        case kFile:
            EXPECT_TRUE(info.isFile() && !info.isSymLink());
            EXPECT_GT(info.size(), 0);
            break;
        case kLink:
            EXPECT_TRUE(info.isSymLink());
            EXPECT_TRUE(info.exists());   // the target is there too
            break;
        }
    }
    // The rule is the source's, byte for byte.
    EXPECT_EQ(ReadFile(Installed(QStringLiteral("lib/udev/rules.d/60-zorv-controller.rules"))),
              ReadFile(QStringLiteral(ZORV_SOURCE_DIR "/packaging/60-zorv-controller.rules")));
}

TEST_F(InstallTree, BinHoldsNothingButTheProgramsAndNoLibusbIsOnTheLoadersPath)
{
    EXPECT_EQ(QDir(Installed(QStringLiteral("{bin}"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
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
        EXPECT_TRUE(help.out.startsWith("usage: quintara [--sim] [--connect] [FILE.zqd | FILE.zqddp]\n"))
            << help.out.constData();

        // The library comes from this prefix, not from anywhere else.
        QProcessEnvironment env = CleanEnvironment();
        env.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
        const RunResult trace = RunCommand(bin + QStringLiteral("/zorvctl"), {}, env);
        const QRegularExpressionMatch found =
            QRegularExpression(QStringLiteral("libzorvlink\\.so\\.2 => (\\S+) ")).match(QString::fromLocal8Bit(trace.out));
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
    env.insert(QStringLiteral("QUINTARA_STARTUP_TRACE"), QStringLiteral("1"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setReadChannel(QProcess::StandardError);
    p.start(Installed(QStringLiteral("{bin}/quintara")), {});
    ASSERT_TRUE(p.waitForStarted(60000));
    QByteArray err;
    while (!err.contains("main window shown") && p.waitForReadyRead(120000))
        err += p.readAllStandardError();
    ASSERT_TRUE(err.contains("main window shown")) << err.constData();
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);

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
    env.insert(QStringLiteral("QUINTARA_STARTUP_TRACE"), QStringLiteral("1"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setReadChannel(QProcess::StandardError);
    p.start(Installed(QStringLiteral("{bin}/quintara")), {QStringLiteral("--sim")});
    ASSERT_TRUE(p.waitForStarted(60000));
    QByteArray err;
    while (!err.contains("main window shown") && p.waitForReadyRead(120000))
        err += p.readAllStandardError();
    ASSERT_TRUE(err.contains("main window shown")) << err.constData();

    // The re-executed program maps the installed simulator's libusb ...
    QFile maps(QStringLiteral("/proc/%1/maps").arg(p.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QString simLib = QFileInfo(Installed(QStringLiteral("{lib}/quintara/sim/libusb-0.1.so.4.4.4"))).canonicalFilePath();
    EXPECT_TRUE(QString::fromLocal8Bit(maps.readAll()).contains(simLib)) << simLib.toStdString();
    // ... and started the installed zorvsim, which answers on the socket.
    const RunResult status = RunCommand(Installed(QStringLiteral("{bin}/zorvsim")), {QStringLiteral("status")}, env);
    EXPECT_TRUE(status.Ok()) << status.Describe() << err.constData();

    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    err += p.readAllStandardError();
    EXPECT_FALSE(err.contains("使用进程内的模拟控制器")) << err.constData();
}

TEST_F(InstallTree, DesktopEntryAndAppStreamDataAreValidAndPointAtTheInstalledFiles)
{
    const QString desktop = Installed(QStringLiteral("{share}/applications/quintara.desktop"));
    const RunResult validate = RunCommand(QStringLiteral("desktop-file-validate"), {desktop});
    EXPECT_TRUE(validate.Ok() && validate.out.isEmpty()) << validate.Describe();

    const QString metainfo = Installed(QStringLiteral("{share}/metainfo/com.velmora.quintara.metainfo.xml"));
    const RunResult appstream = RunCommand(QStringLiteral("appstreamcli"),
                                    {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                     QStringLiteral("--pedantic"), metainfo});
    EXPECT_TRUE(appstream.Ok()) << appstream.Describe();

    // What the validators cannot see: the names point at installed files.
    const QString entry = QString::fromUtf8(ReadFile(desktop));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=quintara %f\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nIcon=quintara\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nMimeType=application/x-quintara-zqd;application/x-quintara-zqddp;\n")));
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
    // A desktop of its own: only the installed data on XDG_DATA_DIRS, with
    // the caches the system's triggers would build.
    const QString share = Installed(QStringLiteral("{share}"));
    const RunResult mime = RunCommand(QStringLiteral("update-mime-database"), {share + QStringLiteral("/mime")});
    ASSERT_TRUE(mime.Ok()) << mime.Describe();
    const RunResult apps = RunCommand(QStringLiteral("update-desktop-database"), {share + QStringLiteral("/applications")});
    ASSERT_TRUE(apps.Ok()) << apps.Describe();

    const QString files = NewFolder(QStringLiteral("mime-files"));
    const QByteArray ini("[MotionInfo]\r\n");
    for (const char* name : {"a.zqd", "b.zqddp", "C.ZQD", "d.ZQDDP", "e.zqd.txt"})
        ASSERT_TRUE(WriteFile(files + QLatin1Char('/') + QLatin1String(name), ini));

    QProcessEnvironment env = CleanEnvironment();
    env.insert(QStringLiteral("XDG_DATA_DIRS"), share);
    env.insert(QStringLiteral("XDG_DATA_HOME"), NewFolder(QStringLiteral("mime-data-home")));
    env.insert(QStringLiteral("PATH"), Installed(QStringLiteral("{bin}")) + QStringLiteral(":") + env.value(QStringLiteral("PATH")));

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
        const RunResult info = RunCommand(QStringLiteral("gio"),
                                   {QStringLiteral("info"), QStringLiteral("-a"), QStringLiteral("standard::content-type"),
                                    files + QLatin1Char('/') + QLatin1String(c.file)},
                                   env);
        ASSERT_TRUE(info.Ok()) << info.Describe();
        EXPECT_TRUE(info.out.contains(QByteArray("standard::content-type: ") + c.type + "\n"))
            << c.file << "\n" << info.out.constData();
    }

    for (const char* type : {"application/x-quintara-zqd", "application/x-quintara-zqddp"}) {
        const RunResult def = RunCommand(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                                               QLatin1String(type)},
                                  env);
        EXPECT_TRUE(def.Ok()) << def.Describe();
        EXPECT_EQ(def.out, QByteArray("quintara.desktop\n")) << type;
        const RunResult registered = RunCommand(QStringLiteral("gio"), {QStringLiteral("mime"), QLatin1String(type)}, env);
        EXPECT_TRUE(registered.out.contains("quintara.desktop")) << type << "\n" << registered.Describe();
    }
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
    const RunResult flags = RunCommand(QStringLiteral("pkg-config"),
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
    const RunResult version = RunCommand(QStringLiteral("pkg-config"), {QStringLiteral("--modversion"), QStringLiteral("zorvlink")}, env);
    EXPECT_EQ(version.out, QByteArray("2.0.1\n"));

    QStringList compile{QStringLiteral("-o"), work + QStringLiteral("/by-pkgconfig"), work + QStringLiteral("/main.cpp")};
    if (!QStringLiteral(ZORV_SANITIZER_FLAGS).isEmpty())
        compile << QStringLiteral(ZORV_SANITIZER_FLAGS);
    compile << QString::fromLocal8Bit(flags.out).simplified().split(QLatin1Char(' '));
    const RunResult cc = RunCommand(QStringLiteral(ZORV_CXX_COMPILER), compile, env);
    ASSERT_TRUE(cc.Ok()) << cc.Describe();

    const RunResult configure = RunCommand(QStringLiteral(ZORV_CMAKE_COMMAND),
                                    {QStringLiteral("-S"), work, QStringLiteral("-B"), work + QStringLiteral("/build"),
                                     QStringLiteral("-DCMAKE_PREFIX_PATH=") + Prefix(),
                                     QStringLiteral("-DCMAKE_CXX_COMPILER=" ZORV_CXX_COMPILER),
                                     QStringLiteral("-DCMAKE_CXX_FLAGS=" ZORV_SANITIZER_FLAGS)},
                                    env);
    ASSERT_TRUE(configure.Ok()) << configure.Describe();
    const RunResult build = RunCommand(QStringLiteral(ZORV_CMAKE_COMMAND), {QStringLiteral("--build"), work + QStringLiteral("/build")}, env);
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
        EXPECT_TRUE(QRegularExpression(QStringLiteral("(^|\\n)\\.TH \"?%1\"? \"?1\"? ").arg(QString::fromLatin1(name).toUpper()))
                        .match(QString::fromUtf8(text.out)).hasMatch());

        QProcessEnvironment env = CleanEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
        const RunResult man = RunCommand(QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-E"),
                                                          QStringLiteral("UTF-8"), QStringLiteral("-l"), page},
                                  env);
        EXPECT_TRUE(man.Ok()) << man.Describe();
        EXPECT_TRUE(man.err.isEmpty()) << man.err.constData();
        EXPECT_FALSE(man.out.isEmpty());
    }
}

}  // namespace
