// German numbers for a test: the operator's locale that writes 1,5 for one
// and a half, in the C library (LC_NUMERIC, which printf and strtod follow
// and which the application object sets from the environment) and in Qt
// (the default QLocale). Where the system has no de_DE locale, one is built
// with localedef once per process in a private folder and found through
// LOCPATH. Everything is put back when the object goes.
//
//   zorvtest::GermanNumericLocale german;
//   if (!german.ok())
//       GTEST_SKIP() << zorvtest::kNoGermanLocale;
//
// A fixture whose every test runs under German numbers derives from
// WithGermanNumbers<Base>: where the locale cannot be set, each test is
// skipped with the reason, never run under the point it means to avoid.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

namespace zorvtest {

// Why a test that needs German numbers was skipped.
inline constexpr const char kNoGermanLocale[] = "no de_DE locale and localedef could not build one";

class GermanNumericLocale {
public:
    GermanNumericLocale()
    {
        const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
        m_oldNumeric = numeric ? numeric : "C";
        const char* path = std::getenv("LOCPATH");
        m_hadPath = path != nullptr;
        if (path)
            m_oldPath = path;
        m_oldQt = QLocale();

        m_ok = SetGerman();
        if (!m_ok) {
            const QString built = BuiltFolder();
            if (!built.isEmpty()) {
                setenv("LOCPATH", QFile::encodeName(built).constData(), 1);
                m_ok = SetGerman();
            }
        }
        // The setting only counts if numbers really change.
        m_ok = m_ok && std::strcmp(std::localeconv()->decimal_point, ",") == 0;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    ~GermanNumericLocale()
    {
        QLocale::setDefault(m_oldQt);
        std::setlocale(LC_NUMERIC, m_oldNumeric.c_str());
        if (m_hadPath)
            setenv("LOCPATH", m_oldPath.c_str(), 1);
        else
            unsetenv("LOCPATH");
    }

    GermanNumericLocale(const GermanNumericLocale&) = delete;
    GermanNumericLocale& operator=(const GermanNumericLocale&) = delete;

    // True when the C library now writes a decimal comma.
    bool ok() const { return m_ok; }

private:
    static bool SetGerman()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
            if (std::setlocale(LC_NUMERIC, name))
                return true;
        return false;
    }

    // A folder holding de_DE.UTF-8 built from the system's locale sources,
    // made once per process; empty when localedef cannot build it.
    static QString BuiltFolder()
    {
        static std::unique_ptr<QTemporaryDir> dir;
        static bool tried = false;
        if (!tried) {
            tried = true;
            dir = std::make_unique<QTemporaryDir>();
            const QString target = dir->filePath(QStringLiteral("de_DE.UTF-8"));
            const QByteArray cmd = "localedef -i de_DE -f UTF-8 '" + QFile::encodeName(target) + "' >/dev/null 2>&1";
            if (!dir->isValid() || (std::system(cmd.constData()) != 0 && !QDir(target).exists()))
                dir.reset();
        }
        return dir ? dir->path() : QString();
    }

    std::string m_oldNumeric;
    bool m_hadPath = false;
    std::string m_oldPath;
    QLocale m_oldQt;
    bool m_ok = false;
};

template <typename Base = ::testing::Test>
class WithGermanNumbers : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (Base::IsSkipped() || Base::HasFatalFailure())
            return;
        m_german.emplace();
        if (!m_german->ok())
            GTEST_SKIP() << kNoGermanLocale;
    }

    // Puts the locale back before the base's TearDown, also after a test
    // that failed part-way, so later tests in the process see the point.
    void TearDown() override
    {
        m_german.reset();
        Base::TearDown();
    }

private:
    std::optional<GermanNumericLocale> m_german;
};

}  // namespace zorvtest
