#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace vantu
{
// Reads the update feed once per call and tells the user about a newer version, unless the user
// asked not to hear about that version again ("Vantu2::dont_show_version").
class UpdateChecker : public QObject
{
  Q_OBJECT

public:
  // Shows the notice's rich text; true when the user asked not to see it again.
  using Question = std::function<bool(const QString& richText)>;

  // `headless`: nobody can answer, so the question is never asked.
  UpdateChecker(Question ask, bool headless, QObject* parent);

  // Nothing is sent while no update-feed address is configured.
  void checkUpdatesOnline();

private:
  void onFeedReceived(QNetworkReply* reply);

  Question _ask;
  bool _headless;
  QNetworkAccessManager* _network_manager;
};
}  // namespace vantu
