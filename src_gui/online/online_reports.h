#pragma once

#include <QObject>
#include <QString>

class QNetworkAccessManager;

namespace vantu
{
// The anonymous usage report, the upload of a crash trace left by an earlier run, and the
// country look-up that the usage report carries. Each is sent only while its address is
// configured; failures are logged, never shown.
class OnlineReports : public QObject
{
  Q_OBJECT

public:
  explicit OnlineReports(QObject* parent);

  // Starts from the last country received ("Telemetry::country") and asks for the current one.
  void lookUpCountry();
  void reportUsageOnline();
  // The trace stays until one upload of it succeeds; a newer trace written meanwhile stays too.
  void reportCrashOnline();

private:
  QNetworkAccessManager* _telemetry_network_manager;
  QString _country;
};
}  // namespace vantu
