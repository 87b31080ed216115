// The Debian package as cpack makes it from this build: its name, its
// computed dependencies, its maintainer scripts and triggers, lintian's
// verdict, and the programs unpacked from it (dpkg-deb -x) run as they are.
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
        s_deb = new QString(s_dir->path() + QStringLiteral("/out/quintara_2.0.1_")
                            + QString::fromLatin1(arch.out.trimmed()) + QStringLiteral(".deb"));
        // The package goes to the test's own folder, not into the build.
        s_cpack = new RunResult(RunCommand(QStringLiteral(ZORV_CPACK_COMMAND),
                                    {QStringLiteral("--config"), QStringLiteral(ZORV_BINARY_DIR "/CPackConfig.cmake"),
                                     QStringLiteral("-G"), QStringLiteral("DEB"),
                                     QStringLiteral("-B"), s_dir->path() + QStringLiteral("/out")},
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
    // Where udev does not run the scripts do nothing and succeed.
    const RunResult postinst = RunCommand(control + QStringLiteral("/postinst"), {QStringLiteral("configure")});
    EXPECT_TRUE(postinst.Ok()) << postinst.Describe();
}

TEST_F(DebPackage, HoldsTheInstallTreeUnderUsr)
{
    const RunResult list = RunCommand(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), *s_deb});
    ASSERT_TRUE(list.Ok()) << list.Describe();
    const QString text = QString::fromUtf8(list.out);
    for (const char* path : {"./usr/bin/quintara", "./usr/bin/zorvctl", "./usr/bin/zorvsim",
                             "./usr/lib/udev/rules.d/60-zorv-controller.rules",
                             "./usr/share/applications/quintara.desktop",
                             "./usr/share/mime/packages/quintara.xml",
                             "./usr/share/metainfo/com.velmora.quintara.metainfo.xml",
                             "./usr/share/icons/hicolor/scalable/apps/quintara.svg",
                             "./usr/share/man/man1/quintara.1.gz",
                             "./usr/share/doc/quintara/copyright"}) {
        EXPECT_TRUE(text.contains(QLatin1Char(' ') + QLatin1String(path) + QLatin1Char('\n'))
                    || text.contains(QLatin1Char(' ') + QLatin1String(path) + QStringLiteral(" ->")))
            << path;
    }
    EXPECT_TRUE(QRegularExpression(QStringLiteral(" \\./usr/lib/(\\S+/)?libzorvlink\\.so\\.2\\.0\\.1\\n")).match(text).hasMatch());
    EXPECT_TRUE(QRegularExpression(QStringLiteral(" \\./usr/lib/(\\S+/)?quintara/sim/libusb-0\\.1\\.so\\.4\\.4\\.4\\n")).match(text).hasMatch());
    EXPECT_FALSE(text.contains(QStringLiteral("AppInfo")));
}

TEST_F(DebPackage, UnpackedProgramsRunFromTheUnpackedTree)
{
    const QString root = s_dir->path() + QStringLiteral("/root");
    const RunResult x = RunCommand(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), *s_deb, root});
    ASSERT_TRUE(x.Ok()) << x.Describe();

    const RunResult ctl = RunCommand(root + QStringLiteral("/usr/bin/zorvctl"), {QStringLiteral("--version")});
    EXPECT_TRUE(ctl.Ok()) << ctl.Describe();
    EXPECT_EQ(ctl.out, QByteArray("zorvctl 2.0.1\n"));

    const RunResult help = RunCommand(root + QStringLiteral("/usr/bin/quintara"), {QStringLiteral("--help")});
    EXPECT_TRUE(help.Ok()) << help.Describe();
    EXPECT_TRUE(help.out.startsWith("usage: quintara ")) << help.out.constData();

    // Stripped, as a package ships them.
    const RunResult file = RunCommand(QStringLiteral("file"), {QStringLiteral("-b"), root + QStringLiteral("/usr/bin/quintara")});
    EXPECT_TRUE(file.out.contains(", stripped")) << file.out.constData();
}

TEST_F(DebPackage, LintianFindsNoError)
{
    const RunResult lintian = RunCommand(QStringLiteral("lintian"), {QStringLiteral("--no-tag-display-limit"), *s_deb},
                                  CleanEnvironment(), QString(), 900000);
    ASSERT_TRUE(lintian.started) << lintian.Describe();
    ASSERT_TRUE(lintian.finished) << lintian.Describe();
    QStringList errors;
    for (const QByteArray& line : lintian.out.split('\n')) {
        if (line.startsWith("E: "))
            errors << QString::fromUtf8(line);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lintian.exitCode, 0) << lintian.Describe();
    // The remaining warnings, for the log.
    std::printf("%s", lintian.out.constData());
}

}  // namespace
