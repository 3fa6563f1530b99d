/*
 * Sets up process-wide Qt state in two halves around the construction of the application object:
 * environment and attributes first, then name, font and translation.
 */
#include "app/startup.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <unistd.h>

namespace vornix {

void prepareEnvironment() {
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // Qt reads this attribute while the application object is constructed, so setting it later would
  // have no effect.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void prepareApplication(QApplication& app) {
  QApplication::setApplicationName(QStringLiteral("Vornix"));
  QFont font(QStringList{QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK SC")}, 9);
  QApplication::setFont(font);
  auto* translator = new QTranslator(&app);
  if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(translator);
}

}  // namespace vornix
