/*
 * Reads every value afresh on each call, so a changed setting applies from the next exchange on
 * without a restart.
 */
#include "online_settings.h"

#include <QSettings>

namespace vantu
{
namespace
{
QString configured(const QSettings& settings, const char* key, const char* variable)
{
  return qEnvironmentVariableIsSet(variable) ? qEnvironmentVariable(variable) : settings.value(key).toString();
}
}  // namespace

OnlineSettings OnlineSettings::read()
{
  const QSettings settings;
  // The order must follow the field declarations: all five are QStrings, so two swapped lines
  // would compile and send values to the wrong place.
  return {configured(settings, "Online::update_feed_url", "VANTU2_UPDATE_FEED_URL"),
          configured(settings, "Online::report_service_url", "VANTU2_REPORT_SERVICE_URL"),
          configured(settings, "Online::country_lookup_url", "VANTU2_COUNTRY_LOOKUP_URL"),
          configured(settings, "Online::service_token", "VANTU2_SERVICE_TOKEN"),
          configured(settings, "Online::source_path_prefix", "VANTU2_SOURCE_PATH_PREFIX")};
}
}  // namespace vantu
