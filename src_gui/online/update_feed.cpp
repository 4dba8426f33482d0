/*
 * Parses the downloaded feed as XML and takes one version text out of it, giving up with nullopt
 * at the first departure from the expected structure.
 */
#include "update_feed.h"

#include <tinyxml2.h>

namespace vantu
{
std::optional<QString> LatestVersionInFeed(const QByteArray& feed)
{
  tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
  if (document.Parse(feed.constData(), static_cast<size_t>(feed.size())) != tinyxml2::XML_SUCCESS)
  {
    return std::nullopt;
  }
  const tinyxml2::XMLElement* root = document.RootElement();
  if (!root || std::string_view(root->Name()) != "Vantu2Updates")
  {
    return std::nullopt;
  }
  const tinyxml2::XMLElement* version = root->FirstChildElement("Version");
  if (!version)
  {
    return std::nullopt;
  }
  // GetText() is null for an empty element, so an empty "Version" gives an empty string, not
  // nullopt.
  const char* text = version->GetText();
  return QString::fromUtf8(text ? text : "");
}
}  // namespace vantu
