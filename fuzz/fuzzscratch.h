// The one file a file-reading fuzz target reads its input from: in a folder
// of the process's own (in memory where the system offers it), removed at
// the end of the run.
#pragma once

#include <cstdlib>
#include <string>

#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include "fuzzcheck.h"

class FuzzScratchFile {
public:
    // name: the file's name in the folder, with the extension the reader
    // under test asks for.
    explicit FuzzScratchFile(const char* name)
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (tmp ? tmp : "/tmp");
        std::string tmpl = base + "/zorvfuzz.XXXXXX";
        FUZZ_CHECK(mkdtemp(tmpl.data()) != nullptr);
        m_folder = tmpl;
        m_file = m_folder + "/" + name;
    }
    ~FuzzScratchFile()
    {
        unlink(m_file.c_str());
        rmdir(m_folder.c_str());
    }
    FuzzScratchFile(const FuzzScratchFile&) = delete;
    FuzzScratchFile& operator=(const FuzzScratchFile&) = delete;

    QString Path() const { return QString::fromLocal8Bit(m_file.c_str()); }

    // Replaces the file's content with bytes and returns its path.
    QString Write(const QByteArray& bytes) const
    {
        QFile f(Path());
        FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(f.write(bytes) == bytes.size());
        return Path();
    }

private:
    std::string m_folder;
    std::string m_file;
};
