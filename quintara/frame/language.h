// The language of the user interface: Chinese (the texts in the code, the
// default on every system locale) or English (the translations embedded
// from quintara/translations/quintara_en.ts). The operator's choice is kept
// in "AppInfo/MainInfo.ini", section "MainInfo", key "Language" ("zh" or
// "en"), and applies from the next start; "--lang en" or "--lang zh" on the
// command line overrides it for one run. Data never changes with the
// language: names of actions, file headings, settings sections and keys.
#pragma once

#include <QString>
#include <QStringList>

namespace language {

enum class Language { Chinese, English };

// "zh" or "en".
QString Code(Language language);
// The language of a code ("zh", "en"); false for any other text.
bool FromCode(const QString& code, Language* language);

// The stored choice in file: Chinese when the file, the key or a known code
// is missing.
Language ReadStored(const QString& file);
// Stores the choice in file. Returns false when the file cannot be written
// (its folder missing, for one).
bool WriteStored(const QString& file, Language language);

// The language of this run: the last "--lang CODE" or "--lang=CODE" among
// arguments with a known code, else stored. *error (when given) names an
// unknown code or a missing one, else is cleared.
Language ForRun(const QStringList& arguments, Language stored, QString* error = nullptr);

// Makes language the language of every text translated from now on:
// English installs the embedded translations on the application, Chinese
// removes them. Windows made before keep their texts. Returns false (and
// leaves the texts Chinese) when the English translations cannot be loaded.
bool Install(Language language);

}  // namespace language
