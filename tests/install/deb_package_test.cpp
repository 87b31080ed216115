// The Debian package as cpack makes it from this build: its name, its
// computed dependencies, its maintainer scripts and triggers, its files
// (unpacked with dpkg-deb -x, and installed into a scratch root and purged
// from it again with dpkg), the programs run from there, and lintian's
// verdict.
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "installtest.h"

using namespace installtest;

namespace {

class DebPackage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir();
        ASSERT_TRUE(s_dir->isValid());
        const RunResult arch = RunCommand(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")});
        ASSERT_TRUE(arch.Ok()) << arch.Describe();
        s_deb = new QString(s_dir->path() + QStringLiteral("/out/quintara_2.0.1_") +
                            QString::fromLatin1(arch.out.trimmed()) + QStringLiteral(".deb"));
        // The package goes to the test's own folder, not into the build.
        s_cpack = new RunResult(RunCommand(
            QStringLiteral(ZORV_CPACK_COMMAND),
            {QStringLiteral("--config"), QStringLiteral(ZORV_BINARY_DIR "/CPackConfig.cmake"), QStringLiteral("-G"),
             QStringLiteral("DEB"), QStringLiteral("-B"), s_dir->path() + QStringLiteral("/out")},
            CleanEnvironment(), s_dir->path(), 900000));
    }

    static void TearDownTestSuite()
    {
        delete s_cpack;
        s_cpack = nullptr;
        delete s_deb;
        s_deb = nullptr;
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_cpack->Ok()) << s_cpack->Describe();
        ASSERT_TRUE(QFileInfo(*s_deb).isFile()) << s_deb->toStdString() << "\n" << s_cpack->Describe();
    }

    static QString Field(const char* name)
    {
        const RunResult r = RunCommand(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), *s_deb, QLatin1String(name)});
        EXPECT_TRUE(r.Ok()) << r.Describe();
        return QString::fromUtf8(r.out).trimmed();
    }

    // The package names of a dependency field, without versions.
    static QStringList Names(const QString& field)
    {
        QStringList names;
        for (const QString& alternatives : field.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            for (QString name : alternatives.split(QLatin1Char('|'))) {
                name = name.trimmed();
                names << name.left(name.indexOf(QLatin1Char(' ')) < 0 ? name.size() : name.indexOf(QLatin1Char(' ')));
            }
        }
        return names;
    }

    // The package's files, unpacked once (dpkg-deb -x) into the suite's folder.
    static QString Unpacked()
    {
        const QString root = s_dir->path() + QStringLiteral("/unpacked");
        if (!QFileInfo::exists(root)) {
            const RunResult x = RunCommand(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), *s_deb, root});
            EXPECT_TRUE(x.Ok()) << x.Describe();
        }
        return root;
    }

    static QTemporaryDir* s_dir;
    static QString* s_deb;
    static RunResult* s_cpack;
};

QTemporaryDir* DebPackage::s_dir = nullptr;
QString* DebPackage::s_deb = nullptr;
RunResult* DebPackage::s_cpack = nullptr;

TEST_F(DebPackage, NamesItselfAndComputesItsDependenciesFromTheBinaries)
{
    EXPECT_EQ(Field("Package"), QStringLiteral("quintara"));
    EXPECT_EQ(Field("Version"), QStringLiteral("2.0.1"));
    EXPECT_EQ(Field("Section"), QStringLiteral("electronics"));
    const QStringList depends = Names(Field("Depends"));
    // From dpkg-shlibdeps: the libraries the binaries link ...
    for (const char* name : {"libc6", "libstdc++6", "libqt6core6", "libqt6widgets6", "libusb-0.1-4"})
        EXPECT_TRUE(depends.contains(QLatin1String(name))) << name << " in " << Field("Depends").toStdString();
    // ... and the Qt plugins the window loads at run time.
    for (const char* name : {"qt6-qpa-plugins", "libqt6svg6"})
        EXPECT_TRUE(depends.contains(QLatin1String(name))) << name;
    // The package holds libzorvlink itself.
    EXPECT_FALSE(depends.contains(QStringLiteral("libzorvlink2")));
    EXPECT_FALSE(depends.contains(QStringLiteral("quintara")));
}

// The package manager would install it on this system (which has what the
// build needs, and so what the package needs to run) without anything else.
TEST_F(DebPackage, AptWouldInstallItWithNothingButWhatThisSystemHas)
{
    if (!HaveProgram("apt-get"))
        GTEST_SKIP() << "apt-get is missing";
    const RunResult apt =
        RunCommand(QStringLiteral("apt-get"), {QStringLiteral("--simulate"), QStringLiteral("install"), *s_deb});
    ASSERT_TRUE(apt.Ok()) << apt.Describe();
    QStringList installs;
    for (const QByteArray& line : apt.out.split('\n')) {
        if (line.startsWith("Inst "))
            installs << QString::fromUtf8(line);
    }
    ASSERT_EQ(installs.size(), 1) << apt.Describe();
    EXPECT_TRUE(installs.at(0).startsWith(QStringLiteral("Inst quintara (2.0.1 "))) << apt.Describe();
}

TEST_F(DebPackage, RefreshesTheLoaderCacheAndTheUdevRulesThroughItsScriptsAndTriggers)
{
    const QString control = s_dir->path() + QStringLiteral("/control");
    const RunResult e = RunCommand(QStringLiteral("dpkg-deb"), {QStringLiteral("-e"), *s_deb, control});
    ASSERT_TRUE(e.Ok()) << e.Describe();
    EXPECT_TRUE(ReadFile(control + QStringLiteral("/triggers")).contains("\nactivate-noawait ldconfig\n"));
    EXPECT_EQ(ReadFile(control + QStringLiteral("/shlibs")), QByteArray("libzorvlink 2 quintara (>= 2.0.1)\n"));
    for (const char* script : {"postinst", "postrm"}) {
        SCOPED_TRACE(script);
        const QString path = control + QLatin1Char('/') + QLatin1String(script);
        EXPECT_TRUE(QFileInfo(path).isExecutable());
        const QByteArray text = ReadFile(path);
        EXPECT_TRUE(text.startsWith("#!/bin/sh\n"));
        EXPECT_TRUE(text.contains("udevadm trigger --action=change --subsystem-match=usb --attr-match=idVendor=4152"));
        const RunResult syntax = RunCommand(QStringLiteral("sh"), {QStringLiteral("-n"), path});
        EXPECT_TRUE(syntax.Ok()) << syntax.Describe();
    }

    // The scripts call udevadm only where udev runs, and never when the
    // package goes into or leaves another root (dpkg --root sets DPKG_ROOT).
    // A udevadm of the test's own notes each call.
    const QString fakeBin = s_dir->path() + QStringLiteral("/fake-bin");
    const QString calls = s_dir->path() + QStringLiteral("/udevadm-calls");
    ASSERT_TRUE(QDir().mkpath(fakeBin));
    ASSERT_TRUE(WriteFile(fakeBin + QStringLiteral("/udevadm"), "#!/bin/sh\necho \"$*\" >> \"$UDEVADM_CALLS\"\n"));
    ASSERT_TRUE(QFile::setPermissions(fakeBin + QStringLiteral("/udevadm"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const bool udevRuns = QFileInfo(QStringLiteral("/run/udev")).isDir();
    const struct {
        const char* script;
        const char* action;
        const char* dpkgRoot;  // nullptr: unset
        bool calls;
    } cases[] = {
        {"postinst", "configure", "/srv/image", false},
        {"postrm", "remove", "/srv/image", false},
        {"postinst", "configure", nullptr, udevRuns},
        {"postrm", "remove", nullptr, udevRuns},
        {"postrm", "purge", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " " + c.action + (c.dpkgRoot ? " DPKG_ROOT" : ""));
        QFile::remove(calls);
        QProcessEnvironment env = CleanEnvironment();
        env.insert(QStringLiteral("PATH"), fakeBin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        env.insert(QStringLiteral("UDEVADM_CALLS"), calls);
        if (c.dpkgRoot)
            env.insert(QStringLiteral("DPKG_ROOT"), QLatin1String(c.dpkgRoot));
        const RunResult r =
            RunCommand(control + QLatin1Char('/') + QLatin1String(c.script), {QLatin1String(c.action)}, env);
        EXPECT_TRUE(r.Ok()) << r.Describe();
        EXPECT_EQ(QFileInfo::exists(calls), c.calls);
        if (c.calls) {
            EXPECT_TRUE(
                ReadFile(calls).contains("trigger --action=change --subsystem-match=usb --attr-match=idVendor=4152\n"));
        }
    }
}

TEST_F(DebPackage, HoldsTheInstallTreeUnderUsr)
{
    // The same files as an install, under /usr, and nothing else.
    const QString root = Unpacked();
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("usr")});
    EXPECT_EQ(TreeEntries(root + QStringLiteral("/usr")), ExpectedTree());
}

TEST_F(DebPackage, UnpackedProgramsRunFromTheUnpackedTree)
{
    const QString root = Unpacked();

    const RunResult ctl = RunCommand(root + QStringLiteral("/usr/bin/zorvctl"), {QStringLiteral("--version")});
    EXPECT_TRUE(ctl.Ok()) << ctl.Describe();
    EXPECT_EQ(ctl.out, QByteArray("zorvctl 2.0.1\n"));

    const RunResult help = RunCommand(root + QStringLiteral("/usr/bin/quintara"), {QStringLiteral("--help")});
    EXPECT_TRUE(help.Ok()) << help.Describe();
    EXPECT_TRUE(help.out.startsWith("usage: quintara ")) << help.out.constData();

    // Stripped, as a package ships them.
    const RunResult file =
        RunCommand(QStringLiteral("file"), {QStringLiteral("-b"), root + QStringLiteral("/usr/bin/quintara")});
    EXPECT_TRUE(file.out.contains(", stripped")) << file.out.constData();
}

// dpkg installs the package into a scratch root of its own (under fakeroot
// when this test does not run as root), lists exactly the install tree as
// its files, the program installed there keeps its settings in the user's
// folder, and a purge leaves nothing behind.
TEST_F(DebPackage, InstallsIntoAScratchRootAndPurgesWithoutARemainder)
{
    QStringList dpkg{QStringLiteral("dpkg")};
    if (::geteuid() != 0) {
        if (!HaveProgram("fakeroot"))
            GTEST_SKIP() << "not root, and fakeroot is missing";
        dpkg.prepend(QStringLiteral("fakeroot"));
    }
    const QString root = s_dir->path() + QStringLiteral("/scratch-root");
    for (const char* folder : {"/var/lib/dpkg/info", "/var/lib/dpkg/updates"})
        ASSERT_TRUE(QDir().mkpath(root + QLatin1String(folder)));
    ASSERT_TRUE(WriteFile(root + QStringLiteral("/var/lib/dpkg/status"), QByteArray()));
    // The maintainer scripts run outside the root (it has no shell) and see
    // DPKG_ROOT; the libraries the package needs are this system's, which
    // the scratch root's database does not know.
    const QStringList common{QStringLiteral("--root=") + root, QStringLiteral("--log=/dev/null"),
                             QStringLiteral("--force-script-chrootless")};
    auto runDpkg = [&](const QStringList& arguments) {
        return RunCommand(dpkg.at(0), dpkg.mid(1) + common + arguments);
    };

    const RunResult install = runDpkg({QStringLiteral("--force-depends"), QStringLiteral("--install"), *s_deb});
    ASSERT_TRUE(install.Ok()) << install.Describe();
    EXPECT_EQ(TreeEntries(root + QStringLiteral("/usr")), ExpectedTree());
    const RunResult listed = runDpkg({QStringLiteral("--listfiles"), QStringLiteral("quintara")});
    ASSERT_TRUE(listed.Ok()) << listed.Describe();
    QStringList files;
    for (const QByteArray& line : listed.out.split('\n')) {
        const QFileInfo info(root + QString::fromUtf8(line));
        if (line.startsWith("/usr/") && (!info.isDir() || info.isSymLink()))
            files << QString::fromUtf8(line.mid(5));
    }
    files.sort();
    EXPECT_EQ(files, ExpectedTree());

    // Installed system-wide: nothing to write beside the program (here even
    // a read-only AppInfo/ left over from an old install), so the settings
    // go to the user's folder.
    const QString bin = root + QStringLiteral("/usr/bin");
    const RunResult version = RunCommand(bin + QStringLiteral("/zorvctl"), {QStringLiteral("--version")});
    EXPECT_EQ(version.out, QByteArray("zorvctl 2.0.1\n")) << version.Describe();
    ASSERT_TRUE(QDir().mkdir(bin + QStringLiteral("/AppInfo")));
    ASSERT_TRUE(QFile::setPermissions(bin + QStringLiteral("/AppInfo"), QFile::ReadOwner | QFile::ExeOwner |
                                                                            QFile::ReadGroup | QFile::ExeGroup |
                                                                            QFile::ReadOther | QFile::ExeOther));
    const QString config = s_dir->path() + QStringLiteral("/scratch-config");
    QProcessEnvironment env = CleanEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    {
        WindowedRun run(bin + QStringLiteral("/quintara"), {}, env);
        ASSERT_TRUE(run.Shown()) << run.Err().constData();
        EXPECT_EQ(run.Close(), 0) << run.Err().constData();
    }
    EXPECT_EQ(ReadFile(config + QStringLiteral("/quintara/AppInfo/MainInfo.ini")),
              QByteArray("[MainInfo]\r\nMainFrameInfo=0000\r\n"));
    EXPECT_TRUE(QDir(bin + QStringLiteral("/AppInfo")).isEmpty());
    ASSERT_TRUE(QFile::setPermissions(bin + QStringLiteral("/AppInfo"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(QDir().rmdir(bin + QStringLiteral("/AppInfo")));

    const RunResult purge = runDpkg({QStringLiteral("--purge"), QStringLiteral("quintara")});
    ASSERT_TRUE(purge.Ok()) << purge.Describe();
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("var")});
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/var/lib/dpkg/info/quintara.list")));
}

// Lintian finds no error and no warning: the two that a package of this
// shape draws (the library in a package not named after it, its
// development link beside it) are overridden in the package, with the
// reason. The informational tags are printed for the log.
TEST_F(DebPackage, LintianFindsNoErrorAndNoWarning)
{
    if (!HaveProgram("lintian"))
        GTEST_SKIP() << "lintian is missing (scripts/deps.sh installs it)";
    const RunResult lintian = RunCommand(
        QStringLiteral("lintian"),
        {QStringLiteral("--display-info"), QStringLiteral("--tag-display-limit"), QStringLiteral("0"), *s_deb},
        CleanEnvironment(), QString(), 900000);
    ASSERT_TRUE(lintian.started && lintian.finished) << lintian.Describe();
    QStringList findings;
    for (const QByteArray& line : lintian.out.split('\n')) {
        if (line.startsWith("E: ") || line.startsWith("W: "))
            findings << QString::fromUtf8(line);
    }
    EXPECT_TRUE(findings.isEmpty()) << findings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lintian.exitCode, 0) << lintian.Describe();
    std::printf("%s", lintian.out.constData());
}

}  // namespace
