#pragma once

#include <QString>

namespace vantu
{
// Where the update feed and the report services are and how to reach them. Every value is
// empty unless configured, and an exchange whose address is empty is never made: the program
// itself names no service. Each value is read from its settings key unless its environment
// variable is set (even to nothing), which tests and packagers use.
struct OnlineSettings
{
  QString updateFeed;       // "Online::update_feed_url", VANTU2_UPDATE_FEED_URL
  QString reportService;    // "Online::report_service_url", VANTU2_REPORT_SERVICE_URL
  QString countryLookup;    // "Online::country_lookup_url", VANTU2_COUNTRY_LOOKUP_URL
  QString serviceToken;     // "Online::service_token", VANTU2_SERVICE_TOKEN
  QString sourcePathPrefix; // "Online::source_path_prefix", VANTU2_SOURCE_PATH_PREFIX

  static OnlineSettings read();
};
}  // namespace vantu
