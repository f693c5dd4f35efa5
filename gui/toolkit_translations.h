#pragma once
// The toolkit's own texts (the standard buttons of message boxes and button boxes, the file dialogs) in
// the interface's language, from the translations the system installs for Qt (Debian's
// qt6-translations-l10n). The program's own texts are its own and stay as they are.
#include <string_view>

class QCoreApplication;

// Installs Qt's translation for the interface language into the application, which keeps it; false when
// the language is English or the system has no translation for it, and Qt's texts stay English.
bool InstallToolkitTranslations(QCoreApplication& application, std::string_view language);
