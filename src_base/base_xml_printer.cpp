/*
 * Prints XML into memory and writes line breaks inside escaped content as character references,
 * since a parser would otherwise normalise them, for example to spaces in attribute values. Node
 * kinds in which references are not expanded switch this off through a shared flag while they are
 * printed.
 */
#include "vantu2/base_xml_printer.h"

#include <algorithm>

namespace vantu
{
namespace
{
// Raises the flag for one scope and clears it on every way out. It resets to false, not to the
// earlier value, so scopes must not nest.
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
  // Runs between line breaks go out whole: "a\nb" is written as "a", "&#10;", "b". Both references
  // are 5 characters long.
  const char* end = data + size;
  while (data < end)
  {
    const char* special = std::find_if(data, end, [](char c) { return c == '\n' || c == '\r'; });
    if (special > data)
    {
      tinyxml2::XMLPrinter::Write(data, static_cast<size_t>(special - data));
    }
    if (special == end)
    {
      return;
    }
    tinyxml2::XMLPrinter::Write(*special == '\n' ? "&#10;" : "&#13;", 5);
    data = special + 1;
  }
}
}  // namespace vantu
