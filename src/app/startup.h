#pragma once
// What the program does before its window exists: the web engine's environment, fonts and the
// Chinese texts of Qt's own dialogs.

class QApplication;

namespace vornix {

//! Before the application object: the web engine's sandbox is turned off only for root, which
//! it refuses to run under otherwise; ordinary users keep it.
void prepareEnvironment();

//! After the application object: fonts and Qt's Chinese standard texts.
void prepareApplication(QApplication& app);

}  // namespace vornix
