// Qt's application object, made only once the window system has shown that it works: Qt ends
// the process whose platform plugin cannot start, so a child process tries first and the dialog
// answers that it could not be shown instead.
#pragma once

class QApplication;

namespace torvel::posix {

// Makes the application object from these arguments, which must outlive it, or returns null
// when Qt's platform integration does not start in this environment.
QApplication* StartApplication(int& argc, char** argv);

}  // namespace torvel::posix
