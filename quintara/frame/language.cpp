/*
 * Maps each language to its code, reads and writes the stored choice in a profile file, and picks
 * the language of a run from the command line. Install keeps the one installed translator in a
 * function-local unique_ptr, so each call can first remove the translator installed before.
 */
#include "frame/language.h"

#include <QCoreApplication>
#include <QTranslator>

#include <memory>

#include "platform/profile.h"

namespace language {
namespace {

const QString kSection = QStringLiteral("MainInfo");
const QString kKey = QStringLiteral("Language");
const QString kOption = QStringLiteral("--lang");

// The one translator of the program, installed while English is chosen.
std::unique_ptr<QTranslator>& Translator()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

}  // namespace

QString Code(Language language)
{
    return language == Language::English ? QStringLiteral("en") : QStringLiteral("zh");
}

bool FromCode(const QString& code, Language* language)
{
    // Codes must match exactly: "EN" is unknown. On no match *language is left as it was.
    for (Language l : {Language::Chinese, Language::English}) {
        if (code == Code(l)) {
            *language = l;
            return true;
        }
    }
    return false;
}

Language ReadStored(const QString& file)
{
    Language stored = Language::Chinese;
    // A missing file or key reads as an empty string, which FromCode rejects, so stored stays
    // Chinese.
    FromCode(plat::GetPrivateProfileString(kSection, kKey, QString(), file), &stored);
    return stored;
}

bool WriteStored(const QString& file, Language language)
{
    return plat::WritePrivateProfileString(kSection, kKey, Code(language), file);
}

Language ForRun(const QStringList& arguments, Language stored, QString* error)
{
    if (error)
        error->clear();
    // Each known code overwrites chosen, so the last one wins. An unknown code sets *error but
    // keeps the earlier choice: "--lang xx --lang en" gives English, with *error naming "xx".
    Language chosen = stored;
    for (int i = 0; i < arguments.size(); ++i) {
        QString code;
        if (arguments.at(i) == kOption) {
            if (i + 1 >= arguments.size()) {
                if (error)
                    *error = QStringLiteral("--lang needs a language: zh or en");
                break;
            }
            // The pre-increment consumes the value, so it is not scanned again as an option.
            code = arguments.at(++i);
        } else if (arguments.at(i).startsWith(kOption + QLatin1Char('='))) {
            // For "--lang=en", mid(7) gives "en"; "--lang=" gives an empty code, which is reported
            // as unknown.
            code = arguments.at(i).mid(kOption.size() + 1);
        } else {
            continue;
        }
        if (!FromCode(code, &chosen) && error)
            *error = QStringLiteral("unknown language \"%1\" (zh or en)").arg(code);
    }
    return chosen;
}

bool Install(Language language)
{
    std::unique_ptr<QTranslator>& installed = Translator();
    // Removed first so that successive calls never stack translators; choosing Chinese stops here
    // with none installed.
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    if (language == Language::Chinese)
        return true;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral(":/i18n/quintara_en.qm")) ||
        !QCoreApplication::installTranslator(translator.get()))
        return false;
    // QCoreApplication holds only a pointer to the translator, so it is kept here until the next
    // Install call.
    installed = std::move(translator);
    return true;
}

}  // namespace language
