/*
 * Loads Qt's own Chinese texts and installs them, for the Chinese interface only.
 */
#include "gui/toolkit_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

#include "gui/ui_text.h"

bool InstallToolkitTranslations(QCoreApplication& application, std::string_view language) {
  if (!IsChineseInterface(language)) return false;
  auto translator = std::make_unique<QTranslator>(&application);
  if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return false;
  }
  // The application, as parent, deletes the translator; the unique_ptr covers only the failed
  // load.
  return application.installTranslator(translator.release());
}
