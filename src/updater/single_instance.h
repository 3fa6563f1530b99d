#pragma once
// One copy of the updater at a time: a lock file held with flock, and a local server beside it
// through which a later copy asks the running one to raise its window. Both live in the
// user's runtime folder, so that other users' copies do not count.

#include <QObject>
#include <QString>

class QLocalServer;

namespace vornix {

//! The designed single-instance name of the updater.
inline constexpr const char* kUpdaterInstanceName = "TavrinOneCopy";

class SingleInstance final : public QObject {
  Q_OBJECT
public:
  explicit SingleInstance(const QString& name, QObject* parent = nullptr);
  //! Gives up the lock (the end of the process does so too, however it ends).
  ~SingleInstance() override;

  //! Takes the lock without waiting: true when no other copy holds it; then later copies are
  //! heard. Also true when the previous holder ended without letting go.
  bool acquire();
  //! As a later copy: asks the holder to raise its window; true when the request was delivered.
  bool askToRaise(int timeoutMs = 3000);

  QString lockPath() const { return folder_ + QLatin1Char('/') + name_ + QStringLiteral(".lock"); }
  QString serverPath() const { return folder_ + QLatin1Char('/') + name_; }

Q_SIGNALS:
  void raiseRequested();

private:
  void hear();

  QString name_;
  QString folder_;
  int lockFd_ = -1;
  QLocalServer* server_ = nullptr;
};

}  // namespace vornix
