#include "vantu2/base_xml_printer.h"

#include <cstring>

namespace vantu
{
namespace
{
class VerbatimScope
{
public:
  explicit VerbatimScope(bool& flag) : _flag(flag) { _flag = true; }
  ~VerbatimScope() { _flag = false; }
  VerbatimScope(const VerbatimScope&) = delete;
  VerbatimScope& operator=(const VerbatimScope&) = delete;

private:
  bool& _flag;
};
}  // namespace

BaseXmlPrinter::BaseXmlPrinter()
  : tinyxml2::XMLPrinter(nullptr, false, 0)
{
}

bool BaseXmlPrinter::Visit(const tinyxml2::XMLText& text)
{
  if (text.CData())
  {
    VerbatimScope scope(_verbatim);
    return tinyxml2::XMLPrinter::Visit(text);
  }
  return tinyxml2::XMLPrinter::Visit(text);
}

bool BaseXmlPrinter::Visit(const tinyxml2::XMLComment& comment)
{
  VerbatimScope scope(_verbatim);
  return tinyxml2::XMLPrinter::Visit(comment);
}

bool BaseXmlPrinter::Visit(const tinyxml2::XMLDeclaration& declaration)
{
  VerbatimScope scope(_verbatim);
  return tinyxml2::XMLPrinter::Visit(declaration);
}

bool BaseXmlPrinter::Visit(const tinyxml2::XMLUnknown& unknown)
{
  VerbatimScope scope(_verbatim);
  return tinyxml2::XMLPrinter::Visit(unknown);
}

void BaseXmlPrinter::Write(const char* data, size_t size)
{
  if (_verbatim)
  {
    tinyxml2::XMLPrinter::Write(data, size);
    return;
  }
  const char* end = data + size;
  while (data < end)
  {
    const char* feed = static_cast<const char*>(std::memchr(data, '\n', static_cast<size_t>(end - data)));
    if (!feed)
    {
      tinyxml2::XMLPrinter::Write(data, static_cast<size_t>(end - data));
      return;
    }
    if (feed > data)
    {
      tinyxml2::XMLPrinter::Write(data, static_cast<size_t>(feed - data));
    }
    tinyxml2::XMLPrinter::Write("&#10;", 5);
    data = feed + 1;
  }
}
}  // namespace vantu
